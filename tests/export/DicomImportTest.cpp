// The DICOM patient import: files of both writers read back by both readers, a file of an
// outside program, and files that are no DICOM files.
#include "export/DicomImageWriter.h"
#include "export/DicomImport.h"
#include "export/DicomToolkitWriter.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace exporttest;

namespace {

// Writes DICOM files in several ways and checks what the import puts into a DicomPatientRecord,
// holding the narrow-path and the wide-path reader to the same results. The files live in C:\In,
// which the fixture creates. ReadAnsi and ReadWide give both readers one signature, so that a loop
// can run either over the same file. A reader answers 1 when it filled the record and 0 when it
// refused the file. Fields are preset before a call where the test must tell "left alone" from
// "cleared".
class DicomImportTest : public MainFolderTest {
protected:
  void SetUp() override
  {
    MainFolderTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\In"));
  }
};

int ReadAnsi(const CString& path, DicomPatientRecord* record)
{
  // The converted string is a temporary that lives until the end of the full expression, so the
  // pointer stays valid for the whole call.
  return ReadDicomPatient(WideToAnsi(path.str()).c_str(), record);
}
int ReadWide(const CString& path, DicomPatientRecord* record)
{
  return ReadDicomPatientW(path.GetString(), record);
}

TEST_F(DicomImportTest, EitherWritersFileGivesBackTheRecordThroughEitherReader)
{
  DicomPatientRecord written = MainWindowRecord();
  written.PatientSex = L"F";
  written.StudyDescription = L"OD Wavefront and Corneal Topography";
  const CString ours = L"C:\\In\\ours.dcm";
  const CString toolkit = L"C:\\In\\toolkit.dcm";
  // This writer takes the buffer over and releases it, so the picture is handed in raw; the
  // toolkit writer only borrows its picture, which is why the next one sits in a unique_ptr.
  ASSERT_EQ(WriteDicomImage(ours, written, MakeRgb(4, 4), 4, 4), 1);
  std::unique_ptr<BYTE[]> rgb(MakeRgb(4, 4));
  ASSERT_EQ(WriteDicomImageWithToolkit(toolkit, written, rgb.get(), 4, 4), 1);

  for (const CString& file : {ours, toolkit}) {
    for (auto read : {ReadAnsi, ReadWide}) {
      DicomPatientRecord record;
      record.InstitutionName = L"kept";
      ASSERT_EQ(read(file, &record), 1);
      EXPECT_EQ(record.PatientName, CString(L"Smith^John"));
      EXPECT_EQ(record.PatientID, CString(L"P0001"));
      EXPECT_EQ(record.OtherPatientIDs, written.OtherPatientIDs);
      EXPECT_EQ(record.PatientBirthDate, CString(L"19610409"));
      EXPECT_EQ(record.PatientSex, CString(L"F"));
      EXPECT_EQ(record.Manufacturer, CString(L"Halden Technologies"));
      EXPECT_EQ(record.ManufacturerModelName, CString(L"Korvane VFA"));
      EXPECT_EQ(record.StudyDescription, written.StudyDescription);
      // Fields the import does not read stay as they were.
      EXPECT_EQ(record.InstitutionName, CString(L"kept"));
      // The record started out empty, so an empty field here shows that the import stored nothing
      // in it.
      EXPECT_TRUE(record.StudyDate.IsEmpty());
      EXPECT_TRUE(record.Modality.IsEmpty());
    }
  }
}

TEST_F(DicomImportTest, AFileWithOnlyNameAndIdFillsJustThose)
{
  const std::string folder = MapPath(L"C:\\In");
  {
    // The inner block closes the stream, and so flushes the text, before dump2dcm reads it.
    std::ofstream dump(folder + "/two.dump");
    dump << "(0010,0010) PN [Roe^Jane]\n(0010,0020) LO [X-17]\n";
  }
  std::string output;
  ASSERT_EQ(korvane::test::RunProgram({"dump2dcm", folder + "/two.dump", folder + "/two.dcm"}, &output, 30), 0)
      << output;
  for (auto read : {ReadAnsi, ReadWide}) {
    DicomPatientRecord record;
    ASSERT_EQ(read(L"C:\\In\\two.dcm", &record), 1);
    EXPECT_EQ(record.PatientName, CString(L"Roe^Jane"));
    EXPECT_EQ(record.PatientID, CString(L"X-17"));
    EXPECT_TRUE(record.OtherPatientIDs.IsEmpty());
    EXPECT_TRUE(record.PatientBirthDate.IsEmpty());
    EXPECT_TRUE(record.PatientSex.IsEmpty());
    EXPECT_TRUE(record.Manufacturer.IsEmpty());
    EXPECT_TRUE(record.ManufacturerModelName.IsEmpty());
    EXPECT_TRUE(record.StudyDescription.IsEmpty());
  }
}

TEST_F(DicomImportTest, AFileThatIsNoDicomFileLeavesTheRecordUnchanged)
{
  const char text[] = "Patient list\r\nDoe^John;P001\r\n";
  // The size leaves out the terminating zero of the literal.
  ASSERT_TRUE(WriteWholeFile(L"C:\\In\\list.dcm", text, sizeof text - 1));
  ASSERT_TRUE(WriteWholeFile(L"C:\\In\\empty.dcm", "", 0));
  // Four ways to be no DICOM file: plain text, zero bytes, a missing file and a folder.
  for (const CString& file : {CString(L"C:\\In\\list.dcm"), CString(L"C:\\In\\empty.dcm"),
                              CString(L"C:\\In\\missing.dcm"), CString(L"C:\\In")}) {
    for (auto read : {ReadAnsi, ReadWide}) {
      // The record starts filled, so a reader that cleared its fields before noticing the bad file
      // would be caught.
      DicomPatientRecord record = MainWindowRecord();
      EXPECT_EQ(read(file, &record), 0) << file.ToAnsi().str();
      EXPECT_EQ(record.PatientName, CString(L"Smith^John"));
      EXPECT_EQ(record.PatientID, CString(L"P0001"));
      EXPECT_EQ(record.OtherPatientIDs, MainWindowRecord().OtherPatientIDs);
    }
  }
  // Null for both path and record must come back as a plain 0.
  EXPECT_EQ(ReadDicomPatient(nullptr, nullptr), 0);
  // The readers report failure by their result alone; none of the calls above may raise a message
  // box.
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

}  // namespace
