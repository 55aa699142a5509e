// The three dark marking dots of a contact or trial lens round the pupil.
#include "exam/EyeImage.h"

#include "exam/RedPixels.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFirstDirection = 135;  // 135 … 405: all but the directions above the pupil
constexpr int kLastDirection = 405;
constexpr int kDirections = kLastDirection - kFirstDirection + 1;
constexpr int kRaySteps = 65;          // rays run out to 6.5 mm in 100 µm steps
constexpr int kMinDotSeparation = 60;  // direction steps between two dots
constexpr int kBorder = 2;             // box margin kept to the picture edge

int Meridian(int c) { return c > 359 ? c - 360 : c; }

// floor(value + 0.5) when it lies in lo … hi, else false (also for a value that is not a number).
bool RoundedWithin(double value, double lo, double hi, int& pixel)
{
  const double rounded = std::floor(value + 0.5);
  if (!(rounded >= lo && rounded <= hi)) return false;
  pixel = (int)rounded;
  return true;
}

// floor(value + 0.5) limited to lo … hi; a value that is not a number gives lo.
int RoundedClamped(double value, int lo, int hi)
{
  const double rounded = std::floor(value + 0.5);
  if (!(rounded >= lo)) return lo;
  return rounded > hi ? hi : (int)rounded;
}

// Direction of (u, v) in degrees, 0 … below 360. Converted before the quadrant is added, so the
// placement limits of 45, 135 and 315 degrees come out exact.
double AngleDegrees(double u, double v)
{
  if (u == 0.0) return v == 0.0 ? 0.0 : v < 0.0 ? 270.0 : 90.0;
  double a = std::atan(v / u) * 180.0 / M_PI;
  if (u < 0.0)
    a += 180.0;
  else if (v < 0.0)
    a += 360.0;
  return a;
}

}  // namespace

void CEyeImage::FindLensDots()
{
  auto clearDots = [this] {
    m_lensDotsFound = 0;
    std::fill(std::begin(m_lensDotX), std::end(m_lensDotX), 0.0);
    std::fill(std::begin(m_lensDotY), std::end(m_lensDotY), 0.0);
  };
  clearDots();
  if (!HasPixels() || !m_pupilFound || !(m_fovW > 0.0 && m_fovH > 0.0)) return;

  const int W = m_width, H = m_height;
  const double kx = W / m_fovW, ky = H / m_fovH;
  const double halfW = W / 2.0, halfH = H / 2.0;
  const double px0 = m_pupilX, py0 = m_pupilY;

  // Darkest box mean along each ray beyond the pupil edge, and where it lies.
  int dmin[EYE_MERIDIANS];
  double rhoMin[EYE_MERIDIANS];
  int total = 255;
  for (int c = kFirstDirection; c <= kLastDirection; ++c) {
    const int a = Meridian(c);
    dmin[a] = 255;
    rhoMin[a] = m_pupilR[a];
    // An unset or odd radius must not overflow the step count; such a ray has no steps.
    const double firstStep = std::ceil(m_pupilR[a] / 100.0) + 3.0;
    const int kStart =
        !(firstStep <= kRaySteps) ? kRaySteps + 1 : (int)std::max(firstStep, -1.0 * kRaySteps);
    for (int k = kStart; k <= kRaySteps; ++k) {
      const double rho = 100.0 * k;
      int px = 0, py = 0;
      if (!RoundedWithin((rho * g_SinDeg[a] + py0) * ky + halfH, kBorder, H - 1 - kBorder, py) ||
          !RoundedWithin((rho * g_CosDeg[a] + px0) * kx + halfW, kBorder, W - 1 - kBorder, px))
        break;
      const int mean = RedBoxSum(*this, px - 2, px + 2, py - 2, py + 2) / 25;
      if (mean < dmin[a]) {
        dmin[a] = mean;
        rhoMin[a] = rho;
      }
    }
    total += dmin[a];
  }
  const int L = total / kDirections - 20;

  // The three darkest directions below L, each far enough from the ones chosen before.
  int dotC[3] = {-1, -1, -1};
  for (int d = 0; d < 3; ++d) {
    int best = L;
    for (int c = kFirstDirection; c <= kLastDirection; ++c) {
      bool apart = true;
      for (int e = 0; e < d; ++e) apart = apart && std::abs(c - dotC[e]) >= kMinDotSeparation;
      if (apart && dmin[Meridian(c)] < best) {
        best = dmin[Meridian(c)];
        dotC[d] = c;
      }
    }
    if (dotC[d] < 0) return;
  }

  for (int d = 0; d < 3; ++d) {
    const int a = Meridian(dotC[d]);
    const int level = dmin[a] + 5;
    double x = px0 + rhoMin[a] * g_CosDeg[a];
    double y = py0 + rhoMin[a] * g_SinDeg[a];
    const int hx = RoundedClamped(500.0 * kx, 0, W), hy = RoundedClamped(500.0 * ky, 0, H);
    const int px = RoundedClamped(x * kx + halfW, -2 * W, 3 * W);
    const int py = RoundedClamped(y * ky + halfH, -2 * H, 3 * H);
    const int colLo = std::max(px - hx, kBorder), colHi = std::min(px + hx, W - 1 - kBorder);
    const int rowLo = std::max(py - hy, kBorder), rowHi = std::min(py + hy, H - 1 - kBorder);
    double sumCol = 0.0, sumRow = 0.0;
    int count = 0;
    for (int row = rowLo; row <= rowHi; ++row)
      for (int col = colLo; col <= colHi; ++col)
        if (RedAt(*this, col, row) < level) {
          sumCol += col;
          sumRow += row;
          ++count;
        }
    if (count > 0) {
      x = (sumCol / count - halfW) / kx;
      y = (sumRow / count - halfH) / ky;
    }
    m_lensDotX[d] = x;
    m_lensDotY[d] = y;
  }
  ValidateLensDots();
}

void CEyeImage::ValidateLensDots()
{
  double* x = m_lensDotX;
  double* y = m_lensDotY;
  for (int i = 0; i < 2; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (x[i] > x[j]) {
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
      }

  const double mx = (x[0] + x[2]) / 2.0, my = (y[0] + y[2]) / 2.0;
  const double span = x[2] - x[0];
  const double tilt = AngleDegrees(span, y[2] - y[0]);
  const double drop = my - y[1];
  const double middle = AngleDegrees(mx - x[1], drop);
  const bool valid = std::sqrt(mx * mx + my * my) <= 2000.0 && span >= 5000.0 && span <= 10000.0 &&
                     ((tilt >= 0.0 && tilt <= 45.0) || (tilt >= 315.0 && tilt < 360.0)) &&
                     drop >= 2500.0 && middle >= 45.0 && middle <= 135.0;
  if (valid) {
    m_lensDotsFound = 1;
    return;
  }
  m_lensDotsFound = 0;
  std::fill(x, x + 3, 0.0);
  std::fill(y, y + 3, 0.0);
}
