/*
 * Runs synthetic exams through Process and ProcessAnnulus and checks the wavefront, the refraction
 * and the results text that come out. The detector readings are built from a known surface, so the
 * expected values follow from that surface. Tests of the fit mark their exam as coming from the
 * database, which keeps the eye-image detectors out of it; the last two tests use new exams to
 * reach the text and the detectors. The global save hook is swapped for a counting one around each
 * test.
 */
#include "exam/Refraction.h"
#include "exam/WFExam.h"

#include "EyePictures.h"
#include "WFSynthetic.h"

#include "exam/ExamHooks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using wftest::KnownEye;
using wftest::MakeExam;

// Keeps only the spherical equivalent; sphere, cylinder and axis are computed by the same call and
// dropped.
double SphericalEquivalent(const CZernikeSurface& s)
{
  double se, sphere, cyl;
  int axis;
  ZernikeToRefraction(0, s, 1, se, sphere, cyl, axis);
  return se;
}

// Shared by all tests of the fixture, so SetUp must zero it before the hook is installed.
int s_saves = 0;
int CountSave(CWFExam&)
{
  ++s_saves;
  return 1;
}

// The hook is a global: TearDown puts the previous one back, so later tests in the same program do
// not call CountSave.
class WFProcessTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    s_saves = 0;
    m_previousHook = g_SaveWFExamHook;
    g_SaveWFExamHook = CountSave;
  }
  void TearDown() override { g_SaveWFExamHook = m_previousHook; }

  // A stored exam: processing takes its detections as they are.
  void MakeStoredExam(CWFExam& exam, const CZernikeSurface& eye)
  {
    MakeExam(exam, eye);
    exam.m_header.fromDatabase = 1;
  }

  SaveWFExamHook m_previousHook = nullptr;
};

TEST_F(WFProcessTest, SynthesisedSignalsReachTheirCentroids)
{
  CLADSignal signal;
  // Whole, half and odd fractions of a sample are tried. The one signal can be reused because
  // painting overwrites every sample.
  for (double target : {211.0, 255.5, 256.0, 263.37, 301.9})
    EXPECT_NEAR(wftest::SynthesiseReading(signal, target), target, 1e-4) << target;
  EXPECT_EQ(signal.m_invalid, 0);
}

TEST_F(WFProcessTest, KnownEyeEndToEnd)
{
  CWFExam exam;
  MakeStoredExam(exam, KnownEye());
  ASSERT_EQ(exam.m_points.GetCount(), 256);

  ASSERT_EQ(exam.Process(), 1);
  EXPECT_EQ(exam.m_wavefrontFitted, 1);
  EXPECT_EQ(exam.m_acceptedCount, 256);
  EXPECT_DOUBLE_EQ(exam.m_wavefront.m_r, 3000.0);
  // With a4 = 5 * 9 / (4 sqrt 3) = 6.495 µm over a 3 mm radius, 4 sqrt 3 * a4 / 9 gives 5 D, with
  // a negative sign.
  EXPECT_NEAR(SphericalEquivalent(exam.m_wavefront), -5.0, 0.01);
  EXPECT_NEAR(exam.m_wavefront.GetCoefficient(7), 0.2, 0.01);
  for (int j : {3, 5, 6, 8, 9, 12})
    EXPECT_NEAR(exam.m_wavefront.GetCoefficient(j), 0.0, 0.01) << j;
  EXPECT_EQ(exam.m_comaGrade, 0);  // 0.2 µm is below the 3 mm threshold

  // Centred: flat and level at the pupil centre.
  double value = 1.0, sx = 1.0, sy = 1.0;
  ASSERT_EQ(exam.m_wavefront.Evaluate(0.0, 0.0, &value, &sx, &sy, nullptr, nullptr, nullptr), 1);
  EXPECT_NEAR(value, 0.0, 1e-12);
  EXPECT_NEAR(sx, 0.0, 1e-12);
  EXPECT_NEAR(sy, 0.0, 1e-12);

  // Processing again without a change gives the same wavefront.
  const CZernikeSurface first = exam.m_wavefront;
  ASSERT_EQ(exam.Process(), 1);
  // Compared bit for bit, so a second run must not build on the first one's displacements or
  // coefficients.
  EXPECT_EQ(std::memcmp(first.m_c, exam.m_wavefront.m_c, sizeof(first.m_c)), 0);
  // Neither of the two runs on this stored exam may call the save hook.
  EXPECT_EQ(s_saves, 0);
}

TEST_F(WFProcessTest, CalibrationOffsetsAreSubtracted)
{
  CWFExam exam;
  MakeStoredExam(exam, KnownEye());
  ASSERT_EQ(exam.Process(), 1);
  const double raw = SphericalEquivalent(exam.m_wavefront);

  exam.m_calibration.zernikeC4 = 0.5;
  ASSERT_EQ(exam.Process(), 1);
  // The offset is in dioptres and comes straight off the result: about -5.0 becomes about -5.5.
  EXPECT_NEAR(SphericalEquivalent(exam.m_wavefront), raw - 0.5, 1e-9);

  // The calibration surface alone has the offsets as its refraction.
  exam.m_calibration.zernikeC3 = 0.3;
  exam.m_calibration.zernikeC5 = -0.4;
  CZernikeSurface calibration;
  exam.GetCalibrationSurface(calibration);
  double se, sphere, cyl;
  int axis;
  ZernikeToRefraction(0, calibration, 1, se, sphere, cyl, axis);
  EXPECT_DOUBLE_EQ(calibration.m_r, 3000.0);
  // zernikeC4 is still 0.5 from above and alone sets the equivalent; C3 and C5 combine to a
  // cylinder of hypot(0.3, 0.4) = 0.5.
  EXPECT_NEAR(se, 0.5, 1e-12);
  EXPECT_NEAR(cyl, std::hypot(0.3, 0.4), 1e-12);
}

TEST_F(WFProcessTest, TooFewPointsLeaveTheWavefrontAlone)
{
  CWFExam exam;
  MakeStoredExam(exam, KnownEye());
  // A radius of 2500 differs from the exam's 3000, so any overwriting by the failed fit would
  // show.
  exam.m_wavefront = wftest::MakeSurface(2500.0, {{4, 1.0}});
  const CZernikeSurface before = exam.m_wavefront;
  // The counter leaves the first four points accepted and rejects the rest; Process keeps
  // rejections that are already set.
  int kept = 0;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext())
    p->m_rejected = ++kept > 4;

  EXPECT_EQ(exam.Process(), 0);
  EXPECT_EQ(exam.m_acceptedCount, 4);
  EXPECT_EQ(exam.m_wavefrontFitted, 0);
  EXPECT_EQ(exam.m_wavefront.m_r, before.m_r);
  EXPECT_EQ(std::memcmp(before.m_c, exam.m_wavefront.m_c, sizeof(before.m_c)), 0);

  // Five points fit the second order (five terms without piston).
  kept = 0;
  // Every flag is written again, which readmits the fifth point.
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext())
    p->m_rejected = ++kept > 5;
  EXPECT_EQ(exam.Process(), 1);
}

TEST_F(WFProcessTest, AnnulusUsesOnlyItsPoints)
{
  CWFExam exam;
  MakeStoredExam(exam, KnownEye());
  // Points outside the annulus carry nonsense; the annulus fit must not see them.
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext())
    if (p->m_r < WF_ANNULUS_MIN_RADIUS || p->m_r > WF_ANNULUS_MAX_RADIUS)
      wftest::SynthesiseReading(p->m_xSignal, 150.0);
  ASSERT_EQ(exam.ProcessAnnulus(), 1);
  // 60 of the 256 points lie in the annulus. The others now claim an x shift of (150 - 256) * 25 =
  // -2650 µm, which would spoil the fit if used.
  EXPECT_EQ(exam.m_acceptedCount, 60);
  EXPECT_DOUBLE_EQ(exam.m_wavefront.m_r, 3000.0);
  EXPECT_NEAR(SphericalEquivalent(exam.m_wavefront), -5.0, 0.01);

  CWFExam small;
  small.m_calibration.SetDefaults();
  // A 600 µm pattern ends short of the annulus, so there is nothing to fit.
  double radius = 600.0;
  small.CreateScanPattern(radius);
  small.m_header.fromDatabase = 1;
  EXPECT_EQ(small.ProcessAnnulus(), 0);
  EXPECT_EQ(small.m_wavefrontFitted, 0);
}

// Results text of a new exam: the pupil notes at their thresholds, then the angle lines.
TEST_F(WFProcessTest, ResultsTextNotes)
{
  struct Case {
    double pupilMeanR;
    int alignedOnIrDots;
    const wchar_t* text;
  };
  // The text gives diameters and the limits are strict: radius 3100 is 6.2 mm and gets the note,
  // 3000 is exactly 6.00 mm and does not. Likewise 1250 (2.50 mm) passes and 1200 (2.40 mm) is
  // noted.
  const Case cases[] = {
      {3100.0, 0, L"\nPupil size is larger than 6.00 mm."},
      {3000.0, 0, L""},
      {1250.0, 1, L"\nAligned on IR dots."},
      {1200.0, 1, L"\nPupil size is smaller than 2.50 mm.\nAligned on IR dots."},
  };
  for (const Case& c : cases) {
    CWFExam exam;
    MakeExam(exam, KnownEye());
    // Everything is found already, so no detector runs on the empty picture.
    CEyeImage& image = exam.m_eyeImage;
    image.m_pupilFound = image.m_vertexFound = image.m_limbusFound = image.m_lensDotsFound = 1;
    image.m_pupilMeanR = c.pupilMeanR;
    image.m_pupilX = 300.0;
    image.m_pupilY = -400.0;
    image.m_limbusX = 0.0;
    image.m_limbusY = 1000.0;
    exam.m_alignedOnIrDots = c.alignedOnIrDots;
    // Old text must be replaced, not added to.
    exam.m_header.resultText = L"old";
    ASSERT_EQ(exam.Process(), 1);
    // Kappa comes from the pupil at (300, -400): length 500 µm, direction -53.13 degrees, shown as
    // 307. Alpha comes from the limbus at (0, 1000): 1 mm at 90 degrees.
    EXPECT_EQ(CString(exam.m_header.resultText),
              CString(c.text) + L"\nAngle Kappa Distance:   0.500 mm @ 307\u00B0" +
                  L"\nAngle Alpha Distance:    1.000 mm @ 90\u00B0")
        << c.pupilMeanR;
    EXPECT_DOUBLE_EQ(image.m_fovW, 16000.0);
    EXPECT_DOUBLE_EQ(exam.m_eyeImage2.m_fovH, 12000.0);
  }
}

// The detectors complete a new exam's eye image and never touch a stored one.
TEST_F(WFProcessTest, DetectionsRunOnlyForNewExams)
{
  for (int stored : {0, 1}) {
    CWFExam exam;
    MakeExam(exam, KnownEye());
    exam.m_header.fromDatabase = stored;
    static_cast<CEyeImage&>(exam.m_eyeImage) = eyetest::MakePicture(170);
    eyetest::DrawDisc(exam.m_eyeImage, 0.0, 0.0, 2500.0, 20);
    exam.m_eyeImage.m_fovW = exam.m_eyeImage.m_fovH = 0.0;  // processing sets them
    ASSERT_EQ(exam.Process(), 1);
    // The same picture is given to both exams, so only the fromDatabase flag decides whether the
    // pupil is found.
    EXPECT_EQ(exam.m_eyeImage.m_pupilFound, stored ? 0 : 1) << stored;
    if (!stored) {
      EXPECT_NEAR(exam.m_eyeImage.m_pupilMeanR, 2500.0, 100.0);
      // The disc is 5 mm across, between the 2.50 and 6.00 mm limits, so no size note is due.
      EXPECT_EQ(exam.m_header.resultText.Find(L"Pupil size"), -1);
    }
  }
}

}  // namespace
