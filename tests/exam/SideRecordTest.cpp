/*
 * Checks the packed files written beside an exam and the date text that follows the user's
 * setting. A side file holds a record with 45 Zernike coefficients, is named by the exam's GUID
 * and lies in the Data folder under the main folder; applying it overwrites the coefficients of a
 * loaded exam. The tests write such files, both through the real save function and by hand with
 * wrong sizes or altered bytes, and check that a read either delivers the whole record or changes
 * nothing. The fixture redirects the global main folder and restores it afterwards.
 */
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"

#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include "platform/base/File.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using korvane::test::MessageBoxRecorder;

class SideRecordTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_previousFolder = g_MainFolder;
    g_MainFolder = L"C:\\Halden";
    // Side files are written into this folder, so it has to exist before any test saves one.
    ASSERT_TRUE(CreateDirectoryTree(g_MainFolder + L"\\Data"));
    m_id = GUID{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  }
  void TearDown() override
  {
    g_MainFolder = m_previousFolder;
    DataRootTest::TearDown();
  }

  // Packs any number of bytes into the exam's side file.
  void WritePacked(const std::vector<BYTE>& bytes)
  {
    // Packed data can be larger than its input when that is short or hardly compressible, hence
    // the extra room; the buffer is then cut to the size reported back.
    std::vector<BYTE> packed(bytes.size() + 8192);
    int size = 0;
    ASSERT_EQ(PackData(bytes.data(), (int)bytes.size(), packed.data(), (int)packed.size(), size), 1);
    packed.resize((size_t)size);
    ASSERT_TRUE(WriteWholeFile(GetExamSideFilePath(m_id), packed));
  }

  static CExamSideRecord Sample()
  {
    CExamSideRecord record{};
    // Negative, zero and positive values, most of them without an exact decimal form, so a detour
    // through rounded text would change bits.
    for (int i = 0; i < 45; ++i) record.zernike[i] = (i - 22) * 1.0e-5 / 3.0;
    // Negative zero compares equal to 0.0, so only a bytewise comparison notices if its sign is
    // lost.
    record.zernike[44] = -0.0;
    return record;
  }

  CString m_previousFolder;
  GUID m_id{};
};

TEST_F(SideRecordTest, RoundTripsBitForBit)
{
  CString text;
  GuidToString(m_id, text);
  EXPECT_EQ(GetExamSideFilePath(m_id), CString(L"C:\\Halden\\Data\\") + text);

  const CExamSideRecord written = Sample();
  SaveExamSideFile(written, GetExamSideFilePath(m_id));
  CExamSideRecord read;
  // Filling the target with a pattern exposes any byte that the load leaves unwritten.
  std::memset(&read, 0xAB, sizeof(read));
  ASSERT_EQ(LoadExamSideFile(read, GetExamSideFilePath(m_id)), 1);
  EXPECT_EQ(std::memcmp(&read, &written, sizeof(read)), 0);

  // Writing again replaces the file.
  CExamSideRecord other{};
  other.zernike[4] = 1.0;
  SaveExamSideFile(other, GetExamSideFilePath(m_id));
  ASSERT_EQ(LoadExamSideFile(read, GetExamSideFilePath(m_id)), 1);
  EXPECT_EQ(read.zernike[4], 1.0);
  // The first record had a nonzero value here, so 0 shows that nothing of it remained.
  EXPECT_EQ(read.zernike[3], 0.0);
}

// A failed read reports 0 and leaves the caller's record exactly as it was.
TEST_F(SideRecordTest, FailedReadsLeaveTheRecordAlone)
{
  const CExamSideRecord untouched = Sample();
  // Every call starts from a fresh copy and its own message box recorder. The box count is
  // asserted because the text of the first box is read next.
  auto expectRefused = [&](const char* what, bool checksumBox) {
    MessageBoxRecorder boxes;
    CExamSideRecord record = untouched;
    EXPECT_EQ(LoadExamSideFile(record, GetExamSideFilePath(m_id)), 0) << what;
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof(record)), 0) << what;
    ASSERT_EQ(boxes.Boxes().size(), checksumBox ? 1u : 0u) << what;
    if (checksumBox) {
      EXPECT_EQ(CString(boxes.Boxes()[0].text), CString(L"Checksum verification failed."));
    }
  };

  expectRefused("missing", false);
  // These two files unpack correctly but hold one byte less or one more than 856, so they are
  // refused for their size and without a message.
  WritePacked(std::vector<BYTE>(855, 1));
  expectRefused("855 bytes", false);
  WritePacked(std::vector<BYTE>(857, 1));
  expectRefused("857 bytes", false);
  ASSERT_TRUE(WriteWholeFile(GetExamSideFilePath(m_id), "not a record", 12));
  expectRefused("garbage", false);

  // Another record than the caller's, so that bytes inflated before the check would show.
  CExamSideRecord damaged{};
  damaged.zernike[4] = 1.0;
  SaveExamSideFile(damaged, GetExamSideFilePath(m_id));
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(GetExamSideFilePath(m_id), bytes));
  // Only the last 16 bytes change and the data before them stays intact, so the checksum is what
  // refuses the file. It is the one failure here that shows a message box.
  for (size_t i = bytes.size() - 16; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  ASSERT_TRUE(WriteWholeFile(GetExamSideFilePath(m_id), bytes));
  expectRefused("digest", true);
}

TEST_F(SideRecordTest, ApplyingReplacesCoefficientsAndKeepsTheRadius)
{
  CWFExam exam;
  // The side file is looked up by this id, so it must match the one used for saving.
  exam.m_header.examId = m_id;
  exam.m_wavefront.m_r = 2500.0;
  exam.m_wavefront.m_c[4] = 0.25;
  EXPECT_EQ(ApplyExamSideFile(exam), 0);  // no file yet
  EXPECT_EQ(exam.m_wavefront.m_c[4], 0.25);

  const CExamSideRecord record = Sample();
  SaveExamSideFile(record, GetExamSideFilePath(m_id));
  EXPECT_EQ(ApplyExamSideFile(exam), 1);
  EXPECT_EQ(exam.m_wavefront.m_r, 2500.0);
  EXPECT_EQ(std::memcmp(exam.m_wavefront.m_c, record.zernike, sizeof(record.zernike)), 0);

  // A file that does not read back keeps the fitted coefficients.
  WritePacked(std::vector<BYTE>(855, 1));
  // A new value that differs from the saved record, so an unwanted overwrite would be seen.
  exam.m_wavefront.m_c[4] = 0.5;
  EXPECT_EQ(ApplyExamSideFile(exam), 0);
  EXPECT_EQ(exam.m_wavefront.m_c[4], 0.5);
}

TEST_F(SideRecordTest, PlannerRecordFile)
{
  std::vector<BYTE> record(PVS_RECORD_SIZE);
  // The byte pattern repeats every 256 bytes but moves on by one after each 1000, so blocks that
  // are swapped or shifted do not go unnoticed.
  for (size_t i = 0; i < record.size(); ++i) record[i] = (BYTE)(i * 7 + i / 1000);
  const CString path = L"C:\\Halden\\export.pvs";
  EXPECT_EQ(SavePvsRecordFile(record.data(), path), 1);
  std::vector<BYTE> packed;
  ASSERT_TRUE(ReadWholeFile(path, packed));
  // The size is asserted before unpacking into a buffer of exactly that size.
  ASSERT_EQ(GetUnpackedSize(packed.data(), (int)packed.size()), PVS_RECORD_SIZE);
  std::vector<BYTE> back(PVS_RECORD_SIZE);
  ASSERT_EQ(UnpackData(packed.data(), (int)packed.size(), back.data(), PVS_RECORD_SIZE), 1);
  EXPECT_EQ(back, record);

  // A folder that does not exist: nothing is written, nothing is shown, the caller is told.
  MessageBoxRecorder boxes;
  EXPECT_EQ(SavePvsRecordFile(record.data(), L"C:\\Halden\\missing\\export.pvs"), 0);
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\missing\\export.pvs"));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(FormatDateTest, FollowsTheDateFormatSetting)
{
  const BYTE previous = g_Settings.dateFormat;
  struct Case {
    BYTE format;
    const wchar_t* text;
  };
  // Day 22 cannot be a month, so a swapped order shows. The unknown value 7 gives the same
  // month-first text as 0.
  for (const Case& c : {Case{0, L"01-22-2019"}, Case{1, L"22-01-2019"}, Case{2, L"2019-01-22"},
                        Case{7, L"01-22-2019"}}) {
    g_Settings.dateFormat = c.format;
    EXPECT_EQ(FormatDate(2019, 1, 22), CString(c.text)) << (int)c.format;
  }
  g_Settings.dateFormat = previous;
}

}  // namespace
