// Two threads counting and loading at once: each load is bounded by its own thread's count, never
// by another caller's. The module's code is compiled into this test with AddressSanitizer, so a
// load that writes past the array its caller sized ends the test.
#include "database/ModuleContract.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"
#include "tests/dbmodules/ContractCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
int InitDatabase(const char* rootPassword);
int GetGroupsCount();
int LoadGroups(GroupRecord* records);
int SaveGroup(const GroupRecord* record);
int GetPatientsCount();
int LoadPatients(PatientRecord* records);
int SavePatient(const PatientRecord* record);
int GetExamsCount(const GUID* patientId);
int LoadExamHeaders(const GUID* patientId, ExamHeaderRecord* records);
int SaveExamHeader(const ExamHeaderRecord* record);
}

namespace {

using korvane::test::ContractGuid;
using korvane::test::SharedMariaDbServer;

// Hands the turn between two threads in a fixed order.
class Turns {
public:
  // The turn is stored under the lock, so a Pass made before the other thread reaches Await is not
  // lost: the predicate there finds it already set.
  void Pass(int to)
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_turn = to;
    m_changed.notify_all();
  }
  void Await(int turn)
  {
    std::unique_lock<std::mutex> g(m_lock);
    // The predicate also absorbs spurious wake-ups. The wait has no time-out, so each thread must
    // reach its Pass or the other blocks for good.
    m_changed.wait(g, [&] { return m_turn == turn; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  // No thread awaits 0, so whoever calls Await first blocks until a Pass.
  int m_turn = 0;
};

PatientRecord Patient(uint32_t n)
{
  PatientRecord p{};
  p.id = ContractGuid(n);
  std::snprintf(p.lastName, sizeof p.lastName, "P%u", n);
  return p;
}

class MySqlThreadBoundsTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(SharedMariaDbServer().Start()) << SharedMariaDbServer().Error();
    ASSERT_EQ(InitDatabase(korvane::test::MariaDbServer::kRootPassword), 1);
  }
};

TEST_F(MySqlThreadBoundsTest, AnotherThreadsLargerCountNeverBoundsThisThreadsLoad)
{
  for (uint32_t n = 1; n <= 2; ++n) {
    PatientRecord p = Patient(n);
    ASSERT_EQ(SavePatient(&p), 1);
  }
  Turns turns;
  // Each variable is written by one thread and read only after the joins, so none needs a lock; -1
  // matches no expected result.
  int mine = -1, theirs = -1, loaded = -1;
  std::thread a([&] {
    // The order is fixed: this thread counts 2, the other saves 20 more and counts 22, then this
    // thread loads into an array of 2. A load bounded by the latest count of any thread would
    // write 20 records past its end.
    mine = GetPatientsCount();
    turns.Pass(1);
    turns.Await(2);
    // Sized by this thread's own count, on the heap where the sanitizer watches its end.
    std::vector<PatientRecord> records((size_t)std::max(mine, 1));
    loaded = LoadPatients(records.data());
  });
  std::thread b([&] {
    turns.Await(1);
    for (uint32_t n = 10; n < 30; ++n) {
      PatientRecord p = Patient(n);
      // The result is not checked here; a failed save shows as a count below 22.
      SavePatient(&p);
    }
    theirs = GetPatientsCount();
    turns.Pass(2);
  });
  a.join();
  b.join();
  EXPECT_EQ(mine, 2);
  EXPECT_EQ(theirs, 22);
  // The load returns 1 for success, not the number of records.
  EXPECT_EQ(loaded, 1);
}

TEST_F(MySqlThreadBoundsTest, ThreadsLoadingDifferentTablesAtOnceStayInsideTheirArrays)
{
  const GUID first = ContractGuid(501), second = ContractGuid(502);
  std::atomic<int> failures{0};
  // Each thread passes its own patient, so the count must be exactly i + 1 whatever the other
  // thread saves meanwhile.
  auto examsOf = [&](const GUID& patient, uint32_t base) {
    for (uint32_t i = 0; i < 40; ++i) {
      ExamHeaderRecord h{};
      h.examId = ContractGuid(base + i);
      h.patientId = patient;
      if (!SaveExamHeader(&h)) ++failures;
      const int n = GetExamsCount(&patient);
      // At least one element: a count of -1 cast to size_t would ask for an enormous vector.
      std::vector<ExamHeaderRecord> records((size_t)std::max(n, 1));
      if (n != (int)i + 1 || !LoadExamHeaders(&patient, records.data())) ++failures;
      // A header of the other thread's patient, or an element left zeroed, counts as a failure.
      for (const ExamHeaderRecord& r : records)
        if (r.patientId != patient) ++failures;
    }
  };
  std::thread a([&] {
    examsOf(first, 1000);
    for (uint32_t i = 0; i < 40; ++i) {
      PatientRecord p = Patient(2000 + i);
      SavePatient(&p);
      const int n = GetPatientsCount();
      std::vector<PatientRecord> records((size_t)std::max(n, 1));
      if (n <= 0 || !LoadPatients(records.data())) ++failures;
    }
  });
  std::thread b([&] {
    examsOf(second, 3000);
    for (uint32_t i = 0; i < 40; ++i) {
      GroupRecord g{};
      g.id = ContractGuid(4000 + i);
      std::snprintf(g.name, sizeof g.name, "G%u", i);
      SaveGroup(&g);
      const int n = GetGroupsCount();
      std::vector<GroupRecord> records((size_t)std::max(n, 1));
      // Only this thread saves groups, so the exact count is known; the patient loop above asks
      // only for a positive one.
      if (n != (int)i + 1 || !LoadGroups(records.data())) ++failures;
    }
  });
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
