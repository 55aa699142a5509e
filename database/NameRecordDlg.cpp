/*
 * Edits the last and first name of a physician or operator record for the dialogs that derive from
 * it. The names are decoded into the two fields when the dialog opens. OnOK checks the last name,
 * then the first, then the pair against the caller's table, and encodes both back into the record.
 * The record is written only in that last step, so a refused OK or Cancel leaves it as it was.
 */
#include "database/NameRecordDlg.h"

#include "database/Database.h"
#include "database/ModuleContract.h"
#include "database/RecordDlgRules.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"

namespace {
// Physicians and operators share the record; a name the codec lengthens is checked at OK.
const int kNameChars = FieldChars(sizeof(PhysicianRecord::lastName));
// kNameChars is taken from lastName but limits both fields, so the two must keep the same size.
static_assert(sizeof(PhysicianRecord::lastName) == sizeof(PhysicianRecord::firstName));
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Last name", 12, 12, 40, 8, SS_LEFT},
    {1082, ControlKind::Edit, L"", 54, 12, 78, 12, kEdit},
    {-1, ControlKind::Static, L"First name", 12, 30, 40, 8, SS_LEFT},
    {1084, ControlKind::Edit, L"", 54, 30, 78, 12, kEdit},
    {IDCANCEL, ControlKind::Button, L"Cancel", 18, 54, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 72, 54, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
}  // namespace

// Each table's dialog has its own id and caption, while the controls stay in the one kItems array.
NameRecordTemplate::NameRecordTemplate(UINT id, const wchar_t* caption)
  : dialogTemplate{id, caption, L"Microsoft Sans Serif", 10, 142, 76,
                   DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                   (int)(sizeof kItems / sizeof kItems[0])}
{
}

CNameRecordDlg::CNameRecordDlg(const DialogTemplate& t, CWnd* parent, CPhysician* record,
                               const Matrix<CPhysician>& table, const wchar_t* word)
  : CDialog(t, parent), m_record(record), m_table(table), m_word(word)
{
}

void CNameRecordDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1082, m_lastName);
  DDX_Control(dx, 1084, m_firstName);
}

BOOL CNameRecordDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_lastName.LimitText(kNameChars);
  m_firstName.LimitText(kNameChars);
  m_lastName.SetWindowText(DecodeNonLatinName(m_record->lastName));
  m_firstName.SetWindowText(DecodeNonLatinName(m_record->firstName));
  m_lastName.SetFocus();
  // With a database that cannot be written the names can still be read; only OK is blocked.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(IsDatabaseWritable());
  return FALSE;
}

void CNameRecordDlg::OnOK()
{
  const CString last = m_lastName.GetWindowText();
  if (last.IsEmpty()) {
    RefuseField(this, 1082, L"Please enter last name.");
    return;
  }
  if (HasForbiddenNameChar(last)) {
    RefuseField(this, 1082, ForbiddenCharsMessage(L"Last name"));
    return;
  }
  if (!CheckCodedText(this, 1082, last, kNameChars, L"Last name")) return;
  const CString first = m_firstName.GetWindowText();
  if (first.IsEmpty()) {
    RefuseField(this, 1084, L"Please enter first name.");
    return;
  }
  if (HasForbiddenNameChar(first)) {
    RefuseField(this, 1084, ForbiddenCharsMessage(L"First name"));
    return;
  }
  if (!CheckCodedText(this, 1084, first, kNameChars, L"First name")) return;
  const CString full = first + L" " + last;
  // Only the pair has to be unique, ignoring case: a second "Doe" is accepted when the first name
  // differs.
  CString typed = full;
  typed.MakeLower();
  // The record's own former name is passed over, so a record keeps its name in any case.
  CString former = DecodeNonLatinName(m_record->firstName) + L" " + DecodeNonLatinName(m_record->lastName);
  former.MakeLower();
  // If "Jane Doe" is retyped as "JANE doe", the stored, former and typed names are all "jane doe",
  // so the entry is skipped and the change accepted. A new record with empty names has a former
  // name of one space, which skips no entry with both names.
  for (int k = 0; k < m_table.GetCount(); ++k) {
    CPhysician decoded;
    decoded.firstName = DecodeNonLatinName(m_table[k].firstName);
    decoded.lastName = DecodeNonLatinName(m_table[k].lastName);
    // The comparison needs GetFullName to give the first name, one space and the last name, the
    // form in which full is built.
    CString stored = decoded.GetFullName();
    stored.MakeLower();
    if (stored == former) continue;
    if (stored != typed) continue;
    ErrorBox(CString(m_word) + L" '" + full + L"' already exists.");
    m_firstName.SendMessage(WM_CLEAR);
    m_lastName.SendMessage(WM_CLEAR);
    m_lastName.SetFocus();
    return;
  }
  m_record->lastName = EncodeNonLatinName(last);
  m_record->firstName = EncodeNonLatinName(first);
  EndDialog(IDOK);
}
