// Backup and Load through the platform's own file dialog, answered as the operator answers it:
// the folder kept in the system ini stays a program path across the round trip.
#include "tests/settingsui/SettingsFixture.h"

#include "platform/base/Time.h"

namespace settingsuitest {
namespace {

// Lets the real file dialogs open instead of queueing scripted answers, and drives them through a
// callback. The callback is set before the button is pressed, because the press returns only when
// the file dialog has closed. The file dialogs show real mapped paths, while the edit, the message
// and the system ini must keep the program's C:\Halden form. Off-screen mode and the fixed clock
// outlast the dialogs, so each test switches back what it set.
TEST_F(SettingsDlgTest, BackupThenLoadRoundTripThroughTheRealFileDialog)
{
  // Thursday 7 March 2024, 14:05:31; the third field is the day of the week. The proposed file
  // name 03-07-2024-14-05 comes from this time and leaves out the seconds.
  const SYSTEMTIME at{2024, 3, 4, 7, 14, 5, 31, 0};
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Backups"));
  SetFixedLocalTime(&at);
  ui::ShowFileDialogsOffscreen(true);
  WriteIniString(g_SystemIniSection, L"Settings Folder", L"C:\\Halden\\Backups\\", g_SystemIniPath);
  const auto settingsFolder = [] { return ReadIniString(g_SystemIniSection, L"Settings Folder", g_SystemIniPath); };

  g_Settings.vertexDistance = 12000;
  ui::OpenFileDialog saveSeen, loadSeen;
  bool saved = false, loaded = false;
  Run(true, [&](CSettingsDlgBase& d) {
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
      saveSeen = view;
      saved = ui::AcceptFileDialog();  // the proposed name as it stands
    });
    Press(d, 5);
    Press(d, IDCANCEL);
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(saveSeen.title, CString(L"Save Setting file"));
  EXPECT_EQ(saveSeen.folder, MapPath(L"C:\\Halden\\Backups"));
  EXPECT_EQ(saveSeen.name, CString(L"03-07-2024-14-05"));
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Setting file 'C:\\Halden\\Backups\\03-07-2024-14-05.set' saved successfully."});
  EXPECT_EQ(settingsFolder(), CString(L"C:\\Halden\\Backups\\"));
  EXPECT_TRUE(FileExists(L"C:\\Halden\\Backups\\03-07-2024-14-05.setn"));

  // Differs from the saved 12000, so only a real load can bring 12000 back and show it as 12.0.
  g_Settings.vertexDistance = 13500;
  int shownVertex = 0;
  Run(true, [&](CSettingsDlgBase& d) {
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
      loadSeen = view;
      loaded = ui::AcceptFileDialog(L"03-07-2024-14-05.set");
    });
    Press(d, 6);
    shownVertex = SelectedText(d, 5002) == L"12.0";
    Press(d, IDCANCEL);
  });
  EXPECT_TRUE(loaded);
  EXPECT_EQ(loadSeen.title, CString(L"Load Setting file"));
  EXPECT_EQ(loadSeen.folder, MapPath(L"C:\\Halden\\Backups"));
  EXPECT_EQ(g_Settings.vertexDistance, 12000);
  EXPECT_EQ(shownVertex, 1);
  EXPECT_EQ(settingsFolder(), CString(L"C:\\Halden\\Backups\\"));

  ui::ShowFileDialogsOffscreen(false);
  SetFixedLocalTime(nullptr);
}

TEST_F(SettingsDlgTest, TheExportFolderBrowseOpensAtTheShownFolderAndKeepsTheProgramsForm)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Export Data\\Clinic"));
  SetFolderKeys(L"C:\\Halden\\Export Data", L"C:\\Halden");
  ui::ShowFileDialogsOffscreen(true);
  ui::OpenFileDialog seen;
  bool chosen = false;
  CString shown;
  Run(true, [&](CSettingsDlgBase& d) {
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
      seen = view;
      // A bare name, taken relative to the folder the dialog opened at, gives C:\Halden\Export
      // Data\Clinic.
      chosen = ui::AcceptFileDialog(L"Clinic");
    });
    Press(d, 7072);
    // Read while the dialog still exists; the ini is checked only after OK has stored the folder.
    shown = ui::GetText(&d, 7071);
    Press(d, IDOK);
  });
  ui::ShowFileDialogsOffscreen(false);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Export Data"));
  EXPECT_EQ(shown, CString(L"C:\\Halden\\Export Data\\Clinic"));
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath), CString(L"C:\\Halden\\Export Data\\Clinic"));
}

}  // namespace
}  // namespace settingsuitest
