// The custom task dialogs opened by "Advanced Setting" of the settings dialogs: how a stored task
// is shown, the numbering and order clicks, the limit, and what OK hands back to the settings.
#include "tests/settingsui/SettingsFixture.h"

#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Wnd.h"
#include "settingsui/TaskSettinigDlg.h"
#include "tests/common/DataRootFixture.h"

#include <cstdlib>
#include <map>
#include <string>

namespace settingsuitest {
namespace {

// Order labels and boxes of the rows the tests use (both dialogs share these ids).
constexpr int kRefractionOrder = 8411, kAberrationOrder = 8414, kVfaOrder = 8415, kAcuityOrder = 8416;
constexpr int kCtSummaryOrder = 8421, kKeratometryOrder = 8422;
constexpr int kRefractionBox = 8369, kWfRmsBox = 8373, kCtSummaryBox = 8376, kNearVisionBox = 8070,
              kDepthOfFocusBox = 8068;
constexpr int kNearVisionOrder = 8448, kDepthOfFocusOrder = 8444;

// Each test plants a task in slot 0 of g_NewSettings with StoreTask, opens the task dialog from
// the settings dialog with RunTask, acts on it inside the step, and reads the outcome back through
// Stored. The step runs while the task dialog is open, so whatever a test wants to know about its
// controls has to be copied out there. Stored sees a change only if both dialogs end with OK;
// RunTask's settingsOk decides the outer one.
class TaskSettingDlgTest : public SettingsDlgTest {
protected:
  // Task 1 (the one whose radio opens checked) with these display codes.
  static void StoreTask(std::initializer_list<int> codes, int count = -1, int active = 1)
  {
    // The whole record is cleared first, so names, own-settings flags and maps left by an earlier
    // table row can't reach the next one.
    CTask& t = g_NewSettings.tasks[0];
    std::memset(&t, 0, sizeof t);
    t.active = active;
    t.SetName(L"My Task");
    for (int c : codes) t.displayCode[t.displayCount++] = c;
    // An explicit count replaces the one the loop reached, so a task can claim more slots than it
    // has codes; the default of -1 keeps the true count.
    if (count >= 0) t.displayCount = count;
  }
  using TaskStep = std::function<void(CTaskSettinigDlg&)>;
  // Opens the task dialog from the settings dialog's button, runs the step in it, then presses
  // OK in the settings dialog when settingsOk is set.
  INT_PTR RunTask(bool combined, TaskStep step, bool settingsOk = true)
  {
    // Set only in the task dialog's callback. Without this check a dialog that never opened would
    // skip the step and every expectation inside it unnoticed.
    bool opened = false;
    Run(
        combined,
        [&](CSettingsDlgBase& d) {
          // A disabled task's radio stays checked where its enable box was cleared.
          if (!d.Checked(7292)) {
            // The other four radios are cleared by hand so that 7292, the radio of slot 0, is the
            // only one checked when the button is pressed.
            for (int radio : {7293, 7294, 7295, 7296}) d.Check(radio, 0);
            d.Check(7292, 1);
            // 8364 is the button that opens the task dialog. It is enabled here because the radio
            // was set directly and a disabled task may have left the button off.
            d.Enable(8364, 1);
          }
          Press(d, 8364);
          Press(d, settingsOk ? IDOK : IDCANCEL);
        },
        {[&](CDialog& d) {
          opened = true;
          // The cast is unchecked: the dialog opened by 8364 has to be a CTaskSettinigDlg, in the
          // combined form as well.
          step(static_cast<CTaskSettinigDlg&>(d));
        }});
    EXPECT_TRUE(opened);
    return opened;
  }
  static CString Shown(CTaskSettinigDlg& d, int order)
  {
    CWnd* w = d.GetDlgItem(order);
    // A label that is missing from the dialog and one that is merely invisible both read as
    // "hidden", so one table can serve rows of either kind.
    return w && w->IsWindowVisible() ? ui::GetText(&d, order) : CString(L"hidden");
  }
  static void ClickOn(CTaskSettinigDlg& d, int id) { ClickOver(d, id); }
  static void Toggle(CTaskSettinigDlg& d, int box) { ui::PressButton(&d, box); }
  static const CTask& Stored() { return g_NewSettings.tasks[0]; }
};

TEST_F(TaskSettingDlgTest, AStoredTaskShowsItsNumbersAndCountsEveryNonEmptyCode)
{
  // Code 6 is CT Summary, 8 Keratometry and 3 Refraction. A label shows the slot's place, so {6,
  // 0, 8} gives 01 and 03, while the count text leaves out the empty slot and says 2.
  const struct {
    const char* name;
    std::initializer_list<int> codes;
    int count;
    std::map<int, const wchar_t*> orders;  // order label -> text, "hidden" when not shown
    const wchar_t* countText;
  } rows[] = {
      {"an empty slot keeps its number", {6, 0, 8}, -1, {{kCtSummaryOrder, L" 01 "}, {kKeratometryOrder, L" 03 "}}, L"2"},
      {"codes of no row count", {1, 40, 6}, -1, {{kCtSummaryOrder, L" 03 "}, {kRefractionOrder, L"hidden"}}, L"3"},
      {"a repeat takes its later number", {6, 8, 6}, -1, {{kCtSummaryOrder, L" 03 "}, {kKeratometryOrder, L" 02 "}},
       L"3"},
      // A damaged count: what stands behind the eight slots (here the own-settings flags) is no code.
      {"a count above eight", {6, 8}, 12, {{kCtSummaryOrder, L" 01 "}, {kRefractionOrder, L"hidden"}}, L"2"},
  };
  for (const auto& row : rows) {
    StoreTask(row.codes, row.count);
    // The flags are set to 3 because that is also Refraction's code. If the dialog read twelve
    // slots for a count of 12, Refraction would get a number and the count text would rise above
    // 2.
    for (int k = 0; k < 8; ++k) g_NewSettings.tasks[0].ownDefinition[k] = 3;
    // The texts are gathered while the dialog is open and compared after it has closed, when its
    // labels no longer exist.
    std::map<int, CString> seen;
    CString count;
    RunTask(false, [&](CTaskSettinigDlg& d) {
      for (const auto& [order, text] : row.orders) seen[order] = Shown(d, order);
      count = ui::GetText(&d, 8399);
      Toggle(d, IDCANCEL);
    }, false);
    for (const auto& [order, text] : row.orders) EXPECT_EQ(seen[order], CString(text)) << row.name << " " << order;
    EXPECT_EQ(count, CString(row.countText)) << row.name;
  }
}

TEST_F(TaskSettingDlgTest, OrderClicksSwapNumbersAndOkStoresTheShownOrder)
{
  // Refraction, Aberration, VFA and WF Visual Acuity open as 1, 2, 3 and 4.
  StoreTask({3, 4, 7, 14});
  std::vector<std::vector<CString>> steps;
  RunTask(false, [&](CTaskSettinigDlg& d) {
    for (int click = 0; click < 3; ++click) {
      ClickOn(d, kVfaOrder);
      steps.push_back({Shown(d, kVfaOrder), Shown(d, kRefractionOrder), Shown(d, kAberrationOrder)});
    }
    // A fourth: VFA " 04 ", and WF Visual Acuity, which held 4, shows VFA's 3.
    ClickOn(d, kVfaOrder);
    const std::string png = korvane::test::MakeTempFolder("korvane-settings-") + "/task-416.png";
    EXPECT_TRUE(ui::RenderToPng(&d, CString(AnsiToWide(png).c_str())));
    std::printf("task dialog rendered to %s\n", png.c_str());
    Toggle(d, IDOK);
  });
  // Stops the test before steps[k] is indexed, should the dialog not have opened and the list be
  // empty.
  ASSERT_EQ(steps.size(), 3u);
  // Repeated clicks on one label each swap against the opening order, not against the last result.
  // Click 1 gives VFA 1 and Refraction VFA's 3. Click 2 gives VFA 2 and Aberration the 3, and
  // Refraction is back at 1; a running swap would have left Refraction at 3. Click 3 is the
  // opening order again.
  const std::vector<std::vector<CString>> expected = {
      {L" 01 ", L" 03 ", L" 02 "}, {L" 02 ", L" 01 ", L" 03 "}, {L" 03 ", L" 01 ", L" 02 "}};
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(steps[k], expected[k]) << "click " << k + 1;
  const CTask& t = Stored();
  EXPECT_EQ(t.displayCount, 4);
  // After the fourth click VFA holds 4 and Visual Acuity 3, so code 14 is stored ahead of 7.
  const int codes[4] = {3, 4, 14, 7};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.displayCode[k], codes[k]) << k;
  // A changed order is a rebuilt task: no slot keeps its own display settings.
  EXPECT_EQ(t.ownDefinition[0], 0);
}

TEST_F(TaskSettingDlgTest, ABoxChangeRenumbersAndTheNinthDisplayIsRefused)
{
  // None of the seven is CT Summary or Keratometry, so the two boxes toggled below are both new
  // selections: the first fills the last slot and the second goes over the limit.
  StoreTask({3, 4, 7, 14, 15, 13, 16});  // seven of WF and CT
  CString afterNinth, countAfterNinth;
  int ninthChecked = -1;
  RunTask(false, [&](CTaskSettinigDlg& d) {
    Toggle(d, kCtSummaryBox);  // the eighth
    Toggle(d, 8377);           // Keratometry, a ninth
    // The refusal has to take back the tick the press just made, otherwise the box would show a
    // display that has no number and is not stored.
    ninthChecked = d.IsDlgButtonChecked(8377);
    countAfterNinth = ui::GetText(&d, 8399);
    afterNinth = Shown(d, kCtSummaryOrder);
    Toggle(d, IDOK);
  });
  // Comparing the whole list also proves that the eighth display raised no message and the ninth
  // raised just one.
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Sorry, the maximum selection is 8."});
  EXPECT_EQ(ninthChecked, 0);
  EXPECT_EQ(countAfterNinth, CString(L"8"));
  EXPECT_EQ(afterNinth, CString(L" 08 "));
  EXPECT_EQ(Stored().displayCount, 8);
  EXPECT_EQ(Stored().displayCode[7], 6);
}

TEST_F(TaskSettingDlgTest, ARebuiltTaskCountsTheCodesItPlaced)
{
  // Code 1 belongs to no row of the dialog. It counts while the task is only shown, but a rebuild
  // can't place it.
  StoreTask({6, 1, 8});
  RunTask(false, [&](CTaskSettinigDlg& d) {
    // Two presses leave the boxes as they were, yet the task counts as changed and is rebuilt from
    // its rows: 6 and 8 move together, the count drops from 3 to 2 and the third slot becomes 0.
    Toggle(d, kWfRmsBox);
    Toggle(d, kWfRmsBox);
    Toggle(d, IDOK);
  });
  const CTask& t = Stored();
  EXPECT_EQ(t.displayCount, 2);
  EXPECT_EQ(t.displayCode[0], 6);
  EXPECT_EQ(t.displayCode[1], 8);
  EXPECT_EQ(t.displayCode[2], 0);
}

TEST_F(TaskSettingDlgTest, OkStoresTheOpenedThePresetOrTheRebuiltTask)
{
  // The own flag and the map type tell which task came back. Flag 1 with type 27 is the opened
  // task untouched, 0 with 0 is the preset, and 0 with 27 is a rebuild, which clears the flags but
  // keeps the opened task's maps. In "Default, then a new name" the typed name is dropped, since
  // the preset is returned whole.
  const struct {
    const char* name;
    int active;
    std::function<void(CTaskSettinigDlg&)> change;
    const char* storedName;
    int count, firstCode, own, mapType, enabled;
  } rows[] = {
      {"no change keeps the task and its own settings", 1, [](CTaskSettinigDlg&) {}, "My Task", 2, 6, 1, 27, 1},
      {"a new name alone", 1, [](CTaskSettinigDlg& d) { ui::SetText(&d, 8365, L"Renamed"); }, "Renamed", 2, 6, 1, 27,
       1},
      {"Default, then a new name", 1,
       [](CTaskSettinigDlg& d) {
         ui::PressButton(&d, 8361);
         ui::SetText(&d, 8365, L"Renamed");
       },
       "Cataract Evaluation", 3, 10, 0, 0, 1},
      {"Default, then a box", 1,
       [](CTaskSettinigDlg& d) {
         ui::PressButton(&d, 8361);
         ui::PressButton(&d, kRefractionBox);
       },
       "Cataract Evaluation", 4, 3, 0, 27, 1},
      {"a disabled task is rebuilt", 0, [](CTaskSettinigDlg&) {}, "My Task", 2, 6, 0, 27, 0},
      {"Default enables a disabled task", 0, [](CTaskSettinigDlg& d) { ui::PressButton(&d, 8361); },
       "Cataract Evaluation", 3, 10, 0, 0, 1},
      {"the name box stops at the settings dialog's twenty-three characters", 1,
       [](CTaskSettinigDlg& d) { ui::SetText(&d, 8365, L"abcdefghijklmnopqrstuvwxyz0123"); },
       "abcdefghijklmnopqrstuvw", 2, 6, 1, 27, 1},
  };
  for (const auto& row : rows) {
    StoreTask({6, 8}, -1, row.active);
    g_NewSettings.tasks[0].ownDefinition[0] = 1;
    g_NewSettings.tasks[0].maps[0][0].type = 27;
    int boxEnabled = -1;
    CTask t{};
    RunTask(false, [&](CTaskSettinigDlg& d) {
      // Read before the row's change, because Default enables a disabled task and would hide the
      // state the dialog opened in.
      boxEnabled = d.GetDlgItem(kRefractionBox)->IsWindowEnabled();
      row.change(d);
      Toggle(d, IDOK);
      // What the dialog hands back; the settings dialog's name boxes have their own limit.
      t = d.ResultTask;
    }, false);
    EXPECT_EQ(boxEnabled, row.active) << row.name;
    // The length is bounded by the field width, so a name that fills the field without a closing
    // zero is still read within it.
    EXPECT_EQ(std::string(t.name, strnlen(t.name, kTaskNameWidth)), row.storedName) << row.name;
    EXPECT_EQ(t.displayCount, row.count) << row.name;
    EXPECT_EQ(t.displayCode[0], row.firstCode) << row.name;
    EXPECT_EQ(t.ownDefinition[0], row.own) << row.name;
    EXPECT_EQ(t.maps[0][0].type, row.mapType) << row.name;
    EXPECT_EQ(t.active, row.enabled) << row.name;
  }
}

TEST_F(TaskSettingDlgTest, RefusalsKeepTheDialogOpen)
{
  // The last row alone opens the combined dialog. There a hanzi is accepted in a name, so the
  // message must point at the asterisk beside it.
  const struct {
    const char* name;
    std::function<void(CTaskSettinigDlg&)> change;
    const wchar_t* message;
    bool combined = false;
  } rows[] = {
      {"empty name", [](CTaskSettinigDlg& d) { ui::SetText(&d, 8365, L""); }, L"Please input the task name."},
      {"no display", [](CTaskSettinigDlg& d) { ui::PressButton(&d, kCtSummaryBox); },
       L"Please select or custom at least one display."},
      // A name the task would not give back whole: the bare field of dialog 416, the code list of 445.
      {"a letter outside the code page", [](CTaskSettinigDlg& d) { ui::SetText(&d, 8365, L"\u0165ava"); },
       L"Custom task name \"\u0165ava\" can't contain the character '\u0165'."},
      {"an asterisk beside a hanzi", [](CTaskSettinigDlg& d) { ui::SetText(&d, 8365, L"\u738b*"); },
       L"Custom task name \"\u738b*\" can't contain the character '*'.", true},
  };
  for (const auto& row : rows) {
    // A single display, so that one press on its box leaves nothing selected for the "no display"
    // row.
    StoreTask({6});
    // Messages add up across table rows; clearing them lets each row expect exactly one.
    boxes.Clear();
    bool open = false;
    RunTask(row.combined, [&](CTaskSettinigDlg& d) {
      row.change(d);
      Toggle(d, IDOK);
      // Taken after OK and before Cancel: a refused OK must leave the window standing. The
      // settings dialog is then closed with OK, so the stored count of 1 shows that the cancelled
      // changes were not handed over.
      open = d.m_hWnd && d.IsWindowVisible();
      Toggle(d, IDCANCEL);
    });
    EXPECT_TRUE(open) << row.name;
    EXPECT_EQ(BoxTexts(), std::vector<CString>{row.message}) << row.name;
    EXPECT_EQ(Stored().displayCount, 1) << row.name;
  }
}

TEST_F(TaskSettingDlgTest, TheCombinedDialogNumbersItsRowsInItsOwnOrder)
{
  StoreTask({});
  std::vector<CString> afterNear, afterDof;
  RunTask(true, [&](CTaskSettinigDlg& d) {
    Toggle(d, kRefractionBox);
    Toggle(d, kCtSummaryBox);
    Toggle(d, kNearVisionBox);
    // Numbers follow the rows of the dialog and not the order of the presses. Near Vision was
    // ticked last but stands between the other two, so it takes 02 and CT Summary moves from 02 to
    // 03.
    afterNear = {Shown(d, kRefractionOrder), Shown(d, kNearVisionOrder), Shown(d, kCtSummaryOrder)};
    Toggle(d, kDepthOfFocusBox);
    afterDof = {Shown(d, kCtSummaryOrder), Shown(d, kDepthOfFocusOrder)};
    Toggle(d, IDOK);
  });
  EXPECT_EQ(afterNear, (std::vector<CString>{L" 01 ", L" 02 ", L" 03 "}));
  EXPECT_EQ(afterDof, (std::vector<CString>{L" 03 ", L" 04 "}));
  const CTask& t = Stored();
  // The stored codes follow the shown numbers, hence 33 before 6: sorting by code would give
  // another order.
  const int codes[4] = {3, 33, 6, 31};
  ASSERT_EQ(t.displayCount, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.displayCode[k], codes[k]) << k;
}

TEST_F(TaskSettingDlgTest, TheCombinedPresetAndALabelClick)
{
  StoreTask({3});
  std::vector<CString> preset;
  int vfaChecked = -1;
  RunTask(true, [&](CTaskSettinigDlg& d) {
    ui::PressButton(&d, 8361);
    // The five labels are listed in the order the preset numbers them, so the texts must run from
    // 01 to 05 without a gap.
    for (int order : {8442, 8424, 8418, 8446, 8429}) preset.push_back(Shown(d, order));
    ClickOn(d, 8384);  // the VFA label
    vfaChecked = d.IsDlgButtonChecked(8371);
    Toggle(d, IDCANCEL);
  }, false);
  EXPECT_EQ(preset, (std::vector<CString>{L" 01 ", L" 02 ", L" 03 ", L" 04 ", L" 05 "}));
  EXPECT_EQ(vfaChecked, 1);
}

TEST_F(TaskSettingDlgTest, TheCombinedDialogKeepsNamesOfAnyScriptAndTrimsAnUnchangedOne)
{
  const CString chinese = GetGb2312Char(1601) + GetGb2312Char(1602) + GetGb2312Char(1603);
  StoreTask({6});
  g_NewSettings.tasks[0].SetName(chinese);
  // The byte name begins with the word "Chinese", so the hanzi shown by the dialog can't be read
  // from it alone; nameCodes is compared below for that reason.
  ASSERT_EQ(std::string(g_NewSettings.tasks[0].name, 7), "Chinese");
  const CTask before = g_NewSettings.tasks[0];
  CString shown, back;
  // Run is called directly because the settings dialog's own name box, 7123, has to be read
  // between the two dialogs, which RunTask does not allow.
  Run(
      true,
      [&](CSettingsDlgBase& d) {
        Press(d, 8364);
        back = d.Text(7123);
        Press(d, IDOK);
      },
      {[&](CDialog& d) {
        shown = ui::GetText(&d, 8365);
        ui::PressButton(&d, IDOK);
      }});
  EXPECT_EQ(shown, chinese);
  EXPECT_EQ(back, chinese);
  // The whole field is compared, bytes after the name included, so an unchanged name must survive
  // both OKs exactly.
  EXPECT_EQ(std::memcmp(g_NewSettings.tasks[0].name, before.name, sizeof before.name), 0);
  EXPECT_EQ(std::memcmp(g_NewSettings.tasks[0].nameCodes, before.nameCodes, sizeof before.nameCodes), 0);

  // Blanks around a name go on the unchanged path, and stay when the selection changed.
  for (bool change : {false, true}) {
    StoreTask({6});
    CString nameBox;
    Run(
        true,
        [&](CSettingsDlgBase& d) {
          Press(d, 8364);
          nameBox = d.Text(7123);
          Press(d, IDCANCEL);
        },
        {[&](CDialog& d) {
          ui::SetText(&d, 8365, L"  Spaced  ");
          if (change) ui::PressButton(&d, kRefractionBox);
          ui::PressButton(&d, IDOK);
        }});
    EXPECT_EQ(nameBox, CString(change ? L"  Spaced  " : L"Spaced")) << change;
  }
}

TEST_F(TaskSettingDlgTest, OrderLabelsAreWhiteOnBlackAndCheckedLabelsBlue)
{
  // Refraction is selected, so its label 8382 is the checked one; 8383 belongs to a box left
  // unticked.
  StoreTask({3, 6});
  CBitmap shot;
  std::map<int, CRect> rects;
  RunTask(true, [&](CTaskSettinigDlg& d) {
    for (int id : {kRefractionOrder, 8382, 8383, 8399}) {
      CRect r;
      d.GetDlgItem(id)->GetWindowRect(&r);
      // Screen coordinates become client coordinates here, since the pixels are later looked up in
      // a bitmap of the dialog.
      d.ScreenToClient(&r);
      rects[id] = r;
    }
    ui::RunUntilIdle();
    const std::string png = korvane::test::MakeTempFolder("korvane-settings-") + "/task-445.png";
    EXPECT_TRUE(ui::RenderToPng(&d, CString(AnsiToWide(png).c_str())));
    std::printf("task dialog rendered to %s\n", png.c_str());
    ui::RenderToBitmap(&d, shot);
    Toggle(d, IDCANCEL);
  }, false);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&shot);
  auto count = [&](int id, COLORREF colour) { return CountNear(dc, rects[id], colour); };
  // The black ground must cover over half the label. The text checks ask for only a few pixels, as
  // thin strokes leave few of the full colour.
  const int area = rects[kRefractionOrder].Width() * rects[kRefractionOrder].Height();
  EXPECT_GT(count(kRefractionOrder, RGB(0, 0, 0)), area / 2) << "black ground";
  EXPECT_GT(count(kRefractionOrder, RGB(255, 255, 255)), 3) << "white digits";
  EXPECT_GT(count(8382, RGB(0, 0, 255)), 5) << "checked label";
  EXPECT_EQ(count(8383, RGB(0, 0, 255)), 0) << "unchecked label";
  EXPECT_GT(count(8383, RGB(0, 0, 0)), 5) << "unchecked label";
  EXPECT_GT(count(8399, RGB(255, 0, 0)), 3) << "count";
}

}  // namespace
}  // namespace settingsuitest
