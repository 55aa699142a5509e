/*
 * Shows a modal form with two date pickers and hands the chosen range back as text. The caller's
 * two strings are held by pointer, so they must outlive the dialog, and only the OK handler writes
 * them. The control ids in the item table must match those bound in the data exchange.
 */
#include "database/RegtimeDlg.h"

namespace {

const DWORD kPicker = DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP;
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"From:", 10, 28, 22, 8, SS_LEFT},
    {8020, ControlKind::DateTime, L"", 34, 25, 100, 15, kPicker},
    {-1, ControlKind::Static, L"To:", 150, 28, 16, 8, SS_LEFT},
    {8022, ControlKind::DateTime, L"", 168, 25, 100, 15, kPicker},
    {IDOK, ControlKind::Button, L"OK", 83, 51, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 150, 52, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CRegtimeDlg::IDD, L"Registration date range", L"MS Shell Dlg", 8, 298, 80,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CRegtimeDlg::CRegtimeDlg(CWnd* parent, CString* from, CString* to) : CDialog(kTemplate, parent), m_from(from), m_to(to) {}

void CRegtimeDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 8020, m_fromPicker);
  DDX_Control(dx, 8022, m_toPicker);
  DDX_Control(dx, IDOK, m_ok);
  DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CRegtimeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  return TRUE;
}

void CRegtimeDlg::OnOK()
{
  // A null pointer means the caller does not want that end of the range. The text is the picker's
  // display in short date format, so its layout follows the locale.
  if (m_from) *m_from = m_fromPicker.GetWindowText();
  if (m_to) *m_to = m_toPicker.GetWindowText();
  EndDialog(IDOK);
}
