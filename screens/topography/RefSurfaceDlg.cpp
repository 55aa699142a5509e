/*
 * Lets the user edit a reference surface as two numbers and hands them back only when both are
 * accepted. RunRefSurfaceDialog copies the caller's values into the dialog, OnInitDialog shows
 * them, OnOK checks the texts through ReadField and stores the numbers, and the caller's values
 * change only after OK. The radius is scaled between micrometres and millimetres on the way in and
 * out.
 */
#include "screens/topography/RefSurfaceDlg.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"

namespace {
enum : int { IDC_RADIUS = 7004, IDC_ASPHERICITY = 7005 };

// Keep this equal to the number of rows below, since the template passes it on as the item count.
constexpr int kItemCount = 16;
const DialogItem kItems[kItemCount] = {
    {IDOK, ControlKind::Button, L"OK", 66, 114, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 12, 114, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"Central radius, mm", 12, 12, 61, 8, SS_LEFT},
    {IDC_RADIUS, ControlKind::Edit, L"", 78, 12, 42, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {-1, ControlKind::Static, L"Asphericity Q", 12, 30, 44, 8, SS_LEFT},
    {IDC_ASPHERICITY, ControlKind::Edit, L"", 78, 30, 42, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {-1, ControlKind::Static, L"Hyperbola", 12, 48, 34, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Q < -1", 78, 48, 22, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Parabola", 12, 60, 29, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Q = -1", 78, 60, 22, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Prolate ellipse", 12, 72, 45, 8, SS_LEFT},
    {-1, ControlKind::Static, L"-1 < Q < 0", 78, 72, 36, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Circle", 12, 84, 18, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Q = 0", 78, 84, 20, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Oblate ellipse", 12, 96, 44, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Q > 0", 78, 96, 20, 8, SS_LEFT},
};
const DialogTemplate kTemplate = {CRefSurfaceDlg::IDD, L"Reference surface", L"Microsoft Sans Serif", 10, 130, 134,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems, kItemCount};
}  // namespace

CRefSurfaceDlg::CRefSurfaceDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CRefSurfaceDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CString text;
  // Two decimals are all that survives: 7812 is shown as 7.81, and OK reads the text back, so even
  // an unedited radius returns as 7810.
  text = FormatShown(L"%.2f", centralRadius * 0.001);
  SetDlgItemText(IDC_RADIUS, text);
  text = FormatShown(L"%.2f", asphericity);
  SetDlgItemText(IDC_ASPHERICITY, text);
  GotoDlgCtrl(GetDlgItem(IDC_RADIUS));
  // FALSE tells Windows that the focus has already been set here.
  return FALSE;
}

bool CRefSurfaceDlg::ReadField(int id, double low, double high, const wchar_t* emptyText, const wchar_t* badText,
                               double& value)
{
  CString text;
  GetDlgItemText(id, text);
  const wchar_t* warning = nullptr;
  if (text.IsEmpty()) {
    warning = emptyText;
  } else {
    // value is overwritten before the range test, so callers should pass a local and use it only
    // on success. Both limits themselves are accepted.
    value = ParseDouble(text.GetString());
    if (value < low || value > high) warning = badText;
  }
  if (!warning) return true;
  WarningBox(warning, L"Warning");
  GotoDlgCtrl(GetDlgItem(id));
  return false;
}

void CRefSurfaceDlg::OnOK()
{
  double radius = 0.0, q = 0.0;
  if (!ReadField(IDC_RADIUS, 5.0, 10.0, L"Enter a value for central radius.",
                 L"Enter a reasonable value for central radius.", radius))
    return;
  if (!ReadField(IDC_ASPHERICITY, -2.0, 2.0, L"Enter a value for asphericity.",
                 L"Enter a reasonable value for asphericity.", q))
    return;
  // Stored only after both fields have passed, so a bad Q can't leave a new radius beside the old
  // Q. The early returns above skip the base OnOK, which keeps the dialog open.
  asphericity = q;
  centralRadius = radius * 1000.0;
  CDialog::OnOK();
}

int RunRefSurfaceDialog(CWnd* owner, double* radius, double* q)
{
  CRefSurfaceDlg dlg(owner);
  // Both pointers are read before the dialog opens, so neither may be null.
  dlg.centralRadius = *radius;
  dlg.asphericity = *q;
  if (dlg.DoModal() != IDOK) return 0;
  *radius = dlg.centralRadius;
  *q = dlg.asphericity;
  return 1;
}
