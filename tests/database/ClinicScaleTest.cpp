// A clinic on one server: ten workstation processes save patients and exams through the database
// object while a second writer adds patients, once on a server that stays up and once on a
// server that is killed (kill -9) in the middle and restarted on its data folder.
#include "tests/common/MariaDbServer.h"
#include "tests/database/ClinicWorkload.h"
#include "tests/database/DatabaseTestSupport.h"
#include "platform/base/Library.h"

#include "foundation/GuidText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tables_test;
using korvane::test::MariaDbServer;
using korvane::test::SharedMariaDbServer;

constexpr int kWorkstations = 10;
constexpr int kPatientsEach = 4;  // the benchmark runs the full 20
constexpr int kWriterPatients = 40;

struct ExamEvent {
  std::string exam, patient;
  int result = 0;
  unsigned long long hash = 0;
};

struct Events {
  std::vector<ExamEvent> exams;
  int lists = 0, brokenLists = 0, unfinished = 0, finishedProcesses = 0, savedPatients = 0, patientsWithExams = 0;
};

void Parse(const std::string& file, bool saver, Events& events)
{
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "exam") {
      ExamEvent e;
      int bytes = 0;
      s >> e.exam >> e.patient >> e.result >> bytes >> std::hex >> e.hash;
      events.exams.push_back(e);
    } else if (kind == "list") {
      size_t entries = 0;
      int whole = 0;
      s >> entries >> whole;
      ++events.lists;
      if (!whole) ++events.brokenLists;
    } else if (kind == "patient") {
      std::string id;
      int ok = 0;
      s >> id >> ok;
      events.savedPatients += ok;
      if (saver) events.patientsWithExams += ok;
    } else if (kind == "unfinished") {
      int left = -1;
      s >> left;
      events.unfinished += left;
      ++events.finishedProcesses;
    }
  }
}

GUID ToGuid(const std::string& text)
{
  GUID id{};
  StringToGuid(text.c_str(), id);
  return id;
}

std::string Query(const std::string& sql)
{
  std::string out;
  EXPECT_TRUE(SharedMariaDbServer().Sql(sql, &out)) << sql << ": " << out;
  return out;
}

class ClinicScaleTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    OpenMySql(true);
  }

  // One workstation process in a data root of its own, its output into a file.
  pid_t Spawn(const std::string& role, int patients, int seed)
  {
    const std::string root = m_root + "/ws" + std::to_string(seed);
    const std::string out = root + ".out";
    std::filesystem::create_directories(root);
    m_outputs.push_back(out);
    const std::string program = GetProgramFolder() + "/clinic_workstation";
    const std::string count = std::to_string(patients), seedText = std::to_string(seed);
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KORVANE_ROOT", root.c_str(), 1);
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 1);
      // A generous time-out: a machine busy with other work must not fail a save here.
      execl(program.c_str(), program.c_str(), "mysql", role.c_str(), count.c_str(), seedText.c_str(), "20",
            (char*)nullptr);
      _exit(127);
    }
    return pid;
  }

  void StartClinic()
  {
    for (int w = 1; w <= kWorkstations; ++w) m_pids.push_back(Spawn("saver", kPatientsEach, w));
    m_pids.push_back(Spawn("writer", kWriterPatients, 100));
  }

  // Every workstation ends by itself; none hangs on a server that went away.
  void WaitForClinic(Events& events)
  {
    for (pid_t pid : m_pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) Parse(m_outputs[i], i < (size_t)kWorkstations, events);
    EXPECT_EQ(events.finishedProcesses, kWorkstations + 1);
  }

  // The exam saves reported so far by all workstations.
  int ExamsSoFar() const
  {
    int n = 0;
    for (const std::string& out : m_outputs) {
      std::ifstream in(out);
      std::string line;
      while (std::getline(in, line)) n += line.rfind("exam ", 0) == 0;
    }
    return n;
  }

  // Every exam that was reported saved reads back equal; one reported failed is whole and equal
  // or absent; the server holds no header without data and no data without a header.
  void ExpectWholeOrAbsent(const Events& events, int& failed)
  {
    failed = 0;
    for (const ExamEvent& e : events.exams) {
      CWFExam back;
      const int loaded = theDatabase.LoadWFExam(ToGuid(e.exam), back);
      if (e.result == 1) {
        ASSERT_EQ(loaded, 1) << "a saved exam is lost: " << e.exam;
        EXPECT_EQ(clinic_workload::ExamHash(back), e.hash) << e.exam;
      } else {
        ++failed;
        if (loaded) {
          EXPECT_EQ(clinic_workload::ExamHash(back), e.hash) << e.exam;
        }
      }
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM korvanedatabase.t_exam h LEFT JOIN korvanedatabase.t_exam_data d "
                    "ON d.exam_id = h.exam_id WHERE d.exam_id IS NULL"),
              "0\n")
        << "headers without data";
    EXPECT_EQ(Query("SELECT COUNT(*) FROM korvanedatabase.t_exam_data d LEFT JOIN korvanedatabase.t_exam h "
                    "ON h.exam_id = d.exam_id WHERE h.exam_id IS NULL"),
              "0\n")
        << "data without a header";
  }

  std::vector<pid_t> m_pids;
  std::vector<std::string> m_outputs;
};

TEST_F(ClinicScaleTest, TenWorkstationsAndASecondWriterLoseNothing)
{
  StartClinic();
  Events events;
  WaitForClinic(events);
  ASSERT_EQ(events.exams.size(), (size_t)(kWorkstations * kPatientsEach * clinic_workload::kExamsPerPatient));
  int failed = 0;
  ExpectWholeOrAbsent(events, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(events.savedPatients, kWorkstations * kPatientsEach + kWriterPatients);
  EXPECT_EQ(events.brokenLists, 0) << "a patient list lacked a patient that existed before it";
  EXPECT_EQ(events.unfinished, 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM korvanedatabase.t_patient"),
            std::to_string(kWorkstations * kPatientsEach + kWriterPatients) + "\n");
}

TEST_F(ClinicScaleTest, ServerKilledMidRunLeavesEveryExamWholeOrAbsent)
{
  MariaDbServer& server = SharedMariaDbServer();
  StartClinic();
  // Killed once the clinic is well under way, whatever the speed of the machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ExamsSoFar() < 12 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(server.Start()) << server.Error();
  Events events;
  WaitForClinic(events);
  // A workstation saves the exams of every patient it could store.
  ASSERT_EQ(events.exams.size(), (size_t)(events.patientsWithExams * clinic_workload::kExamsPerPatient));
  // The workstations' last open finished what the dead server left half-written.
  EXPECT_EQ(events.unfinished, 0);
  int failed = 0;
  ExpectWholeOrAbsent(events, failed);
  std::printf("killed run: %d of %zu exam saves failed\n", failed, events.exams.size());
  EXPECT_EQ(events.brokenLists, 0);
}

}  // namespace
