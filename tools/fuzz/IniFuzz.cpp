// The ini reader (and the writer that rewrites a file it has read).
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  // Initialised on the first input, after Prepare, so the folder is made under the scratch root.
  static bool folder = CreateDirectoryTree(L"C:\\Halden");
  (void)folder;
  const wchar_t* file = L"C:\\Halden\\Halden620sys.ini";
  if (!fuzz::WriteInput(file, data, size)) return 0;
  wchar_t text[256];
  for (const wchar_t* section : {L"Halden 6.2.0", L"", L"a"}) {
    for (const wchar_t* key : {L"Main Folder", L"Database Type", L"", L"Inst Data"}) {
      GetPrivateProfileString(section, key, L"none", text, 256, file);
      // This overload takes no caller buffer, unlike the call above with its limit of 256
      // characters.
      GetPrivateProfileString(section, key, L"", file);
      GetPrivateProfileInt(section, key, -1000, file);
    }
  }
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"2", file);
  // A null value asks for the key to be removed, so the rewrite covers both setting and deleting
  // before the last read.
  WritePrivateProfileString(L"Halden 6.2.0", L"Scale", nullptr, file);
  GetPrivateProfileInt(L"Halden 6.2.0", L"Database Type", -1000, file);
  return 0;
}
