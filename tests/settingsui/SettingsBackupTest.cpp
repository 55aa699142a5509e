// Backup and Load of the two settings records as a pair of packed files, checked with the
// outside tools an operator's support would use on the files.
#include "tests/settingsui/SettingsFixture.h"

#include "foundation/PackedRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"

#include <cstdio>
#include <string>

namespace settingsuitest {
namespace {

// Returns what the command prints to standard output, or an empty string if it cannot be started.
// The exit status is not looked at, so a missing tool shows up as a failed comparison. Appending
// by count keeps null bytes, which the binary records need.
std::string Shell(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// MapPath turns the Windows-style path into the local one that the file functions and shell tools
// can open.
std::vector<BYTE> FileBytes(const CString& path)
{
  std::vector<BYTE> bytes;
  ReadLocalFile(MapPath(path), bytes);
  return bytes;
}

// Copies the raw bytes, so the snapshot stays as it was when the global record changes later.
std::vector<BYTE> Record(const void* record, size_t size)
{
  const BYTE* p = static_cast<const BYTE*>(record);
  return std::vector<BYTE>(p, p + size);
}

// Adds a fixed clock, a backup folder and a log of the file dialogs to the settings dialog
// fixture.
class SettingsBackupTest : public SettingsDlgTest {
protected:
  void SetUp() override
  {
    SettingsDlgTest::SetUp();
    // The third field is the day of the week, so this is Thursday 7 March 2024, 14:05:31. The save
    // dialog is expected to propose "03-07-2024-14-05" from it.
    const SYSTEMTIME at{2024, 3, 4, 7, 14, 5, 31, 0};
    SetFixedLocalTime(&at);
    CreateDirectoryTree(L"C:\\Halden\\Backups");
  }
  void TearDown() override
  {
    // The fixed time is shared state, so it is undone here to keep it from reaching later tests.
    SetFixedLocalTime(nullptr);
    SettingsDlgTest::TearDown();
  }
  // Notes what each file dialog was opened with, then lets the script answer it.
  void WatchFileDialogs()
  {
    // Wraps the hook in place at the time of the call. Calling it twice on the same hook would log
    // each dialog twice and upset the expected counts.
    auto& hooks = korvane::ui::GetCommonDialogHooks();
    // Kept as a copy, because hooks.file is replaced on the next line and the lambda outlives this
    // method.
    auto answer = hooks.file;
    hooks.file = [this, answer](CFileDialog& f, std::vector<CString>& paths) {
      opened.push_back(f);
      return answer(f, paths);
    };
  }
  // Reads the ini anew at each call, so it shows what was stored and not a cached value.
  CString SettingsFolder() const { return ReadIniString(g_SystemIniSection, L"Settings Folder", g_SystemIniPath); }

  std::vector<CFileDialog> opened;
};

TEST_F(SettingsBackupTest, BackupAppliesTheControlsAndWritesThePairThatOutsideToolsRead)
{
  // Starts at 1 so that unchecking the box in the dialog makes a visible change to 0.
  g_Settings.plusCylinder = 1;
  // The name has no extension; the files are expected as a.set and a.setn.
  fileAnswers = {L"C:\\Halden\\Backups\\a"};
  Run(true, [&](CSettingsDlgBase& d) {
    WatchFileDialogs();
    Click(d, 5001, false);
    Press(d, 5);
    Press(d, IDCANCEL);
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(opened[0].m_bOpen);
  EXPECT_EQ(opened[0].m_fileName, CString(L"03-07-2024-14-05"));
  EXPECT_EQ(opened[0].m_title, CString(L"Save Setting file"));
  EXPECT_EQ(opened[0].m_defaultExt, CString(L"set"));
  EXPECT_TRUE(opened[0].m_flags & OFN_OVERWRITEPROMPT);
  ASSERT_EQ(opened[0].m_filters.size(), 1u);
  EXPECT_EQ(opened[0].m_filters[0].second, CString(L"*.set"));

  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Setting file 'C:\\Halden\\Backups\\a.set' saved successfully."});
  EXPECT_EQ(SettingsFolder(), CString(L"C:\\Halden\\Backups\\"));
  // Backup applied the unchecked box without OK, and Cancel does not take it back.
  EXPECT_EQ(g_Settings.plusCylinder, 0);

  const struct {
    const wchar_t* path;
    const void* record;
    size_t size;
  } files[] = {{L"C:\\Halden\\Backups\\a.set", &g_Settings, sizeof g_Settings},
               {L"C:\\Halden\\Backups\\a.setn", &g_NewSettings, sizeof g_NewSettings}};
  for (const auto& file : files) {
    std::vector<BYTE> bytes = FileBytes(file.path);
    // The last 16 bytes are the digest. A shorter file would make the subtraction below wrap
    // around.
    ASSERT_GT(bytes.size(), 16u) << WideToAnsi(file.path);
    const std::string local = MapPath(file.path);
    // Prints the digest as 32 lower-case hex digits without spaces, the form md5sum uses.
    const std::string digest = Shell("tail -c 16 '" + local + "' | od -An -tx1 | tr -d ' \\n'");
    const std::string cut = MapPath(L"C:\\Halden\\Backups\\cut.zip");
    // With the digest cut off, what remains must be an ordinary zip archive with one member named
    // "Data".
    ASSERT_TRUE(WriteLocalFile(cut, bytes.data(), bytes.size() - 16));
    const std::string listing = Shell("unzip -l '" + cut + "'");
    // The listing shows the unpacked length, so it must equal the size of the record in memory.
    EXPECT_NE(listing.find(std::to_string(file.size) + " "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" Data\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;
    const std::string md5 = Shell("unzip -p '" + cut + "' Data | md5sum");
    // The digest covers the unpacked record, not the archive bytes. md5sum prints a file name
    // after the 32 digits, so that part is dropped.
    EXPECT_EQ(md5.substr(0, 32), digest);
    // What was written is the record as it stands after the apply.
    const std::string member = Shell("unzip -p '" + cut + "' Data");
    // The sizes must agree before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(member.size(), file.size);
    EXPECT_EQ(std::memcmp(member.data(), file.record, file.size), 0);
  }
}

TEST_F(SettingsBackupTest, ANameWithoutTheLowerCaseEndingOrAnUnwritableFolderReportsNoSuccess)
{
  // The ending is compared with case, so ".SET" is refused and nothing is stored. In the last row
  // the save fails, yet the chosen folder is still remembered.
  const struct {
    const wchar_t* answer;
    const wchar_t* message;
    const wchar_t* written;  // the file that exists afterwards, null for none
    const wchar_t* folder;   // "Settings Folder" afterwards
  } rows[] = {
      {L"C:\\Halden\\Backups\\a.SET", L"Please use the '.set' as file format.", nullptr, L""},
      // The Save dialog adds the extension to a name without one.
      {L"C:\\Halden\\Backups\\b", L"Setting file 'C:\\Halden\\Backups\\b.set' saved successfully.",
       L"C:\\Halden\\Backups\\b.setn", L"C:\\Halden\\Backups\\"},
      {L"C:\\Gone\\c.set", L"Setting file 'C:\\Gone\\c.set' could not be saved.", nullptr, L"C:\\Gone\\"},
  };
  for (const auto& row : rows) {
    // Cleared for each row, so the folder found afterwards comes from that row's own answer.
    WriteIniString(g_SystemIniSection, L"Settings Folder", L"", g_SystemIniPath);
    boxes.Clear();
    opened.clear();
    fileAnswers = {row.answer, L""};  // a refused name gets the Save dialog again, cancelled here
    Run(true, [&](CSettingsDlgBase& d) {
      WatchFileDialogs();
      Press(d, 5);
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(BoxTexts(), std::vector<CString>{row.message}) << WideToAnsi(row.answer);
    EXPECT_EQ(SettingsFolder(), CString(row.folder)) << WideToAnsi(row.answer);
    EXPECT_FALSE(PathFileExists(L"C:\\Halden\\Backups\\a.SET"));
    EXPECT_FALSE(PathFileExists(L"C:\\Halden\\Backups\\a.SETn"));
    if (row.written) {
      EXPECT_TRUE(PathFileExists(row.written));
    }
    // Just the refusal message contains "format", and after it the Save dialog opens a second
    // time.
    const size_t dialogs = CString(row.message).Find(L"format") >= 0 ? 2u : 1u;
    ASSERT_EQ(opened.size(), dialogs) << WideToAnsi(row.answer);
    // The repeated dialog proposes the time-based name again, not the refused one.
    EXPECT_EQ(opened.back().m_fileName, CString(L"03-07-2024-14-05"));
  }
}

TEST_F(SettingsBackupTest, LoadRestoresThePairWholeOrLeavesBothRecordsAsTheyWere)
{
  // The pair on disk: records with marks that the dialog then shows.
  g_Settings.vertexDistance = 13500;
  g_NewSettings.iolThresholds[0] = 0.7;
  ASSERT_TRUE(SaveSettingsFile(L"C:\\Halden\\Backups\\good.set"));
  ASSERT_TRUE(SaveNewSettingsFile(L"C:\\Halden\\Backups\\good.setn"));
  // Taken right after saving, so a successful load can be compared byte for byte with what went to
  // disk.
  const std::vector<BYTE> savedSettings = Record(&g_Settings, sizeof g_Settings);
  const std::vector<BYTE> savedNewSettings = Record(&g_NewSettings, sizeof g_NewSettings);

  // Damaged pairs beside it.
  ASSERT_TRUE(SaveSettingsFile(L"C:\\Halden\\Backups\\alone.set"));
  ASSERT_TRUE(SaveSettingsFile(L"C:\\Halden\\Backups\\flipped.set"));
  ASSERT_TRUE(SaveNewSettingsFile(L"C:\\Halden\\Backups\\flipped.setn"));
  std::vector<BYTE> flipped = FileBytes(L"C:\\Halden\\Backups\\flipped.setn");
  // Changes one bit in the digest at the end, so it no longer matches the content. The .set beside
  // it is intact, which shows that a good first file is not applied when the second one fails.
  flipped.back() ^= 0x01;
  ASSERT_TRUE(WriteLocalFile(MapPath(L"C:\\Halden\\Backups\\flipped.setn"), flipped.data(), flipped.size()));
  // This file is packed correctly but holds 100000 bytes of 7 and no settings record, so a
  // matching digest is not enough for it to be accepted.
  std::vector<BYTE> large(100000, 7);
  ASSERT_TRUE(SavePackedFile(L"C:\\Halden\\Backups\\large.set", large.data(), (int)large.size()));
  ASSERT_TRUE(SaveNewSettingsFile(L"C:\\Halden\\Backups\\large.setn"));

  const struct {
    const wchar_t* file;
    bool loads;
  } rows[] = {
      {L"C:\\Halden\\Backups\\good.set", true},
      {L"C:\\Halden\\Backups\\alone.set", false},
      {L"C:\\Halden\\Backups\\flipped.set", false},
      {L"C:\\Halden\\Backups\\large.set", false},
      {L"C:\\Halden\\Backups\\missing.set", false},
  };
  for (const auto& row : rows) {
    const std::string name = WideToAnsi(row.file);
    // The records the dialog holds when Load is pressed differ from the pair on disk.
    g_Settings.vertexDistance = 11000;
    g_NewSettings.iolThresholds[0] = 0.9;
    WriteIniString(g_SystemIniSection, L"Settings Folder", L"C:\\Elsewhere\\", g_SystemIniPath);
    boxes.Clear();
    opened.clear();
    fileAnswers = {row.file};
    std::vector<BYTE> before, beforeNew;
    CString vertex;
    double threshold = 0;
    int relayout = -1;
    Run(true, [&](CSettingsDlgBase& d) {
      WatchFileDialogs();
      // Set to 1 so that the change to 0 can be seen. Pressing Load clears it whether or not the
      // files are accepted.
      d.m_RelayoutOnOk = 1;
      // Taken with the dialog already open, so changes made while opening it are not mistaken for
      // effects of Load.
      before = Record(&g_Settings, sizeof g_Settings);
      beforeNew = Record(&g_NewSettings, sizeof g_NewSettings);
      Press(d, 6);
      // Read while the dialog is still up; its controls and members belong to this run.
      vertex = SelectedText(d, 5002);
      threshold = d.m_LensThresholdCopy[0];
      relayout = d.m_RelayoutOnOk;
      Press(d, IDCANCEL);
    });
    ASSERT_EQ(opened.size(), 1u) << name;
    EXPECT_TRUE(opened[0].m_bOpen);
    EXPECT_EQ(opened[0].m_title, CString(L"Load Setting file"));
    EXPECT_EQ(opened[0].m_initialDir, CString(L"C:\\Elsewhere\\"));
    EXPECT_EQ(relayout, 0) << name;
    if (row.loads) {
      // A successful load shows no message, unlike a successful backup.
      EXPECT_TRUE(BoxTexts().empty()) << name;
      EXPECT_TRUE(Record(&g_Settings, sizeof g_Settings) == savedSettings) << name;
      EXPECT_TRUE(Record(&g_NewSettings, sizeof g_NewSettings) == savedNewSettings) << name;
      EXPECT_EQ(SettingsFolder(), CString(L"C:\\Halden\\Backups\\")) << name;
      EXPECT_EQ(vertex, CString(L"13.5")) << name;
      EXPECT_DOUBLE_EQ(threshold, 0.7) << name;
    } else {
      // Checked first because back() on an empty list is undefined. The comparison looks at the
      // last box, so a more specific message may come before it.
      ASSERT_FALSE(BoxTexts().empty()) << name;
      EXPECT_EQ(BoxTexts().back(), CString(L"Loaded Setting file failed.")) << name;
      EXPECT_TRUE(Record(&g_Settings, sizeof g_Settings) == before) << name;
      EXPECT_TRUE(Record(&g_NewSettings, sizeof g_NewSettings) == beforeNew) << name;
      // A failed load does not store the folder of the chosen file, whereas a failed backup does.
      EXPECT_EQ(SettingsFolder(), CString(L"C:\\Elsewhere\\")) << name;
      EXPECT_EQ(vertex, CString(L"11.0")) << name;
    }
  }
}

}  // namespace
}  // namespace settingsuitest
