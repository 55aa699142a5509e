/*
 * Translates program paths to local POSIX paths and does file work through system calls and
 * std::filesystem. The functions taking a CString first call MapPath, which reads the data root
 * from the environment again for a drive path, and then work on the local string, where an empty
 * string means failure. Copies and whole-file writes build a hidden temporary beside the target
 * and rename it into place, so readers see the old file or the new one. RemoveDeadWritersTemps
 * later recognises those temporaries by name alone. The only state kept between calls is the
 * temporary counter and the folder-copy check.
 */
#include "platform/base/File.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// A lone "/" is kept, because stripping it would turn the root into an empty path.
std::string StripTrailingSlashes(std::string s)
{
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Gives a folder that can be opened for any target: "a.txt" gives ".", "/a.txt" gives "/", and
// "/d/a.txt" gives "/d".
std::string ParentOf(const std::string& local)
{
  size_t slash = local.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return local.substr(0, slash);
}

std::string NameOf(const std::string& local)
{
  size_t slash = local.rfind('/');
  return slash == std::string::npos ? local : local.substr(slash + 1);
}

// Follows links, so a link whose target is gone counts as missing.
bool StatOf(const std::string& local, struct stat& st) { return !local.empty() && stat(local.c_str(), &st) == 0; }

// One write bit for owner, group or others is enough to make a file count as writable, whoever is
// asking.
bool IsReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// write may take only part of the data, so the loop advances by what was accepted. An interrupted
// call is simply repeated; any other error ends it with part of the data possibly written.
bool WriteAll(int fd, const void* data, size_t size)
{
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= (size_t)n;
  }
  return true;
}

// A new file beside target, so that the final rename stays on one file system. The name is
// hidden and unique within the process and across processes.
int CreateTempBeside(const std::string& target, std::string& tempPath)
{
  // Shared by all threads, so two simultaneous writes to the same target get different names.
  static std::atomic<unsigned> counter{0};
  std::string folder = ParentOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%d.%u", (int)getpid(), counter.fetch_add(1));
    tempPath = folder + "/." + NameOf(target) + suffix;
    // O_EXCL makes creation fail on an existing name, such as one left by an earlier process with
    // the same number. Only that case tries the next counter value; any other error is returned at
    // once.
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process that made a temporary of CreateTempBeside, from its name; 0 when it is none.
pid_t TempWriter(const std::string& name)
{
  // Must stay in step with the name built by CreateTempBeside: ".a.ini.tmp123.4" gives 123. The
  // leading dot, both numbers and the end of the name are all checked, because a match may lead to
  // deletion.
  if (name.size() < 2 || name[0] != '.') return 0;
  // Searches from the end, since the target's own name may contain ".tmp" too.
  const size_t tmp = name.rfind(".tmp");
  if (tmp == std::string::npos || tmp == 0) return 0;
  const char* at = name.c_str() + tmp + 4;
  char* end = nullptr;
  const long pid = std::strtol(at, &end, 10);
  if (end == at || pid <= 0 || *end != '.') return 0;
  at = end + 1;
  std::strtoul(at, &end, 10);
  return end != at && *end == 0 ? (pid_t)pid : 0;
}

// rename that refuses to replace an existing target.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
  // The kernel checks and renames in one step, so a target created by another process in between
  // is not overwritten. On failure errno stays set for MoveFile, which looks for EXDEV.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name just as well.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  // Both names refer to the same file at this point; removing the old one completes the move.
  unlink(from.c_str());
  return true;
}

bool CopyLocalFile(const std::string& from, const std::string& to, bool failIfExists)
{
  if (from.empty() || to.empty()) return false;
  // Without O_NONBLOCK, opening a pipe with no writer would hang here, before the check for a
  // regular file could refuse it.
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat src;
  if (fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
    close(in);
    return false;
  }
  struct stat dst;
  // This check refuses early, before any data is copied. With failIfExists the final word belongs
  // to RenameNoReplace, as the target may appear during the copy.
  if (stat(to.c_str(), &dst) == 0) {
    if (failIfExists || !S_ISREG(dst.st_mode) || IsReadOnlyMode(dst.st_mode)) {
      close(in);
      return false;
    }
  }
  std::string temp;
  int out = CreateTempBeside(to, temp);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), (size_t)n)) { ok = false; break; }
  }
  close(in);
  if (ok) {
    // Times are set after the last write, which would otherwise change them again. Mode bits go
    // through the open descriptor, so a read-only source mode does not get in the way of finishing
    // the copy.
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    futimens(out, times);
    ok = fchmod(out, src.st_mode & 07777) == 0;
  }
  // close stands first so that it runs even after a failure; it can also report a late write
  // error.
  ok = close(out) == 0 && ok;
  if (ok) ok = failIfExists ? RenameNoReplace(temp, to) : rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Resolves links and ".." first, so that two spellings of one folder compare equal; parts that do
// not exist yet are allowed. The slash test keeps "/d/ab" from counting as inside "/d/a", since
// the character at index 4 is 'b'.
bool IsInside(const std::string& inner, const std::string& outer)
{
  std::error_code ec;
  std::string a = std::filesystem::weakly_canonical(inner, ec).string();
  if (ec) return false;
  std::string b = std::filesystem::weakly_canonical(outer, ec).string();
  if (ec) return false;
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

// A failing entry does not stop the copy: the rest is still attempted and the result is false at
// the end. Existing target files are overwritten, and pipes, sockets and devices are skipped
// without counting as failures.
bool CopyLocalFolder(const std::string& from, const std::string& to)
{
  if (!CreateLocalDirectoryTree(to)) return false;
  DIR* dir = opendir(from.c_str());
  if (!dir) return false;
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string source = from + "/" + name, target = to + "/" + name;
    struct stat st;
    // lstat looks at the entry itself, which is what lets links be told apart from real folders
    // below.
    if (lstat(source.c_str(), &st) != 0) { ok = false; continue; }
    if (S_ISDIR(st.st_mode)) {
      // The recursive call comes before "&& ok" so that an earlier failure does not short-circuit
      // it away.
      ok = CopyLocalFolder(source, target) && ok;
    } else if (S_ISLNK(st.st_mode)) {
      // A linked file is copied as a file; a linked folder is left out, as it may lead in circles.
      if (stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ok = CopyLocalFile(source, target, false) && ok;
    } else if (S_ISREG(st.st_mode)) {
      ok = CopyLocalFile(source, target, false) && ok;
    }
  }
  closedir(dir);
  return ok;
}

bool WildcardMatch(const wchar_t* pattern, const wchar_t* name)
{
  // Iterative '*' matching with one back-tracking point.
  const wchar_t* star = nullptr;
  // Where the text taken by the last '*' currently ends. For "*.set" against "a.b.set", the first
  // dot matches but 'b' is not 's', so the pattern returns to just after the star and the star
  // takes one more character, until the second dot fits. The comparison is case-sensitive;
  // ListFolder lowers both sides beforehand.
  const wchar_t* resume = nullptr;
  while (*name) {
    if (*pattern == L'?' || (*pattern && *pattern != L'*' && *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

// Gives local time, not UTC. tm counts years from 1900 and months from 0, hence the two offsets,
// and nanoseconds are cut down to whole milliseconds.
void ToSystemTime(const struct timespec& ts, SYSTEMTIME& out)
{
  std::tm t{};
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &t);
  out.wYear = (WORD)(t.tm_year + 1900);
  out.wMonth = (WORD)(t.tm_mon + 1);
  out.wDayOfWeek = (WORD)t.tm_wday;
  out.wDay = (WORD)t.tm_mday;
  out.wHour = (WORD)t.tm_hour;
  out.wMinute = (WORD)t.tm_min;
  out.wSecond = (WORD)t.tm_sec;
  out.wMilliseconds = (WORD)(ts.tv_nsec / 1000000);
}

}  // namespace

// A variable that is set but empty counts as unset. Without a usable HOME the user database is
// asked, and "/tmp" is the last resort, so the result is never empty.
std::string GetDataRoot()
{
  const char* root = getenv("KORVANE_ROOT");
  if (root && *root) return StripTrailingSlashes(root);
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return StripTrailingSlashes(xdg) + "/korvane";
  const char* home = getenv("HOME");
  std::string homeFolder = home && *home ? home : "";
  if (homeFolder.empty()) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      homeFolder = found->pw_dir;
  }
  if (homeFolder.empty()) homeFolder = "/tmp";
  return StripTrailingSlashes(homeFolder) + "/.local/share/korvane";
}

// "C:\Halden\..\..\Data" becomes "c/Data" under the data root, as the second ".." finds nothing
// left to remove. "C:Data" maps like "C:\Data", because the text after the colon is read as
// components either way.
std::string MapPath(const CString& path)
{
  std::wstring p = path.str();
  std::replace(p.begin(), p.end(), L'\\', L'/');
  if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
    // Components are resolved here so that ".." cannot climb above the drive's folder.
    std::vector<std::wstring> parts;
    size_t i = 2;
    while (i <= p.size()) {
      size_t end = p.find(L'/', i);
      if (end == std::wstring::npos) end = p.size();
      std::wstring part = p.substr(i, end - i);
      if (part == L"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != L".") {
        parts.push_back(part);
      }
      i = end + 1;
    }
    // Setting bit 0x20 lowers an ASCII letter, so "C:" and "c:" share one folder. The case of the
    // other components is kept.
    std::wstring rest(1, (wchar_t)(p[0] | 0x20));
    for (const std::wstring& part : parts) rest += L"/" + part;
    std::string root = GetDataRoot();
    // A root of "/" is dropped here, or the result would begin with two slashes.
    return (root == "/" ? "" : root) + "/" + WideToUtf8(rest);
  }
  // Without a drive letter only separators are tidied; ".." stays as written, and an empty path
  // stays empty.
  std::wstring out;
  out.reserve(p.size());
  for (wchar_t c : p)
    if (!(c == L'/' && !out.empty() && out.back() == L'/')) out += c;
  while (out.size() > 1 && out.back() == L'/') out.pop_back();
  return WideToUtf8(out);
}

CString UnmapPath(const std::string& localPath)
{
  // Purely textual: "." and ".." and doubled slashes are resolved without touching the disk, so
  // the path need not exist.
  std::string local = std::filesystem::path(localPath).lexically_normal().string();
  if (local.size() > 1) local = StripTrailingSlashes(local);
  const std::string root = GetDataRoot();
  std::vector<std::string> roots{root};
  std::error_code ec;
  // A root reached through a link is the same root when the dialog answers with the real path.
  const std::string real = std::filesystem::weakly_canonical(root, ec).string();
  if (!ec && !real.empty() && real != root) roots.push_back(real);
  for (const std::string& r : roots) {
    // The closing slash makes the match end at a component: with root "/x/korvane", the path
    // "/x/korvane2/c" is not taken for one inside it.
    const std::string prefix = r == "/" ? "/" : r + "/";
    if (local.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = local.substr(prefix.size());
    // Drive folders are made lower case; another folder of the root is no drive.
    if (rest.empty() || rest[0] < 'a' || rest[0] > 'z' || (rest.size() > 1 && rest[1] != '/')) continue;
    // A host name holding a backslash would come back as two components.
    if (rest.find('\\') != std::string::npos) break;
    // With rest "c/Halden/Data" the tail starts at index 2 and the result is "C:\Halden\Data";
    // with rest "c" the tail is empty and the result is "C:\".
    std::wstring tail = Utf8ToWide(rest.size() > 2 ? rest.substr(2) : std::string());
    std::replace(tail.begin(), tail.end(), L'/', L'\\');
    std::wstring program;
    program += (wchar_t)(rest[0] - 'a' + 'A');
    program += L":\\";
    return CString((program + tail).c_str());
  }
  return CString(Utf8ToWide(localPath).c_str());
}

BOOL PathFileExists(const CString& path)
{
  struct stat st;
  return StatOf(MapPath(path), st);
}

BOOL FileExists(const CString& path)
{
  struct stat st;
  return StatOf(MapPath(path), st) && S_ISREG(st.st_mode);
}

BOOL FolderExists(const CString& path)
{
  struct stat st;
  return StatOf(MapPath(path), st) && S_ISDIR(st.st_mode);
}

BOOL CreateDirectory(const CString& path)
{
  // A drive's root always exists on the original platform: its folder under the data root is
  // made on first use, so creating "C:\\Halden" works on a fresh data root.
  const std::wstring& p = path.str();
  if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
    std::error_code ec;
    std::filesystem::create_directories(MapPath(path.Left(2)), ec);
  }
  std::string local = MapPath(path);
  return !local.empty() && mkdir(local.c_str(), 0777) == 0;
}

// The answer comes from looking at the folder afterwards, not from the error code, so a folder
// that existed already counts as success.
BOOL CreateLocalDirectoryTree(const std::string& local)
{
  if (local.empty()) return FALSE;
  std::error_code ec;
  std::filesystem::create_directories(local, ec);
  struct stat st;
  return StatOf(local, st) && S_ISDIR(st.st_mode);
}

BOOL CreateDirectoryTree(const CString& path) { return CreateLocalDirectoryTree(MapPath(path)); }

BOOL RemoveDirectory(const CString& path)
{
  std::string local = MapPath(path);
  return !local.empty() && rmdir(local.c_str()) == 0;
}

// lstat is used so that a link is removed itself and its target is left alone. The read-only test
// has to be explicit, because unlink asks for write permission on the folder, not on the file.
BOOL DeleteFile(const CString& path)
{
  std::string local = MapPath(path);
  struct stat st;
  if (lstat(local.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
  if (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)) return FALSE;
  return unlink(local.c_str()) == 0;
}

BOOL CopyFile(const CString& from, const CString& to, BOOL failIfExists)
{
  return CopyLocalFile(MapPath(from), MapPath(to), failIfExists != FALSE);
}

namespace {
std::atomic<FolderCopyCheck> s_folderCopyCheck{nullptr};
}

// Returns the previous check, so a caller can put it back when done.
FolderCopyCheck SetFolderCopyCheck(FolderCopyCheck check) { return s_folderCopyCheck.exchange(check); }

BOOL CopyFolder(const CString& from, const CString& to)
{
  if (FolderCopyCheck check = s_folderCopyCheck.load(); check && !check(from, to)) return FALSE;
  std::string source = MapPath(from), target = MapPath(to);
  struct stat st;
  if (!StatOf(source, st) || !S_ISDIR(st.st_mode)) return FALSE;
  // A copy into the folder itself would never end.
  if (IsInside(target, source)) return FALSE;
  return CopyLocalFolder(source, target);
}

// A path that never existed is no error to remove_all, and the closing lstat then confirms that
// nothing is there, not even a dangling link.
BOOL RemoveFolderTree(const CString& path)
{
  std::string local = MapPath(path);
  if (local.empty()) return FALSE;
  std::error_code ec;
  std::filesystem::remove_all(local, ec);
  struct stat st;
  return !ec && lstat(local.c_str(), &st) != 0;
}

BOOL MoveFile(const CString& from, const CString& to)
{
  std::string source = MapPath(from), target = MapPath(to);
  struct stat st;
  if (source.empty() || target.empty() || lstat(source.c_str(), &st) != 0) return FALSE;
  if (RenameNoReplace(source, target)) return TRUE;
  // EXDEV means the two paths lie on different file systems, the one failure that copying can get
  // round. An existing target ends here.
  if (errno != EXDEV) return FALSE;
  // Another file system: copy, then remove the original once the copy is complete.
  if (S_ISDIR(st.st_mode)) {
    struct stat existing;
    if (lstat(target.c_str(), &existing) == 0 || !CopyLocalFolder(source, target)) return FALSE;
    std::error_code ec;
    std::filesystem::remove_all(source, ec);
    return TRUE;
  }
  // Copying with failIfExists keeps the rule that a move never replaces a target, even one that
  // appeared meanwhile.
  if (!CopyLocalFile(source, target, true)) return FALSE;
  unlink(source.c_str());
  return TRUE;
}

BOOL ReadLocalFile(const std::string& local, std::vector<BYTE>& bytes, int* error)
{
  bytes.clear();
  // Leaves the buffer empty on failure, so a caller never sees part of a file.
  auto fail = [&](int e) {
    if (error) *error = e;
    bytes.clear();
    return FALSE;
  };
  if (local.empty()) return fail(ENOENT);
  // Non-blocking so that a pipe or device in the file's place fails instead of hanging.
  int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct stat st;
  int statError = fstat(fd, &st) != 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : (S_ISREG(st.st_mode) ? 0 : EINVAL));
  if (statError != 0) {
    close(fd);
    return fail(statError);
  }
  // Only a size hint: the loop reads until end of file, so a file that grows or shrinks meanwhile
  // is still handled.
  bytes.reserve((size_t)st.st_size);
  char buffer[1 << 15];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may change errno.
      int e = errno;
      close(fd);
      return fail(e);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  if (error) *error = 0;
  return TRUE;
}

BOOL WriteLocalFile(const std::string& local, const void* data, size_t size)
{
  if (local.empty() || (size > 0 && !data)) return FALSE;
  struct stat existing;
  bool exists = stat(local.c_str(), &existing) == 0;
  // The rename below needs permission on the folder only, so a read-only file would be replaced
  // without this test.
  if (exists && (!S_ISREG(existing.st_mode) || IsReadOnlyMode(existing.st_mode))) return FALSE;
  std::string temp;
  int fd = CreateTempBeside(local, temp);
  if (fd < 0) return FALSE;
  bool ok = WriteAll(fd, data, size);
  // The temporary is a new file with default permissions; the old file's mode is carried over so
  // that replacing the contents does not change access.
  if (ok && exists) ok = fchmod(fd, existing.st_mode & 07777) == 0;
  // The data must be on disk before the rename makes it the file.
  if (ok) ok = fdatasync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), local.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

BOOL ReadWholeFile(const CString& path, std::vector<BYTE>& bytes) { return ReadLocalFile(MapPath(path), bytes); }

BOOL WriteWholeFile(const CString& path, const void* data, size_t size)
{
  return WriteLocalFile(MapPath(path), data, size);
}

// Signal 0 only asks whether the process exists. ESRCH alone proves that the writer is gone; a
// refusal for lack of permission means it is running, and its file stays.
int RemoveDeadWritersTemps(const CString& folder)
{
  const std::string local = MapPath(folder);
  DIR* dir = local.empty() ? nullptr : opendir(local.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    const pid_t writer = TempWriter(entry->d_name);
    // A writer that still runs (or a new process of its number) may be in the middle of it.
    if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
    if (unlink((local + "/" + entry->d_name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

// A folder gives -1 as well, not only a missing file; an empty file gives 0.
long long GetFileSize(const CString& path)
{
  struct stat st;
  if (!StatOf(MapPath(path), st) || !S_ISREG(st.st_mode)) return -1;
  return (long long)st.st_size;
}

BOOL GetFileLastWriteTime(const CString& path, SYSTEMTIME& localTime)
{
  struct stat st;
  if (!StatOf(MapPath(path), st)) return FALSE;
  ToSystemTime(st.st_mtim, localTime);
  return TRUE;
}

BOOL IsFileReadOnly(const CString& path)
{
  struct stat st;
  return StatOf(MapPath(path), st) && IsReadOnlyMode(st.st_mode);
}

// Going back and forth may lose bits: 0664 becomes 0444 and returns as 0644, since only the
// owner's write bit is restored.
BOOL SetFileReadOnly(const CString& path, BOOL readOnly)
{
  std::string local = MapPath(path);
  struct stat st;
  if (!StatOf(local, st)) return FALSE;
  mode_t mode = st.st_mode & 07777;
  // Writable again means writable for the owner; the others keep what they had.
  mode = readOnly ? (mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(local.c_str(), mode) == 0;
}

std::vector<CString> ListFolder(const CString& folder, const CString& pattern, bool folders)
{
  std::vector<CString> names;
  std::string local = MapPath(folder);
  if (local.empty()) return names;
  DIR* dir = opendir(local.c_str());
  if (!dir) return names;
  CString wanted = pattern.IsEmpty() ? CString(L"*") : pattern;
  wanted.MakeLower();
  // "*.*" means every name, with or without a dot, as on the original platform.
  if (wanted == L"*.*") wanted = L"*";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // Links are followed, so a linked file or folder is listed as what it points to, and a
    // dangling link is left out.
    if (!StatOf(local + "/" + name, st)) continue;
    if (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    CString wide(Utf8ToWide(name));
    // Only this copy is lowered for matching; the caller gets the name as it is on disk.
    CString folded = wide;
    folded.MakeLower();
    if (WildcardMatch(wanted.GetString(), folded.GetString())) names.push_back(wide);
  }
  closedir(dir);
  // Names that differ only in case fall back to the exact comparison, so the order does not depend
  // on how the folder is read.
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
    int c = a.CompareNoCase(b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

// Reads the kernel's link to the running executable, so the result does not depend on the working
// directory. If that fails, "." is returned.
std::string GetProgramFolder()
{
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  return exe.parent_path().string();
}
