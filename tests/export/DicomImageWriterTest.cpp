// The DICOM Secondary Capture writer, checked by reading its files back with DCMTK and with the
// outside tools a peer would use.
#include "export/DicomImageWriter.h"
#include "platform/base/File.h"
#include "settings/DicomEdition.h"
#include "tests/common/DataRootFixture.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace exporttest;

namespace {

// Hands made-up pixel buffers and patient records to the writer, then judges the result by the
// file on disk, the return value and the message boxes shown. The tests pass each buffer on and
// never delete it, so a buffer whose contents or address matter later must be copied or noted
// before the call. This fixture supplies the output folder and the box recorder to the tests that
// write files; the UID conversion and the framing are checked as plain functions without it. The
// last test steers the choice of writer through globals, which outlive it.
class DicomWriterTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    // The base set-up runs first, since it prepares the data root that the folder below is made
    // in.
    DataRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  }
  // A successful write must leave this empty, and a failed one must add exactly one box.
  korvane::test::MessageBoxRecorder m_boxes;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
  // compare cuts the length to what the text holds, so a text shorter than the prefix gives false
  // and does not throw.
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(DicomWriterTest, SecondaryCaptureOfAScreenPicture)
{
  const CString path = L"C:\\Out\\shot.dcm";
  BYTE* rgb = MakeRgb(600, 400);
  // Copied before the call, because the buffer belongs to the writer afterwards and may not be
  // read again.
  std::vector<BYTE> expected(rgb, rgb + 600 * 400 * 3);
  ASSERT_EQ(WriteDicomImage(path, MainWindowRecord(), rgb, 600, 400), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());

  const std::string dump = DumpDicom(path);
  EXPECT_NE(dump.find("(0002,0010) UI =LittleEndianImplicit"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0008,0016) UI =SecondaryCaptureImageStorage"), std::string::npos);
  EXPECT_NE(dump.find("(0028,0010) US 400"), std::string::npos);
  EXPECT_NE(dump.find("(0028,0011) US 600"), std::string::npos);
  EXPECT_NE(dump.find("(0020,0013) IS [1]"), std::string::npos);
  EXPECT_NE(dump.find("(0028,0034) IS [4\\3]"), std::string::npos);
  // 600 * 400 pixels of 3 bytes make 720000. Either value representation, OB or OW, is accepted
  // for the pixel data.
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(7fe0,0010\) O[BW] .*#\s*720000,)"))) << dump;

  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(ReadDicomString(path, 0x0002, 0x0010, true), "1.2.840.10008.1.2");
  const std::string sop = ReadDicomString(path, 0x0008, 0x0018);
  // The instance UID stands both in the data set and in the file's meta header, and the two must
  // agree. The last argument, true, selects the meta header.
  EXPECT_EQ(sop, ReadDicomString(path, 0x0002, 0x0003, true));
  EXPECT_TRUE(StartsWith(sop, std::string(kDicomInstanceUidRoot) + ".")) << sop;
  EXPECT_EQ(ReadDicomPixels(path), expected);

  // The record's values, its own texts, and the UIDs a peer requires.
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x0010), "Smith^John");
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x0020), "P0001");
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x1000), "{6b29fc40-ca47-1067-b31d-00dd010662da}");
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0070), "Halden Technologies");
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x1050), "Doe. Jane");
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0090), "");
  EXPECT_EQ(ReadDicomString(path, 0x0020, 0x000E), "2.25.83933577619577329213855713373035705089");
  EXPECT_TRUE(StartsWith(ReadDicomString(path, 0x0020, 0x000D), kDicomInstanceUidRoot));
  // A plain ASCII record declares no character set at all. An absent attribute reads as
  // "<missing>", while one that is present without a value, like the referring physician above,
  // reads as an empty string.
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0005), "<missing>");

  // A peer's validator finds nothing to refuse.
  const std::string report = RunCommand("dciodvfy '" + MapPath(path) + "'");
  std::istringstream lines(report);
  // Only lines that begin with "Error" fail the test; the validator's warnings are let through.
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(StartsWith(line, "Error")) << report;

  const CString second = L"C:\\Out\\second.dcm";
  ASSERT_EQ(WriteDicomImage(second, MainWindowRecord(), MakeRgb(600, 400), 600, 400), 1);
  // Each write makes a new instance UID, even for the same record and picture, so two exports of
  // one exam don't collide at a peer.
  EXPECT_NE(ReadDicomString(second, 0x0008, 0x0018), sop);
  // The same exam gives the same series.
  EXPECT_EQ(ReadDicomString(second, 0x0020, 0x000E), ReadDicomString(path, 0x0020, 0x000E));
}

TEST_F(DicomWriterTest, AnEmptyRecordStillWritesEveryAttribute)
{
  const CString path = L"C:\\Out\\empty.dcm";
  DicomPatientRecord record;
  record.InstanceNumber = L"7";
  ASSERT_EQ(WriteDicomImage(path, record, MakeRgb(8, 4), 8, 4), 1);
  const struct {
    unsigned group, element;
  } empty[] = {{0x0008, 0x0020}, {0x0008, 0x0030}, {0x0008, 0x0050}, {0x0008, 0x0060},
               {0x0008, 0x0064}, {0x0008, 0x0070}, {0x0008, 0x1030}, {0x0008, 0x1050},
               {0x0008, 0x1090}, {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0030},
               {0x0010, 0x0040}, {0x0010, 0x1000}, {0x0018, 0x1000}, {0x0018, 0x1020},
               {0x0020, 0x0010}, {0x0020, 0x0011}, {0x0020, 0x0020}, {0x0020, 0x0060}};
  // Comparing with an empty string proves that the attribute is there without a value; one left
  // out would read as "<missing>".
  for (const auto& tag : empty)
    EXPECT_EQ(ReadDicomString(path, tag.group, tag.element), "")
        << std::hex << tag.group << "," << tag.element;
  // The record says 7, yet the file says 1: the writer does not take the instance number from the
  // record.
  EXPECT_EQ(ReadDicomString(path, 0x0020, 0x0013), "1");
  EXPECT_EQ(ReadDicomString(path, 0x0028, 0x0004), "RGB");
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0002), 3);
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0006), 0);
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0100), 8);
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0101), 8);
  // The high bit is the index of the top stored bit, so 8 stored bits give 7.
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0102), 7);
  EXPECT_EQ(ReadDicomUint16(path, 0x0028, 0x0103), 0);
  // Required UIDs are made when the record has none.
  EXPECT_TRUE(StartsWith(ReadDicomString(path, 0x0020, 0x000D), kDicomInstanceUidRoot));
  EXPECT_TRUE(StartsWith(ReadDicomString(path, 0x0020, 0x000E), kDicomInstanceUidRoot));
}

TEST_F(DicomWriterTest, AccentedNamesNameTheirCharacterSet)
{
  const CString path = L"C:\\Out\\accent.dcm";
  DicomPatientRecord record = MainWindowRecord();
  record.PatientName = L"M\u00fcller^J\u00fcrgen";
  ASSERT_EQ(WriteDicomImage(path, record, MakeRgb(4, 4), 4, 4), 1);
  EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0005), "ISO_IR 100");
  // In Latin-1 the letter ü is the single byte FC; in UTF-8 it would be the two bytes C3 BC.
  EXPECT_EQ(ReadDicomString(path, 0x0010, 0x0010), "M\xfcller^J\xfcrgen");
}

TEST_F(DicomWriterTest, AFileThatCannotBeSavedShowsTheBox)
{
  struct Case {
    const wchar_t* path;
    int columns, rows;
    bool pixels;
  } cases[] = {
      {L"C:\\Missing\\shot.dcm", 600, 400, true},
      {L"C:\\Out\\zero.dcm", 0, 400, true},
      {L"C:\\Out\\none.dcm", 6, 4, false},
  };
  // The cases are a folder that doesn't exist, a width of zero and a null buffer. Each must return
  // 0, show one box and leave no file behind.
  for (const Case& c : cases) {
    m_boxes.Clear();
    // The buffer is always a full 600 by 400, so in the zero-width case only the size passed to
    // the writer is wrong.
    BYTE* rgb = c.pixels ? MakeRgb(600, 400) : nullptr;
    EXPECT_EQ(WriteDicomImage(c.path, DicomPatientRecord(), rgb, c.columns, c.rows), 0) << c.path;
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << c.path;
    EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Sorry, the saveing of  the DICOM format is failed"));
    EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));
    EXPECT_FALSE(FileExists(c.path));
  }
}

// The 32 hex digits are read as one 128-bit number and written in decimal after "2.25.", so all
// f's give 2^128 - 1. Upper-case digits count too. A text with a wrong character, such as the
// final g or the + in place of a dash, comes back unchanged.
TEST(SeriesUid, GuidTextsBecomeOneDecimalNumber)
{
  const struct {
    const wchar_t* text;
    const wchar_t* uid;
  } cases[] = {
      {L"{00000000-0000-0000-0000-000000000000}", L"2.25.0"},
      {L"{00000000-0000-0000-0000-000000000001}", L"2.25.1"},
      {L"{ffffffff-ffff-ffff-ffff-ffffffffffff}", L"2.25.340282366920938463463374607431768211455"},
      {L"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", L"2.25.83933577619577329213855713373035705089"},
      // Anything else is already the caller's UID.
      {L"1.2.3.4", L"1.2.3.4"},
      {L"{3f2504e0-4f89-11d3-9a0c-0305e82c330g}", L"{3f2504e0-4f89-11d3-9a0c-0305e82c330g}"},
      {L"{3f2504e0+4f89-11d3-9a0c-0305e82c3301}", L"{3f2504e0+4f89-11d3-9a0c-0305e82c3301}"},
  };
  for (const auto& c : cases) EXPECT_EQ(SeriesUidFromGuidText(c.text), CString(c.uid)) << c.text;
}

TEST(FramedDicomPicture, BlackFrameAroundTheTopDownPicture)
{
  const int width = 5, height = 3, stride = 16;  // 15 bytes padded to 16
  // The filler 0xEE is 238, above the largest colour value used here, 224, so a padding byte that
  // slipped into the picture would show up.
  std::vector<BYTE> bits(stride * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bits[y * stride + 3 * x + 0] = (BYTE)(10 * y + x);       // blue
      bits[y * stride + 3 * x + 1] = (BYTE)(100 + 10 * y + x); // green
      bits[y * stride + 3 * x + 2] = (BYTE)(200 + 10 * y + x); // red
    }
  BYTE* out = BuildFramedDicomPicture(bits.data(), width, height);
  ASSERT_NE(out, nullptr);
  const int columns = width + 200;
  for (int j = 0; j < height; ++j) {
    // The source rows run bottom-up and the output top-down: output row 0 comes from source row 2.
    const int y = height - 1 - j;
    for (int k = 0; k < columns; ++k) {
      // Output rows are packed without padding, 205 * 3 = 615 bytes each, with 150 black columns
      // on the left and 50 on the right. Colours change from blue-first to red-first: output row
      // 0, column 150 holds 220, 120, 20.
      const BYTE* p = out + (j * columns + k) * 3;
      if (k < 150 || k >= 150 + width) {
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << j << " " << k;
      } else {
        const int x = k - 150;
        EXPECT_EQ(p[0], 200 + 10 * y + x);
        EXPECT_EQ(p[1], 100 + 10 * y + x);
        EXPECT_EQ(p[2], 10 * y + x);
      }
    }
  }
  // The caller owns the framed picture and releases it with delete[].
  delete[] out;
  EXPECT_EQ(BuildFramedDicomPicture(nullptr, 5, 3), nullptr);
  EXPECT_EQ(BuildFramedDicomPicture(bits.data(), 0, 3), nullptr);
}

// The DICOM edition's writer keeps the buffer for the toolkit call; the export frees it after.
const BYTE* g_seenBuffer = nullptr;
int g_toolkitCalls = 0;
int g_toolkitResult = 1;
// Stands in for the toolkit's writer: it notes the buffer's address, counts the call and returns
// whatever result the test has set.
int FakeToolkitWriter(CString, DicomPatientRecord, const BYTE* rgb, int, int)
{
  g_seenBuffer = rgb;
  ++g_toolkitCalls;
  return g_toolkitResult;
}

TEST_F(DicomWriterTest, TheEditionPicksTheWriter)
{
  g_toolkitCalls = 0;
  g_WriteDicomImageWithToolkit = FakeToolkitWriter;
  const CString path = L"C:\\Out\\edition.dcm";
  // The toolkit function is already installed here, so the zero call count shows that the edition
  // number alone keeps it out.
  g_DicomEdition = 0;
  EXPECT_EQ(WriteDicomImageOfEdition(path, DicomPatientRecord(), MakeRgb(4, 4), 4, 4), 1);
  EXPECT_EQ(g_toolkitCalls, 0);
  EXPECT_TRUE(FileExists(path));

  g_DicomEdition = 1;
  BYTE* rgb = MakeRgb(4, 4);
  EXPECT_EQ(WriteDicomImageOfEdition(L"C:\\Out\\toolkit.dcm", DicomPatientRecord(), rgb, 4, 4), 1);
  EXPECT_EQ(g_toolkitCalls, 1);
  // Only the address is compared; the buffer may already be freed and must not be read.
  EXPECT_EQ(g_seenBuffer, rgb);
  // Its failure is the edition's failure.
  g_toolkitResult = 0;
  // A toolkit that returns 0 is not followed by a second try with the built-in writer, unlike a
  // toolkit that isn't installed.
  EXPECT_EQ(WriteDicomImageOfEdition(L"C:\\Out\\toolkit.dcm", DicomPatientRecord(), MakeRgb(4, 4), 4, 4), 0);
  g_toolkitResult = 1;

  // Without the toolkit the edition still writes its files.
  g_WriteDicomImageWithToolkit = nullptr;
  // The edition is still 1 here, so the null pointer is what sends the call to the built-in
  // writer.
  EXPECT_EQ(WriteDicomImageOfEdition(L"C:\\Out\\fallback.dcm", DicomPatientRecord(), MakeRgb(4, 4), 4, 4), 1);
  EXPECT_TRUE(FileExists(L"C:\\Out\\fallback.dcm"));
  // The edition is global, so it is set back to 0 for tests that run later in the same process.
  g_DicomEdition = 0;
}

}  // namespace
