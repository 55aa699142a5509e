/*
 * Checks the instrument by measuring a test object of known power and comparing the refraction
 * with it. The working calibration is copied into the exam, a scan pattern is made and run on the
 * hardware, and the detector samples are put back into the same points in the same order. The spot
 * displacements become slopes, a Zernike surface is fitted to them, and the calibration offsets
 * are taken off before the refraction is judged over a smaller pupil. Each step needs the one
 * before it, and a failure ends the check with m_passed at 0.
 */
#include "exam/InstrumentCheck.h"

#include "exam/InstrumentCheckHooks.h"
#include "exam/Refraction.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kScanRadius = 3000.0;  // µm
constexpr double kJudgedRadius = 2000.0;  // µm: a 4 mm pupil
constexpr int kFitOrder = 8;
constexpr double kTestObject = -5.0;  // D
constexpr double kSphericalTolerance = 0.125;  // D
constexpr double kCylinderTolerance = 0.25;  // D

// The full 256-point pattern whatever the last acquisition's scan choices were; they are put
// back afterwards.
void CreateFullPattern(CWFExam& exam, double& radius)
{
  // The scan choices are globals shared with other acquisitions, so their values are saved here
  // and restored after the pattern is made.
  const int manual64 = g_Manual64Scan;
  const int inlayMode = g_InlayScanMode;
  g_Manual64Scan = 0;
  g_InlayScanMode = INLAY_SCAN_NORMAL;
  exam.CreateScanPattern(radius);
  g_Manual64Scan = manual64;
  g_InlayScanMode = inlayMode;
}

}  // namespace

void CheckInstrument(CInstrumentCheck& check)
{
  // Cleared first, so a missing calibration leaves the check failed.
  check.m_passed = 0;
  CWFExam& exam = check.m_exam;
  const CCalibration* calibration = GetWorkingCalibrationThroughHook(check.m_hardware);
  if (!calibration) return;
  exam.m_calibration = *calibration;
  exam.m_scanCentreX = exam.m_scanCentreY = 0.0;

  double radius = kScanRadius;
  CreateFullPattern(exam, radius);

  const int count = exam.m_points.GetCount();
  std::vector<double> x, y;
  x.reserve((size_t)count);
  y.reserve((size_t)count);
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
    x.push_back(p->GetX());
    y.push_back(p->GetY());
  }

  check.m_passed = RunExamSequenceThroughHook(check.m_hardware, count, x.data(), y.data());
  if (!check.m_passed) return;

  // One block of LAD_SAMPLES values per point, in list order; the copy loop relies on this layout.
  std::vector<short> xs((size_t)count * LAD_SAMPLES), ys((size_t)count * LAD_SAMPLES);
  check.m_passed = ReadExamSignalsThroughHook(check.m_hardware, count, xs.data(), ys.data());
  // The samples are stored before the result is tested, so the exam holds them even when the read
  // reports failure.
  exam.m_signalStorage = 1;
  size_t offset = 0;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext(), offset += LAD_SAMPLES)
    for (int k = 0; k < LAD_SAMPLES; ++k) {
      // The cast recovers the unsigned level from the signed transfer type: -1 becomes 65535.
      p->m_xSignal.m_samples[k] = (uint16_t)xs[offset + k];
      p->m_ySignal.m_samples[k] = (uint16_t)ys[offset + k];
    }
  if (!check.m_passed) return;

  exam.ProcessSpots();

  const double divisorX = exam.m_calibration.ladXFocalDistance;
  const double divisorY = exam.m_calibration.ladYFocalDistance;
  // A calibration typed in with a zero divisor gives no slopes to fit.
  if (divisorX == 0.0 || divisorY == 0.0) {
    // The successful read left 1 here, so it has to be withdrawn.
    check.m_passed = 0;
    return;
  }
  std::vector<double> r, angle, slopeX, slopeY;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
    // An invalid point is left out of all four arrays, which keeps them parallel; the fit
    // therefore gets r.size() and not count.
    if (p->m_signalInvalid) continue;
    r.push_back(p->m_r);
    angle.push_back(p->m_angle);
    slopeX.push_back(-p->m_dx / divisorX);
    slopeY.push_back(p->m_dy / divisorY);
  }

  CZernikeSurface surface;
  surface.Reset();
  if (!surface.FitFromSlopes(kFitOrder, (int)r.size(), r.data(), angle.data(), slopeX.data(), slopeY.data(),
                             nullptr, kScanRadius, ZERNIKE_TERMS)) {
    check.m_passed = 0;
    return;
  }
  CZernikeSurface offsets;
  exam.GetCalibrationSurface(offsets);
  surface.Subtract(offsets);
  // Fitted over the whole 3000 µm scan but judged over 2000 µm, after the offsets are gone.
  surface.RescaleToRadius(kJudgedRadius);

  ZernikeToRefraction(0, surface, 1, check.m_sphericalEquivalent, check.m_sphere, check.m_cylinder, check.m_axis);
  // Both limits are inclusive: -5.125 to -4.875 D passes with up to 0.25 D of cylinder. Sphere and
  // axis are reported but not judged.
  check.m_passed = std::fabs(check.m_sphericalEquivalent - kTestObject) <= kSphericalTolerance &&
                           std::fabs(check.m_cylinder) <= kCylinderTolerance
                       ? 1
                       : 0;
}
