// Live alignment of a topography video frame: the pupil blob's offset from the picture centre
// and the working distance judged from the bright reflections on the centre line.
#include "exam/PupilDetection.h"

#include "exam/RedPixels.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kAreaHalf = 40;  // central area and mask: cx − 40 … cx + 39 / + 40
constexpr int kMaskSize = 81;
constexpr int kMaskReach = 42;  // mask boxes reach two pixels beyond the 81 cells
constexpr int kMinBlobCells = 200;
constexpr int kSpotBox = 121;  // pixels of an 11 × 11 spot box
constexpr int kHistoryRecordDistance = 10;

constexpr int kSpotReach = 35;  // the central search's boxes reach cx − 35 … cx + 35

// How far the red value at (x, y) rises above the threshold level, counted from 1; 0 below it.
int Lift(const CEyeImage& image, int x, int y, int threshold)
{
  const int v = RedAt(image, x, y);
  return v >= threshold ? v - threshold + 1 : 0;
}

int ColumnLift(const CEyeImage& image, int x, int cy, int threshold)
{
  int sum = 0;
  for (int y = cy - 5; y <= cy + 5; ++y) sum += Lift(image, x, y, threshold);
  return sum;
}

// Rows through (x, cy) at or above the threshold level, contiguous with row cy; 0 when it is below.
int ColumnHeight(const CEyeImage& image, int x, int cy, int threshold)
{
  if (RedAt(image, x, cy) < threshold) return 0;
  int up = 0, down = 0;
  while (up < kSpotReach && RedAt(image, x, cy + up + 1) >= threshold) ++up;
  while (down < kSpotReach && RedAt(image, x, cy - down - 1) >= threshold) ++down;
  return up + down + 1;
}

// The centre column of the spot whose brightest box is centred on column q: the centroid of its
// pixels above the threshold level over the box's rows. A laser spot clips to a plateau at the
// camera's exposure, on which every box that fits is as bright as the next, so the brightest box
// alone would put the mark at the plateau's left end. The spot is round and tallest through its
// centre: a column taller than the one beside it nearer the centre belongs to something else
// (a ring band the spot touches), and where the spot runs into one, its centre lies its half
// height in from its free edge.
double SpotCentre(const CEyeImage& image, int q, int cy, int threshold)
{
  const int cx = (int)std::floor(image.m_width / 2.0 + 0.5);
  int peak = q, tallest = -1, ties = 0;
  for (int x = q - 5; x <= q + 5; ++x) {
    const int h = ColumnLift(image, x, cy, threshold) > 0 ? ColumnHeight(image, x, cy, threshold) : -1;
    if (h > tallest) tallest = h, peak = x, ties = 0;
    else if (h == tallest && x == peak + ties + 1) ++ties;
  }
  if (tallest < 0) return q;
  peak += ties / 2;
  tallest = ColumnHeight(image, peak, cy, threshold);
  // Out from the peak while the columns reach the level and grow no taller (a row's grace).
  auto edge = [&](int step, bool* cut) {
    int x = peak, h = tallest;
    *cut = false;
    for (;;) {
      const int next = x + step;
      if (next < cx - kSpotReach || next > cx + kSpotReach || ColumnLift(image, next, cy, threshold) == 0) return x;
      const int nh = ColumnHeight(image, next, cy, threshold);
      if (nh > h + 1) {
        *cut = true;
        return x;
      }
      x = next;
      h = nh;
    }
  };
  bool cutLeft = false, cutRight = false;
  const int left = edge(-1, &cutLeft), right = edge(1, &cutRight);
  if (cutRight && !cutLeft) return left + (tallest - 1) / 2.0;
  if (cutLeft && !cutRight) return right - (tallest - 1) / 2.0;
  double sum = 0.0, moment = 0.0;
  for (int x = left; x <= right; ++x) {
    const int lift = ColumnLift(image, x, cy, threshold);
    sum += lift;
    moment += (double)lift * x;
  }
  return moment / sum;
}

// The pixels of the central distance spot, over the mask's reach (kMaskSide × kMaskSide from
// cx − 42, cy − 42): from its centre out along its own falling flank while brighter than the dark
// level t. The spot is a reflection of the alignment beam, not part of the dark pupil the centring
// measures; left in, its hole in the blob drags the blob's centre away from the spot. The walk
// stops where the light rises again (a ring band the spot touches) and at the beam's reach, so it
// takes nothing of the rings or a bright iris beyond the spot.
constexpr int kMaskSide = 2 * kMaskReach + 1;
constexpr int kSpotRadius = 24;  // the beam's light reaches some 0.6 mm, 24 pixels, from its centre
constexpr int kSpotNoise = 4;    // grey levels a falling flank may rise from pixel to pixel

std::vector<char> SpotPixels(const CEyeImage& image, int sx, int sy, int cx, int cy, int t)
{
  std::vector<char> spot(kMaskSide * kMaskSide, 0);
  const int x0 = cx - kMaskReach, y0 = cy - kMaskReach;
  auto inside = [&](int x, int y) { return x >= x0 && x < x0 + kMaskSide && y >= y0 && y < y0 + kMaskSide; };
  if (!inside(sx, sy) || RedAt(image, sx, sy) <= t) return spot;
  std::vector<int> todo{sx, sy};
  spot[(sy - y0) * kMaskSide + sx - x0] = 1;
  while (!todo.empty()) {
    const int y = todo.back();
    todo.pop_back();
    const int x = todo.back();
    todo.pop_back();
    const int v = RedAt(image, x, y);
    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& n : next) {
      const int nx = n[0], ny = n[1];
      if (!inside(nx, ny) || spot[(ny - y0) * kMaskSide + nx - x0]) continue;
      if ((nx - sx) * (nx - sx) + (ny - sy) * (ny - sy) > kSpotRadius * kSpotRadius) continue;
      const int nv = RedAt(image, nx, ny);
      if (nv <= t || nv > v + kSpotNoise) continue;
      spot[(ny - y0) * kMaskSide + nx - x0] = 1;
      todo.push_back(nx);
      todo.push_back(ny);
    }
  }
  return spot;
}

}  // namespace

int CEyeImage::PushAlignmentHistory(int x, int centreX)
{
  if (!ASSERT_CHECK(m_spotHistoryCount >= 0 && m_spotHistoryCount <= EYE_SPOT_HISTORY))
    m_spotHistoryCount = 0;
  if (m_spotHistoryCount < EYE_SPOT_HISTORY) {
    m_spotHistory[m_spotHistoryCount++] = x;
    return 0;
  }
  int right = 0, notRight = 0;
  for (int v : m_spotHistory) (v > centreX ? right : notRight)++;
  if (std::abs(centreX - x) >= kHistoryRecordDistance) {
    for (int i = 1; i < EYE_SPOT_HISTORY; ++i) m_spotHistory[i - 1] = m_spotHistory[i];
    m_spotHistory[EYE_SPOT_HISTORY - 1] = x;
  }
  return right >= notRight + 10 ? 1 : 0;
}

void CEyeImage::AnalyzeAlignment(int withDistance, int threshold)
{
  if (!HasPixels()) return;
  const int W = m_width;
  const int cx = (int)std::floor(W / 2.0 + 0.5), cy = (int)std::floor(m_height / 2.0 + 0.5);
  // Every box below lies within 42 pixels of the centre, apart from the side search, which
  // keeps to columns 220 … W − 200 by its own bounds.
  if (!RectInPicture(*this, cx - kMaskReach, cx + kMaskReach, cy - kMaskReach, cy + kMaskReach))
    return;

  int h[256] = {};
  int total = 0, smallest = -1;
  for (int bx = cx - kAreaHalf; bx < cx + kAreaHalf; bx += 10)
    for (int by = cy - kAreaHalf; by < cy + kAreaHalf; by += 10) {
      int blockSum = 0;
      for (int y = by; y < by + 10; ++y)
        for (int x = bx; x < bx + 10; ++x) {
          const int v = RedAt(*this, x, y);
          ++h[v];
          blockSum += v;
        }
      total += blockSum;
      if (smallest < 0 || blockSum < smallest) smallest = blockSum;
    }
  const int t = HistogramThreshold(h, total / (4 * kAreaHalf * kAreaHalf), smallest / 100,
                                   m_histogram, &m_histogramMax);
  m_alignThreshold = t;

  // The central spot search reads the picture alone; the spot it finds is left out of the mask.
  const int L = threshold * kSpotBox;
  int C = 0, Q = cx;
  double mark = 0.0;
  std::vector<char> spot;
  if (withDistance) {
    // A threshold of 0 can pass an all-black centre; the spot is then taken at the centre.
    for (int o = -30; o <= 30; ++o) {
      const int S = RedBoxSum(*this, cx + o - 5, cx + o + 5, cy - 5, cy + 5);
      if (S > C) {
        C = S;
        Q = cx + o;
      }
    }
    if (C >= L) {
      mark = SpotCentre(*this, Q, cy, threshold) - cx;
      spot = SpotPixels(*this, cx + (int)std::floor(mark + 0.5), cy, cx, cy, t);
    }
  }

  if (!m_workMask.Create(kMaskSize, kMaskSize)) return;
  for (int i = 0; i < kMaskSize; ++i)
    for (int j = 0; j < kMaskSize; ++j) {
      const int x = cx + j - kAreaHalf, y = cy + i - kAreaHalf;
      if (spot.empty()) {
        m_workMask(i, j) = RedBoxSum(*this, x - 2, x + 2, y - 2, y + 2) <= 25 * t ? 1 : 0;
        continue;
      }
      int sum = 0, count = 0;
      for (int v = y - 2; v <= y + 2; ++v)
        for (int u = x - 2; u <= x + 2; ++u)
          if (!spot[(v - cy + kMaskReach) * kMaskSide + u - cx + kMaskReach]) {
            sum += RedAt(*this, u, v);
            ++count;
          }
      m_workMask(i, j) = sum <= count * t ? 1 : 0;
    }
  const int n = KeepLargestBlob(m_workMask);
  if (n < kMinBlobCells) return;

  int sumCol = 0, sumRow = 0;
  for (int i = 0; i < kMaskSize; ++i)
    for (int j = 0; j < kMaskSize; ++j)
      if (m_workMask(i, j) == 2) {
        sumCol += j;
        sumRow += i;
      }
  m_alignOffsetX = sumCol / n - kAreaHalf;
  m_alignOffsetY = sumRow / n - kAreaHalf;
  TraceBlobContour(m_contour, m_workMask);
  m_alignFound = 1;
  if (!withDistance) return;

  const int N = (W - 400) / 10;
  int P = -38, B = 0;
  for (int k = 0; k <= N - 3; ++k) {
    const int xs = 220 + 10 * k;
    if (xs >= cx - 35 && xs <= cx + 35) continue;
    const int S = RedBoxSum(*this, xs, xs + 10, cy - 5, cy + 5);
    if (S > B) {
      B = S;
      P = xs + 5;
    }
  }

  if (C < L) return;

  m_distanceMark = mark;
  m_distanceOffset = (int)std::floor(m_distanceMark + 0.5);
  m_centralBrightness = C / kSpotBox;
  m_sideSpotFound = P >= cx - 20 && B >= L ? 1 : 0;
  if (P >= cx - 10 && B >= L)
    m_distanceValid = RedBoxSum(*this, cx + 15, cx + 25, cy - 5, cy + 5) < L ? 1 : 0;
  const int side = P - cx;
  if (side == -37 || side == -87 || side == 43) {
    m_distanceValid = 1;
    m_sideSpotFound = 1;
  }
  m_spotOnRight = PushAlignmentHistory(cx + m_distanceOffset, cx);
}
