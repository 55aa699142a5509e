// Save Screen in the running program through the platform's own file dialog: it opens at the
// kept screenshot folder and keeps that folder in the system ini as a program path.
#include "tests/app/RunnerFixture.h"

#include "display/MemWnd.h"
#include "foundation/NonLatinName.h"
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

TEST_F(SaveScreenRoadTest, TheProposedNameOfAPatientSavesAsProposed)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Shots"));
  WriteIniString(g_SystemIniSection, L"Screenshot Folder", L"C:\\Halden\\Shots\\", g_SystemIniPath);
  g_NewSettings.screenshotFormat = 0;  // JPEG first
  CPatient p;
  p.firstName = L"Zo\u00eb";
  p.lastName = EncodeNonLatinName(L"\u0160\u0165astn\u00e1-M\u00fcller");
  main->m_DicomRecord.SetPatient(p);
  main->m_DisplayId = 12;
  main->m_Display = new CMemWnd();
  static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);

  bool saved = false;
  ui::WhenFileDialogOpens([&](const ui::OpenFileDialog&) { saved = ui::AcceptFileDialog(); });
  Command(1065);
  EXPECT_TRUE(saved);
  // The dot between the names is no extension: the chosen type's is added.
  const std::vector<CString> files = ListFolder(L"C:\\Halden\\Shots", L"*");
  ASSERT_EQ(files.size(), 1u);
  const CString file = files[0];
  EXPECT_EQ(file.Left(19), CString(L"Zo\u00eb.\u0160\u0165astn\u00e1-M\u00fcller_")) << file.ToUtf8();
  EXPECT_EQ(file.Right(4), CString(L".jpg")) << file.ToUtf8();
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(L"C:\\Halden\\Shots\\" + file, bytes));
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 3), (std::vector<BYTE>{0xFF, 0xD8, 0xFF}));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, L"Image file has been saved as 'C:\\Halden\\Shots\\" + file + L"' sucessfully.");
}

}  // namespace
}  // namespace apptest
