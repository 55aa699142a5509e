// The simplified edition's settings dialog over the built-in records: what it shows, what OK and
// Backup store, its toggles, and the display reset its Default button prepares.
#include "tests/settingsui/SettingsFixture.h"

#include "settingsui/SettingsQuenbyDlg.h"

namespace settingsuitest {
namespace {

// Runs the simplified dialog modally and works its controls from a step that a UI script calls
// while the dialog is open. A test seeds g_Settings and g_NewSettings first, since the dialog
// fills its controls from them. The step then presses buttons and copies what it sees into locals,
// because the dialog is gone once RunQuenby returns. The expectations compare those locals and the
// global records.
class SettingsQuenbyDlgTest : public SettingsDlgTest {
protected:
  void SetUp() override
  {
    SettingsDlgTest::SetUp();
    // Has to follow the base SetUp, which sets edition 1; the base TearDown puts 1 back, so this
    // class needs no TearDown of its own.
    SetEdition(0);
  }
  // Answers are taken in order: the step gets the settings dialog, the nested ones get the dialogs
  // opened from it. Unlike Run, this queues no folder answers and does not turn an empty file name
  // into a cancel.
  INT_PTR RunQuenby(Step step, std::vector<std::function<void(CDialog&)>> nested = {})
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { step(static_cast<CSettingsDlgBase&>(d)); });
    for (auto& answer : nested) script.AnswerDialog(answer);
    for (const CString& file : fileAnswers) script.AnswerFile({file});
    fileAnswers.clear();
    CSettingsQuenbyDlg dlg(nullptr);
    return dlg.DoModal();
  }
  static void Type(CWnd* edit, const wchar_t* keys)
  {
    edit->SetFocus();
    TypeKeys(edit, keys);
  }
};

TEST_F(SettingsQuenbyDlgTest, OkStoresEveryControlAndTheFixedColourCapture)
{
  // With no matching item nothing is selected, so SelectedText gives an empty string, and OK must
  // keep 12345 rather than overwrite it.
  g_Settings.vertexDistance = 12345;  // no item of the list
  // Both start at 0 and the step presses nothing for them, so the 1 expected later comes from the
  // dialog itself.
  g_Settings.captureColorImage = 0;
  g_Settings.colorImageAuto = 0;
  g_NewSettings.quenbyDisplay = 0;
  CString vertexShown;
  int pointsChecked = -1;
  const INT_PTR result = RunQuenby([&](CSettingsDlgBase& d) {
    vertexShown = SelectedText(d, 8270);
    pointsChecked = d.Checked(8285);
    // Stored in thousandths after rounding to one decimal: 3.27 becomes 3.3 and then 3300, where
    // cutting off would give 3200.
    ui::SetText(&d, 8288, L"3.27");
    Select(d, 8271, L"2.3");
    Press(d, 8278);  // YYYY-MM-DD
    Press(d, 8283);  // Aberration Analysis
    Press(d, 8275);
    Press(d, 8269);
    Press(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(vertexShown, CString());
  EXPECT_EQ(pointsChecked, 1);
  const struct {
    const char* name;
    long long value, expected;
  } fields[] = {
      {"vertex kept", g_Settings.vertexDistance, 12345},
      {"manual diameter", g_Settings.maxManualScanDiameter, 3300},
      {"zone 1", g_Settings.zoneDiameter[0], 2300},
      {"date format", g_Settings.dateFormat, 2},
      {"default screen", g_NewSettings.quenbyDisplay, 2},
      {"rounding", g_Settings.roundToHundredth, 1},
      {"plus cylinder", g_Settings.plusCylinder, 1},
      {"colour image", g_Settings.captureColorImage, 1},
      {"automatically", g_Settings.colorImageAuto, 1},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST_F(SettingsQuenbyDlgTest, BackupAppliesWithoutTheChecksAndLimitsTheDiameters)
{
  const CString path = g_MainFolder + L"\\b.set";
  g_NewSettings.quenbyDisplay = 2;
  fileAnswers = {path};
  RunQuenby([&](CSettingsDlgBase& d) {
    // Both diameters lie outside the limits: 8.5 is stored as 8000 and 1.2 as 2000. The success
    // message must be the only box, so a refusal would fail the test.
    ui::SetText(&d, 8288, L"8.5");
    ui::SetText(&d, 8287, L"1.2");
    Press(d, 5);
    // Cancel does not take back what Backup has already applied to the records.
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(g_Settings.maxManualScanDiameter, 8000);
  EXPECT_EQ(g_Settings.maxAutoScanDiameter, 2000);
  EXPECT_TRUE(PathFileExists(path));
  EXPECT_TRUE(PathFileExists(path + L"n"));
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Setting file '" + path + L"' saved successfully."});

  // The pair loaded back over other records shows its default screen.
  g_NewSettings.quenbyDisplay = 3;
  fileAnswers = {path};
  int aberration = -1, vfa = -1;
  RunQuenby([&](CSettingsDlgBase& d) {
    // Load changes the record and the radio buttons while the dialog is still open, so both hold
    // even though Cancel follows.
    Press(d, 6);
    aberration = d.Checked(8283);
    vfa = d.Checked(8282);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(g_NewSettings.quenbyDisplay, 2);
  EXPECT_EQ(aberration, 1);
  EXPECT_EQ(vfa, 0);
}

TEST_F(SettingsQuenbyDlgTest, TogglesAndTheKeyFilter)
{
  // With averaging on, the dialog must open with 8293 checked, both alignment radios disabled and
  // the record moved from 0 to 1.
  g_NewSettings.averageThreeExams = 1;
  g_Settings.irDotsAlignment = 0;
  g_Settings.autofixation = 1;
  g_Settings.fogging = 1;
  g_Settings.fixationLightOff = 1;
  g_Settings.fixationLightTime = 42;
  struct {
    int irDots, radiosEnabled, recordAtOpen, pupilAfter, foggingAfterOff, foggingEnabledAfterOn, foggingAfterOn;
    int secondsHidden;
    CString seconds, secondsTyped, manual;
  } seen{};
  RunQuenby([&](CSettingsDlgBase& d) {
    seen.irDots = d.Checked(8293);
    seen.radiosEnabled = d.Control(8292)->IsWindowEnabled() || d.Control(8293)->IsWindowEnabled();
    seen.recordAtOpen = g_Settings.irDotsAlignment;
    // Turning this off frees the radios and returns to the alignment the record held before
    // opening, 0, which 8292 shows.
    Click(d, 7143, false);
    seen.pupilAfter = d.Checked(8292) && d.Control(8292)->IsWindowEnabled();
    Click(d, 8291, false);
    // The sum is 0 only if the box is both unchecked and disabled; switching 8291 on again enables
    // it but leaves it unchecked.
    seen.foggingAfterOff = d.Checked(8290) + d.Control(8290)->IsWindowEnabled();
    Click(d, 8291, true);
    seen.foggingEnabledAfterOn = d.Control(8290)->IsWindowEnabled();
    seen.foggingAfterOn = d.Checked(8290);
    seen.secondsHidden = !d.Control(8362)->IsWindowVisible();
    Click(d, 8289, true);
    seen.seconds = d.Text(8362);
    ui::SetText(&d, 8362, L"");
    Type(d.Control(8362), L"5a");
    seen.secondsTyped = d.Text(8362);
    ui::SetText(&d, 8288, L"");
    Type(d.Control(8288), L"2.5.");
    seen.manual = d.Text(8288);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(seen.irDots, 1);
  EXPECT_EQ(seen.radiosEnabled, 0);
  EXPECT_EQ(seen.recordAtOpen, 1) << "the rule sets the record at once";
  EXPECT_EQ(seen.pupilAfter, 1) << "the alignment it opened with";
  EXPECT_EQ(seen.foggingAfterOff, 0);
  EXPECT_EQ(seen.foggingEnabledAfterOn, 1);
  EXPECT_EQ(seen.foggingAfterOn, 0);
  EXPECT_EQ(seen.secondsHidden, 1);
  EXPECT_EQ(seen.seconds, CString(L"42"));
  EXPECT_EQ(seen.secondsTyped, CString(L"5"));
  EXPECT_EQ(seen.manual, CString(L"2.5"));
}

TEST_F(SettingsQuenbyDlgTest, DefaultResetsTheControlsAndOkTheSimplifiedDisplays)
{
  CSettings& s = g_Settings;
  CNewSettings& ns = g_NewSettings;
  // The four map fields set here must survive the reset; the zeros, the 1 and the 0.9 further down
  // must be replaced.
  s.maps[0].rmsMode = 0;
  s.maps[4].viewChoice = 7;
  s.maps[27].showKeratometry = 5;
  s.maps[55].type = 3;
  for (int k = 0; k < 8; ++k) ns.wfDisplaySelection[k] = ns.ctDisplaySelection[k] = ns.wfCtDisplaySelection[k] = 0;
  s.plusCylinder = 1;
  s.excelWfColumns[0] = '1';
  ns.columnWidths[3][10] = 0.9;
  int plusAfterDefault = -1, refractionRadio = -1;
  const INT_PTR result = RunQuenby(
      [&](CSettingsDlgBase& d) {
        // The nested dialog is answered inside this press, so the next two lines read the controls
        // after the reset.
        Press(d, 3);
        plusAfterDefault = d.Checked(8269);
        refractionRadio = d.Checked(8284);
        Press(d, 8282);  // VFA: the reset's own default screen wins
        Press(d, IDOK);
      },
      {[](CDialog& d) {
        EXPECT_FALSE(d.GetDlgItem(8299)->IsWindowVisible());
        ui::PressButton(&d, 8298);
        ui::PressButton(&d, IDOK);
      }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(plusAfterDefault, 0);
  EXPECT_EQ(refractionRadio, 1);
  EXPECT_EQ(ns.quenbyDisplay, 1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ns.wfDisplaySelection[k], 1) << k;
    EXPECT_EQ(ns.ctDisplaySelection[k], 1) << k;
    EXPECT_EQ(ns.wfCtDisplaySelection[k], 1) << k;
  }
  const double widths[11] = {0.03, 0.058, 0.046, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.3};
  for (int list = 0; list < 4; ++list)
    for (int c = 0; c < 11; ++c) EXPECT_DOUBLE_EQ(ns.columnWidths[list][c], widths[c]) << list << "/" << c;
  EXPECT_EQ(s.maps[54].type, MAP_INTERNAL_ACUITY);
  EXPECT_EQ(s.maps[54].mask[3], 1);
  EXPECT_EQ(s.maps[54].mask[5], 1);
  // What this edition's layout leaves as it was.
  EXPECT_EQ(s.maps[0].rmsMode, 0);
  EXPECT_EQ(s.maps[4].viewChoice, 7);
  EXPECT_EQ(s.maps[27].showKeratometry, 5);
  EXPECT_EQ(s.maps[55].type, 3);
  // The spreadsheet defaults come with the display reset.
  EXPECT_EQ(s.excelWfColumns[0], '0');
}

}  // namespace
}  // namespace settingsuitest
