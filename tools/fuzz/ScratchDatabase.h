// An embedded database of its own in the scratch data root, opened through the type-0 module,
// for the targets and the seeds that go through the database object.
#pragma once

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "platform/base/File.h"
#include "settings/SystemConfig.h"

#include <filesystem>

namespace fuzz {

inline bool OpenScratchDatabase(const CString& folder)
{
  g_MainFolder = L"C:\\Halden";
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  CreateDirectoryTree(L"C:\\Halden\\Data");
  // The database object loads its module from the main folder.
  std::error_code ec;
  std::filesystem::copy_file(GetProgramFolder() + "/libqormsjet62.so", MapPath(L"C:\\Halden") + "/libqormsjet62.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  SetDatabaseType(0);
  SetDatabaseFolder(folder);
  theDatabase.Open(0);
  return theDatabase.m_module != nullptr;
}

}  // namespace fuzz
