#include "foundation/FFT.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Per-thread caches, so transforms on worker threads share nothing. The twiddles of the pass
// with half-size h sit at [h, 2h): e^(-i pi j / h) for j < h, the same for every length.
struct FftCache {
  std::vector<complex> twiddles;
  std::vector<std::vector<int>> swaps;  // by log2 n: bit-reversal pairs (i, j), i < j
  std::vector<complex> block;           // column blocks of the 2-D transform
};

FftCache& Cache()
{
  thread_local FftCache cache;
  return cache;
}

const complex* Twiddles(int n)
{
  FftCache& c = Cache();
  if ((int)c.twiddles.size() < n) {
    c.twiddles.assign(n < 2 ? 2 : n, complex{});
    for (int h = 1; h < n; h *= 2)
      for (int j = 0; j < h; ++j) {
        const double a = M_PI * j / h;
        c.twiddles[h + j] = complex{std::cos(a), -std::sin(a)};
      }
  }
  return c.twiddles.data();
}

const std::vector<int>& Swaps(int bits)
{
  FftCache& c = Cache();
  if ((int)c.swaps.size() <= bits) c.swaps.resize(bits + 1);
  std::vector<int>& s = c.swaps[bits];
  const int n = 1 << bits;
  if (s.empty() && n > 2) {
    for (int i = 1; i < n - 1; ++i) {
      int j = 0;
      for (int b = 0; b < bits; ++b)
        if (i & (1 << b)) j |= 1 << (bits - 1 - b);
      if (i < j) {
        s.push_back(i);
        s.push_back(j);
      }
    }
  }
  return s;
}

int Log2(int n)
{
  for (int m = 0; m < 31; ++m)
    if ((1 << m) == n) return m;
  return -1;
}

// Radix-2 decimation in time on n = 2^bits contiguous elements; unscaled.
void Radix2(complex* x, int n, int bits, bool forward)
{
  const std::vector<int>& swaps = Swaps(bits);
  for (size_t k = 0; k < swaps.size(); k += 2) std::swap(x[swaps[k]], x[swaps[k + 1]]);
  if (n < 2) return;
  const double sign = forward ? 1.0 : -1.0;  // the inverse uses the conjugate twiddles
  // First pass: all twiddles are 1.
  for (int i = 0; i < n; i += 2) {
    const complex a = x[i], b = x[i + 1];
    x[i] = complex{a.re + b.re, a.im + b.im};
    x[i + 1] = complex{a.re - b.re, a.im - b.im};
  }
  const complex* w = Twiddles(n);
  for (int h = 2; h < n; h *= 2) {
    const complex* wh = w + h;
    for (int i = 0; i < n; i += 2 * h) {
      complex* lo = x + i;
      complex* hi = x + i + h;
      for (int j = 0; j < h; ++j) {
        const double ur = wh[j].re, ui = sign * wh[j].im;
        const double tr = ur * hi[j].re - ui * hi[j].im;
        const double ti = ur * hi[j].im + ui * hi[j].re;
        hi[j].re = lo[j].re - tr;
        hi[j].im = lo[j].im - ti;
        lo[j].re += tr;
        lo[j].im += ti;
      }
    }
  }
}

// Direct transform for lengths that are not powers of two; angles by recurrence.
void Direct(complex* x, int n, bool forward)
{
  Matrix<complex> sum;
  if (!sum.Create(n, 1)) return;
  const double theta = 2.0 * M_PI / n;
  const double ct = std::cos(theta), st = std::sin(theta);
  const double sign = forward ? -1.0 : 1.0;
  double ca = 1.0, sa = 0.0;  // alpha = k * theta
  for (int k = 0; k < n; ++k) {
    double cp = 1.0, sp = 0.0;  // phi = j * alpha
    double re = 0.0, im = 0.0;
    for (int j = 0; j < n; ++j) {
      const double s = sign * sp;
      re += x[j].re * cp - x[j].im * s;
      im += x[j].re * s + x[j].im * cp;
      const double c2 = cp * ca - sp * sa;
      sp = sp * ca + cp * sa;
      cp = c2;
    }
    sum.data[k] = complex{re, im};
    const double c2 = ca * ct - sa * st;
    sa = sa * ct + ca * st;
    ca = c2;
  }
  std::memcpy(static_cast<void*>(x), sum.data, sizeof(complex) * (size_t)n);
}

void Transform(complex* x, int n, bool forward)
{
  if (n <= 0) return;
  const int bits = Log2(n);
  if (bits >= 0)
    Radix2(x, n, bits, forward);
  else
    Direct(x, n, forward);
  if (forward) {
    const double scale = 1.0 / n;
    for (int i = 0; i < n; ++i) {
      x[i].re *= scale;
      x[i].im *= scale;
    }
  }
}

}  // namespace

void FFT1D(Matrix<complex>& m, int forward)
{
  if (m.rows <= 0 || m.cols <= 0 || !m.data) return;
  Transform(m.data, m.rows * m.cols, forward != 0);
}

void FFT2D(Matrix<complex>& m, int forward)
{
  const int rows = m.rows, cols = m.cols;
  if (rows <= 0 || cols <= 0 || !m.data) return;
  if (cols == 1) {
    FFT1D(m, forward);
    return;
  }
  const bool fwd = forward != 0;
  for (int r = 0; r < rows; ++r) Transform(m.data + (size_t)r * cols, cols, fwd);
  if (rows == 1) return;

  // Columns in blocks: a block of columns is gathered into contiguous sequences, so each
  // transform runs in cache and every row is read and written in whole cache lines.
  const int kBlock = 16;
  std::vector<complex>& buffer = Cache().block;
  if (buffer.size() < (size_t)kBlock * rows) buffer.resize((size_t)kBlock * rows);
  complex* b = buffer.data();
  for (int c0 = 0; c0 < cols; c0 += kBlock) {
    const int width = cols - c0 < kBlock ? cols - c0 : kBlock;
    for (int r = 0; r < rows; ++r) {
      const complex* row = m.data + (size_t)r * cols + c0;
      for (int k = 0; k < width; ++k) b[(size_t)k * rows + r] = row[k];
    }
    for (int k = 0; k < width; ++k) Transform(b + (size_t)k * rows, rows, fwd);
    for (int r = 0; r < rows; ++r) {
      complex* row = m.data + (size_t)r * cols + c0;
      for (int k = 0; k < width; ++k) row[k] = b[(size_t)k * rows + r];
    }
  }
}
