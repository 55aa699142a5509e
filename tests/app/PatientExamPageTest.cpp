// The patient page and the exam page driven in the running program: search, patient commands,
// the exam lists' selection model and the loading of selected exams.
#include "tests/app/AppFixture.h"

#include "app/ExamPage.h"
#include "app/PatientPage.h"
#include "database/ServicePassword.h"
#include "database/Database.h"
#include "database/DicomPatientRecord.h"
#include "database/PatientDlg.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/Thread.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/common/MariaDbServer.h"
#include "tests/common/Pace.h"
#include "tests/database/DatabaseTestSupport.h"

#include <algorithm>

namespace apptest {
namespace {

using tables_test::NewGuid;
// Turns list and window texts into bytes that failure messages can print and that compare with
// std::string values, such as the expected physician names.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

// Counts at file level because the module's entry is replaced by a plain function, which has no
// object to keep state in. The test sets it to zero just before the command it watches.
int g_loadPatientCalls = 0;
// The module's own load function. It must be stored before CountingLoadPatients is installed,
// because that function calls through this pointer without checking it for null.
PFN_LoadPatients g_realLoadPatients = nullptr;
int CountingLoadPatients(PatientRecord* records)
{
  // Counts and passes on, so the program still gets real rows while the test learns whether a load
  // took place.
  ++g_loadPatientCalls;
  return g_realLoadPatients(records);
}
// Stands in for the module's delete entry and reports 0 without touching a row, so the database
// still holds the patient and the command must treat the delete as failed.
int FailingDelete(const GUID*) { return 0; }

// Fixture of the tests below. It starts the program on the chosen database, stores patients and
// exams straight through theDatabase, and then drives the pages through main. Results are read
// back from the lists, from theDatabase's loaded tables, or from outside the program with
// StoredRows.
class PatientExamPageTest : public AppTest {
protected:
  // The system ini's "Database Type" the program starts on: 0 the embedded module, 1 MySQL.
  virtual int DatabaseType() const { return 0; }
  // The order matters: the database type has to be set up before Start, since the program takes it
  // when it starts. An ASSERT in a called function leaves that function alone, so HasFatalFailure
  // is asked after each call to stop here as well.
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (DatabaseType() == 1) {
      UseMySqlDatabase();
      ASSERT_FALSE(HasFatalFailure());
    }
    Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(theDatabase.IsModuleLoaded());
  }
  void TearDown() override
  {
    // The search test puts its own function in this global. Restoring it here rather than in the
    // test also covers a test that ended early on a failed ASSERT.
    g_RegistrationFilterDialog = RunRegistrationFilterDialog;
    AppTest::TearDown();
  }

  // The returned copy carries the id by which the other helpers find the patient, and saving that
  // copy again changes the stored patient instead of adding one. Tests rely on the defaults: they
  // show as "05-02-2021 08:05", "12-31-1970" and "F". Zeros for year, month and day make a patient
  // without a registration date.
  CPatient AddPatient(const wchar_t* last, const wchar_t* first, int regYear = 2021, int regMonth = 5, int regDay = 2)
  {
    CPatient p;
    p.lastName = last;
    p.firstName = first;
    p.birthYear = 1970;
    p.birthMonth = 12;
    p.birthDay = 31;
    p.sex = 2;
    p.registrationYear = regYear;
    p.registrationMonth = regMonth;
    p.registrationDay = regDay;
    p.registrationHour = 8;
    p.registrationMinute = 5;
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
  // A wavefront exam of the patient; its pair is the given exam (null: none).
  GUID AddWF(const CPatient& p, int eye, const GUID& linked = GUID_NULL, int hour = 9, const GUID& physician = GUID_NULL)
  {
    CWFExam exam;
    tables_test::MakeWFExam(exam, 16, 1);
    // The header is filled after MakeWFExam, so these values replace the ones the maker put there,
    // while the date and minute stay the maker's. Passing a different hour gives exams of one
    // patient distinct times and so a definite order.
    exam.m_header.patientId = p.id;
    exam.m_header.physicianId = physician;
    exam.m_header.eye = eye;
    exam.m_header.linkedExamId = linked;
    exam.m_header.hour = hour;
    // The exam list shows this value as "6.2.1": the first byte is 6, and the two hex digits of
    // the second byte, 2 and 1, become the other two parts.
    exam.m_header.version = 0x06210000;
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  GUID AddCT(const CPatient& p, int eye, bool twoImages, const GUID& examId = GUID_NULL, const GUID& linked = GUID_NULL,
             int hour = 9)
  {
    CCTExam exam;
    tables_test::MakeCTExam(exam, twoImages);
    exam.m_header.hour = hour;
    // A caller may fix the id beforehand, so that a wavefront exam saved earlier can already name
    // this exam as its pair. With GUID_NULL the exam keeps the id it has.
    if (examId != GUID_NULL) exam.m_header.examId = examId;
    exam.m_header.patientId = p.id;
    exam.m_header.eye = eye;
    exam.m_header.linkedExamId = linked;
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  // A stored header without exam data.
  GUID AddHeaderOnly(const CPatient& p)
  {
    // Type 1 with eye 1 puts the header in the first exam list like any right-eye wavefront exam.
    // Since no data stand behind it, it can be listed and selected but not loaded, which the merge
    // test needs.
    CExamHeader h;
    h.examId = NewGuid();
    h.patientId = p.id;
    h.type = 1;
    h.eye = 1;
    h.year = 2024;
    h.month = 1;
    h.day = 1;
    EXPECT_EQ(theDatabase.SaveExamHeader(h), 1);
    return h.examId;
  }
  void Refill()
  {
    // Drops the current patient first, so that one left by an earlier step plays no part in the
    // refresh. Row numbers taken before this call may be wrong after it; ask RowOf again.
    main->m_CurrentPatient.id = GUID_NULL;
    main->OnRefreshDatabase();
  }
  // Returns the texts from top to bottom as the list shows them, so a comparison checks the order
  // of the rows as well as which rows are there.
  std::vector<CString> Column(int column)
  {
    std::vector<CString> out;
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r) out.push_back(main->m_PatientList.GetItemText(r, column));
    return out;
  }
  // A row's item data is an index into theDatabase.m_patients, so the patient is found whatever
  // the sort order. This holds as long as the list was filled from the table now loaded. A patient
  // that the search hides gives -1.
  int RowOf(const CPatient& p)
  {
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r)
      if (theDatabase.m_patients[(int)main->m_PatientList.GetItemData(r)].id == p.id) return r;
    return -1;
  }
  void SelectRows(std::initializer_list<int> rows)
  {
    CXPListCtrla& list = main->m_PatientList;
    // Earlier selection and focus are removed first, so exactly the given rows end up selected.
    // The selection mark goes to the first of them; with an empty list it stays where it was.
    for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int r : rows) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    if (rows.size()) list.SetSelectionMark(*rows.begin());
  }
  void OpenExamPage(const CPatient& p)
  {
    // The refresh comes first because the patient may have been saved after the list was last
    // filled, and RowOf would not find the row. Page 0 is the patient page and page 1 the exam
    // page.
    Refill();
    SelectRows({RowOf(p)});
    main->OnSelectPatient();
    ASSERT_EQ(main->m_Page, 1);
  }
  // A click on a row of list 1..4, as the operator makes it, outside the repeat guard.
  void ClickRow(int list, int row)
  {
    // Waiting 250 ms gets past the 200 ms within which a second click merely deselects. Lists are
    // numbered from 1 here but m_ExamLists from 0: 1 and 2 are wavefront right and left eye, 3 and
    // 4 are CT right and left eye.
    ui::RunFor(250);
    CXPListCtrl& l = main->m_ExamLists[list - 1];
    CRect r;
    ASSERT_TRUE(l.GetItemRect(row, &r, LVIR_BOUNDS));
    ui::Click(&l, CPoint(r.left + 40, r.CenterPoint().y));
    ui::RunUntilIdle();
  }
  std::vector<int> Selected(int list)
  {
    std::vector<int> rows;
    CXPListCtrl& l = main->m_ExamLists[list - 1];
    // Starting at -1 includes row 0, and GetNextItem returns -1 after the last selected row, which
    // ends the loop. Rows come out ascending, so tests can compare them with a fixed vector.
    for (int r = l.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = l.GetNextItem(r, LVNI_SELECTED)) rows.push_back(r);
    return rows;
  }
  // What the database's own command-line client reads for the patient: one line per row,
  // columns tab separated (patients: last, first name; eyes: eye, sphere; exams: type).
  enum StoredTable { kPatients, kEyes, kExams };
  // Reads the stored data without going through the program's own loading code, so a mistake made
  // alike in saving and loading would still show.
  std::vector<std::string> StoredRows(StoredTable table, const GUID& patientId)
  {
    // Indexed by StoredTable, so the entries must stay in the enum's order. Each statement stops
    // after lower(...), because the condition on the patient's id is appended to it below.
    static const struct {
      const char *jet, *mysql;
    } kSelect[] = {
      {"SELECT LastName, FirstName FROM Patients WHERE lower(PatientID)",
       "SELECT last_name, first_name FROM korvanedatabase.t_patient WHERE lower(patient_id)"},
      {"SELECT Type, ManifestSphere FROM Eyes WHERE lower(PatientID)",
       "SELECT eye, manifest_sphere FROM korvanedatabase.t_eye WHERE lower(patient_id)"},
      {"SELECT Type FROM ExamHeaders WHERE lower(PatientID)",
       "SELECT type FROM korvanedatabase.t_exam WHERE lower(patient_id)"},
    };
    CString text;
    GuidToString(patientId, text);
    // The text form is 38 characters with its braces; substr(1, 36) takes what is between them.
    // The LIKE pattern has % on both sides and both sides are in lower case, so the id matches
    // whether it is stored with braces or without, in either letter case.
    std::string hex = Utf8(text).substr(1, 36);
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    const std::string where = " LIKE '%" + hex + "%'";
    std::string out;
    if (DatabaseType() == 1) {
      EXPECT_TRUE(korvane::test::SharedMariaDbServer().Sql(kSelect[table].mysql + where, &out)) << out;
    } else {
      const std::string file = MapPath(L"C:\\Halden\\Data\\MSJet\\qor.mdb");
      // The tab separator gives these rows the same shape as the MySQL client's, so one expected
      // text such as "Lee\tAnn" serves both modules.
      EXPECT_EQ(korvane::test::RunProgram({"sqlite3", "-separator", "\t", file, kSelect[table].jet + where}, &out, 20), 0)
          << out;
    }
    std::vector<std::string> rows;
    // Cuts the output at line feeds and skips empty lines. A last line without a line feed counts
    // too: end becomes the text's length, and at then lies past it and ends the loop.
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      if (end > at) rows.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    // The statements have no ORDER BY, so the rows are sorted as text here. Expected values must
    // be written in that order, for example "1", "1", "1", "2", "2".
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

// The tests that store and read back run on the embedded module and on MySQL.
class PatientExamPageStoreTest : public PatientExamPageTest, public ::testing::WithParamInterface<const char*> {
protected:
  // The parameter is a character pointer, so it is made a string to compare the text rather than
  // the address. SetUp calls this override through the virtual function before the program starts.
  int DatabaseType() const override { return std::string(GetParam()) == "qormysqldebug" ? 1 : 0; }
};
// The module's name becomes the end of the test's name. GoogleTest accepts letters, digits and
// underscores there, so a new module name must keep to these.
INSTANTIATE_TEST_SUITE_P(Modules, PatientExamPageStoreTest, ::testing::Values("qormsjet62", "qormysqldebug"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(PatientExamPageTest, SearchFieldsFilterByPrefixAndTheDateRangeByDay)
{
  AddPatient(L"Smith", L"Ann");
  AddPatient(L"SMITHERS", L"Bob", 2020, 3, 1);
  AddPatient(L"Jones", L"Cy", 2020, 3, 2);
  const CPatient undated = AddPatient(L"Undated", L"Dee", 0, 0, 0);
  // The patient's own registration is all zeros, so this exam is the source of the date shown
  // below. The hour 7 is given here; the day and the 26 minutes come from MakeWFExam.
  AddWF(undated, 1, GUID_NULL, 7);
  Refill();
  EXPECT_EQ(main->m_PatientList.GetItemCount(), 4);
  EXPECT_EQ(main->Button(299)->m_Enabled, 0);
  // An undated patient shows its earliest exam's date and time.
  EXPECT_EQ(main->m_PatientList.GetItemText(RowOf(undated), 1), L"03-14-2024 07:26");

  // "smi" finds both spellings, so letter case does not count. "Smithson" begins with a stored
  // name but no stored name begins with it, so it finds nothing.
  const struct {
    const wchar_t* text;
    std::vector<CString> names;
  } searches[] = {{L"smi", {L"SMITHERS", L"Smith"}}, {L"Smithson", {}}, {L"J", {L"Jones"}}};
  // The sort is set in the header without a click, and filling the list for the search applies it.
  // Descending puts "SMITHERS" ahead of "Smith", its own prefix.
  main->m_PatientList.m_Header.m_SortColumn = 2;
  main->m_PatientList.m_Header.m_SortAscending = 0;
  for (const auto& s : searches) {
    main->m_SearchEdits[1].SetWindowText(s.text);
    ui::RunUntilIdle();
    EXPECT_EQ(Column(2), s.names) << Utf8(s.text);
    // Button 299 goes by whether a search or date filter is in force, not by the result: it is
    // enabled for "Smithson" too, which lists no rows.
    EXPECT_EQ(main->Button(299)->m_Enabled, 1);
  }

  // Erasing is a change of the search: the rows come from the table as loaded, nothing is reloaded.
  main->m_SearchEdits[0].SetWindowText(L"x");
  // The real entry is saved before the counting one takes its place, and it is put back right
  // after the command, ahead of the checks. Two fields hold text at this point, "x" and the "J"
  // left by the last search.
  g_realLoadPatients = theDatabase.m_LoadPatients;
  theDatabase.m_LoadPatients = &CountingLoadPatients;
  g_loadPatientCalls = 0;
  main->OnEraseSearch();
  theDatabase.m_LoadPatients = g_realLoadPatients;
  EXPECT_EQ(g_loadPatientCalls, 0);
  EXPECT_EQ(main->m_PatientList.GetItemCount(), 4);
  EXPECT_EQ(main->Button(299)->m_Enabled, 0);

  // One day, whatever the time; Cancel takes the filter away.
  static bool ok = true;
  // Replaces the dialog and answers with the same day at both ends. The flag is static so that the
  // lambda can use it without a capture and still serve as a plain function.
  g_RegistrationFilterDialog = [](CWnd*, CString& from, CString& to) -> BOOL {
    from = L"3/1/2020";
    to = L"3/1/2020";
    return ok;
  };
  main->OnRegistrationFilter();
  // Smithers is registered on 3/1/2020 at 08:05, so the end day counts in full and not just its
  // midnight. Jones, one day later, and the patient without a date fall outside.
  EXPECT_EQ(Column(2), (std::vector<CString>{L"SMITHERS"}));
  EXPECT_EQ(main->Button(274)->m_Text, L"3/1/2020 ~ 3/1/2020");
  EXPECT_EQ(main->Button(299)->m_Enabled, 1);
  ok = false;
  main->OnRegistrationFilter();
  EXPECT_EQ(main->m_PatientList.GetItemCount(), 4);
  EXPECT_EQ(main->Button(274)->m_Text, L"");
}

// Each cell as the operator reads it: names stored in their encoded form shown as typed, a
// note's line breaks as two spaces, the registration as date and time, sex and source as words.
TEST_F(PatientExamPageTest, EveryCellOfARowShowsThePatientAsTyped)
{
  // Saved once with empty names for the defaults, then changed and saved again under the same id,
  // so the list must show the second state.
  CPatient chinese = AddPatient(L"", L"", 2021, 5, 2);
  chinese.customId = L"C-17";
  chinese.lastName = EncodeNonLatinName(L"张");
  chinese.firstName = EncodeNonLatinName(L"伟");
  chinese.middleName = L"a*b";
  chinese.sex = 1;
  chinese.registrationExtra = 1;
  chinese.note = L"first line\r\nsecond";
  ASSERT_EQ(theDatabase.SavePatient(chinese), 1);
  CPatient latin = AddPatient(L"Müller-Åström", L"José", 2019, 11, 23);
  latin.registrationHour = 17;
  latin.registrationMinute = 0;
  latin.note = L"one line";
  ASSERT_EQ(theDatabase.SavePatient(latin), 1);
  Refill();
  using Cells = std::vector<CString>;
  // Takes the row by id because the two patients' places depend on the sort, then reads the ten
  // columns: id, registration, last, first and middle name, birth date, sex, one that is empty
  // here, source and note.
  auto cells = [&](const CPatient& p) {
    Cells out;
    const int row = RowOf(p);
    for (int c = 0; c < 10; ++c) out.push_back(main->m_PatientList.GetItemText(row, c));
    return out;
  };
  // The note's "\r\n" is two characters and each becomes one space. Sex 1 reads "M",
  // registrationExtra 1 reads "Dicom", and the asterisk in the middle name stays as typed.
  EXPECT_EQ(cells(chinese), (Cells{L"C-17", L"05-02-2021 08:05", L"张", L"伟", L"a*b", L"12-31-1970", L"M", L"",
                                   L"Dicom", L"first line  second"}));
  EXPECT_EQ(cells(latin), (Cells{L"", L"11-23-2019 17:00", L"Müller-Åström", L"José", L"", L"12-31-1970", L"F", L"",
                                 L"", L"one line"}));
}

// A search lists its rows in the list's order, whichever column it is on, and a patient renamed
// since the last load moves to its new place.
TEST_F(PatientExamPageTest, SearchedRowsFollowTheSortColumnAndRenames)
{
  CPatient adams = AddPatient(L"Adams", L"Cy");
  AddPatient(L"baker", L"Bo");
  AddPatient(L"Abel", L"Al");
  AddPatient(L"Cole", L"Ann");
  main->m_PatientList.m_Header.m_SortColumn = 2;
  main->m_PatientList.m_Header.m_SortAscending = 1;
  Refill();
  using Names = std::vector<CString>;
  // "baker" stands between "Adams" and "Cole", so the compare ignores case; by character codes its
  // small b would put it last.
  EXPECT_EQ(Column(2), (Names{L"Abel", L"Adams", L"baker", L"Cole"}));
  main->m_SearchEdits[1].SetWindowText(L"a");
  ui::RunUntilIdle();
  EXPECT_EQ(Column(2), (Names{L"Abel", L"Adams"}));

  // No Refill follows, so the change of the search alone has to bring in the new name. The patient
  // moves from second place to last.
  adams.lastName = L"Zeta";
  ASSERT_EQ(theDatabase.SavePatient(adams), 1);
  main->m_SearchEdits[1].SetWindowText(L"");
  ui::RunUntilIdle();
  EXPECT_EQ(Column(2), (Names{L"Abel", L"baker", L"Cole", L"Zeta"}));

  // A click on another column starts ascending, and the next click on the same column, further
  // down, turns the order round.
  main->OnPatientColumnClick(3);  // first names, ascending
  EXPECT_EQ(Column(3), (Names{L"Al", L"Ann", L"Bo", L"Cy"}));
  // Search field numbers are not column numbers: field 1 searches the last names in column 2,
  // while field 3 searches the first names in column 3.
  main->m_SearchEdits[3].SetWindowText(L"a");
  ui::RunUntilIdle();
  EXPECT_EQ(Column(3), (Names{L"Al", L"Ann"}));
  // The order is reversed while the search still hides two rows; once the field is empty, the
  // returning rows must take their places in the descending order too.
  main->OnPatientColumnClick(3);  // descending
  main->m_SearchEdits[3].SetWindowText(L"");
  ui::RunUntilIdle();
  EXPECT_EQ(Column(3), (Names{L"Cy", L"Bo", L"Ann", L"Al"}));
}

TEST_F(PatientExamPageTest, BirthDateSearchGetsItsDashesOnlyWhileTyping)
{
  // The steps of a case build on each other. Format 0 gets a dash after two and after five
  // characters, format 2 after four and after seven. Going from "12-31-" to "12-31" makes the text
  // shorter, which is erasing, so the dash must not come back; otherwise it could not be removed.
  const struct {
    int format;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> steps;  // typed text, shown text
  } cases[] = {
    {0, {{L"1", L"1"}, {L"12", L"12-"}, {L"12-3", L"12-3"}, {L"12-31", L"12-31-"}, {L"12-31", L"12-31"}, {L"12", L"12"}}},
    {2, {{L"197", L"197"}, {L"1970", L"1970-"}, {L"1970-12", L"1970-12-"}}},
  };
  // Born 12-31-1970 by AddPatient's defaults, so the last text of each case, "12" and "1970-12-",
  // is a prefix of the date as that format shows it.
  AddPatient(L"Smith", L"Ann");
  for (const auto& c : cases) {
    g_Settings.dateFormat = (BYTE)c.format;
    // Emptied first, so that the first step counts as typing and is not compared with what the
    // previous case left.
    main->m_SearchEdits[4].SetWindowText(L"");
    ui::RunUntilIdle();
    for (const auto& [typed, shown] : c.steps) {
      main->m_SearchEdits[4].SetWindowText(typed);
      ui::RunUntilIdle();
      EXPECT_EQ(main->m_SearchEdits[4].GetWindowText(), shown) << c.format << " " << Utf8(typed);
    }
    // The date of birth matches as a prefix of its shown form.
    EXPECT_EQ(main->m_PatientList.GetItemCount(), 1) << c.format;
  }
  // The setting is global, so it goes back to the value that the other tests' expected dates are
  // written in.
  g_Settings.dateFormat = 0;
}

TEST_P(PatientExamPageStoreTest, NewPatientWithRightEyeDataStoresThePatientAndOneEye)
{
  ui::UiScript script;
  // The answer has to be queued before OnNewPatient, which does not return until its dialog is
  // closed; the function runs while that dialog is open.
  script.AnswerDialog([](CDialog& dlg) {
    ui::SetText(&dlg, 1082, L"Lee");
    ui::SetText(&dlg, 1084, L"Ann");
    ui::SelectItem(&dlg, 1093, 26);
    ui::SelectItem(&dlg, 1089, 1);
    ui::SelectItem(&dlg, 1090, 28);
    auto& patientDlg = static_cast<CPatientDlg&>(dlg);
    // The value is set in the dialog's eye object and not typed in a control, so the changed flag
    // is set by hand as well. The left eye is left unmarked, which is why one eye is expected
    // below.
    patientDlg.m_eyeOD->manifestSphere = -2.5;
    patientDlg.m_odChanged = 1;
    ui::PressButton(&dlg, IDOK);
    // If OK refuses the input, the dialog stays open and the command would not return. Cancel ends
    // it, and the checks below then fail instead of the test hanging.
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  main->OnNewPatient();
  ASSERT_EQ(script.DialogsSeen(), 1);
  ASSERT_NE(main->m_CurrentPatient.id, GUID_NULL);
  theDatabase.LoadEyes(main->m_CurrentPatient.id);
  ASSERT_EQ(theDatabase.m_eyes.rows, 1);
  EXPECT_EQ(theDatabase.m_eyes[0].eye, 1);
  EXPECT_EQ(theDatabase.m_eyes[0].manifestSphere, -2.5);
  EXPECT_EQ(StoredRows(kPatients, main->m_CurrentPatient.id), std::vector<std::string>{"Lee\tAnn"});
  EXPECT_EQ(StoredRows(kEyes, main->m_CurrentPatient.id), std::vector<std::string>{"1\t-2.5"});
  // The list shows and selects the new patient.
  ASSERT_EQ(main->m_PatientList.GetItemCount(), 1);
  EXPECT_EQ(main->m_PatientList.GetSelectedCount(), 1);
  EXPECT_EQ(main->m_PatientList.GetItemText(0, 2), L"Lee");

  // Cancel saves nothing.
  ui::UiScript cancel;
  main->OnNewPatient();
  theDatabase.LoadPatients();
  EXPECT_EQ(theDatabase.m_patients.rows, 1);
}

TEST_F(PatientExamPageTest, SelectPatientChecksTheSelectionAndFillsTheDicomRecord)
{
  CPatient p = AddPatient(L"Last", L"First");
  AddPatient(L"Other", L"One");
  Refill();
  // Both refusals must leave the program on page 0 with exactly one message, so the recorded boxes
  // are cleared at the start of each round.
  const struct {
    std::vector<int> rows;
    const wchar_t* box;
  } refusals[] = {{{}, L"No patient is selected."}, {{0, 1}, L"Please select one patient at a time."}};
  for (const auto& r : refusals) {
    boxes.Clear();
    CXPListCtrla& list = main->m_PatientList;
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, 0, LVIS_SELECTED);
    for (int i : r.rows) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    main->OnSelectPatient();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, r.box);
    EXPECT_EQ(main->m_Page, 0);
  }
  OpenExamPage(p);
  const DicomPatientRecord& d = main->m_DicomRecord;
  // Without a middle name, two components: no empty third one.
  EXPECT_EQ(d.PatientDottedName, L"First.Last");
  // The two name fields run in opposite order: first name first with a dot, last name first with
  // the DICOM separator "^".
  EXPECT_EQ(d.PatientName, L"Last^First");
  // AddPatient sets no custom id, so this field gets the word "unknown"; the program's own id for
  // the patient goes to OtherPatientIDs.
  EXPECT_EQ(d.PatientID, L"unknown");
  EXPECT_EQ(d.PatientBirthDate, L"19701231");
  EXPECT_EQ(d.PatientSex, L"F");
  CString guid;
  GuidToString(p.id, guid);
  EXPECT_EQ(d.OtherPatientIDs, guid);
  EXPECT_EQ(d.Manufacturer, L"Halden Technologies");
  EXPECT_EQ(d.Modality, L"OPM");
  EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
  EXPECT_FALSE(main->m_PatientList.IsWindowVisible());

  // Back returns to the patient page.
  main->SendMessage(WM_COMMAND, 1009, 0);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  EXPECT_EQ(main->m_PreviousPage, 1);
  EXPECT_TRUE(main->m_PatientList.IsWindowVisible());
  EXPECT_FALSE(main->m_ExamLists[0].IsWindowVisible());
}

// The screen file of a patient opened from the list, written by the program's DICOM writer and
// read by the toolkit's dump tool: the patient without a middle name is "Smith^John".
TEST_F(PatientExamPageTest, TheScreenFileOfAPatientWithoutMiddleNameNamesHimInTwoParts)
{
  CPatient p = AddPatient(L"Smith", L"John");
  OpenExamPage(p);
  // Checked with ASSERT because the hook is called through this pointer a few lines below.
  ASSERT_NE(g_WriteDicomPictureHook, nullptr) << "the program registers its DICOM writer";
  const std::string folder = korvane::test::MakeTempFolder("korvane-screen-");
  const CString path = CString(Utf8ToWide(folder + "/screen.dcm"));
  const int columns = 8, rows = 4;
  // Three bytes per pixel, 8 * 4 * 3 = 96 in all. The parentheses set them to zero; the picture's
  // content does not matter here, just the name stored beside it.
  BYTE* rgb = new BYTE[columns * rows * 3]();
  ASSERT_EQ(g_WriteDicomPictureHook(path, main->m_DicomRecord, rgb, columns, rows), 1);
  std::string dump;
  ASSERT_EQ(korvane::test::RunProgram({"dcmdump", "+P", "0010,0010", folder + "/screen.dcm"}, &dump, 20), 0) << dump;
  // The dump tool prints the value's length and the attribute's name after the bracket, so the
  // line is cut behind the first "]" before it is compared.
  EXPECT_EQ(dump.substr(0, dump.find(']') + 1), "(0010,0010) PN [Smith^John]");
  korvane::test::RemoveTree(folder);
}

TEST_P(PatientExamPageStoreTest, ExamListsShowPairsVersionScanAndTwoImageExams)
{
  CPatient p = AddPatient(L"Fixture", L"Pat");
  // Made ahead of both exams, so that each can name the other although they are saved one after
  // the other.
  const GUID ctId = NewGuid();
  // Exams of one second keep the module's order, which on MySQL is not the order of saving.
  const GUID wf = AddWF(p, 1, ctId, 9);
  AddCT(p, 1, true, ctId, wf, 10);
  AddWF(p, 2, GUID_NULL, 11);
  AddCT(p, 2, false, GUID_NULL, GUID_NULL, 12);
  OpenExamPage(p);
  CXPListCtrl& wfOD = main->m_ExamLists[0];
  ASSERT_EQ(wfOD.GetItemCount(), 1);
  // The dot after the number marks an exam with a stored pair. The left-eye exam was saved without
  // one and must not have it.
  EXPECT_EQ(wfOD.GetItemText(0, 0), L"1 .");
  EXPECT_EQ(wfOD.GetItemText(0, 3), L"6.2.1");
  EXPECT_EQ(wfOD.GetItemText(0, 10), L"6.00");
  EXPECT_EQ(main->m_ExamLists[1].GetItemText(0, 0).Find(L" ."), -1);
  ASSERT_EQ(main->m_ExamLists[2].GetItemCount(), 1);
  EXPECT_EQ(main->m_ExamLists[2].m_RowFlags[0], 1) << "two-image exam";
  EXPECT_EQ(main->m_ExamLists[3].m_RowFlags[0], 0);
  ui::RunUntilIdle();
  // The test runs once per module, and the suffix keeps the second run's pictures from replacing
  // the first run's.
  const std::string tag = DatabaseType() == 1 ? "_mysql" : "";
  SavePicture(main, ("exam_page" + tag + ".png").c_str());

  // Over "#" the eye image shows; over a long note the note shows after 700 ms.
  CRect r;
  ASSERT_TRUE(wfOD.GetItemRect(0, &r, LVIR_BOUNDS));
  ui::MoveMouse(&wfOD, CPoint(r.left + 5, r.CenterPoint().y));
  ui::RunUntilIdle();
  EXPECT_TRUE(main->m_ImagePreview.IsWindowVisible());
  SavePicture(main, ("exam_page_preview" + tag + ".png").c_str());
  int noteLeft = 0;
  // The widths of columns 0 to 10 add up to the left edge of column 11, the note. Ten pixels
  // further the mouse is inside that column.
  for (int c = 0; c < 11; ++c) noteLeft += wfOD.GetColumnWidth(c);
  ui::MoveMouse(&wfOD, CPoint(noteLeft + 10, r.CenterPoint().y));
  ui::RunUntilIdle();
  EXPECT_FALSE(main->m_ImagePreview.IsWindowVisible());
  // Read as soon as the messages are handled, while the note is still waiting for its timer. The
  // check below then allows up to 2000 ms for it to appear.
  EXPECT_EQ(main->m_NotePending, 1);
  // The note's timer runs on a busy machine too; its handler may come late, never early.
  EXPECT_TRUE(korvane::test::RunUntil([&] { return main->m_NotePreview.IsWindowVisible() != FALSE; }, 2000));
  SavePicture(main, ("exam_page_note" + tag + ".png").c_str());
}

// Physicians stored coded, as their dialog stores them: a click on "Physician" orders the exams
// by the names' letters, as their cells show them. "Bartoš" is coded and "Brown" plain, so their
// order tells letters from codes; the compare takes the letters' code points, so "Č" and "Š"
// come after every plain letter, here after "Brown".
TEST_F(PatientExamPageTest, PhysicianColumnSortsCodedNamesByTheirLetters)
{
  CPatient p = AddPatient(L"Sorted", L"Pat");
  // Neither sorted nor reversed, and the hours rise from 8 in this same order. A list left in
  // order of time therefore cannot pass for one sorted by name.
  const wchar_t* const stored[] = {L"\u0160\u0165astn\u00fd", L"Brown", L"\u010cern\u00e1", L"Adams", L"Barto\u0161"};
  int hour = 8;
  for (const wchar_t* last : stored) {
    CPhysician physician;
    physician.lastName = EncodeNonLatinName(last);
    ASSERT_EQ(theDatabase.SavePhysician(physician), 1);
    AddWF(p, 1, GUID_NULL, hour++, physician.id);
  }
  OpenExamPage(p);
  CXPListCtrl& list = main->m_ExamLists[0];
  ASSERT_EQ(list.GetItemCount(), 5);
  // Puts the sort on another column, so that the click on column 6 is a first click and sorts
  // ascending instead of reversing.
  list.m_Header.m_SortColumn = 0;
  list.m_Header.m_SortAscending = 1;
  // The column starts a few pixels wide; the operator widens it to read the names.
  list.SetColumnWidth(6, 150);
  CRect item;
  list.m_Header.GetItemRect(6, &item);
  ui::Click(&list.m_Header, CPoint(item.left + 10, item.CenterPoint().y));
  ui::RunUntilIdle();
  ASSERT_EQ(list.m_Header.m_SortColumn, 6);
  std::vector<std::string> shown;
  for (int r = 0; r < list.GetItemCount(); ++r) shown.push_back(Utf8(list.GetItemText(r, 6)));
  EXPECT_EQ(shown, (std::vector<std::string>{"Adams", "Barto\u0161", "Brown", "\u010cern\u00e1", "\u0160\u0165astn\u00fd"}));
  SavePicture(main, "exam_page_physician_sort.png");
}

TEST_F(PatientExamPageTest, ClicksKeepTheSelectionShapes)
{
  CPatient p = AddPatient(L"Clicks", L"Pat");
  // The first wavefront exam and the first CT exam of the right eye form a stored pair. Lists 1
  // and 3 get two exams each, lists 2 and 4 one each.
  const GUID ct = NewGuid();
  const GUID wf1 = AddWF(p, 1, ct, 9);
  AddWF(p, 1, GUID_NULL, 10);
  AddWF(p, 2);
  AddCT(p, 1, false, ct, wf1);
  AddCT(p, 2, false);
  AddCT(p, 1, false);
  OpenExamPage(p);

  // WF OD, then CT OS: only the CT exam stays.
  ClickRow(1, 0);
  // A wavefront exam of one eye and a CT exam of the other do not go together, so the later click
  // wins and the earlier selection is dropped.
  ClickRow(4, 0);
  EXPECT_TRUE(Selected(1).empty());
  EXPECT_EQ(Selected(4), std::vector<int>{0});
  EXPECT_EQ(main->m_SelShape, 0);

  // Two WF OD (ctrl-less clicks still add: the list is multiple-selection), then CT OD.
  ClickRow(4, 0);  // deselects by the list's own toggle or stays; clear it
  for (int k = 1; k <= 4; ++k)
    for (int r : Selected(k)) main->m_ExamLists[k - 1].SetItemState(r, 0, LVIS_SELECTED);
  // Click history and shape are kept apart from the lists' selection. Deselecting the rows does
  // not reset them here, and old clicks would count in the next RecordClick.
  main->m_ClickHistory.clear();
  main->m_SelShape = 0;
  // The row is selected before RecordClick is called, which stands for what a mouse click does in
  // two parts. Doing it by hand avoids the list's own toggling and the wait between clicks.
  main->m_ExamLists[0].SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  main->RecordClick(1, 0);
  main->m_ExamLists[0].SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  main->RecordClick(1, 1);
  EXPECT_EQ(main->m_SelShape, 1);
  main->m_ExamLists[2].SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  main->RecordClick(3, 1);
  // Shape 1 was two wavefront exams of one eye; shape 5 is one wavefront and one CT exam of the
  // same eye. Of the two wavefront exams the one clicked last, row 1, stays and row 0 is dropped.
  EXPECT_EQ(main->m_SelShape, 5);
  EXPECT_EQ(Selected(1), std::vector<int>{1});
  EXPECT_EQ(Selected(3), std::vector<int>{1});

  // A single WF OD with a stored pair marks it in 1123; a re-sort keeps the mark on it.
  for (int k = 1; k <= 4; ++k)
    for (int r : Selected(k)) main->m_ExamLists[k - 1].SetItemState(r, 0, LVIS_SELECTED);
  main->m_ClickHistory.clear();
  CXPListCtrl& ctOD = main->m_ExamLists[2];
  // Looked up by exam id, since the place of the paired exam in the list depends on the sort and
  // not on the order of saving.
  int wfRow = -1;
  for (int r = 0; r < main->m_ExamLists[0].GetItemCount(); ++r)
    if (theDatabase.m_examHeaders[(int)main->m_ExamLists[0].GetItemData(r)].examId == wf1) wfRow = r;
  ClickRow(1, wfRow);
  ASSERT_GE(ctOD.m_MarkedRow, 0);
  EXPECT_EQ(theDatabase.m_examHeaders[(int)ctOD.GetItemData(ctOD.m_MarkedRow)].examId, ct);
  // Sorting can move the marked exam to another row, so the check below goes from the marked row
  // through its item data to the exam id and does not compare row numbers.
  main->OnExamColumnClick(2, 0);
  main->OnExamColumnClick(2, 0);
  main->OnExamColumnClick(2, 0);
  ASSERT_GE(ctOD.m_MarkedRow, 0);
  EXPECT_EQ(theDatabase.m_examHeaders[(int)ctOD.GetItemData(ctOD.m_MarkedRow)].examId, ct);

  // A second click within 200 ms only deselects.
  CXPListCtrl& wfOS = main->m_ExamLists[1];
  ClickRow(2, 0);
  EXPECT_EQ(Selected(2), std::vector<int>{0});
  CRect r;
  wfOS.GetItemRect(0, &r, LVIR_BOUNDS);
  // Sets the last click to this moment, so the next click falls within the guard however slow the
  // machine is. ClickRow cannot be used for it, as it waits 250 ms first.
  main->m_LastClickTime = (long long)GetTickCount();
  ui::Click(&wfOS, CPoint(r.left + 40, r.CenterPoint().y));
  ui::RunUntilIdle();
  EXPECT_TRUE(Selected(2).empty());
}

TEST_P(PatientExamPageStoreTest, SelectionCheckRefusesInvalidSetsAndLoadsPairs)
{
  CPatient p = AddPatient(L"Check", L"Pat");
  const GUID ct = NewGuid();
  const GUID wf = AddWF(p, 1, ct);
  AddCT(p, 1, false, ct, wf);
  AddWF(p, 2);
  AddCT(p, 2, false);
  OpenExamPage(p);
  // Selects row 0 in each of the given lists, numbered from 1, after clearing the four. This is
  // enough because each list holds a single exam here.
  auto select = [&](std::initializer_list<int> lists) {
    for (int k = 0; k < 4; ++k)
      for (int r = 0; r < main->m_ExamLists[k].GetItemCount(); ++r) main->m_ExamLists[k].SetItemState(r, 0, LVIS_SELECTED);
    for (int k : lists) main->m_ExamLists[k - 1].SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  };
  // Two exams of one kind pass, while three exams together are refused. List 1 alone loads 1 and 1
  // because its exam names a stored pair; list 2 alone loads 1 and 0 because its exam has none.
  const struct {
    std::initializer_list<int> lists;
    const wchar_t* box;  // null: passes
    int wf, ct;
  } cases[] = {
    {{}, L"No exam selected.", 0, 0},
    {{1, 2, 3}, L"Invalid exam selection.", 0, 0},
    {{3, 4}, nullptr, 0, 2},
    {{1, 2}, nullptr, 2, 0},
    {{1}, nullptr, 1, 1},  // its stored pair comes along
    {{2}, nullptr, 1, 0},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    select(c.lists);
    const int ok = main->CheckAndLoadSelection();
    EXPECT_EQ(ok, c.box ? 0 : 1);
    if (c.box) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, c.box);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(main->m_WFCount, c.wf);
      EXPECT_EQ(main->m_CTCount, c.ct);
    }
  }

  // Tasks: nothing needed starts nothing silently; both needed start from one paired WF.
  CTask& task = g_NewSettings.tasks[0];
  // Clears the task's codes so that the result depends on just the ones set below.
  for (int& code : task.displayCode) code = 0;
  task.displayCode[0] = 1;
  task.displayCode[7] = 25;
  select({1});
  boxes.Clear();
  EXPECT_EQ(main->CheckTaskSelection(0), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The selection is the same as before, so this one code is what turns the result from 0 to 1:
  // the task now needs both kinds of exam, and the selected one brings its pair along.
  task.displayCode[3] = 9;
  EXPECT_EQ(main->CheckTaskSelection(0), 1);
  // The left-eye exam has no stored pair, so the CT exam is missing and the task is refused. The
  // boxes were last cleared before the silent refusal, so the single message belongs to this call.
  select({2});
  EXPECT_EQ(main->CheckTaskSelection(0), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            L"Please select one WF Exam and one CT Exam, or one exam which is one exam of dual exam.");
  // Releases the exams that the checks above loaded into the page.
  main->FreeExams();
}

TEST_F(PatientExamPageTest, ManyExamsAreListedAndAtMost1024Load)
{
  CPatient p = AddPatient(L"Many", L"Pat");
  // Headers are enough: the exams are counted and refused before their data are needed. 1100 lies
  // above the limit of 1024, and the list itself must still show them in full.
  for (int i = 0; i < 1100; ++i) AddHeaderOnly(p);
  OpenExamPage(p);
  CXPListCtrl& list = main->m_ExamLists[0];
  ASSERT_EQ(list.GetItemCount(), 1100);
  EXPECT_EQ(main->m_PairMarks.size(), 1100u);
  for (int r = 0; r < 1100; ++r) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  boxes.Clear();
  EXPECT_EQ(main->CheckAndLoadSelection(), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Too many exams selected.");
  // The selection is refused as a whole; the first 1024 exams are not loaded in part.
  EXPECT_EQ(main->m_WFCount, 0);
}

TEST_P(PatientExamPageStoreTest, DeleteRemovesSideFilesOnlyOfPatientsReallyDeleted)
{
  CPatient gone = AddPatient(L"Gone", L"Pat");
  CPatient stays = AddPatient(L"Stays", L"Pat");
  const GUID a = AddWF(gone, 1), b = AddWF(stays, 1);
  CreateLocalDirectoryTree(MapPath(g_MainFolder + L"\\Data"));
  CString ta, tb;
  GuidToString(a, ta);
  GuidToString(b, tb);
  // An exam's side file lies in the Data folder under the exam's id as its name, so each patient
  // here owns one file.
  const CString fa = g_MainFolder + L"\\Data\\" + ta, fb = g_MainFolder + L"\\Data\\" + tb;
  for (const CString& f : {fa, fb}) ASSERT_TRUE(WriteLocalFile(MapPath(f), "abc", 3));

  // A delete the module refuses keeps the patient's files.
  Refill();
  SelectRows({RowOf(gone)});
  // The module's entry is exchanged for this one command and put back before the checks. The
  // program asks twice before deleting, hence two answers.
  PFN_DeletePatient real = theDatabase.m_DeletePatient;
  theDatabase.m_DeletePatient = &FailingDelete;
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  main->OnDeletePatients();
  theDatabase.m_DeletePatient = real;
  EXPECT_TRUE(FileExists(fa));
  EXPECT_EQ(StoredRows(kPatients, gone.id).size(), 1u);

  // Starts afresh from the stored data after the failed attempt. The boxes are cleared too, so
  // that index 1 below is the second question of this delete.
  Refill();
  SelectRows({RowOf(gone)});
  boxes.Clear();
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  main->OnDeletePatients();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text,
            L"You are about to remove selected patients\nand all of the related exams from the database.\nAre you sure?");
  EXPECT_FALSE(FileExists(fa));
  EXPECT_TRUE(FileExists(fb));
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.rows, 1);
  EXPECT_EQ(theDatabase.m_patients[0].id, stays.id);
  theDatabase.LoadExamHeaders(gone.id);
  EXPECT_EQ(theDatabase.m_examHeaders.rows, 0);
  // Asks the database itself, so rows left behind in any of the three tables would show even if
  // the program no longer lists them.
  for (StoredTable table : {kPatients, kEyes, kExams}) EXPECT_TRUE(StoredRows(table, gone.id).empty()) << table;
  EXPECT_EQ(StoredRows(kPatients, stays.id), std::vector<std::string>{"Stays\tPat"});
  EXPECT_EQ(StoredRows(kExams, stays.id), std::vector<std::string>{"1"});
}

TEST_P(PatientExamPageStoreTest, MergeNeedsThePasswordAndMovesEveryExam)
{
  CPatient a = AddPatient(L"Merge", L"Ann");
  CPatient b = AddPatient(L"Merge", L"Ann");
  // The first patient gets two wavefront exams and one CT, the second one of each: five to move,
  // of types 1, 1, 1, 2 and 2.
  for (int i = 0; i < 2; ++i) AddWF(a, 1);
  AddCT(a, 2, false);
  AddWF(b, 2);
  AddCT(b, 1, false);
  // Makes an answer for the password dialog. The inner function keeps just the pointer, so the
  // text must outlive the dialog; the string literals passed here do.
  auto typePassword = [](const wchar_t* text) {
    return [text](CDialog& dlg) {
      ui::SetText(&dlg, 7070, text);
      ui::PressButton(&dlg, IDOK);
    };
  };
  {
    // A wrong password ends without a word.
    Refill();
    SelectRows({0, 1});
    ui::UiScript script;
    // Differs from the right password in the case of one letter, so it also shows that case
    // counts.
    script.AnswerDialog(typePassword(L"Mobrix"));
    boxes.Clear();
    main->OnEditPatient();
    EXPECT_TRUE(boxes.Boxes().empty());
    theDatabase.LoadPatients();
    EXPECT_EQ(theDatabase.m_patients.rows, 2);
  }
  {
    Refill();
    SelectRows({0, 1});
    ui::UiScript script;
    // Two dialogs in a row, answered in the order queued: first the password, then the merged
    // patient's data, accepted as offered.
    script.AnswerDialog(typePassword(L"mobrix"));
    script.AnswerDialog([](CDialog& dlg) { ui::PressButton(&dlg, IDOK); });
    boxes.Clear();
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    main->OnEditPatient();
    EXPECT_EQ(script.DialogsSeen(), 2);
  }
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.rows, 1);
  const GUID merged = theDatabase.m_patients[0].id;
  // The merge makes a new patient instead of extending one of the two, so both old ids must be
  // gone afterwards.
  EXPECT_NE(merged, a.id);
  EXPECT_NE(merged, b.id);
  theDatabase.LoadExamHeaders(merged);
  EXPECT_EQ(theDatabase.m_examHeaders.rows, 5);
  EXPECT_EQ(StoredRows(kExams, merged), (std::vector<std::string>{"1", "1", "1", "2", "2"}));
  EXPECT_TRUE(StoredRows(kPatients, a.id).empty());
  EXPECT_TRUE(StoredRows(kPatients, b.id).empty());
  // Loads each exam in full by its type, since a moved header alone would satisfy the counts above
  // while its data were lost.
  for (int i = 0; i < 5; ++i) {
    CWFExam wf;
    CCTExam ct;
    const CExamHeader& h = theDatabase.m_examHeaders[i];
    EXPECT_EQ(h.type == 1 ? theDatabase.LoadWFExam(h.examId, wf) : theDatabase.LoadCTExam(h.examId, ct), 1);
  }
  EXPECT_EQ(main->m_PatientList.GetSelectedCount(), 1);
  // The ini never holds the password's text.
  for (const wchar_t* key : {L"Service Password", L"Service Password Hash"})
    EXPECT_EQ(ReadIniString(g_SystemIniSection, key, g_SystemIniPath).Find(L"mobrix"), -1);
  EXPECT_TRUE(IsServicePassword(L"mobrix"));
  EXPECT_FALSE(IsServicePassword(L"MOBRIX"));
}

TEST_P(PatientExamPageStoreTest, MergeKeepsAnOriginalWhoseExamCouldNotMove)
{
  CPatient a = AddPatient(L"Merge", L"Ann");
  CPatient b = AddPatient(L"Merge", L"Ann");
  AddWF(a, 1);
  // A header whose exam data are missing cannot be loaded, so it cannot move.
  const GUID unmovable = AddHeaderOnly(b);
  // This exam can move, so the second patient is emptied in part: the CT exam goes to the merged
  // patient and the bare header stays.
  AddCT(b, 1, false);
  Refill();
  SelectRows({0, 1});
  ui::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    ui::SetText(&dlg, 7070, L"mobrix");
    ui::PressButton(&dlg, IDOK);
  });
  script.AnswerDialog([](CDialog& dlg) { ui::PressButton(&dlg, IDOK); });
  boxes.Clear();
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  main->OnEditPatient();
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, L"Failed to move all exams of a merged patient; that patient was kept.");
  theDatabase.LoadPatients();
  // The merged patient and the second original remain. The first original gave up its one exam and
  // is deleted.
  EXPECT_EQ(theDatabase.m_patients.rows, 2);
  EXPECT_EQ(FindPatient(a.id), nullptr);
  ASSERT_NE(FindPatient(b.id), nullptr);
  theDatabase.LoadExamHeaders(b.id);
  // One header is left of the two, the one that could not move, so the exam that did move is not
  // kept twice.
  ASSERT_EQ(theDatabase.m_examHeaders.rows, 1);
  EXPECT_EQ(theDatabase.m_examHeaders[0].examId, unmovable);
  EXPECT_EQ(StoredRows(kExams, b.id), std::vector<std::string>{"1"});
  EXPECT_TRUE(StoredRows(kPatients, a.id).empty());
}

TEST_F(PatientExamPageTest, PatientPageRendersForTheOperator)
{
  // The remainders spread the dates over 2020 to 2024, months 1 to 12 and days 1 to 28, a day that
  // exists in each month. The names have two digits, so sorting them as text gives their numeric
  // order.
  for (int i = 0; i < 30; ++i) {
    CString last;
    last.Format(L"Patient%02d", i);
    AddPatient(last, L"Ann", 2020 + i % 5, 1 + i % 12, 1 + i % 28);
  }
  Refill();
  ui::RunUntilIdle();
  // The picture is the result of this test; it makes no comparison of its own on the page's
  // content.
  SavePicture(main, "patient_page.png");
}

}  // namespace
}  // namespace apptest
