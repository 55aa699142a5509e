/*
 * Shows one edit field for a group's name and writes the result back into the caller's CGroup. The
 * stored coded name is decoded into the field when the dialog opens, and OnOK encodes the typed
 * text again after its checks. The caller's group changes only once those checks have passed, so
 * Cancel or a refusal leaves it as it was.
 */
#include "database/GroupDlg.h"

#include "database/Database.h"
#include "database/ModuleContract.h"
#include "database/RecordDlgRules.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"

namespace {
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Name", 12, 12, 26, 8, SS_LEFT},
    {5550, ControlKind::Edit, L"", 40, 12, 92, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 18, 36, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 72, 36, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CGroupDlg::IDD, L"Group", L"Microsoft Sans Serif", 10, 142, 57,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};
}  // namespace

CGroupDlg::CGroupDlg(CWnd* parent, CGroup* group) : CDialog(kTemplate, parent), m_group(group) {}

void CGroupDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 5550, m_name);
}

BOOL CGroupDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Typing stops at the field; a name the codec lengthens past it is refused at OK.
  m_name.LimitText(FieldChars(sizeof(GroupRecord::name)));
  m_name.SetWindowText(DecodeNonLatinName(m_group->name));
  // The focus is set by hand here, so the method must return FALSE; with TRUE the dialog manager
  // would set it itself.
  m_name.SetFocus();
  // OK stays enabled whatever the database: the callers disable their "New" button instead.
  return FALSE;
}

HBRUSH CGroupDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (ctlColor == CTLCOLOR_EDIT) dc->SetTextColor(RGB(0, 255, 0));
  return brush;
}

void CGroupDlg::OnOK()
{
  const CString name = m_name.GetWindowText();
  if (name.IsEmpty()) {
    RefuseField(this, 5550, L"Please enter a name.");
    return;
  }
  if (HasForbiddenNameChar(name)) {
    RefuseField(this, 5550, ForbiddenCharsMessage(L"A name"));
    return;
  }
  // The length test needs the coded form: it can be longer than the typed name, and
  // GroupRecord::name has 51 bytes with its NUL.
  const CString coded = EncodeNonLatinName(name);
  if (!CheckStoredLength(this, 5550, coded, FieldChars(sizeof(GroupRecord::name)), L"Name")) return;
  // Another program may have added groups since the table was loaded.
  theDatabase.LoadGroups();
  // Both sides are compared decoded and in lower case, so "Retina" is refused when "RETINA" is
  // stored.
  CString typed = name;
  typed.MakeLower();
  for (int k = 0; k < theDatabase.m_groups.GetCount(); ++k) {
    if (LowerDecoded(theDatabase.m_groups[k].name) != typed) continue;
    ErrorBox(L"Group '" + name + L"' already exists.");
    m_name.SendMessage(WM_CLEAR);
    m_name.SetFocus();
    return;
  }
  m_group->name = coded;
  EndDialog(IDOK);
}
