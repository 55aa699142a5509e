// The thin handlers of the main window: database settings, the instrument check, the service
// tools behind their passwords, select all, the calibration view of a new exam, the help file,
// and the back step from the planner's full-screen image.
#include "app/MainWnd.h"
#include "app/MainWndCommands.h"
#include "app/MainWndHooks.h"

#include "database/Database.h"
#include "database/DatabaseDlg.h"
#include "database/PasswordDlg.h"
#include "database/ServicePassword.h"
#include "device/AlignmentDlg.h"
#include "device/CalDlg.h"
#include "device/Hardware.h"
#include "device/TestResultDlg.h"
#include "exam/CTExam.h"
#include "exam/InstrumentCheck.h"
#include "exam/WFExam.h"
#include "foundation/Structures.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Shell.h"
#include "platform/ui/ModalLoops.h"
#include "settings/Settings.h"
#include "settings/RunState.h"

namespace {

// The password prompt; true when OK was pressed on exactly the expected password.
bool ServicePasswordTyped(CMainWnd& w, ServicePasswordKind kind)
{
  CPasswordDlg dlg(&w);
  return dlg.DoModal() == IDOK && IsServicePassword(dlg.m_password, kind);
}

void RunCommand(CMainWnd& w, UINT id)
{
  switch (id) {
  case 412:
  case ID_KEY_DATABASE: w.OnDatabaseSettings(); break;
  case 1007: w.OnTest(); break;
  case ID_KEY_CALIBRATION: w.OnCalibrationTool(); break;
  case ID_KEY_ALIGNMENT: w.OnAlignmentTool(); break;
  case ID_KEY_SELECT_ALL: w.OnSelectAllPatients(); break;
  case ID_KEY_EXAM_CALIBRATION: w.OnExamCalibration(); break;
  case ID_KEY_HELP: w.OnHelp(); break;
  default: break;
  }
}

}  // namespace

void CMainWnd::OnDatabaseSettings()
{
  {
    CDatabaseDlg dlg(this);
    if (dlg.DoModal() == IDOK) {
      ApplyDatabaseSettings(dlg.m_type, dlg.m_folder, dlg.m_file, g_Settings.databaseReadOnly);
      FillPatientList();
    }
  }
  const int writable = IsDatabaseWritable() ? 1 : 0;
  for (int id : {1000, 1003, 1004})
    if (CBtn* b = Button(id)) b->m_Enabled = writable;
  for (int id : {1000, 1003, 1004, 274})
    if (CBtn* b = Button(id)) b->Repaint();
  m_PatientList.SetFocus();
}

void CMainWnd::OnTest()
{
  if (MessageBox(nullptr, L"Do you want to check the instrument?\nIf so setup the test object and click Yes.", L"Warning",
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL) == IDYES) {
    CInstrumentCheck check(&theHardware);
    CheckInstrument(check);
    CTestResultDlg dlg(this, check.m_passed, check.m_sphericalEquivalent, check.m_sphere, check.m_cylinder, check.m_axis);
    dlg.DoModal();
  }
  m_PatientList.SetFocus();
}

void CMainWnd::OnCalibrationTool()
{
  const ServicePasswordKind kind = g_IsVessantEdition ? ServicePasswordKind::Alternative : ServicePasswordKind::Service;
  if (ServicePasswordTyped(*this, kind)) {
    CCalDlg dlg(nullptr, this);
    dlg.DoModal();
  }
  m_PatientList.SetFocus();
}

void CMainWnd::OnAlignmentTool()
{
  if (ServicePasswordTyped(*this, ServicePasswordKind::Service)) {
    CAlignmentDlg dlg(this);
    dlg.DoModal();
  }
  m_PatientList.SetFocus();
}

void CMainWnd::OnSelectAllPatients()
{
  if (m_Page == 0)
    for (int row = 0; row < m_PatientList.GetItemCount(); ++row)
      m_PatientList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Invalidate(FALSE);
  UpdateWindow();
}

void CMainWnd::OnExamCalibration()
{
  if (m_Page != 3) return;
  CCalibration* calibration = nullptr;
  if (m_DisplayId == 1 && m_WFExams[0]) calibration = &m_WFExams[0]->m_calibration;
  if (m_DisplayId == 12 && m_CTExams[0]) calibration = &m_CTExams[0]->m_calibration;
  if (!calibration) return;
  CCalDlg dlg(calibration, this);
  dlg.DoModal();
}

void CMainWnd::OnHelp()
{
  // The help lives beside the program: a bare name would be looked for wherever it was started.
  const CString help(Utf8ToWide(GetProgramFolder() + "/KorvaneDocs/index.html").c_str());
  const CString failure = L"Failed to open the help file '" + help + L"'.";
  // The viewer tells only by its exit whether it found a way to show the page; the program does
  // not wait for it, and hears of a failure on its own thread.
  auto exited = [failure](int status) {
    if (status != 0) korvane::ui::PostToUiThread([failure] { ErrorBox(failure); });
  };
  if (!OpenWithDesktop(help, exited)) ErrorBox(failure);
}

void CMainWnd::ReturnFromPlanImage(bool taskPanel)
{
  m_DisplayId = 42;
  if (m_PlanBigWnd) m_PlanBigWnd->ShowWindow(SW_HIDE);
  if (m_Display) {
    RepaintWindow(m_Display);
    m_Display->ShowWindow(SW_SHOW);
  }
  ShowDisplayCommands();
  if (m_PlanPanelKind == 0) ShowWFPanel();
  if (m_PlanPanelKind == 1) ShowCTPanel();
  if (m_PlanPanelKind == 2) ShowWFCTPanel();
  if (m_PlanPanelKind == 3 && taskPanel) ShowTaskPanel(m_RunningTask);
}

void RegisterServiceCommands()
{
  for (UINT id : {412u, (UINT)ID_KEY_DATABASE, 1007u, (UINT)ID_KEY_CALIBRATION, (UINT)ID_KEY_ALIGNMENT,
                  (UINT)ID_KEY_SELECT_ALL, (UINT)ID_KEY_EXAM_CALIBRATION, (UINT)ID_KEY_HELP})
    SetMainWndCommandHook(id, &RunCommand);
}
