/*
 * Computes the optical results of random eyes with the worker pool off and on, and from two
 * threads at once, and demands identical values. ComputeAsSet gathers the results of one eye in an
 * Optics under whatever pool setting is in force, and Compute wraps it to choose that setting.
 * SameBits compares single matrices, and SameOptics builds on it to name the first result that
 * differs.
 */
#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "exam/VisualStrehl.h"
#include "foundation/WorkerPool.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Optics {
  CPsf psf, letter;
  CMtf mtf;
  double strehl = 0.0;
  Matrix<double> defocus, ratio;
};

// Leaves the pool switch alone, so the two threads can call it without changing the setting under
// each other.
Optics ComputeAsSet(const CZernikeSurface& eye)
{
  Optics o;
  ComputePsf(eye, o.psf, 1);
  ComputeMtf(eye, o.mtf);
  ComputeLetterImage(eye, o.letter, LETTER_E, 40, 90);
  o.strehl = ComputeVisualStrehl(eye);
  ComputeThroughFocusVisualStrehl(eye, o.defocus, o.ratio);
  return o;
}

Optics Compute(const CZernikeSurface& eye, bool pooled)
{
  // The previous setting is put back after the computation, so the choice does not carry over into
  // later tests.
  const bool before = UseWorkerPool(pooled);
  Optics o = ComputeAsSet(eye);
  UseWorkerPool(before);
  return o;
}

::testing::AssertionResult SameBits(const Matrix<double>& a, const Matrix<double>& b)
{
  if (a.rows != b.rows || a.cols != b.cols)
    return ::testing::AssertionFailure() << a.rows << "x" << a.cols << " against " << b.rows
                                         << "x" << b.cols;
  const size_t bytes = (size_t)a.rows * a.cols * sizeof(double);
  // Bytes are compared, not numbers, so even 0.0 against -0.0 counts as a difference. Matrices
  // without cells skip the call and are equal by their dimensions.
  if (bytes && std::memcmp(a.data, b.data, bytes) != 0)
    return ::testing::AssertionFailure() << "values differ";
  return ::testing::AssertionSuccess();
}

// Whatever runs on the pool gives the serial path's values bit for bit.
TEST(PooledOptics, EqualsTheSerialPath)
{
  for (unsigned seed : {11u, 23u, 37u}) {
    // The remainder varies the pupil radius with the seed: 11 gives 2900, while 23 and 37 give
    // 2700.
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
    // Guards against a hollow match, since two ratio matrices full of zeros would also be equal.
    EXPECT_GT(serial.ratio[12], 0.0);
  }
}

::testing::AssertionResult SameOptics(const Optics& a, const Optics& b)
{
  if (!SameBits(a.psf.m_image, b.psf.m_image)) return ::testing::AssertionFailure() << "PSF";
  if (a.psf.m_strehl != b.psf.m_strehl) return ::testing::AssertionFailure() << "Strehl ratio";
  if (!SameBits(a.mtf.m_image, b.mtf.m_image)) return ::testing::AssertionFailure() << "MTF";
  if (!SameBits(a.letter.m_image, b.letter.m_image))
    return ::testing::AssertionFailure() << "letter";
  if (a.strehl != b.strehl) return ::testing::AssertionFailure() << "visual Strehl";
  if (!SameBits(a.ratio, b.ratio)) return ::testing::AssertionFailure() << "through focus";
  return ::testing::AssertionSuccess();
}

// Two screens computing at once, on the same eyes in other orders, share the kept PSFs and the
// pool and get the values of one caller alone.
TEST(PooledOptics, TwoCallersAtOnceGetTheValuesOfOne)
{
  std::vector<CZernikeSurface> eyes;
  for (unsigned seed : {41u, 42u, 43u})
    eyes.push_back(optics_test::RandomSurface(2400.0 + 150.0 * (seed % 3), seed, 0.12));
  std::vector<Optics> alone;
  // The expected values are computed one eye after another before either thread starts.
  for (const CZernikeSurface& eye : eyes) alone.push_back(ComputeAsSet(eye));

  std::vector<Optics> results[2];
  std::thread threads[2];
  // t is captured by value because the loop changes it; the rest is shared by reference. Each
  // thread appends only to its own results[t], so no lock is needed here.
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < eyes.size(); ++i)
          results[t].push_back(ComputeAsSet(eyes[(i + t) % eyes.size()]));
    });
  // Both threads must have ended before their results are read.
  for (std::thread& thread : threads) thread.join();
  // Thread t starts at eye t, so the expected index is shifted likewise: for thread 1, result 4
  // belongs to eye (4 % 3 + 1) % 3 = 2.
  for (int t = 0; t < 2; ++t)
    for (size_t k = 0; k < results[t].size(); ++k)
      EXPECT_TRUE(SameOptics(results[t][k], alone[(k % eyes.size() + t) % eyes.size()]))
          << "thread " << t << ", result " << k;
}

}  // namespace
