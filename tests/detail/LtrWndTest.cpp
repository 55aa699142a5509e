// The letter display: the letter image drawn where its cells lie, blur lowering the contrast,
// the turned letter, printing, and the lens-index scale with its arrow and value.
#include "exam/LetterImage.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "exam/ZernikeMask.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/EEFWnd.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MaskDlg.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>
#include <limits>

namespace {

using namespace korvane::test;

int Grey(COLORREF c) { return GetGValue(c); }

class LtrWndTest : public ControlTest {
protected:
  void TearDown() override { g_Printing = 0; }
  CLtrWnd& Make(double defocus, int orientation, double index = -1.0, int size = 400)
  {
    wnd = std::make_unique<CLtrWnd>(CRect(0, 0, size, size), &host);
    wnd->m_TypeLines[0] = L"Letter";
    CZernikeSurface surface;
    surface.m_r = 3000;
    surface.m_c[4] = defocus * 0.001;
    ComputeLetterImage(surface, wnd->psf, LETTER_E, 100, orientation);
    wnd->indexValue = index;
    wnd->CreateZoomButtons();
    wnd->RepaintMemDC();
    return *wnd;
  }
  // Where image cell (row, column) lands: s·H/2 pixels a cell about the middle, row 0 at the
  // bottom.
  POINT CellPixel(double row, double column) const
  {
    const int N = wnd->psf.m_image.rows;
    const double k = 4.0 * 0.825 * 2.0 / 1024.0 * 400 / 2;
    return {RoundToInt(200 + (column - N / 2.0) * k), RoundToInt(200 + (N - 1 - row - N / 2.0) * k)};
  }
  double Cell(int r, int c) const { return wnd->psf.m_image.data[(size_t)r * wnd->psf.m_image.cols + c]; }
  // Checks the grey at every flat cell of the image, strokes and gaps alike, where it lands in
  // the picture; the range of the image.
  double CheckFlatCells(int printed)
  {
    const int N = wnd->psf.m_image.rows;
    double lo = 1, hi = 0;
    int checked = 0, wrong = 0;
    for (int r = 2; r < N - 2; r += 3)
      for (int c = 2; c < N - 2; c += 3) {
        const double v = Cell(r, c);
        lo = std::min(lo, v), hi = std::max(hi, v);
        double spread = 0;
        for (int dr = -2; dr <= 2; ++dr)
          for (int dc = -2; dc <= 2; ++dc) spread = std::max(spread, std::fabs(Cell(r + dr, c + dc) - v));
        const POINT p = CellPixel(r, c);
        if (spread > 0.02 || p.x < 5 || p.y < 5 || p.x > 395 || p.y > 360) continue;
        const int want = RoundToInt(255 * (printed ? 1 - v : v)), got = Grey(MemPixel(*wnd, p.x, p.y));
        // Grid lines cross the dark field; they are not the letter.
        if (v < 0.05) continue;
        wrong += std::abs(got - want) > 8;
        ++checked;
      }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
    return hi - lo;
  }
  std::unique_ptr<CLtrWnd> wnd;
};

TEST_F(LtrWndTest, LetterCellsDrawnInTheirGrey)
{
  CLtrWnd& w = Make(0.0, 0);
  SaveRender(&w, "letter");
  const double sharp = CheckFlatCells(0);
  // The strokes and gaps along the middle column, in the picture.
  auto pictureRange = [&] {
    int lo = 255, hi = 0;
    for (int y = 150; y < 250; ++y) {
      const int g = Grey(MemPixel(*wnd, 200, y));
      lo = std::min(lo, g), hi = std::max(hi, g);
    }
    return hi - lo;
  };
  const int sharpRange = pictureRange();
  EXPECT_GT(sharp, 0.5);
  EXPECT_GT(sharpRange, 128);
  Make(1.5, 0);
  SaveRender(wnd.get(), "letter_defocus");
  EXPECT_LT(pictureRange(), sharpRange / 3);
}

TEST_F(LtrWndTest, TurnedAndPrintedLetters)
{
  Make(0.0, 0);
  std::vector<int> upright;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) upright.push_back(Grey(MemPixel(*wnd, x, y)));
  CLtrWnd& turned = Make(0.0, 90);
  SaveRender(&turned, "letter_90");
  CheckFlatCells(0);
  int differ = 0;
  for (int y = 100; y < 300; ++y)
    for (int x = 100; x < 300; ++x) differ += std::abs(Grey(MemPixel(turned, x, y)) - upright[y * 400 + x]) > 64;
  EXPECT_GT(differ, 500);
  g_Printing = 1;
  CLtrWnd& printed = Make(0.0, 0);
  SaveRender(&printed, "letter_print");
  EXPECT_EQ(MemPixel(printed, 20, 200), RGB(255, 255, 255));
  CheckFlatCells(1);
}

// The flat picture draws the letter image as one textured quad; the shaded quads of its lit
// cells, as the relief draws them, are the picture it must give.
TEST_F(LtrWndTest, FlatTextureGivesTheShadedCellsPicture)
{
  struct Case {
    const char* name;
    double defocus;
    int orientation, zoom, printing;
  } cases[] = {
      {"sharp", 0.0, 0, 400, 0},         {"blurred", 1.5, 0, 400, 0},  {"turned", 0.5, 90, 400, 0},
      {"widest field", 0.0, 180, 100, 0}, {"printed", 0.8, 270, 200, 1},
  };
  for (const Case& c : cases) {
    g_Printing = c.printing;
    Make(c.defocus, c.orientation);
    wnd->zoom = c.zoom;
    wnd->RepaintMemDC();
    std::vector<int> texture;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) texture.push_back(Grey(MemPixel(*wnd, x, y)));
    DrawFlatPsfAsSurface(true);
    wnd->RepaintMemDC();
    DrawFlatPsfAsSurface(false);
    int off = 0, far = 0, letterPixels = 0;
    double sum = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        const int want = Grey(MemPixel(*wnd, x, y)), d = std::abs(texture[y * 400 + x] - want);
        letterPixels += std::abs(want - (c.printing ? 255 : 0)) > 64;
        sum += d;
        off += d > 4;
        far += d > 48;
      }
    EXPECT_GT(letterPixels, 1000) << c.name;
    EXPECT_LT(sum / (400 * 400), 0.05) << c.name;
    EXPECT_LT(off, 100) << c.name;  // a few pixels along the cells' edges
    EXPECT_LT(far, 10) << c.name;
  }
}

TEST_F(LtrWndTest, IndexScaleArrowColourAndValuePlace)
{
  const int H = 400, f1 = RoundToInt(0.045 * H), f2 = RoundToInt(0.085 * H);
  const int xL = 400 - RoundToInt(0.05 * 400) - 10, x1 = xL - f1 - 4;
  struct Case {
    double value;
    COLORREF colour;
    int textAbove;
  } cases[] = {{4.5, RGB(227, 137, 0), 0}, {4.6, RGB(227, 176, 0), 0}, {0.8, RGB(250, 0, 0), 1},
               {0.81, RGB(250, 0, 0), 0},  {10, RGB(17, 247, 100), 0}, {0.0, RGB(250, 0, 0), 1}};
  for (const Case& c : cases) {
    CLtrWnd& w = Make(0.0, 0, c.value);
    const int y0 = RoundToInt((10 - c.value) * 0.08 * H + 0.1 * H);
    EXPECT_EQ(MemPixel(w, x1 - 2, y0), c.colour) << c.value;  // the head, just left of the tip
    auto textPixels = [&](int top, int bottom) {
      int n = 0;
      for (int y = std::max(0, top); y < std::min(400, bottom); ++y)
        for (int x = x1 - 120; x < x1; ++x) n += MemPixel(w, x, y) == c.colour;
      return n;
    };
    const int above = textPixels(y0 - f2 - 8, y0 - 8), below = textPixels(y0 + 8, y0 + 8 + f2);
    EXPECT_EQ(above > 10, c.textAbove == 1) << c.value;
    EXPECT_EQ(below > 10, c.textAbove == 0) << c.value;
  }
  CLtrWnd& top = Make(0.0, 0, 10.0);
  SaveRender(&top, "letter_index10");
  EXPECT_EQ(MemPixel(top, x1, RoundToInt(0.1 * H)), RGB(17, 247, 100));
  EXPECT_EQ(MemPixel(top, xL + 5, RoundToInt(0.1 * H) + 2), RGB(17, 247, 100));
}

// In a cell (small buttons) the value's box is narrower than four figures of the value font: the
// whole value is still drawn, ending at the arrow's tip, clear of the scale's labels.
TEST_F(LtrWndTest, ValueInACellIsDrawnWholeBeforeTheArrowTip)
{
  // A cell as tall as a summary screen's.
  const int H = 520, f1 = RoundToInt(0.045 * H);
  const int xL = H - RoundToInt(0.05 * H) - 10, x1 = xL - f1 - 4;
  for (double value : {8.9, 4.5, 0.5}) {
    korvane::ui::test::CheckTextFit(true);
    korvane::ui::test::ClearTextFitFindings();
    CLtrWnd& w = Make(0.0, 0, value, H);
    ASSERT_TRUE(w.m_SmallButtons);
    std::vector<korvane::ui::test::TextFitFinding> cut = korvane::ui::test::TextFitFindings();
    korvane::ui::test::CheckTextFit(false);
    for (const auto& f : cut)
      ADD_FAILURE() << value << ": \"" << WideToUtf8(std::wstring(f.text.GetString())) << "\" leaves its box";
    const int y0 = RoundToInt((10 - value) * 0.08 * H + 0.1 * H), f2 = RoundToInt(0.085 * H);
    const COLORREF c = IndexBandColor(std::min(9, RoundToInt(10 - value)));
    const int top = value <= 0.8 ? y0 - f2 - 8 : y0 + 8;
    int left = 0, right = 0;
    for (int y = top; y < top + f2; ++y) {
      for (int x = 0; x <= x1; ++x) left += MemPixel(w, x, y) == c;
      for (int x = x1 + 1; x < xL; ++x) right += MemPixel(w, x, y) == c;
    }
    EXPECT_GT(left, 10) << value;
    EXPECT_EQ(right, 0) << value;
  }
}

TEST_F(LtrWndTest, NoScaleOutsideTheRange)
{
  for (double value : {-1.0, 10.01, std::numeric_limits<double>::quiet_NaN()}) {
    CLtrWnd& w = Make(0.0, 0, value);
    int band = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 360; x < 400; ++x) band += IndexBandColor(9) == MemPixel(w, x, y) || IndexBandColor(0) == MemPixel(w, x, y);
    EXPECT_EQ(band, 0) << value;
  }
}

}  // namespace

namespace {

TEST_F(LtrWndTest, CreatorsTakeTheRecord)
{
  CZernikeSurface surface;
  surface.m_r = 3000;
  CMapSettings record{};
  record.normalSize = 0;
  record.letterType = 1;
  record.letterSize = 40;
  record.letterRotation = 180;
  std::unique_ptr<CLtrWnd> letter(CreateLetterDisplay(CRect(0, 0, 300, 300), &host, surface, record, 4.5));
  EXPECT_EQ(letter->m_Type, 14);
  EXPECT_EQ(letter->m_SmallButtons, 0);
  EXPECT_EQ(letter->indexValue, 4.5);
  EXPECT_TRUE(letter->zoomInButton && letter->zoomOutButton);
  CPsf expected;
  ComputeLetterImage(surface, expected, 1, 40, 180);
  ASSERT_EQ(letter->psf.m_image.rows, expected.m_image.rows);
  EXPECT_EQ(letter->psf.m_image.data[expected.m_image.rows * expected.m_image.rows / 2 + 3],
            expected.m_image.data[expected.m_image.rows * expected.m_image.rows / 2 + 3]);
  std::unique_ptr<CEEFWnd> energy(CreateEncircledEnergyDisplay(CRect(0, 0, 300, 300), &host, surface, record));
  EXPECT_EQ(energy->m_Type, 13);
  EXPECT_EQ(energy->m_TypeLines[0], CString(L"Encircled Energy Function"));
  EXPECT_GT(energy->psf.m_encircledEnergy[50], 90.0);
  // Start-up registration puts the mask dialog on the mask routine's hook.
  RegisterDetailDisplays();
  EXPECT_EQ(SetMaskDialogHook(nullptr), &RunMaskDialog);
  g_PsfDisplayCreator = nullptr;
}

}  // namespace
