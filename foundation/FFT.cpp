#include "foundation/FFT.h"

#include "foundation/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_FFT_AVX 1
#endif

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

// Two radix-2 stages on one block of 4h: half-sizes h (twiddles w1) and 2h (w2).
void Radix4Plain(complex* x0, const complex* w1, const complex* w2, int h, double sign)
{
  complex* x1 = x0 + h;
  complex* x2 = x1 + h;
  complex* x3 = x2 + h;
  for (int j = 0; j < h; ++j) {
    const double ur = w1[j].re, ui = sign * w1[j].im;
    const double vr = w2[j].re, vi = sign * w2[j].im;
    const double p1r = ur * x1[j].re - ui * x1[j].im, p1i = ur * x1[j].im + ui * x1[j].re;
    const double p3r = ur * x3[j].re - ui * x3[j].im, p3i = ur * x3[j].im + ui * x3[j].re;
    const double b0r = x0[j].re + p1r, b0i = x0[j].im + p1i;
    const double b1r = x0[j].re - p1r, b1i = x0[j].im - p1i;
    const double b2r = x2[j].re + p3r, b2i = x2[j].im + p3i;
    const double b3r = x2[j].re - p3r, b3i = x2[j].im - p3i;
    // q2 = v b2; q3 = (-i sign) v b3, the twiddle of index j + h at half-size 2h.
    const double q2r = vr * b2r - vi * b2i, q2i = vr * b2i + vi * b2r;
    const double c3r = vr * b3r - vi * b3i, c3i = vr * b3i + vi * b3r;
    const double q3r = sign * c3i, q3i = -sign * c3r;
    x0[j] = complex{b0r + q2r, b0i + q2i};
    x2[j] = complex{b0r - q2r, b0i - q2i};
    x1[j] = complex{b1r + q3r, b1i + q3i};
    x3[j] = complex{b1r - q3r, b1i - q3i};
  }
}

#ifdef KORVANE_FFT_AVX
// The same block two elements at a time. The products and sums are the plain path's, in the
// same order and without fused multiply-adds, so the results are equal bit for bit.
__attribute__((target("avx"))) inline __m256d Times(__m256d x, __m256d wr, __m256d wi)
{
  // (xr wr - xi wi, xi wr + xr wi) for both elements
  return _mm256_addsub_pd(_mm256_mul_pd(wr, x), _mm256_mul_pd(wi, _mm256_permute_pd(x, 0x5)));
}

// One radix-4 butterfly on two elements of each quarter, in registers.
__attribute__((target("avx"))) inline void Radix4Regs(__m256d& x0, __m256d& x1, __m256d& x2, __m256d& x3,
                                                      __m256d ur, __m256d ui, __m256d vr, __m256d vi,
                                                      __m256d rotate)
{
  const __m256d p1 = Times(x1, ur, ui);
  const __m256d p3 = Times(x3, ur, ui);
  const __m256d b0 = _mm256_add_pd(x0, p1), b1 = _mm256_sub_pd(x0, p1);
  const __m256d b2 = _mm256_add_pd(x2, p3), b3 = _mm256_sub_pd(x2, p3);
  const __m256d q2 = Times(b2, vr, vi);
  const __m256d q3 = _mm256_mul_pd(rotate, _mm256_permute_pd(Times(b3, vr, vi), 0x5));
  x0 = _mm256_add_pd(b0, q2);
  x2 = _mm256_sub_pd(b0, q2);
  x1 = _mm256_add_pd(b1, q3);
  x3 = _mm256_sub_pd(b1, q3);
}

// The real and the sign-adjusted imaginary parts of two twiddles, each beside itself.
__attribute__((target("avx"))) inline void SplitTwiddles(const complex* w, __m256d s, __m256d& re, __m256d& im)
{
  const __m256d t = _mm256_loadu_pd(reinterpret_cast<const double*>(w));
  re = _mm256_movedup_pd(t);
  im = _mm256_mul_pd(s, _mm256_permute_pd(t, 0xF));
}

__attribute__((target("avx"))) void Radix4Avx(complex* x0, const complex* w1, const complex* w2, int h, double sign)
{
  double* a0 = reinterpret_cast<double*>(x0);
  double* a1 = a0 + 2 * h;
  double* a2 = a1 + 2 * h;
  double* a3 = a2 + 2 * h;
  const __m256d s = _mm256_set1_pd(sign);
  const __m256d rotate = _mm256_set_pd(-sign, sign, -sign, sign);  // (sign im, -sign re)
  for (int j = 0; j < 2 * h; j += 4) {
    __m256d ur, ui, vr, vi;
    SplitTwiddles(w1 + j / 2, s, ur, ui);
    SplitTwiddles(w2 + j / 2, s, vr, vi);
    __m256d x0j = _mm256_loadu_pd(a0 + j), x1j = _mm256_loadu_pd(a1 + j);
    __m256d x2j = _mm256_loadu_pd(a2 + j), x3j = _mm256_loadu_pd(a3 + j);
    Radix4Regs(x0j, x1j, x2j, x3j, ur, ui, vr, vi, rotate);
    _mm256_storeu_pd(a0 + j, x0j);
    _mm256_storeu_pd(a1 + j, x1j);
    _mm256_storeu_pd(a2 + j, x2j);
    _mm256_storeu_pd(a3 + j, x3j);
  }
}

// A whole pass: every block of 4h, so the choice of path is made once per pass.
__attribute__((target("avx"))) void Radix4PassAvx(complex* x, int n, const complex* w1, const complex* w2, int h, double sign)
{
  for (int i = 0; i < n; i += 4 * h) Radix4Avx(x + i, w1, w2, h, sign);
}

// A radix-2 butterfly with unit twiddle on the pair (a, b) in v: (scale (a + b), scale (a - b)),
// the same sums and products as the plain loop.
__attribute__((target("avx"))) inline __m256d PairRadix2(__m256d v, __m256d scale)
{
  const __m256d w = _mm256_permute2f128_pd(v, v, 0x01);  // (b, a)
  return _mm256_mul_pd(scale, _mm256_blend_pd(_mm256_add_pd(v, w), _mm256_sub_pd(w, v), 0xC));
}

// A radix-4 butterfly with unit twiddles on four elements (v01, v23): -i sign b3, the plain
// loop's sums and products. turn is (1, 1, sign, -sign), b2 as it is beside (sign b3i, -sign b3r).
__attribute__((target("avx"))) inline void QuadRadix4(__m256d& v01, __m256d& v23, __m256d scale, __m256d turn)
{
  const __m256d w01 = _mm256_permute2f128_pd(v01, v01, 0x01);
  const __m256d w23 = _mm256_permute2f128_pd(v23, v23, 0x01);
  const __m256d p = _mm256_blend_pd(_mm256_add_pd(v01, w01), _mm256_sub_pd(w01, v01), 0xC);  // (b0, b1)
  const __m256d q = _mm256_blend_pd(_mm256_add_pd(v23, w23), _mm256_sub_pd(w23, v23), 0xC);  // (b2, b3)
  const __m256d t = _mm256_mul_pd(turn, _mm256_permute_pd(q, 0x6));                       // (b2, t)
  v01 = _mm256_mul_pd(scale, _mm256_add_pd(p, t));
  v23 = _mm256_mul_pd(scale, _mm256_sub_pd(p, t));
}

// The first pass of an odd number of stages on n = 2 elements.
__attribute__((target("avx"))) void FirstRadix2Avx(complex* x, int n, double scale)
{
  double* a = reinterpret_cast<double*>(x);
  const __m256d s = _mm256_set1_pd(scale);
  for (int i = 0; i < 2 * n; i += 4) _mm256_storeu_pd(a + i, PairRadix2(_mm256_loadu_pd(a + i), s));
}

// The first pass of an even number of stages on n = 4 elements.
__attribute__((target("avx"))) void FirstRadix4Avx(complex* x, int n, double scale, double sign)
{
  double* a = reinterpret_cast<double*>(x);
  const __m256d s = _mm256_set1_pd(scale);
  const __m256d turn = _mm256_set_pd(-sign, sign, 1.0, 1.0);
  for (int i = 0; i < 2 * n; i += 8) {
    __m256d v01 = _mm256_loadu_pd(a + i), v23 = _mm256_loadu_pd(a + i + 4);
    QuadRadix4(v01, v23, s, turn);
    _mm256_storeu_pd(a + i, v01);
    _mm256_storeu_pd(a + i + 4, v23);
  }
}

// The first three stages of an odd number (n >= 8) in one pass over blocks of eight held in
// registers: the radix-2 pass and then the radix-4 pass of half-size 2, with the same operations
// in the same order, so the results are those of the two passes, with one trip through memory.
__attribute__((target("avx"))) void FirstRadix8Avx(complex* x, int n, double scale, double sign, const complex* w)
{
  double* a = reinterpret_cast<double*>(x);
  const __m256d s = _mm256_set1_pd(scale), t = _mm256_set1_pd(sign);
  const __m256d rotate = _mm256_set_pd(-sign, sign, -sign, sign);
  __m256d ur, ui, vr, vi;
  SplitTwiddles(w + 2, t, ur, ui);
  SplitTwiddles(w + 4, t, vr, vi);
  for (int i = 0; i < 2 * n; i += 16) {
    __m256d x0 = PairRadix2(_mm256_loadu_pd(a + i), s), x1 = PairRadix2(_mm256_loadu_pd(a + i + 4), s);
    __m256d x2 = PairRadix2(_mm256_loadu_pd(a + i + 8), s), x3 = PairRadix2(_mm256_loadu_pd(a + i + 12), s);
    Radix4Regs(x0, x1, x2, x3, ur, ui, vr, vi, rotate);
    _mm256_storeu_pd(a + i, x0);
    _mm256_storeu_pd(a + i + 4, x1);
    _mm256_storeu_pd(a + i + 8, x2);
    _mm256_storeu_pd(a + i + 12, x3);
  }
}

// The first four stages of an even number (n >= 16) the same way: the unit radix-4 pass and
// the radix-4 pass of half-size 4 on blocks of sixteen.
__attribute__((target("avx"))) void FirstRadix16Avx(complex* x, int n, double scale, double sign, const complex* w)
{
  double* a = reinterpret_cast<double*>(x);
  const __m256d s = _mm256_set1_pd(scale), t = _mm256_set1_pd(sign);
  const __m256d turn = _mm256_set_pd(-sign, sign, 1.0, 1.0);
  const __m256d rotate = _mm256_set_pd(-sign, sign, -sign, sign);
  __m256d ur0, ui0, vr0, vi0, ur1, ui1, vr1, vi1;
  SplitTwiddles(w + 4, t, ur0, ui0);
  SplitTwiddles(w + 6, t, ur1, ui1);
  SplitTwiddles(w + 8, t, vr0, vi0);
  SplitTwiddles(w + 10, t, vr1, vi1);
  for (int i = 0; i < 2 * n; i += 32) {
    double* b = a + i;
    __m256d r0 = _mm256_loadu_pd(b), r1 = _mm256_loadu_pd(b + 4);
    __m256d r2 = _mm256_loadu_pd(b + 8), r3 = _mm256_loadu_pd(b + 12);
    __m256d r4 = _mm256_loadu_pd(b + 16), r5 = _mm256_loadu_pd(b + 20);
    __m256d r6 = _mm256_loadu_pd(b + 24), r7 = _mm256_loadu_pd(b + 28);
    QuadRadix4(r0, r1, s, turn);
    QuadRadix4(r2, r3, s, turn);
    QuadRadix4(r4, r5, s, turn);
    QuadRadix4(r6, r7, s, turn);
    // Quarters of four elements: r0 r1, r2 r3, r4 r5, r6 r7.
    Radix4Regs(r0, r2, r4, r6, ur0, ui0, vr0, vi0, rotate);
    Radix4Regs(r1, r3, r5, r7, ur1, ui1, vr1, vi1, rotate);
    _mm256_storeu_pd(b, r0);
    _mm256_storeu_pd(b + 4, r1);
    _mm256_storeu_pd(b + 8, r2);
    _mm256_storeu_pd(b + 12, r3);
    _mm256_storeu_pd(b + 16, r4);
    _mm256_storeu_pd(b + 20, r5);
    _mm256_storeu_pd(b + 24, r6);
    _mm256_storeu_pd(b + 28, r7);
  }
}

bool HasAvx()
{
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

std::atomic<bool> g_plainOnly{false};

bool VectorPath()
{
#ifdef KORVANE_FFT_AVX
  return !g_plainOnly.load(std::memory_order_relaxed) && HasAvx();
#else
  return false;
#endif
}

void Radix4Pass(complex* x, int n, const complex* w1, const complex* w2, int h, double sign,
                bool vector)
{
#ifdef KORVANE_FFT_AVX
  // Blocks of two elements; h is even in every pass that comes here.
  if (vector && h % 2 == 0) {
    Radix4PassAvx(x, n, w1, w2, h, sign);
    return;
  }
#endif
  (void)vector;
  for (int i = 0; i < n; i += 4 * h) Radix4Plain(x + i, w1, w2, h, sign);
}

// Decimation in time on n = 2^bits contiguous elements, two radix-2 stages per pass (radix 4)
// so each pass over the data does twice the work. The forward 1/n scaling rides on the first
// pass, which touches every element anyway. The input comes in bit-reversed order.
void Butterflies(complex* x, int n, int bits, bool forward)
{
  const double scale = forward ? 1.0 / n : 1.0;
  if (n < 2) {
    if (n == 1) {
      x[0].re *= scale;
      x[0].im *= scale;
    }
    return;
  }
  const double sign = forward ? 1.0 : -1.0;  // the inverse uses the conjugate twiddles
  const bool vector = VectorPath();
  int h;
#ifdef KORVANE_FFT_AVX
  if (vector) {
    if (bits % 2 == 1) {
      if (n >= 8) {
        FirstRadix8Avx(x, n, scale, sign, Twiddles(n));
        h = 8;
      } else {
        FirstRadix2Avx(x, n, scale);
        h = 2;
      }
    } else if (n >= 16) {
      FirstRadix16Avx(x, n, scale, sign, Twiddles(n));
      h = 16;
    } else {
      FirstRadix4Avx(x, n, scale, sign);
      h = 4;
    }
  } else
#endif
  if (bits % 2 == 1) {
    // One radix-2 pass with unit twiddles leaves an even number of stages.
    for (int i = 0; i < n; i += 2) {
      const complex a = x[i], b = x[i + 1];
      x[i] = complex{scale * (a.re + b.re), scale * (a.im + b.im)};
      x[i + 1] = complex{scale * (a.re - b.re), scale * (a.im - b.im)};
    }
    h = 2;
  } else {
    // The first radix-4 pass: every twiddle is 1, and -i (or +i) times b3.
    for (int i = 0; i < n; i += 4) {
      const complex a0 = x[i], a1 = x[i + 1], a2 = x[i + 2], a3 = x[i + 3];
      const double b0r = a0.re + a1.re, b0i = a0.im + a1.im;
      const double b1r = a0.re - a1.re, b1i = a0.im - a1.im;
      const double b2r = a2.re + a3.re, b2i = a2.im + a3.im;
      const double b3r = a2.re - a3.re, b3i = a2.im - a3.im;
      // t = -i sign b3
      const double tr = sign * b3i, ti = -sign * b3r;
      x[i] = complex{scale * (b0r + b2r), scale * (b0i + b2i)};
      x[i + 2] = complex{scale * (b0r - b2r), scale * (b0i - b2i)};
      x[i + 1] = complex{scale * (b1r + tr), scale * (b1i + ti)};
      x[i + 3] = complex{scale * (b1r - tr), scale * (b1i - ti)};
    }
    h = 4;
  }
  const complex* w = Twiddles(n);
  // Stages with half-sizes h and 2h in one pass over blocks of 4h.
  for (; h < n; h *= 4) Radix4Pass(x, n, w + h, w + 2 * h, h, sign, vector);
}

void PowerOfTwo(complex* x, int n, int bits, bool forward)
{
  const std::vector<int>& swaps = Swaps(bits);
  for (size_t k = 0; k < swaps.size(); k += 2) std::swap(x[swaps[k]], x[swaps[k + 1]]);
  Butterflies(x, n, bits, forward);
}

// Bit-reversed index of every i < 2^bits.
const std::vector<int>& Reversal(int bits)
{
  thread_local std::vector<std::vector<int>> tables;
  if ((int)tables.size() <= bits) tables.resize(bits + 1);
  std::vector<int>& t = tables[bits];
  const int n = 1 << bits;
  if ((int)t.size() != n) {
    t.assign(n, 0);
    for (int i = 0; i < n; ++i) {
      int j = 0;
      for (int b = 0; b < bits; ++b)
        if (i & (1 << b)) j |= 1 << (bits - 1 - b);
      t[i] = j;
    }
  }
  return t;
}

bool IsZero(const complex* x, int n)
{
  for (int i = 0; i < n; ++i)
    if (x[i].re != 0.0 || x[i].im != 0.0) return false;
  return true;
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
  if (bits >= 0) {
    PowerOfTwo(x, n, bits, forward);
    return;
  }
  Direct(x, n, forward);
  if (forward) {
    const double scale = 1.0 / n;
    for (int i = 0; i < n; ++i) {
      x[i].re *= scale;
      x[i].im *= scale;
    }
  }
}

constexpr int kBlock = 16;
// From this size up a 2-D transform shares its passes out to the worker pool, in this many bands.
constexpr size_t kPooledCells = 256 * 256;
constexpr int kBands = 16;

// The forward or inverse transform of width (at most kBlock) columns, the listed ones or
// c0 .. c0 + width - 1.
void TransformColumnBlock(Matrix<complex>& m, int c0, const int* listed, int width, bool fwd)
{
  const int rows = m.rows, cols = m.cols;
  // Padding the stride keeps the sequences of a block off the same cache sets.
  const size_t stride = (size_t)rows + 4;
  std::vector<complex>& buffer = Cache().block;
  if (buffer.size() < kBlock * stride) buffer.resize(kBlock * stride);
  complex* b = buffer.data();
  // For a power-of-two height the gather puts each column in bit-reversed order, which saves
  // the permutation pass.
  const int bits = Log2(rows);
  const int* reversed = bits >= 0 ? Reversal(bits).data() : nullptr;
  // A run of neighbouring columns, the usual case, is read and written without the list.
  bool run = true;
  if (listed) {
    c0 = listed[0];
    for (int k = 1; k < width && run; ++k) run = listed[k] == c0 + k;
  }
  int columns[kBlock];
  for (int k = 0; k < width; ++k) columns[k] = run ? c0 + k : listed[k];
  for (int r = 0; r < rows; ++r) {
    const complex* row = m.data + (size_t)r * cols;
    const int to = reversed ? reversed[r] : r;
    if (run)
      for (int k = 0; k < width; ++k) b[k * stride + to] = row[c0 + k];
    else
      for (int k = 0; k < width; ++k) b[k * stride + to] = row[columns[k]];
  }
  for (int k = 0; k < width; ++k) {
    if (reversed)
      Butterflies(b + k * stride, rows, bits, fwd);
    else
      Transform(b + k * stride, rows, fwd);
  }
  for (int r = 0; r < rows; ++r) {
    complex* row = m.data + (size_t)r * cols;
    if (run)
      for (int k = 0; k < width; ++k) row[c0 + k] = b[k * stride + r];
    else
      for (int k = 0; k < width; ++k) row[columns[k]] = b[k * stride + r];
  }
}

}  // namespace

const int* BitReversal(int n)
{
  const int bits = Log2(n);
  return bits >= 0 ? Reversal(bits).data() : nullptr;
}

void FFTOfBitReversed(complex* x, int n, int forward)
{
  const int bits = Log2(n);
  if (x && bits >= 0) Butterflies(x, n, bits, forward != 0);
}

void FFTColumns(Matrix<complex>& m, const int* columns, int count, int forward)
{
  if (m.rows <= 0 || m.cols <= 0 || !m.data) return;
  for (int k = 0; k < count; ++k)
    if (columns[k] < 0 || columns[k] >= m.cols) return;
  for (int k = 0; k < count; k += kBlock)
    TransformColumnBlock(m, 0, columns + k, std::min(kBlock, count - k), forward != 0);
}

bool UseFftVectorPath(bool use) { return !g_plainOnly.exchange(!use); }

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
  // Rows, and blocks of columns, are independent: a large transform spreads them over the
  // worker pool in bands. Each is computed as on one thread, so the results are the same.
  const int bands = (size_t)rows * cols >= kPooledCells ? kBands : 1;
  // A zero row transforms to zeros: pupil fields leave many rows empty.
  ParallelFor(bands, [&](int band) {
    for (int r = rows * band / bands; r < rows * (band + 1) / bands; ++r) {
      complex* row = m.data + (size_t)r * cols;
      if (!IsZero(row, cols)) Transform(row, cols, fwd);
    }
  });
  if (rows == 1) return;

  // Columns in blocks: a block of columns is gathered into contiguous sequences, so each
  // transform runs in cache and every row is read and written in whole cache lines.
  const int blocks = (cols + kBlock - 1) / kBlock;
  ParallelFor(bands, [&](int band) {
    for (int b = blocks * band / bands; b < blocks * (band + 1) / bands; ++b)
      TransformColumnBlock(m, b * kBlock, nullptr, std::min(kBlock, cols - b * kBlock), fwd);
  });
}
