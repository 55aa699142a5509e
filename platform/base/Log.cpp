#include "platform/base/Log.h"

#include "platform/base/File.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A log past this size is set aside once (as "<name>.log.1") before the next line, so that a
// long-running installation keeps a bounded pair of files.
constexpr off_t kMaxLogBytes = 4 * 1024 * 1024;

std::mutex s_lock;

std::string Stamp()
{
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int ms = (int)(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
  return text;
}

}  // namespace

std::string LogFilePath(const char* name) { return GetDataRoot() + "/logs/" + (name ? name : "") + ".log"; }

void WriteLog(const char* name, const std::string& line, bool toTerminal)
{
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::lock_guard<std::mutex> guard(s_lock);
  if (toTerminal) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
  const std::string path = LogFilePath(name);
  const std::string folder = path.substr(0, path.find_last_of('/'));
  if (!CreateLocalDirectoryTree(folder)) return;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size > kMaxLogBytes) std::rename(path.c_str(), (path + ".1").c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string entry = Stamp() + " " + text + "\n";
  // One write per line: lines of two processes (the program and a tool) never interleave.
  size_t done = 0;
  while (done < entry.size()) {
    const ssize_t n = write(fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
}
