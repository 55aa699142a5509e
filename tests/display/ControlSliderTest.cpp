// Sliders, selectors and the custom colours dialog.
#include "display/CustomColorsDlg.h"
#include "display/HorSliderCtrl.h"
#include "display/NumDlg.h"
#include "display/Sel3Btn.h"
#include "display/SelBtn.h"
#include "display/VerSliderCtrl.h"
#include "display/VerSliderCtrl2.h"
#include "platform/base/CodePage.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/display/ControlFixture.h"

#include <cmath>
#include <cstring>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

// A slider of 12 intervals labelled 0.00 to 3.00 from left to right, while its position counts
// from the right: 7/12 puts the knob 5/12 along the track, at 5 × 0.25 = 1.25, as the title says.
class NearPointTest : public ControlTest {
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    ASSERT_TRUE(slider.Create(L"", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 150), &host, 0));
    CHorSliderScale s;
    s.m_Intervals = 12;
    s.m_Pos = 7.0 / 12;
    s.m_UnitFraction = 0.2;
    for (int i = 0; i <= 12; ++i) {
      s.m_TickKinds[i] = i % 4 == 0;
      s.m_BottomLabels[i].Format(L"%.2f", i * 0.25);
    }
    s.m_Title = L"NEAR POINT   1.25D";
    slider.SetScale(s);
  }
  // Ticks count from the left, so tick i stands for position 1 - i / 12.
  int TickX(int i) const { return RoundToIntLocal((slider.m_TrackRight - slider.m_TrackLeft) * i / 12.0 + slider.m_TrackLeft); }
  static int RoundToIntLocal(double v) { return (int)std::floor(v + 0.5); }
  // Releases are posted, so the queue runs first; the count is for the whole test.
  size_t Released()
  {
    test::RunUntilIdle();
    return host.Of(WM_SLIDER_RELEASED).size();
  }
  CHorSliderCtrl slider;
};

TEST_F(NearPointTest, KnobSitsAtItsPositionAndAClickOnATickSnapsToIt)
{
  CBitmap shot;
  ASSERT_TRUE(Render(&slider, shot));
  SaveRender(&slider, "near-point-slider");
  // 100: a third of the height up from the bottom.
  const int Y = 150 - 150 / 3;
  const int knob = slider.m_TrackLeft + RoundToIntLocal(5.0 / 12 * (slider.m_TrackRight - slider.m_TrackLeft));
  EXPECT_EQ(slider.m_KnobX, knob);
  EXPECT_EQ(PixelAt(shot, knob, Y - 1), RGB(255, 255, 0));
  EXPECT_NE(PixelAt(shot, knob + 10, Y - 1), RGB(255, 255, 0));
  // The fifth tick from the left is more than half an interval from the knob: no drag.
  CPoint tick(TickX(4), Y + 10);
  test::Click(&slider, tick);
  EXPECT_EQ(slider.m_Dragging, 0);
  // Tick 4 from the left is position 1 - 4/12 = 8/12, and its label 4 × 0.25 = 1.00 goes into the
  // title.
  EXPECT_NEAR(slider.m_Pos, 8.0 / 12, 1e-12);
  EXPECT_EQ(slider.m_Title, CString(L"NEAR POINT   1.00D"));
  EXPECT_EQ(Released(), 1u);
  EXPECT_TRUE(host.Of(WM_SLIDER_MOVING).empty());
}

TEST_F(NearPointTest, AReleaseOnePixelOffPostsNothing)
{
  CBitmap shot;
  ASSERT_TRUE(Render(&slider, shot));
  const int Y = 150 - 150 / 3;
  test::Press(&slider, CPoint(TickX(4), Y + 10));
  // The press was on the tick but the release is one column beside it, so the position stays and
  // nothing is posted.
  test::Release(&slider, CPoint(TickX(4) + 1, Y + 10));
  EXPECT_NEAR(slider.m_Pos, 7.0 / 12, 1e-12);
  EXPECT_EQ(Released(), 0u);
}

TEST_F(NearPointTest, IntervalCountsAreKeptInsideTheTables)
{
  CHorSliderScale s;
  // Zero, negative and too large. The tables are filled from 0 up to and including the interval
  // count, so 99 intervals use 100 entries. The half step must come from the corrected count,
  // which also keeps 0 out of the division.
  for (int n : {0, -5, 150}) {
    s.m_Intervals = n;
    slider.SetScale(s);
    EXPECT_GE(slider.m_Intervals, 1);
    EXPECT_LE(slider.m_Intervals, 99);
    EXPECT_DOUBLE_EQ(slider.m_HalfStep, 0.5 / slider.m_Intervals);
  }
}

TEST_F(ControlTest, VerticalSlidersKeepTheirLimits)
{
  CVerSliderCtrl2 scan;
  scan.m_Intervals = 7;
  scan.m_MinPos = 0.1;
  ASSERT_TRUE(scan.Create(L"", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 220), &host, 0));
  // The bottom end would be a position near 0; m_MinPos holds it at 0.1.
  test::Click(&scan, CPoint(10, 219));
  EXPECT_DOUBLE_EQ(scan.m_Pos, 0.1);
  test::Click(&scan, CPoint(10, 10));  // 20 pixels wide: the pointer is on the knob centre
  EXPECT_DOUBLE_EQ(scan.m_Pos, 1.0);
  EXPECT_EQ(scan.GetKnobY(), 10);
  SaveRender(&scan, "scan-slider");
  // No track: the position stays and nothing is posted.
  CVerSliderCtrl flat;
  flat.m_Pos = 0.4;
  ASSERT_TRUE(flat.Create(L"", L"", WS_CHILD | WS_VISIBLE, CRect(30, 0, 60, 30), &host, 0));
  // Whatever creation posted is delivered first and then cleared, so the list shows only the
  // click.
  test::RunUntilIdle();
  host.messages.clear();
  test::Click(&flat, CPoint(10, 15));
  EXPECT_DOUBLE_EQ(flat.m_Pos, 0.4);
  test::RunUntilIdle();
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ControlTest, SelectorsPickTheirSegmentsAndAlwaysPost)
{
  CSelBtn two;
  two.m_Value = 17;
  two.m_Captions[0] = L"OD";
  two.m_Captions[1] = L"OS";
  ASSERT_TRUE(two.Create(L"", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 121, 40), &host, 0));
  CBitmap shot;
  ASSERT_TRUE(Render(&two, shot));
  SaveRender(&two, "selector-two");
  // 121 / 2 is rounded up to 61, and x = 61 still belongs to the first half.
  EXPECT_EQ(two.m_HalfWidth, 61);
  test::Click(&two, CPoint(61, 20));
  EXPECT_EQ(two.m_Selected, 0);
  test::RunUntilIdle();
  ASSERT_EQ(host.Of(WM_SEGMENT_SELECTED).size(), 1u);
  // The control's m_Value comes back in lParam and its address in wParam, so a parent can tell
  // several selectors apart.
  EXPECT_EQ(host.Of(WM_SEGMENT_SELECTED)[0].lParam, 17);
  EXPECT_EQ(host.Of(WM_SEGMENT_SELECTED)[0].wParam, (WPARAM)&two);

  CSel3Btn three;
  three.m_Value = 5;
  three.m_Selected = 2;
  three.m_Captions[0] = L"Small";
  three.m_Captions[1] = L"Medium";
  three.m_Captions[2] = L"Large pupil size";
  three.m_Wrap[2] = 1;
  ASSERT_TRUE(three.Create(L"", L"", WS_CHILD | WS_VISIBLE, CRect(0, 50, 301, 110), &host, 0));
  ASSERT_TRUE(Render(&three, shot));
  SaveRender(&three, "selector-three");
  EXPECT_EQ(three.m_SegWidth, 100);
  host.messages.clear();
  // Called directly, since x = 301 is just past the last pixel. No segment is hit and the
  // selection stays, but the message is still posted, which makes two with the click below.
  three.OnLButtonUp(0, CPoint(301, 10));
  EXPECT_EQ(three.m_Selected, 2);
  test::Click(&three, CPoint(250, 10));
  // Segments count from 1 here, but from 0 in the two-part selector.
  EXPECT_EQ(three.m_Selected, 3);
  test::RunUntilIdle();
  EXPECT_EQ(host.Of(WM_SEGMENT_SELECTED).size(), 2u);
}

class ColorsTest : public ControlTest {
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // memset clears padding bytes too, as the whole structure is compared by memcmp later.
    std::memset(&scale, 0, sizeof scale);
    scale.count = 11;
    // All 21 entries are filled although count is 11, so a change above the count would be
    // noticed.
    for (int i = 0; i < 21; ++i) scale.colors[i] = RGB(i * 10, 0, 255 - i * 10);
    scale.middle = 1.5;
    saved = g_MainFolder;
    g_MainFolder = L"C:\\Halden";
  }
  void TearDown() override { g_MainFolder = saved; }
  // Runs "New..." with a typed number and returns the dialog's state.
  void New(const wchar_t* typed, int& rows, int& height, CColorScale& after)
  {
    test::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      // The number dialog is modal inside the colours dialog: its answer must be queued before
      // button 5531 is pressed, as that press returns only when it has closed.
      script.AnswerDialog([&](CDialog& num) {
        test::SetText(&num, 5535, typed);
        test::PressButton(&num, IDOK);
      });
      test::PressButton(&dlg, 5531);
      auto& colors = static_cast<CCustomColorsDlg&>(dlg);
      // Copied while the dialog is still open. It is then cancelled, so every call starts from the
      // same 11 colours.
      after = colors.m_Scale;
      rows = 0;
      for (int k = 0; k < 21; ++k) rows += colors.m_ColorButtons[k].IsWindowVisible() ? 1 : 0;
      CRect c;
      dlg.GetClientRect(&c);
      height = c.Height();
      SaveRender(&dlg, "custom-colors");
      test::PressButton(&dlg, IDCANCEL);
    });
    CCustomColorsDlg dlg(&scale);
    dlg.DoModal();
  }
  CColorScale scale;
  CString saved;
};

TEST_F(ColorsTest, NewCountTruncatesAndRejectsOutOfRange)
{
  int rows = 0, height = 0;
  CColorScale after{};
  New(L"12.9", rows, height, after);
  // 12.9 is cut to 12, not rounded to 13. The 12 entries in use turn white, those above keep their
  // colours.
  EXPECT_EQ(after.count, 12);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(height, 380);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(after.colors[k], RGB(255, 255, 255));
  EXPECT_EQ(after.colors[12], scale.colors[12]);
  // 10 and 22 lie just outside the range, 1e10 and -3e9 don't fit an int, and 1e400 overflows a
  // double. All must be refused before they become a count.
  for (const wchar_t* bad : {L"10", L"22", L"1e10", L"-3e9", L"1e400"}) {
    MessageBoxRecorder boxes;
    New(bad, rows, height, after);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << bad;
    EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Number of colors must be between 11 and 21"));
    EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));
    // A refused number leaves both the count and the colours as they were.
    EXPECT_EQ(after.count, 11) << bad;
    EXPECT_EQ(after.colors[0], scale.colors[0]);
  }
}

TEST_F(ColorsTest, CancelKeepsTheCallersBytesAndAPaletteLoadsBackEqual)
{
  CColorScale before = scale;
  test::UiScript script;
  std::string folder = MakeTempFolder("korvane-palette-");
  CString path(AnsiToWide(folder + "/mine.pal").c_str());
  CColorScale loaded{};
  script.AnswerDialog([&](CDialog& dlg) {
    auto& colors = static_cast<CCustomColorsDlg&>(dlg);
    script.AnswerColor(RGB(1, 2, 3));
    test::PressButton(&dlg, 5503);
    EXPECT_EQ(colors.m_Scale.colors[2], RGB(1, 2, 3));
    script.AnswerFile({path});
    test::PressButton(&dlg, 5533);
    // Colour and count are spoiled between saving and loading, so equal values afterwards can only
    // come from the file.
    colors.m_Scale.colors[2] = 0;
    colors.m_Scale.count = 15;
    script.AnswerFile({path});
    test::PressButton(&dlg, 5532);
    loaded = colors.m_Scale;
    test::PressButton(&dlg, IDCANCEL);
  });
  CCustomColorsDlg dlg(&scale);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The dialog worked on its own copy, so after Cancel the caller's structure is unchanged byte
  // for byte.
  EXPECT_EQ(std::memcmp(&before, &scale, sizeof scale), 0);
  EXPECT_EQ(loaded.count, 11);
  EXPECT_EQ(loaded.colors[2], RGB(1, 2, 3));
  for (int k = 0; k < 11; ++k) EXPECT_EQ(loaded.colors[k], k == 2 ? RGB(1, 2, 3) : scale.colors[k]);
  RemoveTree(folder);
}

}  // namespace
