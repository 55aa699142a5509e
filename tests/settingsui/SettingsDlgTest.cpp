// The two large settings dialogs: what they show when they open, the refusals of OK, what OK
// stores, and the Default button's reset.
#include "tests/settingsui/SettingsFixture.h"

#include "foundation/FolderBrowser.h"
#include "platform/base/CodePage.h"
#include "tests/common/UserLocale.h"

#include <cstdio>
#include <cstring>

namespace settingsuitest {
namespace {

// The list runs from 0.0 to 20.0 mm in steps of 0.5, which makes 41 entries. 12300 is 12.3 mm and
// falls between 12.0 and 12.5, so nothing is selected, and OK must then leave the record alone.
TEST_F(SettingsDlgTest, VertexListSelectsOnlyAWholeHalfMillimetre)
{
  const struct {
    int32_t um;
    const wchar_t* shown;  // empty: nothing selected
  } rows[] = {{12000, L"12.0"}, {12300, L""}, {20000, L"20.0"}, {0, L"0.0"}};
  for (bool combined : {true, false})
    for (const auto& row : rows) {
      g_Settings.vertexDistance = row.um;
      int count = 0;
      CString shown;
      Run(combined, [&](CSettingsDlgBase& d) {
        count = d.Combo(5002).GetCount();
        shown = SelectedText(d, 5002);
        Press(d, IDOK);
      });
      EXPECT_EQ(count, 41);
      EXPECT_EQ(shown, CString(row.shown)) << row.um;
      // A list without a selection keeps the stored value instead of storing 0.
      EXPECT_EQ(g_Settings.vertexDistance, row.um) << row.um;
    }
}

// Zone values are in micrometres. With 0 and 1 stored, the combined dialog in edition 1 replaces
// the trio by 2000, 3000 and 4000 while opening, so the change is still there after Cancel. In
// edition 5, and in the other dialog, the values stay and the first two lists show no selection.
// Both entry counts fit steps of 0.1 mm up to 8.0: 61 from 2.0 and 68 from 1.3.
TEST_F(SettingsDlgTest, ZonesBelowTwoMicrometresOpenOnTheUsualThreeInTheCombinedDialogOnly)
{
  const struct {
    bool combined;
    int edition;
    const wchar_t* first;  // first entry of the lists
    int entries;
    const wchar_t* shown[3];
    int32_t stored[3];  // after Cancel
  } rows[] = {
      {true, 1, L"2.0", 61, {L"2.0", L"3.0", L"4.0"}, {2000, 3000, 4000}},
      {true, 5, L"1.3", 68, {L"", L"", L"4.0"}, {0, 1, 4000}},
      {false, 1, L"2.0", 61, {L"", L"", L"4.0"}, {0, 1, 4000}},
  };
  for (const auto& row : rows) {
    SetEdition(row.edition);
    // Set again for each row, because the first row's replacement stays in the record after
    // Cancel.
    g_Settings.zoneDiameter[0] = 0;
    g_Settings.zoneDiameter[1] = 1;
    g_Settings.zoneDiameter[2] = 4000;
    CString first, shown[3];
    int entries = 0;
    Run(row.combined, [&](CSettingsDlgBase& d) {
      d.Combo(5003).GetLBText(0, first);
      entries = d.Combo(5004).GetCount();
      for (int z = 0; z < 3; ++z) shown[z] = SelectedText(d, 5003 + z);
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(first, CString(row.first));
    EXPECT_EQ(entries, row.entries);
    for (int z = 0; z < 3; ++z) {
      EXPECT_EQ(shown[z], CString(row.shown[z])) << row.combined << row.edition << z;
      EXPECT_EQ(g_Settings.zoneDiameter[z], row.stored[z]) << row.combined << row.edition << z;
    }
  }
}

TEST_F(SettingsDlgTest, AMissingExportFolderFallsBackAndIsMadeOnlyInTheCombinedDialog)
{
  // The order matters: the combined dialog creates the fallback folders on disk. If it ran first,
  // the other dialog's check that no such folder exists would fail.
  for (bool combined : {false, true}) {
    SetFolderKeys(L"C:\\Gone\\Exports", L"C:\\Gone\\Sheets");
    CString exportShown, excelShown;
    Run(combined, [&](CSettingsDlgBase& d) {
      exportShown = d.Text(7071);
      excelShown = d.Text(7074);
      Press(d, IDCANCEL);
    });
    const CString exportKey = ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath);
    if (combined) {
      EXPECT_EQ(exportShown, CString(L"C:\\Halden\\Export Data"));
      EXPECT_EQ(excelShown, CString(L"C:\\Halden\\Export Excel Data"));
      // Written back and made at once, whatever the dialog's end.
      EXPECT_EQ(exportKey, exportShown);
      EXPECT_TRUE(FolderExists(L"C:\\Halden\\Export Data"));
      EXPECT_TRUE(FolderExists(L"C:\\Halden\\Export Excel Data"));
    } else {
      EXPECT_EQ(exportShown, CString(L"C:\\Gone\\Exports"));
      EXPECT_EQ(excelShown, CString(L"C:\\Gone\\Sheets"));
      EXPECT_EQ(exportKey, CString(L"C:\\Gone\\Exports"));
      EXPECT_FALSE(FolderExists(L"C:\\Halden\\Export Data"));
    }
  }
}

// Each round adds 26 characters to the 9 of the start, so the loop stops after six rounds with a
// path of 165 characters. A shorter buffer on the way from the ini file to the edit and back would
// cut it.
TEST_F(SettingsDlgTest, ALongFolderPathSurvivesOpenAndOk)
{
  CString deep = L"C:\\Halden";
  while (deep.GetLength() < 160) deep += L"\\a rather long folder name";
  // The folder has to exist, or the combined dialog would replace the path with its fallback on
  // opening and the long text would never reach OK.
  CreateDirectoryTree(deep);
  SetFolderKeys(deep, deep);
  Run(true, [&](CSettingsDlgBase& d) { Press(d, IDOK); });
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath), deep);
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Excel Folder", g_SystemIniPath), deep);
}

// Checks run in the order seconds, manual scan, auto scan, and the first failure ends OK. With
// manual 9 and auto 1 both out of range, only the manual message appears. The decimal point is a
// dot whatever the locale says, so 3,5 is refused even though the comma is the user's separator.
TEST_F(SettingsDlgTest, OkRefusesTypedNumbersWithTheFirstFailingCheckUnderACommaLocale)
{
  korvane::test::CommaDecimalLocale comma;
  ASSERT_TRUE(comma.Active());
  // Both limits are inclusive: 60 seconds and 2 mm pass. The diameter's range is tested on the
  // typed value, and only then is it rounded to a tenth: 7.96 is stored as 8000, 3.25 as 3300 and
  // 3.24 as 3200, but 8.04 is refused although it would round to 8.0. The seconds are checked only
  // while the light is on; with it off, an empty edit stores 0.
  const struct {
    bool lightOn;
    const wchar_t *seconds, *manual, *autoScan;
    const wchar_t* message;  // null: accepted
    int focus;
    int32_t storedSeconds, storedManual;
  } rows[] = {
      {true, L"60", L"3.0", L"6.5", nullptr, 0, 60, 3000},
      {true, L"61", L"3.0", L"6.5", L"Fixation light last time must be less than 60s.", 8362, 0, 0},
      {true, L"6.5", L"3.0", L"6.5", L"Fixation light last time must be integer.", 8362, 0, 0},
      {true, L" 5", L"3.0", L"6.5", L"Fixation light last time must be integer.", 8362, 0, 0},
      {true, L"", L"3.0", L"6.5", L"Fixation light last time can not be empty.", 8362, 0, 0},
      {true, L"-", L"3.0", L"6.5", nullptr, 0, 0, 3000},
      {true, L"-5", L"3.0", L"6.5", nullptr, 0, -5, 3000},
      {false, L"", L"3.0", L"6.5", nullptr, 0, 0, 3000},
      {true, L"30", L"7.96", L"6.5", nullptr, 0, 30, 8000},
      {true, L"30", L"3.25", L"6.5", nullptr, 0, 30, 3300},
      {true, L"30", L"3.24", L"6.5", nullptr, 0, 30, 3200},
      {true, L"30", L"2", L"6.5", nullptr, 0, 30, 2000},
      {true, L"30", L"8.04", L"6.5", L"Manual scan diameter range is 2mm - 8mm.", 5009, 0, 0},
      {true, L"30", L"1..2", L"6.5", L"Manual scan diameter must be real.", 5009, 0, 0},
      {true, L"30", L".", L"6.5", L"Manual scan diameter range is 2mm - 8mm.", 5009, 0, 0},
      {true, L"30", L" 3", L"6.5", L"Manual scan diameter must be real.", 5009, 0, 0},
      {true, L"30", L"3,5", L"6.5", L"Manual scan diameter must be real.", 5009, 0, 0},
      {true, L"30", L"9", L"1", L"Manual scan diameter range is 2mm - 8mm.", 5009, 0, 0},
      {true, L"30", L"3.0", L"", L"Auto scan diameter can not be empty.", 5011, 0, 0},
      {true, L"30", L"3.0", L"8.5", L"Auto scan diameter range is 2mm - 8mm.", 5011, 0, 0},
  };
  for (const auto& row : rows) {
    // The zeros serve as markers: after a refusal the manual diameter must still be 0, which shows
    // that OK checks every edit before it writes this field.
    g_Settings.fixationLightOff = 0;
    g_Settings.fixationLightTime = 0;
    g_Settings.maxManualScanDiameter = 0;
    boxes.Clear();
    int focus = 0;
    const INT_PTR result = Run(true, [&](CSettingsDlgBase& d) {
      Click(d, 7131, row.lightOn);
      // The text is set rather than typed, so that values the key filter would trim, such as 1..2,
      // still reach the checks behind OK.
      ui::SetText(&d, 8362, row.seconds);
      ui::SetText(&d, 5009, row.manual);
      ui::SetText(&d, 5011, row.autoScan);
      Press(d, IDOK);
      // A refusal leaves the dialog open, so the focus has to be read now and Cancel is needed to
      // end the run. After an accepted OK the dialog is already finished and must not be pressed
      // again.
      if (!boxes.Boxes().empty()) {
        CWnd* f = ui::FocusedControl(&d);
        focus = f ? f->GetDlgCtrlID() : 0;
        Press(d, IDCANCEL);
      }
    });
    const std::wstring what = std::wstring(row.seconds) + L"|" + row.manual + L"|" + row.autoScan;
    if (!row.message) {
      EXPECT_EQ(result, IDOK) << what;
      EXPECT_TRUE(boxes.Boxes().empty()) << what;
      EXPECT_EQ(g_Settings.fixationLightTime, row.storedSeconds) << what;
      EXPECT_EQ(g_Settings.maxManualScanDiameter, row.storedManual) << what;
      continue;
    }
    EXPECT_EQ(result, IDCANCEL) << what;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << what;
    EXPECT_EQ(boxes.Boxes()[0].text, CString(row.message)) << what;
    EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Information"));
    EXPECT_EQ(focus, row.focus) << what;
    // Nothing was written before the refusal.
    EXPECT_EQ(g_Settings.maxManualScanDiameter, 0) << what;
  }
}

// The defaults are read back at raw byte offsets instead of through their field names, so a field
// inserted or moved ahead of them in the record makes the test fail.
TEST_F(SettingsDlgTest, OkStoresListsRadiosAndNamesAtTheirPlacesInTheRecords)
{
  g_Settings.defaultWfCtDisplay = 9;
  g_Settings.defaultWfDisplay = 77;  // no radio shows it
  g_Settings.vertexDistance = 12000;
  g_NewSettings.ctDisplaySelection[6] = 1;  // the iris-imaging row is offered
  // A name as long as the edit takes, its code list in the short last field.
  CString hanzi;
  for (int k = 0; k < 18; ++k) hanzi += L"\u738B";
  Run(true, [&](CSettingsDlgBase& d) {
    Select(d, 5002, L"12.5");
    // This choice is stored in two places: the CT default becomes 3 and the iris view flag in the
    // second record becomes 1.
    Press(d, 7291);
    ui::SetText(&d, 7071, L"C:\\Typed\\Export");
    ui::SetText(&d, 7074, L"C:\\Typed\\Excel");
    ui::SetText(&d, 7147, hanzi);
    // Spaces, tabs and line ends around a task name are dropped on OK, while the space inside it
    // stays.
    ui::SetText(&d, 7123, L"  \tMy task \n");
    Press(d, IDOK);
  });
  const BYTE* s = reinterpret_cast<const BYTE*>(&g_Settings);
  const BYTE* ns = reinterpret_cast<const BYTE*>(&g_NewSettings);
  int32_t vertex, irisView;
  std::memcpy(&vertex, s + 4, 4);
  std::memcpy(&irisView, ns + 396, 4);
  // 12.5 mm from the list, stored in micrometres.
  EXPECT_EQ(vertex, 12500);
  EXPECT_EQ(s[76], 11);  // no WF radio checked: Points
  EXPECT_EQ(s[77], 3);
  EXPECT_EQ(irisView, 1);
  EXPECT_EQ(s[78], 9);  // no WF+CT radio checked: kept
  // The ini keys are compared before the dialog opens a second time, since opening the combined
  // dialog replaces an export folder that is not on disk.
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath), CString(L"C:\\Typed\\Export"));
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Excel Folder", g_SystemIniPath), CString(L"C:\\Typed\\Excel"));
  EXPECT_EQ(g_NewSettings.GetTaskName(0), CString(L"My task"));
  EXPECT_EQ(g_NewSettings.quenbyDisplay, 1);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 7), hanzi);

  // Another CT default later leaves the iris view on.
  Run(true, [&](CSettingsDlgBase& d) {
    Press(d, 7286);
    Press(d, IDOK);
  });
  // Radio 7286 changes the default code from 3 to 11, but the flag set by the earlier choice is
  // left as it is.
  EXPECT_EQ(g_Settings.defaultCtDisplay, 11);
  EXPECT_EQ(g_NewSettings.ctIrisView[3], 1);
}

// Averaging forces the pupil alignment: the dialog checks radio 7315, disables both radios and
// writes the record while opening. Turning averaging off enables them again and moves the mark to
// 7314. Fogging depends on autofixation in a similar way, but switching autofixation on only
// enables the fogging box and does not check it.
TEST_F(SettingsDlgTest, TogglesFollowTheirBoxesAndTheKeyFilterTrimsTheLastCharacter)
{
  g_NewSettings.averageThreeExams = 1;
  g_Settings.irDotsAlignment = 0;
  g_Settings.autofixation = 0;
  g_Settings.fogging = 1;
  struct Seen {
    int irDotsChecked, radiosEnabled, recordAtOpen, pupilAfter, foggingEnabled, foggingChecked;
    CString manual, autoScan, seconds;
  } seen{};
  Run(true, [&](CSettingsDlgBase& d) {
    seen.irDotsChecked = d.Checked(7315);
    // Joined with "or", so the expected 0 means that both radios are disabled.
    seen.radiosEnabled = d.Control(7314)->IsWindowEnabled() || d.Control(7315)->IsWindowEnabled();
    seen.recordAtOpen = g_Settings.irDotsAlignment;
    Click(d, 7143, false);
    seen.pupilAfter = d.Checked(7314) && d.Control(7314)->IsWindowEnabled();
    seen.foggingChecked = d.Checked(5007);
    Click(d, 5008, true);
    seen.foggingEnabled = d.Control(5007)->IsWindowEnabled();
    // Adds the reading from before autofixation was switched on to the one after it; the sum is 0
    // only if the box was clear both times.
    seen.foggingChecked += d.Checked(5007);
    // The edits are emptied first, so that what remains afterwards comes from the typed keys
    // alone.
    for (int id : {5009, 5011, 8362}) ui::SetText(&d, id, L"");
    d.Control(5009)->SetFocus();
    // The filter acts after each key: the second dot makes 1.5. invalid and is taken off again,
    // leaving 1.5. In the same way -- becomes - and 4a becomes 4.
    TypeKeys(d.Control(5009), L"1.5.");
    d.Control(5011)->SetFocus();
    TypeKeys(d.Control(5011), L"--");
    d.Control(8362)->SetFocus();
    TypeKeys(d.Control(8362), L"4a");
    seen.manual = d.Text(5009);
    seen.autoScan = d.Text(5011);
    seen.seconds = d.Text(8362);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(seen.irDotsChecked, 1);
  EXPECT_EQ(seen.radiosEnabled, 0);
  EXPECT_EQ(seen.recordAtOpen, 1);  // written on opening, kept after Cancel
  EXPECT_EQ(g_Settings.irDotsAlignment, 1);
  EXPECT_EQ(seen.pupilAfter, 1);
  EXPECT_EQ(seen.foggingEnabled, 1);
  EXPECT_EQ(seen.foggingChecked, 0);
  EXPECT_EQ(seen.manual, CString(L"1.5"));
  EXPECT_EQ(seen.autoScan, CString(L"-"));
  EXPECT_EQ(seen.seconds, CString(L"4"));
}

// The answers are used up in order. The empty one stands for a cancelled browser and leaves the
// first edit as it was; the second is a confirmed folder and replaces the text.
TEST_F(SettingsDlgTest, BrowseShowsAConfirmedFolderAndKeepsTheEditOnCancel)
{
  folderAnswers = {L"", L"C:\\Chosen"};
  CString first, second, startOfSecond;
  Run(true, [&](CSettingsDlgBase& d) {
    ui::SetText(&d, 7071, L"C:\\Start");
    Press(d, 7072);
    first = d.Text(7071);
    ui::SetText(&d, 7074, L"C:\\Sheets");
    Press(d, 7075);
    // Read after the second browse: the browser must start from the text now in the edit, even
    // though that text has not been stored.
    startOfSecond = g_BrowseStartFolder;
    second = d.Text(7074);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(first, CString(L"C:\\Start"));
  EXPECT_EQ(startOfSecond, CString(L"C:\\Sheets"));
  EXPECT_EQ(second, CString(L"C:\\Chosen"));
  // Nothing reaches the ini file before OK.
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Excel Folder", g_SystemIniPath), g_MainFolder);
}

// The combined dialog's Default "Control settings" then OK, and the other dialog's differences.
TEST_F(SettingsDlgTest, DefaultControlSettingsStoresTheBuiltInThresholdsAndTaskPresets)
{
  for (bool combined : {true, false}) {
    g_Settings.LoadDefaults();
    // 9.0 is none of the built-in thresholds, so each value that is compared later must have been
    // written by the reset.
    for (int i = 0; i < 8; ++i) g_NewSettings.iolThresholds[i] = 9.0;
    g_NewSettings.iolThreshold9 = 9.0;
    CString counters[3];
    Run(
        combined,
        [&](CSettingsDlgBase& d) {
          // Opens the Default dialog, which is answered by the script in the last argument of Run.
          // Its OK only fills in the settings dialog's side; the outer OK that follows stores what
          // the edits show.
          Press(d, 3);
          // The counters belong to the combined dialog. For the other one control 0 is asked for,
          // and the result is not compared.
          for (int k = 0; k < 3; ++k) counters[k] = d.Text(combined ? (int[]){8498, 8490, 8499}[k] : 0);
          Press(d, IDOK);
        },
        {[](CDialog& d) { ui::PressButton(&d, IDOK); }});
    // Eight values for the loop, with the ninth threshold compared on its own below. Exact
    // comparison works because the constants are stored without any arithmetic on them.
    const double thresholds[9] = {0.65, 0.5, 0.2, 1.0, 0.14, 0.2, 0.25, 0.3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_NewSettings.iolThresholds[i], thresholds[i]) << i;
    EXPECT_EQ(g_NewSettings.iolThreshold9, 0.2);
    const CTask& first = g_NewSettings.tasks[0];
    const CTask& fifth = g_NewSettings.tasks[4];
    EXPECT_STREQ(first.name, "Cataract Evaluation");
    // The editions differ in the fifth task: the combined one adds display 31 to display 13, gives
    // the task another name and leaves it switched off.
    if (combined) {
      const int codes[5] = {30, 9, 11, 32, 12};
      EXPECT_EQ(first.displayCount, 5);
      for (int k = 0; k < 5; ++k) EXPECT_EQ(first.displayCode[k], codes[k]);
      EXPECT_STREQ(fifth.name, "Accomm and DOF Analysis");
      EXPECT_EQ(fifth.displayCount, 2);
      EXPECT_EQ(fifth.displayCode[0], 13);
      EXPECT_EQ(fifth.displayCode[1], 31);
      EXPECT_EQ(counters[0], CString(L"2"));
      EXPECT_EQ(counters[1], CString(L"5"));
      EXPECT_EQ(counters[2], CString(L"6"));
      // Only the first task stays enabled.
      EXPECT_EQ(first.active, 1);
      EXPECT_EQ(fifth.active, 0);
    } else {
      EXPECT_STREQ(fifth.name, "Accommdation Analysis");
      EXPECT_EQ(fifth.displayCount, 1);
      EXPECT_EQ(fifth.displayCode[0], 13);
      EXPECT_EQ(fifth.active, 1);
    }
    EXPECT_EQ(g_Settings.maxManualScanDiameter, 3000);
    EXPECT_EQ(g_Settings.maxAutoScanDiameter, 6500);
    EXPECT_EQ(g_Settings.vertexDistance, 12000);
    EXPECT_EQ(g_Settings.fixationLightTime, 60);
    EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Export Folder", g_SystemIniPath), CString(L"C:\\Halden\\Export Data"));
  }
}

TEST_F(SettingsDlgTest, CancelInTheDefaultsDialogChangesNothing)
{
  g_NewSettings.iolThresholds[0] = 9.0;
  g_Settings.maxManualScanDiameter = 5000;
  // A full copy, so that a change to any part of the task shows up and not just one to its name.
  const CTask before = g_NewSettings.tasks[1];
  CString manual;
  Run(
      true,
      [&](CSettingsDlgBase& d) {
        Press(d, 3);
        manual = d.Text(5009);
        // The settings dialog is closed with OK, not Cancel: even when it stores everything it
        // shows, the cancelled defaults must not appear in the records.
        Press(d, IDOK);
      },
      {[](CDialog& d) { ui::PressButton(&d, IDCANCEL); }});
  EXPECT_EQ(manual, CString(L"5.0"));
  EXPECT_EQ(g_NewSettings.iolThresholds[0], 9.0);
  EXPECT_EQ(std::memcmp(&before, &g_NewSettings.tasks[1], sizeof before), 0);
}

TEST_F(SettingsDlgTest, DefaultDisplaySettingsBringTheEditionsOffersAndRecords)
{
  for (bool combined : {true, false}) {
    g_Settings.LoadDefaults();
    // Cleared, so that the type found afterwards can only come from the reset.
    g_Settings.maps[28].type = 0;
    // The flag starts at the opposite of the expected result in each edition, since the combined
    // reset sets it and the other one clears it.
    g_NewSettings.ctIrisView[3] = combined ? 0 : 1;
    Run(
        combined,
        [&](CSettingsDlgBase& d) {
          Press(d, 3);
          Press(d, IDOK);
        },
        {[](CDialog& d) {
          ui::PressButton(&d, 8297);  // off
          ui::PressButton(&d, 8298);
          ui::PressButton(&d, IDOK);
        }});
    const CNewSettings& ns = g_NewSettings;
    // The combined edition offers a selection of the rows, and its entry 5 stays 0 because that
    // row is hidden there. The other edition offers every row of the three main lists. Map 28 also
    // differs: an acuity map in one, a Z elevation map in the other.
    if (combined) {
      const int wf[8] = {1, 1, 1, 0, 0, 0, 1, 0}, ct[8] = {0, 0, 1, 1, 1, 0, 1, 0};
      const int wfct[9] = {1, 1, 0, 1, 0, 0, 1, 0, 0};
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ns.wfDisplaySelection[k], wf[k]) << k;
        EXPECT_EQ(ns.ctDisplaySelection[k], ct[k]) << k;
      }
      for (int k = 0; k < 9; ++k) EXPECT_EQ(ns.wfCtDisplaySelection[k], wfct[k]) << k;
      EXPECT_EQ(ns.ctIrisView[3], 1);
      EXPECT_EQ(g_Settings.maps[28].type, MAP_ACUITY);
      EXPECT_EQ(g_Settings.maps[28].zoneRadius, 2000);
      EXPECT_EQ(g_Settings.maps[28].letterSize, 100);
    } else {
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ns.wfDisplaySelection[k], 1) << k;
        EXPECT_EQ(ns.ctDisplaySelection[k], 1) << k;
        EXPECT_EQ(ns.wfCtDisplaySelection[k], 1) << k;
      }
      EXPECT_EQ(ns.ctIrisView[3], 0);
      EXPECT_EQ(g_Settings.maps[28].type, MAP_Z_ELEVATION);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ns.dofMaps[i].type, MAP_DEPTH_OF_FOCUS);
    EXPECT_EQ(g_Settings.maps[40].rmsMode, 1);
  }
}

TEST_F(SettingsDlgTest, DefaultSpreadsheetSettingsClearEveryColumnFlag)
{
  // One fill covers three column lists of 53, 68 and 89 flags, 210 bytes in all. This works only
  // while they lie next to each other in the record without gaps.
  std::memset(g_Settings.excelWfColumns, '1', 53 + 68 + 89);
  g_NewSettings.excelWfExtraColumns[0] = '1';
  g_NewSettings.excelWfCtExtraColumns[0] = g_NewSettings.excelWfCtExtraColumns[1] = '1';
  // Kept for comparison, since this reset must leave the display maps alone.
  const int firstMapType = g_Settings.maps[4].type;
  Run(
      true,
      [&](CSettingsDlgBase& d) {
        Press(d, 3);
        Press(d, IDOK);
      },
      {[](CDialog& d) {
        ui::PressButton(&d, 8297);
        ui::PressButton(&d, 8299);
        ui::PressButton(&d, IDOK);
      }});
  const char* flags = reinterpret_cast<const char*>(&g_Settings) + 87140;
  // The flags are characters, so a cleared one is '0' and not a zero byte. The exception is at
  // index 121, which is 53 + 68 and therefore the first flag of the third list; it is reset to
  // '3'.
  for (int i = 0; i < 210; ++i) EXPECT_EQ(flags[i], i == 87261 - 87140 ? '3' : '0') << i;
  EXPECT_EQ(g_NewSettings.excelWfExtraColumns[0], '0');
  EXPECT_EQ(g_NewSettings.excelWfCtExtraColumns[1], '0');
  EXPECT_EQ(g_Settings.maps[4].type, firstMapType);  // the displays stay
}

// While the two displays carry their built-in names, OK leaves the task slots alone. Once they are
// renamed, OK fills the slots that use them with preset maps and marks those slots as having their
// own definition. Slots are found by display code, so the one with code 12 stays empty throughout.
TEST_F(SettingsDlgTest, RenamedSummaryDisplaysGiveTheirTaskSlotsThePresetAtEveryOk)
{
  CTask& task = g_NewSettings.tasks[2];
  std::memset(&task, 0, sizeof task);
  task.displayCount = 4;
  task.displayCode[1] = 12;  // Toric Planner: never touched
  task.displayCode[2] = 15;  // WF/RMS
  task.displayCode[3] = 31;  // depth of focus
  g_Settings.SetDisplayName(0, 1, L"WF/RMS");
  g_Settings.SetDisplayName(0, 4, L"Depth of Focus");
  const auto ok = [&](bool combined) { Run(combined, [&](CSettingsDlgBase& d) { Press(d, IDOK); }); };
  ok(true);
  EXPECT_EQ(task.ownDefinition[2], 0);
  EXPECT_EQ(task.maps[2][0].type, 0);

  g_Settings.SetDisplayName(0, 1, L"Wavefront");
  g_Settings.SetDisplayName(0, 4, L"Focus depth");
  for (int pass = 0; pass < 2; ++pass) {
    // One map is emptied before each pass. In the second pass the names are the same as in the
    // first, so finding the map filled again shows that the preset is given at each OK and not
    // only when a name changes.
    task.maps[2][3].type = 0;
    Run(true, [&](CSettingsDlgBase& d) {
      ui::SetText(&d, 7111, L"Wavefront");
      ui::SetText(&d, 7145, L"Focus depth");
      Press(d, IDOK);
    });
    const int types[4] = {10, 10, 10, 16};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(task.maps[2][k].type, types[k]) << pass << k;
    EXPECT_EQ(task.ownDefinition[2], 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(task.maps[3][k].type, MAP_DEPTH_OF_FOCUS);
      EXPECT_EQ(task.maps[3][k].normalSize, 0);
    }
  }
  EXPECT_EQ(task.ownDefinition[1], 0);
  EXPECT_EQ(task.maps[1][0].type, 0);

  // The other dialog has no depth-of-focus row.
  std::memset(task.maps[3], 0, sizeof task.maps[3]);
  // Slot 3 is reset because the combined runs filled it. The stored name still differs from the
  // built-in one, so the slot stays empty only because this dialog does not handle that display.
  task.ownDefinition[3] = 0;
  Run(false, [&](CSettingsDlgBase& d) {
    ui::SetText(&d, 7111, L"Wavefront");
    Press(d, IDOK);
  });
  EXPECT_EQ(task.ownDefinition[3], 0);
  EXPECT_EQ(task.maps[3][0].type, 0);
}

// The row's radio and box are both hidden, and a default of 2 opens with the VFA radio checked
// instead. The offer flag is cleared in the record during opening, so Cancel does not bring it
// back.
TEST_F(SettingsDlgTest, TheCombinedDialogHidesTheRefWfRowAndClearsItsOfferAtOnce)
{
  g_NewSettings.wfDisplaySelection[5] = 1;
  g_Settings.defaultWfDisplay = 2;
  int hidden = 0, vfaShown = 0;
  Run(true, [&](CSettingsDlgBase& d) {
    hidden = !d.Control(7284)->IsWindowVisible() && !d.Control(8431)->IsWindowVisible();
    vfaShown = d.Checked(7281);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(vfaShown, 1);
  EXPECT_EQ(g_NewSettings.wfDisplaySelection[5], 0);
}

// The radio of tasks[0]; those of the other four tasks follow it in order up to 7296.
constexpr int kFirstTaskRadio = 7292;

// The first task's row and the name rows the name tests type into, shown and enabled.
void OfferNameRows()
{
  // Has to run before the dialog opens, since that is when the rows are shown and enabled from
  // these flags. Typed keys need an edit that is visible and enabled.
  g_NewSettings.taskShortcuts = 1;
  g_NewSettings.tasks[0].active = 1;
  g_NewSettings.wfCtDisplaySelection[0] = g_NewSettings.wfCtDisplaySelection[1] = 1;
  g_NewSettings.wfDisplaySelection2[0] = 1;  // the depth-of-focus comparison row
}

// Names typed into dialog 438 come back whole after OK and after the records are written and
// read again (as at a restart), and the dialog shows them so when it opens next.
TEST_F(SettingsDlgTest, NamesKeepEveryLetterThroughOkAndARestart)
{
  const CString task = L"\u0160ed\u00fd z\u00e1kal";                      // Šedý zákal
  const CString group = L"\u0141\u00f3d\u017a \u767d\u5185\u969c";        // Łódź 白内障
  const CString thirty = L"Visual Acuity Extended Version";
  ASSERT_EQ(thirty.GetLength(), 30);
  OfferNameRows();
  CString typedDisplay, typedDof;
  EXPECT_EQ(Run(true, [&](CSettingsDlgBase& d) {
              // Emptied first, because typing adds to the text already there and would otherwise
              // run into the length limit early.
              ui::SetText(&d, 7123, L"");
              ui::TypeText(d.Control(7123), task);
              ui::SetText(&d, 7118, L"");
              ui::TypeText(d.Control(7118), group);
              // Typing stops where the record's field ends, in sight of the operator.
              ui::SetText(&d, 7119, L"");
              ui::TypeText(d.Control(7119), thirty);
              typedDisplay = d.Text(7119);
              ui::SetText(&d, 7146, L"");
              ui::TypeText(d.Control(7146), thirty + L"!");
              typedDof = d.Text(7146);
              Press(d, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The two edits have different limits. The summary name stops after 18 characters, at "Visual
  // Acuity Exte", while the depth-of-focus comparison name takes 30, so only the added exclamation
  // mark is lost there.
  EXPECT_EQ(typedDisplay, thirty.Left(18));
  EXPECT_EQ(typedDof, thirty);

  ASSERT_EQ(SaveSettingsFile(L"C:\\Halden\\names.set"), 1);
  ASSERT_EQ(SaveNewSettingsFile(L"C:\\Halden\\names.setn"), 1);
  // Both records are wiped, so the names compared below can come only from the two files.
  std::memset(&g_Settings, 0, sizeof g_Settings);
  std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
  ASSERT_TRUE(g_Settings.LoadFile(L"C:\\Halden\\names.set"));
  ASSERT_TRUE(g_NewSettings.LoadFile(L"C:\\Halden\\names.setn"));
  EXPECT_EQ(g_NewSettings.GetTaskName(0), task);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 0), group);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 1), thirty.Left(18));
  EXPECT_EQ(g_NewSettings.GetDofComparisonName(), thirty);

  std::vector<CString> shown;
  Run(true, [&](CSettingsDlgBase& d) {
    for (int id : {7123, 7118, 7119, 7146}) shown.push_back(d.Text(id));
    // The picture goes to the folder named by this environment variable if it is set, and
    // otherwise to a temporary folder.
    const char* folder = getenv("KORVANE_RENDER_DIR");
    const std::string png = (folder ? std::string(folder) : korvane::test::MakeTempFolder("korvane-settings-")) +
                            "/settings-names.png";
    EXPECT_TRUE(ui::RenderToPng(&d, CString(AnsiToWide(png).c_str())));
    std::printf("settings dialog rendered to %s\n", png.c_str());
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(shown, (std::vector<CString>{task, group, thirty.Left(18), thirty}));
}

// A name its field and code list cannot keep whole is refused at OK with the dialog open: the
// message names the control, which gets the focus, and nothing is stored.
TEST_F(SettingsDlgTest, NamesThatWouldNotComeBackWholeAreRefusedOnTheirControl)
{
  // Each token takes 7 bytes, so 30 of them need 210. The asterisk ends a token, and it is also
  // the character that the second row is refused for.
  CString outside;  // 30 letters outside the table: 30 tokens "U19970*" outgrow the 200 bytes
  for (int k = 0; k < 30; ++k) outside += L'\u4e02';
  const struct {
    bool combined;
    int edit;
    CString text;
    CString message;
  } rows[] = {
      {true, 7146, outside, L"Display name \"" + outside + L"\" (WF summary screens) is too long to be stored."},
      {true, 7118, L"\u738b*1", L"Display name \"\u738b*1\" (WF & CT summary screens) can't contain the character '*'."},
      {true, 7123, L"ab\u202e\u738b", L"Task name \"ab\u202e\u738b\" can't contain the character '\u202e'."},
      // The other edition shows its task names from the bare field.
      {false, 7123, L"\u0165ava", L"Task name \"\u0165ava\" can't contain the character '\u0165'."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message.ToUtf8());
    OfferNameRows();
    // A known name in the record, so that a refused OK can be seen to have stored nothing over it.
    g_NewSettings.SetTaskName(0, L"Kept");
    boxes.Clear();
    int focus = 0;
    const INT_PTR result = Run(row.combined, [&](CSettingsDlgBase& d) {
      ui::SetText(&d, row.edit, row.text);
      Press(d, IDOK);
      CWnd* f = ui::FocusedControl(&d);
      focus = f ? f->GetDlgCtrlID() : 0;
      // Only a dialog that is still open needs the Cancel. If OK had wrongly gone through, the
      // result compared below would be IDOK.
      if (d.IsWindowVisible()) Press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, row.message);
    EXPECT_EQ(focus, row.edit);
    EXPECT_EQ(g_NewSettings.GetTaskName(0), L"Kept");
  }
  // The other edition's "Advanced Setting" would hand the letter on as "?": it stays closed.
  boxes.Clear();
  bool taskDialogOpened = false;
  Run(false,
      [&](CSettingsDlgBase& d) {
        // The Advanced button works on the chosen task, so the first task is selected before its
        // name is changed.
        Press(d, kFirstTaskRadio);
        ui::SetText(&d, 7123, L"\u0165ava");
        Press(d, 8364);
        Press(d, IDCANCEL);
      },
      {[&](CDialog& task) {
        // Should the task dialog open after all, this records it and closes it again, so the test
        // fails on the flag instead of waiting for input.
        taskDialogOpened = true;
        ui::PressButton(&task, IDCANCEL);
      }});
  EXPECT_FALSE(taskDialogOpened);
  // The button gives the same message that OK gives for this name, and gives it once.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Task name \"\u0165ava\" can't contain the character '\u0165'."));
}

// The fifth task's built-in name is spelled differently in the two editions, and each dialog shows
// its own spelling when the record holds the other's. Any other name is shown as stored. The
// longer spelling has exactly 23 characters, which is also the most the edit accepts.
TEST_F(SettingsDlgTest, TaskNamesSwapTheFifthTasksTwoSpellingsAndTakeAtMost23Characters)
{
  const struct {
    bool combined;
    const char* stored;
    const wchar_t* shown;
  } rows[] = {
      {true, "Accommdation Analysis", L"Accomm and DOF Analysis"},
      {false, "Accomm and DOF Analysis", L"Accommdation Analysis"},
      {true, "Near work", L"Near work"},
  };
  for (const auto& row : rows) {
    // strcpy ends at the terminator, so the field is cleared first to keep the tail of a longer
    // name from an earlier row out of it.
    std::memset(g_NewSettings.tasks[4].name, 0, sizeof g_NewSettings.tasks[4].name);
    std::strcpy(g_NewSettings.tasks[4].name, row.stored);
    g_NewSettings.tasks[0].active = 1;  // its name edit takes typing
    CString shown, typed;
    Run(row.combined, [&](CSettingsDlgBase& d) {
      shown = d.Text(7141);
      ui::SetText(&d, 7123, L"");
      d.Control(7123)->SetFocus();
      ui::TypeText(d.Control(7123), L"abcdefghijklmnopqrstuvwxyz");
      typed = d.Text(7123);
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(shown, CString(row.shown));
    EXPECT_EQ(typed.GetLength(), 23);
  }
}

}  // namespace
}  // namespace settingsuitest

namespace settingsuitest {
namespace {

// RefreshControls brings an open dialog up to date after the records have changed beneath it. It
// shows or hides the task rows, selects list entries and copies the thresholds, but it does not
// repeat the zone replacement made on opening.
TEST_F(SettingsDlgTest, RefreshShowsTheRecordsAgainWithoutTheOpeningsCorrections)
{
  g_NewSettings.taskShortcuts = 0;
  // The task is active from the start, so only the shortcut flag set later decides whether its row
  // is shown.
  g_NewSettings.tasks[0].active = 1;
  struct {
    int shortcutChecked, rowVisible, thresholdCopied, zoneSelected;
    CString vertex;
  } seen{};
  Run(true, [&](CSettingsDlgBase& d) {
    // What a Load leaves in the records.
    g_NewSettings.taskShortcuts = 1;
    g_Settings.vertexDistance = 15500;
    // On opening, the combined dialog would replace this value. After a refresh the list must stay
    // without a selection and the record must still hold 0.
    g_Settings.zoneDiameter[0] = 0;
    g_NewSettings.iolThresholds[0] = 0.7;
    d.RefreshControls();
    seen.shortcutChecked = d.Checked(7142);
    seen.rowVisible = d.Control(7123)->IsWindowVisible();
    seen.vertex = SelectedText(d, 5002);
    seen.zoneSelected = d.Combo(5003).GetCurSel() >= 0;
    // Exact comparison is right here, because the same constant is copied without any arithmetic.
    seen.thresholdCopied = d.m_LensThresholdCopy[0] == 0.7;
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(seen.shortcutChecked, 1);
  EXPECT_EQ(seen.rowVisible, 1);
  EXPECT_EQ(seen.vertex, CString(L"15.5"));
  EXPECT_EQ(seen.zoneSelected, 0);
  EXPECT_EQ(g_Settings.zoneDiameter[0], 0);  // no zone replaced by the refresh
  EXPECT_EQ(seen.thresholdCopied, 1);
}

}  // namespace
}  // namespace settingsuitest
