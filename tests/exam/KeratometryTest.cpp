/*
 * Processes simulated topography exams whose corneal radius is a known function of the meridian,
 * and compares the resulting keratometry with that function. Each test builds a measured exam,
 * runs Process and reads the results from the exam's members. Expected powers are 337500 divided
 * by the radius in µm, so 7600 gives 44.41 and 7900 gives 42.72.
 */
#include "PlacidoPictures.h"

#include <memory>

using namespace eyetest;
using namespace placido;

namespace {

class KeratometryTest : public DetectorTest {
protected:
  std::unique_ptr<CCTExam> Processed(const Curvature& radius)
  {
    auto exam = std::make_unique<CCTExam>();
    MakeMeasuredExam(*exam, radius);
    // A gtest ASSERT needs a function returning void, so a failure here is recorded and the caller
    // still gets the exam.
    EXPECT_EQ(exam->Process(), 1);
    return exam;
  }
};

// Axes repeat every 180°, so the distance is taken the shorter way round and lies between 0 and
// 90: for 179 and 0 the remainder is 179 and the result min(179, 1) = 1.
int AxisDistance(int a, int b)
{
  const int d = std::abs(a - b) % 180;
  return std::min(d, 180 - d);
}

TEST_F(KeratometryTest, ToricSimKAtAnyAxis)
{
  // Axes 0 and 179 sit at the wrap, where a plain difference of degrees would fail.
  for (int steepAxis : {90, 0, 30, 135, 179}) {
    auto exam = Processed(RotatedToric(7600.0, 7900.0, steepAxis));
    const int flatAxis = (steepAxis + 90) % 180;
    ASSERT_EQ(exam->m_simKValid, 1) << steepAxis;
    EXPECT_LE(AxisDistance(exam->m_steepAxis, steepAxis), 1) << steepAxis;
    EXPECT_LE(AxisDistance(exam->m_flatAxis, flatAxis), 1) << steepAxis;
    EXPECT_EQ(AxisDistance(exam->m_steepAxis, exam->m_flatAxis), 90);
    EXPECT_NEAR(exam->m_steepK, 337500.0 / 7600.0, 0.05) << steepAxis;
    EXPECT_NEAR(exam->m_flatK, 337500.0 / 7900.0, 0.05) << steepAxis;
    // These three must agree exactly, because they tie the stored values to each other and not to
    // the simulated cornea.
    EXPECT_DOUBLE_EQ(exam->m_steepK, 337500.0 / exam->m_steepRadius);
    EXPECT_DOUBLE_EQ(exam->m_simKCylinder, exam->m_steepK - exam->m_flatK);
    EXPECT_DOUBLE_EQ(exam->m_meanRadius, (exam->m_steepRadius + exam->m_flatRadius) / 2.0);

    // Zone extremes lie on the same meridians, each with its opposite semi-meridian.
    for (int v = 0; v < CT_KERATOMETRY_ZONES; ++v) {
      ASSERT_EQ(exam->m_zoneValid[v], 1) << v;
      EXPECT_LE(AxisDistance(exam->m_zoneSteepMeridian[v][0], steepAxis), 1) << v;
      EXPECT_LE(AxisDistance(exam->m_zoneFlatMeridian[v][0], flatAxis), 1) << v;
      // A plain difference is needed here, as AxisDistance would return 0 for two semi-meridians
      // 180° apart.
      const int opposite = std::abs(exam->m_zoneSteepMeridian[v][1] - exam->m_zoneSteepMeridian[v][0]);
      EXPECT_NEAR(opposite, 180, 2) << v;
      // Entry 0 holds the more extreme semi-meridian of the pair: the smaller radius for steep,
      // the larger for flat.
      EXPECT_LE(exam->m_zoneSteepRadius[v][0], exam->m_zoneSteepRadius[v][1]);
      EXPECT_GE(exam->m_zoneFlatRadius[v][0], exam->m_zoneFlatRadius[v][1]);
      EXPECT_NEAR(exam->m_zoneSteepPower[v][0], 337500.0 / 7600.0, 0.1) << v;
      EXPECT_NEAR(exam->m_zoneFlatPower[v][0], 337500.0 / 7900.0, 0.1) << v;
    }
    // The refracted focus is shortest along the steep meridian.
    ASSERT_EQ(exam->m_refractive3mmValid, 1);
    EXPECT_LE(AxisDistance(exam->m_refractiveMaxMeridian, steepAxis), 1);
    EXPECT_LE(AxisDistance(exam->m_refractiveMinMeridian, flatAxis), 1);
    EXPECT_GT(exam->m_refractiveCylinder, 1.0);
    EXPECT_DOUBLE_EQ(exam->m_refractiveCylinder, exam->m_refractiveMax - exam->m_refractiveMin);
  }
}

TEST_F(KeratometryTest, SphereHasEqualPowersEverywhere)
{
  auto exam = Processed(Sphere(7800.0));
  // The calibration spline through four unevenly spaced balls does not follow a linear rule
  // exactly: about 6 µm of radius (0.04 D) here.
  const double K = 337500.0 / 7800.0;
  for (int u = 0; u < CT_RING_POWER_CIRCLES; ++u) {
    // Circles beyond the data (the rings end near 4 mm) have no power.
    const bool inside = 500.0 * u <= exam->m_maxDataRadius;
    EXPECT_EQ(exam->m_ringPowerValid[u], inside ? 1 : 0) << u;
    if (inside) {
      EXPECT_NEAR(exam->m_ringPower[u], K, 0.05) << u;
    } else {
      EXPECT_EQ(exam->m_ringPower[u], EYE_UNSET) << u;
    }
  }
  EXPECT_NEAR(exam->m_apexPower, K, 0.05);
  EXPECT_NEAR(exam->m_simKCylinder, 0.0, 0.01);
  EXPECT_EQ(exam->m_isValid, 1);
  EXPECT_NEAR(exam->m_isValue, 0.0, 0.01);
  EXPECT_EQ(exam->m_refractive3mmValid, 1);
  EXPECT_NEAR(exam->m_refractiveCylinder, 0.0, 0.01);
}

TEST_F(KeratometryTest, InferiorSteepeningGivesPositiveIS)
{
  // The radius is 7950 µm at 90° (42.45 D) and 7650 µm at 270° (44.12 D), so the lower half is
  // steeper and the value must be positive.
  auto exam = Processed([](double phi) { return 7800.0 + 150.0 * std::sin(phi); });
  ASSERT_EQ(exam->m_isValid, 1);
  EXPECT_GT(exam->m_isValue, 0.5);
}

// Sim K needs 270 semi-meridians with data at 1500 µm; the spline closes the gaps across 0°.
TEST_F(KeratometryTest, SimKNeedsThreeQuartersOfTheCircle)
{
  // 90 short semi-meridians leave exactly 270 and still pass; 91 leave 269 and fail.
  for (int shortMeridians : {0, 60, 90, 91, 120}) {
    auto exam = std::make_unique<CCTExam>();
    MakeMeasuredExam(*exam, RotatedToric(7600.0, 7900.0, 90));
    // Semi-meridians 330 … and on through 0 keep rings only up to about 1000 µm.
    for (int k = 0; k < shortMeridians; ++k)
      for (int i = 3; i < EYE_MAX_RINGS; ++i) exam->m_eyeImage.m_rings[i][(330 + k) % 360] = EYE_UNSET;
    ASSERT_EQ(exam->Process(), 1) << shortMeridians;
    EXPECT_EQ(exam->m_simKValid, shortMeridians <= 90 ? 1 : 0) << shortMeridians;
    // The zone is stricter than Sim K: 60 short semi-meridians already make it invalid.
    EXPECT_EQ(exam->m_zoneValid[0], shortMeridians == 0 ? 1 : 0) << shortMeridians;
    if (exam->m_simKValid) {
      EXPECT_LE(AxisDistance(exam->m_steepAxis, 90), 2) << shortMeridians;
      // The tolerance is wider than for complete data because the gap, 330 to 59 at its largest
      // accepted size, covers the flat semi-meridian at 0°.
      EXPECT_NEAR(exam->m_flatK, 337500.0 / 7900.0, 0.15) << shortMeridians;
    }
  }
}

}  // namespace
