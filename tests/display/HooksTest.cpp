// The folder picker and the password prompt of the lower layers reach the real dialogs once the
// application has registered them.
#include "database/PasswordPrompt.h"
#include "display/UiHooks.h"
#include "foundation/FolderBrowser.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace korvane::ui;

// Registers the hooks before each test and removes them after it, so that calls from the lower
// layers open the scripted dialogs.
class UiHooksTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    RegisterUiHooks();
  }
  void TearDown() override
  {
    // The hooks are global; left in place, they would reach into later tests in the same process.
    SetFolderPicker(nullptr);
    SetPasswordPromptHook(nullptr);
  }
};

TEST_F(UiHooksTest, FolderBrowserReachesTheFolderDialog)
{
  test::UiScript script;
  // Queued in order: the first Browse receives the path, the second counts as cancelled and
  // returns 0.
  script.AnswerFolder(L"/data/exports");
  script.AnswerFolder(L"");
  CFolderBrowser chosen(nullptr, L"Select the export folder");
  EXPECT_EQ(chosen.Browse(), 1);
  EXPECT_EQ(chosen.GetFolder(), CString(L"/data/exports"));
  CFolderBrowser cancelled(nullptr, L"Select the export folder");
  EXPECT_EQ(cancelled.Browse(), 0);
  EXPECT_TRUE(cancelled.GetFolder().IsEmpty());
}

TEST_F(UiHooksTest, PasswordPromptReachesThePasswordDialog)
{
  test::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    test::TypeText(test::FindControl(&dlg, 7070), L"pa55");
    test::PressButton(&dlg, IDOK);
  });
  script.AnswerDialog([](CDialog& dlg) {
    test::TypeText(test::FindControl(&dlg, 7070), L"typed then cancelled");
    test::PressButton(&dlg, IDCANCEL);
  });
  CString typed;
  EXPECT_TRUE(PromptForPassword(typed));
  EXPECT_EQ(typed, CString(L"pa55"));
  // typed still holds "pa55" here, so the empty result shows that a cancelled prompt clears the
  // caller's string.
  EXPECT_FALSE(PromptForPassword(typed));
  EXPECT_TRUE(typed.IsEmpty()) << "a cancelled prompt hands on nothing";
  // Both prompts opened a real dialog.
  EXPECT_EQ(script.DialogsSeen(), 2);
}

}  // namespace
