// The database merge against folders written by the real type-0 module: what it merges, what it
// refuses, and that a failure anywhere leaves every folder as it was.
#include "database/DatabaseMergeDlg.h"

#include "foundation/GuidText.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "settings/Settings.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace korvane::ui;
using tables_test::DatabaseModuleTest;
using tables_test::NewGuid;
using Snapshot = std::map<std::string, std::string>;

// What one site folder was given, to compare with what a merge makes of it.
struct Site {
  CString folder;
  std::vector<CPatient> patients;
  std::vector<CExamHeader> exams;
  std::map<std::string, std::vector<BYTE>> examBytes;  // by exam GUID text
};

// The GUID text is the key of Site::examBytes and also the stem of an exam's file name, as in
// "Exams/" + Text(id) + ".exam".
std::string Text(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return WideToUtf8(text.str());
}

// Every file under a folder with its bytes.
Snapshot Take(const CString& folder)
{
  Snapshot files;
  const std::string root = MapPath(folder);
  // A missing folder gives an empty snapshot, so two snapshots of a folder that was never written
  // compare equal. A test that relies on the comparison has to know that its folder exists.
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Only regular files are recorded, so an empty directory left behind does not show in a
    // comparison. HasWorkingFolderLeft looks for such leftovers by name.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The key is the path below the root as the host file system writes it, with forward slashes,
    // for example "qor.mdb" or "Exams/<guid>.exam".
    files[std::filesystem::relative(entry.path(), root).string()] = bytes.str();
  }
  return files;
}

// Runs one statement through the sqlite3 command-line tool, outside the module. Error output is
// joined to the normal output, so a statement that returns no rows has succeeded exactly when the
// result is "". The statement stands between double quotes in the shell command: its text may hold
// single quotes, but no double quotes, dollar signs or backticks.
std::string Sqlite(const CString& file, const std::string& sql)
{
  const std::string command = "sqlite3 '" + MapPath(file) + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// An error message also converts to 0, so the helper is only conclusive for an expected count
// above zero.
int CountRows(const CString& file, const char* table) { return std::atoi(Sqlite(file, std::string("SELECT COUNT(*) FROM ") + table).c_str()); }

class DatabaseMergeTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    Install("qormsjet62", "qormsjet62");
    // The setting is global to the test program, so the value found here is put back in TearDown.
    m_savedReadOnly = g_Settings.databaseReadOnly;
    g_Settings.databaseReadOnly = 0;
    // The program's own database, which every merge closes and opens again.
    SetDatabaseType(0);
    SetDatabaseFolder(L"C:\\Data\\Main");
  }
  void TearDown() override
  {
    // Cleared here as well as in the test that sets it, because a failed ASSERT leaves the test
    // body early and the refusing check would otherwise stay in force for the following tests.
    SetFolderCopyCheck(nullptr);
    g_Settings.databaseReadOnly = m_savedReadOnly;
    DatabaseModuleTest::TearDown();
  }

  // A site written through the module itself: a group, a clinic, a physician, an operator, and per
  // patient one eye and one exam with its data and calibration.
  static Site Build(const CString& folder, const std::vector<CPatient>& patients, int seed)
  {
    // Writes through a CDatabase of its own and closes it before returning, because the module
    // holds one connection at a time. A caller opens theDatabase only after its sites are built.
    // The seed goes into names, eye values, exam bytes and calibrations, so that data from two
    // sites can be told apart.
    Site site;
    site.folder = folder;
    CDatabase db;
    db.OpenJetFolder(folder);
    EXPECT_TRUE(db.IsModuleLoaded());
    CGroup group;
    group.name = L"Group " + CString(std::to_wstring(seed).c_str());
    CClinic clinic;
    clinic.name = L"Clinic " + CString(std::to_wstring(seed).c_str());
    CPhysician physician;
    physician.lastName = L"Physician";
    COperator op;
    op.lastName = L"Operator";
    EXPECT_EQ(db.SaveGroup(group), 1);
    EXPECT_EQ(db.SaveClinic(clinic), 1);
    EXPECT_EQ(db.SavePhysician(physician), 1);
    EXPECT_EQ(db.SaveOperator(op), 1);
    // Each patient is taken by value, because the group is filled in here. Site::patients
    // therefore holds the records as they were stored, not as the caller passed them.
    for (CPatient p : patients) {
      p.groupId = group.id;
      EXPECT_EQ(db.SavePatient(p), 1);
      CEye eye;
      eye.patientId = p.id;
      // Seed 1 gives -1.25 and seed 2 gives -2.5, so the shared patient has a different eye record
      // in each site.
      eye.manifestSphere = -1.25 * seed;
      EXPECT_EQ(db.SaveEye(eye), 1);
      CExamHeader h;
      tables_test::FillHeader(h, 1);
      h.patientId = p.id;
      h.clinicId = clinic.id;
      h.physicianId = physician.id;
      h.operatorId = op.id;
      h.calibrationId = NewGuid();
      h.note = L"exam of site " + CString(std::to_wstring(seed).c_str());
      EXPECT_EQ(db.SaveExamHeader(h), 1);
      // Length and content both depend on the exam's position and the seed. In site 1 the first
      // exam has 3000 bytes starting with 31, the second 3017 bytes starting with 32; in site 2
      // the first bytes are 62 and 63. An exam stored under the wrong GUID is noticed even between
      // the two sites.
      std::vector<BYTE> bytes(3000 + 17 * (int)site.exams.size());
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (BYTE)(i * 7 + seed * 31 + site.exams.size());
      EXPECT_EQ(db.m_SaveExam(&h.examId, bytes.data(), (int)bytes.size()), 1);
      const BYTE calibration[64] = {(BYTE)seed, 1, 2, 3};
      EXPECT_EQ(db.m_SaveCalibration(&h.calibrationId, calibration, (int)sizeof calibration), 1);
      site.patients.push_back(p);
      site.exams.push_back(h);
      site.examBytes[Text(h.examId)] = bytes;
    }
    // Releases the module's connection, so that the next site or theDatabase can be opened.
    db.Close();
    return site;
  }

  // The default argument is evaluated at each call, so a patient gets a fresh GUID unless the
  // caller passes one to share.
  static CPatient Patient(const wchar_t* lastName, GUID id = NewGuid())
  {
    CPatient p;
    p.id = id;
    p.lastName = lastName;
    p.firstName = L"Ann";
    p.birthYear = 1970;
    return p;
  }

  // Two sites that share one patient under the same GUID.
  void BuildTwoSites()
  {
    // The shared patient is at index 0 of both sites and the site's own patient at index 1. Build
    // stores one exam per patient in the same order, so exams[1] belongs to the patient that only
    // this site has.
    const GUID shared = NewGuid();
    m_a = Build(L"C:\\Data\\SiteA", {Patient(L"Shared from A", shared), Patient(L"Only A")}, 1);
    m_b = Build(L"C:\\Data\\SiteB", {Patient(L"Shared from B", shared), Patient(L"Only B")}, 2);
  }

  // Fills the merge dialog's rows, presses Merge and keeps (or replaces) the proposed destination.
  // With render set, both dialogs are rendered to PNG files in a temporary folder, to look at.
  int RunMerge(const std::vector<CString>& rows, const CString& destination = CString(), bool render = false)
  {
    const std::string folder = render ? korvane::test::MakeTempFolder("korvane-merge-dialogs-") : std::string();
    auto shot = [&](CDialog& dlg, const char* name) {
      if (!render) return;
      const std::string path = folder + "/" + name;
      EXPECT_TRUE(test::RenderToPng(&dlg, CString(AnsiToWide(path).c_str())));
      std::printf("rendered %s\n", path.c_str());
    };
    // The answers are used in the order in which they are queued: the first handler serves the
    // merge dialog, the second the destination dialog. Both must be queued before DoModal, which
    // does not return until the dialog has been closed.
    test::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      for (size_t i = 0; i < rows.size(); ++i) test::SetText(&dlg, CDatabaseMergeDlg::kEditIds[i], rows[i]);
      shot(dlg, "database-merge.png");
      test::PressButton(&dlg, IDOK);
      // A refused or failed merge leaves the dialog open. Cancelling it lets DoModal return, so
      // RunMerge reports IDCANCEL for a failure and IDOK for a finished merge.
      if (dlg.IsWindowVisible()) test::PressButton(&dlg, IDCANCEL);
    });
    script.AnswerDialog([&](CDialog& dlg) {
      EXPECT_EQ(dlg.GetWindowText(), CString(L"Destination Database"));
      // An empty destination means that the path proposed by the dialog is kept.
      if (!destination.IsEmpty()) test::SetText(&dlg, 7069, destination);
      shot(dlg, "destination-database.png");
      test::PressButton(&dlg, IDOK);
    });
    CDatabaseMergeDlg dlg(nullptr, rows.empty() ? CString() : rows[0]);
    return (int)dlg.DoModal();
  }

  // Looks for a name containing "-merge-" directly under C:\Data. This also finds an empty working
  // folder, which Take would not show.
  static bool HasWorkingFolderLeft()
  {
    for (const CString& name : ListFolder(L"C:\\Data", L"*", true))
      if (name.Find(L"-merge-") >= 0) return true;
    return false;
  }

  Site m_a, m_b;
  int32_t m_savedReadOnly = 0;
};

TEST_F(DatabaseMergeTest, ValidationRefusesBeforeAnythingIsTouched)
{
  BuildTwoSites();
  // These two copies provide the refused inputs: a second database file in site A's folder, and a
  // file with the reserved name in site B's. They are made before the snapshot, so they belong to
  // the expected state.
  ASSERT_TRUE(CopyFile(L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteA\\second.mdb", FALSE));
  ASSERT_TRUE(CopyFile(L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor_be.mdb", FALSE));
  const Snapshot before = Take(L"C:\\Data");
  struct Case {
    std::vector<CString> rows;
    int refusedRow;  // emptied and focused; -1 none
    std::string message;
  };
  const Case cases[] = {
      {{L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb", L"C:\\Data\\SiteA\\second.mdb"}, 2,
       "The merged database file (*.mdb) can not be under same database folder, please create a new folder for "
       "it.(Except qor_be.mdb)"},
      {{L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor_be.mdb"}, 1,
       "The 'qor_be.mdb' file can not be merged, sorry for that."},
      {{L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\Nowhere\\qor.mdb"}, -1, "Please select at least two databases."},
  };
  // Each case types its rows, presses OK and expects the dialog to stay open with one message. In
  // the last case the file does not exist, which leaves one usable database out of the two that
  // are needed.
  for (const Case& c : cases) {
    test::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      for (size_t i = 0; i < c.rows.size(); ++i) test::SetText(&dlg, CDatabaseMergeDlg::kEditIds[i], c.rows[i]);
      test::PressButton(&dlg, IDOK);
      EXPECT_TRUE(dlg.IsWindowVisible()) << c.message;
      if (c.refusedRow >= 0) {
        EXPECT_TRUE(test::GetText(&dlg, CDatabaseMergeDlg::kEditIds[c.refusedRow]).IsEmpty()) << c.message;
        // Only the offending row is emptied; the first row keeps its text, so the user can go on
        // from there.
        EXPECT_FALSE(test::GetText(&dlg, CDatabaseMergeDlg::kEditIds[0]).IsEmpty());
      }
      test::PressButton(&dlg, IDCANCEL);
    });
    CDatabaseMergeDlg dlg(nullptr, c.rows[0]);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // One dialog seen means that the refusal came before the destination dialog was shown.
    EXPECT_EQ(script.DialogsSeen(), 1) << "no destination asked: " << c.message;
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
  }
  // Compared once after all the cases, over the whole data root, so a stray file beside the site
  // folders would show too.
  EXPECT_EQ(Take(L"C:\\Data"), before);
}

TEST_F(DatabaseMergeTest, MergesBothSourcesIntoTheProposedDestination)
{
  BuildTwoSites();
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\SiteA");
  // The program's database is site A itself, the file that the merge then replaces. The merge
  // therefore has to release an open database and open it again afterwards.
  theDatabase.Open(0);
  // Only site B is captured, because site A is the destination here and is expected to change.
  const Snapshot siteB = Take(L"C:\\Data\\SiteB");

  EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb"}, CString(), true), IDOK);
  // No answer is queued for the replace question, and the box's default lets the merge go on.
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "The merged database will replace the current database 'C:\\Data\\SiteA\\qor.mdb'. Do you "
                         "want to replace it ?",
                         "The selected databases have been merged to 'C:\\Data\\SiteA\\qor.mdb' sucessfully."}));
  EXPECT_EQ(Take(L"C:\\Data\\SiteB"), siteB) << "a source is only read";
  EXPECT_FALSE(HasWorkingFolderLeft());

  // theDatabase is open again, on the merged data.
  ASSERT_TRUE(theDatabase.IsModuleLoaded());
  theDatabase.LoadPatients();
  // Two patients from each site, less the shared one that counts once: 2 + 2 - 1 = 3.
  EXPECT_EQ(theDatabase.m_patients.GetCount(), 3);
  // Closed before the second CDatabase opens the same folder, since the module has one connection.
  theDatabase.Close();

  CDatabase merged;
  merged.OpenJetFolder(L"C:\\Data\\SiteA");
  merged.LoadPatients();
  ASSERT_EQ(merged.m_patients.GetCount(), 3);
  std::map<std::string, CString> names;
  for (int i = 0; i < merged.m_patients.GetCount(); ++i)
    names[Text(merged.m_patients[i].id)] = merged.m_patients[i].lastName;
  // For a patient present in both sources, the record of the first row wins.
  EXPECT_EQ(names[Text(m_a.patients[0].id)], CString(L"Shared from A"));
  EXPECT_EQ(names[Text(m_a.patients[1].id)], CString(L"Only A"));
  EXPECT_EQ(names[Text(m_b.patients[1].id)], CString(L"Only B"));
  merged.LoadClinics();
  merged.LoadGroups();
  // Build gives each site a clinic and a group of its own, so both kinds add up to 1 + 1.
  EXPECT_EQ(merged.m_clinics.GetCount(), 2);
  EXPECT_EQ(merged.m_groups.GetCount(), 2);
  int exams = 0;
  // Reads every exam of both sites back from the merged folder and compares it with the bytes that
  // Build saved. The size is asserted first, because the buffer for loading is made from it.
  for (const Site* site : {&m_a, &m_b})
    for (const CExamHeader& h : site->exams) {
      const std::vector<BYTE>& saved = site->examBytes.at(Text(h.examId));
      const int size = merged.m_GetExamSize(&h.examId);
      ASSERT_EQ(size, (int)saved.size());
      std::vector<BYTE> loaded((size_t)size);
      ASSERT_EQ(merged.m_LoadExam(&h.examId, loaded.data(), size), 1);
      EXPECT_EQ(loaded, saved);
      EXPECT_GT(merged.m_GetCalibrationSize(&h.calibrationId), 0);
      ++exams;
    }
  // Two sites with two exams each; this shows that the loops above did compare something.
  EXPECT_EQ(exams, 4);
  merged.LoadExamHeaders(m_a.patients[0].id);
  // The id is the same in both sites, and Build stored one exam for it in each.
  EXPECT_EQ(merged.m_examHeaders.GetCount(), 2) << "the shared patient keeps the exams of both sources";
  merged.Close();

  // An outside reader sees the same rows.
  EXPECT_EQ(CountRows(L"C:\\Data\\SiteA\\qor.mdb", "Patients"), 3);
  EXPECT_EQ(CountRows(L"C:\\Data\\SiteA\\qor.mdb", "ExamHeaders"), 4);
  // Eye records are not reduced with the patients: the shared patient keeps one from each source,
  // so there are 4 eyes for 3 patients.
  EXPECT_EQ(CountRows(L"C:\\Data\\SiteA\\qor.mdb", "Eyes"), 4);
}

// A save refused by the store (a trigger in the destination's file) or a folder copy that fails.
bool RefuseSiteBExams(const CString& from, const CString&) { return from.Find(L"SiteB\\Exams") < 0; }

TEST_F(DatabaseMergeTest, AFailureLeavesEveryFolderAsItWas)
{
  for (int failure = 0; failure < 2; ++failure) {
    SCOPED_TRACE(failure == 0 ? "save" : "folder copy");
    // Both sites are rebuilt for each round, so the trigger of the first round is gone in the
    // second and the only failure left is the folder copy.
    RemoveFolderTree(L"C:\\Data\\SiteA");
    RemoveFolderTree(L"C:\\Data\\SiteB");
    BuildTwoSites();
    theDatabase.Open(0);
    if (failure == 0) {
      // The trigger lets the other tables be written and stops the merge at the exam headers, when
      // part of the work is already done. It is created before the snapshot, so it is part of the
      // bytes that have to survive.
      ASSERT_EQ(Sqlite(L"C:\\Data\\SiteA\\qor.mdb",
                       "CREATE TRIGGER refuse BEFORE INSERT ON ExamHeaders BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
                "");
    } else {
      // The check refuses only paths that contain SiteB\Exams, so other folder copies still go
      // through before this one fails.
      SetFolderCopyCheck(&RefuseSiteBExams);
    }
    const Snapshot a = Take(L"C:\\Data\\SiteA"), b = Take(L"C:\\Data\\SiteB");
    // Without this, two empty snapshots would compare equal and the checks below would prove
    // nothing.
    ASSERT_FALSE(a.empty());

    EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb"}), IDCANCEL);
    std::vector<std::string> texts = Texts();
    // The first box is the question about replacing the destination, the second the reason for the
    // failure.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], failure == 0 ? "Failed to save the merged exams."
                                     : "Failed to copy the folder 'C:\\Data\\SiteB\\Exams' to the merged database.");
    EXPECT_EQ(Take(L"C:\\Data\\SiteA"), a);
    EXPECT_EQ(Take(L"C:\\Data\\SiteB"), b);
    EXPECT_FALSE(HasWorkingFolderLeft());
    EXPECT_TRUE(theDatabase.IsModuleLoaded()) << "open again after the failure";
    // The next round removes and rebuilds the folders through a connection of its own.
    theDatabase.Close();
    SetFolderCopyCheck(nullptr);
  }
}

TEST_F(DatabaseMergeTest, OtherFileNamesLeaveTheQorMdbBesideThemAlone)
{
  BuildTwoSites();
  // The destination folder holds its own "qor.mdb" and a copy of it under another name, sharing
  // "Exams" and "Cals"; the second source is "a.mdb" beside site B's own "qor.mdb".
  const Site dest = Build(L"C:\\Data\\Dest", {Patient(L"Kept in qor.mdb")}, 3);
  ASSERT_TRUE(CopyFile(L"C:\\Data\\Dest\\qor.mdb", L"C:\\Data\\Dest\\other.mdb", FALSE));
  const Site c = Build(L"C:\\Data\\SiteC", {Patient(L"From a.mdb"), Patient(L"Also from a.mdb")}, 4);
  // Only the database file of site C is placed in site B's folder; the exam files it refers to
  // stay in SiteC.
  ASSERT_TRUE(CopyFile(L"C:\\Data\\SiteC\\qor.mdb", L"C:\\Data\\SiteB\\a.mdb", FALSE));
  const Snapshot siteA = Take(L"C:\\Data\\SiteA"), siteB = Take(L"C:\\Data\\SiteB");
  // Only qor.mdb is compared in the destination folder, because other.mdb and the exam folders may
  // change.
  const std::string destQor = Take(L"C:\\Data\\Dest").at("qor.mdb");

  EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\a.mdb"}, L"C:\\Data\\Dest\\other.mdb"), IDOK);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "The selected databases have been merged to 'C:\\Data\\Dest\\other.mdb' sucessfully.");
  EXPECT_EQ(texts[2], "For using merged database correctly, please change the data name 'other.mdb'to 'qor.mdb'");

  EXPECT_EQ(Take(L"C:\\Data\\SiteA"), siteA);
  EXPECT_EQ(Take(L"C:\\Data\\SiteB"), siteB) << "neither a.mdb nor the qor.mdb beside it changes";
  const Snapshot after = Take(L"C:\\Data\\Dest");
  EXPECT_EQ(after.at("qor.mdb"), destQor);
  // Two patients from site A and two from a.mdb, with no GUID in common. Site B's own qor.mdb,
  // whose shared patient would have matched, is not read.
  EXPECT_EQ(CountRows(L"C:\\Data\\Dest\\other.mdb", "Patients"), 4);
  EXPECT_EQ(CountRows(L"C:\\Data\\Dest\\other.mdb", "ExamHeaders"), 4);
  // The earlier content of other.mdb is replaced, not merged in as a third source.
  EXPECT_EQ(Sqlite(L"C:\\Data\\Dest\\other.mdb", "SELECT COUNT(*) FROM Patients WHERE LastName = 'Kept in qor.mdb'"), "0");
  // The exam that the untouched qor.mdb still lists keeps its data.
  theDatabase.Close();  // the module has one connection at a time
  CDatabase kept;
  kept.OpenJetFolder(L"C:\\Data\\Dest");
  const GUID examId = dest.exams[0].examId;
  // qor.mdb and other.mdb use the same Exams folder, so the merge may add files there but must not
  // drop those that only qor.mdb refers to.
  EXPECT_EQ(kept.m_GetExamSize(&examId), (int)dest.examBytes.at(Text(examId)).size());
  kept.Close();
  EXPECT_TRUE(Texts().empty());
  EXPECT_FALSE(HasWorkingFolderLeft());
}

TEST_F(DatabaseMergeTest, ASourceWithoutItsExamFoldersIsMergedOnlyWhenTheUserAgrees)
{
  BuildTwoSites();
  // Removing Cals alone is enough to bring up the question, although Exams is still there.
  ASSERT_TRUE(RemoveFolderTree(L"C:\\Data\\SiteB\\Cals"));
  const Snapshot a = Take(L"C:\\Data\\SiteA"), b = Take(L"C:\\Data\\SiteB");
  const std::string question =
      "There are not corresponding exam folder and data under Database folder 'C:\\Data\\SiteB', do you still want "
      "to merge it ? ";

  // The answers are used in the order of the boxes, so the replace question must be answered
  // before the one about the missing folders.
  m_boxes.Answer(IDYES);  // replace
  m_boxes.Answer(IDNO);   // merge without the folders
  EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb"}), IDCANCEL);
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], question);
  EXPECT_EQ(Take(L"C:\\Data\\SiteA"), a);

  // The same merge with no queued answers: the default of both questions is to go on.
  EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb"}), IDOK);
  texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], question);
  EXPECT_EQ(Take(L"C:\\Data\\SiteB"), b);
  EXPECT_EQ(CountRows(L"C:\\Data\\SiteA\\qor.mdb", "Patients"), 3);
  // Site B's records came, its exam files did not.
  const GUID onlyB = m_b.exams[1].examId;
  // Agreeing leaves out site B's Exams folder too, though only Cals was removed.
  EXPECT_FALSE(FileExists(L"C:\\Data\\SiteA\\Exams\\" + CString(AnsiToWide(Text(onlyB)).c_str()) + L".exam"));
  EXPECT_EQ(Take(L"C:\\Data\\SiteA").count("Exams/" + Text(m_a.exams[1].examId) + ".exam"), 1u);
}

TEST_F(DatabaseMergeTest, TheThousandAndFirstClinicStopsTheMerge)
{
  BuildTwoSites();
  // 599 + 1 clinics in site A, 400 + 1 in site B: 1,001 distinct ones.
  auto addClinics = [](const CString& file, int count, int site) {
    // Generates rows 1 to count in one statement. The row number fills the first part of the GUID
    // and the site the last, so row 1 is {00000001-0000-0000-0000-000000000001} in site A and ends
    // in 2 in site B. No bulk clinic of one site matches one of the other.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
        ") INSERT INTO Clinics (ClinicID, Name) SELECT printf('{%08x-0000-0000-0000-%012x}', i, " +
        std::to_string(site) + "), 'Bulk ' || i FROM n;";
    return Sqlite(file, sql);
  };
  ASSERT_EQ(addClinics(L"C:\\Data\\SiteA\\qor.mdb", 599, 1), "");
  ASSERT_EQ(addClinics(L"C:\\Data\\SiteB\\qor.mdb", 400, 2), "");
  const Snapshot a = Take(L"C:\\Data\\SiteA"), b = Take(L"C:\\Data\\SiteB");

  EXPECT_EQ(RunMerge({L"C:\\Data\\SiteA\\qor.mdb", L"C:\\Data\\SiteB\\qor.mdb"}), IDCANCEL);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Neither site exceeds the limit by itself, with 600 and 401 clinics; only the merged list does.
  EXPECT_EQ(texts[1], "Soory, the clinics number can not be greater than 1000.");
  EXPECT_EQ(Take(L"C:\\Data\\SiteA"), a);
  EXPECT_EQ(Take(L"C:\\Data\\SiteB"), b);
  EXPECT_FALSE(HasWorkingFolderLeft());
}

TEST(DatabaseMergeHelpersTest, SplitPathAndCopyFileBinary)
{
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* file;
  };
  // The split is at the last separator, forward or backward slash, that is not the final
  // character. A trailing backslash therefore stays with the last name, and a path without a
  // separator is all file name.
  const Case cases[] = {
      {L"C:\\Data\\qor.mdb", L"C:\\Data", L"qor.mdb"},
      {L"C:\\Data\\Clinic\\", L"C:\\Data", L"Clinic\\"},
      {L"qor.mdb", L"", L"qor.mdb"},
      {L"/tmp/site/a.mdb", L"/tmp/site", L"a.mdb"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    CString folder, file;
    SplitPath(c.path, folder, file);
    EXPECT_EQ(folder, CString(c.folder)) << WideToUtf8(c.path);
    EXPECT_EQ(file, CString(c.file)) << WideToUtf8(c.path);
  }

  // Blocks of any length, an emptied target, and files that cannot be opened.
  std::vector<BYTE> bytes(256 * 3 + 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (BYTE)(i * 13);
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Copy"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Copy\\source.bin", bytes));
  // The old target is longer than the source. A copy that only overwrote it would leave 5000 - 773
  // = 4227 old bytes at the end.
  ASSERT_TRUE(WriteWholeFile(L"C:\\Copy\\target.bin", std::vector<BYTE>(5000, 1)));
  EXPECT_EQ(CopyFileBinary(L"C:\\Copy\\source.bin", L"C:\\Copy\\target.bin"), 1);
  std::vector<BYTE> copied;
  ASSERT_TRUE(ReadWholeFile(L"C:\\Copy\\target.bin", copied));
  EXPECT_EQ(copied, bytes);
  EXPECT_EQ(CopyFileBinary(L"C:\\Copy\\none.bin", L"C:\\Copy\\x.bin"), 0);
  // A source that cannot be opened must not leave an empty target behind.
  EXPECT_FALSE(FileExists(L"C:\\Copy\\x.bin"));
  EXPECT_EQ(CopyFileBinary(L"C:\\Copy\\source.bin", L"C:\\Copy\\missing\\x.bin"), 0);
}

}  // namespace
