/*
 * Shows the fellow eye's wavefront and topography exams in two lists and returns one id of each
 * kind. The constructor loads the headers into the database object's shared array and sizes its
 * own per-exam vectors to match; rows keep the header index, which ties all of these together, so
 * the array must not be reloaded meanwhile. A click in one list can highlight the linked partner
 * in the other. OK takes both selected rows, or completes a single marked one with its linked
 * exam. The click, hover and OK handlers read the lists' selection marks or highlighted rows,
 * which must stay in step with the visible selection.
 */
#include "database/SelectTwoExamDlg.h"

#include "database/Database.h"
#include "database/ExamPickerLayout.h"
#include "database/ExamSourceLists.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"

namespace {

constexpr UINT kWfListId = 312;
constexpr UINT kCtListId = 313;

const DialogItem kItems[] = {
    {IDCANCEL, ControlKind::Button, L"Cancel", 40, 65, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 97, 65, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CSelectTwoExamDlg::IDD, L"", L"MS Shell Dlg", 8, 187, 87,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// Sets the selection mark as well as the item state, because the click and OK handlers read the
// mark only. The list must have a row.
void SelectFirstRow(CXPListCtrl& list)
{
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(0);
}

}  // namespace

// A count of 1 makes that list preselected: wavefront gives 1, else topography gives 2, else 0.
// Wavefront wins when both counts are 1.
CSelectTwoExamDlg::CSelectTwoExamDlg(CWnd* parent, const CPatient* patient, int eye, CMFont* font, int wfCount,
                                     int ctCount, const std::vector<CString>& marks)
    : CDialog(kTemplate, parent), m_eye(eye), m_font(font), m_wfCount(wfCount), m_ctCount(ctCount),
      m_preselect(wfCount == 1 ? 1 : ctCount == 1 ? 2 : 0)
{
  theDatabase.LoadExamHeaders(patient ? patient->id : GUID_NULL);
  const size_t n = (size_t)theDatabase.m_examHeaders.GetCount();
  m_marks.assign(n, CString());
  m_imageCounts.assign(n, 1);
  m_scanDiameters.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    // The three sources are read by header index, so they must follow the order of the loaded
    // headers. A shorter source leaves the defaults: with five headers and three marks, entries 3
    // and 4 stay empty.
    if (i < marks.size()) m_marks[i] = marks[i];
    if (i < g_ExamImageCounts.size()) m_imageCounts[i] = g_ExamImageCounts[i];
    if (i < g_ExamScanDiameters.size()) m_scanDiameters[i] = g_ExamScanDiameters[i];
  }
}

void CSelectTwoExamDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_ok);
  DDX_Control(dx, IDCANCEL, m_cancel);
}

bool CSelectTwoExamDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using D = CSelectTwoExamDlg;
  // Both lists share each handler, which tells them apart by the control id through ListOf.
  static const MessageMap<D> map{
      MapNotify(kWfListId, NM_CLICK, &D::OnClickList),        MapNotify(kCtListId, NM_CLICK, &D::OnClickList),
      MapNotify(kWfListId, NM_RCLICK, &D::OnRClickList),      MapNotify(kCtListId, NM_RCLICK, &D::OnRClickList),
      MapNotify(kWfListId, NM_DBLCLK, &D::OnDblClkList),      MapNotify(kCtListId, NM_DBLCLK, &D::OnDblClkList),
      MapNotify(kWfListId, LVN_HOTTRACK, &D::OnHotTrackList), MapNotify(kCtListId, LVN_HOTTRACK, &D::OnHotTrackList)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSelectTwoExamDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  const ExamPickerLayout l = LayOutExamPicker(*this);
  // Each half holds a label strip 4m high above its list. With m 10 and la 600, half is 300: the
  // wavefront list spans 50 to 300 and the topography list 350 to 600.
  const int m = l.m, lw = l.lw, half = l.la / 2;
  m_listScreenLeft = l.listScreenLeft;
  m_ctListTop = half + 5 * m;
  CreateExamList(m_wfList, LVS_SINGLESEL, CRect(m, 5 * m, m + lw, half), this, kWfListId, m_font);
  CreateExamList(m_ctList, LVS_SINGLESEL, CRect(m, half + 5 * m, m + lw, 2 * half), this, kCtListId, m_font);
  const CString eyeText = m_eye == 1 || m_eye == 4 ? L"OD" : L"OS";
  m_wfLabel.Create(eyeText + L" WF", WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(m, m, 2 * m + lw / 2, 5 * m), this, 0xFFFF);
  m_ctLabel.Create(eyeText + L" CT", WS_CHILD | WS_VISIBLE | SS_RIGHT, CRect(m, half + m, 2 * m + lw / 2, half + 5 * m),
                   this, 0xFFFF);
  m_wfCountLabel.Create(L"", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(2 * m + lw / 2, m, m + lw, 5 * m), this, 0xFFFF);
  m_ctCountLabel.Create(L"", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(2 * m + lw / 2, half + m, m + lw, half + 5 * m),
                        this, 0xFFFF);
  for (CStatic* label : {&m_wfLabel, &m_ctLabel, &m_wfCountLabel, &m_ctCountLabel})
    if (m_font) label->SetFont(m_font);
  SetWindowText(m_eye == 1 || m_eye == 4 ? L"Please select fellow OD WF & CT exams"
                                         : L"Please select fellow OS WF & CT exams");

  const int widths[11] = {ColumnWidth(m_font, L"00     "), ColumnWidth(m_font, L"0000-00-00  "),
                          ColumnWidth(m_font, L"00:00:00  "), 3, 3, 3, 3, 3,
                          ColumnWidth(m_font, L"Preop  "), ColumnWidth(m_font, L"Srs  "),
                          ColumnWidth(m_font, L"0.00 mm  ")};
  static const wchar_t* const titles[12] = {L"#", L"Date", L"Time", L"Ver", L"Mode", L"Clinic", L"Physician",
                                            L"Operator", L"Preop", L"Srs", L"Scan", L"Note"};
  int sum = 0;
  for (int c = 0; c < 11; ++c) sum += widths[c];
  const int note = lw - sum - RoundToInt(l.W * 0.02);
  for (int c = 0; c < 11; ++c) {
    m_wfList.InsertColumn(c, titles[c], widths[c]);
    // Topography rows have no scan text, so that column gets no width and Note takes it over,
    // which keeps both lists equally wide. A scan width of 60 and a note of 200 become 0 and 260.
    m_ctList.InsertColumn(c, titles[c], c == 10 ? 0 : widths[c]);
  }
  m_wfList.InsertColumn(11, titles[11], note);
  m_ctList.InsertColumn(11, titles[11], note + widths[10]);
  m_numberColumnWidth = widths[0];

  for (int i = 0; i < theDatabase.m_examHeaders.GetCount(); ++i) {
    const CExamHeader& h = theDatabase.m_examHeaders[i];
    // Only types 1 and 2 have a list here, and eye 5 fills neither.
    if (m_eye == 5 || !EyeFits(h.eye, m_eye) || (h.type != 1 && h.type != 2)) continue;
    CXPListCtrl& list = h.type == 1 ? m_wfList : m_ctList;
    const int row = list.InsertItem(list.GetItemCount(), L"");
    SetExamRowTexts(list, row, h, m_marks[i], {h.type == 1 ? ScanText(m_scanDiameters[i]) : CString(), h.note});
    // This index later finds both the header and the entry in m_marks, so it must be the position
    // in the full header array and not the row number.
    list.SetItemData(row, (DWORD_PTR)i);
    if (m_imageCounts[i] == 2) list.m_RowFlags[row] = 1;
  }
  for (auto [list, label] : {std::pair{&m_wfList, &m_wfCountLabel}, std::pair{&m_ctList, &m_ctCountLabel}}) {
    CString text;
    const int n = list->GetItemCount();
    text.Format(L"%i%s", n, n < 2 ? L" Exam" : L" Exams");
    label->SetWindowText(text);
  }

  CreateExamPreview(m_preview, this);
  m_wfList.SetFocus();
  // The preselection rests on the caller's count, so the list itself is checked for a row first.
  if (m_preselect == 1 && m_wfList.GetItemCount() > 0) SelectFirstRow(m_wfList);
  if (m_preselect == 2 && m_ctList.GetItemCount() > 0) SelectFirstRow(m_ctList);
  return FALSE;
}

CXPListCtrl* CSelectTwoExamDlg::ListOf(const NMHDR* nm)
{
  if (nm->idFrom == kWfListId) return &m_wfList;
  if (nm->idFrom == kCtListId) return &m_ctList;
  return nullptr;
}

// The linked id comes from the header of the fully loaded exam, so the list decides which loader
// runs. The outputs may be used only when this returns true. A row without a header returns false
// with no message.
bool CSelectTwoExamDlg::LinkedExamOf(CXPListCtrl& list, int row, GUID& examId, GUID& linked)
{
  const CExamHeader* h = HeaderOfRow(list, row);
  if (!h) return false;
  examId = h->examId;
  int loaded = 0;
  if (&list == &m_wfList) {
    CWFExam exam;
    loaded = theDatabase.LoadWFExam(examId, exam);
    linked = exam.m_header.linkedExamId;
  } else {
    CCTExam exam;
    loaded = theDatabase.LoadCTExam(examId, exam);
    linked = exam.m_header.linkedExamId;
  }
  if (!loaded) ErrorBox(L"Failed to load exam.");
  return loaded != 0;
}

// Runs after a selection in list a. The highlight in b is only a hint, so it is set just when a's
// exam has a mark and b has no selection of its own; otherwise it is cleared. The highlight in a
// goes too, since a now has a real selection.
void CSelectTwoExamDlg::ClickLogic(CXPListCtrl& a)
{
  CXPListCtrl& b = Other(a);
  m_preview.ShowWindow(SW_HIDE);
  const int mark = a.GetSelectionMark();
  const CExamHeader* h = HeaderOfRow(a, mark);
  if (h && !m_marks[a.GetItemData(mark)].IsEmpty() && b.GetSelectionMark() < 0) {
    GUID examId{}, linked{};
    if (!LinkedExamOf(a, mark, examId, linked)) return;
    for (int row = 0; row < b.GetItemCount(); ++row) {
      const CExamHeader* partner = HeaderOfRow(b, row);
      if (!partner || partner->examId != linked) continue;
      b.m_MarkedRow = row;
      CRect r;
      // Brings the partner to the top as far as the list can scroll. Row 12 with top row 5 and a
      // height of 18 scrolls 126 pixels; a row above the top gives a negative distance and scrolls
      // back.
      if (b.GetItemRect(row, &r, LVIR_BOUNDS)) b.Scroll(CSize(0, r.Height() * (row - b.GetTopIndex())));
      break;
    }
    b.Invalidate();
  } else {
    b.m_MarkedRow = -1;
    b.Invalidate();
  }
  if (a.m_MarkedRow >= 0) {
    a.m_MarkedRow = -1;
    a.Invalidate();
  }
}

void CSelectTwoExamDlg::OnClickList(NMHDR* nm, LRESULT*)
{
  if (CXPListCtrl* a = ListOf(nm)) ClickLogic(*a);
}

// A right click on the selected row deselects it; on another row it changes nothing here.
void CSelectTwoExamDlg::OnRClickList(NMHDR* nm, LRESULT*)
{
  m_preview.ShowWindow(SW_HIDE);
  CXPListCtrl* a = ListOf(nm);
  if (!a) return;
  CXPListCtrl& b = Other(*a);
  // A preselected list cannot be emptied this way: its first row is selected again.
  if ((a == &m_wfList && m_preselect == 1) || (a == &m_ctList && m_preselect == 2)) {
    if (a->GetItemCount() > 0) SelectFirstRow(*a);
    return;
  }
  const int row = a->HitTest(reinterpret_cast<const NMITEMACTIVATE*>(nm)->ptAction);
  if (row < 0 || row != a->GetSelectionMark()) return;
  // The highlight in b pointed to the partner of the row that is about to lose its selection.
  if (b.m_MarkedRow >= 0) {
    b.m_MarkedRow = -1;
    b.Invalidate();
  }
  a->SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
  a->SetSelectionMark(-1);
  // With a's mark now cleared, b's selection may in turn highlight its partner in a. This must
  // come after the mark is reset, as ClickLogic highlights only in a list without a selection.
  if (b.GetSelectionMark() >= 0) ClickLogic(b);
}

void CSelectTwoExamDlg::OnDblClkList(NMHDR*, LRESULT*)
{
  m_preview.ShowWindow(SW_HIDE);
  OnOK();
}

void CSelectTwoExamDlg::OnMouseMove(UINT flags, CPoint point)
{
  m_preview.ShowWindow(SW_HIDE);
  CDialog::OnMouseMove(flags, point);
}

void CSelectTwoExamDlg::OnHotTrackList(NMHDR* nm, LRESULT*)
{
  CXPListCtrl* list = ListOf(nm);
  const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(nm);
  CPoint cursor = item->ptAction;
  if (list) list->ClientToScreen(&cursor);
  if (!list || cursor.x - m_listScreenLeft > m_numberColumnWidth) {
    m_preview.ShowWindow(SW_HIDE);
    return;
  }
  const CPoint local = item->ptAction;
  const int row = list->HitTest(local);
  const CExamHeader* header = HeaderOfRow(*list, row);
  if (!header) {
    m_preview.ShowWindow(SW_HIDE);
    return;
  }
  const int which = list == &m_wfList ? 1 : 2;
  // The list is compared too, because the same row number exists in both.
  if (m_preview.IsWindowVisible() && which == m_hoverList && row == m_hoverRow) return;
  m_hoverList = which;
  m_hoverRow = row;
  // The point is relative to its own list, so the lower list adds its top before the preview is
  // moved up. With that top at 350, y 40 gives 40 + 350 - 254 = 136.
  const int dy = which == 1 ? 60 : m_ctListTop - 254;
  ShowExamPreview(m_preview, *header, local.x + 20, local.y + dy);
}

// Two selected rows are taken as they are, linked or not. With none, or with a single exam that
// has no mark or does not load, the dialog stays open.
void CSelectTwoExamDlg::OnOK()
{
  m_preview.ShowWindow(SW_HIDE);
  const int wf = m_wfList.GetSelectionMark(), ct = m_ctList.GetSelectionMark();
  const CExamHeader* wfHeader = HeaderOfRow(m_wfList, wf);
  const CExamHeader* ctHeader = HeaderOfRow(m_ctList, ct);
  if (!wfHeader && !ctHeader) return;
  if (wfHeader && ctHeader) {
    m_wfExamId = wfHeader->examId;
    m_ctExamId = ctHeader->examId;
    EndDialog(IDOK);
    return;
  }
  CXPListCtrl& list = wfHeader ? m_wfList : m_ctList;
  const int row = wfHeader ? wf : ct;
  if (m_marks[list.GetItemData(row)].IsEmpty()) return;
  GUID examId{}, linked{};
  if (!LinkedExamOf(list, row, examId, linked)) return;
  // The chosen exam goes to its own kind and the linked one to the other: a lone topography row
  // fills m_ctExamId with its id and m_wfExamId with the linked id.
  m_wfExamId = wfHeader ? examId : linked;
  m_ctExamId = wfHeader ? linked : examId;
  EndDialog(IDOK);
}
