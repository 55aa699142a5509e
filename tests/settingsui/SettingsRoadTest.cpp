// The Settings command driven in the running program from the patient page's button.
#include "tests/app/AppFixture.h"

#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/SystemConfig.h"
#include "settings/Settings.h"
#include "settingsui/SettingsCommand.h"
#include "settingsui/SettingsDlgBase.h"

#include <cmath>

namespace apptest {
namespace {

// Starts the whole program for each test and opens the settings dialog by clicking its button in
// the main window. A test seeds the global records, queues its dialog and file answers on a
// UiScript, and then calls PressSettings, which returns once the dialogs have ended. The checks
// that follow look at the records and at what the main window made of them, such as list widths,
// cell texts and button names. Several tests also end the program to show that it still closes
// normally.
class SettingsRoadTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    // An ASSERT that fails inside the base SetUp returns only from that function, so the failure
    // has to be looked for here before going on.
    ASSERT_FALSE(HasFatalFailure());
    RegisterSettingsCommand();
    Start();
    ASSERT_NE(main, nullptr);
  }
  // The dialog runs modally inside this click, so the script's answers must be queued beforehand.
  // A failed ASSERT here ends only this method, and the calling test carries on.
  void PressSettings()
  {
    CBtn* button = main->Button(1008);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsWindowVisible());
    CRect r;
    button->GetClientRect(&r);
    ui::Click(button, r.CenterPoint());
    ui::RunUntilIdle();
  }
};

TEST_F(SettingsRoadTest, TheCombinedDialogOpensFromThePatientPageAndOkLaysOutTheExamLists)
{
  ASSERT_EQ(main->m_Page, 0);
  // Points into the live record, so the expected widths below use what the record holds after OK.
  double* f = g_NewSettings.columnWidths[0];
  const double fractions[11] = {0.03, 0.06, 0.05, 0.002, 0.05, 0.04, 0.04, 0.04, 0.03, 0.03, 0.25};
  for (int c = 0; c < 11; ++c) f[c] = fractions[c];
  // A width the layout would not give, 0.06 of 1920 being 115, so the check fails if OK lays out
  // nothing.
  for (int k = 0; k < 4; ++k) main->m_ExamLists[k].SetColumnWidth(1, 17);
  g_Settings.vertexDistance = 12000;
  const int versionWidth = main->m_ExamLists[0].GetColumnWidth(3);

  ui::UiScript script;
  UINT shownTemplate = 0;
  CString vertex;
  script.AnswerDialog([&](CDialog& d) {
    shownTemplate = d.GetTemplate().id;
    auto& dlg = static_cast<CSettingsDlgBase&>(d);
    CComboBox& list = dlg.Combo(5002);
    if (list.GetCurSel() >= 0) list.GetLBText(list.GetCurSel(), vertex);
    SavePicture(&d, "settings-438.png");
    ui::PressButton(&d, IDOK);
  });
  PressSettings();
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_EQ(shownTemplate, 438u);
  EXPECT_EQ(vertex, CString(L"12.0"));

  const double w = 1920;
  auto round = [](double x) { return (int)std::floor(x + 0.5); };
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = main->m_ExamLists[k];
    for (int c : {0, 1, 2, 4, 9}) EXPECT_EQ(list.GetColumnWidth(c), round(w * f[c])) << k << "/" << c;
    EXPECT_EQ(list.GetColumnWidth(3), versionWidth) << k;
    if (k < 2) {
      // In the first two lists the last fraction is shared by two columns: 96 + 10 = 106 and 480 -
      // 96 - 15 = 369. The other two lists give column 10 the full 480.
      EXPECT_EQ(list.GetColumnWidth(10), round(w * f[2] + 10)) << k;
      EXPECT_EQ(list.GetColumnWidth(11), round(w * f[10] - w * f[2] - 15)) << k;
    } else {
      EXPECT_EQ(list.GetColumnWidth(10), round(w * f[10])) << k;
    }
  }
  // The program goes on and ends cleanly.
  EXPECT_TRUE(ExitWith(IDYES));
}

// Whether a cell of the patient list shows the text.
bool PatientListShows(CMainWnd* main, const wchar_t* text)
{
  CXPListCtrla& list = main->m_PatientList;
  // The whole cell must equal the text; an empty list gives false.
  for (int r = 0; r < list.GetItemCount(); ++r)
    for (int c = 0; c < 12; ++c)
      if (list.GetItemText(r, c) == CString(text)) return true;
  return false;
}

TEST_F(SettingsRoadTest, ANewDateFormatRefillsThePatientList)
{
  g_Settings.dateFormat = 0;
  StorePatient();
  main->OnRefreshDatabase();
  // Proves that the list held the old form first, so the later match must come from the refill
  // after OK.
  ASSERT_TRUE(PatientListShows(main, L"03-14-1968"));
  ui::UiScript script;
  script.AnswerDialog([](CDialog& d) {
    ui::PressButton(&d, 7078);
    ui::PressButton(&d, IDOK);
  });
  PressSettings();
  EXPECT_EQ(g_Settings.dateFormat, 2);
  EXPECT_TRUE(PatientListShows(main, L"1968-03-14"));
}

TEST_F(SettingsRoadTest, CancelLeavesTheExamListsAsTheyWere)
{
  // 17 serves as a marker that a new layout would overwrite.
  for (int k = 0; k < 4; ++k) main->m_ExamLists[k].SetColumnWidth(1, 17);
  ui::UiScript script;
  script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
  PressSettings();
  EXPECT_EQ(script.DialogsSeen(), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(main->m_ExamLists[k].GetColumnWidth(1), 17) << k;
}

TEST_F(SettingsRoadTest, BackupFromTheSettingsButtonWritesAPairThatLoadBringsBack)
{
  const SYSTEMTIME at{2024, 3, 4, 7, 14, 5, 0, 0};
  SetFixedLocalTime(&at);
  g_Settings.plusCylinder = 0;
  const CString backup = g_MainFolder + L"\\a";
  ui::UiScript script;
  // One script serves both presses: Backup takes the first name and adds .set, and Load in the
  // second press takes the full name.
  script.AnswerFile({backup});
  script.AnswerFile({backup + L".set"});
  script.AnswerDialog([](CDialog& d) {
    // Backup applies the controls before writing, so plusCylinder is 1 although the dialog is
    // cancelled.
    ui::PressButton(&d, 5001);
    ui::PressButton(&d, 5);
    ui::PressButton(&d, IDCANCEL);
  });
  PressSettings();
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, L"Setting file '" + backup + L".set' saved successfully.");
  EXPECT_TRUE(PathFileExists(backup + L".set"));
  EXPECT_TRUE(PathFileExists(backup + L".setn"));
  EXPECT_EQ(g_Settings.plusCylinder, 1);

  // A later change is undone by loading the pair.
  g_Settings.plusCylinder = 0;
  int shown = -1;
  script.AnswerDialog([&](CDialog& d) {
    ui::PressButton(&d, 6);
    shown = static_cast<CSettingsDlgBase&>(d).Checked(5001);
    ui::PressButton(&d, IDCANCEL);
  });
  PressSettings();
  SetFixedLocalTime(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g_Settings.plusCylinder, 1);
  EXPECT_TRUE(ExitWith(IDYES));
}

TEST_F(SettingsRoadTest, AdvancedSettingEditsTheCheckedTaskThroughTheCombinedTaskDialog)
{
  CTask& task = g_NewSettings.tasks[0];
  task.active = 1;
  task.displayCount = 2;
  task.displayCode[0] = 6;
  task.displayCode[1] = 8;
  ui::UiScript script;
  UINT taskTemplate = 0;
  script.AnswerDialog([](CDialog& d) {
    ui::PressButton(&d, 8364);
    ui::PressButton(&d, IDOK);
  });
  script.AnswerDialog([&](CDialog& d) {
    taskTemplate = d.GetTemplate().id;
    SavePicture(&d, "task-445.png");
    ui::PressButton(&d, 8070);  // Near Vision, numbered before the CT displays
    ui::PressButton(&d, IDOK);
  });
  PressSettings();
  EXPECT_EQ(taskTemplate, 445u);
  EXPECT_EQ(task.displayCount, 3);
  // Code 33 goes ahead of the stored 6 and 8 rather than after them, and the count rises from 2 to
  // 3.
  const int codes[3] = {33, 6, 8};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(task.displayCode[k], codes[k]) << k;
  EXPECT_TRUE(ExitWith(IDYES));
}

// Names typed in the Settings dialog of the running program, then the program ended and started
// again: the task button and the stored display names hold every letter.
TEST_F(SettingsRoadTest, NamesTypedInSettingsComeBackWholeAfterARestart)
{
  const CString task = L"\u0160ed\u00fd z\u00e1kal";                // Šedý zákal
  const CString group = L"\u0141\u00f3d\u017a \u767d\u5185\u969c";  // Łódź 白内障
  // Thirty characters, of which the field keeps the first 18: Visual Acuity Exte.
  const CString thirty = L"Visual Acuity Extended Version";
  g_NewSettings.taskShortcuts = 1;
  g_NewSettings.tasks[0].active = 1;
  g_NewSettings.wfCtDisplaySelection[0] = g_NewSettings.wfCtDisplaySelection[1] = 1;
  CString typed;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    const std::pair<int, CString> names[] = {{7123, task}, {7118, group}, {7119, thirty}};
    for (const auto& [id, name] : names) {
      // Emptied first and then typed rather than set, so that the field's length limit acts on the
      // input.
      ui::SetText(&d, id, L"");
      ui::TypeText(d.GetDlgItem(id), name);
    }
    typed = ui::GetText(&d, 7119);
    ui::PressButton(&d, IDOK);
  });
  PressSettings();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(typed, thirty.Left(18)) << "typing stops where the field ends";
  // Starting again needs the first run to have ended, so a failed exit stops the test.
  ASSERT_TRUE(ExitWith(IDYES));

  Start();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(g_NewSettings.GetTaskName(0), task);
  ASSERT_NE(main->Button(387), nullptr);
  EXPECT_EQ(main->Button(387)->m_Text, task);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 0), group);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 1), thirty.Left(18));
  EXPECT_TRUE(ExitWith(IDYES));
}

class QuenbySettingsRoadTest : public SettingsRoadTest {
protected:
  void SetUp() override
  {
    // Calls AppTest directly and repeats the remaining steps, as the parent's SetUp would start
    // the program before the ini selects edition 0.
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    WriteSystemIni(0);
    RegisterSettingsCommand();
    Start();
    ASSERT_NE(main, nullptr);
  }
};

TEST_F(QuenbySettingsRoadTest, TheSimplifiedDialogPlacesItsButtonsByTheScreenAndOkStores)
{
  ASSERT_EQ(g_Edition, 0);
  ui::UiScript script;
  UINT shownTemplate = 0;
  CRect client, ok, cancel, backup;
  script.AnswerDialog([&](CDialog& d) {
    shownTemplate = d.GetTemplate().id;
    d.GetClientRect(&client);
    // Window rectangles come in screen coordinates, while the layout is checked relative to the
    // dialog's client area.
    auto place = [&](int id, CRect& r) {
      d.GetDlgItem(id)->GetWindowRect(&r);
      d.ScreenToClient(&r);
    };
    place(IDOK, ok);
    place(IDCANCEL, cancel);
    place(5, backup);
    SavePicture(&d, "settings-353.png");
    ui::SetText(&d, 8288, L"3.27");
    ui::PressButton(&d, IDOK);
  });
  PressSettings();
  ASSERT_EQ(shownTemplate, 353u);
  const double w = client.Width(), h = client.Height();
  auto round = [](double x) { return (int)std::floor(x + 0.5); };
  // The two buttons straddle the middle: at 125 wide, Cancel ends 5 to the left of it and OK
  // begins 5 to the right.
  EXPECT_EQ(ok.left, round(w / 2 + 5));
  EXPECT_EQ(cancel.left, round(w / 2 - 130));
  EXPECT_EQ(ok.Width(), 125);
  EXPECT_EQ(ok.Height(), 36);
  EXPECT_EQ(ok.top, (int)h - 36 - 10);
  EXPECT_EQ(backup.left, round(w * 0.8 + 5));
  // For a client height of 1000 this is 1000 - 10 - 100.8 = 889.2, rounded to 889.
  EXPECT_EQ(backup.top, round(h - 10 - 36 * 2.8));
  EXPECT_EQ(backup.Width(), 95);
  EXPECT_EQ(g_Settings.maxManualScanDiameter, 3300);
  EXPECT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
