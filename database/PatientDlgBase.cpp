/*
 * Fills and reads the shared controls of a patient form: birth date, sex, group and state, and
 * checks the input. The date format decides which of three combo boxes holds the month, day or
 * year; InitLists sets it together with m_listYear, so it must run before a date is selected or
 * read. The group list mirrors theDatabase.m_groups, one place down. CheckFields stops at the
 * first refused field, so its result is complete only when it returns true. The derived dialog's
 * template must contain the control ids used here.
 */
#include "database/PatientDlgBase.h"

#include "database/Database.h"
#include "database/GroupDlg.h"
#include "exam/EyeDlg.h"
#include "database/ModuleContract.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "settings/Settings.h"

#include <cwchar>

namespace {

enum { ROLE_MONTH, ROLE_DAY, ROLE_YEAR };
const int kFirstYear = 1900;
const wchar_t* const kMonths[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
// The list of each role under the date formats 0, 1 and 2, and the label of each role.
const int kRoleList[3][3] = {{1089, 1090, 1093}, {1090, 1089, 1093}, {1090, 1093, 1089}};
const int kRoleLabel[3] = {8301, 8302, 8303};
// In each format this order meets the lists 1089, 1090 and 1093 from left to right; in format 2
// the year comes first and kRoleList gives it 1089. The two tables must be changed together.
const int kRoleOrder[3][3] = {{ROLE_MONTH, ROLE_DAY, ROLE_YEAR},
                              {ROLE_DAY, ROLE_MONTH, ROLE_YEAR},
                              {ROLE_YEAR, ROLE_MONTH, ROLE_DAY}};

// Text without a leading number gives 0, which lies below the year, month and day ranges checked
// here.
int LeadingInt(const CString& text) { return (int)std::wcstol(text.GetString(), nullptr, 10); }

}  // namespace

CPatientDlgBase::CPatientDlgBase(const DialogTemplate& t, CWnd* parent, CEye* eyeOD, CEye* eyeOS, FieldIds ids)
  : CDialog(t, parent), m_eyeOD(eyeOD), m_eyeOS(eyeOS), m_ids(ids)
{
}

void CPatientDlgBase::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1089, m_dateList1);
  DDX_Control(dx, 1090, m_dateList2);
  DDX_Control(dx, 1093, m_dateList3);
  DDX_Control(dx, 1085, m_groupList);
  DDX_Control(dx, 5554, m_stateList);
  DDX_Control(dx, 1091, m_male);
  DDX_Control(dx, 1092, m_female);
  DDX_Control(dx, 1097, m_note);
}

bool CPatientDlgBase::DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r)
{
  using namespace korvane::ui;
  static const MessageMap<CPatientDlgBase> map{
      MapCommand(1128, &CPatientDlgBase::OnNewGroup),
      MapCommand(7047, &CPatientDlgBase::OnOdData),
      MapCommand(7048, &CPatientDlgBase::OnOsData),
      MapCommand(1091, &CPatientDlgBase::OnMaleClicked),
      MapCommand(1092, &CPatientDlgBase::OnFemaleClicked),
  };
  return map.Dispatch(this, msg, w, l, r) || CDialog::DispatchMapped(msg, w, l, r);
}

int CPatientDlgBase::DateFormat() const { return m_dateFormat; }

// The members stand for places in the row, not for parts of the date: in format 1 the day is in
// m_dateList1 and the month in m_dateList2. Code that wants one part must ask by role.
CComboBox& CPatientDlgBase::ListOfRole(int role)
{
  switch (kRoleList[m_dateFormat][role]) {
  case 1089: return m_dateList1;
  case 1090: return m_dateList2;
  default: return m_dateList3;
  }
}

CComboBox& CPatientDlgBase::MonthList() { return ListOfRole(ROLE_MONTH); }
CComboBox& CPatientDlgBase::DayList() { return ListOfRole(ROLE_DAY); }
CComboBox& CPatientDlgBase::YearList() { return ListOfRole(ROLE_YEAR); }

void CPatientDlgBase::InitLists()
{
  // A format above 2 becomes 0, since the number indexes the role tables. It must be set before
  // the first MonthList, DayList or YearList call. The row is moved only for 1 and 2, because the
  // template already has the order of format 0.
  m_dateFormat = g_Settings.dateFormat <= 2 ? g_Settings.dateFormat : 0;
  if (m_dateFormat == 1 || m_dateFormat == 2) LayoutDateRow();
  for (const wchar_t* month : kMonths) MonthList().AddString(month);
  for (int day = 1; day <= 31; ++day) {
    CString text;
    text.Format(L"%02d", day);
    DayList().AddString(text);
  }
  // The list runs from this year down to the first year, whatever year it is now.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Index 0 is this year: with 2024 the list has 125 entries and 1980 is at index 44. The year is
  // kept so that SelectBirthDate and CheckYear count from the same one, even if a new year begins
  // while the dialog is open.
  m_listYear = now.wYear;
  for (int year = m_listYear; year >= kFirstYear; --year) {
    CString text;
    text.Format(L"%d", year);
    YearList().AddString(text);
  }
  for (const wchar_t* code : g_StateCodes) m_stateList.AddString(code);
}

void CPatientDlgBase::LayoutDateRow()
{
  // Positions in the dialog's client area, which the template's coordinates are.
  auto rectOf = [this](int id) {
    CRect r;
    if (CWnd* c = GetDlgItem(id)) {
      c->GetWindowRect(&r);
      ScreenToClient(&r);
    }
    return r;
  };
  CRect labels[3], lists[3];  // by role; the lists as format 0 holds them
  int width = 0;
  // Everything is measured before anything moves, because a list can move to a place another one
  // still holds and takes the width of its new role: in format 1, list 1089 gets the day's width.
  for (int role = 0; role < 3; ++role) {
    labels[role] = rectOf(kRoleLabel[role]);
    lists[role] = rectOf(kRoleList[0][role]);
    width += labels[role].Width() + lists[role].Width();
  }
  const CRect firstLabel = labels[ROLE_MONTH];
  const CRect firstList = lists[ROLE_MONTH];
  const int left = firstLabel.left;
  const int right = lists[ROLE_YEAR].right;
  // Two gaps separate the three pairs, so each gets half the free space, less 2. In the template's
  // units the row runs from 60 to 186 and the controls take 114, giving 0.5 * 12 - 2 = 4. Format 1
  // would then put the day label at 60, the month label at 98 and the year label at 138.
  const int gap = RoundToInt(0.5 * (right - left - width)) - 2;
  int x = left;
  for (int step = 0; step < 3; ++step) {
    const int role = kRoleOrder[m_dateFormat][step];
    if (CWnd* label = GetDlgItem(kRoleLabel[role])) {
      label->MoveWindow(x, firstLabel.top, labels[role].Width(), firstLabel.Height());
      label->Invalidate();
    }
    x += labels[role].Width();
    CComboBox& list = ListOfRole(role);
    list.MoveWindow(x, firstList.top, lists[role].Width(), firstList.Height());
    list.Invalidate();
    x += lists[role].Width() + gap;
  }
}

// Turns values into list indexes, so 5 March selects 2 and 4. A value outside its list, such as a
// year before 1900, leaves that list without a selection.
void CPatientDlgBase::SelectBirthDate(int year, int month, int day)
{
  YearList().SetCurSel(m_listYear - year);
  MonthList().SetCurSel(month - 1);
  DayList().SetCurSel(day - 1);
}

void CPatientDlgBase::SetSex(int sex)
{
  m_male.SetCheck(sex == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_female.SetCheck(sex == 2 ? BST_CHECKED : BST_UNCHECKED);
}

// Reloads the groups so that list and table agree: entry 0 is blank and group k stands at k + 1.
// An id that is not found selects the blank entry, which SelectedGroupId reads as GUID_NULL.
void CPatientDlgBase::FillGroupList(const GUID& groupId)
{
  theDatabase.LoadGroups();
  m_groupList.ResetContent();
  m_groupList.AddString(L"");
  int select = 0;
  for (int k = 0; k < theDatabase.m_groups.GetCount(); ++k) {
    m_groupList.AddString(DecodeNonLatinName(theDatabase.m_groups[k].name));
    if (theDatabase.m_groups[k].id == groupId) select = k + 1;
  }
  m_groupList.SetCurSel(select);
}

GUID CPatientDlgBase::SelectedGroupId() const
{
  const int k = m_groupList.GetCurSel();
  if (k >= 1 && k <= theDatabase.m_groups.GetCount()) return theDatabase.m_groups[k - 1].id;
  return GUID_NULL;
}

void CPatientDlgBase::EnableEditing()
{
  const bool writable = IsDatabaseWritable();
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(writable);
  if (CWnd* add = GetDlgItem(1128)) add->EnableWindow(writable);
}

// The group is saved at once, so cancelling the patient dialog afterwards does not take it back.
void CPatientDlgBase::OnNewGroup()
{
  CGroup group;
  CGroupDlg dlg(this, &group);
  if (dlg.DoModal() != IDOK) return;
  // A failed save leaves the group without a place in the reloaded list: the blank entry.
  theDatabase.SaveGroup(group);
  FillGroupList(group.id);
}

void CPatientDlgBase::OnOdData()
{
  CEyeDlg dlg(this, m_eyeOD);
  if (dlg.DoModal() == IDOK) m_odChanged = 1;
}

void CPatientDlgBase::OnOsData()
{
  CEyeDlg dlg(this, m_eyeOS);
  if (dlg.DoModal() == IDOK) m_osChanged = 1;
}

// An auto check box has already toggled when its click arrives, so GetCheck gives the new state.
// Unchecking one leaves both clear, which CheckFields reads as sex 0.
void CPatientDlgBase::OnMaleClicked()
{
  if (m_male.GetCheck() == BST_CHECKED) m_female.SetCheck(BST_UNCHECKED);
}

void CPatientDlgBase::OnFemaleClicked()
{
  if (m_female.GetCheck() == BST_CHECKED) m_male.SetCheck(BST_UNCHECKED);
}

// A selected entry wins over text; GetCurSel gives -1 when there is none, and the text is read
// instead. More than four characters count as 0 and are refused, and so is 85, which lies below
// 1900.
bool CPatientDlgBase::CheckYear(int currentYear, int& year)
{
  CComboBox& list = YearList();
  CString message;
  message.Format(L"Please enter correct year of birth (%d-%d).", kFirstYear, currentYear);
  const int index = list.GetCurSel();
  if (index >= 0) {
    if (index >= list.GetCount()) {
      RefuseField(this, list.GetDlgCtrlID(), L"Please enter year of birth.");
      return false;
    }
    year = m_listYear - index;
    return true;
  }
  const CString text = list.GetWindowText();
  year = text.GetLength() > 4 ? 0 : LeadingInt(text);
  if (year < kFirstYear || year > currentYear) {
    RefuseField(this, list.GetDlgCtrlID(), message);
    return false;
  }
  return true;
}

bool CPatientDlgBase::CheckMonth(int& month)
{
  CComboBox& list = MonthList();
  const int index = list.GetCurSel();
  if (index >= 0) {
    if (index >= list.GetCount()) {
      RefuseField(this, list.GetDlgCtrlID(), L"Please enter month of birth.");
      return false;
    }
    month = index + 1;
    return true;
  }
  CString text = list.GetWindowText();
  month = 0;
  // Month names become numbers before parsing: Feb turns into feb and then 2, while a typed 2
  // passes unchanged. Longer text such as March leaves month at 0 and is refused.
  if (text.GetLength() <= 3) {
    text.MakeLower();
    for (int m = 0; m < 12; ++m) {
      CString name = kMonths[m];
      CString number;
      number.Format(L"%d", m + 1);
      text.Replace(name.MakeLower(), number);
    }
    month = LeadingInt(text);
  }
  if (month < 1 || month > 12) {
    RefuseField(this, list.GetDlgCtrlID(), L"Please enter correct month of birth (1-12 or Jan-Dec).");
    return false;
  }
  return true;
}

// Knows only the limit of 31; CheckFields fits the day to its month once year and month are known.
bool CPatientDlgBase::CheckDay(int& day)
{
  CComboBox& list = DayList();
  const int index = list.GetCurSel();
  if (index >= 0) {
    if (index >= list.GetCount()) {
      RefuseField(this, list.GetDlgCtrlID(), L"Please enter day of birth.");
      return false;
    }
    day = index + 1;
    return true;
  }
  const CString text = list.GetWindowText();
  day = text.GetLength() > 2 ? 0 : LeadingInt(text);
  if (day < 1 || day > 31) {
    RefuseField(this, list.GetDlgCtrlID(), L"Please enter correct day of birth (1-31).");
    return false;
  }
  return true;
}

bool CPatientDlgBase::CheckRecordFields(std::initializer_list<StoredField> coded, std::initializer_list<StoredField> typed)
{
  return CheckCodedFields(this, coded) && CheckTypedFields(this, typed);
}

bool CPatientDlgBase::CheckFields(Fields& f)
{
  GetDlgItemText(m_ids.customId, f.customId);
  if (HasForbiddenNameChar(f.customId)) {
    RefuseField(this, m_ids.customId, ForbiddenCharsMessage(L"An ID"));
    return false;
  }
  if (!CheckCodePageText(this, m_ids.customId, f.customId, L"An ID")) return false;
  if (!CheckStoredLength(this, m_ids.customId, f.customId, FieldChars(sizeof(PatientRecord::customId)), L"ID"))
    return false;
  struct Name {
    int id;
    CString* text;
    const wchar_t* missing;  // null: may be empty
    const wchar_t* what;
  };
  const Name names[] = {
      {m_ids.lastName, &f.lastName, L"Please enter last name.", L"Last name"},
      {m_ids.firstName, &f.firstName, L"Please enter first name.", L"First name"},
      {m_ids.middleName, &f.middleName, nullptr, L"Middle name"},
  };
  for (const Name& n : names) {
    GetDlgItemText(n.id, *n.text);
    if (n.missing && n.text->IsEmpty()) {
      RefuseField(this, n.id, n.missing);
      return false;
    }
    if (HasForbiddenNameChar(*n.text)) {
      RefuseField(this, n.id, ForbiddenCharsMessage(n.what));
      return false;
    }
    if (!CheckCodedText(this, n.id, *n.text, FieldChars(sizeof(PatientRecord::lastName)), n.what))
      return false;
  }
  SYSTEMTIME today{};
  GetLocalTime(&today);
  // All three must pass before the lines below: the month indexes kDaysInMonth, and 0 or 13 would
  // read outside it.
  if (!CheckYear(today.wYear, f.birthYear) || !CheckMonth(f.birthMonth) || !CheckDay(f.birthDay)) return false;
  static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Every fourth year has 29 February, 1900 included.
  const int days = kDaysInMonth[f.birthMonth - 1] + (f.birthMonth == 2 && f.birthYear % 4 == 0 ? 1 : 0);
  // 31 April passes CheckDay but fails here against 30, and 29 February 2023 fails against 28.
  if (f.birthDay > days) {
    RefuseField(this, DayList().GetDlgCtrlID(), L"Please enter correct day of birth.");
    return false;
  }
  // Typed years after the current one are already refused, so only the month and day of this year
  // are compared; today itself is accepted.
  if (f.birthYear == today.wYear &&
      (f.birthMonth > today.wMonth || (f.birthMonth == today.wMonth && f.birthDay > today.wDay))) {
    ErrorBox(L"The DOB is later than today.");
    return false;
  }
  f.sex = m_male.GetCheck() == BST_CHECKED ? 1 : m_female.GetCheck() == BST_CHECKED ? 2 : 0;
  return true;
}
