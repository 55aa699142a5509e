// The WF and CT summary screen on a fitted wavefront exam and a processed topography exam.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using WFCTSumWndTest = CombinedTest;

// Redraws the screen into its memory picture while the text output is being recorded, and returns
// each text with its place and colour. Entries found with FirstText are pointers, so the list has
// to be kept for as long as they are read.
std::vector<DCTextEntry> Picture(CWFCTSumWnd* s)
{
  return LogTexts(s->m_MemDC, [&] { s->RepaintMemDC(); });
}

TEST_F(WFCTSumWndTest, ThreeGroupsOnOneFunctionAtTheCommonRadius)
{
  // A corneal wavefront of 2.8 mm radius under a 3 mm scan: everything at 2,800 µm.
  ct->m_cornealWavefront.RescaleToRadius(2800);
  pair[0].type = 31;  // not an internal type: the three maps
  Open(0);
  EXPECT_EQ(pair[0].type, 40);
  EXPECT_EQ(pair[1].type, 35);
  EXPECT_EQ(pair[2].type, 10);
  // The record keeps 3000 although the screen works at 2800, the smaller of the two exam radii.
  // The displays therefore read 5.60 mm, twice 2800 µm.
  EXPECT_EQ(pair[0].zoneRadius, 3000);
  EXPECT_DOUBLE_EQ(sum->m_Pair.radius, 2800);
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, 2800);
  const char* titles[3] = {"INTERNAL - Wavefront Map", "CORNEA - Wavefront Map", "TOTAL EYE - Wavefront Map"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[0]), titles[i]);
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "5.60 mm") << i;
  }
  // One colour step, middle 0, for the three maps.
  auto* a = dynamic_cast<CEyeWnd*>(Child(0));
  auto* b = dynamic_cast<CEyeWnd*>(Child(1));
  auto* c = dynamic_cast<CEyeWnd*>(Child(2));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->m_Middle, 0.0);
  EXPECT_EQ(b->m_Step, a->m_Step);
  EXPECT_EQ(c->m_Step, a->m_Step);
  // The shared step may not fall below the minimum of the record's map type.
  EXPECT_GE(a->m_Step, pair[0].GetMinStep());
  EXPECT_EQ(Utf8(Child(3)->m_TypeLines[0]), "Axial Map");

  // The cornea's PSF takes the internal and total displays to theirs, with its zone and mask.
  pair[1].zoneRadius = 2000;
  // Zone and mask are changed in record 1 alone before the command, so finding them in records 0
  // and 2 shows that the active record is the source.
  SetMask(pair[1].mask, 4);
  PairCommand(1, 5077);
  EXPECT_EQ(pair[0].type, 42);
  EXPECT_EQ(pair[1].type, 37);
  EXPECT_EQ(pair[2].type, 12);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pair[i].zoneRadius, 2000) << i;
    EXPECT_EQ(GetMaskType(pair[i].mask), 4) << i;
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "4.00 mm") << i;
  }
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[0]), "INTERNAL - Point Spread Function");
}

TEST_F(WFCTSumWndTest, LayoutFramesAndPanelsAtFifteenHundredByNineHundred)
{
  Open(0);
  // The same arithmetic as the layout: margins of 9, three columns and two rows under a header.
  // Here w = (1500 - 36) / 3 = 488, c = 81 + 9 = 90 and b = (900 - 90 - 18) / 2 = 396, so
  // rectangle 4 is 1003, 90, 1491, 486.
  const double W = 1500, H = 900, m = 9, w = (W - 4 * m) / 3, c = 0.09 * H + m, b = (H - c - 2 * m) / 2;
  EXPECT_EQ(sum->m_Rect[4], CRect(RoundToInt(3 * m + 2 * w), RoundToInt(c), RoundToInt(3 * m + 3 * w), RoundToInt(c + b)));
  sum->RepaintMemDC();
  // One pixel below the second row: 90 + 792 + 9 + 1 = 892. The frame begins at 9 + 0.38 * 488,
  // rounded to 194, so x = 195 is white and x = 191 is still background.
  const int y = RoundToInt(c + 2 * b + m) + 1;
  const int start = RoundToInt(m + 0.38 * w);
  EXPECT_EQ(sum->m_MemDC.GetPixel(start + 1, y), RGB(255, 255, 255));
  EXPECT_EQ(sum->m_MemDC.GetPixel(RoundToInt(3 * m + 3 * w), y), RGB(255, 255, 255));
  EXPECT_EQ(sum->m_MemDC.GetPixel(start - 3, y), RGB(0, 0, 0));
  // The WF frame's left strip beside rectangle 2, none beside rectangle 0.
  EXPECT_EQ(sum->m_MemDC.GetPixel(RoundToInt(2 * m + w) - 1, RoundToInt(c + b / 2)), RGB(255, 255, 255));
  EXPECT_EQ(sum->m_MemDC.GetPixel(RoundToInt(m) - 1, RoundToInt(c + b / 2)), RGB(0, 0, 0));

  // Panel details: the buttons sit at the panels' top right and flip record 0's flags.
  CRect r;
  sum->m_WFDetailsButton.GetWindowRect(&r);
  EXPECT_EQ(r.right, sum->m_Rect[4].right - 5);
  EXPECT_EQ(r.top, sum->m_Rect[4].top + 5);
  // The starting flags are read and not assumed, so the checks hold whichever way the panels open.
  const int wfHidden = pair[0].hideDetails, ctHidden = pair[0].hideDetails2;
  // The tip names what a click will do, not the present state: hidden details give "Show Details".
  EXPECT_EQ(Utf8(sum->m_WFDetailsButton.m_Tip), wfHidden ? "Show Details" : "Hide Details");
  sum->SendMessage(WM_COMMAND, CWFCTSumWnd::kToggleWFDetails, 0);
  EXPECT_EQ(pair[0].hideDetails, 1 - wfHidden);
  EXPECT_EQ(Utf8(sum->m_WFDetailsButton.m_Tip), wfHidden ? "Hide Details" : "Show Details");
  sum->SendMessage(WM_COMMAND, CWFCTSumWnd::kToggleCTDetails, 0);
  EXPECT_EQ(pair[0].hideDetails2, 1 - ctHidden);
  EXPECT_EQ(Utf8(sum->m_CTDetailsButton.m_Tip), ctHidden ? "Hide Details" : "Show Details");

  // In the large window: one display, no frames.
  PairCommand(2, 5100);
  int shown = 0;
  for (int i = 0; i < 6; ++i) shown += sum->m_pDispWnd[i] != nullptr;
  EXPECT_EQ(shown, 1);
  ASSERT_NE(Child(2), nullptr);
  sum->RepaintMemDC();
  // The same pixel that was white with the frames is black now.
  EXPECT_EQ(sum->m_MemDC.GetPixel(start + 1, y), RGB(0, 0, 0));
}

TEST_F(WFCTSumWndTest, ExamsLineOnlyForExamsTakenApart)
{
  Open(0);
  // Suited to a null check only: the recorded list ends with the call, and an entry found in it
  // goes too.
  auto apart = [&] { return FirstText(Picture(sum), "Exams not taken at the same time"); };
  EXPECT_EQ(apart(), nullptr);
  wf->m_header.linkedExamId = GUID{0x77, 0, 0, {0, 0, 0, 0, 0, 0, 0, 7}};
  const DCTextEntry* line = nullptr;
  // Kept in a variable because the colour and rectangle of the entry are read below.
  auto log = Picture(sum);
  line = FirstText(log, "Exams not taken at the same time");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->color, (COLORREF)0x00FFFF);
  // The line has to fit in the band between 6 and 9 percent of the height, here from 54 to 81.
  EXPECT_GE(line->rect.top, RoundToInt(0.06 * 900));
  EXPECT_LE(line->rect.bottom, RoundToInt(0.09 * 900));
  // The flat line appears only in the editions with topography and with the axes switch on.
  pair[0].showAstigAxes = 1;
  EXPECT_EQ(FirstText(Picture(sum), "Internal flat is"), nullptr);
  SetEdition(1);
  ASSERT_TRUE(g_HasTopography);
  log = Picture(sum);
  const DCTextEntry* flat = FirstText(log, "Internal flat is");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(Utf8(flat->text), Utf8(InternalFlatText(sum->m_Pair.axis[0], sum->m_Pair.axis[1])));
  // Looked up again, as log has been filled anew and the earlier pointer belonged to the old list.
  // The last check makes sure that the two texts do not overlap.
  line = FirstText(log, "Exams not taken at the same time");
  ASSERT_NE(line, nullptr);
  EXPECT_LE(line->rect.right, flat->rect.left);
}

// Each kind of screen has its own defaults, and entry 351 must vanish once they are restored. The
// test goes through kind 2, the topography display, kind 3 and kind 0 in that order.
TEST_F(WFCTSumWndTest, ReturnToDefaultByKind)
{
  Open(2);
  EXPECT_NE(Line(PairMenuOf(1), 351), "");
  PairCommand(1, 351);
  EXPECT_EQ(pair[0].type, 44);
  EXPECT_EQ(pair[1].type, 39);
  EXPECT_EQ(pair[2].type, 15);
  EXPECT_EQ(GetMaskType(pair[0].mask), 4);
  EXPECT_EQ(GetMaskType(pair[2].mask), 4);
  // The command was given on display 1, but the reset leaves display 0 active.
  EXPECT_EQ(sum->m_Active, 0);
  EXPECT_EQ(Line(PairMenuOf(0), 351), "");
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[0]), "INTERNAL - MTF");

  // The topography display's default changes record 3 only.
  pair[3].type = 34;
  // This puts the display in the large window, so record 3 is off its defaults in size as well as
  // in type; the reset has to restore both.
  PairCommand(3, 5100);
  EXPECT_NE(Line(PairMenuOf(3), 351), "");
  const int before = pair[0].type;
  PairCommand(3, 351);
  EXPECT_EQ(pair[3].type, 31);
  EXPECT_EQ(pair[3].normalSize, 1);
  EXPECT_EQ(pair[0].type, before);
  EXPECT_EQ(Line(PairMenuOf(3), 351), "");

  // Kind 3 never offers it, whatever the records hold.
  Open(3);
  // Values that would bring up the entry on another kind, to show that kind 3 holds it back.
  pair[0].type = 42;
  pair[0].view3d = 1;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Line(PairMenuOf(i), 351), "") << i;

  // Kind 0: the internal RMS term by term, without defocus, centred.
  Open(0);
  pair[0].splitView = 0;
  PairCommand(2, 351);
  EXPECT_EQ(pair[0].splitView, 1);
  EXPECT_EQ(pair[0].type, 41);
  EXPECT_EQ(pair[2].type, 16);
  EXPECT_EQ(GetMaskType(pair[0].mask), 9);
  EXPECT_EQ(Line(PairMenuOf(0), 351), "");
}

TEST_F(WFCTSumWndTest, ZoneAtTheLargestDisablesIncreaseOnAllThree)
{
  Open(0);
  // The limit is the smaller of the two exam radii, since both surfaces are needed for the
  // internal one.
  ASSERT_DOUBLE_EQ(g_MaxZoneRadius, std::min(wf->m_wavefront.m_r, ct->m_cornealWavefront.m_r));
  sum->m_Active = 0;
  // A zone equal to the limit already counts as the largest. Only record 0 is changed, and the
  // buttons of the other two displays must follow it after the rebuild.
  pair[0].zoneRadius = RoundToInt(g_MaxZoneRadius);
  sum->CreateChildDisplay();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Child(i)->m_ZoneLargerButton, nullptr) << i;
    EXPECT_EQ(Child(i)->m_ZoneLargerButton->m_Enabled, 0) << i;
  }
  pair[0].zoneRadius = 1500;
  sum->CreateChildDisplay();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Child(i)->m_ZoneLargerButton->m_Enabled, 1) << i;
}

TEST_F(WFCTSumWndTest, SiblingsFollowScaleStepsAndDetails)
{
  pair[0].type = 40;
  Open(0);
  auto* a = dynamic_cast<CEyeWnd*>(Child(1));
  ASSERT_NE(a, nullptr);
  // The step is set before the message goes out, because the screen takes the new value from the
  // sender named in wParam and hands it to the other two maps.
  a->m_Step = 0.7;
  sum->SendMessage(WM_SCALE_STEP_SET, (WPARAM)a, 0);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(0))->m_Step, 0.7);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(2))->m_Step, 0.7);
  // Unset values and strangers change nothing.
  a->m_Step = 1e9;
  sum->SendMessage(WM_SCALE_STEP_SET, (WPARAM)a, 0);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(0))->m_Step, 0.7);
  // Display 3 is the topography map and not one of the three linked ones, so its middle must not
  // reach them.
  sum->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)Child(3), 0);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(0))->m_Middle, 0.0);

  // The RMS details button of one sets all three.
  PairCommand(0, 5084);
  ASSERT_EQ(pair[2].type, 16);
  // The same start for the three records, so that the first toggle gives 1 everywhere and the
  // second, sent by another display, gives 0 again.
  pair[0].rmsMode = pair[1].rmsMode = pair[2].rmsMode = 0;
  sum->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)Child(2), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pair[i].rmsMode, 1) << i;
  sum->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)Child(1), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pair[i].rmsMode, 0) << i;
}

TEST_F(WFCTSumWndTest, OpacityDisplayGradesMeasuredSignalsOnly)
{
  // Unlike the type set in record 0 in the first test, this one survives opening the screen.
  pair[2].type = 5;
  Open(0);
  ASSERT_NE(Child(2), nullptr);
  EXPECT_EQ(Utf8(Child(2)->m_TypeLines[0]), "TOTAL EYE - Opacity Map");
  // rfind with position 0 is a test for the beginning of the text, so the number after the label
  // may be anything.
  EXPECT_EQ(Utf8(Child(2)->m_TypeLines[1]).rfind("Index = ", 0), 0u);
  EXPECT_EQ(Utf8(Child(2)->m_TypeLines[2]).rfind("Grade = ", 0), 0u);
  // The others still follow one another; the opacity record stays.
  PairCommand(0, 5085);
  EXPECT_EQ(pair[1].type, 37);
  EXPECT_EQ(pair[2].type, 5);

  // The screen is opened again so that the display is built from the exam without stored signals;
  // the index line then gives way to the notice.
  wf->m_signalStorage = 0;
  Open(0);
  EXPECT_EQ(Utf8(Child(2)->m_TypeLines[1]), "Grade is unavailable");
  EXPECT_EQ(Utf8(Child(2)->m_TypeLines[2]), "");
}

TEST_F(WFCTSumWndTest, AverageKLinesOnlyOnKindZero)
{
  pair[3].type = 31;
  // The flag is cleared before the screen opens, since the lines are made along with the display.
  // The index is the circle's diameter in millimetres.
  ct->m_ringPowerValid[2] = 0;  // no average power on the 2 mm circle: no line for it
  Open(0);
  std::vector<std::string> lines;
  for (const CString& s : Child(3)->m_BottomLeft)
    if (!s.IsEmpty()) lines.push_back(Utf8(s));
  EXPECT_EQ(Utf8(Child(3)->m_TypeLines[1]), "Avg K");
  // The expected lines come from the exam's own values, leaving out 2 mm. Comparing whole lists
  // catches a surplus line as well as a missing one.
  std::vector<std::string> expected;
  for (int d : {0, 1, 3})
    if (ct->m_ringPowerValid[d]) {
      CString s;
      s.Format(L"%.2f D @ D = %i mm", ct->m_ringPower[d], d);
      expected.push_back(Utf8(s));
    }
  // Without this, an exam with no valid circle would let two empty lists pass as equal.
  EXPECT_GT(expected.size(), 0u);
  EXPECT_EQ(lines, expected);
  // Clear of the scale buttons in the lower rows.
  for (int i = 4; i < 11; ++i) EXPECT_TRUE(Child(3)->m_BottomLeft[i].IsEmpty()) << i;
  Open(1);
  EXPECT_EQ(Utf8(Child(3)->m_TypeLines[1]), "");
  for (const CString& s : Child(3)->m_BottomLeft) EXPECT_TRUE(s.IsEmpty()) << Utf8(s);
}

// Saves pictures and has no checks of its own. The linked exam id, the edition and the axes switch
// are set so that the optional header lines appear in them.
TEST_F(WFCTSumWndTest, RendersAtFullHd)
{
  // The pretended screen is set before opening, and its work area is large enough for the 1920 by
  // 1080 window.
  korvane::ui::test::PretendScreen(1920, 1200, CRect(0, 0, 1920, 1160));
  wf->m_header.linkedExamId = GUID{0x77, 0, 0, {0, 0, 0, 0, 0, 0, 0, 7}};
  SetEdition(1);
  pair[0].showAstigAxes = 1;
  Open(0, 1920, 1080);
  SaveRender(sum, "wfct-summary-maps");
  PairCommand(0, 5087);
  SaveRender(sum, "wfct-summary-mtf");
  // Both panels are toggled before the change to the RMS displays, so the last picture shows the
  // other panel state than the first two.
  sum->SendMessage(WM_COMMAND, CWFCTSumWnd::kToggleWFDetails, 0);
  sum->SendMessage(WM_COMMAND, CWFCTSumWnd::kToggleCTDetails, 0);
  PairCommand(0, 5084);
  SaveRender(sum, "wfct-summary-rms-compact");
}

}  // namespace
}  // namespace korvane::test
