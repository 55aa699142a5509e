// The OKULIX corneal file: the header, the 360 meridian blocks and their values, the fixed
// folder, the start of the outside program in its own folder, and a file that cannot be made.
#include "export/OkulixExport.h"

#include "database/Patient.h"
#include "exam/CTExam.h"
#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "tests/common/DataRootFixture.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace exporttest;

namespace {

// Exports one made-up exam to the OKULIX file and checks the result against values worked out from
// that exam. The fixture fills a ring picture whose numbers tell which ring and meridian they came
// from. The tests then run the full export and read the file back from the mapped disk, or call
// the text and number formatters directly. Program starts go through a replaceable starter: a
// recording one puts each request in a shared list, emptied before each test, while the launch
// test leaves it out and runs a real script.
const wchar_t kFile[] = L"C:\\Halden\\OKULIX\\CORNEA.ACT";

std::vector<StartedProgram> g_started;
// Keeps the request and reports success, so an export runs to its end without a process being
// made.
BOOL RecordStart(const StartedProgram& what)
{
  g_started.push_back(what);
  return TRUE;
}

// The header of John Smith's exam of 25 December 2019, given the name fields and the eye.
std::string Header(const std::string& last, const std::string& first, const char* eye)
{
  // The runs of blanks hold the place of empty fields. With 9 characters for the last name, 5 for
  // the first and 2 for the eye, the line comes to 79, so the name arguments must already be cut
  // or padded.
  return last + " " + first + " 04.09.1961 " + eye + " 12.25.2019 " + std::string(5, ' ') + " " +
         std::string(5, ' ') + " " + std::string(5, ' ') + " " + std::string(2, ' ') + " " + std::string(5, ' ') +
         " " + std::string(5, ' ') + " KORVA";
}

// Splits at each single blank, so two blanks in a row give an empty value and a doubled separator
// shows up as a wrong count.
std::vector<std::string> Values(const std::string& line)
{
  std::vector<std::string> values;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    // For the last value blank is npos, and npos minus start is still a huge count that substr
    // cuts at the end of the line. The value has to be stored before the loop breaks, or it would
    // be lost.
    values.push_back(line.substr(start, blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return values;
}

class OkulixExportTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    // The list is a global and would otherwise still hold the starts of an earlier test.
    g_started.clear();
    m_patient = SmithJohn();
    CExamHeader& h = m_exam.m_header;
    h.type = 2;
    h.eye = 1;
    h.year = 2019;
    h.month = 12;
    h.day = 25;
    CEyeImage& image = m_exam.m_eyeImage;
    image.m_ringsFound = 1;
    image.m_ringCount = 26;
    // A value gives away its ring and direction: ring 26 at 359 degrees is 400 + 3750 + 359 = 4509
    // µm. All 26 rings in use therefore stay under the 5000 µm limit, and zeros among them can
    // come only from the entries set below.
    for (int k = 0; k < EYE_MAX_RINGS; ++k)
      for (int m = 0; m < EYE_MERIDIANS; ++m) image.m_rings[k][m] = 400.0 + 150.0 * k + m;
    image.m_rings[0][0] = 4321.5;
    image.m_rings[1][0] = 5000.0;
    image.m_rings[2][0] = EYE_UNSET;
    image.m_rings[3][0] = 0.0;
    // A toric cornea whose data reach 5 mm on every meridian.
    for (double& r : m_exam.m_dataRadius) r = 5000.0;
    m_exam.m_cornea.m_r = 5000.0;
    m_exam.m_cornea.m_c[4] = 0.16;  // about a 7.8 mm sphere
    // This term makes the surface toric. Without it the curvatures at 1 and 90 degrees would
    // hardly differ, and a mixed-up direction could go unnoticed.
    m_exam.m_cornea.m_c[5] = 0.008;
    m_exam.m_apexAxialRadius = 7800.0;
  }
  void TearDown() override
  {
    // The starter is shared by the whole process, so a recorder left in place would also catch the
    // starts of later tests.
    SetProgramStarter(nullptr);
    DataRootTest::TearDown();
  }

  std::vector<std::string> FileLines()
  {
    std::vector<std::string> lines;
    // A gtest ASSERT needs a function that returns void, so a failed split is only noted here and
    // the caller goes on with the lines it got.
    EXPECT_TRUE(SplitCrlfLines(ReadText(kFile), lines));
    return lines;
  }

  CPatient m_patient;
  CCTExam m_exam;
  korvane::test::MessageBoxRecorder m_boxes;
};

TEST_F(OkulixExportTest, TheFileHoldsTheHeaderAndFiveLinesForEachMeridian)
{
  SetProgramStarter(RecordStart);
  ExportOkulixFile(&m_patient, &m_exam);
  EXPECT_TRUE(m_boxes.Boxes().empty());
  const std::vector<std::string> lines = FileLines();
  // One header line and 360 blocks of 5 lines.
  ASSERT_EQ(lines.size(), 1801u);
  EXPECT_EQ(lines[0], Header("Smith    ", "John ", "OD"));
  EXPECT_EQ(lines[0].size(), 79u);

  // Thirty values of five characters with 29 blanks between them make the 179 characters expected
  // of each line. Lines three to five of a block hold nothing but these zeros.
  const std::string zeros = [] {
    std::string line = "0.000";
    for (int k = 1; k < 30; ++k) line += " 0.000";
    return line;
  }();
  for (int m = 1; m <= 360; ++m) {
    // Block 1 starts right after the header at index 1, and block 360 at 1 + 5 * 359 = 1796, which
    // ends at index 1800, the last line.
    const size_t first = 1 + 5 * (size_t)(m - 1);
    for (size_t i = 0; i < 5; ++i) ASSERT_EQ(lines[first + i].size(), 179u) << m << " " << i;
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(lines[first + i], zeros) << m;
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<std::string> values = Values(lines[first + i]);
      ASSERT_EQ(values.size(), 30u);
      for (int k = 26; k < 30; ++k) EXPECT_EQ(values[k], "0.000") << "no ring " << k + 1;
    }
  }

  // The meridian of 1 degree and the one of 360, which is the 0-degree direction.
  const std::vector<std::string> one = Values(lines[1]);
  // Ring 1 at 1 degree is 400 + 1 = 401 µm, and ring 26 is 400 + 3750 + 1 = 4151 µm.
  EXPECT_EQ(one[0], "0.401");
  EXPECT_EQ(one[25], "4.151");
  const std::vector<std::string> last = Values(lines[1 + 5 * 359]);
  EXPECT_EQ(last[0], "4.322");
  EXPECT_EQ(last[1], "0.000") << "5000 um is beyond the rings";
  EXPECT_EQ(last[2], "0.000") << "a ring point that was not found";
  EXPECT_EQ(last[3], "0.000");
  // Ring 5 keeps its filled-in value, 400 + 600 = 1000 µm, so the zeros before it don't spoil the
  // rest of the line.
  EXPECT_EQ(last[4], "1.000");

  // The local radius of curvature at each ring point, in its own direction.
  const std::vector<std::string> curvature1 = Values(lines[2]);
  const std::vector<std::string> curvature90 = Values(lines[2 + 5 * 89]);
  const std::vector<std::string> curvature360 = Values(lines[2 + 5 * 359]);
  for (int k = 0; k < 26; ++k) {
    // The expected text goes through the same radius and format functions as the export, so this
    // checks which ring point and angle are used, not the curvature formula itself. The index is
    // in degrees and the angle in radians.
    EXPECT_EQ(curvature1[k], FormatOkulixCurvature(m_exam.GetLocalRadius(m_exam.m_eyeImage.m_rings[k][1],
                                                                         2.0 * M_PI / 360.0)));
    EXPECT_EQ(curvature90[k], FormatOkulixCurvature(m_exam.GetLocalRadius(m_exam.m_eyeImage.m_rings[k][90],
                                                                          M_PI / 2.0)));
  }
  EXPECT_NE(curvature1[5], "0.000");
  EXPECT_NE(curvature1[5], curvature90[5]) << "a toric cornea curves differently by direction";
  EXPECT_EQ(curvature360[0], FormatOkulixCurvature(m_exam.GetLocalRadius(4321.5, 0.0)));
  // The 5000 µm limit blanks the ring radius only; the curvature at the same point is still
  // written.
  EXPECT_EQ(curvature360[1], FormatOkulixCurvature(m_exam.GetLocalRadius(5000.0, 0.0)));
  EXPECT_EQ(curvature360[2], "0.000") << "no curvature at a point that was not found";

  ASSERT_EQ(g_started.size(), 1u);
  EXPECT_EQ(g_started[0].program, MapPath(L"C:\\Halden\\OKULIX\\augt.exe"));
  EXPECT_TRUE(g_started[0].arguments.empty());
  EXPECT_EQ(g_started[0].workingFolder, MapPath(L"C:\\Halden\\OKULIX"));
}

TEST_F(OkulixExportTest, ValuesAreMillimetresInFiveCharactersUnlessTooLarge)
{
  // Three decimals are kept below 10 mm and two from there on: 10530 µm becomes 10.53, still five
  // characters, while 123.46 needs six. Ring radii turn to zero from 5000 µm, with 4999.4 as the
  // last one kept. A minus sign adds a character, and a negative radius isn't zeroed.
  struct Case {
    double um;
    const char* ring;
    const char* curvature;
  } cases[] = {{4321.5, "4.322", "4.322"},  {5000.0, "0.000", "5.000"},     {4999.4, "4.999", "4.999"},
               {7850.0, "0.000", "7.850"},  {10530.0, "0.000", "10.53"},  {9999.4, "0.000", "9.999"},
               {0.0, "0.000", "0.000"},     {EYE_UNSET, "0.000", "0.000"}, {123456.0, "0.000", "123.46"},
               {-7850.0, "-7.850", "-7.850"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatOkulixRingRadius(c.um), c.ring) << c.um;
    EXPECT_EQ(FormatOkulixCurvature(c.um), c.curvature) << c.um;
  }
}

TEST_F(OkulixExportTest, NamesAreCutOrPaddedAndTheEyeIsOdOnlyForCodesOneAndFour)
{
  // An empty name becomes None before padding. The last case shows that an umlaut takes one byte,
  // so cutting and padding by bytes keeps the columns in place.
  struct Case {
    const wchar_t* last;
    const wchar_t* first;
    int eye;
    const char* lastField;
    const char* firstField;
    const char* eyeField;
  } cases[] = {{L"Abcdefghij", L"Al", 4, "Abcdefghi", "Al   ", "OD"},
               {L"Smith", L"", 3, "Smith    ", "None ", "OS"},
               {L"", L"Johnathan", 0, "None     ", "Johna", "OS"},
               {L"M\u00fcller", L"J\u00fcrgen", 2, "M\xfcller   ", "J\xfcrge", "OS"}};
  for (const Case& c : cases) {
    m_patient.lastName = c.last;
    m_patient.firstName = c.first;
    m_exam.m_header.eye = c.eye;
    const std::string text = BuildOkulixFile(m_patient, m_exam);
    const std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(header, Header(c.lastField, c.firstField, c.eyeField)) << c.last;
    EXPECT_EQ(header.size(), 79u);
  }
}

TEST_F(OkulixExportTest, AnExamWithoutRingsGivesTheHeaderOnly)
{
  m_exam.m_eyeImage.m_ringsFound = 0;
  EXPECT_EQ(BuildOkulixFile(m_patient, m_exam), Header("Smith    ", "John ", "OD") + "\r\n");
  m_exam.m_eyeImage.m_ringsFound = 1;
  // Ring 2 still has 551 µm stored at 1 degree, so the zero shows that the ring count decides and
  // not the array's content.
  m_exam.m_eyeImage.m_ringCount = 1;
  const std::string text = BuildOkulixFile(m_patient, m_exam);
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrlfLines(text, lines));
  EXPECT_EQ(Values(lines[1])[1], "0.000") << "only ring 1 exists";
}

TEST_F(OkulixExportTest, TheProgramStartsInItsFolderEachTimeAndTheFileIsReplaced)
{
  const std::string folder = MapPath(L"C:\\Halden\\OKULIX");
  ASSERT_TRUE(CreateLocalDirectoryTree(folder));
  // A stand-in for the outside program that notes the folder it runs in.
  const std::string stub = folder + "/augt.exe";
  // The script writes to a relative path, so its output lands in this folder only if the program
  // was started there. Appending gives one line for each start, and 32 is the script's exact
  // length without the closing null.
  ASSERT_TRUE(WriteLocalFile(stub, "#!/bin/sh\npwd -P >> started.txt\n", 32));
  ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  ExportOkulixFile(&m_patient, &m_exam);
  m_patient.lastName = L"Jones";
  ExportOkulixFile(&m_patient, &m_exam);
  EXPECT_TRUE(m_boxes.Boxes().empty());
  EXPECT_EQ(FileLines().front().substr(0, 9), "Jones    ") << "the second run replaces the file";

  // pwd -P prints the path with links resolved, so the expected path must be resolved too.
  // realpath allocates the result, which is freed below.
  char* real = realpath(folder.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string expected = std::string(real) + "\n" + real + "\n";
  free(real);
  std::string started;
  // The script runs as a separate process and may finish after the export returns, so the file is
  // polled for up to 200 * 50 ms = 10 seconds.
  for (int i = 0; i < 200 && started != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    started = ReadText(CString((folder + "/started.txt").c_str()));
  }
  EXPECT_EQ(started, expected);
  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before) << "this program's current folder stays";
}

TEST_F(OkulixExportTest, AFileThatCannotBeCreatedIsReportedAndNothingStarts)
{
  SetProgramStarter(RecordStart);
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  // A file where the folder should be: neither the folder nor the file can be made.
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\OKULIX", "x", 1));
  ExportOkulixFile(&m_patient, &m_exam);
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Failed to create CORNEA.ACT."));
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));
  EXPECT_TRUE(g_started.empty());

  // A null patient or exam ends the export silently: the box count stays at the one from the
  // failure above.
  ExportOkulixFile(nullptr, &m_exam);
  ExportOkulixFile(&m_patient, nullptr);
  EXPECT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_TRUE(g_started.empty());
}

}  // namespace
