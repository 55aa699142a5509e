// The exam display page's tools on the shown exams and picture: the toric planner after its
// pre-operative dialog, the lens-order screen and export, the screen save and print, and the
// data export.
#include "app/DisplayRunners.h"
#include "app/DisplayFactory.h"
#include "app/DisplayTables.h"
#include "app/MainWnd.h"
#include "app/MainWndCommands.h"
#include "app/MainWndHooks.h"
#include "app/PreopDialogHook.h"

#include "database/Database.h"
#include "display/MemWnd.h"
#include "exam/CTExam.h"
#include "exam/ExamDlg.h"
#include "exam/WFExam.h"
#include "export/ExamXmlExport.h"
#include "export/LensOrderExport.h"
#include "foundation/GuidText.h"
#include "foundation/Helpers.h"
#include "planner/MeasuredAstigmatism.h"
#include "platform/base/MessageBox.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

namespace {

// The window whose picture Save, Print and Export Data take.
CMemWnd* PictureWindow(CMainWnd& w)
{
  // Displays 43 and 45 to 49 have their picture in a window other than m_Display. The result can
  // be null, so each caller tests it before use.
  if (w.m_DisplayId == 43) return AsMemWnd(w.m_PlanBigWnd);
  if (w.m_DisplayId >= 45 && w.m_DisplayId <= 49) return AsMemWnd(w.m_OverlayWnd);
  return AsMemWnd(w.m_Display);
}

// Codes 1 and 4 give OD; every other value, even an unexpected one, gives OS.
CString Eye(int eye) { return eye == 1 || eye == 4 ? L"OD" : L"OS"; }

// An id needs both a case here and an entry in RegisterExamPageExports; with only one of the two
// the command does nothing.
void RunCommand(CMainWnd& w, UINT id)
{
  switch (id) {
  case 1061: w.OnToricPlanner(); break;
  case 1027: w.OnLensOrderDisplay(); break;
  case 1063: w.OnExportOrder(); break;
  case 1064: w.OnExportData(); break;
  case 1065: w.OnSaveScreen(); break;
  case 1066: w.OnPrintScreen(); break;
  default: break;
  }
}

}  // namespace

void FillMeasuredToric(CMainWnd& w, CCTExam& ct) { FillMeasuredAstigmatism(ct, w.m_WFExams[0]); }

void CMainWnd::OnToricPlanner()
{
  if (m_DisplayId == 42) return;
  CCTExam* ct = m_CTExams[0];
  if (!ct) return;
  CPreopToricData& p = ct->m_preopToric;
  // ResetCTPlanState moves the operator's choice into savedUseAdjustment and clears useAdjustment,
  // so the choice is brought back before the dialog shows it.
  p.useAdjustment = p.savedUseAdjustment;
  p.adjustmentDone = 0;
  FillMeasuredToric(*this, *ct);
  const int answer = RunPreopDataDialog(this, &p, m_OdPairLoaded, g_HasTopography);
  // Kept whether the dialog was confirmed or cancelled, but only with topography.
  if (g_HasTopography) p.savedUseAdjustment = p.useAdjustment;
  if (answer == IDOK) {
    DeleteDisplay();
    g_CurrentCTDisplay = -1;
    DisplayRequest r = MainDisplayRequest(*this, RecordsOf(Records::ToricPlanner));
    r.ct[0] = ct;
    r.odPairLoaded = m_OdPairLoaded;
    m_Display = CreateDisplayWindow("CPlannerWnd", r);
    if (m_OverlayWnd) m_OverlayWnd->ShowWindow(SW_HIDE);
    DeleteWnd(m_PlanBigWnd);
    m_DisplayId = 42;
    MarkShownDisplay();
    return;
  }
  // After a cancel nothing has been deleted yet, so outside a task the present display simply
  // stays. Within a task, the step back goes to the previous position, or out through OnBack if no
  // display was shown. With m_TaskPrevPos 2 the display id becomes 34.
  if (m_RunningTask < 0) return;
  if (m_TaskShownCount == 0) {
    OnBack();
    return;
  }
  m_TaskPos = m_TaskPrevPos;
  m_DisplayId = 32 + m_TaskPos;
  MarkTaskDisplay();
}

void CMainWnd::OnLensOrderDisplay()
{
  if (m_DisplayId == 41) return;
  DeleteDisplay();
  g_CurrentCTDisplay = -1;
  if (m_OverlayWnd) m_OverlayWnd->ShowWindow(SW_HIDE);
  DisplayRequest r = MainDisplayRequest(*this, RecordsOf(Records::LensOrder));
  r.wf[0] = m_WFExams[0];
  r.ct[0] = m_CTExams[0];
  m_Display = CreateDisplayWindow("CLumoraSumWnd", r);
  m_DisplayId = 41;
  MarkShownDisplay();
}

void CMainWnd::OnExportOrder()
{
  // No is the default button, so a stray Enter does not export.
  if (MessageBox(nullptr, L"Have you verified lens dots placements?", L"Warning",
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL) != IDYES)
    return;
  CWFExam* e = m_WFExams[0];
  if (!e) return;
  // Each pass reports only the first missing entry, opens the exam dialog and checks again from
  // the top. If clinic and sphere are both missing and only the clinic is filled in, the second
  // pass asks for the sphere. The loop ends when all checks pass, on a cancelled dialog or on a
  // read-only database.
  for (;;) {
    const wchar_t* failed = nullptr;
    // In these checks 1e9 (1000000000 for the axis) means not entered, so zero is a valid entry.
    // Base curves 1 and 2 need no extra text; any other value does.
    if (e->m_header.clinicId == GUID_NULL)
      failed = L"Clinic is not specified.";
    else if (e->m_header.physicianId == GUID_NULL)
      failed = L"Physician is not specified.";
    else if (e->m_trialLensPower == 1e9)
      failed = L"Please enter lens power.";
    else if ((e->m_baseCurve != 1 && e->m_baseCurve != 2) && e->m_otherBaseCurve.IsEmpty())
      failed = L"Please enter 'Other' information for lens base curve.";
    else if (e->m_manifestSphere == 1e9)
      failed = L"Please enter sphere.";
    else if (e->m_manifestCylinder == 1e9)
      failed = L"Please enter cylinder.";
    else if (e->m_manifestAxis == 1000000000)
      failed = L"Please enter axis.";
    if (!failed) break;
    ErrorBox(failed);
    // Tested before the dialog opens, so the operator does not type changes that cannot be stored.
    if (!IsDatabaseWritable()) {
      ErrorBox(L"You can not make changes to the exam because database is opened as read-only.");
      return;
    }
    CExamDlg dlg(this, e);
    if (dlg.DoModal() != IDOK) return;
    // Saved after every OK, even if the next pass still finds something missing.
    theDatabase.SaveWFExam(*e);
    RepaintWindow(m_Display);
  }
  // The picture is encoded from this window, so it is repainted first to show the exam's present
  // values.
  RepaintWindow(m_Display);
  Matrix<unsigned char> picture;
  if (CMemWnd* m = AsMemWnd(m_Display)) m->EncodeImage(picture, 2);
  ExportLensOrder(*e, picture);
}

void CMainWnd::OnSaveScreen()
{
  CWFExam* wf = m_WFExams[0];
  CCTExam* ct = m_CTExams[0];
  // The wavefront exam takes precedence when both are loaded; with neither, the UID keeps its
  // earlier value.
  if (wf || ct) m_DicomRecord.SeriesInstanceUID = GuidString(wf ? wf->m_header.examId : ct->m_header.examId);
  // A description already set is kept, and none is built while either selection count is nonzero.
  // Two wavefront exams with eye code 1 in the first and no topography give "Multi OD Wavefront".
  if (m_DicomRecord.StudyDescription.IsEmpty() && m_WFCount == 0 && m_SelCTTotal == 0 && (wf || ct)) {
    CString& d = m_DicomRecord.StudyDescription;
    if (wf && !ct)
      d = (m_WFExams[1] ? L"Multi " : L"") + Eye(wf->m_header.eye) + L" Wavefront";
    else if (wf)
      d = Eye(wf->m_header.eye) + L" Wavefront and Corneal Topography";
    else
      d = (m_CTExams[1] ? L"Multi " : L"") + Eye(ct->m_header.eye) + L" Corneal Topography";
    const CExamHeader& h = wf ? wf->m_header : ct->m_header;
    // Zero padding keeps the fixed width DICOM expects: 9 h 5 min 7 s becomes 090507.
    m_DicomRecord.StudyDate.Format(L"%04i%02i%02i", h.year, h.month, h.day);
    m_DicomRecord.StudyTime.Format(L"%02i%02i%02i", h.hour, h.minute, h.second);
  }
  if (CMemWnd* m = PictureWindow(*this)) {
    if (m_DisplayId == 8) m->DrawOverlay();
    m->SaveScreen(m_DicomRecord);
  }
  // Cleared so that the next save builds its own text; the IsEmpty test above would otherwise keep
  // this one.
  m_DicomRecord.StudyDescription = L"";
}

void CMainWnd::OnPrintScreen()
{
  if (CMemWnd* m = PictureWindow(*this)) m->PrintScreen();
}

void CMainWnd::OnExportData()
{
  // An early return added below would have to call EndWaitCursor first.
  AfxGetApp()->BeginWaitCursor();
  if (CMemWnd* d = AsMemWnd(m_Display)) d->RepaintMemDC();
  Matrix<unsigned char> picture;
  CMemWnd* m = PictureWindow(*this);
  if (m) {
    if (m_DisplayId == 8) m->DrawOverlay();
    // Format 1 is used when the JPG setting is on, otherwise 2, which the lens order always uses.
    m->EncodeImage(picture, g_Settings.exportJpg ? 1 : 2);
  }
  CExam* first = nullptr;
  CExam* second = nullptr;
  // Two exams of one kind are exported together, or the first wavefront exam with the first
  // topography exam when both kinds are loaded. With no exam, first stays null and nothing is
  // exported.
  if (m_WFExams[0] && !m_CTExams[0]) {
    first = m_WFExams[0];
    second = m_WFExams[1];
  } else if (m_CTExams[0] && !m_WFExams[0]) {
    first = m_CTExams[0];
    second = m_CTExams[1];
  } else if (m_WFExams[0]) {
    first = m_WFExams[0];
    second = m_CTExams[0];
  }
  if (first && m) {
    m_DicomRecord.SeriesInstanceUID = GuidString(first->m_header.examId);
    ExportExamXml(first, second, picture, m_DicomRecord, m->m_MemDC.m_RGBData, m->m_w, m->m_h);
  }
  AfxGetApp()->EndWaitCursor();
}

void RegisterExamPageExports()
{
  for (UINT id : {1061u, 1027u, 1063u, 1064u, 1065u, 1066u}) SetMainWndCommandHook(id, &RunCommand);
}
