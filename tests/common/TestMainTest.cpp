// The test main against a real run of a program that breaks invariants: each report fails the
// test that made it, named by file, line and expression, and the run ends in failure.
#include "tests/common/DataRootFixture.h"
#include "tests/common/ExpectedAsserts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The line of the probe's source that holds text, or 0.
int LineOf(const std::string& text)
{
  std::ifstream in(korvane::test::SourceDir() + "/tests/common/AssertProbe.cpp");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return 0;
}

TEST(TestMainTest, AnAssertionReportFailsTheTestThatMadeIt)
{
  std::string output;
  const int code = korvane::test::RunProgram({KORVANE_ASSERT_PROBE, "--gtest_filter=Probe.*"}, &output, 120);
  EXPECT_EQ(code, 1) << output;
  struct Case {
    const char* test;
    const char* expression;
    bool fails;
  };
  for (const Case& c : {Case{"MainThread", "1 + 1 == 3", true}, Case{"WorkerThread", "2 + 2 == 5", true},
                        Case{"OwnHandler", "3 + 3 == 7", false}, Case{"Clean", "1 + 1 == 2", false}}) {
    SCOPED_TRACE(c.test);
    const int line = LineOf(std::string("ASSERT(") + c.expression + ")");
    ASSERT_GT(line, 0);
    const std::string where = "AssertProbe.cpp:" + std::to_string(line) + ": Failure";
    const std::string verdict = std::string(c.fails ? "[  FAILED  ] Probe." : "[       OK ] Probe.") + c.test;
    EXPECT_NE(output.find(verdict), std::string::npos) << output;
    EXPECT_EQ(output.find(where) != std::string::npos, c.fails) << output;
    EXPECT_EQ(output.find(c.expression) != std::string::npos, c.fails) << output;
  }
}

// A fixture whose SetUp failed before it installed its handler removes it all the same: the
// test main's failing handler stays. Once installed and removed, it is back too.
TEST(TestMainTest, AFixtureHandlerNeverInstalledRestoresNothing)
{
  const auto plant = [] { ReportAssertion("Planted.cpp", 3, "planted report"); };
  {
    korvane::test::ExpectedAsserts never;
    never.Remove();
    EXPECT_EQ(korvane::test::FailuresOf(plant), 1);
  }
  EXPECT_EQ(korvane::test::FailuresOf(plant), 1);
  {
    korvane::test::ExpectedAsserts once;
    once.Install();
    once.Expect("Planted.cpp:3: ");
    EXPECT_EQ(korvane::test::FailuresOf(plant), 0);
    once.Remove();
    EXPECT_EQ(korvane::test::FailuresOf(plant), 1);
  }
  EXPECT_EQ(korvane::test::FailuresOf(plant), 1);
}

}  // namespace
