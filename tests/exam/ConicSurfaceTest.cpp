/*
 * Checks CConicSurface, a surface of revolution set by an extent, an apex radius R0 and an
 * asphericity Q, against closed forms for spheres and paraboloids and against numerical
 * derivatives for other conics. The tests call Set first, which may shorten the requested extent,
 * then query heights, slopes and radii at polar points (r, angle). Point queries report success in
 * their return value, and the failing ones tried here leave their outputs as they were.
 */
#include "exam/ConicSurface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ConicSurface, SphereHasOneRadiusEverywhere)
{
  CConicSurface sphere;
  sphere.Set(9000.0, 7800.0, 0.0);
  EXPECT_DOUBLE_EQ(sphere.m_r, 7800.0);  // no height beyond the semi-axis
  for (double r : {0.0, 500.0, 2000.0, 5000.0, 7000.0}) {
    double axial = 0.0, local = 0.0;
    ASSERT_TRUE(sphere.GetAxialRadius(r, 0.3, &axial)) << r;
    EXPECT_NEAR(axial, 7800.0, 1e-9) << r;
    ASSERT_TRUE(sphere.GetLocalRadius(r, 0.3, &local)) << r;
    EXPECT_NEAR(local, 7800.0, 1e-6) << r;
  }
}

TEST(ConicSurface, SphereRefractedFocus)
{
  CConicSurface sphere;
  sphere.Set(7000.0, 7800.0, 0.0);
  double focus = 0.0;
  // The apex itself has no focus, so a radius of 1 stands in for the paraxial limit, 30911.1 here.
  ASSERT_TRUE(sphere.GetRefractedFocus(1.0, 0.0, &focus));
  EXPECT_NEAR(focus, 1.3375 * 7800.0 / 0.3375, 0.05);  // paraxial focus
  ASSERT_TRUE(sphere.GetRefractedFocus(1000.0, 1.0, &focus));
  EXPECT_NEAR(focus, 30769.0, 1.0);  // spherical aberration pulls the marginal focus in
  double untouched = -1.0;
  EXPECT_FALSE(sphere.GetRefractedFocus(0.0, 0.0, &untouched));  // no slope at the apex
  EXPECT_EQ(untouched, -1.0);
}

TEST(ConicSurface, ParaboloidKeepsItsLimit)
{
  CConicSurface parabola;
  parabola.Set(9000.0, 8000.0, -1.0);
  // With Q = -1 the factor 1 + Q is zero and there is no semi-axis to shorten the extent; the
  // height is r² / (2 R0), so 4000 gives 16e6 / 16000 = 1000.
  EXPECT_DOUBLE_EQ(parabola.m_r, 9000.0);
  EXPECT_DOUBLE_EQ(parabola.m_p, 8000.0);
  double z = 0.0, local = 0.0;
  ASSERT_TRUE(parabola.Evaluate(4000.0, 0.0, &z, nullptr, nullptr, nullptr, nullptr, &local));
  EXPECT_DOUBLE_EQ(z, 1000.0);
  ASSERT_TRUE(parabola.GetLocalRadius(0.0, 0.0, &local));
  EXPECT_DOUBLE_EQ(local, 8000.0);
}

// Every form must satisfy the conicoid's own equation, with slopes and curvature that agree
// with numerical derivatives of the height.
TEST(ConicSurface, FormsAgreeWithTheConicoid)
{
  const double R0 = 7700.0;
  for (double Q : {-2.5, -1.0, -0.6, 0.0, 0.4}) {
    CConicSurface conic;
    conic.Set(6000.0, R0, Q);
    for (double r : {0.0, 1200.0, 3000.0, 4500.0}) {
      double z = 0, dx = 0, dy = 0, dr = 0, da = -1, local = 0;
      const double angle = 2.2;
      ASSERT_TRUE(conic.Evaluate(r, angle, &z, &dx, &dy, &dr, &da, &local)) << Q << " " << r;
      EXPECT_NEAR(r * r, 2 * R0 * z - (1 + Q) * z * z, 1e-6 * R0) << Q << " " << r;
      // The second difference divides by h²: at 1e-4, rounding of about 1e-13 in z would become
      // 1e-5 against a curvature near 1.3e-4, far outside the 1e-3 tolerance.
      const double h = 1e-2;
      double zp = 0, zm = 0;
      conic.Evaluate(r + h, angle, &zp, nullptr, nullptr, nullptr, nullptr, nullptr);
      conic.Evaluate(std::fabs(r - h), angle, &zm, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (r > 0) {
        EXPECT_NEAR(dr, (zp - zm) / (2 * h), 1e-8) << Q << " " << r;
        // Tangential radius from the height's first and second derivatives.
        const double second = (zp - 2 * z + zm) / (h * h);
        EXPECT_NEAR(local, std::pow(1 + dr * dr, 1.5) / second, 1e-3 * local) << Q << " " << r;
      } else {
        EXPECT_NEAR(local, R0, 1e-9) << Q;
      }
      EXPECT_NEAR(dx, std::cos(angle) * dr, 1e-15);
      EXPECT_NEAR(dy, std::sin(angle) * dr, 1e-15);
      EXPECT_EQ(da, 0.0);
      double axial = 0.0;
      ASSERT_TRUE(conic.GetAxialRadius(r, angle, &axial));
      if (r > 0) {
        EXPECT_NEAR(axial, r * std::sqrt(1 + dr * dr) / dr, 1e-6 * axial) << Q << " " << r;
      }
    }
  }
}

TEST(ConicSurface, Eccentricity)
{
  // Negative Q gives sqrt(-Q), so -4 gives 2; positive Q gives sqrt(Q / (1 + Q)), so 0.5 gives
  // sqrt(1/3).
  struct Case { double Q, e; } cases[] = {
    {-0.25, 0.5}, {0.5, std::sqrt(1.0 / 3.0)}, {0.0, 0.0}, {-1.0, 1.0}, {-4.0, 2.0}};
  for (const Case& c : cases) {
    CConicSurface conic;
    conic.Set(5000.0, 7800.0, c.Q);
    EXPECT_NEAR(conic.GetEccentricity(), c.e, 1e-15) << c.Q;
  }
}

TEST(ConicSurface, OutsideTheLimitWritesNothing)
{
  CConicSurface conic;
  conic.Set(4000.0, 7800.0, -0.2);
  // Distinct start values show which output was written if a failing call touches one.
  double out[6] = {-1, -2, -3, -4, -5, -6};
  EXPECT_FALSE(conic.Evaluate(std::nextafter(4000.0, 5000.0), 0.5, &out[0], &out[1], &out[2],
                              &out[3], &out[4], &out[5]));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], -1.0 - i);
  EXPECT_FALSE(conic.GetAxialRadius(4001.0, 0.0, &out[0]));
  EXPECT_EQ(out[0], -1.0);
  // The extent itself is inside the surface, and null outputs are skipped.
  EXPECT_TRUE(conic.Evaluate(4000.0, 0.5, &out[0], nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ConicSurface, ResetConicHasNoValue)
{
  CConicSurface conic;
  conic.Set(4000.0, 7800.0, 0.0);
  conic.Reset();
  EXPECT_EQ(conic.m_r, 0.0);
  EXPECT_EQ(conic.m_R0, 0.0);
  double z = -1.0;
  // Radius 0 does not exceed the reset extent of 0, so a range test of r > m_r alone would not
  // reject this call.
  EXPECT_FALSE(conic.Evaluate(0.0, 0.0, &z, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(z, -1.0);
}

}  // namespace
