/*
 * Turns program names, arguments and document paths into a StartedProgram and launches it as a
 * child process without waiting. The public functions convert wide text to local paths or UTF-8,
 * and the launches meet in Spawn. There an installed starter takes the request over; otherwise
 * posix_spawn runs it and a detached thread collects the exit status. The starter pointer is the
 * state shared between calls, held in an atomic so that it can be swapped while others launch.
 */
#include "platform/base/Shell.h"

#include "platform/base/File.h"

#include <atomic>
#include <functional>
#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<ProgramStarter> g_starter{nullptr};

bool Exists(const std::string& local)
{
  // stat follows symbolic links, so a dangling link counts as missing, while a folder counts as
  // present.
  struct stat st;
  return !local.empty() && stat(local.c_str(), &st) == 0;
}

// exited, when given, hears the program's exit status (-1 for one ended by a signal) on the
// thread that collected it.
BOOL Spawn(const StartedProgram& what, std::function<void(int)> exited = {})
{
  // Tested before the starter is consulted, so a starter never receives an empty program.
  if (what.program.empty()) return FALSE;
  if (ProgramStarter starter = g_starter.load()) return starter(what);

  // The pointers borrow from the strings in what, which must stay unchanged until the spawn call
  // returns. The list has to end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(what.program.c_str()));
  for (const std::string& argument : what.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The folder change happens in the child; this process keeps its own current folder.
  if (!what.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, what.workingFolder.c_str());
  // The child starts with no blocked signals and a broken pipe ending it, whatever this
  // process has set for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags the mask and the default set stored above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  bool onPath = what.program.find('/') == std::string::npos;
  int result = onPath ? posix_spawnp(&pid, what.program.c_str(), &actions, &attributes, argv.data(), environ)
                      : posix_spawn(&pid, what.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (result != 0) return FALSE;

  // Nobody waits for the program, so a small thread collects its exit and no zombie is left.
  try {
    // The program is already running here, so failing to create the thread does not turn the
    // result into FALSE.
    std::thread([pid, exited = std::move(exited)] {
      int status = 0;
      pid_t ended = 0;
      while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      // WEXITSTATUS has meaning only after a normal exit: exit code 3 is passed on as 3, a killed
      // program as -1.
      if (exited) exited(ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
  } catch (...) {
  }
  return TRUE;
}

BOOL OpenWithViewer(const CString& path, std::function<void(int)> exited = {})
{
  std::string local = MapPath(path);
  if (!Exists(local)) return FALSE;
  // An absolute path can never be taken for one of the viewer's options.
  if (local[0] != '/') {
    // With a null buffer getcwd allocates the result, which is freed below once copied.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return FALSE;
    local = std::string(cwd) + "/" + local;
    free(cwd);
  }
  return Spawn(StartedProgram{"xdg-open", {local}, std::string()}, std::move(exited));
}

}  // namespace

BOOL StartProgram(const CString& program, const std::vector<CString>& arguments, const CString& workingFolder)
{
  StartedProgram what;
  if (program.FindOneOf(L"\\/:") >= 0) {
    what.program = MapPath(program);
    const std::string exe = ".exe";
    if (!Exists(what.program) && what.program.size() > exe.size()) {
      std::string stem = what.program.substr(0, what.program.size() - exe.size());
      // "/opt/Tool.EXE" has 13 characters: the stem is "/opt/Tool" and the tail ".EXE" matches in
      // any case. The stem replaces the name only if it exists.
      if (CString(what.program.substr(stem.size()).c_str()).CompareNoCase(L".exe") == 0 && Exists(stem))
        what.program = stem;
    }
  } else {
    what.program = program.ToUtf8();
  }
  // Arguments are converted but not mapped, so a path among them must already be in the form the
  // program expects.
  for (const CString& argument : arguments) what.arguments.push_back(argument.ToUtf8());
  if (!workingFolder.IsEmpty()) what.workingFolder = MapPath(workingFolder);
  return Spawn(what);
}

BOOL OpenWithDesktop(const CString& path) { return OpenWithViewer(path); }

BOOL OpenWithDesktop(const CString& path, std::function<void(int)> exited)
{
  return OpenWithViewer(path, std::move(exited));
}

BOOL OpenTextFile(const CString& path) { return FileExists(path) && OpenWithViewer(path); }

// Returns the previous starter so that the caller can put it back; nullptr restores real
// launching.
ProgramStarter SetProgramStarter(ProgramStarter starter) { return g_starter.exchange(starter); }
