// "Import Patients" and "Export Patients" in the running program: archives written and read
// back, DICOM files of this system matched to their stored patient, files that are no DICOM,
// and the worklist server on loopback.
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "app/PatientImportExport.h"
#include "database/DicomPatientRecord.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "settings/SystemConfig.h"
#include "export/DicomMWLRecDlg.h"
#include "tests/app/WorklistQueryScript.h"
#include "tests/common/WorklistServer.h"

namespace apptest {
namespace {

// Runs the import and export commands (1004 and 1005) of the started program with dialog answers
// queued beforehand, then judges the result by the message boxes, the selected row, the saved
// "Import Format" setting and the patients in the database. The fixture's helpers store a patient,
// select rows, import files and reload the table, so a test reads as a sequence of operator steps.
// Message boxes pile up in boxes, so tests clear them before a further step whose texts they
// compare. A derived fixture replaces the file source with a worklist query, while the conversion
// rules are tested as plain functions without starting the program.
class PatientImportTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    Start();
    ASSERT_NE(main, nullptr);
    m_folder = L"C:\\Halden\\Export";
  }
  // The returned patient is the object handed to SavePatient, and its id is what tests later use
  // to find the row or record. The check is EXPECT because gtest's ASSERT macros can't be used in
  // a function that returns a value.
  CPatient Add(const wchar_t* first, const wchar_t* last, int year)
  {
    CPatient p;
    p.firstName = first;
    p.lastName = last;
    p.birthYear = year;
    p.birthMonth = 4;
    p.birthDay = 9;
    p.sex = 1;
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
  void SelectPatients(const std::vector<GUID>& ids)
  {
    // Patients just saved are not in the list until it is refreshed, and an id without a row would
    // be passed over silently.
    main->OnRefreshDatabase();
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      // The item data is an index into m_patients, so the lookup holds however the list is sorted.
      const GUID g = theDatabase.m_patients[(int)list.GetItemData(r)].id;
      const bool chosen = std::find(ids.begin(), ids.end(), g) != ids.end();
      // The mask names both states: rows not chosen lose selection and focus, and chosen rows are
      // selected but lose focus too.
      list.SetItemState(r, chosen ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  GUID SelectedPatient()
  {
    CXPListCtrla& list = main->m_PatientList;
    // Searching from -1 includes row 0. With several rows selected this gives the topmost one,
    // with none GUID_NULL.
    const int r = list.GetNextItem(-1, LVNI_SELECTED);
    return r < 0 ? GUID_NULL : theDatabase.m_patients[(int)list.GetItemData(r)].id;
  }
  // Import Patients from files; worklist: the other source.
  void Import(const std::vector<CString>& files)
  {
    ui::UiScript script;
    // OK accepts the source dialog as it opens, which leaves files as the source. The answers are
    // queued before the command because nothing else operates its dialogs.
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile(files);
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  // Texts in the order the boxes appeared since the last Clear. Comparing the whole vector also
  // catches a box too many.
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
  int Count()
  {
    theDatabase.LoadPatients();
    return theDatabase.m_patients.rows;
  }
  // The pointer leads into the loaded table, so it must not be kept across another load, such as a
  // call of Count. It is null when no patient has the id.
  const CPatient* Stored(const GUID& id)
  {
    theDatabase.LoadPatients();
    return FindPatient(id);
  }
  // A screenshot DICOM file this system writes for the patient.
  CString WriteOurDicom(const CPatient& p, const wchar_t* study, const wchar_t* name)
  {
    DicomPatientRecord record;
    record.SetPatient(p);
    record.StudyDescription = study;
    const CString path = m_folder + L"\\" + name;
    CreateDirectoryTree(m_folder);
    // 4 x 4 pixels of 3 bytes are 48 bytes, zeroed by the parentheses.
    auto* rgb = new BYTE[4 * 4 * 3]();
    EXPECT_EQ(g_WriteDicomPictureHook(path, record, rgb, 4, 4), 1);
    return path;
  }
  CString m_folder;
};

TEST_F(PatientImportTest, ArchivesGoOutAndComeBackWithTheFirstGoodOneSelected)
{
  const CPatient a = Add(L"Ada", L"Archer", 1950), b = Add(L"Bea", L"Brook", 1960), c = Add(L"Cy", L"Cole", 1970);
  SelectPatients({a.id, b.id, c.id});
  const CString out = L"C:\\Halden\\Out";
  CreateDirectoryTree(out);
  {
    ui::UiScript script;
    script.AnswerFolder(out);
    RunMainWndCommandHook(*main, 1005);
  }
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Successully exported 3 patients."});
  std::vector<CString> archives = ListFolder(out, L"*.zip");
  ASSERT_EQ(archives.size(), 3u);
  std::sort(archives.begin(), archives.end());  // Ada, Bea, Cy
  // With the patients gone, whatever is found after the import must have come from the archives.
  for (const CPatient& p : {a, b, c}) theDatabase.m_DeletePatient(&p.id);
  // The first one is damaged.
  ASSERT_TRUE(WriteWholeFile(out + L"\\" + archives[0], std::vector<BYTE>{'P', 'K', 3, 4, 1, 2}));
  boxes.Clear();
  Import({out + L"\\" + archives[0], out + L"\\" + archives[1], out + L"\\" + archives[2]});
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Successully imported 2 patients.",
                                              L"Failed to import 1 patient.\n\n'" + archives[0] +
                                                L"' was not imported: the file is not a ZIP archive. Nothing of it "
                                                L"was stored."}));
  // Ada's archive failed, so the selection falls on Bea, the first patient actually imported, and
  // not on the first file or the last.
  EXPECT_EQ(SelectedPatient(), b.id);
  EXPECT_EQ(Stored(a.id), nullptr);
  // Found under the id it had before deletion: an archive brings its patient back with the same
  // id.
  EXPECT_NE(Stored(c.id), nullptr);
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Import Format", g_SystemIniPath), CString(L"zip"));
  // A cancelled export chooses no folder and says nothing.
  boxes.Clear();
  SelectPatients({b.id});
  {
    ui::UiScript script;
    script.AnswerFolder(L"");
    RunMainWndCommandHook(*main, 1005);
  }
  EXPECT_EQ(BoxTexts(), std::vector<CString>{});
}

TEST_F(PatientImportTest, OurDicomFileMarksItsStoredPatientAndAsksWhenTheNameChanged)
{
  CPatient p = Add(L"Dora", L"Dicom", 1980);
  const CString file = WriteOurDicom(p, L"Cataract", L"dora.dcm");
  const int before = Count();
  const CString merged = L" Patient 'Dora Dicom' has been merged to the current patient data.";
  // The second round shows that repeating the import changes nothing: the message is the same, and
  // the note checked below holds the study tag once.
  for (int round = 0; round < 2; ++round) {
    boxes.Clear();
    Import({file});
    EXPECT_EQ(BoxTexts(), std::vector<CString>{merged}) << round;
  }
  // A copy: counting reloads the table the found record lives in.
  const CPatient* found = Stored(p.id);
  ASSERT_NE(found, nullptr);
  const CPatient s = *found;
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(s.registrationExtra, 1);
  EXPECT_EQ(s.note, CString(L"[Dicom:Cataract]"));
  EXPECT_EQ(SelectedPatient(), p.id);
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Import Format", g_SystemIniPath), CString(L"dcm"));

  // The stored last name was edited since: the question, and No keeps the stored patient.
  CPatient edited = s;
  // The copy keeps the id, so saving it changes the stored record instead of adding one, and the
  // file still matches it by id.
  edited.lastName = L"Renamed";
  ASSERT_EQ(theDatabase.SavePatient(edited), 1);
  boxes.Clear();
  boxes.Answer(IDNO);
  Import({file});
  // A single box means that No ends the import without a "merged" message after the question.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.Left(60),
            CString(L"Patient 'Dora Renamed' has same unique identification as imp"));
  // The second button is the default, so pressing Enter keeps the stored patient.
  EXPECT_NE(boxes.Boxes()[0].flags & MB_DEFBUTTON2, 0u);
  EXPECT_EQ(Stored(p.id)->lastName, CString(L"Renamed"));
  EXPECT_EQ(Count(), before);
}

TEST_F(PatientImportTest, FilesThatAreNoDicomOrNotLowerCaseDcmFailAndSaveNothing)
{
  CreateDirectoryTree(m_folder);
  const CString text = m_folder + L"\\x.dcm", upper = m_folder + L"\\y.DCM";
  ASSERT_TRUE(WriteWholeFile(text, std::vector<BYTE>{'h', 'e', 'l', 'l', 'o'}));
  const CPatient p = Add(L"Ulla", L"Upper", 1990);
  // A real DICOM file, but named in upper case: taken as an archive.
  ASSERT_TRUE(CopyFile(WriteOurDicom(p, L"", L"tmp.dcm"), upper, FALSE));
  struct Case {
    CString file;
    const wchar_t* format;
    const wchar_t* line;
  };
  for (const Case& c : {Case{text, L"dcm", L"'x.dcm' was not imported: the file is not a DICOM file."},
                        Case{upper, L"DCM",
                             L"'y.DCM' was not imported: the file is not a ZIP archive. Nothing of it was stored."}}) {
    const int before = Count();
    boxes.Clear();
    Import({c.file});
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to import 1 patient.\n\n" + CString(c.line)}) << c.file.ToUtf8();
    theDatabase.LoadPatients();
    EXPECT_EQ(Count(), before);
    // The setting is written even when the import fails, and it keeps the extension's case: "DCM"
    // for y.DCM.
    EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Import Format", g_SystemIniPath), CString(c.format));
  }
}

TEST(DicomPatientRules, RecordsBecomePatientsAsStored)
{
  struct DateCase {
    const wchar_t* text;
    int y, m, d;
  };
  // Digits after the eighth are ignored, parts that are absent become 0, and a year stops at the
  // first non-digit: "19x0" gives 19.
  for (const DateCase& c : {DateCase{L"19700131", 1970, 1, 31}, DateCase{L"1970013199", 1970, 1, 31},
                            DateCase{L"19x0", 19, 0, 0}, DateCase{L"", 0, 0, 0}, DateCase{L"202405", 2024, 5, 0}}) {
    // Starting at -1 proves that the parser itself writes the zeros.
    int y = -1, m = -1, d = -1;
    ParseDicomDate(c.text, y, m, d);
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.y, c.m, c.d})) << CString(c.text).ToUtf8();
  }
  DicomPatientRecord r;
  // The caret separates last name from first name.
  r.PatientName = L"\u738b^\u5c0f\u660e";
  r.PatientSex = L"F";
  r.OtherPatientIDs = L"{01234567-89ab-cdef-0123-456789abcdef}";
  r.Manufacturer = kDicomManufacturer;
  r.ManufacturerModelName = L"Another Model";
  CPatient p = PatientFromDicomRecord(r);
  // Names beyond the code page are kept in the coded form the records hold.
  EXPECT_EQ(p.lastName, EncodeNonLatinName(L"\u738b"));
  EXPECT_EQ(DecodeNonLatinName(p.firstName), CString(L"\u5c0f\u660e"));
  EXPECT_EQ(p.sex, 2);
  EXPECT_EQ(p.registrationExtra, 1);
  EXPECT_EQ(p.id, GUID_NULL) << "another system's file gets a new patient";
  // Manufacturer already matched, so the model name alone now decides that the id in
  // OtherPatientIDs is adopted.
  r.ManufacturerModelName = kDicomModelName;
  EXPECT_EQ(GuidString(PatientFromDicomRecord(r).id), r.OtherPatientIDs);

  EXPECT_EQ(GuidString(GuidFromArchivePath(L"C:\\Out\\Ada Archer {01234567-89ab-cdef-0123-456789abcdef}.zip")),
            CString(L"{01234567-89ab-cdef-0123-456789abcdef}"));
  // Without a braced id in the file name the result is the null GUID.
  EXPECT_EQ(GuidFromArchivePath(L"C:\\Out\\someone.zip"), GUID_NULL);
}

class WorklistImportTest : public PatientImportTest {
protected:
  // One server serves the whole suite. A failure is kept as text, since the test itself reports it
  // before using the server.
  static void SetUpTestSuite()
  {
    s_server = new korvane::test::WorklistServer("KORVANE_MWL");
    const bool ok = s_server->AddStep({"Wick^Walt", "W01", "19551111", "M", "KORVANE620", "20260310", "OPM"}) &&
                    s_server->Start();
    if (!ok) s_error = s_server->Error();
  }
  static void TearDownTestSuite()
  {
    delete s_server;
    s_server = nullptr;
  }
  // The worklist source, then a query of OPM steps up to the end of 2026.
  int ImportFromServer()
  {
    ui::UiScript script;
    ScriptWorklistQuery(script, *s_server);
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
    // The count lets a test tell whether the choice dialog came up besides the source and query
    // dialogs.
    return script.DialogsSeen();
  }
  static korvane::test::WorklistServer* s_server;
  static std::string s_error;
};
korvane::test::WorklistServer* WorklistImportTest::s_server = nullptr;
std::string WorklistImportTest::s_error;

TEST_F(WorklistImportTest, OneRecordIsImportedOnceWithoutTheChoiceDialog)
{
  ASSERT_TRUE(s_error.empty()) << s_error;
  const int before = Count();
  EXPECT_EQ(ImportFromServer(), 2) << "the source and the query; no choice for one record";
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Received 1 record(s).",
                                               L" Patient 'Walt Wick' has been merged to the current patient database."}));
  theDatabase.LoadPatients();
  ASSERT_EQ(Count(), before + 1);
  const GUID walt = SelectedPatient();
  ASSERT_NE(FindPatient(walt), nullptr);
  // The step's patient ID, W01, arrives as the custom id.
  EXPECT_EQ(FindPatient(walt)->customId, CString(L"W01"));
  boxes.Clear();
  // The same step again is recognised as stored: the message differs, no record is added, and the
  // existing patient's row is selected.
  ImportFromServer();
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Received 1 record(s).",
                                               L" Patient 'Walt Wick' is already in the current Korvane patient database."}));
  theDatabase.LoadPatients();
  EXPECT_EQ(Count(), before + 1);
  EXPECT_EQ(SelectedPatient(), walt);
}

}  // namespace
}  // namespace apptest
