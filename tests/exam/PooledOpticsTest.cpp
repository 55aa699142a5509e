#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "exam/VisualStrehl.h"
#include "foundation/WorkerPool.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Optics {
  CPsf psf, letter;
  CMtf mtf;
  double strehl = 0.0;
  Matrix<double> defocus, ratio;
};

Optics Compute(const CZernikeSurface& eye, bool pooled)
{
  const bool before = UseWorkerPool(pooled);
  Optics o;
  ComputePsf(eye, o.psf, 1);
  ComputeMtf(eye, o.mtf);
  ComputeLetterImage(eye, o.letter, LETTER_E, 40, 90);
  o.strehl = ComputeVisualStrehl(eye);
  ComputeThroughFocusVisualStrehl(eye, o.defocus, o.ratio);
  UseWorkerPool(before);
  return o;
}

::testing::AssertionResult SameBits(const Matrix<double>& a, const Matrix<double>& b)
{
  if (a.rows != b.rows || a.cols != b.cols)
    return ::testing::AssertionFailure() << a.rows << "x" << a.cols << " against " << b.rows
                                         << "x" << b.cols;
  const size_t bytes = (size_t)a.rows * a.cols * sizeof(double);
  if (bytes && std::memcmp(a.data, b.data, bytes) != 0)
    return ::testing::AssertionFailure() << "values differ";
  return ::testing::AssertionSuccess();
}

// Whatever runs on the pool gives the serial path's values bit for bit.
TEST(PooledOptics, EqualsTheSerialPath)
{
  for (unsigned seed : {11u, 23u, 37u}) {
    const CZernikeSurface eye = optics_test::RandomSurface(2500.0 + 100.0 * (seed % 7), seed, 0.15);
    const Optics serial = Compute(eye, false), pooled = Compute(eye, true);
    SCOPED_TRACE(seed);
    EXPECT_TRUE(SameBits(pooled.psf.m_image, serial.psf.m_image));
    EXPECT_EQ(pooled.psf.m_strehl, serial.psf.m_strehl);
    EXPECT_EQ(0, std::memcmp(pooled.psf.m_encircledEnergy, serial.psf.m_encircledEnergy,
                             sizeof serial.psf.m_encircledEnergy));
    EXPECT_TRUE(SameBits(pooled.mtf.m_image, serial.mtf.m_image));
    EXPECT_TRUE(SameBits(pooled.letter.m_image, serial.letter.m_image));
    EXPECT_EQ(pooled.strehl, serial.strehl);
    EXPECT_TRUE(SameBits(pooled.defocus, serial.defocus));
    EXPECT_TRUE(SameBits(pooled.ratio, serial.ratio));
    EXPECT_GT(serial.ratio[12], 0.0);
  }
}

}  // namespace
