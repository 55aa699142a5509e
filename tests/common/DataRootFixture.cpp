#include "tests/common/DataRootFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace korvane::test {

// Runs a program by argument vector (never through a shell) and collects its output; the child
// is killed when it outlives the time limit. The exit code, or -1.
int RunProgram(const std::vector<std::string>& args, std::string* output, int seconds)
{
  // Spawned rather than forked: a fork copies the page tables of a large (sanitized) test
  // process, slow on a loaded machine, and a close-on-exec pipe keeps a program started by
  // another thread at the same moment from holding this one's write end open.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (output) *output = std::string("cannot start ") + args[0] + ": " + std::strerror(spawned);
    return spawned == ENOENT ? 127 : -1;
  }
  close(pipeFds[1]);
  std::string text;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  bool killed = false;
  for (;;) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, (size_t)n);
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  if (killed || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int FreeLoopbackPort()
{
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t length = sizeof a;
  int port = 0;
  if (bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &length) == 0) port = ntohs(a.sin_port);
  close(s);
  return port;
}

namespace {

// The folders this process made; never destroyed, so that removal at exit cannot outlive them.
struct MadeFolders {
  std::mutex mutex;
  std::vector<std::string> paths;
  pid_t owner = 0;
};

MadeFolders& Made()
{
  static MadeFolders* made = new MadeFolders;
  return *made;
}

}  // namespace

std::string MakeTempFolder(const char* prefix)
{
  std::string base = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return std::string();
  MadeFolders& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  // Registered at the first folder, so that it runs after the destructors of the static objects
  // (servers, fixtures) that were made later and may still write there.
  if (made.owner == 0) {
    made.owner = getpid();
    std::atexit(RemoveMadeFolders);
  }
  made.paths.emplace_back(buf.data());
  return made.paths.back();
}

void RemoveMadeFolders()
{
  MadeFolders& made = Made();
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(made.mutex);
    // A forked child that exits must leave its parent's folders alone.
    if (made.owner != getpid()) return;
    paths.swap(made.paths);
  }
  for (const std::string& path : paths) RemoveTree(path);
}

void RemoveTree(const std::string& path)
{
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void DataRootTest::SetUp()
{
  const char* prev = getenv("KORVANE_ROOT");
  m_previousRoot = prev ? prev : "";
  m_root = MakeTempFolder("korvane-root-");
  ASSERT_FALSE(m_root.empty());
  setenv("KORVANE_ROOT", m_root.c_str(), 1);
}

void DataRootTest::TearDown()
{
  RemoveTree(m_root);
  if (m_previousRoot.empty())
    unsetenv("KORVANE_ROOT");
  else
    setenv("KORVANE_ROOT", m_previousRoot.c_str(), 1);
}

MessageBoxRecorder::MessageBoxRecorder()
{
  m_previous = SetMessageBoxPresenter([this](const MessageBoxRequest& box) {
    m_boxes.push_back(box);
    if (!m_answers.empty()) {
      int answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    }
    return DefaultMessageBoxAnswer(box.flags);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(m_previous); }

std::string SourceDir()
{
  const char* dir = getenv("KORVANE_SOURCE_DIR");
  return dir ? dir : ".";
}

}  // namespace korvane::test
