// Memory-picture windows, the drawing helpers, the number dialog and the password prompt.
#include "database/PasswordDlg.h"
#include "display/EyeFeatures.h"
#include "display/MFont.h"
#include "display/ImgInfoWnd.h"
#include "display/MemWnd.h"
#include "display/MtfSampling.h"
#include "exam/BasicImage.h"
#include "exam/Mtf.h"
#include "foundation/Helpers.h"
#include "display/NumDlg.h"
#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/UserLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace korvane::ui;

// Parent window that records the arguments of WM_CHILD_RBUTTONUP, so a test can check what a child
// posted to it. It keeps the last message only.
class CHostWnd : public CWnd {
public:
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    // The map is static, built at the first call and shared by every CHostWnd; the instance comes
    // in through Dispatch.
    static const MessageMap<CHostWnd> map{MapMessage(WM_CHILD_RBUTTONUP, &CHostWnd::OnChildRButtonUp)};
    // The window's own map goes first, and the || passes on to CWnd only what that map did not
    // handle.
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  LRESULT OnChildRButtonUp(WPARAM w, LPARAM l)
  {
    sender = w;
    lParam = l;
    return 0;
  }
  WPARAM sender = 0;
  LPARAM lParam = 0;
};

// Fills its whole picture with one colour. RepaintMemDC reads fill afresh, so a test sets a new
// colour and calls Repaint to see it.
class CFilledWnd : public CMemWnd {
public:
  void RepaintMemDC() override { m_MemDC.FillSolidRect(0, 0, m_w, m_h, fill); }
  COLORREF fill = RGB(255, 0, 0);
};

class MemWndTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    // The popup's corner at (90, 180) is the offset that the screen coordinates expected further
    // down are built on.
    ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(90, 180, 400, 400), nullptr, 0));
  }
  // g_Printing is global and outlives the test; without this reset the tests that follow would
  // draw in print colours.
  void TearDown() override { g_Printing = 0; }
  CHostWnd host;
};

TEST_F(MemWndTest, StrideIsPaddedToFourBytes)
{
  // Three bytes a pixel, rounded up to a multiple of four: 5 pixels take 15 bytes and so 16, while
  // 4 pixels take 12 and need no padding.
  CMDC five, four;
  five.Create(5, 2);
  four.Create(4, 2);
  EXPECT_EQ(five.Stride(), 16);
  EXPECT_EQ(four.Stride(), 12);
}

TEST_F(MemWndTest, RightButtonUpPostsTheScreenPointToTheParent)
{
  CMemWnd wnd;
  ASSERT_TRUE(wnd.Create(CRect(10, 20, 110, 120), &host));
  test::Click(&wnd, CPoint(10, 20), test::Button::Right);
  // The message is posted, not sent, so the host has nothing to show until the queue has run.
  test::RunUntilIdle();
  EXPECT_EQ(host.sender, (WPARAM)&wnd);
  // The screen point is host + child + click: x = 90 + 10 + 10 = 110 = 0x6E and y = 180 + 20 + 20
  // = 220 = 0xDC. Here x is in the high word and y in the low one, the reverse of the usual mouse
  // lParam.
  EXPECT_EQ(host.lParam, (LPARAM)0x006E00DC);
}

TEST_F(MemWndTest, RepaintLeavesAChildButtonCutOutOfTheRegionUntouched)
{
  CFilledWnd wnd;
  ASSERT_TRUE(wnd.Create(CRect(0, 0, 100, 60), &host));
  CButton button;
  ASSERT_TRUE(button.Create(L"Go", WS_CHILD | WS_VISIBLE, CRect(40, 20, 80, 40), &wnd, 3047));
  CMRgn cut;
  cut.CreateRectRgn(40, 20, 80, 40);
  // The hole has the button's own rectangle in the window's client coordinates, so the parent's
  // drawing has to stop at the button's edge.
  wnd.m_Rgn.CombineRgn(&wnd.m_Rgn, &cut, RGN_DIFF);
  wnd.Repaint();
  CBitmap before;
  ASSERT_TRUE(test::RenderToBitmap(&button, before));
  // A second colour makes a stray repaint visible: blue must arrive at (5, 5), outside the hole,
  // but not at (60, 30), inside it.
  wnd.fill = RGB(0, 0, 255);
  wnd.Repaint();
  CBitmap shot, after;
  ASSERT_TRUE(test::RenderToBitmap(&wnd, shot));
  ASSERT_TRUE(test::RenderToBitmap(&button, after));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&shot);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 0, 255));
  EXPECT_NE(dc.GetPixel(60, 30), RGB(0, 0, 255));
  ASSERT_EQ(before.GetWidth(), after.GetWidth());
  EXPECT_EQ(0, std::memcmp(before.GetBits(), after.GetBits(), (size_t)CBitmap::Stride(before.GetWidth()) * before.GetHeight()));
  CRgn update;
  wnd.GetUpdateRgn(&update);
  EXPECT_FALSE(wnd.m_Rgn.PtInRegion(60, 30));
}

TEST_F(MemWndTest, RestoreWithoutSaveChangesNothingAndReports)
{
  CMemWnd wnd;
  ASSERT_TRUE(wnd.Create(CRect(0, 0, 8, 8), &host));
  wnd.m_MemDC.FillSolidRect(0, 0, 8, 8, RGB(1, 2, 3));
  int reports = 0;
  // The handler counts reports in a local variable held by reference, so the previous handler has
  // to be back before the test returns.
  AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++reports; });
  wnd.RestoreBits();
  SetAssertHandler(previous);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(wnd.m_MemDC.GetPixel(3, 3), RGB(1, 2, 3));
  // Now with a saved copy: the picture is blackened in between, so the old colour can only come
  // from RestoreBits.
  wnd.SaveBits();
  wnd.m_MemDC.FillSolidRect(0, 0, 8, 8, 0);
  wnd.RestoreBits();
  EXPECT_EQ(wnd.m_MemDC.GetPixel(3, 3), RGB(1, 2, 3));
}

TEST_F(MemWndTest, PrintingGivesAGreyFrameOnWhite)
{
  for (int style : {0, 1}) {
    CMemWnd wnd;
    ASSERT_TRUE(wnd.Create(CRect(0, 0, 20, 10), &host));
    wnd.m_FrameStyle = style;
    // A lit side and both frame styles are tried because neither may show in print: the frame is
    // the same grey all round.
    wnd.m_LightSides[1] = 1;
    // Has to be set before the two drawing calls, whose print colours are what is checked.
    g_Printing = 1;
    wnd.ClearBackground();
    wnd.DrawFrame();
    for (CPoint p : {CPoint(0, 0), CPoint(19, 0), CPoint(0, 9), CPoint(19, 9), CPoint(10, 0), CPoint(0, 5)})
      EXPECT_EQ(wnd.m_MemDC.GetPixel(p.x, p.y), 0xC0C0C0u) << style << " " << p.x << "," << p.y;
    EXPECT_EQ(wnd.m_MemDC.GetPixel(10, 5), 0xFFFFFFu);
  }
}

class HelperTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    dc.Create(40, 40);
    dc.FillSolidRect(0, 0, 40, 40, 0);
  }
  CMDC dc;
};

TEST_F(HelperTest, DottedLineSetsEverySecondPixelFromTheSmallerEnd)
{
  // The ends are given in reverse. Counting from the smaller one lights 5, 7 and 9; counting from
  // 10 would light 10, 8 and 6 instead.
  dc.DrawDottedHLine(10, 5, 3, 0xFFFFFF);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(dc.GetPixel(x, 3) != 0, x == 5 || x == 7 || x == 9) << x;
  dc.DrawDottedVLine(1, 4, 0, (COLORREF)-1);
  EXPECT_EQ(dc.GetPixel(1, 0), 0u);
}

TEST_F(HelperTest, ArcRunsCounterClockwiseAndEqualAnglesDrawNothing)
{
  // 350 and -10 degrees are the same direction, so the angles have to be compared modulo 360; the
  // result is an empty arc, not a full circle.
  dc.DrawArc(20, 20, 10, 1, 350, -10, 0xFFFFFF);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dc.GetPixel(x, y), 0u);
  // Counter-clockwise from -90 to 90 passes through 0, at (20 + 10, 20). The other way round would
  // light (10, 20).
  dc.DrawArc(20, 20, 10, 1, -90, 90, 0xFFFFFF);
  EXPECT_NE(dc.GetPixel(30, 20), 0u) << "right side";
  EXPECT_EQ(dc.GetPixel(10, 20), 0u) << "left side";
}

TEST_F(HelperTest, BlendPixelAtTheAlphaEnds)
{
  dc.SetPixel(2, 2, RGB(100, 100, 100));
  dc.BlendPixel(2, 2, 200, 0, 50, 0);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(100, 100, 100));
  dc.BlendPixel(2, 2, 200, 0, 50, 255);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(200, 0, 50));
  // Blends over the pixel left by the call before, so the order matters: red is 200 * 127 / 255 =
  // 99, green 255 * 128 / 255 = 128, and blue stays 50 as both sides have it.
  dc.BlendPixel(2, 2, 0, 255, 50, 128);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB((0 * 128 + 200 * 127) / 255, (255 * 128) / 255, 50));
}

TEST_F(HelperTest, RotatedTextAtAngleZeroIsCentredOnThePoint)
{
  dc.DrawRotatedText(L"WWW", 20, 20, 0, 14, FW_BOLD, L"Arial", 0xFFFFFF);
  // Both start outside the picture, so maxX stays at -1 if no pixel is lit and the assertion below
  // catches an empty drawing.
  int minX = 40, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (dc.GetPixel(x, y)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_NEAR((minX + maxX) / 2.0, 20.0, 2.0);
}

// A degree label turned along its circle: the rows said to hold its letters hold every pixel it
// lights (leading blank and all), yet leave out a good part of its upright box's corners.
TEST_F(HelperTest, TurnedTextRowsHoldItsLettersAndLeaveTheCornersOut)
{
  CMDC big;
  big.Create(120, 120);
  for (int turn : {30, 60, -30, -60, 120, 150, 0, 90}) {
    SCOPED_TRACE(turn);
    big.FillSolidRect(0, 0, 120, 120, 0);
    const POINT centre{60, 60};
    big.DrawRotatedText(L" 120\u00B0", centre.x, centre.y, turn, 17, 400, L"Arial", 0xFFFFFF);
    // Must match the size, weight and face passed to DrawRotatedText, or the box and rows would be
    // measured for other letters than those drawn.
    CMFont font(17, 400, L"Arial");
    const CRect box = RotatedTextBox(big, L" 120\u00B0", centre, turn, font);
    const std::vector<CRect> rows = RotatedTextRows(big, L" 120\u00B0", centre, turn, font, 4);
    int lit = 0, outside = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        if (!big.GetPixel(x, y)) continue;
        ++lit;
        // A pixel's own square, one pixel of rounding either way.
        const bool held = std::any_of(rows.begin(), rows.end(), [&](const CRect& r) {
          return x >= r.left - 1 && x <= r.right && y >= r.top - 1 && y <= r.bottom;
        });
        outside += !held;
      }
    // Guards the next check, which a blank picture would pass with nothing outside the rows.
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
    // Sums the rows' areas. For a slanted text they must stay under three quarters of the upright
    // box; one row as large as the box would hold the letters too, but fail here.
    long area = 0;
    for (const CRect& r : rows) area += (long)r.Width() * r.Height();
    if (turn % 90 != 0)
      EXPECT_LT(area, 3L * box.Width() * box.Height() / 4) << "the corners of the upright box";
    else
      EXPECT_EQ(rows.size(), 1u) << "a text square to the rows is its box";
  }
}

// A picture of the system's layout from top-down rows of RGB values.
CBasicImage MakeImage(int w, int h, const std::vector<COLORREF>& topDown)
{
  CBasicImage img;
  img.m_width = w;
  img.m_height = h;
  img.m_pixels.Create(h, CBasicImage::GetStride(w));
  // Clears the padding at the row ends too, which the pixel loop does not write.
  std::memset(img.m_pixels.data, 0, (size_t)img.m_pixels.rows * img.m_pixels.cols);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = topDown[(size_t)y * w + x];
      // Rows are stored bottom-up, hence h - 1 - y: in a picture two rows high, the first row
      // given goes to row 1. The caller has to supply w * h colours, as nothing checks the count.
      img.SetR(x, h - 1 - y, GetRValue(c));
      img.SetG(x, h - 1 - y, GetGValue(c));
      img.SetB(x, h - 1 - y, GetBValue(c));
    }
  return img;
}

TEST_F(HelperTest, DisabledImageIsDrawnInLightGrey)
{
  struct Case {
    COLORREF pixel;
    BOOL enabled;
    // The disabled values fit the mean of the channels moved halfway to white: (10, 20, 30) has
    // mean 20, and (20 + 255) / 2 = 137. Black gives 127, and white stays white.
    COLORREF drawn;
  } cases[] = {{0xFFFFFF, FALSE, 0xFFFFFF}, {0, FALSE, RGB(127, 127, 127)},
               {RGB(10, 20, 30), FALSE, RGB(137, 137, 137)}, {RGB(10, 20, 30), TRUE, RGB(10, 20, 30)}};
  for (const Case& c : cases) {
    // A background unlike any expected colour, so an image that was not drawn cannot pass.
    dc.FillSolidRect(0, 0, 40, 40, RGB(1, 1, 1));
    dc.DrawImage(MakeImage(1, 1, {c.pixel}), 5, 5, 0, 0, c.enabled);
    EXPECT_EQ(dc.GetPixel(5, 5), c.drawn) << std::hex << c.pixel << " enabled " << c.enabled;
  }
}

TEST_F(HelperTest, ImageAlignsByCornerOrCentreWithItsTopRowOnTop)
{
  const COLORREF top = RGB(255, 0, 0), bottom = RGB(0, 0, 255);
  CBasicImage img = MakeImage(4, 2, {top, top, top, top, bottom, bottom, bottom, bottom});
  struct Case {
    int align;
    // For the 4 x 2 image at (20, 20), 0 puts the top left corner there, 1 the centre (20 - 2, 20
    // - 1), and 2 the far corner (20 - 4, 20 - 2). -1 gives the same place as 2.
    CPoint topLeft;
  } cases[] = {{0, CPoint(20, 20)}, {1, CPoint(18, 19)}, {2, CPoint(16, 18)}, {-1, CPoint(16, 18)}};
  for (const Case& c : cases) {
    dc.FillSolidRect(0, 0, 40, 40, 0);
    dc.DrawImage(img, 20, 20, c.align, c.align, TRUE);
    EXPECT_EQ(dc.GetPixel(c.topLeft.x, c.topLeft.y), top) << c.align;
    EXPECT_EQ(dc.GetPixel(c.topLeft.x + 3, c.topLeft.y + 1), bottom) << c.align;
    // This and the next two look just left of, right of and below the image, so a shift or a wrong
    // size shows.
    EXPECT_EQ(dc.GetPixel(c.topLeft.x - 1, c.topLeft.y), 0u) << c.align;
    EXPECT_EQ(dc.GetPixel(c.topLeft.x + 4, c.topLeft.y + 1), 0u) << c.align;
    EXPECT_EQ(dc.GetPixel(c.topLeft.x, c.topLeft.y + 2), 0u) << c.align;
  }
}

TEST_F(HelperTest, ImageBlendsThroughItsAlphaPlaneAndClipsAtTheEdge)
{
  CBasicImage img = MakeImage(3, 1, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
  img.m_alpha.Create(1, 3);
  img.SetAlpha(0, 0, 0);
  img.SetAlpha(1, 0, 255);
  img.SetAlpha(2, 0, 51);
  dc.FillSolidRect(0, 0, 40, 40, RGB(100, 100, 100));
  dc.DrawImage(img, 38, 0, 0, 0, TRUE);
  EXPECT_EQ(dc.GetPixel(38, 0), RGB(100, 100, 100));
  EXPECT_EQ(dc.GetPixel(39, 0), 0xFFFFFFu);
  // Its third pixel falls outside the picture: nothing wraps onto the next row.
  EXPECT_EQ(dc.GetPixel(0, 1), RGB(100, 100, 100));
  dc.DrawImage(img, 0, 5, 0, 0, TRUE);
  // Alpha 51 is a fifth of 255: (13005 + 20400) / 255 = 131.
  int mixed = (255 * 51 + 100 * 204) / 255;
  EXPECT_EQ(dc.GetPixel(2, 5), RGB(mixed, mixed, mixed));
}

TEST_F(HelperTest, ImageWithoutPixelsDrawsNothing)
{
  CBasicImage img;
  img.m_width = 8;
  img.m_height = 8;  // a size without its matrix, as a failed decoding can leave it
  // The drawing must go by the pixel matrix, not by the width and height, or it would read memory
  // that was never allocated.
  dc.DrawImage(img, 0, 0, 0, 0, TRUE);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(dc.GetPixel(x, y), 0u);
}

class MtfSamplingTest : public ::testing::Test {
protected:
  // 5 x 5 cells of one cycle per degree; a plane, so that bilinear sampling is exact.
  void SetUp() override
  {
    // The step and its inverse are set as a pair and have to stay reciprocal.
    mtf.m_frequencyStep = 1.0;
    mtf.m_inverseStep = 1.0;
    mtf.m_image.Create(5, 5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) mtf.m_image.data[r * 5 + c] = 10.0 * r + c;
  }
  CMtf mtf;
};

TEST_F(MtfSamplingTest, SamplesBilinearlyInsideTheMapOnly)
{
  struct Case {
    double fx, fy;
    BOOL inside;
    // Zero frequency is the middle cell, so the value is 10 * (2 + fy) + (2 + fx): for (0.5,
    // -1.25) that is 7.5 + 2.5 = 10. The outermost cells at 2 and -2 still count as inside.
    double value;
  } cases[] = {{0, 0, TRUE, 22}, {0.5, -1.25, TRUE, 10}, {2, 2, TRUE, 44}, {-2, -2, TRUE, 0},
               {2.5, 0, FALSE, 0}, {0, 2.25, FALSE, 0}, {-3, 0, FALSE, 0}};
  for (const Case& c : cases) {
    // A value no cell holds, to show that a point outside leaves the output untouched.
    double value = -7;
    EXPECT_EQ(SampleMtf(mtf, c.fx, c.fy, value), c.inside) << c.fx << "," << c.fy;
    EXPECT_DOUBLE_EQ(value, c.inside ? c.value : -7) << c.fx << "," << c.fy;
  }
}

TEST_F(MtfSamplingTest, RadialAverageAtTheCentreAndBeyondTheCorner)
{
  double value = -7;
  EXPECT_TRUE(RadialAverageMtf(mtf, 0, value));
  EXPECT_DOUBLE_EQ(value, 22);
  // On a constant map the average is 0.25 whatever directions are sampled, so this does not depend
  // on how the circle is divided.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) mtf.m_image.data[r * 5 + c] = 0.25;
  EXPECT_TRUE(RadialAverageMtf(mtf, 1.5, value));
  EXPECT_NEAR(value, 0.25, 1e-12);
  value = -7;
  // The corner lies 2 * sqrt(2), about 2.83, from the centre, so radius 3 meets no cell. Unlike
  // SampleMtf, a failure here sets the output to 0.
  EXPECT_FALSE(RadialAverageMtf(mtf, 3.0, value));
  EXPECT_EQ(value, 0.0);
}

TEST(BoxTest, AskYesNoWarningWithNoAsDefault)
{
  korvane::test::MessageBoxRecorder boxes;
  EXPECT_FALSE(AskYesNo(L"Delete the exam?", FALSE, TRUE));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const MessageBoxRequest& b = boxes.Boxes()[0];
  EXPECT_EQ(b.caption, CString(L"Warning"));
  // In the flags, 0xF0 masks the icon and 0xF00 the default button. MB_DEFBUTTON1 is 0, so it can
  // only be told by masking.
  EXPECT_EQ(b.flags & 0xF0, (UINT)MB_ICONWARNING);
  EXPECT_EQ(b.flags & 0xF00, (UINT)MB_DEFBUTTON2);
  EXPECT_EQ(b.flags & (MB_TOPMOST | MB_TASKMODAL), (UINT)(MB_TOPMOST | MB_TASKMODAL));
  boxes.Answer(IDYES);
  EXPECT_TRUE(AskYesNo(L"Go on?", TRUE, FALSE));
  EXPECT_EQ(boxes.Boxes()[1].caption, CString(L"Information"));
  EXPECT_EQ(boxes.Boxes()[1].flags & 0xF00, (UINT)MB_DEFBUTTON1);
}

TEST(ImgInfoWndTest, ClearShowsWhite)
{
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  CImgInfoWnd info;
  ASSERT_TRUE(info.Create(CRect(5, 5, 45, 35), &host));
  info.Clear();
  info.Repaint();
  info.ShowWindow(SW_HIDE);
  info.ShowWindow(SW_SHOW);
  CBitmap shot;
  ASSERT_TRUE(test::RenderToBitmap(&info, shot));
  EXPECT_EQ(shot.GetWidth(), 40);
  EXPECT_EQ(shot.GetHeight(), 30);
  // The step of 7 is no multiple of 3, so the samples move through all three colour bytes of a
  // pixel.
  for (size_t i = 0; i < (size_t)CBitmap::Stride(40) * 30; i += 7)
    if (i % CBitmap::Stride(40) < 120) {
      ASSERT_EQ(shot.GetBits()[i], 255);
    }
}

TEST(NumDlgTest, ReadsTheLeadingNumberAndIgnoresAnEmptyField)
{
  struct Case {
    const wchar_t* text;
    double value;
  } cases[] = {{L"12abc", 12}, {L"abc", 0}, {L"1e1", 10}, {L"-2.5", -2.5}};
  for (const Case& c : cases) {
    test::UiScript script;
    // Queued before DoModal, which blocks: the callback runs inside it and works the dialog from
    // there.
    script.AnswerDialog([&](CDialog& dlg) {
      EXPECT_EQ(dlg.GetWindowText(), CString(L"Number of colors"));
      // The first OK comes with the field still empty and must not close the dialog; the second,
      // after the text is set, does.
      test::PressButton(&dlg, IDOK);
      EXPECT_TRUE(dlg.IsWindowVisible()) << "an empty field keeps the dialog open";
      test::SetText(&dlg, 5535, c.text);
      test::PressButton(&dlg, IDOK);
    });
    CNumDlg dlg(nullptr, L"Number of colors");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Text without a leading number counts as an answer of 0, unlike an empty field.
    EXPECT_DOUBLE_EQ(dlg.m_Value, c.value) << WideToUtf8(c.text);
  }
}

TEST(NumDlgTest, ReadsADecimalPointUnderACommaDecimalUserLocale)
{
  // Stays in force for the whole test, so each dialog reads its number under the comma locale.
  korvane::test::CommaDecimalLocale locale;
  ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is missing: run tools/install-deps";
  struct Case {
    const wchar_t* text;
    // The comma ends the number even in this locale, so "1,5" reads as 1.
    double value;
  } cases[] = {{L"1.5", 1.5}, {L"-0.25", -0.25}, {L"1,5", 1.0}};
  for (const Case& c : cases) {
    test::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      test::SetText(&dlg, 5535, c.text);
      test::PressButton(&dlg, IDOK);
    });
    CNumDlg dlg(nullptr, L"Zone");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Value, c.value) << WideToUtf8(c.text);
  }
}

TEST(PasswordDlgTest, ReturnsTheTypedTextMaskedOnScreen)
{
  {
    test::UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      CWnd* edit = test::FindControl(&dlg, 7070);
      ASSERT_NE(edit, nullptr);
      test::TypeText(edit, L"s3cret");
      // One sign on screen for each typed character, yet not the text itself.
      EXPECT_EQ(test::DisplayedText(edit).GetLength(), 6);
      EXPECT_EQ(test::DisplayedText(edit).Find(L"s3cret"), -1);
      test::PressButton(&dlg, IDOK);
    });
    CPasswordDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_password, CString(L"s3cret"));
    dlg.Clear();
    EXPECT_TRUE(dlg.m_password.IsEmpty());
  }
  // An empty password is an answer; Cancel is not.
  test::UiScript script;
  // Answers are taken in the order they are queued, so the DoModal calls below must keep to it: OK
  // for the first dialog, Cancel for the second.
  script.AnswerDialog([](CDialog& dlg) { test::PressButton(&dlg, IDOK); });
  script.AnswerDialog([](CDialog& dlg) { test::PressButton(&dlg, IDCANCEL); });
  CPasswordDlg empty, cancelled;
  EXPECT_EQ(empty.DoModal(), IDOK);
  EXPECT_TRUE(empty.m_password.IsEmpty());
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

}  // namespace
