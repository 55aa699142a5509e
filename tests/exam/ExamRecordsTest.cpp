/*
 * Fills wavefront and topography exams with values that differ from place to place, copies them by
 * constructor and by assignment, and checks both the copies and the source afterwards.
 * MakeFullExam writes the marks and ExpectFullExam reads them back, so a change to one needs the
 * same change in the other. Further tests cover the state of a new exam, the replacement of scan
 * points, self-assignment and the raw bytes of the calibration.
 */
#include "exam/CTExam.h"
#include "exam/WFExam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A small picture whose pixels and detections tell the copies apart.
void FillEyeImage(CEyeImage& image, int seed)
{
  image.m_width = 4;
  image.m_height = 3;
  // The columns are the row stride for four pixels, not the pixel count itself.
  image.m_pixels.Create(3, CBasicImage::GetStride(4));
  // Each green value differs within the picture: pixel (3, 2) holds seed + 3 + 8 = seed + 11, the
  // value the checks look for.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.SetG(x, y, seed + x + 4 * y);
  image.m_pupilFound = 1;
  image.m_pupilMeanR = 1000.0 + seed;
}

// A wavefront exam with the full 256-point pattern and something distinctive everywhere.
std::unique_ptr<CWFExam> MakeFullExam()
{
  // An exam holds a calibration of 300360 bytes, so the tests keep exams on the heap rather than
  // on the stack.
  auto exam = std::make_unique<CWFExam>();
  double radius = 3000.0;
  exam->CreateScanPattern(radius);
  int i = 0;
  for (CScanPoint* p = exam->m_points.GetFirst(); p; p = exam->m_points.GetNext(), ++i) {
    p->m_dx = i;
    p->m_dy = -i;
    // The x mark moves forward through the samples and the y mark backward from 511, so swapped
    // signals show: point 3 has 1003 at x sample 3 and 2003 at y sample 508.
    p->m_xSignal.m_samples[i % LAD_SAMPLES] = (uint16_t)(1000 + i);
    p->m_ySignal.m_samples[511 - i % LAD_SAMPLES] = (uint16_t)(2000 + i);
    p->m_rejected = i % 7 == 0;
  }
  exam->m_signalStorage = 1;
  exam->m_header.note = L"first note";
  exam->m_header.resultText = L"\nAligned on IR dots.";
  exam->m_otherBaseCurve = L"8.4";
  exam->m_lensNotes = L"rush order";
  exam->m_wavefront.m_r = 3000.0;
  exam->m_wavefront.m_c[4] = 0.25;
  exam->m_preopToric.models[3].name = L"T4";
  FillEyeImage(exam->m_eyeImage, 10);
  FillEyeImage(exam->m_eyeImage2, 50);
  return exam;
}

// The loop runs on the list's own cursor, so it must not be nested in another walk over the same
// exam. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectFullExam(CWFExam& exam)
{
  ASSERT_EQ(exam.m_points.GetCount(), 256);
  int i = 0;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext(), ++i) {
    EXPECT_EQ(p->m_dx, i);
    EXPECT_EQ(p->m_xSignal.m_samples[i % LAD_SAMPLES], 1000 + i);
    EXPECT_EQ(p->m_ySignal.m_samples[511 - i % LAD_SAMPLES], 2000 + i);
    EXPECT_EQ(p->m_rejected, i % 7 == 0 ? 1 : 0);
  }
  EXPECT_EQ(exam.m_signalStorage, 1);
  EXPECT_EQ(exam.m_header.note, CString(L"first note"));
  EXPECT_EQ(exam.m_header.resultText, CString(L"\nAligned on IR dots."));
  EXPECT_EQ(exam.m_otherBaseCurve, CString(L"8.4"));
  EXPECT_EQ(exam.m_lensNotes, CString(L"rush order"));
  EXPECT_EQ(exam.m_wavefront.m_r, 3000.0);
  EXPECT_EQ(exam.m_wavefront.m_c[4], 0.25);
  EXPECT_EQ(exam.m_preopToric.models[3].name, CString(L"T4"));
  EXPECT_EQ(exam.m_eyeImage.GetG(3, 2), 10 + 11);
  EXPECT_EQ(exam.m_eyeImage2.GetG(3, 2), 50 + 11);
  EXPECT_EQ(exam.m_eyeImage2.m_pupilMeanR, 1050.0);
}

TEST(ExamRecords, NewWavefrontExamIsEmpty)
{
  auto exam = std::make_unique<CWFExam>();
  EXPECT_EQ(exam->m_points.GetCount(), 0);
  // -1 stands for no point, as 0 is already the index of the first one.
  EXPECT_EQ(exam->m_currentPoint, -1);
  EXPECT_EQ(exam->m_currentShot, 0);
  EXPECT_EQ(exam->m_wavefront.m_r, 0.0);
  EXPECT_EQ(exam->m_processed, 0);
  EXPECT_EQ(exam->m_header.eye, 1);
  EXPECT_EQ(exam->m_header.fromDatabase, 0);
  EXPECT_FALSE(exam->m_eyeImage.HasPixels());
  EXPECT_FALSE(exam->m_eyeImage2.HasPixels());
  EXPECT_EQ(exam->m_preopToric.simKCyl, kToricUnsetDouble);
}

// Either way of copying gives an exam that lives on its own: changing or destroying the copy
// leaves the source whole.
TEST(ExamRecords, CopiesAreIndependentOfTheirSource)
{
  auto source = MakeFullExam();
  {
    auto constructed = std::make_unique<CWFExam>(*source);
    ExpectFullExam(*constructed);
    auto assigned = std::make_unique<CWFExam>();
    *assigned = *source;
    ExpectFullExam(*assigned);
    // Each write hits a value that ExpectFullExam checks, such as the first point's sample 0,
    // expected to be 1000. Both copies are then destroyed at the end of the block, before the
    // source is read again, so shared storage would show as a changed or freed value.
    for (CWFExam* copy : {constructed.get(), assigned.get()}) {
      copy->m_points.GetFirst()->m_xSignal.m_samples[0] = 7;
      copy->m_eyeImage.SetG(3, 2, 0);
      copy->m_eyeImage2.SetG(3, 2, 0);
      copy->m_header.note = L"changed";
      copy->m_preopToric.models[3].name = L"changed";
    }
  }
  ExpectFullExam(*source);
}

TEST(ExamRecords, AssigningReplacesTheScanPointsInOrder)
{
  // The target starts with 256 points; assignment has to drop them, not append, to arrive at 17.
  auto target = MakeFullExam();
  auto small = std::make_unique<CWFExam>();
  double radius = 1000.0;
  small->CreateSmallScanPattern(radius);
  int i = 0;
  for (CScanPoint* p = small->m_points.GetFirst(); p; p = small->m_points.GetNext()) p->m_dx = i++;
  small->m_currentShot = 0;
  small->m_currentPoint = 5;

  *target = *small;
  ASSERT_EQ(target->m_points.GetCount(), 17);
  // The copied list starts with no current node, so it cannot point into the source's nodes or the
  // ones it replaced.
  EXPECT_EQ(target->m_points.cursor, nullptr);
  i = 0;
  for (CScanPoint* p = target->m_points.GetFirst(); p; p = target->m_points.GetNext())
    EXPECT_EQ(p->m_dx, i++);
  EXPECT_EQ(target->m_currentPoint, 5);
  EXPECT_EQ(target->m_scanDiameter, 2000.0);
}

TEST(ExamRecords, SelfAssignmentKeepsEverything)
{
  auto exam = MakeFullExam();
  // Source and target are one object here: an assignment that emptied its target first would lose
  // the data it is about to copy.
  CWFExam& same = *exam;
  *exam = same;
  ExpectFullExam(*exam);
}

// The calibration copy is the stored record: every one of its bytes, gaps and reserved areas
// included, goes with the exam.
TEST(ExamRecords, CalibrationIsCopiedByteForByte)
{
  auto pattern = std::make_unique<unsigned char[]>(sizeof(CCalibration));
  // 131 is odd, so any 256 neighbouring bytes all differ (7, 138, 13, ...) and a shifted or
  // skipped byte shows.
  for (size_t i = 0; i < sizeof(CCalibration); ++i) pattern[i] = (unsigned char)(i * 131 + 7);
  ASSERT_EQ(sizeof(CCalibration), 300360u);

  auto source = std::make_unique<CWFExam>();
  std::memcpy(static_cast<void*>(&source->m_calibration), pattern.get(), sizeof(CCalibration));
  auto assigned = std::make_unique<CWFExam>();
  // Gives the target other contents first, so bytes that the assignment passes over would differ
  // from the pattern.
  assigned->m_calibration.SetDefaults();
  *assigned = *source;
  auto constructed = std::make_unique<CWFExam>(*source);
  EXPECT_EQ(std::memcmp(&assigned->m_calibration, pattern.get(), sizeof(CCalibration)), 0);
  EXPECT_EQ(std::memcmp(&constructed->m_calibration, pattern.get(), sizeof(CCalibration)), 0);

  auto ct = std::make_unique<CCTExam>();
  std::memcpy(static_cast<void*>(&ct->m_calibration), pattern.get(), sizeof(CCalibration));
  auto ctCopy = std::make_unique<CCTExam>();
  *ctCopy = *ct;
  EXPECT_EQ(std::memcmp(&ctCopy->m_calibration, pattern.get(), sizeof(CCalibration)), 0);
}

TEST(ExamRecords, TopographyExamCopiesItsSurfacesAndColourImage)
{
  auto exam = std::make_unique<CCTExam>();
  EXPECT_EQ(exam->m_cornea.m_r, 0.0);
  EXPECT_EQ(exam->m_bestConicoid.m_R0, 0.0);
  EXPECT_EQ(exam->m_bestSphere.m_Q, 0.0);
  EXPECT_FALSE(exam->m_colorImage.HasPixels());

  exam->m_processed = 1;
  exam->m_cornea.m_r = 4500.0;
  exam->m_cornea.m_c[12] = 0.5;
  exam->m_bestConicoid.Set(4500.0, 7800.0, -0.2);
  FillEyeImage(exam->m_colorImage, 30);
  {
    auto copy = std::make_unique<CCTExam>(*exam);
    EXPECT_EQ(copy->m_processed, 1);
    EXPECT_EQ(copy->m_cornea.m_c[12], 0.5);
    EXPECT_EQ(copy->m_bestConicoid.m_Q, -0.2);
    // Pixel (1, 1) was filled with 30 + 1 + 4 = 35. Zeroing it in the copy must leave the source
    // at 35, even after the copy is gone.
    EXPECT_EQ(copy->m_colorImage.GetG(1, 1), 30 + 5);
    copy->m_colorImage.SetG(1, 1, 0);
  }
  EXPECT_EQ(exam->m_colorImage.GetG(1, 1), 30 + 5);
}

}  // namespace
