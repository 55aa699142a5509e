#include "exam/VisualStrehl.h"

#include "exam/Psf.h"
#include "exam/ZernikeHeights.h"

#include "foundation/FFT.h"
#include "foundation/Helpers.h"
#include "foundation/MatrixAlgebra.h"
#include "foundation/WorkerPool.h"
#include "platform/base/Assert.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <mutex>
#include <vector>

namespace {

const double kWavelength = 0.555;  // µm
const double kApodisation = 0.12;  // per mm²
const double kLargestFrequency = 60.0;
// 0.555 µm x 60 x 180 / pi: converts a pupil width over the wavelength to cycles per degree.
const double kFrequencyScale = 1907.9494577856415;
const int kCsfDegree = 5;

// Spatial frequency (cycles per degree) and log10 contrast sensitivity.
const double kCsfTable[][2] = {
    {3.9355, 2.1999},  {4.9677, 2.2476},  {6.0, 2.2988},     {6.9677, 2.3261},  {8.0, 2.3431},
    {8.9677, 2.3431},  {10.0, 2.3261},    {10.9032, 2.309},  {12.0, 2.2885},    {12.9677, 2.2544},
    {14.9677, 2.2101}, {16.0, 2.1658},    {16.9677, 2.1282}, {18.0, 2.0907},    {18.9677, 2.0566},
    {20.0, 2.0123},    {20.9677, 1.9645}, {22.0, 1.9304},    {22.9677, 1.8929}, {24.0, 1.8588},
    {24.9677, 1.8213}, {26.0, 1.7769},    {28.0, 1.7428},    {28.9677, 1.6951}, {30.0, 1.661},
    {30.9677, 1.6269}, {31.9355, 1.5859}, {32.9677, 1.5518}, {34.0, 1.5075},    {34.9677, 1.4598},
    {36.0, 1.4291},    {36.9677, 1.3915}, {38.0, 1.3472},    {40.0, 1.2995},    {40.9677, 1.2551},
    {42.0, 1.2074},    {42.9677, 1.163},  {44.0, 1.1187},    {44.9677, 1.0744}, {46.0, 1.0095},
    {46.9677, 0.9652}, {48.0, 0.9106},    {48.9677, 0.8492}, {50.0, 0.7947},    {50.9677, 0.7231},
    {52.9032, 0.6685}, {53.9355, 0.5969}, {54.9677, 0.5423}, {56.0, 0.4707},    {56.9032, 0.399},
    {57.9355, 0.3445}, {58.9677, 0.266},  {60.0, 0.1842},
};
const int kCsfTableSize = sizeof(kCsfTable) / sizeof(kCsfTable[0]);
static_assert(kCsfTableSize == 53);

// The polynomial of log10 sensitivity over frequency, fitted once per run.
Matrix<double> s_csfPolynomial;
std::once_flag s_csfFitted;

void FitCsfPolynomial()
{
  Matrix<double> design, values;
  if (!design.Create(kCsfTableSize, kCsfDegree + 1) || !values.Create(kCsfTableSize, 1)) return;
  for (int k = 0; k < kCsfTableSize; ++k) {
    double power = 1.0;
    for (int p = 0; p <= kCsfDegree; ++p) {
      design(k, p) = power;
      power *= kCsfTable[k][0];
    }
    values(k, 0) = kCsfTable[k][1];
  }
  VERIFY(SolveLeastSquares(design, s_csfPolynomial, values));
}

double LogSensitivity(double f)
{
  double sum = 0.0, power = 1.0;
  for (int p = 0; p <= kCsfDegree && p < s_csfPolynomial.rows; ++p) {
    sum += s_csfPolynomial.data[p] * power;
    power *= f;
  }
  return sum;
}

double CsfStep(double radius)
{
  return radius * 4.0 / kFrequencyScale * 60.0 / OTF_GRID;
}

// Σ |Re OTF| x CSF over the grid.
double WeightedOtf(const CSurface& surface, const Matrix<double>& csf)
{
  Matrix<complex> otf;
  ComputeOtf(surface, otf);
  const size_t count = (size_t)OTF_GRID * OTF_GRID;
  if (otf.GetCount() != (int)count || csf.GetCount() != (int)count) return 0.0;
  double sum = 0.0;
  for (size_t k = 0; k < count; ++k) sum += std::fabs(otf.data[k].re) * csf.data[k];
  return sum;
}

double Ratio(double numerator, double denominator)
{
  return denominator == 0.0 ? 1.0 : numerator / denominator;
}

// The aberration-free denominator and the weights, which depend on the pupil radius only.
struct Reference {
  Matrix<double> csf;
  double weighted = 0.0;
  explicit Reference(double radius)
  {
    BuildCsfMatrix(csf, CsfStep(radius));
    CZernikeSurface perfect;
    perfect.m_r = radius;
    weighted = WeightedOtf(perfect, csf);
  }
};

// The through-focus curve is 25 visual Strehl ratios of one pupil that differ only in defocus,
// the work a summary screen waits for when it opens. It takes the same steps as
// ComputeVisualStrehl, arranged so that the work shared by the 25 is done once: the pupil
// heights of the higher orders, the contrast-sensitivity grid and the reference; the second
// transform of two real PSFs is one complex transform; and transforms skip the columns that
// hold only zeros on the way in, or that the sensitivity grid ignores on the way out.

// One pupil sample: its cell in the pupil's columns, its apodised amplitude and its phase
// factor e^(-i phi), turned by the defocus step from one point of the curve to the next.
struct PupilSample {
  int cell;
  double amplitude;
  complex value;  // e^(-i phi) at the current defocus
  complex step;   // e^(-i dphi) for one 0.25 D step
};

// One defocus step for every sample of from, into to (which may be from itself).
void RotateAll(const PupilSample* from, PupilSample* to, size_t count, double sign)
{
#if defined(__SSE2__)
  // Both parts in one register: v step.re + (-(v.im im), v.re im), the products and sums of
  // the plain loop below, so the values are the same bit for bit.
  const __m128d s = _mm_set1_pd(sign), flip = _mm_set_pd(1.0, -1.0);
  for (size_t k = 0; k < count; ++k) {
    const __m128d v = _mm_loadu_pd(&from[k].value.re), by = _mm_loadu_pd(&from[k].step.re);
    const __m128d im = _mm_mul_pd(s, _mm_unpackhi_pd(by, by));
    const __m128d a = _mm_mul_pd(v, _mm_unpacklo_pd(by, by));
    const __m128d b = _mm_mul_pd(flip, _mm_mul_pd(_mm_shuffle_pd(v, v, 1), im));
    if (to != from) to[k] = from[k];
    _mm_storeu_pd(&to[k].value.re, _mm_add_pd(a, b));
  }
#else
  for (size_t k = 0; k < count; ++k) {
    const complex v = from[k].value, by = from[k].step;
    const double im = sign * by.im;
    if (to != from) to[k] = from[k];
    to[k].value = complex{v.re * by.re - v.im * im, v.re * im + v.im * by.re};
  }
#endif
}

// The pupil's columns, each a sequence of its own in bit-reversed row order, so that the column
// transforms run where the samples were put and need no gather; the stride is padded so that
// reading one row across the columns does not land every column on the same cache set.
struct PupilColumns {
  int first = 0;  // grid column of the first
  int count = 0;
  size_t stride = 0;
  std::vector<complex> store;
};

// The PSF of the pupil samples, |forward 2-D transform|², row by row: each row is gathered from
// the transformed columns and transformed while in cache, and handed to rowDone(r, row) in
// natural order.
template <typename RowDone>
void PupilPsf(const std::vector<PupilSample>& samples, PupilColumns& columns, bool aberrationFree,
              int n, RowDone rowDone)
{
  const int* reversed = BitReversal(n);
  std::fill(columns.store.begin(), columns.store.end(), complex{});
  complex* column = columns.store.data();
  for (const PupilSample& p : samples)
    column[p.cell] = aberrationFree
        ? complex{p.amplitude, 0.0}
        : complex{p.amplitude * p.value.re, p.amplitude * p.value.im};
  for (int k = 0; k < columns.count; ++k) FFTOfBitReversed(column + k * columns.stride, n, 1);

  thread_local std::vector<complex> rowStore;
  rowStore.resize(n);
  complex* row = rowStore.data();
  const int first = columns.first, last = columns.first + columns.count;
  for (int r = 0; r < n; ++r) {
    // The grid's other columns hold no light.
    for (int c = 0; c < first; ++c) row[reversed[c]] = complex{};
    for (int c = last; c < n; ++c) row[reversed[c]] = complex{};
    for (int k = 0; k < columns.count; ++k) row[reversed[first + k]] = column[k * columns.stride + r];
    FFTOfBitReversed(row, n, 1);
    rowDone(r, row);
  }
}

void ThroughFocus(const CZernikeSurface& higherOrder, Matrix<double>& ratio)
{
  const int n = OTF_GRID, h = OTF_GRID / 2;
  const double radius = higherOrder.m_r;
  Matrix<double> csf;
  BuildCsfMatrix(csf, CsfStep(radius));
  if (csf.rows != n) return;

  // The pupil once: cells, amplitudes, higher-order phase and the phase of one defocus step,
  // c4 = -R 1e-6 D 0.25 in stored form with W = R c4 (2 rho^2 - 1).
  const double step = 4.0 * radius / n;
  const double c4Step = -radius * 1e-6 * 0.25 * 0.25;
  const CZernikeHeights heights(higherOrder);
  // Bands of grid columns in parallel, joined in column order, so that the samples are put into
  // the pupil's columns one column at a time.
  constexpr int kBands = 32;
  std::vector<PupilSample> bandSamples[kBands];
  int bandFirst[kBands], bandLast[kBands];
  ParallelFor(kBands, [&](int band) {
    std::vector<PupilSample>& out = bandSamples[band];
    int first = n, last = -1;
    for (int i = n * band / kBands; i < n * (band + 1) / kBands; ++i) {
      const double x = (i - h) * step;
      for (int c = 0; c < n; ++c) {
        const double y = (c - h) * step;
        const double r = Hypot(y, x);
        if (r > radius) continue;
        double w = 0.0;
        if (!heights.Height(r, PolarAngle(y, x), w)) continue;
        const double phase = w * 2.0 * M_PI / kWavelength;
        const double rho = r / radius;
        const double dPhase =
            radius * c4Step * (2.0 * rho * rho - 1.0) * 2.0 * M_PI / kWavelength;
        const double mm = r * 0.001;
        out.push_back(PupilSample{c * n + i, std::exp(-kApodisation * mm * mm),
                                  complex{std::cos(phase), -std::sin(phase)},
                                  complex{std::cos(dPhase), -std::sin(dPhase)}});
        first = std::min(first, i);
        last = std::max(last, i);
      }
    }
    bandFirst[band] = first;
    bandLast[band] = last;
  });
  std::vector<PupilSample> exact;
  int firstColumn = n, lastColumn = -1;
  size_t total = 0;
  for (const auto& b : bandSamples) total += b.size();
  exact.reserve(total);
  for (int band = 0; band < kBands; ++band) {
    exact.insert(exact.end(), bandSamples[band].begin(), bandSamples[band].end());
    firstColumn = std::min(firstColumn, bandFirst[band]);
    lastColumn = std::max(lastColumn, bandLast[band]);
  }
  // Cells in the pupil's columns: column by column, rows in bit-reversed order.
  PupilColumns shape;
  shape.first = lastColumn >= firstColumn ? firstColumn : 0;
  shape.count = lastColumn >= firstColumn ? lastColumn - firstColumn + 1 : 0;
  shape.stride = (size_t)n + 4;
  {
    const int* reversed = BitReversal(n);
    for (PupilSample& p : exact)
      p.cell = (int)((p.cell % n - shape.first) * shape.stride + reversed[p.cell / n]);
  }

  std::vector<int> csfColumns;
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < n; ++a)
      if (csf(a, b) != 0.0) {
        csfColumns.push_back(b);
        break;
      }
  // The grid is symmetric, so column -b is weighed with column b: mirror[m] is its place.
  const int kept = (int)csfColumns.size();
  std::vector<int> mirror(kept, 0), everyKept(kept);
  for (int m = 0; m < kept; ++m) {
    everyKept[m] = m;
    const int wanted = (n - csfColumns[m]) % n;
    const auto at = std::lower_bound(csfColumns.begin(), csfColumns.end(), wanted);
    mirror[m] = at != csfColumns.end() && *at == wanted ? (int)(at - csfColumns.begin()) : m;
  }

  // Jobs: the aberration-free reference, then D = 0 and the points above it, then those below;
  // two real PSFs share the second transform, so jobs go in pairs, one pair to a worker.
  // Each point's phase factors are the exact ones at D = 0 turned one defocus step at a time,
  // the same steps in the same order whichever worker takes the point.
  int order[THROUGH_FOCUS_POINTS + 1];
  int jobs = 0;
  order[jobs++] = -1;
  for (int i = 12; i < THROUGH_FOCUS_POINTS; ++i) order[jobs++] = i;
  for (int i = 11; i >= 0; --i) order[jobs++] = i;

  double weighted[THROUGH_FOCUS_POINTS + 1] = {};
  // The reference and the 25 points make whole pairs.
  static_assert((THROUGH_FOCUS_POINTS + 1) % 2 == 0);
  // The pairs furthest from D = 0 take the most defocus steps; they are taken first, so the
  // pool's last round is its lightest. The pairs themselves stay as they are.
  const int pairs = jobs / 2;
  int byWork[(THROUGH_FOCUS_POINTS + 2) / 2];
  for (int p = 0; p < pairs; ++p) byWork[p] = p;
  auto steps = [&](int p) {
    int most = 0;
    for (int k = 2 * p; k < 2 * p + 2; ++k)
      if (order[k] >= 0) most = std::max(most, std::abs(order[k] - 12));
    return most;
  };
  std::stable_sort(byWork, byWork + pairs, [&](int a, int b) { return steps(a) > steps(b); });

  ParallelFor(pairs, [&](int taken) {
    const int pairIndex = byWork[taken];
    // The buffers are kept per thread: fresh blocks of megabytes cost more in page faults than
    // the transforms that fill them.
    thread_local PupilColumns columns;
    thread_local std::vector<double> firstPsf;
    thread_local std::vector<complex> pairRowStore, otfStore;
    thread_local std::vector<PupilSample> samples;
    columns.first = shape.first;
    columns.count = shape.count;
    columns.stride = shape.stride;
    columns.store.resize(shape.stride * shape.count);
    firstPsf.resize((size_t)n * n);
    pairRowStore.resize(n);
    otfStore.resize((size_t)n * kept);
    Matrix<complex> otf;
    otf.Attach(n, kept, otfStore.data());
    int current = -1000;
    auto setPoint = [&](int point) {
      // From D = 0 afresh, unless the point lies further out on the same side; the first step
      // from D = 0 copies and turns in one pass.
      bool afresh = current == -1000 || std::abs(point - 12) < std::abs(current - 12) ||
                    (point - 12) * (current - 12) < 0;
      if (afresh) {
        samples.resize(exact.size());
        current = 12;
        if (point == 12) std::copy(exact.begin(), exact.end(), samples.begin());
      }
      while (current != point) {
        const double sign = point > current ? 1.0 : -1.0;
        RotateAll(afresh ? exact.data() : samples.data(), samples.data(), samples.size(), sign);
        afresh = false;
        current += point > current ? 1 : -1;
      }
    };
    const int job = 2 * pairIndex;
    // Z = A + iB of two real PSFs, its rows transformed as the second PSF's rows come and only
    // the columns that the sensitivity grid weighs kept, then those columns transformed.
    const int* reversed = BitReversal(n);
    complex* pairRow = pairRowStore.data();
    auto keepPairRow = [&](int r) {
      FFTOfBitReversed(pairRow, n, 1);
      complex* out = otf.data + (size_t)r * kept;
      for (int m = 0; m < kept; ++m) out[m] = pairRow[csfColumns[m]];
    };
    for (int half = 0; half < 2; ++half) {
      const int point = order[job + half];
      if (point >= 0) setPoint(point);
      const std::vector<PupilSample>& pupil = point >= 0 ? samples : exact;
      if (half == 0)
        PupilPsf(pupil, columns, point < 0, n, [&](int r, const complex* row) {
          double* out = firstPsf.data() + (size_t)r * n;
          for (int k = 0; k < n; ++k) out[k] = row[k].re * row[k].re + row[k].im * row[k].im;
        });
      else
        PupilPsf(pupil, columns, point < 0, n, [&](int r, const complex* row) {
          const double* a = firstPsf.data() + (size_t)r * n;
          for (int k = 0; k < n; ++k)
            pairRow[reversed[k]] = complex{a[k], row[k].re * row[k].re + row[k].im * row[k].im};
          keepPairRow(r);
        });
    }
    FFTColumns(otf, everyKept.data(), kept, 1);
    // Re OTF_A(k) = (Re Z(k) + Re Z(-k)) / 2 and Re OTF_B(k) = (Im Z(k) + Im Z(-k)) / 2.
    double sumA = 0.0, sumB = 0.0;
    for (int a = 0; a < n; ++a)
      for (int m = 0; m < kept; ++m) {
        const double weight = csf.data[(size_t)a * n + csfColumns[m]];
        if (weight == 0.0) continue;
        const complex& z = otf.data[(size_t)a * kept + m];
        const complex& zm = otf.data[(size_t)((n - a) % n) * kept + mirror[m]];
        sumA += std::fabs(0.5 * (z.re + zm.re)) * weight;
        sumB += std::fabs(0.5 * (z.im + zm.im)) * weight;
      }
    weighted[order[job] + 1] = sumA;
    weighted[order[job + 1] + 1] = sumB;
  });
  for (int i = 0; i < THROUGH_FOCUS_POINTS; ++i) ratio[i] = Ratio(weighted[i + 1], weighted[0]);
}

}  // namespace

void BuildCsfMatrix(Matrix<double>& out, double step)
{
  std::call_once(s_csfFitted, FitCsfPolynomial);
  const int n = OTF_GRID, h = OTF_GRID / 2;
  if (!out.Create(n, n)) return;
  std::fill(out.data, out.data + (size_t)n * n, 0.0);
  for (int a = 0; a < h; ++a)
    for (int b = 0; b < h; ++b) {
      const double f = Hypot(a, b) * step;
      // f only grows along the row.
      if (f > kLargestFrequency) break;
      const double v = std::pow(10.0, LogSensitivity(f));
      out(a, b) = v;
      if (a > 0) out(n - a, b) = v;
      if (b > 0) out(a, n - b) = v;
      if (a > 0 && b > 0) out(n - a, n - b) = v;
    }
}

void ComputeOtf(const CSurface& surface, Matrix<complex>& out)
{
  const int n = OTF_GRID;
  if (!out.Create(n, n)) return;
  FillPupilField(surface, 4.0 * surface.m_r / n, out);
  FFT2D(out, 1);
  for (size_t k = 0; k < (size_t)n * n; ++k) {
    complex& e = out.data[k];
    e = complex{e.re * e.re + e.im * e.im, 0.0};
  }
  FFT2D(out, 1);
}

double ComputeVisualStrehl(const CSurface& surface)
{
  const Reference reference(surface.m_r);
  return Ratio(WeightedOtf(surface, reference.csf), reference.weighted);
}

void ComputeThroughFocusVisualStrehl(const CZernikeSurface& surface, Matrix<double>& defocus,
                                     Matrix<double>& ratio)
{
  CZernikeSurface higherOrder(surface);
  for (int j = 0; j <= 5; ++j) higherOrder.m_c[j] = 0.0;
  if (!defocus.Create(THROUGH_FOCUS_POINTS, 1) || !ratio.Create(THROUGH_FOCUS_POINTS, 1)) return;
  for (int i = 0; i < THROUGH_FOCUS_POINTS; ++i) {
    defocus[i] = (i - 12) * 0.25;
    ratio[i] = 0.0;
  }
  ThroughFocus(higherOrder, ratio);
}
