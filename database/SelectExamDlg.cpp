/*
 * Lists the patient's stored exams that match one type and eye, and turns the chosen rows into
 * exam ids. The constructor loads the headers into the database object's shared array, and each
 * row keeps its header's index there, so that array must not be reloaded while the dialog is open.
 * Initialisation builds the list, its columns and its rows, then hovering over the number column
 * shows a preview. OK and a double click both end in the same handler, which fills the result
 * fields before closing.
 */
#include "database/SelectExamDlg.h"

#include "database/Database.h"
#include "database/ExamPickerLayout.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"

namespace {

constexpr UINT kListId = 1120;

const DialogItem kItems[] = {
    {IDCANCEL, ControlKind::Button, L"Cancel", 5, 8, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 61, 8, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CSelectExamDlg::IDD, L"", L"MS Shell Dlg", 8, 116, 27,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CSelectExamDlg::CSelectExamDlg(CWnd* parent, const CPatient* patient, int currentNumber, int examType, int eye,
                               CMFont* font)
    : CDialog(kTemplate, parent), m_currentNumber(currentNumber), m_examType(examType), m_eye(eye), m_font(font)
{
  theDatabase.LoadExamHeaders(patient ? patient->id : GUID_NULL);
}

void CSelectExamDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_ok);
  DDX_Control(dx, IDCANCEL, m_cancel);
}

// The map is built once for all instances, as it holds only member pointers and gets the object at
// dispatch. What it does not take goes on to the base class.
bool CSelectExamDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CSelectExamDlg> map{MapNotify(kListId, LVN_HOTTRACK, &CSelectExamDlg::OnHotTrackList),
                                              MapNotify(kListId, NM_DBLCLK, &CSelectExamDlg::OnDblClkList)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSelectExamDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  const ExamPickerLayout l = LayOutExamPicker(*this);
  m_listScreenLeft = l.listScreenLeft;
  m_dialogHeight = l.dh;
  const bool wavefront = m_examType == 1;
  // Only type 1 allows several selected rows, so the branch of OnOK that collects many ids serves
  // that type alone.
  CreateExamList(m_list, wavefront ? 0 : LVS_SINGLESEL, CRect(l.m, l.m, l.m + l.lw, l.m + l.la), this, kListId, m_font);

  // Ver to Operator are 3 pixels wide, which hides their text but keeps the column numbering. Scan
  // shrinks to 0 for other types than wavefront.
  const int widths[12] = {ColumnWidth(m_font, L"0000  "), ColumnWidth(m_font, L"0000-00-00   "),
                          ColumnWidth(m_font, L"00:00:00   "), 3, 3, 3, 3, 3,
                          ColumnWidth(m_font, L"Preop  "), ColumnWidth(m_font, L"Srs  "),
                          wavefront ? ColumnWidth(m_font, L"0.00 mm  ") : 0, ColumnWidth(m_font, L"OD/OS  ")};
  static const wchar_t* const titles[13] = {L"#", L"Date", L"Time", L"Ver", L"Mode", L"Clinic", L"Physician",
                                            L"Operator", L"Preop", L"Srs", L"Scan", L"OD/OS", L"Note"};
  int sum = 0;
  for (int c = 0; c < 12; ++c) {
    m_list.InsertColumn(c, titles[c], widths[c]);
    sum += widths[c];
  }
  // Note takes what the other columns leave, less 2% of l.W. With lw 800, sum 500 and W 1000 it
  // gets 800 - 500 - 20 = 280.
  m_list.InsertColumn(12, titles[12], l.lw - sum - RoundToInt(l.W * 0.02));
  m_numberColumnWidth = widths[0];

  CString caption;
  bool captionSet = true;
  if (wavefront) {
    if (m_eye == 1 || m_eye == 4) caption = L"Please select a second OD WF exam";
    else if (m_eye == 2 || m_eye == 3) caption = L"Please select a second OS WF exam";
    else if (m_eye == 5) caption = L"Please select a second WF exam";
    else captionSet = false;
  } else {
    caption = m_eye == 1 || m_eye == 4 ? L"Please select a second OD CT exam" : L"Please select a second OS CT exam";
  }
  if (captionSet) {
    // A current number of 0 means no exam is selected yet, so the title gets no suffix.
    if (m_currentNumber != 0) {
      CString suffix;
      suffix.Format(L" (Current selected is #%i)", m_currentNumber);
      caption += suffix;
    }
    SetWindowText(caption);
  }

  for (int i = 0; i < theDatabase.m_examHeaders.GetCount(); ++i) {
    const CExamHeader& h = theDatabase.m_examHeaders[i];
    if (h.type != m_examType || !EyeFits(h.eye, m_eye)) continue;
    CString mark;
    int imageCount = 1;
    // The stored exam's own scan diameter, as the exam lists show it: a loaded exam knows its
    // diameter only once processed.
    double diameter = 0.0;
    if (h.type == 1 || h.type == 2) {
      // PeekExam also fills the diameter and the image count. The mark needs a linked id, a
      // partner that passes the one-eye test and a size above 0; the size callback may be unset,
      // so it is tested before it is called.
      const GUID linked = theDatabase.PeekExam(h.examId, diameter, imageCount, h.type);
      if (linked != GUID_NULL && PartnerOfOneEye(h, linked) && theDatabase.m_GetExamSize &&
          theDatabase.m_GetExamSize(&linked) > 0)
        mark = L" .";
    }
    CString scan, eyeText;
    if (h.type == 1) {
      scan = ScanText(diameter);
      eyeText = h.IsOD() ? L"OD" : L"OS";
    }
    const int row = m_list.InsertItem(m_list.GetItemCount(), L"");
    SetExamRowTexts(m_list, row, h, mark, {scan, eyeText, h.note});
    // The row keeps the header's index because skipped headers make the two differ: if only
    // headers 0 and 2 fit, rows 0 and 1 hold 0 and 2.
    m_list.SetItemData(row, (DWORD_PTR)i);
    if (h.type == 2 && imageCount == 2) m_list.m_RowFlags[row] = 1;
  }

  CreateExamPreview(m_preview, this);
  m_list.SetFocus();
  // FALSE keeps the focus just given to the list; TRUE would let the dialog manager move it to its
  // default control.
  return FALSE;
}

void CSelectExamDlg::OnHotTrackList(NMHDR* nm, LRESULT*)
{
  const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(nm);
  CPoint cursor = item->ptAction;
  m_list.ClientToScreen(&cursor);
  // The preview belongs to the first column only. With the list's left edge at 200 and a column 40
  // wide, a cursor at 230 passes and one at 250 hides it.
  if (cursor.x - m_listScreenLeft > m_numberColumnWidth) {
    m_preview.ShowWindow(SW_HIDE);
    return;
  }
  const CPoint local = item->ptAction;
  const int row = m_list.HitTest(local);
  const CExamHeader* header = HeaderOfRow(m_list, row);
  if (!header) {
    m_preview.ShowWindow(SW_HIDE);
    return;
  }
  // The visibility test is needed because hiding the preview leaves m_hoverRow unchanged; without
  // it, returning to the same row would show nothing.
  if (m_preview.IsWindowVisible() && row == m_hoverRow) return;
  m_hoverRow = row;
  // Rows in the lower half open the preview upwards. With a dialog height of 600, y 350 gives 350
  // - 254 = 96, while y 100 gives 140.
  const int dy = local.y > RoundToInt(m_dialogHeight * 0.5) ? -254 : 40;
  ShowExamPreview(m_preview, *header, local.x + 20, local.y + dy);
}

void CSelectExamDlg::OnDblClkList(NMHDR*, LRESULT*)
{
  m_preview.ShowWindow(SW_HIDE);
  OnOK();
}

void CSelectExamDlg::OnMouseMove(UINT flags, CPoint point)
{
  m_preview.ShowWindow(SW_HIDE);
  CDialog::OnMouseMove(flags, point);
}

void CSelectExamDlg::OnOK()
{
  m_preview.ShowWindow(SW_HIDE);
  const int mark = m_list.GetSelectionMark();
  const CExamHeader* marked = HeaderOfRow(m_list, mark);
  // Without a marked row the dialog stays open and the result fields keep their values.
  if (!marked) return;
  m_selectedCount = 1;
  if (m_list.GetSelectedCount() <= 1) {
    m_selectedId = marked->examId;
  } else {
    for (GUID& id : m_selectedIds) id = GUID_NULL;
    int n = 0;
    // Walks the selected rows from the top and stops once the id array is full, so further rows
    // are dropped. Rows A, B and C give a count of 3 and leave C in m_selectedId. With a single
    // row only m_selectedId is set, not the array.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0 && n < kMaxSourceExams;
         row = m_list.GetNextItem(row, LVNI_SELECTED))
      if (const CExamHeader* h = HeaderOfRow(m_list, row)) m_selectedIds[n++] = h->examId;
    m_selectedCount = n;
    if (n > 0) m_selectedId = m_selectedIds[n - 1];
  }
  EndDialog(IDOK);
}
