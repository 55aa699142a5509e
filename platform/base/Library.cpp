#include "platform/base/Library.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// Handles LoadLibrary gave out, with their counts, so that a stray handle is refused rather
// than passed to the loader. Built on first use: objects built by static initialisers (the
// hardware object) load libraries before this file's own initialisers may have run.
std::mutex g_lock;
std::unordered_map<void*, int>& Loaded()
{
  static std::unordered_map<void*, int> loaded;
  return loaded;
}

bool EndsWithNoCase(const std::wstring& s, const wchar_t* tail)
{
  size_t n = std::wcslen(tail);
  return s.size() >= n && CString(s.substr(s.size() - n)).CompareNoCase(tail) == 0;
}

bool IsFile(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Module names ignore case on the original platform: "vorlick.dll" finds libVorlick.so.
std::string FindIgnoringCase(const std::string& path)
{
  if (IsFile(path)) return path;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0 && IsFile(folder + "/" + entry->d_name)) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string ResolveLibraryPath(const wchar_t* name)
{
  std::wstring path = name ? name : L"";
  if (path.empty()) return std::string();
  std::wstring unified = path;
  for (wchar_t& c : unified)
    if (c == L'\\') c = L'/';
  size_t slash = unified.rfind(L'/');
  bool hasFolder = slash != std::wstring::npos || (unified.size() >= 2 && unified[1] == L':');
  size_t nameStart = slash != std::wstring::npos ? slash + 1 : (hasFolder ? 2 : 0);
  std::wstring file = unified.substr(nameStart);
  std::wstring local;
  if (EndsWithNoCase(file, L".so")) {
    local = file;
  } else {
    // "X.dll", or "X" which means "X.dll" as on the original platform.
    size_t dot = file.rfind(L'.');
    std::wstring stem = dot == std::wstring::npos ? file : file.substr(0, dot);
    local = L"lib" + stem + L".so";
  }
  std::string folder = hasFolder ? MapPath(CString(path.substr(0, nameStart))) : GetProgramFolder();
  if (folder.empty()) folder = "/";
  return (folder == "/" ? std::string() : folder) + "/" + WideToUtf8(local);
}

HMODULE LoadLibrary(const wchar_t* name)
{
  std::string path = ResolveLibraryPath(name);
  if (path.empty()) return nullptr;
  path = FindIgnoringCase(path);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  std::wstring given = name;
  // A module named by its install path ("C:\\Halden\\X.dll") that is not installed there is
  // taken from the program's own folder, where the build puts every module.
  if (!handle && given.find_first_of(L"\\/:") != std::wstring::npos) {
    std::string besideProgram = GetProgramFolder() + path.substr(path.rfind('/'));
    besideProgram = FindIgnoringCase(besideProgram);
    if (besideProgram != path) handle = dlopen(besideProgram.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // A bare "libX.so" that is not beside the program may be one of the system's libraries.
  if (!handle && EndsWithNoCase(given, L".so") && given.find_first_of(L"\\/:") == std::wstring::npos)
    handle = dlopen(WideToUtf8(given).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  ++Loaded()[handle];
  return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
  // Small values are ordinals on the original platform; modules here export names only.
  if (!module || (uintptr_t)name < 0x10000) return nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!Loaded().count(module)) return nullptr;
  }
  void* symbol = dlsym(module, name);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Loaded().find(module);
    if (!module || it == Loaded().end()) return FALSE;
    if (--it->second == 0) Loaded().erase(it);
  }
  return dlclose(module) == 0;
}
