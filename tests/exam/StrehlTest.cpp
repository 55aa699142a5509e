#include "exam/VisualStrehl.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using optics_test::MakeSurface;
using optics_test::RandomSurface;

TEST(VisualStrehl, ContrastSensitivityPolynomial)
{
  Matrix<double> csf;
  BuildCsfMatrix(csf, 10.0);
  ASSERT_EQ(csf.rows, 512);
  ASSERT_EQ(csf.cols, 512);
  // 0, 10, 30 and 60 cycles per degree along the first column.
  const struct { int row; double log10S; } cases[] = {
      {0, 1.8705}, {1, 2.3196}, {3, 1.6436}, {6, 0.2119}};
  for (const auto& c : cases) EXPECT_NEAR(std::log10(csf(c.row, 0)), c.log10S, 1e-4) << c.row;
  EXPECT_EQ(csf(7, 0), 0.0);  // 70 cycles per degree
  EXPECT_EQ(csf(4, 5), 0.0);  // 64
  // Transform order: negative frequencies wrap to the far end; the middle line stays 0.
  EXPECT_EQ(csf(511, 0), csf(1, 0));
  EXPECT_EQ(csf(0, 509), csf(0, 3));
  EXPECT_EQ(csf(508, 510), csf(4, 2));
  EXPECT_EQ(csf(2, 4), csf(4, 2));
  Matrix<double> fine;
  BuildCsfMatrix(fine, 0.1);
  EXPECT_EQ(fine(256, 0), 0.0);
  EXPECT_EQ(fine(0, 256), 0.0);
  EXPECT_GT(fine(255, 0), 0.0);
}

TEST(VisualStrehl, AberrationFreeEyeIsOne)
{
  EXPECT_EQ(ComputeVisualStrehl(MakeSurface(3000.0, {})), 1.0);
  EXPECT_EQ(ComputeVisualStrehl(MakeSurface(1500.0, {})), 1.0);
  const double aberrated = ComputeVisualStrehl(MakeSurface(3000.0, {{12, 0.3}, {7, 0.2}}));
  EXPECT_GT(aberrated, 0.0);
  EXPECT_LT(aberrated, 0.9);
}

TEST(VisualStrehl, OtfLinesUpWithTheSensitivityGrid)
{
  Matrix<complex> otf;
  ComputeOtf(RandomSurface(2000.0, 9, 0.1), otf);
  ASSERT_EQ(otf.rows, 512);
  // A real PSF: zero frequency at (0, 0) is the largest and real, and OTF(-k) = OTF(k)*.
  EXPECT_GT(otf(0, 0).re, 0.0);
  EXPECT_NEAR(otf(0, 0).im, 0.0, 1e-15);
  for (auto [a, b] : {std::pair{3, 7}, std::pair{40, 100}, std::pair{200, 17}}) {
    EXPECT_NEAR(otf(a, b).re, otf(512 - a, 512 - b).re, 1e-15);
    EXPECT_NEAR(otf(a, b).im, -otf(512 - a, 512 - b).im, 1e-15);
    EXPECT_LT(std::hypot(otf(a, b).re, otf(a, b).im), otf(0, 0).re);
  }
}

TEST(VisualStrehl, ThroughFocusOfAnEyeWithoutHigherOrders)
{
  Matrix<double> defocus, ratio;
  ComputeThroughFocusVisualStrehl(MakeSurface(3000.0, {{4, 2.0}, {3, -0.5}}), defocus, ratio);
  ASSERT_EQ(defocus.rows, 25);
  ASSERT_EQ(ratio.rows, 25);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(defocus[i], -3.0 + 0.25 * i) << i;
  EXPECT_NEAR(ratio[12], 1.0, 1e-12);
  for (int k = 1; k <= 12; ++k) {
    EXPECT_LT(ratio[12 + k], ratio[12 + k - 1]) << k;
    EXPECT_NEAR(ratio[12 - k], ratio[12 + k], 1e-9) << k;
  }
}

TEST(VisualStrehl, ThroughFocusIsTheVisualStrehlOfEachDefocusedEye)
{
  // Terms 0..5 of the eye do not enter the curve.
  CZernikeSurface eye = RandomSurface(2800.0, 11, 0.08);
  CZernikeSurface other = eye;
  for (int j = 0; j <= 5; ++j) other.m_c[j] = 0.3 * j;
  Matrix<double> defocus, ratio, defocus2, ratio2;
  ComputeThroughFocusVisualStrehl(eye, defocus, ratio);
  ComputeThroughFocusVisualStrehl(other, defocus2, ratio2);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(ratio[i], ratio2[i]) << i;

  // Each point is the visual Strehl ratio of the higher orders with that defocus added.
  for (int i : {0, 5, 11, 12, 13, 24}) {
    CZernikeSurface point = eye;
    for (int j = 0; j <= 5; ++j) point.m_c[j] = 0.0;
    point.m_c[4] = -eye.m_r * 1e-6 * defocus[i] * 0.25;
    EXPECT_NEAR(ratio[i], ComputeVisualStrehl(point), 1e-10) << i;
  }
}

}  // namespace
