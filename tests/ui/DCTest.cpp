// Pixel probes of pictures drawn through CDC: the system's code relies on GDI's exact pixels.
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Gives each test a black picture of 40 × 30 pixels selected into dc, so that any pixel that is
// not black was drawn by the test itself.
class PictureTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    korvane::ui::EnsureApplication();
    dc.CreateCompatibleDC(nullptr);
    ASSERT_NE(bitmap.CreateDIBSection(40, 30), nullptr);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, 0);
  }
  // Lit means not black. GetPixel answers -1 outside the picture, which would count as lit, so x
  // must stay within 0 to 39 and y within 0 to 29.
  bool Set(int x, int y) const { return dc.GetPixel(x, y) != 0; }
  CDC dc;
  CBitmap bitmap;
};

TEST_F(PictureTest, PixelsAreStoredBottomUpBgrWithPaddedRows)
{
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16, while 4 pixels
  // take 12 and need no padding.
  EXPECT_EQ(CBitmap::Stride(5), 16);
  EXPECT_EQ(CBitmap::Stride(4), 12);
  dc.SetPixel(2, 0, RGB(10, 20, 30));
  // Row 0 of the picture is the last one in memory: 30 - 1 - 0 = 29 rows in, then 2 pixels of 3
  // bytes each.
  const BYTE* top = bitmap.GetBits() + 29 * CBitmap::Stride(40) + 3 * 2;
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  EXPECT_EQ(dc.GetPixel(2, 0), RGB(10, 20, 30));
  // Column 40 is the first one outside the picture.
  EXPECT_EQ(dc.GetPixel(40, 0), (COLORREF)-1);
}

TEST_F(PictureTest, LinesLeaveOutTheirEndPoint)
{
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&pen);
  dc.MoveTo(2, 5);
  dc.LineTo(10, 5);
  for (int x = 2; x < 10; ++x) EXPECT_TRUE(Set(x, 5)) << x;
  // From x = 2 to x = 10 the line sets the 8 pixels 2 to 9.
  EXPECT_FALSE(Set(10, 5));
  EXPECT_FALSE(Set(1, 5));
  EXPECT_FALSE(Set(2, 4));
  EXPECT_FALSE(Set(2, 6));
  dc.MoveTo(20, 2);
  dc.LineTo(20, 12);
  EXPECT_TRUE(Set(20, 2));
  EXPECT_TRUE(Set(20, 11));
  EXPECT_FALSE(Set(20, 12));
  // The end point is not drawn but becomes the current position, so a line drawn on from there
  // sets it and chained lines leave no gap.
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(20, 12));
}

TEST_F(PictureTest, WideLinesCoverTheirWidthWithRoundEnds)
{
  for (int width = 2; width <= 5; ++width) {
    dc.FillSolidRect(0, 0, 40, 30, 0);
    CPen pen(PS_SOLID, width, RGB(255, 255, 255));
    // The old pen is kept and selected again below, because this pen ends with the loop round
    // while dc lives on.
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(10, 8);
    dc.LineTo(30, 8);
    dc.MoveTo(5, 12);
    dc.LineTo(5, 26);
    dc.SelectObject(old);
    // Both cuts are taken well inside one line and away from the other: column 20 crosses the
    // horizontal line, row 19 the vertical one. Counting gives the thickness without saying on
    // which side an even width has its extra pixel.
    int rows = 0, cols = 0;
    for (int y = 0; y < 30; ++y) rows += Set(20, y);
    for (int x = 0; x < 40; ++x) cols += Set(x, 19);
    EXPECT_EQ(rows, width) << width;
    EXPECT_EQ(cols, width) << width;
    // The pen runs past both ends by its half width, less at the corners.
    EXPECT_TRUE(Set(30, 8)) << width;
    // For width 5 the start at x = 10 must reach back to 10 - 2 = 8, and x = 31 + 2 = 33 past the
    // other end stays dark. For width 2 the two columns are 10 and 32.
    EXPECT_TRUE(Set(10 - (width - 1) / 2, 8)) << width;
    EXPECT_FALSE(Set(31 + width / 2, 8)) << width;
  }
}

// Curves sampled pixel by pixel run flat for stretches, and grid lines are rows and columns: both
// are set the quick way, and must set the pixels that each piece drawn on its own sets.
TEST(PolylineTest, RunsAndGridLinesSetThePixelsOfTheirPieces)
{
  korvane::ui::EnsureApplication();
  constexpr int W = 61, H = 47;
  auto picture = [&](CDC& dc, CBitmap& bm) {
    dc.CreateCompatibleDC(nullptr);
    bm.CreateDIBSection(W, H);
    dc.SelectObject(&bm);
    dc.FillSolidRect(0, 0, W, H, 0);
  };
  // Whole buffers are compared, with the padding byte that ends each row (61 × 3 = 183, rounded up
  // to 184), so a write past the last pixel in one picture would show as well.
  auto bytes = [&](const CBitmap& bm) { return std::vector<BYTE>(bm.GetBits(), bm.GetBits() + CBitmap::Stride(W) * H); };
  // A flat run, a run back over itself, single steps up and down, runs off the picture, a
  // repeated point, and a run that turns a corner.
  const std::vector<std::vector<POINT>> lines{
      {{3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 11}, {8, 11}, {9, 11}, {10, 9}, {11, 9}, {12, 9}},
      {{5, 20}, {15, 20}, {9, 20}, {9, 20}, {2, 20}, {3, 21}},
      {{-6, 30}, {0, 30}, {20, 30}, {40, 30}, {70, 30}, {70, 5}},
      {{50, 40}, {45, 40}, {40, 40}, {40, 41}, {30, 41}, {31, 41}, {32, 41}},
      {{58, 2}, {58, 2}, {59, 2}, {60, 2}, {61, 2}, {62, 3}},
      // Grid lines both ways, at the edges of the picture.
      {{0, 0}, {W - 1, 0}},
      {{W - 1, H - 1}, {0, H - 1}},
      {{0, 0}, {0, H - 1}},
      {{W - 1, H - 1}, {W - 1, 3}},
  };
  // Columns 4 to 39 and rows 0 to 34: the region cuts through the runs on rows 10, 20 and 30, and
  // the line around row 40 lies wholly outside it.
  CRgn clip;
  clip.CreateRectRgn(4, 0, 40, 35);
  for (int width = 1; width <= 4; ++width)
    for (bool clipped : {false, true}) {
      CDC whole, pieces;
      CBitmap a, b;
      picture(whole, a);
      picture(pieces, b);
      CPen pen(PS_SOLID, width, RGB(200, 100, 50));
      whole.SelectObject(&pen);
      pieces.SelectObject(&pen);
      whole.SelectClipRgn(clipped ? &clip : nullptr);
      pieces.SelectClipRgn(clipped ? &clip : nullptr);
      for (const auto& line : lines) {
        // One picture gets each line in a single call, the other gets it piece by piece below; the
        // two must end up identical.
        whole.Polyline(line.data(), (int)line.size());
        for (size_t i = 1; i < line.size(); ++i) {
          // A piece of one pixel walks the line pixel by pixel, as any slanted line does.
          const POINT f = line[i - 1], t = line[i];
          // A repeated point adds no piece, so Polyline may set nothing for it that the
          // neighbouring pieces do not set.
          if (f.x == t.x && f.y == t.y) continue;
          // The length in pixels is the larger of the two distances, 10 for (5, 20) to (15, 20).
          const int n = std::max(std::abs(t.x - f.x), std::abs(t.y - f.y));
          if (width == 1 && (f.x == t.x || f.y == t.y))
            for (int k = 0; k < n; ++k) {
              // Only level and upright lines come here, so each difference is 0 or n in size and
              // the divisions are exact. From (9, 20) to (2, 20), n is 7 and the first piece runs
              // from x = 9 to x = 8.
              pieces.MoveTo(f.x + (t.x - f.x) * k / n, f.y + (t.y - f.y) * k / n);
              pieces.LineTo(f.x + (t.x - f.x) * (k + 1) / n, f.y + (t.y - f.y) * (k + 1) / n);
            }
          else {
            pieces.MoveTo(f);
            pieces.LineTo(t);
          }
        }
      }
      EXPECT_EQ(bytes(a), bytes(b)) << "width " << width << (clipped ? ", clipped" : "");
    }
}

TEST_F(PictureTest, WideLinesKeepToTheClipRegion)
{
  CRgn clip;
  clip.CreateRectRgn(0, 0, 20, 30);
  dc.SelectClipRgn(&clip);
  CPen pen(PS_SOLID, 3, RGB(255, 255, 255));
  dc.SelectObject(&pen);
  dc.MoveTo(5, 10);
  dc.LineTo(35, 10);
  // The region is lifted before probing, because GDI's GetPixel returns CLR_INVALID outside the
  // clip region and Set would take that for a lit pixel.
  dc.SelectClipRgn(nullptr);
  EXPECT_TRUE(Set(19, 10));
  EXPECT_FALSE(Set(20, 10));
  // Row 11 belongs to the line of width 3 around row 10, so this checks that its outer rows are
  // clipped too.
  EXPECT_FALSE(Set(30, 11));
}

TEST_F(PictureTest, RectangleOutlineAndFillStayInsideTheRectangle)
{
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush brush(RGB(0, 0, 255));
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  // The right and bottom edges are left out: the rectangle covers columns 5 to 14 and rows 5 to 9,
  // with the pen's outline inside that area.
  dc.Rectangle(5, 5, 15, 10);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(14, 9), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 6), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(15, 9), 0u);
  EXPECT_EQ(dc.GetPixel(14, 10), 0u);
  EXPECT_EQ(dc.GetPixel(4, 5), 0u);

  // Here the last two numbers before the colour are a width and a height, not a corner: columns 20
  // to 22 and rows 20 to 21 are filled.
  dc.FillSolidRect(20, 20, 3, 2, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(20, 20), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(22, 21), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(23, 21), 0u);
  EXPECT_EQ(dc.GetPixel(22, 22), 0u);

  CBrush frame(RGB(0, 255, 0));
  CRect fr(30, 20, 35, 25);
  // The frame is one pixel thick and lies inside the rectangle, so its last corner is (34, 24) and
  // the middle keeps the black of the picture.
  dc.FrameRect(&fr, &frame);
  EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(34, 24), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(32, 22), 0u);
}

TEST_F(PictureTest, EllipseFitsItsBoundingBox)
{
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&pen);
  // Without a fill the centre stays black, so the probe at (15, 15) tells the outline from a
  // filled disc.
  dc.SelectStockObject(NULL_BRUSH);
  // As with the rectangle, 21 is left out: the outline touches columns and rows 10 and 20, and its
  // middle is at 15.
  dc.Ellipse(10, 10, 21, 21);
  EXPECT_TRUE(Set(15, 10));
  EXPECT_TRUE(Set(15, 20));
  EXPECT_TRUE(Set(10, 15));
  EXPECT_TRUE(Set(20, 15));
  EXPECT_FALSE(Set(15, 15));
  EXPECT_FALSE(Set(15, 21));
  EXPECT_FALSE(Set(21, 15));
}

TEST_F(PictureTest, BitBltCopiesBetweenPicturesAndClipsAtTheEdges)
{
  CDC other;
  CBitmap bm;
  other.CreateCompatibleDC(nullptr);
  bm.CreateDIBSection(10, 10);
  other.SelectObject(&bm);
  other.FillSolidRect(0, 0, 10, 10, RGB(9, 9, 9));
  other.SetPixel(0, 0, RGB(200, 100, 50));
  // Only 5 × 5 of the 10 × 10 pixels fit at (35, 25); the rest is cut off and the call still
  // succeeds. Source pixel (4, 4) lands on the last one, (39, 29).
  EXPECT_TRUE(dc.BitBlt(35, 25, 10, 10, &other, 0, 0, SRCCOPY));
  EXPECT_EQ(dc.GetPixel(35, 25), RGB(200, 100, 50));
  EXPECT_EQ(dc.GetPixel(39, 29), RGB(9, 9, 9));
  EXPECT_EQ(dc.GetPixel(34, 25), 0u);
  // At twice the size each source pixel covers 2 × 2: the marked pixel (0, 0) fills columns and
  // rows 0 and 1, and (2, 2) already shows source pixel (1, 1).
  EXPECT_TRUE(dc.StretchBlt(0, 0, 20, 20, &other, 0, 0, 10, 10, SRCCOPY));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(200, 100, 50));
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(9, 9, 9));
}

TEST_F(PictureTest, TextHonoursAlignmentBackgroundAndCalcRect)
{
  CFont font;
  // A negative height asks for the height of the characters, without the leading that a positive
  // cell height includes; the line can therefore be taller than 16.
  font.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  dc.SelectObject(&font);
  CSize ext = dc.GetTextExtent(L"Hello");
  EXPECT_GT(ext.cx, 20);
  EXPECT_GE(ext.cy, 16);
  CRect calc(0, 0, 0, 0);
  // With DT_CALCRECT the rectangle is an output: it starts empty and comes back with the size of
  // the text.
  int h = dc.DrawText(L"Hello", &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Width(), ext.cx);
  EXPECT_EQ(h, calc.Height());
  EXPECT_EQ(dc.GetPixel(0, 0), 0u) << "measuring draws nothing";

  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(0, 0, 255));
  dc.SetTextColor(RGB(255, 255, 255));
  // With TA_RIGHT the x given to TextOut is the right edge, so the opaque background covers the
  // columns from 40 - hi.cx to 39.
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  dc.TextOut(40, 0, L"Hi");
  CSize hi = dc.GetTextExtent(L"Hi");
  EXPECT_EQ(dc.GetPixel(40 - hi.cx, 0), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(39 - hi.cx, 0), 0u);
  // Where the strokes fall depends on the font, so any one pixel in the full text colour is
  // enough.
  bool white = false;
  for (int x = 40 - hi.cx; x < 40; ++x)
    for (int y = 0; y < hi.cy; ++y) white = white || dc.GetPixel(x, y) == RGB(255, 255, 255);
  EXPECT_TRUE(white);
}

TEST_F(PictureTest, SingleLineTextIsClippedToItsRectangleUnlessAskedNotTo)
{
  CFont font;
  font.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  dc.SelectObject(&font);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  // Counts the lit pixels of a box whose right and bottom edges are left out, as in CRect.
  auto lit = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Set(x, y);
    return n;
  };
  CRect clipped(5, 2, 25, 14);
  dc.DrawText(L"WWWWWWWW", &clipped, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  EXPECT_GT(lit(5, 2, 25, 14), 0);
  // The four strips above, below, left and right of the rectangle make up all the rest of the
  // picture.
  EXPECT_EQ(lit(0, 0, 40, 2) + lit(0, 14, 40, 30) + lit(0, 2, 5, 14) + lit(25, 2, 40, 14), 0);

  dc.FillSolidRect(0, 0, 40, 30, 0);
  CRect free(5, 2, 25, 14);
  dc.DrawText(L"WWWWWWWW", &free, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP);
  // The same text and rectangle with DT_NOCLIP must run on past column 25.
  EXPECT_GT(lit(25, 0, 40, 30), 0);

  // Centred text with an opaque background: the background spans the text, centred in the box.
  dc.FillSolidRect(0, 0, 40, 30, 0);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(0, 0, 255));
  CRect centred(0, 10, 40, 30);
  dc.DrawText(L"ii", &centred, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  int first = -1, last = -1;
  for (int x = 0; x < 40; ++x)
    if (dc.GetPixel(x, 20) != 0) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  // Columns 0 to 39 have their middle at 19.5; one pixel is allowed for rounding an odd remainder.
  EXPECT_NEAR((first + last) / 2.0, 19.5, 1.0);
  EXPECT_EQ(dc.GetPixel(20, 9), 0u);
}

TEST_F(PictureTest, TextThatLeavesItsRectangleOrPictureIsRecorded)
{
  using namespace korvane::ui::test;
  CFont font;
  font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  dc.SelectObject(&font);
  // The rectangles are built from the measured width, so the cases do not depend on exact font
  // metrics. The check below makes sure that the narrow ones really are narrower than the text.
  const int wide = dc.GetTextExtent(L"30720").cx;
  ASSERT_GT(wide, 12);
  struct Case {
    const char* what;
    CRect rect;
    UINT format;
    bool recorded;
  } cases[] = {
    {"fits", CRect(0, 0, wide + 2, 14), DT_SINGLELINE | DT_LEFT, false},
    {"too narrow", CRect(0, 0, wide - 4, 14), DT_SINGLELINE | DT_LEFT, true},
    {"right-aligned, cut on the left", CRect(4, 0, wide - 2, 14), DT_SINGLELINE | DT_RIGHT, true},
    {"centred, cut both sides", CRect(10, 0, 14, 14), DT_SINGLELINE | DT_CENTER, true},
    {"ellipsis asked for", CRect(0, 0, wide - 4, 14), DT_SINGLELINE | DT_END_ELLIPSIS, false},
    {"no clip, inside the picture", CRect(2, 0, 4, 14), DT_SINGLELINE | DT_LEFT | DT_NOCLIP, false},
    {"no clip, out of the picture", CRect(38, 0, 40, 14), DT_SINGLELINE | DT_LEFT | DT_NOCLIP, true},
    {"wrapped past the bottom", CRect(0, 0, wide + 2, 14), DT_WORDBREAK, true},
  };
  for (const Case& c : cases) {
    // Switching the check on also empties its record, so each case counts its own findings only.
    CheckTextFit(true);
    CRect r = c.rect;
    // The first letter of the case name chooses the text: a name starting with w draws three
    // numbers that have to wrap, any other name a single one. Keep this in mind when naming a new
    // case.
    dc.DrawText(c.what[0] == 'w' ? CString(L"30720 30720 30720") : CString(L"30720"), &r, c.format);
    std::vector<TextFitFinding> found = TextFitFindings();
    ASSERT_EQ(found.size(), c.recorded ? 1u : 0u) << c.what;
    if (c.recorded) {
      EXPECT_EQ(found[0].text.Left(5), CString(L"30720")) << c.what;
      EXPECT_EQ(CRect(found[0].rect), c.rect) << c.what;
      // No window was named as the owner of dc, so the finding carries this placeholder.
      EXPECT_EQ(found[0].windowClass, CString(L"(picture)")) << c.what;
    }
  }
  // TextOut has no rectangle: only the picture binds it, whatever the alignment.
  CheckTextFit(true);
  // Right-aligned at x = 40 the text ends exactly at the picture's edge and fits. At x = wide - 3
  // it starts at -3, which is the one finding.
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  dc.TextOut(40, 0, L"30720");
  EXPECT_TRUE(TextFitFindings().empty());
  dc.TextOut(wide - 3, 10, L"30720");
  ASSERT_EQ(TextFitFindings().size(), 1u);
  EXPECT_LT(TextFitFindings()[0].extent.left, 0);
  // Measuring is not drawing, and a stopped check records nothing.
  CheckTextFit(true);
  CRect calc(0, 0, 2, 2);
  dc.DrawText(L"30720", &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_TRUE(TextFitFindings().empty());
  CheckTextFit(false);
  CRect narrow(0, 0, 4, 14);
  dc.DrawText(L"30720", &narrow, DT_SINGLELINE);
  EXPECT_TRUE(TextFitFindings().empty());
}

// Texts that stay on a window's picture are held against each other and against the boxes
// (legends, value blocks) and buttons of that window.
TEST(TextCollisionTest, TextsOverTextsBoxesAndButtonsAreFoundAndNothingElse)
{
  using namespace korvane::ui::test;
  korvane::ui::EnsureApplication();
  CFont font;
  font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  CFont turned;  // reads upwards
  // Angles are in tenths of a degree: 900 is a quarter turn, and 300 in the next font is 30
  // degrees.
  turned.CreateFont(-12, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  CFont slanted;  // along a meridian at 30 degrees
  slanted.CreateFont(-12, 0, 300, 300, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  CWnd window;  // the owner is only named
  // Only the field over decides what is expected; the word clean in a name is for the reader. Two
  // colliding texts are reported with the later one in over, while a box is named there in
  // brackets whether it came before or after the text.
  struct Case {
    const char* what;
    std::function<void(CDC&)> draw;
    const wchar_t* over;  // the other side of the one collision expected, null for none
  } cases[] = {
    {"clean: texts side by side, a legend with its own labels, a button apart",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"Sphere");
       dc.TextOut(100, 5, L"Cylinder");
       // Texts drawn while the CTextBox object lives belong to it and may lie inside it.
       CTextBox legend(dc, CRect(5, 30, 60, 60), L"legend");
       dc.TextOut(8, 32, L"Clarity");
       dc.TextOut(8, 46, L"Opacity");
       korvane::ui::NoteTextBox(&window, &font, CRect(150, 30, 190, 55), L"button");
     },
     nullptr},
    {"clean: the same text redrawn, and its shadow a pixel off",
     [&](CDC& dc) {
       // The same string at the same place, or one pixel off, counts as one text and not as a
       // collision.
       dc.TextOut(5, 5, L"DOF = 1.25 D");
       dc.TextOut(5, 5, L"DOF = 1.25 D");
       dc.TextOut(6, 6, L"DOF = 1.25 D");
     },
     nullptr},
    {"clean: a text painted over, then another in its place",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"0.3");
       // The fill covers the first text completely, which takes it out of the comparison.
       dc.FillSolidRect(0, 0, 200, 30, 0);
       dc.TextOut(5, 5, L"50.0%");
     },
     nullptr},
    {"clean: a text painted over in two pieces, then another in its place",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"Refraction -5.37 D");
       // The region covers columns 0 to 59 in full and the rest from row 12 down; the solid
       // rectangle after it adds rows 0 to 11 of that rest. Neither fill hides the text alone, so
       // the check has to add up what has been covered.
       CRgn band;
       band.CreateRectRgn(0, 0, 60, 60);
       CRgn low;
       low.CreateRectRgn(60, 12, 200, 60);
       band.CombineRgn(&band, &low, RGN_OR);
       CBrush black(RGB(0, 0, 0));
       dc.FillRgn(&band, &black);
       dc.FillSolidRect(60, 0, 140, 12, 0);
       dc.TextOut(5, 5, L"Post-Op Corneal");
     },
     nullptr},
    {"a text painted over only in part",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"Refraction -5.37 D");
       // The fill stops at column 60 and the text runs on beyond it, so the remainder still stands
       // under the next text.
       dc.FillSolidRect(0, 0, 60, 60, 0);
       dc.TextOut(5, 5, L"Post-Op Corneal");
     },
     L"Post-Op Corneal"},
    {"clean: an opaque text over another hides it",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"0.3");
       // The opaque background starts at the same point and is wider than the old text, so it
       // hides it as a fill would.
       dc.SetBkMode(OPAQUE);
       dc.TextOut(5, 5, L"0.33");
       dc.SetBkMode(TRANSPARENT);
     },
     nullptr},
    {"two texts", [&](CDC& dc) {
       dc.TextOut(5, 5, L"0.3");
       CRect r(8, 0, 80, 30);
       dc.DrawText(L"50.0%", &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
     },
     L"50.0%"},
    {"text over a legend",
     [&](CDC& dc) {
       {
         // The inner block ends the legend before the last text is drawn. That text is then
         // foreign to it, and at (40, 47) it starts inside the box.
         CTextBox legend(dc, CRect(5, 30, 60, 60), L"legend");
         dc.TextOut(8, 32, L"Clarity");
       }
       dc.TextOut(40, 47, L" % ");
     },
     L"[legend]"},
    {"clean: two words turned a quarter, one above the other",
     [&](CDC& dc) {
       dc.SelectObject(&turned);
       dc.TextOut(20, 58, L"temporal");
       dc.TextOut(20, 8, L"180");
       dc.SelectObject(&font);
     },
     nullptr},
    {"two texts turned a quarter",
     [&](CDC& dc) {
       dc.SelectObject(&turned);
       // Turned text runs upwards from its starting point: this word rises from row 58 through row
       // 30, where the next one starts two columns beside it.
       dc.TextOut(20, 58, L"temporal");
       dc.TextOut(22, 30, L" 180");
       dc.SelectObject(&font);
     },
     L" 180"},
    {"two values on one line with less than a blank between them",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"44.04");
       // The second value starts one pixel after the first has ended: nothing overlaps, but the
       // two read as one number. Its trailing blank makes the strings differ, so the finding shows
       // which of them it names.
       dc.TextOut(5 + dc.GetTextExtent(L"44.04").cx + 1, 5, L"44.04 ");
     },
     L"44.04 "},
    {"clean: a superscript and a unit drawn on from a word's end, and values a blank apart",
     [&](CDC& dc) {
       dc.TextOut(5, 5, L"OLX");
       // A suffix that starts exactly where the word's advance ends counts as part of it; the two
       // numbers below are set two blanks apart instead.
       dc.TextOut(5 + dc.GetTextExtent(L"OLX").cx, 3, L"TM");
       dc.TextOut(5, 30, L"44.04");
       dc.TextOut(5 + dc.GetTextExtent(L"44.04  ").cx, 30, L"44.09");
     },
     nullptr},
    {"two powers along a meridian turned 30 degrees, run together",
     [&](CDC& dc) {
       dc.SelectObject(&slanted);
       // The advance w is measured along the baseline and then turned: w × cos 30° to the right
       // and w × sin 30° up, which is subtracted because y grows downwards. An advance of 30 would
       // give 26 columns and 15 rows.
       const int w = dc.GetTextExtent(L"42.39").cx;
       dc.TextOut(20, 35, L"42.39");
       // One advance on along the baseline.
       dc.TextOut(20 + (int)std::lround(w * std::cos(M_PI / 6)), 35 - (int)std::lround(w * std::sin(M_PI / 6)), L"42.73");
       dc.SelectObject(&font);
     },
     L"42.73"},
    {"clean: the same two powers a blank apart, and a third across the line from them",
     [&](CDC& dc) {
       dc.SelectObject(&slanted);
       const int w = dc.GetTextExtent(L"42.39   ").cx;
       dc.TextOut(20, 35, L"42.39");
       dc.TextOut(20 + (int)std::lround(w * std::cos(M_PI / 6)), 35 - (int)std::lround(w * std::sin(M_PI / 6)), L"42.73");
       // This step goes across the baseline: 16 × sin 30° = 8 columns to the right and 16 × cos
       // 30° = 14 rows down, so the third power stands at (28, 49), on a line of its own.
       dc.TextOut(20 + (int)std::lround(16 * std::sin(M_PI / 6)), 35 + (int)std::lround(16 * std::cos(M_PI / 6)), L"42.96");
       dc.SelectObject(&font);
     },
     nullptr},
    {"a turned power over an upright degree label",
     [&](CDC& dc) {
       dc.TextOut(60, 20, L" 30\u00b0");
       dc.SelectObject(&slanted);
       // The power climbs to the right from (50, 40) into the label at (60, 20), though their
       // starting points are 20 rows apart.
       dc.TextOut(50, 40, L"42.39");
       dc.SelectObject(&font);
     },
     L"42.39"},
    {"clean: a value block's rows of differing widths, and a text clear of it",
     [&](CDC& dc) {
       {
         // Without a rectangle the block takes its extent from the rows drawn while it lives. The
         // text after it lies between those rows in height but far to their left.
         CTextBox block(dc, L"value block");
         dc.SetTextAlign(TA_RIGHT);
         dc.TextOut(190, 5, L"Sphere -1.25 D");
         dc.TextOut(190, 40, L"Axis 90");
         dc.SetTextAlign(TA_LEFT);
       }
       dc.TextOut(5, 22, L"Zone 6.00 mm");
     },
     nullptr},
    {"clean: a value block drawn again where it was, one row changed",
     [&](CDC& dc) {
       for (const wchar_t* axis : {L"Axis 90", L"Axis 95"}) {
         // Each round makes a new block in the same place. The second one replaces the first and
         // does not collide with it, and its opaque second row covers the old value.
         CTextBox block(dc, L"value block");
         dc.SetTextAlign(TA_RIGHT);
         dc.TextOut(190, 5, L"Sphere -1.25 D");
         dc.SetBkMode(OPAQUE);
         dc.TextOut(190, 40, axis);
         dc.SetBkMode(TRANSPARENT);
         dc.SetTextAlign(TA_LEFT);
       }
     },
     nullptr},
    {"text between the rows of a value block",
     [&](CDC& dc) {
       {
         CTextBox block(dc, L"value block");
         dc.SetTextAlign(TA_RIGHT);
         dc.TextOut(190, 5, L"Sphere -1.25 D");
         dc.TextOut(190, 40, L"Axis 90");
         dc.SetTextAlign(TA_LEFT);
       }
       // Row 22 lies between the block's rows at 5 and 40, so no letters are hit; it is the area
       // spanned by the block that the text enters.
       dc.TextOut(120, 22, L"180");
     },
     L"[value block]"},
    {"text over a button",
     [&](CDC& dc) {
       korvane::ui::NoteTextBox(&window, &font, CRect(150, 0, 190, 25), L"button");
       dc.TextOut(140, 5, L"Zone 6.00 mm");
     },
     L"[button]"},
    {"clean: labels drawn on a photograph, wholly inside it, and a name beside it",
     [&](CDC& dc) {
       // On a picture noted this way, text may lie wholly inside or wholly outside; crossing the
       // edge is what counts, as in the next case.
       dc.NotePicture(CRect(60, 0, 200, 60), L"photograph");
       dc.TextOut(70, 5, L"Radial Ruler");
       dc.TextOut(70, 30, L"DISK");
       dc.TextOut(2, 5, L"Smith");
     },
     nullptr},
    {"a name running onto a photograph from beside it",
     [&](CDC& dc) {
       dc.NotePicture(CRect(60, 0, 200, 60), L"photograph");
       dc.TextOut(2, 5, L"Alexandra Smith");
     },
     L"[photograph]"},
    {"clean: an outlined label across a photograph's edge",
     [&](CDC& dc) {
       dc.NotePicture(CRect(60, 0, 200, 60), L"photograph");
       // Four copies one pixel off and the text itself on top form an outline, which keeps it
       // readable on both sides of the edge.
       for (POINT d : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}, POINT{0, 0}}) dc.TextOut(40 + d.x, 5 + d.y, L" 90\u00b0");
     },
     nullptr},
    {"a white label wholly inside an eye's photograph, without its ring",
     [&](CDC& dc) {
       // NotePhotograph is stricter than NotePicture: even a text wholly inside is reported unless
       // it has an outline or an opaque background.
       dc.NotePhotograph(CRect(60, 0, 200, 60), L"photograph");
       dc.TextOut(70, 5, L"temporal");
     },
     L"[photograph]"},
    {"clean: labels on an eye's photograph with their ring, or on a background of their own",
     [&](CDC& dc) {
       dc.NotePhotograph(CRect(60, 0, 200, 60), L"photograph");
       for (POINT d : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}, POINT{0, 0}}) dc.TextOut(70 + d.x, 5 + d.y, L"nasal");
       dc.SetBkMode(OPAQUE);
       dc.TextOut(70, 30, L"0.00 mm");
       dc.SetBkMode(TRANSPARENT);
     },
     nullptr},
    {"clean: a caption in a corner of a round map's square, off its disc",
     [&](CDC& dc) {
       // The last argument makes the area round, so the corners of its rectangle are free. At (62,
       // 1) the caption stays in the corner; at (90, 20) in the next case it runs onto the disc.
       dc.NotePhotograph(CRect(60, 0, 200, 200), L"map", true);
       dc.TextOut(62, 1, L"Axial");
     },
     nullptr},
    {"a caption reaching onto a round map's disc",
     [&](CDC& dc) {
       dc.NotePhotograph(CRect(60, 0, 200, 200), L"map", true);
       dc.TextOut(90, 20, L"Axial Map");
     },
     L"[map]"},
    {"a name a logo is drawn over afterwards, though it lies inside the logo",
     [&](CDC& dc) {
       // Order decides here: a text drawn before the picture is covered by it, while the labels
       // drawn after a picture in the cases above lie on top.
       dc.TextOut(70, 5, L"Smith");
       dc.NotePicture(CRect(60, 0, 200, 60), L"picture");
     },
     L"[picture]"},
    {"clean: a picture painted over, a text in its place",
     [&](CDC& dc) {
       dc.NotePicture(CRect(60, 0, 200, 60), L"picture");
       // Filling the whole area of the picture takes it out of the comparison, as it does for a
       // text.
       dc.FillSolidRect(0, 0, 200, 60, 0);
       dc.TextOut(2, 5, L"Alexandra Smith");
     },
     nullptr},
  };
  for (const Case& c : cases) {
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    ASSERT_NE(bitmap.CreateDIBSection(200, 60), nullptr);
    dc.SelectObject(&bitmap);
    // The window is never created; it only lends its class name to the findings.
    dc.SetTextFitOwner(&window);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    // Both checks have to be on before the case draws, since texts are noted as they are drawn.
    CheckTextFit(true);
    CheckTextCollisions(true);
    c.draw(dc);
    std::vector<TextFitFinding> found = TextCollisions();
    // Some cases note a button under the address of font; the same key removes it, so that it does
    // not stay behind for the next case.
    korvane::ui::ForgetTextBox(&font);
    CheckTextCollisions(false);
    CheckTextFit(false);
    ASSERT_EQ(found.size(), c.over ? 1u : 0u) << c.what;
    if (!c.over) continue;
    EXPECT_EQ(found[0].kind, TextFitFinding::Collision) << c.what;
    EXPECT_EQ(found[0].over, CString(c.over)) << c.what;
    EXPECT_EQ(found[0].windowClass, CString(L"CWnd")) << c.what;
  }
}

// A window shown over another's client area hides its texts there: a child, or a later
// sibling stacked above it; a sibling stacked below, or a window hidden, hides nothing.
TEST(TextCollisionTest, TextsUnderWindowsShownOverThemAreFound)
{
  using namespace korvane::ui::test;
  korvane::ui::EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CWnd below, page, child, above, hidden;
  // Each rectangle is in the client coordinates of its parent. The page starts at the host's
  // origin, so positions on the page and on the host agree.
  ASSERT_TRUE(below.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &host, 1));
  ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 2));
  ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 300, 40), &page, 3));
  ASSERT_TRUE(above.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 160, 100, 200), &host, 4));
  ASSERT_TRUE(hidden.Create(nullptr, nullptr, WS_CHILD, CRect(0, 80, 300, 120), &host, 5));
  RunUntilIdle();
  CFont font;
  font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  ASSERT_NE(bitmap.CreateDIBSection(300, 200), nullptr);
  dc.SelectObject(&bitmap);
  // The picture has the size of the page and stands for its client area, so the text positions can
  // be compared with the windows over it.
  dc.SetTextFitOwner(&page);
  dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  CheckTextFit(true);
  CheckTextCollisions(true);
  dc.TextOut(5, 5, L"over the sibling below");
  // Starts at column 180 and runs under the child, which begins at column 200; a partial cover is
  // enough.
  dc.TextOut(180, 10, L"Smith");
  dc.TextOut(20, 170, L"Version");
  // Row 90 is inside the window created without WS_VISIBLE, which covers nothing.
  dc.TextOut(5, 90, L"under nothing shown");
  std::vector<TextFitFinding> found = TextCollisions();
  CheckTextCollisions(false);
  CheckTextFit(false);
  std::vector<std::wstring> texts;
  for (const TextFitFinding& f : found) texts.push_back(std::wstring(f.text.GetString()) + L" / " + f.over.GetString());
  // Sorted, so the test does not depend on the order in which findings are listed.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Smith / [window CWnd]", L"Version / [window CWnd]"}));
  host.DestroyWindow();
}

// The record of drawn texts has room for a screen's worth; a check that ran out of it has left
// texts unchecked and says so.
TEST(TextCollisionTest, AFullRecordIsAFinding)
{
  using namespace korvane::ui::test;
  korvane::ui::EnsureApplication();
  CWnd window;
  CFont font;
  font.CreateFont(-6, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  ASSERT_NE(bitmap.CreateDIBSection(2000, 2000), nullptr);
  dc.SelectObject(&bitmap);
  dc.SetTextFitOwner(&window);
  dc.SelectObject(&font);
  CheckTextFit(true);
  CheckTextCollisions(true);
  // Reading the findings leaves the record as it is, so this can be asked several times while
  // drawing goes on.
  auto lost = [] {
    for (const TextFitFinding& f : TextCollisions())
      if (f.kind == TextFitFinding::Lost) return true;
    return false;
  };
  // Texts a blank apart on a grid, far more than any screen keeps.
  for (int k = 0; k < 20000; ++k) dc.TextOut(20 * (k % 100), 10 * (k / 100), L"7");
  EXPECT_FALSE(lost()) << "room for twenty thousand";
  // Text number 20,001 is the first that finds no room.
  dc.TextOut(1990, 1990, L"8");
  EXPECT_TRUE(lost());
  CheckTextCollisions(true);
  EXPECT_FALSE(lost()) << "a new record starts with room";
  CheckTextCollisions(false);
  CheckTextFit(false);
}

// A shown value that rounds to zero keeps no minus; a dash that is no sign is left alone.
TEST(TextCollisionTest, NegativeZerosAreFoundInDrawnTexts)
{
  using namespace korvane::ui::test;
  korvane::ui::EnsureApplication();
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  // Texts that leave the picture would be findings as well, so it is wide enough for the longest
  // case.
  ASSERT_NE(bitmap.CreateDIBSection(400, 30), nullptr);
  dc.SelectObject(&bitmap);
  // A minus counts as a sign even with a blank before the number, but not after a letter or digit,
  // as in a date, an exponent or WF-0. The number must show zeros only: -0.001 and -10 have
  // another digit and pass.
  const struct {
    const wchar_t* text;
    bool found;
  } cases[] = {
      {L"-0.00 D change in cylinder power.", true}, {L"-0.00 \u00b5", true}, {L"e = -0.00", true},
      {L"Spherical Aberration - 0.000 \u00b5", true}, {L"-0", true}, {L"(-0.0)", true},
      {L"-0.05", false}, {L"-0.001", false}, {L"-10", false}, {L"0.00", false},
      {L"2026-01-05", false}, {L"1.2e-05", false}, {L"WF-0", false}, {L"Tilt -1.00", false},
  };
  for (const auto& c : cases) {
    CheckTextFit(true);
    CheckTextCollisions(true);
    dc.TextOut(2, 2, c.text);
    const auto found = TextFitFindings();
    CheckTextCollisions(false);
    CheckTextFit(false);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << CString(c.text).str().size();
    if (c.found) { EXPECT_EQ(found[0].kind, TextFitFinding::NegativeZero); }
  }
}

TEST(FontTest, FittedHeightIsTheLargestAtWhichEveryTextFits)
{
  korvane::ui::EnsureApplication();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  auto width = [&](int height, const wchar_t* text) {
    CFont f;
    f.CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    dc.SelectObject(&f);
    int w = dc.GetTextExtent(text).cx;
    // The stock font is selected before f goes out of scope, so dc is not left with a destroyed
    // font.
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    return w;
  };
  const std::vector<CString> texts{L"VD = 12.00 mm", L"@ D <= 2.00 mm : 12.00 mm VD"};
  // One pixel less than the longer text needs at height 14, so the answer has to be smaller than
  // 14.
  const int room = width(-14, texts[1]) - 1;
  int h = FitTextHeight(-20, FW_BOLD, L"Arial", texts, room);
  // Heights are negative here, so a larger number is a smaller font: the result lies between -7
  // and -13.
  EXPECT_LT(h, -6);
  EXPECT_GT(h, -14);
  EXPECT_LE(width(h, texts[1]), room);
  EXPECT_GT(width(h - 1, texts[1]), room);  // one pixel more no longer fits
  // Room to spare keeps the height asked for, positive heights keep their sign, and nothing
  // goes below the floor even where nothing fits.
  EXPECT_EQ(FitTextHeight(-14, FW_BOLD, L"Arial", texts, 2000), -14);
  EXPECT_GT(FitTextHeight(20, FW_BOLD, L"Arial", texts, room), 0);
  // No height fits 3 pixels, so the floor of 6 comes back, with the sign of the height asked for.
  EXPECT_EQ(FitTextHeight(-20, FW_BOLD, L"Arial", texts, 3), -6);
}

TEST(FontTest, FacesMapToInstalledMetricCompatibleFaces)
{
  // The Liberation faces have the character widths of Arial, Courier New and Times New Roman, so
  // layouts measured for those keep their widths.
  struct Case {
    const wchar_t* face;
    const wchar_t* mapped;
  } cases[] = {{L"Arial", L"Liberation Sans"}, {L"MS Shell Dlg", L"Liberation Sans"},
               {L"Microsoft Sans Serif", L"Liberation Sans"}, {L"Tahoma", L"Liberation Sans"},
               {L"Courier New", L"Liberation Mono"}, {L"Times New Roman", L"Liberation Serif"},
               {L"\x5b8b\x4f53", L"WenQuanYi Zen Hei"}};
  for (const Case& c : cases) EXPECT_EQ(CFont::MapFaceName(c.face), CString(c.mapped)) << c.mapped;
}

TEST(RegionTest, DifferenceCutsOutARectangle)
{
  CRgn all, hole;
  all.CreateRectRgn(0, 0, 100, 50);
  hole.CreateRectRgn(10, 10, 30, 20);
  // The region is both source and destination, which CombineRgn allows. With a hole it is no
  // longer a single rectangle, hence COMPLEXREGION.
  EXPECT_EQ(all.CombineRgn(&all, &hole, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(all.PtInRegion(10, 10));
  EXPECT_FALSE(all.PtInRegion(29, 19));
  // The hole leaves out its right edge: column 29 is cut away and column 30 still belongs to the
  // region.
  EXPECT_TRUE(all.PtInRegion(30, 19));
  EXPECT_TRUE(all.PtInRegion(9, 10));
  CRect box;
  all.GetRgnBox(&box);
  // A hole that touches no edge leaves the bounding box as it was.
  EXPECT_EQ(box, CRect(0, 0, 100, 50));
}

}  // namespace
