/*
 * Shows a patient record for editing and writes the checked input back to the same record on OK.
 * OnInitDialog decodes names, note and address for display. OnOK first collects ID, names, birth
 * date and sex in a Fields value, and changes the record only after the checks, the duplicate scan
 * and the questions have passed. A null GUID marks a new patient: its names and birth date start
 * blank, no questions about changes are put, and it gets a registration time. The base class
 * handles the lists, the date and the sex boxes.
 */
#include "database/PatientDlg.h"

#include "database/Database.h"
#include "database/ModuleContract.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"

#include <utility>

namespace {

const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Without CBS_SORT the date lists keep the order in which they are filled, and the base class
// depends on it: it takes the month as index + 1, so Mar at index 2 is 3. Sorted, Apr would stand
// first and be read as 1.
const DWORD kDateList = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
// M:, D: and Y: have ids of their own because the base class moves them along with their lists;
// their places here are those of date format 0. The group list must stay unsorted, since its index
// is used as a position in theDatabase.m_groups.
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Last name", 10, 10, 48, 8, SS_LEFT},
    {1082, ControlKind::Edit, L"", 60, 10, 126, 13, kEdit},
    {-1, ControlKind::Static, L"First name", 10, 25, 48, 8, SS_LEFT},
    {1084, ControlKind::Edit, L"", 60, 25, 126, 13, kEdit},
    {-1, ControlKind::Static, L"Middle name", 10, 40, 48, 8, SS_LEFT},
    {1083, ControlKind::Edit, L"", 60, 40, 126, 13, kEdit},
    {-1, ControlKind::Static, L"DOB", 10, 55, 48, 8, SS_LEFT},
    {8301, ControlKind::Static, L"M:", 60, 55, 11, 8, SS_LEFT},
    {1089, ControlKind::ComboBox, L"", 71, 55, 25, 130, kDateList},
    {8302, ControlKind::Static, L"D:", 101, 55, 11, 8, SS_LEFT},
    {1090, ControlKind::ComboBox, L"", 113, 55, 23, 130, kDateList},
    {8303, ControlKind::Static, L"Y:", 141, 55, 11, 8, SS_LEFT},
    {1093, ControlKind::ComboBox, L"", 153, 55, 33, 130, kDateList},
    {-1, ControlKind::Static, L"Sex", 10, 70, 48, 8, SS_LEFT},
    {1091, ControlKind::Button, L" Male", 60, 70, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {1092, ControlKind::Button, L" Female", 60, 80, 41, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"ID", 10, 95, 48, 8, SS_LEFT},
    {1081, ControlKind::Edit, L"", 60, 95, 126, 13, kEdit},
    {-1, ControlKind::Static, L"Group", 10, 110, 48, 8, SS_LEFT},
    {1085, ControlKind::ComboBox, L"", 60, 110, 90, 85, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {1128, ControlKind::Button, L"New", 155, 109, 29, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"Note", 10, 125, 48, 8, SS_LEFT},
    {1097, ControlKind::Edit, L"", 60, 125, 126, 58,
     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static, L"Street", 200, 10, 88, 8, SS_LEFT},
    {5551, ControlKind::Edit, L"", 290, 10, 125, 12, kEdit},
    {5552, ControlKind::Edit, L"", 290, 25, 125, 12, kEdit},
    {-1, ControlKind::Static, L"City / Town", 200, 40, 88, 8, SS_LEFT},
    {5553, ControlKind::Edit, L"", 290, 40, 125, 12, kEdit},
    {-1, ControlKind::Static, L"State / Region / Province", 200, 55, 88, 8, SS_LEFT},
    {5554, ControlKind::ComboBox, L"", 290, 55, 125, 70, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"Zip / Postal code", 200, 70, 88, 8, SS_LEFT},
    {5555, ControlKind::Edit, L"", 290, 70, 125, 12, kEdit},
    {-1, ControlKind::Static, L"Country", 200, 85, 88, 8, SS_LEFT},
    {5556, ControlKind::Edit, L"", 290, 85, 125, 12, kEdit},
    {-1, ControlKind::Static, L"Home phone", 200, 100, 88, 8, SS_LEFT},
    {5557, ControlKind::Edit, L"", 290, 100, 125, 12, kEdit},
    {-1, ControlKind::Static, L"Work phone", 200, 115, 88, 8, SS_LEFT},
    {5558, ControlKind::Edit, L"", 290, 115, 125, 12, kEdit},
    {-1, ControlKind::Static, L"E-Mail", 200, 130, 88, 8, SS_LEFT},
    {5559, ControlKind::Edit, L"", 290, 130, 125, 12, kEdit},
    {7047, ControlKind::Button, L"OD data", 290, 150, 125, 15, BS_PUSHBUTTON | WS_TABSTOP},
    {7048, ControlKind::Button, L"OS data", 290, 170, 125, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 160, 190, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 215, 190, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CPatientDlg::IDD, L"Patient", L"Microsoft Sans Serif", 10, 427, 209,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// A question with the warning caption and No as the default button.
bool AskWarning(const CString& text) { return AskYesNo(text, FALSE, TRUE); }

CString Lower(CString text)
{
  text.MakeLower();
  return text;
}

}  // namespace

// The four ids are the edits for ID, last, first and middle name. 1084 is the first name and 1083
// the middle one, so the order is not ascending.
CPatientDlg::CPatientDlg(CWnd* parent, CPatient* patient, CEye* eyeOD, CEye* eyeOS)
  : CPatientDlgBase(kTemplate, parent, eyeOD, eyeOS, FieldIds{1081, 1082, 1084, 1083}), m_patient(patient)
{
}

void CPatientDlg::DoDataExchange(CDataExchange* dx)
{
  CPatientDlgBase::DoDataExchange(dx);
  DDX_Control(dx, 1082, m_lastName);
  DDX_Control(dx, 1084, m_firstName);
  DDX_Control(dx, 1083, m_middleName);
  DDX_Control(dx, 1081, m_customId);
  DDX_Control(dx, 5551, m_address1);
  DDX_Control(dx, 5552, m_address2);
  DDX_Control(dx, 5553, m_city);
  DDX_Control(dx, 5555, m_zip);
  DDX_Control(dx, 5556, m_country);
  DDX_Control(dx, 5557, m_homePhone);
  DDX_Control(dx, 5558, m_workPhone);
  DDX_Control(dx, 5559, m_email);
}

HBRUSH CPatientDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) { return CPatientDlgBase::OnCtlColor(dc, wnd, ctlColor); }

BOOL CPatientDlg::OnInitDialog()
{
  CPatientDlgBase::OnInitDialog();
  // Must come before SelectBirthDate: the lists need their entries, and the year's index is
  // counted from the m_listYear set here.
  InitLists();
  // Typing stops where the record field would cut; a coded name is checked again at OK.
  const std::pair<CEdit*, size_t> limits[] = {
      {&m_lastName, sizeof(PatientRecord::lastName)},   {&m_firstName, sizeof(PatientRecord::firstName)},
      {&m_middleName, sizeof(PatientRecord::middleName)}, {&m_customId, sizeof(PatientRecord::customId)},
      {&m_address1, sizeof(PatientRecord::address1)},   {&m_address2, sizeof(PatientRecord::address2)},
      {&m_city, sizeof(PatientRecord::city)},           {&m_zip, sizeof(PatientRecord::zip)},
      {&m_country, sizeof(PatientRecord::country)},     {&m_homePhone, sizeof(PatientRecord::homePhone)},
      {&m_workPhone, sizeof(PatientRecord::workPhone)}, {&m_email, sizeof(PatientRecord::email)},
  };
  for (const auto& [edit, size] : limits) edit->LimitText(FieldChars(size));
  const CPatient& p = *m_patient;
  const bool stored = !(p.id == GUID_NULL);
  // A new patient's names and date stay blank whatever the record holds. The fields below are
  // filled in either case, so a sex or group preset by the caller shows.
  if (stored) {
    m_lastName.SetWindowText(DecodeNonLatinName(p.lastName));
    m_firstName.SetWindowText(DecodeNonLatinName(p.firstName));
    m_middleName.SetWindowText(DecodeNonLatinName(p.middleName));
    SelectBirthDate(p.birthYear, p.birthMonth, p.birthDay);
  }
  SetSex(p.sex);
  m_customId.SetWindowText(p.customId);
  FillGroupList(p.groupId);
  m_note.SetWindowText(DecodeNonLatinName(p.note));
  m_address1.SetWindowText(DecodeNonLatinName(p.address.address1));
  m_address2.SetWindowText(DecodeNonLatinName(p.address.address2));
  m_city.SetWindowText(DecodeNonLatinName(p.address.city));
  m_stateList.SetWindowText(DecodeNonLatinName(p.address.state));
  m_zip.SetWindowText(DecodeNonLatinName(p.address.zip));
  m_country.SetWindowText(DecodeNonLatinName(p.address.country));
  // Phones and e-mail are kept as typed, without the name codec, and OnOK writes them back the
  // same way.
  m_homePhone.SetWindowText(p.homePhone);
  m_workPhone.SetWindowText(p.workPhone);
  m_email.SetWindowText(p.email);
  EnableEditing();
  CString caption = L"Patient  ";
  if (stored) {
    CString id;
    GuidToString(p.id, id);
    caption += id;
  }
  SetWindowText(caption);
  return TRUE;
}

// Names, birth date and sex all equal refuse the save outright; names that agree only without
// regard to case, or with another date or sex, lead to a question. Stored Smith, Ann and typed
// smith, Ann with the same date and sex differ in case, so the user is asked and may go on. The
// scan reads theDatabase.m_patients as it stands in memory and does not load it.
bool CPatientDlg::ScanDuplicates(const Fields& f)
{
  const bool stored = !(m_patient->id == GUID_NULL);
  const CString typedName = f.lastName + L"." + f.middleName + L"." + f.firstName;
  for (int k = 0; k < theDatabase.m_patients.GetCount(); ++k) {
    const CPatient& p = theDatabase.m_patients[k];
    // A stored patient can be in the table itself; unless skipped, saving it unchanged would be
    // refused as its own duplicate.
    if (stored && p.id == m_patient->id) continue;
    const CString last = DecodeNonLatinName(p.lastName);
    const CString first = DecodeNonLatinName(p.firstName);
    const CString middle = DecodeNonLatinName(p.middleName);
    if (last == f.lastName && first == f.firstName && middle == f.middleName && p.birthYear == f.birthYear &&
        p.birthMonth == f.birthMonth && p.birthDay == f.birthDay && p.sex == f.sex) {
      ErrorBox(L"The Same Patient already exists.");
      return false;
    }
    if (Lower(last) != Lower(f.lastName) || Lower(middle) != Lower(f.middleName) || Lower(first) != Lower(f.firstName))
      continue;
    const CString storedName = middle.IsEmpty() ? last + L"." + first : last + L"." + middle + L"." + first;
    // A Yes goes on to the next patient, so two namesakes bring two questions, while a single No
    // stops the save.
    if (!AskWarning(L"A patient named " + storedName + L" already in Database, do you still want to save this patient " +
                    typedName + L" ?"))
      return false;
  }
  return true;
}

// Runs before OnOK writes anything, so the record still holds the old values to compare with and
// to restore. A No puts back only the value asked about; other edits stay in their controls. A
// change accepted with Yes is asked about again at the next OK, because the record has not changed
// meanwhile.
bool CPatientDlg::ConfirmChanges(const Fields& f)
{
  const CPatient& p = *m_patient;
  struct Name {
    const CString& typed;
    const CString& stored;
    CEdit& edit;
    const wchar_t* question;
  };
  const Name names[] = {
      {f.lastName, p.lastName, m_lastName, L"Are sure you want to change patient's last name?"},
      {f.firstName, p.firstName, m_firstName, L"Are sure you want to change patient's first name?"},
      {f.middleName, p.middleName, m_middleName, L"Are sure you want to change patient's middle name?"},
  };
  for (const Name& n : names) {
    const CString stored = DecodeNonLatinName(n.stored);
    if (n.typed == stored || AskWarning(n.question)) continue;
    n.edit.SetWindowText(stored);
    return false;
  }
  // The date is one question: a changed day alone brings it, and a No selects all three stored
  // parts again.
  if ((f.birthYear != p.birthYear || f.birthMonth != p.birthMonth || f.birthDay != p.birthDay) &&
      !AskWarning(L"Are sure you want to change patient's date of birth?")) {
    SelectBirthDate(p.birthYear, p.birthMonth, p.birthDay);
    return false;
  }
  return true;
}

// The order matters: CheckFields fills f, which the later steps read, and the questions come last,
// so they are put only for input that has passed the other checks.
void CPatientDlg::OnOK()
{
  Fields f;
  if (!CheckFields(f)) return;
  // Typing already stops at the fields' widths; the codec can lengthen, the code page lose.
  if (!CheckRecordFields({{1097, sizeof(PatientRecord::note), L"Note"},
                          {5551, sizeof(PatientRecord::address1), L"Street"},
                          {5552, sizeof(PatientRecord::address2), L"Street"},
                          {5553, sizeof(PatientRecord::city), L"City / Town"},
                          {5554, sizeof(PatientRecord::state), L"State / Region / Province"},
                          {5556, sizeof(PatientRecord::country), L"Country"}},
                         {{5555, sizeof(PatientRecord::zip), L"Zip / Postal code"},
                          {5557, sizeof(PatientRecord::homePhone), L"Home phone"},
                          {5558, sizeof(PatientRecord::workPhone), L"Work phone"},
                          {5559, sizeof(PatientRecord::email), L"E-Mail"}}) ||
      !ScanDuplicates(f))
    return;
  if (!(m_patient->id == GUID_NULL) && !ConfirmChanges(f)) return;
  // All returns that stop the OK lie above, so a refused check does not leave the record half
  // changed.
  CPatient& p = *m_patient;
  p.customId = f.customId;
  p.lastName = EncodeNonLatinName(f.lastName);
  p.firstName = EncodeNonLatinName(f.firstName);
  p.middleName = EncodeNonLatinName(f.middleName);
  p.birthYear = f.birthYear;
  p.birthMonth = f.birthMonth;
  p.birthDay = f.birthDay;
  p.sex = f.sex;
  // Only a new patient gets a registration time; editing a stored one keeps the time it has.
  if (p.id == GUID_NULL) p.SetRegisteredNow();
  // Turns the list index into a group of theDatabase.m_groups, which must still be as
  // FillGroupList left it.
  p.groupId = SelectedGroupId();
  p.note = EncodeNonLatinName(m_note.GetWindowText());
  p.address.address1 = EncodeNonLatinName(m_address1.GetWindowText());
  p.address.address2 = EncodeNonLatinName(m_address2.GetWindowText());
  p.address.city = EncodeNonLatinName(m_city.GetWindowText());
  p.address.state = EncodeNonLatinName(m_stateList.GetWindowText());
  p.address.zip = m_zip.GetWindowText();
  p.address.country = EncodeNonLatinName(m_country.GetWindowText());
  p.homePhone = m_homePhone.GetWindowText();
  p.workPhone = m_workPhone.GetWindowText();
  p.email = m_email.GetWindowText();
  EndDialog(IDOK);
}
