/*
 * Drives the patient dialog and the merge dialog through scripted input and checks field checks,
 * duplicate questions, date layouts, text limits and what reaches the record. A function queued in
 * a ui::UiScript runs inside DoModal; it types, presses OK, notes whether the dialog stayed open
 * and closes it. Answers to expected questions are queued in m_boxes before the OK that raises
 * them, and TakeBoxes later hands over the boxes that appeared. RunFieldTable applies one table of
 * cases to both dialogs through a callback that opens the right one. Tests on duplicates or
 * storage also go through theDatabase, saving first and then loading.
 */
#include "tests/database_ui/RecordDlgSupport.h"

#include "database/PatientDlg.h"
#include "database/PatientsMergeDlg.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace record_dlg_test {
namespace {

// The controls a field check names, as each patient dialog numbers them (date format 0).
struct DialogIds {
  // Only used in the trace of a failing case, to tell which dialog it came from.
  const char* name;
  int customId, lastName, firstName;
};
// Both dialogs use these ids for their date lists. The meaning holds for date format 0 alone: in
// formats 1 and 2 list 1089 holds days or years instead of months.
const int kMonthList = 1089, kDayList = 1090, kYearList = 1093;

// One line of input and its expected outcome. The fields a case doesn't test hold acceptable
// values, so that no earlier check can stop the OK.
struct FieldCase {
  const char* what;
  const wchar_t* customId;
  const wchar_t* lastName;
  const wchar_t* year;  // typed into the date lists
  const wchar_t* month;
  const wchar_t* day;
  const wchar_t* message;  // null: accepted
  // 'I' and 'L' stand for the ID and last name controls, whose numbers differ between the dialogs;
  // RunFieldTable replaces them. Other values are control ids used as they are.
  int focus;  // the control that gets the focus after the message; 0: not checked
  int month2;  // the month an accepted case stores
};

// The date rows count on a current date of 14 December 2026: that day is accepted, the next is
// refused as later than today, and 2027 falls outside the year range. The last row leaves the
// whole date empty and expects the year message, so the year is checked before month and day.
const FieldCase kFieldCases[] = {
    {"forbidden ID", L"a,b", L"Lee", L"1980", L"5", L"5",
     L"An ID can't contain any of the following characters: \\/:*?\"<>|,", 'I', 0},
    {"empty last name", L"", L"", L"1980", L"5", L"5", L"Please enter last name.", 'L', 0},
    {"31 April", L"", L"Lee", L"2000", L"4", L"31", L"Please enter correct day of birth.", kDayList, 0},
    {"29 February 2000", L"", L"Lee", L"2000", L"2", L"29", nullptr, 0, 2},
    {"29 February 1900", L"", L"Lee", L"1900", L"2", L"29", nullptr, 0, 2},
    {"29 February 1901", L"", L"Lee", L"1901", L"2", L"29", L"Please enter correct day of birth.", kDayList, 0},
    {"FEB typed", L"", L"Lee", L"1990", L"FEB", L"3", nullptr, 0, 2},
    {"February typed", L"", L"Lee", L"1990", L"February", L"3",
     L"Please enter correct month of birth (1-12 or Jan-Dec).", kMonthList, 0},
    {"0 typed as month", L"", L"Lee", L"1990", L"0", L"3",
     L"Please enter correct month of birth (1-12 or Jan-Dec).", kMonthList, 0},
    {"day 32", L"", L"Lee", L"1990", L"1", L"32", L"Please enter correct day of birth (1-31).", kDayList, 0},
    {"today", L"", L"Lee", L"2026", L"12", L"14", nullptr, 0, 12},
    {"tomorrow", L"", L"Lee", L"2026", L"12", L"15", L"The DOB is later than today.", 0, 0},
    {"1899", L"", L"Lee", L"1899", L"1", L"1", L"Please enter correct year of birth (1900-2026).", kYearList, 0},
    {"2027", L"", L"Lee", L"2027", L"1", L"1", L"Please enter correct year of birth (1900-2026).", kYearList, 0},
    {"five characters", L"", L"Lee", L"01990", L"1", L"1", L"Please enter correct year of birth (1900-2026).", kYearList, 0},
    {"no date", L"", L"Lee", L"", L"", L"", L"Please enter correct year of birth (1900-2026).", kYearList, 0},
};

// Types the case into an open dialog and presses OK; a refused case is cancelled afterwards.
void TypeCase(CDialog& dlg, const DialogIds& ids, const FieldCase& c, int& focus, bool& stayedOpen)
{
  ui::SetText(&dlg, ids.customId, c.customId);
  ui::SetText(&dlg, ids.lastName, c.lastName);
  ui::SetText(&dlg, ids.firstName, L"Ann");
  // The date is set as text and not picked from the lists, which is the only way to enter values
  // they don't offer, such as day 32 or year 01990.
  ui::SetText(&dlg, kYearList, c.year);
  ui::SetText(&dlg, kMonthList, c.month);
  ui::SetText(&dlg, kDayList, c.day);
  ui::PressButton(&dlg, IDOK);
  // A dialog still visible after OK has refused the input. The result goes out through references,
  // because this runs inside DoModal and can't return anything to the test.
  stayedOpen = dlg.IsWindowVisible();
  focus = FocusId(dlg);
  if (stayedOpen) ui::PressButton(&dlg, IDCANCEL);
}

// Adds the shared table runner and a helper that stores a patient to the common fixture.
class PatientDlgTest : public RecordDlgTest {
protected:
  // Runs every case on one dialog kind; run opens the dialog and returns the stored month.
  void RunFieldTable(const DialogIds& ids, const std::function<int(std::function<void(CDialog&)>)>& run)
  {
    for (const FieldCase& c : kFieldCases) {
      SCOPED_TRACE(std::string(ids.name) + ": " + c.what);
      int focus = 0;
      bool stayedOpen = false;
      // run returns only after its dialog has closed, so the locals captured by reference outlive
      // their use.
      const int month = run([&](CDialog& dlg) { TypeCase(dlg, ids, c, focus, stayedOpen); });
      // Taken for accepted cases as well, so that an unexpected box can't be counted in the next
      // case.
      const auto boxes = TakeBoxes();
      if (!c.message) {
        EXPECT_FALSE(stayedOpen);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Utf8(boxes[0].text));
        // run returns 0 unless the dialog ended with OK, so the right month also proves the OK. A
        // typed "FEB", for instance, must arrive as 2.
        EXPECT_EQ(month, c.month2);
        continue;
      }
      EXPECT_TRUE(stayedOpen);
      // Guards the access to boxes[0]. A failure leaves this helper and skips the remaining cases
      // of this dialog, but the test goes on with its next dialog.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(Utf8(boxes[0].text), Utf8(c.message));
      EXPECT_EQ(Utf8(boxes[0].caption), "Error");
      EXPECT_TRUE(boxes[0].flags & MB_ICONERROR);
      const int expectedFocus = c.focus == 'I' ? ids.customId : c.focus == 'L' ? ids.lastName : c.focus;
      // Some rows, such as the date later than today, don't say where the focus goes.
      if (expectedFocus) {
        EXPECT_EQ(focus, expectedFocus);
      }
    }
  }

  // Saves a patient and returns its record. It doesn't reload the list, so a test that relies on
  // the loaded patients calls LoadPatients afterwards.
  static CPatient StoredPatient(const wchar_t* last, const wchar_t* first, const wchar_t* middle, int year, int month,
                                int day, int sex)
  {
    CPatient p;
    // Coded as the dialog would store them; plain Latin names such as "Smith" stay as they are.
    p.lastName = EncodeNonLatinName(last);
    p.firstName = EncodeNonLatinName(first);
    p.middleName = EncodeNonLatinName(middle);
    p.birthYear = year;
    p.birthMonth = month;
    p.birthDay = day;
    p.sex = sex;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
};

// The same table runs twice. Only the control ids and the callback differ, so a check that works
// differently in one of the dialogs shows up under that dialog's name.
TEST_F(PatientDlgTest, FieldChecksRunInOrderOnBothPatientDialogs)
{
  RunFieldTable({"patient dialog", 1081, 1082, 1084}, [](std::function<void(CDialog&)> type) {
    // A new record for each case, so nothing accepted earlier is left in the fields.
    CPatient patient;
    CEye od, os;
    ui::UiScript script;
    script.AnswerDialog(type);
    CPatientDlg dlg(nullptr, &patient, &od, &os);
    // 0 is no month, so a refused dialog can't be taken for an accepted one.
    return dlg.DoModal() == IDOK ? patient.birthMonth : 0;
  });
  // The single record to merge. Its month, 6, is expected by no case, so a typed month that never
  // reached the result would be noticed.
  CPatient record;
  record.lastName = L"Base";
  record.firstName = L"Rec";
  record.birthYear = 1980;
  record.birthMonth = 6;
  record.birthDay = 6;
  RunFieldTable({"merge dialog", 1094, 1086, 1087}, [&](std::function<void(CDialog&)> type) {
    CPatient result;
    CEye od, os;
    ui::UiScript script;
    script.AnswerDialog(type);
    // The merged values go to result, and the month is read from there and not from the source
    // record.
    CPatientsMergeDlg dlg(nullptr, &record, 1, &od, &os, &result);
    return dlg.DoModal() == IDOK ? result.birthMonth : 0;
  });
}

TEST_F(PatientDlgTest, NewPatientOpensEmptyAndGetsTheRegistrationTimeOfItsOk)
{
  // Fixes the clock, time included, so that the registration fields can be compared with exact
  // values.
  FixDate(2026, 12, 14, 9, 41);
  CPatient patient;
  // Set beforehand to show that OK fills in the registration date and time but leaves this field
  // alone.
  patient.registrationExtra = 1;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Patient  ");
    // Covers the three date lists too: a new patient starts without a preset date of birth.
    for (int id : {1082, 1084, 1083, 1081, 1089, 1090, 1093, 5551, 5554, 1097})
      EXPECT_TRUE(ui::GetText(&dlg, id).IsEmpty()) << id;
    auto* state = static_cast<CComboBox*>(dlg.GetDlgItem(5554));
    EXPECT_EQ(state->GetCount(), 57);
    // The first group entry means no group; left selected, it gives the null group id checked at
    // the end.
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1085))->GetCurSel(), 0);
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    ui::SetText(&dlg, 1082, L"Lee");
    ui::SetText(&dlg, 1084, L"Ann");
    // The lists count from 0. The years run down from 2026, so index 26 is 2026 - 26 = 2000; month
    // index 1 is February and day index 28 is the 29th, which exists in that leap year.
    ui::SelectItem(&dlg, 1093, 26);  // 2000
    ui::SelectItem(&dlg, 1089, 1);
    ui::SelectItem(&dlg, 1090, 28);
    ui::SetCheck(&dlg, 1091, true);
    ui::SetCheck(&dlg, 1092, true);  // unchecks " Male"
    ui::SetText(&dlg, 5554, L"Lower Saxony");
    ui::SetText(&dlg, 5555, L"ab 12");
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &patient, &od, &os);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(patient.birthYear, 2000);
  EXPECT_EQ(patient.birthMonth, 2);
  EXPECT_EQ(patient.birthDay, 29);
  EXPECT_EQ(patient.sex, 2);
  EXPECT_EQ(Utf8(patient.address.state), "Lower Saxony");
  EXPECT_EQ(Utf8(patient.address.zip), "ab 12");
  EXPECT_EQ(patient.registrationYear, 2026);
  EXPECT_EQ(patient.registrationMonth, 12);
  EXPECT_EQ(patient.registrationDay, 14);
  EXPECT_EQ(patient.registrationHour, 9);
  EXPECT_EQ(patient.registrationMinute, 41);
  EXPECT_EQ(patient.registrationExtra, 1);
  EXPECT_TRUE(patient.groupId == GUID_NULL);
}

// Three rounds: an exact twin is refused outright, a patient alike but for letter case raises a
// question that No stops, and two similar patients raise two questions of which the second is
// answered No.
TEST_F(PatientDlgTest, DuplicatesAreRefusedOrQuestioned)
{
  StoredPatient(L"Lee", L"Ann", L"", 1970, 3, 4, 2);
  // The twin check works on the loaded list, so the test loads again after each patient it stores.
  theDatabase.LoadPatients();
  // Builds the function that types a name with the stored patient's date and sex and leaves the
  // middle name empty. It captures by value because it is used after typeAnn has returned.
  auto typeAnn = [](const wchar_t* last, const wchar_t* first) {
    return [=](CDialog& dlg) {
      ui::SetText(&dlg, 1082, last);
      ui::SetText(&dlg, 1084, first);
      ui::SetText(&dlg, 1093, L"1970");
      ui::SetText(&dlg, 1089, L"3");
      ui::SetText(&dlg, 1090, L"4");
      ui::SetCheck(&dlg, 1092, true);
      ui::PressButton(&dlg, IDOK);
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    };
  };
  {
    CPatient twin;
    CEye od, os;
    ui::UiScript script;
    script.AnswerDialog(typeAnn(L"Lee", L"Ann"));
    CPatientDlg dlg(nullptr, &twin, &od, &os);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Names, date and sex all match the stored patient, so there is a plain refusal and no
    // question to answer.
    EXPECT_EQ(Utf8(boxes[0].text), "The Same Patient already exists.");
    EXPECT_TRUE(twin.lastName.IsEmpty());
  }
  // Two stored patients that differ from the typed one only in letter case: two questions.
  StoredPatient(L"LEE", L"ann", L"Jo", 1970, 3, 4, 2);
  theDatabase.LoadPatients();
  CPatient typed;
  CEye od, os;
  // Queued before the dialog opens, since the question appears and needs its answer while OK is
  // being handled.
  m_boxes.Answer(IDNO);
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      ui::SetText(&dlg, 1082, L"lee");
      ui::SetText(&dlg, 1084, L"ANN");
      ui::SetText(&dlg, 1083, L"jo");
      ui::SetText(&dlg, 1093, L"1970");
      ui::SetText(&dlg, 1089, L"3");
      ui::SetText(&dlg, 1090, L"4");
      ui::PressButton(&dlg, IDOK);
      // Checked before Cancel: the operator returns to the open dialog and can still correct the
      // name.
      EXPECT_TRUE(dlg.IsWindowVisible()) << "No stops the OK";
      ui::PressButton(&dlg, IDCANCEL);
    });
    CPatientDlg dlg(nullptr, &typed, &od, &os);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(typed.lastName.IsEmpty());
  // The middle name counts: only the record with "Jo" is similar to a typed "jo"; the first
  // record has none.
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text),
            "A patient named LEE.Jo.ann already in Database, do you still want to save this patient lee.jo.ANN ?");
  // Without a middle name both stored patients match: two questions, the typed side with both dots.
  StoredPatient(L"LEE", L"ANN", L"", 1950, 1, 1, 1);
  // Now three patients are stored, two of them without a middle name. The new one was born in 1950
  // and has another sex, yet it is asked about, so the question depends on the names alone.
  theDatabase.LoadPatients();
  // Answers are used up in the order they are queued: Yes lets the check go on to the second
  // patient, No then stops the OK.
  m_boxes.Answer(IDYES);
  m_boxes.Answer(IDNO);
  {
    ui::UiScript script;
    // Date and sex equal those of the first stored patient, but "lee" is not "Lee": letter case
    // counts for the outright refusal and not for the question.
    script.AnswerDialog(typeAnn(L"lee", L"ANN"));
    CPatientDlg dlg(nullptr, &typed, &od, &os);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  // The record may only be written after the last question, or the first Yes would already have
  // changed it.
  EXPECT_TRUE(typed.lastName.IsEmpty()) << "No to the second question after Yes to the first leaves it unwritten";
  boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Utf8(boxes[0].text),
            "A patient named Lee.Ann already in Database, do you still want to save this patient lee..ANN ?");
  EXPECT_EQ(Utf8(boxes[1].text),
            "A patient named LEE.ANN already in Database, do you still want to save this patient lee..ANN ?");
  for (const auto& box : boxes) {
    EXPECT_EQ(Utf8(box.caption), "Warning");
    // The low four bits of a message box's flags hold its set of buttons; icon and default button
    // lie in higher bits.
    EXPECT_EQ(box.flags & 0xF, (UINT)MB_YESNO);
    EXPECT_TRUE(box.flags & MB_ICONWARNING);
    EXPECT_EQ(box.flags & MB_DEFBUTTON2, (UINT)MB_DEFBUTTON2) << "No is the default";
  }
}

// Two OKs in one open dialog: the first changes the last name and is answered No, the second
// changes the year of birth and is answered Yes.
TEST_F(PatientDlgTest, StoredPatientAsksBeforeItsNamesChange)
{
  CPatient stored = StoredPatient(L"Smith", L"Ann", L"", 1970, 3, 4, 2);
  theDatabase.LoadPatients();
  // A copy of the stored record, so the dialog knows the old values and asks before replacing
  // them.
  CPatient edited = stored;
  CEye od, os;
  m_boxes.Answer(IDNO);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    CString id;
    GuidToString(stored.id, id);
    // The caption shows the record's id after two spaces; for a new patient the same caption ends
    // at the spaces.
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Patient  " + Utf8(id));
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1093)), "1970");
    // In date format 0 the month appears as a short name and the day with two digits.
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1089)), "Mar");
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1090)), "04");
    // A change of letter case alone is enough to raise the question.
    ui::SetText(&dlg, 1082, L"SMITH");
    ui::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1082)), "Smith") << "No puts the stored name back";
    // Taking the boxes here empties the collection, so the count after DoModal covers the second
    // OK alone.
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "no further question";
    EXPECT_EQ(Utf8(boxes[0].text), "Are sure you want to change patient's last name?");
    EXPECT_EQ(boxes[0].flags & MB_DEFBUTTON2, (UINT)MB_DEFBUTTON2);
    // Yes to the date question writes the new date.
    ui::SetText(&dlg, 1093, L"1971");
    m_boxes.Answer(IDYES);
    // The name was put back by the No, so the date is now the only difference and one queued
    // answer is enough.
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &edited, &od, &os);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Are sure you want to change patient's date of birth?");
  EXPECT_EQ(edited.birthYear, 1971);
  EXPECT_EQ(Utf8(edited.lastName), "Smith");
  EXPECT_EQ(edited.registrationYear, stored.registrationYear) << "a stored patient keeps its registration";
}

// Moves the clock to 2031 and checks that the year list of both dialogs follows it and still
// selects the stored year.
TEST_F(PatientDlgTest, YearListRunsFromTheCurrentYearDownTo1900InEveryYear)
{
  // Must come before the dialogs are opened, because their year lists depend on the current date.
  FixDate(2031, 3, 1);
  CPatient stored;
  CoCreateGuid(&stored.id);
  stored.lastName = L"Kim";
  stored.firstName = L"Jo";
  stored.birthYear = 2030;
  stored.birthMonth = 7;
  stored.birthDay = 1;
  auto checkYears = [](CDialog& dlg) {
    auto* years = static_cast<CComboBox*>(dlg.GetDlgItem(1093));
    // Both ends are included: 2031 - 1900 + 1 = 132 entries.
    ASSERT_EQ(years->GetCount(), 2031 - 1900 + 1);
    CString first, last;
    years->GetLBText(0, first);
    years->GetLBText(years->GetCount() - 1, last);
    EXPECT_EQ(Utf8(first), "2031");
    EXPECT_EQ(Utf8(last), "1900");
    // 2031 is at index 0, so the stored 2030 is at index 1.
    EXPECT_EQ(years->GetCurSel(), 1);
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1093)), "2030");
    // OK without any change; the year must come back from the list as it went in.
    ui::PressButton(&dlg, IDOK);
  };
  CEye od, os;
  {
    ui::UiScript script;
    script.AnswerDialog(checkYears);
    CPatient edited = stored;
    CPatientDlg dlg(nullptr, &edited, &od, &os);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(edited.birthYear, 2030);
  }
  ui::UiScript script;
  script.AnswerDialog(checkYears);
  CPatient result;
  CPatientsMergeDlg dlg(nullptr, &stored, 1, &od, &os, &result);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(result.birthYear, 2030);
  EXPECT_TRUE(TakeBoxes().empty());
}

// Left edges of the date row's controls, by id.
std::vector<std::pair<int, int>> DateRowOrder(CDialog& dlg)
{
  // The left edge comes first in each pair, so sorting puts the controls in their order on screen.
  // Screen coordinates will do, as only the order counts.
  std::vector<std::pair<int, int>> row;
  for (int id : {8301, 1089, 8302, 1090, 8303, 1093}) {
    CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    row.push_back({r.left, id});
  }
  std::sort(row.begin(), row.end());
  return row;
}

// The three lists keep their places in every format; their labels and contents change. In format
// 1, for example, label 8302 comes first and list 1089 holds the days, starting with "01".
TEST_F(PatientDlgTest, DateFormatOrdersTheDateRow)
{
  struct Case {
    int format;
    std::vector<int> order;  // ids from left to right
    const wchar_t* firstEntry;  // of list 1089
  } cases[] = {
      {0, {8301, 1089, 8302, 1090, 8303, 1093}, L"Jan"},
      {1, {8302, 1089, 8301, 1090, 8303, 1093}, L"01"},
      {2, {8303, 1089, 8301, 1090, 8302, 1093}, L"2026"},
  };
  // The day, 23, can't be a month, so swapping day and month between layouts could not go
  // unnoticed.
  CPatient stored = StoredPatient(L"Ng", L"Mai", L"", 1985, 11, 23, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A global setting that the dialog reads, so it is changed before the dialog is built.
    g_Settings.dateFormat = (BYTE)c.format;
    CPatient edited = stored;
    CEye od, os;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      const auto row = DateRowOrder(dlg);
      std::vector<int> ids;
      int previousRight = -1;
      // row is sorted from left to right, so comparing each left edge with the right edge before
      // it finds an overlap of neighbours.
      for (const auto& [left, id] : row) {
        ids.push_back(id);
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        EXPECT_GE(left, previousRight) << "controls overlap at " << id;
        previousRight = r.right;
      }
      EXPECT_EQ(ids, c.order);
      CString first;
      // The first entry tells which part of the date this list holds in the current format: month
      // name, day or year.
      static_cast<CComboBox*>(dlg.GetDlgItem(1089))->GetLBText(0, first);
      EXPECT_EQ(Utf8(first), Utf8(c.firstEntry));
      const std::string name = "patient-date-format-" + std::to_string(c.format);
      EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath(name.c_str())));
      // OK with nothing changed: each layout must bring the same date back into the same record
      // fields.
      ui::PressButton(&dlg, IDOK);
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    });
    CPatientDlg dlg(nullptr, &edited, &od, &os);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(edited.birthYear, 1985);
    EXPECT_EQ(edited.birthMonth, 11);
    EXPECT_EQ(edited.birthDay, 23);
  }
  std::printf("patient dialogs rendered to %s\n", PictureFolder().c_str());
}

// Follows one name from the stored codes to plain characters in the edit and back to coded bytes
// in the database module.
TEST_F(PatientDlgTest, ChineseNameIsShownDecodedAndStoredInTheCodecForm)
{
  const CString name = L"\u738b\u5c0f\u660e";  // three GB2312 hanzi
  CPatient stored = StoredPatient(name, L"Li", L"", 1990, 1, 2, 1);
  theDatabase.LoadPatients();
  CPatient edited = stored;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1082)), Utf8(name));
    // Typed as plain characters, so OK has to code it before it reaches the record.
    ui::SetText(&dlg, 5553, L"\u5317\u4eac");
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("patient-chinese-name")));
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &edited, &od, &os);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(theDatabase.SavePatient(edited), 1);
  // The module's record holds the codec's ANSI bytes.
  std::vector<PatientRecord> records(theDatabase.m_GetPatientsCount());
  ASSERT_EQ(records.size(), 1u);
  // Fills the caller's buffer, which was made with room for as many records as m_GetPatientsCount
  // reported.
  theDatabase.m_LoadPatients(records.data());
  const std::string encoded = WideToAnsi(EncodeNonLatinName(name).str());
  // A search from position 0 only, so it tests the beginning. Without it, two names that both
  // missed the codec would still compare equal below.
  EXPECT_EQ(encoded.rfind("Chinese*", 0), 0u);
  EXPECT_EQ(std::string(records[0].lastName), encoded);
  EXPECT_EQ(std::string(records[0].city), WideToAnsi(EncodeNonLatinName(L"\u5317\u4eac").str()));
}

// Typing stops at each field's width, so the record gets every letter the edit shows.
TEST_F(PatientDlgTest, EditsStopWhereTheirRecordFieldWouldCut)
{
  // The width of each edit in characters: the zip code and both phones take 20, the others 50.
  const struct {
    int id;
    int chars;
  } edits[] = {{1082, 50}, {1084, 50}, {1083, 50}, {1081, 50}, {5551, 50}, {5552, 50},
               {5553, 50}, {5555, 20}, {5556, 50}, {5557, 20}, {5558, 20}, {5559, 50}};
  CPatient patient;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    for (const auto& e : edits) {
      const CString digits = L"0123456789";
      CString typed;
      for (int k = 0; k < 26; ++k) typed += digits;  // 260 characters
      // Typed and not set, because an edit's text limit doesn't apply to text set by the program.
      ui::TypeText(dlg.GetDlgItem(e.id), typed);
      EXPECT_EQ(ui::GetText(&dlg, e.id).GetLength(), e.chars) << e.id;
    }
    // The date can't be left empty if OK is to be accepted; these entries give 3 February 2000.
    ui::SelectItem(&dlg, 1093, 26);
    ui::SelectItem(&dlg, 1089, 1);
    ui::SelectItem(&dlg, 1090, 2);
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &patient, &od, &os);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  ASSERT_EQ(theDatabase.SavePatient(patient), 1);
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 1);
  const CPatient& stored = theDatabase.m_patients[0];
  // The record read back equals the one the dialog wrote, so saving cut nothing from the
  // full-width fields.
  EXPECT_EQ(stored.lastName, patient.lastName);
  EXPECT_EQ(stored.lastName.GetLength(), 50);
  EXPECT_EQ(stored.address.zip, patient.address.zip);
  EXPECT_EQ(stored.email, patient.email);
}

// A name whose coded form outgrows its field is refused before anything is written: eight
// "ť" take "Chinese*" and 8 × "U357*", 48 characters, so one more letter fills the 50 and two
// overflow it.
TEST_F(PatientDlgTest, CodedTextThatOutgrowsItsFieldIsRefusedOnItsControl)
{
  const CString eight = L"\u0165\u0165\u0165\u0165\u0165\u0165\u0165\u0165";
  CString eighteen;  // for the note: 8 + 5 × 18 = 98; one more letter fills its 100, two overflow it
  for (int k = 0; k < 18; ++k) eighteen += L"\u0165";
  const struct Case {
    int id;
    CString text;
    const char* message;  // null: accepted
  } cases[] = {
      {1082, eight + L"a", nullptr},
      {1082, eight + L"ab", "Last name is too long to be stored."},
      {1084, eight + L"ab", "First name is too long to be stored."},
      {1083, eight + L"ab", "Middle name is too long to be stored."},
      {1097, eighteen + L"a", nullptr},
      {1097, eighteen + L"ab", "Note is too long to be stored."},
      {5551, eight + L"ab", "Street is too long to be stored."},
      {5552, eight + L"ab", "Street is too long to be stored."},
      {5553, eight + L"ab", "City / Town is too long to be stored."},
      {5554, eight + L"ab", "State / Region / Province is too long to be stored."},
      {5556, eight + L"ab", "Country is too long to be stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CPatient patient;
    // A value the dialog never gets typed in, so finding it afterwards proves that a refused OK
    // wrote nothing.
    patient.lastName = L"untouched";
    CEye od, os;
    bool stayedOpen = false;
    int focus = 0;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      ui::SetText(&dlg, 1082, L"Lee");
      ui::SetText(&dlg, 1084, L"Ann");
      // Comes after the two names, because a case may replace one of them with its long text.
      ui::SetText(&dlg, c.id, c.text);
      ui::SelectItem(&dlg, 1093, 26);
      ui::SelectItem(&dlg, 1089, 1);
      ui::SelectItem(&dlg, 1090, 2);
      ui::PressButton(&dlg, IDOK);
      stayedOpen = dlg.IsWindowVisible();
      // Has to be read before Cancel closes the dialog.
      focus = FocusId(dlg);
      if (stayedOpen) ui::PressButton(&dlg, IDCANCEL);
    });
    CPatientDlg dlg(nullptr, &patient, &od, &os);
    const INT_PTR result = dlg.DoModal();
    const auto boxes = TakeBoxes();
    if (!c.message) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text), c.message);
    EXPECT_EQ(Utf8(boxes[0].caption), "Error");
    if (c.id != 5554) {  // the state list's edit takes the list's focus
      EXPECT_EQ(focus, c.id);
    }
    EXPECT_EQ(Utf8(patient.lastName), "untouched");
  }
  // The accepted boundary case is stored whole and reads back as typed.
  CPatient patient;
  // The loop never touches the database, so the longest accepted name is entered once more and
  // this time saved and loaded.
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    ui::SetText(&dlg, 1082, eight + L"a");
    ui::SetText(&dlg, 1084, L"Ann");
    ui::SelectItem(&dlg, 1093, 26);
    ui::SelectItem(&dlg, 1089, 1);
    ui::SelectItem(&dlg, 1090, 2);
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &patient, &od, &os);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(theDatabase.SavePatient(patient), 1);
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 1);
  // The full 50 characters: 8 for the prefix, 8 times 5 for the coded letters and 2 for "a*".
  EXPECT_EQ(Utf8(theDatabase.m_patients[0].lastName), "Chinese*U357*U357*U357*U357*U357*U357*U357*U357*a*");
  EXPECT_EQ(Utf8(DecodeNonLatinName(theDatabase.m_patients[0].lastName)), Utf8(eight + L"a"));
}

// The ID, zip, phones and e-mail are stored as typed, in the code page: a letter it lacks would
// come back as "?", so both patient dialogs refuse it on its control; one it holds is kept.
TEST_F(PatientDlgTest, FieldsKeptAsTypedRefuseALetterTheCodePageLacks)
{
  // The same field in both dialogs, with the name the message uses for it.
  const struct Field {
    int patientId, mergeId;
    const char* what;
  } fields[] = {
      {1081, 1094, "An ID"},      {5555, 1099, "Zip / Postal code"}, {5557, 1101, "Home phone"},
      {5558, 1102, "Work phone"}, {5559, 1103, "E-Mail"},
  };
  // Gives the merge dialog valid names and a valid date, so only the tested field needs typing
  // there; the patient dialog starts empty and gets them from the script.
  CPatient record;
  record.lastName = L"Lee";
  record.firstName = L"Ann";
  record.birthYear = 1980;
  record.birthMonth = 6;
  record.birthDay = 6;
  // Two dialogs, five fields and two texts make 20 runs, each with new records.
  for (const bool merge : {false, true})
    for (const Field& f : fields)
      for (const wchar_t* text : {L"\u0165-12", L"\u0160-12"}) {  // ť is not in the code page, Š is
        const int id = merge ? f.mergeId : f.patientId;
        SCOPED_TRACE(std::string(merge ? "merge " : "patient ") + f.what + " " + Utf8(text));
        bool open = false;
        int focus = 0;
        CPatient patient, result;
        CEye od, os;
        ui::UiScript script;
        script.AnswerDialog([&](CDialog& dlg) {
          if (!merge) {
            ui::SetText(&dlg, 1082, L"Lee");
            ui::SetText(&dlg, 1084, L"Ann");
            ui::SelectItem(&dlg, 1093, 26);
            ui::SelectItem(&dlg, 1089, 1);
            ui::SelectItem(&dlg, 1090, 2);
          }
          // Set last, after the required fields, so it is the only thing that can make OK refuse.
          ui::SetText(&dlg, id, text);
          ui::PressButton(&dlg, IDOK);
          open = dlg.IsWindowVisible();
          focus = FocusId(dlg);
          if (open) ui::PressButton(&dlg, IDCANCEL);
        });
        INT_PTR answer;
        if (merge) answer = CPatientsMergeDlg(nullptr, &record, 1, &od, &os, &result).DoModal();
        else answer = CPatientDlg(nullptr, &patient, &od, &os).DoModal();
        const auto boxes = TakeBoxes();
        // The first letter tells the two texts apart: this one is in the code page, so the same
        // field must accept it without a box.
        if (text[0] == L'\u0160') {
          EXPECT_EQ(answer, IDOK);
          EXPECT_TRUE(boxes.empty());
          continue;
        }
        EXPECT_EQ(answer, IDCANCEL);
        EXPECT_TRUE(open);
        ASSERT_EQ(boxes.size(), 1u);
        // The message names the letter at fault, not the whole text.
        EXPECT_EQ(Utf8(boxes[0].text), std::string(f.what) + " can't contain the character '\u0165'.");
        if (!merge) {  // an editable list's edit takes the list's focus
          EXPECT_EQ(focus, id);
        }
      }
}

// One patient dialog opens two others from its buttons. The patient is cancelled at the end, yet
// the new group and the edited eye must remain.
TEST_F(PatientDlgTest, NewGroupIsStoredAndSelectedAndEyeButtonsMarkTheirEye)
{
  CPatient patient;
  CEye od, os;
  od.eye = 1;
  os.eye = 2;
  // The eye dialog shows two decimals, so this appears as -1.25.
  od.manifestSphere = -1.254;
  ui::UiScript script;
  // Functions are queued in the order the dialogs open: patient, group, eye. Pressing New opens
  // the group dialog from within this function, and the next function closes it before the lines
  // below go on.
  script.AnswerDialog([](CDialog& dlg) {
    ui::PressButton(&dlg, 1128);
    auto* groups = static_cast<CComboBox*>(dlg.GetDlgItem(1085));
    // The entry for no group and the new one, which is also selected, at index 1.
    EXPECT_EQ(groups->GetCount(), 2);
    EXPECT_EQ(groups->GetCurSel(), 1);
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1085)), "Cataract");
    // Opens the eye dialog, answered by the third function; its caption, OD, shows which eye it
    // edits.
    ui::PressButton(&dlg, 7047);
    ui::PressButton(&dlg, IDCANCEL);
  });
  script.AnswerDialog([](CDialog& group) {
    EXPECT_EQ(Utf8(group.GetWindowText()), "Group");
    ui::SetText(&group, 5550, L"Cataract");
    ui::PressButton(&group, IDOK);
    if (group.IsWindowVisible()) ui::PressButton(&group, IDCANCEL);
  });
  script.AnswerDialog([](CDialog& eye) {
    EXPECT_EQ(Utf8(eye.GetWindowText()), "OD");
    EXPECT_EQ(Utf8(ui::GetText(&eye, 1100)), "-1.25");
    EXPECT_EQ(Utf8(ui::GetText(&eye, 1102)), "0");
    // Three ways of reading a number: the axis drops its decimals and becomes 45, "+43.5 D" is
    // read as 43.5 despite the sign and the unit, and an empty text counts as 0.
    ui::SetText(&eye, 1102, L"45.7");
    ui::SetText(&eye, 1106, L"+43.5 D");
    ui::SetText(&eye, 1098, L"");
    ui::PressButton(&eye, IDOK);
    if (eye.IsWindowVisible()) ui::PressButton(&eye, IDCANCEL);
  });
  CPatientDlg dlg(nullptr, &patient, &od, &os);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The mark stays set although the patient was cancelled, so the caller can tell that od has
  // changed; os was never opened.
  EXPECT_EQ(dlg.m_odChanged, 1);
  EXPECT_EQ(dlg.m_osChanged, 0);
  EXPECT_EQ(od.manifestAxis, 45);
  EXPECT_DOUBLE_EQ(od.k1, 43.5);
  EXPECT_DOUBLE_EQ(od.manifestVertex, 0.0);
  EXPECT_TRUE(patient.lastName.IsEmpty()) << "Cancel leaves the patient untouched";
  // Loaded again from the database, so the group found below was really stored and not just added
  // to the dialog's list.
  theDatabase.LoadGroups();
  ASSERT_EQ(theDatabase.m_groups.GetCount(), 1) << "the group is stored at once";
  EXPECT_EQ(Utf8(theDatabase.m_groups[0].name), "Cataract");
}

}  // namespace
}  // namespace record_dlg_test
