/*
 * Builds the dialog from a static template and, on OK, turns the edit field's text into the double
 * left in m_Value.
 */
#include "display/NumDlg.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"

namespace {
const DialogItem kItems[] = {
    {5535, ControlKind::Edit, L"", 7, 7, 101, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {IDCANCEL, ControlKind::Button, L"Cancel", 7, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 58, 25, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CNumDlg::IDD, L" Enter a number", L"Microsoft Sans Serif", 10, 115, 44, DS_MODALFRAME, kItems, 3};
}  // namespace

CNumDlg::CNumDlg(CWnd* parent, const CString& prompt) : CDialog(kTemplate, parent), m_Prompt(prompt) {}

void CNumDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, 5535, m_Edit); }

BOOL CNumDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(m_Prompt);
  CenterWindow();
  m_Edit.SetFocus();
  // FALSE tells the dialog manager that the focus is already set, so it stays on the edit field.
  return FALSE;
}

void CNumDlg::OnOK()
{
  CString text = m_Edit.GetWindowText();
  // With an empty field OK does nothing: the dialog stays open and m_Value keeps its value.
  if (text.IsEmpty()) return;
  std::string ansi = WideToAnsi(text.str());
  m_Value = ParseDouble(ansi.c_str());
  EndDialog(IDOK);
}
