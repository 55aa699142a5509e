// The both-eye and the comparison CT screens: layout, panels and their details buttons, the
// children's pairing (turns, scale middle and step, RMS range, hidden details), the menus and
// "Return to default", on processed exams; renders at 1,600 × 1,000.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "exam/BasicImage.h"
#include "platform/ui/TestDriver.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/topography/CTDoubleSumWnd.h"
#include "screens/topography/CTScreenParts.h"
#include "screens/topography/CTSingleCmpWnd.h"
#include "tests/topography/TopographyFixture.h"

#include <memory>

namespace {

using namespace korvane::test;
using namespace korvane::ui::test;

// Each call the screens make to the range setter lands here in order, as target window and value.
// The pointers are not owned and only serve for comparison with children still on the screen;
// SetUp empties the list, and a test with several cases clears it between them.
std::vector<std::pair<CDispWnd*, int>> g_ranges;
void RecordRange(CDispWnd* w, int range) { g_ranges.emplace_back(w, range); }
// A window that is not the RMS stub fails the cast and is left alone, so the hook may be called
// for any child. The stub only keeps the flag, which the tests read back as compact.
void StubCompact(CDispWnd* w, int compact)
{
  if (auto* rms = dynamic_cast<CStubRmsWnd*>(w)) rms->compact = compact;
}

// Holds at most one screen of each kind, built on demand from the fixture's exams and records.
// Tests change ctRecords before a build to choose the maps, and read the same array afterwards to
// see what the screen wrote back.
class CTPairedTest : public TopographyTest {
protected:
  // The base goes first because it provides sphere and the records changed here. Eye 2 marks the
  // sphere as a left eye, which decides its row on the both-eye screen. The hooks stand before any
  // screen is built, and the two records give the columns different defaults, 31 and 32.
  void SetUp() override
  {
    TopographyTest::SetUp();
    sphere->m_header.eye = 2;
    g_RmsRangeSetter = &RecordRange;
    g_RmsCompactSetter = &StubCompact;
    g_ranges.clear();
    WritePairedDefault(ctRecords[0], 31);
    WritePairedDefault(ctRecords[1], 32);
  }
  // The screens are destroyed first: they were given the host, the patient, the exams and the
  // records, which belong to the base fixture, and the hooks are still set while they close.
  void TearDown() override
  {
    both.reset();
    cmp.reset();
    g_RmsRangeSetter = nullptr;
    g_RmsCompactSetter = nullptr;
    TopographyTest::TearDown();
  }
  // The old screen is reset first because the assignment alone would construct the new one before
  // destroying the old, leaving two at once. All rectangles expected in the tests follow from the
  // size 1600 by 1000 given here.
  void BuildBoth(CCTExam* first, CCTExam* second)
  {
    both.reset();
    OpenHost();
    both = std::make_unique<CCTDoubleSumWnd>(&host, CRect(0, 0, 1600, 1000), &patient, first, second, ctRecords);
  }
  void BuildCompare(CCTExam* a, CCTExam* b)
  {
    cmp.reset();
    OpenHost();
    cmp = std::make_unique<CCTSingleCmpWnd>(&host, CRect(0, 0, 1600, 1000), &patient, a, b, ctRecords);
  }
  // Gives null both for an empty cell and for a child of another class, so tests that go on to use
  // the result assert on it where either could happen.
  static CEyeWnd* Eye(CSumWnd& s, int i) { return dynamic_cast<CEyeWnd*>(s.m_pDispWnd[i]); }
  static CDispWnd* Disp(CSumWnd& s, int i) { return dynamic_cast<CDispWnd*>(s.m_pDispWnd[i]); }
  // Builds the context menu as for a click on cell active and returns its text. A fresh menu
  // replaces the last one so that entries do not add up over calls. m_Active stays changed
  // afterwards, so a command sent next acts on this cell.
  static std::string Menu(CSumWnd& s, int active)
  {
    s.m_Active = active;
    delete s.m_pMenu;
    s.m_pMenu = new CXPMenu;
    s.BuildContextMenu();
    return Utf8(s.m_pMenu->Dump());
  }
  // An empty cell gives the zero rectangle, so a missing child shows as a failed comparison and
  // not as a crash. Window rectangles come in screen coordinates and are turned into the summary's
  // own.
  static CRect ChildRect(CSumWnd& s, int i)
  {
    CRect r(0, 0, 0, 0);
    if (s.m_pDispWnd[i]) {
      s.m_pDispWnd[i]->GetWindowRect(&r);
      s.ScreenToClient(&r);
    }
    return r;
  }
  static CRect ButtonRect(CSumWnd& s, int slot)
  {
    CRect r;
    s.m_Buttons[slot].GetWindowRect(&r);
    s.ScreenToClient(&r);
    return r;
  }
  std::unique_ptr<CCTDoubleSumWnd> both;
  std::unique_ptr<CCTSingleCmpWnd> cmp;
};

// Compares the button's image with the resource pixel by pixel in red, green and blue. A resource
// that cannot be loaded counts as not shown, so only a true result proves anything about the
// picture. The size check comes first because the loops run over the wanted size and read both
// images.
bool ShowsPicture(const CBtn& b, int id)
{
  CBasicImage want;
  if (!want.LoadFromResource(id) || !want.HasPixels()) return false;
  const CBasicImage& got = b.m_Image;
  if (got.m_width != want.m_width || got.m_height != want.m_height) return false;
  for (int y = 0; y < want.m_height; ++y)
    for (int x = 0; x < want.m_width; ++x)
      if (got.GetR(x, y) != want.GetR(x, y) || got.GetG(x, y) != want.GetG(x, y) || got.GetB(x, y) != want.GetB(x, y))
        return false;
  return true;
}

TEST_F(CTPairedTest, BothEyesLayOutByEyeAndSwitchBothPanelsTogether)
{
  BuildBoth(sphere.get(), exam.get());  // the left eye given first
  ASSERT_EQ(both->odExam, exam.get());
  ASSERT_EQ(both->osExam, sphere.get());
  // Cells are 520 by 440 with gaps of 10, and the index runs down a column before moving right: 0
  // and 1 share the left column, 2 and 3 the middle one. Hence x starts at 10, 540 and 1070, y at
  // 100 and 550. Rectangles 4 and 5 are the panels.
  EXPECT_EQ(ChildRect(*both, 0), CRect(10, 100, 530, 540));
  EXPECT_EQ(ChildRect(*both, 1), CRect(10, 550, 530, 990));
  EXPECT_EQ(ChildRect(*both, 2), CRect(540, 100, 1060, 540));
  EXPECT_EQ(ChildRect(*both, 3), CRect(540, 550, 1060, 990));
  EXPECT_EQ(CRect(both->m_Rect[4]), CRect(1070, 100, 1590, 540));
  EXPECT_EQ(CRect(both->m_Rect[5]), CRect(1070, 550, 1590, 990));
  // The right eye's maps are the upper row's.
  EXPECT_EQ(Eye(*both, 0)->m_pCTExam, exam.get());
  EXPECT_EQ(Eye(*both, 1)->m_pCTExam, sphere.get());
  EXPECT_EQ(Eye(*both, 0)->m_TypeLines[0], CString(L"Axial Map"));
  EXPECT_EQ(Eye(*both, 2)->m_TypeLines[0], CString(L"Local ROC Map"));
  // The button is 20 by 20 and sits 5 px inside the panel's upper right corner: 1590 - 5 = 1585
  // and 100 + 5 = 105.
  EXPECT_EQ(ButtonRect(*both, 0), CRect(1565, 105, 1585, 125));
  EXPECT_EQ(ButtonRect(*both, 1), CRect(1565, 555, 1585, 575));
  // Shows that the button does not carry picture 388 from the start, so finding it after the click
  // means a real change.
  ASSERT_FALSE(ShowsPicture(both->m_Buttons[0], 388));
  for (int slot : {0, 1}) {
    EXPECT_EQ(both->m_Buttons[slot].m_Tip, CString(L"Hide Details"));
    EXPECT_TRUE(ShowsPicture(both->m_Buttons[slot], 391));
  }
  const auto detailed = LogTexts(both->m_MemDC, [&] { both->RepaintMemDC(); });
  EXPECT_NE(FirstText(detailed, "OD/OS CT Summary Display"), nullptr);
  SaveRender(both.get(), "ct_both_eyes_detailed");

  // Only the lower panel's button is clicked, yet both buttons must change, since one flag,
  // hideDetails2 of record 0, stands for both panels.
  Click(&both->m_Buttons[1], CPoint(10, 10));
  RunUntilIdle();
  EXPECT_EQ(ctRecords[0].hideDetails2, 1);
  for (int slot : {0, 1}) {
    EXPECT_EQ(both->m_Buttons[slot].m_Tip, CString(L"Show Details"));
    EXPECT_TRUE(ShowsPicture(both->m_Buttons[slot], 388));
  }
  const auto compact = LogTexts(both->m_MemDC, [&] { both->RepaintMemDC(); });
  EXPECT_LT(compact.size(), detailed.size());
  SaveRender(both.get(), "ct_both_eyes_compact");
  both->SendMessage(WM_COMMAND, ID_CT_PANEL_DETAILS2, 0);
  EXPECT_EQ(ctRecords[0].hideDetails2, 0);
  EXPECT_EQ(both->m_Buttons[0].m_Tip, CString(L"Hide Details"));
}

TEST_F(CTPairedTest, BothEyesWithOneExamKeepTheOtherRowEmpty)
{
  BuildBoth(nullptr, sphere.get());
  EXPECT_EQ(both->odExam, nullptr);
  EXPECT_EQ(both->m_pDispWnd[0], nullptr);
  EXPECT_EQ(both->m_pDispWnd[2], nullptr);
  ASSERT_NE(Eye(*both, 1), nullptr);
  EXPECT_FALSE(both->m_Buttons[0].GetSafeHwnd());
  EXPECT_TRUE(both->m_Buttons[1].GetSafeHwnd());
  // With one exam the zone limit is that exam's own radius; with none, as at the end of this test,
  // it is 5000.
  EXPECT_EQ(g_MaxZoneRadius, sphere->m_cornealWavefront.m_r);
  // A value from a child without partner goes nowhere.
  CEyeWnd* lower = Eye(*both, 1);
  const double middle = lower->m_Middle;
  Click(lower->m_MiddleUpButton, CPoint(5, 5));
  RunUntilIdle();
  EXPECT_NE(lower->m_Middle, middle);
  EXPECT_EQ(both->m_pDispWnd[0], nullptr);
  BuildBoth(nullptr, nullptr);
  EXPECT_EQ(g_MaxZoneRadius, 5000.0);
}

TEST_F(CTPairedTest, BothEyesZoneIsTheSmallerExamRadius)
{
  // The zone of 4000 fits the first exam (4500) but not the second (3900). All four surfaces must
  // come down to 3900, and the button for a larger zone is off even for the eye that has data
  // further out.
  exam->m_cornealWavefront.m_r = 4500;
  sphere->m_cornealWavefront.m_r = 3900;
  for (int c : {0, 1}) {
    ctRecords[c].type = 35;
    ctRecords[c].zoneRadius = 4000;
  }
  BuildBoth(exam.get(), sphere.get());
  EXPECT_EQ(g_MaxZoneRadius, 3900.0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(both->m_Surfaces[i].m_r, 3900.0);
    ASSERT_NE(Disp(*both, i), nullptr);
    ASSERT_NE(Disp(*both, i)->m_ZoneLargerButton, nullptr);
    EXPECT_EQ(Disp(*both, i)->m_ZoneLargerButton->m_Enabled, 0);
  }
}

TEST_F(CTPairedTest, BothEyesPairTheCellsOfAColumnOnly)
{
  ctRecords[0].view3d = 1;
  BuildBoth(exam.get(), sphere.get());
  // The upper 3-D map turned by the pointer: the lower one follows, the other column stays.
  Drag(Disp(*both, 0), CPoint(100, 100));
  Drag(Disp(*both, 0), CPoint(160, 80));
  RunUntilIdle();
  // Without this check the comparisons below would also hold for two views that never turned, both
  // at 0.
  ASSERT_NE(Disp(*both, 0)->m_RotZ, 0);
  EXPECT_EQ(Disp(*both, 1)->m_RotZ, Disp(*both, 0)->m_RotZ);
  EXPECT_EQ(Disp(*both, 1)->m_RotX, Disp(*both, 0)->m_RotX);
  EXPECT_EQ(Disp(*both, 3)->m_RotZ, 0);
  // The middle and step buttons of the lower right map reach the upper right one.
  CEyeWnd* upper = Eye(*both, 2);
  CEyeWnd* lower = Eye(*both, 3);
  // Kept before the clicks to show that the other column's scale does not move with them.
  const double firstColumn = Eye(*both, 1)->m_Middle;
  Click(lower->m_MiddleUpButton, CPoint(5, 5));
  Click(lower->m_StepUpButton, CPoint(5, 5));
  RunUntilIdle();
  EXPECT_EQ(upper->m_Middle, lower->m_Middle);
  EXPECT_EQ(upper->m_Step, lower->m_Step);
  EXPECT_EQ(Eye(*both, 1)->m_Middle, firstColumn);
  // The RMS range goes as it comes, to the partner only; a sender that is no child changes nothing.
  both->SendMessage(WM_ZOOM_CHANGED, (WPARAM)both->m_pDispWnd[3], 4);
  both->SendMessage(WM_ZOOM_CHANGED, (WPARAM)&host, 5);
  ASSERT_EQ(g_ranges.size(), 1u);
  EXPECT_EQ(g_ranges[0].first, Disp(*both, 2));
  EXPECT_EQ(g_ranges[0].second, 4);
}

TEST_F(CTPairedTest, BothEyesHideTheDetailsOfTheColumnsRmsTables)
{
  for (int c : {0, 1}) {
    ctRecords[c].type = 36;
    ctRecords[c].splitView = 1;
    ctRecords[c].rmsMode = 0;
  }
  BuildBoth(exam.get(), sphere.get());
  // The toggle comes from the lower cell of the left column. It must change record 0 alone and
  // reach cells 0 and 1, while cells 2 and 3, built from record 1, keep their details.
  both->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)both->m_pDispWnd[1], 0);
  EXPECT_EQ(ctRecords[0].rmsMode, 1);
  EXPECT_EQ(ctRecords[1].rmsMode, 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* rms = dynamic_cast<CStubRmsWnd*>(both->m_pDispWnd[i]);
    ASSERT_NE(rms, nullptr);
    ASSERT_NE(rms->m_DetailsButton, nullptr);
    EXPECT_EQ(rms->compact, i < 2 ? 1 : 0);
    EXPECT_EQ(rms->m_DetailsButton->m_Tip, CString(i < 2 ? L"Show Details" : L"Hide Details"));
  }
  EXPECT_TRUE(ShowsPicture(*Disp(*both, 0)->m_DetailsButton, 388));
}

TEST_F(CTPairedTest, BothEyesMenuAndReturnToDefault)
{
  BuildBoth(exam.get(), sphere.get());
  std::string menu = Menu(*both, 0);
  for (UINT id : {5070u, 5071u, 5072u, 5073u, 5074u, 5075u, 5076u, 5059u, 5099u, 5134u, 5135u})
    EXPECT_NE(SummaryTest::Line(menu, id), "") << id;
  for (UINT id : {5081u, 307u, 5100u, 351u}) EXPECT_EQ(SummaryTest::Line(menu, id), "") << id;
  ctRecords[1].type = 34;
  ctRecords[1].refSurface = 0;
  // The active cell picks the column to rebuild: cell 2 belongs to record 1, so both cells 2 and 3
  // take the changed type.
  both->m_Active = 2;
  both->CreateChildDisplay();
  menu = Menu(*both, 3);
  EXPECT_EQ(SummaryTest::Line(menu, 5440), "");
  EXPECT_NE(SummaryTest::Line(menu, 5442), "");
  const std::vector<UINT> marked = SummaryTest::Marked(menu);
  EXPECT_NE(std::find(marked.begin(), marked.end(), 5442u), marked.end());
  ASSERT_NE(SummaryTest::Line(menu, 351), "");
  ctRecords[1].showNumbers = 1;
  // Cell 3 is still active from the last Menu call, so record 1 is the one reset. The whole record
  // goes back, not just its type: showNumbers, set just before, must be 0 again, and both cells of
  // the column are rebuilt.
  both->SendMessage(WM_COMMAND, ID_CT_RETURN_TO_DEFAULT, 0);
  EXPECT_EQ(ctRecords[1].type, 32);
  EXPECT_EQ(ctRecords[1].unitsMm, 0);
  EXPECT_EQ(ctRecords[1].showEyeImage, 1);
  EXPECT_EQ(ctRecords[1].showNumbers, 0);
  EXPECT_EQ(Eye(*both, 2)->m_TypeLines[0], CString(L"Local ROC Map"));
  EXPECT_EQ(Eye(*both, 3)->m_Units, CString(L"D"));
  EXPECT_EQ(SummaryTest::Line(Menu(*both, 2), 351), "");
  // The left column's default is the axial map: a local ROC map there offers the way back.
  ctRecords[0].type = 32;
  // The record was changed without rebuilding the children, so the entry depends on the record as
  // it stands when the menu is built.
  EXPECT_NE(SummaryTest::Line(Menu(*both, 1), 351), "");
}

TEST_F(CTPairedTest, ComparisonOfAnExamWithItself)
{
  BuildCompare(exam.get(), exam.get());
  EXPECT_EQ(ChildRect(*cmp, 0), CRect(10, 100, 530, 540));
  EXPECT_EQ(ChildRect(*cmp, 1), CRect(540, 100, 1060, 540));
  EXPECT_EQ(ChildRect(*cmp, 2), CRect(1070, 100, 1590, 540));
  EXPECT_EQ(CRect(cmp->m_Rect[4]), CRect(10, 550, 530, 990));
  EXPECT_EQ(CRect(cmp->m_Rect[5]), CRect(540, 550, 1060, 990));
  EXPECT_EQ(ButtonRect(*cmp, 0), CRect(505, 555, 525, 575));
  EXPECT_EQ(ButtonRect(*cmp, 1), CRect(1035, 555, 1055, 575));
  EXPECT_EQ(cmp->m_pDispWnd[3], nullptr);
  CEyeWnd* diff = Eye(*cmp, 2);
  ASSERT_NE(diff, nullptr);
  // 1e9 marks a point without data and is skipped. The count keeps the test from passing on a map
  // that is undefined throughout. Exact zero is expected because the same exam supplies both
  // sides.
  int defined = 0;
  for (int i = -diff->m_Map.m_n; i <= diff->m_Map.m_n; ++i)
    for (int j = -diff->m_Map.m_n; j <= diff->m_Map.m_n; ++j) {
      const double v = diff->m_Map.Get(i, j);
      if (v == 1e9) continue;
      ++defined;
      ASSERT_EQ(v, 0.0);
    }
  EXPECT_GT(defined, 1000);
  EXPECT_EQ(diff->m_Middle, 0.0);
  EXPECT_EQ(diff->m_Step, Eye(*cmp, 0)->m_Step);
  const auto log = LogTexts(cmp->m_MemDC, [&] { cmp->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "CT Comparison Display"), nullptr);
  SaveRender(cmp.get(), "ct_comparison_detailed");
  Click(&cmp->m_Buttons[0], CPoint(10, 10));
  RunUntilIdle();
  EXPECT_EQ(ctRecords[0].hideDetails2, 1);
  EXPECT_EQ(cmp->m_Buttons[1].m_Tip, CString(L"Show Details"));
  SaveRender(cmp.get(), "ct_comparison_compact");
}

TEST_F(CTPairedTest, ComparisonPassesScalesBetweenTheExamsAndTurnsAllThree)
{
  BuildCompare(exam.get(), sphere.get());
  CEyeWnd* a = Eye(*cmp, 0);
  CEyeWnd* b = Eye(*cmp, 1);
  CEyeWnd* d = Eye(*cmp, 2);
  ASSERT_TRUE(a && b && d);
  Click(a->m_MiddleUpButton, CPoint(5, 5));
  RunUntilIdle();
  EXPECT_EQ(b->m_Middle, a->m_Middle);
  EXPECT_EQ(d->m_Middle, 0.0);
  // On the difference only the difference changes.
  const double aMiddle = a->m_Middle, aStep = a->m_Step;
  Click(d->m_MiddleUpButton, CPoint(5, 5));
  Click(d->m_StepUpButton, CPoint(5, 5));
  RunUntilIdle();
  EXPECT_NE(d->m_Middle, 0.0);
  EXPECT_EQ(a->m_Middle, aMiddle);
  EXPECT_EQ(b->m_Middle, aMiddle);
  EXPECT_EQ(a->m_Step, aStep);
  EXPECT_EQ(b->m_Step, aStep);
  // An unset middle is not passed on.
  b->m_Middle = 1e9;
  cmp->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)b, 0);
  EXPECT_EQ(a->m_Middle, aMiddle);
  // A turn on any of the three reaches the other two.
  a->m_Is3D = b->m_Is3D = d->m_Is3D = 1;
  d->m_RotZ = 40;
  d->m_RotX = 15;
  cmp->SendMessage(WM_VIEW_ROTATED, (WPARAM)d, 0);
  for (CEyeWnd* w : {a, b}) {
    EXPECT_EQ(w->m_RotZ, 40);
    EXPECT_EQ(w->m_RotX, 15);
  }
  // The range: between A and B, never from the difference, never the unset value.
  struct Case {
    int from;
    LPARAM range;
    // A null target means that no call to the setter is expected. The last case sends 1000000000,
    // the unset 1e9 as a whole number, from A, which would otherwise pass its range to B.
    CDispWnd* to;
  } cases[] = {{0, 3, b}, {1, 2, a}, {2, 5, nullptr}, {0, 1000000000, nullptr}};
  for (const Case& c : cases) {
    g_ranges.clear();
    cmp->SendMessage(WM_ZOOM_CHANGED, (WPARAM)cmp->m_pDispWnd[c.from], c.range);
    if (!c.to) {
      EXPECT_TRUE(g_ranges.empty()) << c.from;
      continue;
    }
    ASSERT_EQ(g_ranges.size(), 1u) << c.from;
    EXPECT_EQ(g_ranges[0].first, c.to);
    EXPECT_EQ(g_ranges[0].second, (int)c.range);
  }
}

TEST_F(CTPairedTest, ComparisonHidesAllThreeRmsDetailsAndReturnsToDefault)
{
  ctRecords[0].type = 36;
  ctRecords[0].splitView = 1;
  ctRecords[0].rmsMode = 0;
  BuildCompare(exam.get(), exam.get());
  // The order matters: rmsMode starts at 0, the difference's toggle takes it to 1 and A's toggle
  // takes it back to 0. Either sender must reach all three tables.
  for (int sender : {2, 0}) {
    cmp->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)cmp->m_pDispWnd[sender], 0);
    const int hidden = sender == 2 ? 1 : 0;
    EXPECT_EQ(ctRecords[0].rmsMode, hidden);
    for (int i = 0; i < 3; ++i) {
      auto* rms = dynamic_cast<CStubRmsWnd*>(cmp->m_pDispWnd[i]);
      ASSERT_NE(rms, nullptr);
      EXPECT_EQ(rms->compact, hidden) << i;
      EXPECT_EQ(rms->m_DetailsButton->m_Tip, CString(hidden ? L"Show Details" : L"Hide Details"));
    }
  }
  const std::string menu = Menu(*cmp, 1);
  EXPECT_NE(SummaryTest::Line(menu, 5450), "");
  EXPECT_NE(SummaryTest::Line(menu, 5431), "");
  // Type 36 differs from the default 31, so the entry is offered here; after the reset it must be
  // gone again.
  ASSERT_NE(SummaryTest::Line(menu, 351), "");
  cmp->SendMessage(WM_COMMAND, ID_CT_RETURN_TO_DEFAULT, 0);
  EXPECT_EQ(ctRecords[0].type, 31);
  EXPECT_TRUE(cmp->IsRecordAtDefault());
  ASSERT_NE(Eye(*cmp, 2), nullptr);
  EXPECT_EQ(Eye(*cmp, 2)->m_TypeLines[0], CString(L"Axial Map"));
  EXPECT_EQ(SummaryTest::Line(Menu(*cmp, 0), 351), "");
}

}  // namespace
