// The combined dialog's hidden WF row: its name is stored at every OK and Backup with the
// others, so it must keep the stored name and leave the tasks that show it alone.
#include "tests/settingsui/SettingsFixture.h"

#include "settings/DefaultTasks.h"
#include "settings/Task.h"

#include <cstring>

namespace settingsuitest {
namespace {

TEST_F(SettingsDlgTest, TheHiddenRowKeepsItsNameAndItsTasksLayoutOverOksAndABackup)
{
  ASSERT_EQ(g_Settings.GetDisplayName(0, 2), CString(L"Angle K/A"));
  SetDefaultTasks();
  // The built-in first task shows the angle display in one of its slots.
  CTask& task = g_NewSettings.tasks[0];
  int angleSlot = -1;
  for (int slot = 0; slot < task.displayCount; ++slot)
    if (task.displayCode[slot] == 11) angleSlot = slot;
  ASSERT_GE(angleSlot, 0);
  ASSERT_EQ(task.ownDefinition[angleSlot], 0);
  CTask before;
  std::memcpy(&before, &task, sizeof task);

  CreateDirectoryTree(L"C:\\Halden\\Backups");
  CString shown;
  for (int pass = 0; pass < 4; ++pass) {
    const bool backup = pass == 3;
    if (backup) fileAnswers = {L"C:\\Halden\\Backups\\hidden.set"};
    Run(true, [&](CSettingsDlgBase& d) {
      shown = ui::GetText(&d, 7112);
      if (backup) {
        ui::PressButton(&d, 5);
        ui::PressButton(&d, IDCANCEL);
      } else {
        ui::PressButton(&d, IDOK);
      }
    });
    EXPECT_EQ(shown, CString(L"Angle K/A")) << pass;
    EXPECT_EQ(g_Settings.GetDisplayName(0, 2), CString(L"Angle K/A")) << pass;
    EXPECT_EQ(task.ownDefinition[angleSlot], 0) << pass;
    EXPECT_EQ(std::memcmp(task.maps[angleSlot], before.maps[angleSlot], sizeof before.maps[angleSlot]), 0) << pass;
  }
  // The pair written by Backup carries the name too.
  CSettings loaded;
  ASSERT_TRUE(loaded.LoadFile(L"C:\\Halden\\Backups\\hidden.set"));
  EXPECT_EQ(loaded.GetDisplayName(0, 2), CString(L"Angle K/A"));
}

}  // namespace
}  // namespace settingsuitest
