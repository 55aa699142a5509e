// Point values of a processed topography exam and the corneal maps made of them.
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "platform/base/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMapLimit = 5000.0;  // µm, the largest map radius
constexpr double kPolarStep = 100.0;

// The grid has n steps on each side of the vertex, which sits in cell (n, n): an extent of 4730 µm
// at a step of 100 gives n = 47 and 95 × 95 cells. A map that receives no value keeps m_min above
// m_max.
void StartSquareMap(CSquareMap& map, double extent, double step, int* n)
{
  map.m_r = std::min(extent, kMapLimit);
  map.m_min = std::numeric_limits<double>::max();
  map.m_max = -std::numeric_limits<double>::max();
  map.m_step = step;
  *n = step > 0.0 ? (int)(map.m_r / step) : 0;
  map.m_n = *n;
  map.m_values.Create(2 * *n + 1, 2 * *n + 1);
  std::fill(map.m_values.data, map.m_values.data + (size_t)map.m_values.rows * map.m_values.cols,
            EYE_UNSET);
}

void StartPolarMap(CPolarMap& map, double extent)
{
  map.m_r = std::min(extent, kMapLimit);
  map.m_min = std::numeric_limits<double>::max();
  map.m_max = -std::numeric_limits<double>::max();
  map.m_step = kPolarStep;
  // Row 0 is the vertex and the last row the last whole step: 4730 gives rows 0 to 47, ending at
  // 4700 µm.
  map.m_n = (int)(map.m_r / kPolarStep);
  map.m_values.Create(map.m_n + 1, EYE_MERIDIANS);
  std::fill(map.m_values.data, map.m_values.data + (size_t)map.m_values.rows * map.m_values.cols,
            EYE_UNSET);
}

// Fills every grid point within extent with value(r, angle).
template <class Value>
void FillSquareMap(CSquareMap& map, double extent, double step, Value value)
{
  int n = 0;
  StartSquareMap(map, extent, step, &n);
  for (int iy = -n; iy <= n; ++iy)
    for (int ix = -n; ix <= n; ++ix) {
      const double x = ix * step, y = iy * step;
      const double r = std::sqrt(x * x + y * y);
      // Grid corners beyond the extent keep the EYE_UNSET of the start fill.
      if (r > extent) continue;
      const double v = value(r, PolarAngle(y, x));
      // Row 0 holds the most negative y and column 0 the most negative x.
      map.m_values.data[(size_t)(n + iy) * map.m_values.cols + (n + ix)] = v;
      // EYE_UNSET is a huge number and would otherwise become the map's maximum.
      if (v != EYE_UNSET) {
        map.m_min = std::min(map.m_min, v);
        map.m_max = std::max(map.m_max, v);
      }
    }
}

template <class Value>
void FillPolarMap(CPolarMap& map, double extent, Value value)
{
  StartPolarMap(map, extent);
  // The ring index goes to the callback beside the radius so that ring 0 can be treated apart, as
  // CreatePolarCurvatureMap does.
  for (int i = 0; i <= map.m_n; ++i)
    for (int j = 0; j < EYE_MERIDIANS; ++j) map.Set(i, j, value(i, i * kPolarStep, j * M_PI / 180.0));
}

}  // namespace

double CCTExam::GetDataRadius(double angle) const
{
  // Rounds to the nearest whole degree and wraps: 359.6 becomes 360 and then 0, and -90 becomes
  // 270.
  int m = RoundToInt(angle * 180.0 / M_PI) % EYE_MERIDIANS;
  if (m < 0) m += EYE_MERIDIANS;
  return m_dataRadius[m];
}

double CCTExam::GetAxialRadius(double r, double angle) const
{
  // Beyond the outermost ring of this meridian the fit had no data, even if other meridians reach
  // further. The processed flag is not tested here; the map methods do that before they ask for
  // values.
  if (r > GetDataRadius(angle)) return EYE_UNSET;
  if (r == 0.0) return m_apexAxialRadius;
  double out = 0.0;
  return m_cornea.GetAxialRadius(r, angle, &out) ? out : EYE_UNSET;
}

double CCTExam::GetLocalRadius(double r, double angle) const
{
  if (r > GetDataRadius(angle)) return EYE_UNSET;
  // Axial and local radius agree at the vertex of a smooth surface, so the apex mean serves both.
  if (r == 0.0) return m_apexAxialRadius;
  double out = 0.0;
  // A flat point has no radius to show.
  if (!m_cornea.GetLocalRadius(r, angle, &out) || out == 0.0 || out == SURFACE_INFINITE_RADIUS)
    return EYE_UNSET;
  return out;
}

double CCTExam::GetRefractedFocus(double r, double angle) const
{
  if (r > GetDataRadius(angle)) return EYE_UNSET;
  if (r == 0.0) return m_apexRefractedFocus;
  double out = 0.0;
  return m_cornea.GetRefractedFocus(r, angle, &out) ? out : EYE_UNSET;
}

double CCTExam::GetElevation(double r, double angle, const CSurface& reference) const
{
  if (r > GetDataRadius(angle)) return EYE_UNSET;
  double ref = 0.0, cornea = 0.0;
  if (!reference.Evaluate(r, angle, &ref, nullptr, nullptr, nullptr, nullptr, nullptr) ||
      !m_cornea.Evaluate(r, angle, &cornea, nullptr, nullptr, nullptr, nullptr, nullptr))
    return EYE_UNSET;
  // Sag grows from 0 at the apex into the eye, so the result is positive where the cornea lies in
  // front of the reference: 600 - 590 = 10 µm.
  return ref - cornea;
}

double CCTExam::GetCurvatureValue(double r, double angle, int type, int mm) const
{
  double value = EYE_UNSET, power = 0.0;
  switch (type) {
  case 31:
    value = GetAxialRadius(r, angle);
    power = 337500.0;
    break;
  case 32:
    value = GetLocalRadius(r, angle);
    power = 337500.0;
    break;
  case 33:
    value = GetRefractedFocus(r, angle);
    power = 1337500.0;
    break;
  default:
    return EYE_UNSET;
  }
  // This must come before the conversion: 1e9 times 0.001 is 1e6, which no longer equals EYE_UNSET
  // and would count as a real map value.
  if (value == EYE_UNSET) return EYE_UNSET;
  // A radius of 7800 µm gives 7.8 mm, or 43.27 D for types 31 and 32.
  return mm ? value * 0.001 : power / value;
}

void CCTExam::CreateCurvatureMap(CSquareMap& map, int type, int mm, double step) const
{
  if (!m_processed || !ASSERT_CHECK(step > 0.0)) return;
  FillSquareMap(map, m_maxDataRadius, step,
                [&](double r, double angle) { return GetCurvatureValue(r, angle, type, mm); });
}

void CCTExam::CreatePolarCurvatureMap(CPolarMap& map, int type, int mm) const
{
  if (!m_processed) return;
  // Ring 0 shows each meridian's own value next to the apex rather than the apex mean.
  FillPolarMap(map, m_maxDataRadius, [&](int i, double r, double angle) {
    // 1 µm is also the distance at which ComputeApexValues samples, so ring 0 of an axial map in
    // mm averages to the apex radius.
    return GetCurvatureValue(i == 0 ? 1.0 : r, angle, type, mm);
  });
}

void CCTExam::CreateElevationMap(double step, CSquareMap& map, const CSurface& reference) const
{
  if (!m_processed || !ASSERT_CHECK(step > 0.0)) return;
  // Points the reference cannot evaluate, such as those past the end of an ellipse, stay unset
  // like those without ring data.
  FillSquareMap(map, m_maxDataRadius, step,
                [&](double r, double angle) { return GetElevation(r, angle, reference); });
}

void CCTExam::CreatePolarElevationMap(CPolarMap& map, const CSurface& reference) const
{
  if (!m_processed) return;
  FillPolarMap(map, m_maxDataRadius,
               [&](int, double r, double angle) { return GetElevation(r, angle, reference); });
}

void CCTExam::CreateSurfaceMap(double step, CSquareMap& map, const CZernikeSurface& surface) const
{
  if (!m_processed || !ASSERT_CHECK(step > 0.0)) return;
  // The extent is the surface's own radius, which may differ from m_maxDataRadius; the test inside
  // still cuts each meridian at its outermost ring.
  FillSquareMap(map, surface.m_r, step, [&](double r, double angle) {
    double v = 0.0;
    if (r > GetDataRadius(angle)) return EYE_UNSET;
    return surface.Evaluate(r, angle, &v, nullptr, nullptr, nullptr, nullptr, nullptr) ? v : EYE_UNSET;
  });
}

void CCTExam::CreatePolarSurfaceMap(CPolarMap& map, const CZernikeSurface& surface) const
{
  if (!m_processed) return;
  // Ring 0 is evaluated at r = 0 itself, since a height, unlike a radius derived from the slope,
  // exists at the vertex.
  FillPolarMap(map, surface.m_r, [&](int, double r, double angle) {
    double v = 0.0;
    if (r > GetDataRadius(angle)) return EYE_UNSET;
    return surface.Evaluate(r, angle, &v, nullptr, nullptr, nullptr, nullptr, nullptr) ? v : EYE_UNSET;
  });
}
