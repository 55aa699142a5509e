/*
 * Shows a masked edit field whose text DDX moves into m_password; Clear wipes it, at the caller's
 * request and again on destruction.
 */
#include "database/PasswordDlg.h"

namespace {
const DialogItem kItems[] = {
    {7070, ControlKind::Edit, L"", 7, 7, 140, 14, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {IDOK, ControlKind::Button, L"OK", 43, 27, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 97, 27, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CPasswordDlg::IDD, L"Enter a password", L"MS Shell Dlg", 8, 154, 48, DS_MODALFRAME, kItems, 3};
}  // namespace

CPasswordDlg::CPasswordDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CPasswordDlg::~CPasswordDlg() { Clear(); }

void CPasswordDlg::Clear()
{
  // The characters are overwritten in place first, because assigning an empty string alone need
  // not erase the old ones from memory.
  for (auto& c : m_password.str()) c = L'\0';
  m_password = CString();
}

void CPasswordDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, 7070, m_password); }

BOOL CPasswordDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CenterWindow();
  if (CWnd* edit = GetDlgItem(7070)) edit->SetFocus();
  return FALSE;
}
