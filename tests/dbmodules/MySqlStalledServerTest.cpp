// A server that stops answering (SIGSTOP, as a frozen host): every call of the module gives its
// failure value within the module's time-out, not the data source's, and the calls after the
// server answers again succeed.
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"
#include "tests/common/Pace.h"
#include "tests/dbmodules/ContractCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvane::test::ContractGuid;
using korvane::test::LoadedModule;
using korvane::test::MariaDbServer;
using korvane::test::SharedMariaDbServer;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutSeconds = 2;
// The data source here waits a minute for an answer, thirty times the module's time-out, so
// only the module's own time-out can end a call on the frozen server early.
constexpr int kDataSourceWaitSeconds = 60;
// A call ends by one time-out, and a busy machine takes longer to get back to it: twice the
// time-out at the machine's pace. A time-out much longer than the one set fails it.
double Bound() { return 2.0 * kTimeoutSeconds * korvane::test::Slowdown(); }

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// True once the server runs nothing for the module's account, the calls of its clients that
// gave up during the freeze included.
bool ServerLetGoOfTheStalledCalls()
{
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(60.0 * korvane::test::Slowdown()));
  do {
    std::string running;
    if (SharedMariaDbServer().Sql("select id from information_schema.processlist where id <> connection_id() and "
                                  "user = 'Korvane'",
                                  &running) &&
        running.empty())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}

class MySqlStalledServerTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    SharedMariaDbServer().SetDataSourceWaits(kDataSourceWaitSeconds, kDataSourceWaitSeconds);
    ASSERT_TRUE(SharedMariaDbServer().Start()) << SharedMariaDbServer().Error();
    m_savedIniPath = g_SystemIniPath;
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
    WriteIniInt(g_SystemIniSection, L"MySql Timeout", kTimeoutSeconds, g_SystemIniPath);
    m = std::make_unique<LoadedModule>(L"qormysqldebug.dll");
    ASSERT_NE(m->handle, nullptr);
    ASSERT_EQ(m->fn<PFN_InitDatabase>("InitDatabase")(MariaDbServer::kRootPassword), 1);
  }
  void TearDown() override
  {
    SharedMariaDbServer().Freeze(false);
    m.reset();
    g_SystemIniPath = m_savedIniPath;
    DataRootTest::TearDown();
  }
  std::unique_ptr<LoadedModule> m;
  CString m_savedIniPath;
};

TEST_F(MySqlStalledServerTest, EveryCallFailsWithinTheTimeOutAndTheNextSucceedsAfterwards)
{
  auto savePatient = m->fn<PFN_SavePatient>("SavePatient");
  auto count = m->fn<PFN_GetPatientsCount>("GetPatientsCount");
  auto load = m->fn<PFN_LoadPatients>("LoadPatients");
  auto examSize = m->fn<PFN_GetExamSize>("GetExamSize");
  auto loadExam = m->fn<PFN_LoadExam>("LoadExam");
  auto saveExam = m->fn<PFN_SaveExam>("SaveExam");
  auto saveHeader = m->fn<PFN_SaveExamHeader>("SaveExamHeader");
  auto saveCalibration = m->fn<PFN_SaveCalibration>("SaveCalibration");

  PatientRecord patient{};
  patient.id = ContractGuid(1);
  std::snprintf(patient.lastName, sizeof patient.lastName, "Frost");
  ASSERT_EQ(savePatient(&patient), 1);
  std::vector<unsigned char> data(500 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (unsigned char)(i * 131 + (i >> 9));

  // One workstation keeps saving 500 kB exams, so that calls are under way when the server freezes.
  struct Call {
    Clock::time_point start, end;
    int result;
  };
  std::mutex lock;
  std::vector<Call> calls;
  std::atomic<bool> stop{false};
  std::thread saver([&] {
    for (int i = 100; !stop; ++i) {
      ExamHeaderRecord header{};
      header.examId = ContractGuid(i);
      header.patientId = patient.id;
      Call c;
      c.start = Clock::now();
      c.result = saveHeader(&header) && saveExam(&header.examId, data.data(), (int)data.size());
      c.end = Clock::now();
      std::lock_guard<std::mutex> g(lock);
      calls.push_back(c);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(SharedMariaDbServer().Freeze(true));
  const Clock::time_point frozen = Clock::now();

  struct Probe {
    const char* name;
    int failure;
    std::function<int()> call;
  };
  PatientRecord records[4];
  const GUID stored = ContractGuid(100);
  const Probe probes[] = {
    {"GetPatientsCount", -1, [&] { return count(); }},
    {"LoadPatients", 0, [&] { return load(records); }},
    {"SavePatient", 0, [&] { return savePatient(&patient); }},
    {"GetExamSize", -1, [&] { return examSize(&stored); }},
    {"SaveCalibration", 0, [&] { return saveCalibration(&stored, data.data(), 1000); }},
  };
  double slowest = 0;
  for (const Probe& p : probes) {
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(p.call(), p.failure) << p.name;
    const double took = Seconds(start, Clock::now());
    EXPECT_LT(took, Bound()) << p.name;
    slowest = std::max(slowest, took);
  }
  // The saver's call under way at the freeze ended within the bound (its answer may have been
  // on the way already), and every one begun after it failed within the bound.
  stop = true;
  saver.join();
  const Clock::time_point thawed = Clock::now();
  int stalled = 0;
  for (const Call& c : calls) {
    if (c.end <= frozen) continue;
    if (c.start >= frozen) {
      ++stalled;
      EXPECT_EQ(c.result, 0);
    }
    EXPECT_LT(Seconds(std::max(c.start, frozen), c.end), Bound());
    slowest = std::max(slowest, Seconds(std::max(c.start, frozen), c.end));
  }
  EXPECT_GE(stalled, 1);
  std::printf("time-out %d s: the slowest call on the frozen server took %.2f s\n", kTimeoutSeconds, slowest);
  (void)thawed;

  ASSERT_TRUE(SharedMariaDbServer().Freeze(false));
  // The statement under way at the freeze still runs on the thawed server, holding its table,
  // until the server finds its client gone; on a loaded machine that takes longer than the
  // module's time-out. The calls below are the ones after the server has answered again.
  EXPECT_TRUE(ServerLetGoOfTheStalledCalls());
  EXPECT_EQ(count(), 1);
  ASSERT_EQ(load(records), 1);
  EXPECT_EQ(records[0].id, patient.id);
  const GUID after = ContractGuid(99);
  ExamHeaderRecord header{};
  header.examId = after;
  header.patientId = patient.id;
  ASSERT_EQ(saveHeader(&header), 1);
  ASSERT_EQ(saveExam(&after, data.data(), (int)data.size()), 1);
  std::vector<unsigned char> back(data.size());
  ASSERT_EQ(examSize(&after), (int)data.size());
  ASSERT_EQ(loadExam(&after, back.data(), (int)back.size()), 1);
  EXPECT_EQ(back, data);
}

}  // namespace
