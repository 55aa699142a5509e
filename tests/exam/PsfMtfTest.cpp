#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "foundation/Helpers.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <cstring>

namespace {

using optics_test::MakeSurface;
using optics_test::RandomSurface;

class PsfMtf : public ::testing::Test {
protected:
};

double Sum(const Matrix<double>& m)
{
  double s = 0.0;
  for (int k = 0; k < m.GetCount(); ++k) s += m.data[k];
  return s;
}

TEST_F(PsfMtf, ScaleConstants)
{
  EXPECT_DOUBLE_EQ(g_MicronsPerArcmin, 4.828744400047245);
  EXPECT_DOUBLE_EQ(g_ArcminPerMicron, 0.2070931731218194);
  CPsf psf;
  ComputePsfOnGrid(MakeSurface(3000.0, {}), psf, 64);
  EXPECT_DOUBLE_EQ(psf.m_pixelSize, 1.1872850467289722);
  EXPECT_DOUBLE_EQ(psf.m_pixelsPerMicron, 0.8422577229916678);
  EXPECT_DOUBLE_EQ(psf.m_pixelAngle, 0.2458786277271905);
  EXPECT_DOUBLE_EQ(psf.m_pixelsPerArcmin, 4.067047263292559);
}

TEST_F(PsfMtf, AberrationFreeEye)
{
  CPsf psf;
  ComputePsf(MakeSurface(3000.0, {}), psf, 1);
  ASSERT_EQ(psf.m_image.rows, 128);
  EXPECT_EQ(psf.m_strehl, 1.0);
  EXPECT_EQ(psf.m_peakColumn, 64);
  EXPECT_EQ(psf.m_peakRow, 64);
  EXPECT_EQ(psf.m_centroidColumn, 64);
  EXPECT_EQ(psf.m_centroidRow, 64);
  EXPECT_EQ(psf.m_centreColumn, 64);
  EXPECT_EQ(psf.m_image(64, 64), 1.0);
  // Entry 0 holds the centre pixel alone; the curve rises to 100 % at the last entry.
  EXPECT_NEAR(psf.m_encircledEnergy[0], 100.0 / Sum(psf.m_image), 1e-9);
  for (int k = 1; k <= 100; ++k) EXPECT_GE(psf.m_encircledEnergy[k], psf.m_encircledEnergy[k - 1]);
  EXPECT_NEAR(psf.m_encircledEnergy[100], 100.0, 1e-9);
  EXPECT_GE(psf.m_r50, 1);
  EXPECT_LT(psf.m_encircledEnergy[psf.m_r50 - 1], 50.0);
  EXPECT_GE(psf.m_encircledEnergy[psf.m_r50], 50.0);

  CMtf mtf;
  ComputeMtf(MakeSurface(3000.0, {}), mtf);
  ASSERT_EQ(mtf.m_image.rows, 128);
  EXPECT_EQ(mtf.m_image(64, 64), 1.0);
  EXPECT_NEAR(mtf.m_frequencyStep, 244.02283579755354 / 128, 1e-12);
  EXPECT_NEAR(mtf.m_frequencyStep, 1.9064, 1e-4);
  EXPECT_NEAR(mtf.m_inverseStep * mtf.m_frequencyStep, 1.0, 1e-15);
}

TEST_F(PsfMtf, EnergyIsConserved)
{
  CPsf reference;
  ComputePsfOnGrid(MakeSurface(3000.0, {}), reference, 128);
  const double total = Sum(reference.m_image) * reference.m_peakValue;
  for (unsigned seed : {1u, 2u, 3u}) {
    CPsf psf;
    ComputePsfOnGrid(RandomSurface(3000.0, seed, 0.3), psf, 128);
    EXPECT_LT(psf.m_peakValue, reference.m_peakValue);
    EXPECT_NEAR(Sum(psf.m_image) * psf.m_peakValue, total, 1e-9 * total) << seed;
  }
}

TEST_F(PsfMtf, StrehlFallsWithDefocusAndTheGridGrows)
{
  double previous = 1.0 + 1e-12;
  int previousGrid = 128;
  for (double a4 : {0.0, 0.05, 0.1, 0.2, 0.4, 1.0, 3.0}) {
    CPsf psf;
    ComputePsf(MakeSurface(3000.0, {{4, a4}}), psf, 0);
    EXPECT_LT(psf.m_strehl, previous) << a4;
    EXPECT_GE(psf.m_image.rows, previousGrid) << a4;
    previous = psf.m_strehl;
    previousGrid = psf.m_image.rows;
  }
  // 3 µm of defocus is spread far beyond the 128 grid; 25 µm still reaches the 1024 border.
  EXPECT_GT(previousGrid, 128);
  CPsf wide;
  ComputePsf(MakeSurface(3000.0, {{4, 25.0}}), wide, 0);
  EXPECT_EQ(wide.m_image.rows, 1024);
  EXPECT_TRUE(ReachesBorder(wide.m_image));
}

// The aberration-free peak is kept per pupil radius and grid: whatever was computed before, the
// ratio is the one against the reference on the eye's own grid.
TEST_F(PsfMtf, StrehlIsAgainstTheReferenceOfTheSameRadiusAndGrid)
{
  auto expected = [](const CZernikeSurface& eye, const CPsf& psf) {
    CPsf perfect;
    ComputePsfOnGrid(MakeSurface(eye.m_r, {}), perfect, psf.m_image.rows);
    return psf.m_peakValue / perfect.m_peakValue;
  };
  for (int round = 0; round < 2; ++round)
    for (double radius : {3000.0, 2000.0, 2000.5}) {
      // 128 first, then a larger grid of the same radius.
      for (double a4 : {0.1, 1.5}) {
        const CZernikeSurface eye = MakeSurface(radius, {{4, a4}, {7, 0.1}});
        CPsf psf;
        ComputePsf(eye, psf, 0);
        EXPECT_EQ(psf.m_strehl, expected(eye, psf)) << radius << " " << a4;
      }
      // Enough other pupil sizes in between that the first ones are computed afresh.
      if (round == 0)
        for (int k = 0; k < 20; ++k) {
          const CZernikeSurface eye = MakeSurface(1000.0 + 50.0 * k, {{4, 0.05}});
          CPsf other;
          ComputePsf(eye, other, 0);
          EXPECT_EQ(other.m_strehl, expected(eye, other)) << k;
        }
    }
}

// The PSFs kept for the MTF and the letter image of the same eye answer only a wavefront equal
// in every value: one coefficient or the radius a hair apart is another eye.
TEST_F(PsfMtf, KeptPsfsAnswerOnlyTheSameWavefront)
{
  const CZernikeSurface base = RandomSurface(2600.0, 9, 0.1);
  std::vector<CZernikeSurface> eyes(4, base);
  eyes[1].m_c[44] *= 1.0 + 1e-9;
  eyes[2].m_c[1] *= 1.0 + 1e-9;
  eyes[3].m_r += 1e-6;
  auto same = [](const CPsf& a, const CPsf& b) {
    return a.m_image.rows == b.m_image.rows && a.m_peakValue == b.m_peakValue &&
           a.m_centroidColumn == b.m_centroidColumn && a.m_peakRow == b.m_peakRow &&
           std::memcmp(a.m_image.data, b.m_image.data,
                       sizeof(double) * (size_t)a.m_image.GetCount()) == 0;
  };
  std::vector<CPsf> first(eyes.size());
  for (size_t k = 0; k < eyes.size(); ++k) ComputePsfOnGrid(eyes[k], first[k], 256);
  for (size_t k = 1; k < eyes.size(); ++k) EXPECT_FALSE(same(first[0], first[k])) << k;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < eyes.size(); ++k) {
      CPsf again;
      again.m_r50 = 7;  // not the grid's to set
      ComputePsfOnGrid(eyes[k], again, 256);
      EXPECT_TRUE(same(again, first[k])) << k;
      EXPECT_EQ(again.m_r50, 7);
    }
}

TEST_F(PsfMtf, TiltMovesThePeakAndTheEncircledEnergyFollows)
{
  // 1 µm of x tilt over 3000 µm (W = 2 a ρ cos θ) turns the ray by 2/3000 rad, 2.29
  // arcminutes or 9.3 pixels.
  const CZernikeSurface tilted = MakeSurface(3000.0, {{2, 1.0}});
  CPsf byPeak, byCentroid;
  ComputePsf(tilted, byPeak, 0);
  ComputePsf(tilted, byCentroid, 1);
  const int h = byPeak.m_image.rows / 2;
  EXPECT_EQ(byPeak.m_peakRow, h);
  EXPECT_NEAR(std::abs(byPeak.m_peakColumn - h), 9.3, 0.7);
  EXPECT_NEAR(std::abs(byPeak.m_centroidColumn - h), 9.3, 0.7);
  EXPECT_EQ(byPeak.m_centreColumn, byPeak.m_peakColumn);
  EXPECT_EQ(byCentroid.m_centreColumn, byCentroid.m_centroidColumn);
  // About the displaced spot most of the energy is near; about the grid centre it is not.
  CPsf straight;
  ComputePsf(MakeSurface(3000.0, {}), straight, 0);
  EXPECT_NEAR(byPeak.m_encircledEnergy[3], straight.m_encircledEnergy[3], 5.0);
  EXPECT_GT(straight.m_encircledEnergy[1], 50.0);
  EXPECT_LT(byPeak.m_encircledEnergy[1], straight.m_encircledEnergy[1]);
}

TEST_F(PsfMtf, EmptyPupilGivesNoLight)
{
  // A surface of radius 0 lets no light through: the ratio of two empty peaks is no number,
  // so the Strehl ratio is 0 and the curve stays unscaled.
  CPsf psf;
  psf.m_r50 = 7;
  ComputePsf(CZernikeSurface(), psf, 1);
  ASSERT_EQ(psf.m_image.rows, 128);
  EXPECT_EQ(psf.m_peakValue, 0.0);
  EXPECT_EQ(psf.m_strehl, 0.0);
  EXPECT_EQ(psf.m_centroidColumn, 64);
  EXPECT_EQ(psf.m_centroidRow, 64);
  EXPECT_EQ(psf.m_encircledEnergy[100], 0.0);
  EXPECT_EQ(psf.m_r50, 7);
}

TEST_F(PsfMtf, MtfIsOneAtZeroFrequencyForAnySurface)
{
  for (unsigned seed : {4u, 5u}) {
    CMtf mtf;
    ComputeMtf(RandomSurface(2500.0, seed, 0.2), mtf);
    const int n = mtf.m_image.rows;
    ASSERT_GT(n, 0);
    EXPECT_NEAR(mtf.m_image(n / 2, n / 2), 1.0, 1e-12);
    double largest = 0.0;
    mtf.m_image.GetMax(largest);
    EXPECT_NEAR(largest, 1.0, 1e-12);
    EXPECT_NEAR(mtf.m_frequencyStep * n, 244.02283579755354, 1e-9);
  }
}

TEST_F(PsfMtf, Sampling)
{
  CMtf mtf;
  mtf.m_frequencyStep = 2.0;
  mtf.m_inverseStep = 0.5;
  mtf.m_image.Create(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mtf.m_image(r, c) = 10 * r + c;
  double v = -1.0;
  // Cell (2, 2) is zero frequency; values between cells are bilinear.
  EXPECT_TRUE(mtf.Sample(0.0, 0.0, v));
  EXPECT_EQ(v, 22.0);
  EXPECT_TRUE(mtf.Sample(1.0, -3.0, v));
  EXPECT_DOUBLE_EQ(v, 22.5 - 15.0);
  EXPECT_TRUE(mtf.Sample(2.0, 2.0, v));
  EXPECT_EQ(v, 33.0);
  // The next cell beyond the last column or row fails, value untouched.
  v = -1.0;
  EXPECT_FALSE(mtf.Sample(2.5, 0.0, v));
  EXPECT_FALSE(mtf.Sample(0.0, -6.0, v));
  EXPECT_EQ(v, -1.0);
  // A position just before the first row (-0.5) lies outside the map: it fails rather than
  // extrapolating from row 0, and so do positions far outside.
  v = -1.0;
  EXPECT_FALSE(mtf.Sample(0.0, -5.0, v));
  EXPECT_FALSE(mtf.Sample(-4.5, 0.0, v));
  EXPECT_FALSE(mtf.Sample(1e300, 0.0, v));
  EXPECT_FALSE(mtf.Sample(0.0, std::nan(""), v));
  EXPECT_EQ(v, -1.0);
  EXPECT_TRUE(mtf.Sample(-4.0, -4.0, v));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(mtf.RadialAverage(0.0, v));
  EXPECT_EQ(v, 22.0);
  EXPECT_FALSE(mtf.RadialAverage(3.0, v));
  EXPECT_EQ(v, 0.0);
}

}  // namespace
