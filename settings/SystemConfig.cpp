/*
 * Finds the main folder and makes sure the system ini exists there. LoadSystemConfig takes the
 * folder from the registry or a fixed default, creates it and its Data folder, and then points
 * g_SystemIniPath into it. If the ini is missing, its values are gathered from an older ini or the
 * registry, completed with defaults and written out. The ini helpers take section and file as
 * arguments, but callers using the globals get the full path only after LoadSystemConfig has run.
 */
#include "settings/SystemConfig.h"

#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "settings/RegistryKey.h"

#include <climits>
#include <cwctype>

CString g_MainFolder;
static const wchar_t* const kSystemIniName = L"Halden620sys.ini";
// Only a bare file name until LoadSystemConfig puts the main folder in front of it.
CString g_SystemIniPath = kSystemIniName;
CString g_SystemIniSection = L"Halden 6.2.0";

const wchar_t* const kSystemRegistryKey = L"Software\\Halden Technologies\\Korvane50";

int ReadIniInt(CString section, CString key, CString file)
{
  // A missing key gives -1000, so that number cannot be told apart from a stored -1000.
  return (int)GetPrivateProfileInt(section, key, -1000, file);
}

CString ReadIniString(CString section, CString key, CString file)
{
  // Read whole: a folder path cut short would send later writes to the wrong folder.
  return GetPrivateProfileString(section, key, L"", file);
}

void WriteIniString(CString section, CString key, CString value, CString file)
{
  WritePrivateProfileString(section, key, value, file);
}

void WriteIniInt(CString section, CString key, int value, CString file)
{
  WriteIniString(section, key, FormatString(L"%i", value), file);
}

namespace {

// The values of a new system ini, in the order they are written.
struct SystemValues {
  CString exportExcelFolder;
  // Stays 0 when no source supplies a type, and is then written to the new ini as 0.
  int databaseType = 0;
  CString databaseFolder;
  CString databaseFilename;
  CString exportFolder;
  CString lumoraFolder;
  CString settingsFolder;
  CString importFormat;
  CString screenshotFolder;
};

CString TodayText()
{
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  // Month, day, year without separators: 5 March 2021 gives 03052021.
  return FormatString(L"%02i%02i%04i", (int)now.wMonth, (int)now.wDay, (int)now.wYear);
}

// Decimal text as the older ini kept the database type; empty or non-numeric text gives 0.
int DecimalTextToInt(const CString& text)
{
  const std::wstring& s = text.str();
  size_t i = 0;
  while (i < s.size() && std::iswspace((wint_t)s[i])) ++i;
  bool negative = false;
  // The sign is consumed in either case, but only a minus is remembered.
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
  long long value = 0;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    value = value * 10 + (s[i] - L'0');
    // Stopping just past INT_MAX + 1 keeps the long long from overflowing on long input, yet still
    // lets -2147483648 through. "99999999999" stops at 9999999999 and is clamped to 2147483647.
    if (value > (long long)INT_MAX + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

// On Linux the drive of a program path is a folder under the data root; it stands in for a
// drive that always exists, so it is made before anything is created on it.
void EnsureDriveFolder(const CString& path)
{
  // Applies only to paths that start with a letter and a colon: for "C:\Halden" the folder checked
  // is "C:\". Other paths are left alone.
  if (path.GetLength() >= 2 && std::iswalpha((wint_t)path[0]) && path[1] == L':') {
    CString drive = path.Left(2) + L"\\";
    if (!FolderExists(drive)) CreateDirectoryTree(drive);
  }
}

// One level. A failure is reported: otherwise every later ini write would fail unseen.
bool CreateFolder(const CString& path, bool report)
{
  // Creation also fails when the folder is already there, so the second test turns that case into
  // success.
  if (CreateDirectory(path) || FolderExists(path)) return true;
  if (report) ErrorBox(FormatString(L"Failed to create folder \"%s\".", path));
  return false;
}

void ReadRegistryString(const CRegistryKey& key, const wchar_t* name, CString& value)
{
  key.ReadString(name, value);
}

void ReadFromRegistry(const CRegistryKey& machine, const CRegistryKey& user, SystemValues& v)
{
  ReadRegistryString(machine, L"Export Excel Folder", v.exportExcelFolder);
  ReadRegistryString(machine, L"Database Folder", v.databaseFolder);
  ReadRegistryString(machine, L"Database Filename", v.databaseFilename);
  ReadRegistryString(machine, L"Export Folder", v.exportFolder);
  ReadRegistryString(machine, L"Lumora Folder", v.lumoraFolder);
  ReadRegistryString(machine, L"Settings Folder", v.settingsFolder);
  ReadRegistryString(machine, L"Import Format", v.importFormat);
  ReadRegistryString(machine, L"Screenshot Folder", v.screenshotFolder);
  DWORD type = 0;
  if (machine.ReadDword(L"Database Type", type)) v.databaseType = (int)type;

  // A current-user value overrides the machine's when it says something else.
  struct { const wchar_t* name; CString* value; } userValues[] = {
      {L"Export Excel Folder", &v.exportExcelFolder}, {L"Database Folder", &v.databaseFolder},
      {L"Database Filename", &v.databaseFilename},    {L"Export Folder", &v.exportFolder},
      {L"Lumora Folder", &v.lumoraFolder},            {L"Settings Folder", &v.settingsFolder},
      {L"Screenshot Folder", &v.screenshotFolder},
  };
  // Import Format and Database Type are not in this table and come from the machine key alone. An
  // empty user value does not override.
  for (auto& entry : userValues) {
    CString text;
    if (user.ReadString(entry.name, text) && !text.IsEmpty() && text != *entry.value) *entry.value = text;
  }
}

void ReadFromOlderIni(const CString& file, const CRegistryKey& machine, SystemValues& v)
{
  // The oldest form kept only the spreadsheet folder, in the section named with a trailing blank.
  CString excel = ReadIniString(L"Halden ", L"Export Excel Folder", file);
  // Returning here leaves the other values empty and the database type 0; CreateSystemIni then
  // fills in the folders and the import format.
  if (!excel.IsEmpty()) {
    v.exportExcelFolder = excel;
    return;
  }
  v.exportExcelFolder = ReadIniString(L"Halden 6.1.0", L"Export Excel Folder", file);
  // Read as text and converted here, so a missing key gives 0 and not the -1000 of ReadIniInt.
  v.databaseType = DecimalTextToInt(ReadIniString(L"Halden 6.1.0", L"Database Type", file));
  v.databaseFolder = ReadIniString(L"Halden 6.1.0", L"Database Folder", file);
  // These were never kept in the older ini.
  ReadRegistryString(machine, L"Database Filename", v.databaseFilename);
  ReadRegistryString(machine, L"Export Folder", v.exportFolder);
  ReadRegistryString(machine, L"Lumora Folder", v.lumoraFolder);
  ReadRegistryString(machine, L"Settings Folder", v.settingsFolder);
  ReadRegistryString(machine, L"Import Format", v.importFormat);
  ReadRegistryString(machine, L"Screenshot Folder", v.screenshotFolder);
}

void DefaultFolder(CString& value, const CString& defaultFolder, bool report)
{
  // A path that exists is kept. One that does not is replaced by the default instead of being
  // created, so a folder on a drive that is absent at this moment is not carried into the new ini.
  if (PathFileExists(value)) return;
  value = defaultFolder;
  if (!FolderExists(value)) CreateFolder(value, report);
}

void CreateSystemIni(const CRegistryKey& machine, const CRegistryKey& user, bool reportFolders)
{
  const CString& ini = g_SystemIniPath;
  const CString& section = g_SystemIniSection;
  WriteIniString(section, L"Main Folder", g_MainFolder, ini);

  SystemValues v;
  CString older = g_MainFolder + L"\\Haldensys.ini";
  CString older610 = g_MainFolder + L"\\Halden610Sys.ini";
  // Haldensys.ini wins when both older files exist, and the registry is the main source only when
  // neither does.
  if (PathFileExists(older))
    ReadFromOlderIni(older, machine, v);
  else if (PathFileExists(older610))
    ReadFromOlderIni(older610, machine, v);
  else
    ReadFromRegistry(machine, user, v);

  DefaultFolder(v.exportExcelFolder, g_MainFolder + L"\\Export Excel Data", reportFolders);
  // Two levels below the main folder, while CreateFolder makes just one; this relies on
  // LoadSystemConfig having made Data already.
  DefaultFolder(v.databaseFolder, g_MainFolder + L"\\Data\\MSJet", reportFolders);
  DefaultFolder(v.exportFolder, g_MainFolder + L"\\Export Data", reportFolders);
  DefaultFolder(v.lumoraFolder, g_MainFolder + L"\\Lumora Lens Orders", reportFolders);
  // Falls back to the main folder itself, which LoadSystemConfig has already tried to create, so
  // no folder is made here.
  if (!PathFileExists(v.settingsFolder)) v.settingsFolder = g_MainFolder;
  if (!PathFileExists(v.screenshotFolder)) v.screenshotFolder = g_MainFolder;
  if (v.importFormat.IsEmpty()) v.importFormat = L"zip";

  WriteIniString(section, L"Export Excel Folder", v.exportExcelFolder, ini);
  WriteIniInt(section, L"Database Type", v.databaseType, ini);
  WriteIniString(section, L"Database Folder", v.databaseFolder, ini);
  WriteIniString(section, L"Database Filename", v.databaseFilename, ini);
  WriteIniString(section, L"Export Folder", v.exportFolder, ini);
  WriteIniString(section, L"Lumora Folder", v.lumoraFolder, ini);
  WriteIniString(section, L"Settings Folder", v.settingsFolder, ini);
  WriteIniString(section, L"Import Format", v.importFormat, ini);
  WriteIniString(section, L"Screenshot Folder", v.screenshotFolder, ini);
  WriteIniString(section, L"Dicom MWL Local AE", L"", ini);
  WriteIniString(section, L"Dicom MWL Target AE", L"", ini);
  WriteIniString(section, L"Dicom MWL IP Address", L"", ini);
  WriteIniString(section, L"Dicom MWL IP Port", L"", ini);
  WriteIniString(section, L"Dicom Modality", L"OPM \u2013 Ophthalmic Mapping", ini);
  // Records the day this ini was created; later starts write it only if it is empty.
  WriteIniString(section, L"Inst Data", TodayText(), ini);
}

}  // namespace

void LoadSystemConfig()
{
  // The current-user key is declared last so that it closes first.
  CRegistryKey machine(HKEY_LOCAL_MACHINE, kSystemRegistryKey);
  CRegistryKey user(HKEY_CURRENT_USER, kSystemRegistryKey);

  CString mainFolder;
  // The user key is consulted only when the machine key has no main folder, the reverse of the
  // precedence ReadFromRegistry gives the other folders.
  if (!machine.ReadString(L"Main Folder", mainFolder) && !user.ReadString(L"Main Folder", mainFolder))
    mainFolder = L"C:\\Halden";
  g_MainFolder = mainFolder;

  // One box is enough when the main folder itself cannot be made: nothing below it can be.
  bool mainMissing = false;
  if (!FolderExists(g_MainFolder)) {
    // CreateFolder makes a single level, so the drive folder has to exist before it is called.
    EnsureDriveFolder(g_MainFolder);
    mainMissing = !CreateFolder(g_MainFolder, true);
  }
  CString dataFolder = g_MainFolder + L"\\Data";
  if (!mainMissing && !FolderExists(dataFolder)) CreateFolder(dataFolder, true);

  // Must be set before the first ini access below, since both the check and CreateSystemIni use
  // this path.
  g_SystemIniPath = g_MainFolder + L"\\" + kSystemIniName;

  if (PathFileExists(g_SystemIniPath)) {
    // An existing ini is otherwise left as it is: no older file or registry value is merged into
    // it.
    if (ReadIniString(g_SystemIniSection, L"Inst Data", g_SystemIniPath).IsEmpty())
      WriteIniString(g_SystemIniSection, L"Inst Data", TodayText(), g_SystemIniPath);
    return;
  }
  // Folder errors are reported only if the main folder exists; otherwise each default folder below
  // it would raise a box of its own.
  CreateSystemIni(machine, user, !mainMissing);
}
