// The platform's own file and folder dialogs, answered as the operator answers them: they open
// at the program path's place under the data root and give a choice there back as a program path.
#include "platform/ui/TestDriver.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/ui/Print.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace ui = korvane::ui::test;
using korvane::ui::test::OpenFileDialog;

// Each test calls Answer before it opens a dialog. While DoModal runs, the callback stores what
// the dialog showed and then accepts it, and the test compares both the view and the returned path
// afterwards.
class FileDialogTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ui::ShowFileDialogsOffscreen(true);
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Export"));
    const char zip[] = "PK";
    // The name mixes a non-ASCII letter, a space and braces, so it shows whether names pass
    // through the dialog unchanged. The length of 2 leaves out the string's terminating zero.
    ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\Export\\Zoë {1}.zip", zip, 2));
  }
  void TearDown() override
  {
    // Switched back so that later tests do not inherit the off-screen mode.
    ui::ShowFileDialogsOffscreen(false);
    DataRootTest::TearDown();
  }
  // Looks at the next dialog, then types the answer into its name box and presses its button.
  void Answer(const CString& typed)
  {
    // The text is captured by value because the callback runs later, inside DoModal, when a
    // temporary passed to Answer is already gone.
    ui::WhenFileDialogOpens([this, typed](const OpenFileDialog& view) {
      seen = view;
      accepted = ui::AcceptFileDialog(typed);
    });
  }
  // Each dialog overwrites this, so it has to be checked before the next one opens.
  OpenFileDialog seen;
  bool accepted = false;
};

TEST_F(FileDialogTest, AnOpenDialogStartsAtTheMappedFolderAndAnswersInTheProgramsForm)
{
  CFileDialog dlg(TRUE, L"zip", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, L"Zip files (*.zip)|*.zip||");
  dlg.m_initialDir = L"C:\\Halden\\Export";
  Answer(L"Zoë {1}.zip");
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(accepted);
  // The dialog itself works on host paths, so its folder is compared with the mapped form, while
  // the results below are in drive-letter form.
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Export"));
  EXPECT_EQ(seen.name, CString()) << "the start folder is no name";
  EXPECT_EQ(dlg.GetPathName(), CString(L"C:\\Halden\\Export\\Zoë {1}.zip"));
  EXPECT_EQ(dlg.GetFileName(), CString(L"Zoë {1}.zip"));
  EXPECT_EQ(dlg.GetFileExt(), CString(L"zip"));
  EXPECT_EQ(dlg.GetFolderPath(), CString(L"C:\\Halden\\Export"));
  EXPECT_TRUE(FileExists(dlg.GetPathName()));
}

TEST_F(FileDialogTest, AMissingStartFolderOpensAtItsNearestParentAndIsNotCreated)
{
  CFileDialog dlg(FALSE, L"png", L"Zoë_12-01-2024-10-30", OFN_OVERWRITEPROMPT, L"PNG (*.png)|*.png||");
  dlg.m_initialDir = L"C:\\Halden\\Screens\\Today";
  // An empty answer leaves the proposed name in the box and accepts it.
  Answer(CString());
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // Neither Screens nor Today exists, so the search climbs two levels to Halden, which SetUp
  // created.
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden"));
  EXPECT_EQ(seen.name, CString(L"Zoë_12-01-2024-10-30"));
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\Screens"));
  // The default extension is added to the name as given.
  EXPECT_EQ(dlg.GetPathName(), CString(L"C:\\Halden\\Zoë_12-01-2024-10-30.png"));

  // A proposed name with its folder opens there.
  CFileDialog named(FALSE, L"txt", L"C:\\Halden\\Export\\list.txt", OFN_OVERWRITEPROMPT, L"Text (*.txt)|*.txt||");
  Answer(CString());
  ASSERT_EQ(named.DoModal(), IDOK);
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Export"));
  EXPECT_EQ(seen.name, CString(L"list.txt"));
  // The name already ends in .txt, so no second extension is added.
  EXPECT_EQ(named.GetPathName(), CString(L"C:\\Halden\\Export\\list.txt"));
}

TEST_F(FileDialogTest, AChoiceOutsideTheDataRootStaysAHostPathThatWorks)
{
  const std::string outside = korvane::test::MakeTempFolder("korvane-outside-");
  CFileDialog dlg(FALSE, L"txt", nullptr, OFN_OVERWRITEPROMPT, L"Text (*.txt)|*.txt||");
  // The start folder may also be a host path, which is used as it stands.
  dlg.m_initialDir = CString(outside.c_str());
  Answer(L"notes");
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seen.folder, outside);
  const CString path = dlg.GetPathName();
  // No drive letter covers this folder, so the path keeps its forward slashes; the default
  // extension is still added to "notes".
  EXPECT_EQ(path, CString((outside + "/notes.txt").c_str()));
  EXPECT_TRUE(WriteWholeFile(path, "x", 1));
  struct stat st;
  // The check asks the host directly, so it does not depend on the path mapping that wrote the
  // file.
  EXPECT_EQ(stat((outside + "/notes.txt").c_str(), &st), 0);
  EXPECT_EQ(dlg.GetFolderPath(), CString(outside.c_str()));
  korvane::test::RemoveTree(outside);
}

TEST_F(FileDialogTest, TheFolderBrowserStartsAtTheMappedFolderAndAnswersInTheProgramsForm)
{
  CString chosen;
  Answer(CString());
  // Accepting without typing anything chooses the start folder itself.
  ASSERT_EQ(BrowseForFolder(nullptr, L"Select a folder", L"C:\\Halden\\Export", chosen), IDOK);
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Export"));
  EXPECT_EQ(chosen, CString(L"C:\\Halden\\Export"));

  // Cancelled: nothing comes back.
  ui::WhenFileDialogOpens([](const OpenFileDialog&) { ui::CancelFileDialog(); });
  CString none;
  EXPECT_EQ(BrowseForFolder(nullptr, L"Select a folder", L"C:\\Halden", none), IDCANCEL);
  EXPECT_EQ(none, CString());
}

TEST_F(FileDialogTest, PrintingToAFileChosenUnderTheDataRootWritesThePdfThere)
{
  PRINTDLG pd{};
  // PD_RETURNDEFAULT fills in the default printer's settings without showing a dialog, so no
  // answer is needed yet.
  pd.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd));
  if (std::wstring(static_cast<DEVMODE*>(GlobalLock(pd.hDevMode))->dmDeviceName) != L"PDF")
    GTEST_SKIP() << "a printer is installed, so printing goes there and not to a file";
  // A full host path is typed this time, not just a name, and it must still come back in
  // drive-letter form in the output field.
  Answer(CString((MapPath(L"C:\\Halden\\Export") + "/page.pdf").c_str()));
  pd.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(std::wstring(static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))->output), L"C:\\Halden\\Export\\page.pdf");
  CPrinterDC* dc = PrinterDCFromHandle(pd.hDC);
  ASSERT_NE(dc, nullptr);
  // The output member is null, so the document goes to the file chosen in the print dialog.
  DOCINFO info{sizeof(DOCINFO), L"Halden Exam", nullptr};
  // The calls must nest: the document is opened before its page and closed after it, and the DC is
  // deleted last.
  ASSERT_EQ(dc->StartDoc(&info), 1);
  EXPECT_EQ(dc->StartPage(), 1);
  EXPECT_EQ(dc->EndPage(), 1);
  EXPECT_EQ(dc->EndDoc(), 1);
  EXPECT_TRUE(DeleteDC(pd.hDC));
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  EXPECT_GT(GetFileSize(L"C:\\Halden\\Export\\page.pdf"), 4);
}

TEST(UnmapPathTest, LocalPathsUnderADrivesFolderComeBackAsProgramPaths)
{
  const std::string root = GetDataRoot();
  // A null program path means that the local path has no drive-letter form and must come back
  // unchanged.
  const struct {
    std::string local;
    const wchar_t* program;
  } cases[] = {
      {root + "/c/Halden/Export", L"C:\\Halden\\Export"},
      {root + "/c/Halden/Export/", L"C:\\Halden\\Export"},
      {root + "/d/a/../b.txt", L"D:\\b.txt"},
      {root + "/c", L"C:\\"},
      {root + "/registry/x", nullptr},  // no drive's folder
      {root + "/C/Halden", nullptr},    // drive folders are lower case
      {root + "/cd/Halden", nullptr},
      {root + "/c/a\\b", nullptr},      // a backslash belongs to the host's name
      {"/usr/share/doc", nullptr},
      {"relative/x", nullptr},
  };
  for (const auto& c : cases) {
    const CString back = UnmapPath(c.local);
    if (c.program) {
      EXPECT_EQ(back, CString(c.program)) << c.local;
      // The round trip is compared with the mapped expected path and not with the input, because a
      // trailing slash or a ".." in the input is not restored. For example, /d/a/../b.txt comes
      // back as D:\b.txt, which maps to /d/b.txt under the root.
      EXPECT_EQ(MapPath(back), MapPath(CString(c.program))) << c.local;
    } else {
      EXPECT_EQ(back, CString(Utf8ToWide(c.local).c_str())) << c.local;
    }
  }
}

}  // namespace
