// Corneas of known radii taken on the simulated instrument as the acquisition worker takes them
// and processed as the new-exam road processes them: the keratometry reads the radii of the eye,
// however far they lie from the 7.8 mm cornea that the instrument's rings are drawn for.
#include "exam/CTExam.h"
#include "tests/app/KeratoconicCornea.h"
#include "tests/verification/SimulatedExam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace apptest {
namespace {

// Keratometric dioptres of a radius in µm.
double K(double radius) { return 337500.0 / radius; }

// A still cornea that stands at the working distance before the worker judges a frame: the
// calibration is under test, not how far from that distance Auto may take the picture (a ring
// image shrinks by 0.14 % per 100 µm farther out). iris is its grey in the infrared picture.
CCTExam TakeCornea(double flat, double steep, double flatAxis, double iris = 95.0)
{
  CCTExam exam;
  verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) {
    m.flatRadius = flat;
    m.steepRadius = steep;
    m.flatAxis = flatAxis;
    m.asphericity = 0.0;
    m.irisBrightness = iris;
  });
  exam.Process();
  return exam;
}

// The irises of the sample eyes (tools/sim-eyes): dark, the default's and light.
constexpr double kIrises[] = {55.0, 95.0, 115.0};

// Spheres from 6.15 to 8.95 mm, on the calibration balls' radii (6.129, 7.099, 7.939 and 9 mm)
// and between them, read their radius within 10 µm on every meridian of the 3 mm circle, no
// cylinder, and their apex power ("Central Radius / Power", which the keratoconus-suspect rule
// reads above 47.2 D) as 337.5 / R: each ring's radius on the four balls lies on a straight
// line through them, and so must the radius the calibration gives back between two balls. Two
// spheres 25 µm apart (6.425 and 6.45 mm) read apart. The apex, extrapolated inside the
// innermost ring, is held within 0.10 D. The picture is the camera's: the pupil margin nearly as
// sharp as the rings, the bands clipped at white on the iris, and that iris dark, medium or light,
// where the steel balls of the calibration are dark between their rings.
TEST(SimulatedCorneaTest, SpheresFromSixToNineMillimetresReadTheirRadius)
{
  for (double iris : kIrises)
  for (double radius : {6150.0, 6300.0, 6425.0, 6450.0, 6600.0, 7000.0, 7140.0, 7250.0, 7500.0, 8200.0, 8500.0, 8700.0, 8950.0}) {
    SCOPED_TRACE(testing::Message() << radius << " µm, iris " << iris);
    const CCTExam exam = TakeCornea(radius, radius, 0.0, iris);
    ASSERT_EQ(exam.m_processed, 1);
    ASSERT_EQ(exam.m_simKValid, 1);
    // The keratometry's radii, read on the 3 mm circle, and every semi-meridian's there.
    EXPECT_NEAR(exam.m_steepRadius, radius, 10.0);
    EXPECT_NEAR(exam.m_flatRadius, radius, 10.0);
    EXPECT_LE(std::fabs(exam.m_simKCylinder), 0.05);
    double low = 1e9, high = 0.0;
    for (int k = 0; k < 360; ++k) {
      const double r = exam.GetAxialRadius(1500.0, k * M_PI / 180.0);
      low = std::min(low, r);
      high = std::max(high, r);
    }
    EXPECT_NEAR(low, radius, 10.0);
    EXPECT_NEAR(high, radius, 10.0);
    EXPECT_NEAR(exam.m_apexPower, K(radius), 0.10);
    // The keratoconus-suspect rule's side of 47.2 D (7.14 mm is 47.27 D).
    EXPECT_EQ(exam.m_apexPower > 47.2, K(radius) > 47.2);
  }
}

// The pupil margin lies under the rings (the calibration balls have none): wherever it falls
// between them, and right on a ring's edge (ring 13 of an 8.2 mm sphere at the 3 mm margin), a
// sphere's apex power stays within 0.10 D of 337.5 / R and its radius on the 3 mm circle within
// 10 µm.
TEST(SimulatedCorneaTest, ThePupilMarginLeavesTheApexAlone)
{
  const double radius = 8200.0;
  for (double iris : {kIrises[0], kIrises[2]})
  for (double pupil : {2000.0, 2500.0, 2900.0, 3000.0, 3100.0, 3500.0}) {
    SCOPED_TRACE(testing::Message() << "pupil " << pupil << " µm, iris " << iris);
    CCTExam exam;
    verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) {
      m.flatRadius = m.steepRadius = radius;
      m.asphericity = 0.0;
      m.pupilRadius = pupil;
      m.irisBrightness = iris;
    });
    ASSERT_EQ(exam.Process(), 1);
    ASSERT_EQ(exam.m_simKValid, 1);
    EXPECT_NEAR(exam.m_steepRadius, radius, 10.0);
    EXPECT_NEAR(exam.m_flatRadius, radius, 10.0);
    EXPECT_NEAR(exam.m_apexPower, K(radius), 0.10);
  }
}

// The keratoconic eye's radii (tools/sim-eyes/keratoconic.ini: 7.05 mm flat at 160°, 6.30 mm
// steep at 70°), a cylinder of 5.70 D: each K within 0.25 D, the axis within 3°.
TEST(SimulatedCorneaTest, AToricCorneaOfSixDioptresReadsEachK)
{
  const double flat = 7050.0, steep = 6300.0;
  const CCTExam exam = TakeCornea(flat, steep, 160.0);
  ASSERT_EQ(exam.m_processed, 1);
  ASSERT_EQ(exam.m_simKValid, 1);
  EXPECT_NEAR(exam.m_steepK, K(steep), 0.25);
  EXPECT_NEAR(exam.m_flatK, K(flat), 0.25);
  EXPECT_NEAR(std::fabs(exam.m_simKCylinder), K(steep) - K(flat), 0.25);
  EXPECT_LE(std::abs(((exam.m_steepAxis - 70) % 180 + 270) % 180 - 90), 3) << exam.m_steepAxis;
}

// The axial map of the near-spherical cornea of the kept pictures (7.85 mm flat at 175°, 7.75 mm
// steep, Q −0.2) is that cornea's own: around the whole circle, out to the outermost ring, the
// map's power is 337.5 / sqrt(R(θ)² − Q·r²), R(θ) the meridian's apex radius between the flat and
// the steep one (Euler), and the map reaches the outermost ring on every meridian. The bands of
// such a cornea run nearly straight up and down beside the flat meridian.
TEST(SimulatedCorneaTest, TheAxialMapIsTheCorneasOwnOutToItsRings)
{
  const double flat = 7850.0, steep = 7750.0, flatAxis = 175.0, q = -0.2;
  CCTExam exam;
  verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) {
    m.flatRadius = flat;
    m.steepRadius = steep;
    m.flatAxis = flatAxis;
    m.asphericity = q;
  });
  ASSERT_EQ(exam.Process(), 1);
  const int outer = exam.m_calibration.GetRingCount() - 1;
  constexpr double kStep = 30.0;
  CSquareMap map;
  exam.CreateCurvatureMap(map, 31, 0, kStep);
  ASSERT_GT(map.m_n, 0);
  for (int k = 0; k < 360; k += 5) {
    SCOPED_TRACE(testing::Message() << k << "°");
    const double a = k * M_PI / 180.0, c = std::cos(a - flatAxis * M_PI / 180.0);
    const double apexRadius = 1.0 / (c * c / flat + (1.0 - c * c) / steep);
    const double ring = exam.m_eyeImage.m_rings[outer][k];
    ASSERT_LT(ring, 1e9) << "the outermost ring";
    EXPECT_NEAR(exam.m_dataRadius[k], ring, 1.0);
    for (double r = 500.0; r <= ring; r += 500.0)
      EXPECT_NEAR(337500.0 / exam.GetAxialRadius(r, a), 337500.0 / std::sqrt(apexRadius * apexRadius - q * r * r), 0.05)
          << r << " µm";
    // The map's last cell with a value along the meridian lies within two cells of the ring.
    double reach = 0.0;
    for (int i = 0; i <= map.m_n; ++i) {
      const int ix = (int)std::lround(i * std::cos(a)), iy = (int)std::lround(i * std::sin(a));
      if (map.m_values(map.m_n + iy, map.m_n + ix) != 1e9) reach = i * kStep;
    }
    EXPECT_GT(reach, ring - 2.0 * kStep);
  }
}

// The coned cornea's maps are its own: the axial power at the cone's centre and the I-S value
// within 0.5 D of the surface's (its rings drawn from its own normals), a steepening below that a
// clinician reads as a cone (the sample's I-S of 2 to 6 D), and with the steep apex above 47.2 D
// the exam is a keratoconus suspect.
TEST(SimulatedCorneaTest, AConeReadsAsTheSurfaceHasIt)
{
  const KeratoconicCornea cornea;
  double x0, y0;
  cornea.Reflex(&x0, &y0);
  const double reflexIS = cornea.ISValue(x0, y0);
  ASSERT_GT(reflexIS, 2.0);
  ASSERT_LT(reflexIS, 6.0);
  CCTExam exam;
  verificationtest::TakeSimulatedCTExam(exam, [&](VorlickEyeModel& m) {
    m.od = 0;
    m.flatRadius = cornea.flat;
    m.steepRadius = cornea.steep;
    m.flatAxis = cornea.flatAxis;
    m.asphericity = cornea.q;
    m.coneX = cornea.coneX;
    m.coneY = cornea.coneY;
    m.coneHeight = cornea.height;
    m.coneWidth = cornea.width;
    m.irisBrightness = 55.0;
    m.pupilRadius = 2800.0;
  });
  ASSERT_EQ(exam.Process(), 1);
  // The maps' axis is the pattern's centre, which the cone pulls a little off its reflex (the
  // apex stands at the picture's centre); axial powers depend on the axis, so the surface's are
  // taken about the same one.
  const double vx = exam.m_eyeImage.m_vertexX, vy = exam.m_eyeImage.m_vertexY;
  EXPECT_LT(std::hypot(vx - x0, vy - y0), 60.0) << "the pattern's centre beside the reflex";
  const double r = std::hypot(cornea.coneX - vx, cornea.coneY - vy);
  const double a = std::atan2(cornea.coneY - vy, cornea.coneX - vx);
  const double radius = exam.GetAxialRadius(r, a);
  ASSERT_LT(radius, 1e9);
  EXPECT_NEAR(337500.0 / radius, cornea.AxialPower(r, a, vx, vy), 0.5) << "at the cone's centre";
  ASSERT_EQ(exam.m_isValid, 1);
  EXPECT_NEAR(exam.m_isValue, cornea.ISValue(vx, vy), 0.5);
  EXPECT_GT(exam.m_apexPower, 47.2);
  EXPECT_EQ(exam.IsKeratoconusSuspect(), 1);
}

}  // namespace
}  // namespace apptest

