/*
 * Checks how programs, files and folders are started. The first two tests put RecordStart in place
 * of the real starter and compare the requests that reach it, so nothing runs on the desktop. The
 * last test leaves the real starter in, runs touch, and looks at the files and child processes
 * that result.
 */
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "platform/base/Thread.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<StartedProgram> g_started;
BOOL g_starterResult = TRUE;

// The request is stored before the result is given, so a start that is made to fail still counts
// in g_started.
BOOL RecordStart(const StartedProgram& what)
{
  g_started.push_back(what);
  return g_starterResult;
}

class ShellTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    g_started.clear();
    g_starterResult = TRUE;
  }
  void TearDown() override
  {
    // m_previous is still nullptr here when the test never called Record.
    SetProgramStarter(m_previous);
    DataRootTest::TearDown();
  }
  void Record() { m_previous = SetProgramStarter(RecordStart); }
  ProgramStarter m_previous = nullptr;
};

TEST_F(ShellTest, ProgramPathsAreMappedAndArgumentsKeptWhole)
{
  Record();
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\setup", "", 0));
  // Only "setup" exists on disk, so the expected program path loses its .exe ending. The text with
  // the semicolon must stay one argument.
  EXPECT_TRUE(StartProgram(L"C:\\Halden\\setup.exe", {L"-x", L"a b; rm -rf ~", L"M\u00fcller"}, L"C:\\Halden"));
  // A bare name is passed on unmapped, and the folder left out arrives as an empty string.
  EXPECT_TRUE(StartProgram(L"viewer", {}));
  g_starterResult = FALSE;
  EXPECT_FALSE(StartProgram(L"C:\\Halden\\other.exe", {}));
  ASSERT_EQ(g_started.size(), 3u);
  EXPECT_EQ(g_started[0].program, m_root + "/c/Halden/setup");
  EXPECT_EQ(g_started[0].arguments, (std::vector<std::string>{"-x", "a b; rm -rf ~", "M\xc3\xbcller"}));
  EXPECT_EQ(g_started[0].workingFolder, m_root + "/c/Halden");
  EXPECT_EQ(g_started[1].program, "viewer");
  EXPECT_EQ(g_started[1].workingFolder, "");
  EXPECT_EQ(g_started[2].program, m_root + "/c/Halden/other.exe") << "nothing else there to start";
}

TEST_F(ShellTest, FilesOpenWithTheDesktopViewer)
{
  Record();
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\zernike.txt", "1", 1));
  EXPECT_TRUE(OpenTextFile(L"C:\\Halden\\zernike.txt"));
  EXPECT_TRUE(OpenWithDesktop(L"C:\\Halden"));
  EXPECT_FALSE(OpenTextFile(L"C:\\Halden")) << "a folder is not a text file";
  EXPECT_FALSE(OpenTextFile(L"C:\\Halden\\missing.txt"));
  EXPECT_FALSE(OpenWithDesktop(L"C:\\Halden\\missing.txt"));
  // The three refused calls must fail before the starter is reached, which leaves two records.
  ASSERT_EQ(g_started.size(), 2u);
  EXPECT_EQ(g_started[0].program, "xdg-open");
  EXPECT_EQ(g_started[0].arguments, std::vector<std::string>{m_root + "/c/Halden/zernike.txt"});
  EXPECT_EQ(g_started[1].arguments, std::vector<std::string>{m_root + "/c/Halden"});
}

// Children of this process that have ended but were not collected.
int Zombies()
{
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const std::string self = std::to_string(getpid());
  while (dirent* entry = readdir(proc)) {
    // Entries that are not processes give no readable stat fields and are skipped.
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid, name, state, parent;
    if (stat >> pid >> name >> state >> parent && state == "Z" && parent == self) ++count;
  }
  closedir(proc);
  return count;
}

TEST_F(ShellTest, StartsWithoutAShellAndLeavesNoZombie)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  // The name would run a second command if a shell ever saw it.
  const std::string name = "a;touch b";
  EXPECT_TRUE(StartProgram(L"touch", {CString(Utf8ToWide(name))}, L"C:\\Out"));
  // StartProgram does not wait for the child, so the test polls for up to 500 x 10 ms, or 5
  // seconds.
  for (int i = 0; i < 500 && !FileExists(L"C:\\Out\\a;touch b"); ++i) Sleep(10);
  EXPECT_TRUE(FileExists(L"C:\\Out\\a;touch b"));
  EXPECT_FALSE(FileExists(L"C:\\Out\\b"));
  // The file can appear before the child has ended and been collected.
  for (int i = 0; i < 500 && Zombies() > 0; ++i) Sleep(10);
  EXPECT_EQ(Zombies(), 0);

  EXPECT_FALSE(StartProgram(L"no-such-program-korvane", {}));
  EXPECT_FALSE(StartProgram(L"C:\\Out\\missing.exe", {}));
  EXPECT_FALSE(StartProgram(L"", {}));
}

}  // namespace
