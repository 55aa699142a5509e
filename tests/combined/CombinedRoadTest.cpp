// The combined summary screen reached in the running program as an operator reaches it: a
// stored wavefront and topography pair viewed from the exam page, then the WF+CT display button.
#include "app/DisplayFactory.h"
#include "app/MainWndHooks.h"
#include "screens/combined/WFCTOUSumWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/exam/PlacidoPictures.h"
#include "tests/exam/WFSynthetic.h"

namespace apptest {
namespace {

class CombinedRoadTest : public AppTest {
protected:
  static void Stamp(CExamHeader& h, const CPatient& p, const GUID& id, const GUID& linked)
  {
    h.examId = id;
    h.linkedExamId = linked;
    h.patientId = p.id;
    h.eye = 1;
    h.hour = 9;
    h.physicianId = GUID_NULL;
    h.clinicId = GUID_NULL;
  }
  int RowOf(int list, const GUID& id)
  {
    CXPListCtrl& l = main->m_ExamLists[list - 1];
    for (int r = 0; r < l.GetItemCount(); ++r)
      if (theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id) return r;
    return -1;
  }
  // The exam page of the patient, the pair selected, "View Exams", then the WF+CT display
  // button; null (with a failure) where the road breaks.
  CWFCTSumWnd* OpenCombinedSummary(const CPatient& p, const GUID& wfId, const GUID& ctId)
  {
    OpenExamPageOf(p);
    const int wfRow = RowOf(1, wfId), ctRow = RowOf(3, ctId);
    if (wfRow < 0 || ctRow < 0) {
      ADD_FAILURE() << "the pair is not listed";
      return nullptr;
    }
    main->m_ExamLists[0].SetItemState(wfRow, LVIS_SELECTED, LVIS_SELECTED);
    main->m_ExamLists[2].SetItemState(ctRow, LVIS_SELECTED, LVIS_SELECTED);
    RunMainWndCommandHook(*main, 1023);  // "View Exams"
    ui::RunUntilIdle();
    EXPECT_EQ(main->m_Page, 3);
    main->SendMessage(WM_COMMAND, MAKEWPARAM(1057, 0), 0);
    ui::RunUntilIdle();
    auto* summary = dynamic_cast<CWFCTSumWnd*>(main->m_Display);
    if (summary) {
      EXPECT_EQ(summary->GetTitle(), L"WF and CT Summary Display");
    }
    return summary;
  }
};

TEST_F(CombinedRoadTest, ViewedPairOpensTheCombinedSummaryAndEscapeReturnsToTheList)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetDisplayFactory("CWFCTSumWnd"), nullptr);
  const CPatient p = StorePatient();
  const GUID wfId = tables_test::NewGuid(), ctId = tables_test::NewGuid();
  // Exams the program can process again: raw readings of a known eye, a Placido picture.
  CWFExam wf;
  wftest::MakeExam(wf, wftest::KnownEye());
  Stamp(wf.m_header, p, wfId, ctId);
  wf.m_header.type = 1;
  wf.m_header.seriesNumber = 1;
  wf.m_header.version = 0x06210000;
  ASSERT_EQ(wf.Process(), 1);
  ASSERT_EQ(theDatabase.SaveExam(wf), 1);
  CCalibration calibration;
  placido::Calibrate(calibration);
  // A calibration record of its own: the wavefront exam's is stored under its own id.
  calibration.id = tables_test::NewGuid();
  CCTExam ct;
  placido::MakeExam(ct, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  ASSERT_EQ(ct.Process(), 1);
  Stamp(ct.m_header, p, ctId, wfId);
  ct.m_header.type = 2;
  ct.m_header.calibrationId = calibration.id;
  ct.m_header.version = 0x06210000;
  ASSERT_EQ(theDatabase.SaveExam(ct), 1);

  CWFCTSumWnd* summary = OpenCombinedSummary(p, wfId, ctId);
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_EQ(summary->m_pMapSettings, &g_Settings.maps[46]);
  for (int i = 0; i < 4; ++i) EXPECT_NE(summary->m_pDispWnd[i], nullptr) << i;
  EXPECT_GT(summary->m_Pair.radius, 2000.0);
  SavePicture(main, "road-wfct-summary.png");

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

// Both eyes' pairs on an edition without topography: the overview command opens the both-eye
// overview itself rather than the lens screen.
TEST_F(CombinedRoadTest, OverviewOfBothEyesFromTheCombinedSummary)
{
  WriteSystemIni(0);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(g_HasTopography, 0);
  ASSERT_NE(GetDisplayFactory("CWFCTOUSumWnd"), nullptr);
  const CPatient p = StorePatient();
  GUID wfIds[2], ctIds[2];
  for (int eye = 1; eye <= 2; ++eye) {
    CCalibration calibration;
    placido::Calibrate(calibration);
    calibration.id = tables_test::NewGuid();
    const GUID wfId = tables_test::NewGuid(), ctId = tables_test::NewGuid();
    wfIds[eye - 1] = wfId;
    ctIds[eye - 1] = ctId;
    CWFExam wf;
    wftest::MakeExam(wf, wftest::KnownEye());
    Stamp(wf.m_header, p, wfId, ctId);
    wf.m_header.eye = eye;
    wf.m_header.type = 1;
    wf.m_header.seriesNumber = eye;
    wf.m_header.version = 0x06210000;
    ASSERT_EQ(wf.Process(), 1);
    ASSERT_EQ(theDatabase.SaveExam(wf), 1);
    CCTExam ct;
    placido::MakeExam(ct, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
    ASSERT_EQ(ct.Process(), 1);
    Stamp(ct.m_header, p, ctId, wfId);
    ct.m_header.eye = eye;
    ct.m_header.type = 2;
    ct.m_header.calibrationId = calibration.id;
    ct.m_header.version = 0x06210000;
    ASSERT_EQ(theDatabase.SaveExam(ct), 1);
  }

  ASSERT_NE(OpenCombinedSummary(p, wfIds[0], ctIds[0]), nullptr);
  main->SendMessage(WM_COMMAND, MAKEWPARAM(311, 0), 0);
  ui::RunUntilIdle();
  auto* overview = dynamic_cast<CWFCTOUSumWnd*>(main->m_Display);
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->GetTitle(), L"OU WF and CT Overview");
  EXPECT_TRUE(overview->IsWindowVisible());
  ASSERT_NE(overview->m_pWFExamOD, nullptr);
  ASSERT_NE(overview->m_pWFExamOS, nullptr);
  EXPECT_EQ(overview->m_pWFExamOD->m_header.examId, wfIds[0]);
  EXPECT_EQ(overview->m_pCTExamOS->m_header.examId, ctIds[1]);
  // The other eye's pair is loaded for the overview and processed on the way.
  EXPECT_EQ(overview->m_pCTExamOS->m_processed, 1);
  for (int i = 0; i < 6; ++i) EXPECT_NE(overview->m_pDispWnd[i], nullptr) << i;
  // The right eye's corneal map is in the left half.
  EXPECT_LT(overview->m_Rect[0].right, overview->m_XD);
  EXPECT_EQ(overview->m_pStored, g_NewSettings.overviewMaps);
  SavePicture(main, "road-ou-overview.png");

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
