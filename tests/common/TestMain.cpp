// Every test executable starts here: a private data root for the whole process, so that no
// test ever touches the user's files, removed when the tests end. A broken invariant (an
// assertion report) fails the test that caused it; a test that means to provoke one installs its
// own handler.
#include "platform/base/Assert.h"
#include "platform/base/Numbers.h"
#include "tests/common/DataRootFixture.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && defined(KORVANE_LSAN_SUPPRESSIONS)
// Leaks that belong to third-party libraries are listed there; LSAN_OPTIONS still overrides.
extern "C" const char* __lsan_default_options() { return "suppressions=" KORVANE_LSAN_SUPPRESSIONS; }
#endif

namespace {

struct Report {
  std::string file;
  int line = 0;
  std::string expression;
};

// Reports from other threads wait here for the main thread: a worker may outlive its test, and
// a failure must land on a test while it is still open.
struct Reports {
  std::mutex mutex;
  std::vector<Report> pending;
  std::thread::id mainThread;
  bool testsEnded = false;
  int unattributed = 0;
};

Reports& TheReports()
{
  static Reports* reports = new Reports;
  return *reports;
}

void PrintReport(const char* where, const Report& r)
{
  std::fprintf(stderr, "Assertion failed %s: %s, file %s, line %d\n", where, r.expression.c_str(), r.file.c_str(),
               r.line);
}

void FailPending(const char* where)
{
  std::vector<Report> pending;
  {
    Reports& reports = TheReports();
    std::lock_guard<std::mutex> lock(reports.mutex);
    pending.swap(reports.pending);
  }
  for (const Report& r : pending)
    ADD_FAILURE_AT(r.file.c_str(), r.line) << "Assertion failed " << where << ": " << r.expression;
}

void OnAssertion(const char* file, int line, const char* expression)
{
  Report r{file ? file : "", line, expression ? expression : ""};
  Reports& reports = TheReports();
  bool now = false;
  {
    std::lock_guard<std::mutex> lock(reports.mutex);
    if (reports.testsEnded) {
      ++reports.unattributed;
    } else if (std::this_thread::get_id() != reports.mainThread) {
      reports.pending.push_back(std::move(r));
      return;
    } else {
      now = true;
    }
  }
  if (now)
    ADD_FAILURE_AT(r.file.c_str(), r.line) << "Assertion failed: " << r.expression;
  else
    PrintReport("after the tests", r);
}

// Fails the test with the reports its workers made, before the result is printed (the ends of
// the listeners run in reverse order, so this one, appended last, runs first).
class WorkerReports : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { FailPending("on a worker thread"); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { FailPending("on a worker thread"); }
};

}  // namespace

int main(int argc, char** argv)
{
  UseCNumericLocale();
  ::testing::InitGoogleTest(&argc, argv);
  TheReports().mainThread = std::this_thread::get_id();
  SetAssertHandler(OnAssertion);
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerReports);
  std::string root = korvane::test::MakeTempFolder("korvane-run-");
  if (root.empty()) return 2;
  setenv("KORVANE_ROOT", root.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Else Qt makes one of its own in the temporary folder and leaves it there.
  if (!getenv("XDG_RUNTIME_DIR")) {
    const std::string runtime = korvane::test::MakeTempFolder("korvane-runtime-");
    if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  int result = RUN_ALL_TESTS();
  std::vector<Report> late;
  {
    Reports& reports = TheReports();
    std::lock_guard<std::mutex> lock(reports.mutex);
    reports.testsEnded = true;
    late.swap(reports.pending);
  }
  for (const Report& r : late) PrintReport("on a worker thread after its test", r);
  korvane::test::RemoveTree(root);
  {
    Reports& reports = TheReports();
    std::lock_guard<std::mutex> lock(reports.mutex);
    if (!late.empty() || reports.unattributed > 0) result = 1;
  }
  return result;
}
