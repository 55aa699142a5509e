#include "foundation/FFT.h"
#include "foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

Matrix<complex> RandomField(int rows, int cols, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Matrix<complex> m;
  m.Create(rows, cols);
  for (int i = 0; i < rows * cols; ++i) m[i] = complex{u(random), u(random)};
  return m;
}

// Straightforward sums with exact angles, the reference for the fast paths.
std::vector<complex> Dft(const complex* x, int n, size_t stride, bool forward)
{
  std::vector<long double> c(n), s(n);
  const long double sign = forward ? -1.0L : 1.0L;
  for (int k = 0; k < n; ++k) {
    c[k] = cosl(2.0L * M_PIl * k / n);
    s[k] = sign * sinl(2.0L * M_PIl * k / n);
  }
  std::vector<complex> out(n);
  for (int k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (int j = 0; j < n; ++j) {
      const int a = (int)((long long)j * k % n);
      const complex& v = x[j * stride];
      re += v.re * c[a] - v.im * s[a];
      im += v.re * s[a] + v.im * c[a];
    }
    out[k] = forward ? complex{(double)(re / n), (double)(im / n)} : complex{(double)re, (double)im};
  }
  return out;
}

double MaxDifference(const Matrix<complex>& a, const Matrix<complex>& b)
{
  double worst = 0;
  for (int i = 0; i < a.rows * a.cols; ++i)
    worst = std::max({worst, std::fabs(a[i].re - b[i].re), std::fabs(a[i].im - b[i].im)});
  return worst;
}

TEST(FFT, DeltaGivesOneOverNEverywhere)
{
  for (int n : {1, 2, 8, 6, 100, 256}) {
    Matrix<complex> m;
    ASSERT_EQ(m.Create(n, 1), 1);
    m[0] = complex{1, 0};
    FFT1D(m, 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(m[i].re, 1.0 / n, 1e-15) << n << " at " << i;
      EXPECT_NEAR(m[i].im, 0.0, 1e-15) << n << " at " << i;
    }
  }
}

TEST(FFT, OneDimensionalAgreesWithTheDirectSumBothWays)
{
  for (int n : {1, 2, 4, 6, 16, 100, 128, 256, 1024}) {
    for (int forward : {1, 0}) {
      Matrix<complex> m = RandomField(n, 1, (unsigned)n);
      const std::vector<complex> expected = Dft(m.data, n, 1, forward);
      FFT1D(m, forward);
      double worst = 0;
      for (int i = 0; i < n; ++i)
        worst = std::max({worst, std::fabs(m[i].re - expected[i].re), std::fabs(m[i].im - expected[i].im)});
      EXPECT_LT(worst, forward ? 1e-12 : 1e-10) << "n = " << n << " forward = " << forward;
    }
  }
}

TEST(FFT, ForwardThenInverseRestoresTheInput)
{
  struct Case {
    int rows, cols;
  } cases[] = {{6, 1}, {100, 1}, {256, 1}, {1, 1}, {1, 64}, {8, 8}, {4, 6}, {6, 100}, {32, 128}};
  for (const Case& c : cases) {
    const Matrix<complex> original = RandomField(c.rows, c.cols, 5);
    Matrix<complex> m = original;
    FFT1D(m, 1);
    FFT1D(m, 0);
    EXPECT_LT(MaxDifference(m, original), 1e-11) << "1-D " << c.rows << " x " << c.cols;
    FFT2D(m, 1);
    FFT2D(m, 0);
    EXPECT_LT(MaxDifference(m, original), 1e-11) << "2-D " << c.rows << " x " << c.cols;
  }
}

TEST(FFT, TwoDimensionalOfOnesIsOneAtTheOrigin)
{
  for (int size : {1, 2, 16, 64}) {
    Matrix<complex> m;
    ASSERT_EQ(m.Create(size, size), 1);
    for (int i = 0; i < size * size; ++i) m[i] = complex{1, 0};
    FFT2D(m, 1);
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) {
        EXPECT_NEAR(m(r, c).re, r == 0 && c == 0 ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(m(r, c).im, 0.0, 1e-15);
      }
  }
}

// Row pass only for a single row; a single column is one sequence.
TEST(FFT, SingleRowAndSingleColumnShapes)
{
  for (bool row : {true, false}) {
    Matrix<complex> m = row ? RandomField(1, 12, 9) : RandomField(12, 1, 9);
    const std::vector<complex> expected = Dft(m.data, 12, 1, true);
    FFT2D(m, 1);
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(m[i].re, expected[i].re, 1e-14);
      EXPECT_NEAR(m[i].im, expected[i].im, 1e-14);
    }
  }
}

TEST(FFT, RandomFieldAgreesWithADirectTwoDimensionalSum)
{
  const int n = 256;
  const Matrix<complex> original = RandomField(n, n, 11);
  // The direct 2-D DFT: direct sums over every row, then over every column.
  Matrix<complex> expected = original;
  for (int r = 0; r < n; ++r) {
    const std::vector<complex> row = Dft(expected.data + (size_t)r * n, n, 1, true);
    for (int c = 0; c < n; ++c) expected(r, c) = row[c];
  }
  for (int c = 0; c < n; ++c) {
    const std::vector<complex> col = Dft(expected.data + c, n, n, true);
    for (int r = 0; r < n; ++r) expected(r, c) = col[r];
  }
  Matrix<complex> m = original;
  FFT2D(m, 1);
  EXPECT_LT(MaxDifference(m, expected), 1e-9);
  EXPECT_LT(MaxDifference(m, expected), 1e-14);  // scaled by 1/(n n): tiny absolute values
  FFT2D(m, 0);
  EXPECT_LT(MaxDifference(m, original), 1e-12);
}

// A pupil-like field, zero outside a band of rows, in shapes whose column pass runs with and
// without the bit-reversed gather (odd and even powers of two, and a height that is not one).
TEST(FFT, TwoDimensionalWithEmptyRowsAgreesWithTheDirectSumBothWays)
{
  const struct { int rows, cols; } shapes[] = {{32, 128}, {128, 8}, {12, 64}, {64, 12}, {2, 2}};
  for (const auto& shape : shapes)
    for (int forward : {1, 0}) {
      const int rows = shape.rows, cols = shape.cols;
      Matrix<complex> original = RandomField(rows, cols, 23);
      for (int r = 0; r < rows; ++r)
        if (r < rows / 4 || r >= rows - rows / 4)
          for (int c = 0; c < cols; ++c) original(r, c) = complex{};
      Matrix<complex> expected = original;
      for (int r = 0; r < rows; ++r) {
        const std::vector<complex> row = Dft(expected.data + (size_t)r * cols, cols, 1, forward);
        for (int c = 0; c < cols; ++c) expected(r, c) = row[c];
      }
      for (int c = 0; c < cols; ++c) {
        const std::vector<complex> col = Dft(expected.data + c, rows, cols, forward);
        for (int r = 0; r < rows; ++r) expected(r, c) = col[r];
      }
      Matrix<complex> m = original;
      FFT2D(m, forward);
      EXPECT_LT(MaxDifference(m, expected), forward ? 1e-15 : 1e-11)
          << rows << " x " << cols << " forward " << forward;
    }
}

struct Shape {
  int rows, cols;
};

// Every shape in both directions transformed with a setting off and on (set(false), set(true));
// the two results must agree bit for bit. set gives the setting before, which is put back.
template <typename Setting>
void ExpectSameBitsEitherWay(const std::vector<Shape>& shapes, Setting set)
{
  for (const Shape& shape : shapes)
    for (int forward : {1, 0}) {
      SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + (forward ? " forward" : " inverse"));
      Matrix<complex> off = RandomField(shape.rows, shape.cols, 41u + (unsigned)shape.cols);
      Matrix<complex> on = RandomField(shape.rows, shape.cols, 41u + (unsigned)shape.cols);
      const bool was = set(false);
      FFT2D(off, forward);
      set(true);
      FFT2D(on, forward);
      set(was);
      EXPECT_EQ(std::memcmp(off.data, on.data, sizeof(complex) * (size_t)(shape.rows * shape.cols)), 0);
    }
}

// The vector path gives the plain path's results bit for bit, for every pass shape (odd and
// even powers of two, below and at the sizes where the first stages share one pass, rows and
// columns, both directions). Where the processor has no vector
// unit both runs take the plain path and the test still holds.
TEST(FFT, VectorPathEqualsThePlainPathBitForBit)
{
  ExpectSameBitsEitherWay({{1, 2}, {1, 4}, {4, 4}, {1, 8}, {1, 32}, {1, 4096}, {8, 16}, {64, 32}, {128, 128},
                           {256, 256}, {6, 12}},
                          UseFftVectorPath);
}

// A large transform shared out to the worker pool equals the one computed on one thread, for
// shapes whose rows and column blocks do not split evenly into the pool's bands.
TEST(FFT, PooledTransformEqualsTheSerialOne)
{
  ExpectSameBitsEitherWay({{256, 256}, {512, 512}, {1024, 72}, {96, 1000}}, UseWorkerPool);
}

// Callers that write their values in bit-reversed order, or transform some columns only, get
// FFT1D's values bit for bit; columns not listed are left as they are.
TEST(FFT, BitReversedInputAndListedColumnsEqualTheWholeTransform)
{
  for (int n : {1, 2, 4, 8, 64, 512, 2048})
    for (int forward : {1, 0}) {
      Matrix<complex> whole = RandomField(1, n, 7u + (unsigned)n);
      const int* reversed = BitReversal(n);
      ASSERT_NE(reversed, nullptr);
      std::vector<complex> placed(n);
      for (int i = 0; i < n; ++i) placed[reversed[i]] = whole[i];
      FFT1D(whole, forward);
      FFTOfBitReversed(placed.data(), n, forward);
      EXPECT_EQ(std::memcmp(placed.data(), whole.data, sizeof(complex) * n), 0) << n << " " << forward;
    }
  EXPECT_EQ(BitReversal(12), nullptr);

  const struct { int rows, cols; std::vector<int> columns; } cases[] = {
      {64, 40, {0, 3, 4, 5, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 39}},
      {32, 8, {7}},
      {12, 20, {1, 2, 10}},  // a height that is not a power of two
      {16, 4, {}},
  };
  for (const auto& c : cases)
    for (int forward : {1, 0}) {
      const Matrix<complex> original = RandomField(c.rows, c.cols, 19u + (unsigned)c.cols);
      Matrix<complex> m = original;
      FFTColumns(m, c.columns.data(), (int)c.columns.size(), forward);
      for (int col = 0; col < c.cols; ++col) {
        Matrix<complex> expected;
        expected.Create(c.rows, 1);
        for (int r = 0; r < c.rows; ++r) expected[r] = original(r, col);
        const bool listed = std::find(c.columns.begin(), c.columns.end(), col) != c.columns.end();
        if (listed) FFT1D(expected, forward);
        for (int r = 0; r < c.rows; ++r)
          ASSERT_EQ(std::memcmp(&m(r, col), &expected[r], sizeof(complex)), 0)
              << c.rows << " x " << c.cols << " column " << col << " row " << r;
      }
    }
}

TEST(FFT, EmptyMatrixIsLeftAlone)
{
  Matrix<complex> m;
  FFT1D(m, 1);
  FFT2D(m, 0);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.data, nullptr);
}

}  // namespace
