// The lens analysis screens on the fitted wavefront exam and the processed topography exam of
// the combined fixture, and on pairs of known surfaces where the numbers must come out exactly.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/combined/WFCTOrlithPtWnd.h"
#include "screens/combined/WFCTOrlithWnd.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MTFWnd.h"
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"
#include "tests/exam/WFSynthetic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::test {
namespace {

// Fixture for both lens screens. It opens one of them at a time on the host window over the
// inherited wavefront and topography exams, then drives it through menu commands and direct writes
// to its result fields. The screens write their choices back into md and pt, so a test reads the
// outcome of a command from those arrays as well as from the child windows.
class OrlithTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    // Taken before the defaults are set, so that TearDown can put the global settings back as they
    // were.
    savedNew = std::make_unique<CNewSettings>(g_NewSettings);
    SetDefaultOrlithAndDofMaps();
    // The records are copied by value: what a screen changes in md or pt does not reach the global
    // settings.
    for (int i = 0; i < 4; ++i) md[i] = g_NewSettings.orlithAnalysisMaps[i];
    for (int i = 0; i < 5; ++i) pt[i] = g_NewSettings.orlithPatientMaps[i];
    // A 3 mm scan radius under a corneal wavefront of 4 mm.
    ct->m_cornealWavefront.RescaleToRadius(4000);
  }
  void TearDown() override
  {
    // The screens were given raw pointers to the exams, so they go before the base class tears the
    // fixture down.
    CloseAll();
    g_NewSettings = *savedNew;
    CombinedTest::TearDown();
  }
  // Creates the host window on the first call and only resizes it afterwards, so a test can open
  // several screens in turn. WS_VISIBLE matters: IsWindowVisible on a button inside is false while
  // a parent window is hidden.
  void Host(int width, int height)
  {
    if (!host.GetSafeHwnd())
      EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
    else
      host.MoveWindow(CRect(0, 0, width, height));
  }
  CWFCTOrlithWnd* OpenAnalysis(int width = 1500, int height = 900)
  {
    // Deletes an earlier screen first, so pointers to it or its children are dead after this call.
    CloseAll();
    Host(width, height);
    analysis = new CWFCTOrlithWnd(&host, CRect(0, 0, width, height), &patient, wf.get(), ct.get(), md, 6);
    return analysis;
  }
  CWFCTOrlithPtWnd* OpenPatient(int width = 1500, int height = 900)
  {
    CloseAll();
    Host(width, height);
    patientWnd = new CWFCTOrlithPtWnd(&host, CRect(0, 0, width, height), &patient, wf.get(), ct.get(), pt);
    return patientWnd;
  }
  void CloseAll()
  {
    // Deleting null does nothing and both pointers are cleared, so this can run before each
    // opening and again in TearDown.
    delete analysis;
    analysis = nullptr;
    delete patientWnd;
    patientWnd = nullptr;
  }
  // Returns the context menu of one display as text. The menu is built from the records as they
  // stand, so a test may edit a record and call this without rebuilding the screen. The display
  // stays active afterwards.
  static std::string MenuOf(CSumWnd* s, int index)
  {
    s->m_Active = index;
    // A fresh menu each time, so that entries of an earlier call do not mix with the new ones.
    delete s->m_pMenu;
    s->m_pMenu = new CXPMenu;
    s->BuildContextMenu();
    return Utf8(s->m_pMenu->Dump());
  }
  // Chooses a menu command for one display. SendMessage returns after the command has been
  // handled, so the results can be checked on the next line.
  static void Pick(CSumWnd* s, int index, UINT id)
  {
    s->m_Active = index;
    s->SendMessage(WM_COMMAND, id, 0);
  }
  // Null for an empty cell as well as for a window of another class, which is why callers check it
  // before use.
  static CDispWnd* ChildOf(CSumWnd* s, int i) { return dynamic_cast<CDispWnd*>(s->m_pDispWnd[i]); }
  // How many pixels of the colour lie in the rectangle of the screen's picture.
  static int CountColor(CSumWnd* s, const RECT& r, COLORREF c)
  {
    // The right and bottom edges are excluded. The pixels come from the memory picture, so
    // RepaintMemDC has to run first if a value has changed.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (s->m_MemDC.GetPixel(x, y) == c) ++n;
    return n;
  }

  std::unique_ptr<CNewSettings> savedNew;
  CMapSettings md[4]{};
  CMapSettings pt[5]{};
  CWFCTOrlithWnd* analysis = nullptr;
  CWFCTOrlithPtWnd* patientWnd = nullptr;
};

// The residual internal surface on a pair of known surfaces: one higher-order term each, the
// internal value being total minus cornea.
TEST_F(OrlithTest, ResidualKeepsTheSmallerTermAndOnlySphericalBeyondTwoTenths)
{
  // Terms 12 and 16 show the value of smaller size winning: internal 0.1 against total -0.05 gives
  // -0.05, and at equal size the internal value stays. Term 24 also loses 0.2 and never goes below
  // zero: 0.25 against 0.3 gives 0.05, while 0.15 and -0.3 both give 0.
  const struct {
    int term;
    double internal, total, expected;
  } cases[] = {
      {24, 0.15, 0.3, 0.0},    {24, 0.25, 0.3, 0.05},  {24, -0.3, 0.3, 0.0},
      {12, 0.1, -0.05, -0.05}, {12, 0.1, -0.1, 0.1},   {16, -0.2, 0.15, 0.15},
      // Beyond term 27 the internal value stays whatever the whole eye shows.
      {30, 0.2, 0.05, 0.2},
  };
  for (const auto& c : cases) {
    // At the 2.5 mm cap itself, so that no rescale mixes the terms.
    wf->m_wavefront = wftest::MakeSurface(2500, {{c.term, c.total}});
    // The cornea is set to total minus internal so that the subtraction gives the wanted internal
    // value back. In the first row the cornea gets 0.3 - 0.15 = 0.15, and 0.3 - 0.15 is 0.15
    // again.
    ct->m_cornealWavefront = wftest::MakeSurface(2500, {{c.term, c.total - c.internal}});
    OpenAnalysis();
    // A tolerance is needed because decimal fractions such as 0.3 - 0.25 are not exact in binary.
    EXPECT_NEAR(analysis->m_Orlith.residual.GetCoefficient(c.term), c.expected, 1e-9)
        << "term " << c.term << " internal " << c.internal << " total " << c.total;
    EXPECT_DOUBLE_EQ(analysis->m_Orlith.orlithRadius, 2500);
    // Terms 0 to 5 are compared exactly: they must be zero, not just small.
    for (int j = 0; j <= 5; ++j) EXPECT_EQ(analysis->m_Orlith.residual.m_c[j], 0.0) << j;
  }
}

// The index and the panel's RMS belong to the lens radius, not to the zone on display. They are
// noted before the zone change and compared exactly afterwards, so even a recalculation at the new
// zone would show.
TEST_F(OrlithTest, IndexAndPanelStayWhenTheZoneChanges)
{
  OpenAnalysis();
  const double index = analysis->m_Orlith.index;
  const double panel = analysis->m_Orlith.panelRms[1];
  // The value -1.0 is what letters without an index carry, so a real index has to lie strictly
  // above it.
  EXPECT_GT(index, -1.0);
  EXPECT_LE(index, 10.0);
  auto* mtf = dynamic_cast<CMTFWnd*>(ChildOf(analysis, 0));
  ASSERT_NE(mtf, nullptr);
  EXPECT_EQ(mtf->contrastLayout, 1);
  EXPECT_EQ(mtf->indexValue, index);
  EXPECT_GT(mtf->secondMtf.m_image.GetCount(), 0);

  Pick(analysis, 0, 5101);  // " 2.5 mm"
  // The menu names diameters in millimetres and the records hold radii in µm, so 2.5 mm becomes
  // 1250. Record 1 follows although the command went to display 0.
  EXPECT_EQ(md[0].zoneRadius, 1250);
  EXPECT_EQ(md[1].zoneRadius, 1250);
  EXPECT_DOUBLE_EQ(analysis->m_Orlith.display.radius, 1250);
  EXPECT_EQ(analysis->m_Orlith.index, index);
  EXPECT_EQ(analysis->m_Orlith.panelRms[1], panel);
  // Looked up again because a command can replace the child windows, which would leave the old
  // pointer dangling.
  mtf = dynamic_cast<CMTFWnd*>(ChildOf(analysis, 0));
  ASSERT_NE(mtf, nullptr);
  EXPECT_EQ(mtf->indexValue, index);
  const std::vector<DCTextEntry> log = LogTexts(analysis->m_MemDC, [&] { analysis->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, Utf8(FormatString(L"%.2f ", index))), nullptr);
}

TEST_F(OrlithTest, AnalysisScreenZonesLettersOpacityAndCornea)
{
  // The starting point for the cap: the wavefront reaches 3000 and the cornea 4000 after SetUp, so
  // the 2500 below can come from neither exam.
  ASSERT_DOUBLE_EQ(wf->m_wavefront.m_r, 3000);
  OpenAnalysis();
  EXPECT_EQ(analysis->GetTitle(), L"Orlith Analysis");
  EXPECT_EQ(analysis->m_LensIndex, 1);
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, 2500);
  EXPECT_DOUBLE_EQ(analysis->m_Orlith.orlithRadius, 2500);
  EXPECT_DOUBLE_EQ(analysis->m_Orlith.display.radius, 2500);
  // The cap limits what is shown and leaves the records alone: they still say 3000 while the
  // displays read 5.00 mm, twice 2500 µm.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(md[i].zoneRadius, 3000) << i;
  for (int i = 0; i < 2; ++i) {
    CDispWnd* c = ChildOf(analysis, i);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(Utf8(c->m_TypeLines[2]), "5.00 mm") << i;
    ASSERT_NE(c->m_ZoneLargerButton, nullptr) << i;
    EXPECT_EQ(c->m_ZoneLargerButton->m_Enabled, 0) << i;
    EXPECT_NE(c->m_ZoneSmallerButton->m_Enabled, 0) << i;
  }
  EXPECT_EQ(Utf8(ChildOf(analysis, 0)->m_TypeLines[0]), "INTERNAL - MTF");
  auto* letter = dynamic_cast<CLtrWnd*>(ChildOf(analysis, 1));
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(Utf8(letter->m_TypeLines[0]), "INTERNAL - Letter");
  EXPECT_EQ(Utf8(letter->m_TypeLines[3]), "Orlith Index");
  EXPECT_EQ(letter->indexValue, analysis->m_Orlith.index);
  auto* opacity = dynamic_cast<CEyeWnd*>(ChildOf(analysis, 2));
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(Utf8(opacity->m_TypeLines[0]), "TOTAL EYE - Opacity Map");
  EXPECT_EQ(Utf8(opacity->m_BottomRight[0]), "Grade = ");
  // One digit, a point and one digit, such as 1.5.
  EXPECT_EQ(opacity->m_BottomRight[1].GetLength(), 3);
  ASSERT_NE(ChildOf(analysis, 3), nullptr);
  EXPECT_EQ(Utf8(ChildOf(analysis, 3)->m_TypeLines[0]), "CORNEA  Axial Map");
  EXPECT_FALSE(analysis->m_WFDetailsButton.IsWindowVisible());
  EXPECT_TRUE(analysis->m_CTDetailsButton.IsWindowVisible());
  SaveRender(analysis, "orlith-analysis");

  // The smallest lens zone on the letter reaches the MTF; both lose "Decrease zone size".
  Pick(analysis, 1, 5101);
  EXPECT_EQ(md[0].zoneRadius, 1250);
  for (int i = 0; i < 2; ++i) {
    CDispWnd* c = ChildOf(analysis, i);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(Utf8(c->m_TypeLines[2]), "2.50 mm") << i;
    EXPECT_EQ(c->m_ZoneSmallerButton->m_Enabled, 0) << i;
    EXPECT_NE(c->m_ZoneLargerButton->m_Enabled, 0) << i;
  }

  // A letter record of another type is the internal letter again; a letter size the display
  // does not know becomes 40.
  md[1].type = MAP_ACUITY;
  md[1].letterSize = 33;
  // The rebuild is the step that corrects the two records, in place; nothing has looked at them
  // since they were edited.
  analysis->CreateChildDisplay();
  EXPECT_EQ(md[1].type, MAP_INTERNAL_ACUITY);
  EXPECT_EQ(md[1].letterSize, 40);
}

TEST_F(OrlithTest, OpacityGradeAndCornealWarningThresholds)
{
  // The grade depends on both arguments: means of 0.68 and 0.69 give 4.0 and 1.5 because the
  // second value goes from -0.13 to 0.03. Whole grades keep their decimal, as in 2.0.
  const struct {
    double mean, sd;
    const char* grade;
  } grades[] = {{0.69, 0.03, "1.5"}, {0.95, 0.2, "2.0"}, {0.68, -0.13, "4.0"}, {0.91, 0.0, "0.0"}};
  for (const auto& g : grades) EXPECT_EQ(Utf8(OrlithGradeText(g.mean, g.sd)), g.grade) << g.mean << " " << g.sd;

  OpenAnalysis();
  // Both limits include their own value. The warning starts at 0.28 in yellow and turns red at
  // 0.45, so 0.279 shows nothing and 0.449 is still yellow.
  const struct {
    double rms;
    bool shown;
    COLORREF color;
  } warnings[] = {{0.279, false, 0}, {0.28, true, RGB(255, 255, 0)}, {0.449, true, RGB(255, 255, 0)},
                  {0.45, true, RGB(255, 0, 0)}};
  for (const auto& w : warnings) {
    // The RMS is planted in the result and the children are rebuilt from it. This works because a
    // rebuild keeps the value instead of taking it from the cornea again.
    analysis->m_Orlith.displayRms[1] = w.rms;
    analysis->CreateChildDisplay();
    CDispWnd* letter = ChildOf(analysis, 1);
    ASSERT_NE(letter, nullptr);
    // Slot 10 must hold the text exactly when the warning is due. Its colour sits at the same
    // position in the colour array and is checked only when the text is there.
    EXPECT_EQ(letter->m_BottomLeft[10] == L"HIGH CORNEAL ABERRATIONS", w.shown) << w.rms;
    if (w.shown) {
      EXPECT_EQ(letter->m_BottomLeftColors[10], w.color) << w.rms;
    }
  }
  // The first rebuild's value stays: another zone does not take the cornea's RMS again.
  analysis->m_Orlith.displayRms[1] = 0.45;
  Pick(analysis, 0, 5102);
  EXPECT_EQ(analysis->m_Orlith.displayRms[1], 0.45);
}

TEST_F(OrlithTest, LensPanelIndexColourAndZoneText)
{
  OpenAnalysis();
  const RECT panel = analysis->m_Rect[4];
  // The panel is divided into 17 rows of whole pixels. The index is in the fifth row, from 4h to
  // 5h below an inset of 3 pixels, so colours used elsewhere in the panel are not counted.
  const int h = (panel.bottom - panel.top) / 17;
  const CRect indexRow(panel.left, RoundToInt(panel.top + 3 + 4.0 * h), panel.right, RoundToInt(panel.top + 3 + 5.0 * h + 1));
  // The colour runs from green at 10 through orange at 4.5 to red at 0. An index below zero keeps
  // the red of 0.
  const struct {
    double index;
    COLORREF color;
  } colors[] = {{10.0, RGB(17, 247, 100)}, {4.5, RGB(227, 137, 0)}, {0.0, RGB(250, 0, 0)}, {-0.7, RGB(250, 0, 0)}};
  for (const auto& c : colors) {
    analysis->m_Orlith.index = c.index;
    // Repainting is enough, since the panel reads the index while it is drawn. More than 20 pixels
    // are asked for so that a few stray ones do not pass.
    analysis->RepaintMemDC();
    EXPECT_GT(CountColor(analysis, indexRow, c.color), 20) << c.index;
  }
  SaveRender(analysis, "orlith-panel-index");

  // The text gives the diameter of the smaller of the wavefront radius and 2500 µm: 2400 prints
  // 4.80 mm, while 3000 prints 5.00 mm like 2500.
  const struct {
    double radius;
    const char* zone;
  } zones[] = {{2400, " @ D <= 4.80 mm"}, {2500, " @ D <= 5.00 mm"}, {3000, " @ D <= 5.00 mm"}};
  for (const auto& z : zones) {
    wf->m_wavefront.m_r = z.radius;
    const std::vector<DCTextEntry> log = LogTexts(analysis->m_MemDC, [&] { analysis->RepaintMemDC(); });
    EXPECT_NE(FirstText(log, z.zone), nullptr) << z.radius;
  }

  // A limbus that prints as 0.00 mm is no limbus, and stays so in the exam.
  wf->m_eyeImage.m_limbusFound = 1;
  wf->m_eyeImage.m_limbusMeanR = 2;
  // The repaint does more than draw here: it clears the limbus flag in the exam itself, which the
  // last line checks.
  const std::vector<DCTextEntry> log = LogTexts(analysis->m_MemDC, [&] { analysis->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "Limbus ---  /  "), nullptr);
  EXPECT_EQ(wf->m_eyeImage.m_limbusFound, 0);
}

TEST_F(OrlithTest, LargeOpacityHidesTheFramesAndReturnToDefault)
{
  OpenAnalysis();
  // A copy of the frame rectangle, so the same pixel is probed before and after the switch to the
  // large window.
  const RECT frameProbe = analysis->m_Frames[1];
  analysis->RepaintMemDC();
  EXPECT_EQ(analysis->m_MemDC.GetPixel(frameProbe.left, (frameProbe.top + frameProbe.bottom) / 2), RGB(255, 255, 255));
  // Entry 351, the return to default, is offered only while the display differs from its defaults,
  // so an empty line means nothing to reset.
  EXPECT_EQ(Line(MenuOf(analysis, 2), 351), "");
  Pick(analysis, 2, 5100);
  EXPECT_EQ(md[2].normalSize, 0);
  EXPECT_EQ(analysis->m_LargeWindow, 1);
  // In the large window the other cells hold no child at all, so code that walks the cells has to
  // expect null.
  for (int i : {0, 1, 3}) EXPECT_EQ(analysis->m_pDispWnd[i], nullptr) << i;
  ASSERT_NE(ChildOf(analysis, 2), nullptr);
  EXPECT_EQ(ChildOf(analysis, 2)->m_w, analysis->m_LargeRect.right - analysis->m_LargeRect.left);
  analysis->RepaintMemDC();
  EXPECT_NE(analysis->m_MemDC.GetPixel(frameProbe.left, (frameProbe.top + frameProbe.bottom) / 2), RGB(255, 255, 255));
  const std::string menu = MenuOf(analysis, 2);
  EXPECT_NE(Line(menu, 351), "");
  const std::vector<UINT> marked = Marked(menu);
  EXPECT_NE(std::find(marked.begin(), marked.end(), 5100u), marked.end());
  // The reset also undoes the large size, and that brings the other three displays back.
  Pick(analysis, 2, 351);
  EXPECT_EQ(md[2].normalSize, 1);
  EXPECT_EQ(analysis->m_LargeWindow, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NE(analysis->m_pDispWnd[i], nullptr) << i;

  // The MTF's defaults: the radial average is part of them.
  md[0].showRadialAverage = 0;
  EXPECT_NE(Line(MenuOf(analysis, 0), 351), "");
  Pick(analysis, 0, 351);
  EXPECT_EQ(md[0].showRadialAverage, 1);
  EXPECT_EQ(Line(MenuOf(analysis, 0), 351), "");
}

TEST_F(OrlithTest, PatientDisplayLettersShareMaskAndZone)
{
  OpenPatient();
  EXPECT_EQ(patientWnd->GetTitle(), L"Orlith Patient Display");
  const char* titles[3] = {"CORNEA - Letter", "INTERNAL - Letter", "TOTAL EYE - Letter"};
  const char* labels[3] = {"Cornea Index", "Orlith Index", "Total Eye Index"};
  for (int i = 0; i < 3; ++i) {
    auto* letter = dynamic_cast<CLtrWnd*>(ChildOf(patientWnd, i));
    ASSERT_NE(letter, nullptr) << i;
    EXPECT_EQ(Utf8(letter->m_TypeLines[0]), titles[i]);
    EXPECT_EQ(Utf8(letter->m_TypeLines[3]), labels[i]);
    // Only the middle letter has an index to show; the other two carry -1.0.
    EXPECT_EQ(letter->indexValue, i == 1 ? patientWnd->m_Orlith.index : -1.0) << i;
  }
  auto* cornea = dynamic_cast<CEyeWnd*>(ChildOf(patientWnd, 3));
  ASSERT_NE(cornea, nullptr);
  EXPECT_EQ(Utf8(cornea->m_TypeLines[0]), "CORNEA  Axial Map");
  auto* opacity = dynamic_cast<CEyeWnd*>(ChildOf(patientWnd, 4));
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(Utf8(opacity->m_TypeLines[0]), "TOTAL EYE - Opacity Map");
  EXPECT_FALSE(patientWnd->m_WFDetailsButton.IsWindowVisible());
  // The panel is the lens panel, in cell 5; no topography panel.
  const std::vector<DCTextEntry> log = LogTexts(patientWnd->m_MemDC, [&] { patientWnd->RepaintMemDC(); });
  const DCTextEntry* olx = FirstText(log, "  OLX");
  ASSERT_NE(olx, nullptr);
  // The panel text is located by its position: it must not start left of or above cell 5.
  EXPECT_GE(olx->rect.left, patientWnd->m_Rect[5].left);
  EXPECT_GE(olx->rect.top, patientWnd->m_Rect[5].top);
  SaveRender(patientWnd, "orlith-patient");

  // Coma chosen on the cornea letter reaches the other two letters.
  Pick(patientWnd, 0, 5118);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetMaskType(pt[i].mask), 5) << i;
  // A zone on the whole-eye letter goes to all three; at the limit no letter grows further.
  Pick(patientWnd, 2, 5104);  // " 5 mm"
  // 5 mm is a radius of 2500 µm, the largest zone allowed here, so the increase button must be off
  // on each letter.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pt[i].zoneRadius, 2500) << i;
    EXPECT_EQ(ChildOf(patientWnd, i)->m_ZoneLargerButton->m_Enabled, 0) << i;
  }

  // Written straight into the record, so the letter now differs from its defaults in size and
  // rotation, besides the coma mask left from above. The reset has to undo these three together.
  pt[0].letterSize = 40;
  pt[0].letterRotation = 90;
  EXPECT_NE(Line(MenuOf(patientWnd, 0), 351), "");
  Pick(patientWnd, 0, 351);
  EXPECT_EQ(pt[0].type, MAP_CORNEA_ACUITY);
  EXPECT_EQ(pt[0].letterType, 0);
  EXPECT_EQ(pt[0].letterSize, 70);
  EXPECT_EQ(pt[0].letterRotation, 0);
  EXPECT_EQ(GetMaskType(pt[0].mask), 4);
  EXPECT_EQ(Line(MenuOf(patientWnd, 0), 351), "");

  // The internal letter alone, large, and the panel still drawn.
  Pick(patientWnd, 1, 5100);
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(patientWnd->m_pDispWnd[i], nullptr) << i;
  ASSERT_NE(ChildOf(patientWnd, 1), nullptr);
  EXPECT_EQ(ChildOf(patientWnd, 1)->m_w, patientWnd->m_LargeRect.right - patientWnd->m_LargeRect.left);
  const std::vector<DCTextEntry> large = LogTexts(patientWnd->m_MemDC, [&] { patientWnd->RepaintMemDC(); });
  EXPECT_NE(FirstText(large, "  OLX"), nullptr);
}

}  // namespace
}  // namespace korvane::test
