// Linked into every benchmark: a broken invariant during a run fails the run. A run that stops at
// an assertion times the early return, not the work, so its ratio would mislead.
#include "platform/base/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> g_reports{0};

struct FailOnAssertionReports {
  FailOnAssertionReports()
  {
    SetAssertHandler([](const char* file, int line, const char* expression) {
      ++g_reports;
      std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression ? expression : "", file ? file : "",
                   line);
    });
  }
  // Runs at exit, after main has returned its own verdict.
  ~FailOnAssertionReports()
  {
    const int reports = g_reports.load();
    if (reports == 0) return;
    std::fflush(stdout);
    std::fprintf(stderr, "%d assertion report%s: the benchmark fails\n", reports, reports == 1 ? "" : "s");
    std::fflush(stderr);
    std::_Exit(1);
  }
};

const FailOnAssertionReports g_failOnAssertionReports;

}  // namespace
