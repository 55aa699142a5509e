/*
 * Writes exam records from filled exams, checks chosen byte offsets, then reads the bytes back and
 * compares the fields. Older layouts are imitated by cutting the fixed part of a full record and
 * moving the points and images up behind it, so one writer serves the tests of each layout length.
 * The stored length counts from byte 253 and includes its own four bytes; a group of fields is
 * loaded when it ends inside that length and otherwise takes its default. Wavefront records hold
 * points before their image, while topography records go straight from the fixed part to their
 * images.
 */
#include "database/ExamRecord.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cstring>

namespace {

using namespace tables_test;

// Year and second differ from the exam's own 2024 and 53, so a test can tell a stored save time
// from the default.
const SYSTEMTIME kWritten = {2025, 6, 0, 30, 23, 59, 58, 0};

// Copies the bytes because the offsets are not aligned for an int; the caller must keep offset + 4
// within the record.
int32_t IntAt(const std::vector<BYTE>& r, size_t offset)
{
  int32_t v = 0;
  std::memcpy(&v, r.data() + offset, 4);
  return v;
}

void PutInt(std::vector<BYTE>& r, size_t offset, int32_t v) { std::memcpy(r.data() + offset, &v, 4); }

// The record as an older writer would have left it: the fixed part cut at the given length,
// the variable part moved up behind it.
std::vector<BYTE> Shorten(const std::vector<BYTE>& full, int fullLength, int fixedLength)
{
  // fixedLength must be at least 4, to keep the length field, and at most fullLength. A length of
  // 68 keeps bytes 0 to 320.
  std::vector<BYTE> r(full.begin(), full.begin() + 253 + fixedLength);
  // The points or images start at 253 + fullLength, which is 6528 for a full wavefront record.
  r.insert(r.end(), full.begin() + 253 + fullLength, full.end());
  // Without the new length the reader would look for the variable part at its old place.
  PutInt(r, 253, fixedLength);
  return r;
}

TEST(ExamRecordTest, WavefrontRecordHasItsOffsetsAndImageAfterTheLastPoint)
{
  CWFExam exam;
  MakeWFExam(exam, 256, 1);
  std::vector<BYTE> r;
  ASSERT_EQ(WriteWFExamRecord(exam, kWritten, r), 1);
  EXPECT_EQ(IntAt(r, 253), 6275);
  EXPECT_EQ(IntAt(r, 305), 1);
  EXPECT_EQ(IntAt(r, 309), 256);
  EXPECT_EQ(IntAt(r, 313), 2072);
  EXPECT_EQ(IntAt(r, 317), 1);
  EXPECT_EQ(r[3308], 0);
  EXPECT_EQ(IntAt(r, 6528), 0) << "first point's shot";
  EXPECT_EQ(IntAt(r, 6528 + 2072), 1) << "second point's shot";
  // 6528 + 256 * 2072 = 536960; the image's four-byte size stands there, with no gap after the
  // last point.
  const size_t image = 6528 + 256 * 2072;
  const int32_t n = IntAt(r, image);
  ASSERT_GT(n, 0);
  // Nothing may follow the image data.
  EXPECT_EQ(r.size(), image + 4 + (size_t)n);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ(r[image + 4], 0xFF) << "JPEG data start right after the count";
  EXPECT_EQ(r[image + 5], 0xD8);
  EXPECT_EQ(IntAt(r, 6230), 2025) << "the save time";
  // The seconds are the sixth int of the save time, so that group ends at 6230 + 24 = 6254.
  EXPECT_EQ(IntAt(r, 6230 + 20), 58);
  // After a write the exam in memory must carry the save time too, not just the record.
  EXPECT_EQ(exam.m_header.year2, 2025);
  // The note starts at 152, so 100 characters put its terminator at 252, the last byte before the
  // length field.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(r.data() + 152)), 100u) << "the whole note";

  CWFExam back;
  ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_points.GetCount(), 256);
  // The last sample of the last point would expose any drift in the point size.
  EXPECT_EQ(back.m_points.GetAt(255)->m_xSignal.m_samples[511], exam.m_points.GetAt(255)->m_xSignal.m_samples[511]);
  EXPECT_EQ(back.m_header.note, exam.m_header.note);
  EXPECT_EQ(back.m_header.linkedExamId, exam.m_header.linkedExamId);
  EXPECT_EQ(back.m_otherBaseCurve, exam.m_otherBaseCurve);
  EXPECT_EQ(back.m_eyeImage.m_limbusR[359], exam.m_eyeImage.m_limbusR[359]);
  // JPEG loses detail, so the expected picture is the original after the same compression, not the
  // original itself.
  EXPECT_TRUE(SamePixels(back.m_eyeImage, AfterJpeg(exam.m_eyeImage)));
}

TEST(ExamRecordTest, DisplacementPointsUseTheSmallRecordAndOtherFormsNone)
{
  // The writer accepts both forms, but form 5 gets a point size of 0 and the reader then refuses
  // the record.
  for (int form : {0, 5}) {
    CWFExam exam;
    MakeWFExam(exam, 3, form, false);
    std::vector<BYTE> r;
    ASSERT_EQ(WriteWFExamRecord(exam, kWritten, r), 1);
    EXPECT_EQ(IntAt(r, 313), form == 0 ? 40 : 0);
    EXPECT_EQ(IntAt(r, 317), 0) << "no picture, no image";
    CWFExam back;
    // A point form of neither kind has no point size: such a record is refused when read.
    ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0), form == 0 ? 1 : 0);
    ASSERT_EQ(back.m_points.GetCount(), form == 0 ? 3 : 0);
    if (form == 0) {
      EXPECT_EQ(back.m_points.GetAt(2)->m_dy, -0.5);
    }
  }
}

// Older layouts: each length takes the groups that end inside it and defaults the rest.
TEST(ExamRecordTest, OlderWavefrontLayoutsLoadWithTheirDefaults)
{
  CWFExam exam;
  MakeWFExam(exam, 4, 0);
  std::vector<BYTE> full;
  ASSERT_EQ(WriteWFExamRecord(exam, kWritten, full), 1);
  // Each flag says whether that group survives the given length. Neighbouring lengths pin the
  // borders: 116 loses the lens dots and 117 keeps them. Length 6000 ends at byte 6253, one short
  // of the save time's end at 6254, so the exam's own date is used.
  struct Case {
    int length;
    bool dots, vertex, pupil, limbus, written, lensOrder, aligned, linked, centre, radial, disk, linear;
  } cases[] = {
    {68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     {116, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {117, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},    {3055, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {6000, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},   {6151, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
    {6168, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},   {6209, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {6242, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},   {6275, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<BYTE> r = Shorten(full, 6275, c.length);
    CWFExam back;
    ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0), 1);
    const CEyeImage& e = back.m_eyeImage;
    EXPECT_EQ(back.m_scanDiameter, 6000.0);
    EXPECT_EQ(back.m_prescanAxis, 95);
    EXPECT_EQ(back.m_points.GetCount(), 4);
    EXPECT_TRUE(e.HasPixels()) << "the image follows the shorter fixed part";
    EXPECT_EQ(e.m_lensDotsFound, (int)c.dots);
    EXPECT_EQ(e.m_vertexFound, (int)c.vertex);
    EXPECT_EQ(e.m_pupilFound, (int)c.pupil);
    EXPECT_EQ(e.m_limbusFound, (int)c.limbus);
    EXPECT_EQ(back.m_header.year2, c.written ? 2025 : 2024) << "the exam's own date by default";
    EXPECT_EQ(back.m_header.second2, c.written ? 58 : 53);
    EXPECT_EQ(back.m_lensNotes, c.lensOrder ? exam.m_lensNotes : CString());
    // A missing lens order group yields 1e9 rather than 0, which would pass for a real refraction.
    EXPECT_EQ(back.m_manifestSphere, c.lensOrder ? -2.0 : 1e9);
    EXPECT_EQ(back.m_manifestCylinder, c.lensOrder ? -0.5 : 1e9);
    EXPECT_EQ(back.m_manifestAxis, c.lensOrder ? 90 : 1000000000);
    EXPECT_EQ(back.m_alignedOnIrDots, (int)c.aligned);
    EXPECT_EQ(back.m_header.linkedExamId, c.linked ? exam.m_header.linkedExamId : GUID_NULL);
    EXPECT_EQ(back.m_scanCentreX, c.centre ? 12.5 : 0.0);
    EXPECT_EQ(e.m_radialRulerSet, (int)c.radial);
    EXPECT_EQ(e.m_diskSet, (int)c.disk);
    EXPECT_EQ(e.m_linearRulerSet, (int)c.linear);
  }
}

TEST(ExamRecordTest, VersionWordOfLegacyAndUnversionedRecords)
{
  CWFExam exam;
  MakeWFExam(exam, 1, 0, false);
  std::vector<BYTE> r;
  ASSERT_EQ(WriteWFExamRecord(exam, kWritten, r), 1);
  // Byte 140 holds the version word; -1 there must read as 4.0.0.
  PutInt(r, 140, -1);
  CWFExam back;
  ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_header.GetVersionText(), CString(L"4.0.0"));
  PutInt(r, 140, 0x05010200);
  // With 2 as the last argument the reader reports 3.0.0 whatever the stored word says.
  ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 2), 1);
  EXPECT_EQ(back.m_header.GetVersionText(), CString(L"3.0.0"));
  EXPECT_EQ(back.m_header.fromDatabase, 1);
}

TEST(ExamRecordTest, WavefrontMarksNeedASizeWhileTopographyMarksNeedOnlyTheirByte)
{
  CWFExam wf;
  MakeWFExam(wf, 0, 0, false);
  // Radii of zero and a ruler whose two ends coincide give the marks no size, while their set
  // flags stay as they were.
  wf.m_eyeImage.m_radialRulerR = 0.0;
  wf.m_eyeImage.m_diskR = 0.0;
  wf.m_eyeImage.m_linearRulerX2 = wf.m_eyeImage.m_linearRulerX1;
  wf.m_eyeImage.m_linearRulerY2 = wf.m_eyeImage.m_linearRulerY1;
  std::vector<BYTE> r;
  ASSERT_EQ(WriteWFExamRecord(wf, kWritten, r), 1);
  // The writer stores the flag unchanged; it is the reader that drops a mark without size.
  EXPECT_EQ(r[6437], 1) << "stored as set";
  CWFExam back;
  ASSERT_EQ(ReadWFExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_eyeImage.m_radialRulerSet, 0);
  EXPECT_EQ(back.m_eyeImage.m_diskSet, 0);
  EXPECT_EQ(back.m_eyeImage.m_linearRulerSet, 0);

  CCTExam ct;
  MakeCTExam(ct, false);
  // The vector still holds the wavefront record, so the writer has to replace its contents, not
  // append.
  ASSERT_EQ(WriteCTExamRecord(ct, kWritten, r), 1);
  CCTExam ctBack;
  ASSERT_EQ(ReadCTExamRecord(r.data(), r.size(), ctBack, 0), 1);
  EXPECT_EQ(ctBack.m_eyeImage.m_radialRulerSet, 1);
}

TEST(ExamRecordTest, TopographyRecordRoundTripsWithTheColourImage)
{
  CCTExam exam;
  MakeCTExam(exam, true);
  std::vector<BYTE> r;
  ASSERT_EQ(WriteCTExamRecord(exam, kWritten, r), 1);
  // 253 + 86829 = 87082, where the first image's size begins.
  EXPECT_EQ(IntAt(r, 253), 86829);
  EXPECT_EQ(IntAt(r, 257), 2);
  EXPECT_EQ(r[87016], 1) << "colour disk";
  CCTExam back;
  ASSERT_EQ(ReadCTExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_eyeImage.m_ringsFound, 1);
  EXPECT_EQ(back.m_eyeImage.m_rings[19][359], exam.m_eyeImage.m_rings[19][359]);
  EXPECT_EQ(back.m_eyeImage.m_vertexX, 5.0);
  EXPECT_EQ(back.m_colorImage.m_diskInnerR, 50.0);
  EXPECT_TRUE(SamePixels(back.m_eyeImage, AfterJpeg(exam.m_eyeImage)));
  EXPECT_TRUE(SamePixels(back.m_colorImage, AfterJpeg(exam.m_colorImage)));

  // Without rings: every ring value unset and no vertex, though its group is stored.
  r = Shorten(r, 86829, 6200);
  ASSERT_EQ(ReadCTExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_eyeImage.m_ringsFound, 0);
  EXPECT_EQ(back.m_eyeImage.m_rings[0][0], EYE_UNSET);
  EXPECT_EQ(back.m_eyeImage.m_rings[25][359], EYE_UNSET);
  EXPECT_EQ(back.m_eyeImage.m_vertexFound, 0);
  EXPECT_EQ(back.m_eyeImage.m_pupilFound, 0) << "the pupil was never set";
  // The save time lies beyond this layout, so the exam's own year is used.
  EXPECT_EQ(back.m_header.year2, 2024);
  // Images are found from the stored length and count, so the colour picture loads even though its
  // marks are cut off.
  EXPECT_TRUE(back.m_colorImage.HasPixels());
  EXPECT_EQ(back.m_colorImage.m_diskSet, 0) << "its groups lie beyond the stored layout";
}

TEST(ExamRecordTest, ColourDiskOfTheShortestLayoutHasNoInnerRadius)
{
  CCTExam exam;
  MakeCTExam(exam, true);
  std::vector<BYTE> r;
  ASSERT_EQ(WriteCTExamRecord(exam, kWritten, r), 1);
  // This layout ends at 253 + 86788 = 87041, behind the colour disk's flag at 87016 but before its
  // inner radius, which then reads as 0 instead of 50.
  r = Shorten(r, 86829, 86788);
  PutInt(r, 257, 2);
  CCTExam back;
  ASSERT_EQ(ReadCTExamRecord(r.data(), r.size(), back, 0), 1);
  EXPECT_EQ(back.m_colorImage.m_diskSet, 1);
  EXPECT_EQ(back.m_colorImage.m_diskR, 900.0);
  EXPECT_EQ(back.m_colorImage.m_diskInnerR, 0.0);
}

TEST(ExamRecordTest, PeekReadsTheLinkOnlyFromLayoutsThatHoldIt)
{
  CWFExam exam;
  MakeWFExam(exam, 2, 0);
  std::vector<BYTE> r;
  ASSERT_EQ(WriteWFExamRecord(exam, kWritten, r), 1);
  // Starting values of -1 prove that the peek filled both outputs.
  double diameter = -1;
  int images = -1;
  EXPECT_EQ(PeekExamRecord(r.data(), r.size(), 1, diameter, images), exam.m_header.linkedExamId);
  EXPECT_EQ(diameter, 6000.0);
  EXPECT_EQ(images, 1);
  // 6167 is one byte less than the 6168 at which the linked exam is complete, so a partly stored
  // identity must not be returned.
  r = Shorten(r, 6275, 6167);
  EXPECT_EQ(PeekExamRecord(r.data(), r.size(), 1, diameter, images), GUID_NULL);
  images = -1;
  // 100 bytes do not even cover the 253-byte header.
  EXPECT_EQ(PeekExamRecord(r.data(), 100, 1, diameter, images), GUID_NULL);
  EXPECT_EQ(images, -1) << "a failed peek leaves the count alone";
  // Unlike the count, the diameter is reset on failure: it held 6000 from the earlier peeks.
  EXPECT_EQ(diameter, 0.0);
}

}  // namespace
