// The patient page: the searchable patient list and the four patient commands.
#include "app/ExamPage.h"
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/PatientPage.h"
#include "database/ServicePassword.h"

#include "database/Database.h"
#include "database/PasswordDlg.h"
#include "database/PatientDlg.h"
#include "database/PatientsMergeDlg.h"
#include "database/RegtimeDlg.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <unordered_map>
#include <vector>

BOOL RunRegistrationFilterDialog(CWnd* parent, CString& from, CString& to)
{
  CRegtimeDlg dlg(parent, &from, &to);
  return dlg.DoModal() == IDOK;
}

RegistrationFilterDialog g_RegistrationFilterDialog = RunRegistrationFilterDialog;

namespace {

CMainWnd* g_SortWnd = nullptr;

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The first n characters of field equal the text, case ignored; a longer text never matches.
bool PrefixNoCase(const CString& field, const CString& text)
{
  const int n = text.GetLength();
  if (n == 0) return true;
  if (field.GetLength() < n) return false;
  // Without a copy: this runs for every patient at every letter.
  const wchar_t* a = field.GetString();
  const wchar_t* b = text.GetString();
  for (int k = 0; k < n; ++k)
    if (a[k] != b[k] && FoldNameLetter(a[k]) != FoldNameLetter(b[k])) return false;
  return true;
}

// The names and the note as the list shows them, made once per load of the table: most are
// shown as stored, so only the others keep texts of their own.
enum ShownField { kLastName, kFirstName, kMiddleName, kNote, kShownFields };
struct ShownTexts {
  std::vector<int> own;  // per patient: -1 shown as stored, else its entry in texts
  std::vector<std::array<CString, kShownFields>> texts;
} g_shown;

// Every coded text holds its tokens' stars; a note's line breaks are shown as blanks.
bool ShownAsStored(const CString& text) { return text.Find(L'*') < 0 && text.Find(L'\r') < 0; }

// Patient i's entry, made anew from p.
void SetShownTexts(const CPatient& p, int i)
{
  if (i < 0 || i >= (int)g_shown.own.size()) return;
  int& own = g_shown.own[(size_t)i];
  if (ShownAsStored(p.lastName) && ShownAsStored(p.firstName) && ShownAsStored(p.middleName) && ShownAsStored(p.note)) {
    own = -1;
    return;
  }
  CString note = p.note;
  note.Replace(L"\r\n", L"  ");
  if (own < 0) {
    own = (int)g_shown.texts.size();
    g_shown.texts.emplace_back();
  }
  g_shown.texts[(size_t)own] = {DecodeNonLatinName(p.lastName), DecodeNonLatinName(p.firstName),
                                DecodeNonLatinName(p.middleName), DecodeNonLatinName(note)};
}

void MakeShownTexts(const Matrix<CPatient>& patients)
{
  g_shown.own.assign((size_t)patients.rows, -1);
  g_shown.texts.clear();
  for (int i = 0; i < patients.rows; ++i) SetShownTexts(patients[i], i);
}

// Patient i of the table as last loaded by the list.
const CString& Shown(const CPatient& p, int i, ShownField field)
{
  if (i >= 0 && i < (int)g_shown.own.size() && g_shown.own[(size_t)i] >= 0)
    return g_shown.texts[(size_t)g_shown.own[(size_t)i]][field];
  switch (field) {
  case kLastName: return p.lastName;
  case kFirstName: return p.firstName;
  case kMiddleName: return p.middleName;
  default: return p.note;
  }
}

int ParseLeadingInt(const CString& part)
{
  int v = 0;
  for (int i = 0; i < part.GetLength() && part[i] >= L'0' && part[i] <= L'9'; ++i) v = v * 10 + (part[i] - L'0');
  return v;
}

void SplitBound(const CString& bound, int& year, int& month, int& day)
{
  const int a = bound.Find(L'/');
  const int b = a < 0 ? -1 : bound.Find(L'/', a + 1);
  const int c = b < 0 ? -1 : bound.Find(L'/', b + 1);
  month = ParseLeadingInt(a < 0 ? bound : bound.Left(a));
  day = a < 0 ? 0 : ParseLeadingInt(b < 0 ? bound.Mid(a + 1) : bound.Mid(a + 1, b - a - 1));
  year = b < 0 ? 0 : ParseLeadingInt(c < 0 ? bound.Mid(b + 1) : bound.Mid(b + 1, c - b - 1));
}

int CompareDate(int y, int m, int d, const CString& bound)
{
  int by, bm, bd;
  SplitBound(bound, by, bm, bd);
  if (y != by) return y < by ? -1 : 1;
  if (m != bm) return m < bm ? -1 : 1;
  if (d != bd) return d < bd ? -1 : 1;
  return 0;
}

LPCTSTR SexText(int sex) { return sex == 1 ? L"M" : sex == 2 ? L"F" : L""; }

// Dates as the settings write them, made once per day: patients share birth and registration
// days, and the list is rebuilt on every keystroke.
class DateTexts {
public:
  const CString& Of(int year, int month, int day)
  {
    const Key key{year, month, day};
    auto [place, added] = m_texts.try_emplace(key);
    if (added) place->second = FormatDate(year, month, day);
    return place->second;
  }

private:
  struct Key {
    int year, month, day;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const
    {
      return std::hash<long long>()(((long long)k.year * 31 + k.month) * 37 + k.day);
    }
  };
  std::unordered_map<Key, CString, Hash> m_texts;
};

void FillPatientListNow(CMainWnd& wnd) { RebuildPatientList(wnd); }

void RunCommand(CMainWnd& wnd, UINT id)
{
  switch (id) {
  case 1000: wnd.OnNewPatient(); break;
  case 1001: wnd.OnSelectPatient(); break;
  case 1002: wnd.OnEditPatient(); break;
  case 1003: wnd.OnDeletePatients(); break;
  case 274: wnd.OnRegistrationFilter(); break;
  case 299: wnd.OnEraseSearch(); break;
  case 410: wnd.OnRefreshDatabase(); break;
  default: break;
  }
}


// The selected rows' patients, in list order.
std::vector<CPatient> SelectedPatients(CMainWnd& wnd)
{
  std::vector<CPatient> out;
  for (int row = wnd.m_PatientList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = wnd.m_PatientList.GetNextItem(row, LVNI_SELECTED)) {
    const int i = (int)wnd.m_PatientList.GetItemData(row);
    if (i >= 0 && i < theDatabase.m_patients.rows) out.push_back(theDatabase.m_patients[i]);
  }
  return out;
}

// The marked row's patient in the table as the list last loaded it, or null.
const CPatient* MarkedRowPatient(CMainWnd& wnd)
{
  int row = wnd.m_PatientList.GetSelectionMark();
  if (row < 0 || !(wnd.m_PatientList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
    row = wnd.m_PatientList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return nullptr;
  const int i = (int)wnd.m_PatientList.GetItemData(row);
  if (i < 0 || i >= theDatabase.m_patients.rows) return nullptr;
  return &theDatabase.m_patients[i];
}

// The patient's eyes, loaded into two records of codes 1 and 2.
void LoadEyesOf(const CPatient& patient, CEye& od, CEye& os)
{
  od = CEye();
  od.eye = 1;
  os = CEye();
  os.eye = 2;
  theDatabase.LoadEyes(patient.id);
  for (int e = 0; e < theDatabase.m_eyes.rows; ++e) {
    const CEye& eye = theDatabase.m_eyes[e];
    if (eye.eye == 1) od = eye;
    if (eye.eye == 2) os = eye;
  }
}

void TellPatientGone(CMainWnd& wnd)
{
  ErrorBox(L"This patient is no longer in the database.");
  wnd.m_CurrentPatient.Clear();
  wnd.m_CurrentPatient.id = GUID_NULL;
  if (wnd.m_Page == 1)
    wnd.BackToPatientPage();
  else if (wnd.m_Page == 0)
    wnd.FillPatientList();
}

void SaveEyes(const CPatient& patient, CEye& od, CEye& os, int odFlag, int osFlag)
{
  if (odFlag) {
    od.eye = 1;
    od.patientId = patient.id;
    theDatabase.SaveEye(od);
  }
  if (osFlag) {
    os.eye = 2;
    os.patientId = patient.id;
    theDatabase.SaveEye(os);
  }
}

// The patient dialog on the records; after OK they are stored, made current and listed.
void EditInDialog(CMainWnd& wnd, CPatient& patient, CEye& od, CEye& os)
{
  CPatientDlg dlg(&wnd, &patient, &od, &os);
  if (dlg.DoModal() != IDOK) return;
  theDatabase.SavePatient(patient);
  SaveEyes(patient, od, os, dlg.m_odChanged, dlg.m_osChanged);
  wnd.m_CurrentPatient = patient;
  wnd.FillPatientList();
}

CString SideFilePath(const GUID& examId)
{
  CString text;
  GuidToString(examId, text);
  return g_MainFolder + L"\\Data\\" + text;
}

}  // namespace

bool IsPatientStillStored(CMainWnd& wnd, const GUID& id)
{
  if (theDatabase.ReadStoredPatient(id) != 0) return true;
  TellPatientGone(wnd);
  return false;
}

void RegisterPatientPage()
{
  g_FillPatientListHook = &FillPatientListNow;
  for (UINT id : {1000u, 1001u, 1002u, 1003u, 274u, 299u, 410u}) SetMainWndCommandHook(id, &RunCommand);
}

bool IsOnOrAfterDate(int year, int month, int day, const CString& bound) { return CompareDate(year, month, day, bound) >= 0; }

bool IsOnOrBeforeDate(int year, int month, int day, const CString& bound) { return CompareDate(year, month, day, bound) <= 0; }

int ComparePatientRows(LPARAM a, LPARAM b, LPARAM)
{
  CMainWnd* wnd = g_SortWnd;
  const Matrix<CPatient>& t = theDatabase.m_patients;
  if (!wnd || a < 0 || b < 0 || a >= t.rows || b >= t.rows) return 0;
  const CPatient& pa = t[(int)a];
  const CPatient& pb = t[(int)b];
  int r = 0;
  auto num = [](int x, int y) { return x < y ? -1 : x > y ? 1 : 0; };
  // The texts as shown: a coded name sorts by its letters, not by its code.
  auto text = [&](ShownField f) { return Sign(Shown(pa, (int)a, f).CompareNoCase(Shown(pb, (int)b, f))); };
  switch (wnd->m_PatientList.m_Header.m_SortColumn) {
  case 0: r = Sign(pa.customId.CompareNoCase(pb.customId)); break;
  case 1:
    for (int k = 0; k < 5 && r == 0; ++k) r = num(g_PatientSortKeys[k][(int)a], g_PatientSortKeys[k][(int)b]);
    break;
  case 2: r = text(kLastName); break;
  case 3: r = text(kFirstName); break;
  case 4: r = text(kMiddleName); break;
  case 5:
    r = num(pa.birthYear, pb.birthYear);
    if (!r) r = num(pa.birthMonth, pb.birthMonth);
    if (!r) r = num(pa.birthDay, pb.birthDay);
    break;
  case 6: r = num(pa.sex, pb.sex); break;
  case 7: r = Sign(wnd->m_GroupNames[(int)a].CompareNoCase(wnd->m_GroupNames[(int)b])); break;
  case 8: r = num(pa.registrationExtra, pb.registrationExtra); break;
  case 9: r = text(kNote); break;
  default: r = -1; break;
  }
  return wnd->m_PatientList.m_Header.m_SortAscending ? r : -r;
}

void SortPatientRows(CMainWnd& wnd)
{
  g_SortWnd = &wnd;
  wnd.m_PatientList.SortItems(&ComparePatientRows, 0);
  g_SortWnd = nullptr;
}

namespace {

// The load the list's rows and sort keys were last made from; another load of the patient
// table makes them stale.
unsigned g_listBuiltOn = 0, g_listChanges = 0;
bool g_listBuilt = false;
// The module's count of patients at that load: another workstation's patients change it.
int g_listCounted = -1;
// The groups of the group list's entries after the empty one, as the list was last filled.
std::vector<GUID> g_listedGroups;

// The whole table in the list's order, made once per load, column and direction: the sort is
// stable, so the rows a search passes keep their order in it, and no keystroke sorts.
struct TableOrder {
  bool made = false;
  int column = -1;
  bool ascending = true;
  std::vector<int> rows;
} g_tableOrder;

// Steps of a rebuild that need the database: the tables reloaded, sources put right and each
// patient's registration date, from its earliest exam when it has none.
void ReloadPatientTables(CMainWnd& wnd)
{
  theDatabase.LoadPatients();
  theDatabase.LoadGroups();
  Matrix<CPatient>& patients = theDatabase.m_patients;
  const int n = patients.rows;
  // Rows a load settled without (while others kept adding) make the next count differ: the
  // next letter loads again.
  g_listCounted = n;
  for (Matrix<int>& keys : g_PatientSortKeys) keys.Create(n);
  for (int i = 0; i < n; ++i) {
    CPatient& p = patients[i];
    if (p.registrationExtra != 0 && p.registrationExtra != 1) {
      p.registrationExtra = 0;
      theDatabase.SavePatient(p);
    }
    if (p.registrationYear < 1 || p.registrationYear > 3009) {
      theDatabase.LoadExamHeaders(p.id);
      if (theDatabase.m_examHeaders.rows > 0) {
        const CExamHeader& h = theDatabase.m_examHeaders[0];
        p.registrationYear = h.year;
        p.registrationMonth = h.month;
        p.registrationDay = h.day;
        p.registrationHour = h.hour;
        p.registrationMinute = h.minute;
      } else {
        p.registrationYear = p.registrationMonth = p.registrationDay = p.registrationHour = p.registrationMinute = 0;
      }
    }
    const int keys[5] = {p.registrationYear, p.registrationMonth, p.registrationDay, p.registrationHour,
                         p.registrationMinute};
    for (int k = 0; k < 5; ++k) g_PatientSortKeys[k][i] = keys[k];
  }
  // Group names as the list shows them, decoded once a group rather than once a patient.
  std::vector<CString> shownGroups((size_t)theDatabase.m_groups.rows);
  for (int g = 0; g < theDatabase.m_groups.rows; ++g) shownGroups[(size_t)g] = DecodeNonLatinName(theDatabase.m_groups[g].name);
  wnd.m_GroupNames.Create(n);
  for (int i = 0; i < n; ++i)
    if (CGroup* group = theDatabase.FindGroup(patients[i].groupId))
      wnd.m_GroupNames[i] = shownGroups[(size_t)(group - &theDatabase.m_groups[0])];
  // The sources put right above are no change the list has not seen.
  g_listBuiltOn = theDatabase.m_patientLoads;
  g_listChanges = theDatabase.m_changes;
  g_listBuilt = true;
  g_tableOrder.made = false;
  MakeShownTexts(patients);
}

// Row i of the list's table as stored now, shown so without a reload of the table.
void RefreshListedPatient(CMainWnd& wnd, int i, const CPatient& stored)
{
  Matrix<CPatient>& patients = theDatabase.m_patients;
  if (i < 0 || i >= patients.rows) return;
  CPatient& p = patients[i];
  CPatient fresh = stored;
  // A registration the list took from the earliest exam stays while the record has none.
  if (fresh.registrationYear < 1 || fresh.registrationYear > 3009) {
    fresh.registrationYear = p.registrationYear;
    fresh.registrationMonth = p.registrationMonth;
    fresh.registrationDay = p.registrationDay;
    fresh.registrationHour = p.registrationHour;
    fresh.registrationMinute = p.registrationMinute;
  }
  p = fresh;
  if (i < g_PatientSortKeys[0].rows) {
    const int keys[5] = {p.registrationYear, p.registrationMonth, p.registrationDay, p.registrationHour,
                         p.registrationMinute};
    for (int k = 0; k < 5; ++k) g_PatientSortKeys[k][i] = keys[k];
  }
  if (i < wnd.m_GroupNames.rows) {
    const CGroup* group = theDatabase.FindGroup(p.groupId);
    wnd.m_GroupNames[i] = group ? DecodeNonLatinName(group->name) : CString();
  }
  SetShownTexts(p, i);
  g_tableOrder.made = false;
}

}  // namespace

namespace {

// The text a text column sorts by, or null for the other columns.
const CString* SortText(CMainWnd& wnd, int column, int i)
{
  const CPatient& p = theDatabase.m_patients[i];
  switch (column) {
  case 0: return &p.customId;
  case 2: return &Shown(p, i, kLastName);
  case 3: return &Shown(p, i, kFirstName);
  case 4: return &Shown(p, i, kMiddleName);
  case 7: return &wnd.m_GroupNames[i];
  case 9: return &Shown(p, i, kNote);
  default: return nullptr;
  }
}

// A text column's order, as ComparePatientRows gives it, with the first eight letters (case
// folded as CompareNoCase folds them) packed into two numbers: most comparisons of a large list
// then touch neither the patient nor its text.
struct TextKey {
  uint64_t high, low;
  bool packed;  // false when a letter does not fit the packing: the texts decide
  const CString* text;
  int index;
};

TextKey MakeTextKey(const CString& text, int index)
{
  TextKey key{0, 0, true, &text, index};
  const wchar_t* c = text.GetString();
  for (int k = 0; k < 8; ++k) {
    // ASCII folded here as CompareNoCase folds it: most IDs and names are ASCII, and the
    // general fold asks the locale for every letter.
    const wchar_t folded = *c >= 0 && *c < 0x80 ? (*c >= L'A' && *c <= L'Z' ? (wchar_t)(*c + 32) : *c)
                                                : CString::FoldNoCase(*c);
    if (folded < 0 || folded > 0xFFFF) key.packed = false;
    uint64_t& part = k < 4 ? key.high : key.low;
    part = part << 16 | ((uint64_t)folded & 0xFFFF);
    if (*c) ++c;
  }
  return key;
}

// The passing rows (in table order) in the list's order, as the list's own sort of them by
// ComparePatientRows would leave them.
void OrderRows(CMainWnd& wnd, std::vector<int>& rows)
{
  const int column = wnd.m_PatientList.m_Header.m_SortColumn;
  const int n = theDatabase.m_patients.rows;
  if (rows.empty()) return;
  const bool ascending = wnd.m_PatientList.m_Header.m_SortAscending != 0;
  TableOrder& order = g_tableOrder;
  if (!order.made || order.column != column || order.ascending != ascending || (int)order.rows.size() != n) {
    std::vector<int> sorted((size_t)n);
    if (SortText(wnd, column, 0)) {
      std::vector<TextKey> keys;
      keys.reserve((size_t)n);
      for (int i = 0; i < n; ++i) keys.push_back(MakeTextKey(*SortText(wnd, column, i), i));
      auto compare = [](const TextKey& a, const TextKey& b) {
        if (a.packed && b.packed && (a.high != b.high || a.low != b.low))
          return a.high != b.high ? (a.high < b.high ? -1 : 1) : (a.low < b.low ? -1 : 1);
        return Sign(a.text->CompareNoCase(b.text->GetString()));
      };
      // Stable, as the list's own sort: equal rows stay in table order.
      std::stable_sort(keys.begin(), keys.end(), [&](const TextKey& a, const TextKey& b) {
        const int r = compare(a, b);
        return ascending ? r < 0 : r > 0;
      });
      for (int k = 0; k < n; ++k) sorted[(size_t)k] = keys[(size_t)k].index;
    } else {
      for (int i = 0; i < n; ++i) sorted[(size_t)i] = i;
      g_SortWnd = &wnd;
      std::stable_sort(sorted.begin(), sorted.end(), [](int a, int b) { return ComparePatientRows(a, b, 0) < 0; });
      g_SortWnd = nullptr;
    }
    order = TableOrder{true, column, ascending, std::move(sorted)};
  }
  if ((int)rows.size() == n) {
    rows = order.rows;
    return;
  }
  std::vector<char> passed((size_t)n, 0);
  for (int i : rows) passed[(size_t)i] = 1;
  rows.clear();
  for (int i : order.rows)
    if (passed[(size_t)i]) rows.push_back(i);
}

// A cell of the list, asked for as the row is drawn or read: patient i of the table as the list
// last loaded it.
CString PatientCell(CMainWnd& wnd, int i, int column)
{
  const Matrix<CPatient>& patients = theDatabase.m_patients;
  if (i < 0 || i >= patients.rows || i >= g_PatientSortKeys[0].rows || i >= wnd.m_GroupNames.rows) return CString();
  const CPatient& p = patients[i];
  switch (column) {
  case 0: return p.customId;
  case 1: {
    const int y = g_PatientSortKeys[0][i];
    if (y == 0) return CString();
    CString text;
    text.Format(L"%ls %02i:%02i", (LPCTSTR)FormatDate(y, g_PatientSortKeys[1][i], g_PatientSortKeys[2][i]),
                g_PatientSortKeys[3][i], g_PatientSortKeys[4][i]);
    return text;
  }
  case 2: return Shown(p, i, kLastName);
  case 3: return Shown(p, i, kFirstName);
  case 4: return Shown(p, i, kMiddleName);
  case 5: return FormatDate(p.birthYear, p.birthMonth, p.birthDay);
  case 6: return SexText(p.sex);
  case 7: return wnd.m_GroupNames[i];
  case 8: return p.registrationExtra == 1 ? L"Dicom" : L"";
  case 9: return Shown(p, i, kNote);
  default: return CString();
  }
}

}  // namespace

void RebuildPatientList(CMainWnd& wnd, bool reload)
{
  CXPListCtrla& list = wnd.m_PatientList;
  AfxGetApp()->BeginWaitCursor();
  // The rows hold patient indices only; their cells are made as they are drawn. Empties the list.
  list.SetCellTexts([&wnd](DWORD_PTR i, int column) { return PatientCell(wnd, (int)i, column); });
  // The entry chosen names a group of the list as it was filled, before any reload.
  GUID groupId = GUID_NULL;
  const int entry = wnd.m_GroupList.GetCurSel();
  if (entry >= 1 && entry <= (int)g_listedGroups.size()) groupId = g_listedGroups[(size_t)entry - 1];
  // What this program stored since is listed; a table loaded by someone else since may hold
  // other patients at the rows' indices. The module's count, one cheap call, tells of the
  // patients other workstations stored or deleted since.
  if (reload || !g_listBuilt || g_listChanges != theDatabase.m_changes || g_listBuiltOn != theDatabase.m_patientLoads ||
      g_PatientSortKeys[0].rows != theDatabase.m_patients.rows) {
    ReloadPatientTables(wnd);
  } else {
    const int counted = theDatabase.CountPatients();
    if (counted >= 0 && counted != g_listCounted) ReloadPatientTables(wnd);
  }
  Matrix<CPatient>& patients = theDatabase.m_patients;
  const int n = patients.rows;
  wnd.m_PatientTotal = n;

  // Edits in the order 1081, 1082, 1083, 1084, 1087.
  const CString id = wnd.m_SearchEdits[0].GetWindowText();
  const CString last = wnd.m_SearchEdits[1].GetWindowText();
  const CString middle = wnd.m_SearchEdits[2].GetWindowText();
  const CString first = wnd.m_SearchEdits[3].GetWindowText();

  wnd.m_GroupList.ResetContent();
  wnd.m_GroupList.AddString(L"");
  g_listedGroups.clear();
  int select = 0;
  for (int g = 0; g < theDatabase.m_groups.rows; ++g) {
    wnd.m_GroupList.AddString(DecodeNonLatinName(theDatabase.m_groups[g].name));
    g_listedGroups.push_back(theDatabase.m_groups[g].id);
    if (select == 0 && groupId != GUID_NULL && theDatabase.m_groups[g].id == groupId) select = g + 1;
  }
  wnd.m_GroupList.SetCurSel(select);
  if (select == 0) groupId = GUID_NULL;

  // Dashes appear while typing forward only, so deleting never brings one back.
  CEdit& dobEdit = wnd.m_SearchEdits[4];
  CString dob = dobEdit.GetWindowText();
  const int dash1 = g_Settings.dateFormat == 2 ? 4 : 2, dash2 = g_Settings.dateFormat == 2 ? 7 : 5;
  bool changed = false;
  for (int pos : {dash1, dash2}) {
    if (dob.GetLength() == pos && dob.GetLength() > wnd.m_DobTextLength) {
      dob += L"-";
      changed = true;
    }
  }
  if (changed) {
    // The edit's own change notice must not rebuild a second time.
    const int enabled = wnd.m_ListFillEnabled;
    wnd.m_ListFillEnabled = 0;
    dobEdit.SetWindowText(dob);
    dobEdit.SetSel(dob.GetLength(), dob.GetLength());
    wnd.m_ListFillEnabled = enabled;
  }
  wnd.m_DobTextLength = dob.GetLength();

  const CString sex = wnd.m_SexList.GetWindowText();

  const bool filtering = !id.IsEmpty() || !last.IsEmpty() || !first.IsEmpty() || !middle.IsEmpty() || select > 0 ||
                         !dob.IsEmpty() || !sex.IsEmpty() || !g_RegDateFilterFrom.IsEmpty();
  if (CBtn* erase = wnd.Button(299)) {
    erase->m_Enabled = filtering;
    erase->Repaint();
  }

  DateTexts dates;
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) {
    CPatient& p = patients[i];
    // The birth-date text only for a birth-date search: the filter runs on every keystroke.
    auto dobOf = [&]() -> const CString& { return dates.Of(p.birthYear, p.birthMonth, p.birthDay); };
    const int keys[5] = {g_PatientSortKeys[0][i], g_PatientSortKeys[1][i], g_PatientSortKeys[2][i],
                         g_PatientSortKeys[3][i], g_PatientSortKeys[4][i]};

    if (!PrefixNoCase(p.customId, id) || !PrefixNoCase(Shown(p, i, kLastName), last) ||
        !PrefixNoCase(Shown(p, i, kFirstName), first) || !PrefixNoCase(Shown(p, i, kMiddleName), middle))
      continue;
    if (groupId != GUID_NULL && p.groupId != groupId) continue;
    if (!dob.IsEmpty() && (dobOf().GetLength() < dob.GetLength() || dobOf().Left(dob.GetLength()) != dob)) continue;
    if (!sex.IsEmpty() && sex != SexText(p.sex)) continue;
    if (!g_RegDateFilterFrom.IsEmpty() &&
        (!IsOnOrAfterDate(keys[0], keys[1], keys[2], g_RegDateFilterFrom) ||
         !IsOnOrBeforeDate(keys[0], keys[1], keys[2], g_RegDateFilterTo)))
      continue;

    rows.push_back(i);
  }

  OrderRows(wnd, rows);
  if (!rows.empty()) list.AppendItems(std::vector<DWORD_PTR>(rows.begin(), rows.end()));

  const GUID want = wnd.m_PreselectGuid != GUID_NULL ? wnd.m_PreselectGuid : wnd.m_CurrentPatient.id;
  if (want != GUID_NULL) {
    for (int row = 0; row < (int)rows.size(); ++row) {
      if (patients[rows[(size_t)row]].id != want) continue;
      list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      list.SetSelectionMark(row);
      list.EnsureVisible(row, FALSE);
      break;
    }
  }
  wnd.Invalidate(FALSE);
  AfxGetApp()->EndWaitCursor();
}

void CMainWnd::FilterPatientList()
{
  if (!m_ListFillEnabled) return;
  RebuildPatientList(*this, false);
}

void CMainWnd::OnRefreshDatabase()
{
  m_ListFillEnabled = 1;
  FillPatientList();
}

void CMainWnd::OnEraseSearch()
{
  m_ListFillEnabled = 0;
  g_RegDateFilterFrom.Empty();
  g_RegDateFilterTo.Empty();
  if (CBtn* b = Button(274)) {
    b->m_Text = L"";
    b->Repaint();
  }
  for (CEdit& e : m_SearchEdits) e.SetWindowText(L"");
  m_GroupList.SetCurSel(0);
  m_SexList.SetCurSel(0);
  m_ListFillEnabled = 1;
  FilterPatientList();
  if (CBtn* b = Button(299)) {
    b->m_Enabled = 0;
    b->Repaint();
  }
}

void CMainWnd::OnRegistrationFilter()
{
  // Tests put their own answer in place of the dialog; null leaves the filter as it is.
  if (!g_RegistrationFilterDialog) return;
  CString from, to;
  if (g_RegistrationFilterDialog(this, from, to)) {
    g_RegDateFilterFrom = from;
    g_RegDateFilterTo = to;
  } else {
    g_RegDateFilterFrom.Empty();
    g_RegDateFilterTo.Empty();
  }
  if (CBtn* b = Button(274)) {
    b->m_Text = g_RegDateFilterFrom.IsEmpty() ? CString() : g_RegDateFilterFrom + L" ~ " + g_RegDateFilterTo;
    b->Repaint();
  }
  FilterPatientList();
}

void CMainWnd::OnPatientColumnClick(int column)
{
  CXPHeaderCtrl& header = m_PatientList.m_Header;
  if (column == header.m_SortColumn)
    header.m_SortAscending = header.m_SortAscending ? 0 : 1;
  else
    header.m_SortColumn = column;
  header.Invalidate(FALSE);
  SortPatientRows(*this);
  const int mark = m_PatientList.GetSelectionMark();
  if (mark >= 0) m_PatientList.EnsureVisible(mark, FALSE);
}

void CMainWnd::OnPatientDblClk() { OnSelectPatient(); }

void CMainWnd::OnNewPatient()
{
  // The duplicate check looks at the table as stored now, with what others stored meanwhile.
  RebuildPatientList(*this);
  CPatient patient;
  patient.Clear();
  patient.id = GUID_NULL;
  CEye od, os;
  od.eye = 1;
  os.eye = 2;
  EditInDialog(*this, patient, od, os);
  m_PatientList.SetFocus();
}

void CMainWnd::OnSelectPatient()
{
  HidePreviews();
  if (m_Page != 0) return;
  const int selected = m_PatientList.GetSelectedCount();
  if (selected == 0 || selected > 1) {
    ErrorBox(selected == 0 ? L"No patient is selected." : L"Please select one patient at a time.");
    m_PatientList.SetFocus();
    return;
  }
  int row = m_PatientList.GetSelectionMark();
  if (row < 0 || !(m_PatientList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
    row = m_PatientList.GetNextItem(-1, LVNI_SELECTED);
  const int i = (int)m_PatientList.GetItemData(row);
  if (i < 0 || i >= theDatabase.m_patients.rows) return;
  // Opened as stored now: another workstation may have renamed him since the list was loaded.
  CPatient stored;
  const int found = theDatabase.ReadStoredPatient(theDatabase.m_patients[i].id, &stored);
  if (found == 0) {
    TellPatientGone(*this);
    m_PatientList.SetFocus();
    return;
  }
  if (found == 1) RefreshListedPatient(*this, i, stored);
  m_CurrentPatient = theDatabase.m_patients[i];
  // The record from the patient as stored: a patient without a middle name has a two-part DICOM
  // name, not one ending in a blank component.
  m_DicomRecord.SetPatient(m_CurrentPatient);
  if (m_CurrentPatient.middleName.IsEmpty()) m_CurrentPatient.middleName = L" ";

  HidePatientPage();
  m_PreviousPage = 0;
  m_ExamListValid = 0;
  m_Page = 1;
  Invalidate(FALSE);
  ShowExamPage();
  FillExamLists();
}

void CMainWnd::OnEditPatient()
{
  const int selected = m_PatientList.GetSelectedCount();
  if (selected == 0) {
    ErrorBox(L"No patient is selected.");
    m_PatientList.SetFocus();
    return;
  }
  if (selected == 1) {
    if (const CPatient* marked = MarkedRowPatient(*this)) {
      // As for New Patient, the duplicate check looks at the table as stored now; the patient is
      // edited as stored now too, and kept marked in the list made anew.
      const GUID id = marked->id, preselect = m_PreselectGuid;
      m_PreselectGuid = id;
      RebuildPatientList(*this);
      m_PreselectGuid = preselect;
      if (const CPatient* stored = FindPatient(id)) {
        CPatient patient = *stored;
        CEye od, os;
        LoadEyesOf(patient, od, os);
        EditInDialog(*this, patient, od, os);
      } else {
        TellPatientGone(*this);
      }
    }
    m_PatientList.SetFocus();
    return;
  }
  MergeSelectedPatients(*this);
  m_PatientList.SetFocus();
}

void MergeSelectedPatients(CMainWnd& wnd)
{
  {
    CPasswordDlg password(&wnd);
    const bool ok = password.DoModal() == IDOK && IsServicePassword(password.m_password);
    password.Clear();
    if (!ok) return;
  }
  if (!AskYesNo(L"Merge selected patients?", TRUE, TRUE)) {
    ErrorBox(L"Please select one patient at a time.");
    return;
  }
  std::vector<CPatient> selected = SelectedPatients(wnd);
  CString question;
  question.Format(L" You are about to merge selected %i patients and all of related exams from the database."
                  L" After combination all the original patients will be removed from database. Are you sure?",
                  (int)selected.size());
  if (!AskYesNo(question, TRUE, TRUE)) {
    ErrorBox(L"Please select one patient at a time.");
    return;
  }
  // The merge dialog holds 100 records; more are refused rather than merged in part.
  if (selected.size() > 100) {
    ErrorBox(L"Please select at most 100 patients to merge.");
    return;
  }
  const CPatient* markedRow = MarkedRowPatient(wnd);
  if (!markedRow) return;
  const GUID markedId = markedRow->id;
  // Merged as stored now: a note stored elsewhere since the list was loaded is kept, and a
  // patient deleted elsewhere is left out rather than stored again inside the merged one.
  std::vector<CPatient> listed;
  listed.swap(selected);
  bool gone = false;
  for (const CPatient& p : listed) {
    CPatient stored;
    const int found = theDatabase.ReadStoredPatient(p.id, &stored);
    if (found == 0) {
      gone = true;
      continue;
    }
    selected.push_back(found == 1 ? stored : p);
  }
  if (gone) {
    ErrorBox(L"This patient is no longer in the database.");
    if (selected.size() < 2) {
      wnd.FillPatientList();
      return;
    }
  }
  // The eyes of the marked patient, or of the first left when he is gone.
  const CPatient* eyesOf = &selected.front();
  for (const CPatient& p : selected)
    if (p.id == markedId) eyesOf = &p;
  CEye od, os;
  LoadEyesOf(*eyesOf, od, os);
  CPatient records[100];
  for (size_t k = 0; k < selected.size(); ++k) records[k] = selected[k];
  CPatient result;
  result.Clear();
  result.id = GUID_NULL;
  CPatientsMergeDlg dlg(&wnd, records, (int)selected.size(), &od, &os, &result);
  if (dlg.DoModal() != IDOK) return;

  AfxGetApp()->BeginWaitCursor();
  theDatabase.SavePatient(result);
  SaveEyes(result, od, os, dlg.m_odChanged, dlg.m_osChanged);
  std::vector<bool> complete(selected.size(), true);
  for (size_t k = 0; k < selected.size(); ++k) {
    theDatabase.LoadExamHeaders(selected[k].id);
    std::vector<CExamHeader> headers;
    for (int h = 0; h < theDatabase.m_examHeaders.rows; ++h) headers.push_back(theDatabase.m_examHeaders[h]);
    for (const CExamHeader& h : headers) {
      if (h.type == 1) {
        CWFExam exam;
        if (theDatabase.LoadWFExam(h.examId, exam) == 1) {
          exam.m_header.patientId = result.id;
          if (!theDatabase.SaveWFExam(exam)) complete[k] = false;
        } else {
          complete[k] = false;
        }
      } else if (h.type == 2) {
        CCTExam exam;
        if (theDatabase.LoadCTExam(h.examId, exam) == 1) {
          exam.m_header.patientId = result.id;
          if (!theDatabase.SaveCTExam(exam)) complete[k] = false;
        } else {
          complete[k] = false;
        }
      }
    }
  }
  wnd.m_CurrentPatient = result;
  // An original is deleted only when every exam moved: deleting it would take the rest along.
  bool kept = false;
  for (size_t k = 0; k < selected.size(); ++k) {
    if (!complete[k]) {
      kept = true;
      continue;
    }
    if (theDatabase.m_DeletePatient) theDatabase.m_DeletePatient(&selected[k].id);
  }
  wnd.FillPatientList();
  AfxGetApp()->EndWaitCursor();
  if (kept) ErrorBox(L"Failed to move all exams of a merged patient; that patient was kept.");
}

void CMainWnd::OnDeletePatients()
{
  if (m_PatientList.GetSelectedCount() == 0) {
    ErrorBox(L"No patient is selected.");
    m_PatientList.SetFocus();
    return;
  }
  if (!AskYesNo(L"Delete selected patients?", TRUE, TRUE)) return;
  if (!AskYesNo(L"You are about to remove selected patients\nand all of the related exams from the database.\nAre you sure?",
                FALSE, TRUE))
    return;
  for (const CPatient& p : SelectedPatients(*this)) {
    theDatabase.LoadExamHeaders(p.id);
    std::vector<GUID> wavefront;
    for (int h = 0; h < theDatabase.m_examHeaders.rows; ++h)
      if (theDatabase.m_examHeaders[h].type == 1) wavefront.push_back(theDatabase.m_examHeaders[h].examId);
    // The side files go only with their patient: a failed delete keeps exams and files together.
    if (!theDatabase.m_DeletePatient || theDatabase.m_DeletePatient(&p.id) != 1) continue;
    for (const GUID& examId : wavefront) {
      const CString path = SideFilePath(examId);
      if (FileExists(path)) DeleteFile(path);
    }
  }
  m_CurrentPatient.Clear();
  m_CurrentPatient.id = GUID_NULL;
  FillPatientList();
  m_PatientList.SetFocus();
}
