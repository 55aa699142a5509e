// Keratometry of a topography exam: apex values, ring powers, zone extremes, Sim K, the
// refractive power of the 3 mm zone and the I-S value.
#include "exam/CTExam.h"
#include "exam/CubicSpline.h"
#include "foundation/Helpers.h"
#include "foundation/MatrixAlgebra.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Radii are in µm, so the quotient comes out in dioptres: 337500 / 7800 = 43.27.
constexpr double kKeratometric = 337500.0;  // (1.3375 − 1) · 10⁶
constexpr double kRefractive = 1337500.0;   // 1.3375 · 10⁶

double Radians(int degrees) { return degrees * M_PI / 180.0; }
// The remainder of a negative number is negative or zero in C++, hence the second step: -89 gives
// 271.
int Wrap(int k) { return ((k % EYE_MERIDIANS) + EYE_MERIDIANS) % EYE_MERIDIANS; }

}  // namespace

// The surface is sampled 1 µm from the vertex, because FixApex makes the slope at the vertex zero
// and no radius follows from that. One meridian without data returns 0, and Process then drops the
// whole model.
int CCTExam::ComputeApexValues()
{
  m_apexAxialRadius = m_apexPower = m_apexRefractedFocus = 0.0;
  double axialSum = 0.0, focusSum = 0.0;
  for (int k = 0; k < EYE_MERIDIANS; ++k) {
    if (m_dataRadius[k] < 1.0) return 0;
    double axial = EYE_UNSET, focus = EYE_UNSET;
    if (!m_cornea.GetAxialRadius(1.0, Radians(k), &axial)) axial = EYE_UNSET;
    if (!m_cornea.GetRefractedFocus(1.0, Radians(k), &focus)) focus = EYE_UNSET;
    if (axial == EYE_UNSET || focus == EYE_UNSET) return 0;
    axialSum += axial;
    focusSum += focus;
  }
  m_apexAxialRadius = axialSum / EYE_MERIDIANS;
  m_apexRefractedFocus = focusSum / EYE_MERIDIANS;
  m_apexPower = kKeratometric / m_apexAxialRadius;
  return 1;
}

// Ring powers, zones and Sim K stand alone, each with its own flag; the early returns in the last
// part drop only Sim K.
void CCTExam::ComputeKeratometry()
{
  // Average axial power on the circles of 0 … 10 mm diameter.
  for (int u = 0; u < CT_RING_POWER_CIRCLES; ++u) {
    const double r = 500.0 * u;
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < EYE_MERIDIANS; ++k) {
      const double axial = GetAxialRadius(r, Radians(k));
      if (axial == EYE_UNSET) continue;
      sum += axial;
      ++count;
    }
    // A circle with a gap gets no power, since a mean over part of it would lean towards the
    // meridians present. Circle 0 reads the apex mean on every meridian and so repeats
    // m_apexPower.
    m_ringPowerValid[u] = count == EYE_MERIDIANS;
    m_ringPower[u] = m_ringPowerValid[u] ? kKeratometric / (sum / EYE_MERIDIANS) : EYE_UNSET;
  }

  // Steepest and flattest semi-meridians of the three zones, each with its best opposite.
  static const double kZoneStart[CT_KERATOMETRY_ZONES] = {0.0, 1500.0, 2500.0};
  static const double kZoneEnd[CT_KERATOMETRY_ZONES] = {1500.0, 2500.0, 3500.0};
  for (int v = 0; v < CT_KERATOMETRY_ZONES; ++v) {
    double mean[EYE_MERIDIANS];
    int complete = 0;
    for (int k = 0; k < EYE_MERIDIANS; ++k) {
      double sum = 0.0;
      int points = 0;
      bool all = true;
      // Both end radii are included, so zone 0 averages 16 samples and the others 11, and the
      // radii 1500 and 2500 each count in two zones.
      for (double r = kZoneStart[v]; r <= kZoneEnd[v] + 1e-6 && all; r += 100.0, ++points) {
        const double axial = GetAxialRadius(r, Radians(k));
        if (axial == EYE_UNSET)
          all = false;
        else
          sum += axial;
      }
      if (!all) break;
      mean[k] = sum / points;
      ++complete;
    }
    if (complete < EYE_MERIDIANS) {
      m_zoneValid[v] = 0;
      continue;
    }
    m_zoneValid[v] = 1;
    int steepA = 0, flatA = 0;
    for (int k = 1; k < EYE_MERIDIANS; ++k) {
      if (mean[k] < mean[steepA]) steepA = k;
      if (mean[k] > mean[flatA]) flatA = k;
    }
    auto opposite = [&](int a, bool steep) {
      const int c = Wrap(a + 180);
      // The search covers the half circle facing a: for meridian 20 it runs from 110 to 290. The
      // first candidate is the start value and the loop tries the other 180.
      int best = Wrap(c - 90);
      for (int k = c - 89; k <= c + 90; ++k) {
        const int i = Wrap(k);
        if (steep ? mean[i] < mean[best] : mean[i] > mean[best]) best = i;
      }
      return best;
    };
    const int steep[2] = {steepA, opposite(steepA, true)};
    const int flat[2] = {flatA, opposite(flatA, false)};
    for (int i = 0; i < 2; ++i) {
      m_zoneSteepMeridian[v][i] = steep[i];
      m_zoneSteepRadius[v][i] = mean[steep[i]];
      m_zoneSteepPower[v][i] = kKeratometric / mean[steep[i]];
      m_zoneFlatMeridian[v][i] = flat[i];
      m_zoneFlatRadius[v][i] = mean[flat[i]];
      m_zoneFlatPower[v][i] = kKeratometric / mean[flat[i]];
    }
  }

  // Sim K from the axial radii on the 3 mm circle, gaps closed by a periodic spline.
  std::vector<int> degree;
  std::vector<double> radius;
  for (int k = 0; k < EYE_MERIDIANS; ++k) {
    if (m_dataRadius[k] < 1500.0) continue;
    const double axial = GetAxialRadius(1500.0, Radians(k));
    if (axial == EYE_UNSET) continue;
    degree.push_back(k);
    radius.push_back(axial);
  }
  const int j = (int)degree.size();
  // Sim K stays invalid when more than a quarter of the circle is missing. The limit also
  // guarantees the two samples at each end that the padding below reads.
  if (j < 270) return;
  Matrix<double> x, y;
  x.Create(j + 4);
  y.Create(j + 4);
  // Two samples from the end are repeated below 0 and two from the start above 359, so the curve
  // joins across 0 and every degree evaluated lies between knots.
  x.data[0] = degree[j - 2] - 360.0;
  y.data[0] = radius[j - 2];
  x.data[1] = degree[j - 1] - 360.0;
  y.data[1] = radius[j - 1];
  for (int i = 0; i < j; ++i) {
    x.data[i + 2] = degree[i];
    y.data[i + 2] = radius[i];
  }
  x.data[j + 2] = degree[0] + 360.0;
  y.data[j + 2] = radius[0];
  x.data[j + 3] = degree[1] + 360.0;
  y.data[j + 3] = radius[1];
  CCubicSpline spline;
  if (!spline.Build(x, y)) return;
  double curve[EYE_MERIDIANS];
  Matrix<double> a, b, p;
  a.Create(EYE_MERIDIANS, 2);
  b.Create(EYE_MERIDIANS);
  for (int k = 0; k < EYE_MERIDIANS; ++k) {
    if (!spline.Evaluate(k, &curve[k], 0)) return;
    // The columns model a radius that repeats every 180 degrees. The mean needs no column of its
    // own, since sine and cosine of the double angle sum to 0 over the full circle.
    a.data[2 * k] = g_SinDeg[(2 * k) % 360];
    a.data[2 * k + 1] = g_CosDeg[(2 * k) % 360];
    b.data[k] = curve[k];
  }
  if (!SolveLeastSquares(a, p, b)) return;
  // The angle of the two coefficients is twice the meridian of greatest radius; the factor is 90 /
  // π, which halves it and converts it to degrees. Sine 1 with cosine 0 gives 45. A result of 180
  // is the same axis as 0.
  int flat = RoundToInt(PolarAngle(p.data[0], p.data[1]) * 28.64788975654116);
  if (flat > 179) flat -= 180;
  const int steep = flat + 90 < 180 ? flat + 90 : flat - 90;
  m_simKValid = 1;
  // The fit supplies only the axis; the radii are read from the splined curve and averaged over
  // the two opposite halves.
  m_steepRadius = (curve[steep] + curve[steep + 180]) / 2.0;
  m_steepK = kKeratometric / m_steepRadius;
  m_steepAxis = steep;
  m_flatRadius = (curve[flat] + curve[flat + 180]) / 2.0;
  m_flatK = kKeratometric / m_flatRadius;
  m_flatAxis = flat;
  m_meanRadius = (m_steepRadius + m_flatRadius) / 2.0;
  m_meanK = kKeratometric / m_meanRadius;
  m_simKCylinder = m_steepK - m_flatK;
}

void CCTExam::ComputeRefractivePower3mm()
{
  double largest = -std::numeric_limits<double>::max(), smallest = std::numeric_limits<double>::max();
  int largestAt = 0, smallestAt = 0;
  double total = 0.0;
  for (int a = 0; a < 180; ++a) {
    double sum = 0.0, weight = 0.0;
    for (int j = 1; j <= 15; ++j) {
      const double r = 100.0 * j;
      const double f1 = GetRefractedFocus(r, Radians(a));
      const double f2 = GetRefractedFocus(r, Radians(a + 180));
      if (f1 == EYE_UNSET || f2 == EYE_UNSET) return;
      // Each radius stands for its annulus.
      const double w = (r + 50.0) * (r + 50.0) - (r - 50.0) * (r - 50.0);
      // w equals 200 r, so the outermost radius weighs 15 times as much as the innermost; π would
      // cancel in the quotient.
      sum += (f1 + f2) * w;
      weight += 2.0 * w;
    }
    const double focus = sum / weight;
    if (focus > largest) {
      largest = focus;
      largestAt = a;
    }
    if (focus < smallest) {
      smallest = focus;
      smallestAt = a;
    }
    total += focus;
  }
  m_refractive3mmValid = 1;
  // Power falls as the focus moves away, so the largest power and its meridian come from the
  // shortest focus.
  m_refractiveMax = kRefractive / smallest;
  m_refractiveMaxMeridian = smallestAt;
  m_refractiveMin = kRefractive / largest;
  m_refractiveMinMeridian = largestAt;
  m_refractiveMean = kRefractive / (total / 180.0);
  m_refractiveCylinder = m_refractiveMax - m_refractiveMin;
}

int CCTExam::ComputeISValue()
{
  double superior = 0.0, inferior = 0.0;
  for (int k = 30; k <= 150; k += 30) {
    const double up = m_dataRadius[k] >= 2200.0 ? GetAxialRadius(2200.0, Radians(k)) : EYE_UNSET;
    const double down =
        m_dataRadius[k + 180] >= 2200.0 ? GetAxialRadius(2200.0, Radians(k + 180)) : EYE_UNSET;
    if (up == EYE_UNSET || down == EYE_UNSET) return 0;
    superior += up;
    inferior += down;
  }
  m_isValid = 1;
  // Powers come from the mean radii: 7500 inferior and 7800 superior give 45.00 - 43.27 = 1.73,
  // above the 1.4 that IsKeratoconusSuspect compares with.
  m_isValue = kKeratometric / (inferior / 5.0) - kKeratometric / (superior / 5.0);
  return 1;
}
