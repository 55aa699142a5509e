// A wavefront exam and a topography exam of different eyes are never a pair: the WF/CT exam whose
// halves came from two eyes is reviewed and stored as two exams, a pair stored linked across the
// eyes is shown as the exam chosen alone, and the combined screens refuse them; every time with
// the same message.
#include "tests/app/AppFixture.h"

#include "app/DisplayRunners.h"
#include "database/Database.h"
#include "database/SelectExamDlg.h"
#include "database/SelectTwoExamDlg.h"
#include "device/CTAcquisitionDlg.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "screens/topography/CTSingleVrfWnd.h"
#include "tests/common/Pace.h"

#include <algorithm>
#include <string>

namespace apptest {
namespace {

using korvane::test::RunUntil;

const wchar_t kOtherEyeText[] =
    L"The wavefront exam is of the right eye and the topography exam of the left eye.\n"
    L"Exams of different eyes are not paired.";

class OtherEyePairTest : public AppTest {
protected:
  void StartOnExamPage()
  {
    Start();
    ASSERT_NE(main, nullptr);
    patient = StorePatient();
    OpenExamPageOf(patient);
  }
  void Command(UINT id) { main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Waits for the worker's own capture; stops it when none comes.
  static bool Captured(CLiveVideo& worker)
  {
    const bool ended = RunUntil([&] { return worker.m_thread == nullptr; }, 30000);
    if (!ended) {
      worker.m_command = ACQ_COMMAND_STOP;
      RunUntil([&] { return worker.m_thread == nullptr; }, 30000);
    }
    return ended;
  }
  // The boxes shown with the other-eye message since the last look.
  int OtherEyeBoxes()
  {
    const auto& shown = boxes.Boxes();
    const int n = (int)std::count_if(shown.begin(), shown.end(), [](const MessageBoxRequest& b) {
      return b.text.str() == kOtherEyeText && b.caption.str() == L"Information";
    });
    boxes.Clear();
    return n;
  }
  // The "#" cell of the exam's row in its list, or an empty text.
  std::wstring NumberCell(const GUID& id)
  {
    for (CXPListCtrl& l : main->m_ExamLists)
      for (int r = 0; r < l.GetItemCount(); ++r)
        if (theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id) return l.GetItemText(r, 0).str();
    return L"";
  }
  CPatient patient;
};

TEST_F(OtherEyePairTest, HalvesOfTwoEyesAreStoredApartAndNeverShownAsAPair)
{
  StartOnExamPage();
  korvane::test::SetPacedClockRate(1.0);
  // The patient turns the other eye to the instrument between the two halves.
  bool wf = false, ct = false;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    wf = Captured(*static_cast<CWFAcquisitionDlg&>(d).m_wfWorker);
    VorlickEyeModel eye{};
    ASSERT_TRUE(sim.GetEyeModel(&eye));
    eye.od = 0;
    ASSERT_TRUE(sim.SetEyeModel(&eye));
  });
  script.AnswerDialog([&](CDialog& d) { ct = Captured(*static_cast<CCTAcquisitionDlg&>(d).m_ctWorker); });
  Command(1022);
  ui::RunUntilIdle();
  SetClockRate(1.0);
  ASSERT_TRUE(wf);
  ASSERT_TRUE(ct);
  ASSERT_NE(main->m_WFExams[0], nullptr);
  ASSERT_NE(main->m_CTExams[0], nullptr);
  EXPECT_EQ(main->m_WFExams[0]->m_header.eye, 1);
  EXPECT_EQ(main->m_CTExams[0]->m_header.eye, 2);
  EXPECT_EQ(OtherEyeBoxes(), 1) << "told before the review";
  const GUID wfId = main->m_WFExams[0]->m_header.examId, ctId = main->m_CTExams[0]->m_header.examId;

  // Accepted as the pair's halves are: the wavefront exam, then the topography exam.
  Command(1040);
  ui::RunUntilIdle();
  Command(1040);
  ui::RunUntilIdle();
  EXPECT_EQ(OtherEyeBoxes(), 0);
  ASSERT_NE(main->m_CTExams[0], nullptr);
  // The topography exam's own display, not one of the combined screens (20 to 31).
  EXPECT_TRUE(main->m_DisplayId != 1 && (main->m_DisplayId < 20 || main->m_DisplayId > 31)) << main->m_DisplayId;
  CWFExam storedWF;
  CCTExam storedCT;
  ASSERT_EQ(theDatabase.LoadWFExam(wfId, storedWF), 1);
  ASSERT_EQ(theDatabase.LoadCTExam(ctId, storedCT), 1);
  EXPECT_EQ(storedWF.m_header.linkedExamId, GUID_NULL);
  EXPECT_EQ(storedCT.m_header.linkedExamId, GUID_NULL);
  SavePicture(main, "other-eye-halves-ct.png");

  // A pair linked across the eyes before pairs were checked: no pair mark, each exam alone, and
  // the combined screens refuse it.
  storedWF.m_header.linkedExamId = ctId;
  storedCT.m_header.linkedExamId = wfId;
  ASSERT_EQ(theDatabase.SaveWFExam(storedWF), 1);
  ASSERT_EQ(theDatabase.SaveCTExam(storedCT), 1);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  if (main->m_Page != 1) OpenExamPageOf(patient);
  main->m_ExamListValid = 0;
  main->FillExamLists();
  EXPECT_EQ(NumberCell(wfId).find(L'.'), std::wstring::npos) << NumberCell(wfId);
  EXPECT_EQ(NumberCell(ctId).find(L'.'), std::wstring::npos) << NumberCell(ctId);
  ASSERT_FALSE(NumberCell(wfId).empty());

  ViewExams(patient, {wfId});
  EXPECT_EQ(OtherEyeBoxes(), 1);
  ASSERT_NE(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_CTExams[0], nullptr) << "the other eye's exam stays out";
  ASSERT_NE(main->m_Display, nullptr);

  // Both loaded by hand, as a screen of the two would find them: every combined screen refuses.
  main->m_CTExams[0] = new CCTExam();
  ASSERT_EQ(theDatabase.LoadCTExam(ctId, *main->m_CTExams[0]), 1);
  CWnd* shown = main->m_Display;
  for (int index : {0, 1, 2, 6, 7, 11}) {
    SCOPED_TRACE(index);
    main->ShowCombinedDisplay(index);
    ui::RunUntilIdle();
    EXPECT_EQ(OtherEyeBoxes(), 1);
    EXPECT_EQ(main->m_Display, shown) << "the screen shown stays";
  }
}

// Both pickers show a wavefront exam's scan diameter as the exam list shows it, for either eye.
TEST_F(OtherEyePairTest, ThePickersShowTheScanDiameterTheListShows)
{
  StartOnExamPage();
  korvane::test::SetPacedClockRate(1.0);
  GUID ids[2] = {};
  for (int eye : {1, 0}) {
    VorlickEyeModel model{};
    ASSERT_TRUE(sim.GetEyeModel(&model));
    model.od = eye;
    ASSERT_TRUE(sim.SetEyeModel(&model));
    // The eye fixates as a patient's does, so that Auto takes the exam.
    ASSERT_TRUE(sim.SetMotion(1, 1, 100u + (uint32_t)eye));
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { EXPECT_TRUE(Captured(*static_cast<CWFAcquisitionDlg&>(d).m_wfWorker)); });
    Command(1020);
    ui::RunUntilIdle();
    ASSERT_NE(main->m_WFExams[0], nullptr);
    ids[eye] = main->m_WFExams[0]->m_header.examId;
    Command(1040);
    ui::RunUntilIdle();
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
  }
  SetClockRate(1.0);
  if (main->m_Page != 1) OpenExamPageOf(patient);
  for (int eye : {1, 0}) {
    SCOPED_TRACE(eye ? "OD" : "OS");
    std::wstring listed;
    CXPListCtrl& list = main->m_ExamLists[eye ? 0 : 1];
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (theDatabase.m_examHeaders[(int)list.GetItemData(r)].examId == ids[eye]) listed = list.GetItemText(r, 10).str();
    ASSERT_FALSE(listed.empty());
    EXPECT_NE(listed, L"0.00");
    std::wstring picked, pickedTwo;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      CXPListCtrl& rows = static_cast<CSelectExamDlg&>(d).m_list;
      for (int r = 0; r < rows.GetItemCount(); ++r) picked += rows.GetItemText(r, 10).str();
      d.EndDialog(IDCANCEL);
    });
    // The two-exam picker of the other eye's pair screens.
    script.AnswerDialog([&](CDialog& d) {
      CXPListCtrl& rows = static_cast<CSelectTwoExamDlg&>(d).m_wfList;
      for (int r = 0; r < rows.GetItemCount(); ++r) pickedTwo += rows.GetItemText(r, 10).str();
      d.EndDialog(IDCANCEL);
    });
    ExamPick pick;
    RunExamPicker(*main, 0, 1, eye ? 1 : 2, pick);
    GUID wf = GUID_NULL, ct = GUID_NULL;
    RunTwoExamPicker(*main, eye ? 1 : 2, 1, 0, wf, ct);
    EXPECT_EQ(picked, listed + L" mm");
    EXPECT_EQ(pickedTwo, listed + L" mm");
  }
}

}  // namespace
}  // namespace apptest
