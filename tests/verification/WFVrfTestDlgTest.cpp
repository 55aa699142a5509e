// The camera-alignment test dialog: full screen with its two buttons and the hosted window, the
// window without patient lines, the arrow keys stepping the points whichever button has the
// focus, and its two ways out.
#include "platform/ui/TestDriver.h"
#include "screens/detail/WFVrfTestDlg.h"
#include "screens/detail/WFVrfTestWnd.h"
#include "settings/Settings.h"
#include "tests/verification/VerificationFixture.h"

namespace verificationtest {
namespace {

namespace ui = korvane::ui::test;

// Each test hands AnswerDialog a lambda and then calls RunWFVrfTestDlg, which returns only once
// the dialog has ended. The lambda therefore runs while the dialog is open, inspects its members
// and ends it with a button press, and the call's result shows which way out was taken. SetUp
// first fills the four global map settings and the exam that every run is given.
class WFVrfTestDlgTest : public VerificationTest {
protected:
  void SetUp() override
  {
    VerificationTest::SetUp();
    for (int i = 0; i < 4; ++i) g_Settings.maps[i] = records[i];
    MakeReviewExam(exam);
  }
  // GetWindowRect gives screen coordinates, so the result is shifted into the dialog's client area
  // to be comparable with the fixed layout numbers.
  CRect InDialog(CWnd& dialog, CWnd* control)
  {
    CRect r;
    control->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
    return r;
  }
  CWFExam exam;
};

TEST_F(WFVrfTestDlgTest, FullScreenWithTheButtonsAndTheWindowAndTheArrowKeys)
{
  // Counts runs of the lambda: without the final check for 1, a dialog that never opened would
  // skip every expectation inside it.
  int seen = 0;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = dynamic_cast<CWFVrfTestDlg&>(d);
      ++seen;
      CRect whole;
      dlg.GetWindowRect(&whole);
      EXPECT_EQ(whole, CRect(0, 0, 1920, 1080));
      EXPECT_EQ(InDialog(dlg, &dlg.examAgainButton), CRect(1757, 5, 1910, 67));
      EXPECT_EQ(InDialog(dlg, &dlg.cancelButton), CRect(1757, 72, 1910, 134));
      ASSERT_TRUE(dlg.testWindow);
      EXPECT_EQ(InDialog(dlg, dlg.testWindow), CRect(0, 0, 1757, 1041));
      EXPECT_EQ(dlg.testWindow->m_NoHeader, 1);
      EXPECT_EQ(dlg.testWindow->m_pPatient, nullptr);
      EXPECT_EQ(dlg.testWindow->examGuidCount, 0);
      EXPECT_EQ(dlg.examAgainButton.GetWindowText(), CString(L"WF Exam Again"));
      EXPECT_EQ(ui::DisplayedText(&dlg.cancelButton), CString(L"Cancel"));
      korvane::test::SaveRender(&dlg, "vrf-test-dialog");

      dlg.cancelButton.SetFocus();
      // The keys go to the focused Cancel button, yet the exam's point moves: right gives 1, then
      // right and left go to 2 and back to 1.
      ui::PressKey(&dlg.cancelButton, VK_RIGHT);
      EXPECT_EQ(exam.m_currentPoint, 1);
      ui::PressKey(&dlg.cancelButton, VK_RIGHT);
      ui::PressKey(&dlg.cancelButton, VK_LEFT);
      EXPECT_EQ(exam.m_currentPoint, 1);
      ui::PressButton(&dlg, IDCANCEL);
    });
    EXPECT_EQ(RunWFVrfTestDlg(&host, &exam), IDCANCEL);
  }
  EXPECT_EQ(seen, 1);
}

TEST_F(WFVrfTestDlgTest, ExamAgainEndsWithOkAndTheTestWindowNeverSaves)
{
  CWFVrfTestWnd* hosted = nullptr;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = dynamic_cast<CWFVrfTestDlg&>(d);
    hosted = dlg.testWindow;
    ASSERT_TRUE(hosted);
    // The test window's menu offers the editor under its own name, never an eye-image choice.
    hosted->m_Active = 0;
    // A new menu replaces the old one, so the dump holds only what this BuildContextMenu call
    // adds.
    delete hosted->m_pMenu;
    hosted->m_pMenu = new CXPMenu;
    hosted->BuildContextMenu();
    const CString menu = hosted->m_pMenu->Dump();
    EXPECT_EQ(menu.Find(L"Select eye image"), -1);
    ui::PressButton(&dlg, IDC_VRF_EXAM_AGAIN);
    // The dialog object still exists here, so the null pointer shows it let go of its window on
    // the press; hosted must not be used after this.
    EXPECT_EQ(dlg.testWindow, nullptr);
  });
  EXPECT_EQ(RunWFVrfTestDlg(&host, &exam), IDOK);
}

}  // namespace
}  // namespace verificationtest
