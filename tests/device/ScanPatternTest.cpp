// The deflector tool's pictures: the ten scan-pattern generators, the grid picture with its
// current point, and the detector plot with its scale, trace and centroid.
#include "device/GridWnd.h"
#include "device/LADWnd.h"
#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "tests/device/ToolFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using devicetest::CountColor;
using devicetest::PixelAt;
using devicetest::RenderPath;
namespace ui = korvane::ui::test;

// Checks the coordinates that the CGridWnd generators store in m_x and m_y, and the pixels that
// CGridWnd and CLADWnd paint. The ScanPatternTest cases need no window and compare with
// coordinates worked out by formula. The PictureTest cases create the controls inside a host
// window, set their members, call Repaint and read the colours from m_MemDC; without a new Repaint
// the picture would still show the old state. Expected text is drawn by the test into a second
// CMDC with a font of its own and compared pixel by pixel, so no stored image is needed.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Pixels of text drawn over black, and how many of them the shown picture has alike.
int Ink(const CMDC& text)
{
  return text.m_w * text.m_h - CountColor(text, 0);
}
// Equals Ink(text) only when every text pixel appears in the same place and colour. Other pixels
// of the shown picture are ignored, so lines around a label do no harm.
int SameInk(const CMDC& text, const CMDC& shown)
{
  int n = 0;
  for (int y = 0; y < text.m_h; ++y)
    for (int x = 0; x < text.m_w; ++x) {
      const COLORREF c = PixelAt(text, x, y);
      n += c != 0 && PixelAt(shown, x, y) == c;
    }
  return n;
}

class PictureTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    korvane::ui::EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, L"pictures", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 620), nullptr, 0));
  }
  void TearDown() override
  {
    // The printing flag is global; clearing it here also covers a test that ended early.
    g_Printing = 0;
    host.DestroyWindow();
  }
  CWnd host;
};

TEST(ScanPatternTest, GeneratorsMakeTheirCountsInOrder)
{
  using Generator = void (CGridWnd::*)(double);
  // The counts follow from the shapes: the scan is 1 + 6 + 12 + 18 + 24 + 30 + 37 = 128 points,
  // the circle a centre and 40 points 9 degrees apart, the cross two lines of 13, the square 13 x
  // 13. The letter has 48 outline points and 21 more on the diagonals, their shared centre counted
  // once.
  const struct {
    const char* name;
    Generator make;
    int count;
    double firstX, firstY, lastX, lastY;  // at R = 600
  } patterns[] = {
      {"scan", &CGridWnd::SetScanPattern, 128, 0, 0, 600 * std::cos(2 * M_PI * 36 / 37), 600 * std::sin(2 * M_PI * 36 / 37)},
      {"probe", &CGridWnd::SetProbePattern, 17, 0, 0, 600 * std::cos(2 * M_PI * 9 / 10), 600 * std::sin(2 * M_PI * 9 / 10)},
      {"circle", &CGridWnd::SetCirclePattern, 41, 0, 0, 600 * std::cos(351 * M_PI / 180), 600 * std::sin(351 * M_PI / 180)},
      {"cross", &CGridWnd::SetCrossPattern, 26, -600, 0, 0, 600},
      {"letter", &CGridWnd::SetLetterPattern, 69, -600, 600, 600, -600},
      {"square", &CGridWnd::SetSquarePattern, 169, -600, 600, 600, -600},
      {"vertical", &CGridWnd::SetVerticalLine, 13, 0, -600, 0, 600},
      {"horizontal", &CGridWnd::SetHorizontalLine, 13, -600, 0, 600, 0},
      {"backslash", &CGridWnd::SetBackslashLine, 13, -600, 600, 600, -600},
      {"slash", &CGridWnd::SetSlashLine, 13, -600, -600, 600, 600},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.name);
    CGridWnd grid;
    EXPECT_EQ(grid.GetCount(), 0);
    (grid.*p.make)(600.0);
    ASSERT_EQ(grid.GetCount(), p.count);
    EXPECT_EQ(grid.m_x.cols, 1);
    EXPECT_NEAR(grid.m_x[0], p.firstX, 1e-9);
    EXPECT_NEAR(grid.m_y[0], p.firstY, 1e-9);
    EXPECT_NEAR(grid.m_x[p.count - 1], p.lastX, 1e-9);
    EXPECT_NEAR(grid.m_y[p.count - 1], p.lastY, 1e-9);
    // A second generator replaces the pattern instead of adding to it.
    grid.SetVerticalLine(600.0);
    EXPECT_EQ(grid.GetCount(), 13);
  }
}

TEST(ScanPatternTest, RingsAndLatticesLieWhereTheyShould)
{
  CGridWnd grid;
  grid.SetScanPattern(3000.0);
  const int counts[7] = {1, 6, 12, 18, 24, 30, 37};
  int start = 0;
  for (int ring = 0; ring < 7; ++ring) {
    SCOPED_TRACE(ring);
    // The first point of every ring lies on +x, the rest on the ring's circle.
    EXPECT_NEAR(grid.m_x[start], ring * 500.0, 1e-9);
    EXPECT_NEAR(grid.m_y[start], 0.0, 1e-9);
    for (int k = 0; k < counts[ring]; ++k)
      EXPECT_NEAR(std::hypot(grid.m_x[start + k], grid.m_y[start + k]), ring * 500.0, 1e-9);
    // The centre ring has a single point, so the next index would already belong to another ring.
    if (counts[ring] > 1) {
      EXPECT_GT(grid.m_y[start + 1], 0.0) << "angles grow towards +y";
    }
    start += counts[ring];
  }

  grid.SetProbePattern(2000.0);
  EXPECT_NEAR(std::hypot(grid.m_x[1], grid.m_y[1]), 1000.0, 1e-9);
  // Index 7 is the first point of the outer ring, after the centre and the six inner points.
  EXPECT_NEAR(std::hypot(grid.m_x[7], grid.m_y[7]), 2000.0, 1e-9);

  grid.SetCirclePattern(500.0);
  EXPECT_NEAR(grid.m_x[1], 500.0, 1e-9);
  EXPECT_NEAR(grid.m_y[1], 0.0, 1e-9);
  // Index 11 lies ten steps of 9 degrees after index 1, which makes 90 degrees.
  EXPECT_NEAR(grid.m_x[11], 0.0, 1e-9);
  EXPECT_NEAR(grid.m_y[11], 500.0, 1e-9);

  grid.SetCrossPattern(1200.0);
  EXPECT_EQ(grid.m_x[6], 0.0);
  EXPECT_EQ(grid.m_y[6], 0.0);
  // The horizontal line fills indices 0 to 12 and the vertical one 13 to 25, so the centre occurs
  // twice, at 6 and at 13 + 6 = 19.
  EXPECT_EQ(grid.m_x[19], 0.0);
  EXPECT_EQ(grid.m_y[19], 0.0);

  // The letter is the square's outline with both diagonals, row by row from the top.
  grid.SetLetterPattern(600.0);
  ASSERT_EQ(grid.GetCount(), 69);
  EXPECT_EQ(grid.m_x[0], -600.0);
  EXPECT_EQ(grid.m_y[0], 600.0);
  EXPECT_EQ(grid.m_x[68], 600.0);
  EXPECT_EQ(grid.m_y[68], -600.0);
  for (int i = 0; i < 69; ++i) {
    const double x = std::fabs(grid.m_x[i]), y = std::fabs(grid.m_y[i]);
    EXPECT_TRUE(std::fabs(x - 600) < 1e-6 || std::fabs(y - 600) < 1e-6 || std::fabs(x - y) < 1e-6) << i;
    if (i) {
      // The order is strict, which also rules out a point that occurs twice.
      EXPECT_TRUE(grid.m_y[i] < grid.m_y[i - 1] || (grid.m_y[i] == grid.m_y[i - 1] && grid.m_x[i] > grid.m_x[i - 1]));
    }
  }
  // Lattice coordinates come by repeated addition of R / 6, with its rounding.
  grid.SetSquarePattern(700.0);
  double x = -700.0;
  for (int j = 0; j < 13; ++j, x += 700.0 / 6.0) EXPECT_EQ(grid.m_x[j], x) << j;
  // Index 13 opens the second row, one step below the top.
  EXPECT_EQ(grid.m_y[13], 700.0 - 700.0 / 6.0);
}

TEST_F(PictureTest, GridPictureMarksTheCurrentPointWithItsNumber)
{
  CGridWnd grid;
  ASSERT_TRUE(grid.Create(CRect(90, 10, 271, 191), &host));
  ASSERT_EQ(grid.m_w, 181);
  ASSERT_EQ(grid.m_h, 181);
  // Before any pattern only the grid: black and dotted grey.
  grid.Repaint();
  // The two colours together account for every pixel, so nothing else was drawn.
  EXPECT_EQ(CountColor(grid.m_MemDC, RGB(96, 96, 96)) + CountColor(grid.m_MemDC, 0), 181 * 181);
  // Column 5 comes from 90 - 4000 * 181 / 8500 = 4.8, rounded.
  EXPECT_EQ(PixelAt(grid.m_MemDC, 5, 0), RGB(96, 96, 96)) << "the -4000 µm line";
  EXPECT_EQ(PixelAt(grid.m_MemDC, 5, 1), 0u) << "dotted";
  EXPECT_EQ(ui::SavePictureToPng(&grid.m_MemDC, RenderPath("grid-empty")), true);

  grid.SetScanPattern(3000.0);
  grid.m_current = -1;
  grid.Repaint();
  // What the number "6" in white should add to the top-left box of the unmarked picture.
  CMDC unmarked, expected;
  ASSERT_TRUE(unmarked.Create(181, 181));
  ASSERT_TRUE(expected.Create(181, 181));
  // Both copies are taken now because the next Repaint overwrites m_MemDC.
  unmarked.BitBlt(0, 0, 181, 181, &grid.m_MemDC, 0, 0, SRCCOPY);
  expected.BitBlt(0, 0, 181, 181, &grid.m_MemDC, 0, 0, SRCCOPY);
  CMFont font(14, 400, L"Arial");
  expected.DrawTextAligned(L"6", CRect(5, 2, 181, 17), &font, kWhite, 0, (COLORREF)-1);
  auto boxDiffers = [&](const CMDC& a, const CMDC& b) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) n += PixelAt(a, x, y) != PixelAt(b, x, y);
    return n;
  };
  // Makes sure that the digit changes the box visibly; otherwise the comparisons with it further
  // down would prove nothing.
  ASSERT_GT(boxDiffers(unmarked, expected), 8);

  // Index 5 is shown as number 6. It is the fifth of the six points on the 500 ring, at 240
  // degrees: (-250, -433) falls on pixel (85, 99).
  grid.m_current = 5;
  grid.Repaint();
  const CPoint p = grid.ToPixel(grid.m_x[5], grid.m_y[5]);
  EXPECT_EQ(p, CPoint(RoundToInt(grid.m_x[5] * 181 / 8500 + 90), RoundToInt(90 - grid.m_y[5] * 181 / 8500)));
  EXPECT_EQ(PixelAt(grid.m_MemDC, p.x, p.y), kRed);
  EXPECT_EQ(PixelAt(grid.m_MemDC, p.x + 2, p.y), kRed);
  // Every pixel that turned red must have been green before, so the marker covers exactly one dot.
  EXPECT_EQ(CountColor(grid.m_MemDC, kRed), CountColor(unmarked, kGreen) - CountColor(grid.m_MemDC, kGreen))
      << "only the current point is red";
  const CPoint centre = grid.ToPixel(0, 0);
  EXPECT_EQ(centre, CPoint(90, 90));
  EXPECT_EQ(PixelAt(grid.m_MemDC, centre.x, centre.y), kGreen);
  EXPECT_EQ(boxDiffers(grid.m_MemDC, expected), 0);
  EXPECT_TRUE(ui::SavePictureToPng(&grid.m_MemDC, RenderPath("grid-scan-point-6")));

  // No marker and no number for no point or one beyond the pattern.
  for (int current : {-1, 128}) {
    grid.m_current = current;
    grid.Repaint();
    EXPECT_EQ(CountColor(grid.m_MemDC, kRed), 0) << current;
    EXPECT_EQ(boxDiffers(grid.m_MemDC, unmarked), 0) << current;
  }

  // Printing: white background; dots, marker and number keep their colours.
  g_Printing = 1;
  // The centre is red below because of this colour, not because it is the current point.
  grid.m_pointColor = kRed;
  grid.m_current = 5;
  grid.Repaint();
  EXPECT_EQ(PixelAt(grid.m_MemDC, 1, 1), kWhite);
  EXPECT_EQ(PixelAt(grid.m_MemDC, centre.x, centre.y), kRed);
  EXPECT_TRUE(ui::SavePictureToPng(&grid.m_MemDC, RenderPath("grid-printing-looping")));
}

TEST_F(PictureTest, DetectorPlotDrawsScaleTraceAndAcceptedCentroid)
{
  CLADWnd plot;
  ASSERT_TRUE(plot.Create(CRect(280, 10, 845, 290), &host));
  // The row of count 0. Sample i is drawn in column 40 + i, and its height is the count shifted
  // right by 8 - zoom.
  const int y0 = 268;
  // Fresh: flat trace on the base line, valid, marked at sample 0.
  plot.Repaint();
  EXPECT_EQ(PixelAt(plot.m_MemDC, 100, y0), kYellow);
  EXPECT_EQ(PixelAt(plot.m_MemDC, 40, y0 - 100), kRed);

  for (int i = 0; i < LAD_SAMPLES; ++i) plot.m_signal.m_samples[i] = (uint16_t)(1200 + 40 * i);
  plot.m_signal.m_centroid = 255.5;
  plot.m_signal.m_invalid = 0;
  for (int zoom : {2, 5, 8}) {
    SCOPED_TRACE(zoom);
    plot.m_zoom = zoom;
    plot.Repaint();
    const int shift = 8 - zoom;
    for (int i : {0, 100, 300}) {
      const int y = y0 - (plot.m_signal.m_samples[i] >> shift);
      // Samples above the top edge are skipped. At zoom 2 sample 100 is 5200 >> 6 = 81 rows up, at
      // row 187; at zoom 5 it would be 650 rows up and out of the picture.
      if (y >= 0) {
        EXPECT_EQ(PixelAt(plot.m_MemDC, 40 + i, y), kYellow) << i;
      }
    }
    // The centroid 255.5 rounds up to sample 256.
    EXPECT_EQ(PixelAt(plot.m_MemDC, 296, y0 - 50), kRed);
    // The neighbours on both sides show that the mark is one pixel wide.
    EXPECT_NE(PixelAt(plot.m_MemDC, 295, y0 - 50), kRed);
    EXPECT_NE(PixelAt(plot.m_MemDC, 297, y0 - 50), kRed);
    // The scale labels are the counts of the grid lines at this zoom.
    CMFont font(12, 400, L"Arial");
    for (int b : {1, 16}) {
      CMDC expected;
      ASSERT_TRUE(expected.Create(40, 24));
      // Ink counts whatever is not black, so the background must be black.
      expected.FillSolidRect(0, 0, 40, 24, 0);
      CString label;
      label.Format(L"%i", (16 * b) << shift);
      expected.DrawTextAligned(label, CRect(0, 6, 35, 18), &font, kWhite, 2, (COLORREF)-1);
      const int y = y0 - 16 * b;
      CMDC shown;
      ASSERT_TRUE(shown.Create(40, 24));
      shown.BitBlt(0, 0, 40, 24, &plot.m_MemDC, 0, y - 12, SRCCOPY);
      const int ink = Ink(expected), same = SameInk(expected, shown);
      // Without this an empty label would match trivially.
      EXPECT_GT(ink, 10);
      EXPECT_EQ(same, ink) << "label of line " << b;
    }
    const std::string name = "lad-zoom-" + std::to_string(zoom);
    EXPECT_TRUE(ui::SavePictureToPng(&plot.m_MemDC, RenderPath(name.c_str())));
  }

  plot.m_signal.m_invalid = 1;
  plot.Repaint();
  // The trace is yellow, so no red at all means that the centroid mark is gone.
  EXPECT_EQ(CountColor(plot.m_MemDC, kRed), 0);
  EXPECT_TRUE(ui::SavePictureToPng(&plot.m_MemDC, RenderPath("lad-invalid")));
}

}  // namespace
