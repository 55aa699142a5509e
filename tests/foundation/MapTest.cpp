/*
 * Checks square and polar maps of doubles in which one marker value stands for an empty cell.
 * Input maps are built by writing the size fields and cells directly, then results are read back
 * through Get and the public fields. Whoever builds a map by hand must keep radius, step, cell
 * count and matrix size in agreement, because the difference tests depend on them. Out-of-range
 * reads, empty cells, unequal steps and the stored minimum and maximum are covered.
 */
#include "foundation/Map.h"
#include "tests/foundation/AssertCounter.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

const double kEmpty = 1e9;

// A square map of radius r filled with value, or empty cells where hole says so.
CSquareMap SquareMap(double r, double step, double value, int holeI = 99, int holeJ = 99)
{
  // Cells run from -m_n to m_n around the centre, so the matrix needs 2 * m_n + 1 rows: radius
  // 1000 with step 100 gives m_n = 10 and 21 rows. The default 99 for holeI means no hole.
  CSquareMap m;
  m.m_r = r;
  m.m_step = step;
  m.m_n = (int)(r / step);
  const int size = 2 * m.m_n + 1;
  m.m_values.Create(size, size);
  m.m_min = DBL_MAX;
  m.m_max = -DBL_MAX;
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) m.m_values(i, j) = value + i - m.m_n;
  if (holeI != 99) m.m_values(holeI + m.m_n, holeJ + m.m_n) = kEmpty;
  return m;
}

TEST(SquareMap, NewMapIsEmptyEverywhere)
{
  CSquareMap m;
  EXPECT_EQ(m.m_step, 100);
  EXPECT_EQ(m.m_n, 0);
  for (int i : {0, 1, -1, 50})
    for (int j : {0, 1, -7}) EXPECT_EQ(m.Get(i, j), kEmpty);
  CPolarMap p;
  EXPECT_EQ(p.m_values.rows, 1);
  EXPECT_EQ(p.m_values.cols, 360);
  EXPECT_EQ(p.Get(0, 359), kEmpty);
}

TEST(SquareMap, DifferenceRadiusStepsAndHoles)
{
  struct Case {
    double ra, stepA, rb, stepB;
    bool computed;
    double radius;
  } cases[] = {
      {1000, 100, 1000, 100 + 1e-10, true, 1000},
      {1000, 100, 1000, 200, false, 0},
      {6000, 500, 7000, 500, true, 5000},
      {3000, 500, 4000, 500, true, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ra << " " << c.rb << " " << c.stepB);
    const CSquareMap a = SquareMap(c.ra, c.stepA, 10, 1, -1);
    const CSquareMap b = SquareMap(c.rb, c.stepB, 4, 0, 2);
    CSquareMap d;
    // Maps of 6000 and 7000 give 5000, so the result is not simply the smaller radius; 3000 and
    // 4000 do give 3000.
    d.SetDifference(a, b);
    if (!c.computed) {
      EXPECT_EQ(d.m_n, 0);
      EXPECT_EQ(d.m_r, 0);
      EXPECT_EQ(d.Get(0, 0), kEmpty);
      continue;
    }
    EXPECT_EQ(d.m_r, c.radius);
    EXPECT_EQ(d.m_n, (int)(c.radius / c.stepA));
    EXPECT_EQ(d.m_values.rows, 2 * d.m_n + 1);
    // a's values grow by one per row offset from its centre, b's alike; the centres align.
    EXPECT_DOUBLE_EQ(d.Get(0, 0), 6);
    EXPECT_DOUBLE_EQ(d.Get(-1, 1), 6);
    EXPECT_EQ(d.Get(1, -1), kEmpty);   // empty in a
    EXPECT_EQ(d.Get(0, 2), kEmpty);    // empty in b
    EXPECT_EQ(d.Get(d.m_n + 1, 0), kEmpty);
    EXPECT_EQ(d.m_min, 6);
    EXPECT_EQ(d.m_max, 6);
  }
}

TEST(SquareMap, MeanAndDeviationSkipEmptyCells)
{
  CSquareMap m = SquareMap(100, 100, 0);
  // Nine empty cells must give 0 and 0 instead of a division by a zero count.
  for (int k = 0; k < 9; ++k) m.m_values[k] = kEmpty;
  double mean = -1, sd = -1;
  m.GetMeanAndSD(mean, sd);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(sd, 0);
  m.m_values[2] = 1;
  m.m_values[7] = 3;
  m.GetMeanAndSD(mean, sd);
  EXPECT_DOUBLE_EQ(mean, 2);
  // The deviation divides by the count itself: values 1 and 3 lie 1 from the mean 2, so sqrt((1 +
  // 1) / 2) = 1.
  EXPECT_DOUBLE_EQ(sd, 1);
}

TEST(PolarMap, SetChecksRingAndMeridian)
{
  CPolarMap p;
  p.m_n = 2;
  p.m_values.Create(3, 360);
  for (int k = 0; k < 3 * 360; ++k) p.m_values[k] = kEmpty;
  p.m_min = DBL_MAX;
  p.m_max = -DBL_MAX;

  AssertCounter asserts;
  struct Case {
    int ring, meridian;
    bool valid;
  } cases[] = {{0, 0, true}, {2, 359, true}, {3, 0, false}, {0, 360, false}, {-1, 5, false}, {1, -1, false}};
  for (const Case& c : cases) {
    p.Set(c.ring, c.meridian, 5.0 + c.ring);
    EXPECT_EQ(p.Get(c.ring, c.meridian), c.valid ? 5.0 + c.ring : kEmpty);
  }
  // Four of the six cases are out of range, and each asserts once in Set and once in Get.
  EXPECT_EQ(asserts.count, 8);
  EXPECT_NE(asserts.lastFile.find("Map"), std::string::npos);
  EXPECT_EQ(p.m_min, 5);
  EXPECT_EQ(p.m_max, 7);
  p.Set(1, 1, kEmpty);  // the empty marker does not move the range
  EXPECT_EQ(p.m_min, 5);
}

TEST(PolarMap, DifferenceRingByRing)
{
  auto make = [](double r, double value) {
    CPolarMap p;
    p.m_r = r;
    p.m_n = (int)(r / p.m_step);
    p.m_values.Create(p.m_n + 1, 360);
    for (int i = 0; i <= p.m_n; ++i)
      for (int k = 0; k < 360; ++k) p.m_values(i, k) = value + i;
    return p;
  };
  CPolarMap a = make(7000, 10), b = make(300, 1);
  b.m_values(1, 90) = kEmpty;
  CPolarMap d;
  AssertCounter asserts;
  d.SetDifference(a, b);
  EXPECT_EQ(asserts.count, 0);
  EXPECT_EQ(d.m_r, 300);
  EXPECT_EQ(d.m_n, 3);
  // Ring 3 holds 10 + 3 in a and 1 + 3 in b, which leaves 9.
  EXPECT_EQ(d.Get(3, 0), 9);
  EXPECT_EQ(d.Get(1, 90), kEmpty);
  EXPECT_EQ(d.m_min, 9);
  EXPECT_EQ(d.m_max, 9);

  CPolarMap coarse = make(300, 0);
  // Only the step is changed; the mismatch alone must stop the difference.
  coarse.m_step = 200;
  CPolarMap untouched;
  untouched.SetDifference(a, coarse);
  EXPECT_EQ(untouched.m_n, 0);
  EXPECT_EQ(untouched.Get(0, 0), kEmpty);
}

}  // namespace
