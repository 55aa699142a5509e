// The new-exam commands: the main window cleared, the acquisition dialogs run, their exams copied
// into exams the window owns, given the current patient and processed, and the first shown on
// its verification display for Accept or Reject.
#include "app/DisplayFactory.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/PatientPage.h"

#include "device/CTAcquisition.h"
#include "device/CTAcquisitionDlg.h"
#include "device/Hardware.h"
#include "device/WFAcquisition.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "platform/base/MessageBox.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

namespace {

// Shown when the installation's system ini names no number of its own.
const wchar_t kDefaultServiceTelephone[] = L"+1-800-555-0100";

enum class Step { Taken, NotTaken, LaserSafety };

void DeleteOwned(CWnd*& wnd)
{
  if (!wnd) return;
  wnd->DestroyWindow();
  delete wnd;
  wnd = nullptr;
}

void ClearMainWindow(CMainWnd& w, bool topography)
{
  w.HidePreviews();
  w.m_ExamListValid = 0;
  if (topography) g_NewSettings.serviceAcquisition = 0;
  DeleteOwned(w.m_Display);
  DeleteOwned(w.m_OverlayWnd);
  w.m_RunningTask = -1;
  w.m_DisplayId = 0;
  w.HideExamPage();
  w.HideDisplayPage();
  for (int& count : w.m_SelCount) count = 0;
  w.m_SelWFTotal = w.m_SelCTTotal = 0;
  w.FreeExams();
  w.m_Page = 2;
  w.Invalidate(FALSE);
}

void ShowLaserSafetyMessage()
{
  CString phone = ReadIniString(g_SystemIniSection, L"Service Telephone", g_SystemIniPath);
  phone.Trim();
  if (phone.IsEmpty()) phone = kDefaultServiceTelephone;
  const CString text = CString(L"There was a problem verifying the laser safety mechanism.Please restart the Korvane "
                               L"device and software.\n\nIf this message appears again after restarting, please call "
                               L"Halden Technical Service at ") +
                       phone + L".\n\nClicking OK below will close the Korvane software.";
  InfoBox(text);
}

// The acquisition object and its dialog live only for the step; the dialog has joined the worker
// before its modal run returns, so the copies read an object nobody writes any more.
Step RunWFAcquisition(CMainWnd& w)
{
  CWFAcquisition acquisition(&theHardware, &g_Settings);
  CWFAcquisitionDlg dialog(&w, &acquisition, 1);
  const INT_PTR result = dialog.DoModal();
  // Checked before anything is copied: such a run may still have ended with OK.
  if (!dialog.m_laserSafetyVerified) {
    ShowLaserSafetyMessage();
    return Step::LaserSafety;
  }
  if (result != IDOK) return Step::NotTaken;
  const int count = g_NewSettings.averageThreeExams ? 3 : 1;
  for (int i = 0; i < count; ++i) {
    w.m_WFExams[i] = new CWFExam;
    *w.m_WFExams[i] = count == 3 ? acquisition.m_averagedExams[i] : acquisition.m_exam;
    w.m_ExcelRecordDone = 0;
    w.m_CombinedAcceptCount = 0;
  }
  return Step::Taken;
}

Step RunCTAcquisition(CMainWnd& w)
{
  CCTAcquisition acquisition(&theHardware, 0);
  CCTAcquisitionDlg dialog(&w, &acquisition);
  if (dialog.DoModal() != IDOK) return Step::NotTaken;
  w.m_CTExams[0] = new CCTExam;
  *w.m_CTExams[0] = acquisition.m_exam;
  w.m_ExcelRecordDone = 0;
  w.m_CombinedAcceptCount = 0;
  return Step::Taken;
}

void ReturnToExamList(CMainWnd& w)
{
  w.m_Page = 1;
  w.Invalidate(FALSE);
  w.ShowExamPage();
  w.FillExamLists();
}

void BeginReview(CMainWnd& w)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  w.m_Page = 3;
  w.Invalidate(FALSE);
}

// A processing failure is not reported: the verification shows what was computed.
void PrepareWFExams(CMainWnd& w)
{
  const int count = g_NewSettings.averageThreeExams ? 3 : 1;
  for (int i = 0; i < count; ++i) {
    CWFExam* e = w.m_WFExams[i];
    if (!e) continue;
    e->m_header.patientId = w.m_CurrentPatient.id;
    e->Process();
    ApplyExamSideFile(*e);
  }
}

void PrepareCTExam(CMainWnd& w)
{
  if (CCTExam* e = w.m_CTExams[0]) {
    e->m_header.patientId = w.m_CurrentPatient.id;
    e->Process();
  }
}

// The first exam under review on its verification window, with Accept and Reject; r names the
// exam and the window's records.
void ShowVerification(CMainWnd& w, const char* windowClass, DisplayRequest r, int displayId)
{
  g_CurrentCTDisplay = -1;
  w.m_ReviewIndex = 0;
  r.reviewIndex = w.m_ReviewIndex;
  w.m_Display = CreateDisplayWindow(windowClass, r);
  w.m_DisplayId = displayId;
  w.Invalidate(FALSE);
  w.ShowButton(1040, TRUE);
  w.ShowButton(1041, TRUE);
}

void ShowWFVerification(CMainWnd& w)
{
  DisplayRequest r = MainDisplayRequest(w, &g_Settings.maps[0]);
  r.wf[0] = w.m_WFExams[0];
  r.averaging = g_NewSettings.averageThreeExams;
  ShowVerification(w, "CWFSingleVrfWnd", r, 1);
}

void ShowCTVerification(CMainWnd& w)
{
  DisplayRequest r = MainDisplayRequest(w, &g_Settings.maps[26]);
  r.ct[0] = w.m_CTExams[0];
  ShowVerification(w, "CCTSingleVrfWnd", r, 12);
}

void RunCommand(CMainWnd& w, UINT id)
{
  if (id == 1020) w.OnNewWFExam();
  else if (id == 1021) w.OnNewCTExam();
  else if (id == 1022) w.OnNewWFCTExam();
}

}  // namespace

void CMainWnd::OnNewWFExam()
{
  // No exam is taken for a patient another workstation deleted while his page was shown.
  if (!IsPatientStillStored(*this, m_CurrentPatient.id)) return;
  ClearMainWindow(*this, false);
  const Step step = RunWFAcquisition(*this);
  if (step == Step::LaserSafety) {
    PostMessage(WM_CLOSE);
    return;
  }
  if (step == Step::NotTaken) {
    ReturnToExamList(*this);
    return;
  }
  BeginReview(*this);
  PrepareWFExams(*this);
  ShowWFVerification(*this);
  if (g_Settings.showAnimatedScan)
    if (auto* verification = dynamic_cast<CWFSingleVrfWnd*>(m_Display)) verification->StartAnimatedScan();
  for (int button : kTaskDisplayButtons) ShowButton(button, FALSE);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CMainWnd::OnNewCTExam()
{
  if (!IsPatientStillStored(*this, m_CurrentPatient.id)) return;
  ClearMainWindow(*this, true);
  if (RunCTAcquisition(*this) != Step::Taken) {
    ReturnToExamList(*this);
    return;
  }
  BeginReview(*this);
  PrepareCTExam(*this);
  ShowCTVerification(*this);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CMainWnd::OnNewWFCTExam()
{
  if (!IsPatientStillStored(*this, m_CurrentPatient.id)) return;
  ClearMainWindow(*this, true);
  // The combined acquisition aligns on the four infrared dots; the operator's choice comes back
  // on every way out.
  const int alignment = g_Settings.irDotsAlignment;
  g_Settings.irDotsAlignment = 1;
  const Step wf = RunWFAcquisition(*this);
  if (wf != Step::Taken) {
    g_Settings.irDotsAlignment = alignment;
    if (wf == Step::LaserSafety) PostMessage(WM_CLOSE);
    else ReturnToExamList(*this);
    return;
  }
  const Step ct = RunCTAcquisition(*this);
  g_Settings.irDotsAlignment = alignment;
  if (ct != Step::Taken) {
    ReturnToExamList(*this);
    return;
  }
  BeginReview(*this);
  PrepareWFExams(*this);
  PrepareCTExam(*this);
  // The two halves of different eyes (the patient turned, or the instrument moved to the other
  // eye) are reviewed and stored each on its own; the review never links them.
  if (m_WFExams[0] && m_CTExams[0] && !ExamsOfOneEye(m_WFExams[0]->m_header, m_CTExams[0]->m_header))
    InfoBox(OtherEyePairText(m_WFExams[0]->m_header, m_CTExams[0]->m_header));
  ShowWFVerification(*this);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void RegisterNewExamFlows()
{
  for (UINT id : {1020u, 1021u, 1022u}) SetMainWndCommandHook(id, &RunCommand);
}
