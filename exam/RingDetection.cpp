// Placido ring detection: the pattern centre with the innermost ring edge, then the further
// edges outward along every meridian, in µm from that centre.
#include "exam/EyeImage.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "platform/base/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kSamples = 512;
constexpr double kStep = 5200.0 / 511.0;  // outer sample step h
constexpr int kInner = 101;  // inner samples at 200 … 1200 µm
constexpr double kMaxRunJump = 20.35225048923679;  // two sample steps
constexpr int kMinRun = 90;
constexpr double kLargest = std::numeric_limits<double>::max();

int Wrap(int m) { return ((m % EYE_MERIDIANS) + EYE_MERIDIANS) % EYE_MERIDIANS; }

// Weighted mean of each cell of a table row over the cells at index ± half that have a value,
// weight (half + 1 − |d|), summed in order of d; wrap joins the ends of the row. A cell without a value (or beyond an unwrapped
// end) takes part as value 0 and weight 0: it adds +0.0, which leaves a sum as it was (a sum
// that starts at +0.0 never becomes -0.0), and the weights are small integers, exact in any
// order; so each mean is the one summed on its own. The windows are summed side by side, a block
// at a time, so that the sums do not wait on each other.
void WeightedMeans(const double* row, int count, int half, bool wrap, double* out)
{
  constexpr int kMaxCount = 512, kMaxHalf = 50, kBlock = 8;
  if (!ASSERT_CHECK(count > half && count <= kMaxCount && half <= kMaxHalf)) return;
  double values[kMaxCount + 2 * kMaxHalf + kBlock], present[kMaxCount + 2 * kMaxHalf + kBlock];
  const int padded = count + 2 * half;
  for (int k = 0; k < padded + kBlock; ++k) {
    int i = k - half;
    if (wrap && k < padded) i = i < 0 ? i + count : i >= count ? i - count : i;
    const bool here = k < padded && i >= 0 && i < count && row[i] != EYE_UNSET;
    values[k] = here ? row[i] : 0.0;
    present[k] = here ? 1.0 : 0.0;
  }
  for (int t = 0; t < count; t += kBlock) {
    double sum[kBlock] = {}, weight[kBlock] = {};
    for (int d = -half; d <= half; ++d) {
      const double w = half + 1 - std::abs(d);
      const double* tap = values + half + t + d;
      const double* here = present + half + t + d;
#pragma GCC unroll 8
      for (int q = 0; q < kBlock; ++q) {
        sum[q] += w * tap[q];
        weight[q] += w * here[q];
      }
    }
    for (int q = 0; q < kBlock && t + q < count; ++q)
      out[t + q] = weight[q] > 0.0 ? sum[q] / weight[q] : EYE_UNSET;
  }
}

}  // namespace

// Outcome of one attempt at the centre and ring 0.
enum class CentreResult { Accepted, Rejected, Flat };

static CentreResult FindCentre(const CEyeImage& image, double weightE, double* cxOut, double* cyOut,
                               double* radius)
{
  const int W = image.m_width, H = image.m_height;
  double cx = 0.0, cy = 0.0;
  int edge[EYE_MERIDIANS];
  double fraction[EYE_MERIDIANS];
  for (int pass = 0; pass < 3; ++pass) {
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      double p[kInner];
      for (int k = 0; k < kInner; ++k) {
        const double r = 200.0 + 10.0 * k;
        const double x = cx + r * g_CosDeg[m], y = cy + r * g_SinDeg[m];
        // Compare as doubles first so that a far-off centre cannot overflow the rounding.
        const double u = x * W / image.m_fovW + W * 0.5, v = y * H / image.m_fovH + H * 0.5;
        if (!(u > -0.5 && u < W - 0.5 && v > -0.5 && v < H - 0.5)) return CentreResult::Rejected;
        const int col = RoundToInt(u), row = RoundToInt(v);
        if (col < 0 || col >= W || row < 0 || row >= H) return CentreResult::Rejected;
        p[k] = image.GetR(col, row);
      }
      double s[kInner] = {};
      double smin = kLargest, smax = -kLargest;
      for (int k = 10; k <= 90; ++k) {
        double sum = 0.0;
        for (int d = -10; d <= 10; ++d) sum += (weightE - std::abs(d)) * p[k + d];
        s[k] = sum;
        smin = std::min(smin, sum);
        smax = std::max(smax, sum);
      }
      if (smax - smin <= 1e-9) return CentreResult::Flat;
      double n[kInner] = {};
      for (int k = 10; k <= 90; ++k) n[k] = (s[k] - smin) / (smax - smin);
      int peak = 0;
      for (int k = 11; k <= 89; ++k)
        if (n[k] > 0.25 && n[k] > n[k - 1] && n[k] > n[k + 1]) {
          peak = k;
          break;
        }
      int best = 0;
      if (peak - 1 >= 11) {
        best = peak - 1;
        double bestRise = n[best] - n[best - 1];
        for (int i = peak - 2; i >= 11; --i)
          if (n[i] - n[i - 1] > bestRise) {
            bestRise = n[i] - n[i - 1];
            best = i;
          }
      }
      edge[m] = best;
      // The rise peaks between samples: the parabola through the rises beside the largest.
      fraction[m] = 0.0;
      if (best >= 12 && best + 1 <= 90) {
        const double before = n[best - 1] - n[best - 2], at = n[best] - n[best - 1], after = n[best + 1] - n[best];
        const double bend = before - 2.0 * at + after;
        if (bend < 0.0) fraction[m] = std::clamp(0.5 * (before - after) / bend, -0.5, 0.5);
      }
    }

    // Outlier cut at the 45th smallest and 45th largest index.
    int sorted[EYE_MERIDIANS];
    std::copy(std::begin(edge), std::end(edge), std::begin(sorted));
    std::sort(std::begin(sorted), std::end(sorted));
    const int low = sorted[44], high = sorted[EYE_MERIDIANS - 45];
    bool set[EYE_MERIDIANS];
    for (int m = 0; m < EYE_MERIDIANS; ++m) set[m] = edge[m] >= low && edge[m] <= high;

    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      double sum = 0.0, weight = 0.0;
      for (int d = -30; d <= 30; ++d) {
        const int j = Wrap(m + d);
        if (!set[j]) continue;
        const double w = 31 - std::abs(d);
        sum += w * (edge[j] + fraction[j]);
        weight += w;
      }
      // The rise between samples i − 1 and i lies at 200 + 10i − 5 µm.
      radius[m] = weight > 0.0 ? 10.0 * sum / weight + 195.0 : EYE_UNSET;
    }

    if (pass < 2) {
      double xmin = kLargest, xmax = -kLargest, ymin = kLargest,
             ymax = -kLargest;
      bool any = false;
      for (int m = 0; m < EYE_MERIDIANS; ++m) {
        if (radius[m] == EYE_UNSET) continue;
        const double x = cx + radius[m] * g_CosDeg[m], y = cy + radius[m] * g_SinDeg[m];
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        any = true;
      }
      if (any) {
        cx = (xmin + xmax) / 2.0;
        cy = (ymin + ymax) / 2.0;
      }
    }
  }

  double rmin = kLargest, rmax = -kLargest;
  for (int m = 0; m < EYE_MERIDIANS; ++m) {
    if (radius[m] == EYE_UNSET) return CentreResult::Rejected;
    rmin = std::min(rmin, radius[m]);
    rmax = std::max(rmax, radius[m]);
  }
  if (rmax - rmin >= 200.0) return CentreResult::Rejected;
  for (int m = 0; m + 1 < EYE_MERIDIANS; ++m)
    if (std::fabs(radius[m + 1] - radius[m]) > 4.0) return CentreResult::Rejected;
  *cxOut = cx;
  *cyOut = cy;
  return CentreResult::Accepted;
}

// Where between samples the edge lies whose steepest step is the one from p − 1 to p, in samples
// from that step's middle (−0.5 … 0.5): the peak of the parabola through the steps before, at
// and after it. A ring taken at whole samples moves by a whole step or not at all as the cornea
// changes: two spheres 25 µm apart read alike, and a sphere between two calibration balls reads up
// to half a step off on each inner ring, a few tenths of a dioptre at the apex. Added to p − 1 the
// offset keeps the edges where the whole-sample search puts them on average, so that ring tables
// measured on the balls with whole samples still serve.
static double SteepestOffset(const double* B, int p)
{
  if (p < 2 || p + 1 >= kSamples || B[p - 2] == EYE_UNSET) return 0.0;
  const double before = std::fabs(B[p - 1] - B[p - 2]), at = std::fabs(B[p] - B[p - 1]),
               after = std::fabs(B[p + 1] - B[p]);
  const double bend = before - 2.0 * at + after;
  if (!(bend < 0.0)) return 0.0;
  return std::clamp(0.5 * (before - after) / bend, -0.5, 0.5);
}

// The band-pass finds each edge in the right place between its band and the next, but its
// narrow mean reaches 100 µm either side: a band clipped at white on a bright iris, or the pupil
// margin's step in a dark gap beside it, pulls that mean's steepest step off the edge, and the
// calibration balls, dark between their rings and without a margin, do not. Taken again where the
// profile itself, lightly smoothed (a pixel either side), changes fastest in the edge's sense, the
// edge is where the blurred ring's light is half on: a ground added to it, or a clip above that
// half, leaves the place of the steepest step as it is, and the margin pulls only when it lies
// within a blur of the edge.
constexpr int kRefineHalf = 3;   // the light smoothing's half width, samples
constexpr int kRefineReach = 3;  // samples either side of the band-passed edge
// A band clipped at white on a bright ground shows less of its rise than on a dark one. The rise
// is taken only up to kRise above the dark at the edge's foot (kFootNear … kFootFar samples
// beside the edge, past its blur and inside the narrowest gap): below that every ground shows a
// band whole (the rings' light is the same on all of them), so the edge has one shape on the
// balls and on any iris.
constexpr double kRise = 100.0;
constexpr int kFootNear = 3, kFootFar = 6;
constexpr double kFootStep = 30.0;  // grey: above the iris pattern's and the blur's slope there

static double RefinedEdge(const double* raw, int p, bool rising, int bright, double fallback)
{
  const int from = p - kRefineReach - 1, to = p + kRefineReach + 1;
  if (from - kRefineHalf - 1 < 0 || to + kRefineHalf >= kSamples) return fallback;
  if (p - 1 - kFootFar < 0 || p + kFootFar >= kSamples) return fallback;
  // The dark beside the edge, at its foot.
  double foot = 0.0;
  // Away from the edge its light only fades; a gap that brightens again at the foot holds the
  // pupil margin, which leaves no ground to measure the edge from: the edge is left out there (its
  // ring keeps its other meridians, and the other rings the cornea).
  // The foot ends at the gap's middle, half way to the band beyond it (bright, its band-passed
  // maximum), where the gap is narrow.
  const int far = std::max(1, std::min(kFootFar, (rising ? p - 1 - bright : bright - p) / 2));
  const int near = std::min(kFootNear, far);
  double lowest = 1e9;
  for (int k = near; k <= far; ++k) {
    const double v = raw[rising ? p - 1 - k : p + k];
    if (v == EYE_UNSET) return fallback;
    foot += v / (far - near + 1);
    lowest = std::min(lowest, v);
    if (v - lowest > kFootStep) return EYE_UNSET;
  }
  const double ceiling = foot + kRise;
  // Smoothed samples from − 1 … to, and their steps.
  double smooth[2 * kRefineReach + 5];
  for (int i = from - 1; i <= to; ++i) {
    double sum = 0.0, weight = 0.0;
    for (int d = -kRefineHalf; d <= kRefineHalf; ++d) {
      const double v = std::min(raw[i + d], ceiling);
      if (raw[i + d] == EYE_UNSET) return fallback;
      const double w = kRefineHalf + 1 - std::abs(d);
      sum += w * v;
      weight += w;
    }
    smooth[i - from + 1] = sum / weight;
  }
  // step[j] is the change from sample j − 1 to j, for j = from … to, signed so that the edge's
  // own sense is positive.
  double step[2 * kRefineReach + 4];
  const int count = to - from + 1;
  for (int j = 0; j < count; ++j) step[j] = (smooth[j + 1] - smooth[j]) * (rising ? 1.0 : -1.0);
  int best = -1;
  for (int j = 1; j + 1 < count; ++j)
    if (step[j] > 0.0 && (best < 0 || step[j] > step[best])) best = j;
  if (best < 0) return fallback;
  double offset = 0.0;
  const double bend = step[best - 1] - 2.0 * step[best] + step[best + 1];
  if (bend < 0.0) offset = std::clamp(0.5 * (step[best - 1] - step[best + 1]) / bend, -0.5, 0.5);
  // As the band-passed edge: the step into sample p is counted at p − 1.
  return from + best - 1 + offset;
}

// Ring edges of one band-passed meridian profile beyond ring 0; raw is the profile before the
// band-pass.
static void FindOuterEdges(const double* B, const double* raw, double ring0, int ringCount, double* rings)
{
  int start = 3 + (int)std::min(ring0 / kStep, (double)(kSamples - 1));
  start = std::min(start, kSamples - 1);
  if (start >= kSamples - 1) return;

  int ext[EYE_MAX_RINGS];
  int d = 0;
  for (int c = start; c <= kSamples - 2 && d < ringCount - 1; ++c) {
    if (B[c - 1] == EYE_UNSET || B[c] == EYE_UNSET || B[c + 1] == EYE_UNSET) break;
    const bool found = d % 2 == 0 ? B[c] > B[c - 1] && B[c] > B[c + 1]
                                  : B[c] < B[c - 1] && B[c] < B[c + 1];
    if (found) ext[d++] = c;
  }
  if (d < 2) return;

  int edge[EYE_MAX_RINGS + 1];
  double offset[EYE_MAX_RINGS + 1] = {};
  for (int g = 0; g <= d; ++g) edge[g] = -1;
  // Between two extrema the edge is the steepest step of all, not the first that steepens no
  // further: the pupil margin in a dark gap is a step of its own beside the ring's.
  for (int g = 1; g < d; ++g) {
    int best = -1;
    for (int p = ext[g - 1] + 1; p <= ext[g] - 1; ++p)
      if (std::fabs(B[p] - B[p - 1]) > std::fabs(B[p] - B[p + 1]) &&
          (best < 0 || std::fabs(B[p] - B[p - 1]) > std::fabs(B[best] - B[best - 1])))
        best = p;
    if (best < 0) continue;
    // Edge g falls from the bright band of extremum g − 1 when g is odd.
    const bool rising = g % 2 == 0;
    // The band beyond the gap: extremum g − 2 inward of a rising edge, g + 1 outward of a falling one.
    const int beyond = rising ? (g >= 2 ? ext[g - 2] : 0) : (g + 1 < d ? ext[g + 1] : best + 2 * kFootFar);
    const double at = RefinedEdge(raw, best, rising, beyond, best - 1 + SteepestOffset(B, best));
    if (at == EYE_UNSET) continue;
    edge[g] = best - 1;
    offset[g] = at - (best - 1);
  }
  int count = d;
  if (ext[d - 1] + 1 < kSamples - 1) {
    for (int p = ext[d - 1] + 1; p + 1 <= kSamples - 1; ++p) {
      if (B[p - 1] == EYE_UNSET || B[p] == EYE_UNSET || B[p + 1] == EYE_UNSET) break;
      if (std::fabs(B[p] - B[p - 1]) > std::fabs(B[p] - B[p + 1])) {
        const bool rising = d % 2 == 0;
        const double at = RefinedEdge(raw, p, rising, rising ? (d >= 2 ? ext[d - 2] : 0) : p + 2 * kFootFar,
                                      p - 1 + SteepestOffset(B, p));
        if (at != EYE_UNSET) {
          edge[d] = p - 1;
          offset[d] = at - (p - 1);
        }
        count = d + 1;
        break;
      }
    }
  }
  for (int l = 1; l < count && l < EYE_MAX_RINGS; ++l)
    rings[l] = edge[l] >= 0 ? (edge[l] + offset[l]) * kStep : EYE_UNSET;
}

void CEyeImage::FindRings()
{
  m_vertexFound = 0;
  m_vertexX = m_vertexY = 0.0;
  m_ringsFound = 0;
  for (auto& ring : m_rings) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  // The pixel reads below are our own; without a whole picture and a field of view there is
  // nothing to read.
  if (!HasPixels() || m_width <= 0 || m_height <= 0 || !(m_fovW > 0.0 && m_fovH > 0.0)) return;
  int N = m_ringCount;
  if (!ASSERT_CHECK(N >= 1 && N <= EYE_MAX_RINGS)) N = std::clamp(N, 1, EYE_MAX_RINGS);

  // Step 1: centre and ring 0, with a narrower kernel on each retry.
  double ring0[EYE_MERIDIANS];
  double cx = 0.0, cy = 0.0;
  bool accepted = false;
  for (double weightE : {30.0, 25.0, 20.0, 15.0, 10.0}) {
    const CentreResult result = FindCentre(*this, weightE, &cx, &cy, ring0);
    if (result == CentreResult::Flat) return;
    if (result == CentreResult::Accepted) {
      accepted = true;
      break;
    }
  }
  if (!accepted) return;
  m_vertexFound = 1;
  m_vertexX = cx;
  m_vertexY = cy;
  std::copy(std::begin(ring0), std::end(ring0), m_rings[0]);

  // Step 2: radial profiles, smoothed across meridians, then band-passed along them.
  std::vector<double> table((size_t)EYE_MERIDIANS * kSamples, EYE_UNSET);
  auto row = [&](int m) { return table.data() + (size_t)m * kSamples; };
  const bool canSample = CanSample();  // the picture test of every SampleRgb, made once
  // Meridians, and samples along them, are independent in each of the three passes: they go
  // to the worker pool in blocks.
  auto blocks = [](int count, const auto& work) {
    constexpr int kBlocks = 36;
    ParallelFor(kBlocks, [&](int b) { work(count * b / kBlocks, count * (b + 1) / kBlocks); });
  };
  blocks(EYE_MERIDIANS, [&](int from, int to) {
    for (int m = from; m < to; ++m) {
      double* B = row(m);
      for (int s = 0; s < kSamples; ++s) {
        double red = 0.0;
        if (!canSample || !SampleInPicture(cx + s * kStep * g_CosDeg[m],
                                           cy + s * kStep * g_SinDeg[m], &red, nullptr, nullptr))
          break;
        B[s] = red;
      }
    }
  });
  {
    // Each sample's smoothing reads its own column before any of it is written.
    blocks(kSamples, [&](int from, int to) {
      double column[EYE_MERIDIANS], smoothed[EYE_MERIDIANS];
      for (int s = from; s < to; ++s) {
        for (int m = 0; m < EYE_MERIDIANS; ++m) column[m] = row(m)[s];
        WeightedMeans(column, EYE_MERIDIANS, 10, true, smoothed);
        for (int m = 0; m < EYE_MERIDIANS; ++m) row(m)[s] = smoothed[m];
      }
    });
  }
  const std::vector<double> smoothedTable = table;  // before the band-pass
  blocks(EYE_MERIDIANS, [&](int from, int to) {
    double narrow[kSamples], wide[kSamples];
    for (int m = from; m < to; ++m) {
      double* B = row(m);
      WeightedMeans(B, kSamples, 10, false, narrow);
      WeightedMeans(B, kSamples, 50, false, wide);
      for (int s = 0; s < kSamples; ++s)
        if (narrow[s] != EYE_UNSET && wide[s] != EYE_UNSET) B[s] = narrow[s] - wide[s];
    }
  });

  // Step 3: the further edges of every meridian.
  for (int m = 0; m < EYE_MERIDIANS; ++m) {
    double edges[EYE_MAX_RINGS];
    std::fill(std::begin(edges), std::end(edges), EYE_UNSET);
    FindOuterEdges(row(m), smoothedTable.data() + (size_t)m * kSamples, ring0[m], N, edges);
    for (int l = 1; l < N; ++l) m_rings[l][m] = edges[l];
  }

  // Step 4: clean-up. The two outermost rings are unreliable where the lids and the
  // instrument's cone cut them, so they are bridged there or left empty.
  for (int l = std::max(0, N - 2); l < N; ++l) {
    double* ring = m_rings[l];
    for (int d = -10; d <= 10; ++d) ring[Wrap(d)] = EYE_UNSET;
    for (int k = 170; k <= 190; ++k) ring[k] = EYE_UNSET;
    const double a = ring[349], b = ring[11];
    if (a != EYE_UNSET && b != EYE_UNSET && std::fabs(b - a) <= 100.0)
      for (int d = -10; d <= 10; ++d) ring[Wrap(d)] = a + (d + 11) * (b - a) / 22.0;
    const double c = ring[169], e = ring[191];
    if (c != EYE_UNSET && e != EYE_UNSET && std::fabs(e - c) <= 100.0)
      for (int k = 170; k <= 190; ++k) ring[k] = c + (k - 169) * (e - c) / 22.0;
  }

  for (int l = 0; l < N; ++l) {
    double* ring = m_rings[l];
    struct Run {
      int start, end;
    };
    std::vector<Run> runs;
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      if (ring[m] == EYE_UNSET) continue;
      const int start = m;
      while (m + 1 < EYE_MERIDIANS && ring[m + 1] != EYE_UNSET &&
             RoundToInt(std::fabs(ring[m + 1] - ring[m])) <= kMaxRunJump)
        ++m;
      runs.push_back({start, m});
    }
    if (runs.size() >= 2 && runs.front().start == 0 && runs.back().end == EYE_MERIDIANS - 1) {
      runs.front().start = runs.back().start - EYE_MERIDIANS;
      runs.pop_back();
    }
    for (const Run& run : runs)
      if (run.end - run.start + 1 < kMinRun)
        for (int m = run.start; m <= run.end; ++m) ring[Wrap(m)] = EYE_UNSET;

    double smoothed[EYE_MERIDIANS];
    static const double kWeights[7] = {1, 2, 3, 4, 3, 2, 1};
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      if (ring[m] == EYE_UNSET) {
        smoothed[m] = EYE_UNSET;
        continue;
      }
      double sum = 0.0, weight = 0.0;
      for (int d = -3; d <= 3; ++d) {
        const double v = ring[Wrap(m + d)];
        if (v == EYE_UNSET) continue;
        sum += kWeights[d + 3] * v;
        weight += kWeights[d + 3];
      }
      smoothed[m] = sum / weight;
    }
    std::copy(std::begin(smoothed), std::end(smoothed), ring);
  }
  m_ringsFound = 1;
}
