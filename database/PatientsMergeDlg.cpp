/*
 * Runs the merge form from filling to result. OnInitDialog turns the dialog's copies of the
 * records into suggestion lists and preselections, and OnOK reads the controls back, checks them
 * and writes the new patient. kValueFields ties a list control to its patient or address member
 * and says whether the text is coded, so ValueOf and StoredValue convert the same field in
 * opposite directions. The controls must be attached by DoDataExchange before anything is filled.
 * The result is written after all checks have passed, so a refused or cancelled dialog leaves it
 * as it was.
 */
#include "database/PatientsMergeDlg.h"

#include "database/Database.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"

namespace {

// CBS_DROPDOWN keeps an edit box above the list, so the user may type a value that none of the
// records holds. The lists are not sorted: entries stay in the order they were added, and the
// preselection by index depends on that.
const DWORD kList = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
// The numbers after the text are x, y, width and height in dialog units; for a combo box the
// height includes the dropped list. The ids must agree with DoDataExchange, kValueFields and the
// checks in OnOK. The group list alone is CBS_DROPDOWNLIST, because a group can only be picked,
// not typed.
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Last name", 11, 10, 55, 8, SS_LEFT},
    {1086, ControlKind::ComboBox, L"", 68, 9, 139, 85, kList},
    {-1, ControlKind::Static, L"First name", 11, 24, 55, 8, SS_LEFT},
    {1087, ControlKind::ComboBox, L"", 68, 24, 139, 85, kList},
    {-1, ControlKind::Static, L"Middle name", 11, 38, 55, 8, SS_LEFT},
    {1088, ControlKind::ComboBox, L"", 68, 39, 139, 85, kList},
    {-1, ControlKind::Static, L"DOB", 11, 53, 55, 8, SS_LEFT},
    {8301, ControlKind::Static, L"M:", 67, 53, 12, 8, SS_LEFT},
    {1089, ControlKind::ComboBox, L"", 80, 53, 28, 130, kList},
    {8302, ControlKind::Static, L"D:", 113, 53, 12, 8, SS_LEFT},
    {1090, ControlKind::ComboBox, L"", 126, 53, 26, 130, kList},
    {8303, ControlKind::Static, L"Y:", 157, 53, 12, 8, SS_LEFT},
    {1093, ControlKind::ComboBox, L"", 170, 53, 36, 130, kList},
    {-1, ControlKind::Static, L"Sex", 11, 67, 55, 8, SS_LEFT},
    {1091, ControlKind::Button, L" Male", 67, 67, 44, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {1092, ControlKind::Button, L" Female", 67, 76, 46, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"ID", 11, 91, 55, 8, SS_LEFT},
    {1094, ControlKind::ComboBox, L"", 68, 89, 139, 85, kList},
    {-1, ControlKind::Static, L"Group", 11, 105, 55, 8, SS_LEFT},
    {1085, ControlKind::ComboBox, L"", 67, 105, 100, 85, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {1128, ControlKind::Button, L"New", 173, 104, 33, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"Note", 11, 120, 55, 8, SS_LEFT},
    {1097, ControlKind::Edit, L"", 67, 120, 140, 56,
     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static, L"Street", 223, 10, 97, 8, SS_LEFT},
    {1095, ControlKind::ComboBox, L"", 322, 8, 139, 85, kList},
    {1096, ControlKind::ComboBox, L"", 322, 22, 139, 85, kList},
    {-1, ControlKind::Static, L"City / Town", 223, 38, 97, 8, SS_LEFT},
    {1098, ControlKind::ComboBox, L"", 322, 37, 139, 85, kList},
    {-1, ControlKind::Static, L"State / Region / Province", 223, 53, 97, 8, SS_LEFT},
    {5554, ControlKind::ComboBox, L"", 322, 53, 139, 70, kList},
    {-1, ControlKind::Static, L"Zip / Postal code", 223, 67, 97, 8, SS_LEFT},
    {1099, ControlKind::ComboBox, L"", 322, 67, 139, 85, kList},
    {-1, ControlKind::Static, L"Country", 223, 82, 97, 8, SS_LEFT},
    {1100, ControlKind::ComboBox, L"", 322, 81, 139, 85, kList},
    {-1, ControlKind::Static, L"Home phone", 223, 95, 97, 8, SS_LEFT},
    {1101, ControlKind::ComboBox, L"", 322, 94, 139, 85, kList},
    {-1, ControlKind::Static, L"Work phone", 223, 110, 97, 8, SS_LEFT},
    {1102, ControlKind::ComboBox, L"", 322, 108, 139, 85, kList},
    {-1, ControlKind::Static, L"E-Mail", 223, 124, 97, 8, SS_LEFT},
    {1103, ControlKind::ComboBox, L"", 322, 124, 139, 85, kList},
    {7047, ControlKind::Button, L"OD data", 322, 143, 139, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {7048, ControlKind::Button, L"OS data", 322, 162, 139, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 178, 181, 55, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 239, 181, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CPatientsMergeDlg::IDD, L"Merge patients", L"MS Shell Dlg", 10, 475, 209,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// Exactly one of the two member pointers is set in a row; ValueOf takes the address member when
// the first one is null.
struct ValueFieldInfo {
  int listId;
  CString CPatient::*member;  // null: a field of the address
  CString CAddress::*addressMember;
  bool coded;  // kept through the name codec
};
// Indexed by ValueField, so the rows must stay in the order of that enum. The coded flag must also
// agree with OnOK, which checks the coded fields and the typed ones in separate groups; the ID is
// checked by CheckFields.
const ValueFieldInfo kValueFields[CPatientsMergeDlg::VALUE_FIELD_COUNT] = {
    {1094, &CPatient::customId, nullptr, false},  {1095, nullptr, &CAddress::address1, true},
    {1096, nullptr, &CAddress::address2, true},   {1098, nullptr, &CAddress::city, true},
    {1099, nullptr, &CAddress::zip, false},       {1100, nullptr, &CAddress::country, true},
    {1101, &CPatient::homePhone, nullptr, false}, {1102, &CPatient::workPhone, nullptr, false},
    {1103, &CPatient::email, nullptr, false},
};

// The value as the dialog shows it.
CString ValueOf(const CPatient& p, CPatientsMergeDlg::ValueField field)
{
  const ValueFieldInfo& f = kValueFields[field];
  const CString& stored = f.member ? p.*f.member : p.address.*f.addressMember;
  return f.coded ? DecodeNonLatinName(stored) : stored;
}

// The text of a value list in its stored form.
CString StoredValue(const CComboBox& list, CPatientsMergeDlg::ValueField field)
{
  const CString text = list.GetWindowText();
  return kValueFields[field].coded ? EncodeNonLatinName(text) : text;
}

// Adds the text unless an entry already begins with it, letters compared without regard to
// case; so "Smith" is not offered below "Smithson". True when added.
bool AddDistinct(CComboBox& list, const CString& text)
{
  // The order of the records matters: after "Smithson" a later "Smith" is dropped, but after
  // "Smith" a later "Smithson" is still added. A dropped value can still be typed.
  if (list.FindString(-1, text) != CB_ERR) return false;
  list.AddString(text);
  return true;
}

}  // namespace

// A null array or a count of zero or less gives an empty m_patients, which the later code accepts.
// m_count is taken from the vector, so m_patients must stay declared before it.
CPatientsMergeDlg::CPatientsMergeDlg(CWnd* parent, const CPatient* patients, int count, CEye* eyeOD, CEye* eyeOS,
                                     CPatient* result)
  : CPatientDlgBase(kTemplate, parent, eyeOD, eyeOS, FieldIds{1094, 1086, 1087, 1088}),
    m_patients(patients && count > 0 ? patients : nullptr, patients && count > 0 ? patients + count : nullptr),
    m_count((int)m_patients.size()),
    m_result(result)
{
}

void CPatientsMergeDlg::DoDataExchange(CDataExchange* dx)
{
  CPatientDlgBase::DoDataExchange(dx);
  DDX_Control(dx, 1086, m_lastNames);
  DDX_Control(dx, 1087, m_firstNames);
  DDX_Control(dx, 1088, m_middleNames);
  for (int f = 0; f < VALUE_FIELD_COUNT; ++f) DDX_Control(dx, kValueFields[f].listId, m_values[f]);
}

CComboBox& CPatientsMergeDlg::ValueList(ValueField field) { return m_values[field]; }

// Works on the shown, decoded values, so the value passed in must be decoded as well. It goes
// through all the records itself; one call fills the whole list.
void CPatientsMergeDlg::FillValueList(ValueField field, const CString& value)
{
  CComboBox& list = ValueList(field);
  list.ResetContent();
  // The blank entry takes index 0 and lets the user clear the field. From here on "added" is also
  // the index of the entry added last.
  list.AddString(L"");
  int added = 0;
  int select = -1;
  for (const CPatient& p : m_patients) {
    const CString v = ValueOf(p, field);
    if (!v.IsEmpty() && AddDistinct(list, v)) ++added;
    // With the values "", "Oak St" and "Elm St" and "Oak St" asked for, the second record makes
    // added 1 and select 1; "Elm St" then becomes entry 2 without moving the selection. A value
    // found in no record leaves -1, which selects nothing.
    if (select < 0 && v == value) select = added;
  }
  list.SetCurSel(select);
}

BOOL CPatientsMergeDlg::OnInitDialog()
{
  CPatientDlgBase::OnInitDialog();
  InitLists();
  for (const CPatient& p : m_patients) {
    AddDistinct(m_lastNames, DecodeNonLatinName(p.lastName));
    AddDistinct(m_firstNames, DecodeNonLatinName(p.firstName));
    AddDistinct(m_middleNames, DecodeNonLatinName(p.middleName));
  }
  // The first record's name is entry 0, since nothing could be dropped from an empty list. So
  // names come from the first record, while the value fields below take the first record that has
  // a text.
  m_lastNames.SetCurSel(0);
  m_firstNames.SetCurSel(0);
  m_middleNames.SetCurSel(0);
  // Birth date and sex have no suggestions from the other records; the first record alone sets
  // them. The test is needed because front() on an empty vector is undefined.
  if (!m_patients.empty()) {
    const CPatient& first = m_patients.front();
    SelectBirthDate(first.birthYear, first.birthMonth, first.birthDay);
    SetSex(first.sex);
  }
  CString note;
  bool groupFound = false;
  bool valueFound[VALUE_FIELD_COUNT] = {};
  for (const CPatient& p : m_patients) {
    const CString shown = DecodeNonLatinName(p.note);
    // A note already contained in the collected text is left out: "Cataract" after "Cataract 2019"
    // adds nothing, while in the reverse order both lines are kept.
    if (note.Find(shown) < 0) note += shown + L"\r\n";
    // The first record that belongs to a group decides the selection; later groups are ignored.
    if (!groupFound && !(p.groupId == GUID_NULL)) {
      FillGroupList(p.groupId);
      groupFound = true;
    }
    for (int f = 0; f < VALUE_FIELD_COUNT; ++f) {
      const CString v = ValueOf(p, (ValueField)f);
      // Once a field is filled, later records must not fill it again, or their value would replace
      // the selection. A field that is empty in all the records is never filled and gets no
      // entries, not even the blank one.
      if (valueFound[f] || v.IsEmpty()) continue;
      FillValueList((ValueField)f, v);
      valueFound[f] = true;
    }
  }
  // The group list still has to be filled when none of the records has a group.
  if (!groupFound) FillGroupList(GUID_NULL);
  m_note.SetWindowText(note);
  EnableEditing();
  return TRUE;
}

void CPatientsMergeDlg::OnOK()
{
  // Filled by CheckFields, which runs first. The checks stop at the first failure, and the dialog
  // then stays open with the result untouched. The sizes come from the members of PatientRecord,
  // so they follow the record's layout.
  Fields f;
  // The patient dialog's checks; the lists take any length, so every field is checked.
  if (!CheckFields(f) ||
      !CheckRecordFields({{1097, sizeof(PatientRecord::note), L"Note"},
                          {1095, sizeof(PatientRecord::address1), L"Street"},
                          {1096, sizeof(PatientRecord::address2), L"Street"},
                          {1098, sizeof(PatientRecord::city), L"City / Town"},
                          {5554, sizeof(PatientRecord::state), L"State / Region / Province"},
                          {1100, sizeof(PatientRecord::country), L"Country"}},
                         {{1099, sizeof(PatientRecord::zip), L"Zip / Postal code"},
                          {1101, sizeof(PatientRecord::homePhone), L"Home phone"},
                          {1102, sizeof(PatientRecord::workPhone), L"Work phone"},
                          {1103, sizeof(PatientRecord::email), L"E-Mail"}}))
    return;
  CPatient& r = *m_result;
  r.customId = f.customId;
  // The checks saw the names as typed; they are coded only here. The ID above is kept as typed.
  r.lastName = EncodeNonLatinName(f.lastName);
  r.firstName = EncodeNonLatinName(f.firstName);
  r.middleName = EncodeNonLatinName(f.middleName);
  r.birthYear = f.birthYear;
  r.birthMonth = f.birthMonth;
  r.birthDay = f.birthDay;
  r.sex = f.sex;
  // The merged patient gets an identity of its own and does not take over that of a source record.
  CoCreateGuid(&r.id);
  // The registration time is the local time of the merge, to the minute; the sources' registration
  // times are not carried over.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  r.registrationYear = now.wYear;
  r.registrationMonth = now.wMonth;
  r.registrationDay = now.wDay;
  r.registrationHour = now.wHour;
  r.registrationMinute = now.wMinute;
  r.groupId = SelectedGroupId();
  r.note = EncodeNonLatinName(m_note.GetWindowText());
  r.address.address1 = StoredValue(m_values[ADDRESS1], ADDRESS1);
  r.address.address2 = StoredValue(m_values[ADDRESS2], ADDRESS2);
  r.address.city = StoredValue(m_values[CITY], CITY);
  // The state list belongs to the base dialog and has no row in kValueFields, so its text is coded
  // here directly.
  r.address.state = EncodeNonLatinName(m_stateList.GetWindowText());
  r.address.zip = StoredValue(m_values[ZIP], ZIP);
  r.address.country = StoredValue(m_values[COUNTRY], COUNTRY);
  r.homePhone = StoredValue(m_values[HOME_PHONE], HOME_PHONE);
  r.workPhone = StoredValue(m_values[WORK_PHONE], WORK_PHONE);
  r.email = StoredValue(m_values[EMAIL], EMAIL);
  EndDialog(IDOK);
}
