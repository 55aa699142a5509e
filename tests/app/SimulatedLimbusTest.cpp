// The limbus of eyes of known size, taken on the simulated instrument as the acquisition workers
// take them and processed as the new-exam road processes them: every exam of an eye finds the
// same limbus, whatever the exam before it left lit and wherever the eye sat in the picture.
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "tests/verification/SimulatedExam.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

// Ten exams of each kind over three eyes, each placed a little differently: the limbus diameter
// (µm), the eye's place before the instrument (the pupil's for the wavefront exam; topography
// centres the corneal reflex, which the operator keeps within a few tens of µm) and the corneal
// reflex from the pupil centre.
struct Placing {
  double limbus, x, y, vertexX, vertexY;
};
constexpr Placing kExams[] = {
    {10500.0, 0.0, 0.0, 60.0, 30.0},     {10500.0, 150.0, -100.0, -80.0, 40.0}, {10500.0, -120.0, 90.0, 0.0, 0.0},
    {11600.0, 0.0, 0.0, 60.0, 30.0},     {11600.0, -150.0, 60.0, 60.0, 30.0},   {11600.0, 90.0, 140.0, -60.0, -20.0},
    {11600.0, 40.0, -150.0, 100.0, 0.0}, {12500.0, 0.0, 0.0, 60.0, 30.0},       {12500.0, 130.0, 80.0, -40.0, 60.0},
    {12500.0, -90.0, -130.0, 30.0, -50.0},
};

void Place(VorlickEyeModel& m, const Placing& p, double offCentre)
{
  m.limbusRadius = p.limbus / 2.0;
  m.decentrationX = p.x * offCentre;
  m.decentrationY = p.y * offCentre;
  m.vertexX = p.vertexX;
  m.vertexY = p.vertexY;
}

TEST(SimulatedLimbusTest, EveryTopographyExamFindsTheEyesLimbus)
{
  for (const Placing& p : kExams) {
    SCOPED_TRACE(testing::Message() << "limbus " << p.limbus << " µm, eye at " << p.x << ", " << p.y);
    CCTExam exam;
    verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) { Place(m, p, 0.25); });
    ASSERT_EQ(exam.Process(), 1);
    ASSERT_EQ(exam.m_eyeImage.m_limbusFound, 1);
    EXPECT_NEAR(2.0 * exam.m_eyeImage.m_limbusMeanR, p.limbus, 200.0);
  }
}

// The Placido pattern's last band lies nearest the limbus on a flat cornea, and on a light iris
// the sclera's step is the smallest: the band, clipped at white, is not the limbus whatever the
// iris (the samples' dark and light ones) and the cornea.
TEST(SimulatedLimbusTest, TheLastBandIsNotTheLimbusOnAnyIris)
{
  for (double iris : {55.0, 115.0})
    for (double cornea : {7800.0, 8950.0})
      for (double limbus : {10500.0, 11600.0}) {
        SCOPED_TRACE(testing::Message() << "limbus " << limbus << " µm, iris " << iris << ", cornea " << cornea << " µm");
        CCTExam exam;
        verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) {
          Place(m, kExams[0], 0.0);
          m.limbusRadius = limbus / 2.0;
          m.irisBrightness = iris;
          m.flatRadius = m.steepRadius = cornea;
        });
        ASSERT_EQ(exam.Process(), 1);
        ASSERT_EQ(exam.m_eyeImage.m_limbusFound, 1);
        EXPECT_NEAR(2.0 * exam.m_eyeImage.m_limbusMeanR, limbus, 200.0);
      }
}

TEST(SimulatedLimbusTest, EveryWavefrontExamFindsTheEyesLimbus)
{
  for (const Placing& p : kExams) {
    SCOPED_TRACE(testing::Message() << "limbus " << p.limbus << " µm, eye at " << p.x << ", " << p.y);
    CWFExam exam;
    verificationtest::TakeSimulatedExam(exam, [&](VorlickEyeModel& m) { Place(m, p, 1.0); });
    exam.Process();
    ASSERT_EQ(exam.m_eyeImage.m_limbusFound, 1);
    EXPECT_NEAR(2.0 * exam.m_eyeImage.m_limbusMeanR, p.limbus, 200.0);
  }
}

}  // namespace
}  // namespace apptest
