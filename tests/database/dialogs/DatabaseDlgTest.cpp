// The database settings dialog, driven as the operator drives it.
#include "database/DatabaseDlg.h"

#include "foundation/FolderBrowser.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "settings/Settings.h"
#include "tests/database/DatabaseTestSupport.h"

namespace {

using namespace korvane::ui;
using tables_test::DatabaseModuleTest;

// Saves and restores the global read-only setting, which pressing OK in the dialog overwrites, so
// that no test leaks it into the next. The base fixture is set up first and torn down last.
class DatabaseDlgTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    m_savedReadOnly = g_Settings.databaseReadOnly;
  }
  void TearDown() override
  {
    g_Settings.databaseReadOnly = m_savedReadOnly;
    DatabaseModuleTest::TearDown();
  }
  int32_t m_savedReadOnly = 0;
};

bool Enabled(CWnd* dlg, int id) { return test::FindControl(dlg, id)->IsWindowEnabled() != FALSE; }
// The cast is unchecked, so pass only ids of radio buttons or check boxes.
bool Checked(CWnd* dlg, int id) { return static_cast<CButton*>(test::FindControl(dlg, id))->GetCheck() == BST_CHECKED; }

TEST_F(DatabaseDlgTest, MySqlConfiguredLeavesOnlyReinit)
{
  SetDatabaseType(1);
  // Both paths are configured although MySQL uses neither; the dialog must show their edits empty
  // and disabled all the same.
  SetDatabaseFolder(L"C:\\Data\\Clinic");
  SetDatabaseFilename(L"C:\\Data\\old.mdb");
  const std::string folder = korvane::test::MakeTempFolder("korvane-database-dialog-");
  const CString png(AnsiToWide(folder + "/database-dialog-mysql.png").c_str());
  test::UiScript script;
  bool rendered = false;
  // DoModal does not return until the dialog closes, so the answer is queued beforehand and works
  // on the open dialog. It captures locals by reference, which must outlive DoModal.
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_EQ(dlg.GetWindowText(), CString(L"Database"));
    EXPECT_TRUE(Checked(&dlg, 7055));
    EXPECT_FALSE(Checked(&dlg, 7054));
    EXPECT_FALSE(Checked(&dlg, 7056));
    for (int id : {7071, 7069}) {
      EXPECT_TRUE(test::GetText(&dlg, id).IsEmpty()) << id;
      EXPECT_FALSE(Enabled(&dlg, id)) << id;
    }
    EXPECT_FALSE(Enabled(&dlg, 7072));
    EXPECT_FALSE(Enabled(&dlg, 7068));
    EXPECT_FALSE(Enabled(&dlg, 7318));
    EXPECT_TRUE(Enabled(&dlg, 7073));
    EXPECT_FALSE(test::FindControl(&dlg, 8431)->IsWindowVisible()) << "the merge is hidden";
    rendered = test::RenderToPng(&dlg, png);
    // OK with MySQL looks at no path.
    test::PressButton(&dlg, IDOK);
  });
  CDatabaseDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_type, 1);
  // The flag starts false and is set only inside the callback, so this also fails if the callback
  // never ran.
  EXPECT_TRUE(rendered) << WideToUtf8(png.str());
  EXPECT_TRUE(Texts().empty());
  std::printf("settings dialog rendered to %s\n", WideToUtf8(png.str()).c_str());
}

TEST_F(DatabaseDlgTest, OkOnAMissingPathStaysOpenWithTheReadOnlyChoiceStored)
{
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\Clinic");
  SetDatabaseFilename(L"C:\\Data\\old.mdb");
  g_Settings.databaseReadOnly = 0;
  test::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_TRUE(Checked(&dlg, 7054));
    EXPECT_EQ(test::GetText(&dlg, 7071), CString(L"C:\\Data\\Clinic"));
    EXPECT_FALSE(Enabled(&dlg, 7073));
    EXPECT_FALSE(Enabled(&dlg, 7069));
    test::SetCheck(&dlg, 7318, true);
    test::SetText(&dlg, 7071, L"C:\\Data\\Nowhere");
    // OK stores the read-only choice before it looks at the path, which is why the setting is
    // already 1 although the dialog refuses to close.
    test::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Database folder \"C:\\Data\\Nowhere\" does not exist."});
    EXPECT_EQ(g_Settings.databaseReadOnly, 1) << "stored by the refused OK";

    // Legacy and back: the folder comes back from the dialog's own value, the file shows.
    test::PressButton(&dlg, 7056);
    EXPECT_TRUE(test::GetText(&dlg, 7071).IsEmpty());
    EXPECT_FALSE(Enabled(&dlg, 7071));
    EXPECT_FALSE(Checked(&dlg, 7318));
    EXPECT_EQ(test::GetText(&dlg, 7069), CString(L"C:\\Data\\old.mdb"));
    EXPECT_TRUE(Enabled(&dlg, 7068));
    test::PressButton(&dlg, IDOK);
    // Only the new message is expected, so this counts on Texts() not repeating what the earlier
    // check has read.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Database file \"C:\\Data\\old.mdb\" does not exist."});
    test::PressButton(&dlg, 7054);
    // The typed folder returns, not the configured one, so the dialog keeps the edit's text when
    // the type changes. The read-only tick returns in the same way.
    EXPECT_EQ(test::GetText(&dlg, 7071), CString(L"C:\\Data\\Nowhere"));
    EXPECT_TRUE(Checked(&dlg, 7318));
    test::PressButton(&dlg, IDCANCEL);
  });
  CDatabaseDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Cancel does not take back the setting that the refused OK stored.
  EXPECT_EQ(g_Settings.databaseReadOnly, 1);
}

// Stands in for the folder browser: checks that it is opened without a title at the configured
// folder, then returns 1 with a fixed choice.
int PickFolder(void*, const CString& title, const CString& start, CString& chosen)
{
  EXPECT_TRUE(title.IsEmpty());
  EXPECT_EQ(start, CString(L"C:\\Data\\Clinic"));
  chosen = L"C:\\Data";
  return 1;
}

TEST_F(DatabaseDlgTest, BrowseButtonsFillTheEditsAndOkTakesAnExistingFolder)
{
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\Clinic");
  // The picker is replaced for the whole program, so the previous one is kept and put back after
  // DoModal.
  FolderPicker previous = SetFolderPicker(&PickFolder);
  test::UiScript script;
  script.AnswerFile({L"C:\\Data\\legacy.mdb"});
  script.AnswerDialog([&](CDialog& dlg) {
    test::PressButton(&dlg, 7072);
    EXPECT_EQ(test::GetText(&dlg, 7071), CString(L"C:\\Data"));
    test::PressButton(&dlg, 7056);
    test::PressButton(&dlg, 7068);
    EXPECT_EQ(test::GetText(&dlg, 7069), CString(L"C:\\Data\\legacy.mdb"));
    // Returning to the folder type before OK makes the folder the path that is checked. The picked
    // file is still kept in m_file, as the end of the test shows.
    test::PressButton(&dlg, 7054);
    test::PressButton(&dlg, IDOK);
  });
  CDatabaseDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  SetFolderPicker(previous);
  EXPECT_EQ(dlg.m_type, 0);
  EXPECT_EQ(dlg.m_folder, CString(L"C:\\Data"));
  EXPECT_EQ(dlg.m_file, CString(L"C:\\Data\\legacy.mdb"));
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DatabaseDlgTest, CtrlEShowsTheMerge)
{
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\Clinic");
  test::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    CWnd* merge = test::FindControl(&dlg, 8431);
    EXPECT_FALSE(merge->IsWindowVisible());
    // The key goes to the folder edit and not to the dialog, so the shortcut has to work while a
    // control has the focus.
    test::PressKey(test::FindControl(&dlg, 7071), 'E', false, true);
    EXPECT_TRUE(merge->IsWindowVisible());
    const std::string png = korvane::test::MakeTempFolder("korvane-database-dialog-") + "/database-dialog-jet.png";
    EXPECT_TRUE(test::RenderToPng(&dlg, CString(AnsiToWide(png).c_str())));
    std::printf("settings dialog rendered to %s\n", png.c_str());
    // This press opens the merge dialog, which the second queued answer handles.
    test::PressButton(&dlg, 8431);
    test::PressButton(&dlg, IDCANCEL);
  });
  // The merge opens on the configured folder's main file.
  script.AnswerDialog([&](CDialog& merge) {
    EXPECT_EQ(merge.GetWindowText(), CString(L"Database Merge"));
    EXPECT_EQ(test::GetText(&merge, 8432), CString(L"C:\\Data\\Clinic\\qor.mdb"));
    test::PressButton(&merge, IDCANCEL);
  });
  CDatabaseDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Counts both dialogs, since the expectations in the second answer would be skipped without
  // notice if the merge never opened.
  EXPECT_EQ(script.DialogsSeen(), 2);
}

}  // namespace
