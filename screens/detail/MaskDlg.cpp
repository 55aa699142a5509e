/*
 * Builds the mask dialog's template in memory and runs it on a copy of the caller's 45 flags.
 * Opening sets the check boxes from the copy, OK reads them back into it, and only then does the
 * caller's array change. Terms 0 to 2 have no box and come out of OK as 0.
 */
#include "screens/detail/MaskDlg.h"

#include <array>

namespace {
// Term k has the id 1300 + k, so the boxes take 1303 to 1344 and end just below the two buttons.
enum : int { IDC_FIRST_TERM = 1300, IDC_CLEAR_ALL = 1345, IDC_SELECT_ALL = 1346 };

// The 42 boxes row by row (terms of radial order n from 2 to 8), then the rest of the dialog.
constexpr int kBoxes = 42, kItemCount = kBoxes + 7;
const wchar_t* const kTermTexts[45] = {L"0",  L"1",  L"2",  L"3",  L"4",  L"5",  L"6",  L"7",  L"8",  L"9",  L"10", L"11",
                                       L"12", L"13", L"14", L"15", L"16", L"17", L"18", L"19", L"20", L"21", L"22", L"23",
                                       L"24", L"25", L"26", L"27", L"28", L"29", L"30", L"31", L"32", L"33", L"34", L"35",
                                       L"36", L"37", L"38", L"39", L"40", L"41", L"42", L"43", L"44"};

std::array<DialogItem, kItemCount> MakeItems()
{
  std::array<DialogItem, kItemCount> items{};
  // k is the term and i the slot in items. Row n holds n + 1 boxes, 3 + 4 + ... + 9 = 42, so k
  // ends at 45 and i at 42, leaving seven slots for the items below. Each row starts 15 units
  // further left, from x = 105 for n = 2 to x = 15 for n = 8, which keeps the triangle centred.
  int k = 3, i = 0;
  for (int n = 2; n <= 8; ++n)
    for (int j = 0; j <= n; ++j, ++k)
      items[i++] = {IDC_FIRST_TERM + k, ControlKind::Button, kTermTexts[k], (short)(105 - 15 * (n - 2) + 30 * j),
                    (short)(15 + 20 * (n - 2)), (short)(k < 10 ? 20 : 24), 10, BS_AUTOCHECKBOX | WS_TABSTOP};
  items[i++] = {-1, ControlKind::Static, L"Lower orders", 10, 15, 43, 8, SS_LEFT};
  items[i++] = {-1, ControlKind::Static, L"", 5, 28, 275, 1, SS_ETCHEDHORZ};
  items[i++] = {-1, ControlKind::Static, L"Higher orders", 10, 33, 44, 8, SS_LEFT};
  items[i++] = {IDC_CLEAR_ALL, ControlKind::Button, L"Clear all", 290, 10, 40, 14, BS_PUSHBUTTON | WS_TABSTOP};
  items[i++] = {IDC_SELECT_ALL, ControlKind::Button, L"Select all", 290, 25, 40, 14, BS_PUSHBUTTON | WS_TABSTOP};
  items[i++] = {IDOK, ControlKind::Button, L"OK", 290, 115, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP};
  items[i++] = {IDCANCEL, ControlKind::Button, L"Cancel", 290, 130, 40, 14, BS_PUSHBUTTON | WS_TABSTOP};
  return items;
}

// The template points into this array, so it must live as long as the template does.
const std::array<DialogItem, kItemCount> kItems = MakeItems();
const DialogTemplate kTemplate = {CMaskDlg::IDD, L"Aberrations Mask", L"Microsoft Sans Serif", 10, 334, 150,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems.data(), kItemCount};
}  // namespace

CMaskDlg::CMaskDlg() : CDialog(kTemplate, nullptr) {}

BOOL CMaskDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The boxes are set from mask only here, so mask must be filled before DoModal.
  for (int k = 3; k < 45; ++k) CheckDlgButton(IDC_FIRST_TERM + k, mask[k] ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CMaskDlg::OnOK()
{
  // The boxes are read first: ending the dialog may take its controls with it.
  mask[0] = mask[1] = mask[2] = 0;
  for (int k = 3; k < 45; ++k) mask[k] = IsDlgButtonChecked(IDC_FIRST_TERM + k) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}

// Changes the flags and the boxes together; a later Cancel still drops both, since RunMaskDialog
// copies back only after OK.
void CMaskDlg::SetAll(int used)
{
  mask[0] = mask[1] = mask[2] = 0;
  for (int k = 3; k < 45; ++k) {
    mask[k] = used;
    CheckDlgButton(IDC_FIRST_TERM + k, used ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CMaskDlg::OnClearAll() { SetAll(0); }

void CMaskDlg::OnSelectAll() { SetAll(1); }

bool CMaskDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CMaskDlg> map{
      MapCommand(IDC_CLEAR_ALL, &CMaskDlg::OnClearAll),
      MapCommand(IDC_SELECT_ALL, &CMaskDlg::OnSelectAll),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// mask must hold 45 ints. Cancel leaves all of them as they were, entries 0 to 2 included.
int RunMaskDialog(int* mask)
{
  auto* dlg = new CMaskDlg;
  for (int k = 0; k < 45; ++k) dlg->mask[k] = mask[k];
  const bool ok = dlg->DoModal() == IDOK;
  if (ok) {
    mask[0] = mask[1] = mask[2] = 0;
    for (int k = 3; k < 45; ++k) mask[k] = dlg->mask[k];
  }
  delete dlg;
  return ok ? 1 : 0;
}
