// The wavefront comparison, depth-of-focus comparison and multi-exam screens reached in the
// running program as an operator reaches them: stored exams viewed from the exam page, then the
// screen's button with the exam picker answered.
#include "app/DisplayFactory.h"
#include "app/DisplayRunners.h"
#include "app/MainWndHooks.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "database/SelectExamDlg.h"
#include "exam/Refraction.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFDoubleSumWnd.h"
#include "screens/wavefront/WFMultiSumWnd.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"
#include "screens/wavefront/WFSingleCmpWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/exam/WFSynthetic.h"

#include <vector>

namespace apptest {
namespace {

// These tests drive the whole program through its main window. The fixture stores processed
// synthetic exams, selects their rows in the exam lists and runs the view command. A test then
// presses a button by command or with the pointer and inspects the screen that main->m_Display
// holds. Where a screen asks for a second exam through g_PickExam, g_answer must be set before the
// press, because the picker is answered while the press is still running. Every test closes with
// BackToTheList and then Exit, in that order, since each sends an Escape that counts on the page
// the step before has left.
GUID g_answer = GUID_NULL;
int g_picks = 0;

// Replaces the modal picker, which would otherwise wait for an operator. It ignores the window and
// the three numbers, and reports g_answer both as the chosen exam and as a list of one, so the two
// agree.
int AnswerPick(CMainWnd&, int, int, int, ExamPick& pick)
{
  ++g_picks;
  pick.chosen = g_answer;
  pick.count = 1;
  pick.list[0] = g_answer;
  return IDOK;
}

class WavefrontRoadTest : public AppTest {
protected:
  // The picker hook is a global, so a stub left in it would answer in later tests too. Being in
  // TearDown, the reset also happens when a failed ASSERT ends the test body early.
  void TearDown() override
  {
    g_PickExam = &RunExamPicker;
    AppTest::TearDown();
  }
  // A stored exam of a known eye the program can process again.
  GUID StoreExam(const CPatient& p, int eye, double radius, int series, double defocus = 0.0)
  {
    // The radius is in µm and the defocus is added to term 4: a test passing -0.5 gets 1.5 - 0.5 =
    // 1.0 there, so its two exams differ measurably.
    CWFExam wf;
    wftest::MakeExam(wf, wftest::MakeSurface(3000.0, {{4, 1.5 + defocus}, {5, 0.4}, {12, 0.15}}), radius);
    wf.m_header.examId = tables_test::NewGuid();
    wf.m_header.patientId = p.id;
    wf.m_header.eye = eye;
    wf.m_header.type = 1;
    // A later series gets a later hour, series 1 at 10 and series 2 at 11; exams of one series
    // share theirs.
    wf.m_header.hour = 9 + series;
    wf.m_header.seriesNumber = series;
    wf.m_header.physicianId = GUID_NULL;
    wf.m_header.clinicId = GUID_NULL;
    wf.m_header.version = 0x06210000;
    // Processing comes before saving so that the stored exam carries its results. These are EXPECT
    // checks because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(wf.Process(), 1);
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    return wf.m_header.examId;
  }
  // Finds an exam's row in one list, or -1. The item data of a row is an index into
  // theDatabase.m_examHeaders, so the row number itself must not be used to look up a header.
  int RowOf(int list, const GUID& id)
  {
    CXPListCtrl& l = main->m_ExamLists[list];
    for (int r = 0; r < l.GetItemCount(); ++r)
      if (theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id) return r;
    return -1;
  }
  // Only these exams selected, then "View Exams".
  void View(const std::vector<std::pair<int, GUID>>& exams)
  {
    // A selection left in any of the four lists would be viewed along with the wanted exams and
    // could open a different screen.
    for (int k = 0; k < 4; ++k)
      for (int r = 0; r < main->m_ExamLists[k].GetItemCount(); ++r) main->m_ExamLists[k].SetItemState(r, 0, LVIS_SELECTED);
    for (const auto& [list, id] : exams) {
      const int row = RowOf(list, id);
      // A failed ASSERT here leaves only View, not the calling test, which goes on to its own
      // check of the display.
      ASSERT_GE(row, 0);
      main->m_ExamLists[list].SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    RunMainWndCommandHook(*main, 1023);
    ui::RunUntilIdle();
    ASSERT_EQ(main->m_Page, 3);
  }
  // Sends the command a button would send, without needing the button to be visible. SendMessage
  // returns after the handler has run; the idle loop then finishes whatever was posted.
  void Press(UINT id)
  {
    main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    ui::RunUntilIdle();
  }
  // Once m_Display is null, a test's pointer to its screen must no longer be used, so pictures and
  // checks come before this call.
  void BackToTheList()
  {
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    EXPECT_EQ(main->m_Page, 1);
    EXPECT_EQ(main->m_Display, nullptr);
  }
  // Boxes recorded up to here are dropped so that the exit starts from an empty record.
  void Exit()
  {
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    boxes.Clear();
    ASSERT_TRUE(ExitWith(IDYES));
  }
};

TEST_F(WavefrontRoadTest, CompareTwoExamsOfOneEyeThenBack)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetDisplayFactory("CWFSingleCmpWnd"), nullptr);
  const CPatient p = StorePatient();
  // The scans reach 3000 and 2500 µm. Only the smaller zone is covered by both, so all three
  // panels must read 2 × 2500 µm = 5.00 mm.
  const GUID a = StoreExam(p, 1, 3000.0, 1), b = StoreExam(p, 1, 2500.0, 2, -0.5);
  OpenExamPageOf(p);
  View({{0, a}});
  g_answer = b;
  g_picks = 0;
  g_PickExam = &AnswerPick;
  Press(1048);  // "Compare"
  EXPECT_EQ(g_picks, 1);
  auto* cmp = dynamic_cast<CWFSingleCmpWnd*>(main->m_Display);
  ASSERT_NE(cmp, nullptr);
  EXPECT_TRUE(cmp->IsWindowVisible());
  EXPECT_EQ(cmp->m_pMapSettings, &g_Settings.maps[20]);
  ASSERT_NE(cmp->examA, nullptr);
  ASSERT_NE(cmp->examB, nullptr);
  EXPECT_EQ(cmp->examA->m_header.examId, a);
  EXPECT_EQ(cmp->examB->m_header.examId, b);
  for (int i = 0; i < 3; ++i) {
    auto* child = dynamic_cast<CDispWnd*>(cmp->m_pDispWnd[i]);
    ASSERT_NE(child, nullptr) << i;
    EXPECT_EQ(child->m_TypeLines[2], L"5.00 mm") << i;
  }
  // A middle set on the first exam's map reaches the second's, never the difference.
  auto* m0 = dynamic_cast<CEyeWnd*>(cmp->m_pDispWnd[0]);
  auto* m1 = dynamic_cast<CEyeWnd*>(cmp->m_pDispWnd[1]);
  auto* m2 = dynamic_cast<CEyeWnd*>(cmp->m_pDispWnd[2]);
  if (m0 && m1 && m2) {
    // The difference's middle is noted before the message so that the check holds whatever its
    // value is.
    const double diff = m2->m_Middle;
    m0->m_Middle = 1.25;
    // The sending window travels in WPARAM, and its new middle must already be set when the
    // message goes out.
    cmp->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)m0, 0);
    EXPECT_EQ(m1->m_Middle, 1.25);
    EXPECT_EQ(m2->m_Middle, diff);
  }
  // Read before the click, so the test expects a flip from either starting state. The flag is that
  // of the first record, though the button belongs to the second panel.
  const int compact = cmp->m_pMapSettings->hideDetails;
  cmp->m_Buttons[1].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  cmp->m_Buttons[1].SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  ui::RunUntilIdle();
  EXPECT_EQ(cmp->m_pMapSettings->hideDetails, compact ? 0 : 1) << "the details button of the second panel";
  SavePicture(main, "road-wf-compare.png");
  BackToTheList();
  Exit();
}

TEST_F(WavefrontRoadTest, DepthOfFocusComparisonKeepsItsSecondExam)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(g_HasTopography, 0);
  const CPatient p = StorePatient();
  const GUID a = StoreExam(p, 1, 3000.0, 1), b = StoreExam(p, 1, 2500.0, 2, -0.5);
  OpenExamPageOf(p);
  View({{0, a}});
  g_answer = b;
  g_picks = 0;
  g_PickExam = &AnswerPick;
  Press(1047);
  EXPECT_EQ(g_picks, 1);
  auto* dofc = dynamic_cast<CWFDOFCWnd*>(main->m_Display);
  ASSERT_NE(dofc, nullptr);
  ASSERT_NE(dofc->secondExam, nullptr);
  EXPECT_EQ(dofc->secondExam->m_header.examId, b);
  // The first exam would give 3000 here, so 2500 shows that this surface comes from the picked
  // one.
  EXPECT_EQ(dofc->m_Surfaces[3].m_r, 2500.0);
  ASSERT_NE(dofc->m_pDispWnd[0], nullptr);
  EXPECT_EQ(dynamic_cast<CDispWnd*>(dofc->m_pDispWnd[0])->m_Type, 62);
  EXPECT_EQ(dofc->m_pMapSettings->type, 62);
  SavePicture(main, "road-wf-dof-compare.png");
  BackToTheList();
  Exit();
}

TEST_F(WavefrontRoadTest, BothEyesViewedOpenTheVisualFunctionAnalysis)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  const GUID od = StoreExam(p, 1, 3000.0, 1), os = StoreExam(p, 2, 2500.0, 1, -0.3);
  OpenExamPageOf(p);
  View({{0, od}, {1, os}});
  auto* vfa = dynamic_cast<CWFDoubleSumWnd*>(main->m_Display);
  ASSERT_NE(vfa, nullptr);
  EXPECT_EQ(vfa->m_pMapSettings, &g_Settings.maps[21]);
  ASSERT_NE(vfa->rightExam, nullptr);
  ASSERT_NE(vfa->leftExam, nullptr);
  EXPECT_EQ(vfa->rightExam->m_header.examId, od);
  EXPECT_EQ(vfa->leftExam->m_header.examId, os);
  for (int i = 0; i < 6; ++i) EXPECT_NE(vfa->m_pDispWnd[i], nullptr) << i;
  // Twice the left exam's 2500 µm; the right exam's 3000 µm would read 6.00 mm.
  EXPECT_EQ(dynamic_cast<CDispWnd*>(vfa->m_pDispWnd[3])->m_TypeLines[2], L"5.00 mm");
  SavePicture(main, "road-wf-vfa.png");
  BackToTheList();
  Exit();
}

TEST_F(WavefrontRoadTest, SeriesOfOneEyeOpenTheMultiExamSummary)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  // Stored as series 2, 1, 2 on purpose: two rows labelled 1 then 2 show both the merging of equal
  // series and the ordering by series number.
  const GUID e1 = StoreExam(p, 1, 3000.0, 2), e2 = StoreExam(p, 1, 3000.0, 1, -0.4), e3 = StoreExam(p, 1, 3000.0, 2, 0.2);
  OpenExamPageOf(p);
  View({{0, e1}, {0, e2}, {0, e3}});
  auto* multi = dynamic_cast<CWFMultiSumWnd*>(main->m_Display);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->m_pMapSettings, &g_Settings.maps[25]);
  EXPECT_EQ(multi->examCount, 2) << "series 2 averaged into one";
  auto* refraction = dynamic_cast<CChartWnd*>(multi->m_pDispWnd[0]);
  ASSERT_NE(refraction, nullptr);
  ASSERT_EQ(refraction->m_Data.rows, 2);
  EXPECT_EQ(refraction->m_XLabelsBottom[0], L"1");
  EXPECT_EQ(refraction->m_XLabelsBottom[1], L"2");
  EXPECT_NE(multi->m_pDispWnd[3], nullptr);
  SavePicture(main, "road-wf-multi.png");
  BackToTheList();
  Exit();
}

// Near vision from its button on the exam page of the topography edition: the exam at 80 cm, the
// knob dragged with the pointer, then "Compare" putting the patient's other exam at far.
TEST_F(WavefrontRoadTest, NearVisionSimulatesTheNearPointAndComparesAnotherExamAtFar)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(g_HasTopography, 0);
  ASSERT_NE(GetDisplayFactory("CWFNearVisionSumWnd"), nullptr);
  // Must be set before the exam page opens, as it decides what button 418 leads to.
  g_NewSettings.wfDisplaySelection2[1] = 1;  // the near vision button chosen in the settings
  const CPatient p = StorePatient();
  const GUID a = StoreExam(p, 1, 3000.0, 1), b = StoreExam(p, 1, 2500.0, 2, -0.5);
  OpenExamPageOf(p);
  View({{0, a}});
  CBtn* button = main->Button(418);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsWindowVisible());
  ui::Click(button, CPoint(5, 5));
  ui::RunUntilIdle();
  auto* nv = dynamic_cast<CWFNearVisionSumWnd*>(main->m_Display);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(main->m_DisplayId, 8);
  EXPECT_EQ(nv->m_ExamCount, 2);
  ASSERT_NE(nv->m_pFarExam, nullptr);
  ASSERT_NE(nv->m_pNearExam, nullptr);
  EXPECT_EQ(nv->m_pFarExam->m_header.examId, a);
  EXPECT_EQ(nv->m_pNearExam->m_header.examId, a);
  EXPECT_NE(nv->m_pFarExam, main->m_WFExams[0]) << "copies of the screen's own";
  // Keeps only the spherical equivalent; the other results are required by the call and dropped.
  auto equivalent = [](const CZernikeSurface& s) {
    double se = 0.0, sphere = 0.0, cylinder = 0.0;
    int axis = 0;
    ZernikeToRefraction(0, s, 0, se, sphere, cylinder, axis);
    return se;
  };
  // Near minus far cancels the eye's own refraction and leaves the simulated shift, 1 / 0.80 m =
  // 1.25 D at the start. It reads the screen's exams anew on each call, so it also serves after
  // the drag.
  auto shift = [&] { return equivalent(nv->m_pNearExam->m_wavefront) - equivalent(nv->m_pFarExam->m_wavefront); };
  EXPECT_EQ(nv->m_Slider.m_Title, CString(L"NEAR POINT   1.25D"));
  EXPECT_NEAR(shift(), 1.25, 1e-9);
  SavePicture(main, "road-near-vision.png");

  // The knob taken a little to the right with the pointer: a closer near point.
  CHorSliderCtrl& slider = nv->m_Slider;
  CRect c;
  slider.GetClientRect(&c);
  const int y = c.Height() - c.Height() / 3 + 10;
  // Both points are fixed before the press, because m_KnobX changes as the knob is dragged.
  const CPoint from(slider.m_KnobX, y), to(slider.m_KnobX + 25, y);
  ui::Press(&slider, from);
  ui::Drag(&slider, to);
  ui::Release(&slider, to);
  ui::RunUntilIdle();
  // The exact value depends on the slider's pixel width, so only a range is checked; the title and
  // shift are then compared with the value reached.
  EXPECT_GT(nv->m_NearPointD, 1.3);
  EXPECT_LT(nv->m_NearPointD, 1.4);
  EXPECT_EQ(slider.m_Title, CWFNearVisionSumWnd::NearPointTitle(nv->m_NearPointD));
  EXPECT_NEAR(shift(), nv->m_NearPointD, 1e-9);

  korvane::ui::test::UiScript script;
  // Installed before the click, since the dialog opens during it. Any dialog is closed with IDOK,
  // so the count of one below is what rules out an unexpected second.
  script.AnswerDialog([b](CDialog& d) {
    if (auto* pick = dynamic_cast<CSelectExamDlg*>(&d)) pick->m_selectedId = b;
    d.EndDialog(IDOK);
  });
  ui::Click(&nv->m_CompareButton, CPoint(5, 5));
  ui::RunUntilIdle();
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The comparison happens within the same screen, which keeps nv valid for the checks that
  // follow.
  ASSERT_EQ(main->m_Display, nv);
  EXPECT_EQ(nv->m_pFarExam->m_header.examId, b);
  EXPECT_EQ(nv->m_pNearExam->m_header.examId, a);
  // The zone shrinks to the smaller scan, from 3000 to 2500 µm, and so cannot be enlarged further.
  EXPECT_EQ(nv->m_PrivateMapSettings.zoneRadius, 2500);
  for (int i = 0; i < 3; ++i) {
    auto* child = dynamic_cast<CDispWnd*>(nv->m_pDispWnd[i]);
    ASSERT_NE(child, nullptr) << i;
    EXPECT_EQ(child->m_TypeLines[2], L"5.00 mm") << i;
    ASSERT_NE(child->m_ZoneLargerButton, nullptr) << i;
    EXPECT_EQ(child->m_ZoneLargerButton->m_Enabled, 0) << i;
  }
  SavePicture(main, "road-near-vision-compare.png");
  BackToTheList();
  Exit();
}

// The simplified edition with its aberration analysis as the display of one exam: the slider,
// the zone buttons and the link on to the refraction analysis, as the operator uses them.
TEST_F(WavefrontRoadTest, SimplifiedAberrationAnalysisLinksToTheRefractionAnalysis)
{
  WriteSystemIni(0);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(g_IsQuenbyEdition, 0);
  // Chosen before View, which opens the display this setting selects.
  g_NewSettings.quenbyDisplay = 2;
  const CPatient p = StorePatient();
  const GUID od = StoreExam(p, 1, 3000.0, 1);
  OpenExamPageOf(p);
  View({{0, od}});
  auto* single = dynamic_cast<CWFSingleQuenbyWnd*>(main->m_Display);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetTitle(), L"Aberration Analysis Display");
  EXPECT_EQ(single->zoneLabel, L"6.00 mm");
  EXPECT_EQ(single->zoneSlider.m_Ticks, 6);
  SavePicture(main, "road-quenby-aberration.png");

  // The 1 mm button, then a click on the slider: the zone snaps to the 500 µm grid.
  single->minZoneButton.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  single->minZoneButton.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  ui::RunUntilIdle();
  EXPECT_EQ(single->zoneLabel, L"1.00 mm");
  CVerSliderCtrl& s = single->zoneSlider;
  CRect c;
  s.GetClientRect(&c);
  // The fraction 0.57 is turned into a pixel position on the slider, so the click does not depend
  // on its height.
  ui::Click(&s, CPoint(c.Width() / 2, korvane::display::VerticalKnobY(s, 0.57)));
  ui::RunUntilIdle();
  // The setting is a radius, so a step of 500 µm changes the labelled diameter by 1 mm.
  EXPECT_EQ(single->m_pMapSettings[0].zoneRadius % 500, 0);
  EXPECT_FALSE(ui::CursorWarps().empty());

  // Copied, because the click replaces the screen that owns it.
  const CRect link = single->linkRect;
  const CPoint inside(link.left + 40, (link.top + link.bottom) / 2);
  // The pointer moves over the link first, as the popup appears on hovering and not on the click.
  ui::MoveMouse(single, inside);
  EXPECT_TRUE(single->links.popup.IsWindowVisible());
  ui::Click(single, inside);
  ui::RunUntilIdle();
  auto* both = dynamic_cast<CWFDoubleQuenbyWnd*>(main->m_Display);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetTitle(), L"Refraction Analysis Display");
  ASSERT_NE(both->rightExam, nullptr);
  EXPECT_EQ(both->rightExam->m_header.examId, od);
  SavePicture(main, "road-quenby-refraction.png");
  BackToTheList();
  Exit();
}

}  // namespace
}  // namespace apptest
