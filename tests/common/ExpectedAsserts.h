// The assertion handler of a fixture whose tests provoke reports on purpose: a report that the
// running test named beforehand is kept, any other goes on to the handler it replaced (the test
// main's, which fails the test). A handler that was never installed restores nothing, so a
// SetUp that fails before it leaves the failing handler in place.
#pragma once

#include "platform/base/Assert.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::test {

class ExpectedAsserts {
public:
  ExpectedAsserts() = default;
  ExpectedAsserts(const ExpectedAsserts&) = delete;
  ExpectedAsserts& operator=(const ExpectedAsserts&) = delete;
  ~ExpectedAsserts() { Remove(); }

  void Install()
  {
    if (m_installed) return;
    // The handler holds its own share of the state: a worker may still be in it when the
    // fixture is gone.
    std::shared_ptr<State> state = m_state;
    AssertHandler previous = SetAssertHandler([state](const char* file, int line, const char* expression) {
      const std::string report = Describe(file, line, expression);
      AssertHandler next;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        for (const std::string& part : state->expected)
          if (report.find(part) != std::string::npos) {
            state->seen.push_back(report);
            return;
          }
        next = state->previous;
      }
      if (next)
        next(file, line, expression);
      else
        ADD_FAILURE_AT(file ? file : "", line) << "Assertion failed: " << (expression ? expression : "");
    });
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      m_state->previous = std::move(previous);
    }
    m_installed = true;
  }
  void Remove()
  {
    if (!m_installed) return;
    AssertHandler previous;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      previous = m_state->previous;
    }
    SetAssertHandler(std::move(previous));
    m_installed = false;
  }
  // A report whose "file:line: expression" (file without its folders) holds part is expected
  // from here on, by the test that provokes it.
  void Expect(std::string part)
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->expected.push_back(std::move(part));
  }
  // The expected reports made so far, as "file:line: expression".
  std::vector<std::string> Seen() const
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->seen;
  }
  void ClearSeen()
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->seen.clear();
  }

  static std::string Describe(const char* file, int line, const char* expression)
  {
    std::string f = file ? file : "";
    const size_t slash = f.find_last_of('/');
    if (slash != std::string::npos) f.erase(0, slash + 1);
    return f + ":" + std::to_string(line) + ": " + (expression ? expression : "");
  }

private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> expected, seen;
    AssertHandler previous;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  bool m_installed = false;
};

// The failures that body adds on this thread, caught so that they fail nothing else: how a probe
// sees a fixture fail a test.
template <class Body>
int FailuresOf(Body&& body)
{
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter spy(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) failures += results.GetTestPartResult(i).failed();
  return failures;
}

// A probe of a fixture's handler, run inside a test of that fixture: without a report nothing
// fails; a planted report the test did not name fails it; once named, the same report is kept.
inline void ProbeFixtureHandler(ExpectedAsserts& asserts)
{
  EXPECT_EQ(FailuresOf([] {}), 0);
  EXPECT_EQ(FailuresOf([] { ReportAssertion("Planted.cpp", 7, "planted report"); }), 1);
  asserts.Expect("Planted.cpp:7: ");
  EXPECT_EQ(FailuresOf([] { ReportAssertion("Planted.cpp", 7, "planted report"); }), 0);
  EXPECT_EQ(asserts.Seen(), std::vector<std::string>{"Planted.cpp:7: planted report"});
  EXPECT_EQ(FailuresOf([] { ReportAssertion("Planted.cpp", 8, "planted report"); }), 1) << "another line";
}

}  // namespace korvane::test
