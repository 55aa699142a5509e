// The encircled energy chart: guides and their labels, the R50 marker, and an R50 beyond the chart.
#include "foundation/Helpers.h"
#include "screens/detail/EEFWnd.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>

namespace {

using namespace korvane::test;

constexpr COLORREF kGuide = RGB(191, 159, 95), kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0);

class EEFWndTest : public ControlTest {
protected:
  void TearDown() override { g_Printing = 0; }
  // A smooth rise towards 100 % with R50 where it first reaches half.
  CEEFWnd& Make(double scale, int r50)
  {
    wnd = std::make_unique<CEEFWnd>(CRect(0, 0, 500, 400), &host);
    wnd->m_TypeLines[0] = L"Encircled Energy Function";
    for (int i = 0; i <= 100; ++i) wnd->psf.m_encircledEnergy[i] = 100.0 * (1.0 - std::exp(-i / scale));
    wnd->psf.m_r50 = r50;
    return *wnd;
  }
  void Paint() { wnd->RepaintMemDC(); }
  // Guide pixels in the label column right of the plot, about the height of point i.
  int LabelPixels(int i)
  {
    const double hP = 0.68 * 400, y = 0.86 * 400 - wnd->psf.m_encircledEnergy[i] * 0.01 * hP;
    int n = 0;
    for (int x = RoundToInt(0.9 * 500) + 3; x < 500; ++x)
      for (int dy = -8; dy <= 8; ++dy) n += MemPixel(*wnd, x, RoundToInt(y) + dy) == kGuide;
    return n;
  }
  int GuidePixelsInColumn(int i)
  {
    const int x = RoundToInt(50 + i * 8.0);
    int n = 0;
    for (int y = 0; y < 400; ++y) n += MemPixel(*wnd, x, y) == kGuide;
    return n;
  }
  std::unique_ptr<CEEFWnd> wnd;
};

TEST_F(EEFWndTest, ChartShowsCurveGuidesAndR50)
{
  CEEFWnd& w = Make(25.0, 17);
  Paint();
  SaveRender(&w, "eef");
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == kYellow; }), 300);
  // The red line at x = round(xL + 17 sx), from the top of the plot down to near the curve.
  const int x = RoundToInt(50 + 17 * 8.0);
  int red = 0;
  for (int y = 72; y < 150; ++y) red += MemPixel(w, x, y) == kRed;
  EXPECT_GT(red, 60);
  EXPECT_TRUE(ColorNear(w, x, 60, 10, kRed));  // " 17" above the plot
  for (int i = 10; i <= 50; i += 10) EXPECT_GT(GuidePixelsInColumn(i), 10) << i;
}

TEST_F(EEFWndTest, LabelsOnlyWhereTheStepExceedsFivePoints)
{
  struct Case {
    double step;
    bool labelled;
  } cases[] = {{5.00, false}, {5.01, true}, {3.0, false}, {12.0, true}};
  for (const Case& c : cases) {
    CEEFWnd& w = Make(25.0, 3);
    // No label at 10 to mix with the one looked for.
    for (int i = 0; i <= 10; ++i) w.psf.m_encircledEnergy[i] = 38.0 + 0.2 * i;
    w.psf.m_encircledEnergy[20] = 40.0 + c.step;
    Paint();
    EXPECT_EQ(LabelPixels(20) > 0, c.labelled) << c.step;
  }
}

TEST_F(EEFWndTest, NoGuidesFromTheFirstRadiusAbove99)
{
  CEEFWnd& w = Make(4.0, 3);  // E(10) = 91.8, E(20) = 99.3
  Paint();
  EXPECT_GT(GuidePixelsInColumn(10), 10);
  // Only the crossing of the guide from radius 10 remains in their columns.
  for (int i = 20; i <= 50; i += 10) EXPECT_LE(GuidePixelsInColumn(i), 1) << i;
  // R50 = 3: the red line at x = round(xL + 3 sx).
  int red = 0;
  for (int y = 72; y < 300; ++y) red += MemPixel(w, RoundToInt(50 + 3 * 8.0), y) == kRed;
  EXPECT_GT(red, 20);
}

TEST_F(EEFWndTest, R50BeyondTheChartIsMarkedAtTheRightEdge)
{
  CEEFWnd& w = Make(90.0, 60);
  Paint();
  SaveRender(&w, "eef_r50_60");
  int red = 0;
  for (int y = 72; y < 200; ++y) red += MemPixel(w, 450, y) == kRed;
  EXPECT_GT(red, 40);
  EXPECT_TRUE(ColorNear(w, 450, 60, 12, kRed));  // " 60" above the right edge
}

TEST_F(EEFWndTest, PrintedChartIsOrangeOnWhite)
{
  g_Printing = 1;
  CEEFWnd& w = Make(25.0, 17);
  Paint();
  SaveRender(&w, "eef_print");
  EXPECT_EQ(MemPixel(w, 5, 200), RGB(255, 255, 255));
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == RGB(255, 143, 0); }), 300);
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == RGB(239, 175, 0); }), 50);
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kYellow; }), 0);
}

}  // namespace
