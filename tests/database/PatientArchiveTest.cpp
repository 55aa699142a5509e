/*
 * Exports a patient to a ZIP archive, imports archives again and checks what the database and the
 * side files hold afterwards. The first fixture fills a Jet database, exports from it and imports
 * into a second, empty one. The second fixture puts logging fakes into the database object's
 * function pointers and feeds the import archives built member by member, so the log shows whether
 * anything was stored. Throughout, an import is expected to check the whole archive before its
 * first save: one bad member means no saves at all. If the module itself refuses a save, a patient
 * who was new is deleted again.
 */
#include "database/ExamRecord.h"
#include "database/PatientArchive.h"
#include "database/RecordConversion.h"
#include "exam/RecordFiles.h"
#include "foundation/GuidText.h"
#include "tests/database/ArchiveMembers.h"
#include "tests/database/DatabaseTestSupport.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

using namespace tables_test;

// In lower case because member names are compared with it as text, and GuidToString must give the
// same form.
const char kPatientGuid[] = "{01234567-89ab-cdef-0123-456789abcdef}";

// For well-formed text only: the result of StringToGuid is not looked at, so a mistyped literal
// would not be reported here.
GUID Guid(const char* text)
{
  GUID g{};
  StringToGuid(text, g);
  return g;
}

// Gives the text form used in member names and in the import log, braces included.
std::string Text(const GUID& id)
{
  CString s;
  GuidToString(id, s);
  return s.ToAnsi().str();
}

// The member names `unzip -l` lists, in archive order.
std::vector<std::string> ListMembers(const std::string& localPath)
{
  std::vector<std::string> names;
  // The quotes keep the shell from splitting the path, as archive names hold spaces and braces. If
  // unzip cannot run or cannot read the file, the list stays empty and the caller's count check
  // fails.
  FILE* pipe = popen(("unzip -Z1 '" + localPath + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    // Cuts the line at its first line end, or leaves it alone if it has none.
    line[std::strcspn(line, "\r\n")] = 0;
    names.push_back(line);
  }
  pclose(pipe);
  return names;
}

// Gives the part after the last dot: "{...}.exam" gives "exam". Without a dot rfind returns npos,
// and npos + 1 wraps to 0, so the whole name comes back.
std::string Kind(const std::string& name) { return name.substr(name.rfind('.') + 1); }

// Keeps the patient, the exams and the side record as members, so that a test can compare them
// with what it finds after the source database has been closed.
class PatientArchiveTest : public DatabaseModuleTest {
protected:
  // A patient with a group, two eyes and two exams in one clinic with one calibration; the
  // wavefront exam has a side record.
  void FillDatabase()
  {
    CGroup group;
    group.name = L"Study";
    ASSERT_NE(theDatabase.SaveGroup(group), 0);
    // No patient belongs to this group; it is there to show that an export leaves it out.
    CGroup otherGroup;
    otherGroup.name = L"Other";
    ASSERT_NE(theDatabase.SaveGroup(otherGroup), 0);
    m_patient.id = Guid(kPatientGuid);
    // The group's id is read after SaveGroup, so the order matters; the ids of clinic, physician
    // and operator are used in the same way further down.
    m_patient.groupId = group.id;
    m_patient.firstName = L"Ann";
    m_patient.lastName = L"Lee";
    m_patient.note = L"exported";
    ASSERT_NE(theDatabase.SavePatient(m_patient), 0);
    for (int i = 1; i <= 2; ++i) {
      CEye eye;
      eye.patientId = m_patient.id;
      eye.eye = i;
      eye.k1 = 42.0 + i;
      ASSERT_NE(theDatabase.SaveEye(eye), 0);
    }
    CClinic clinic;
    clinic.name = L"North";
    ASSERT_NE(theDatabase.SaveClinic(clinic), 0);
    CPhysician physician;
    physician.lastName = L"Doe";
    ASSERT_NE(theDatabase.SavePhysician(physician), 0);
    COperator op;
    op.lastName = L"Roe";
    ASSERT_NE(theDatabase.SaveOperator(op), 0);

    MakeWFExam(m_wf, 64, 0);
    MakeCTExam(m_ct, false);
    // Both exams share one calibration, so the archive must hold a single "cal" member for the
    // two.
    m_ct.m_calibration = m_wf.m_calibration;
    for (CExam* exam : {static_cast<CExam*>(&m_wf), static_cast<CExam*>(&m_ct)}) {
      CExamHeader& h = exam->m_header;
      h.patientId = m_patient.id;
      h.clinicId = clinic.id;
      h.physicianId = physician.id;
      h.operatorId = op.id;
      // The header must name the calibration the exam carries, or the exam could not be loaded
      // with it later.
      h.calibrationId = m_wf.m_calibration.id;
      ASSERT_EQ(theDatabase.SaveExam(*exam), 1);
    }
    m_side = CExamSideRecord{};
    m_side.zernike[4] = 1.25;
    SaveExamSideFile(m_side, GetExamSideFilePath(m_wf.m_header.examId));
    // A topography exam never carries a side record, even with a file of its name.
    SaveExamSideFile(m_side, GetExamSideFilePath(m_ct.m_header.examId));
  }

  CPatient m_patient;
  CWFExam m_wf;
  CCTExam m_ct;
  CExamSideRecord m_side{};
};

// Names are joined by spaces and followed by the GUID in braces. Slash, backslash, comma, colon
// and the wildcard, quote, angle and pipe characters each become one underscore: the seven
// characters after "z" give seven underscores. The spaces between the parts stay.
TEST_F(PatientArchiveTest, ArchiveNameIsDecodedNamesAndGuidWithUnsafeCharactersReplaced)
{
  PatientRecord r{};
  r.id = Guid(kPatientGuid);
  std::strcpy(r.firstName, "Ann");
  std::strcpy(r.lastName, "Lee");
  EXPECT_EQ(GetPatientArchiveName(r).ToUtf8(), std::string("Ann Lee ") + kPatientGuid + ".zip");
  std::strcpy(r.firstName, "A/B");
  std::strcpy(r.lastName, "x,y:z*?\"<>|\\");
  EXPECT_EQ(GetPatientArchiveName(r).ToUtf8(), std::string("A_B x_y_z_______ ") + kPatientGuid + ".zip");
}

// Accepts either letter case but wants braces, hexadecimal digits and dashes in their places, with
// nothing after the closing brace. Member names are held to the same form, which keeps path parts
// such as "../" out of them.
TEST_F(PatientArchiveTest, GuidTextMustBeWellFormed)
{
  EXPECT_TRUE(IsGuidText(kPatientGuid));
  EXPECT_TRUE(IsGuidText("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  for (const char* bad : {"", "..", "../x", "{01234567-89ab-cdef-0123-456789abcdeg}", "01234567-89ab-cdef-0123-456789abcdef",
                          "{01234567-89ab-cdef-0123-456789abcdef}x", "{01234567+89ab-cdef-0123-456789abcdef}",
                          "{../../../../x/89ab-cdef-0123-456789ab}"})
    EXPECT_FALSE(IsGuidText(bad)) << bad;
}

// Moves a patient from one database to another through an archive. The member list is read with an
// outside tool, so the archive is also shown to be an ordinary ZIP file.
TEST_F(PatientArchiveTest, ExportWritesEveryMemberOnceAndImportRestoresThePatient)
{
  OpenJet(L"C:\\Data\\Source");
  FillDatabase();
  ASSERT_EQ(theDatabase.ExportPatientArchive(m_patient.id, L"C:\\Export"), 1);
  const CString archive = CString(L"C:\\Export\\Ann Lee ") + CString(kPatientGuid) + L".zip";
  ASSERT_TRUE(FileExists(archive));

  const std::vector<std::string> members = ListMembers(MapPath(archive));
  std::vector<std::string> kinds;
  for (const std::string& m : members) {
    // Everything before the last dot must be a GUID, whatever the kind.
    EXPECT_TRUE(IsGuidText(m.substr(0, m.rfind('.')))) << m;
    kinds.push_back(Kind(m));
  }
  // Patient, group and eyes first; then per exam what it names for the first time.
  ASSERT_EQ(kinds.size(), 11u);
  // One patient, one group, two eyes, then clinic, physician and operator make seven members in a
  // fixed order. One calibration, two exams and one side record follow, which gives the eleven
  // counted above.
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 7),
            (std::vector<std::string>{"patient", "group", "eye", "eye", "clinic", "physician", "operator"}));
  // The remaining four are compared without regard to order, so the test does not depend on which
  // exam is exported first.
  EXPECT_EQ(std::multiset<std::string>(kinds.begin() + 7, kinds.end()),
            (std::multiset<std::string>{"cal", "exam", "exam", "ave"}));
  EXPECT_EQ(members[0], std::string(kPatientGuid) + ".patient");
  EXPECT_TRUE(std::count(members.begin(), members.end(), Text(m_wf.m_header.examId) + ".ave") == 1);

  // Into an empty database elsewhere, with the side file gone.
  theDatabase.Close();
  // The side file's path depends on the exam and not on the open database. If the file stayed, the
  // load at the end would succeed even if the import had restored nothing.
  DeleteFile(GetExamSideFilePath(m_wf.m_header.examId));
  OpenJet(L"C:\\Data\\Target");
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 0);
  ASSERT_EQ(theDatabase.ImportPatientArchive(archive), 1);

  // The tables are loaded again after the import, so the checks see what the database holds.
  theDatabase.LoadPatients();
  ASSERT_EQ(theDatabase.m_patients.GetCount(), 1);
  EXPECT_EQ(theDatabase.m_patients[0].id, m_patient.id);
  EXPECT_EQ(theDatabase.m_patients[0].note, CString(L"exported"));
  theDatabase.LoadGroups();
  ASSERT_EQ(theDatabase.m_groups.GetCount(), 1) << "only the patient's group travels";
  EXPECT_EQ(theDatabase.m_groups[0].id, m_patient.groupId);
  theDatabase.LoadEyes(m_patient.id);
  EXPECT_EQ(theDatabase.m_eyes.GetCount(), 2);
  theDatabase.LoadClinics();
  theDatabase.LoadPhysicians();
  theDatabase.LoadOperators();
  EXPECT_EQ(theDatabase.m_clinics.GetCount(), 1);
  EXPECT_EQ(theDatabase.m_physicians.GetCount(), 1);
  EXPECT_EQ(theDatabase.m_operators.GetCount(), 1);
  theDatabase.LoadExamHeaders(m_patient.id);
  EXPECT_EQ(theDatabase.m_examCount, 2);
  CWFExam wf;
  // The load needs the calibration as well as the record, so a result of 1 covers both.
  ASSERT_EQ(theDatabase.LoadWFExam(m_wf.m_header.examId, wf), 1) << "exam and calibration both restored";
  EXPECT_EQ(wf.m_points.GetCount(), 64);
  CCTExam ct;
  EXPECT_EQ(theDatabase.LoadCTExam(m_ct.m_header.examId, ct), 1);
  CExamSideRecord side{};
  ASSERT_EQ(LoadExamSideFile(side, GetExamSideFilePath(m_wf.m_header.examId)), 1);
  EXPECT_EQ(side.zernike[4], 1.25);
}

// An unknown patient and an unwritable folder give 0 without a message; only the old database type
// shows one.
TEST_F(PatientArchiveTest, ExportRefusesLegacyDatabasesUnknownPatientsAndUnwritableFolders)
{
  OpenJet(L"C:\\Data\\Source");
  FillDatabase();
  EXPECT_EQ(theDatabase.ExportPatientArchive(NewGuid(), L"C:\\Export"), 0);
  // A folder that is a file: the ZIP writer cannot create the archive.
  ASSERT_TRUE(WriteWholeFile(L"C:\\Blocked", "x", 1));
  EXPECT_EQ(theDatabase.ExportPatientArchive(m_patient.id, L"C:\\Blocked"), 0);
  EXPECT_TRUE(Texts().empty());
  // The same patient and a usable folder, so that the database type alone causes the refusal.
  SetDatabaseType(2);
  EXPECT_EQ(theDatabase.ExportPatientArchive(m_patient.id, L"C:\\Export"), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Can't export old style database data."});
  // Covers the export of the unknown patient too, which named this same folder: neither refusal
  // may create it.
  EXPECT_FALSE(FolderExists(L"C:\\Export"));
}

// A function of its own that returns void, as ASSERT requires. A failure leaves only this helper,
// and the test goes on.
void WriteArchive(const CString& path, const std::vector<std::pair<std::string, std::vector<BYTE>>>& members)
{
  ASSERT_TRUE(korvane::test::WriteArchiveMembers(path, members));
}

// Damages the second of two exams, so that everything before it in the archive is sound. An import
// that saved members as it read them would leave the patient and the first exam behind.
TEST_F(PatientArchiveTest, ADamagedSecondExamStoresNothingOfThePatient)
{
  OpenJet(L"C:\\Data\\Source");
  FillDatabase();
  ASSERT_EQ(theDatabase.ExportPatientArchive(m_patient.id, L"C:\\Export"), 1);
  const CString archive = CString(L"C:\\Export\\Ann Lee ") + CString(kPatientGuid) + L".zip";
  auto members = korvane::test::ReadArchiveMembers(archive);
  int exams = 0;
  // The counter goes up only for exam members, because && skips the rest for other kinds. One byte
  // in the middle of the second exam is changed, and the count of 2 afterwards proves that the
  // damage was done.
  for (auto& [name, bytes] : members)
    if (Kind(name) == "exam" && ++exams == 2) bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_EQ(exams, 2);
  const CString damaged = L"C:\\Export\\damaged.zip";
  WriteArchive(damaged, members);

  theDatabase.Close();
  // The side file must be gone before the import, or the check that none was written would find
  // the old one.
  DeleteFile(GetExamSideFilePath(m_wf.m_header.examId));
  OpenJet(L"C:\\Data\\Target");
  ArchiveImport outcome;
  m_boxes.Clear();
  EXPECT_EQ(theDatabase.ImportPatientArchive(damaged, nullptr, &outcome), 0);
  // The outcome names the kind of the refused member, not its full name, and the patient by first
  // and last name.
  EXPECT_EQ(outcome.fault, ArchiveFault::Digest);
  EXPECT_EQ(outcome.member, "exam");
  EXPECT_EQ(outcome.patient, CString(L"Ann Lee"));
  theDatabase.LoadPatients();
  theDatabase.LoadGroups();
  theDatabase.LoadClinics();
  theDatabase.LoadPhysicians();
  theDatabase.LoadOperators();
  theDatabase.LoadEyes(m_patient.id);
  theDatabase.LoadExamHeaders(m_patient.id);
  // Seven counts in one vector, so that a failure shows at once which tables were written to.
  EXPECT_EQ(std::vector<int>({theDatabase.m_patients.GetCount(), theDatabase.m_groups.GetCount(),
                              theDatabase.m_clinics.GetCount(), theDatabase.m_physicians.GetCount(),
                              theDatabase.m_operators.GetCount(), theDatabase.m_eyes.GetCount(),
                              theDatabase.m_examCount}),
            std::vector<int>(7, 0));
  // Calibrations have no table to count, so the module is asked for the size; 0 or less means that
  // none is stored.
  EXPECT_LE(theDatabase.m_GetCalibrationSize(&m_wf.m_calibration.id), 0) << "not even the calibration";
  EXPECT_FALSE(FileExists(GetExamSideFilePath(m_wf.m_header.examId)));

  // The sound archive then comes in whole.
  ASSERT_EQ(theDatabase.ImportPatientArchive(archive, nullptr, &outcome), 1);
  EXPECT_EQ(outcome.fault, ArchiveFault::None);
  theDatabase.LoadExamHeaders(m_patient.id);
  EXPECT_EQ(theDatabase.m_examCount, 2);
}

TEST(ArchiveImportFailureText, NamesTheFileWhyAndWhatWasStored)
{
  using F = ArchiveFault;
  // A row gives fault, member kind and patient, and last whether the patient may be stored in
  // part; left out, that last value is false. The two SaveRefused rows differ only in it, and with
  // it in the second sentence of the text.
  const struct {
    ArchiveImport outcome;
    const wchar_t* text;
  } cases[] = {
    {{F::Digest, "exam", L"Ann Lee"},
     L"'a.zip' was not imported: a damaged exam record in it. Nothing of patient 'Ann Lee' was stored."},
    {{F::MemberSize, "cal", L"Ann Lee"},
     L"'a.zip' was not imported: a damaged calibration record in it. Nothing of patient 'Ann Lee' was stored."},
    {{F::MemberName, "group", L""}, L"'a.zip' was not imported: a damaged group record in it. Nothing of it was stored."},
    {{F::MemberEntry, "", L""}, L"'a.zip' was not imported: a damaged member in it. Nothing of it was stored."},
    {{F::NotAnArchive, "", L""}, L"'a.zip' was not imported: the file is not a ZIP archive. Nothing of it was stored."},
    {{F::SaveRefused, "eye", L"Ann Lee", true},
     L"'a.zip' was not imported: the database did not store all of it. Patient 'Ann Lee' may be stored in part."},
    {{F::SaveRefused, "eye", L"Ann Lee", false},
     L"'a.zip' was not imported: the database did not store all of it. Nothing of patient 'Ann Lee' was stored."},
    {{F::NoPatient, "", L""}, L"'a.zip' was not imported: it holds no patient. Nothing of it was stored."},
    {{F::Orphan, "cal", L"Ann Lee"},
     L"'a.zip' was not imported: a calibration record in it belongs to no patient. Nothing of patient 'Ann Lee' was "
     L"stored."},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveImportFailureText(L"a.zip", c.outcome), CString(c.text));
}

// ---- Hostile archives, against a module that only records what it is given ----

struct ImportLog {
  // One line for each save the module was asked for, in the order of the calls: a kind, a space
  // and the record's GUID.
  std::vector<std::string> saves;
} g_import;


// Copies a record's memory as it stands, which is the form the unpacked members have. This holds
// only for plain records without pointers or owned memory.
template <class Record>
std::vector<BYTE> Bytes(const Record& r)
{
  const BYTE* p = reinterpret_cast<const BYTE*>(&r);
  return std::vector<BYTE>(p, p + sizeof r);
}

// Offers the import a module that accepts and logs what it is given, so an empty log means that
// nothing was saved. A test may replace single functions after SetUp.
class HostileArchiveTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    g_import = ImportLog();
    OpenStub();
    CDatabase& db = theDatabase;
    db.m_SaveGroup = [](const GroupRecord* r) { return Log("group " + Text(r->id)); };
    db.m_SavePatient = [](const PatientRecord* r) { return Log("patient " + Text(r->id)); };
    db.m_SaveEye = [](const EyeRecord* r) { return Log("eye " + Text(r->id)); };
    db.m_SaveExamHeader = [](const ExamHeaderRecord* r) { return Log("header " + Text(r->examId)); };
    db.m_SaveExam = [](const GUID* id, const void*, int) { return Log("exam " + Text(*id)); };
    db.m_SaveCalibration = [](const GUID* id, const void*, int) { return Log("cal " + Text(*id)); };
  }
  // Static, so that lambdas without captures can call it and still serve as function pointers. The
  // 1 tells the import that the record was stored.
  static int Log(const std::string& line)
  {
    g_import.saves.push_back(line);
    return 1;
  }
};

// Mixes path-like names, wrong sizes and damaged contents with a sound group and a sound side
// record in one archive. The import must fail as a whole and report the first member it refuses.
TEST_F(HostileArchiveTest, MisnamedShortOrDamagedMembersAreRefusedAndTheImportFails)
{
  const char* const kGood = "{11111111-2222-3333-4444-555555555555}";
  GroupRecord group{};
  group.id = Guid(kGood);
  PatientRecord patient{};
  patient.id = Guid(kPatientGuid);
  CExamSideRecord side{};
  std::vector<BYTE> sideBytes = Bytes(side);
  // A packed exam record whose digest no longer matches.
  CWFExam exam;
  MakeWFExam(exam, 2, 0, false);
  std::vector<BYTE> record, packed;
  SYSTEMTIME now{};
  ASSERT_EQ(WriteWFExamRecord(exam, now, record), 1);
  int packedSize = 0;
  ASSERT_EQ(PackRecord(record.data(), (int)record.size(), packed, packedSize), 1);
  // Changes a byte near the end after packing, so the size still fits and only the digest can
  // tell.
  packed[packed.size() - 3] ^= 0x55;

  const CString archive = L"C:\\Import\\hostile.zip";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Import"));
  WriteArchive(archive, {
                          {"../x", Bytes(group)},
                          {"../x.ave", sideBytes},
                          {"../../../../etc/{11111111-2222-3333-4444-555555555555}.ave", sideBytes},
                          {"{1111111-2222-3333-4444-5555555555555}.group", Bytes(group)},
                          {std::string(kGood) + ".group", Bytes(group)},
                          {std::string(kPatientGuid) + ".patient", std::vector<BYTE>(700, 0)},
                          {std::string(kPatientGuid) + ".eye", Bytes(patient)},
                          {std::string(kGood) + ".EXAM", record},
                          {Text(exam.m_header.examId) + ".exam", packed},
                          {"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}.ave", sideBytes},
                          {"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEE0}.group", Bytes(group)},
                        });
  m_boxes.Clear();
  ArchiveFault why = ArchiveFault::None;
  EXPECT_EQ(theDatabase.ImportPatientArchive(archive, &why), 0) << "a damaged member fails the patient";
  // That GUID has seven digits in its first group and thirteen in its last, so its length is right
  // and only the dashes are out of place.
  EXPECT_EQ(why, ArchiveFault::MemberName) << "the first member refused: the short group GUID";
  EXPECT_EQ(g_import.saves, std::vector<std::string>{}) << "not even the sound, rightly named group is stored";
  // Nor the sound side record, nor anything anywhere.
  EXPECT_TRUE(ListFolder(L"C:\\Halden\\Data").empty());
  EXPECT_FALSE(PathFileExists(L"C:\\Import\\x"));
  // Taken from the archive's folder C:\Import, the name "../x.ave" would lead here.
  EXPECT_FALSE(PathFileExists(L"C:\\x.ave"));
}

// The process's peak resident size so far, in kilobytes.
long PeakKilobytes()
{
  // The peak never goes down, so a limit checked against it also counts what earlier tests in the
  // same process used.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Makes a small wavefront exam of two points and returns its packed record. The exam is also left
// with the caller, who needs its exam id and patient id to name the members.
std::vector<BYTE> PackedWavefront(CWFExam& exam)
{
  MakeWFExam(exam, 2, 0, false);
  std::vector<BYTE> record, packed;
  SYSTEMTIME now{};
  EXPECT_EQ(WriteWFExamRecord(exam, now, record), 1);
  int packedSize = 0;
  EXPECT_EQ(PackRecord(record.data(), (int)record.size(), packed, packedSize), 1);
  return packed;
}

// First tries single members, each alone in its archive so that the fault reported can only be its
// own. Then it tries a sound exam with no patient, with another patient and with its own.
TEST_F(HostileArchiveTest, EachRefusedMemberNamesItsCheck)
{
  const char* const kGood = "{11111111-2222-3333-4444-555555555555}";
  GroupRecord group{};
  group.id = Guid(kGood);
  PatientRecord patient{};
  patient.id = Guid(kPatientGuid);
  CWFExam exam;
  const std::vector<BYTE> packed = PackedWavefront(exam);
  std::vector<BYTE> badDigest = packed;
  // Damages the packed bytes, while the next copy keeps its bytes and changes only the size it
  // claims, so the two rows end in different faults.
  badDigest[badDigest.size() - 3] ^= 0x55;
  std::vector<BYTE> hugeClaim = packed;
  ClaimUnpackedSize(hugeClaim, 0x7FFFFFFF);
  // A calibration member must unpack to a whole calibration; a packed group is no such thing.
  std::vector<BYTE> notCalibration;
  int packedSize = 0;
  // The group packs correctly, so its digest is sound and only the unpacked size tells that it is
  // no calibration.
  ASSERT_EQ(PackRecord(&group, (int)sizeof group, notCalibration, packedSize), 1);
  const std::string examName = Text(exam.m_header.examId);

  using F = ArchiveFault;
  const struct {
    const char* what;
    std::string name;
    std::vector<BYTE> bytes;
    ArchiveFault why;
  } cases[] = {
    {"GUID one digit short", "{1111111-2222-3333-4444-5555555555555}.group", Bytes(group), F::MemberName},
    {"a path before the GUID", std::string("../") + kGood + ".group", Bytes(group), F::MemberName},
    {"no dot before the kind", std::string(kGood) + "group", Bytes(group), F::MemberName},
    {"patient of another size", std::string(kPatientGuid) + ".patient", std::vector<BYTE>(700, 0), F::MemberSize},
    {"a patient record named as an eye", std::string(kPatientGuid) + ".eye", Bytes(patient), F::MemberSize},
    {"empty side record", std::string(kGood) + ".ave", {}, F::MemberSize},
    {"group of another identity", std::string(kPatientGuid) + ".group", Bytes(group), F::RecordId},
    {"exam under another GUID", std::string(kGood) + ".exam", packed, F::RecordId},
    {"exam whose digest does not match", examName + ".exam", badDigest, F::Digest},
    {"exam claiming a huge record", examName + ".exam", hugeClaim, F::UnpackedSize},
    {"calibration of another size", std::string(kGood) + ".cal", notCalibration, F::UnpackedSize},
  };
  const CString archive = L"C:\\Import\\one.zip";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Import"));
  for (const auto& c : cases) {
    g_import = ImportLog();
    WriteArchive(archive, {{c.name, c.bytes}});
    F why = F::None;
    EXPECT_EQ(theDatabase.ImportPatientArchive(archive, &why), 0) << c.what;
    // None of these archives holds a usable patient, yet the member's own fault is reported and
    // not NoPatient: the members are checked first.
    EXPECT_EQ(why, c.why) << c.what;
    EXPECT_TRUE(g_import.saves.empty()) << c.what;
  }
  // The sound exam alone, or with a patient it does not belong to, would be stored loose; with
  // its own patient it comes in.
  PatientRecord other{};
  other.id = Guid(kGood);
  PatientRecord owner{};
  owner.id = exam.m_header.patientId;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::vector<BYTE>>> members;
    ArchiveFault why;
  } wholes[] = {
    {"the exam alone", {{examName + ".exam", packed}}, F::NoPatient},
    {"the exam with another patient", {{std::string(kGood) + ".patient", Bytes(other)}, {examName + ".exam", packed}},
     F::Orphan},
    {"the exam with its patient", {{Text(owner.id) + ".patient", Bytes(owner)}, {examName + ".exam", packed}}, F::None},
  };
  for (const auto& c : wholes) {
    g_import = ImportLog();
    WriteArchive(archive, c.members);
    // Starts at a fault that no row here expects, because the last row expects None and must see
    // it written.
    F why = F::Digest;
    EXPECT_EQ(theDatabase.ImportPatientArchive(archive, &why), c.why == F::None ? 1 : 0) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    // The accepted archive leads to three saves: the patient, the exam's header and the exam's
    // record.
    EXPECT_EQ(g_import.saves.size(), c.why == F::None ? 3u : 0u) << c.what;
  }
}

// Two claims are tried on the same packed bytes: 0x7FFFFFFF, close to 2 GB, and 60 MB. Both must
// be refused from the claim itself, before a buffer of that size is filled.
TEST_F(HostileArchiveTest, ExamMemberClaimingHugeRecordIsRefusedWithoutAllocatingIt)
{
  CWFExam exam;
  std::vector<BYTE> packed = PackedWavefront(exam);
  std::vector<BYTE> honest = packed;
  ClaimUnpackedSize(packed, 0x7FFFFFFF);
  std::vector<BYTE> inflated = honest;
  // 60 << 20 is 62914560 bytes, so a plain upper limit would let it pass; the claim has to be
  // weighed against the number of packed bytes.
  ClaimUnpackedSize(inflated, 60u << 20);  // under the cap, but more than the bytes can hold
  PatientRecord patient{};
  patient.id = Guid(kPatientGuid);

  const CString archive = L"C:\\Import\\huge.zip";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Import"));
  WriteArchive(archive, {
                          {std::string(kPatientGuid) + ".patient", Bytes(patient)},
                          {Text(exam.m_header.examId) + ".exam", packed},
                          {Text(exam.m_header.examId) + ".exam", inflated},
                        });
  EXPECT_EQ(theDatabase.ImportPatientArchive(archive), 0) << "the patient is reported as failed";
  EXPECT_EQ(g_import.saves, std::vector<std::string>{}) << "nothing of the patient is stored";
  // The limit is 102400 kilobytes, far below what the larger claim would take if it were unpacked.
  EXPECT_LT(PeakKilobytes(), 100 * 1024);

  // The same archive with the honest member imports the exam with its patient.
  g_import = ImportLog();
  // The patient must now be the exam's own, or the import would end in Orphan although the member
  // is sound.
  patient.id = exam.m_header.patientId;
  WriteArchive(archive, {{Text(patient.id) + ".patient", Bytes(patient)}, {Text(exam.m_header.examId) + ".exam", honest}});
  EXPECT_EQ(theDatabase.ImportPatientArchive(archive), 1);
  EXPECT_EQ(g_import.saves.size(), 3u);
}

// Global because the fakes below have no captures and can reach nothing local to the test.
std::vector<BYTE> g_storedExam;

// The same claim, met in a stored exam instead of an archive: loading and peeking must both refuse
// it.
TEST_F(HostileArchiveTest, StoredExamClaimingHugeRecordFailsTheLoad)
{
  CWFExam exam;
  g_storedExam = PackedWavefront(exam);
  ClaimUnpackedSize(g_storedExam, 0x7FFFFFFF);
  theDatabase.m_GetExamSize = [](const GUID*) { return (int)g_storedExam.size(); };
  theDatabase.m_LoadExam = [](const GUID*, void* buffer, int size) {
    // Hands the bytes over only to a caller who asks for exactly the size reported by
    // m_GetExamSize.
    if (size != (int)g_storedExam.size()) return 0;
    std::memcpy(buffer, g_storedExam.data(), g_storedExam.size());
    return 1;
  };
  CWFExam back;
  EXPECT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 0);
  double diameter = 1;
  int images = 5;
  EXPECT_EQ(theDatabase.PeekExam(exam.m_header.examId, diameter, images, 1), GUID_NULL);
  // A peek at a record that cannot be unpacked leaves the image count as the caller had it.
  EXPECT_EQ(images, 5);
  EXPECT_LT(PeakKilobytes(), 100 * 1024);
}

TEST_F(HostileArchiveTest, NoModuleOrNoArchiveImportsNothing)
{
  // Starts with the signature of a ZIP member, so the signature alone must not be enough. The
  // write leaves out the terminating null.
  static const char kNotZip[] = "PK\x03\x04 not really";
  ASSERT_TRUE(WriteWholeFile(L"C:\\Data\\not.zip", kNotZip, sizeof kNotZip - 1));
  ArchiveFault why = ArchiveFault::None;
  EXPECT_EQ(theDatabase.ImportPatientArchive(L"C:\\Data\\not.zip", &why), 0);
  EXPECT_EQ(why, ArchiveFault::NotAnArchive);
  // A file that does not exist gives the same fault as one that is no archive.
  EXPECT_EQ(theDatabase.ImportPatientArchive(L"C:\\Data\\missing.zip", &why), 0);
  EXPECT_EQ(why, ArchiveFault::NotAnArchive);
  theDatabase.Close();
  // The same unreadable file now gives NoDatabase, so the open database is checked before the
  // archive.
  EXPECT_EQ(theDatabase.ImportPatientArchive(L"C:\\Data\\not.zip", &why), 0);
  EXPECT_EQ(why, ArchiveFault::NoDatabase);
  EXPECT_TRUE(g_import.saves.empty());
}

// Here every member is sound and the module fails during the saves, after the patient has been
// stored. The import must then undo the patient and report the member that was refused.
TEST_F(HostileArchiveTest, AStoreTheModuleRefusesFailsTheImport)
{
  PatientRecord patient{};
  patient.id = Guid(kPatientGuid);
  EyeRecord eye{};
  eye.id = Guid("{11111111-2222-3333-4444-555555555555}");
  const CString archive = L"C:\\Import\\refused.zip";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Import"));
  WriteArchive(archive, {{std::string(kPatientGuid) + ".patient", Bytes(patient)}, {Text(eye.id) + ".eye", Bytes(eye)}});
  // Replaces the logging fake, so the refused eye leaves no line in the log.
  theDatabase.m_SaveEye = [](const EyeRecord*) { return 0; };
  theDatabase.m_DeletePatient = [](const GUID* id) { return Log("delete patient " + Text(*id)); };
  ArchiveImport outcome;
  EXPECT_EQ(theDatabase.ImportPatientArchive(archive, nullptr, &outcome), 0);
  EXPECT_EQ(outcome.fault, ArchiveFault::SaveRefused);
  EXPECT_EQ(outcome.member, "eye");
  // The patient new to the database is taken back, with whatever the module keeps of him.
  EXPECT_EQ(g_import.saves, (std::vector<std::string>{"patient " + Text(patient.id), "delete patient " + Text(patient.id)}));
  // The delete returned 1, so nothing of the patient is left and the outcome is not partial.
  EXPECT_FALSE(outcome.partial);
}

}  // namespace
