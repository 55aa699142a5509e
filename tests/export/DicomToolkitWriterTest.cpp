// The DICOM edition's writer: its files read with DCMTK's tools, the staging file, the caller's
// picture and the failure result.
#include "export/DicomImageWriter.h"
#include "export/DicomToolkitWriter.h"
#include "platform/base/File.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

using namespace exporttest;

namespace {

// Runs WriteDicomImageWithToolkit and inspects its files from outside, with DCMTK's tools and a
// DICOM validator. The writer stages the pixels in the file pixel.data in the main folder, so the
// tests ask StagingLeft after successful and failed calls alike. The picture stays the caller's:
// it is kept in a unique_ptr, compared with a copy taken beforehand and used again for further
// calls. A failed call returns 0, and the message box is checked where saving or staging fails.
class ToolkitWriterTest : public MainFolderTest {
protected:
  void SetUp() override
  {
    MainFolderTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  }
  // True when the writer's staging file still lies in the main folder.
  bool StagingLeft() const { return PathFileExists(g_MainFolder + L"\\pixel.data"); }
};

// Lists the top-level tags of a dump in file order. Lines before the data set's heading belong to
// the file's meta header and are skipped. A tag such as "(0008,0016)" is 11 characters long and
// starts its line; nested elements are indented in the dump and so are left out.
std::vector<std::string> DumpTags(const std::string& dump)
{
  std::vector<std::string> tags;
  std::istringstream lines(dump);
  bool inMeta = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("# Dicom-Data-Set") != std::string::npos) inMeta = false;
    if (!inMeta && line.size() > 11 && line[0] == '(') tags.push_back(line.substr(0, 11));
  }
  return tags;
}

TEST_F(ToolkitWriterTest, AScreenFileWithItsAttributesAndNothingLeftBehind)
{
  const CString path = L"C:\\Out\\toolkit.dcm";
  DicomPatientRecord record = MainWindowRecord();
  record.InstanceNumber = L"7";
  std::unique_ptr<BYTE[]> rgb(MakeRgb(600, 400));
  // A copy from before the call, to show both that the writer left the buffer alone and that the
  // file holds the same pixels.
  const std::vector<BYTE> before(rgb.get(), rgb.get() + 600 * 400 * 3);
  ASSERT_EQ(WriteDicomImageWithToolkit(path, record, rgb.get(), 600, 400), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());
  EXPECT_EQ(std::vector<BYTE>(rgb.get(), rgb.get() + before.size()), before);
  EXPECT_FALSE(StagingLeft());

  const std::string dump = DumpDicom(path);
  const std::vector<std::string> tags = DumpTags(dump);
  // The 33 attributes of the writer, plus the Referring Physician's Name a study requires.
  const std::vector<std::string> expected = {
      "(0008,0016)", "(0008,0018)", "(0008,0020)", "(0008,0030)", "(0008,0050)", "(0008,0060)",
      "(0008,0064)", "(0008,0070)", "(0008,0090)", "(0008,1030)", "(0008,1050)", "(0008,1090)",
      "(0010,0010)", "(0010,0020)", "(0010,0030)", "(0010,0040)", "(0010,1000)", "(0020,000d)",
      "(0020,000e)", "(0020,0010)", "(0020,0011)", "(0020,0013)", "(0020,0020)", "(0020,0060)",
      "(0028,0002)", "(0028,0004)", "(0028,0006)", "(0028,0010)", "(0028,0011)", "(0028,0100)",
      "(0028,0101)", "(0028,0102)", "(0028,0103)", "(7fe0,0010)"};
  EXPECT_EQ(tags, expected) << dump;
  // The list above rules these out at the top level; the search through the whole dump covers
  // nested places as well.
  for (const char* absent : {"(0018,1000)", "(0018,1020)", "(0028,0034)"})
    EXPECT_EQ(dump.find(absent), std::string::npos) << absent;
  EXPECT_NE(dump.find("(0020,0013) IS [7]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0028,0010) US 400"), std::string::npos);
  EXPECT_NE(dump.find("(0028,0011) US 600"), std::string::npos);
  // 600 x 400 pixels of 3 bytes are 720000 bytes, stored as OB.
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(7fe0,0010\) OB .*#\s*720000,)"))) << dump;
  EXPECT_EQ(ReadDicomPixels(path), before);

  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x0010), "Smith^John");
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x1000), "{6b29fc40-ca47-1067-b31d-00dd010662da}");
  // The root 2.25 marks a UID that is a UUID written as one decimal number. The expected text is
  // constant, so this UID comes from the record, unlike the SOP and study UIDs, which are new at
  // each call.
  EXPECT_EQ(ReadDicomString(path, 0x0020, 0x000E), "2.25.83933577619577329213855713373035705089");
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0090), "");
  const std::string sop = ReadDicomString(path, 0x0008, 0x0018);
  const std::string study = ReadDicomString(path, 0x0020, 0x000D);
  // The instance UID in the meta header has to agree with the one in the data set.
  EXPECT_EQ(ReadDicomString(path, 0x0002, 0x0003, true), sop);

  // The quotes keep the path one argument for the shell.
  const std::string report = RunCommand("dciodvfy '" + MapPath(path) + "'");
  std::istringstream lines(report);
  // Only lines that begin with "Error" count; the validator's warnings are let through.
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(line.rfind("Error", 0), 0u) << report;

  // A second call: new UIDs, and an empty Instance Number for the usual empty field.
  const CString second = L"C:\\Out\\second.dcm";
  ASSERT_EQ(WriteDicomImageWithToolkit(second, MainWindowRecord(), rgb.get(), 600, 400), 1);
  EXPECT_NE(ReadDicomString(second, 0x0008, 0x0018), sop);
  EXPECT_NE(ReadDicomString(second, 0x0020, 0x000D), study);
  // Empty but present: the dump line below shows the attribute with no value.
  EXPECT_EQ(ReadDicomString(second, 0x0020, 0x0013), "");
  EXPECT_NE(DumpDicom(second).find("(0020,0013) IS (no value available)"), std::string::npos);
  EXPECT_FALSE(StagingLeft());
}

TEST_F(ToolkitWriterTest, AFileThatCannotBeSavedGivesZeroTheBoxAndNoStagingFile)
{
  std::unique_ptr<BYTE[]> rgb(MakeRgb(8, 4));
  const std::vector<BYTE> before(rgb.get(), rgb.get() + 8 * 4 * 3);
  EXPECT_EQ(WriteDicomImageWithToolkit(L"C:\\Missing\\shot.dcm", MainWindowRecord(), rgb.get(), 8, 4), 0);
  // One failure, one box: the writer must not report the same failure twice.
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Sorry, the saveing of  the DICOM format is failed"));
  EXPECT_FALSE(StagingLeft());
  EXPECT_EQ(std::vector<BYTE>(rgb.get(), rgb.get() + before.size()), before);

  // A staging file that cannot be written fails the call before anything is saved.
  m_boxes.Clear();
  // With the main folder pointing to a place that does not exist, the staging step is the one that
  // fails.
  g_MainFolder = L"C:\\NoMainFolder";
  EXPECT_EQ(WriteDicomImageWithToolkit(L"C:\\Out\\shot.dcm", MainWindowRecord(), rgb.get(), 8, 4), 0);
  EXPECT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_FALSE(PathFileExists(L"C:\\Out\\shot.dcm"));
  // The writer does not create the main folder to make the staging work.
  EXPECT_FALSE(PathFileExists(L"C:\\NoMainFolder"));

  // No picture, or a size the file cannot carry.
  g_MainFolder = L"C:\\Halden";
  EXPECT_EQ(WriteDicomImageWithToolkit(L"C:\\Out\\shot.dcm", MainWindowRecord(), nullptr, 8, 4), 0);
  EXPECT_EQ(WriteDicomImageWithToolkit(L"C:\\Out\\shot.dcm", MainWindowRecord(), rgb.get(), 0, 4), 0);
  EXPECT_FALSE(StagingLeft());
}

TEST_F(ToolkitWriterTest, AnEmptyRecordAndANameBeyondTheCodePage)
{
  // The path is not squeezed into the code page.
  const CString path = L"C:\\Out\\\u5f20\u4f1f.dcm";
  std::unique_ptr<BYTE[]> rgb(MakeRgb(4, 2));
  ASSERT_EQ(WriteDicomImageWithToolkit(path, DicomPatientRecord(), rgb.get(), 4, 2), 1);
  EXPECT_TRUE(FileExists(path));
  const std::vector<std::string> tags = DumpTags(DumpDicom(path));
  // The same number of attributes as for a full record: fields without a value are written empty
  // and not left out.
  EXPECT_EQ(tags.size(), 34u);
  for (auto [group, element] : {std::pair{0x0010u, 0x0010u}, {0x0008u, 0x0060u}, {0x0020u, 0x0013u}})
    EXPECT_EQ(ReadDicomString(path, group, element), "");
  // An empty record brings no series UID, so the series gets a generated one under DCMTK's root,
  // as the study does.
  EXPECT_EQ(ReadDicomString(path, 0x0020, 0x000D).rfind("1.2.276.0.7230010.3.", 0), 0u);
  EXPECT_EQ(ReadDicomString(path, 0x0020, 0x000E).rfind("1.2.276.0.7230010.3.", 0), 0u);
}

}  // namespace
