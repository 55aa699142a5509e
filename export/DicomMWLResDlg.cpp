#include "export/DicomMWLResDlg.h"

#include "display/MemWnd.h"
#include "export/DicomPersonName.h"
#include "export/DicomText.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kListId = 1080;
constexpr int kSelectAll = 8482;

const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"Ok", 315, 214, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 374, 214, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kSelectAll, ControlKind::Button, L" Select All", 28, 209, 49, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"[Ctrl + left mouse click for multiple selection. Right mouse click for de-select]", 27,
     220, 263, 8, SS_LEFT},
};
const DialogTemplate kTemplate = {CDicomMWLResDlg::IDD, L"Records Selection", L"MS Shell Dlg", 8, 455, 235,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

struct Column {
  const wchar_t* title;
  double width;  // of the client width
};
const Column kColumns[] = {{L"ID", 0.13},         {L"Modality", 0.10}, {L"Last name", 0.15}, {L"First name", 0.15},
                           {L"Middle name", 0.15}, {L"DOB", 0.16},      {L"Sex", 0.06}};

constexpr int kColumnCount = (int)(sizeof kColumns / sizeof kColumns[0]);
constexpr UINT kRowStates = (UINT)LVIS_SELECTED | (UINT)LVIS_FOCUSED;

// The least height the list's type is made with: the dialog's own text is no larger.
constexpr int kLeastListFont = 13;
// Room a cell and a title leave beside their text: the cell's inset and its grid line, the
// title's inset, the sort mark of the highlighted title, and a little air.
constexpr int kCellRoom = 3 + 1 + 3;
constexpr int kTitleRoom = 8 + 4;
constexpr int kSortMarkRoom = 23;

// The texts of one record's row, column by column.
std::array<CString, kColumnCount> RowTexts(const DicomPatientRecord& r)
{
  CString first, last, middle;
  // The letters themselves, not the stored form of names beyond the code page.
  SplitDicomPersonName(DicomNameOfStored(r.PatientName), &first, &last, &middle);
  // Worklist records carry no modality; a record that has one shows it.
  return {r.PatientID, r.Modality, last, first, middle, r.PatientBirthDate, r.PatientSex};
}

}  // namespace

CDicomMWLResDlg::CDicomMWLResDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CDicomMWLResDlg::~CDicomMWLResDlg() = default;

void CDicomMWLResDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kSelectAll, m_selectAllButton);
}

bool CDicomMWLResDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CDicomMWLResDlg> map{MapCommand(kSelectAll, &CDicomMWLResDlg::OnSelectAll),
                                               MapNotify(kListId, NM_CLICK, &CDicomMWLResDlg::OnListClick),
                                               MapNotify(kListId, NM_RCLICK, &CDicomMWLResDlg::OnListRightClick)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

int CDicomMWLResDlg::RecordCount() const { return std::clamp(m_count, 0, kWorklistTableSize); }

BOOL CDicomMWLResDlg::OnInitDialog()
{
  CRect client;
  GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  std::array<int, kColumnCount> widths;
  const int fontHeight = LayOutList(RoundToInt(0.1 * H), W, widths.data());
  m_listFont = std::make_unique<CMFont>(fontHeight, FW_NORMAL, L"Arial");
  const CRect rect(RoundToInt(0.05 * W), RoundToInt(0.05 * H), RoundToInt(0.95 * W), RoundToInt(0.88 * H));
  // The row font must be there before the list exists: the list measures its rows from it.
  m_list.m_Header.m_SortShown = 1;
  m_list.m_Header.m_pFont = m_listFont.get();
  m_list.m_pFont = m_listFont.get();
  m_list.Create(WS_CHILD | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, rect, this, kListId);
  // The header takes its height from the list's font.
  m_list.SetFont(m_listFont.get(), FALSE);
  for (int c = 0; c < kColumnCount; ++c)
    m_list.InsertColumn(c, kColumns[c].title, widths[(size_t)c]);
  m_list.ShowWindow(SW_SHOW);
  CDialog::OnInitDialog();
  CenterWindow();
  m_selectAll = 1;
  m_selectAllButton.SetCheck(BST_CHECKED);
  FillList();
  return FALSE;
}

int CDicomMWLResDlg::LayOutList(int largest, int clientWidth, int* widths) const
{
  // A tenth of the dialog's height makes type that the columns cut to a letter or two: the type
  // is made as large as lets every title and every cell show whole in its column, up to that
  // tenth. Names too long for their column even in the least type take the room the other
  // columns leave (a worklist record has no modality, a date needs little).
  largest = std::max(largest, kLeastListFont);
  int spec[kColumnCount], total = 0;
  for (int c = 0; c < kColumnCount; ++c) {
    spec[c] = widths[c] = RoundToInt(kColumns[c].width * clientWidth);
    total += spec[c];
  }
  CMDC dc;
  if (!dc.Create(1, 1)) return largest;
  // Each column's widest cell, found once: widths grow with the type alike.
  std::array<CString, kColumnCount> widest;
  {
    CMFont font(largest, FW_NORMAL, L"Arial");
    CFont* old = dc.SelectObject(&font);
    std::array<int, kColumnCount> most{};
    for (int i = 0; i < RecordCount(); ++i) {
      const std::array<CString, kColumnCount> texts = RowTexts(m_records[i]);
      for (size_t c = 0; c < texts.size(); ++c) {
        const int width = dc.GetTextExtent(texts[c]).cx;
        if (width > most[c]) {
          most[c] = width;
          widest[c] = texts[c];
        }
      }
    }
    dc.SelectObject(old);
  }
  // What each column needs at a type height: its title or its widest cell.
  auto needs = [&](int height, int* need) {
    CMFont font(height, FW_NORMAL, L"Arial");
    CFont* old = dc.SelectObject(&font);
    for (int c = 0; c < kColumnCount; ++c) {
      const int titleRoom = kTitleRoom + (c == m_list.m_Header.m_SortColumn ? kSortMarkRoom : 0);
      need[c] = std::max<int>(dc.GetTextExtent(kColumns[c].title).cx + titleRoom,
                              dc.GetTextExtent(widest[(size_t)c]).cx + kCellRoom);
    }
    dc.SelectObject(old);
  };
  int need[kColumnCount];
  for (int height = largest; height >= kLeastListFont; --height) {
    needs(height, need);
    if (std::equal(need, need + kColumnCount, spec, [](int n, int w) { return n <= w; })) return height;
  }
  for (int height = largest; height >= kLeastListFont; --height) {
    needs(height, need);
    int sum = 0;
    for (int n : need) sum += n;
    if (sum > total) continue;
    // Each column its need, and what is left shared in the proportions of the usual widths.
    int given = 0;
    for (int c = 0; c < kColumnCount; ++c) {
      widths[c] = need[c] + (total - sum) * spec[c] / total;
      given += widths[c];
    }
    widths[kColumnCount - 1] += total - given;
    return height;
  }
  return kLeastListFont;
}

void CDicomMWLResDlg::FillList()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_list.DeleteAllItems();
  for (int i = 0; i < RecordCount(); ++i) {
    const std::array<CString, kColumnCount> texts = RowTexts(m_records[i]);
    const int row = m_list.InsertItem(i, texts[0]);
    for (int c = 1; c < kColumnCount; ++c) m_list.SetItemText(row, c, texts[(size_t)c]);
  }
  if (m_selectAll == 1) SelectEveryRow(true);
  Invalidate(FALSE);
  SetArrowCursor();
}

void CDicomMWLResDlg::SelectEveryRow(bool selected)
{
  for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemState(i, selected ? kRowStates : 0, kRowStates);
}

void CDicomMWLResDlg::OnSelectAll()
{
  const bool checked = m_selectAllButton.GetCheck() == BST_CHECKED;
  m_selectAll = checked ? 1 : 0;
  SelectEveryRow(checked);
}

void CDicomMWLResDlg::OnListClick(NMHDR*, LRESULT* result)
{
  int selected = 0;
  for (int i = 0; i < RecordCount(); ++i)
    if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) ++selected;
  m_selectAll = selected == RecordCount() ? 1 : 0;
  m_selectAllButton.SetCheck(m_selectAll ? BST_CHECKED : BST_UNCHECKED);
  *result = 0;
}

void CDicomMWLResDlg::OnListRightClick(NMHDR*, LRESULT*)
{
  m_selectAll = 0;
  m_selectAllButton.SetCheck(BST_UNCHECKED);
}

void CDicomMWLResDlg::OnOK()
{
  m_selectedCount = 0;
  for (int i = 0; i < RecordCount(); ++i) {
    m_selected[i] = (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) ? 1 : 0;
    m_selectedCount += m_selected[i];
  }
  CDialog::OnOK();
}
