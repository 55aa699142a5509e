// The lens order: the proposed name, the folder setting, the ZIP members as an outside tool
// lists them, the order text line by line and every outcome's box.
#include "export/AnsiFormat.h"
#include "export/LensOrderExport.h"

#include "database/Database.h"
#include "exam/WFExam.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/ui/TestDriver.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test = korvane::ui::test;
using namespace exporttest;

namespace {

constexpr GUID kClinicId{0xc0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// What the save dialog held when it opened, copied so that tests can check it after the export
// returns. Export fills it by position, so the order of the fields matters.
struct SeenDialog {
  CString fileName, initialDir, defaultExt;
  DWORD flags = 0;
  std::vector<std::pair<CString, CString>> filters;
};

// Single quotes keep a path with spaces as one shell argument.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The member names in the order that unzip lists them.
std::vector<std::string> ListMembers(const std::string& zip)
{
  // Starts as a failure because RunCommand leaves it alone when no pipe opens. Since error text is
  // mixed into the listing, a nonzero status must yield no names, or messages would be taken for
  // members.
  int status = -1;
  const std::string listing = RunCommand("unzip -Z1 " + Quote(zip), &status);
  std::vector<std::string> names;
  if (status != 0) return names;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    if (end > start) names.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Unlike RunCommand, this leaves standard error out, so the string holds just the member's bytes,
// NULs included. A failure gives an empty or short string, which the callers' comparisons then
// catch.
std::string ReadMember(const std::string& zip, const std::string& member)
{
  std::string out;
  FILE* pipe = popen(("unzip -p " + Quote(zip) + " " + Quote(member)).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Sets up one patient, one clinic and one exam that refer to each other by GUID, and points the
// global settings at a test folder. Each test changes what it needs, calls Export, then checks the
// recorded dialogs and boxes and the archive on disk.
class LensOrderExportTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    // The base comes first because m_root is used below for the orders folder.
    DataRootTest::SetUp();
    m_savedIni = g_SystemIniPath;
    m_savedSection = g_SystemIniSection;
    m_savedMain = g_MainFolder;
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    g_SystemIniSection = L"Halden";
    g_MainFolder = L"C:\\Halden";
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
    // A local path, unlike the "C:\\" program paths above; tests convert it with Utf8ToWide when
    // comparing it with program strings.
    m_orders = m_root + "/orders";
    ASSERT_TRUE(CreateLocalDirectoryTree(m_orders));

    theDatabase.m_patients.Create(1);
    theDatabase.m_patients[0] = SmithJohn();
    theDatabase.m_clinics.Create(1);
    CClinic& clinic = theDatabase.m_clinics[0];
    clinic.id = kClinicId;
    clinic.name = L"Eye Clinic";
    clinic.address.address1 = L"1 Main Street";
    clinic.address.address2 = L"Suite 5";
    clinic.address.city = L"Springfield";
    clinic.address.state = L"IL";
    clinic.address.zip = L"62701";
    clinic.address.country = L"USA";

    // These GUIDs must match the patient and clinic records above, or the export finds neither.
    // Eye 1 is written as OD, and the date appears both as 12252019 in names and as 122519 in the
    // text.
    CExamHeader& h = m_exam.m_header;
    h.patientId = SmithJohn().id;
    h.clinicId = kClinicId;
    h.type = 1;
    h.eye = 1;
    h.year = 2019;
    h.month = 12;
    h.day = 25;
    CEyeImage& image = m_exam.m_eyeImage;
    image.m_lensDotsFound = 1;
    // Dots 0 and 2 lie level, so the rotation is 0 and their midpoint is (0, 100). The expected
    // distances in the first test are worked out from these positions, so changing one means
    // recalculating them.
    const double x[3] = {-3000, 0, 3000}, y[3] = {100, 2500, 100};
    std::copy(x, x + 3, image.m_lensDotX);
    std::copy(y, y + 3, image.m_lensDotY);
    image.m_pupilFound = 1;
    image.m_pupilX = 200;
    image.m_pupilY = -100;
    image.m_vertexFound = 1;
    image.m_vertexX = -150;
    image.m_vertexY = 50;
    m_exam.m_wavefront.m_r = 3000;
    m_exam.m_wavefront.m_c[4] = 0.001;
    m_exam.m_wavefront.m_c[12] = -0.0002;
    m_exam.m_wavefront.m_c[30] = 0.5;  // beyond the terms an order holds
    m_exam.m_trialLensPower = 1.5;
    m_exam.m_baseCurve = 2;

    // The embedded NUL shows that the picture is stored by length and not as a C string. sizeof
    // also counts the closing NUL, so that byte belongs to the picture too.
    const unsigned char png[] = "\x89PNG\r\n\x1a\n not really a picture \0 with a NUL";
    m_picture.Create((int)sizeof png, 1, png);
  }

  void TearDown() override
  {
    // The database and the settings are globals that outlive the fixture, so they are emptied or
    // put back here.
    theDatabase.m_patients.Clear();
    theDatabase.m_clinics.Clear();
    g_SystemIniPath = m_savedIni;
    g_SystemIniSection = m_savedSection;
    g_MainFolder = m_savedMain;
    DataRootTest::TearDown();
  }

  // Runs the export; the save dialog is answered with the path (empty: Cancel).
  void Export(const std::string& answer)
  {
    test::UiScript script;
    // Dialogs are counted per call, whereas m_boxes keeps collecting until a test clears it.
    m_dialogs.clear();
    korvane::ui::GetCommonDialogHooks().file = [&](CFileDialog& dialog, std::vector<CString>& paths) {
      m_dialogs.push_back({dialog.m_fileName, dialog.m_initialDir, dialog.m_defaultExt, dialog.m_flags,
                           dialog.m_filters});
      // The dialog is recorded before this return, so a cancelled export can still be checked for
      // its proposed name and folder.
      if (answer.empty()) return (int)IDCANCEL;
      paths = {CString(Utf8ToWide(answer))};
      return (int)IDOK;
    };
    ExportLensOrder(m_exam, m_picture);
  }

  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> texts;
    for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  // Reads the setting from the INI file itself, so it shows what the export has stored; an absent
  // key gives an empty string.
  CString LumoraFolder() const { return ReadIniString(L"Halden", L"Lumora Folder", g_SystemIniPath); }

  // An unreadable or empty member fails the expectation here, since SplitCrlfLines refuses empty
  // text. The lines are still returned, so callers check the count before indexing.
  std::vector<std::string> OrderLines(const std::string& zip, const std::string& member)
  {
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitCrlfLines(ReadMember(zip, member), lines));
    return lines;
  }

  CWFExam m_exam;
  Matrix<unsigned char> m_picture;
  korvane::test::MessageBoxRecorder m_boxes;
  std::vector<SeenDialog> m_dialogs;
  std::string m_orders;
  CString m_savedIni, m_savedSection, m_savedMain;
};

TEST_F(LensOrderExportTest, TheOrderHoldsThePictureAndTheOrderText)
{
  const std::string zip = m_orders + "/SmithJOD12252019.zip";
  Export(zip);
  ASSERT_EQ(m_dialogs.size(), 1u);
  // Last name, first letter of the first name, eye, then month, day and year: Smith, J, OD,
  // 12252019.
  EXPECT_EQ(m_dialogs[0].fileName, CString(L"SmithJOD12252019.zip"));
  EXPECT_EQ(m_dialogs[0].defaultExt, CString(L"zip"));
  EXPECT_TRUE(m_dialogs[0].flags & OFN_OVERWRITEPROMPT);
  ASSERT_EQ(m_dialogs[0].filters.size(), 1u);
  EXPECT_EQ(m_dialogs[0].filters[0].first, CString(L"ZIP files (*.zip)"));
  EXPECT_EQ(m_dialogs[0].filters[0].second, CString(L"*.zip"));
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Order exported successfully."});
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Information"));

  // The order of the members counts too: picture first, text second.
  EXPECT_EQ(ListMembers(zip), (std::vector<std::string>{"SmithJOD12252019.png", "SmithJOD12252019.txt"}));
  EXPECT_EQ(ReadMember(zip, "SmithJOD12252019.png"),
            std::string((const char*)m_picture.data, (size_t)m_picture.rows * m_picture.cols));

  std::vector<std::string> expected = {"LensID: P00011122519", "", "Scan Size: 3000.00 um", "",
                                       "Zernike values(0-27): "};
  for (int i = 0; i < 28; ++i) expected.push_back(AnsiText("%13.10f", m_exam.m_wavefront.GetCoefficient(i)));
  // Positions below are relative to the pupil (200, -100) or the vertex (-150, 50). The lens
  // center is the midpoint of dots 0 and 2, (0, 100), so to the pupil it gives 0 - 200 = -200 and
  // 100 + 100 = 200, a distance of 282.84. Dot 1 plays no part in the center.
  expected.push_back("");
  for (const char* line : {
           "Lens rotation angel:   0",
           "Lens center to Pupil center: (x: -200.00um y: 200.00um)",
           "Distance from Lens center to Pupil center: 282.84um",
           "Dot 0 to Pupil center: (x: -3200.00um y: 200.00um)",
           "Distance from Dot 0 to Pupil center: 3206.24um",
           "Dot 1 to Pupil center: (x: -200.00um y: 2600.00um)",
           "Distance from Dot 1 to Pupil center: 2607.68um",
           "Dot 2 to Pupil center: (x: 2800.00um y: 200.00um)",
           "Distance from Dot 2 to Pupil center: 2807.13um",
           "Lens center to Visual axis: (x: 150.00um y: 50.00um)",
           "Distance from Lens center to Visual axis: 158.11um",
           "Dot 0 to Visual axis: (x: -2850.00um y: 50.00um)",
           "Distance from Dot 0 to Visual axis: 2850.44um",
           "Dot 1 to Visual axis: (x: 150.00um y: 2450.00um)",
           "Distance from Dot 1 to Visual axis: 2454.59um",
           "Dot 2 to Visual axis: (x: 3150.00um y: 50.00um)",
           "Distance from Dot 2 to Visual axis: 3150.40um",
           "Lens Power: 1.50",
           "Lens Base Curve: 2",
           "Patient Name: Smith John",
           "Exam date: 122519",
           "Custom ID: P0001",
           "OD/OS: OD",
           "Clinic: Eye Clinic",
           "Add: 1 Main Street",
           "Suite 5",
           "Springfield",
           "IL",
           "62701",
       }) {
    // Each of these lines is followed by an empty one, the last included, while the coefficients
    // stand without gaps.
    expected.push_back(line);
    expected.push_back("");
  }
  EXPECT_EQ(OrderLines(zip, "SmithJOD12252019.txt"), expected);
  // The expected coefficients come from the same getter as the order, so this makes sure that the
  // comparison isn't just zeros against zeros.
  EXPECT_NE(m_exam.m_wavefront.GetCoefficient(4), 0.0);
  EXPECT_EQ(LumoraFolder(), CString(Utf8ToWide(m_orders))) << "the next export starts in the chosen folder";
}

// Eye 3 has to come out as OS in the name and the text, and as digit 2 in the LensID.
TEST_F(LensOrderExportTest, ALeftEyeSetByHandAndAMissingClinic)
{
  m_exam.m_header.eye = 3;
  // No clinic record has this GUID; the export must still succeed and just leave the clinic lines
  // out.
  m_exam.m_header.clinicId = GUID{0xdead, 0, 0, {0}};
  const std::string zip = m_orders + "/SmithJOS12252019.zip";
  Export(zip);
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0].fileName, CString(L"SmithJOS12252019.zip"));
  const std::vector<std::string> lines = OrderLines(zip, "SmithJOS12252019.txt");
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "LensID: P00012122519");
  // The last entry is the blank line after the eye, so the eye itself is second to last.
  EXPECT_EQ(lines[lines.size() - 2], "OD/OS: OS") << "no clinic lines after the eye";
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Order exported successfully."});
}

// The angle is that of the vector from dot 0 to dot 2, in whole degrees padded to three places:
// (1000, -1732.05) gives -60. The vertical case has no x difference, so a plain quotient of y by x
// would not do.
TEST_F(LensOrderExportTest, TheRotationOfTheLensIsTheDirectionFromDotZeroToDotTwo)
{
  struct Case {
    double x0, y0, x2, y2;
    const char* line;
  } cases[] = {{-3000, 100, 3000, 100, "Lens rotation angel:   0"},
               {0, 0, 1000, 1000, "Lens rotation angel:  45"},
               {0, 0, 1000, -1732.05, "Lens rotation angel: -60"},
               {0, 0, 0, 500, "Lens rotation angel:  90"},
               {500, 500, 500, 500, "Lens rotation angel:   0"}};  // one place: no direction
  for (const Case& c : cases) {
    CEyeImage& image = m_exam.m_eyeImage;
    image.m_lensDotX[0] = c.x0;
    image.m_lensDotY[0] = c.y0;
    image.m_lensDotX[2] = c.x2;
    image.m_lensDotY[2] = c.y2;
    // Every case writes the same archive, so each export must replace the one before. The members
    // take their names from the chosen file, not from the proposed one.
    const std::string zip = m_orders + "/rotation.zip";
    Export(zip);
    const std::vector<std::string> lines = OrderLines(zip, "rotation.txt");
    // Index 34 follows five heading lines, 28 coefficients and a blank line.
    ASSERT_GT(lines.size(), 34u);
    EXPECT_EQ(lines[34], c.line);
  }
}

// The slash and the comma each become an underscore, while the apostrophe and the space stay.
TEST_F(LensOrderExportTest, CharactersNoFileNameMayHoldAreReplacedInTheProposedName)
{
  theDatabase.m_patients[0].lastName = L"O'Neil/Smith, Jr";
  Export("");
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0].fileName, CString(L"O'Neil_Smith_ JrJOD12252019.zip"));
  EXPECT_TRUE(BoxTexts().empty()) << "a cancelled dialog ends the export silently";
  EXPECT_TRUE(ListFolder(CString(Utf8ToWide(m_orders))).empty());
}

// The stored names are encoded, so they must be decoded before the initial is taken; otherwise the
// name would carry a piece of the code instead of 王.
TEST_F(LensOrderExportTest, TheProposedNameCarriesTheLettersOfACodedName)
{
  theDatabase.m_patients[0].lastName = EncodeNonLatinName(L"Šťastná-Müller");
  theDatabase.m_patients[0].firstName = EncodeNonLatinName(L"王芳");
  Export("");
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0].fileName, CString(L"Šťastná-Müller王OD12252019.zip"));
}

TEST_F(LensOrderExportTest, AMissingOrdersFolderIsReplacedByOneUnderTheMainFolder)
{
  // The stored folder doesn't exist, which makes the export fall back to its default.
  WriteIniString(L"Halden", L"Lumora Folder", L"C:\\Gone\\Orders", g_SystemIniPath);
  Export("");
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\Lumora Lens Orders"));
  // The dialog was cancelled, yet the folder has been made and the setting rewritten, so both
  // happen regardless of the answer.
  EXPECT_EQ(LumoraFolder(), CString(L"C:\\Halden\\Lumora Lens Orders"));
  EXPECT_EQ(m_dialogs[0].initialDir, CString(Utf8ToWide(MapPath(L"C:\\Halden\\Lumora Lens Orders"))));

  // An export elsewhere moves the setting; the next dialog opens there.
  Export(m_orders + "/first.zip");
  Export("");
  ASSERT_EQ(m_dialogs.size(), 1u);
  // The dialog receives a local path, so the default folder above is compared after MapPath, while
  // this one is local already.
  EXPECT_EQ(m_dialogs[0].initialDir, CString(Utf8ToWide(m_orders)));
}

// Both checks come before the dialog, so the path passed to Export is never used.
TEST_F(LensOrderExportTest, NoLensDotsOrNoPatientGiveOnlyTheirMessage)
{
  m_exam.m_eyeImage.m_lensDotsFound = 0;
  Export(m_orders + "/x.zip");
  EXPECT_TRUE(m_dialogs.empty());
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Can't export exam because no lens dots found."});
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));
  // Still empty: the export stopped before it touched the folder setting.
  EXPECT_TRUE(LumoraFolder().IsEmpty());

  // Without this the first message would still be in the list that the second half compares.
  m_boxes.Clear();
  m_exam.m_eyeImage.m_lensDotsFound = 1;
  theDatabase.m_patients.Clear();
  Export(m_orders + "/x.zip");
  EXPECT_TRUE(m_dialogs.empty());
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"No patient associated with the exam."});
  EXPECT_TRUE(ListFolder(CString(Utf8ToWide(m_orders))).empty());
}

TEST_F(LensOrderExportTest, AnOrderThatCannotBeWrittenIsReportedAsAFailure)
{
  // Permissions do not stop root, whose read-only folder is the kernel's.
  std::string folder = "/sys";
  if (geteuid() != 0) {
    folder = m_orders + "/locked";
    ASSERT_TRUE(CreateLocalDirectoryTree(folder));
    // Mode 0555 lets the folder be read and entered but no file be created in it.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  Export(folder + "/SmithJOD12252019.zip");
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to export order."});
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));
  EXPECT_FALSE(FileExists(CString(Utf8ToWide(folder + "/SmithJOD12252019.zip"))));
  // Only the folder made here gets its mode back; /sys was never changed.
  if (geteuid() != 0) chmod(folder.c_str(), 0755);
}

// The archive is opened and partly written before the error strikes, so the export has to remove
// what it began as well as report the failure.
TEST_F(LensOrderExportTest, AWriteThatFailsHalfwayLeavesNoPartialFile)
{
  // A picture larger than the file size this process may write.
  std::vector<unsigned char> noise(512 * 1024);
  // Noise hardly compresses, so the archive stays far above the 64 KiB limit; a plain pattern
  // could shrink below it and succeed. The fixed seed gives the same bytes on each run.
  std::mt19937 random(7);
  for (unsigned char& b : noise) b = (unsigned char)random();
  m_picture.Create((int)noise.size(), 1, noise.data());
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  small.rlim_cur = 64 * 1024;
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the export can handle.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Export(m_orders + "/big.zip");
  // The limit holds for the whole process, so it is lifted before the checks, and before the
  // signal gets its old handling back.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to export order."});
  EXPECT_FALSE(FileExists(CString(Utf8ToWide(m_orders + "/big.zip"))));
}

}  // namespace
