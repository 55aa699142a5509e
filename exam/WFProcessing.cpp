// From the raw content of a wavefront exam to its fitted, centred wavefront and results.
#include "exam/WFExam.h"

#include "platform/base/Assert.h"

#include <limits>
#include <vector>

namespace {

constexpr double kLargePupilRadius = 3000.0;  // µm: a pupil wider than 6 mm
constexpr double kSmallPupilRadius = 1250.0;  // µm: narrower than 2.5 mm
constexpr int kFirstOrder = 2;
// The calibration offsets are dioptres; this turns one into a stored second-order coefficient
// at radius R (µm): c = D · R / −4,000,000.
constexpr double kDioptreToCoefficient = -4000000.0;

bool InAnnulus(const CScanPoint& p)
{
  return p.m_r >= WF_ANNULUS_MIN_RADIUS && p.m_r <= WF_ANNULUS_MAX_RADIUS;
}

// The limbus detector works on an enhanced copy so that the exam keeps its picture as taken.
void FindLimbusOnCopy(CEyeImage& image)
{
  CEyeImage work;
  static_cast<CBasicImage&>(work) = static_cast<const CBasicImage&>(image);
  work.m_fovW = image.m_fovW;
  work.m_fovH = image.m_fovH;
  work.EnhanceContrast();
  work.FindLimbus();
  image.m_limbusFound = work.m_limbusFound;
  image.m_limbusMinR = work.m_limbusMinR;
  image.m_limbusMaxR = work.m_limbusMaxR;
  image.m_limbusMeanR = work.m_limbusMeanR;
  for (int i = 0; i < EYE_MERIDIANS; ++i) image.m_limbusR[i] = work.m_limbusR[i];
  image.m_limbusX = work.m_limbusX;
  image.m_limbusY = work.m_limbusY;
}

// Piston and tilts as fitted are meaningless (the mean displacement was removed); set them so
// that the wavefront and its slopes vanish at the pupil centre.
void CentreWavefront(CZernikeSurface& w)
{
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  for (int j = 3; j < ZERNIKE_TERMS; ++j) {
    if (g_ZernikeM[j] == 0) c0 -= w.m_c[j] * g_ZernikeRadial[j][0];
    if (g_ZernikeM[j] == -1) c1 -= w.m_c[j] * g_ZernikeRadial[j][1];
    if (g_ZernikeM[j] == 1) c2 -= w.m_c[j] * g_ZernikeRadial[j][1];
  }
  w.m_c[0] = c0;
  w.m_c[1] = c1;
  w.m_c[2] = c2;
}

}  // namespace

void CWFExam::GetCalibrationSurface(CZernikeSurface& surface)
{
  surface.Reset();
  const double R = m_scanDiameter / 2.0;
  surface.m_r = R;
  surface.m_c[3] = m_calibration.zernikeC3 * R / kDioptreToCoefficient;
  surface.m_c[4] = m_calibration.zernikeC4 * R / kDioptreToCoefficient;
  surface.m_c[5] = m_calibration.zernikeC5 * R / kDioptreToCoefficient;
}

int CWFExam::Process()
{
  return ProcessOver(false);
}

int CWFExam::ProcessAnnulus()
{
  return ProcessOver(true);
}

int CWFExam::ProcessOver(bool annulusOnly)
{
  const bool stored = m_header.fromDatabase != 0;
  m_wavefrontFitted = 0;

  m_eyeImage.m_fovW = m_eyeImage2.m_fovW = m_calibration.videoFieldWidth;
  m_eyeImage.m_fovH = m_eyeImage2.m_fovH = m_calibration.videoFieldHeight;

  // A stored exam keeps its detections as stored or corrected by hand.
  if (!stored) {
    if (!m_eyeImage.m_pupilFound) m_eyeImage.FindPupil();
    if (!m_eyeImage.m_vertexFound) m_eyeImage.FindVertex();
    if (!m_eyeImage.m_limbusFound) FindLimbusOnCopy(m_eyeImage);
    if (!m_eyeImage.m_lensDotsFound) m_eyeImage.FindLensDots();
  }

  CString& text = m_header.resultText;
  text.Empty();
  if (m_eyeImage.m_pupilFound) {
    if (m_eyeImage.m_pupilMeanR > kLargePupilRadius)
      text += L"\nPupil size is larger than 6.00 mm.";
    else if (m_eyeImage.m_pupilMeanR < kSmallPupilRadius)
      text += L"\nPupil size is smaller than 2.50 mm.";
  }
  if (m_alignedOnIrDots == 1) text += L"\nAligned on IR dots.";

  ComputeAngleKappaAlpha();

  if (annulusOnly)
    ProcessSpotsInAnnulus();
  else
    ProcessSpots();

  std::vector<double> r, angle, slopeX, slopeY;
  const double divisorX = m_calibration.ladXFocalDistance;
  const double divisorY = m_calibration.ladYFocalDistance;
  if (!ASSERT_CHECK(divisorX != 0.0 && divisorY != 0.0)) return 0;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext()) {
    if (p->m_rejected || (annulusOnly && !InAnnulus(*p))) continue;
    r.push_back(p->m_r);
    angle.push_back(p->m_angle);
    slopeX.push_back(-p->m_dx / divisorX);
    slopeY.push_back(p->m_dy / divisorY);
  }
  const int count = (int)r.size();

  // A higher order wins only by a strictly smaller residual.
  double best = std::numeric_limits<double>::max();
  for (int order = kFirstOrder; order <= ZERNIKE_MAX_ORDER; ++order) {
    CZernikeSurface fit;
    fit.Reset();
    const int terms = (order + 1) * (order + 2) / 2;
    double residual = 0.0;
    if (fit.FitFromSlopes(order, count, r.data(), angle.data(), slopeX.data(), slopeY.data(),
                          &residual, m_scanDiameter / 2.0, terms) &&
        residual < best) {
      best = residual;
      m_wavefront = fit;
      m_wavefrontFitted = 1;
    }
  }
  if (!m_wavefrontFitted) return 0;

  CZernikeSurface calibration;
  GetCalibrationSurface(calibration);
  m_wavefront.Subtract(calibration);
  CentreWavefront(m_wavefront);
  GradeVisualComplaints();
  return 1;
}
