/*
 * Reads and writes the database settings in the system ini and prepares the folders and files
 * around the linked Jet database. The getters and setters go straight to the ini and cache nothing
 * here. PrepareLinkedDatabase takes its target from GetLinkerFolder, creates missing folders and
 * may delete an outdated linked file. It creates no database itself but reports that need through
 * its two flags.
 */
#include "database/DatabaseConfig.h"

#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "settings/SystemConfig.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

const wchar_t kLegacyPasswordKey[] = L"Legacy Database Password";
// The value installations have always had; the ini key overrides it.
const wchar_t kDefaultLegacyPassword[] = L"HaldenQor";

// Base 10 is given explicitly so that a leading zero does not select octal: "08" gives 8. Text
// without leading digits gives 0.
int DecimalAt(const CString& text, int first, int count)
{
  return std::wcstol(text.Mid(first, count).GetString(), nullptr, 10);
}

// The last-write date as the file time gives it, without conversion to local time.
bool GetLastWriteDate(const CString& file, int& year, int& month, int& day)
{
  struct stat st;
  if (stat(MapPath(file).c_str(), &st) != 0) return false;
  struct tm date;
  if (!gmtime_r(&st.st_mtime, &date)) return false;
  // struct tm counts years from 1900 and months from 0, so 121 and 2 become 2021 and 3.
  year = date.tm_year + 1900;
  month = date.tm_mon + 1;
  day = date.tm_mday;
  return true;
}

}  // namespace

int GetDatabaseType(int& type)
{
  type = ReadIniInt(g_SystemIniSection, L"Database Type", g_SystemIniPath);
  return type;
}

void SetDatabaseType(int type) { WriteIniInt(g_SystemIniSection, L"Database Type", type, g_SystemIniPath); }

void GetDatabaseFolder(CString& folder)
{
  folder = ReadIniString(g_SystemIniSection, L"Database Folder", g_SystemIniPath);
}

void SetDatabaseFolder(const CString& folder)
{
  WriteIniString(g_SystemIniSection, L"Database Folder", folder, g_SystemIniPath);
}

void GetDatabaseFilename(CString& file)
{
  file = ReadIniString(g_SystemIniSection, L"Database Filename", g_SystemIniPath);
}

void SetDatabaseFilename(const CString& file)
{
  WriteIniString(g_SystemIniSection, L"Database Filename", file, g_SystemIniPath);
}

const wchar_t* GetDatabaseModuleFile(int type)
{
  switch (type) {
  case 0: return L"C:\\Halden\\qormsjet62.dll";
  case 1: return L"C:\\Halden\\qormysqldebug.dll";
  case 2: return L"C:\\Halden\\qormsjet31.dll";
  default: return nullptr;
  }
}

CString GetLegacyDatabasePassword()
{
  CString password = ReadIniString(g_SystemIniSection, kLegacyPasswordKey, g_SystemIniPath);
  if (password.IsEmpty()) password = kDefaultLegacyPassword;
  return password;
}

// Flattens the whole path into one folder name: D:\Exams\Main becomes D_Exams_Main. Only the base
// folder is created here; the returned folder may not exist yet.
void GetLinkerFolder(CString& linkerFolder, const CString& folder)
{
  CString text = folder;
  text.Remove(L':');
  for (wchar_t c : {L'\\', L'/', L'*', L'?', L'"', L'<', L'>', L'|', L','}) text.Replace(c, L'_');
  if (!text.IsEmpty() && text[text.GetLength() - 1] == L'_') text.Remove(L'_');
  CString base = g_MainFolder + L"\\Data\\HaldenLinkerServer\\";
  if (!FolderExists(base)) CreateDirectoryTree(base);
  linkerFolder = base + text;
}

// createLinked is cleared first, but createMain is only ever set to 1, so the caller must
// initialise it.
CString PrepareLinkedDatabase(const CString& folder, int* createLinked, int* createMain)
{
  *createLinked = 0;
  CString mainFile = folder + L"\\qor.mdb";
  mainFile.Replace(L"\\\\", L"\\");
  if (!FolderExists(folder)) {
    if (!CreateDirectoryTree(folder)) {
      ErrorBox(L"Failed to create database folder.");
      return CString();
    }
    *createMain = 1;
  }
  if (!FileExists(mainFile)) *createMain = 1;

  CString linkerFolder;
  GetLinkerFolder(linkerFolder, folder);
  if (!FolderExists(linkerFolder)) CreateDirectoryTree(linkerFolder);
  CString linkedFile = linkerFolder + L"\\qor_linker.mdb";
  if (!FileExists(linkedFile)) {
    *createLinked = 1;
    return linkerFolder;
  }

  // A linked database older than the installation links tables of an earlier version.
  CString installed = ReadIniString(g_SystemIniSection, L"Inst Data", g_SystemIniPath);
  // The installation date is read as month, day and year: "03152021" gives 3, 15 and 2021. Text
  // shorter than four characters gives year 0, so no file counts as older and the linked database
  // stays.
  int month = DecimalAt(installed, 0, 2);
  int day = DecimalAt(installed, 2, 2);
  int year = installed.GetLength() >= 4 ? std::wcstol(installed.Right(4).GetString(), nullptr, 10) : 0;
  int fileYear = 0, fileMonth = 0, fileDay = 0;
  if (GetLastWriteDate(linkedFile, fileYear, fileMonth, fileDay)) {
    // The first part that differs decides, year before month before day. With an installation on
    // 15 March 2021, a file of 14 March is older and is replaced, while one of the same day is
    // kept.
    bool older = fileYear != year ? fileYear < year : fileMonth != month ? fileMonth < month : fileDay < day;
    if (older) {
      DeleteFile(linkedFile);
      *createLinked = 1;
    }
  }
  return linkerFolder;
}
