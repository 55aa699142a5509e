// Save Screen in the running program through the platform's own file dialog: it opens at the
// kept screenshot folder and keeps that folder in the system ini as a program path.
#include "tests/app/RunnerFixture.h"

#include "display/MemWnd.h"
#include "platform/base/File.h"
#include "settings/NewSettings.h"
#include "settings/SystemConfig.h"

namespace apptest {
namespace {

class SaveScreenRoadTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    GiveExams();
    ui::ShowFileDialogsOffscreen(true);
  }
  void TearDown() override
  {
    ui::ShowFileDialogsOffscreen(false);
    RunnerTest::TearDown();
  }
};

TEST_F(SaveScreenRoadTest, TheKeptFolderOpensAndStaysAProgramPathAfterASave)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Shots"));
  WriteIniString(g_SystemIniSection, L"Screenshot Folder", L"C:\\Halden\\Shots\\", g_SystemIniPath);
  g_NewSettings.screenshotFormat = 1;  // PNG first
  main->m_DisplayId = 12;
  main->m_Display = new CMemWnd();
  static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);

  ui::OpenFileDialog seen;
  bool saved = false;
  ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
    seen = view;
    saved = ui::AcceptFileDialog(L"shot");
  });
  Command(1065);
  EXPECT_TRUE(saved);
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Shots"));
  EXPECT_GT(GetFileSize(L"C:\\Halden\\Shots\\shot.png"), 0);
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Screenshot Folder", g_SystemIniPath), CString(L"C:\\Halden\\Shots\\"));
}

}  // namespace
}  // namespace apptest
