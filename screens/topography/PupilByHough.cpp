/*
 * Finds a pupil as the circle that most edge cells agree on, and uses it to complete colour eye
 * images. FindPupilByHough works on the middle of the picture in stages, each building on the
 * arrays filled before it: brightness or hue values, smoothing, gradients, thinned edges, removal
 * of weak edges, then votes for circle centres, radius by radius. PrepareColorImage runs the
 * detections that are missing first and turns to this search only when the pupil lies too far from
 * the vertex.
 */
#include "screens/topography/PupilByHough.h"

#include "exam/EyeImage.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int kMinVotes = 50;

// The hue class that stands for a hue in degrees; classes are closed at their upper end.
int HueClass(double hue)
{
  if (hue <= 0.0) return 0;
  if (hue <= 30.0) return 10;
  if (hue <= 60.0) return 40;
  if (hue <= 90.0) return 70;
  if (hue <= 120.0) return 100;
  if (hue <= 150.0) return 130;
  if (hue <= 180.0) return 160;
  if (hue <= 240.0) return 190;
  if (hue <= 270.0) return 220;
  if (hue <= 300.0) return 250;
  // Hue is a circle, so the top classes reuse low values: 350 gives 10 just as 20 does, and 315
  // gives 40 just as 45 does.
  if (hue <= 330.0) return 40;
  return 10;
}

// Hue angle in degrees from the colour differences. The sum under the root can't be negative, the
// small constant keeps a grey pixel from dividing by zero, and the clamp keeps rounding from
// pushing acos out of its domain. For grey, num is 0, so the hue comes out as 90 and falls in
// class 70.
double Hue(int r, int g, int b)
{
  const double num = ((r - g) + (r - b)) / 2.0;
  const double den = std::sqrt((double)(r - g) * (r - g) + (double)(r - b) * (g - b)) + 1e-10;
  double c = num / den;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double theta = std::acos(c) * kDegreesPerRadian;
  return b <= g ? theta : 360.0 - theta;
}

// Folds the gradient angle into 0 to 180 degrees, since opposite gradients cross the same kind of
// edge, and rounds it to one of four directions. For gx -10 and gy 10 the ratio is -1 and the
// angle 180 - 45 = 135. Angles from 157.5 up wrap round to 0.
int QuantisedDirection(int gx, int gy)
{
  if (gx == 0) return gy != 0 ? 90 : 0;
  const double ratio = (double)gy / gx;
  const double a = ratio < 0.0 ? 180.0 - std::atan(-ratio) * kDegreesPerRadian
                               : std::atan(ratio) * kDegreesPerRadian;
  if (a < 22.5) return 0;
  if (a < 67.5) return 45;
  if (a < 112.5) return 90;
  if (a < 157.5) return 135;
  return 0;
}

}  // namespace

int FindPupilByHough(CEyeImage* image)
{
  if (!image || !image->HasPixels()) return 0;
  const int W = image->m_width;
  const int H = image->m_height;
  // For a width of 640 the window runs from column 192 to 448 and the radii from 32 to 96 cells.
  const int x0 = RoundToInt(0.3 * W), x1 = RoundToInt(0.7 * W);
  const int y0 = RoundToInt(0.3 * H), y1 = RoundToInt(0.7 * H);
  const int rmin = RoundToInt(0.05 * W), rmax = RoundToInt(0.15 * W);
  if (rmin > rmax) return 0;

  const size_t cells = (size_t)W * (size_t)H;
  std::vector<int> V(cells), S(cells), Gx(cells), Gy(cells), M(cells), D(cells), E(cells), votes(cells);
  auto at = [W](int x, int y) { return (size_t)y * W + x; };
  const Matrix<unsigned char>& px = image->m_pixels;
  auto luminance = [&](int x, int y) {
    return RoundToInt(0.3 * px(y, 3 * x + 2) + 0.59 * px(y, 3 * x + 1) + 0.11 * px(y, 3 * x));
  };

  // Contrast of the central window decides between luminance and hue classes.
  long long sum = 0, n = 0;
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x) {
      sum += luminance(x, y);
      ++n;
    }
  if (n == 0) return 0;
  const long long mean = sum / n;
  long long deviation = 0;
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x) deviation += std::llabs(luminance(x, y) - mean);
  // Integer division drops the fraction, so an average deviation of 25.9 still counts as low
  // contrast and selects hue.
  const bool useHue = deviation / n <= 25;
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x)
      V[at(x, y)] = useHue ? HueClass(Hue(px(y, 3 * x + 2), px(y, 3 * x + 1), px(y, 3 * x)))
                           : luminance(x, y);

  // Gaussian smoothing, sigma 1.4, with the weights as the instrument has always used them
  // (not normalised).
  double w[4][4];
  const double sigma = 1.4;
  // The weights depend only on absolute offsets, so a 4 by 4 table serves the 7 by 7 kernel. They
  // add up to about 0.98: an even area of 100 comes out as 98.
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      w[a][b] = std::pow(2.718281828, -(a * a + b * b) / (2.0 * sigma * sigma)) / (6.2831852 * sigma * sigma);
  for (int y = y0 + 3; y < y1 - 3; ++y)
    for (int x = x0 + 3; x < x1 - 3; ++x) {
      double s = 0.0;
      for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i) s += V[at(x + i, y + j)] * w[std::abs(i)][std::abs(j)];
      S[at(x, y)] = RoundToInt(s);
    }

  int maxMagnitude = 0;
  double magnitudeSum = 0.0;
  long long visited = 0;
  for (int y = y0 + 1; y < y1 - 1; ++y)
    for (int x = x0 + 1; x < x1 - 1; ++x) {
      const int gx = (S[at(x + 1, y - 1)] + 2 * S[at(x + 1, y)] + S[at(x + 1, y + 1)]) -
                     (S[at(x - 1, y - 1)] + 2 * S[at(x - 1, y)] + S[at(x - 1, y + 1)]);
      const int gy = (S[at(x - 1, y - 1)] + 2 * S[at(x, y - 1)] + S[at(x + 1, y - 1)]) -
                     (S[at(x - 1, y + 1)] + 2 * S[at(x, y + 1)] + S[at(x + 1, y + 1)]);
      const size_t c = at(x, y);
      Gx[c] = gx;
      Gy[c] = gy;
      M[c] = RoundToInt(std::sqrt((double)gx * gx + (double)gy * gy));
      if (M[c] > maxMagnitude) maxMagnitude = M[c];
      magnitudeSum += M[c];
      ++visited;
      D[c] = QuantisedDirection(gx, gy);
    }
  if (maxMagnitude == 0 || visited == 0) return 0;

  // Thin edges: keep a cell only where it is the largest across its gradient direction.
  for (int y = y0 + 1; y < y1 - 1; ++y)
    for (int x = x0 + 1; x < x1 - 1; ++x) {
      const size_t c = at(x, y);
      size_t a, b;
      switch (D[c]) {
        case 45: a = at(x - 1, y + 1); b = at(x + 1, y - 1); break;
        case 90: a = at(x, y + 1); b = at(x, y - 1); break;
        case 135: a = at(x + 1, y + 1); b = at(x - 1, y - 1); break;
        default: a = at(x - 1, y); b = at(x + 1, y); break;
      }
      // Only a strictly larger neighbour removes a cell, so two equal cells side by side both
      // survive. The scale puts the strongest gradient at 255.
      E[c] = M[c] < M[a] || M[c] < M[b] ? 0 : RoundToInt((double)M[c] / maxMagnitude * 255.0);
    }

  // The upper threshold is the mean gradient on the same scale: a mean of 40 with a maximum of 200
  // gives 51, and the lower threshold is then 20.
  const int high = RoundToInt(magnitudeSum / (double)visited / maxMagnitude * 255.0);
  const int low = RoundToInt(0.4 * high);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int& e = E[at(x, y)];
      // Strong cells are never changed, and a weak cell that stays is still below high, so it
      // can't vouch for its neighbours. One pass in place is therefore enough and the scan order
      // has no effect. With thresholds 51 and 20, a cell of 30 stays only beside one of 51 or
      // more; a cell of 15 always goes.
      if (e <= 0 || e >= high) continue;
      bool strongNeighbour = false;
      for (int j = -1; j <= 1 && !strongNeighbour; ++j)
        for (int i = -1; i <= 1; ++i) {
          if (i == 0 && j == 0) continue;
          const int nx = x + i, ny = y + j;
          if (nx < 0 || nx >= W || ny < 0 || ny >= H) continue;
          if (E[at(nx, ny)] >= high) {
            strongNeighbour = true;
            break;
          }
        }
      if (e < low || !strongNeighbour) e = 0;
    }

  int bestCount = 0, bestR = 0, bestX = 0, bestY = 0;
  for (int r = rmin; r <= rmax; ++r) {
    // The margin of 5 keeps out the artificial edge where the smoothed values begin beside zeros.
    for (int y = y0 + 5; y < y1 - 5; ++y)
      for (int x = x0 + 5; x < x1 - 5; ++x) {
        if (E[at(x, y)] == 0) continue;
        // Each edge cell votes for the centres at distance r, one per degree. A vote covers 3 by 3
        // cells, so centres that rounding sets one cell apart still add up.
        for (int a = 0; a < 360; ++a) {
          const int dx = r < 800 ? g_PolarGridX[r][a] : RoundToInt(r * g_CosDeg[a]);
          const int dy = r < 800 ? g_PolarGridY[r][a] : RoundToInt(r * g_SinDeg[a]);
          const int cx = x + dx, cy = y + dy;
          if (cx <= x0 || cx >= x1 || cy <= y0 || cy >= y1) continue;
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) ++votes[at(cx + i, cy + j)];
        }
      }
    // Votes fall only inside the window and one cell around it; ties keep the first cell.
    for (int y = y0; y <= y1 && y < H; ++y)
      for (int x = x0; x <= x1 && x < W; ++x) {
        int& count = votes[at(x, y)];
        if (count > bestCount) {
          bestCount = count;
          bestR = r;
          bestX = x;
          bestY = y;
        }
        // Cleared while being read, so the next radius starts without votes.
        count = 0;
      }
  }
  if (bestCount < kMinVotes) return 0;

  // Cells become micrometres through the field of view: with 640 cells across 12800, a radius of
  // 60 gives 1200 and a centre at column 330 gives X = 200.
  const double radius = RoundToInt(bestR * image->m_fovW / W);
  image->m_pupilFound = 1;
  image->m_pupilX = (bestX - RoundToInt(0.5 * W)) * image->m_fovW / W;
  image->m_pupilY = (bestY - RoundToInt(0.5 * H)) * image->m_fovH / H;
  for (double& value : image->m_pupilR) value = radius;
  image->m_pupilMinR = image->m_pupilMaxR = image->m_pupilMeanR = radius;
  return 1;
}

void ClearPupil(CEyeImage& image)
{
  image.m_pupilFound = 0;
  image.m_pupilX = image.m_pupilY = 0.0;
  std::fill(std::begin(image.m_pupilR), std::end(image.m_pupilR), EYE_UNSET);
  // PrepareColorImage takes a mean radius above 0 as a found pupil, so this zero matters as much
  // as the flag.
  image.m_pupilMinR = image.m_pupilMaxR = image.m_pupilMeanR = 0.0;
}

void PrepareColorImage(CEyeImage& color, const CEyeImage& infrared, int anyPupil)
{
  color.CopyGeometryFrom(infrared);
  if (!color.m_vertexFound) color.FindVertex();
  if (!color.m_limbusFound) color.FindLimbus();
  if (color.m_pupilMeanR > 0.0) color.m_pupilFound = 1;
  const bool detected = !color.m_pupilFound;
  if (detected) color.FindPupil();
  // The ordinary detection sometimes takes a dark iris crypt for the pupil.
  if ((detected || anyPupil) && color.m_vertexFound &&
      Hypot(color.m_pupilX - color.m_vertexX, color.m_pupilY - color.m_vertexY) > 1000.0) {
    // Emptied first because a failed search writes nothing; the pupil then stays not found.
    // Offsets of 800 and 700 make a distance of 1063, which is over the limit and leads here.
    ClearPupil(color);
    color.m_pupilFound = FindPupilByHough(&color);
  }
  // The limbus offsets place the vertex only when both limbus circles are real.
  if (color.m_limbusFound && infrared.m_limbusFound) {
    // Gives the vertex the same offset from the limbus centre as in the infrared image: limbus 100
    // and vertex 40 there, with a colour limbus at 130, give 70. The pupil check above has used
    // the earlier vertex.
    color.m_vertexX = color.m_limbusX - (infrared.m_limbusX - infrared.m_vertexX);
    color.m_vertexY = color.m_limbusY - (infrared.m_limbusY - infrared.m_vertexY);
  }
}
