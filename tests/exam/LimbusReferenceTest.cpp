// The limbus search sums its smoothing windows side by side and samples without a check per
// point; here it must give bit for bit what the plain per-sample form gives.
#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace eyetest;

// Marks a sample that could not be taken. It is far above the 0 to 255 picture levels and is
// tested by exact equality, so it must only be stored, never computed with.
constexpr double kMissing = 1e9;

// The remainder of a negative number is negative in C++, so 360 is added before the second
// remainder: -20 gives 340.
int Mod360(int k) { return ((k % 360) + 360) % 360; }

// Smooths the profile with triangular weights, 26 at the centre down to 1 at 25 samples away, and
// returns the index before the steepest smoothed step. The first of equal steps wins. Real results
// start at 25, so 0 means that no step could be formed.
int PlainLargestRise(const double* p, int count)
{
  const int last = count - 1 - 25;
  std::vector<double> s(count, kMissing);
  for (int u = 25; u <= last; ++u) {
    double sum = 0.0, weights = 0.0;
    for (int d = -25; d <= 25; ++d) {
      if (p[u + d] == kMissing) continue;
      sum += (26 - std::abs(d)) * p[u + d];
      weights += 26 - std::abs(d);
    }
    // Dividing by the weights actually used keeps the mean right when samples are missing. With
    // none left, s[u] stays kMissing and the step search passes over it.
    if (weights > 0.0) s[u] = sum / weights;
  }
  double best = -1000000.0;
  int at = 0;
  for (int l = 25; l < last; ++l)
    if (s[l] != kMissing && s[l + 1] != kMissing && s[l + 1] - s[l] > best) {
      best = s[l + 1] - s[l];
      at = l;
    }
  return at;
}

// Reduces 3600 directions to 360 degrees by two medians: 21 tenths of a degree around each whole
// degree, then 41 neighbouring degrees. Both wrap round the circle, so degree 0 starts from
// edge[3590].
void PlainMedians(const double* edge, double* R)
{
  double first[360], window[41];
  for (int h = 0; h < 360; ++h) {
    for (int d = -10; d <= 10; ++d) window[d + 10] = edge[(10 * h + d + 3600) % 3600];
    PartialSort(window, 21, 11);
    first[h] = window[10];
  }
  for (int h = 0; h < 360; ++h) {
    for (int d = -20; d <= 20; ++d) window[d + 20] = first[Mod360(h + d)];
    PartialSort(window, 41, 21);
    R[h] = window[20];
  }
}

// Moves the centre using the two horizontal sectors alone. The new x is halfway between the
// outermost edge points. The new y is the median height at which the perpendicular bisectors of
// chords between neighbouring degrees cross that x.
void PlainRecentre(const double* R, double& cx, double& cy)
{
  double xmin = 1000000.0, xmax = -1000000.0;
  for (int k = 160; k <= 200; ++k) xmin = std::min(xmin, cx + R[k] * g_CosDeg[k]);
  for (int k = -20; k <= 20; ++k) xmax = std::max(xmax, cx + R[Mod360(k)] * g_CosDeg[Mod360(k)]);
  const double newX = (xmin + xmax) / 2.0;
  std::vector<double> crossings;
  for (int from : {160, -20})
    for (int w = from; w < from + 40; ++w) {
      const int a = Mod360(w), b = Mod360(w + 1);
      const double xA = cx + R[a] * g_CosDeg[a], yA = cy + R[a] * g_SinDeg[a];
      const double xB = cx + R[b] * g_CosDeg[b], yB = cy + R[b] * g_SinDeg[b];
      // A horizontal chord has a vertical bisector, which gives no single crossing and would
      // divide by zero.
      if (yA != yB)
        crossings.push_back((yA + yB) / 2.0 - (newX - (xA + xB) / 2.0) * (xA - xB) / (yA - yB));
    }
  // cx may change only now, because the chord points above are measured from the old centre.
  cx = newX;
  if (crossings.empty()) return;
  std::sort(crossings.begin(), crossings.end());
  cy = crossings[crossings.size() / 2];
}

// Edge radii of the 3600 fine directions as the full search (near false) or the search around
// a known circle (near true) finds them.
bool PlainEdges(const CEyeImage& image, double cx, double cy, bool near, double b, double* edge)
{
  bool any = false;
  const int directions = near ? 900 : 3600, count = near ? 101 : 301;
  std::vector<double> p(count);
  for (int j = 0; j < directions; ++j) {
    const double angle = j * (near ? 0.4 : 0.1) * M_PI / 180.0;
    for (int k = 0; k < count; ++k) {
      // The full search covers 4250 to 7250; the near one runs from b - 250 to b + 750, both in
      // steps of 10.
      const double r = (near ? b - 250.0 : 4250.0) + 10.0 * k;
      double red = 0.0;
      p[k] = image.SampleRgb(cx + r * std::cos(angle), cy + r * std::sin(angle), &red, nullptr,
                             nullptr)
                 ? red
                 : kMissing;
    }
    const int l = PlainLargestRise(p.data(), count);
    any = any || l > 0;
    // The edge lies midway between samples l and l + 1. In the full search l = 125 gives 5505,
    // between 5500 and 5510.
    const double value = (l - 25) * 10.0 + (near ? b + 5.0 : 4505.0);
    // A near direction spans 0.4 degrees and fills four entries, so PlainMedians gets 3600 values
    // either way.
    for (int q = 0; q < (near ? 4 : 1); ++q) edge[(near ? 4 : 1) * j + q] = value;
  }
  return any;
}

double PlainSectorRadius(const double* R)
{
  double values[82];
  int n = 0;
  for (int k = 160; k <= 200; ++k) values[n++] = R[k];
  for (int k = -20; k <= 20; ++k) values[n++] = R[Mod360(k)];
  PartialSort(values, 82, 41);
  return values[40];
}

class LimbusReference : public DetectorTest {
protected:
  // Pictures whose samples take many fractional values, some with the limbus partly or wholly
  // outside the frame so that profiles have missing samples.
  static std::vector<CEyeImage> Pictures()
  {
    std::vector<CEyeImage> pictures;
    const struct {
      double cx, cy, radius;
      int width, height;
    } cases[] = {{300.0, -200.0, 5500.0, kWidth, kHeight},
                 {-2500.0, 1800.0, 5200.0, kWidth, kHeight},
                 {0.0, 0.0, 4800.0, 200, 150}};
    for (const auto& c : cases) {
      CEyeImage image = MakePicture(200, c.width, c.height);
      DrawBlurredDisc(image, c.cx, c.cy, c.radius, 60, 150.0);
      unsigned seed = 12345;
      Paint(image, [&](double, double, int old) {
        // The unsigned product wraps by definition, so the noise of -15 to 15 levels is the same
        // in every run.
        seed = seed * 1103515245u + 12345u;
        return std::clamp(old + (int)((seed >> 16) % 31) - 15, 0, 255);
      });
      pictures.push_back(image);
    }
    return pictures;
  }
};

TEST_F(LimbusReference, FullSearchMatchesThePlainForm)
{
  for (CEyeImage& image : Pictures()) {
    SCOPED_TRACE(image.m_width);
    std::vector<double> edge(3600);
    double R[360], cx = 0.0, cy = 0.0;
    bool any = true;
    for (int pass = 0; pass < 2 && any; ++pass) {
      any = PlainEdges(image, cx, cy, false, 0.0, edge.data());
      PlainMedians(edge.data(), R);
      // Only the first pass moves the centre; the radii of the second are measured from the moved
      // one and stay matched to it.
      if (pass == 0) PlainRecentre(R, cx, cy);
    }
    ASSERT_TRUE(any);
    image.FindLimbus();
    ASSERT_EQ(image.m_limbusFound, 1);
    EXPECT_EQ(image.m_limbusX, cx);
    EXPECT_EQ(image.m_limbusY, cy);
    EXPECT_EQ(image.m_limbusMeanR, PlainSectorRadius(R));
  }
}

TEST_F(LimbusReference, SearchNearACircleMatchesThePlainForm)
{
  for (CEyeImage& image : Pictures()) {
    SCOPED_TRACE(image.m_width);
    const double x = 150.0, y = -100.0, radius = 5300.0;
    std::vector<double> edge(3600);
    double R[360], cx = x, cy = y;
    // Passing radius - 250 makes the profile run from 4800 to 5800, evenly about the known 5300.
    ASSERT_TRUE(PlainEdges(image, x, y, true, radius - 250.0, edge.data()));
    PlainMedians(edge.data(), R);
    PlainRecentre(R, cx, cy);
    image.FindLimbusNear(x, y, radius);
    ASSERT_EQ(image.m_limbusFound, 1);
    EXPECT_EQ(image.m_limbusX, cx);
    EXPECT_EQ(image.m_limbusY, cy);
    EXPECT_EQ(image.m_limbusMeanR, PlainSectorRadius(R));
    for (int m = 0; m < 360; ++m) EXPECT_EQ(image.m_limbusR[m], R[m]) << m;
  }
}

}  // namespace
