/*
 * Turns the ring edges of one Placido picture into a model of the cornea and the results derived
 * from it. Process drives the work: each ring point becomes the radius of the calibration sphere
 * that would image it there, that radius becomes a surface slope, and the slopes are fitted by a
 * Zernike sag surface, m_cornea. Apex values taken from that surface feed the conic fits and the
 * corneal wavefront, so the steps depend on their order. Missing points travel through the arrays
 * as EYE_UNSET and are skipped by the fit.
 */
#include "exam/CTExam.h"

#include "exam/CubicSpline.h"
#include "exam/ExamHooks.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

CCTExam::CCTExam()
{
  std::fill(std::begin(m_dataRadius), std::end(m_dataRadius), 0.0);
  for (auto& ring : m_ringSphereRadius) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  for (auto& ring : m_ringSlope) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  std::fill(std::begin(m_ringPower), std::end(m_ringPower), EYE_UNSET);
}

CCTExam::~CCTExam() = default;

// The Sim K, zone, refractive and I-S numbers keep their old values; only their flags fall to 0,
// so a reader must test the flag first. The rings in m_eyeImage stay too, which lets Process start
// with this call and still reuse them.
void CCTExam::Reset()
{
  m_processed = 0;
  m_maxDataRadius = 0.0;
  std::fill(std::begin(m_dataRadius), std::end(m_dataRadius), 0.0);
  for (auto& ring : m_ringSphereRadius) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  for (auto& ring : m_ringSlope) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  m_apexAxialRadius = m_apexPower = m_apexRefractedFocus = 0.0;
  m_cornea.Reset();
  m_bestConicoid.Reset();
  m_bestSphere.Reset();
  m_cornealWavefront.Reset();
  m_simKValid = 0;
  std::fill(std::begin(m_zoneValid), std::end(m_zoneValid), 0);
  std::fill(std::begin(m_ringPowerValid), std::end(m_ringPowerValid), 0);
  m_refractive3mmValid = 0;
  m_isValid = 0;
  m_cornealSphericalAberration = 0.0;
}

int CCTExam::Process()
{
  Reset();
  m_eyeImage.m_fovW = m_calibration.videoFieldWidth;
  m_eyeImage.m_fovH = m_calibration.videoFieldHeight;
  m_eyeImage.m_ringCount = m_calibration.GetRingCount();

  const int saved = m_header.fromDatabase;
  if (!saved && !m_eyeImage.m_limbusFound) m_eyeImage.FindLimbus();
  if (!m_eyeImage.m_ringsFound) {
    m_eyeImage.FindRings();
    if (!m_eyeImage.m_ringsFound) return 0;
    // A stored exam keeps the rings found now, so they are not searched on every load.
    if (saved) SaveCTExamThroughHook(*this);
  }

  ComputeDataRadius();
  ComputeRingSphereRadii();
  // A failure here may leave half a model behind, so the results are reset again. The steps after
  // this one do not fail the exam; a result they cannot make stays flagged as invalid or keeps a
  // fallback.
  if (!FitSurface() || !ComputeApexValues()) {
    Reset();
    return 0;
  }
  m_processed = 1;
  ComputeKeratometry();
  ComputeRefractivePower3mm();
  ComputeISValue();
  FitConicSurfaces();
  ComputeCornealWavefront();
  return 1;
}

void CCTExam::ComputeDataRadius()
{
  const int count = m_calibration.GetRingCount();
  m_maxDataRadius = 0.0;
  for (int m = 0; m < EYE_MERIDIANS; ++m) {
    m_dataRadius[m] = 0.0;
    // The scan runs inward from the outermost ring, so a gap further in does not shorten the
    // meridian. An edge at 5230 µm is stored as 5000.
    for (int i = count - 1; i >= 0; --i)
      if (m_eyeImage.m_rings[i][m] != EYE_UNSET) {
        m_dataRadius[m] = std::min(m_eyeImage.m_rings[i][m], 5000.0);
        break;
      }
    m_maxDataRadius = std::max(m_maxDataRadius, m_dataRadius[m]);
  }
}

void CCTExam::ComputeRingSphereRadii()
{
  const int count = m_calibration.GetRingCount();
  Matrix<double> x, y;
  CCubicSpline spline;
  for (int i = 0; i < count; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      const double r = m_eyeImage.m_rings[i][m];
      m_ringSphereRadius[i][m] = EYE_UNSET;
      if (r == EYE_UNSET) continue;
      x.Create(CCalibration::kBalls);
      y.Create(CCalibration::kBalls);
      for (int b = 0; b < CCalibration::kBalls; ++b) {
        // The calibration is used inverted: the ring's position on each ball is the abscissa and
        // the ball's radius the ordinate, so evaluating at the measured r gives a sphere radius.
        x.data[b] = m_calibration.ringRadius[b][i][m];
        y.data[b] = m_calibration.ballRadius[b];
      }
      double R = 0.0;
      if (spline.Build(x, y) && spline.Evaluate(r, &R, 1)) m_ringSphereRadius[i][m] = R;
    }
}

// Piston and tilts make the surface pass through 0 at the apex with zero slope there.
static void FixApex(CZernikeSurface& surface)
{
  double piston = 0.0, tiltY = 0.0, tiltX = 0.0;
  // Only angular orders 0 and ±1 count: terms of higher order start at the square of the radius or
  // above and add neither height nor slope at the centre.
  for (int j = 3; j < ZERNIKE_TERMS; ++j) {
    if (g_ZernikeM[j] == 0) piston += surface.m_c[j] * g_ZernikeRadial[j][0];
    if (g_ZernikeM[j] == -1) tiltY += surface.m_c[j] * g_ZernikeRadial[j][1];
    if (g_ZernikeM[j] == 1) tiltX += surface.m_c[j] * g_ZernikeRadial[j][1];
  }
  surface.m_c[0] = -piston;
  surface.m_c[1] = -tiltY;
  surface.m_c[2] = -tiltX;
}

int CCTExam::FitSurface()
{
  const int count = m_calibration.GetRingCount();
  std::vector<double> r, angle, slope;
  for (int i = 0; i < count; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      const double ri = m_eyeImage.m_rings[i][m];
      const double R = m_ringSphereRadius[i][m];
      if (ri == EYE_UNSET || ri > 5000.0 || R == EYE_UNSET || R * R - ri * ri <= 0.0) continue;
      // Slope of a sphere of radius R at distance ri from its axis: 3000 on a 7800 sphere gives
      // 3000 / 7200 = 0.417. The test above keeps the root real and the divisor above 0.
      const double s = ri / std::sqrt(R * R - ri * ri);
      m_ringSlope[i][m] = s;
      r.push_back(ri);
      angle.push_back(m * M_PI / 180.0);
      slope.push_back(s);
    }
  m_cornea.Reset();
  if (!m_cornea.FitFromRadialSlopes((int)r.size(), r.data(), angle.data(), slope.data(),
                                    m_maxDataRadius, ZERNIKE_TERMS))
    return 0;
  FixApex(m_cornea);
  return 1;
}

void CCTExam::FitConicSurfaces()
{
  // With only the order 0 terms left, the copy is the same on every meridian, so angle 0 is enough
  // for the comparison.
  CZernikeSurface symmetric = m_cornea;
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    if (g_ZernikeM[j] != 0) symmetric.m_c[j] = 0.0;
  const double Rs = m_cornea.m_r;
  std::vector<double> radii, targets;
  if (Rs >= 1500.0) {
    const int n = 1 + (int)((Rs - 1500.0) / 10.0);
    for (int j = 0; j < n; ++j) {
      const double rj = 1500.0 + 10.0 * j;
      double t = 0.0;
      // A flat point of the symmetric copy has no axial radius to match.
      if (symmetric.GetAxialRadius(rj, 0.0, &t)) {
        radii.push_back(rj);
        targets.push_back(t);
      }
    }
  }
  const double centre = RoundToStep(m_apexAxialRadius, 10.0);

  // The apex sphere stands for both results when no radius can be compared, and the conicoid keeps
  // it when no trial covers the data.
  m_bestConicoid.Set(Rs, m_apexAxialRadius, 0.0);
  m_bestSphere.Set(Rs, m_apexAxialRadius, 0.0);
  if (radii.empty()) return;
  const size_t n = radii.size();

  double best = std::numeric_limits<double>::max();
  CConicSurface trial;
  for (int q = -200; q <= 200; ++q)
    for (int k = -500; k <= 500; k += 10) {
      trial.Set(Rs, centre + k, q * 0.01);
      double sum = 0.0;
      bool covers = true;
      for (size_t j = 0; j < n && covers; ++j) {
        double a = 0.0;
        // An ellipse that ends inside the data cannot stand for the cornea.
        if (!trial.GetAxialRadius(radii[j], 0.0, &a))
          covers = false;
        else
          sum += std::fabs(a - targets[j]);
        // The score only grows: a trial already as bad as the best cannot win.
        if (sum / n >= best) break;
      }
      // A trial that ends at an early radius has a small sum, so without the covers test it could
      // win.
      if (covers && sum / n < best) {
        best = sum / n;
        m_bestConicoid = trial;
      }
    }

  best = std::numeric_limits<double>::max();
  for (int k = -500; k <= 500; k += 10) {
    const double R0 = centre + k;
    double sum = 0.0;
    // A sphere's axial radius equals its own radius everywhere, so no surface has to be evaluated.
    for (size_t j = 0; j < n; ++j) sum += std::fabs(R0 - targets[j]);
    if (sum / n < best) {
      best = sum / n;
      m_bestSphere.Set(Rs, R0, 0.0);
    }
  }
}

void CCTExam::ComputeCornealWavefront()
{
  std::vector<double> r, angle, wx, wy;
  const double F = m_apexRefractedFocus;
  for (int m = 0; m < EYE_MERIDIANS; m += 10)
    for (int j = 1; j <= 20; ++j) {
      const double rj = 250.0 * j;
      if (rj > m_dataRadius[m]) break;
      const double a = m * M_PI / 180.0;
      double z = 0.0, dx = 0.0, dy = 0.0;
      if (!m_cornea.Evaluate(rj, a, &z, &dx, &dy, nullptr, nullptr, nullptr)) continue;
      const double s = std::sqrt(dx * dx + dy * dy);
      if (s == 0.0) continue;
      // The ray parallel to the axis, refracted at the point into the cornea.
      const double sinI = s / std::sqrt(s * s + 1.0);
      const double sinT = sinI / CORNEA_INDEX;
      const double tanT = sinT / std::sqrt(1.0 - sinT * sinT);
      // Tangent of the angle between the incident and the refracted ray, divided by s; times dx
      // and dy it gives the ray's sideways travel per µm of depth. The division is why points of
      // zero slope are skipped.
      const double u = (s - tanT) / (tanT * s + 1.0) / s;
      r.push_back(rj);
      angle.push_back(a);
      // The bracket is where the ray crosses the plane z = F; a ray that meets the axis there has
      // zero wavefront slope. F comes from ComputeApexValues, which must have run.
      wx.push_back(-CORNEA_INDEX * (rj * g_CosDeg[m] - u * dx * (F - z)) / F);
      wy.push_back(-CORNEA_INDEX * (rj * g_SinDeg[m] - u * dy * (F - z)) / F);
    }
  m_cornealWavefront.Reset();
  m_cornealWavefront.m_r = m_maxDataRadius;
  if (!m_cornealWavefront.FitFromSlopes(ZERNIKE_MAX_ORDER, (int)r.size(), r.data(), angle.data(),
                                        wx.data(), wy.data(), nullptr, m_maxDataRadius,
                                        ZERNIKE_TERMS)) {
    m_cornealWavefront.Reset();
    m_cornealWavefront.m_r = m_maxDataRadius;
  }
  FixApex(m_cornealWavefront);
  // A copy is rescaled, so m_cornealWavefront itself keeps the full data radius.
  CZernikeSurface zone = m_cornealWavefront;
  zone.RescaleToRadius(3000.0);
  m_cornealSphericalAberration = zone.GetCoefficient(12);
}

int CCTExam::IsKeratoconusSuspect() const
{
  // m_isValue survives Reset, so it counts only together with m_isValid. Both limits are
  // exclusive.
  return m_processed && m_apexPower > 47.2 && m_isValid && m_isValue > 1.4 ? 1 : 0;
}
