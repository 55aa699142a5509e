// The new-exam commands in the running program on the simulated instrument: the acquisition
// dialogs driven as an operator drives them, the exams the main window takes over, their
// verification displays, the ways back to the exam list and the laser-safety exit.
#include "tests/app/AppFixture.h"

#include "app/DisplayFactory.h"
#include "database/Database.h"
#include "device/CTAcquisitionDlg.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "screens/topography/CTSingleVrfWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/database/OtherWorkstation.h"
#include "tests/device/ToolFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace apptest {
namespace {

using devicetest::RunUntil;

constexpr int kLongWait = 30000;  // ms: a whole capture on a loaded machine

const wchar_t kLaserText[] =
    L"There was a problem verifying the laser safety mechanism.Please restart the Korvane device and software.\n\n"
    L"If this message appears again after restarting, please call Halden Technical Service at +1-800-555-0100.\n\n"
    L"Clicking OK below will close the Korvane software.";

// A worker left running by a failed step is stopped, so that the dialog ends.
struct StopUnlessDone {
  CLiveVideo& worker;
  bool done = false;
  ~StopUnlessDone()
  {
    if (!done) worker.m_command = ACQ_COMMAND_STOP;
  }
};

// Takes count wavefront exams. A still eye reports aligned once a loop, on its third good frame:
// when that frame comes after the hold time the loop captures by itself, else Enter selects
// manual mode and Space captures. Which of the two happens depends on the machine's speed, so
// either is taken as the exam, counted by its scan on the instrument. Every loop starts in
// automatic mode and takes the option panel's mode at its first frame, so after a capture by
// hand the next loop is in manual mode at once, and a Space written during the capture and the
// countdown between two loops (which read no command) captures at that first frame. A key goes
// in only once the worker has taken the last one: a command written over an unread one is lost.
// Returns once the worker has been joined, so that its exams may be read.
void TakeWFExams(CDialog& d, devicetest::VorlickDriver& sim, int count)
{
  CWFAcquisition& w = *static_cast<CWFAcquisitionDlg&>(d).m_wfWorker;
  StopUnlessDone stop{w};
  // Only the log's new lines are read: the whole of it is long and grows with every frame.
  int read = sim.GetLogCount();
  size_t scansSeen = 0;
  auto scans = [&] {
    static constexpr char kScan[] = "StartExamSequence(";
    char line[512];
    for (const int n = sim.GetLogCount(); read < n; ++read)
      if (sim.GetLogEntry(read, line, sizeof line) && std::strncmp(line, kScan, sizeof kScan - 1) == 0) ++scansSeen;
    return scansSeen;
  };
  ASSERT_TRUE(RunUntil([&] { return w.m_frameCount > 0; }, kLongWait));
  // The optometer's start ran on a fast clock; the captures keep the one-minute time-out far.
  korvane::test::SetPacedClockRate(4.0);
  bool manual = w.m_captureMode == WF_CAPTURE_MANUAL;
  for (size_t i = 0; i < (size_t)count; ++i) {
    SCOPED_TRACE(i);
    if (!manual) {
      ui::PressKey(&d, VK_RETURN);
      ASSERT_TRUE(RunUntil([&] {
        return scans() > i || !w.m_thread || (w.m_command == ACQ_COMMAND_NONE && w.m_captureMode == WF_CAPTURE_MANUAL);
      }, kLongWait));
      manual = scans() == i && w.m_captureMode == WF_CAPTURE_MANUAL;
    }
    if (scans() == i) {
      ui::PressKey(&d, VK_SPACE);
      ASSERT_TRUE(RunUntil([&] { return scans() > i || !w.m_thread; }, kLongWait));
    }
    ASSERT_GT(scans(), i) << "the loop ended without an exam";
  }
  stop.done = true;
  ASSERT_TRUE(RunUntil([&] { return w.m_thread == nullptr; }, kLongWait));
}

// The topography capture by hand, far from the working distance so that it never triggers itself.
void TakeCTExam(CDialog& d, devicetest::VorlickDriver& sim)
{
  CCTAcquisition& w = *static_cast<CCTAcquisitionDlg&>(d).m_ctWorker;
  StopUnlessDone stop{w};
  // The run's time-out is on the program clock: at the fast rate of the exam page it would
  // pass before a loaded machine has drawn the frames the capture needs.
  korvane::test::SetPacedClockRate(4.0);
  VorlickEyeModel eye{};
  ASSERT_TRUE(sim.GetEyeModel(&eye));
  eye.distance = 5000.0;
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  ASSERT_TRUE(RunUntil([&] { return w.m_frameCount > 5; }, kLongWait));
  ui::PressKey(&d, VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return w.m_autoCapture == 0; }, kLongWait));
  ui::PressKey(&d, VK_SPACE);
  stop.done = true;
  ASSERT_TRUE(RunUntil([&] { return w.m_thread == nullptr; }, kLongWait));
}

void Cancel(CDialog& d) { ui::PressKey(&d, VK_ESCAPE); }

bool SameCoefficients(const CZernikeSurface& a, const double* c)
{
  return std::memcmp(a.m_c, c, sizeof a.m_c) == 0;
}

class NewExamFlowTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    g_ScanPatternMode = INLAY_SCAN_NORMAL;
    g_Manual64Scan = 0;
  }
  void TearDown() override
  {
    SetClockRate(1.0);
    AppTest::TearDown();
  }
  // The program on the exam page of a new patient, a still model eye before the instrument.
  void StartOnExamPage()
  {
    Start();
    ASSERT_NE(main, nullptr);
    VorlickEyeModel eye{};
    ASSERT_TRUE(sim.GetEyeModel(&eye));
    for (double& z : eye.zernike) z = 0.0;
    eye.zernikeRadius = 3000.0;
    eye.zernike[4] = 2.0 * 9.0 / (4.0 * std::sqrt(3.0));  // −2.00 D
    eye.zernike[7] = 0.3;
    eye.pupilRadius = 3500.0;
    eye.vertexX = eye.vertexY = 0.0;
    eye.decentrationX = eye.decentrationY = 0.0;
    eye.distance = 0.0;
    eye.motionPeriod = eye.distancePeriod = 0.0;
    ASSERT_TRUE(sim.SetEyeModel(&eye));
    g_Settings.autofixation = 0;
    g_Settings.fogging = 0;
    g_Settings.fixationLightOff = 0;
    g_Settings.captureColorImage = 0;
    patient = StorePatient();
    OpenExamPageOf(patient);
    SetClockRate(20.0);
  }
  void Command(UINT id) { main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  int LoadedWF() const
  {
    int n = 0;
    for (CWFExam* e : main->m_WFExams) n += e != nullptr;
    return n;
  }
  int LoadedCT() const
  {
    int n = 0;
    for (CCTExam* e : main->m_CTExams) n += e != nullptr;
    return n;
  }
  void ExpectExamPage()
  {
    EXPECT_EQ(main->m_Page, 1);
    EXPECT_EQ(main->m_Display, nullptr);
    EXPECT_EQ(main->m_DisplayId, 0);
    EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(main->m_SelCount[k], 0) << k;
      EXPECT_EQ(main->m_ExamLists[k].GetSelectedCount(), 0u) << k;
    }
    EXPECT_EQ(main->m_SelWFTotal, 0);
    EXPECT_EQ(main->m_SelCTTotal, 0);
  }
  // The review buttons of a fresh verification.
  void ExpectReviewCommands()
  {
    EXPECT_TRUE(main->Button(1040)->IsWindowVisible());
    EXPECT_TRUE(main->Button(1041)->IsWindowVisible());
    EXPECT_FALSE(main->Button(1020)->IsWindowVisible());
    EXPECT_EQ(main->m_Page, 3);
    EXPECT_EQ(main->m_ReviewIndex, 0);
    EXPECT_EQ(g_CurrentCTDisplay, -1);
  }
  void EndOnLaserSafety(UINT command);
  CPatient patient;
};

// A stored exam selected in the first list, and an exam loaded as a display leaves it: the
// command must free and clear both.
TEST_F(NewExamFlowTest, CancelledWavefrontDialogReturnsToAnEmptyExamPage)
{
  StartOnExamPage();
  CWFExam stored;
  tables_test::MakeWFExam(stored, 16, 1);
  stored.m_header.patientId = patient.id;
  stored.m_header.eye = 1;
  stored.m_header.version = 0x06210000;
  ASSERT_EQ(theDatabase.SaveExam(stored), 1);
  Command(1009);
  ui::RunUntilIdle();
  ASSERT_EQ(main->m_Page, 0);
  OpenExamPageOf(patient);
  CXPListCtrl& list = main->m_ExamLists[0];
  ASSERT_EQ(list.GetItemCount(), 1);
  CRect row;
  ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
  ui::RunFor(250);
  ui::Click(&list, CPoint(row.left + 40, row.CenterPoint().y));
  ui::RunUntilIdle();
  ASSERT_EQ(main->m_SelCount[0], 1);
  main->m_WFExams[5] = new CWFExam;

  ui::UiScript script;
  int pageDuringRun = -1;
  script.AnswerDialog([&](CDialog& d) {
    pageDuringRun = main->m_Page;
    Cancel(d);
  });
  Command(1020);
  ui::RunUntilIdle();
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_EQ(pageDuringRun, 2);
  ExpectExamPage();
  EXPECT_EQ(LoadedWF(), 0);
  EXPECT_EQ(list.GetItemCount(), 1) << "the lists refilled";
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Averaging takes three exams; each gets the patient and is processed, and a side file for its
// GUID replaces the fitted coefficients only when it reads back.
TEST_F(NewExamFlowTest, AveragingTakesThreeProcessedExamsAndShowsTheFirstWithItsAnimatedScan)
{
  StartOnExamPage();
  g_NewSettings.averageThreeExams = 1;
  g_Settings.showAnimatedScan = 1;
  double sideCoefficients[ZERNIKE_TERMS];
  std::vector<std::unique_ptr<CWFExam>> fitted;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    TakeWFExams(d, sim, 3);
    const CWFAcquisition& w = *static_cast<CWFAcquisitionDlg&>(d).m_wfWorker;
    for (const CWFExam& e : w.m_averagedExams) {
      fitted.push_back(std::make_unique<CWFExam>(e));
      fitted.back()->Process();
    }
    // Exam 0 an intact side file, exam 1 a damaged one, exam 2 none.
    CExamSideRecord record{};
    // An averaged surface a little less myopic than the fit, as the average of a series gives.
    for (int i = 0; i < ZERNIKE_TERMS; ++i) record.zernike[i] = sideCoefficients[i] = fitted[0]->m_wavefront.m_c[i];
    record.zernike[4] = sideCoefficients[4] *= 0.9;
    SaveExamSideFile(record, GetExamSideFilePath(w.m_averagedExams[0].m_header.examId));
    const std::vector<BYTE> junk(300, 0x5A);
    ASSERT_TRUE(WriteLocalFile(MapPath(GetExamSideFilePath(w.m_averagedExams[1].m_header.examId)), junk.data(), junk.size()));
  });
  Command(1020);
  ui::RunUntilIdle();
  ASSERT_EQ(fitted.size(), 3u);
  ASSERT_EQ(LoadedWF(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CWFExam& e = *main->m_WFExams[i];
    EXPECT_EQ(e.m_header.patientId, patient.id);
    EXPECT_EQ(e.m_header.examId, fitted[i]->m_header.examId) << "in the order they were taken";
    EXPECT_EQ(e.m_wavefront.m_r, fitted[i]->m_wavefront.m_r);
    EXPECT_GT(e.m_wavefront.m_r, 0.0) << "processed";
    EXPECT_TRUE(SameCoefficients(e.m_wavefront, i == 0 ? sideCoefficients : fitted[i]->m_wavefront.m_c));
  }
  EXPECT_EQ(main->m_ExcelRecordDone, 0);
  EXPECT_EQ(main->m_CombinedAcceptCount, 0);
  ASSERT_NE(main->m_Display, nullptr);
  EXPECT_EQ(main->m_DisplayId, 1);
  auto* verification = dynamic_cast<CWFSingleVrfWnd*>(main->m_Display);
  ASSERT_NE(verification, nullptr);
  EXPECT_EQ(verification->exam, main->m_WFExams[0]);
  EXPECT_EQ(verification->averagingFlag, 1);
  EXPECT_EQ(verification->seriesIndex, 0);
  EXPECT_NE(verification->stepTimer, 0u) << "the animated scan runs";
  ExpectReviewCommands();
  for (int id : kTaskDisplayButtons) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  SavePicture(main, "new-wf-verification-averaged.png");
}

// Another workstation deletes the patient while his three exams are taken. The first Accept or
// Reject ends the review: the operator is told once, nothing of the acquisition is stored, and
// the patient page lists the patients as stored now.
TEST_F(NewExamFlowTest, ReviewOfAPatientDeletedElsewhereEndsOnThePatientPage)
{
  StartOnExamPage();
  tables_test::OtherWorkstation other;
  ASSERT_TRUE(other.ConnectEmbedded("C:\\Halden\\Data\\MSJet"));
  g_NewSettings.averageThreeExams = 1;
  g_Settings.showAnimatedScan = 0;
  for (const UINT command : {1040u, 1041u}) {
    SCOPED_TRACE(command == 1040 ? "Accept" : "Reject");
    if (command != 1040) {
      patient = StorePatient();
      OpenExamPageOf(patient);
      SetClockRate(20.0);
    }
    CPatient newcomer;
    newcomer.lastName = L"Newcomer";
    newcomer.firstName = command == 1040 ? L"Nils" : L"Nora";
    newcomer.birthYear = 1990;
    newcomer.birthMonth = newcomer.birthDay = 9;
    CoCreateGuid(&newcomer.id);
    std::vector<GUID> taken;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      TakeWFExams(d, sim, 3);
      for (const CWFExam& e : static_cast<CWFAcquisitionDlg&>(d).m_wfWorker->m_averagedExams)
        taken.push_back(e.m_header.examId);
      other.Delete(patient.id);
      other.Store(newcomer);
    });
    Command(1020);
    ui::RunUntilIdle();
    ASSERT_EQ(taken.size(), 3u);
    ASSERT_EQ(main->m_DisplayId, 1);
    boxes.Clear();
    Command(command);
    ui::RunUntilIdle();
    std::vector<CString> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, std::vector<CString>{L"This patient is no longer in the database."});
    EXPECT_EQ(main->m_Page, 0);
    EXPECT_EQ(main->m_Display, nullptr);
    EXPECT_EQ(LoadedWF(), 0);
    EXPECT_FALSE(main->Button(1040)->IsWindowVisible());
    EXPECT_FALSE(main->Button(1041)->IsWindowVisible());
    EXPECT_EQ(main->m_CurrentPatient.id, GUID_NULL);
    // The list made anew: the patient stored elsewhere in it, the deleted one gone.
    const CXPListCtrla& list = main->m_PatientList;
    EXPECT_EQ(list.GetItemCount(), theDatabase.m_GetPatientsCount());
    bool listed = false;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      const GUID& id = theDatabase.m_patients[(int)list.GetItemData(r)].id;
      EXPECT_FALSE(id == patient.id);
      listed = listed || id == newcomer.id;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(theDatabase.m_GetExamsCount(&patient.id), 0);
    for (const GUID& id : taken) {
      CWFExam stored;
      EXPECT_FALSE(theDatabase.LoadWFExam(id, stored)) << "no exam of the acquisition stored";
    }
    if (command == 1040) SavePicture(main, "accept-patient-gone.png");
  }
}

// Without averaging one exam comes, and the accelerator reaches the same command.
TEST_F(NewExamFlowTest, CtrlNTakesExactlyOneExamWithoutTheAnimation)
{
  StartOnExamPage();
  g_NewSettings.averageThreeExams = 0;
  g_Settings.showAnimatedScan = 0;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) { TakeWFExams(d, sim, 1); });
  ui::PressKey(main, 'N', false, true);
  ui::RunUntilIdle();
  ASSERT_EQ(script.DialogsSeen(), 1);
  ASSERT_EQ(LoadedWF(), 1);
  ASSERT_NE(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_WFExams[0]->m_header.patientId, patient.id);
  EXPECT_EQ(LoadedCT(), 0);
  auto* verification = dynamic_cast<CWFSingleVrfWnd*>(main->m_Display);
  ASSERT_NE(verification, nullptr);
  EXPECT_EQ(main->m_DisplayId, 1);
  EXPECT_EQ(verification->averagingFlag, 0);
  EXPECT_EQ(verification->stepTimer, 0u);
  ExpectReviewCommands();
  SavePicture(main, "new-wf-verification.png");
}

// The accelerator keys open the acquisition of their command on the exam page, and none on
// the patient page.
TEST_F(NewExamFlowTest, NewExamKeysReachTheirCommandsOnTheExamPageOnly)
{
  const struct {
    UINT key;
    bool topographyFirst;
  } keys[] = {{'N', false}, {'M', true}, {'L', false}};
  StartOnExamPage();
  for (const auto& k : keys) {
    SCOPED_TRACE((char)k.key);
    bool topography = false;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      topography = dynamic_cast<CCTAcquisitionDlg*>(&d) != nullptr;
      Cancel(d);
    });
    ui::PressKey(main, k.key, false, true);
    ui::RunUntilIdle();
    ASSERT_EQ(script.DialogsSeen(), 1);
    EXPECT_EQ(topography, k.topographyFirst);
    EXPECT_EQ(main->m_Page, 1);
  }
  Command(1009);
  ui::RunUntilIdle();
  ASSERT_EQ(main->m_Page, 0);
  ui::UiScript script;
  for (const auto& k : keys) ui::PressKey(main, k.key, false, true);
  ui::RunUntilIdle();
  EXPECT_EQ(script.DialogsSeen(), 0);
  EXPECT_EQ(main->m_Page, 0);
}

TEST_F(NewExamFlowTest, NewCTExamOpensTheTopographyVerification)
{
  StartOnExamPage();
  g_NewSettings.serviceAcquisition = 1;  // left over from a service tool
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    EXPECT_EQ(g_NewSettings.serviceAcquisition, 0);
    TakeCTExam(d, sim);
  });
  Command(1021);
  ui::RunUntilIdle();
  ASSERT_EQ(LoadedCT(), 1);
  ASSERT_NE(main->m_CTExams[0], nullptr);
  const CCTExam& exam = *main->m_CTExams[0];
  EXPECT_EQ(exam.m_header.patientId, patient.id);
  EXPECT_EQ(exam.m_processed, 1);
  EXPECT_EQ(LoadedWF(), 0);
  auto* verification = dynamic_cast<CCTSingleVrfWnd*>(main->m_Display);
  ASSERT_NE(verification, nullptr);
  EXPECT_EQ(verification->GetTitle().str(), L"CT Verification Display");
  EXPECT_EQ(main->m_DisplayId, 12);
  ExpectReviewCommands();
  SavePicture(main, "new-ct-verification.png");
}

// The combined command aligns on the infrared dots for its wavefront run and gives the
// operator's choice back, whether both exams come or either dialog is cancelled.
TEST_F(NewExamFlowTest, WFCTPutsTheAlignmentOptionBackOnEveryWayOut)
{
  enum Ending { Both, WFCancelled, CTCancelled };
  const struct {
    Ending ending;
    int alignment;
  } cases[] = {{Both, 0}, {WFCancelled, 0}, {CTCancelled, 0}, {CTCancelled, 1}};
  StartOnExamPage();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ending " << c.ending << ", alignment " << c.alignment);
    if (main->m_Page != 1) main->SendMessage(WM_COMMAND, MAKEWPARAM(1009, 0), 0);
    ui::RunUntilIdle();
    ASSERT_EQ(main->m_Page, 1);
    g_Settings.irDotsAlignment = c.alignment;
    int wfAlignment = -1, ctAlignment = -1;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      wfAlignment = g_Settings.irDotsAlignment;
      if (c.ending == WFCancelled) Cancel(d);
      else TakeWFExams(d, sim, 1);
    });
    script.AnswerDialog([&](CDialog& d) {
      ctAlignment = g_Settings.irDotsAlignment;
      if (c.ending == CTCancelled) Cancel(d);
      else TakeCTExam(d, sim);
    });
    Command(1022);
    ui::RunUntilIdle();
    EXPECT_EQ(wfAlignment, 1);
    EXPECT_EQ(g_Settings.irDotsAlignment, c.alignment);
    EXPECT_EQ(script.DialogsSeen(), c.ending == WFCancelled ? 1 : 2);
    if (c.ending == Both) {
      EXPECT_EQ(ctAlignment, 1) << "put back once the topography run is over";
      ASSERT_EQ(LoadedWF(), 1);
      ASSERT_EQ(LoadedCT(), 1);
      EXPECT_EQ(main->m_WFExams[0]->m_header.patientId, patient.id);
      EXPECT_EQ(main->m_CTExams[0]->m_header.patientId, patient.id);
      EXPECT_EQ(main->m_CTExams[0]->m_processed, 1);
      auto* verification = dynamic_cast<CWFSingleVrfWnd*>(main->m_Display);
      ASSERT_NE(verification, nullptr);
      EXPECT_EQ(verification->exam, main->m_WFExams[0]);
      EXPECT_EQ(verification->stepTimer, 0u);
      EXPECT_EQ(main->m_DisplayId, 1);
      ExpectReviewCommands();
      SavePicture(main, "new-wfct-verification.png");
    } else {
      ExpectExamPage();
      EXPECT_EQ(LoadedCT(), 0);
      // The wavefront exam of a cancelled topography run stays until the next command.
      EXPECT_EQ(LoadedWF(), c.ending == CTCancelled ? 1 : 0);
    }
  }
}

// Laser safety not verified: the notice comes before any exam is taken over, nothing is
// stored, and the program ends as a closed main window ends it, with the settings as before.
void NewExamFlowTest::EndOnLaserSafety(UINT command)
{
  StartOnExamPage();
  g_Settings.irDotsAlignment = 0;
  ASSERT_TRUE(sim.SetLaserSafety(0));
  int loadedAtBox = -1;
  std::vector<MessageBoxRequest> shown;
  const MessageBoxPresenter recorder = SetMessageBoxPresenter([&](const MessageBoxRequest& box) {
    shown.push_back(box);
    loadedAtBox = LoadedWF() + LoadedCT();
    return IDOK;
  });
  // The worker may end the wavefront dialog before the script is asked to answer it.
  bool topographyRun = false;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) { topographyRun = dynamic_cast<CCTAcquisitionDlg*>(&d) != nullptr; });
  Command(command);
  SetMessageBoxPresenter(recorder);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text.str(), kLaserText);
  EXPECT_EQ(shown[0].caption.str(), L"Information");
  EXPECT_EQ(shown[0].flags & (MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL),
            (UINT)(MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL));
  EXPECT_EQ(loadedAtBox, 0);
  EXPECT_FALSE(topographyRun);
  EXPECT_LE(script.DialogsSeen(), 1);
  EXPECT_EQ(g_Settings.irDotsAlignment, 0);
  EXPECT_EQ(theDatabase.m_GetExamsCount(&patient.id), 0);
  EXPECT_LE(theDatabase.m_GetCalibrationSize(&theHardware.m_calibration.id), 0) << "no calibration stored";
  ASSERT_NE(theApp.m_pMainWnd, nullptr) << "closed by the message loop, not by the command";
  EXPECT_EQ(RunQueuedClose(), 0);
  auto stored = std::make_unique<CSettings>();
  ASSERT_EQ(LoadPackedFile(L"C:\\Halden\\settings620", stored.get(), (int)sizeof(CSettings), (int)sizeof(CSettings)), 1);
  EXPECT_EQ(stored->irDotsAlignment, 0);
}

TEST_F(NewExamFlowTest, LaserSafetyFailureInNewWFExamEndsTheProgram) { EndOnLaserSafety(1020); }

TEST_F(NewExamFlowTest, LaserSafetyFailureInNewWFCTExamEndsTheProgram) { EndOnLaserSafety(1022); }

TEST_F(NewExamFlowTest, TheServiceTelephoneComesFromTheSystemIni)
{
  WritePrivateProfileString(L"Halden 6.2.0", L"Service Telephone", L"0800 123 456", L"C:\\Halden\\Halden620sys.ini");
  StartOnExamPage();
  ASSERT_TRUE(sim.SetLaserSafety(0));
  ui::UiScript script;
  script.AnswerDialog([&](CDialog&) {});
  Command(1020);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.str().find(L"Halden Technical Service at 0800 123 456.\n\n"), std::wstring::npos);
  EXPECT_EQ(RunQueuedClose(), 0);
}

}  // namespace
}  // namespace apptest
