// Pupil detection on the infrared eye picture, and the dark-blob grid tools it shares with the
// live alignment analysis.
#include "exam/PupilDetection.h"

#include "exam/RedPixels.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Neighbour steps (column, row), counter-clockwise with rows growing upward.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Index i stands for (i − 50) · 100 µm, so the grid runs from −5000 to 5000 µm with cell 50 at the
// picture's centre.
constexpr int kGridSize = 101;  // cells of 100 µm across the 10 mm square
constexpr int kGridHalf = 50;
constexpr int kGridStep = 100;  // µm
// A hundred cells of 0.1 mm side cover 1 mm².
constexpr int kMinBlobCells = 100;
constexpr int kMinEdgePoints = 16;

bool Inside(const Matrix<int>& mask, int x, int y)
{
  return x >= 0 && y >= 0 && x < mask.cols && y < mask.rows;
}

// A point in polar form about the blob's centre. Recentring rewrites radius and angle but leaves
// cos and sin at the original ray.
struct EdgePoint {
  double radius;
  double angle;
  double cos;
  double sin;
};

// A picture coordinate in pixels, or false when it is not a sane number (an unset field of view
// would otherwise overflow the conversion).
bool ToPixel(double value, int& pixel)
{
  if (!(value > -1e6 && value < 1e6)) return false;
  pixel = RoundToInt(value);
  return true;
}

}  // namespace

// Smooths the histogram, then returns the emptiest level from dark to mean, the valley between
// dark and brighter pixels. When mean does not exceed dark, the answer is dark itself.
int HistogramThreshold(const int h[256], int mean, int dark, double histogram[256],
                       double* histogramMax)
{
  double best = 0.0;
  for (int v = 0; v < 256; ++v) {
    double sum = 0.0;
    int used = 0;
    for (int b = v - 5; b <= v + 5; ++b) {
      // Near the ends the clamp reads the end bin repeatedly: for v = 0 bin 0 counts six times.
      // Empty bins enter neither the sum nor the divisor.
      const int count = h[std::clamp(b, 0, 255)];
      if (count >= 1) {
        sum += count;
        ++used;
      }
    }
    histogram[v] = used ? sum / used : 0.0;
    best = std::max(best, histogram[v]);
  }
  if (histogramMax) *histogramMax = best;

  if (!ASSERT_CHECK(dark >= 0 && dark <= 255)) dark = std::clamp(dark, 0, 255);
  mean = std::min(mean, 255);
  int t = dark;
  // The strict comparison keeps the darkest of equally empty levels.
  for (int v = dark + 1; v <= mean; ++v)
    if (histogram[v] < histogram[t]) t = v;
  return t;
}

// Breadth-first fill over eight neighbours. Nothing is removed from the queue, so its final length
// is the blob's size. label must not be 1, or filled cells would look unvisited and be queued
// again without end.
int FloodFillLabel(Matrix<int>& mask, int x, int y, int label)
{
  if (!ASSERT_CHECK(Inside(mask, x, y))) return 0;
  std::vector<CNode> queue;
  queue.reserve(256);
  mask(y, x) = label;
  queue.push_back(CNode{x, y});
  for (size_t next = 0; next < queue.size(); ++next) {
    // Taken by value, since push_back below may move the queue's storage.
    const CNode cell = queue[next];
    for (int d = 0; d < 8; ++d) {
      const int nx = cell.x + kStepX[d], ny = cell.y + kStepY[d];
      if (!Inside(mask, nx, ny) || mask(ny, nx) != 1) continue;
      mask(ny, nx) = label;
      queue.push_back(CNode{nx, ny});
    }
  }
  return (int)queue.size();
}

// Prunes and labels a copy; in mask only the winning blob's cells change, from 1 to 2. Pruned
// cells and smaller blobs stay 1 there, and the return value counts the cells marked 2.
int KeepLargestBlob(Matrix<int>& mask)
{
  Matrix<int> work(mask);
  if (work.GetCount() <= 0) return 0;

  // Cells without four neighbouring dark cells in a row round them are specks or threads.
  for (bool cleared = true; cleared;) {
    cleared = false;
    for (int y = 0; y < work.rows; ++y)
      for (int x = 0; x < work.cols; ++x) {
        if (work(y, x) != 1) continue;
        int run = 0;
        // Two turns catch a run that crosses from direction 7 to 0, such as 6, 7, 0, 1. A
        // neighbour off the grid neither lengthens nor breaks the run.
        for (int k = 0; k < 16 && run < 4; ++k) {
          const int nx = x + kStepX[k % 8], ny = y + kStepY[k % 8];
          if (!Inside(work, nx, ny)) continue;
          run = work(ny, nx) == 1 ? run + 1 : 0;
        }
        if (run < 4) {
          work(y, x) = 0;
          // Clearing a cell can leave its neighbours too thin, so passes repeat until one clears
          // nothing.
          cleared = true;
        }
      }
  }

  // Labels start at 2 because 1 marks a dark cell not yet visited. Of equal blobs the first found
  // wins.
  int label = 1, bestLabel = 0, bestSize = 0;
  for (int y = 0; y < work.rows; ++y)
    for (int x = 0; x < work.cols; ++x) {
      if (work(y, x) != 1) continue;
      ++label;
      const int size = FloodFillLabel(work, x, y, label);
      if (size > bestSize) {
        bestSize = size;
        bestLabel = label;
      }
    }
  if (bestSize == 0) return 0;
  for (int i = 0; i < work.GetCount(); ++i)
    if (work.data[i] == bestLabel) mask.data[i] = 2;
  return bestSize;
}

void FillBlobSpans(Matrix<int>& mask)
{
  // Rows go first and the column pass builds on their result. Cells 3 and 7 marked in a row make 3
  // … 7 marked; a row without any keeps first at −1 and is skipped.
  for (int y = 0; y < mask.rows; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < mask.cols; ++x)
      if (mask(y, x) == 2) {
        if (first < 0) first = x;
        last = x;
      }
    for (int x = first; first >= 0 && x <= last; ++x) mask(y, x) = 2;
  }
  for (int x = 0; x < mask.cols; ++x) {
    int first = -1, last = -1;
    for (int y = 0; y < mask.rows; ++y)
      if (mask(y, x) == 2) {
        if (first < 0) first = y;
        last = y;
      }
    for (int y = first; first >= 0 && y <= last; ++y) mask(y, x) = 2;
  }
}

// Walks the blob's outer boundary counter-clockwise, listing its cells in order and marking them
// 3. The start is not repeated at the end; a blob of one cell gives a list of one.
void TraceBlobContour(List<CNode>& list, Matrix<int>& mask)
{
  list.RemoveAll();
  CNode start{-1, -1};
  for (int x = mask.cols - 1; x >= 0 && start.x < 0; --x)
    for (int y = 0; y < mask.rows; ++y)
      if (mask(y, x) == 2) {
        start = CNode{x, y};
        break;
      }
  if (start.x < 0) return;

  mask(start.y, start.x) = 3;
  list.AddTail(&start);
  CNode current = start;
  // The start is the lowest cell of the rightmost column, so directions 6, 7, 0 and 1 hold no blob
  // cell and the search can begin at 2.
  int d = 2;
  // A boundary visits each cell from at most eight sides; more steps would mean a loop.
  for (int steps = 8 * mask.GetCount(); steps > 0; --steps) {
    int found = -1;
    for (int k = 0; k < 8; ++k) {
      const int dir = (d + k) % 8;
      const int nx = current.x + kStepX[dir], ny = current.y + kStepY[dir];
      if (!Inside(mask, nx, ny)) continue;
      const int value = mask(ny, nx);
      // Cells already traced count too, so that the walk can come back along a part one cell wide.
      if (value == 2 || value == 3) {
        found = dir;
        break;
      }
    }
    if (found < 0) return;
    current = CNode{current.x + kStepX[found], current.y + kStepY[found]};
    // The way back is found + 4; the search resumes one direction past it. After a step right (0),
    // back is 4 and the search starts at 5.
    d = (found + 5) % 8;
    if (current.x == start.x && current.y == start.y) return;
    mask(current.y, current.x) = 3;
    list.AddTail(&current);
  }
  ASSERT(false && "contour trace did not close");
}

// Thresholds the picture, isolates the largest dark blob on a coarse grid, refines its edge along
// rays and resamples that edge per degree. The pupil's position and radii are stored only at the
// end, so an early return leaves them cleared, though histogram, threshold and work mask may
// already be new.
void CEyeImage::FindPupil()
{
  auto clearPupil = [this] {
    m_pupilFound = 0;
    m_pupilX = m_pupilY = 0.0;
    std::fill(std::begin(m_pupilR), std::end(m_pupilR), EYE_UNSET);
    m_pupilMinR = m_pupilMaxR = m_pupilMeanR = 0.0;
  };
  clearPupil();
  if (!HasPixels() || !(m_fovW > 0.0 && m_fovH > 0.0)) return;

  const int W = m_width, H = m_height;
  const double kx = W / m_fovW, ky = H / m_fovH;
  const double halfW = W / 2.0, halfH = H / 2.0;
  // Blocks of a millimetre wider than the picture cannot fit; this also keeps the conversions
  // below in range.
  if (!(kx * 1000.0 < W && ky * 1000.0 < H)) return;
  const int cx = RoundToInt(halfW), cy = RoundToInt(halfH);
  const int bx = RoundToInt(kx * 1000.0), by = RoundToInt(ky * 1000.0);

  // Central area: 4 rows of 10 blocks sharing their edge lines.
  const int x0 = cx - 5 * bx, y0 = cy - 2 * by;
  if (!RectInPicture(*this, x0, x0 + 10 * bx, y0, y0 + 4 * by)) return;
  int h[256] = {};
  long long total = 0, count = 0, smallest = -1;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 10; ++k) {
      long long blockSum = 0;
      // Both bounds are inclusive, so neighbouring blocks share a line and each block holds (bx +
      // 1) · (by + 1) pixels.
      for (int y = y0 + r * by; y <= y0 + (r + 1) * by; ++y)
        for (int x = x0 + k * bx; x <= x0 + (k + 1) * bx; ++x) {
          const int v = RedAt(*this, x, y);
          blockSum += v;
          ++h[v];
          ++count;
        }
      total += blockSum;
      if (smallest < 0 || blockSum < smallest) smallest = blockSum;
    }
  const int mean = (int)(total / count);
  // The mean of the darkest block. All blocks are the same size, so it cannot exceed the overall
  // mean, as the threshold search expects.
  const int dark = (int)(smallest / ((long long)(bx + 1) * (by + 1)));
  const int t = HistogramThreshold(h, mean, dark, m_histogram, &m_histogramMax);
  m_pupilThreshold = t;
  m_pupilGridStep = kGridStep;
  // Box sums of 25 pixels are compared with this instead of being divided: t = 40 gives 1000.
  const int darkSum = 25 * t;

  // Sum of the 5 × 5 box round the picture point (µm from the centre); -1 when it leaves the
  // picture, which ends the detection as not found.
  auto boxAt = [&](double x, double y) {
    int px = 0, py = 0;
    if (!ToPixel(x * kx + halfW, px) || !ToPixel(y * ky + halfH, py)) return -1;
    if (!RectInPicture(*this, px - 2, px + 2, py - 2, py + 2)) return -1;
    return RedBoxSum(*this, px - 2, px + 2, py - 2, py + 2);
  };

  if (!m_workMask.Create(kGridSize, kGridSize)) return;
  std::fill(m_workMask.data, m_workMask.data + m_workMask.GetCount(), 0);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      const double dx = (j - kGridHalf) * kGridStep, dy = (i - kGridHalf) * kGridStep;
      // Only cells within 5000 µm of the centre are tested; the square's corners stay 0.
      if (dx * dx + dy * dy > 25000000.0) continue;
      const int sum = boxAt(dx, dy);
      if (sum < 0) return;
      if (sum <= darkSum) m_workMask(i, j) = 1;
    }

  if (KeepLargestBlob(m_workMask) < kMinBlobCells) return;
  FillBlobSpans(m_workMask);
  List<CNode> contour;
  TraceBlobContour(contour, m_workMask);

  int minCol = 1000000, maxCol = -1000000, minRow = 1000000, maxRow = -1000000;
  for (auto* node = contour.head; node; node = node->next) {
    minCol = std::min(minCol, node->item.x);
    maxCol = std::max(maxCol, node->item.x);
    minRow = std::min(minRow, node->item.y);
    maxRow = std::max(maxRow, node->item.y);
  }
  // Middle of the contour's extent, from cells to µm: columns 40 and 64 give (52 − 50) · 100 =
  // 200.
  double centreX = ((minCol + maxCol) / 2.0 - kGridHalf) * kGridStep;
  double centreY = ((minRow + maxRow) / 2.0 - kGridHalf) * kGridStep;

  // Edge points along rays from the centre through the boundary cells, once round the blob.
  std::vector<EdgePoint> points;
  points.reserve(contour.GetCount());
  double lastAngle = 0.0;
  bool first = true;
  for (auto* node = contour.head; node; node = node->next) {
    const double ex = (node->item.x - kGridHalf) * kGridStep - centreX;
    const double ey = (node->item.y - kGridHalf) * kGridStep - centreY;
    const double a = PolarAngle(ey, ex);
    if (!first) {
      const bool wraps =
          lastAngle > 1.5 * M_PI && lastAngle <= 2.0 * M_PI && a >= 0.0 && a < 0.5 * M_PI;
      // Keeps the angles rising round the contour by dropping cells that step back. Passing zero
      // is allowed: 5° after 350° is accepted.
      if (!(a > lastAngle || wraps)) continue;
    }
    first = false;
    lastAngle = a;
    // Twelve samples 20 µm apart run from 20 µm inside the boundary cell to 200 µm beyond it.
    const double r0 = Hypot(ex, ey) - 20.0;
    const double c = std::cos(a), s = std::sin(a);
    int S[12];
    for (int k = 0; k < 12; ++k) {
      const double rho = r0 + 20.0 * k;
      S[k] = boxAt(rho * c + centreX, rho * s + centreY);
      if (S[k] < 0) return;
    }
    int edge = -1;
    // Later crossings overwrite earlier ones, so the outermost step from dark to bright wins. A
    // ray without one adds no point.
    for (int k = 0; k <= 10; ++k)
      if (S[k] < darkSum && S[k + 1] > darkSum) edge = k;
    if (edge >= 0) points.push_back(EdgePoint{r0 + 20.0 * edge, a, c, s});
  }
  const int n = (int)points.size();
  if (n < kMinEdgePoints) return;

  std::vector<double> smoothed(n);
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    // Mean of seven neighbouring radii; the double modulo wraps the index, −1 becoming n − 1.
    for (int d = -3; d <= 3; ++d) sum += points[((i + d) % n + n) % n].radius;
    smoothed[i] = sum / 7.0;
  }

  // Recentre on the middle of the edge points' bounding box.
  double minX = 10000.0, maxX = -10000.0, minY = 10000.0, maxY = -10000.0;
  std::vector<double> X(n), Y(n);
  for (int i = 0; i < n; ++i) {
    X[i] = smoothed[i] * points[i].cos;
    Y[i] = smoothed[i] * points[i].sin;
    minX = std::min(minX, X[i]);
    maxX = std::max(maxX, X[i]);
    minY = std::min(minY, Y[i]);
    maxY = std::max(maxY, Y[i]);
  }
  const double shiftX = (minX + maxX) / 2.0, shiftY = (minY + maxY) / 2.0;
  for (int i = 0; i < n; ++i) {
    const double px = X[i] - shiftX, py = Y[i] - shiftY;
    points[i].radius = Hypot(px, py);
    points[i].angle = PolarAngle(py, px);
  }
  centreX += shiftX;
  centreY += shiftY;

  // Circular tables from the point of smallest angle, padded by one entry each side.
  int p = 0;
  for (int i = 1; i < n; ++i)
    if (points[i].angle < points[p].angle) p = i;
  std::vector<double> angle(n + 2), radius(n + 2);
  for (int i = 0; i < n; ++i) {
    angle[i + 1] = points[(p + i) % n].angle;
    radius[i + 1] = points[(p + i) % n].radius;
  }
  // The padding lets directions on either side of zero interpolate: with a last point at 358° and
  // a first at 3°, the entry at −2° puts direction 0 two fifths of the way between their radii.
  angle[0] = angle[n] - 2.0 * M_PI;
  radius[0] = radius[n];
  angle[n + 1] = angle[1] + 2.0 * M_PI;
  radius[n + 1] = radius[1];

  auto contains = [&](int i, double theta) { return theta >= angle[i] && theta <= angle[i + 1]; };
  // Carried from one meridian to the next, as theta only grows. It stops at n at the latest, where
  // angle[n + 1] is still valid.
  int i = 0;
  for (int g = 0; g < EYE_MERIDIANS; ++g) {
    const double theta = g * M_PI / 180.0;
    while (i < n && !contains(i, theta)) ++i;
    // Recentring can leave the angles out of order; then the first interval that holds the
    // direction is used for it alone. One exists: angle[0] < 0 and angle[n + 1] >= 2 pi.
    int k = i;
    if (!contains(k, theta))
      for (k = 0; k < n && !contains(k, theta); ++k) {
      }
    // Two points at one angle give a zero span; the first one's radius is taken rather than
    // dividing by it.
    const double span = angle[k + 1] - angle[k];
    m_pupilR[g] = span > 0.0 ? radius[k] + (theta - angle[k]) * (radius[k + 1] - radius[k]) / span
                             : radius[k];
  }

  double minR = 10000.0, maxR = 0.0, sum = 0.0;
  for (double r : m_pupilR) {
    minR = std::min(minR, r);
    maxR = std::max(maxR, r);
    sum += r;
  }
  m_pupilX = centreX;
  m_pupilY = centreY;
  m_pupilMinR = minR;
  m_pupilMaxR = maxR;
  m_pupilMeanR = sum / EYE_MERIDIANS;
  m_pupilFound = 1;
}
