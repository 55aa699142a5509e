// The summary-screen boxes and radios, the task-shortcut rows, and the combined dialog's labels:
// their colours on the rendered dialog and what a click on them does.
#include "tests/settingsui/SettingsFixture.h"

#include "platform/base/CodePage.h"
#include "platform/ui/Wnd.h"
#include "tests/common/DataRootFixture.h"

#include <cstdlib>
#include <map>

namespace settingsuitest {
namespace {

// Entry numbers count through the first array and carry on into the second, so each must stay
// below n + 2. OfferWfCt({10, 2, 8}) with n = 9 sets first[2], first[8] and second[1]. The records
// are filled before a dialog opens, because it reads its rows from them on opening.
class SettingsClickRulesTest : public SettingsDlgTest {
protected:
  // Offers exactly the rows named: entries below n in the first field array (from entry
  // `from` on), the two after them in the second.
  static void Offer(int32_t* first, int n, int from, int32_t* second, std::initializer_list<int> entries)
  {
    for (int k = from; k < n; ++k) first[k] = 0;
    second[0] = second[1] = 0;
    for (int e : entries) (e < n ? first[e] : second[e - n]) = 1;
  }
  static void OfferWf(std::initializer_list<int> entries)
  {
    // Clearing starts at entry 1, so WF entry 0 keeps whatever value it already had.
    Offer(g_NewSettings.wfDisplaySelection, 8, 1, g_NewSettings.wfDisplaySelection2, entries);
  }
  static void OfferWfCt(std::initializer_list<int> entries)
  {
    Offer(g_NewSettings.wfCtDisplaySelection, 9, 0, g_NewSettings.wfCtDisplaySelection2, entries);
  }
  static void ClickLabel(CSettingsDlgBase& d, int label) { ClickOver(d, label); }
};

// A refused press puts the box back and shows one message; an accepted press is silent. In the WF
// rows the counter reads one more than the offered entries named here: five listed and one pressed
// give 7, so six listed are already at the limit. Entry 5 is left out because the combined dialog
// clears it on opening.
TEST_F(SettingsClickRulesTest, BoxesKeepTheListsWithinTheirLimitsAndCounters)
{
  const struct {
    const char* name;
    bool combined;
    std::initializer_list<int> wf, wfct;
    int box;  // clicked
    int boxAfter;
    const wchar_t* message;  // null: none
    // 0 where no counter is read; the counter text is then not compared.
    int counter;
    const wchar_t* counterText;
  } rows[] = {
      {"seventh WF box", true, {1, 2, 3, 4, 6, 7}, {0}, 8450, 0, L"The maxmum WF displays is 7.", 8498, L"7"},
      {"sixth WF box", true, {1, 2, 3, 4, 6}, {0}, 8450, 1, nullptr, 8498, L"7"},
      {"near vision makes seven", true, {9, 1, 2, 3, 4}, {0}, 8432, 1, nullptr, 8498, L"7"},
      {"eighth WF+CT box", true, {}, {0, 1, 2, 3, 4, 5, 6}, 8449, 0, L"The maxmum WF&CT displays is 7.", 8499, L"7"},
      {"last WF+CT box", true, {}, {2}, 8442, 1,
       L"There must be at lease one WF&CT summary display selected.", 8499, L"1"},
      {"last WF+CT box, other dialog", false, {}, {6}, 8446, 1,
       L"There must be at lease one WF&CT summary display selected.", 0, nullptr},
      {"no maximum in the other dialog", false, {}, {0, 1, 2, 3, 4, 5}, 8446, 1, nullptr, 0, nullptr},
  };
  for (const auto& row : rows) {
    OfferWf(row.wf);
    OfferWfCt(row.wfct);
    // Messages collect across runs. Without this, the refusal in one row would be counted against
    // the next row, which may expect none.
    boxes.Clear();
    int after = -1;
    CString counter;
    Run(row.combined, [&](CSettingsDlgBase& d) {
      Press(d, row.box);
      after = d.Checked(row.box);
      if (row.counter) counter = d.Text(row.counter);
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(after, row.boxAfter) << row.name;
    const std::vector<CString> expected = row.message ? std::vector<CString>{row.message} : std::vector<CString>{};
    EXPECT_EQ(BoxTexts(), expected) << row.name;
    if (row.counter) {
      EXPECT_EQ(counter, CString(row.counterText)) << row.name;
    }
  }
}

// The stored code, the entry, the box and the radio are four separate numberings. In the first row
// the default has code 7 and radio 7320; pressing box 8444 takes that row off the list, and the
// mark moves to radio 7318.
TEST_F(SettingsClickRulesTest, UncheckingTheDefaultsRowMovesTheDefaultByEntryNumber)
{
  const struct {
    const char* name;
    bool combined;
    int wfctDefault;  // code
    std::initializer_list<int> wfct;
    int box;
    int newDefault, oldRadio;
  } rows[] = {
      // Entry 9 stands above entry 5 on screen; the fall-back goes by number.
      {"combined 4, 5, 9", true, 7, {4, 5, 9}, 8444, 7318, 7320},
      {"combined to the lowest", true, 11, {10, 2, 8}, 8452, 7312, 7324},
      {"other dialog", false, 6, {6, 1, 3}, 8446, 7311, 7319},
  };
  for (const auto& row : rows) {
    OfferWfCt(row.wfct);
    g_Settings.defaultWfCtDisplay = (BYTE)row.wfctDefault;
    // These start at the opposite of what is expected, so a run whose script never executes fails
    // instead of passing.
    int newChecked = 0, oldChecked = 1, oldEnabled = 1;
    Run(row.combined, [&](CSettingsDlgBase& d) {
      Press(d, row.box);
      newChecked = d.Checked(row.newDefault);
      oldChecked = d.Checked(row.oldRadio);
      oldEnabled = d.Control(row.oldRadio)->IsWindowEnabled();
      Press(d, IDOK);
    });
    EXPECT_EQ(newChecked, 1) << row.name;
    EXPECT_EQ(oldChecked, 0) << row.name;
    EXPECT_EQ(oldEnabled, 0) << row.name;
  }
  // The WF and CT lists fall back to their first row.
  for (bool combined : {true, false}) {
    g_Settings.defaultWfDisplay = 10;
    g_Settings.defaultCtDisplay = 12;
    // A press toggles a box, so both rows must be on offer beforehand. On a row that was off, the
    // same press would add it and leave the default alone.
    g_NewSettings.wfDisplaySelection[1] = g_NewSettings.ctDisplaySelection[2] = 1;
    Run(combined, [&](CSettingsDlgBase& d) {
      Press(d, 8427);
      Press(d, 8435);
      Press(d, IDOK);
    });
    EXPECT_EQ(g_Settings.defaultWfDisplay, 11) << combined;
    EXPECT_EQ(g_Settings.defaultCtDisplay, 11) << combined;
  }
}

// Windows clears the other automatic radios only within one group, so a choice that spans groups
// depends on the dialog clearing the rest itself. All seven rows are offered here, so each radio
// belongs to a row that can be chosen.
TEST_F(SettingsClickRulesTest, TheOtherDialogsWfCtRadiosExcludeEachOtherAcrossTheirGroups)
{
  OfferWfCt({0, 1, 2, 3, 4, 5, 6});
  g_Settings.defaultWfCtDisplay = 0;
  Run(false, [&](CSettingsDlgBase& d) {
    Press(d, 7318);
    for (int radio : {7310, 7311, 7312, 7313, 7320, 7319}) EXPECT_EQ(d.Checked(radio), 0) << radio;
    EXPECT_EQ(d.Checked(7318), 1);
    Press(d, IDOK);
  });
  EXPECT_EQ(g_Settings.defaultWfCtDisplay, 4);
}

TEST_F(SettingsClickRulesTest, TaskBoxesWriteTheirFlagAtOnceAndKeepTheRadioOnAnEnabledTask)
{
  for (bool combined : {true, false}) {
    // The flags are set again for each pass, since the boxes write them directly and Cancel leaves
    // them changed.
    for (int t = 0; t < 5; ++t) g_NewSettings.tasks[t].active = 1;
    g_NewSettings.taskShortcuts = 1;
    Run(combined, [&](CSettingsDlgBase& d) {
      Press(d, 8423);
      Press(d, IDCANCEL);
    });
    EXPECT_EQ(g_NewSettings.tasks[2].active, 0) << combined;  // Cancel does not take it back
    EXPECT_EQ(g_NewSettings.tasks[1].active, 1) << combined;

    struct {
      int advancedOff, anyRadio, radio3, advancedOn, index;
      int refusedRadio, keptRadio;
      bool canUncheck;
    } seen{};
    Run(combined, [&](CSettingsDlgBase& d) {
      // Whether the platform unchecks the checked radio of a group when asked.
      d.Check(7292, 0);
      seen.canUncheck = !d.Checked(7292);
      d.Check(7292, 1);
      // Box 8423 is left out on purpose: the first run already switched tasks[2] off, and another
      // press would switch it back on. After these four presses no task is enabled, so no radio
      // may stay checked and the Advanced button is disabled.
      for (int box : {8421, 8422, 8424, 8425}) Press(d, box);
      seen.advancedOff = !d.Control(8364)->IsWindowEnabled();
      seen.anyRadio = 0;
      for (int r : {7292, 7293, 7294, 7295, 7296}) seen.anyRadio += d.Checked(r);
      Press(d, 8424);
      seen.radio3 = d.Checked(7295);
      seen.advancedOn = d.Control(8364)->IsWindowEnabled();
      // The index counts from 0, like the task array: box 8424 is 8421 + 3 and radio 7295 is 7292
      // + 3, so the chosen task is tasks[3].
      seen.index = d.m_ShortcutTaskIndex;
      // A radio of a disabled task goes back to the task that was chosen.
      d.Control(7292)->EnableWindow(TRUE);
      // Task 0 is still switched off, so its radio was enabled by hand to let the press through.
      // The handler itself must then turn the choice down and bring radio 7295 back.
      Press(d, 7292);
      seen.refusedRadio = d.Checked(7292);
      seen.keptRadio = d.Checked(7295);
      Press(d, IDCANCEL);
    });
    // The rules below leave a group with no radio checked: the dialog must be able to.
    ASSERT_TRUE(seen.canUncheck) << combined;
    EXPECT_EQ(seen.advancedOff, 1) << combined;
    EXPECT_EQ(seen.anyRadio, 0) << combined;
    EXPECT_EQ(seen.radio3, 1) << combined;
    EXPECT_EQ(seen.advancedOn, 1) << combined;
    EXPECT_EQ(seen.index, 3) << combined;
    EXPECT_EQ(seen.refusedRadio, 0) << combined;
    EXPECT_EQ(seen.keptRadio, 1) << combined;
  }
}

TEST_F(SettingsClickRulesTest, LabelClicksActOnTheirControlsOnlyWhileAllowed)
{
  const struct {
    const char* name;
    // Runs in the open dialog just before the label is clicked, to bring a control into a state
    // that allows or blocks the click.
    std::function<void(CSettingsDlgBase&)> before;
    int label;
    std::vector<std::pair<int, int>> after;  // control, checked
  } rows[] = {
      {"points", [](CSettingsDlgBase&) {}, 8453, {{7280, 1}, {7301, 0}, {7302, 0}}},
      {"fogging without autofixation", [](CSettingsDlgBase& d) { Click(d, 5008, false); }, 8469, {{5007, 0}}},
      {"fogging", [](CSettingsDlgBase& d) { Click(d, 5008, true); }, 8469, {{5007, 1}}},
      {"plus cylinder", [](CSettingsDlgBase&) {}, 8464, {{5001, 1}}},
      {"pupil alignment while averaging", [](CSettingsDlgBase& d) { Click(d, 7143, true); }, 8472,
       {{7314, 0}, {7315, 1}}},
      {"date format", [](CSettingsDlgBase&) {}, 8476, {{7076, 0}, {7077, 0}, {7078, 1}}},
      {"VFA not offered", [](CSettingsDlgBase& d) { Click(d, 8427, false); }, 8454, {{7281, 0}, {7302, 1}}},
      {"task shortcut as a click", [](CSettingsDlgBase&) {}, 8488, {{7142, 0}}},
  };
  for (const auto& row : rows) {
    g_Settings.plusCylinder = 0;
    g_Settings.dateFormat = 0;
    g_Settings.autofixation = 1;
    g_Settings.fogging = 0;
    // With this default, radio 7302 is checked on opening. The "points" row can then show the mark
    // moving away from it, and the "VFA not offered" row can show it staying.
    g_Settings.defaultWfDisplay = 14;  // near vision
    g_NewSettings.averageThreeExams = 0;
    g_NewSettings.taskShortcuts = 1;
    OfferWf({1, 8, 9});
    std::vector<int> seen;
    int rowsHidden = -1;
    Run(true, [&](CSettingsDlgBase& d) {
      row.before(d);
      ClickLabel(d, row.label);
      for (const auto& [id, checked] : row.after) seen.push_back(d.Checked(id));
      rowsHidden = !d.Control(7123)->IsWindowVisible();
      Press(d, IDCANCEL);
    });
    for (size_t k = 0; k < row.after.size(); ++k)
      EXPECT_EQ(seen[k], row.after[k].second) << row.name << " " << row.after[k].first;
    // A cleared box alone could come from setting its check state. The hidden name edit shows that
    // the click also had the effect of a real press on the box.
    if (row.label == 8488) {
      EXPECT_EQ(rowsHidden, 1) << "the box's handler ran";
    }
  }
}

TEST_F(SettingsClickRulesTest, LabelsAreBlueWhileOnDarkGreyWhileOffAndCountersRed)
{
  g_Settings.plusCylinder = 1;
  g_Settings.showAnimatedScan = 0;
  OfferWf({1});
  CBitmap shot;
  std::map<int, CRect> rects;
  Run(true, [&](CSettingsDlgBase& d) {
    for (int id : {8464, 8471, 8454, 8455, 8498}) {
      CRect r;
      d.Control(id)->GetWindowRect(&r);
      // GetWindowRect gives screen coordinates, while the pixels are counted in the rendered
      // dialog. The rectangles are taken while the dialog is open, as its controls are gone by the
      // time the bitmap is examined.
      d.ScreenToClient(&r);
      rects[id] = r;
    }
    ui::RunUntilIdle();
    EXPECT_TRUE(ui::RenderToPng(&d, CString(AnsiToWide(korvane::test::MakeTempFolder("korvane-settings-") +
                                                        "/settings-438-labels.png")
                                                .c_str())));
    ui::RenderToBitmap(&d, shot);
    Press(d, IDCANCEL);
  });
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&shot);
  auto count = [&](int id, COLORREF colour) { return CountNear(dc, rects[id], colour); };
  const struct {
    int id;
    COLORREF colour;
  } probes[] = {
      {8464, RGB(0, 0, 255)},     // plus cylinder, checked
      {8454, RGB(0, 0, 255)},     // VFA, offered
      {8471, RGB(64, 64, 64)},    // animated scanning, unchecked
      {8455, RGB(64, 64, 64)},    // Compare, not offered
      {8498, RGB(255, 0, 0)},     // WF counter
  };
  for (const auto& probe : probes) {
    // A handful of matching pixels is enough, since a label is mostly background with thin letters
    // on it.
    EXPECT_GT(count(probe.id, probe.colour), 5) << probe.id;
    // The opposite state's colour must be missing altogether. Blue labels are checked for grey,
    // and grey labels for blue; the red counter is checked for blue.
    const COLORREF other = probe.colour == RGB(0, 0, 255) ? RGB(64, 64, 64) : RGB(0, 0, 255);
    EXPECT_EQ(count(probe.id, other), 0) << probe.id;
  }
}

}  // namespace
}  // namespace settingsuitest
