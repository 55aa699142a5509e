// Names with letters of many scripts, typed in the patient dialog of the running program and
// followed everywhere a name goes: the patient list, the record, the archive and its import into
// a fresh database, Export Data, the workbooks, the DICOM files and a worklist answer; each read
// back by the outside tools.
#include "tests/app/RunnerFixture.h"

#include "app/MainWndHooks.h"
#include "database/DicomPatientRecord.h"
#include "export/DicomMWLRecDlg.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "tests/app/WorklistQueryScript.h"
#include "tests/common/WorklistServer.h"
#include "tests/excel/WorkbookProbe.h"

#include <filesystem>
#include <map>

namespace apptest {
namespace {

// Takes four names through one long test whose stages feed each other: typed patients become
// records, the records get exams, and workbooks, screen files and archives are made from them. The
// copies of the records taken at the start stay the reference to the end, even after the database
// is deleted and filled again from the archives. Records and Patient.xml are compared in their
// stored, encoded form, the other outputs by the letters a reader sees. A second fixture reuses
// these helpers for a patient received from a worklist server.
struct Name {
  const wchar_t* last;
  const wchar_t* first;
};
// The names cover different ways of storing: the first two last names mix letters of the code page
// with one outside it, the third fits the code page whole, the fourth is a hanzi. Later checks
// index the patients in this order.
const Name kNames[] = {
    {L"\u0160\u0165astn\u00e1-M\u00fcller", L"Zo\u00eb"},          // Šťastná-Müller, Zoë
    {L"\u0141ukasz-\u00d1\u00fa\u00f1ez", L"\u00d8rjan"},          // Łukasz-Ñúñez, Ørjan
    {L"M\u00fcller-\u00c5str\u00f6m", L"Jos\u00e9"},               // Müller-Åström, José
    {L"\u5f20", L"\u4f1f"},                                        // 张, 伟
};

std::string U8(const CString& text) { return text.ToUtf8(); }

// A failing program gives a text in angle brackets with its output instead of stopping the test,
// so the caller's comparison fails and shows why. Trailing line ends are dropped so that a
// one-line answer compares equal.
std::string Tool(const std::vector<std::string>& args)
{
  std::string out;
  const int rc = korvane::test::RunProgram(args, &out, 60);
  if (rc != 0) return "<" + args[0] + " failed: " + out + ">";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The value of the attribute's first line in dcmdump's output, converted to UTF-8.
std::string DicomValue(const std::string& file, const std::string& tag)
{
  // dcmdump prints a text value in square brackets, so "(0010,0010) PN [A^B]" gives "A^B". An
  // absent or empty attribute has no brackets and comes back as the "<no ..." text, which equals
  // no name.
  const std::string dump = Tool({"dcmdump", "+U8", "+P", tag, file});
  const size_t open = dump.find('['), close = dump.find(']');
  return open == std::string::npos || close == std::string::npos ? "<no " + tag + ": " + dump + ">"
                                                                 : dump.substr(open + 1, close - open - 1);
}

std::vector<std::string> FilesNamed(const std::string& folder, const std::string& name)
{
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder))
    if (f.path().filename() == name) out.push_back(f.path().string());
  // A directory is walked in no fixed order; sorting makes the result the same at every run.
  std::sort(out.begin(), out.end());
  return out;
}

class NamesTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    // The ini entries and folders are in place before the program starts; the restart on a fresh
    // database keeps the same order.
    Configure();
    StartProgram();
  }
  static void Configure()
  {
    const wchar_t* ini = L"C:\\Halden\\Halden620sys.ini";
    WritePrivateProfileString(L"Halden 6.2.0", L"Export Excel Folder", L"C:\\Halden\\Excel", ini);
    WritePrivateProfileString(L"Halden 6.2.0", L"Export Folder", L"C:\\Halden\\DataExport", ini);
    for (const wchar_t* f : {L"C:\\Halden\\Excel", L"C:\\Halden\\DataExport", L"C:\\Halden\\Out"})
      CreateLocalDirectoryTree(MapPath(f));
  }
  static void SetColumnChoices(char c)
  {
    std::fill(std::begin(g_Settings.excelWfColumns), std::end(g_Settings.excelWfColumns), c);
    std::fill(std::begin(g_Settings.excelCtColumns), std::end(g_Settings.excelCtColumns), c);
    std::fill(std::begin(g_Settings.excelWfCtColumns), std::end(g_Settings.excelWfCtColumns), c);
  }
  // New Patient, the names typed as the operator types them.
  void TypeNewPatient(const Name& n)
  {
    // The answers are scripted before the command, because the dialog runs inside Command and
    // nothing after it is reached until the dialog closes.
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::TypeText(d.GetDlgItem(1082), n.last);
      ui::TypeText(d.GetDlgItem(1084), n.first);
      ui::SelectItem(&d, 1093, 40);
      ui::SelectItem(&d, 1089, 4);
      ui::SelectItem(&d, 1090, 11);
      // This compares pointers, not letters. It holds because the caller passes the elements of
      // kNames themselves, and so the picture is saved for the first name only.
      if (n.last == kNames[0].last) SavePicture(&d, "names-patient-dialog.png");
      ui::PressButton(&d, IDOK);
      // If OK leaves the dialog open, Cancel closes it so that the command can return; the missing
      // patient then shows in the test's count.
      if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
    });
    Command(1000);
  }
  const CPatient* Find(const Name& n)
  {
    // The stored names may be tokens, so both are decoded before they are compared. The result
    // points into m_patients and must be copied before the database is loaded again.
    for (int k = 0; k < theDatabase.m_patients.GetCount(); ++k) {
      const CPatient& p = theDatabase.m_patients[k];
      if (DecodeNonLatinName(p.lastName) == n.last && DecodeNonLatinName(p.firstName) == n.first) return &p;
    }
    return nullptr;
  }
  // The list's last and first name of each patient, by GUID text.
  std::map<std::string, std::pair<std::string, std::string>> Listed()
  {
    main->OnRefreshDatabase();
    std::map<std::string, std::pair<std::string, std::string>> out;
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      // The item data, not the row number, is the index into m_patients, so each row finds its
      // patient in whatever order the list stands.
      const CPatient& p = theDatabase.m_patients[(int)list.GetItemData(r)];
      out[U8(GuidString(p.id))] = {U8(list.GetItemText(r, 2)), U8(list.GetItemText(r, 3))};
    }
    return out;
  }
  void SelectAll()
  {
    main->OnRefreshDatabase();
    CXPListCtrla& list = main->m_PatientList;
    // The mask names both states but only the selection is set, so each row is selected and loses
    // the focus.
    for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Export Data and Save Screen as a DICOM file, on the patient's exams as the page shows them.
  void ExportScreens(const CPatient& p, const CString& dicomFile)
  {
    main->DeleteDisplay();
    main->FreeExams();
    main->BackToPatientPage();
    OpenExamPageOf(p);
    GiveExams();
    // Both exams get this patient's GUID, so that what is exported belongs to him and not to
    // whomever the exams were made for.
    main->m_WFExams[0]->m_header.patientId = p.id;
    main->m_CTExams[0]->m_header.patientId = p.id;
    main->DeleteDisplay();
    // A small blank window serves as the screen, since the checks read the name in the file and
    // not its picture. The former display is deleted first because the pointer is overwritten
    // here.
    main->m_Display = new CMemWnd();
    static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);
    main->m_DisplayId = 12;
    Command(1064);
    // Only the second command, Save Screen, is given a file name, so the script is made after
    // Export Data has run.
    ui::UiScript script;
    script.AnswerFile({dicomFile});
    Command(1065);
  }
};

TEST_F(NamesTest, EveryLetterOfANameComesBackFromEveryPlaceItGoes)
{
  for (const Name& n : kNames) TypeNewPatient(n);
  // The streamed text is evaluated only on failure, when there is at least one box to index.
  ASSERT_TRUE(BoxTexts().empty()) << U8(BoxTexts()[0]);
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 4);

  // The records hold a form the code page keeps whole, no "?" where a letter was typed.
  std::vector<CPatient> patients;
  for (const Name& n : kNames) {
    const CPatient* p = Find(n);
    ASSERT_NE(p, nullptr) << U8(n.last);
    EXPECT_EQ(p->lastName.Find(L'?'), -1) << U8(p->lastName);
    EXPECT_EQ(p->firstName.Find(L'?'), -1) << U8(p->firstName);
    // A copy, because Find's pointer does not outlast the reloads that follow.
    patients.push_back(*p);
  }
  // The two letters outside both the code page and the table, as their own tokens.
  EXPECT_EQ(U8(patients[0].lastName), U8(L"Chinese*\u0160*U357*a*s*t*n*\u00e1*-*M*\u00fc*l*l*e*r*"));
  EXPECT_EQ(U8(patients[1].lastName), U8(L"Chinese*U321*u*k*a*s*z*-*\u00d1*\u00fa*\u00f1*e*z*"));
  // Every letter is in the code page, so the name is stored as typed, without prefix or stars.
  EXPECT_EQ(U8(patients[2].lastName), U8(L"M\u00fcller-\u00c5str\u00f6m"));
  EXPECT_EQ(U8(patients[3].lastName), "Chinese*C3514*");

  auto listed = Listed();
  SavePicture(main, "names-patient-list.png");
  for (size_t k = 0; k < patients.size(); ++k)
    EXPECT_EQ(listed[U8(GuidString(patients[k].id))], std::make_pair(U8(kNames[k].last), U8(kNames[k].first)));

  // One pair of exams a patient, hence one row a patient in each sheet below.
  for (const CPatient& p : patients) AddPair(p, 1);

  // The three workbooks carry the typed names' letters.
  SetColumnChoices('1');
  SelectAll();
  boxes.Clear();
  ui::Click(main->Button(319), CPoint(10, 10));
  ui::RunUntilIdle();
  const struct {
    const wchar_t* file;
    const char* sheet;
  } books[] = {{L"620PatientsWFExams.xlsx", "WF Exam Report"},
               {L"620PatientsCTExams.xlsx", "CT Exam Report"},
               {L"620PatientsWFCTExams.xlsx", "WF and CT Exams Report"}};
  for (const auto& b : books) {
    SCOPED_TRACE(b.sheet);
    const exceltest::WorkbookProbe probe =
        exceltest::ReadWithOpenpyxl(MapPath(CString(L"C:\\Halden\\Excel\\") + b.file));
    ASSERT_TRUE(probe.ok) << probe.output;
    // A multiset ignores the order of the rows but still counts them, so a patient missing or
    // listed twice fails.
    std::multiset<std::pair<std::string, std::string>> found;
    // Row 1 is passed over, and reading ends at the first empty row.
    for (int row = 2; !probe.Row(b.sheet, row).empty(); ++row) {
      std::string last, first;
      for (const auto& [ref, value] : probe.Row(b.sheet, row)) {
        EXPECT_EQ(value.find('?'), std::string::npos) << ref << " " << value;
        const CString decoded(Utf8ToWide(value));
        // Cells are recognised by their content, not their column. No last name here equals a
        // first name, so the two cannot be confused; a row without a match adds empty strings and
        // fails the comparison.
        for (const Name& n : kNames) {
          if (decoded == n.last) last = U8(decoded);
          if (decoded == n.first) first = U8(decoded);
        }
      }
      found.insert({last, first});
    }
    std::multiset<std::pair<std::string, std::string>> expected;
    for (const Name& n : kNames) expected.insert({U8(n.last), U8(n.first)});
    EXPECT_EQ(found, expected);
  }

  // Export Data: Patient.xml in the stored form, its folder, its screen file and Save Screen's
  // file with the letters themselves; Save Screen proposes the decoded dotted name.
  const std::string exportRoot = MapPath(L"C:\\Halden\\DataExport");
  for (size_t k = 0; k < patients.size(); ++k) {
    const Name& n = kNames[k];
    SCOPED_TRACE(U8(n.last));
    const CString dcm = FormatString(L"C:\\Halden\\Out\\screen%i.dcm", (int)k);
    ExportScreens(patients[k], dcm);
    EXPECT_EQ(U8(main->m_DicomRecord.PatientDottedName), U8(CString(n.first) + L"." + n.last));
    const std::string dicomName = U8(CString(n.last) + L"^" + n.first);
    EXPECT_EQ(DicomValue(MapPath(dcm), "0010,0010"), dicomName);

    // The patient's folder is named by the letters.
    const std::string guid = U8(GuidString(patients[k].id));
    std::string folder;
    for (const auto& f : std::filesystem::directory_iterator(exportRoot))
      if (f.path().filename().string().find(guid) != std::string::npos) folder = f.path().string();
    ASSERT_FALSE(folder.empty());
    CString folderName = CString(Utf8ToWide(std::filesystem::path(folder).filename().string()));
    EXPECT_EQ(folderName.Find(L'?'), -1);
    EXPECT_EQ(U8(folderName), U8(CString(n.last) + L" " + n.first + L" " + GuidString(patients[k].id)));

    const std::vector<std::string> xml = FilesNamed(folder, "Patient.xml");
    ASSERT_EQ(xml.size(), 1u);
    const std::string last = Tool({"xmllint", "--xpath", "string(/Patient/LastName)", xml[0]});
    const std::string first = Tool({"xmllint", "--xpath", "string(/Patient/FirstName)", xml[0]});
    EXPECT_EQ(last, U8(patients[k].lastName));
    EXPECT_EQ(U8(DecodeNonLatinName(CString(Utf8ToWide(last)))), U8(n.last));
    EXPECT_EQ(U8(DecodeNonLatinName(CString(Utf8ToWide(first)))), U8(n.first));
    const std::vector<std::string> screen = FilesNamed(folder, "ScreenDicom.dcm");
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(DicomValue(screen[0], "0010,0010"), dicomName);

    // The screen file imported again is this patient, merged without a question.
    boxes.Clear();
    {
      ui::UiScript script;
      script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
      script.AnswerFile({dcm});
      RunMainWndCommandHook(*main, 1004);
      ui::RunUntilIdle();
    }
    // The whole list is compared, so a question asked during the import would fail as an
    // additional box.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{CString(L" Patient '") + n.first + L" " + n.last +
                                               L"' has been merged to the current patient data."});
  }

  // Export Patients: one archive a patient, named by the decoded names.
  SelectAll();
  boxes.Clear();
  {
    ui::UiScript script;
    script.AnswerFolder(L"C:\\Halden\\Out");
    RunMainWndCommandHook(*main, 1005);
  }
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Successully exported 4 patients."});
  std::vector<CString> archives;
  for (const CPatient& p : patients) {
    // The archive's name starts with the first name, the export folder's above with the last name.
    const CString file = DecodeNonLatinName(p.firstName) + L" " + DecodeNonLatinName(p.lastName) + L" " +
                         GuidString(p.id) + L".zip";
    EXPECT_TRUE(FileExists(L"C:\\Halden\\Out\\" + file)) << U8(file);
    // Tool writes "failed" into its answer when unzip cannot read the archive, and that word is
    // what the next check looks for.
    const std::string listing = Tool({"unzip", "-Z1", MapPath(L"C:\\Halden\\Out\\" + file)});
    EXPECT_EQ(listing.find("failed"), std::string::npos) << listing;
    archives.push_back(L"C:\\Halden\\Out\\" + file);
  }

  // A fresh database: the archives bring every letter back.
  Stop();
  // The program is stopped before its database folder is removed. The archives lie in another
  // folder and survive.
  korvane::test::RemoveTree(MapPath(L"C:\\Halden\\Data\\MSJet"));
  Configure();
  StartProgram();
  theDatabase.LoadPatients();
  // An empty database here shows that the patients found later came from the archives.
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 0);
  boxes.Clear();
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile(archives);
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Successully imported 4 patients."});
  theDatabase.LoadPatients();
  listed = Listed();
  for (size_t k = 0; k < patients.size(); ++k) {
    const CPatient* back = FindPatient(patients[k].id);
    ASSERT_NE(back, nullptr);
    // The stored forms must match as well, not only the letters they decode to.
    EXPECT_EQ(U8(back->lastName), U8(patients[k].lastName));
    EXPECT_EQ(U8(back->firstName), U8(patients[k].firstName));
    EXPECT_EQ(listed[U8(GuidString(patients[k].id))], std::make_pair(U8(kNames[k].last), U8(kNames[k].first)));
  }
}

// Inherits the started program and the export helper, and adds one server shared by the whole
// suite. It is held in static members because the suite's set-up runs before any test object
// exists.
class WorklistNamesTest : public NamesTest {
protected:
  static void SetUpTestSuite()
  {
    s_server = new korvane::test::WorklistServer("KORVANE_U8N");
    s_server->KeepCharacterSet();
    // ISO_IR 192 is DICOM's term for UTF-8, which is what U8 produces for the name. The server is
    // started only if the entry was added.
    const bool ok = s_server->AddEntry("(0008,0005) CS [ISO_IR 192]\n" +
                                       korvane::test::WorklistDump({U8(L"\u010capek^Karel"), "C01", "19600202", "M",
                                                                    "KORVANE620", "20260310", "OPM"})) &&
                    s_server->Start();
    if (!ok) s_error = s_server->Error();
  }
  static void TearDownTestSuite()
  {
    delete s_server;
    s_server = nullptr;
  }
  static korvane::test::WorklistServer* s_server;
  static std::string s_error;
};
korvane::test::WorklistServer* WorklistNamesTest::s_server = nullptr;
std::string WorklistNamesTest::s_error;

TEST_F(WorklistNamesTest, AnAnswerInUtf8MakesAPatientNamedAsTheServerNamesHim)
{
  ASSERT_TRUE(s_error.empty()) << s_error;
  ui::UiScript script;
  ScriptWorklistQuery(script, *s_server);
  RunMainWndCommandHook(*main, 1004);
  ui::RunUntilIdle();
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Received 1 record(s).",
                                               L" Patient 'Karel \u010capek' has been merged to the current patient "
                                               L"database."}));
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 1);
  const CPatient p = theDatabase.m_patients[0];
  EXPECT_EQ(U8(p.lastName), "Chinese*U268*a*p*e*k*");
  EXPECT_EQ(U8(p.firstName), "Karel");
  const auto listed = Listed();
  EXPECT_EQ(listed.at(U8(GuidString(p.id))), std::make_pair(U8(L"\u010capek"), std::string("Karel")));

  // The received name goes out again and must read as the server sent it, not in its stored
  // tokens.
  ExportScreens(p, L"C:\\Halden\\Out\\capek.dcm");
  EXPECT_EQ(DicomValue(MapPath(L"C:\\Halden\\Out\\capek.dcm"), "0010,0010"), U8(L"\u010capek^Karel"));
}

}  // namespace
}  // namespace apptest
