/*
 * Checks the offsets an exam derives from its eye image, and the transfer of limbus results from a
 * topography exam to a wavefront exam. ComputeAngleKappaAlpha turns found positions into distance,
 * angle and text in the exam header, measured from the vertex. CopyLimbusFromCTExam builds on it:
 * a differing limbus is taken over, the angles are recomputed and the exam is saved. Saves go
 * through the global g_SaveWFExamHook, which the fixture points at a counter during each of its
 * tests and then restores.
 */
#include "exam/ExamPairing.h"

#include "exam/ExamHooks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Prepare sets this back to 0, so a count covers just the calls made since the last Prepare.
int s_saves = 0;
int CountSave(CWFExam&)
{
  ++s_saves;
  return 1;
}

// Text for a pupil at (300, -400) µm from the vertex: hypot gives 500 µm, printed as 0.500 mm, and
// atan2 gives -53.13°, which is 306.87° and rounds to 307. The pairing tests place the pupil the
// same way and expect the same line.
const wchar_t kKappaLine[] = L"\nAngle Kappa Distance:   0.500 mm @ 307\u00B0";

TEST(KappaTest, OffsetsFromTheVertex)
{
  CExam exam;
  CEyeImage& image = exam.m_eyeImage;
  image.m_vertexFound = image.m_pupilFound = 1;
  image.m_pupilX = 300.0;
  image.m_pupilY = -400.0;
  exam.ComputeAngleKappaAlpha();
  EXPECT_EQ(exam.m_header.angleKappa.valid, 1);
  EXPECT_DOUBLE_EQ(exam.m_header.angleKappa.distance, 500.0);
  EXPECT_EQ(exam.m_header.angleKappa.angle, 307);
  // No limbus was marked as found, so alpha stays invalid and the result text holds the kappa line
  // alone.
  EXPECT_EQ(exam.m_header.angleAlpha.valid, 0);
  EXPECT_EQ(CString(exam.m_header.resultText), CString(kKappaLine));

  // Offsets are taken from the vertex, wherever it is; 359.6 degrees is stored as 0.
  struct Case {
    double angleDeg;
    int expected;
  };
  // Angles round to whole degrees and then wrap: 359.6 becomes 360 and is stored as 0, while 180.5
  // goes up to 181.
  for (const Case& c : {Case{359.6, 0}, Case{359.4, 359}, Case{0.4, 0}, Case{90.0, 90}, Case{180.5, 181}}) {
    CExam e;
    CEyeImage& im = e.m_eyeImage;
    im.m_vertexFound = im.m_limbusFound = im.m_radialRulerSet = im.m_diskSet = 1;
    // With the vertex away from the origin, an offset taken from the picture centre would give
    // another distance and angle.
    im.m_vertexX = -1000.0;
    im.m_vertexY = 250.0;
    const double a = c.angleDeg * M_PI / 180.0;
    im.m_limbusX = im.m_radialRulerX = im.m_diskX = im.m_vertexX + 800.0 * std::cos(a);
    im.m_limbusY = im.m_radialRulerY = im.m_diskY = im.m_vertexY + 800.0 * std::sin(a);
    e.ComputeAngleKappaAlpha();
    for (const CExamOffset* o : {&e.m_header.angleAlpha, &e.m_header.radialRulerOffset, &e.m_header.diskOffset}) {
      EXPECT_EQ(o->valid, 1);
      EXPECT_EQ(o->angle, c.expected) << c.angleDeg;
      EXPECT_NEAR(o->distance, 800.0, 1e-9);
      EXPECT_NEAR(o->dx, 800.0 * std::cos(a), 1e-9);
    }
    EXPECT_EQ(e.m_header.angleKappa.valid, 0);
  }
}

TEST(KappaTest, WithoutVertexOnlyTheLinearRulerIsCopied)
{
  CExam exam;
  CEyeImage& image = exam.m_eyeImage;
  image.m_pupilFound = image.m_limbusFound = image.m_radialRulerSet = image.m_diskSet = 1;
  image.m_linearRulerSet = 1;
  image.m_linearRulerX1 = 1.0;
  image.m_linearRulerY1 = 2.0;
  image.m_linearRulerX2 = 3.0;
  image.m_linearRulerY2 = 4.0;
  // The flags start at 1 to show that a missing vertex clears old results instead of leaving them
  // in place.
  exam.m_header.angleKappa.valid = exam.m_header.angleAlpha.valid = 1;
  exam.m_header.radialRulerOffset.valid = exam.m_header.diskOffset.valid = 1;
  exam.ComputeAngleKappaAlpha();
  EXPECT_EQ(exam.m_header.angleKappa.valid, 0);
  EXPECT_EQ(exam.m_header.angleAlpha.valid, 0);
  EXPECT_EQ(exam.m_header.radialRulerOffset.valid, 0);
  EXPECT_EQ(exam.m_header.diskOffset.valid, 0);
  EXPECT_TRUE(exam.m_header.resultText.IsEmpty());
  // The ruler carries its own two end points and needs no vertex, so its coordinates arrive
  // unchanged.
  const CExamRuler& ruler = exam.m_header.linearRuler;
  EXPECT_EQ(ruler.valid, 1);
  EXPECT_EQ(ruler.x1, 1.0);
  EXPECT_EQ(ruler.y2, 4.0);

  image.m_linearRulerSet = 0;
  exam.ComputeAngleKappaAlpha();
  EXPECT_EQ(exam.m_header.linearRuler.valid, 0);
}

class PairingTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The hook is global to the test program; the old value is kept so that TearDown can put it
    // back for later tests.
    m_previous = g_SaveWFExamHook;
    g_SaveWFExamHook = CountSave;
    Prepare();
  }
  void TearDown() override { g_SaveWFExamHook = m_previous; }

  // Two exams of the same eye whose limbus results agree.
  void Prepare()
  {
    s_saves = 0;
    // Fresh exams drop whatever an earlier pass left behind, since a test may call Prepare again
    // for each of its cases.
    m_wf = CWFExam();
    m_ct = CCTExam();
    for (CExam* e : {static_cast<CExam*>(&m_wf), static_cast<CExam*>(&m_ct)}) {
      CEyeImage& im = e->m_eyeImage;
      im.m_vertexFound = im.m_pupilFound = im.m_limbusFound = 1;
      im.m_limbusMinR = 5500.0;
      im.m_limbusMaxR = 6000.0;
      im.m_limbusMeanR = 5800.0;
      for (double& r : im.m_limbusR) r = 5800.0;
    }
    m_wf.m_eyeImage.m_pupilX = 300.0;
    m_wf.m_eyeImage.m_pupilY = -400.0;
    // The topography picture is framed elsewhere.
    m_ct.m_eyeImage.m_vertexX = 2000.0;
    m_ct.m_eyeImage.m_vertexY = -3000.0;
    // The limbus centre lies 100 µm to the right of this picture's vertex and level with it; that
    // difference, not the position itself, must survive the copy.
    m_ct.m_eyeImage.m_limbusX = 2100.0;
    m_ct.m_eyeImage.m_limbusY = -3000.0;
  }

  CWFExam m_wf;
  CCTExam m_ct;
  SaveWFExamHook m_previous = nullptr;
};

TEST_F(PairingTest, SameLimbusChangesOnlyTheFoundFlag)
{
  m_wf.m_header.resultText = L"\nkept";
  // The flag is taken over even though equal radii mean no copy, no new text and no save.
  m_ct.m_eyeImage.m_limbusFound = 0;
  m_ct.m_eyeImage.m_limbusR[10] = 1.0;  // the summary radii are what is compared
  CopyLimbusFromCTExam(m_wf, m_ct);
  EXPECT_EQ(s_saves, 0);
  EXPECT_EQ(m_wf.m_eyeImage.m_limbusFound, 0);
  EXPECT_EQ(m_wf.m_eyeImage.m_limbusR[10], 5800.0);
  EXPECT_EQ(CString(m_wf.m_header.resultText), CString(L"\nkept"));
}

TEST_F(PairingTest, DifferentLimbusIsCopiedRelativeToTheVertexAndStored)
{
  struct Case {
    const wchar_t* before;
    const wchar_t* keptPrefix;
  };
  // New angle lines replace the old ones. The pupil size remark is kept, but the remark about IR
  // dots goes together with the old alpha line.
  const Case cases[] = {
      {L"\nPupil size is smaller than 2.50 mm.\nAngle Kappa Distance:   9.000 mm @ 1\u00B0",
       L"\nPupil size is smaller than 2.50 mm."},
      {L"\nAligned on IR dots.\nAngle Alpha Distance:    1.000 mm @ 5\u00B0", L""},
  };
  for (const Case& c : cases) {
    Prepare();
    // The mean of 5900 against 5800 µm makes the limbus count as different; the single radius
    // changed below shows that the per-meridian values are copied too.
    m_ct.m_eyeImage.m_limbusMeanR = 5900.0;
    m_ct.m_eyeImage.m_limbusR[3] = 6100.0;
    m_wf.m_header.resultText = c.before;
    CopyLimbusFromCTExam(m_wf, m_ct);
    EXPECT_EQ(s_saves, 1);
    const CEyeImage& im = m_wf.m_eyeImage;
    EXPECT_EQ(im.m_limbusMeanR, 5900.0);
    EXPECT_EQ(im.m_limbusR[3], 6100.0);
    // 2100 - 2000 = 100 and -3000 - (-3000) = 0, added to the wavefront exam's vertex at the
    // origin.
    EXPECT_DOUBLE_EQ(im.m_limbusX, 100.0);
    EXPECT_DOUBLE_EQ(im.m_limbusY, 0.0);
    EXPECT_EQ(CString(m_wf.m_header.resultText),
              CString(c.keptPrefix) + kKappaLine + L"\nAngle Alpha Distance:    0.100 mm @ 0\u00B0");
    EXPECT_DOUBLE_EQ(m_wf.m_header.angleAlpha.distance, 100.0);
  }
}

// The angles are recomputed with the limbus just taken over, not with the flag it replaces.
TEST_F(PairingTest, NewlyFoundLimbusGetsItsAlphaAngle)
{
  m_wf.m_eyeImage.m_limbusFound = 0;
  // A mean radius of 0 against 5800 µm makes the two results differ, which triggers the copy.
  m_wf.m_eyeImage.m_limbusMeanR = 0.0;
  CopyLimbusFromCTExam(m_wf, m_ct);
  EXPECT_EQ(m_wf.m_eyeImage.m_limbusFound, 1);
  EXPECT_EQ(m_wf.m_header.angleAlpha.valid, 1);
  EXPECT_NE(m_wf.m_header.resultText.Find(L"\nAngle Alpha"), -1);
  EXPECT_EQ(s_saves, 1);
}

}  // namespace
