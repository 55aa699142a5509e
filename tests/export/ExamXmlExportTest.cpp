// The exam XML export: folders, files, the XML form line by line, the framed DICOM picture, the
// colour image's completion and the boxes.
#include "export/DicomImageWriter.h"
#include "export/DicomToolkitWriter.h"
#include "export/ExamXmlExport.h"

#include "database/Database.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "screens/topography/PupilByHough.h"
#include "settings/DicomEdition.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/exam/EyePictures.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace exporttest;

namespace {

// Exports made-up exams through ExportExamXml and reads back the folder it leaves: the patient and
// exam XML, the screenshot and the framed DICOM picture. The fixture fills the global database,
// settings and ini file that the export reads and puts the globals back afterwards. The builders
// below give exams whose lengths are in micrometres, while the XML has millimetres, so most
// expected numbers are the input divided by 1000. The exam header finds its patient, clinic and
// physician by GUID, which is why the same constants go into the headers and the database. Results
// are checked through folder names, single lines, tag blocks and message boxes.
constexpr GUID kGroupId{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr GUID kClinicId{0xc0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kPhysicianId{0xd0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const CString kPatientGuidText = L"{6b29fc40-ca47-1067-b31d-00dd010662da}";

// A different GUID for each number, so a file can be traced to its exam: 2 gives
// {e0000002-0000-0000-0000-000000000003}.
GUID ExamId(int n) { return GUID{0xe0000000u + (uint32_t)n, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}}; }

// Fills the parts both kinds of exam share. The codes used here appear in the XML as Auto for mode
// 1, OD for eye 1 and Pre for preop 1, and type 1 as Wavefront. No operator is set, so the export
// has to cope with an exam that names none.
void SetHeader(CExamHeader& h, int type, int n, int hour, int minute, int second)
{
  h.examId = ExamId(n);
  h.patientId = SmithJohn().id;
  h.clinicId = kClinicId;
  h.physicianId = kPhysicianId;
  h.type = type;
  h.mode = 1;
  h.eye = 1;
  h.preop = 1;
  h.year = 2019;
  h.month = 5;
  h.day = 13;
  h.hour = hour;
  h.minute = minute;
  h.second = second;
  // Read by its hex digits, 0x06200000 is exported as 6.2.0.
  h.version = 0x06200000;
}

// A wavefront over a 6 mm zone: the scan diameter is 6000 and the surface radius 3000, half of it.
// The tests on zones rely on this size.
CWFExam MakeWFExam(int n = 1)
{
  CWFExam exam;
  SetHeader(exam.m_header, 1, n, 14, 25, 30);
  exam.m_scanDiameter = 6000.0;
  exam.m_wavefront.m_r = 3000.0;
  exam.m_wavefront.m_c[3] = 0.0002;
  exam.m_wavefront.m_c[4] = -0.0011;
  exam.m_wavefront.m_c[5] = 0.0004;
  exam.m_wavefront.m_c[12] = 0.00005;
  exam.m_eyeImage.m_vertexFound = 1;
  // Vertex (300, -400) is exported with its signs turned as the image centre (-0.3, 0.4) mm, at
  // distance 0.5 and angle 127, since atan2(0.4, -0.3) is 126.87 degrees.
  exam.m_eyeImage.m_vertexX = 300.0;
  exam.m_eyeImage.m_vertexY = -400.0;
  // Found, 250 micrometres long and at 37 degrees: 0.25 mm in the XML.
  exam.m_header.angleKappa = {1, 250.0, 37, 0.0, 0.0};
  return exam;
}

CCTExam MakeCTExam(int n = 2)
{
  CCTExam exam;
  SetHeader(exam.m_header, 2, n, 14, 27, 2);
  exam.m_apexPower = 43.25;
  exam.m_apexAxialRadius = 7800.0;
  // Flag and value of the inferior-minus-superior power, which the export writes as 0.7500000000.
  exam.m_isValid = 1;
  exam.m_isValue = 0.75;
  return exam;
}

// A bottom-up 24-bit picture whose every pixel says where it is.
std::vector<BYTE> MakeBits(int width, int height)
{
  // Rows start a stride apart, which can be more than three bytes per pixel; the reader of these
  // bits has to step by the same amount.
  const int stride = CBasicImage::GetStride(width);
  std::vector<BYTE> bits((size_t)stride * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &bits[(size_t)y * stride + 3 * x];
      // Counting from 1 keeps every picture pixel different from the black frame, and 60 columns
      // and 40 rows fit in a byte.
      p[0] = (BYTE)(x + 1);  // blue
      p[1] = (BYTE)(y + 1);  // green
      p[2] = 0x80;           // red
    }
  return bits;
}

std::vector<std::string> Lines(const CString& path)
{
  std::vector<std::string> lines;
  // A file without proper CRLF line ends fails the test here, but the test goes on with whatever
  // lines were split off.
  EXPECT_TRUE(SplitCrlfLines(ReadText(path), lines)) << path;
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines from the first start tag named to its end tag, both included.
std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& tag)
{
  auto begin = std::find(lines.begin(), lines.end(), "<" + tag + ">");
  // The search for the end tag starts at the start tag, so an earlier end tag is not picked up. A
  // missing start tag or end tag gives an empty block. Both tags have to stand alone on their
  // lines.
  auto end = std::find(begin, lines.end(), "</" + tag + ">");
  if (begin == lines.end() || end == lines.end()) return {};
  return std::vector<std::string>(begin, end + 1);
}

bool WellFormed(const CString& path)
{
  // Starting from -1, a status that is never filled in counts as not well formed.
  int status = -1;
  RunCommand("xmllint --noout '" + MapPath(path) + "'", &status);
  return status == 0;
}

// Gives each test a database with one patient, group, clinic and physician, an export folder named
// in the ini file, and a small picture. The ini path, the section and the settings are globals
// that outlive a test, so they are saved before they are changed and restored in TearDown.
class ExamXmlExportTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_savedIni = g_SystemIniPath;
    m_savedSection = g_SystemIniSection;
    m_savedSettings = g_Settings;
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    g_SystemIniSection = L"Halden";
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Export"));
    // The export takes its target folder from this entry; the failure tests overwrite it with a
    // missing folder and with nothing.
    WriteIniString(g_SystemIniSection, L"Export Folder", L"C:\\Export", g_SystemIniPath);
    g_Settings.plusCylinder = 0;
    // 12000 micrometres, seen in the refraction blocks as 12.00 mm.
    g_Settings.vertexDistance = 12000;
    // Zones of 3, 5 and 6 mm: the widest just equals the diameter of the exam's surface, so all
    // three can be computed.
    g_Settings.zoneDiameter[0] = 3000;
    g_Settings.zoneDiameter[1] = 5000;
    g_Settings.zoneDiameter[2] = 6000;
    // Off gives Screenshot.png, on gives Screenshot.jpg.
    g_Settings.exportJpg = 0;
    // Off leaves the scan points out of the wavefront file.
    g_Settings.exportLads = 0;

    theDatabase.m_patients.Create(1);
    CPatient& p = theDatabase.m_patients[0];
    p = SmithJohn();
    p.groupId = kGroupId;
    p.address.city = L"Springfield";
    // Holds the characters XML reserves; the patient file must have them as &amp;, &lt; and &gt;.
    p.note = L"Tom & <Jerry>";
    theDatabase.m_groups.Create(1);
    theDatabase.m_groups[0].id = kGroupId;
    theDatabase.m_groups[0].name = L"Cataract";
    theDatabase.m_clinics.Create(1);
    theDatabase.m_clinics[0].id = kClinicId;
    theDatabase.m_clinics[0].name = L"Eye Clinic";
    theDatabase.m_physicians.Create(1);
    theDatabase.m_physicians[0].id = kPhysicianId;
    theDatabase.m_physicians[0].firstName = L"Jane";
    theDatabase.m_physicians[0].lastName = L"Doe";

    m_bits = MakeBits(kWidth, kHeight);
    // The export copies these bytes without looking at them, so they need not form a picture.
    const char png[] = "not really a PNG file";
    // One matrix row per byte in a single column; the row count is therefore the expected size of
    // the file.
    m_picture.Create((int)sizeof png, 1, (const unsigned char*)png);
  }

  void TearDown() override
  {
    theDatabase.m_patients.Clear();
    theDatabase.m_groups.Clear();
    theDatabase.m_clinics.Clear();
    theDatabase.m_physicians.Clear();
    g_SystemIniPath = m_savedIni;
    g_SystemIniSection = m_savedSection;
    g_Settings = m_savedSettings;
    DataRootTest::TearDown();
  }

  // The second exam may be null. The DICOM record comes from MainWindowRecord and not from the
  // exams, so its patient name is Smith^John in every test.
  void Export(CExam* first, CExam* second)
  {
    ExportExamXml(first, second, m_picture, MainWindowRecord(), m_bits.data(), kWidth, kHeight);
  }

  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> texts;
    for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  // The one time folder below the exam folder, or empty.
  CString TimeFolder(const CString& patientFolder, const CString& examFolder)
  {
    const CString exam = L"C:\\Export\\" + patientFolder + L"\\" + examFolder;
    const std::vector<CString> times = ListFolder(exam, L"*", true);
    // None or several give an empty string, which the callers assert against before they open any
    // file.
    if (times.size() != 1) return CString();
    // Eight digits of date and six of time. The value depends on the clock, so just its form is
    // checked.
    EXPECT_TRUE(std::regex_match(times[0].ToUtf8(), std::regex(R"(\d{8}_\d{6})"))) << times[0];
    return exam + L"\\" + times[0];
  }

  static constexpr int kWidth = 60;
  static constexpr int kHeight = 40;
  korvane::test::MessageBoxRecorder m_boxes;
  std::vector<BYTE> m_bits;
  Matrix<unsigned char> m_picture;
  CString m_savedIni, m_savedSection;
  CSettings m_savedSettings;
};

TEST_F(ExamXmlExportTest, WavefrontWithTopographyWritesTheWholeSet)
{
  CWFExam wf = MakeWFExam();
  CCTExam ct = MakeCTExam();
  Export(&wf, &ct);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Data has been exported to 'C:\\Export' successfully."});
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Information"));

  // The patient folder is last name, first name and GUID; the exam folder is eye, kind, date and
  // time of each exam, joined by " & ".
  const CString folder =
      TimeFolder(L"Smith John " + kPatientGuidText, L"OD_WF_20190513_142530 & OD_CT_20190513_142702");
  ASSERT_FALSE(folder.IsEmpty());
  std::vector<CString> files = ListFolder(folder);
  std::vector<CString> expected = {L"CTExam.xml", L"Patient.xml", L"ScreenDicom.dcm",
                                   L"Screenshot.png", L"WFExam.xml"};
  EXPECT_EQ(files, expected);

  for (const wchar_t* name : {L"Patient.xml", L"WFExam.xml", L"CTExam.xml"})
    EXPECT_TRUE(WellFormed(folder + L"\\" + name)) << name;

  // The whole file in order. Fields without a value keep their tags, so a reader finds the same
  // lines for every patient.
  const std::vector<std::string> expectedPatient = {
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
      "<Patient>",
      "<GUID>{6b29fc40-ca47-1067-b31d-00dd010662da}</GUID>",
      "<ID>P0001</ID>",
      "<FirstName>John</FirstName>",
      "<MiddleName></MiddleName>",
      "<LastName>Smith</LastName>",
      "<BirthDate>1961-04-09</BirthDate>",
      "<Sex>Male</Sex>",
      "<Address>",
      "<Line1></Line1>",
      "<Line2></Line2>",
      "<City>Springfield</City>",
      "<State></State>",
      "<ZIP></ZIP>",
      "<Country></Country>",
      "</Address>",
      "<WorkPhone></WorkPhone>",
      "<HomePhone></HomePhone>",
      "<EMail></EMail>",
      "<Note>Tom &amp; &lt;Jerry&gt;</Note>",
      "<Group>",
      "<GUID>{11111111-2222-3333-4444-555555555555}</GUID>",
      "<Name>Cataract</Name>",
      "</Group>",
      "</Patient>",
  };
  EXPECT_EQ(Lines(folder + L"\\Patient.xml"), expectedPatient);

  const std::vector<std::string> wfLines = Lines(folder + L"\\WFExam.xml");
  for (const char* line : {"<Exam>", "<GUID>{e0000001-0000-0000-0000-000000000003}</GUID>",
                           "<Type>Wavefront</Type>", "<Mode>Auto</Mode>", "<Date>2019-05-13</Date>",
                           "<Time>14:25:30</Time>", "<Eye>OD</Eye>", "<Preop>Pre</Preop>",
                           "<SoftwareVersion>6.2.0</SoftwareVersion>", "<Name>Eye Clinic</Name>",
                           "<ScanDiameter_mm>6.00</ScanDiameter_mm>", "</Exam>"})
    EXPECT_TRUE(HasLine(wfLines, line)) << line;
  const std::vector<std::string> center = {
      "<ImageCenter>", "<x_coordinate>-0.3000000000</x_coordinate>",
      "<y_coordinate>0.4000000000</y_coordinate>", "<Distance_mm>0.5000000000</Distance_mm>",
      "<Angle_deg>127</Angle_deg>", "</ImageCenter>"};
  EXPECT_EQ(Block(wfLines, "ImageCenter"), center);
  const std::vector<std::string> kappa = {"<AngleKappa>", "<Distance_mm>0.2500000000</Distance_mm>",
                                          "<Angle_deg>37</Angle_deg>", "</AngleKappa>"};
  EXPECT_EQ(Block(wfLines, "AngleKappa"), kappa);
  // The exam has no angle alpha, and its two lines stay in place without values.
  const std::vector<std::string> alpha = {"<AngleAlpha>", "<Distance_mm></Distance_mm>",
                                          "<Angle_deg></Angle_deg>", "</AngleAlpha>"};
  EXPECT_EQ(Block(wfLines, "AngleAlpha"), alpha);
  EXPECT_EQ(Block(wfLines, "Physician"),
            (std::vector<std::string>{"<Physician>", "<GUID>{d0000001-0000-0000-0000-000000000002}</GUID>",
                                      "<FirstName>Jane</FirstName>", "<LastName>Doe</LastName>",
                                      "</Physician>"}));
  // The header names no operator: empty tags, where the physician above was found in the database
  // by GUID.
  EXPECT_EQ(Block(wfLines, "Operator"),
            (std::vector<std::string>{"<Operator>", "<GUID></GUID>", "<FirstName></FirstName>",
                                      "<LastName></LastName>", "</Operator>"}));
  // Detector export is switched off in the fixture, so the block is missing altogether.
  EXPECT_TRUE(Block(wfLines, "ScanPoints").empty());

  const std::vector<std::string> ctLines = Lines(folder + L"\\CTExam.xml");
  // No vertex was found in this exam. Here the inner lines are left out and only the two tags
  // remain.
  EXPECT_EQ(Block(ctLines, "ImageCenter"), (std::vector<std::string>{"<ImageCenter>", "</ImageCenter>"}));
  EXPECT_TRUE(HasLine(ctLines, "<CentralPower_dpt>43.2500000000</CentralPower_dpt>"));
  EXPECT_TRUE(HasLine(ctLines, "<CentralRadius_mm>7.8000000000</CentralRadius_mm>"));
  EXPECT_TRUE(HasLine(ctLines, "<InferiorMinusSuperiorAxialPowerAtDEqual6Mm_dpt>0.7500000000</InferiorMinusSuperiorAxialPowerAtDEqual6Mm_dpt>"));
  EXPECT_TRUE(HasLine(ctLines, "<AverageAxialPowerAtDEqual10Mm_dpt></AverageAxialPowerAtDEqual10Mm_dpt>"));
  EXPECT_EQ(Block(ctLines, "Effective"),
            (std::vector<std::string>{"<Effective>", "<Diopters></Diopters>", "</Effective>"}));
  EXPECT_EQ(Block(ctLines, "AxialPowerAtDLessOrEqual3").size(), 22u);
  EXPECT_TRUE(HasLine(ctLines, "<SphericalAberrationAtDEqual6Mm_um>0.0000000000</SphericalAberrationAtDEqual6Mm_um>"));

  std::vector<BYTE> shot;
  ASSERT_TRUE(ReadWholeFile(folder + L"\\Screenshot.png", shot));
  // Byte for byte what was handed in, including the terminating zero counted by sizeof.
  EXPECT_EQ(shot, std::vector<BYTE>(m_picture.data, m_picture.data + m_picture.rows));
}

TEST_F(ExamXmlExportTest, ScreenDicomIsTheFramedPicture)
{
  CWFExam wf = MakeWFExam();
  Export(&wf, nullptr);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText, L"OD_WF_20190513_142530");
  ASSERT_FALSE(folder.IsEmpty());
  const CString dcm = folder + L"\\ScreenDicom.dcm";
  // The picture gains 200 black columns, 150 on the left and 50 on the right, while its height
  // stays the same.
  EXPECT_EQ(ReadDicomUint16(dcm, 0x0028, 0x0011), kWidth + 200);
  EXPECT_EQ(ReadDicomUint16(dcm, 0x0028, 0x0010), kHeight);
  EXPECT_EQ(ReadDicomString(dcm, 0x0010, 0x0010), "Smith^John");
  const std::vector<BYTE> pixels = ReadDicomPixels(dcm);
  const int columns = kWidth + 200;
  // The rows in the file are packed without padding, unlike the bits, which are addressed by
  // stride.
  ASSERT_EQ(pixels.size(), (size_t)columns * kHeight * 3);
  const int stride = CBasicImage::GetStride(kWidth);
  for (int j = 0; j < kHeight; ++j) {
    const BYTE* row = &pixels[(size_t)j * columns * 3];
    for (int k = 0; k < 150; ++k) ASSERT_TRUE(!row[3 * k] && !row[3 * k + 1] && !row[3 * k + 2]);
    for (int k = 150 + kWidth; k < columns; ++k) ASSERT_TRUE(!row[3 * k] && !row[3 * k + 1] && !row[3 * k + 2]);
    // Row 0 of the file is the top row of the picture, the last of the bottom-up bits.
    const BYTE* bits = &m_bits[(size_t)(kHeight - 1 - j) * stride];
    for (int x = 0; x < kWidth; ++x) {
      // The bits hold blue, green, red and the file holds red, green, blue, so the first and third
      // byte change places.
      ASSERT_EQ(row[3 * (150 + x)], bits[3 * x + 2]);
      ASSERT_EQ(row[3 * (150 + x) + 1], bits[3 * x + 1]);
      ASSERT_EQ(row[3 * (150 + x) + 2], bits[3 * x]);
    }
  }
}

TEST_F(ExamXmlExportTest, TwoExamsOfOneKindAreNumbered)
{
  CWFExam first = MakeWFExam(1);
  CWFExam second = MakeWFExam(2);
  // Another second gives the two exams different parts in the folder name, 142530 and 142559.
  second.m_header.second = 59;
  g_Settings.exportJpg = 1;
  Export(&first, &second);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText,
                                    L"OD_WF_20190513_142530 & OD_WF_20190513_142559");
  ASSERT_FALSE(folder.IsEmpty());
  std::vector<CString> expected = {L"Patient.xml", L"ScreenDicom.dcm", L"Screenshot.jpg",
                                   L"WFExam1.xml", L"WFExam2.xml"};
  EXPECT_EQ(ListFolder(folder), expected);
  // The numbers follow the order of the arguments: the second exam is in WFExam2.xml.
  EXPECT_TRUE(HasLine(Lines(folder + L"\\WFExam2.xml"), "<GUID>{e0000002-0000-0000-0000-000000000003}</GUID>"));
}

TEST_F(ExamXmlExportTest, NamesAreMadeSafeForFoldersOnlyAndUnknownEyesAreLeft)
{
  theDatabase.m_patients[0].lastName = L"A/B,C";
  // Eight characters after the x, each replaced by one underscore in the folder name, while the
  // XML keeps the name and escapes only what it has to.
  theDatabase.m_patients[0].firstName = L"x\\:*?\"<>|";
  CWFExam wf = MakeWFExam();
  // With eye code 0 the folder name says OS, but the Eye line in the XML stays empty.
  wf.m_header.eye = 0;
  Export(&wf, nullptr);
  const CString folder = TimeFolder(L"A_B_C x________ " + kPatientGuidText, L"OS_WF_20190513_142530");
  ASSERT_FALSE(folder.IsEmpty());
  const std::vector<std::string> patient = Lines(folder + L"\\Patient.xml");
  EXPECT_TRUE(HasLine(patient, "<LastName>A/B,C</LastName>"));
  EXPECT_TRUE(HasLine(patient, "<FirstName>x\\:*?\"&lt;&gt;|</FirstName>"));
  EXPECT_TRUE(WellFormed(folder + L"\\Patient.xml"));
  EXPECT_TRUE(HasLine(Lines(folder + L"\\WFExam.xml"), "<Eye></Eye>"));
  // Ten characters become ten underscores; the comma is among them although a file name could hold
  // it.
  EXPECT_EQ(MakeFolderNameSafe(L"\\/:*?\"<>|,ok"), CString(L"__________ok"));
}

TEST_F(ExamXmlExportTest, WithoutThePatientNothingIsWritten)
{
  CWFExam wf = MakeWFExam();
  // An ID that is not in the database. The export has to stop before it creates any folder.
  wf.m_header.patientId = ExamId(99);
  Export(&wf, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"No patient associated with the exam."});
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));
  EXPECT_TRUE(ListFolder(L"C:\\Export", L"*", true).empty());
}

TEST_F(ExamXmlExportTest, ZonesWiderThanTheSurfaceStayEmpty)
{
  g_Settings.zoneDiameter[2] = 8000;  // the surface has a 6 mm diameter
  CWFExam wf = MakeWFExam();
  Export(&wf, nullptr);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText, L"OD_WF_20190513_142530");
  ASSERT_FALSE(folder.IsEmpty());
  const std::vector<std::string> lines = Lines(folder + L"\\WFExam.xml");
  // The zone's diameter is still written, so a reader can see which zone has no result.
  EXPECT_EQ(Block(lines, "Refraction3"),
            (std::vector<std::string>{"<Refraction3>", "<ZoneDiameter_mm>8.00</ZoneDiameter_mm>",
                                      "<Sph_dpt></Sph_dpt>", "<Cyl_dpt></Cyl_dpt>", "<Axis_deg></Axis_deg>",
                                      "<VertexDistance_mm></VertexDistance_mm>", "</Refraction3>"}));
  const std::vector<std::string> set3 = Block(lines, "ZernikeSet3");
  // 45 coefficients and 5 other lines. C0 is at index 3, after the start tag, the diameter and one
  // more line, which is why the loop adds 3.
  ASSERT_EQ(set3.size(), 45u + 5u);
  EXPECT_EQ(set3[1], "<ZoneDiameter_mm>8.00</ZoneDiameter_mm>");
  for (int c = 0; c < 45; ++c)
    EXPECT_EQ(set3[3 + c], "<C" + std::to_string(c) + "_um></C" + std::to_string(c) + "_um>");

  // The zones that fit carry values; the last zone is the surface itself.
  for (const char* zone : {"HaldenRefraction", "Refraction1", "Refraction2", "Refraction4"}) {
    const std::vector<std::string> block = Block(lines, zone);
    ASSERT_FALSE(block.empty()) << zone;
    EXPECT_TRUE(std::find(block.begin(), block.end(), "<Sph_dpt></Sph_dpt>") == block.end()) << zone;
    EXPECT_TRUE(HasLine(block, "<VertexDistance_mm>12.00</VertexDistance_mm>")) << zone;
  }
  // The two tags with sphere, cylinder, axis and vertex distance between them.
  EXPECT_EQ(Block(lines, "HaldenRefraction").size(), 6u);  // no zone diameter line
  // The fourth zone has no setting of its own; it takes the 6 mm of the surface.
  EXPECT_TRUE(HasLine(Block(lines, "Refraction4"), "<ZoneDiameter_mm>6.00</ZoneDiameter_mm>"));
  const std::vector<std::string> set4 = Block(lines, "ZernikeSet4");
  ASSERT_EQ(set4.size(), 50u);
  // The zone is the surface itself, so the coefficient is the exam's own, not rescaled to a
  // smaller circle.
  EXPECT_EQ(set4[3 + 4], FormatString(L"<C4_um>%.10f</C4_um>", wf.m_wavefront.GetCoefficient(4)).ToUtf8());
}

TEST_F(ExamXmlExportTest, DetectorDataGivesEveryScanPoint)
{
  g_Settings.exportLads = 1;
  CWFExam wf = MakeWFExam();
  for (int i = 0; i < 256; ++i) {
    CScanPoint point;
    // The remainder keeps the radius between 0 and 2900, inside the surface radius of 3000.
    point.m_r = 100.0 * (i % 30);
    point.m_angle = 0.1 * i;
    // Only index 7 is rejected. The numbers in the file start at 1, so it is ScanPoint8 that must
    // say "No".
    point.m_rejected = i == 7;
    for (int k = 0; k < LAD_SAMPLES; ++k) {
      // The samples rise from the point's index in x and fall from the largest 16-bit value in y,
      // so swapped detectors, shifted points or values read as signed would show.
      point.m_xSignal.m_samples[k] = (uint16_t)(i + k);
      point.m_ySignal.m_samples[k] = (uint16_t)(65535 - k);
    }
    point.m_xSignal.m_peak = 4000 + i;
    wf.m_points.AddTail(&point);
  }
  Export(&wf, nullptr);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText, L"OD_WF_20190513_142530");
  ASSERT_FALSE(folder.IsEmpty());
  const CString path = folder + L"\\WFExam.xml";
  EXPECT_TRUE(WellFormed(path));
  const std::vector<std::string> lines = Lines(path);
  // 512 numbers, each followed by a space, the last one included.
  const std::regex curve(R"(<Curve>(\d+ ){512}</Curve>)");
  int curves = 0;
  for (const std::string& line : lines)
    if (line.rfind("<Curve>", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, curve)) << line.substr(0, 80);
      ++curves;
    }
  // Two detectors for each of 256 points.
  EXPECT_EQ(curves, 512);
  for (int n = 1; n <= 256; ++n) ASSERT_TRUE(HasLine(lines, "<ScanPoint" + std::to_string(n) + ">")) << n;
  EXPECT_FALSE(HasLine(lines, "<ScanPoint257>"));
  const std::vector<std::string> eighth = Block(lines, "ScanPoint8");
  ASSERT_GT(eighth.size(), 3u);
  EXPECT_EQ(eighth[1], "<Good>No</Good>");
  // 100.0 times 7 is 700 micrometres.
  EXPECT_EQ(eighth[2], "<Radius_mm>0.7000000000</Radius_mm>");
  EXPECT_EQ(Block(eighth, "DetectorX")[1], "<MaxValue>4007</MaxValue>");
  // Point 7 plus sample 0, 1, 2 and so on.
  EXPECT_EQ(Block(eighth, "DetectorX")[6].substr(0, 16), "<Curve>7 8 9 10 ");
  EXPECT_EQ(Block(eighth, "DetectorY")[6].substr(0, 19), "<Curve>65535 65534 ");
  EXPECT_EQ(Block(lines, "ScanPoint1")[1], "<Good>Yes</Good>");
}

TEST_F(ExamXmlExportTest, FailedFilesAreReportedAndTheClosingMessageWithheld)
{
  WriteIniString(g_SystemIniSection, L"Export Folder", L"C:\\NoSuchFolder", g_SystemIniPath);
  CWFExam wf = MakeWFExam();
  CCTExam ct = MakeCTExam();
  Export(&wf, &ct);
  // One box for each file that failed, in the order of writing: the patient, both exams, the
  // screenshot and the DICOM picture. A failure does not stop the files after it, and no message
  // of success follows.
  const std::vector<CString> expected = {
      L"Failed to create patient's file.", L"Failed to create exam's file.",
      L"Failed to create exam's file.", L"Failed to create screenshot file.",
      L"Sorry, the saveing of  the DICOM format is failed"};
  EXPECT_EQ(BoxTexts(), expected);
  // The export does not create a missing export folder.
  EXPECT_FALSE(PathFileExists(L"C:\\NoSuchFolder"));

  // Without any export folder nothing lands at the root of the file system.
  m_boxes.Clear();
  WriteIniString(g_SystemIniSection, L"Export Folder", L"", g_SystemIniPath);
  Export(&wf, nullptr);
  // One exam this time, so one box fewer than above.
  EXPECT_EQ(BoxTexts().size(), 4u);
  EXPECT_EQ(BoxTexts().back(), CString(L"Sorry, the saveing of  the DICOM format is failed"));
}

TEST_F(ExamXmlExportTest, AWriteThatFailsInAFolderThatExistsIsReported)
{
  // Patient.xml cannot replace a folder of that name; the time folder is taken for the next
  // seconds so that the export meets it whenever it runs.
  const CString exam = L"C:\\Export\\Smith John " + kPatientGuidText + L"\\OD_WF_20190513_142530";
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Prepares the folders for this second and the four after it, since the export names its folder
  // by the time at which it runs.
  for (int s = 0; s < 5; ++s) {
    SYSTEMTIME t = now;
    int second = t.wSecond + s, minute = t.wMinute, hour = t.wHour;
    // Carries by hand: 14:59:58 plus 3 is second 61, which becomes 1, then minute 60, which
    // becomes 0, then hour 15.
    if (second >= 60) { second -= 60; ++minute; }
    if (minute >= 60) { minute -= 60; ++hour; }
    const CString time = FormatString(L"%i%02i%02i_%02i%02i%02i", t.wYear, t.wMonth, t.wDay, hour, minute, second);
    ASSERT_TRUE(CreateDirectoryTree(exam + L"\\" + time + L"\\Patient.xml"));
    // A file inside keeps the folder from being empty, so it cannot simply be removed to make room
    // for Patient.xml.
    ASSERT_TRUE(WriteWholeFile(exam + L"\\" + time + L"\\Patient.xml\\keep", "x", 1));
  }
  CWFExam wf = MakeWFExam();
  Export(&wf, nullptr);
  // The other files are written without complaint, yet the one failure is enough to hold back the
  // closing message.
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to create patient's file."});
}

TEST_F(ExamXmlExportTest, TheToolkitWriterOfTheDicomEditionGetsThePicture)
{
  // Static, because a lambda turned into a plain function pointer cannot capture locals.
  static int calls = 0;
  static int seenColumns = 0;
  // Statics keep their values if the test is run again in the same process.
  calls = 0;
  g_WriteDicomImageWithToolkit = [](CString, DicomPatientRecord record, const BYTE* rgb, int columns, int) {
    ++calls;
    seenColumns = columns;
    EXPECT_NE(rgb, nullptr);
    EXPECT_EQ(record.PatientName, CString(L"Smith^John"));
    return 1;
  };
  g_DicomEdition = 1;
  CWFExam wf = MakeWFExam();
  Export(&wf, nullptr);
  // The edition and the hook are globals; left set, they would send the DICOM pictures of later
  // tests to the toolkit as well.
  g_DicomEdition = 0;
  g_WriteDicomImageWithToolkit = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenColumns, kWidth + 200);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Data has been exported to 'C:\\Export' successfully."});
}

TEST_F(ExamXmlExportTest, AToolkitFileThatFailsEndsWithoutTheClosingMessage)
{
  g_WriteDicomImageWithToolkit = WriteDicomImageWithToolkit;
  g_DicomEdition = 1;
  const CString main = g_MainFolder;
  // The toolkit stages its pixels in the main folder; without it nothing can be written.
  g_MainFolder = L"C:\\NoMainFolder";
  CWFExam wf = MakeWFExam();
  Export(&wf, nullptr);
  g_MainFolder = main;
  g_DicomEdition = 0;
  g_WriteDicomImageWithToolkit = nullptr;
  // The XML files and the screenshot do not need the main folder, so the DICOM picture is the only
  // failure.
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Sorry, the saveing of  the DICOM format is failed"});
}

// A colour picture whose pupil the ordinary detection puts 1.5 mm from the vertex.
void GiveColorImage(CCTExam& exam)
{
  exam.m_eyeImage = eyetest::MakePicture(90);
  exam.m_colorImage = eyetest::MakePicture(170);
  // A darker disc of radius 1500 around the origin serves as the pupil; with the vertex at x =
  // 1500 that gives the 1.5 mm.
  eyetest::DrawDisc(exam.m_colorImage, 0.0, 0.0, 1500.0, 35);
  CEyeImage& color = exam.m_colorImage;
  color.m_vertexFound = 1;
  color.m_vertexX = 1500.0;
  color.m_vertexY = 0.0;
  // Only the colour picture gets a limbus; the infrared one is left without, which matters for
  // where the vertex ends up.
  color.m_limbusFound = 1;
  color.m_limbusX = 100.0;
  color.m_limbusY = 50.0;
  color.m_limbusMeanR = 5500.0;
}

TEST_F(ExamXmlExportTest, ColorImagesGetTheirOwnFileWithTheHoughPupil)
{
  CCTExam ct = MakeCTExam();
  GiveColorImage(ct);
  Export(&ct, nullptr);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText, L"OD_CT_20190513_142702");
  ASSERT_FALSE(folder.IsEmpty());
  const std::vector<std::string> lines = Lines(folder + L"\\Color.xml");
  ASSERT_GE(lines.size(), 3u);
  // Not one word, as the readers of the file have always had it.
  EXPECT_EQ(lines[1], "<Color Image>");
  EXPECT_EQ(lines.back(), "</Color Image>");

  // The detections ran on a copy: the exam's picture is as it was given.
  const CEyeImage& color = ct.m_colorImage;
  // The pupil fields must still be unset, since the export may find a pupil but not write it into
  // the caller's exam.
  EXPECT_EQ(color.m_pupilFound, 0);
  EXPECT_EQ(color.m_pupilMeanR, 0.0);
  EXPECT_EQ(color.m_vertexX, 1500.0);
  CEyeImage again = eyetest::MakePicture(170);
  eyetest::DrawDisc(again, 0.0, 0.0, 1500.0, 35);
  // The expected pupil comes from running the same detection on the same drawing, so no measured
  // numbers are fixed in the test.
  ASSERT_EQ(FindPupilByHough(&again), 1);
  // Micrometres times 0.001 give millimetres; the mean radius times 0.002 gives the diameter in
  // millimetres.
  EXPECT_EQ(Block(lines, "Pupil"),
            (std::vector<std::string>{"<Pupil>", "<Center>", FormatString(L"<X_mm>%.10f</X_mm>", again.m_pupilX * 0.001).ToUtf8(),
                                      FormatString(L"<Y_mm>%.10f</Y_mm>", again.m_pupilY * 0.001).ToUtf8(), "</Center>",
                                      FormatString(L"<Diameter_mm>%.10f</Diameter_mm>", again.m_pupilMeanR * 0.002).ToUtf8(),
                                      "</Pupil>"}));
  // The infrared limbus was not found: the vertex stays where it was.
  EXPECT_EQ(Block(lines, "ImageCenter")[1], "<x_coordinate>-1.5000000000</x_coordinate>");
  // From the vertex (1500, 0) to the limbus (100, 50) is (-1400, 50): length 1400.89 micrometres,
  // angle 177.95 degrees, rounded to 178.
  EXPECT_EQ(Block(lines, "AngleAlpha"),
            (std::vector<std::string>{"<AngleAlpha>", "<Distance_mm>1.4008925726</Distance_mm>",
                                      "<Angle_deg>178</Angle_deg>", "</AngleAlpha>"}));
  // Two tags, distance and angle; their values are not checked here.
  EXPECT_EQ(Block(lines, "AngleKappa").size(), 4u);
}

TEST_F(ExamXmlExportTest, TwoColorImagesAreKeptApart)
{
  CCTExam first = MakeCTExam(1);
  GiveColorImage(first);
  // A copy, so both exams have the same date and time and the folder name repeats the same part.
  // Only the exam's GUID and the limbus tell them apart.
  CCTExam second = first;
  second.m_header.examId = ExamId(2);
  second.m_colorImage.m_limbusX = -300.0;
  Export(&first, &second);
  const CString folder = TimeFolder(L"Smith John " + kPatientGuidText,
                                    L"OD_CT_20190513_142702 & OD_CT_20190513_142702");
  ASSERT_FALSE(folder.IsEmpty());
  // The listing ignores case: Color comes before CTExam because o sorts before t.
  std::vector<CString> expected = {L"Color1.xml", L"Color2.xml", L"CTExam1.xml", L"CTExam2.xml",
                                   L"Patient.xml", L"ScreenDicom.dcm", L"Screenshot.png"};
  EXPECT_EQ(ListFolder(folder), expected);
  // The limbus centres, 100 and -300 micrometres, show that each file holds its own exam's
  // picture.
  EXPECT_TRUE(HasLine(Lines(folder + L"\\Color1.xml"), "<X_mm>0.1000000000</X_mm>"));
  EXPECT_TRUE(HasLine(Lines(folder + L"\\Color2.xml"), "<X_mm>-0.3000000000</X_mm>"));
}

TEST(PrepareColorImage, TheVertexFollowsTheLimbusOnlyWhenBothAreFound)
{
  // With both limbi found, the vertex keeps its offset from the limbus: infrared (10, 5) minus
  // (50, 20) is (-40, -15), added to the colour limbus (200, 100) gives (160, 85). Without the
  // infrared limbus the vertex stays at (0, 0).
  struct Case {
    int colorLimbus, infraredLimbus;
    double vertexX, vertexY;
  } cases[] = {{1, 1, 160.0, 85.0}, {1, 0, 0.0, 0.0}};
  for (const Case& c : cases) {
    CEyeImage infrared = eyetest::MakePicture(90);
    infrared.m_vertexFound = 1;
    infrared.m_vertexX = 10.0;
    infrared.m_vertexY = 5.0;
    infrared.m_limbusFound = c.infraredLimbus;
    infrared.m_limbusX = 50.0;
    infrared.m_limbusY = 20.0;
    CEyeImage color = eyetest::MakePicture(120);
    color.m_vertexFound = 1;
    color.m_limbusFound = c.colorLimbus;
    color.m_limbusX = 200.0;
    color.m_limbusY = 100.0;
    color.m_pupilMeanR = 1000.0;  // a pupil set by hand counts as found
    // Changes the colour picture in place and takes the infrared one as the source of the offset.
    PrepareColorImage(color, infrared);
    EXPECT_EQ(color.m_pupilFound, 1);
    EXPECT_EQ(color.m_vertexX, c.vertexX) << c.colorLimbus << c.infraredLimbus;
    EXPECT_EQ(color.m_vertexY, c.vertexY) << c.colorLimbus << c.infraredLimbus;
  }
}

}  // namespace
