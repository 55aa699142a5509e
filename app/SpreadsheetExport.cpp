// Excel Export: the chosen patients' exams, one at a time, into the wavefront, topography and
// combined export workbooks, a pair's topography exam both on its own and in its pair's row.
#include "app/SpreadsheetExport.h"

#include "app/DisplayRunners.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/SpreadsheetRecord.h"

#include "database/Database.h"
#include "display/ImgInfoWnd.h"
#include "display/MFont.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "export/excel/CTExamSheet.h"
#include "export/excel/ExcelExportFrame.h"
#include "export/excel/WFCTExamSheet.h"
#include "export/excel/WFExamSheet.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 200;
constexpr int kShownFrom = 5;  // fewer exams go by without a window
// The one exporter result that ends the whole run; ExportExam counts an exam with another result
// as written.
constexpr int kWriterCannotStart = -2;

CString Count(int n, const wchar_t* singular, const wchar_t* plural)
{
  // Zero takes the singular as well: no exams left reads "0 Exam".
  CString text;
  text.Format(L"%i %s", n, n <= 1 ? singular : plural);
  return text;
}

// Paints a title, a status line and a bar from its public fields; whoever changes a field calls
// Repaint afterwards.
class ProgressWnd : public CImgInfoWnd {
public:
  ProgressWnd() : m_titleFont(16, FW_NORMAL, L"Arial"), m_statusFont(18, FW_NORMAL, L"Arial") {}
  void RepaintMemDC() override
  {
    CMDC& dc = m_MemDC;
    // Takes edges, not a size, so the numbers below read left, top, right, bottom.
    auto Fill = [&dc](int l, int t, int r, int b, COLORREF c) { dc.FillSolidRect(l, t, r - l, b - t, c); };
    const COLORREF grey = RGB(204, 204, 204), white = RGB(255, 255, 255), blue = RGB(0, 0, 255);
    dc.FillSolidRect(0, 0, m_w, m_h, white);
    Fill(0, 5, 5, 200, grey);
    Fill(0, 195, 395, 200, grey);
    Fill(0, 0, 5, 5, white);
    Fill(395, 195, 400, 200, white);
    Fill(5, 0, 400, 40, RGB(207, 223, 239));
    Fill(5, 50, 400, 195, RGB(223, 255, 239));
    dc.DrawRect(CRect(5, 0, 400, 195), RGB(0, 0, 0), (COLORREF)-1);
    dc.DrawTextAligned(m_title, CRect(5, 0, 400, 40), &m_titleFont, RGB(0, 0, 0), 1, (COLORREF)-1);
    dc.DrawTextAligned(m_status, CRect(50, 60, 400, 100), &m_statusFont, RGB(0, 0, 0), 0, (COLORREF)-1);
    dc.DrawRect(CRect(50, 120, 350, 140), blue, RGB(208, 208, 208));
    // The track is 300 pixels wide, 3 for each percent: 40 percent fills from 50 to 170. More than
    // 100 would run past the frame, so ExportProgress caps it.
    if (m_percent > 0) Fill(50, 120, 50 + 3 * m_percent, 140, blue);
  }
  CString m_title, m_status;
  int m_percent = 0;

private:
  CMFont m_titleFont, m_statusFont;
};

// Borrowed from the running ProgressShown, which owns the window; null between exports and during
// short ones.
ProgressWnd* g_progress = nullptr;

CString StatusText(int patients, int exams)
{
  return Count(patients, L"Patient", L"Patients") + L" with " + Count(exams, L"Exam", L"Exams") + L" remaining";
}

// The window, shown over the middle of the main window, for as long as the export runs.
class ProgressShown {
public:
  ProgressShown(CMainWnd& w, int patients, int exams) : m_progress(exams)
  {
    // For a short export m_wnd stays null, and ExamDone and Hide then do nothing.
    if (exams < kShownFrom) return;
    CRect client;
    w.GetClientRect(&client);
    // Centres the window: a client area of 1000 by 700 puts it at 300, 250.
    const int left = (client.Width() - kWindowWidth) / 2, top = (client.Height() - kWindowHeight) / 2;
    m_wnd = std::make_unique<ProgressWnd>();
    m_wnd->m_title = L"Exporting " + Count(patients, L"Patient", L"Patients") + L" with " +
                     Count(exams, L"Exam", L"Exams") + L" to Excel spreadsheet";
    m_wnd->m_status = StatusText(patients, exams);
    m_wnd->Create(CRect(left, top, left + kWindowWidth, top + kWindowHeight), &w);
    g_progress = m_wnd.get();
    m_wnd->Repaint();
  }
  ~ProgressShown()
  {
    // Cleared first, so that ExcelExportProgressWindow does not hand out a window that is being
    // destroyed.
    g_progress = nullptr;
    if (m_wnd) m_wnd->DestroyWindow();
  }
  void ExamDone(int patientsLeft, int examsLeft)
  {
    if (!m_wnd) return;
    m_progress.Advance(examsLeft);
    m_wnd->m_percent = m_progress.percent;
    m_wnd->m_status = StatusText(patientsLeft, examsLeft);
    m_wnd->Repaint();
  }
  void Hide()
  {
    if (m_wnd) m_wnd->ShowWindow(SW_HIDE);
  }

private:
  ExportProgress m_progress;
  std::unique_ptr<ProgressWnd> m_wnd;
};

// The paths are worked out when the object is made, so one export keeps to the same three files
// throughout.
struct Workbooks {
  CString wf = ExcelWorkbookPath(kWFExamsWorkbook);
  CString ct = ExcelWorkbookPath(kCTExamsWorkbook);
  CString wfct = ExcelWorkbookPath(kWFCTExamsWorkbook);
};

// A stored partner whose record is gone (size 0) is no pair.
std::unique_ptr<CCTExam> LoadPartner(const GUID& wavefrontId)
{
  double scan = 0.0;
  int images = 0;
  const GUID linked = theDatabase.PeekExam(wavefrontId, scan, images, 1);
  // The linked id alone is no proof of a pair. Without the size function the partner cannot be
  // checked and counts as missing too.
  if (linked == GUID_NULL || !theDatabase.m_GetExamSize || theDatabase.m_GetExamSize(&linked) <= 0) return nullptr;
  return std::unique_ptr<CCTExam>(LoadCTExamForDisplay(linked));
}

enum class Visit { Skipped, Written, Stop };

// Loads the exam by its type, writes it and frees it on return, so that only one exam and its
// partner are in memory at a time. Skipped covers an exam that does not load and an unknown type;
// Stop tells the caller to end the run.
Visit ExportExam(const CExamHeader& h, const Workbooks& books)
{
  if (h.type == 1) {
    std::unique_ptr<CWFExam> wf(LoadWFExamForDisplay(h.examId));
    if (!wf) return Visit::Skipped;
    if (ExportWFExamToExcel(wf.get(), books.wf) == kWriterCannotStart) return Visit::Stop;
    if (std::unique_ptr<CCTExam> ct = LoadPartner(h.examId))
      if (ExportWFCTExamsToExcel(wf.get(), ct.get(), books.wfct) == kWriterCannotStart) return Visit::Stop;
    return Visit::Written;
  }
  if (h.type == 2) {
    std::unique_ptr<CCTExam> ct(LoadCTExamForDisplay(h.examId));
    if (!ct) return Visit::Skipped;
    return ExportCTExamToExcel(ct.get(), books.ct) == kWriterCannotStart ? Visit::Stop : Visit::Written;
  }
  return Visit::Skipped;
}

std::vector<CExamHeader> HeadersOf(const GUID& patientId)
{
  theDatabase.LoadExamHeaders(patientId);
  const Matrix<CExamHeader>& table = theDatabase.m_examHeaders;
  std::vector<CExamHeader> out;
  // Copied out, so that the caller's loop does not lean on the shared header table while exams are
  // loaded and written.
  for (int i = 0; i < table.rows; ++i) out.push_back(table[i]);
  return out;
}

void RunExcelExport(CMainWnd& w, UINT)
{
  CXPListCtrla& list = w.m_PatientList;
  if (list.GetNextItem(-1, LVNI_SELECTED) < 0) {
    ErrorBox(L"No patient is selected.");
    return;
  }
  WaitCursor wait;
  if (!AskForColumnChoices(w)) return;
  const Workbooks books;
  std::vector<GUID> patients;
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
    // The row's item data is the patient's index in m_patients, not the row number, as sorting
    // moves rows. An index outside the table is dropped.
    const int i = (int)list.GetItemData(row);
    if (i >= 0 && i < theDatabase.m_patients.rows) patients.push_back(theDatabase.m_patients[i].id);
  }
  int exams = 0;
  // A first pass over the headers just for the total, which the progress window and its step need
  // before the first exam.
  for (const GUID& id : patients) exams += (int)HeadersOf(id).size();

  int patientsLeft = (int)patients.size(), examsLeft = exams;
  // Each workbook is read and saved once for the whole export; a stop still saves what it took.
  ExcelExportSession session;
  // Declared after the session, so on an early return the window is destroyed before the session
  // is.
  ProgressShown progress(w, patientsLeft, exams);
  for (const GUID& id : patients) {
    for (const CExamHeader& h : HeadersOf(id)) {
      const Visit v = ExportExam(h, books);
      if (v == Visit::Stop) return;
      if (v == Visit::Skipped) continue;
      --examsLeft;
      progress.ExamDone(patientsLeft, examsLeft);
    }
    // Lowered only after a patient's last exam: the one being exported still counts as remaining.
    --patientsLeft;
  }
  // Ended here rather than at the end of the scope, so that the session is closed before the
  // operator is told of success.
  session.End();
  progress.Hide();
  const CString folder = ReadIniString(g_SystemIniSection, L"Export Excel Folder", g_SystemIniPath);
  const int n = (int)patients.size();
  InfoBox(Count(n, L"patient", L"patients") + (n <= 1 ? L" has" : L" have") + L" been exported to Excel spreadsheets in '" +
          folder + L"'.");
}

}  // namespace

ExportProgress::ExportProgress(int examCount) : exams(examCount)
{
  // Step stays 0 without exams, and the division by zero below is avoided.
  if (exams <= 0) return;
  // The step has two meanings: percent per exam up to 100 exams, exams per percent above. So 7
  // exams give 14 percent each, while 340 exams give one percent for every 3.
  step = exams <= 100 ? RoundToInt(100.0 / exams) : RoundToInt(exams / 100.0);
}

void ExportProgress::Advance(int examsLeft)
{
  if (exams <= 100) {
    // The rounded shares of a few exams can add up past the track's end.
    percent = std::min(100, percent + step);
    return;
  }
  // With a step of 3, two calls only count and the third adds a percent.
  if (++counter < step) return;
  counter = 0;
  percent = std::min(examsLeft > 0 ? 99 : 100, percent + 1);
}

CImgInfoWnd* ExcelExportProgressWindow() { return g_progress; }

void RegisterSpreadsheetExport() { SetMainWndCommandHook(319, &RunExcelExport); }
