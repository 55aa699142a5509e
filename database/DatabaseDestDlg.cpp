/*
 * Lets the user type or browse for the destination database path and hands it back through m_path.
 * The constructor's path fills the edit, Browse replaces only the edit's text, and OK copies the
 * text to m_path. The file picker is a free function, so it works without this dialog.
 */
#include "database/DatabaseDestDlg.h"

#include "platform/base/MessageBox.h"
#include "platform/ui/CommonDialogs.h"

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Destination Database:", 7, 9, 120, 8, SS_LEFT},
    {7069, ControlKind::Edit, L"", 7, 20, 216, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {7072, ControlKind::Button, L"Browse...", 229, 20, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 175, 44, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 229, 44, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CDatabaseDestDlg::IDD, L"Destination Database", L"MS Shell Dlg", 8, 286, 65,
                                  DS_MODALFRAME, kItems, 5};
}  // namespace

BOOL ChooseDatabaseFile(const CString& initialFolder, CString& path)
{
  CFileDialog dlg(TRUE, L"mdb", L"", OFN_HIDEREADONLY, L"MDB files (*.mdb)|*.mdb||", nullptr);
  dlg.m_title = L"Select a file";
  dlg.m_initialDir = initialFolder;
  // Cancel leaves path as the caller passed it.
  if (dlg.DoModal() != IDOK) return FALSE;
  path = dlg.GetPathName();
  return TRUE;
}

CDatabaseDestDlg::CDatabaseDestDlg(CWnd* parent, const CString& path) : CDialog(kTemplate, parent), m_path(path) {}

void CDatabaseDestDlg::DoDataExchange(CDataExchange* dx)
{
  DDX_Control(dx, 7069, m_edit);
  DDX_Control(dx, 7072, m_browse);
}

bool CDatabaseDestDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CDatabaseDestDlg> map{MapCommand(7072, &CDatabaseDestDlg::OnBrowse)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CDatabaseDestDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Must follow the base call, which binds m_edit through DoDataExchange.
  m_edit.SetWindowText(m_path);
  m_edit.SetFocus();
  // FALSE keeps the focus just set on the edit; TRUE would let the dialog choose the control.
  return FALSE;
}

void CDatabaseDestDlg::OnBrowse()
{
  CString chosen;
  if (ChooseDatabaseFile(L"C:\\", chosen)) m_edit.SetWindowText(chosen);
}

void CDatabaseDestDlg::OnOK()
{
  // m_path is overwritten before the check, so it is meaningful to the caller only after IDOK.
  // Only an empty text is refused; whether the file exists is not tested.
  m_path = m_edit.GetWindowText();
  if (m_path.IsEmpty()) {
    InfoBox(L"Please select a destination database file.");
    return;
  }
  EndDialog(IDOK);
}
