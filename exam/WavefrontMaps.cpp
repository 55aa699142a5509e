/*
 * Samples a fitted wavefront into square or polar maps and reduces it to single refraction values.
 * The map functions hand a per-point function to one of two fillers, which size the map, preset it
 * to the empty value and evaluate it point by point. Refraction comes from the radial slope after
 * the tilt at the surface centre is removed, so loops compute that tilt once and reuse it. The
 * opacity map instead looks up the nearest scan point of one shot.
 */
#include "exam/WavefrontMaps.h"

#include "exam/WFExam.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Marks a missing value. It is tested by exact comparison, so it must be passed on without
// arithmetic.
const double kEmpty = 1e9;
const double kLargestMapRadius = 5000.0;
const double kCentreRadius = 700.0;  // the central zone the "without centre" maps leave out
const double kPolarStep = 100.0;
const double kSampleStep = 50.0;
const double kRadiansPerDegree = 0.017453292519943295;

// The slope of the whole wavefront at its centre; refraction is measured against this tilt.
struct CentreTilt {
  double x = 0.0;
  double y = 0.0;
  explicit CentreTilt(const CZernikeSurface& s)
  {
    // At the centre only terms with |m| = 1 have a slope, and of their radial polynomials only the
    // linear coefficient counts, since higher powers of r are flat at r = 0.
    for (int j = 0; j < ZERNIKE_TERMS; ++j) {
      if (g_ZernikeM[j] == 1) x += s.m_c[j] * g_ZernikeRadial[j][1];
      if (g_ZernikeM[j] == -1) y += s.m_c[j] * g_ZernikeRadial[j][1];
    }
  }
};

double RefractionAt(const CZernikeSurface& s, const CentreTilt& tilt, double r, double angle)
{
  double slope = 0.0;
  // The result is divided by r, so the centre itself counts as empty.
  if (r <= 0.0 || !s.Evaluate(r, angle, nullptr, nullptr, nullptr, &slope, nullptr, nullptr))
    return kEmpty;
  // Subtracts the tilt's share in the direction of angle; with r in µm, the factor 1e6 gives
  // dioptres. A remaining slope of 0.002 at r = 1000 gives -1000000 * 0.002 / 1000 = -2 D.
  return -1000000.0 * (slope - (std::sin(angle) * tilt.y + std::cos(angle) * tilt.x)) / r;
}

double HeightAt(const CZernikeSurface& s, double r, double angle)
{
  double w = 0.0;
  return s.Evaluate(r, angle, &w, nullptr, nullptr, nullptr, nullptr, nullptr) ? w : kEmpty;
}

// Sizes the square map over radius (capped at 5000 µm) and fills every cell within limit
// with value(r, angle); cells nearer than minimum stay empty.
template <class F>
void FillSquareMap(CSquareMap& map, double radius, double limit, double step, double minimum,
                   F&& value)
{
  // The limits start inverted, so m_min > m_max afterwards means that no cell received a value.
  map.m_min = DBL_MAX;
  map.m_max = -DBL_MAX;
  map.m_step = step;
  map.m_r = std::min(radius, kLargestMapRadius);
  // Truncates: radius 3050 with step 100 gives 30 steps each way, a 61 x 61 map whose axes end at
  // 3000. A step of 0 or less leaves just the centre cell.
  map.m_n = step > 0.0 ? (int)(map.m_r / step) : 0;
  const int size = 2 * map.m_n + 1;
  if (!map.m_values.Create(size, size)) {
    map.m_n = 0;
    return;
  }
  std::fill(map.m_values.data, map.m_values.data + (size_t)size * size, kEmpty);
  for (int i = -map.m_n; i <= map.m_n; ++i) {
    const double y = i * step;
    for (int j = -map.m_n; j <= map.m_n; ++j) {
      const double x = j * step;
      const double r = std::sqrt(x * x + y * y);
      // The 5000 µm cap bounds the square, not this test: on a 6000 µm surface the corners are
      // still filled out to 6000.
      if (r > limit || r < minimum) continue;
      const double v = value(r, PolarAngle(y, x));
      map.m_values.data[(size_t)(i + map.m_n) * size + (j + map.m_n)] = v;
      if (v != kEmpty) {
        map.m_min = std::min(map.m_min, v);
        map.m_max = std::max(map.m_max, v);
      }
    }
  }
}

template <class F>
void FillPolarMap(CPolarMap& map, double radius, double minimum, F&& value)
{
  map.m_min = DBL_MAX;
  map.m_max = -DBL_MAX;
  map.m_step = kPolarStep;
  map.m_r = std::min(radius, kLargestMapRadius);
  map.m_n = (int)(map.m_r / kPolarStep);
  if (!map.m_values.Create(map.m_n + 1, 360)) {
    map.m_n = 0;
    return;
  }
  std::fill(map.m_values.data, map.m_values.data + (size_t)(map.m_n + 1) * 360, kEmpty);
  for (int i = 0; i <= map.m_n; ++i) {
    const double r = i * kPolarStep;
    // Ring i lies at i * 100 µm, so a minimum of 700 leaves rings 0 to 6 empty and ring 7 is the
    // first one filled.
    if (r < minimum) continue;
    for (int k = 0; k < 360; ++k) map.Set(i, k, value(r, k * kRadiansPerDegree));
  }
}

}  // namespace

double ComputeRefractionAt(const CZernikeSurface& surface, double r, double angle)
{
  return RefractionAt(surface, CentreTilt(surface), r, angle);
}

void CreateWavefrontMap(CSquareMap& map, const CZernikeSurface& surface, double step)
{
  FillSquareMap(map, surface.m_r, surface.m_r, step, 0.0,
                [&](double r, double a) { return HeightAt(surface, r, a); });
}

void CreateWavefrontMapWithoutCenter(CSquareMap& map, const CZernikeSurface& surface, double step)
{
  FillSquareMap(map, surface.m_r, surface.m_r, step, kCentreRadius,
                [&](double r, double a) { return HeightAt(surface, r, a); });
}

void CreateRefractionMap(CSquareMap& map, const CZernikeSurface& surface, double step)
{
  const CentreTilt tilt(surface);
  // The centre cell stays empty, because RefractionAt has no value at r = 0.
  FillSquareMap(map, surface.m_r, surface.m_r, step, 0.0,
                [&](double r, double a) { return RefractionAt(surface, tilt, r, a); });
}

void CreateRefractionMapWithoutCenter(CSquareMap& map, const CZernikeSurface& surface,
                                      double step)
{
  const CentreTilt tilt(surface);
  FillSquareMap(map, surface.m_r, surface.m_r, step, kCentreRadius,
                [&](double r, double a) { return RefractionAt(surface, tilt, r, a); });
}

void CreatePolarWavefrontMap(CPolarMap& map, const CZernikeSurface& surface)
{
  FillPolarMap(map, surface.m_r, 0.0,
               [&](double r, double a) { return HeightAt(surface, r, a); });
}

void CreatePolarWavefrontMapWithoutCenter(CPolarMap& map, const CZernikeSurface& surface)
{
  FillPolarMap(map, surface.m_r, kCentreRadius,
               [&](double r, double a) { return HeightAt(surface, r, a); });
}

void CreatePolarRefractionMap(CPolarMap& map, const CZernikeSurface& surface)
{
  const CentreTilt tilt(surface);
  // The centre has no power of its own; the first ring is taken 1 µm out.
  FillPolarMap(map, surface.m_r, 0.0, [&](double r, double a) {
    return RefractionAt(surface, tilt, r > 0.0 ? r : 1.0, a);
  });
}

void CreatePolarRefractionMapWithoutCenter(CPolarMap& map, const CZernikeSurface& surface)
{
  const CentreTilt tilt(surface);
  FillPolarMap(map, surface.m_r, kCentreRadius,
               [&](double r, double a) { return RefractionAt(surface, tilt, r, a); });
}

namespace {

// The points of one shot ordered by x, so that a nearest-point search looks at the few points
// whose x is near the query instead of every point; the order in the exam settles ties as the
// plain search over the exam's list does.
class COpacityPoints {
public:
  COpacityPoints(CWFExam& exam, int shot)
  {
    int order = 0;
    // The order counts points of all shots, so it is the place in the exam's list. This walk uses
    // the list's own cursor, so it must not run inside another walk of m_points.
    for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext(), ++order)
      if (p->m_shot == shot) m_points.push_back({p->GetX(), p->GetY(), p->m_totalIntensity, order});
    std::stable_sort(m_points.begin(), m_points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  }

  // Starts at the first point whose x is not below the query's and scans right, then left. Without
  // points the result is 0.
  double Nearest(double r, double angle) const
  {
    const double qx = r * std::cos(angle), qy = r * std::sin(angle);
    const auto start = std::lower_bound(m_points.begin(), m_points.end(), qx,
                                        [](const Point& p, double x) { return p.x < x; });
    double best = DBL_MAX, opacity = 0.0;
    int bestOrder = -1;
    auto consider = [&](const Point& p) {
      const double dx = p.x - qx, dy = p.y - qy;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best || (d2 == best && p.order < bestOrder)) {
        best = d2;
        opacity = p.opacity;
        bestOrder = p.order;
      }
    };
    for (auto it = start; it != m_points.end(); ++it) {
      const double dx = it->x - qx;
      // Points further on are at least this far away in x alone, so none can be nearer. Equality
      // must not stop the scan, or a tie would miss its order check: with best = 100, dx = 10 is
      // examined and dx = 11 stops.
      if (dx * dx > best) break;
      consider(*it);
    }
    for (auto it = start; it != m_points.begin();) {
      --it;
      const double dx = qx - it->x;
      if (dx * dx > best) break;
      consider(*it);
    }
    return opacity;
  }

private:
  struct Point {
    double x, y, opacity;
    int order;
  };
  std::vector<Point> m_points;
};

}  // namespace

void CreateOpacityMap(CWFExam& exam, double step, CSquareMap& map, int shot)
{
  if (!exam.m_wavefrontFitted) return;
  const double radius = exam.m_scanDiameter / 2.0;
  const COpacityPoints points(exam, shot);
  // A shot without points gives zeros within the scan radius, not empty cells.
  FillSquareMap(map, radius, radius, step, 0.0, [&](double r, double a) { return points.Nearest(r, a); });
}

namespace {

// The zone radius both zone values use: at least 1 µm, at most the surface.
double ZoneRadius(const CZernikeSurface& surface, double r)
{
  // On a 3000 µm surface, r = 0 gives 1 and r = 5000 gives 3000. The surface limit is applied
  // last, so a radius of 0 stays 0 for the callers to catch.
  return std::min(surface.m_r, std::max(r, 1.0));
}

}  // namespace

double ComputeAnnularRefraction(const CZernikeSurface& surface, double r)
{
  const double zone = ZoneRadius(surface, r);
  if (zone <= 0.0) return kEmpty;
  CZernikeSurface symmetric(surface);
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    if (g_ZernikeM[j] != 0) symmetric.m_c[j] = 0.0;
  // With only m = 0 terms left there is no centre tilt and the angle has no influence, so 0 serves
  // as well as another.
  return ComputeRefractionAt(symmetric, zone, 0.0);
}

double ComputeZonalRefraction(const CZernikeSurface& surface, double r)
{
  const double zone = ZoneRadius(surface, r);
  // An empty surface has no zone; dividing by its radius of 0 would give no number at all.
  if (zone <= 0.0) return kEmpty;
  CZernikeSurface copy(surface);
  copy.RescaleToRadius(zone);
  double sum = 0.0;
  // Picks n = 2, 6 and so on. In the usual unnormalised form these polynomials rise by 2 from
  // centre to edge, while n = 4 and 8 end at their centre value and add nothing to that height
  // difference.
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    if (g_ZernikeM[j] == 0 && (g_ZernikeN[j] - 2) % 4 == 0) sum += copy.m_c[j];
  // Inverts c = D * R / -4000000 from the calibration surface: a sum of 0.00075 over a 3000 µm
  // zone gives -4 * 0.00075 / 0.003 = -1 D.
  return -4.0 * sum / (zone * 1e-6);
}

double ComputeSpotRefraction(const CZernikeSurface& surface, double radius, double x0, double y0)
{
  const CentreTilt tilt(surface);
  // Radius 120 gives d = 2, offsets of -100 to 100 µm; the four corners fall outside the disc,
  // leaving 21 samples. Below 50 µm only the disc's own centre is sampled.
  const int d = (int)(radius / kSampleStep);
  double sum = 0.0;
  int count = 0;
  for (int i = -d; i <= d; ++i) {
    const double dy = kSampleStep * i;
    for (int j = -d; j <= d; ++j) {
      const double dx = kSampleStep * j;
      if (dx * dx + dy * dy > radius * radius) continue;
      const double x = x0 + dx, y = y0 + dy;
      const double r = std::sqrt(x * x + y * y);
      // The surface centre has no refraction, so a disc under 50 µm placed exactly there ends with
      // no sample.
      if (r > surface.m_r || r == 0.0) continue;
      const double v = RefractionAt(surface, tilt, r, PolarAngle(y, x));
      if (v == kEmpty) continue;
      sum += v;
      ++count;
    }
  }
  // A disc off the surface has no mean; it reads as unset like any other missing value.
  return count > 0 ? sum / count : kEmpty;
}

void FindRefractionExtremes(const CZernikeSurface& surface, double& lowest, double& lowestX,
                            double& lowestY, double& highest, double& highestX,
                            double& highestY)
{
  // These start values, with positions 0, are what the caller gets when the surface radius is
  // below 50 µm, as the centre is then the only grid point and is skipped.
  lowest = DBL_MAX;
  highest = -DBL_MAX;
  lowestX = lowestY = highestX = highestY = 0.0;
  const CentreTilt tilt(surface);
  const int d = (int)(surface.m_r / kSampleStep);
  for (int i = -d; i <= d; ++i) {
    const double y = kSampleStep * i;
    for (int j = -d; j <= d; ++j) {
      const double x = kSampleStep * j;
      const double r = std::sqrt(x * x + y * y);
      if (r > surface.m_r || r == 0.0) continue;
      const double v = RefractionAt(surface, tilt, r, PolarAngle(y, x));
      // Strict comparisons keep the first of equal values, which is the one with the lowest y,
      // then the lowest x.
      if (v < lowest) {
        lowest = v;
        lowestX = x;
        lowestY = y;
      }
      if (v > highest) {
        highest = v;
        highestX = x;
        highestY = y;
      }
    }
  }
}
