// What the shown windows ask of the main window: the iris-imaging overlay from a CT summary's
// menu and back with a map, the planner's full-screen image and the panel it returns to, the
// simplified screens' exchange of exams, and the wheel handed to every child display.
#include "tests/app/RunnerFixture.h"

#include "display/MemWnd.h"

namespace apptest {
namespace {

// A display that counts the wheel turns it is handed.
class WheelWnd : public CMemWnd {
public:
  void HandleMouseWheel(UINT flags, short delta, int x, int y) override { turns.push_back({(int)flags, delta, x, y}); }
  std::vector<std::vector<int>> turns;
};

class SwitchTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    StartProgram();
    SetDisplayFactory("CCTSingleSumWnd", &RealCTSummary);
    GiveExams();
    main->ShowDisplayCommands();
    // Every CT display opens on its summary first.
    for (int32_t& flag : g_NewSettings.ctIrisView) flag = 0;
  }
  CSumWnd* Summary() { return dynamic_cast<CSumWnd*>(main->m_Display); }
  // The CT summary of display k, then its iris-imaging command on a sub-display.
  void OpenOverlay(int k, int sub)
  {
    main->ShowCTDisplay(k);
    ASSERT_NE(Summary(), nullptr) << main->m_DisplayId << " " << g_NewSettings.ctIrisView[k];
    Summary()->m_Active = sub;
    g_made.clear();
    Summary()->SendMessage(WM_COMMAND, 307, 0);
    ui::RunUntilIdle();
  }
  void Post(UINT msg, WPARAM w, LPARAM l)
  {
    main->PostMessage(msg, w, l);
    ui::RunUntilIdle();
  }
  bool Visible(int id) { return main->Button(id) && main->Button(id)->IsWindowVisible(); }
};

TEST_F(SwitchTest, OverlayFromTheSummaryMenuReturnsWithTheChosenMap)
{
  OpenOverlay(0, 1);
  EXPECT_EQ(main->m_DisplayId, 45);
  EXPECT_EQ(g_NewSettings.ctIrisView[0], 1);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CCTBrennAliWnd"});
  EXPECT_EQ(g_made[0].request.subDisplay, 1);
  EXPECT_EQ(g_made[0].request.variant, 45);
  EXPECT_FALSE(main->m_Display->IsWindowVisible());

  Post(WM_CLOSE_IRIS_VIEW, 31, 1);  // "Axial Map"
  EXPECT_EQ(main->m_DisplayId, 13);
  EXPECT_EQ(RecordsOf(CTGroup(0))[1].type, 31);
  EXPECT_EQ(g_NewSettings.ctIrisView[0], 0);
  ASSERT_NE(Summary(), nullptr);
  EXPECT_TRUE(Summary()->IsWindowVisible());
  EXPECT_FALSE(main->m_OverlayWnd->IsWindowVisible());
}

TEST_F(SwitchTest, ReturnToDefaultResetsTheGroupOfTheDisplay)
{
  OpenOverlay(3, 2);
  ASSERT_EQ(main->m_DisplayId, 48);
  RecordsOf(CTGroup(3))[2].type = 36;
  Post(WM_CLOSE_IRIS_VIEW, (WPARAM)-1, 2);
  EXPECT_EQ(main->m_DisplayId, 16);
  EXPECT_EQ(RecordsOf(CTGroup(3))[2].type, 32);

  OpenOverlay(0, 0);
  CMapSettings* g = RecordsOf(CTGroup(0));
  for (int i = 0; i < 4; ++i) g[i].type = 33, g[i].view3d = 1, g[i].showPupil = 1;
  Post(WM_CLOSE_IRIS_VIEW, (WPARAM)-1, 0);
  EXPECT_EQ(std::vector<int>({g[0].type, g[1].type, g[2].type, g[3].type}), std::vector<int>({31, 50, 36, 30}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g[i].view3d, 0);
    EXPECT_EQ(g[i].showPupil, 0);
    EXPECT_EQ(g[i].GetColorScale().step, 0.5);
  }
  EXPECT_EQ(g[1].letterSize, 100);
}

TEST_F(SwitchTest, PlannerImageHidesThePanelAndBringsItBack)
{
  for (int task : {-1, 0}) {
    main->m_RunningTask = task;
    main->m_Display = CreateDisplayWindow("CPlannerWnd", MainDisplayRequest(*main, nullptr));
    main->m_DisplayId = 42;
    main->ShowDisplayCommands();
    // The panel the image covers: the WF/CT panel, or the running task's display buttons.
    const int panelButton = task < 0 ? 1058 : kTaskDisplayButtons[0];
    if (task < 0)
      main->ShowWFCTPanel();
    else
      main->ShowTaskPanel(task);
    ASSERT_TRUE(Visible(panelButton)) << task;
    Post(WM_TOGGLE_PLAN_VIEW, 0, 0);
    const int withImage = g_alive;
    EXPECT_EQ(main->m_DisplayId, 43);
    EXPECT_EQ(main->m_PlanPanelKind, task < 0 ? 2 : 3);
    ASSERT_NE(main->m_PlanBigWnd, nullptr);
    EXPECT_EQ(g_made.back().request.dicomRecord, &main->m_DicomRecord);
    EXPECT_EQ(g_made.back().request.rect.right, main->m_ScreenRect.right);
    EXPECT_FALSE(Visible(panelButton)) << task;
    EXPECT_FALSE(main->m_Display->IsWindowVisible());
    Post(WM_TOGGLE_PLAN_VIEW, 0, 0);
    EXPECT_EQ(main->m_DisplayId, 42);
    EXPECT_TRUE(main->m_Display->IsWindowVisible());
    EXPECT_TRUE(Visible(panelButton)) << task;
    // A second image replaces the first.
    Post(WM_TOGGLE_PLAN_VIEW, 0, 0);
    EXPECT_EQ(g_alive, withImage);
    Post(WM_TOGGLE_PLAN_VIEW, 0, 0);
    main->DeleteDisplay();
  }
  // Other displays ignore it.
  main->m_DisplayId = 13;
  Post(WM_TOGGLE_PLAN_VIEW, 0, 0);
  EXPECT_EQ(main->m_DisplayId, 13);
}

TEST_F(SwitchTest, TheWheelReachesEveryChildOrTheImageOnTop)
{
  main->ShowCTDisplay(0);
  CSumWnd* s = Summary();
  ASSERT_NE(s, nullptr);
  CMemWnd* kept[6];
  WheelWnd children[6];
  for (int i = 0; i < 6; ++i) {
    kept[i] = s->m_pDispWnd[i];
    s->m_pDispWnd[i] = &children[i];
  }
  main->OnMouseWheel(8, -120, CPoint(300, 200));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(children[i].turns, (std::vector<std::vector<int>>{{8, -120, 300, 200}})) << i;
    s->m_pDispWnd[i] = kept[i];
  }
  WheelWnd image, overlay;
  image.Create(CRect(0, 0, 20, 20), main);
  overlay.Create(CRect(0, 0, 20, 20), main);
  CWnd* shownImage = main->m_PlanBigWnd;
  CWnd* shownOverlay = main->m_OverlayWnd;
  main->m_PlanBigWnd = &image;
  main->m_OverlayWnd = &overlay;
  main->m_DisplayId = 43;
  main->OnMouseWheel(0, 120, CPoint(1, 2));
  main->m_DisplayId = 47;
  main->OnMouseWheel(0, 240, CPoint(1, 2));
  main->DeleteDisplay();
  main->OnMouseWheel(0, 360, CPoint(1, 2));  // the overlay alone
  main->m_DisplayId = 43;
  main->OnMouseWheel(0, 480, CPoint(1, 2));  // no display: no image either
  main->m_PlanBigWnd = shownImage;
  main->m_OverlayWnd = shownOverlay;
  EXPECT_EQ(image.turns, (std::vector<std::vector<int>>{{0, 120, 1, 2}}));
  EXPECT_EQ(overlay.turns, (std::vector<std::vector<int>>{{0, 240, 1, 2}, {0, 360, 1, 2}}));
}

TEST_F(SwitchTest, SimplifiedScreensExchangeExamsAndKeepBothWhenALoadFails)
{
  const CPatient p = AddPatient();
  const GUID right = AddWF(p, 1), left = AddWF(p, 2), r2 = AddWF(p, 1, 2);
  auto load = [&](const GUID& a, const GUID& b) {
    main->FreeExams();
    main->m_WFExams[0] = LoadWFExamForDisplay(a);
    main->m_WFExams[1] = LoadWFExamForDisplay(b);
  };
  // (0, 1) on a right first exam: the left one becomes the first.
  load(right, left);
  g_made.clear();
  Post(WM_SHOW_OTHER_EXAM, 0, 1);
  ASSERT_NE(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, left);
  EXPECT_EQ(main->m_WFExams[1], nullptr);
  EXPECT_FALSE(g_made.empty());
  EXPECT_EQ(main->m_OtherEyeAsk, 1);

  // The same when the left exam no longer loads: both stay, and the operator is told.
  load(right, left);
  CWFExam* first = main->m_WFExams[0];
  g_failing.insert({left.Data1, left.Data2});
  boxes.Clear();
  g_made.clear();
  Post(WM_SHOW_OTHER_EXAM, 0, 1);
  g_failing.clear();
  EXPECT_EQ(main->m_WFExams[0], first);
  ASSERT_NE(main->m_WFExams[1], nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to load exams."});
  EXPECT_TRUE(g_made.empty());

  // (3, 1) from a comparison with an averaged compared exam: the picked exams again, and the
  // comparison list becomes the multi list.
  load(right, right);
  main->m_WFExams[1]->m_header.examId = GUID_NULL;
  main->m_PickedGuids[0] = right;
  main->m_PickedGuids[1] = r2;
  main->m_PickedCount = 2;
  g_CompareExamGuidsOD[0] = right;
  g_CompareExamGuidsOD[1] = r2;
  g_CompareExamCountOD = 2;
  g_MultiExamCountOD = 0;
  Post(WM_SHOW_OTHER_EXAM, 3, 1);
  EXPECT_EQ(MultiListOD(), (std::vector<GUID>{right, r2}));
  EXPECT_EQ(main->m_WFExams[1], nullptr);
  ASSERT_NE(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, GUID_NULL) << "an average";
}

}  // namespace
}  // namespace apptest
