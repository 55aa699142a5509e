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

// Each test starts with the program running and exams in memory, and puts a CMemWnd of 64 by 48
// pixels in place of the display to be saved. The file dialog is the real one, kept off the screen
// and answered by a callback that must be set before the command opens it.
class SaveScreenRoadTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the program is started.
    ASSERT_FALSE(HasFatalFailure());
    StartProgram();
    GiveExams();
    ui::ShowFileDialogsOffscreen(true);
  }
  void TearDown() override
  {
    // The switch lies outside the fixture, so it is turned back for the tests that follow.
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
  // The callback runs while the command is being handled and reports through the captured
  // variables. If no dialog opens, saved stays false and the check below fails.
  ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
    seen = view;
    saved = ui::AcceptFileDialog(L"shot");
  });
  Command(1065);
  EXPECT_TRUE(saved);
  // The dialog works with the host's paths, so the program path is mapped before the two are
  // compared.
  EXPECT_EQ(seen.folder, MapPath(L"C:\\Halden\\Shots"));
  // Only "shot" was typed; the ending comes from the format listed first, here PNG.
  EXPECT_GT(GetFileSize(L"C:\\Halden\\Shots\\shot.png"), 0);
  // The folder must come back as a program path with its closing backslash, not as the host path
  // the dialog returned.
  EXPECT_EQ(ReadIniString(g_SystemIniSection, L"Screenshot Folder", g_SystemIniPath), CString(L"C:\\Halden\\Shots\\"));
}

TEST_F(SaveScreenRoadTest, TheProposedNameOfAPatientSavesAsProposed)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Shots"));
  WriteIniString(g_SystemIniSection, L"Screenshot Folder", L"C:\\Halden\\Shots\\", g_SystemIniPath);
  g_NewSettings.screenshotFormat = 0;  // JPEG first
  CPatient p;
  p.firstName = L"Zo\u00eb";
  // The surname has letters outside Latin-1 and is stored in its coded form; the file name checked
  // below must show it decoded.
  p.lastName = EncodeNonLatinName(L"\u0160\u0165astn\u00e1-M\u00fcller");
  main->m_DicomRecord.SetPatient(p);
  main->m_DisplayId = 12;
  main->m_Display = new CMemWnd();
  static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);

  bool saved = false;
  // Accepted without a name, so the one the dialog proposes is used.
  ui::WhenFileDialogOpens([&](const ui::OpenFileDialog&) { saved = ui::AcceptFileDialog(); });
  Command(1065);
  EXPECT_TRUE(saved);
  // The dot between the names is no extension: the chosen type's is added.
  const std::vector<CString> files = ListFolder(L"C:\\Halden\\Shots", L"*");
  ASSERT_EQ(files.size(), 1u);
  const CString file = files[0];
  // The 19 characters are "Zoë." with 4, the surname with 14 and the underscore with 1. What
  // stands between them and the ending is left unchecked.
  EXPECT_EQ(file.Left(19), CString(L"Zo\u00eb.\u0160\u0165astn\u00e1-M\u00fcller_")) << file.ToUtf8();
  EXPECT_EQ(file.Right(4), CString(L".jpg")) << file.ToUtf8();
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(L"C:\\Halden\\Shots\\" + file, bytes));
  ASSERT_GE(bytes.size(), 3u);
  // A JPEG file begins with these three bytes, so the content is checked and not only the ending.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 3), (std::vector<BYTE>{0xFF, 0xD8, 0xFF}));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, L"Image file has been saved as 'C:\\Halden\\Shots\\" + file + L"' sucessfully.");
}

// Every ending Save Screen offers or takes, typed in either case, is written in its format as an
// outside reader sees it; a picture ending it cannot write is refused by name before anything
// is written.
TEST_F(SaveScreenRoadTest, EveryEndingItTakesIsWrittenInItsFormatAndOthersAreRefused)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Shots"));
  WriteIniString(g_SystemIniSection, L"Screenshot Folder", L"C:\\Halden\\Shots\\", g_SystemIniPath);
  main->m_DisplayId = 12;
  main->m_Display = new CMemWnd();
  static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);

  // A failed tool gives its message in angle brackets instead of its output, so the comparison
  // fails and shows why.
  auto tool = [](const std::vector<std::string>& args) {
    std::string out;
    const int rc = korvane::test::RunProgram(args, &out, 60);
    return rc == 0 ? out : "<" + args[0] + " failed: " + out + ">";
  };
  const struct {
    const wchar_t* typed;
    const char* format;  // as identify names it (BMP3: the common BMP header); DICOM is read by dcmdump
    int stored;          // the format the next dialog lists first
  } written[] = {
      {L"a.jpeg", "JPEG", 0}, {L"b.JPG", "JPEG", 0}, {L"c.png", "PNG", 1}, {L"d.PNG", "PNG", 1},
      {L"e.BMP", "BMP3", 2},  {L"f.Jpeg", "JPEG", 0}, {L"g.DCM", "DICOM", 3}, {L"h.dcm", "DICOM", 3},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(CString(c.typed).ToUtf8());
    boxes.Clear();
    // Starts from a format other than the expected one, so that the last check of the loop proves
    // a change: c.png starts at 0 and must end at 1, a.jpeg starts at 1 and must end at 0.
    g_NewSettings.screenshotFormat = c.stored == 1 ? 0 : 1;
    bool saved = false;
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog&) { saved = ui::AcceptFileDialog(c.typed); });
    Command(1065);
    ASSERT_TRUE(saved);
    const CString path = CString(L"C:\\Halden\\Shots\\") + c.typed;
    ASSERT_GT(GetFileSize(path), 0) << "written under the name typed";
    const std::string local = MapPath(path);
    if (std::string(c.format) == "DICOM") {
      // The two tags are the image's columns and rows, printed by dcmdump as unsigned shorts,
      // hence the "US" before each number.
      const std::string dump = tool({"dcmdump", "+P", "0028,0011", "+P", "0028,0010", local});
      EXPECT_NE(dump.find("US 264"), std::string::npos) << dump;  // 64 columns and the 200 black ones
      EXPECT_NE(dump.find("US 48"), std::string::npos) << dump;
      ASSERT_FALSE(boxes.Boxes().empty());
      EXPECT_EQ(boxes.Boxes().back().text, L"Dicom file has been saved as '" + path + L"' sucessfully.");
    } else {
      EXPECT_EQ(tool({"identify", "-format", "%m %wx%h", local}), std::string(c.format) + " 64x48");
      ASSERT_FALSE(boxes.Boxes().empty());
      EXPECT_EQ(boxes.Boxes().back().text, L"Image file has been saved as '" + path + L"' sucessfully.");
    }
    EXPECT_EQ(g_NewSettings.screenshotFormat, c.stored);
  }

  for (const wchar_t* typed : {L"x.tif", L"y.TIFF", L"z.gif"}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    boxes.Clear();
    g_NewSettings.screenshotFormat = 2;
    bool saved = false;
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog&) { saved = ui::AcceptFileDialog(typed); });
    Command(1065);
    // The dialog itself accepts the name; the refusal comes afterwards, as a message from the
    // program.
    ASSERT_TRUE(saved);
    const CString path = CString(L"C:\\Halden\\Shots\\") + typed;
    // Exactly one box: the refusal, with no message of a saved file beside it.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"The screen cannot be saved as '" + path +
                                         L"': screenshots are saved as JPEG (.jpg, .jpeg), PNG (.png), Bitmap (.bmp) "
                                         L"or DICOM (.dcm) files.");
    EXPECT_EQ(g_NewSettings.screenshotFormat, 2) << "the listed format stays";
  }
  std::vector<std::string> files;
  for (const CString& f : ListFolder(L"C:\\Halden\\Shots", L"*")) files.push_back(f.ToUtf8());
  // Sorted so that the check does not depend on the order of the listing. The folder has gathered
  // the files of both loops, so a refused name that was written after all would show up here.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.jpeg", "b.JPG", "c.png", "d.PNG", "e.BMP", "f.Jpeg", "g.DCM", "h.dcm"}))
      << "nothing written for a refused ending";
}

}  // namespace
}  // namespace apptest
