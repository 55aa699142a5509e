/*
 * Builds splines through known knots and compares what Evaluate returns with the curve the knots
 * came from, or with the interval formula written out again in the test. The vectors become
 * one-column matrices, which Build sorts in place before it fits the slopes that Evaluate later
 * reads. The last flag of Evaluate decides about points outside the knots: 0 refuses them, 1
 * carries the end cubic on. A refused Build leaves an empty spline, and a refused Evaluate leaves
 * the caller's value alone.
 */
#include "exam/CubicSpline.h"
#include "tests/common/ExpectedAsserts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Matrix<double> Column(const std::vector<double>& values)
{
  Matrix<double> m;
  m.Create((int)values.size(), 1, values.data());
  return m;
}

// Has a term of each degree up to three, so an error in any of them shows; Cubic(-2) = -4 - 8 - 6
// - 7 = -25.
double Cubic(double x)
{
  return 0.5 * x * x * x - 2.0 * x * x + 3.0 * x - 7.0;
}

TEST(CubicSpline, ReproducesACubicOnEqualSpacing)
{
  // Four is the smallest count accepted here; BadKnotsLeaveNoSpline shows three being refused.
  for (int n : {4, 5, 9, 21}) {
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
      xs.push_back(-2.0 + 0.75 * i);
      ys.push_back(Cubic(xs.back()));
    }
    Matrix<double> x = Column(xs), y = Column(ys);
    CCubicSpline spline;
    ASSERT_TRUE(spline.Build(x, y)) << n;
    EXPECT_EQ(spline.m_count, n);
    // Starts one unit before the first knot and ends one past the last, hence the flag 1. The step
    // of 1/16 is exact in binary, so t gathers no rounding error.
    for (double t = -3.0; t <= xs.back() + 1.0; t += 0.0625) {
      double value = 0.0;
      ASSERT_TRUE(spline.Evaluate(t, &value, 1));
      EXPECT_NEAR(value, Cubic(t), 1e-9) << n << " " << t;
    }
  }
}

// The ring calibration's knots: one ring's image radius on the four calibration balls (a ring
// images at a radius in proportion to the ball's), mapped to the balls' radii. A straight line and
// a cubic through knots spaced as the balls are come back exactly between the knots.
TEST(CubicSpline, ReproducesALineAndACubicOnUnevenSpacing)
{
  const double balls[] = {6129.0, 7099.0, 7939.0, 9000.0, 9500.0};
  for (int n : {4, 5}) {
    std::vector<double> rings, radii, cubic;
    for (int i = 0; i < n; ++i) {
      rings.push_back(0.35 * balls[i]);
      radii.push_back(balls[i]);
      // Dividing by 1000 keeps the argument between about 2.1 and 3.3, where the values are small
      // enough for a tolerance of 1e-9.
      cubic.push_back(Cubic(rings.back() / 1000.0));
    }
    Matrix<double> x = Column(rings), y = Column(radii), x2 = Column(rings), y2 = Column(cubic);
    CCubicSpline line, curve;
    ASSERT_TRUE(line.Build(x, y));
    ASSERT_TRUE(curve.Build(x2, y2));
    for (double r = rings.front(); r <= rings.back(); r += 5.0) {
      double R = 0.0, c = 0.0;
      ASSERT_TRUE(line.Evaluate(r, &R, 0));
      ASSERT_TRUE(curve.Evaluate(r, &c, 0));
      EXPECT_NEAR(R, r / 0.35, 1e-6) << n << " " << r;
      EXPECT_NEAR(c, Cubic(r / 1000.0), 1e-9) << n << " " << r;
    }
  }
}

TEST(CubicSpline, SortsTheCallersKnots)
{
  // The pairs must stay together through the sort: (3, 30) moves from index 0 to index 3.
  Matrix<double> x = Column({3.0, 0.0, 2.0, 1.0, 4.0}), y = Column({30.0, 0.0, 20.0, 10.0, 40.0});
  CCubicSpline spline;
  ASSERT_TRUE(spline.Build(x, y));
  const double sortedX[] = {0.0, 1.0, 2.0, 3.0, 4.0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(x[i], sortedX[i]);
    EXPECT_EQ(y[i], 10.0 * sortedX[i]);
    EXPECT_EQ(spline.m_x[i], sortedX[i]);
    double value = 0.0;
    ASSERT_TRUE(spline.Evaluate(sortedX[i], &value, 0));
    EXPECT_NEAR(value, y[i], 1e-12);  // a knot gives its own y
  }
  double value = 0.0;
  ASSERT_TRUE(spline.Evaluate(2.5, &value, 0));
  EXPECT_NEAR(value, 25.0, 1e-9);  // a straight line stays straight
}

// Uneven knots and a wiggly curve, so that a point given the neighbouring interval's cubic shows:
// every point, right at a knot or one step beside it, takes the first interval that holds it.
TEST(CubicSpline, EachPointTakesTheIntervalThatHoldsIt)
{
  const std::vector<double> xs{-3.0, -2.9, -1.0, -0.25, 0.0, 0.1, 1.7, 2.0, 4.5};
  const std::vector<double> ys{0.0, 5.0, -2.0, 3.0, 3.5, -1.0, 0.5, 7.0, 2.0};
  Matrix<double> x = Column(xs), y = Column(ys);
  CCubicSpline spline;
  ASSERT_TRUE(spline.Build(x, y));
  const int n = spline.m_count;
  // The cubic on interval c from its end ordinates and the slopes m_d. At the left knot a = 0 and
  // b = h, which leaves m_y[c]. The results are compared with EXPECT_EQ, so regrouping the
  // arithmetic here can break the test by a last bit.
  auto onInterval = [&](int c, double t) {
    const double h = spline.m_x[c + 1] - spline.m_x[c], a = t - spline.m_x[c], b = spline.m_x[c + 1] - t;
    return (b * b * a * spline.m_d[c] - a * a * b * spline.m_d[c + 1]) / (h * h) +
           (a * a * (2.0 * b + h) * spline.m_y[c + 1] + b * b * (2.0 * a + h) * spline.m_y[c]) / (h * h * h);
  };
  std::vector<double> points;
  // The smallest gap between knots is 0.1, so a point 0.03 from a knot stays in the interval next
  // to it.
  for (double k : xs)
    for (double t : {std::nextafter(k, -1e9), k, std::nextafter(k, 1e9), k + 0.03, k - 0.03}) points.push_back(t);
  // In order, backwards and at random, each point given the interval of the one before.
  std::vector<double> order(points);
  std::sort(order.begin(), order.end());
  std::vector<double> walk(order);
  walk.insert(walk.end(), order.rbegin(), order.rend());
  walk.insert(walk.end(), points.begin(), points.end());
  // -1 is no interval, so the first call starts without a usable hint. The variable then goes from
  // call to call, and a stale hint must not change a single bit of the result.
  int interval = -1;
  for (double t : walk) {
    double hinted = 1e300, plain = 1e300;
    EXPECT_EQ(spline.Evaluate(t, &hinted, 1, interval), spline.Evaluate(t, &plain, 1)) << t;
    EXPECT_EQ(hinted, plain) << t;
  }
  for (double t : points) {
    int c = -1;
    // Stops at the first match, so an inner knot belongs to the interval on its left: -2.9 gives c
    // = 0, not 1.
    for (int i = 0; i + 1 < n && c < 0; ++i)
      if (spline.m_x[i] <= t && t <= spline.m_x[i + 1]) c = i;
    double value = 1e300;
    if (c < 0) {
      EXPECT_FALSE(spline.Evaluate(t, &value, 0)) << t;
      ASSERT_TRUE(spline.Evaluate(t, &value, 1)) << t;
      EXPECT_EQ(value, onInterval(t < xs.front() ? 0 : n - 2, t)) << t;
    } else {
      ASSERT_TRUE(spline.Evaluate(t, &value, 0)) << t;
      EXPECT_EQ(value, onInterval(c, t)) << t;
    }
  }
  double value = 1.0;
  // NaN fails every comparison with a knot, so no interval holds it.
  EXPECT_FALSE(spline.Evaluate(std::nan(""), &value, 0));
  EXPECT_EQ(value, 1.0);
}

TEST(CubicSpline, OutsideTheKnots)
{
  // The ordinates are x cubed, so the end cubics carry on to (-0.5)³ = -0.125 and 4.5³ = 91.125.
  Matrix<double> x = Column({0, 1, 2, 3, 4}), y = Column({0, 1, 8, 27, 64});
  CCubicSpline spline;
  ASSERT_TRUE(spline.Build(x, y));
  double value = -1.0;
  EXPECT_FALSE(spline.Evaluate(-0.5, &value, 0));
  EXPECT_FALSE(spline.Evaluate(4.5, &value, 0));
  EXPECT_EQ(value, -1.0);
  ASSERT_TRUE(spline.Evaluate(-0.5, &value, 1));
  EXPECT_NEAR(value, -0.125, 1e-9);
  ASSERT_TRUE(spline.Evaluate(4.5, &value, 1));
  EXPECT_NEAR(value, 91.125, 1e-9);
}

TEST(CubicSpline, BadKnotsLeaveNoSpline)
{
  struct Case { std::vector<double> x, y; } cases[] = {
    {{0, 1, 2}, {0, 1, 2}},
    {{0, 1, 1, 3}, {0, 1, 2, 3}},
    {{2, 0, 1, 0, 4}, {0, 1, 2, 3, 4}},  // equal only after sorting
    {{}, {}},
  };
  for (const Case& c : cases) {
    CCubicSpline spline;
    // A good spline comes first, so that the refused Build has four knots to drop and cannot pass
    // by leaving the object as it was.
    Matrix<double> good = Column({0, 1, 2, 3}), goodY = Column({0, 1, 2, 3});
    ASSERT_TRUE(spline.Build(good, goodY));
    Matrix<double> x = Column(c.x), y = Column(c.y);
    EXPECT_FALSE(spline.Build(x, y)) << c.x.size();
    EXPECT_EQ(spline.m_count, 0);
    double value = -1.0;
    EXPECT_FALSE(spline.Evaluate(1.0, &value, 1));
    EXPECT_EQ(value, -1.0);
  }
}

TEST(CubicSpline, MismatchedOrdinatesAreRefused)
{
  korvane::test::ExpectedAsserts asserts;
  asserts.Install();
  // Four ordinates against n = 5 break this condition; it must be reported exactly once, and Build
  // must still return false.
  asserts.Expect("y.rows * y.cols == n");
  Matrix<double> x = Column({0, 1, 2, 3, 4}), y = Column({0, 1, 2, 3});
  CCubicSpline spline;
  EXPECT_FALSE(spline.Build(x, y));
  EXPECT_EQ(spline.m_count, 0);
  EXPECT_EQ(asserts.Seen().size(), 1u);
}

}  // namespace
