// The log files under the data root: where they are, what a line looks like, and the lines that
// must also reach the terminal.
#include "platform/base/File.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramEnd.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

class LogTest : public korvane::test::DataRootTest {
protected:
  // Splits the named log at each newline. A log not written yet gives no lines, as the result of
  // the read is not looked at and the buffer starts empty.
  std::vector<std::string> Lines(const char* name)
  {
    std::vector<BYTE> bytes;
    ReadLocalFile(LogFilePath(name), bytes);
    std::vector<std::string> lines;
    std::string text(bytes.begin(), bytes.end()), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    EXPECT_TRUE(line.empty()) << "a line without its end: " << line;
    return lines;
  }
};

TEST_F(LogTest, LinesAreAppendedTimeStampedToTheNamedFileUnderTheDataRoot)
{
  EXPECT_EQ(LogFilePath(kInstrumentLog), m_root + "/logs/Vorlick.log");
  EXPECT_EQ(LogFilePath(kProgramLog), m_root + "/logs/Korvane620.log");
  testing::internal::CaptureStderr();
  // One message ends in a newline and the other does not, yet each must make exactly one line, so
  // the end is added only where it is missing.
  WriteLog(kInstrumentLog, "EyeFile(Sphere=-2.5x: not a number from -30 to 30)\n");
  WriteLog(kInstrumentLog, "Zoë's second line", true);
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal, "Zoë's second line\n") << "only the line marked for the terminal";

  const std::vector<std::string> lines = Lines(kInstrumentLog);
  ASSERT_EQ(lines.size(), 2u);
  // The stamp takes 24 characters: 10 for the date, a blank, 12 for the time with milliseconds,
  // and a blank. The substr(24) calls rest on that length.
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  // match_continuous ties the match to the start of the line; without it a stamp further along
  // would pass too.
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, stamp, std::regex_constants::match_continuous)) << line;
  EXPECT_EQ(lines[0].substr(24), "EyeFile(Sphere=-2.5x: not a number from -30 to 30)");
  EXPECT_EQ(lines[1].substr(24), "Zoë's second line");
  EXPECT_TRUE(Lines(kProgramLog).empty());
}

TEST_F(LogTest, TheWayOutIsWrittenToTheProgramsLogAndTheTerminal)
{
  testing::internal::CaptureStderr();
  LogProgramEnd("modal loops ended");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[End] modal loops ended\n");
  const std::vector<std::string> lines = Lines(kProgramLog);
  // Stops the test here if the count is wrong, since lines[0] must exist below.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(24), "[End] modal loops ended");
}

}  // namespace
