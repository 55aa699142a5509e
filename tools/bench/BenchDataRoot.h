// The data root of the benchmarks that start the program in-process: a fresh temporary folder
// with the system ini of an installation on the embedded database, edition 1.
#pragma once

#include "platform/base/File.h"
#include "platform/base/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// The root's folder, empty when it could not be made.
inline std::string MakeBenchDataRoot()
{
  std::string root = std::filesystem::temp_directory_path().string() + "/korvane-bench-XXXXXX";
  if (!mkdtemp(root.data())) return std::string();
  setenv("KORVANE_ROOT", root.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const wchar_t* ini = L"C:\\Halden\\Halden620sys.ini";
  CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Data\\MSJet"));
  WritePrivateProfileString(L"Halden 6.2.0", L"Main Folder", L"C:\\Halden", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"0", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Folder", L"C:\\Halden\\Data\\MSJet", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"Edition", L"1", ini);
  return root;
}
