// The reference surface dialog: what it opens with, which of its four warnings a pair of texts
// gets, and what the summary screens' hook hands back after OK and Cancel.
#include "platform/base/CodePage.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/RefSurfaceDlg.h"
#include "screens/topography/TopographyDisplays.h"
#include "tests/common/DataRootFixture.h"
#include "tests/summary/SummaryFixture.h"

namespace {

using namespace korvane::test;
using namespace korvane::ui::test;

// gtest messages and the case names are narrow strings, while the dialog's texts are wide.
std::string Utf(const wchar_t* text) { return WideToUtf8(text); }

class RefSurfaceDlgTest : public SummaryTest {
protected:
  void SetUp() override
  {
    SummaryTest::SetUp();
    // The setter returns the hook it replaces. Emptying it before RegisterTopographyDisplays means
    // that a hook found afterwards was put there by that call.
    previous = SetRefSurfaceDialogHook(nullptr);
    RegisterTopographyDisplays();
  }
  void TearDown() override
  {
    // The hook outlives the test, so the one found in SetUp goes back.
    SetRefSurfaceDialogHook(previous);
    SummaryTest::TearDown();
  }
  RefSurfaceDialogHook previous = nullptr;
};

TEST_F(RefSurfaceDlgTest, RegisteredOnTheSummaryHookAndOpensOnTheRecordValues)
{
  // Setting the same function again reads the current hook without changing it.
  EXPECT_EQ(SetRefSurfaceDialogHook(&RunRefSurfaceDialog), &RunRefSurfaceDialog);
  UiScript script;
  // RunRefSurfaceDialog returns only once the dialog is closed, so the answer has to be lined up
  // before the call.
  script.AnswerDialog([](CDialog& dlg) {
    SaveRender(&dlg, "ref_surface_dialog");
    EXPECT_EQ(GetText(&dlg, 7004), CString(L"7.80"));
    EXPECT_EQ(GetText(&dlg, 7005), CString(L"-0.20"));
    EXPECT_EQ(FocusedControl(&dlg), FindControl(&dlg, 7004));
    // Dialog units follow the dialog's font. MapDialogRect turns them into pixels in place, to be
    // compared with the control's rectangle in client coordinates.
    RECT units = {78, 30, 120, 42};
    dlg.MapDialogRect(&units);
    CRect actual;
    FindControl(&dlg, 7005)->GetWindowRect(&actual);
    dlg.ScreenToClient(&actual);
    EXPECT_EQ(actual, CRect(units));
    PressButton(&dlg, IDCANCEL);
  });
  // The caller's radius is in micrometres and the field in millimetres: 7800 shows as 7.80. Cancel
  // must leave both variables alone.
  double radius = 7800.0, q = -0.2;
  EXPECT_EQ(RunRefSurfaceDialog(nullptr, &radius, &q), 0);
  EXPECT_EQ(radius, 7800.0);
  EXPECT_EQ(q, -0.2);
  ASSERT_EQ(script.DialogCaptions().size(), 1u);
  EXPECT_EQ(script.DialogCaptions().front(), CString(L"Reference surface"));
}

TEST_F(RefSurfaceDlgTest, WarningsInOrderAndValuesOnOk)
{
  // The limits belong to the range: 5 and 10 pass, 4.99 and 10.01 do not, and -2 passes where
  // -2.01 does not. The pair 12 / -3 breaks both limits and gets the radius warning alone, because
  // the radius is checked first.
  struct Case {
    const wchar_t* radius;
    const wchar_t* q;
    const wchar_t* warning;  // null: the dialog closes with OK
    int focus;
    double radiusUm, asphericity;
  } cases[] = {
      {L"5", L"-2", nullptr, 0, 5000.0, -2.0},
      {L"10", L"2", nullptr, 0, 10000.0, 2.0},
      {L"7.5", L"0.35", nullptr, 0, 7500.0, 0.35},
      {L"4.99", L"0", L"Enter a reasonable value for central radius.", 7004, 0, 0},
      {L"10.01", L"0", L"Enter a reasonable value for central radius.", 7004, 0, 0},
      {L"abc", L"0", L"Enter a reasonable value for central radius.", 7004, 0, 0},
      {L"", L"0", L"Enter a value for central radius.", 7004, 0, 0},
      {L"7.8", L"-2.01", L"Enter a reasonable value for asphericity.", 7005, 0, 0},
      {L"7.8", L"", L"Enter a value for asphericity.", 7005, 0, 0},
      {L"12", L"-3", L"Enter a reasonable value for central radius.", 7004, 0, 0},
  };
  for (const Case& c : cases) {
    // A recorder for each case, so the count of one box below is this case's own.
    MessageBoxRecorder boxes;
    UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      SetText(&dlg, 7004, c.radius);
      SetText(&dlg, 7005, c.q);
      PressButton(&dlg, IDOK);
      if (c.warning) {
        // Still open, the focus on the field at fault; then the user gives up.
        EXPECT_EQ(FocusedControl(&dlg), FindControl(&dlg, c.focus)) << Utf(c.radius);
        // A warning keeps the dialog open, so without this press the call below would not return.
        PressButton(&dlg, IDCANCEL);
      }
    });
    double radius = 7800.0, q = 0.0;
    const int ok = RunRefSurfaceDialog(nullptr, &radius, &q);
    const std::string name = Utf(c.radius) + " / " + Utf(c.q);
    if (!c.warning) {
      EXPECT_EQ(ok, 1) << name;
      EXPECT_NEAR(radius, c.radiusUm, 1e-9) << name;
      EXPECT_NEAR(q, c.asphericity, 1e-12) << name;
      EXPECT_TRUE(boxes.Boxes().empty()) << name;
      continue;
    }
    EXPECT_EQ(ok, 0) << name;
    EXPECT_EQ(radius, 7800.0) << name;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << name;
    EXPECT_EQ(boxes.Boxes()[0].text, c.warning) << name;
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning") << name;
  }
}

}  // namespace
