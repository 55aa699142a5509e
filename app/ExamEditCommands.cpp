// The exam page's commands on the chosen exams: edit one exam (or average several of one eye),
// delete exams with the links their partners hold and their side records, and send the
// refraction and keratometry of up to one exam per list to a refractor.
#include "app/MainWnd.h"
#include "app/MainWndCommands.h"
#include "app/MainWndHooks.h"

#include "database/Database.h"
#include "exam/CTExam.h"
#include "exam/ExamAveDlg.h"
#include "exam/ExamDlg.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "export/SerialRefraction.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"

#include <memory>

namespace {

bool IsRightEyeCode(int eye) { return eye == 1 || eye == 4; }

void EditOne(CMainWnd& w, CExam* exam)
{
  if (!exam) return;
  const int eye = exam->m_header.eye;
  CExamDlg dlg(&w, exam);
  if (dlg.DoModal() != IDOK) return;
  theDatabase.SaveExam(*exam);
  // An exam that changed its eye moves to the other eye's list, where its row is another.
  if (exam->m_header.eye != eye) w.ClearExamSelection();
  for (CXPListCtrl& list : w.m_ExamLists) list.m_HotRow = -1;
  w.FillExamLists();
}

// The partner (the exam of the other kind on the same eye whose link names the exam) loses
// its link; a partner that cannot be found or loaded keeps it.
void UnlinkPartner(const GUID& id, bool wavefront, bool rightEye)
{
  double scan = 0.0;
  int images = 0;
  if (theDatabase.PeekExam(id, scan, images, wavefront ? 1 : 2) == GUID_NULL) return;
  const Matrix<CExamHeader>& headers = theDatabase.m_examHeaders;
  for (int i = 0; i < headers.rows; ++i) {
    const CExamHeader& h = headers[i];
    if (h.type != (wavefront ? 2 : 1) || (rightEye ? !h.IsOD() : !h.IsOS())) continue;
    if (wavefront) {
      if (theDatabase.PeekExam(h.examId, scan, images, 2) != id) continue;
      auto partner = std::make_unique<CCTExam>();
      if (theDatabase.LoadCTExam(h.examId, *partner) != 1) return;
      partner->m_header.linkedExamId = GUID_NULL;
      theDatabase.SaveCTExam(*partner);
      return;
    }
    auto candidate = std::make_unique<CWFExam>();
    if (theDatabase.LoadWFExam(h.examId, *candidate) != 1 || candidate->m_header.linkedExamId != id) continue;
    candidate->m_header.linkedExamId = GUID_NULL;
    theDatabase.SaveWFExam(*candidate);
    return;
  }
}

}  // namespace

void CMainWnd::OnEditExam()
{
  HidePreviews();
  if (m_Page == 1) {
    CollectSelection();
    const int n = m_SelWFTotal + m_SelCTTotal;
    if (n == 0) {
      ErrorBox(L"No exam is selected.");
      return;
    }
    if (n == 1) {
      if (!LoadSelectedExams()) return;
      EditOne(*this, m_WFExams[0]);
      EditOne(*this, m_CTExams[0]);
      FreeExams();
      return;
    }
    if (m_SelCTTotal == 0) {
      if (!LoadSelectedExams()) return;
      int right = 0;
      for (int i = 0; i < m_WFCount; ++i)
        if (m_WFExams[i] && IsRightEyeCode(m_WFExams[i]->m_header.eye)) ++right;
      if (right == m_WFCount || right == 0) {
        CExamAveDlg dlg(this, reinterpret_cast<CExam* const*>(m_WFExams), m_SelWFTotal);
        if (dlg.DoModal() == IDOK) {
          m_ExamListValid = 0;
          FillExamLists();
        }
        return;
      }
    }
    ErrorBox(L"Please select only one exam, or select mutiple OD or OS WF exams.");
    return;
  }
  if (m_Page != 3) return;
  for (CExam* exam : {static_cast<CExam*>(m_WFExams[0]), static_cast<CExam*>(m_CTExams[0])}) {
    if (!exam) continue;
    CExamDlg dlg(this, exam);
    if (dlg.DoModal() == IDOK) theDatabase.SaveExam(*exam);
  }
  // Changed header texts show at once.
  if (m_Display) RepaintWindow(m_Display);
}

void CMainWnd::OnDeleteExams()
{
  HidePreviews();
  CollectSelection();
  if (m_SelWFTotal + m_SelCTTotal == 0) {
    ErrorBox(L"No exam is selected.");
    return;
  }
  if (MessageBox(nullptr, L"Delete selected exams?", L"Information",
                 MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL) != IDYES)
    return;
  if (!AskYesNo(L"You are about to remove selected exams\nfrom the database. Are you sure?", FALSE, TRUE)) return;
  // Without a module nothing leaves the database, so the side records of the exams that stay
  // are kept as well.
  const bool deleting = theDatabase.IsModuleLoaded() && theDatabase.m_DeleteExam;
  for (int k = 0; k < 4 && deleting; ++k) {
    const bool wavefront = k < 2, rightEye = k == 0 || k == 2;
    for (int s = 0; s < m_SelCount[k]; ++s) {
      const GUID id = m_SelGuids[k][s];
      UnlinkPartner(id, wavefront, rightEye);
      theDatabase.m_DeleteExam(&id);
      if (wavefront) {
        const CString side = GetExamSideFilePath(id);
        if (FileExists(side)) DeleteFile(side);
      }
    }
  }
  ClearExamSelection();
  m_ExamListValid = 0;
  FillExamLists();
}

void CMainWnd::OnSendARKR()
{
  CollectSelection();
  if (m_SelWFTotal + m_SelCTTotal == 0) {
    ErrorBox(L"No exam is selected.");
    return;
  }
  for (int k = 0; k < 4; ++k)
    if (m_SelTotal[k] > 1) {
      ErrorBox(L"Invalid exam selection.");
      return;
    }
  if (!LoadSelectedExams()) return;
  AfxGetApp()->BeginWaitCursor();
  CWFExam* rightWF = nullptr;
  CWFExam* leftWF = nullptr;
  CCTExam* rightCT = nullptr;
  CCTExam* leftCT = nullptr;
  if (m_LoadedCount[0]) rightWF = m_WFExams[0] && m_WFExams[0]->m_header.IsOD() ? m_WFExams[0] : m_WFExams[1];
  if (m_LoadedCount[1]) leftWF = m_WFExams[0] && m_WFExams[0]->m_header.IsOS() ? m_WFExams[0] : m_WFExams[1];
  for (CWFExam* e : {rightWF, leftWF}) {
    if (!e) continue;
    e->Process();
    ApplyExamSideFile(*e);
  }
  if (m_LoadedCount[2]) rightCT = m_CTExams[0] && m_CTExams[0]->m_header.IsOD() ? m_CTExams[0] : m_CTExams[1];
  if (m_LoadedCount[3]) leftCT = m_CTExams[0] && m_CTExams[0]->m_header.IsOS() ? m_CTExams[0] : m_CTExams[1];
  for (CCTExam* e : {rightCT, leftCT})
    if (e) e->Process();
  SendRefractionToSerialPort(rightWF, rightCT, leftWF, leftCT);
  FreeExams();
  AfxGetApp()->EndWaitCursor();
}

namespace {
void RunCommand(CMainWnd& w, UINT id)
{
  switch (id) {
  case 1024: w.OnEditExam(); break;
  case 1025: w.OnDeleteExams(); break;
  case 1028: w.OnSendARKR(); break;
  default: break;
  }
}
}  // namespace

void RegisterExamEditCommands()
{
  for (UINT id : {1024u, 1025u, 1028u}) SetMainWndCommandHook(id, &RunCommand);
}
