// Damaged and hostile exam records. Also built into an AddressSanitizer target with the record
// reader compiled in, so a read past a record's end fails the run.
#include "database/ExamRecord.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cstring>
#include <random>

namespace {

using namespace tables_test;

// The third SYSTEMTIME field is the day of the week, so the day of the month is the 2 that follows
// it.
const SYSTEMTIME kWritten = {2025, 1, 0, 2, 3, 4, 5, 0};

// Does no bounds check: the offset plus four bytes must lie inside the record. memcpy is needed
// because the record's ints sit at odd offsets such as 253.
void PutInt(std::vector<BYTE>& r, size_t offset, int32_t v) { std::memcpy(r.data() + offset, &v, 4); }

// Copies into a buffer of exactly its size, so the sanitizer sees its end.
int ReadBoth(const std::vector<BYTE>& bytes)
{
  // An empty record still gets a real one-byte allocation, so the readers receive a valid pointer
  // with length 0.
  std::unique_ptr<BYTE[]> exact(new BYTE[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  CWFExam wf;
  CCTExam ct;
  const int a = ReadWFExamRecord(exact.get(), bytes.size(), wf, 0);
  const int b = ReadCTExamRecord(exact.get(), bytes.size(), ct, 0);
  double diameter = 0;
  int images = 0;
  // The results of both peeks are ignored; they run so that the sanitizer also watches their reads
  // of the same bytes.
  PeekExamRecord(exact.get(), bytes.size(), 1, diameter, images);
  PeekExamRecord(exact.get(), bytes.size(), 2, diameter, images);
  // The sum is 0 when both readers refuse, which is what callers compare against.
  return a + b;
}

std::vector<BYTE> GoodWavefront(int form)
{
  CWFExam exam;
  MakeWFExam(exam, 8, form);
  std::vector<BYTE> r;
  WriteWFExamRecord(exam, kWritten, r);
  return r;
}

TEST(ExamRecordHostileTest, RecordsThatClaimMoreThanTheyHoldAreRefused)
{
  const std::vector<BYTE> good = GoodWavefront(1);
  // 6528 + 8 * 2072 = 23104 is where the image size starts. The case table patches that offset, so
  // the layout is confirmed before any case relies on it.
  ASSERT_GT(good.size(), 6528u + 8 * 2072);
  CWFExam exam;
  ASSERT_EQ(ReadWFExamRecord(good.data(), good.size(), exam, 0), 1);

  using F = ExamRecordFault;
  // Each case names the first check that must fail. Fixed length 40 ends at 253 + 40 = 293, before
  // the point form at 305, hence FixedPart. A point size of 0x40000000 is large enough for its
  // form, but eight such points need 2^33 bytes, more than 32-bit arithmetic can hold, so the
  // count is what gets refused.
  struct Case {
    const char* what;
    size_t offset;  // of the int to change; 0: cut the record instead
    int32_t value;
    size_t keep;
    ExamRecordFault why;
  } cases[] = {
    {"cut inside the header", 0, 0, 200, F::LengthField},
    {"cut inside the fixed part", 0, 0, 3000, F::LengthField},
    {"cut inside the points", 0, 0, 6528 + 3 * 2072 + 10, F::PointCount},
    {"cut inside the image", 0, 0, good.size() - 1, F::ImageSize},
    {"fixed length past the end", 253, 0x7FFFFFF0, 0, F::LengthField},
    {"negative fixed length", 253, -300, 0, F::LengthField},
    {"fixed length without the point fields", 253, 40, 0, F::FixedPart},
    {"point count beyond the record", 309, 9, 0, F::PointCount},
    {"huge point count", 309, 0x7FFFFFFF, 0, F::PointCount},
    {"negative point count", 309, -1, 0, F::PointCount},
    {"point slot smaller than its form", 313, 16, 0, F::PointSize},
    {"negative point size", 313, -2072, 0, F::PointSize},
    {"huge point size", 313, 0x40000000, 0, F::PointCount},
    {"image count 4", 317, 4, 0, F::ImageCount},
    {"second image that is not there", 317, 2, 0, F::ImageSize},
    {"image size past the end", 6528 + 8 * 2072, 0x7FFFFFFF, 0, F::ImageSize},
    {"negative image size", 6528 + 8 * 2072, -5, 0, F::ImageSize},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> r = good;
    if (c.offset)
      PutInt(r, c.offset, c.value);
    else
      r.resize(c.keep);
    CWFExam back;
    // Starts at None for each case, so a fault from the previous case cannot satisfy the check.
    ExamRecordFault why = F::None;
    EXPECT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0, &why), 0) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    ReadBoth(r);  // the other readers on the same bytes, for the sanitizer
  }
}

TEST(ExamRecordHostileTest, UnknownPointFormsAndImpossibleCountsAreRefusedAtOnce)
{
  // 322 bytes: the header, the length field and the scalar fields up to the image count. A
  // point form of neither kind once gave zero-sized points, and 2^31 - 1 of them fit anywhere.
  std::vector<BYTE> tiny(322, 0);
  // The fixed length counts from byte 253, so 68 ends at 321, just behind the image count at 317.
  PutInt(tiny, 253, 68);
  PutInt(tiny, 305, 7);
  PutInt(tiny, 309, 0x7FFFFFFF);
  using F = ExamRecordFault;
  CWFExam exam;
  ExamRecordFault why = F::None;
  EXPECT_EQ(ReadWFExamRecord(tiny.data(), tiny.size(), exam, 0, &why), 0);
  EXPECT_EQ(why, F::PointForm);
  // No points may have been created: the form has to be refused before the huge count is acted on.
  EXPECT_EQ(exam.m_points.GetCount(), 0);

  // Form 0 has 40-byte points, so this record exercises the small point slot.
  const std::vector<BYTE> good = GoodWavefront(0);
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    ExamRecordFault why;
  } cases[] = {
    {"form 2", 305, 2, F::PointForm},
    {"form -1", 305, -1, F::PointForm},
    {"form 2 without points", 305, 2, F::PointForm},
    {"negative image count", 317, -1, F::ImageCount},
    {"zero-sized points of form 0", 313, 0, F::PointSize},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> r = good;
    PutInt(r, c.offset, c.value);
    // With the count also zero no point would be read, yet the form alone must still cause the
    // refusal.
    if (std::string(c.what) == "form 2 without points") PutInt(r, 309, 0);
    CWFExam back;
    why = F::None;
    EXPECT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0, &why), 0) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    EXPECT_EQ(back.m_points.GetCount(), 0) << c.what;
  }

  CCTExam ct;
  MakeCTExam(ct, false);
  std::vector<BYTE> topography;
  ASSERT_EQ(WriteCTExamRecord(ct, kWritten, topography), 1);
  // In topography records the image count directly follows the length field, at 257 instead of
  // 317.
  PutInt(topography, 257, -2);
  CCTExam back;
  why = F::None;
  EXPECT_EQ(ReadCTExamRecord(topography.data(), topography.size(), back, 0, &why), 0);
  EXPECT_EQ(why, F::ImageCount);
}

TEST(ExamRecordHostileTest, TopographyRecordsCutOrOverstatedAreRefused)
{
  CCTExam exam;
  MakeCTExam(exam, true);
  std::vector<BYTE> good;
  ASSERT_EQ(WriteCTExamRecord(exam, kWritten, good), 1);
  using F = ExamRecordFault;
  // 256 bytes leave the length field at 253 one byte short, 50000 end inside the fixed part, and
  // 87082 + 2 split the first image's four-byte size. The last cut takes one byte from the final
  // image.
  const struct {
    size_t keep;
    ExamRecordFault why;
  } cuts[] = {{256, F::LengthField}, {50000, F::LengthField}, {87082 + 2, F::ImageSize}, {good.size() - 1, F::ImageSize}};
  for (const auto& cut : cuts) {
    std::vector<BYTE> r(good.begin(), good.begin() + (long)cut.keep);
    CCTExam back;
    ExamRecordFault why = F::None;
    EXPECT_EQ(ReadCTExamRecord(r.data(), r.size(), back, 0, &why), 0) << cut.keep;
    EXPECT_EQ(why, cut.why) << cut.keep;
  }
  std::vector<BYTE> r = good;
  // 87082 is 253 + 86829, the first image's size field.
  PutInt(r, 87082, 0x7FFFFFFF);
  CCTExam back;
  ExamRecordFault why = F::None;
  EXPECT_EQ(ReadCTExamRecord(r.data(), r.size(), back, 0, &why), 0);
  EXPECT_EQ(why, F::ImageSize);
  // A sound record reads with no fault left from the refused one.
  EXPECT_EQ(ReadCTExamRecord(good.data(), good.size(), back, 0, &why), 1);
  EXPECT_EQ(why, F::None);
}

TEST(ExamRecordHostileTest, RandomBytesNeverCrashTheReader)
{
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(620);
  const std::vector<BYTE> good = GoodWavefront(0);
  for (int round = 0; round < 300; ++round) {
    std::vector<BYTE> r;
    if (round % 2 == 0) {
      // Lengths from 0 to 8999 fall on both sides of 6528, where a full wavefront fixed part ends.
      r.resize(random() % 9000);
      for (BYTE& b : r) b = (BYTE)random();
      EXPECT_EQ(ReadBoth(r), 0) << round;
      continue;
    } else {
      // A valid record with a few bytes of its lengths and counts scrambled.
      r = good;
      // Offsets 253 to 320 run from the length field through the image count.
      for (int k = 0; k < 4; ++k) r[253 + random() % 68] = (BYTE)random();
      // The + 1 lets the record also keep its full length.
      r.resize(random() % (r.size() + 1));
    }
    // The result is not checked, because a lightly scrambled record may still be valid.
    ReadBoth(r);
  }
  EXPECT_EQ(ReadBoth({}), 0);
}

}  // namespace
