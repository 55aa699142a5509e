/*
 * Shows one eye's manifest refraction and keratometry in a dialog built from an in-memory control
 * table, and writes the typed numbers back into the caller's record. Values are formatted when the
 * dialog opens and parsed on OK; in between this code leaves the record alone, so Cancel changes
 * nothing in it.
 */
#include "exam/EyeDlg.h"

#include "exam/EditNumbers.h"
#include "exam/ExamHooks.h"

namespace {

const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Labels and frames carry -1 because no code here looks them up; each edit's id is repeated in
// DoDataExchange, and the two must agree.
const DialogItem kItems[] = {
    {-1, ControlKind::Button, L" Manifest refraction ", 5, 5, 105, 80, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Vertex, mm", 15, 20, 38, 8, SS_LEFT},
    {1098, ControlKind::Edit, L"", 65, 20, 35, 13, kEdit},
    {-1, ControlKind::Static, L"Sph, D", 15, 35, 22, 8, SS_LEFT},
    {1100, ControlKind::Edit, L"", 65, 35, 35, 13, kEdit},
    {-1, ControlKind::Static, L"Cyl, D", 15, 50, 20, 8, SS_LEFT},
    {1101, ControlKind::Edit, L"", 65, 50, 35, 13, kEdit},
    {-1, ControlKind::Static, L"Axis, \u00b0", 15, 65, 22, 8, SS_LEFT},
    {1102, ControlKind::Edit, L"", 65, 65, 35, 13, kEdit},
    {-1, ControlKind::Button, L" Keratometry ", 5, 90, 105, 65, BS_GROUPBOX},
    {-1, ControlKind::Static, L"K1, D", 15, 105, 18, 8, SS_LEFT},
    {1106, ControlKind::Edit, L"", 65, 105, 35, 13, kEdit},
    {-1, ControlKind::Static, L"K2, D", 15, 120, 18, 8, SS_LEFT},
    {1107, ControlKind::Edit, L"", 65, 120, 35, 13, kEdit},
    {-1, ControlKind::Static, L"K2 axis, \u00b0", 15, 135, 32, 8, SS_LEFT},
    {1108, ControlKind::Edit, L"", 65, 135, 35, 13, kEdit},
    {IDCANCEL, ControlKind::Button, L"Cancel", 5, 160, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 60, 160, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CEyeDlg::IDD, L"Eye", L"Microsoft Sans Serif", 10, 117, 180,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

// Keeps only the pointer, so the record must exist and outlive the dialog.
CEyeDlg::CEyeDlg(CWnd* parent, CEye* eye) : CDialog(kTemplate, parent), m_eye(eye) {}

void CEyeDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1098, m_vertex);
  DDX_Control(dx, 1100, m_sphere);
  DDX_Control(dx, 1101, m_cylinder);
  DDX_Control(dx, 1102, m_axis);
  DDX_Control(dx, 1106, m_k1);
  DDX_Control(dx, 1107, m_k2);
  DDX_Control(dx, 1108, m_k2Axis);
}

BOOL CEyeDlg::OnInitDialog()
{
  // Has to run first: it binds the edits through DoDataExchange, and the texts below are set
  // through those members.
  CDialog::OnInitDialog();
  CString s;
  // OK reads back what is shown, so 1.234 appears as 1.23 and is written back as 1.23 even if
  // untouched.
  s.Format(L"%.2f", m_eye->manifestVertex);
  m_vertex.SetWindowText(s);
  s.Format(L"%.2f", m_eye->manifestSphere);
  m_sphere.SetWindowText(s);
  s.Format(L"%.2f", m_eye->manifestCylinder);
  m_cylinder.SetWindowText(s);
  s.Format(L"%i", m_eye->manifestAxis);
  m_axis.SetWindowText(s);
  s.Format(L"%.2f", m_eye->k1);
  m_k1.SetWindowText(s);
  s.Format(L"%.2f", m_eye->k2);
  m_k2.SetWindowText(s);
  s.Format(L"%i", m_eye->k2Axis);
  m_k2Axis.SetWindowText(s);
  // Codes 1 and 4 are titled OD, every other value OS.
  SetWindowText(m_eye->eye == 1 || m_eye->eye == 4 ? L"OD" : L"OS");
  // An unset hook counts as not writable, so OK is then disabled.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(IsDatabaseWritableThroughHook());
  return TRUE;
}

void CEyeDlg::OnOK()
{
  m_eye->manifestVertex = LeadingDouble(m_vertex.GetWindowText());
  m_eye->manifestSphere = LeadingDouble(m_sphere.GetWindowText());
  m_eye->manifestCylinder = LeadingDouble(m_cylinder.GetWindowText());
  m_eye->manifestAxis = LeadingInt(m_axis.GetWindowText());
  m_eye->k1 = LeadingDouble(m_k1.GetWindowText());
  m_eye->k2 = LeadingDouble(m_k2.GetWindowText());
  m_eye->k2Axis = LeadingInt(m_k2Axis.GetWindowText());
  // Closes only after all seven fields are written, so a caller that gets IDOK finds them in the
  // record.
  EndDialog(IDOK);
}
