/*
 * Checks Zernike surfaces from the index tables up to the coefficient file. Most surfaces come
 * from MakeSurface, which turns normalised coefficients into the stored ones, and are then
 * compared through Evaluate with closed formulas, numerical derivatives or a second surface. The
 * fits run the other way: RingPattern samples the slopes of a known surface, and the fit has to
 * give its coefficients back. The file tests run on a fixture that swaps the program starter for a
 * recorder, so saving opens no viewer, and the earlier starter is restored afterwards.
 */
#include "exam/ZernikeSurface.h"
#include "exam/ZernikeHeights.h"

#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/UserLocale.h"

#include <gtest/gtest.h>

#include <thread>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Normalised defocus has the height √3(2ρ² − 1), so a coefficient of 1 gives −√3 at the centre and
// √3 at the rim.
const double kSqrt3 = std::sqrt(3.0);

// A surface from normalised coefficients in µm.
CZernikeSurface MakeSurface(double radius, const std::vector<std::pair<int, double>>& terms)
{
  CZernikeSurface s;
  s.m_r = radius;
  // The stored coefficient carries the norm and is divided by the radius, so heights need a factor
  // m_r again while slopes do not. A defocus of 1 at radius 3000 is stored as √3 / 3000.
  for (auto [j, a] : terms) s.m_c[j] = a * g_ZernikeNorm[j] / radius;
  return s;
}

CZernikeSurface RandomSurface(double radius, unsigned seed, bool piston = true)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
  std::vector<std::pair<int, double>> terms;
  // Slopes say nothing about a constant height, so surfaces meant for the slope fits leave term 0
  // out; a fit could not recover it.
  for (int j = piston ? 0 : 1; j < ZERNIKE_TERMS; ++j) terms.push_back({j, coefficient(random)});
  return MakeSurface(radius, terms);
}

double Height(const CZernikeSurface& s, double r, double angle)
{
  double w = 0.0;
  // Outputs passed as null are skipped, so the height can be asked for alone.
  EXPECT_TRUE(s.Evaluate(r, angle, &w, nullptr, nullptr, nullptr, nullptr, nullptr));
  return w;
}

TEST(ZernikeTables, SingleIndexOrder)
{
  // The index follows j = (n(n + 2) + m) / 2. For n = 4, m = −2 that is (24 − 2) / 2 = 11, the row
  // given here.
  struct Case { int j, n, m; } cases[] = {{0, 0, 0},  {1, 1, -1}, {2, 1, 1},  {3, 2, -2},
                                          {4, 2, 0},  {5, 2, 2},  {6, 3, -3}, {7, 3, -1},
                                          {8, 3, 1},  {9, 3, 3},  {11, 4, -2}, {12, 4, 0},
                                          {13, 4, 2}, {24, 6, 0}, {40, 8, 0}, {44, 8, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(g_ZernikeN[c.j], c.n) << c.j;
    EXPECT_EQ(g_ZernikeM[c.j], c.m) << c.j;
  }
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_EQ((g_ZernikeN[j] * (g_ZernikeN[j] + 2) + g_ZernikeM[j]) / 2, j);
  // R_12 = 6ρ⁴ − 6ρ² + 1.
  EXPECT_EQ(g_ZernikeRadial[12][4], 6.0);
  EXPECT_EQ(g_ZernikeRadial[12][2], -6.0);
  EXPECT_EQ(g_ZernikeRadial[12][0], 1.0);
  // R_12 holds even powers alone, so the entry for ρ³ must be an exact zero.
  EXPECT_EQ(g_ZernikeRadial[12][3], 0.0);
  EXPECT_EQ(g_ZernikeToPowerSeries.rows, ZERNIKE_TERMS);
  EXPECT_EQ(g_PowerSeriesToZernike.cols, ZERNIKE_TERMS);
}

TEST(ZernikeTables, TwoThreadsReadingAtOnceSeeTheSameTables)
{
  // Each thread writes its own slot k, so the arrays need no lock, and they are read after both
  // joins.
  const ZernikeTables* seen[2] = {nullptr, nullptr};
  double norm[2] = {0, 0};
  double inverse[2] = {0, 0};
  auto read = [&](int k) {
    seen[k] = &GetZernikeTables();
    norm[k] = GetZernikeTables().norm[12];
    inverse[k] = GetZernikeTables().toZernike(12, 12);
  };
  std::thread a(read, 0);
  std::thread b(read, 1);
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->n, g_ZernikeN);
  EXPECT_EQ(norm[0], norm[1]);
  // For n = 4, m = 0 the norm is √(n + 1) = √5.
  EXPECT_EQ(norm[0], std::sqrt(5.0));
  EXPECT_EQ(inverse[0], inverse[1]);
  EXPECT_NEAR(inverse[0], 1.0 / 6.0, 1e-12) << "the inverse of the leading coefficient of R_12";
}

// Independent of the tables' own algebra: with the norms applied, the 45 terms must be
// orthonormal over the unit disc. Gauss–Legendre in ρ and an even grid in θ are exact for
// these polynomials.
TEST(ZernikeTables, TermsAreOrthonormalOverTheUnitDisc)
{
  // Ten nodes integrate polynomials up to degree 19 exactly. Two terms of order 8 multiply to
  // degree 16, and the area factor ρ makes it 17.
  const double nodes[10] = {-0.9739065285171717, -0.8650633666889845, -0.6794095682990244,
                            -0.4333953941292472, -0.1488743389816312, 0.1488743389816312,
                            0.4333953941292472,  0.6794095682990244,  0.8650633666889845,
                            0.9739065285171717};
  const double weights[10] = {0.0666713443086881, 0.1494513491505806, 0.2190863625159820,
                              0.2692667193099963, 0.2955242247147529, 0.2955242247147529,
                              0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                              0.0666713443086881};
  // A product of two terms reaches the angular frequency 8 + 8 = 16, so 40 even steps sum it
  // without aliasing. Raising the order of the terms means checking this count and the nodes
  // again.
  const int angles = 40;
  std::vector<CZernikeSurface> unit(ZERNIKE_TERMS);
  for (int j = 0; j < ZERNIKE_TERMS; ++j) unit[j] = MakeSurface(1.0, {{j, 1.0}});

  std::vector<double> gram(ZERNIKE_TERMS * ZERNIKE_TERMS, 0.0);
  std::vector<double> z(ZERNIKE_TERMS);
  for (int k = 0; k < 10; ++k) {
    // Maps the nodes from [−1, 1] to [0, 1]; the same change of interval puts the factor 0.5 into
    // the weight below.
    const double rho = 0.5 * (nodes[k] + 1.0);
    // The ρ is the area element in polar coordinates. Dividing by π makes the weights sum to 1
    // over the disc, so a normalised term has the mean square 1.
    const double w = 0.5 * weights[k] * rho * (2.0 * M_PI / angles) / M_PI;
    for (int a = 0; a < angles; ++a) {
      const double theta = 2.0 * M_PI * a / angles;
      // The heights are taken once per point and reused for the 45 × 45 products; evaluating
      // inside the double loop would multiply the work.
      for (int j = 0; j < ZERNIKE_TERMS; ++j) z[j] = Height(unit[j], rho, theta);
      for (int i = 0; i < ZERNIKE_TERMS; ++i)
        for (int j = 0; j < ZERNIKE_TERMS; ++j) gram[i * ZERNIKE_TERMS + j] += w * z[i] * z[j];
    }
  }
  for (int i = 0; i < ZERNIKE_TERMS; ++i)
    for (int j = 0; j < ZERNIKE_TERMS; ++j)
      EXPECT_NEAR(gram[i * ZERNIKE_TERMS + j], i == j ? 1.0 : 0.0, 1e-6) << i << " " << j;
}

TEST(ZernikeSurface, PureDefocus)
{
  CZernikeSurface s = MakeSurface(3000.0, {{4, 1.0}});
  double w = 0, dr = 0;
  ASSERT_TRUE(s.Evaluate(3000.0, 0.7, &w, nullptr, nullptr, &dr, nullptr, nullptr));
  EXPECT_NEAR(w, kSqrt3, 1e-12);
  // The slope is per unit of r, not of ρ: the derivative of √3(2r²/R² − 1) at r = R is 4√3 / R.
  EXPECT_NEAR(dr, 4 * kSqrt3 / 3000.0, 1e-15);
  EXPECT_NEAR(Height(s, 0.0, 0.0), -kSqrt3, 1e-12);

  CZernikeSurface same = s;
  // A radius equal to or larger than the present one changes nothing, as there is no data outside
  // the disc to extend to. The comparison is exact, so not even rounding may creep in.
  for (double radius : {3000.0, 4000.0}) {
    same.RescaleToRadius(radius);
    EXPECT_EQ(same.m_r, 3000.0);
    for (int j = 0; j < ZERNIKE_TERMS; ++j) EXPECT_EQ(same.m_c[j], s.m_c[j]);
  }

  s.RescaleToRadius(1500.0);
  EXPECT_EQ(s.m_r, 1500.0);
  // With ρ halved, 2ρ² − 1 becomes 0.5ρ² − 1 = 0.25(2ρ² − 1) − 0.75. Defocus drops to 0.25 and the
  // rest goes into the piston.
  EXPECT_NEAR(s.GetCoefficient(4), 0.25, 1e-12);
  EXPECT_NEAR(Height(s, 0.0, 0.0), -kSqrt3, 1e-12);
  for (int j = 0; j < ZERNIKE_TERMS; ++j) {
    // The piston takes up the −0.75√3 left over from the smaller disc, so it is not expected to be
    // zero.
    if (j == 0 || j == 4) continue;
    EXPECT_NEAR(s.GetCoefficient(j), 0.0, 1e-12) << j;
  }

  // A zero radius leaves no disc to describe: the surface is emptied instead of dividing by zero.
  s.RescaleToRadius(0.0);
  EXPECT_EQ(s.m_r, 0.0);
  for (double c : s.m_c) EXPECT_EQ(c, 0.0);
}

TEST(ZernikeSurface, RescaleKeepsHeightsInsideTheSmallerDisc)
{
  const CZernikeSurface big = RandomSurface(3500.0, 7);
  CZernikeSurface small = big;
  small.RescaleToRadius(2100.0);
  EXPECT_EQ(small.m_r, 2100.0);
  // Points stop at 2100, the new rim; beyond it the smaller surface makes no promise about the
  // height.
  for (double r : {0.0, 700.0, 1500.0, 2100.0})
    for (double angle : {0.0, 1.3, 4.0})
      EXPECT_NEAR(Height(small, r, angle), Height(big, r, angle), 1e-9) << r << " " << angle;
}

TEST(ZernikeSurface, AddAndSubtractAtTheSmallerRadius)
{
  const CZernikeSurface a = RandomSurface(3000.0, 1), b = RandomSurface(2000.0, 2);
  // Both orders are run because the rescaling falls on a different operand: once the target
  // shrinks from 3000 to 2000, once the argument has to. The sum must not depend on the order, the
  // difference changes sign.
  for (int order = 0; order < 2; ++order) {
    CZernikeSurface sum = order ? b : a;
    sum.Add(order ? a : b);
    CZernikeSurface difference = order ? b : a;
    difference.Subtract(order ? a : b);
    const double sign = order ? -1.0 : 1.0;
    EXPECT_EQ(sum.m_r, 2000.0);
    EXPECT_EQ(difference.m_r, 2000.0);
    for (double r : {0.0, 900.0, 2000.0}) {
      EXPECT_NEAR(Height(sum, r, 0.4), Height(a, r, 0.4) + Height(b, r, 0.4), 1e-9);
      EXPECT_NEAR(Height(difference, r, 0.4), sign * (Height(a, r, 0.4) - Height(b, r, 0.4)),
                  1e-9);
    }
  }
  CZernikeSurface self = a;
  self.Subtract(a);
  // With equal radii no rescaling takes place, so the radius stays and the coefficients cancel to
  // exact zeros.
  EXPECT_EQ(self.m_r, 3000.0);
  for (double c : self.m_c) EXPECT_EQ(c, 0.0);
}

// Slopes, angular derivative and local radius against numerical derivatives of the height.
TEST(ZernikeSurface, DerivativesMatchTheHeight)
{
  const CZernikeSurface s = RandomSurface(3000.0, 3);
  const double h = 1e-3;
  // The radii stay clear of the centre and the rim, so the steps on both sides land inside the
  // disc.
  for (double r : {400.0, 1700.0, 2900.0}) {
    for (double angle : {0.2, 2.5, 5.1}) {
      double w, dx, dy, dr, da, local;
      ASSERT_TRUE(s.Evaluate(r, angle, &w, &dx, &dy, &dr, &da, &local));
      const double x = r * std::cos(angle), y = r * std::sin(angle);
      // Steps in x and y need Cartesian points, while Height takes polar ones.
      auto at = [&](double px, double py) {
        return Height(s, std::hypot(px, py), std::atan2(py, px));
      };
      EXPECT_NEAR(dx, (at(x + h, y) - at(x - h, y)) / (2 * h), 1e-7);
      EXPECT_NEAR(dy, (at(x, y + h) - at(x, y - h)) / (2 * h), 1e-7);
      const double rp = Height(s, r + h, angle), rm = Height(s, r - h, angle);
      EXPECT_NEAR(dr, (rp - rm) / (2 * h), 1e-7);
      const double ha = 1e-6;
      const double dTheta = (Height(s, r, angle + ha) - Height(s, r, angle - ha)) / (2 * ha);
      // The angular output is the derivative by θ divided by the surface's radius m_r, not by the
      // r of the point.
      EXPECT_NEAR(da, dTheta / s.m_r, 1e-7);
      // A wider step for the second derivative: the heights are a few µm over a large radius.
      const double h2 = 1.0;
      // The local radius is the curvature radius along the meridian, (1 + w'²)^1.5 / w''. It can
      // be very large, so the tolerance below is relative.
      const double second =
          (Height(s, r + h2, angle) - 2 * w + Height(s, r - h2, angle)) / (h2 * h2);
      EXPECT_NEAR(local, std::pow(1 + dr * dr, 1.5) / second, 1e-3 * std::fabs(local));
    }
  }
}

TEST(ZernikeSurface, CentreAndFlatCases)
{
  CZernikeSurface tilt = MakeSurface(3000.0, {{2, 0.5}});
  double dx = -1, dy = -1;
  ASSERT_TRUE(tilt.Evaluate(0.0, 1.0, nullptr, &dx, &dy, nullptr, nullptr, nullptr));
  // At the centre the x tilt's slope is the stored coefficient itself, since the factor m_r and
  // the 1 / m_r from differentiating by x cancel.
  EXPECT_DOUBLE_EQ(dx, tilt.m_c[2]);
  EXPECT_EQ(dy, 0.0);
  // Coma has a linear part too: the centre gradient must match a point just off the centre.
  CZernikeSurface coma = MakeSurface(3000.0, {{7, 0.3}, {8, -0.2}});
  double cx, cy, nx, ny;
  coma.Evaluate(0.0, 0.0, nullptr, &cx, &cy, nullptr, nullptr, nullptr);
  // The centre has no direction of its own, so a point 1e-6 away at an arbitrary angle serves as
  // the reference.
  coma.Evaluate(1e-6, 0.9, nullptr, &nx, &ny, nullptr, nullptr, nullptr);
  EXPECT_NEAR(cx, nx, 1e-12);
  EXPECT_NEAR(cy, ny, 1e-12);

  // Piston and tilts have no second derivative, so the radius of curvature is infinite and the
  // largest double stands in for it.
  CZernikeSurface flat = MakeSurface(3000.0, {{0, 1.0}, {1, 0.3}, {2, -0.4}});
  double local = 0.0;
  ASSERT_TRUE(flat.Evaluate(1000.0, 0.3, nullptr, nullptr, nullptr, nullptr, nullptr, &local));
  EXPECT_EQ(local, 1.7976931348623157e308);
  // Cleared so that the value checked next must come from GetLocalRadius and not from the call
  // before.
  local = 0.0;
  EXPECT_FALSE(flat.GetLocalRadius(1000.0, 0.3, &local));
  EXPECT_EQ(local, 1.7976931348623157e308);  // the marker still reaches map builders
  // Terms 0 to 2 do not count towards the RMS, and this surface has nothing else.
  EXPECT_EQ(flat.GetTotalRms(), 0.0);

  // The apex of a defocus has no slope, so no axial radius and no refracted focus.
  CZernikeSurface defocus = MakeSurface(3000.0, {{4, 1.0}});
  double untouched = -1.0;
  EXPECT_FALSE(defocus.GetAxialRadius(0.0, 0.0, &untouched));
  EXPECT_FALSE(defocus.GetRefractedFocus(0.0, 0.0, &untouched));
  EXPECT_EQ(untouched, -1.0);
  double axial = 0.0;
  EXPECT_TRUE(defocus.GetAxialRadius(1000.0, 0.0, &axial));
  EXPECT_GT(axial, 0.0);

  CZernikeSurface empty;
  EXPECT_FALSE(empty.Evaluate(0.0, 0.0, &untouched, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(untouched, -1.0);
}

// The pupil fields take their heights from the shortcut; any difference in the last bit would
// show as a difference between one PSF and the next.
TEST(ZernikeHeights, EqualEvaluateBitForBit)
{
  CZernikeSurface sparse = MakeSurface(2800.0, {{4, 1.1}, {12, -0.2}, {44, 0.03}});
  CZernikeSurface zero;
  zero.m_r = 3000.0;
  // The list covers full, piston-free, sparse, piston-only and all-zero surfaces, so a term left
  // out because its coefficient is zero must not change the result either.
  const CZernikeSurface surfaces[] = {RandomSurface(3000.0, 7), RandomSurface(1750.0, 8, false),
                                      sparse, MakeSurface(2000.0, {{0, 0.4}}), zero};
  std::mt19937 random(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const CZernikeSurface& s : surfaces) {
    // One object serves all 500 points of its surface, so nothing from an earlier point may leak
    // into a later one.
    const CZernikeHeights heights(s);
    for (int k = 0; k < 500; ++k) {
      // The centre, the rim and points past it are evaluated as any other.
      const double r = k == 0 ? 0.0 : k == 1 ? s.m_r : 1.2 * s.m_r * unit(random);
      const double angle = 2.0 * M_PI * unit(random);
      double w = -1.0;
      ASSERT_EQ(heights.Height(r, angle, w), 1);
      const double expected = Height(s, r, angle);
      // Comparing bytes also tells 0.0 from −0.0, which == would accept; the all-zero surface is
      // where that matters.
      ASSERT_EQ(std::memcmp(&w, &expected, sizeof w), 0) << s.m_r << " " << r << " " << angle;
    }
  }
  CZernikeSurface noDisc = sparse;
  noDisc.m_r = 0.0;
  double w = 5.0;
  EXPECT_EQ(CZernikeHeights(noDisc).Height(0.0, 0.0, w), 0);
  EXPECT_EQ(w, 5.0);
}

TEST(ZernikeSurface, CoefficientsAndRms)
{
  const CZernikeSurface s = MakeSurface(2500.0, {{1, 5.0}, {3, 0.3}, {12, -0.4}});
  EXPECT_NEAR(s.GetCoefficient(12), -0.4, 1e-15);
  EXPECT_EQ(s.GetCoefficient(-1), 0.0);
  EXPECT_EQ(s.GetCoefficient(45), 0.0);
  // The tilt of 5.0 is left out: √(0.3² + 0.4²) = 0.5.
  EXPECT_NEAR(s.GetTotalRms(), 0.5, 1e-15);
}

// Points on rings, with one at the centre so that the centre equations are exercised.
struct RingPattern {
  // Parallel arrays, one entry per point: position, then the slopes in x, y and along the radius.
  std::vector<double> r, angle, sx, sy, sr;
  RingPattern(const CZernikeSurface& s, double radius, int count)
  {
    const int perRing = 16;
    for (int i = 0; i < count; ++i) {
      const int ring = i / perRing;
      // The divisor is the ring count rounded up. With 256 points there are 16 rings, ring 0 at
      // radius / 16 and ring 15 on the rim; the first point of ring 0 is moved to the centre.
      const double rr = i == 0 ? 0.0 : radius * (ring + 1) / ((count + perRing - 1) / perRing);
      // Each ring is turned by a further 0.1 rad, so the points do not line up on 16 fixed
      // meridians, where some angular terms would be hard to tell apart.
      const double aa = 2 * M_PI * (i % perRing) / perRing + 0.1 * ring;
      double dx, dy, dr;
      s.Evaluate(rr, aa, nullptr, &dx, &dy, &dr, nullptr, nullptr);
      r.push_back(rr);
      angle.push_back(aa);
      sx.push_back(dx);
      sy.push_back(dy);
      sr.push_back(dr);
    }
  }
};

TEST(ZernikeSurface, FitFromSlopesRecoversEveryTerm)
{
  const CZernikeSurface truth = RandomSurface(3000.0, 11, false);
  const RingPattern points(truth, 3000.0, 256);
  CZernikeSurface fit;
  double residual = -1.0;
  // Order 8 goes with 45 terms, as 9 · 10 / 2 = 45; the second fit below pairs order 2 with 3 · 4
  // / 2 = 6.
  ASSERT_TRUE(fit.FitFromSlopes(8, 256, points.r.data(), points.angle.data(), points.sx.data(),
                                points.sy.data(), &residual, 3000.0, 45));
  EXPECT_EQ(fit.m_r, 3000.0);
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(fit.GetCoefficient(j), truth.GetCoefficient(j), 1e-9) << j;
  EXPECT_LT(residual, 1e-9);
  EXPECT_GE(residual, 0.0);

  // A second-order fit leaves the higher terms as they were.
  CZernikeSurface low;
  // A marker beyond the six fitted terms; it has to come through the fit unchanged.
  low.m_c[20] = 0.125;
  ASSERT_TRUE(low.FitFromSlopes(2, 256, points.r.data(), points.angle.data(), points.sx.data(),
                                points.sy.data(), nullptr, 3000.0, 6));
  EXPECT_EQ(low.m_c[20], 0.125);
  EXPECT_EQ(low.m_c[0], 0.0);
}

TEST(ZernikeSurface, FitFromRadialSlopesRecoversEveryTerm)
{
  const CZernikeSurface truth = RandomSurface(4000.0, 12, false);
  const RingPattern points(truth, 4000.0, 400);
  CZernikeSurface fit;
  ASSERT_TRUE(fit.FitFromRadialSlopes(400, points.r.data(), points.angle.data(), points.sr.data(),
                                      4000.0, 45));
  // Starts at 1, since radial slopes cannot see the piston.
  for (int j = 1; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(fit.GetCoefficient(j), truth.GetCoefficient(j), 1e-8) << j;
}

TEST(ZernikeSurface, FitsRefuseTooFewPoints)
{
  const CZernikeSurface truth = RandomSurface(3000.0, 13, false);
  // 43 points are one short of the 44 terms besides the piston. The slope fit refuses them too,
  // although each point brings two slopes.
  const RingPattern points(truth, 3000.0, 43);
  CZernikeSurface fit = MakeSurface(1000.0, {{5, 0.7}});
  const CZernikeSurface before = fit;
  EXPECT_FALSE(fit.FitFromSlopes(8, 43, points.r.data(), points.angle.data(), points.sx.data(),
                                 points.sy.data(), nullptr, 3000.0, 45));
  EXPECT_EQ(fit.m_r, 3000.0);  // the radius is taken even when the fit fails
  for (int j = 0; j < ZERNIKE_TERMS; ++j) EXPECT_EQ(fit.m_c[j], before.m_c[j]);
  // Set back to 1000, or the radius check below would pass on the value left by the first fit.
  fit.m_r = 1000.0;
  EXPECT_FALSE(fit.FitFromRadialSlopes(43, points.r.data(), points.angle.data(), points.sr.data(),
                                       3000.0, 45));
  EXPECT_EQ(fit.m_r, 3000.0);
  for (int j = 0; j < ZERNIKE_TERMS; ++j) EXPECT_EQ(fit.m_c[j], before.m_c[j]);
}

TEST(ZernikeSurface, SingularFitLeavesCoefficients)
{
  // Every point at the centre: only the tilts are seen, the normal matrix is singular.
  std::vector<double> zero(60, 0.0), slope(60, 1e-3);
  // The 60 points outnumber the terms, yet they all repeat the same pair of equations, so more of
  // them would not help.
  CZernikeSurface fit = MakeSurface(3000.0, {{4, 0.2}});
  const double c4 = fit.m_c[4];
  EXPECT_FALSE(fit.FitFromSlopes(8, 60, zero.data(), zero.data(), slope.data(), slope.data(),
                                 nullptr, 3000.0, 45));
  EXPECT_EQ(fit.m_c[4], c4);
}

// The coefficient file, with the viewer launch captured instead of started.
class ZernikeFile : public korvane::test::DataRootTest {
protected:
  // The starter hook is a plain function without an object, so what it records must live in static
  // storage. SetUp empties it, or a launch from an earlier test would be counted.
  static std::vector<StartedProgram>& Started()
  {
    static std::vector<StartedProgram> started;
    return started;
  }
  static BOOL Capture(const StartedProgram& what)
  {
    Started().push_back(what);
    // Reports success, so the code under test carries on as if the viewer had started.
    return TRUE;
  }
  void SetUp() override
  {
    // The base class goes first on the way in and last on the way out, so the directory is made,
    // and the starter restored, while its setup is in force.
    DataRootTest::SetUp();
    Started().clear();
    m_previousStarter = SetProgramStarter(&Capture);
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  }
  void TearDown() override
  {
    SetProgramStarter(m_previousStarter);
    DataRootTest::TearDown();
  }
  static std::string Read(const CString& path)
  {
    std::vector<BYTE> bytes;
    ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  static void Write(const CString& path, const std::string& text)
  {
    // A failed assertion here leaves this helper alone; the calling test continues with its next
    // line.
    ASSERT_TRUE(WriteWholeFile(path, text.data(), text.size()));
  }
  ProgramStarter m_previousStarter = nullptr;
};

TEST_F(ZernikeFile, RoundTripsToTenDecimals)
{
  const CZernikeSurface s = RandomSurface(3000.0, 21);
  const CString path = L"C:\\Halden\\coefficients.txt";
  s.SaveToTextFile(path);

  const std::string text = Read(path);
  // The header gives the diameter in millimetres: a radius of 3000 µm is written as 6.00.
  ASSERT_EQ(text.rfind("Normalized Zernike coefficients in microns @ 6.00 mm\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n 4\t"), std::string::npos);
  EXPECT_NE(text.find("\n44\t"), std::string::npos);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // One header, one blank line and 45 terms.
  EXPECT_EQ(lines, 47u);
  ASSERT_EQ(Started().size(), 1u);
  bool named = false;
  for (const std::string& argument : Started()[0].arguments)
    named = named || argument.find("coefficients.txt") != std::string::npos;
  // How the viewer is launched is left open: the path may be the program itself or one of its
  // arguments.
  EXPECT_TRUE(named || Started()[0].program.find("coefficients.txt") != std::string::npos);

  CZernikeSurface loaded;
  ASSERT_TRUE(loaded.LoadFromTextFile(path));
  EXPECT_EQ(loaded.m_r, 3000.0);
  // Rounding to ten decimals costs up to 5e-11; the rest is slack for the conversion to stored
  // coefficients and back.
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(loaded.GetCoefficient(j), s.GetCoefficient(j), 5.1e-11) << j;
}

TEST_F(ZernikeFile, CommaDecimalUserLocaleChangesNothing)
{
  korvane::test::CommaDecimalLocale locale;
  // Without the locale the test would pass while checking nothing, so a missing one is a failure.
  ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is missing: run tools/install-deps";
  const CZernikeSurface s = RandomSurface(2500.0, 23);
  const CString path = L"C:\\Halden\\coefficients.txt";
  s.SaveToTextFile(path);
  const std::string text = Read(path);
  EXPECT_EQ(text.rfind("Normalized Zernike coefficients in microns @ 5.00 mm\n\n", 0), 0u) << text;
  EXPECT_EQ(text.find(','), std::string::npos) << text;
  CZernikeSurface loaded;
  ASSERT_TRUE(loaded.LoadFromTextFile(path));
  EXPECT_EQ(loaded.m_r, 2500.0);
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(loaded.GetCoefficient(j), s.GetCoefficient(j), 5.1e-11) << j;
}

TEST_F(ZernikeFile, UncreatableFileStartsNoViewer)
{
  // The fixture creates C:\\Halden but not this subfolder, so the file cannot be opened for
  // writing.
  const CString path = L"C:\\Halden\\missing folder\\coefficients.txt";
  RandomSurface(3000.0, 22).SaveToTextFile(path);
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(Started().empty());
}

TEST_F(ZernikeFile, DiameterOutsideTwoToEightIsRefused)
{
  // Both limits are accepted: 2.00 mm gives the radius 1000 and 8.00 mm gives 4000. A header
  // without a number is refused in the same way as one out of range.
  struct Case { const char* header; int accepted; double radius; } cases[] = {
    {"Normalized Zernike coefficients in microns @ 1.50 mm", 0, 0},
    {"Normalized Zernike coefficients in microns @ 8.00 mm", 1, 4000},
    {"Normalized Zernike coefficients in microns @ 2.00 mm", 1, 1000},
    {"Normalized Zernike coefficients in microns @ 8.01 mm", 0, 0},
    {"No diameter here", 0, 0},
    {"", 0, 0},
  };
  const CString path = L"C:\\Halden\\in.txt";
  for (const Case& c : cases) {
    Write(path, std::string(c.header) + "\n\n 4\t0.5\n");
    // A fresh recorder for each case, so the count of boxes starts from zero.
    korvane::test::MessageBoxRecorder boxes;
    CZernikeSurface s = MakeSurface(2500.0, {{7, 0.1}});
    const CZernikeSurface before = s;
    EXPECT_EQ(s.LoadFromTextFile(path), c.accepted) << c.header;
    if (c.accepted) {
      EXPECT_EQ(s.m_r, c.radius);
      EXPECT_NEAR(s.GetCoefficient(4), 0.5, 1e-15);
      EXPECT_TRUE(boxes.Boxes().empty());
    } else {
      ASSERT_EQ(boxes.Boxes().size(), 1u) << c.header;
      EXPECT_EQ(boxes.Boxes()[0].text, L"Scan size is inappropriate");
      EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
      // A refused file must leave radius and coefficients alone, including term 4, which the file
      // does give.
      EXPECT_EQ(s.m_r, before.m_r);
      for (int j = 0; j < ZERNIKE_TERMS; ++j) EXPECT_EQ(s.m_c[j], before.m_c[j]);
    }
  }
}

TEST_F(ZernikeFile, LinesWithoutAValidTermAreSkipped)
{
  const CString path = L"C:\\Halden\\in.txt";
  Write(path,
        "Normalized Zernike coefficients in microns @ 6.00 mm\r\n\r\n"
        " 3\t0.25\r\n"
        "text\r\n"
        "45\t9.0\r\n"
        "-1\t9.0\r\n"
        " 5\r\n"
        "12 -0.125\r\n");
  // Terms 5 and 8 are preset to tell two cases apart: a term named without a value becomes 0, and
  // one that is not named keeps what it had.
  CZernikeSurface s = MakeSurface(3000.0, {{5, 0.7}, {8, 0.3}});
  ASSERT_TRUE(s.LoadFromTextFile(path));
  EXPECT_NEAR(s.GetCoefficient(3), 0.25, 1e-15);
  EXPECT_EQ(s.m_c[5], 0.0);  // named without a value
  EXPECT_NEAR(s.GetCoefficient(12), -0.125, 1e-15);
  EXPECT_NEAR(s.GetCoefficient(8), 0.3, 1e-15);  // not named: kept

  korvane::test::MessageBoxRecorder boxes;
  EXPECT_FALSE(s.LoadFromTextFile(L"C:\\Halden\\absent.txt"));
  // A missing file fails silently, unlike a bad diameter, which brings up a box.
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
