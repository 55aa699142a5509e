#include "exam/Psf.h"

#include "exam/ZernikeHeights.h"
#include "exam/ZernikeSurface.h"
#include "foundation/FFT.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "platform/base/Assert.h"

#include <cfloat>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <vector>
#include <utility>

const double g_MicronsPerArcmin = std::tan(M_PI / (180.0 * 60.0)) * 16600.0;
const double g_ArcminPerMicron = 1.0 / g_MicronsPerArcmin;

namespace {

const double kPupilGridWidth = 8000.0;  // µm, whatever the grid size
const double kWavelength = 0.555;       // µm
const double kApodisation = 0.12;       // per mm²
const int kFirstGrid = 128;
const int kLargestGrid = 1024;

void SetScales(CPsf& out)
{
  out.m_pixelSize = PSF_PIXEL_SIZE;
  out.m_pixelsPerMicron = 1.0 / PSF_PIXEL_SIZE;
  out.m_pixelAngle = PSF_PIXEL_SIZE * g_ArcminPerMicron;
  out.m_pixelsPerArcmin = 1.0 / out.m_pixelAngle;
}

// The surface as a Zernike surface when it is one exactly (a derived class could evaluate
// differently), else nullptr.
const CZernikeSurface* AsZernike(const CSurface& surface)
{
  return typeid(surface) == typeid(CZernikeSurface) ? static_cast<const CZernikeSurface*>(&surface)
                                                    : nullptr;
}

// A summary screen asks for the PSF, the MTF and the letter image of one eye, and each starts
// from the same PSF on the same grid: the last few are kept, keyed by the wavefront's values.
struct KeptPsf {
  double radius = 0.0;
  double c[ZERNIKE_TERMS] = {};
  int n = 0;
  CPsf psf;

  bool Matches(const CZernikeSurface& s, int grid) const
  {
    if (n != grid || radius != s.m_r) return false;
    for (int j = 0; j < ZERNIKE_TERMS; ++j)
      if (c[j] != s.m_c[j]) return false;
    return true;
  }
};

std::mutex s_keptMutex;
std::deque<KeptPsf> s_kept;
constexpr size_t kKeptPsfs = 4;
constexpr int kLargestKeptGrid = 512;  // 2 MB an image

// The kept PSF's values into out, those that ComputePsfOnGrid sets and no others.
bool TakeKeptPsf(const CZernikeSurface& s, int n, CPsf& out)
{
  std::lock_guard<std::mutex> lock(s_keptMutex);
  for (const KeptPsf& k : s_kept)
    if (k.Matches(s, n)) {
      out.m_image = k.psf.m_image;
      out.m_peakColumn = k.psf.m_peakColumn;
      out.m_peakRow = k.psf.m_peakRow;
      out.m_centroidColumn = k.psf.m_centroidColumn;
      out.m_centroidRow = k.psf.m_centroidRow;
      out.m_peakValue = k.psf.m_peakValue;
      return out.m_image.rows == n;
    }
  return false;
}

void KeepPsf(const CZernikeSurface& s, int n, const CPsf& psf)
{
  KeptPsf k;
  k.radius = s.m_r;
  for (int j = 0; j < ZERNIKE_TERMS; ++j) k.c[j] = s.m_c[j];
  k.n = n;
  k.psf = psf;
  std::lock_guard<std::mutex> lock(s_keptMutex);
  for (const KeptPsf& kept : s_kept)
    if (kept.Matches(s, n)) return;
  if (s_kept.size() >= kKeptPsfs) s_kept.pop_front();
  s_kept.push_back(std::move(k));
}

// The peak of the aberration-free PSF, the Strehl ratio's denominator, depends on the pupil
// radius and the grid alone; exams of one pupil size share it instead of each transforming it.
double AberrationFreePeak(double radius, int n)
{
  struct Entry {
    double radius;
    int n;
    double peak;
  };
  static std::mutex mutex;
  static std::vector<Entry> known;
  constexpr size_t kKept = 16;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& e : known)
      if (e.radius == radius && e.n == n) return e.peak;
  }
  CZernikeSurface reference;
  reference.m_r = radius;
  CPsf perfect;
  ComputePsfOnGrid(reference, perfect, n);
  std::lock_guard<std::mutex> lock(mutex);
  if (known.size() >= kKept) known.erase(known.begin());
  known.push_back(Entry{radius, n, perfect.m_peakValue});
  return perfect.m_peakValue;
}

}  // namespace

void ForgetKeptPsfs()
{
  std::lock_guard<std::mutex> lock(s_keptMutex);
  s_kept.clear();
}

void SwapQuadrants(Matrix<double>& image)
{
  const int h = image.rows / 2;
  if (!ASSERT_CHECK(image.rows == image.cols && image.rows % 2 == 0)) return;
  const int n = image.cols;
  double* d = image.data;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < h; ++j) {
      std::swap(d[(size_t)i * n + j], d[(size_t)(i + h) * n + j + h]);
      std::swap(d[(size_t)i * n + j + h], d[(size_t)(i + h) * n + j]);
    }
}

int ReachesBorder(const Matrix<double>& image)
{
  const int n = image.rows;
  if (n <= 0 || image.cols != n) return 0;
  for (int b = 0; b < n; ++b)
    if (image(b, 0) >= 0.01 || image(b, n - 1) >= 0.01 || image(0, b) >= 0.01 ||
        image(n - 1, b) >= 0.01)
      return 1;
  return 0;
}

void FillPupilField(const CSurface& surface, double step, Matrix<complex>& field)
{
  const int n = field.rows, h = n / 2;
  // Eye wavefronts are Zernike surfaces: their heights come without the derivatives.
  const CZernikeSurface* zernike = AsZernike(surface);
  std::optional<CZernikeHeights> heights;
  if (zernike) heights.emplace(*zernike);
  // Rows are independent: bands of them on the pool.
  constexpr int kBands = 16;
  ParallelFor(kBands, [&](int band) {
    for (int i = n * band / kBands; i < n * (band + 1) / kBands; ++i) {
      const double y = (i - h) * step;
      for (int j = 0; j < field.cols; ++j) {
        const double x = (j - h) * step;
        const double r = Hypot(y, x);
        if (r > surface.m_r) continue;
        double w = 0.0;
        // A surface without a disc (radius 0) has no height even at its centre: no light.
        const int inside = heights ? heights->Height(r, PolarAngle(y, x), w)
                                   : surface.Evaluate(r, PolarAngle(y, x), &w, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        if (!inside) continue;
        const double phase = w * 2.0 * M_PI / kWavelength;
        const double rho = r * 0.001;
        const double a = std::exp(-kApodisation * rho * rho);
        field.data[(size_t)i * field.cols + j] = complex{a * std::cos(phase), -a * std::sin(phase)};
      }
    }
  });
}

void ComputePsfOnGrid(const CSurface& surface, CPsf& out, int n)
{
  SetScales(out);
  if (!ASSERT_CHECK(n >= 2 && n % 2 == 0)) return;
  const CZernikeSurface* zernike = AsZernike(surface);
  if (zernike && TakeKeptPsf(*zernike, n, out)) return;
  Matrix<complex> field;
  if (!out.m_image.Create(n, n) || !field.Create(n, n)) return;
  FillPupilField(surface, kPupilGridWidth / n, field);
  FFT2D(field, 1);
  double* image = out.m_image.data;
  for (size_t k = 0; k < (size_t)n * n; ++k)
    image[k] = field.data[k].re * field.data[k].re + field.data[k].im * field.data[k].im;
  field.Clear();
  SwapQuadrants(out.m_image);

  double peak = -DBL_MAX, s = 0.0, sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double p = image[(size_t)i * n + j];
      if (p > peak) {
        peak = p;
        out.m_peakColumn = j;
        out.m_peakRow = i;
      }
      s += p;
      sx += j * p;
      sy += i * p;
    }
  out.m_peakValue = peak;
  if (s > 0.0) {
    out.m_centroidColumn = RoundToInt(sx / s);
    out.m_centroidRow = RoundToInt(sy / s);
  } else {
    out.m_centroidColumn = out.m_centroidRow = n / 2;
  }
  if (peak != 0.0)
    for (size_t k = 0; k < (size_t)n * n; ++k) image[k] /= peak;
  if (zernike && n <= kLargestKeptGrid) KeepPsf(*zernike, n, out);
}

void ComputePsf(const CSurface& surface, CPsf& out, int centreOnCentroid)
{
  int n = kFirstGrid;
  ComputePsfOnGrid(surface, out, n);
  // A spread PSF wraps round the grid; a finer pupil sampling widens the field until it fits.
  while (ReachesBorder(out.m_image) && n < kLargestGrid) {
    n *= 2;
    ComputePsfOnGrid(surface, out, n);
  }

  const double perfectPeak = AberrationFreePeak(surface.m_r, n);
  out.m_strehl = perfectPeak != 0.0 ? out.m_peakValue / perfectPeak : 0.0;

  out.m_centreColumn = centreOnCentroid ? out.m_centroidColumn : out.m_peakColumn;
  out.m_centreRow = centreOnCentroid ? out.m_centroidRow : out.m_peakRow;

  double* ee = out.m_encircledEnergy;
  for (int k = 0; k <= 100; ++k) ee[k] = 0.0;
  const int size = out.m_image.rows;
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) {
      const double d = Hypot((i - out.m_centreRow) * out.m_pixelAngle,
                             (j - out.m_centreColumn) * out.m_pixelAngle);
      int k = (int)d;
      if (d - k > 1e-6) ++k;
      if (k > 100) k = 100;
      ee[k] += out.m_image.data[(size_t)i * size + j];
    }
  for (int k = 1; k <= 100; ++k) ee[k] += ee[k - 1];
  if (ee[100] != 0.0) {
    const double scale = 100.0 / ee[100];
    for (int k = 0; k <= 100; ++k) ee[k] *= scale;
  }
  for (int k = 1; k <= 100; ++k)
    if (ee[k - 1] < 50.0 && ee[k] >= 50.0) {
      out.m_r50 = k;
      break;
    }
}
