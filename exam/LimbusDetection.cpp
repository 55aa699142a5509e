// Limbus, the border of the dark iris and the bright sclera, as a circle valid on the two
// horizontal sectors (the lids hide it above and below); and the local contrast stretch run on
// a copy of the picture before the search.
#include "exam/EyeImage.h"

#include "exam/RedPixels.h"
#include "foundation/AvxClones.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kFineDirections = 3600;  // 0.1 degree apart
// Blocks of directions handed to the worker pool; divides both searches' direction counts.
constexpr int kDirectionBlocks = 36;
constexpr double kMissing = 1e9;       // a sample outside the picture
constexpr double kWhite = 255.0;       // the camera's clip
constexpr int kShoulder = 4;           // samples beside a white one within the band's blur
constexpr int kSmoothHalf = 25;        // samples each side of the smoothing window

// The meridians of the two horizontal sectors, 160 … 200 and 340 … 20, as k (mod 360).
constexpr int kLeftFrom = 160, kLeftTo = 200, kRightFrom = -20, kRightTo = 20;
constexpr int kSectorMeridians = 82;

int Mod360(int k) { return ((k % 360) + 360) % 360; }

constexpr int kMaxSamples = 301;  // the longest profile, the full search's

// Four windows to a vector, kVectors vectors side by side, while whole blocks fit in n; returns
// the first t left. Written with vectors because the compiler, left to itself, shuffles the taps
// through registers instead of loading them.
using Lanes = double __attribute__((vector_size(32)));
template <int kVectors>
[[gnu::always_inline]] inline int SumWindowBlocks(const double* values, int t, int n, double* sums)
{
  constexpr int kBlock = 4 * kVectors;
  for (; t + kBlock <= n; t += kBlock) {
    Lanes block[kVectors] = {};
    for (int d = -kSmoothHalf; d <= kSmoothHalf; ++d) {
      const double weight = kSmoothHalf + 1 - std::abs(d);
      const Lanes w = {weight, weight, weight, weight};
      const double* tap = values + kSmoothHalf + t + d;
#pragma GCC unroll 8
      for (int v = 0; v < kVectors; ++v) {
        Lanes x;
        std::memcpy(&x, tap + 4 * v, sizeof x);
        block[v] += w * x;
      }
    }
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) std::memcpy(sums + t + 4 * v, &block[v], sizeof block[v]);
  }
  return t;
}

// Sums of the smoothing windows of centres kSmoothHalf + t, t = 0 … n − 1, over values[]; each
// window adds its taps in the order d = −25 … 25, as a sum of its own would. The windows are
// summed side by side, a block at a time, so that the sums do not wait on each other; an AVX
// copy runs where the processor has it, with the same products and sums (no fused
// multiply-add) four lanes wide.
KORVANE_AVX_CLONES void WindowSums(const double* values, int n,
                                                                   double* sums)
{
  int t = SumWindowBlocks<4>(values, 0, n, sums);
  t = SumWindowBlocks<1>(values, t, n, sums);
  for (; t < n; ++t) {
    double sum = 0.0;
    for (int d = -kSmoothHalf; d <= kSmoothHalf; ++d)
      sum += (kSmoothHalf + 1 - std::abs(d)) * values[kSmoothHalf + t + d];
    sums[t] = sum;
  }
}

// Index of the largest rise between neighbouring smoothed samples of one direction. samples
// holds count (≤ kMaxSamples) values at a 10 µm step, kMissing where the point left the picture.
// Returns 0 when no pair of smoothed values exists, else l in kSmoothHalf … count − kSmoothHalf − 2.
int LargestRise(const double* samples, int count)
{
  const int last = count - 1 - kSmoothHalf;
  if (!ASSERT_CHECK(count <= kMaxSamples) || last < kSmoothHalf) return 0;
  const int n = last - kSmoothHalf + 1;
  // A missing sample takes part as value 0 and weight 0: it adds +0.0, which leaves a sum as it
  // was (a sum that starts at +0.0 never becomes −0.0), so the sums are those of the present
  // samples alone.
  double values[kMaxSamples];
  int presentBefore[kMaxSamples + 1], momentBefore[kMaxSamples + 1];  // running counts
  presentBefore[0] = momentBefore[0] = 0;
  for (int k = 0; k < count; ++k) {
    const bool here = samples[k] != kMissing;
    values[k] = here ? samples[k] : 0.0;
    presentBefore[k + 1] = presentBefore[k] + (here ? 1 : 0);
    momentBefore[k + 1] = momentBefore[k] + (here ? k : 0);
  }
  double sums[kMaxSamples], weights[kMaxSamples];
  WindowSums(values, n, sums);
  // The weight sums are small integers, exact whichever way they are added: taken from the
  // running counts, weight kSmoothHalf + 1 − u + k on u − kSmoothHalf … u and
  // kSmoothHalf + 1 + u − k on u + 1 … u + kSmoothHalf.
  for (int t = 0; t < n; ++t) {
    const int u = t + kSmoothHalf, lo = u - kSmoothHalf, hi = u + kSmoothHalf;
    const int rise = kSmoothHalf + 1 - u, fall = kSmoothHalf + 1 + u;
    weights[t] = rise * (presentBefore[u + 1] - presentBefore[lo]) +
                 (momentBefore[u + 1] - momentBefore[lo]) +
                 fall * (presentBefore[hi + 1] - presentBefore[u + 1]) -
                 (momentBefore[hi + 1] - momentBefore[u + 1]);
  }
  double smoothed[kMaxSamples];
  for (int t = 0; t < n; ++t) smoothed[t] = weights[t] > 0.0 ? sums[t] / weights[t] : kMissing;
  double best = -1000000.0;
  int at = 0;
  for (int t = 0; t + 1 < n; ++t) {
    if (smoothed[t] == kMissing || smoothed[t + 1] == kMissing) continue;
    const double rise = smoothed[t + 1] - smoothed[t];
    if (rise > best) {
      best = rise;
      at = t + kSmoothHalf;
    }
  }
  return at;
}

// Red samples at r = first + 10k µm, k = 0 … count − 1, along the direction (c, s) from (x, y);
// kMissing where the point leaves the picture. The points go to pixels first, all together, so
// that their divisions run side by side (in an AVX copy where the processor has it).
KORVANE_AVX_CLONES void SampleProfile(
    const CEyeImage& image, bool canSample, double x, double y, double c, double s, double first,
    int count, double* samples)
{
  if (!ASSERT_CHECK(count <= kMaxSamples)) return;
  if (!canSample) {
    std::fill(samples, samples + count, kMissing);
    return;
  }
  double u[kMaxSamples], v[kMaxSamples];
  const double fovW = image.m_fovW, fovH = image.m_fovH;
  const double width = image.m_width, height = image.m_height;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const Lanes r = {first + 10.0 * k, first + 10.0 * (k + 1), first + 10.0 * (k + 2),
                     first + 10.0 * (k + 3)};
    const Lanes pu = ((x + r * c) / fovW + 0.5) * width;
    const Lanes pv = ((y + r * s) / fovH + 0.5) * height;
    std::memcpy(u + k, &pu, sizeof pu);
    std::memcpy(v + k, &pv, sizeof pv);
  }
  for (; k < count; ++k) {
    const double r = first + 10.0 * k;
    u[k] = ((x + r * c) / fovW + 0.5) * width;
    v[k] = ((y + r * s) / fovH + 0.5) * height;
  }
  // A sample at white is the Placido rings' light clipped by the camera, which says nothing of
  // the iris or sclera under it: it is left out like a point off the picture, and so are the
  // band's blurred shoulders beside it, so that the last bright band on a bright iris is not
  // taken for the sclera.
  bool white[kMaxSamples];
  for (int k = 0; k < count; ++k) {
    double red = 0.0;
    const bool in = image.SampleAtPixel(u[k], v[k], &red, nullptr, nullptr);
    white[k] = in && red >= kWhite;
    samples[k] = in ? red : kMissing;
  }
  for (int k = 0; k < count; ++k)
    if (white[k])
      for (int d = -kShoulder; d <= kShoulder; ++d)
        if (k + d >= 0 && k + d < count) samples[k + d] = kMissing;
}

// Per-degree limbus radius from the 3600 fine edge radii: two running medians.
void MedianRadii(const double* edge, double* radius)
{
  double first[360];
  double window[41];
  for (int h = 0; h < 360; ++h) {
    for (int d = -10; d <= 10; ++d)
      window[d + 10] = edge[((10 * h + d) % kFineDirections + kFineDirections) % kFineDirections];
    PartialSort(window, 21, 11);
    first[h] = window[10];
  }
  for (int h = 0; h < 360; ++h) {
    for (int d = -20; d <= 20; ++d) window[d + 20] = first[Mod360(h + d)];
    PartialSort(window, 41, 21);
    radius[h] = window[20];
  }
}

// The centre that balances the two sectors: x midway between their outermost points, y where
// the perpendicular bisectors of neighbouring points cross that vertical, by median.
void Recentre(const double* R, double& cx, double& cy)
{
  double xmin = 1000000.0, xmax = -1000000.0;
  for (int k = kLeftFrom; k <= kLeftTo; ++k) xmin = std::min(xmin, cx + R[k] * g_CosDeg[k]);
  for (int k = kRightFrom; k <= kRightTo; ++k) {
    const int m = Mod360(k);
    xmax = std::max(xmax, cx + R[m] * g_CosDeg[m]);
  }
  const double newX = (xmin + xmax) / 2.0;

  std::vector<double> crossings;
  crossings.reserve(80);
  auto collect = [&](int from, int to) {
    for (int w = from; w < to; ++w) {
      const int a = Mod360(w), b = Mod360(w + 1);
      const double xA = cx + R[a] * g_CosDeg[a], yA = cy + R[a] * g_SinDeg[a];
      const double xB = cx + R[b] * g_CosDeg[b], yB = cy + R[b] * g_SinDeg[b];
      if (yA == yB) continue;
      crossings.push_back((yA + yB) / 2.0 - (newX - (xA + xB) / 2.0) * (xA - xB) / (yA - yB));
    }
  };
  collect(kLeftFrom, kLeftTo);
  collect(kRightFrom, kRightTo);
  cx = newX;
  // With no crossing at all the height is kept.
  if (crossings.empty()) return;
  std::sort(crossings.begin(), crossings.end());
  cy = crossings[crossings.size() / 2];
}

// The 41st smallest of the radii of the two sectors.
double SectorRadius(const double* R)
{
  double values[kSectorMeridians];
  int n = 0;
  for (int k = kLeftFrom; k <= kLeftTo; ++k) values[n++] = R[k];
  for (int k = kRightFrom; k <= kRightTo; ++k) values[n++] = R[Mod360(k)];
  PartialSort(values, kSectorMeridians, 41);
  return values[40];
}

}  // namespace

void CEyeImage::FindLimbus()
{
  m_limbusFound = 0;
  m_limbusX = m_limbusY = 0.0;
  std::fill(std::begin(m_limbusR), std::end(m_limbusR), EYE_UNSET);
  m_limbusMinR = m_limbusMaxR = m_limbusMeanR = 0.0;
  if (!HasPixels()) return;

  constexpr int kSamples = 301;  // 4250 … 7250 µm
  const bool canSample = CanSample();
  std::vector<double> edge(kFineDirections);
  double R[360];
  double cx = 0.0, cy = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    // Every direction is searched on its own: the directions go to the worker pool in blocks.
    std::atomic<bool> anyEdge{false};
    ParallelFor(kDirectionBlocks, [&](int block) {
      double samples[kSamples];
      const int per = kFineDirections / kDirectionBlocks;
      for (int j = block * per; j < (block + 1) * per; ++j) {
        const double angle = j * 0.1 * M_PI / 180.0;
        const double c = std::cos(angle), s = std::sin(angle);
        SampleProfile(*this, canSample, cx, cy, c, s, 4250.0, kSamples, samples);
        const int l = LargestRise(samples, kSamples);
        if (l > 0) anyEdge.store(true, std::memory_order_relaxed);
        edge[j] = (l - 25) * 10.0 + 4505.0;
      }
    });
    // No pair of samples inside the picture anywhere (a picture far smaller than the search
    // or no field of view): there is nothing to report.
    if (!anyEdge.load()) return;
    MedianRadii(edge.data(), R);
    if (pass == 0) Recentre(R, cx, cy);
  }

  const double radius = SectorRadius(R);
  m_limbusX = cx;
  m_limbusY = cy;
  m_limbusMinR = m_limbusMaxR = m_limbusMeanR = radius;
  for (int k = kLeftFrom; k <= kLeftTo; ++k) m_limbusR[k] = radius;
  for (int k = kRightFrom; k <= kRightTo; ++k) m_limbusR[Mod360(k)] = radius;
  m_limbusFound = 1;
}

void CEyeImage::FindLimbusNear(double x, double y, double radius)
{
  m_limbusFound = 0;
  m_limbusX = m_limbusY = 0.0;
  std::fill(std::begin(m_limbusR), std::end(m_limbusR), EYE_UNSET);
  m_limbusMinR = m_limbusMaxR = m_limbusMeanR = 0.0;
  if (!HasPixels()) return;

  constexpr int kCoarseDirections = 900;  // 0.4 degree apart
  constexpr int kSamples = 101;           // radius − 500 … radius + 500
  const double b = radius - 250.0;
  const bool canSample = CanSample();
  std::vector<double> edge(kFineDirections);
  std::atomic<bool> anyEdge{false};
  ParallelFor(kDirectionBlocks, [&](int block) {
    double samples[kSamples];
    const int per = kCoarseDirections / kDirectionBlocks;
    for (int i = block * per; i < (block + 1) * per; ++i) {
      const double angle = i * 0.4 * M_PI / 180.0;
      const double c = std::cos(angle), s = std::sin(angle);
      SampleProfile(*this, canSample, x, y, c, s, b - 250.0, kSamples, samples);
      const int l = LargestRise(samples, kSamples);
      if (l > 0) anyEdge.store(true, std::memory_order_relaxed);
      const double value = (l - 25) * 10.0 + b + 5.0;
      for (int q = 0; q < 4; ++q) edge[4 * i + q] = value;
    }
  });
  if (!anyEdge.load()) return;

  double R[360];
  MedianRadii(edge.data(), R);
  double cx = x, cy = y;
  Recentre(R, cx, cy);
  const double result = SectorRadius(R);
  m_limbusX = cx;
  m_limbusY = cy;
  std::copy(std::begin(R), std::end(R), std::begin(m_limbusR));
  m_limbusMinR = m_limbusMaxR = m_limbusMeanR = result;
  m_limbusFound = 1;
}

void CEyeImage::EnhanceContrast()
{
  if (!HasPixels()) return;
  // The stretch is meant for the 608 × 448 middle of a full frame; a smaller picture gets only
  // the whole blocks that fit in it.
  constexpr int kBlock = 16;
  const int columns = std::min(608, m_width / kBlock * kBlock);
  const int rows = std::min(448, m_height / kBlock * kBlock);
  for (int bx = 0; bx < columns; bx += kBlock)
    for (int by = 0; by < rows; by += kBlock) {
      const int m = RedBoxSum(*this, bx, bx + kBlock - 1, by, by + kBlock - 1) / (kBlock * kBlock);
      for (int y = by; y < by + kBlock; ++y) {
        unsigned char* p = m_pixels.data + (size_t)y * m_pixels.cols + 3 * (size_t)bx;
        for (int x = 0; x < kBlock; ++x, p += 3) {
          const int v = p[2];
          const int stretched = std::clamp(m + (int)std::floor((v - m) * 2.5 + 0.5), 0, 250);
          p[0] = p[1] = p[2] = (unsigned char)stretched;
        }
      }
    }
}
