// Filling both settings records at start-up from the newest settings files, converting and
// repairing older ones, and the check of the display selections once the edition is known.
#pragma once

// 0 when "\settings620" was loaded, 1 when an older file or the built-in defaults were used.
extern int g_SettingsMigrated;

void LoadSettingsFiles();
void CheckDisplaySelections();

void SetDefaultExamListColumnWidths();
// Fix-ups after a settings file older than 5.3: age 2 for 5.2.x, 1 for 5.0, 0 for the oldest.
void UpgradeOldSettings(int age);
void ConvertNewSettings531();
void ConvertNewSettings600();
