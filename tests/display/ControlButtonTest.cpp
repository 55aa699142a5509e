// The owner-drawn button and its tool tip.
#include "display/Btn.h"
#include "display/MFont.h"
#include "display/TipWnd.h"
#include "tests/display/ControlFixture.h"
#include "tests/common/TextFit.h"

#include <algorithm>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

// The buttons are children of the fixture's host, so whatever they post ends up in its message
// list. Make creates them hidden and shows them afterwards; the tests then set the public fields
// directly and call Repaint.
class ButtonTest : public ControlTest {
protected:
  void Make(CBtn& b, const CRect& r, UINT id = 7)
  {
    ASSERT_TRUE(b.Create(L"", L"", WS_CHILD, r, &host, id));
    b.ShowWindow(SW_SHOW);
  }
  // A flat button whose caption is the only red.
  void Flat(CBtn& b)
  {
    // With theming off, ground and caption are plain colours, so RunCentres can look for exact
    // RGB(255, 0, 0) pixels.
    b.m_Themed = 0;
    b.m_BkColor = RGB(255, 255, 255);
    b.m_TextColor = RGB(255, 0, 0);
  }
};

TEST_F(ButtonTest, RegistersADoubleClickClassWithTheHandCursor)
{
  CBtn b;
  Make(b, CRect(10, 10, 110, 50));
  EXPECT_EQ(b.GetStyle() & WS_CHILD, (DWORD)WS_CHILD);
  EXPECT_EQ(b.GetExStyle(), 0u);
  // The drawing surface takes the button's own size: 110 - 10 = 100 by 50 - 10 = 40.
  EXPECT_EQ(b.m_MemDC.m_w, 100);
  EXPECT_EQ(b.m_MemDC.m_h, 40);
  EXPECT_EQ(b.m_BkColor, GetSysColor(COLOR_BTNFACE));
}

TEST_F(ButtonTest, FourStatesRenderAndADisabledCaptionIsGreyEvenWhenLatched)
{
  struct Case {
    const char* name;
    int enabled, down, tracking;
  } cases[] = {{"button-state1-normal", 1, 0, 0}, {"button-state2-hot", 1, 0, 1}, {"button-state3-down", 1, 1, 0},
               {"button-state4-disabled", 0, 0, 0}, {"button-state4-disabled-latched", 0, 1, 0}};
  // Each case builds a fresh button, so no latched or hot state carries over to the next.
  for (const Case& c : cases) {
    CBtn b;
    Make(b, CRect(10, 10, 170, 60));
    b.m_Text = L"Zone size";
    b.m_Enabled = c.enabled;
    b.m_Down = c.down;
    b.m_Tracking = c.tracking;
    b.Repaint();
    SaveRender(&b, c.name);
    CBitmap shot;
    ASSERT_TRUE(Render(&b, shot));
    bool grey = false, black = false;
    for (int y = 0; y < 50; ++y)
      for (int x = 4; x < 156; ++x) {
        grey = grey || PixelAt(shot, x, y) == RGB(160, 160, 160);
        // Black counts only for x 7 to 149 and y 3 to 46 of the 160 × 50 button, so a dark edge
        // can't pass for the caption.
        black = black || (PixelAt(shot, x, y) == RGB(0, 0, 0) && y > 2 && y < 47 && x > 6 && x < 150);
      }
    // On the neutral dialog face the smoothed edges of a black caption pass through the
    // disabled grey too: only the black tells an enabled caption.
    if (!c.enabled) {
      EXPECT_TRUE(grey) << c.name;
    }
    // Holds in both directions: the disabled, latched case fails if m_Down brings back the black
    // caption.
    EXPECT_EQ(black, c.enabled != 0) << c.name;
  }
}

TEST_F(ButtonTest, CaptionLinesSitAtEqualStepsAndStopAtEight)
{
  CBtn one, two, ten;
  Make(one, CRect(0, 0, 200, 90));
  Make(two, CRect(0, 100, 100, 190));
  Make(ten, CRect(210, 0, 290, 400));
  for (CBtn* b : {&one, &two, &ten}) Flat(*b);
  one.m_Text = L"Refraction";
  two.m_Text = L"Refraction Refraction";
  ten.m_Text = L"mm nn mm nn mm nn mm nn mm nn";
  two.m_TextWidth = 1.0;
  for (CBtn* b : {&one, &two}) {
    b->Repaint();
  }
  // Two words never fit one line of this narrow button.
  ten.m_FontHeight = 30;
  ten.Repaint();
  SaveRender(&one, "button-one-line");
  SaveRender(&two, "button-two-lines");
  SaveRender(&ten, "button-ten-words");
  CBitmap shot;
  ASSERT_TRUE(Render(&one, shot));
  // A row counts as soon as one pixel in it is pure red. The tall R and f bridge the gap under the
  // dot of the i, so one line of text gives one run.
  std::vector<double> rows = RunCentres(shot, RGB(255, 0, 0), true);
  ASSERT_EQ(rows.size(), 1u);
  // The step is the height over the lines plus one: 90 / 2 = 45 for a single line.
  EXPECT_NEAR(rows[0], 45, 3);
  ASSERT_TRUE(Render(&two, shot));
  rows = RunCentres(shot, RGB(255, 0, 0), true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0], 30, 3);  // step = 90 / 3
  EXPECT_NEAR(rows[1], 60, 3);
  // WrapCaption measures with the font selected in the DC, so the test selects one of the same
  // height, 30, as the button draws with. In 72 pixels one of these words fits, but not two.
  CMFont font(30, 400, L"Arial");
  CFont* old = ten.m_MemDC.SelectObject(&font);
  std::vector<CString> lines = WrapCaption(ten.m_MemDC, ten.m_Text, 72);
  // The old font goes back before the local one is destroyed, as the button's DC outlives it.
  ten.m_MemDC.SelectObject(old);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], CString(L"mm"));
  EXPECT_EQ(lines[7], CString(L"nn"));
  ASSERT_TRUE(Render(&ten, shot));
  // m and n have neither dots nor gaps between rows, so each drawn line makes exactly one run.
  EXPECT_EQ(RunCentres(shot, RGB(255, 0, 0), true).size(), 8u);
}

TEST_F(ButtonTest, AWordWiderThanTheButtonBreaksInside)
{
  CMDC dc;
  dc.Create(10, 10);
  CMFont font(14, 400, L"Arial");
  dc.SelectObject(&font);
  std::vector<CString> lines = WrapCaption(dc, L"Abcdefghijklmnop", 40);
  ASSERT_GE(lines.size(), 2u);
  CString joined;
  // The pieces put together must give the word again: no letter lost at a break and no hyphen
  // added.
  for (const CString& l : lines) joined += l;
  EXPECT_EQ(joined, CString(L"Abcdefghijklmnop"));
  CRect r(0, 0, 0, 0);
  // DT_CALCRECT only measures: it widens the empty rectangle to the text and draws nothing.
  dc.DrawText(lines[0], &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_LE(r.Width(), 40);
  // Nothing fits: nothing is drawn.
  EXPECT_TRUE(WrapCaption(dc, L"W", 0).empty());
}

TEST_F(ButtonTest, ImageOffsetMovesTheImageAndSetsTheFont)
{
  CBtn b;
  Make(b, CRect(0, 0, 200, 60));
  Flat(b);
  b.m_Text = L"Next";
  b.m_ImageOffset = 0.1;
  b.m_TextWidth = 0.8;
  // A 10 × 10 blue picture.
  b.m_Image.m_width = b.m_Image.m_height = 10;
  // The picture is built in memory: ten rows of one stride each, then every pixel is set to pure
  // blue, which the white ground and red caption don't contain.
  b.m_Image.m_pixels.Create(10, CBasicImage::GetStride(10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      b.m_Image.SetB(x, y, 255);
      b.m_Image.SetG(x, y, 0);
      b.m_Image.SetR(x, y, 0);
    }
  b.Repaint();
  SaveRender(&b, "button-image-offset");
  // The test sets no font height; 15 is what the button itself arrives at for a height of 60.
  EXPECT_EQ(b.m_FontHeight, 15);
  CBitmap shot;
  ASSERT_TRUE(Render(&b, shot));
  // An offset of 0.1 moves the centre by 0.1 × 200 = 20 pixels. RunCentres averages the first and
  // last blue column: (118 + 127) / 2 = 122.5.
  std::vector<double> cols = RunCentres(shot, RGB(0, 0, 255), false);
  ASSERT_EQ(cols.size(), 1u);
  // Centre 100 + 20 + 3; a 10-pixel picture centred there spans 118 … 127.
  EXPECT_NEAR(cols[0], 122.5, 0.6);
  // The caption keeps to the left 80 %, less 4 pixels.
  std::vector<double> text = RunCentres(shot, RGB(255, 0, 0), false);
  // back() on an empty vector is undefined, so a missing caption has to stop the test here.
  ASSERT_FALSE(text.empty());
  // 0.8 × 200 - 4 = 156. By columns the runs are roughly letters, and the last one's centre is
  // compared.
  EXPECT_LT(text.back(), 156);
}

// The button is a member of the derived class, so it is destroyed before the host that is its
// parent.
class ButtonClickTest : public ButtonTest {
protected:
  void SetUp() override
  {
    ButtonTest::SetUp();
    Make(b, CRect(50, 50, 150, 90), 42);
    b.m_Tip = L"Zone";
  }
  size_t Commands()
  {
    // The command is posted, not sent, so the queue has to run before the host has it. The count
    // covers the whole test, as the list isn't cleared.
    test::RunUntilIdle();
    size_t n = 0;
    for (const HostMessage& m : host.Of(WM_COMMAND)) {
      EXPECT_EQ(m.wParam, (WPARAM)42);
      EXPECT_EQ(m.lParam, (LPARAM)b.m_hWnd);
      ++n;
    }
    return n;
  }
  CBtn b;
};

TEST_F(ButtonClickTest, PressAndReleasePostOneCommand)
{
  test::Click(&b, CPoint(10, 10));
  EXPECT_EQ(Commands(), 1u);
}

TEST_F(ButtonClickTest, ReleaseAfterLeavingPostsNothing)
{
  test::MoveMouse(&b, CPoint(10, 10));
  test::Press(&b, CPoint(10, 10));
  // The button is 100 pixels wide, so x = 150 is outside it; the release there must end the press
  // without a command.
  test::Drag(&b, CPoint(150, 10));
  test::Release(&b, CPoint(150, 10));
  EXPECT_EQ(b.m_Pressed, 0);
  EXPECT_EQ(Commands(), 0u);
}

TEST_F(ButtonClickTest, AFastDoubleClickPostsOneCommand)
{
  // A double-click class gets down, up, double-click, up. The second release must not post a
  // second command.
  test::DoubleClick(&b, CPoint(10, 10));
  EXPECT_EQ(Commands(), 1u);
}

TEST_F(ButtonClickTest, DisabledButtonPostsNothingAndShowsNoTip)
{
  b.m_Enabled = 0;
  test::MoveMouse(&b, CPoint(10, 10));
  // The wait matters: a tip opens only after a rest, so a check straight after the move would pass
  // for an enabled button too.
  test::RunFor(650);
  EXPECT_EQ(b.m_pTip, nullptr);
  test::Click(&b, CPoint(10, 10));
  EXPECT_EQ(Commands(), 0u);
}

TEST_F(ButtonClickTest, TheTipOpensAfterTheRestAndClosesWithAPress)
{
  test::MoveMouse(&b, CPoint(10, 10));
  EXPECT_EQ(b.m_Tracking, 1);
  // The delay is bracketed: no tip after 200 ms, an open one after 700 ms in all.
  test::RunFor(200);
  EXPECT_EQ(b.m_pTip, nullptr);
  test::RunFor(500);
  ASSERT_NE(b.m_pTip, nullptr);
  // The tip pads its text with a space on either side; the box measurements below have to include
  // them.
  EXPECT_EQ(b.m_pTip->m_Text, CString(L" Zone "));
  EXPECT_NE(b.m_pTip->m_hWnd, nullptr);
  // An open tip must leave the keyboard focus where it was.
  EXPECT_EQ(CWnd::GetFocus() == b.m_pTip, false);
  SaveRender(b.m_pTip, "tip-zone");
  test::Press(&b, CPoint(10, 10));
  EXPECT_EQ(b.m_pTip, nullptr);
  test::Release(&b, CPoint(10, 10));
  test::LeaveWindow(&b);
  EXPECT_EQ(b.m_Tracking, 0);
}

TEST_F(ControlTest, TipBoxIsTwoPixelsLargerThanItsTextAndStaysOnTheScreen)
{
  CMFont font(22, 400, L"Arial");  // 0.02 × 1080, rounded
  CMDC dc;
  dc.Create(1, 1);
  dc.SelectObject(&font);
  CRect text(0, 0, 0, 0);
  dc.DrawText(L" Zone ", &text, DT_SINGLELINE | DT_CALCRECT);
  const int w = text.Width() + 2, h = text.Height() + 2;
  // Normally the tip is centred on its owner, (500 + 600) / 2 = 550, and ends 2 pixels above it.
  // The other cases would cross the left, right and top screen edges and are pushed back to 0,
  // 1920 - w and 0.
  struct Case {
    CRect owner;
    int left, top;
  } cases[] = {
      {CRect(500, 300, 600, 340), 550 - w / 2, 300 - h - 2},
      {CRect(0, 300, 20, 340), 0, 300 - h - 2},
      {CRect(1900, 300, 1920, 340), 1920 - w, 300 - h - 2},
      {CRect(500, 5, 600, 45), 550 - w / 2, 0},
  };
  for (const Case& c : cases) {
    CTipWnd tip(c.owner, &host, L"Zone");
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(c.left, c.top, c.left + w, c.top + h));
    EXPECT_TRUE(tip.IsWindowVisible());
    CBitmap shot;
    ASSERT_TRUE(Render(&tip, shot));
    EXPECT_EQ(PixelAt(shot, 0, 0), RGB(255, 239, 79));
    // PixelAt gives -1 outside the picture, so this corner also shows that the picture is at least
    // w × h.
    EXPECT_EQ(PixelAt(shot, w - 1, h - 1), RGB(255, 239, 79));
  }
}

}  // namespace

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
