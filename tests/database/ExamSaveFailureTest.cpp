// An exam save that fails half way, or whose server dies half way, leaves the exam whole or
// absent (a new one) or as it was (one stored before), in the embedded database and on the
// server; and counted loads stay right while another workstation adds rows between count and load.
#include "tests/common/MariaDbServer.h"
#include "tests/database/DatabaseTestSupport.h"
#include "platform/base/Library.h"
#include "platform/base/Thread.h"
#include "tests/common/Pace.h"

#include <algorithm>
#include <functional>

namespace {

using namespace tables_test;

// The module's functions, each able to fail as a server that dies would make it fail.
struct Faults {
  PFN_SaveExamHeader header = nullptr;
  PFN_SaveExam exam = nullptr;
  PFN_DeleteExam erase = nullptr;
  PFN_GetExamSize size = nullptr;
  int headerCalls = 0;
  int headerFailsFrom = 1 << 30;  // this call and all later ones fail
  bool headerStoredThenFails = false;  // stored, but the answer is lost
  int examFailures = 0;  // the next calls that fail
  bool deleteFails = false;
  int sizeFailures = 0;  // the next size questions that fail as a server blip
};
Faults g_faults;

int FaultyHeader(const ExamHeaderRecord* r)
{
  if (++g_faults.headerCalls >= g_faults.headerFailsFrom) return 0;
  if (g_faults.headerStoredThenFails) {
    g_faults.header(r);
    return 0;
  }
  return g_faults.header(r);
}
int FaultyExam(const GUID* id, const void* data, int size)
{
  if (g_faults.examFailures > 0) {
    --g_faults.examFailures;
    return 0;
  }
  return g_faults.exam(id, data, size);
}
int FaultyDelete(const GUID* id) { return g_faults.deleteFails ? 0 : g_faults.erase(id); }
int FaultySize(const GUID* id)
{
  if (g_faults.sizeFailures > 0) {
    --g_faults.sizeFailures;
    return -1;
  }
  return g_faults.size(id);
}

class ExamSaveFailureTest : public DatabaseModuleTest, public testing::WithParamInterface<int> {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    if (GetParam() == 0)
      OpenJet();
    else
      OpenMySql(true);
  }

  // The next open of the database, with the module's own functions again.
  void Reopen()
  {
    theDatabase.Close();
    if (GetParam() == 0) {
      OpenJet();
      return;
    }
    OpenMySql(false);
  }

  void InjectFaults()
  {
    const Faults previous = g_faults;
    g_faults = Faults{};
    const bool injected = theDatabase.m_SaveExamHeader == FaultyHeader;
    g_faults.header = injected ? previous.header : theDatabase.m_SaveExamHeader;
    g_faults.exam = injected ? previous.exam : theDatabase.m_SaveExam;
    g_faults.erase = injected ? previous.erase : theDatabase.m_DeleteExam;
    g_faults.size = injected ? previous.size : theDatabase.m_GetExamSize;
    theDatabase.m_SaveExamHeader = FaultyHeader;
    theDatabase.m_SaveExam = FaultyExam;
    theDatabase.m_DeleteExam = FaultyDelete;
    theDatabase.m_GetExamSize = FaultySize;
  }

  static void AddPatient(const GUID& id)
  {
    CPatient patient;
    patient.id = id;
    patient.lastName = L"Lee";
    ASSERT_NE(theDatabase.SavePatient(patient), 0);
  }

  // Header listed, data stored, both or neither.
  enum State { Absent, Whole, HeaderOnly, DataOnly };
  static State StateOf(const CExam& exam)
  {
    theDatabase.LoadExamHeaders(exam.m_header.patientId);
    const bool listed = theDatabase.m_examCount == 1 && theDatabase.m_examHeaders[0].examId == exam.m_header.examId;
    const bool data = theDatabase.m_GetExamSize(&exam.m_header.examId) > 0;
    return listed ? (data ? Whole : HeaderOnly) : (data ? DataOnly : Absent);
  }

  static CString ListedNote(const GUID& patientId)
  {
    theDatabase.LoadExamHeaders(patientId);
    return theDatabase.m_examCount == 1 ? theDatabase.m_examHeaders[0].note : CString(L"(none)");
  }

  static size_t Notes() { return ListFolder(L"C:\\Halden\\Data\\PendingExams", L"*.pending").size(); }
};

TEST_P(ExamSaveFailureTest, NewExamEndsAbsentWhenHalfOfItsSaveFails)
{
  struct Case {
    const char* what;
    bool headerStoredThenFails;
    int examFailures;
    const char* message;
  } cases[] = {
    {"data refused", false, 1, "Failed to save exam. Error code: 4."},
    {"header stored but reported failed", true, 0, "Failed to save exam. Error code: 3."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWFExam exam;
    MakeWFExam(exam, 8, 1);
    AddPatient(exam.m_header.patientId);
    InjectFaults();
    g_faults.headerStoredThenFails = c.headerStoredThenFails;
    g_faults.examFailures = c.examFailures;
    EXPECT_EQ(theDatabase.SaveExam(exam), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>({c.message}));
    EXPECT_EQ(StateOf(exam), Absent);
    EXPECT_EQ(Notes(), 0u);
  }
}

TEST_P(ExamSaveFailureTest, HalfWrittenNewExamOfADeadServerIsRemovedAtTheNextOpen)
{
  CWFExam exam;
  MakeWFExam(exam, 8, 1);
  AddPatient(exam.m_header.patientId);
  InjectFaults();
  g_faults.examFailures = 1000;
  g_faults.deleteFails = true;  // the server is gone before the header can be taken back
  EXPECT_EQ(theDatabase.SaveExam(exam), 0);
  EXPECT_EQ(StateOf(exam), HeaderOnly);
  EXPECT_EQ(Notes(), 1u);
  Reopen();
  EXPECT_EQ(StateOf(exam), Absent);
  EXPECT_EQ(Notes(), 0u);
  Texts();

  // The same left-over is finished by the next save of that exam as well.
  InjectFaults();
  g_faults.examFailures = 1000;
  g_faults.deleteFails = true;
  EXPECT_EQ(theDatabase.SaveExam(exam), 0);
  theDatabase.m_SaveExam = g_faults.exam;
  theDatabase.m_DeleteExam = g_faults.erase;
  EXPECT_EQ(theDatabase.SaveExam(exam), 1);
  EXPECT_EQ(StateOf(exam), Whole);
  EXPECT_EQ(Notes(), 0u);
  CWFExam back;
  EXPECT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
  EXPECT_EQ(back.m_points.GetCount(), 8);
}

TEST_P(ExamSaveFailureTest, StoredExamKeepsItsHeaderAndDataWhenAResaveFails)
{
  CWFExam exam;
  MakeWFExam(exam, 8, 1);
  AddPatient(exam.m_header.patientId);
  exam.m_header.note = L"first";
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);

  struct Case {
    const char* what;
    bool restoreFails;  // the server dies before the old header is put back
  } cases[] = {{"server still there", false}, {"server gone", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWFExam edited;
    ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, edited), 1);
    edited.m_header.note = L"second";
    edited.m_points.RemoveAll();
    InjectFaults();
    // Refused once; when the server is gone the old header and data cannot be put back either.
    g_faults.examFailures = c.restoreFails ? 1000 : 1;
    if (c.restoreFails) g_faults.headerFailsFrom = 2;
    EXPECT_EQ(theDatabase.SaveExam(edited), 1) << "it still comes from the database";
    EXPECT_EQ(Texts(), std::vector<std::string>({"Failed to save exam. Error code: 4."}));
    if (c.restoreFails) {
      EXPECT_EQ(ListedNote(exam.m_header.patientId), CString(L"second"));
      EXPECT_EQ(Notes(), 1u);
      Reopen();
    }
    EXPECT_EQ(Notes(), 0u);
    EXPECT_EQ(ListedNote(exam.m_header.patientId), CString(L"first"));
    CWFExam back;
    ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
    EXPECT_EQ(back.m_points.GetCount(), 8) << "the old data";
    EXPECT_EQ(back.m_header.note, CString(L"first"));
  }
}

// A stored exam given to another patient whose save then fails stays with its own patient, with
// its old header and data, also when the server dies before the put-back.
TEST_P(ExamSaveFailureTest, ExamMovedToAnotherPatientStaysWithItsPatientWhenTheMoveFails)
{
  CWFExam exam;
  MakeWFExam(exam, 8, 1);
  AddPatient(exam.m_header.patientId);
  exam.m_header.note = L"first";
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  const GUID other = NewGuid();
  AddPatient(other);

  for (bool restoreFails : {false, true}) {
    SCOPED_TRACE(restoreFails ? "server gone" : "server still there");
    CWFExam moved;
    ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, moved), 1);
    moved.m_header.patientId = other;
    moved.m_header.note = L"second";
    moved.m_points.RemoveAll();
    InjectFaults();
    g_faults.examFailures = restoreFails ? 1000 : 1;
    if (restoreFails) g_faults.headerFailsFrom = 2;
    EXPECT_EQ(theDatabase.SaveExam(moved), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>({"Failed to save exam. Error code: 4."}));
    if (restoreFails) {
      EXPECT_EQ(ListedNote(other), CString(L"second"));
      EXPECT_EQ(Notes(), 1u);
      Reopen();
    }
    EXPECT_EQ(Notes(), 0u);
    EXPECT_EQ(ListedNote(exam.m_header.patientId), CString(L"first"));
    EXPECT_EQ(ListedNote(other), CString(L"(none)"));
    CWFExam back;
    ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
    EXPECT_EQ(back.m_points.GetCount(), 8) << "the old data";
    EXPECT_EQ(back.m_header.patientId, exam.m_header.patientId);
  }
}

// A save asks only for the stored size to learn whether the exam was stored before. When that
// question fails once (a server blip) and the save then fails half way, the stored exam is still
// not taken for a new one and removed: it stays whole, with its old data.
TEST_P(ExamSaveFailureTest, StoredExamStaysWholeWhenItsSizeCouldNotBeReadAndTheResaveFails)
{
  CWFExam exam;
  MakeWFExam(exam, 8, 1);
  AddPatient(exam.m_header.patientId);
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  CWFExam edited;
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, edited), 1);
  edited.m_points.RemoveAll();
  InjectFaults();
  g_faults.sizeFailures = 1;
  g_faults.examFailures = 1;
  theDatabase.SaveExam(edited);
  EXPECT_EQ(Texts(), std::vector<std::string>({"Failed to save exam. Error code: 4."}));
  EXPECT_EQ(StateOf(exam), Whole);
  EXPECT_EQ(Notes(), 0u);
  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
  EXPECT_EQ(back.m_points.GetCount(), 8) << "the old data";
}

// A header that a failure left without data and without a note (the note could not be written)
// is no exam: a failed save of that exam removes it instead of keeping the part.
TEST_P(ExamSaveFailureTest, HeaderWithoutDataIsRemovedWhenItsSaveFails)
{
  CWFExam exam;
  MakeWFExam(exam, 8, 1);
  AddPatient(exam.m_header.patientId);
  ASSERT_NE(theDatabase.SaveExamHeader(exam.m_header), 0);
  ASSERT_EQ(StateOf(exam), HeaderOnly);
  InjectFaults();
  g_faults.examFailures = 1;
  EXPECT_EQ(theDatabase.SaveExam(exam), 0);
  EXPECT_EQ(StateOf(exam), Absent);
  EXPECT_EQ(Notes(), 0u);
  Texts();
}

INSTANTIATE_TEST_SUITE_P(Modules, ExamSaveFailureTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "qormsjet62" : "qormysqldebug");
                         });

// ---- counted loads while another workstation adds rows ----

std::function<void()> g_between;  // runs once, right after the first count
std::function<void()> g_everyCount;  // runs after every count while set
PFN_GetPatientsCount g_patientsCount = nullptr;
PFN_GetGroupsCount g_groupsCount = nullptr;
PFN_GetExamsCount g_examsCount = nullptr;

void Between()
{
  if (g_everyCount) g_everyCount();
  if (!g_between) return;
  auto between = std::move(g_between);
  g_between = nullptr;
  between();
}
int PatientsCount()
{
  int n = g_patientsCount();
  Between();
  return n;
}
int GroupsCount()
{
  int n = g_groupsCount();
  Between();
  return n;
}
int ExamsCount(const GUID* id)
{
  int n = g_examsCount(id);
  Between();
  return n;
}

class CountedLoadTest : public ExamSaveFailureTest {};

TEST_P(CountedLoadTest, RowsAddedBetweenCountAndLoadDropNoExistingRow)
{
  const GUID patient = NewGuid();
  std::vector<GUID> patients, groups, exams;
  auto addPatient = [&] {
    CPatient p;
    p.lastName = L"Early";
    ASSERT_NE(theDatabase.SavePatient(p), 0);
    patients.push_back(p.id);
  };
  auto addGroup = [&] {
    CGroup g;
    g.name = L"Group";
    ASSERT_NE(theDatabase.SaveGroup(g), 0);
    groups.push_back(g.id);
  };
  auto addExam = [&] {
    CExamHeader h;
    FillHeader(h, 1);
    h.patientId = patient;
    ASSERT_NE(theDatabase.SaveExamHeader(h), 0);
    exams.push_back(h.examId);
  };
  AddPatient(patient);
  patients.push_back(patient);
  for (int i = 0; i < 30; ++i) {
    addPatient();
    addGroup();
    addExam();
  }
  g_patientsCount = theDatabase.m_GetPatientsCount;
  g_groupsCount = theDatabase.m_GetGroupsCount;
  g_examsCount = theDatabase.m_GetExamsCount;
  theDatabase.m_GetPatientsCount = PatientsCount;
  theDatabase.m_GetGroupsCount = GroupsCount;
  theDatabase.m_GetExamsCount = ExamsCount;

  // Another workstation adds ten rows between the count and the load, twice.
  auto check = [&](const char* what, std::vector<GUID>& existing, const std::function<void()>& add,
                   const std::function<void()>& load, const std::function<std::vector<GUID>()>& listed) {
    SCOPED_TRACE(what);
    const std::vector<GUID> before = existing;
    g_between = [&] {
      for (int i = 0; i < 10; ++i) add();
      g_between = [&] {
        for (int i = 0; i < 10; ++i) add();
      };
    };
    load();
    const std::vector<GUID> ids = listed();
    for (const GUID& id : before) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    EXPECT_EQ(ids.size(), existing.size());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), GUID_NULL), 0);
  };
  check("patients", patients, addPatient, [] { theDatabase.LoadPatients(); },
        [] {
          std::vector<GUID> ids;
          for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) ids.push_back(theDatabase.m_patients[i].id);
          return ids;
        });
  check("groups", groups, addGroup, [] { theDatabase.LoadGroups(); },
        [] {
          std::vector<GUID> ids;
          for (int i = 0; i < theDatabase.m_groups.GetCount(); ++i) ids.push_back(theDatabase.m_groups[i].id);
          return ids;
        });
  check("exam headers", exams, addExam, [&] { theDatabase.LoadExamHeaders(patient); },
        [] {
          std::vector<GUID> ids;
          for (int i = 0; i < theDatabase.m_examHeaders.GetCount(); ++i)
            ids.push_back(theDatabase.m_examHeaders[i].examId);
          return ids;
        });
  EXPECT_EQ(theDatabase.m_examCount, (int)exams.size());
}

// A busy clinic: another workstation adds rows between every count and load for more rounds
// than a few; the patients that sort last must not drop out of the list for good.
TEST_P(CountedLoadTest, ListIsCompleteAfterManyRoundsOfAdditions)
{
  std::vector<GUID> patients;
  auto addPatient = [&] {
    CPatient p;
    p.lastName = L"Busy";
    ASSERT_NE(theDatabase.SavePatient(p), 0);
    patients.push_back(p.id);
  };
  for (int i = 0; i < 40; ++i) addPatient();
  const std::vector<GUID> before = patients;
  g_patientsCount = theDatabase.m_GetPatientsCount;
  theDatabase.m_GetPatientsCount = PatientsCount;
  int counts = 0;
  g_everyCount = [&] {
    // New identities below every existing one, as random identities often are, push the
    // existing rows that sort last out of a load bounded by the older count.
    if (++counts > 24) return;
    for (int i = 0; i < 3; ++i) {
      CPatient p;
      p.lastName = L"Late";
      p.id = GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, (BYTE)counts, (BYTE)i}};
      ASSERT_NE(theDatabase.SavePatient(p), 0);
    }
  };
  // The load's patience runs on the program's clock, paced as slow as this build and machine
  // are: the rounds of additions fit in it wherever the test runs.
  const double rate = GetClockRate();
  korvane::test::SetPacedClockRate(1.0);
  theDatabase.LoadPatients();
  SetClockRate(rate);
  g_everyCount = nullptr;
  theDatabase.m_GetPatientsCount = g_patientsCount;
  std::vector<GUID> ids;
  for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) ids.push_back(theDatabase.m_patients[i].id);
  for (const GUID& id : before) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
  EXPECT_GT(counts, 24) << "the load settled while rows were still being added";
}

INSTANTIATE_TEST_SUITE_P(Modules, CountedLoadTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "qormsjet62" : "qormysqldebug");
                         });

}  // namespace
