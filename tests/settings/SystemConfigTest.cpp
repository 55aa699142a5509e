/*
 * These tests run LoadSystemConfig and check the globals, ini file, folders and message boxes it
 * leaves behind. The inputs are registry values and older ini files, so each test puts them in
 * place before the load, which does the reading. The results are then read back through the ini
 * helpers or as raw lines and bytes. Migration from older sources is driven by a table, with one
 * generated test for each entry. The last tests cover the ini helpers, the registry reader and
 * main folders that cannot be made.
 */
#include "settings/RegistryKey.h"
#include "settings/SystemConfig.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Registry.h"
#include "platform/base/Time.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/UserLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvane::test::DataRootTest;
using korvane::test::MessageBoxRecorder;

// The main folder used when neither registry key names one. The next two constants are the ini
// path and section that a load then uses, so they fit only tests that keep this default.
const wchar_t* kMain = L"C:\\Halden";
const wchar_t* kIni = L"C:\\Halden\\Halden620sys.ini";
const wchar_t* kSection = L"Halden 6.2.0";

// The ASSERT macros return from this helper only, so a failure is recorded but the calling test
// carries on.
void SetRegString(HKEY root, const wchar_t* name, const std::wstring& value)
{
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, kSystemRegistryKey, &key), ERROR_SUCCESS);
  // The size is in bytes and counts the terminating null: "abc" is stored as (3 + 1) *
  // sizeof(wchar_t) bytes.
  ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          (DWORD)((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetRegDword(HKEY root, const wchar_t* name, DWORD value)
{
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, kSystemRegistryKey, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Fixture files are written as the older versions wrote them: narrow text in the code page.
void WriteText(const CString& path, const std::wstring& text)
{
  std::string ansi = WideToAnsi(text);
  ASSERT_TRUE(WriteWholeFile(path, ansi.data(), ansi.size()));
}

// The lines of a text file, without their line ends.
std::vector<std::wstring> ReadLines(const CString& path)
{
  std::vector<BYTE> bytes;
  std::vector<std::wstring> lines;
  // An unreadable file gives an empty list, so a caller sees a failed comparison and cannot tell
  // it from an empty file.
  if (!ReadWholeFile(path, bytes)) return lines;
  std::wstring text = AnsiToWide(std::string(bytes.begin(), bytes.end()));
  size_t start = 0;
  // Lines may end in "\r\n" or "\n", and the last one needs no line end. "a\r\n" gives just "a",
  // because start is then 3, the size of the text. Blank lines in the middle are kept as empty
  // strings.
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Builds month, day and four-digit year without separators, so 2 January 2003 gives "01022003",
// the form "Inst Data" has in the ini.
std::wstring Today()
{
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return FormatString(L"%02i%02i%04i", (int)now.wMonth, (int)now.wDay, (int)now.wYear).str();
}

// Reads from the fixed default path and section. A test that moves the main folder has to go
// through g_SystemIniPath and g_SystemIniSection instead.
CString Key(const wchar_t* key) { return ReadIniString(kSection, key, kIni); }

class SystemConfigTest : public DataRootTest {};

TEST_F(SystemConfigTest, FirstStartWritesEveryKeyInOrderAndMakesTheFolders)
{
  // Created before the load, so that the check at the end covers boxes raised during it.
  MessageBoxRecorder boxes;
  LoadSystemConfig();

  EXPECT_EQ(g_MainFolder, L"C:\\Halden");
  EXPECT_EQ(g_SystemIniPath, kIni);
  EXPECT_EQ(g_SystemIniSection, L"Halden 6.2.0");
  std::vector<std::wstring> expected = {
      L"[Halden 6.2.0]",
      L"Main Folder=C:\\Halden",
      L"Export Excel Folder=C:\\Halden\\Export Excel Data",
      L"Database Type=0",
      L"Database Folder=C:\\Halden\\Data\\MSJet",
      L"Database Filename=",
      L"Export Folder=C:\\Halden\\Export Data",
      L"Lumora Folder=C:\\Halden\\Lumora Lens Orders",
      L"Settings Folder=C:\\Halden",
      L"Import Format=zip",
      L"Screenshot Folder=C:\\Halden",
      L"Dicom MWL Local AE=",
      L"Dicom MWL Target AE=",
      L"Dicom MWL IP Address=",
      L"Dicom MWL IP Port=",
      L"Dicom Modality=OPM \u2013 Ophthalmic Mapping",
      L"Inst Data=" + Today(),
  };
  // Comparing the whole list checks the order as well as the values: a key that is added, dropped
  // or moved fails the test. Blank lines at the end are removed first, so their number does not
  // matter.
  std::vector<std::wstring> lines = ReadLines(kIni);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  EXPECT_EQ(lines, expected);
  // The en dash is one byte of the code page in the file, as older tools read it.
  std::vector<BYTE> bytes;
  // The raw bytes are needed here, because ReadLines converts the text to wide characters and
  // would hide which byte was stored.
  ASSERT_TRUE(ReadWholeFile(kIni, bytes));
  // The space after \x96 matters: a hex escape takes in every hex digit that follows it.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("OPM \x96 Ophthalmic"), std::string::npos);

  for (const wchar_t* folder : {L"C:\\Halden\\Data", L"C:\\Halden\\Export Excel Data", L"C:\\Halden\\Data\\MSJet",
                                L"C:\\Halden\\Export Data", L"C:\\Halden\\Lumora Lens Orders"})
    EXPECT_TRUE(FolderExists(folder)) << CString(folder).ToUtf8();
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SystemConfigTest, CommaDecimalUserLocaleWritesAndReadsTheSameIni)
{
  // Must be in force before the load and the writes. German formatting uses a decimal comma and
  // groups thousands with a point, so locale-dependent code could turn 1.5 into "1,5" or -1500
  // into "-1.500".
  korvane::test::CommaDecimalLocale locale;
  // Without the locale the rest would pass under ordinary formatting and prove nothing, so the
  // test stops here.
  ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is missing: run tools/install-deps";
  MessageBoxRecorder boxes;
  LoadSystemConfig();
  WriteIniString(kSection, L"Scale", L"1.5", kIni);
  WriteIniInt(kSection, L"Negative", -1500, kIni);
  const std::vector<std::wstring> lines = ReadLines(kIni);
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"Database Type=0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"Scale=1.5"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"Negative=-1500"), lines.end());
  // The second load meets an ini that already exists. The two extra keys must survive it and still
  // read back the same.
  LoadSystemConfig();
  EXPECT_EQ(ReadIniString(kSection, L"Scale", kIni), L"1.5");
  EXPECT_EQ(ReadIniInt(kSection, L"Negative", kIni), -1500);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SystemConfigTest, MainFolderComesFromMachineKeyThenUserKey)
{
  // A null pointer means that the value is not set under that key. The rows show the machine value
  // winning over the user value, and the default applying when both are absent.
  struct Case {
    const wchar_t* machine;
    const wchar_t* user;
    const wchar_t* expected;
  } cases[] = {
      {nullptr, L"D:\\UserHalden", L"D:\\UserHalden"},
      {L"E:\\MachineHalden", L"D:\\UserHalden", L"E:\\MachineHalden"},
      {nullptr, nullptr, L"C:\\Halden"},
  };
  for (const Case& c : cases) {
    // Both keys are cleared on each pass. Otherwise the last row, which sets nothing, would still
    // find the values of the second row and give E:\MachineHalden instead of the default.
    RegDeleteKey(HKEY_LOCAL_MACHINE, kSystemRegistryKey);
    RegDeleteKey(HKEY_CURRENT_USER, kSystemRegistryKey);
    if (c.machine) SetRegString(HKEY_LOCAL_MACHINE, L"Main Folder", c.machine);
    if (c.user) SetRegString(HKEY_CURRENT_USER, L"Main Folder", c.user);
    LoadSystemConfig();
    EXPECT_EQ(g_MainFolder, c.expected);
    EXPECT_TRUE(FolderExists(g_MainFolder + L"\\Data")) << g_MainFolder.ToUtf8();
    // Read through the globals, since the ini path follows the main folder chosen in this pass.
    EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Main Folder", g_SystemIniPath), c.expected);
  }
}

// Each case prepares older ini files, registry values and folders, then checks the new ini.
struct MigrationCase {
  // Becomes part of the generated test name, so it must be unique in the table and use only
  // characters googletest accepts there, such as letters and digits.
  const char* name;
  // Runs inside the test body after the fixture is set up, not when the table is built.
  std::function<void()> prepare;
  // Keys that are not listed here are not compared, so a case names just the values it is about.
  std::map<std::wstring, std::wstring> expected;
};

// The parameter is an index into MigrationCases(). A separate class is needed because plain TEST_F
// tests cannot use a fixture that expects a parameter.
class SystemConfigMigrationTest : public DataRootTest, public ::testing::WithParamInterface<int> {};

// Each call builds a fresh table. That is harmless when googletest asks for the count and the
// names, because the lambdas are stored and not run.
std::vector<MigrationCase> MigrationCases()
{
  return {
      {"OldestFormMigratesOnlyTheSpreadsheetFolder",
       [] {
         // The folder has to exist to be taken over; a migrated path that is gone is replaced by
         // the default, as the last case shows.
         CreateDirectoryTree(L"C:\\Old\\Excel");
         CreateDirectoryTree(L"C:\\Old\\Db");
         // The section name "[Halden ]" ends in a space and marks the oldest form. The 6.1.0
         // section beside it offers type 2 and an existing folder, yet the expected values are
         // type 0 and the default folder.
         WriteText(L"C:\\Halden\\Haldensys.ini",
                   L"[Halden ]\r\nExport Excel Folder=C:\\Old\\Excel\r\n"
                   L"[Halden 6.1.0]\r\nDatabase Type=2\r\nDatabase Folder=C:\\Old\\Db\r\n");
         SetRegString(HKEY_LOCAL_MACHINE, L"Database Filename", L"ignored.mdb");
       },
       {{L"Export Excel Folder", L"C:\\Old\\Excel"},
        {L"Database Type", L"0"},
        {L"Database Folder", L"C:\\Halden\\Data\\MSJet"},
        {L"Database Filename", L""},
        {L"Import Format", L"zip"}}},
      {"Form610TakesTypeFromIniAndFileNameFromRegistry",
       [] {
         CreateDirectoryTree(L"C:\\Old\\Db");
         CreateDirectoryTree(L"C:\\Old\\Shots");
         // Here the 6.1.0 section stands alone, so its type and folder are used. The file name,
         // import format and screenshot folder come from the machine key.
         WriteText(L"C:\\Halden\\Haldensys.ini",
                   L"[Halden 6.1.0]\r\nDatabase Type=2\r\nDatabase Folder=C:\\Old\\Db\r\n");
         SetRegString(HKEY_LOCAL_MACHINE, L"Database Filename", L"C:\\Old\\Db\\qor.mdb");
         SetRegString(HKEY_LOCAL_MACHINE, L"Import Format", L"xml");
         SetRegString(HKEY_LOCAL_MACHINE, L"Screenshot Folder", L"C:\\Old\\Shots");
         // The current user's values are not consulted for an older ini.
         SetRegString(HKEY_CURRENT_USER, L"Database Filename", L"user.mdb");
       },
       {{L"Export Excel Folder", L"C:\\Halden\\Export Excel Data"},
        {L"Database Type", L"2"},
        {L"Database Folder", L"C:\\Old\\Db"},
        {L"Database Filename", L"C:\\Old\\Db\\qor.mdb"},
        {L"Import Format", L"xml"},
        {L"Screenshot Folder", L"C:\\Old\\Shots"}}},
      {"NonNumericTypeInOlderIniGivesZero",
       [] { WriteText(L"C:\\Halden\\Halden610Sys.ini", L"[Halden 6.1.0]\r\nDatabase Type=jet\r\n"); },
       {{L"Database Type", L"0"}}},
      {"BothOlderFilesReadsOnlyHaldensys",
       [] {
         // The two files differ only in the type, 1 against 2, so the value in the new ini tells
         // which one was read.
         WriteText(L"C:\\Halden\\Haldensys.ini", L"[Halden 6.1.0]\r\nDatabase Type=1\r\n");
         WriteText(L"C:\\Halden\\Halden610Sys.ini", L"[Halden 6.1.0]\r\nDatabase Type=2\r\n");
       },
       {{L"Database Type", L"1"}}},
      {"Halden610SysAloneIsRead",
       [] { WriteText(L"C:\\Halden\\Halden610Sys.ini", L"[Halden 6.1.0]\r\nDatabase Type=2\r\n"); },
       {{L"Database Type", L"2"}}},
      {"RegistryUserValuesOverrideMachineValues",
       [] {
         // No older ini is written in this case, so the registry is the source. The folders are
         // real, so that a wrong choice shows up as the other path and not as a default.
         CreateDirectoryTree(L"C:\\M\\Export");
         CreateDirectoryTree(L"C:\\U\\Export");
         CreateDirectoryTree(L"C:\\M\\Settings");
         SetRegString(HKEY_LOCAL_MACHINE, L"Export Folder", L"C:\\M\\Export");
         SetRegString(HKEY_CURRENT_USER, L"Export Folder", L"C:\\U\\Export");
         SetRegString(HKEY_LOCAL_MACHINE, L"Settings Folder", L"C:\\M\\Settings");
         // An empty user string does not override: the machine's settings folder is expected to
         // stay.
         SetRegString(HKEY_CURRENT_USER, L"Settings Folder", L"");
         SetRegString(HKEY_LOCAL_MACHINE, L"Database Filename", L"m.mdb");
         SetRegString(HKEY_CURRENT_USER, L"Database Filename", L"u.mdb");
         // The type is an exception to the user value winning: machine 1 and user 2 give 1. The
         // user's import format is passed over as well, leaving "zip".
         SetRegDword(HKEY_LOCAL_MACHINE, L"Database Type", 1);
         SetRegDword(HKEY_CURRENT_USER, L"Database Type", 2);
         SetRegString(HKEY_CURRENT_USER, L"Import Format", L"xml");
       },
       {{L"Export Folder", L"C:\\U\\Export"},
        {L"Settings Folder", L"C:\\M\\Settings"},
        {L"Database Filename", L"u.mdb"},
        {L"Database Type", L"1"},
        {L"Import Format", L"zip"}}},
      {"MigratedFoldersThatNoLongerExistTakeTheDefaults",
       [] {
         // None of these folders is created, so each value must fall back to its default. The test
         // body also checks that the load did not make the missing export folder.
         SetRegString(HKEY_LOCAL_MACHINE, L"Export Folder", L"C:\\Gone\\Export");
         SetRegString(HKEY_LOCAL_MACHINE, L"Lumora Folder", L"C:\\Gone\\Lumora");
         SetRegString(HKEY_LOCAL_MACHINE, L"Settings Folder", L"C:\\Gone\\Settings");
         SetRegString(HKEY_LOCAL_MACHINE, L"Screenshot Folder", L"C:\\Gone\\Shots");
       },
       {{L"Export Folder", L"C:\\Halden\\Export Data"},
        {L"Lumora Folder", L"C:\\Halden\\Lumora Lens Orders"},
        {L"Settings Folder", L"C:\\Halden"},
        {L"Screenshot Folder", L"C:\\Halden"}}},
  };
}

TEST_P(SystemConfigMigrationTest, NewIniHoldsMigratedValues)
{
  MigrationCase c = MigrationCases()[GetParam()];
  SCOPED_TRACE(c.name);
  // The prepare steps write older ini files straight into this folder, so it is made first.
  ASSERT_TRUE(CreateDirectoryTree(kMain));
  c.prepare();
  LoadSystemConfig();
  for (const auto& [key, value] : c.expected) EXPECT_EQ(Key(key.c_str()).str(), value) << CString(key).ToUtf8();
  // None of the prepared sources holds a date, so the new ini gets the day of the load.
  EXPECT_EQ(Key(L"Inst Data").str(), Today());
  // Older files are only read.
  EXPECT_FALSE(FolderExists(L"C:\\Gone\\Export"));
}

// The end of the range is exclusive and comes from the table's size, so a new case is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Sources, SystemConfigMigrationTest,
                         ::testing::Range(0, (int)MigrationCases().size()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(MigrationCases()[info.param].name);
                         });

TEST_F(SystemConfigTest, ExistingIniOnlyGainsAMissingDate)
{
  ASSERT_TRUE(CreateDirectoryTree(kMain));
  // A decoy: if the load migrated although the new ini exists, the type would become 2 instead of
  // staying 1.
  WriteText(L"C:\\Halden\\Haldensys.ini", L"[Halden 6.1.0]\r\nDatabase Type=2\r\n");
  // The date is missing, empty or already set. The first two gain today's date and the third keeps
  // its own.
  struct Case {
    const wchar_t* ini;
    std::wstring date;
  } cases[] = {
      {L"[Halden 6.2.0]\r\nDatabase Type=1\r\n", Today()},
      {L"[Halden 6.2.0]\r\nDatabase Type=1\r\nInst Data=\r\n", Today()},
      {L"[Halden 6.2.0]\r\nDatabase Type=1\r\nInst Data=01022003\r\n", L"01022003"},
  };
  for (const Case& c : cases) {
    // Replaces the whole file, so a date added in one pass is gone before the next.
    WriteText(kIni, c.ini);
    LoadSystemConfig();
    EXPECT_EQ(Key(L"Inst Data").str(), c.date);
    EXPECT_EQ(ReadIniInt(kSection, L"Database Type", kIni), 1);
    // The other missing keys are not filled in with defaults, unlike on a first start.
    EXPECT_TRUE(Key(L"Export Folder").IsEmpty());
  }
}

TEST_F(SystemConfigTest, IniHelpers)
{
  ASSERT_TRUE(CreateDirectoryTree(kMain));
  EXPECT_EQ(ReadIniInt(kSection, L"Database Type", kIni), -1000);  // no file
  WriteIniInt(kSection, L"Database Type", 2, kIni);
  EXPECT_EQ(ReadIniInt(kSection, L"Database Type", kIni), 2);
  // Integers are stored as plain decimal text, so the same key can be read either way.
  EXPECT_EQ(ReadIniString(kSection, L"Database Type", kIni), L"2");
  // An absent key gives the same -1000 as an absent file, so a stored -1000 could not be told from
  // a missing value.
  EXPECT_EQ(ReadIniInt(kSection, L"Absent", kIni), -1000);
  EXPECT_TRUE(ReadIniString(kSection, L"Absent", kIni).IsEmpty());
  WriteIniInt(kSection, L"Negative", -7, kIni);
  EXPECT_EQ(ReadIniInt(kSection, L"Negative", kIni), -7);

  // A long folder path reads back whole, not cut at 99 characters.
  CString longPath = L"C:\\Halden\\";
  while (longPath.GetLength() < 150) longPath += L"Deep Folder\\";
  // The path starts at 10 characters and grows by 12 a turn until it reaches 150, so it is 154
  // characters long here.
  WriteIniString(kSection, L"Export Folder", longPath, kIni);
  EXPECT_EQ(ReadIniString(kSection, L"Export Folder", kIni), longPath);
}

TEST_F(SystemConfigTest, RegistryKeyReads)
{
  SetRegString(HKEY_LOCAL_MACHINE, L"Short", L"abc");
  // 255 characters are read whole and 300 are refused, not cut short.
  SetRegString(HKEY_LOCAL_MACHINE, L"Longest", std::wstring(255, L'x'));
  SetRegString(HKEY_LOCAL_MACHINE, L"TooLong", std::wstring(300, L'y'));
  SetRegDword(HKEY_LOCAL_MACHINE, L"Number", 7);

  CRegistryKey key(HKEY_LOCAL_MACHINE, kSystemRegistryKey);
  ASSERT_TRUE(key.IsOpen());
  CString text = L"before";
  EXPECT_TRUE(key.ReadString(L"Short", text));
  EXPECT_EQ(text, L"abc");
  EXPECT_TRUE(key.ReadString(L"Longest", text));
  EXPECT_EQ(text.GetLength(), 255);
  // Reset to a known mark, so the check after the two failed reads shows that they left the
  // caller's string alone.
  text = L"before";
  EXPECT_FALSE(key.ReadString(L"TooLong", text));
  EXPECT_FALSE(key.ReadString(L"Absent", text));
  EXPECT_EQ(text, L"before");
  DWORD number = 0;
  EXPECT_TRUE(key.ReadDword(L"Number", number));
  EXPECT_EQ(number, 7u);
  EXPECT_FALSE(key.ReadDword(L"Absent", number));

  // A key that does not exist yet is created, and reads from it fail.
  CRegistryKey fresh(HKEY_CURRENT_USER, L"Software\\Halden Technologies\\Fresh");
  EXPECT_TRUE(fresh.IsOpen());
  // The open key is still empty, so being open says nothing about whether a value is there.
  EXPECT_FALSE(fresh.ReadString(L"Main Folder", text));
}

TEST_F(SystemConfigTest, MainFolderThatCannotBeCreatedIsReportedOnce)
{
  // A file where a parent folder should be: nothing can be created below it.
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\"));
  WriteText(L"C:\\Blocked", L"x");
  SetRegString(HKEY_LOCAL_MACHINE, L"Main Folder", L"C:\\Blocked\\Halden");
  MessageBoxRecorder boxes;
  LoadSystemConfig();
  // Stops the test if the count is wrong, since the next lines index the first box. One box also
  // means that the steps after the failure add no further reports.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
  EXPECT_NE(boxes.Boxes()[0].text.Find(L"C:\\Blocked\\Halden"), -1);
  EXPECT_FALSE(FileExists(L"C:\\Blocked\\Halden\\Halden620sys.ini"));
}

TEST_F(SystemConfigTest, DataFolderThatCannotBeCreatedIsReported)
{
  // "Data" is a file, so neither it nor the database folder below it can be made.
  ASSERT_TRUE(CreateDirectoryTree(kMain));
  WriteText(L"C:\\Halden\\Data", L"x");
  MessageBoxRecorder boxes;
  LoadSystemConfig();
  // One report for "Data" and one for the database folder below it. Unlike a main folder that
  // cannot be made, this does not end the load.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_NE(boxes.Boxes()[0].text.Find(L"C:\\Halden\\Data"), -1);
  EXPECT_NE(boxes.Boxes()[1].text.Find(L"C:\\Halden\\Data\\MSJet"), -1);
  // The default path is kept in the ini all the same, and the other folders are made.
  EXPECT_EQ(Key(L"Database Folder"), L"C:\\Halden\\Data\\MSJet");
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\Export Data"));
}

}  // namespace
