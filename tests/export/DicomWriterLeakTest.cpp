// Built with AddressSanitizer: the writer releases the caller's picture on every path, so none
// of these calls may leave the buffer behind when the process ends.
#include "export/DicomImageWriter.h"
#include "platform/base/File.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

namespace {

class DicomWriterLeakTest : public korvane::test::DataRootTest {
protected:
  korvane::test::MessageBoxRecorder m_boxes;
};

TEST_F(DicomWriterLeakTest, TheBufferIsReleasedWhenTheFolderIsMissing)
{
  EXPECT_EQ(WriteDicomImage(L"C:\\Missing\\shot.dcm", DicomPatientRecord(), new BYTE[600 * 400 * 3](), 600, 400), 0);
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Sorry, the saveing of  the DICOM format is failed"));
}

TEST_F(DicomWriterLeakTest, TheBufferIsReleasedForAnUnusableSize)
{
  EXPECT_EQ(WriteDicomImage(L"C:\\shot.dcm", DicomPatientRecord(), new BYTE[12](), 0, 4), 0);
  EXPECT_EQ(WriteDicomImage(L"C:\\shot.dcm", DicomPatientRecord(), new BYTE[12](), 70000, 1), 0);
}

TEST_F(DicomWriterLeakTest, TheBufferIsReleasedAfterASave)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  EXPECT_EQ(WriteDicomImage(L"C:\\Out\\shot.dcm", DicomPatientRecord(), new BYTE[6 * 4 * 3](), 6, 4), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

}  // namespace
