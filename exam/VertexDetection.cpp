// Corneal vertex: the centre of the ring of bright reflections near the picture centre.
#include "exam/EyeImage.h"

#include "exam/RedPixels.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kWindowHalf = 50;  // bright window cx − 50 … cx + 49
constexpr int kShift = 10;       // ring centres tried round the bright centroid
constexpr int kMinRadius = 11;   // sampled circles
constexpr int kMaxRadius = 25;
constexpr int kDirections = 36;  // every 10 degrees
// Farthest pixel read from the centre pixel: window, shift and largest circle.
constexpr int kReachLow = kWindowHalf + kShift + kMaxRadius;       // 85 to the left / below
constexpr int kReachHigh = kWindowHalf - 1 + kShift + kMaxRadius;  // 84 to the right / above

}  // namespace

void CEyeImage::FindVertex()
{
  m_vertexFound = 0;
  m_vertexX = m_vertexY = 0.0;
  m_vertexRingRadius = 0;
  if (!HasPixels()) return;

  const int W = m_width, H = m_height;
  const int cx = (int)std::floor(W / 2.0 + 0.5), cy = (int)std::floor(H / 2.0 + 0.5);
  // A picture too small for the whole search has no vertex rather than reads beyond its edge.
  if (!RectInPicture(*this, cx - kReachLow, cx + kReachHigh, cy - kReachLow, cy + kReachHigh))
    return;

  int brightest = 0;
  for (int y = cy - kWindowHalf; y < cy + kWindowHalf; ++y)
    for (int x = cx - kWindowHalf; x < cx + kWindowHalf; ++x)
      brightest = std::max(brightest, RedAt(*this, x, y));
  const int T = (4 * brightest) / 10;

  int sumX = 0, sumY = 0, count = 0;
  for (int y = cy - kWindowHalf; y < cy + kWindowHalf; ++y)
    for (int x = cx - kWindowHalf; x < cx + kWindowHalf; ++x)
      if (RedAt(*this, x, y) >= T) {
        sumX += x - cx;
        sumY += y - cy;
        ++count;
      }
  const int X0 = cx + sumX / count, Y0 = cy + sumY / count;

  // Circle pixels of every shifted centre column and row, rounded exactly as one sum each.
  constexpr int kShifts = 2 * kShift + 1, kRadii = kMaxRadius - kMinRadius + 1;
  // Kept off the stack: worker threads may run with small stacks.
  std::vector<int> column(kShifts * kRadii * kDirections), row(kShifts * kRadii * kDirections);
  auto at = [](int shift, int r, int q) { return (shift * kRadii + r) * kDirections + q; };
  for (int a = 0; a < kShifts; ++a)
    for (int r = 0; r < kRadii; ++r)
      for (int q = 0; q < kDirections; ++q) {
        const double radius = kMinRadius + r;
        column[at(a, r, q)] = (int)std::floor(X0 + (a - kShift) + radius * g_CosDeg[10 * q] + 0.5);
        row[at(a, r, q)] = (int)std::floor(Y0 + (a - kShift) + radius * g_SinDeg[10 * q] + 0.5);
      }

  int bestSum = 0, bestA = 0, bestB = 0, bestM = 0;
  for (int a = 0; a < kShifts; ++a)
    for (int b = 0; b < kShifts; ++b) {
      int s[kRadii];
      for (int r = 0; r < kRadii; ++r) {
        int sum = 0;
        const int* cols = &column[at(a, r, 0)];
        const int* rows = &row[at(b, r, 0)];
        for (int q = 0; q < kDirections; ++q) {
          const int v = RedAt(*this, cols[q], rows[q]);
          if (v >= T) sum += v;
        }
        s[r] = sum;
      }
      for (int m = 13; m <= 23; ++m) {
        const int i = m - kMinRadius;
        const int S = s[i - 2] + s[i - 1] + s[i] + s[i + 1] + s[i + 2];
        if (S > bestSum) {
          bestSum = S;
          bestA = a - kShift;
          bestB = b - kShift;
          bestM = m;
        }
      }
    }

  m_vertexFound = 1;
  m_vertexX = (X0 + bestA - W / 2.0) * m_fovW / W;
  m_vertexY = (Y0 + bestB - H / 2.0) * m_fovH / H;
  m_vertexRingRadius = bestM;
}
