// What a memory-picture window hands out: encoded pictures, saved screenshots and prints.
#include "database/DicomPatientRecord.h"
#include "display/MemWnd.h"
#include "exam/BasicImage.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Print.h"
#include "settings/NewSettings.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/display/ControlFixture.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

// Left half red, right half green on screen; blue all over while printing.
class CPictureWnd : public CMemWnd {
public:
  // The colour follows g_Printing, so a pixel tells which mode drew last, while printedRepaints
  // counts the printing passes alone.
  void RepaintMemDC() override
  {
    if (g_Printing) {
      m_MemDC.FillSolidRect(0, 0, m_w, m_h, RGB(0, 0, 255));
      ++printedRepaints;
      return;
    }
    m_MemDC.FillSolidRect(0, 0, m_w / 2, m_h, RGB(255, 0, 0));
    // The right half takes what the division leaves, so an odd width has no unpainted column: 5
    // gives 2 red and 3 green, 600 gives 300 and 300.
    m_MemDC.FillSolidRect(m_w / 2, 0, m_w - m_w / 2, m_h, RGB(0, 255, 0));
  }
  int printedRepaints = 0;
};

// A file that cannot be opened gives an empty vector, which the decoding asserts of the callers
// then catch.
std::vector<BYTE> ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

COLORREF ImagePixel(const CBasicImage& im, int x, int y)  // top-left origin
{
  // Rows are stored bottom first and cols is the row length in bytes, so in a picture 400 high y =
  // 390 reads stored row 9. There is no range check: x and y must lie inside the picture.
  const unsigned char* p = im.m_pixels.data + (size_t)(im.m_height - 1 - y) * im.m_pixels.cols + 3 * x;
  return RGB(p[2], p[1], p[0]);
}

class ScreenshotTest : public ControlTest {
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_folder = MakeTempFolder("korvane-shots-");
    // The old values are kept before they are replaced, because both are globals that TearDown has
    // to put back.
    m_savedIni = g_SystemIniPath;
    g_SystemIniPath = CString((m_folder + "/sys.ini").c_str());
    m_savedFormat = g_NewSettings.screenshotFormat;
    SYSTEMTIME t{};
    // The fixed clock makes the proposed file name predictable: this moment becomes
    // "03-07-2021-09-05", month first.
    t.wYear = 2021, t.wMonth = 3, t.wDay = 7, t.wHour = 9, t.wMinute = 5;
    SetFixedLocalTime(&t);
    // Stands in for the file dialog. Each call first records what the dialog was set up with, then
    // takes the front answer: a path is chosen with IDOK, an empty string is used up as a cancel,
    // and an empty queue cancels as well.
    GetCommonDialogHooks().file = [this](CFileDialog& d, std::vector<CString>& paths) {
      seen.push_back({d.m_fileName, d.m_defaultExt, d.m_initialDir, d.m_flags, d.m_filters});
      if (answers.empty() || answers.front().IsEmpty()) {
        if (!answers.empty()) answers.erase(answers.begin());
        return (int)IDCANCEL;
      }
      paths = {answers.front()};
      answers.erase(answers.begin());
      return (int)IDOK;
    };
    ASSERT_TRUE(w.Create(CRect(0, 0, 600, 400), &host));
    w.Repaint();
    record.PatientDottedName = L"P0001";
  }
  // The dialog hook captures this fixture, so it must be cleared before the fixture goes away; the
  // clock and both settings are global and would otherwise leak into later tests.
  void TearDown() override
  {
    GetCommonDialogHooks().file = nullptr;
    GetPrintHooks() = PrintHooks();
    SetFixedLocalTime(nullptr);
    g_SystemIniPath = m_savedIni;
    g_NewSettings.screenshotFormat = m_savedFormat;
    RemoveTree(m_folder);
  }
  CString Path(const char* name) const { return CString((m_folder + "/" + name).c_str()); }
  // Reads the remembered folder back from the ini file itself, so a test sees what was really
  // stored.
  CString Folder() const { return ReadIniString(g_SystemIniSection, L"Screenshot Folder", g_SystemIniPath); }

  struct Seen {
    CString name, ext, initial;
    DWORD flags;
    std::vector<std::pair<CString, CString>> filters;
  };
  std::vector<Seen> seen;
  std::vector<CString> answers;
  CPictureWnd w;
  DicomPatientRecord record;
  std::string m_folder;
  CString m_savedIni;
  int m_savedFormat = 0;
};

TEST_F(ScreenshotTest, ProposesTheNameAndCancelWritesNothing)
{
  MessageBoxRecorder boxes;
  g_NewSettings.screenshotFormat = 0;
  answers = {CString()};
  w.SaveScreen(record);
  // The counter goes up although the dialog is cancelled.
  EXPECT_EQ(g_ScreenshotTaken, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, CString(L"P0001_03-07-2021-09-05"));
  // The default extension is png even while the stored format is 0, for which the filter list
  // starts with JPEG.
  EXPECT_EQ(seen[0].ext, CString(L"png"));
  EXPECT_TRUE(seen[0].flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(seen[0].initial.IsEmpty());
  EXPECT_EQ(seen[0].filters, ParseFileFilter(L"JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png|Bitmap (*.bmp)|*.bmp|DICOM (*.dcm)|*.dcm||"));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(Folder().IsEmpty());
}

TEST_F(ScreenshotTest, APngSaveIsWrittenRememberedAndListedFirstNextTime)
{
  MessageBoxRecorder boxes;
  // Starts from a format other than PNG, so the change to 1 below can only come from the save.
  g_NewSettings.screenshotFormat = 2;
  CString path = Path("shot.png");
  // The first call saves; the second finds the empty answer and cancels, which is enough to record
  // how its dialog was set up.
  answers = {path, CString()};
  w.SaveScreen(record);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Image file has been saved as '" + path + L"' sucessfully.");
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Information"));
  EXPECT_EQ(g_NewSettings.screenshotFormat, 1);
  EXPECT_EQ(Folder(), CString((m_folder + "/").c_str()));
  CBasicImage saved;
  std::vector<BYTE> bytes = ReadFile(m_folder + "/shot.png");
  ASSERT_TRUE(saved.LoadFromMemory((int)bytes.size(), bytes.data()));
  EXPECT_EQ(saved.m_width, 600);
  EXPECT_EQ(ImagePixel(saved, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(ImagePixel(saved, 590, 390), RGB(0, 255, 0));

  w.SaveScreen(record);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].initial, CString((m_folder + "/").c_str()));
  ASSERT_FALSE(seen[1].filters.empty());
  EXPECT_EQ(seen[1].filters[0].first, CString(L"PNG (*.png)"));
  // Still four filters: PNG has moved to the front without being dropped or listed twice.
  EXPECT_EQ(seen[1].filters.size(), 4u);
}

TEST_F(ScreenshotTest, StoredFormatFollowsTheExtensionInAnyCase)
{
  MessageBoxRecorder boxes;
  struct Case {
    const char* name;
    // before differs from after wherever the ending is accepted, so a format that was not stored
    // shows up; for ".tif" the 3 has to survive.
    int before, after;
  } cases[] = {{"a.jpg", 1, 0}, {"a.bmp", 0, 2}, {"a.JPG", 1, 0}, {"a.PNG", 2, 1}, {"a.jpeg", 1, 0}, {"a.tif", 3, 3}};
  for (const Case& c : cases) {
    g_NewSettings.screenshotFormat = c.before;
    answers = {Path(c.name)};
    w.SaveScreen(record);
    EXPECT_EQ(g_NewSettings.screenshotFormat, c.after) << c.name;
  }
  // No writer here makes ".tif": it is refused, naming the endings that are written.
  ASSERT_EQ(boxes.Boxes().size(), 6u);
  EXPECT_EQ(boxes.Boxes()[5].text, L"The screen cannot be saved as '" + Path("a.tif") +
                                       L"': screenshots are saved as JPEG (.jpg, .jpeg), PNG (.png), Bitmap (.bmp) or "
                                       L"DICOM (.dcm) files.");
  EXPECT_FALSE(PathFileExists(Path("a.tif")));
}

TEST_F(ScreenshotTest, AFailedImageWriteSaysSo)
{
  MessageBoxRecorder boxes;
  // The ending is a supported one, so the error comes from the write into a missing folder and not
  // from the refusal of an unknown ending.
  CString path = Path("no-such-folder/shot.png");
  answers = {path};
  w.SaveScreen(record);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Failed to save image file '" + path + L"'.");
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));
}

// The DICOM writer is registered by the exports; here a recorder stands in for it.
struct DicomCapture {
  // The hook takes a plain function pointer, which can carry no object, so the captured values are
  // static. They outlive a call, and result has to be set before each save that depends on it.
  static inline std::vector<BYTE> rgb;
  static inline int columns = 0, rows = 0, result = 1;
  static inline CString path, name;
  static int Write(CString p, DicomPatientRecord r, BYTE* data, int c, int n)
  {
    path = p;
    name = r.PatientDottedName;
    columns = c;
    rows = n;
    // Copies columns × rows × 3 bytes, 960000 for 800 × 400, before the buffer is released. The
    // writer owns data and must free it with delete[], whatever it returns.
    rgb.assign(data, data + (size_t)c * n * 3);
    delete[] data;
    return result;
  }
};

TEST_F(ScreenshotTest, DicomPictureIsFramedInBlackAndTheMessageFollowsTheWriter)
{
  MessageBoxRecorder boxes;
  DicomPictureWriter saved = g_WriteDicomPictureHook;
  g_WriteDicomPictureHook = &DicomCapture::Write;
  CString path = Path("shot.dcm");
  DicomCapture::result = 1;
  answers = {path};
  w.SaveScreen(record);
  EXPECT_EQ(g_NewSettings.screenshotFormat, 3);
  EXPECT_EQ(DicomCapture::columns, 800);
  EXPECT_EQ(DicomCapture::rows, 400);
  EXPECT_EQ(DicomCapture::name, CString(L"P0001"));
  // The DICOM buffer is packed without row padding and holds red first, unlike the blue-first,
  // padded rows that ImagePixel reads.
  auto at = [](int x, int y) {
    const BYTE* p = DicomCapture::rgb.data() + ((size_t)y * 800 + x) * 3;
    return RGB(p[0], p[1], p[2]);
  };
  // The 600 columns of the window lie at 150 to 749, leaving 150 black columns on the left and 50
  // on the right. The first and last rows already show the picture, so nothing is added above or
  // below.
  for (int y : {0, 399}) {
    for (int x : {0, 149, 750, 799}) EXPECT_EQ(at(x, y), 0u) << x;
    EXPECT_EQ(at(150, y), RGB(255, 0, 0));
    EXPECT_EQ(at(749, y), RGB(0, 255, 0));
  }
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Dicom file has been saved as '" + path + L"' sucessfully.");

  // A writer that fails, and no writer at all, give the error instead of the success box.
  DicomCapture::result = 0;
  answers = {path};
  w.SaveScreen(record);
  g_WriteDicomPictureHook = nullptr;
  answers = {path};
  w.SaveScreen(record);
  // Restored before the next ASSERT, which would leave the test on failure with the global hook
  // still changed.
  g_WriteDicomPictureHook = saved;
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  // Box 0 belongs to the successful save; 1 is the failing writer and 2 the missing one.
  for (int i : {1, 2}) {
    EXPECT_EQ(boxes.Boxes()[i].text, L"Failed to save Dicom file '" + path + L"'.");
    EXPECT_EQ(boxes.Boxes()[i].caption, CString(L"Error"));
  }
  // The next dialog lists DICOM first.
  answers = {CString()};
  w.SaveScreen(record);
  EXPECT_EQ(seen.back().filters[0].first, CString(L"DICOM (*.dcm)"));
}

TEST_F(ScreenshotTest, EncodesThePictureInMemory)
{
  for (int type : {1, 2}) {
    Matrix<unsigned char> out;
    ASSERT_TRUE(w.EncodeImage(out, type));
    // The encoded bytes come as a single column, so rows is the byte count handed to the decoder.
    EXPECT_EQ(out.cols, 1);
    CBasicImage decoded;
    ASSERT_TRUE(decoded.LoadFromMemory(out.rows, out.data));
    EXPECT_EQ(decoded.m_width, 600);
    EXPECT_EQ(decoded.m_height, 400);
    // Column 400 lies in the green half, which starts at 300. Only type 2 is held to an exact
    // colour.
    EXPECT_EQ(ImagePixel(decoded, 300 + 100, 200), type == 2 ? RGB(0, 255, 0) : ImagePixel(decoded, 400, 200));
  }
  Matrix<unsigned char> untouched;
  // Given a size beforehand, so that a refused type which still resized the matrix would be
  // noticed.
  untouched.Create(3, 1);
  EXPECT_FALSE(w.EncodeImage(untouched, 7));
  EXPECT_EQ(untouched.rows, 3);
}

class PrintTest : public ScreenshotTest {};

TEST_F(PrintTest, PrintsThePictureAcrossTheTopOfALandscapePage)
{
  CPictureWnd wide;
  // Twice as wide as high, so a picture 480 pixels across on the rendered page must be 240 high.
  ASSERT_TRUE(wide.Create(CRect(0, 0, 1000, 500), &host));
  wide.Repaint();
  std::string pdf = m_folder + "/print.pdf";
  PrintRequest asked;
  int dialogs = 0;
  GetPrintHooks().dialog = [&](PrintRequest& r) {
    ++dialogs;
    // The request is copied before the hook changes it, so asked holds what PrintScreen itself
    // filled in.
    asked = r;
    r.pdfPath = CString(pdf.c_str());
    r.pageWidth = 4800;
    return (int)IDOK;
  };
  wide.PrintScreen();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(asked.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(asked.flags, (DWORD)(PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION));
  EXPECT_EQ(wide.printedRepaints, 1);
  EXPECT_EQ(g_Printing, 0);
  // Red here means the window was repainted once more after g_Printing went back to 0; without
  // that the blue print version would stay on screen.
  EXPECT_EQ(wide.m_MemDC.GetPixel(10, 10), RGB(255, 0, 0));  // normal colours again

  // The page, read as an outside viewer reads it: 4800 device pixels wide at 600 per inch, so
  // at 60 per inch 480 pixels; the picture covers 480 × 240 of them from the top, white below.
  std::string out;
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "60", "-png", "-singlefile", pdf, m_folder + "/page"}, &out, 60), 0) << out;
  CBasicImage page;
  std::vector<BYTE> bytes = ReadFile(m_folder + "/page.png");
  ASSERT_TRUE(page.LoadFromMemory((int)bytes.size(), bytes.data()));
  EXPECT_EQ(page.m_width, 480);
  EXPECT_GT(page.m_width, page.m_height);
  // The viewer's colour conversion may move a channel by a step or two.
  auto near = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 8 && std::abs(GetGValue(a) - GetGValue(b)) < 8 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 8;
  };
  // Rows 237 and 243 lie three pixels either side of the expected lower edge at 240, clear of any
  // blending there; columns 2 and 477 show that the picture reaches both sides.
  for (int x : {2, 240, 477}) {
    EXPECT_TRUE(near(ImagePixel(page, x, 2), RGB(0, 0, 255))) << x;
    EXPECT_TRUE(near(ImagePixel(page, x, 237), RGB(0, 0, 255))) << x;
    EXPECT_TRUE(near(ImagePixel(page, x, 243), RGB(255, 255, 255))) << x;
    EXPECT_TRUE(near(ImagePixel(page, x, page.m_height - 2), RGB(255, 255, 255))) << x;
  }
  ASSERT_EQ(RunProgram({"pdfinfo", pdf}, &out, 60), 0);
  EXPECT_NE(out.find("Halden Exam"), std::string::npos) << out;
}

TEST_F(PrintTest, WithoutAPrinterOrWhenCancelledNothingIsPrinted)
{
  int dialogs = 0;
  GetPrintHooks().dialog = [&](PrintRequest&) {
    ++dialogs;
    return (int)IDCANCEL;
  };
  w.PrintScreen();
  EXPECT_EQ(dialogs, 1);
  // With no default printer the dialog is not even opened, so its count stays at 1.
  GetPrintHooks().noDefaultPrinter = true;
  w.PrintScreen();
  EXPECT_EQ(dialogs, 1);
  // Both attempts repaint in print colours although nothing is printed, so each must also restore
  // the normal picture, as the pixel below confirms.
  EXPECT_EQ(w.printedRepaints, 2);
  EXPECT_EQ(g_Printing, 0);
  EXPECT_EQ(w.m_MemDC.GetPixel(10, 10), RGB(255, 0, 0));
  struct stat st;
  EXPECT_NE(stat((m_folder + "/print.pdf").c_str(), &st), 0);
}

}  // namespace
