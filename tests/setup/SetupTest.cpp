// The setup launcher: which installer it starts, from where, with what, and that it ends at once
// without a window or a message; in this process and as the program itself with stand-in
// installers that note their start.
#include "setup/MainApp.h"

#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::vector<StartedProgram> g_started;
BOOL RecordStart(const StartedProgram& what)
{
  g_started.push_back(what);
  return TRUE;
}

// Runs the body under the kernel's 32-bit personality, so that the machine reads as 32-bit.
template <class F>
void As32Bit(F body)
{
  const int previous = personality(0xffffffff);
  ASSERT_NE(personality(PER_LINUX32), -1);
  body();
  personality(previous);
}

TEST(SetupLauncherTest, StartsTheInstallerOfTheMachineFromItsOwnFolderAndEndsAtOnce)
{
  g_started.clear();
  SetProgramStarter(RecordStart);
  {
    CMainApp app;
    EXPECT_TRUE(IsSystem64Bit()) << "the tests run on a 64-bit machine";
    EXPECT_FALSE(app.InitInstance()) << "no message loop follows";
    As32Bit([&] {
      EXPECT_FALSE(IsSystem64Bit());
      EXPECT_FALSE(app.InitInstance());
    });
    EXPECT_EQ(app.m_pMainWnd, nullptr);
  }
  SetProgramStarter(nullptr);
  ASSERT_EQ(g_started.size(), 2u);
  EXPECT_EQ(g_started[0].program, GetProgramFolder() + "/setup64.exe");
  EXPECT_EQ(g_started[1].program, GetProgramFolder() + "/setup32.exe");
  for (const StartedProgram& started : g_started) {
    EXPECT_TRUE(started.arguments.empty());
    EXPECT_TRUE(started.workingFolder.empty()) << "the installer starts in the launcher's current folder";
  }
}

// The launcher program copied into a folder of its own with stand-in installers.
class SetupProgramTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_launcherFolder = m_root + "/media";
    m_planted = m_root + "/planted";
    m_current = m_root + "/current";
    for (const std::string& folder : {m_launcherFolder, m_planted, m_current})
      ASSERT_TRUE(CreateLocalDirectoryTree(folder));
    m_record = m_root + "/record.txt";
    m_release = m_root + "/release";
    std::vector<BYTE> program;
    ASSERT_TRUE(ReadLocalFile(KORVANE_SETUP_PROGRAM, program));
    m_launcher = m_launcherFolder + "/setup";
    ASSERT_TRUE(WriteLocalFile(m_launcher, program.data(), program.size()));
    ASSERT_EQ(chmod(m_launcher.c_str(), 0755), 0);
    // Programs of the installers' names where a search by bare name would look first.
    for (const std::string& folder : {m_planted, m_current})
      for (const char* name : {"setup64.exe", "setup64", "setup32.exe", "setup32"})
        Stub(folder + "/" + name, "planted");
  }
  void TearDown() override
  {
    WriteLocalFile(m_release, "", 0);  // no stand-in waits on after the test
    DataRootTest::TearDown();
  }

  // A stand-in that notes its name, argument count and folder, then runs until released.
  void Stub(const std::string& path, const std::string& label)
  {
    const std::string script = "#!/bin/sh\n"
                               "echo \"" + label + " $(basename \"$0\") $# $(pwd -P)\" >> \"$STUB_RECORD\"\n"
                               "i=0\n"
                               "while [ ! -e \"$STUB_RELEASE\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                               "echo ended >> \"$STUB_RECORD\"\n";
    ASSERT_TRUE(WriteLocalFile(path, script.data(), script.size()));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // Runs the launcher (under setarch for a 32-bit answer) with arguments it must not pass on,
  // without a display; returns its exit status and what it wrote.
  int Run(bool as32Bit, std::string& output)
  {
    std::vector<std::string> args;
    if (as32Bit) args = {"setarch", "i686"};
    args.push_back(m_launcher);
    args.push_back("--quiet");
    args.push_back("x");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool keep = true;
      for (const char* drop : {"PATH=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "STUB_"})
        if (entry.rfind(drop, 0) == 0) keep = false;
      if (keep) env.push_back(entry);
    }
    env.push_back("PATH=" + m_planted + ":/usr/bin:/bin");
    env.push_back("STUB_RECORD=" + m_record);
    env.push_back("STUB_RELEASE=" + m_release);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = m_root + "/launcher-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, m_current.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::vector<BYTE> bytes;
    ReadLocalFile(out, bytes);
    output.assign(bytes.begin(), bytes.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The record once it holds a line (at most a few seconds).
  std::string WaitForRecord()
  {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      std::vector<BYTE> bytes;
      if (ReadLocalFile(m_record, bytes) && !bytes.empty()) {
        text.assign(bytes.begin(), bytes.end());
        if (text.find('\n') != std::string::npos) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return text;
  }

  std::string Real(const std::string& path)
  {
    char* real = realpath(path.c_str(), nullptr);
    std::string out = real ? real : path;
    free(real);
    return out;
  }

  std::string m_launcherFolder, m_planted, m_current, m_launcher, m_record, m_release;
};

TEST_F(SetupProgramTest, A64BitMachineStartsSetup64FromTheLauncherFolderAndNotAProgramOnPath)
{
  Stub(m_launcherFolder + "/setup64", "media");
  Stub(m_launcherFolder + "/setup32.exe", "media");
  std::string output;
  EXPECT_EQ(Run(false, output), 0);
  EXPECT_EQ(output, "") << "no message, and no display is needed";
  // The launcher has ended; the installer it started still runs.
  EXPECT_EQ(WaitForRecord(), "media setup64 0 " + Real(m_current) + "\n");
  WriteLocalFile(m_release, "", 0);
}

TEST_F(SetupProgramTest, A32BitMachineStartsSetup32)
{
  Stub(m_launcherFolder + "/setup64.exe", "media");
  Stub(m_launcherFolder + "/setup32.exe", "media");
  std::string output;
  EXPECT_EQ(Run(true, output), 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(WaitForRecord(), "media setup32.exe 0 " + Real(m_current) + "\n");
}

TEST_F(SetupProgramTest, OnlySetup32OnA64BitMachineStartsNothingAndSaysNothing)
{
  Stub(m_launcherFolder + "/setup32.exe", "media");
  std::string output;
  EXPECT_EQ(Run(false, output), 0);
  EXPECT_EQ(output, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(FileExists(CString(m_record.c_str()))) << "nothing was started";
}

}  // namespace
