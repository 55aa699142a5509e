// The logs the operator is told about: tools/run names them, and a slip in an eye file is found
// in the instrument's log file under the data root.
#include "tests/app/AppFixture.h"

#include "platform/base/File.h"
#include "platform/base/Log.h"

#include <cstring>

namespace apptest {
namespace {

// Follows one bad eye file from preparation to log: tools/run prepares the data root and prints
// the log paths, then the program, started inside the test process, reports the bad line on stderr
// and in the instrument log.
class LogFilesTest : public AppTest {};

TEST_F(LogFilesTest, ToolsRunNamesTheLogsAndAMalformedEyeFilesLineLandsInTheInstrumentsLog)
{
  const std::string eye = m_root + "/eye.ini";
  const char text[] = "[Eye]\r\nSphere=-2.5x\r\n";
  ASSERT_TRUE(WriteLocalFile(eye, text, std::strlen(text)));
  std::string output;
  // Nothing else here hands the eye file over, so this run must come before Start().
  ASSERT_EQ(korvane::test::RunProgram({"/usr/bin/env", "KORVANE_SKIP_BUILD=1", "KORVANE_BUILD_DIR=" + GetProgramFolder() + "/..",
                                       "KORVANE_ROOT=" + m_root, korvane::test::SourceDir() + "/tools/run",
                                       "--prepare-only", "--eye", eye},
                                      &output, 120),
            0)
      << output;
  EXPECT_NE(output.find("program log " + m_root + "/logs/Korvane620.log\n"), std::string::npos) << output;
  EXPECT_NE(output.find("instrument log " + m_root + "/logs/Vorlick.log\n"), std::string::npos) << output;

  // Capturing begins before Start(), or the start's messages would be missed.
  testing::internal::CaptureStderr();
  Start();
  const std::string terminal = testing::internal::GetCapturedStderr();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(terminal.find("EyeFile(Sphere=-2.5x: "), std::string::npos) << terminal;
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadLocalFile(LogFilePath(kInstrumentLog), bytes));
  const std::string log(bytes.begin(), bytes.end());
  EXPECT_NE(log.find(" EyeFile(Sphere=-2.5x: "), std::string::npos) << log;
  // Besides the bad line, the log must name the default eye, with nothing after it on that line.
  EXPECT_NE(log.find(" EyeFile(the default eye)\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace apptest
