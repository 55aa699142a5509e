#include "exam/WavefrontMaps.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using optics_test::MakeSurface;

const double kEmpty = 1e9;
// -4 sqrt(3) a4 / R^2 x 1e6 for a4 = 1 µm over R = 3000 µm.
const double kDefocusPower = -4.0 * std::sqrt(3.0) / 9e6 * 1e6;

TEST(WavefrontMaps, DefocusHasTheSamePowerEverywhere)
{
  const CZernikeSurface s = MakeSurface(3000.0, {{4, 1.0}});
  EXPECT_NEAR(kDefocusPower, -0.770, 5e-4);

  CSquareMap map;
  CreateRefractionMap(map, s, 100.0);
  ASSERT_EQ(map.m_n, 30);
  ASSERT_EQ(map.m_values.rows, 61);
  int filled = 0;
  for (int i = -30; i <= 30; ++i)
    for (int j = -30; j <= 30; ++j) {
      const double r = 100.0 * std::hypot(i, j);
      const double v = map.Get(i, j);
      if (r == 0.0 || r > 3000.0) {
        EXPECT_EQ(v, kEmpty) << i << "," << j;
        continue;
      }
      ++filled;
      EXPECT_NEAR(v, kDefocusPower, 1e-12) << i << "," << j;
    }
  EXPECT_GT(filled, 2800);
  EXPECT_NEAR(map.m_min, kDefocusPower, 1e-12);
  EXPECT_NEAR(map.m_max, kDefocusPower, 1e-12);

  CPolarMap polar;
  CreatePolarRefractionMap(polar, s);
  ASSERT_EQ(polar.m_n, 30);
  for (int ring = 0; ring <= 30; ring += 5)
    for (int k = 0; k < 360; k += 45) EXPECT_NEAR(polar.Get(ring, k), kDefocusPower, 1e-9);

  // Zone values at 0 (taken 1 µm out), inside, at and beyond the edge (taken at the edge).
  for (double r : {0.0, 1.0, 500.0, 1500.0, 2999.0, 3000.0, 4500.0}) {
    EXPECT_NEAR(ComputeZonalRefraction(s, r), kDefocusPower, 1e-9) << r;
    EXPECT_NEAR(ComputeAnnularRefraction(s, r), kDefocusPower, 1e-9) << r;
  }
  EXPECT_NEAR(ComputeSpotRefraction(s, 500.0, 1000.0, -300.0), kDefocusPower, 1e-12);
}

TEST(WavefrontMaps, TiltHasNoPower)
{
  const CZernikeSurface s = MakeSurface(3000.0, {{1, 2.0}, {2, -1.5}});
  CSquareMap map;
  CreateRefractionMap(map, s, 100.0);
  for (int i = -30; i <= 30; ++i)
    for (int j = -30; j <= 30; ++j) {
      const double v = map.Get(i, j);
      if (i == 0 && j == 0) {
        EXPECT_EQ(v, kEmpty);
      } else if (v != kEmpty) {
        EXPECT_NEAR(v, 0.0, 1e-9) << i << "," << j;
      }
    }
  // Tilt does not hide other power either.
  const CZernikeSurface both = MakeSurface(3000.0, {{1, 2.0}, {2, -1.5}, {4, 1.0}});
  EXPECT_NEAR(ComputeRefractionAt(both, 1234.0, 2.0), kDefocusPower, 1e-9);
}

TEST(WavefrontMaps, LargePupilKeepsTheMapLimit)
{
  const CZernikeSurface s = MakeSurface(6000.0, {{4, 1.0}, {12, 0.3}});
  CSquareMap map;
  CreateWavefrontMap(map, s, 100.0);
  ASSERT_EQ(map.m_n, 50);
  EXPECT_EQ(map.m_values.rows, 101);
  EXPECT_EQ(map.m_r, 5000.0);
  // Beyond 5000 µm but within the 6000 µm pupil the corners hold values; beyond 6000 not.
  EXPECT_NE(map.Get(50, 30), kEmpty);  // r = 5831
  EXPECT_NE(map.Get(-30, -50), kEmpty);
  EXPECT_EQ(map.Get(50, 50), kEmpty);  // r = 7071
  double w = 0.0;
  s.Evaluate(std::hypot(5000.0, 3000.0), std::atan2(5000.0, 3000.0), &w, nullptr, nullptr,
             nullptr, nullptr, nullptr);
  EXPECT_NEAR(map.Get(50, 30), w, 1e-9);

  CPolarMap polar;
  CreatePolarWavefrontMap(polar, s);
  EXPECT_EQ(polar.m_n, 50);
  EXPECT_EQ(polar.m_values.rows, 51);
}

TEST(WavefrontMaps, CentralZoneLeftOut)
{
  const CZernikeSurface s = MakeSurface(3000.0, {{4, 1.0}, {7, 0.2}});
  CSquareMap height, power;
  CreateWavefrontMapWithoutCenter(height, s, 100.0);
  CreateRefractionMapWithoutCenter(power, s, 100.0);
  for (const CSquareMap* map : {&height, &power}) {
    EXPECT_EQ(map->Get(0, 0), kEmpty);
    EXPECT_EQ(map->Get(6, 3), kEmpty);  // 671 µm
    EXPECT_NE(map->Get(7, 0), kEmpty);  // 700 µm
    EXPECT_NE(map->Get(-5, 5), kEmpty);  // 707 µm
  }
  CPolarMap polarHeight, polarPower;
  CreatePolarWavefrontMapWithoutCenter(polarHeight, s);
  CreatePolarRefractionMapWithoutCenter(polarPower, s);
  for (const CPolarMap* map : {&polarHeight, &polarPower})
    for (int k = 0; k < 360; k += 30) {
      EXPECT_EQ(map->Get(6, k), kEmpty);
      EXPECT_NE(map->Get(7, k), kEmpty);
    }
  // The full polar height map has its centre; the full square refraction map does not.
  CPolarMap full;
  CreatePolarWavefrontMap(full, s);
  EXPECT_NE(full.Get(0, 0), kEmpty);
}

TEST(WavefrontMaps, ZoneValuesWithoutSamplesAreUnset)
{
  const CZernikeSurface s = MakeSurface(3000.0, {{4, 1.0}});
  // A disc wholly outside the pupil, and a disc whose only sample is the pupil centre.
  EXPECT_EQ(ComputeSpotRefraction(s, 500.0, 5000.0, 0.0), kEmpty);
  EXPECT_EQ(ComputeSpotRefraction(s, 10.0, 0.0, 0.0), kEmpty);
  // An empty surface has no zone at all.
  CZernikeSurface empty;
  EXPECT_EQ(ComputeZonalRefraction(empty, 1000.0), kEmpty);
  EXPECT_EQ(ComputeAnnularRefraction(empty, 1000.0), kEmpty);
  CSquareMap map;
  CreateRefractionMap(map, empty, 100.0);
  EXPECT_EQ(map.m_values.rows, 1);
  EXPECT_EQ(map.Get(0, 0), kEmpty);
}

TEST(WavefrontMaps, ZonalUsesOnlyTheDefocusTerms)
{
  // Fourth-order spherical aberration changes the annular power but not the zonal one.
  const CZernikeSurface s = MakeSurface(3000.0, {{4, 1.0}, {12, 0.5}, {3, 0.7}});
  EXPECT_NEAR(ComputeZonalRefraction(s, 3000.0), kDefocusPower, 1e-9);
  EXPECT_GT(std::fabs(ComputeAnnularRefraction(s, 3000.0) - kDefocusPower), 0.1);
}

TEST(WavefrontMaps, ExtremesAndTheirPositions)
{
  // Astigmatism a5 cos 2θ: power -2 sqrt(6) a5 / R² x 1e6 cos 2θ, lowest on the x axis and
  // highest on the y axis (power does not depend on r, so which point wins is rounding).
  const CZernikeSurface s = MakeSurface(3000.0, {{5, 1.0}});
  double lo, loX, loY, hi, hiX, hiY;
  FindRefractionExtremes(s, lo, loX, loY, hi, hiX, hiY);
  const double amplitude = 2.0 * std::sqrt(6.0) / 9e6 * 1e6;
  EXPECT_NEAR(lo, -amplitude, 1e-9);
  EXPECT_NEAR(hi, amplitude, 1e-9);
  EXPECT_EQ(loY, 0.0);
  EXPECT_NE(loX, 0.0);
  EXPECT_EQ(hiX, 0.0);
  EXPECT_NE(hiY, 0.0);

  // A flat wavefront: every value is equal, so the first point in scan order (y, then x
  // ascending) wins both.
  const CZernikeSurface flat = MakeSurface(3000.0, {});
  FindRefractionExtremes(flat, lo, loX, loY, hi, hiX, hiY);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
  EXPECT_EQ(loX, 0.0);
  EXPECT_EQ(loY, -3000.0);
  EXPECT_EQ(hiX, 0.0);
  EXPECT_EQ(hiY, -3000.0);
}

TEST(WavefrontMaps, OpacityOfTheNearestPointOfTheShot)
{
  CWFExam exam;
  exam.m_scanDiameter = 2000.0;
  const struct { int shot; double r, angle, opacity; } points[] = {
      {0, 500.0, 0.0, 0.9}, {0, 500.0, M_PI, 0.4}, {1, 500.0, M_PI, 0.1}};
  for (const auto& p : points) {
    CScanPoint* point = exam.m_points.AddTail(nullptr);
    point->m_shot = p.shot;
    point->m_r = p.r;
    point->m_angle = p.angle;
    point->m_totalIntensity = p.opacity;
  }

  // Never fitted: the map is left exactly as it was.
  CSquareMap map;
  map.m_step = 7.0;
  map.m_min = -3.0;
  CreateOpacityMap(exam, 100.0, map, 0);
  EXPECT_EQ(map.m_step, 7.0);
  EXPECT_EQ(map.m_min, -3.0);
  EXPECT_EQ(map.m_values.rows, 1);

  exam.m_wavefrontFitted = 1;
  CreateOpacityMap(exam, 100.0, map, 0);
  ASSERT_EQ(map.m_n, 10);
  EXPECT_EQ(map.Get(0, 8), 0.9);
  EXPECT_EQ(map.Get(2, -7), 0.4);
  EXPECT_EQ(map.Get(10, 10), kEmpty);  // beyond the scan radius
  EXPECT_EQ(map.m_min, 0.4);
  EXPECT_EQ(map.m_max, 0.9);
  CreateOpacityMap(exam, 100.0, map, 1);
  EXPECT_EQ(map.Get(0, 8), 0.1);
}

// The map's search by x finds, cell for cell, what the plain search over every point finds: on
// a full scan pattern with its grid of equal distances, so that ties are met and settled alike.
TEST(WavefrontMaps, OpacityMapCellsMatchThePlainNearestPointSearch)
{
  CWFExam exam;
  double radius = 3000.0;
  exam.CreateScanPattern(radius);
  exam.m_scanDiameter = 2.0 * radius;
  exam.m_wavefrontFitted = 1;
  int k = 0;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext(), ++k) {
    p->m_totalIntensity = (k % 17) * 0.05;
    p->m_shot = k % 3 == 0 ? 1 : 0;
  }
  ASSERT_GT(k, 50);
  for (int shot : {0, 1}) {
    CSquareMap map;
    CreateOpacityMap(exam, 75.0, map, shot);
    int compared = 0;
    for (int i = -map.m_n; i <= map.m_n; ++i)
      for (int j = -map.m_n; j <= map.m_n; ++j) {
        const double x = j * 75.0, y = i * 75.0, r = std::sqrt(x * x + y * y);
        if (r > radius) continue;
        ASSERT_EQ(map.Get(i, j), GetNearestPointOpacity(shot, PolarAngle(y, x), &exam, r))
            << "shot " << shot << " cell " << i << ", " << j;
        ++compared;
      }
    EXPECT_GT(compared, 4000);
  }
}

}  // namespace
