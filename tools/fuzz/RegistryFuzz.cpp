// The registry store: the input is the machine tree's store file, read at every call.
#include "platform/base/File.h"
#include "platform/base/Registry.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

// Writes the input as the HKLM store file, then opens three key paths in turn, the last one empty,
// and queries, sets and deletes values under each that opens. A path that does not open is
// skipped, so a refused store still ends normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static const std::string folder = std::string(getenv("KORVANE_ROOT") ? getenv("KORVANE_ROOT") : ".") + "/registry";
  static bool made = CreateDirectoryTree(CString(folder.c_str()));
  (void)made;
  const CString store = CString((folder + "/HKLM.reg").c_str());
  if (!fuzz::WriteInput(store, data, size)) return 0;
  for (const wchar_t* path : {L"Software\\Halden Technologies\\Korvane50", L"Software", L""}) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) continue;
    for (const wchar_t* name : {L"Main Folder", L"Database Type", L"Blob", L""}) {
      BYTE buffer[512];
      DWORD type = 0, bytes = sizeof buffer;
      RegQueryValueEx(key, name, &type, buffer, &bytes);
      // With a null buffer and a zero count the query asks for the value's size alone, a separate
      // case from the copy into 512 bytes above.
      bytes = 0;
      RegQueryValueEx(key, name, &type, nullptr, &bytes);
    }
    const DWORD two = 2;
    RegSetValueEx(key, L"Database Type", REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    RegDeleteValue(key, L"Blob");
    RegCloseKey(key);
  }
  return 0;
}
