// The depth-of-focus comparison: both curves and markers on one dioptre axis, the peak and level
// lines of equal spherical equivalents, the effective range of focus and a curve without spline.
#include "exam/ZernikeSurface.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "screens/detail/DOFCWnd.h"
#include "screens/detail/DetailDisplays.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>
#include <functional>

namespace {

using namespace korvane::test;

constexpr COLORREF kBlue = RGB(0, 0, 255), kMagenta = RGB(255, 0, 255), kWhite = RGB(255, 255, 255),
                   kYellow = RGB(255, 255, 0);

// A bell of height h and half-width at half height w, its peak at 0 D of its own scale.
std::function<double(double)> Bell(double h, double w)
{
  return [h, w](double d) { return h * std::exp(-std::log(2.0) * std::pow(d / w, 2)); };
}

class DofcWndTest : public ControlTest {
protected:
  void TearDown() override { g_Printing = 0; }
  CDOFCWnd& Make(const std::function<double(double)>& a, const std::function<double(double)>& b, double seA,
                 double seB)
  {
    Matrix<double> xa, ya, xb, yb;
    ThroughFocusKnots(a, xa, ya);
    ThroughFocusKnots(b, xb, yb);
    return MakeFrom(xa, ya, xb, yb, seA, seB);
  }
  CDOFCWnd& MakeFrom(Matrix<double>& xa, Matrix<double>& ya, Matrix<double>& xb, Matrix<double>& yb, double seA,
                     double seB)
  {
    wnd = std::make_unique<CDOFCWnd>(CRect(0, 0, 1000, 700), xa, ya, xb, yb, seA, seB, &host);
    wnd->m_Type = 62;
    wnd->m_TypeLines[0] = L"Through-focus VSOTFa Comparison";
    return *wnd;
  }
  std::vector<DCTextEntry> Texts(const wchar_t* prefix) { return PaintedTexts(*wnd, prefix); }
  // The grid label's centre: where the line of that value stands.
  int GridX(const wchar_t* label)
  {
    for (const DCTextEntry& e : Texts(label))
      if (e.text == label && e.fontHeight == 15) return (e.rect.left + e.rect.right) / 2;
    ADD_FAILURE() << "no grid label";
    return -1;
  }
  // The column of a marker's dotted line just below the plot.
  int MarkerX(COLORREF c, int y)
  {
    for (int x = 0; x < wnd->m_w; ++x)
      if (MemPixel(*wnd, x, y) == c || MemPixel(*wnd, x, y + 1) == c) return x;
    return -1;
  }
  // The middle of the columns where the curve reaches its top row.
  double CurvePeakX(COLORREF c, int markerX)
  {
    for (int y = 0; y < wnd->m_h; ++y) {
      std::vector<int> xs;
      for (int x = 0; x < wnd->m_w; ++x)
        if (x != markerX && MemPixel(*wnd, x, y) == c) xs.push_back(x);
      if (!xs.empty()) return (xs.front() + xs.back()) / 2.0;
    }
    return -1;
  }
  int Count(COLORREF c) { return CountPixels(*wnd, [c](COLORREF p) { return p == c; }); }
  std::unique_ptr<CDOFCWnd> wnd;
};

TEST_F(DofcWndTest, MarkersAndPeaksStandOnTheirGridLines)
{
  CDOFCWnd& w = Make(Bell(0.6, 0.7), Bell(0.45, 0.9), -1.0, 0.5);
  EXPECT_EQ(w.AxisStart(), -4.0);
  EXPECT_EQ(w.AxisSteps(), 30);
  w.RepaintMemDC();
  SaveRender(&w, "dofc-two-exams");
  const int xa = MarkerX(kBlue, w.bottom + 20), xb = MarkerX(kMagenta, w.bottom + 40);
  EXPECT_NEAR(xa, GridX(L"-1.00"), 1);
  EXPECT_NEAR(xb, GridX(L"0.50"), 1);
  EXPECT_NEAR(CurvePeakX(kBlue, xa), xa, 1.5);
  EXPECT_NEAR(CurvePeakX(kMagenta, xb), xb, 1.5);
  // One vertical scale: K = 7 steps of 0.1, the 0.6 peak on the 0.6 grid line.
  EXPECT_EQ(w.ValueSteps(), 7);
  const auto six = Texts(L"0.6");
  ASSERT_EQ(six.size(), 1u);
  const int y06 = (six[0].rect.top + six[0].rect.bottom) / 2;
  for (int dy = -1; dy <= 1; ++dy) {
    if (MemPixel(w, xa + 3, y06 + dy) == kBlue) break;
    if (dy == 1) ADD_FAILURE() << "the blue peak is off the 0.6 line";
  }
  EXPECT_EQ(Texts(L"-1.00D").size(), 1u);
  EXPECT_EQ(Texts(L"0.50D").size(), 1u);
  // Each depth of focus is twice its half-width.
  const auto dof = Texts(L"DOF = ");
  ASSERT_EQ(dof.size(), 2u);
  for (const DCTextEntry& e : dof) {
    const double v = std::wcstod(e.text.GetString() + 6, nullptr);
    // A's label in its curve's blue, lightened to read on the black.
    EXPECT_NEAR(v, e.color == LegibleOn(kBlue, RGB(0, 0, 0)) ? 1.4 : 1.8, 0.01) << e.text.GetString();
  }
}

// Real eyes give narrow curves, narrower than "DOF = 0.62 D" is wide: each label keeps clear of
// both curves (the curves' own bells traced on the axis), however narrow.
TEST_F(DofcWndTest, DepthOfFocusLabelsKeepOffTheCurves)
{
  const struct {
    double hA, wA, hB, wB, seA, seB;
  } cases[] = {{0.4, 0.3, 0.58, 0.32, -5.37, -1.25}, {0.6, 0.25, 0.5, 0.25, -1.0, -0.5}, {0.6, 0.7, 0.45, 0.9, -1.0, 0.5}};
  for (const auto& c : cases) {
    const auto bellA = Bell(c.hA, c.wA), bellB = Bell(c.hB, c.wB);
    CDOFCWnd& w = Make(bellA, bellB, c.seA, c.seB);
    const auto dof = Texts(L"DOF = ");
    if (&c == &cases[0]) SaveRender(&w, "dofc-narrow");
    ASSERT_EQ(dof.size(), 2u);
    for (const DCTextEntry& e : dof) {
      const CRect box(e.rect);
      // The text is centred in its box; the curves are drawn 2 pixels wide.
      const CRect ink(box.left - 1, box.top + 4, box.right + 1, box.bottom - 4);
      for (int k = -1500; k <= 1500; ++k) {
        const double d = k * 0.002;
        for (const auto& [bell, se] : {std::pair{bellA, c.seA}, std::pair{bellB, c.seB}}) {
          const CPoint p(w.AxisX(se + d), w.ValueY(bell(d)));
          ASSERT_FALSE(ink.PtInRect(p)) << e.text.str().size() << " crossed at " << p.x << "," << p.y << " by the curve at "
                                        << se;
        }
      }
    }
  }
}

TEST_F(DofcWndTest, EqualEquivalentsSendPeakAndLevelLinesApart)
{
  CDOFCWnd& w = Make(Bell(0.6, 0.7), Bell(0.4, 0.7), 0.25, 0.25);
  EXPECT_EQ(w.AxisSteps(), 24);
  w.RepaintMemDC();
  SaveRender(&w, "dofc-equal");
  // B's marker is drawn over A's; A's label stands under it.
  const int x = MarkerX(kMagenta, w.bottom + 40);
  ASSERT_GT(x, 0);
  const auto labels = Texts(L"0.25D");
  ASSERT_EQ(labels.size(), 2u);
  for (const DCTextEntry& e : labels) EXPECT_NEAR((e.rect.left + e.rect.right) / 2, x, 1);
  const int yA = w.ValueY(0.6), yB = w.ValueY(0.4);
  // White dots of a peak line on one side of the markers only; the white grid lines left out.
  const int white0 = GridX(L"0.00");
  auto whiteDots = [&](int y, int from, int to) {
    int n = 0;
    for (int i = from; i <= to; ++i)
      if (std::abs(i - white0) > 1 && MemPixel(w, i, y) == kWhite) ++n;
    return n;
  };
  EXPECT_GT(whiteDots(yA, w.left + 2, x - 3), 50);
  EXPECT_EQ(whiteDots(yA, x + 3, w.right - 2), 0);
  EXPECT_EQ(whiteDots(yB, w.left + 2, x - 3), 0);
  EXPECT_GT(whiteDots(yB, x + 3, w.right - 2), 50);
  // The level labels: A's left of the plot, B's right of it.
  const auto levels = Texts(L"50.0%");
  ASSERT_EQ(levels.size(), 2u);
  for (const DCTextEntry& e : levels) {
    if (e.rect.top == w.ValueY(0.3) - 30)
      EXPECT_LE(e.rect.right, w.left);
    else
      EXPECT_GE(e.rect.left, w.right);
  }
}

TEST_F(DofcWndTest, EffectiveRangeOnlyWithAllFourCrossings)
{
  struct Case {
    double wA, wB, seA, seB;
    bool shown;
  } cases[] = {{0.7, 0.9, -1.0, 0.5, true},
               {0.6, 0.5, 1.25, -0.75, true},
               {0.7, 6.0, -1.0, 0.5, false}};  // B stays above its half within its knots
  for (const Case& c : cases) {
    CDOFCWnd& w = Make(Bell(0.6, c.wA), Bell(0.5, c.wB), c.seA, c.seB);
    const auto range = Texts(L"Effective Range of Focus = ");
    ASSERT_EQ(range.size(), c.shown ? 1u : 0u) << c.seA;
    if (!c.shown) continue;
    const double expected = c.seA <= c.seB ? (c.seB + c.wB) - (c.seA - c.wA) : (c.seA + c.wA) - (c.seB - c.wB);
    EXPECT_NEAR(std::wcstod(range[0].text.GetString() + 27, nullptr), expected, 0.02) << c.seA;
    EXPECT_GT(Count(kYellow), 2 * (w.bottom - w.top));
  }
}

TEST_F(DofcWndTest, CurvesWithoutSplineLeaveTheGridOnly)
{
  Matrix<double> xa, ya, xb, yb;
  ThroughFocusKnots(Bell(0.6, 0.7), xa, ya);
  ThroughFocusKnots(Bell(0.5, 0.7), xb, yb);
  xa[3] = xa[4];
  xb[10] = xb[11];
  CDOFCWnd& w = MakeFrom(xa, ya, xb, yb, -0.5, 0.5);
  w.RepaintMemDC();
  EXPECT_EQ(Count(kBlue), 0);
  EXPECT_EQ(Count(kMagenta), 0);
  EXPECT_TRUE(Texts(L"DOF").empty());
  EXPECT_EQ(w.ValueSteps(), 2);
  EXPECT_FALSE(Texts(L"0.2").empty());
  EXPECT_FALSE(Texts(L"-3.00").empty());

  // Printed: white background, black grid texts.
  g_Printing = 1;
  w.RepaintMemDC();
  EXPECT_EQ(MemPixel(w, 5, w.m_h / 2), kWhite);
  for (const DCTextEntry& e : Texts(L"")) EXPECT_EQ(e.color, RGB(0, 0, 0)) << e.text.GetString();
}

TEST_F(DofcWndTest, CreatorComputesBothCurves)
{
  CZernikeSurface a, b;
  a.m_r = b.m_r = 2500;
  a.m_c[12] = 0.0001;
  b.m_c[12] = 0.0004;
  std::unique_ptr<CDOFCWnd> w(CreateDofComparisonDisplay(CRect(0, 0, 1000, 700), &host, a, b, -0.5, 1.0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->m_Type, 62);
  EXPECT_TRUE(w->curveA.Built() && w->curveB.Built());
  EXPECT_EQ(w->largerPeak, std::max(w->curveA.peakValue, w->curveB.peakValue));
  w->RepaintMemDC();
  SaveRender(w.get(), "dofc-created");
}

}  // namespace
