// The lens-selection thresholds dialog opened from the settings dialog's "IOL Selection
// Analysis" button: its checks, the paired edits, its defaults and what reaches the record.
#include "tests/settingsui/SettingsFixture.h"

#include "platform/base/CodePage.h"
#include "settingsui/SettingsIOLSelDlg.h"

#include <cstddef>
#include <cstdio>

namespace settingsuitest {
namespace {

class SettingsIOLSelTest : public SettingsDlgTest {
protected:
  void SetUp() override
  {
    SettingsDlgTest::SetUp();
    const double stored[8] = {0.7, 0.4, 0.3, 1.5, 0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 8; ++i) g_NewSettings.iolThresholds[i] = stored[i];
    g_NewSettings.iolThreshold9 = 0.35;
  }
  // Opens the thresholds dialog from the settings dialog, runs the step in it, and ends both:
  // the settings dialog with OK when settingsOk.
  void RunThresholds(std::function<void(CDialog&)> step, bool settingsOk = false, bool showDefaultsFirst = false)
  {
    Run(
        true,
        [&](CSettingsDlgBase& d) {
          if (showDefaultsFirst) d.m_ResetControlsChosen = 1;
          Press(d, 8);
          Press(d, settingsOk ? IDOK : IDCANCEL);
        },
        {[&](CDialog& t) { step(t); }});
  }
  static void Type(CDialog& t, int id, const wchar_t* keys)
  {
    CWnd* edit = t.GetDlgItem(id);
    edit->SetFocus();
    TypeKeys(edit, keys);
  }
};

TEST_F(SettingsIOLSelTest, OkRefusesEmptyNegativeAndDisorderedValuesWithTheFocusOnTheCulprit)
{
  const struct {
    std::vector<std::pair<int, const wchar_t*>> texts;
    const wchar_t* message;
    int focus;
  } rows[] = {
      {{{8345, L"0.50"}, {8346, L"0.65"}},
       L"The upper limit of Alpha (0.50) must be greater than the lower limit(0.65).", 8345},
      {{{8345, L"0.5"}, {8346, L"0.5"}}, L"The upper limit of Alpha (0.5) must be greater than the lower limit(0.5).", 8345},
      {{{8351, L"0.14"}, {8355, L"0.20"}, {8357, L"0.20"}, {8359, L"0.30"}},
       L"The lower limit of Spherical Aberration (0.20) must be less than the upper limit(0.20).", 8355},
      {{{8346, L""}}, L"Alpha values can not be empty.", 8346},
      {{{8362, L""}, {8352, L"x"}}, L"Internal Corn. HOA values can not be empty.", 8362},
      {{{8352, L"-0.2"}}, L"Total Corn. HOA values must be a positive number.", 8352},
      {{{8349, L"1.0.1"}}, L"Total Astig. values must be a positive number.", 8349},
      {{{8359, L"."}}, L"The lower limit of Spherical Aberration (0.30) must be less than the upper limit(.).", 8357},
  };
  for (const auto& row : rows) {
    boxes.Clear();
    int focused = 0;
    INT_PTR thresholdsEnd = 0;
    RunThresholds([&](CDialog& t) {
      for (const auto& [id, text] : row.texts) ui::SetText(&t, id, text);
      ui::PressButton(&t, IDOK);
      CWnd* focus = ui::FocusedControl(&t);
      focused = focus ? focus->GetDlgCtrlID() : 0;
      thresholdsEnd = t.IsModalLoopRunning();
      ui::PressButton(&t, IDCANCEL);
    });
    EXPECT_EQ(BoxTexts(), std::vector<CString>{row.message}) << WideToAnsi(row.message);
    EXPECT_EQ(focused, row.focus) << WideToAnsi(row.message);
    EXPECT_EQ(thresholdsEnd, 1) << "the dialog stays open";
  }
  EXPECT_DOUBLE_EQ(g_NewSettings.iolThresholds[0], 0.7);  // nothing stored by any of them
}

TEST_F(SettingsIOLSelTest, TheLeadOfAPairCopiesItsTypingAndItsPartnerDoesNot)
{
  struct {
    CString mirrored, untouched, filtered, shownAtOpen, clicked;
  } seen;
  RunThresholds([&](CDialog& t) {
    seen.shownAtOpen = ui::GetText(&t, 8352);
    const std::string png = korvane::test::MakeTempFolder("korvane-settings-") + "/thresholds-399.png";
    EXPECT_TRUE(ui::RenderToPng(&t, CString(AnsiToWide(png).c_str())));
    std::printf("thresholds dialog rendered to %s\n", png.c_str());
    // A refused order leaves 8355 leading its pair.
    ui::SetText(&t, 8355, L"0.30");
    ui::PressButton(&t, IDOK);
    ui::SetText(&t, 8355, L"");
    Type(t, 8355, L"0.22");
    seen.mirrored = ui::GetText(&t, 8356);
    // 8347 never clicked: typing there stays there.
    ui::SetText(&t, 8347, L"");
    Type(t, 8347, L"0.9");
    seen.untouched = ui::GetText(&t, 8345);
    ui::SetText(&t, 8349, L"");
    Type(t, 8349, L"1.2a.");
    seen.filtered = ui::GetText(&t, 8349);
    // A click makes 8347 the lead: its typing now reaches its partner.
    ui::Click(t.GetDlgItem(8347), CPoint(3, 3));
    ui::SetText(&t, 8347, L"");
    Type(t, 8347, L"0.8");
    seen.clicked = ui::GetText(&t, 8345);
    ui::PressButton(&t, IDCANCEL);
  });
  EXPECT_EQ(seen.shownAtOpen, CString(L"0.300"));
  EXPECT_EQ(seen.mirrored, CString(L"0.22"));
  EXPECT_EQ(seen.untouched, CString(L"0.70"));
  EXPECT_EQ(seen.filtered, CString(L"1.2"));
  EXPECT_EQ(seen.clicked, CString(L"0.8"));
}

TEST_F(SettingsIOLSelTest, ConfirmedValuesReachTheRecordOnlyWithTheSettingsDialogsOk)
{
  const double builtIn[8] = {0.65, 0.5, 0.2, 1.0, 0.14, 0.2, 0.25, 0.3};
  // Default then OK in the thresholds dialog, then Cancel in the settings dialog: nothing stored.
  RunThresholds(
      [](CDialog& t) {
        ui::PressButton(&t, 8361);
        ui::PressButton(&t, IDOK);
      },
      false);
  EXPECT_DOUBLE_EQ(g_NewSettings.iolThresholds[0], 0.7);
  RunThresholds(
      [](CDialog& t) {
        ui::PressButton(&t, 8361);
        ui::PressButton(&t, IDOK);
      },
      true);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(g_NewSettings.iolThresholds[i], builtIn[i]) << i;
  EXPECT_DOUBLE_EQ(g_NewSettings.iolThreshold9, 0.2);
  EXPECT_EQ(offsetof(CNewSettings, iolThresholds), 23888u);
  EXPECT_EQ(offsetof(CNewSettings, iolThreshold9), 239376u);

  // After a Default with the control group the dialog opens on the built-in texts, and its OK
  // stores a typed value instead of the built-in one.
  CString shown;
  RunThresholds(
      [&](CDialog& t) {
        shown = ui::GetText(&t, 8346);
        ui::SetText(&t, 8349, L"1.7");
        ui::PressButton(&t, IDOK);
      },
      true, true);
  EXPECT_EQ(shown, CString(L"0.5"));
  EXPECT_DOUBLE_EQ(g_NewSettings.iolThresholds[3], 1.7);
  // Cancel keeps the settings dialog's copy.
  RunThresholds([](CDialog& t) {
    ui::SetText(&t, 8349, L"2.5");
    ui::PressButton(&t, IDCANCEL);
  }, true);
  EXPECT_DOUBLE_EQ(g_NewSettings.iolThresholds[3], 1.7);
}

}  // namespace
}  // namespace settingsuitest
