/*
 * Lets the user name a task, pick up to eight displays for it and set their order. OnInitDialog
 * shows OpenedTask through FillFromTask; ToggleDisplay and OnOrderClick then change the ticks and
 * the order numbers, and OnOK puts the outcome in ResultTask. The order is kept partly on screen:
 * the number labels are parsed back when an order is committed or the task is built. Tables of
 * rows, numbering and click order drive the code, so another template can reuse it with its own
 * layout.
 */
#include "settingsui/TaskSettinigDlg.h"

#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "settingsui/TaskPresets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kNameBox = 8365;
constexpr int kEnable = 8366;
constexpr int kDisable = 8367;
constexpr int kDefault = 8361;
constexpr int kCountLabel = 8399;
constexpr int kUserCaption = 8400;
constexpr int kMaxSelection = 8;

// Box x to its order label's x on dialog 416's lines.
constexpr short OrderColumn(short boxX) { return boxX < 150 ? 184 : boxX < 300 ? 312 : boxX < 400 ? 437 : 562; }

constexpr TaskRow Row416(int code, int box, int label, int order, short x, short y, const wchar_t* text)
{
  return {code, box, label, order, x, y, OrderColumn(x), (short)(y + 1), text};
}

// A null text marks a user row, which gets an edit box in place of a static label. The tables
// below refer to rows by index, so a row inserted in the middle shifts them.
const TaskRow kRows416[28] = {
    Row416(3, 8369, 8382, 8411, 95, 62, L"Refraction Analysis"),
    Row416(4, 8370, 8383, 8414, 219, 63, L"Aberration Analysis"),
    Row416(7, 8371, 8384, 8415, 346, 63, L"VFA"),
    Row416(14, 8372, 8385, 8416, 471, 63, L"WF Visual Acuity"),
    Row416(15, 8373, 8386, 8417, 95, 80, L"WF/RMS"),
    Row416(11, 8374, 8387, 8418, 94, 184, L" Angle K/A"),
    Row416(13, 8380, 8388, 8419, 219, 80, L"WF Compare"),
    Row416(16, 8375, 8389, 8420, 95, 106, L"CT OD/OS"),
    Row416(6, 8376, 8390, 8421, 219, 106, L"CT Summary"),
    Row416(8, 8377, 8391, 8422, 346, 106, L"Keratometry"),
    Row416(17, 8378, 8392, 8423, 471, 106, L"3D Z-Elevation"),
    Row416(9, 8379, 8393, 8424, 95, 149, L"Dorvy Analysis"),
    Row416(18, 8053, 8394, 8425, 219, 150, L"WF/CT Summary"),
    Row416(5, 8054, 8395, 8426, 346, 150, L" WF/CT Visual Acuity"),
    Row416(2, 8055, 8396, 8427, 471, 150, L"OU Overview"),
    Row416(10, 8052, 8397, 8428, 95, 166, L" IOL Selection Analysis"),
    Row416(12, 8056, 8398, 8429, 95, 209, L"Toric Planner"),
    Row416(20, 8057, 8401, 8430, 95, 231, nullptr),
    Row416(21, 8058, 8402, 8431, 219, 231, nullptr),
    Row416(22, 8059, 8403, 8432, 346, 231, nullptr),
    Row416(23, 8060, 8404, 8433, 472, 231, nullptr),
    Row416(24, 8061, 8405, 8434, 95, 248, nullptr),
    Row416(25, 8062, 8406, 8435, 219, 248, nullptr),
    Row416(26, 8063, 8407, 8436, 346, 248, nullptr),
    Row416(27, 8064, 8408, 8437, 472, 248, nullptr),
    Row416(19, 8409, 8410, 8438, 95, 124, L"CT Compare"),
    Row416(28, 8065, 8412, 8439, 346, 167, L" Orlith - MD"),
    Row416(29, 8066, 8413, 8440, 219, 167, L"  Astigmatism Source"),
};

// Row indexes in the order numbers are handed out. It follows the table, except that row 25 comes
// after 10, and 26 and 27 come before 16.
const int kNumbering416[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 11, 12, 13, 14, 15, 26, 27, 16,
                             17, 18, 19, 20, 21, 22, 23, 24};
// The same order without the eight user rows, whose labels are edit boxes.
const int kClicks416[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 11, 12, 13, 14, 15, 26, 27, 16};

const TaskDlgLayout& Layout416()
{
  // The last two values are the hidden row, 26, and the combined flag, off for this dialog.
  static const TaskDlgLayout layout{kRows416, 28, kNumbering416, 28, kClicks416, 20, 26, 0};
  return layout;
}

const TaskDlgPlaces kPlaces416{
    38,
    {19, 47, 580, 214},
    {62, 106, 149, 210, 231},
    {{88, 55, 505, 41}, {88, 100, 505, 41}, {88, 145, 505, 52}, {88, 202, 505, 21}},
    265, 346, 222,
    619, 284,
};

bool IsUserRow(const TaskRow& r) { return r.text == nullptr; }

}  // namespace

TemplateBuilder BuildTaskTemplate(const TaskDlgLayout& layout, const TaskDlgPlaces& p)
{
  TemplateBuilder b;
  b.Static(-1, L"Custom Task Name :", 21, 19, 72);
  b.Edit(kNameBox, 95, 17, 112, 14);
  b.Radio(kEnable, L" Enable", 219, 19, 45, true);
  b.Radio(kDisable, L" Disable", 268, 19, 45, false);
  b.Push(kDefault, L"Default", 481, 18, 50);
  b.Static(-1, L"Selected displays number :", 394, p.countY, 92);
  b.Static(kCountLabel, L"", 488, p.countY, 19);
  b.Group(-1, L"Displays  ( Maximum selection  is 8. Clicking the order number can change the display order.)",
          p.group[0], p.group[1], p.group[2], p.group[3]);
  for (const auto& f : p.frames) b.Group(-1, L"", f[0], f[1], f[2], f[3]);
  b.Static(-1, L"WF Displays :", 42, p.captionY[0], 46);
  b.Static(-1, L"CT Displays :", 42, p.captionY[1], 46);
  b.Static(-1, L"WF/CT Displays :", 30, p.captionY[2], 56);
  b.Static(8381, L"Other :", 58, p.captionY[3], 28);
  b.Static(kUserCaption, L"User Defined :", 35, p.captionY[4], 52);
  for (int r = 0; r < layout.rowCount; ++r) {
    const TaskRow& row = layout.rows[r];
    b.Box(row.box, L"", row.x, row.y, 10);
    const short labelX = (short)(row.x + 12);
    // The label fills the space up to its order number less 2 units: a box at 95 puts the label at
    // 107, and with the number at 184 it is 75 wide.
    const short labelWidth = (short)(row.orderX - labelX - 2);
    if (IsUserRow(row)) b.Edit(row.label, labelX, (short)(row.y - 1), labelWidth, 11);
    else b.Static(row.label, row.text, labelX, (short)(row.y + 1), labelWidth);
    b.Static(row.order, L"", row.orderX, row.orderY, 11, 8);
  }
  b.Push(IDOK, L"OK", p.okX, p.buttonY, 50, 14, BS_DEFPUSHBUTTON);
  b.Push(IDCANCEL, L"Cancel", p.cancelX, p.buttonY, 50);
  return b;
}

const DialogTemplate& TaskSettinigTemplate()
{
  static TemplateBuilder builder = BuildTaskTemplate(Layout416(), kPlaces416);
  static const DialogTemplate dialog =
      builder.Make(416, L"Task Custom Settings", 8, kPlaces416.width, kPlaces416.height);
  return dialog;
}

CString AnsiTaskName(const CTask& task)
{
  // The scan is bounded by the field's width because a name that fills the field has no
  // terminating zero.
  return CString(AnsiToWide(std::string_view(task.name, strnlen(task.name, kTaskNameWidth))));
}

// Returns true only for a name that fits whole. Otherwise it shows the reason, moves the focus to
// the control and returns false, so that the caller can stop.
bool CheckStoredSettingsName(CDialog* dialog, int id, const CString& what, SettingsNameFit fit, wchar_t lost)
{
  if (fit == SettingsNameFit::Whole) return true;
  if (fit == SettingsNameFit::LostCharacter) InfoBox(what + L" can't contain the character '" + CString(lost) + L"'.");
  else InfoBox(what + L" is too long to be stored.");
  dialog->GotoDlgCtrl(dialog->GetDlgItem(id));
  return false;
}

void SetAnsiTaskName(CTask& task, const CString& name)
{
  const std::string narrow = WideToAnsi(name.str());
  // Clearing the field first keeps the tail of a longer old name from showing behind a shorter new
  // one.
  std::memset(task.name, 0, sizeof task.name);
  std::memcpy(task.name, narrow.data(), std::min(narrow.size(), sizeof task.name));
}

CTaskSettinigDlg::CTaskSettinigDlg(CWnd* parent, const CTask& task, int taskIndex)
    : CTaskSettinigDlg(TaskSettinigTemplate(), Layout416(), parent, task, taskIndex)
{
}

CTaskSettinigDlg::CTaskSettinigDlg(const DialogTemplate& dialogTemplate, const TaskDlgLayout& layout, CWnd* parent,
                                   const CTask& task, int taskIndex)
    : CDialog(dialogTemplate, parent), OpenedTask(task), TaskIndex(taskIndex), m_layout(layout)
{
  // The result stays all zero until OnOK fills it.
  std::memset(&ResultTask, 0, sizeof ResultTask);
}

bool CTaskSettinigDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == kDefault) {
      OnDefault();
      result = 0;
      return true;
    }
    // A click on a row's box is found by searching the layout, so the handler needs no map entry
    // for each row; other commands go on to CDialog.
    for (int r = 0; r < m_layout.rowCount; ++r)
      if (m_layout.rows[r].box == id) {
        ToggleDisplay(r);
        result = 0;
        return true;
      }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CTaskSettinigDlg::ShowItem(int id, int show)
{
  if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CTaskSettinigDlg::Repaint()
{
  Invalidate(FALSE);
  ApplyControlColors();
}

int CTaskSettinigDlg::RowOfCode(int code) const
{
  if (code == 0) return -1;  // the user rows store 0, which names no display
  for (int r = 0; r < m_layout.rowCount; ++r)
    if (m_layout.rows[r].code == code) return r;
  // Callers must expect -1 for a code that has no row in this layout, such as 30 in dialog 416.
  return -1;
}

CString CTaskSettinigDlg::OrderLabelText(int position)
{
  // Position is zero-based and the label one-based: 0 gives 01 and 7 gives 08. Anything outside 0
  // to 7 gives an empty label.
  if (position < 0 || position >= kMaxSelection) return CString();
  CString text;
  text.Format(L" %02i ", position + 1);
  return text;
}

int CTaskSettinigDlg::GetShownOrder(int row) const
{
  CString text;
  GetDlgItemText(m_layout.rows[row].order, text);
  // The leading space is skipped and the digits are read as decimal, so 08 gives 8; an empty label
  // gives 0, which is no valid order.
  return std::atoi(WideToAnsi(text.str()).c_str());
}

void CTaskSettinigDlg::SetOrderLabel(int row, int position)
{
  SetDlgItemText(m_layout.rows[row].order, OrderLabelText(position));
}

CString CTaskSettinigDlg::NameBoxName(const CTask& task) const
{
  return m_layout.combined ? task.GetName() : AnsiTaskName(task);
}

BOOL CTaskSettinigDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // FillFromTask only adds to this count, so it has to be zero beforehand.
  SelectedCount = 0;
  static_cast<CEdit*>(GetDlgItem(kNameBox))->SetLimitText(kTaskNameChars);
  FillFromTask(OpenedTask);
  // Cleared after the fill, so that OK with no further action takes the branch that keeps the
  // opened task.
  DefaultsRequested = 0;
  SelectionChanged = 0;
  for (int r = 0; r < m_layout.rowCount; ++r) {
    const TaskRow& row = m_layout.rows[r];
    if (!IsUserRow(row)) continue;
    for (int id : {row.box, row.label}) {
      GetDlgItem(id)->EnableWindow(FALSE);
      ShowItem(id, 0);
    }
  }
  ShowItem(kUserCaption, 0);
  EditEnabled = OpenedTask.active != 0;
  // FillFromTask ticks Enable whatever the task says; the radios are now set from the stored flag.
  // They are hidden below, yet OnOK still reads them.
  Check(kEnable, EditEnabled);
  Check(kDisable, !EditEnabled);
  ShowItem(kEnable, 0);
  ShowItem(kDisable, 0);
  if (m_layout.hiddenRow >= 0) {
    ShowItem(m_layout.rows[m_layout.hiddenRow].box, 0);
    ShowItem(m_layout.rows[m_layout.hiddenRow].label, 0);
  }
  UpdateEnabling();
  return FALSE;
}

void CTaskSettinigDlg::FillFromTask(const CTask& task)
{
  SetDlgItemText(kNameBox, NameBoxName(task));
  EditEnabled = task.active != 0;
  Check(kEnable, 1);
  Check(kDisable, 0);
  for (int r = 0; r < m_layout.rowCount; ++r) {
    const TaskRow& row = m_layout.rows[r];
    Check(row.box, 0);
    if (IsUserRow(row)) SetDlgItemText(row.label, L"");
    ShowItem(row.order, 0);
    RowSelected[r] = PendingOrder[r] = RowOrder[r] = 0;
  }
  LastOrderClicked = -1;
  // Eight slots is all a task has; a damaged count must not read past them.
  const int count = std::clamp(task.displayCount, 0, kTaskSlots);
  for (int i = 1; i <= count; ++i) {
    const int code = task.displayCode[i - 1];
    // Counted before the row lookup, so a code without a row adds to the total but ticks nothing.
    if (code != 0) ++SelectedCount;
    const int r = RowOfCode(code);
    if (r < 0) continue;
    Check(m_layout.rows[r].box, 1);
    SetOrderLabel(r, i - 1);
    ShowItem(m_layout.rows[r].order, 1);
    RowSelected[r] = 1;
    RowOrder[r] = i;
  }
  CString text;
  text.Format(L"%i", SelectedCount);
  SetDlgItemText(kCountLabel, text);
  UpdateEnabling();
}

void CTaskSettinigDlg::UpdateEnabling()
{
  GetDlgItem(kNameBox)->EnableWindow(EditEnabled);
  for (int r = 0; r < m_layout.rowCount; ++r)
    if (!IsUserRow(m_layout.rows[r])) GetDlgItem(m_layout.rows[r].box)->EnableWindow(EditEnabled);
  Repaint();
}

// Expects the box to be in its new state already: Windows flips it before the click message, and
// the label path in OnLButtonDown flips it itself.
void CTaskSettinigDlg::ToggleDisplay(int row)
{
  DefaultsRequested = 0;
  SelectionChanged = 1;
  const int id = m_layout.rows[row].box;
  SelectedCount += Checked(id) ? 1 : -1;
  // A ninth tick is undone, and the early return leaves the existing numbers as they are.
  if (SelectedCount > kMaxSelection) {
    SelectedCount = kMaxSelection;
    InfoBox(L"Sorry, the maximum selection is 8.");
    Check(id, 0);
    return;
  }
  CString text;
  text.Format(L"%i", SelectedCount);
  SetDlgItemText(kCountLabel, text);
  // Every change of selection renumbers the ticked rows from 1 in table order, replacing an order
  // set by clicks. With rows 0 and 2 ticked as 01 and 02, ticking row 1 makes them 01 and 03 and
  // gives row 1 the 02.
  int n = 0;
  for (int k = 0; k < m_layout.numberingCount; ++k) {
    const int r = m_layout.numbering[k];
    const int order = m_layout.rows[r].order;
    if (Checked(m_layout.rows[r].box)) {
      ++n;
      SetOrderLabel(r, n - 1);
      ShowItem(order, 1);
      RowSelected[r] = 1;
      RowOrder[r] = n;
    } else {
      ShowItem(order, 0);
      RowSelected[r] = 0;
    }
  }
  Repaint();
}

void CTaskSettinigDlg::OnLButtonDown(UINT flags, CPoint point)
{
  CDialog::OnLButtonDown(flags, point);
  if (!EditEnabled) return;
  // Where the pointer is now, as the labels were laid out; the message's point is not used.
  CPoint cursor;
  GetCursorPos(&cursor);
  // True if the pointer is over a visible control, widened by 5 pixels on the left and by the
  // given margin on the right. Hidden and absent controls never match.
  auto hit = [&](int id, int rightMargin) {
    CWnd* w = GetDlgItem(id);
    if (!w || !w->IsWindowVisible()) return false;
    CPoint at = cursor;
    w->ScreenToClient(&at);
    CRect r;
    w->GetClientRect(&r);
    r.left -= 5;
    r.right += rightMargin;
    return r.PtInRect(at) != FALSE;
  };
  for (int k = 0; k < m_layout.clickCount; ++k) {
    const int r = m_layout.clickOrder[k];
    if (!hit(m_layout.rows[r].label, 3)) continue;
    const int box = m_layout.rows[r].box;
    // The box has to be flipped first, because ToggleDisplay reads its new state.
    Check(box, !Checked(box));
    ToggleDisplay(r);
    return;
  }
  for (int r = 0; r < m_layout.rowCount; ++r)
    if (RowSelected[r] && hit(m_layout.rows[r].order, 0)) {
      OnOrderClick(r);
      return;
    }
}

// Each click moves row r to the next position, wrapping after the last, and swaps it with the row
// holding that position. RowOrder keeps the order from before the clicks and the labels show the
// trial order. With A, B, C at 1, 2, 3, clicks on C give C 1 and A 3, then C 2, B 3 and A back at
// 1, then the starting order.
void CTaskSettinigDlg::OnOrderClick(int r)
{
  SelectionChanged = 1;
  // Moving to another row makes the order now on screen the starting point for its swaps.
  if (LastOrderClicked != -1 && LastOrderClicked != r) CommitShownOrder();
  if (++PendingOrder[r] > SelectedCount) PendingOrder[r] = 1;
  SetOrderLabel(r, PendingOrder[r] - 1);
  for (int j = 0; j < m_layout.rowCount; ++j) {
    if (j == r || !RowSelected[j]) continue;
    const int n = GetShownOrder(j);
    // The second test matters when r returns to its own position: the row swapped last still shows
    // that number and must get its own back, or two rows would show the same one.
    if (n == PendingOrder[r] && n != RowOrder[r]) SetOrderLabel(j, RowOrder[r] - 1);
    else SetOrderLabel(j, RowOrder[j] - 1);
  }
  LastOrderClicked = r;
  Repaint();
}

void CTaskSettinigDlg::CommitShownOrder()
{
  for (int r = 0; r < m_layout.rowCount; ++r) {
    PendingOrder[r] = 0;
    // Taken from the labels, since during a run of clicks only they hold the swapped order.
    RowOrder[r] = RowSelected[r] ? GetShownOrder(r) : 0;
  }
}

void CTaskSettinigDlg::OnDefault()
{
  SelectedCount = 0;
  FillFromTask(MakePresetTask(TaskIndex));
  // Set after the fill, and reset by ToggleDisplay when the user then changes a tick.
  DefaultsRequested = 1;
  SelectionChanged = 1;
}

CTask CTaskSettinigDlg::MakePresetTask(int taskIndex) const { return MakeTaskPreset(taskIndex, m_layout.combined != 0); }

// Returns 1 if every ticked user row has a name; otherwise 0, after a message and with the focus
// on the empty box.
int CTaskSettinigDlg::CheckUserDefinedNames()
{
  for (int r = 0; r < m_layout.rowCount; ++r) {
    const TaskRow& row = m_layout.rows[r];
    if (!IsUserRow(row) || !Checked(row.box)) continue;
    CString name;
    GetDlgItemText(row.label, name);
    if (!name.IsEmpty()) continue;
    InfoBox(L"The selected definition display name can not be empty.");
    GotoDlgCtrl(GetDlgItem(row.label));
    return 0;
  }
  return 1;
}

void CTaskSettinigDlg::BuildTaskFromControls()
{
  // Starting from the opened task keeps the fields the controls do not show. Codes and
  // own-definition flags are then cleared for all slots, so nothing of the old selection remains.
  ResultTask = OpenedTask;
  CString name;
  GetDlgItemText(kNameBox, name);
  if (m_layout.combined) ResultTask.SetName(name);
  else SetAnsiTaskName(ResultTask, name);
  ResultTask.currentSlot = 0;
  ResultTask.active = Checked(kEnable);
  for (int k = 0; k < kTaskSlots; ++k) ResultTask.displayCode[k] = ResultTask.ownDefinition[k] = 0;
  // The count is what was placed: codes that name no row, and repeats, are not in the rows.
  bool placed[kTaskSlots] = {};
  for (int k = 0; k < m_layout.numberingCount; ++k) {
    const int r = m_layout.numbering[k];
    if (!Checked(m_layout.rows[r].box)) continue;
    // The number on the label decides the slot: 03 writes displayCode[2]. A label without a valid
    // number is skipped.
    const int slot = GetShownOrder(r);
    if (slot < 1 || slot > kTaskSlots || IsUserRow(m_layout.rows[r])) continue;
    ResultTask.displayCode[slot - 1] = m_layout.rows[r].code;
    placed[slot - 1] = true;
  }
  ResultTask.displayCount = (int32_t)std::count(placed, placed + kTaskSlots, true);
}

// Every early return leaves the dialog open. The name is checked in both states, but a task that
// is not enabled may have no displays.
void CTaskSettinigDlg::OnOK()
{
  CString name;
  GetDlgItemText(kNameBox, name);
  if (name.IsEmpty()) {
    InfoBox(L"Please input the task name.");
    GotoDlgCtrl(GetDlgItem(kNameBox));
    return;
  }
  // The combined edition keeps any letter in the code list; the other stores the bare field.
  wchar_t lost = 0;
  const SettingsNameFit fit = CTask::CheckName(name, &lost, !m_layout.combined);
  if (!CheckStoredSettingsName(this, kNameBox, L"Custom task name \"" + name + L"\"", fit, lost)) return;
  if (!CheckUserDefinedNames()) return;
  const int enabled = Checked(kEnable);
  if (enabled) {
    if (SelectedCount == 0) {
      InfoBox(L"Please select or custom at least one display.");
      return;
    }
    // OnDefault sets SelectionChanged as well, so this flag has to be tested first.
    if (DefaultsRequested) {
      ResultTask = MakePresetTask(TaskIndex);
    } else if (SelectionChanged) {
      BuildTaskFromControls();
    } else {
      ResultTask = OpenedTask;
      if (m_layout.combined) {
        name.Trim();
        // The name is written only if it differs, so an unchanged one leaves the stored field
        // untouched.
        if (name != ResultTask.GetName()) ResultTask.SetName(name);
      } else if (name != AnsiTaskName(ResultTask)) {
        SetAnsiTaskName(ResultTask, name);
      }
    }
  } else {
    BuildTaskFromControls();
  }
  // Comes last because the copies above bring an active flag of their own; a preset, for one, has
  // it set to 1.
  ResultTask.active = enabled;
  CDialog::OnOK();
}

HBRUSH CTaskSettinigDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  // The base call comes first to get the default brush, which is returned for everything but the
  // number of a ticked row.
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (!wnd) return brush;
  const int id = wnd->GetDlgCtrlID();
  const COLORREF grey = RGB(128, 128, 128);
  if (id == kCountLabel) {
    dc->SetTextColor(EditEnabled ? RGB(255, 0, 0) : grey);
    return brush;
  }
  for (int r = 0; r < m_layout.rowCount; ++r) {
    const TaskRow& row = m_layout.rows[r];
    if (id == row.label) {
      const bool on = Checked(row.box) != 0;
      // Blue marks a ticked row and black an unticked one; grey overrides both while editing is
      // off.
      dc->SetTextColor(!EditEnabled ? grey : on ? RGB(0, 0, 255) : RGB(0, 0, 0));
      return brush;
    }
    if (id == row.order && Checked(row.box)) {
      dc->SetTextColor(EditEnabled ? RGB(255, 255, 255) : grey);
      return (HBRUSH)(EditEnabled ? m_orderBack : m_orderBackDisabled).GetSafeHandle();
    }
  }
  return brush;
}
