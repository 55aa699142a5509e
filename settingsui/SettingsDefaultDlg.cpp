/*
 * Asks which groups of settings a Default should reset. The dialog changes no setting itself:
 * opening ticks the control group and clears the other two, each click copies its box into the
 * matching flag, and after IDOK the caller reads the three flags. They are plain members, so they
 * remain readable once the window is closed.
 */
#include "settingsui/SettingsDefaultDlg.h"

#include "settings/RunState.h"

namespace {

const DialogItem kItems[] = {
    {8297, ControlKind::Button, L" Control settings", 30, 20, 80, 13, BS_AUTOCHECKBOX | WS_TABSTOP},
    {8298, ControlKind::Button, L" Display settings", 30, 35, 80, 13, BS_AUTOCHECKBOX | WS_TABSTOP},
    {8299, ControlKind::Button, L" Excel spreedsheet settings", 30, 50, 108, 13, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 37, 77, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 98, 77, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate{357, L"Defult settings", L"Microsoft Sans Serif", 8, 187, 108,
                               DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems, 5};

}  // namespace

CSettingsDefaultDlg::CSettingsDefaultDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CSettingsDefaultDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 8297, m_ControlBox);
  DDX_Control(dx, 8298, m_DisplayBox);
  DDX_Control(dx, 8299, m_SpreadsheetBox);
}

bool CSettingsDefaultDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using D = CSettingsDefaultDlg;
  static const korvane::ui::MessageMap<D> map{
      korvane::ui::MapCommand(8297, &D::OnControlBox),
      korvane::ui::MapCommand(8298, &D::OnDisplayBox),
      korvane::ui::MapCommand(8299, &D::OnSpreadsheetBox),
  };
  // Clicks on the three boxes are taken here; OK, Cancel and the rest fall through to CDialog.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSettingsDefaultDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CenterWindow();
  // Flags and boxes are set together, since the flags are what the caller reads: a box that is not
  // clicked leaves its flag at the value given here.
  m_ResetControls = 1;
  m_ResetDisplays = 0;
  m_ResetSpreadsheet = 0;
  m_ControlBox.SetCheck(BST_CHECKED);
  m_DisplayBox.SetCheck(BST_UNCHECKED);
  m_SpreadsheetBox.SetCheck(BST_UNCHECKED);
  // The simplified edition has no spreadsheet choice of its own here.
  if (g_IsQuenbyEdition) m_SpreadsheetBox.ShowWindow(SW_HIDE);
  return TRUE;
}

void CSettingsDefaultDlg::OnControlBox()
{
  m_ResetControls = m_ControlBox.GetCheck() == BST_CHECKED;
  // Writes the state back from the flag, so that box and flag agree even if GetCheck returned
  // something other than checked or unchecked.
  m_ControlBox.SetCheck(m_ResetControls ? BST_CHECKED : BST_UNCHECKED);
}

void CSettingsDefaultDlg::OnDisplayBox()
{
  m_ResetDisplays = m_DisplayBox.GetCheck() == BST_CHECKED;
  m_DisplayBox.SetCheck(m_ResetDisplays ? BST_CHECKED : BST_UNCHECKED);
}

void CSettingsDefaultDlg::OnSpreadsheetBox()
{
  m_ResetSpreadsheet = m_SpreadsheetBox.GetCheck() == BST_CHECKED;
  m_SpreadsheetBox.SetCheck(m_ResetSpreadsheet ? BST_CHECKED : BST_UNCHECKED);
}
