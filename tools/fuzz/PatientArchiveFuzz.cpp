// The patient archive import into a scratch embedded database (the type-0 module in the
// scratch data root), the way an archive from another installation arrives.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "platform/base/File.h"
#include "settings/SystemConfig.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

bool OpenScratchDatabase()
{
  g_MainFolder = L"C:\\Halden";
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  CreateDirectoryTree(L"C:\\Halden\\Data");
  CreateDirectoryTree(L"C:\\Import");
  // The database object loads its module from the main folder.
  std::error_code ec;
  std::filesystem::copy_file(GetProgramFolder() + "/libqormsjet62.so", MapPath(L"C:\\Halden") + "/libqormsjet62.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\Scratch");
  theDatabase.Open(0);
  return theDatabase.m_module != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static const bool open = OpenScratchDatabase();
  if (!open) {
    std::fprintf(stderr, "the scratch database did not open\n");
    std::abort();
  }
  const CString path = L"C:\\Import\\fuzzed.zip";
  if (!fuzz::WriteInput(path, data, size)) return 0;
  theDatabase.ImportPatientArchive(path);
  return 0;
}
