// The program killed (SIGKILL: no handler, no exit routine) while it stores an accepted exam on
// the embedded database. A child process opens the database as the program's start does, times
// one whole save, then saves the exam again with a SIGKILL due at a random point of that time;
// the next start must open the database, list the patient, find the exam whole or absent, and
// leave nothing unfinished behind it.
#include "tests/app/AppFixture.h"

#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "settings/SystemConfig.h"
#include "tests/common/Pace.h"
#include "tests/database/DatabaseTestSupport.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace apptest {
namespace {

const char kSeedVariable[] = "KORVANE_KILLED_SAVE_SEED";
const char kRootVariable[] = "KORVANE_KILLED_SAVE_ROOT";
const char kPatientVariable[] = "KORVANE_KILLED_SAVE_PATIENT";
const wchar_t kPendingFolder[] = L"C:\\Halden\\Data\\PendingExams";
const wchar_t kExamsFolder[] = L"C:\\Halden\\Data\\MSJet\\Exams";

// As the program's start opens the database.
void OpenAsTheStartDoes()
{
  LoadSystemConfig();
  PreopenDatabase(0);
  theDatabase.Close();
  theDatabase.Open(0);
}

// An accepted exam of the simulated instrument's size: a full scan and its eye image.
void MakeAcceptedExam(CWFExam& exam, const GUID& patient)
{
  tables_test::MakeWFExam(exam, 256, 1);
  tables_test::FillPicture(exam.m_eyeImage, 640, 480, 7);
  exam.m_header.patientId = patient;
}

std::string Text(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text.ToUtf8();
}

// ---- the child: one timed save, then the save that is killed ----

int RunChild(unsigned seed, const GUID& patient, const std::string& root)
{
  SetMessageBoxPresenter([](const MessageBoxRequest& box) {
    std::fprintf(stderr, "[box] %s\n", box.text.ToUtf8().c_str());
    return DefaultMessageBoxAnswer(box.flags);
  });
  OpenAsTheStartDoes();
  if (!IsDatabaseWritable()) return 80;
  CWFExam timed;
  MakeAcceptedExam(timed, patient);
  const auto start = std::chrono::steady_clock::now();
  if (!theDatabase.SaveWFExam(timed)) return 81;
  const auto took = std::chrono::steady_clock::now() - start;
  std::ofstream(root + "/timed.txt") << Text(timed.m_header.examId);

  CWFExam exam;
  MakeAcceptedExam(exam, patient);
  std::ofstream(root + "/killed.txt") << Text(exam.m_header.examId);
  std::mt19937 random(seed);
  const auto due = std::chrono::duration_cast<std::chrono::microseconds>(took) *
                   std::uniform_real_distribution<double>(0.0, 1.0)(random);
  std::thread([due] {
    std::this_thread::sleep_for(due);
    kill(getpid(), SIGKILL);
  }).detach();
  theDatabase.SaveWFExam(exam);
  // The kill came late: the save was whole first, which the next start sees as well.
  std::fprintf(stderr, "[saved before the kill]\n");
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 82;
}

class ChildMode : public ::testing::Environment {
public:
  void SetUp() override
  {
    const char* seed = getenv(kSeedVariable);
    const char* root = getenv(kRootVariable);
    const char* patient = getenv(kPatientVariable);
    if (!seed || !root || !patient) return;
    if (const char* own = getenv("KORVANE_ROOT")) korvane::test::RemoveTree(own);
    setenv("KORVANE_ROOT", root, 1);
    GUID id{};
    StringToGuid(patient, id);
    const int code = RunChild((unsigned)atoi(seed), id, root);
    std::fflush(nullptr);
    _exit(code);
  }
};

[[maybe_unused]] ::testing::Environment* const s_childMode = ::testing::AddGlobalTestEnvironment(new ChildMode);

std::string ReadText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- the parent ----

class KilledSaveTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    WriteSystemIni(1);
    m_previousPresenter = SetMessageBoxPresenter([this](const MessageBoxRequest& box) {
      m_boxes.push_back(box.text.ToUtf8());
      return DefaultMessageBoxAnswer(box.flags);
    });
  }
  void TearDown() override
  {
    theDatabase.Close();
    SetMessageBoxPresenter(m_previousPresenter);
    DataRootTest::TearDown();
  }

  // The save killed at the point the seed picks; the child's output.
  std::string KillDuringSave(unsigned seed, const GUID& patient)
  {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "no program";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    setenv(kSeedVariable, std::to_string(seed).c_str(), 1);
    setenv(kRootVariable, m_root.c_str(), 1);
    setenv(kPatientVariable, Text(patient).c_str(), 1);
    std::string output;
    const int code = korvane::test::RunProgram({self, filter}, &output, (int)(120 * korvane::test::Slowdown()));
    unsetenv(kSeedVariable);
    unsetenv(kRootVariable);
    unsetenv(kPatientVariable);
    // Killed (-1) is the one end the child may have.
    return code == -1 ? output : output + "\nchild ended by itself with " + std::to_string(code);
  }

  // Whole: listed under its patient and read back point for point; absent: neither header nor
  // data. Anything else is a half-stored exam.
  enum class Stored { Whole, Absent, Half };
  Stored Look(const std::string& idText, const GUID& patient)
  {
    GUID id{};
    StringToGuid(idText.c_str(), id);
    theDatabase.LoadExamHeaders(patient);
    bool listed = false;
    for (int i = 0; i < theDatabase.m_examHeaders.GetCount(); ++i)
      listed = listed || theDatabase.m_examHeaders[i].examId == id;
    const bool data = theDatabase.m_GetExamSize(&id) > 0;
    if (!listed && !data) return Stored::Absent;
    CWFExam exam;
    if (listed && data && theDatabase.LoadWFExam(id, exam) && exam.m_points.GetCount() == 256 &&
        exam.m_eyeImage.m_width == 640)
      return Stored::Whole;
    return Stored::Half;
  }

  std::vector<std::string> m_boxes;
  MessageBoxPresenter m_previousPresenter;
};

TEST_F(KilledSaveTest, EveryNextStartFindsTheExamWholeOrAbsentAndNothingUnfinished)
{
  OpenAsTheStartDoes();
  CPatient patient;
  patient.lastName = L"Killed";
  patient.firstName = L"Kay";
  ASSERT_TRUE(theDatabase.SavePatient(patient));
  theDatabase.Close();

  std::random_device device;
  const unsigned first = device();
  int whole = 0, absent = 0;
  for (unsigned round = 0; round < 20; ++round) {
    const unsigned seed = first + round;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string output = KillDuringSave(seed, patient.id);
    const std::string timed = ReadText(m_root + "/timed.txt");
    const std::string killed = ReadText(m_root + "/killed.txt");
    ASSERT_EQ(killed.size(), 38u) << output;

    m_boxes.clear();
    OpenAsTheStartDoes();
    ASSERT_TRUE(IsDatabaseWritable());
    EXPECT_EQ(m_boxes, std::vector<std::string>{});
    theDatabase.LoadPatients();
    bool listed = false;
    for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) listed = listed || theDatabase.m_patients[i].id == patient.id;
    EXPECT_TRUE(listed);
    EXPECT_EQ(Look(timed, patient.id), Stored::Whole) << output;
    const Stored stored = Look(killed, patient.id);
    EXPECT_NE(stored, Stored::Half) << output;
    whole += stored == Stored::Whole;
    absent += stored == Stored::Absent;
    // Nothing unfinished: no note, and no temporary of a note or an exam file.
    EXPECT_EQ(ListFolder(kPendingFolder, L"*"), std::vector<CString>{}) << output;
    EXPECT_EQ(ListFolder(kExamsFolder, L".*"), std::vector<CString>{}) << output;
    theDatabase.Close();
  }
  std::printf("killed saves: %d whole, %d absent\n", whole, absent);
}

}  // namespace
}  // namespace apptest
