// The built program, started as tools/run starts it on a fresh data root, ended by SIGTERM.
#include "tests/app/AppFixture.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {
namespace {

bool Exists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Waits for the child's end; -1 when it is still running after the time.
int WaitFor(pid_t pid, int seconds, int* status)
{
  for (int i = 0; i < seconds * 20; ++i) {
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

class ProgramTest : public korvane::test::DataRootTest {};

TEST_F(ProgramTest, StartsOnAFreshDataRootAndEndsInOrderOnSigterm)
{
  const std::string bin = GetProgramFolder(), build = bin + "/..";
  std::string output;
  ASSERT_EQ(korvane::test::RunProgram({"/usr/bin/env", "KORVANE_SKIP_BUILD=1", "KORVANE_BUILD_DIR=" + build,
                                       "KORVANE_ROOT=" + m_root, korvane::test::SourceDir() + "/tools/run", "--prepare-only"},
                                      &output, 120),
            0)
      << output;
  const std::string main = m_root + "/c/Halden";
  ASSERT_TRUE(Exists(main + "/Halden620sys.ini"));
  ASSERT_TRUE(Exists(main + "/libVorlick.so"));

  const std::string log = m_root + "/program.log";
  // The child only redirects and executes; the platform comes from this process (offscreen).
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    const std::string program = bin + "/Korvane620";
    execl(program.c_str(), program.c_str(), (char*)nullptr);
    _exit(127);
  }
  // The database file appears once the start-up has opened the embedded database.
  int status = 0;
  bool up = false;
  for (int i = 0; i < 1200 && !up; ++i) {
    up = Exists(main + "/Data/MSJet/qor.mdb");
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "the program ended by itself";
  }
  ASSERT_TRUE(up);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "the program ended by itself";
  kill(pid, SIGTERM);
  if (WaitFor(pid, 60, &status) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "no end after SIGTERM";
  }
  std::string text;
  std::vector<BYTE> bytes;
  if (ReadLocalFile(log, bytes)) text.assign(bytes.begin(), bytes.end());
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\settings620"), 92160);
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\newsettings620"), 465096);
  EXPECT_EQ(text.find("Error"), std::string::npos) << text;
}

}  // namespace
}  // namespace apptest
