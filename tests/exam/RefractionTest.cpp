/*
 * Checks how Zernike surfaces turn into refractions, how an exam is graded for visual complaints,
 * and how several exams are averaged into one. Surfaces are built from index and coefficient pairs
 * on a disc whose radius is in micrometres, and most checks pass them through one small wrapper.
 * The grading tests use the same wrapper to work out which coefficient produces a wanted shift or
 * cylinder change, then grade an exam that carries it. The averaging tests fill a matrix of exam
 * pointers, average it and compare coefficients, header and scan points.
 */
#include "exam/Refraction.h"
#include "exam/WFExam.h"

#include "WFSynthetic.h"

#include "planner/PreopToricData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using wftest::MakeSurface;

// Powers are in dioptres and the axis is in whole degrees, with 180 folded to 0. In the expected
// values below se equals sphere + cylinder / 2, so a pure astigmatism has se 0 and a sphere of
// minus half its cylinder.
struct Refraction {
  double se, sphere, cylinder;
  int axis;
};

// The vertex distance is in micrometres, so 12000 means 12 mm, and plus selects the sign of the
// reported cylinder: 1 for positive, 0 for negative.
Refraction Refract(const CZernikeSurface& s, int vertex = 0, int plus = 1)
{
  Refraction r{};
  ZernikeToRefraction(vertex, s, plus, r.se, r.sphere, r.cylinder, r.axis);
  return r;
}

TEST(RefractionTest, SecondOrderTerms)
{
  struct Case {
    const char* what;
    CZernikeSurface surface;
    int plus;
    Refraction expected;
  };
  // Cylinder power is 4·sqrt(6) times the coefficient in µm, divided by the squared radius in mm²;
  // here that is 0.5 µm on a 3 mm disc. Defocus uses 4·sqrt(3) instead and a positive a4 gives a
  // negative power.
  const double c = 4.0 * std::sqrt(6.0) * 0.5 / 9.0;  // 0.5443 D
  // The two a5 rows are one surface in both notations: transposing adds the cylinder to the sphere
  // (−c/2 + c = c/2), flips the cylinder's sign and turns the axis from 0 to 90. The row with
  // radius 0 must give zeros although the formula divides by the squared radius.
  const Case cases[] = {
      {"defocus", MakeSurface(3000, {{4, 1.0}}), 1, {-4.0 * std::sqrt(3.0) / 9.0, -0.7698, 0.0, 0}},
      {"a5 plus", MakeSurface(3000, {{5, 0.5}}), 1, {0.0, -c / 2, c, 0}},
      {"a5 minus", MakeSurface(3000, {{5, 0.5}}), 0, {0.0, c / 2, -c, 90}},
      {"negative c5", MakeSurface(3000, {{5, -0.5}}), 1, {0.0, -c / 2, c, 90}},
      {"positive c3", MakeSurface(3000, {{3, 0.5}}), 1, {0.0, -c / 2, c, 45}},
      {"negative c3", MakeSurface(3000, {{3, -0.5}}), 1, {0.0, -c / 2, c, 135}},
      // Doubled angle just below 2 pi: the axis rounds to 180, which is 0.
      {"axis 180", MakeSurface(3000, {{3, -0.001}, {5, 0.5}}), 1, {0.0, -c / 2, c, 0}},
      {"no disc", MakeSurface(0.0, {}), 1, {0.0, 0.0, 0.0, 0}},
  };
  for (const Case& k : cases) {
    const Refraction r = Refract(k.surface, 0, k.plus);
    EXPECT_NEAR(r.se, k.expected.se, 1e-4) << k.what;
    EXPECT_NEAR(r.sphere, k.expected.sphere, 1e-4) << k.what;
    EXPECT_NEAR(r.cylinder, k.expected.cylinder, 1e-4) << k.what;
    EXPECT_EQ(r.axis, k.expected.axis) << k.what;
    EXPECT_TRUE(std::isfinite(r.se)) << k.what;
  }
  EXPECT_NEAR(Refract(MakeSurface(3000, {{5, 0.5}})).cylinder, 0.5443, 1e-4);
}

TEST(RefractionTest, VertexDistance)
{
  // The defocus formula solved for −5 D: about 6.495 µm of a4 on a 3 mm disc.
  const double a4 = 5.0 * 9.0 / (4.0 * std::sqrt(3.0));
  const CZernikeSurface sphere = MakeSurface(3000, {{4, a4}});
  EXPECT_NEAR(Refract(sphere).se, -5.0, 1e-12);
  // At 12 mm the power becomes −5 / (1 − 0.012·5) = −5 / 0.94, which is stronger than the −5 D
  // without a vertex distance.
  const Refraction r = Refract(sphere, 12000);
  EXPECT_NEAR(r.se, -5.3191, 1e-4);
  EXPECT_NEAR(r.sphere, -5.0 / 0.94, 1e-9);
  EXPECT_NEAR(r.cylinder, 0.0, 1e-12);

  // Each principal meridian moves on its own: −5 and −3 D become −5.3191 and −3.1088 D.
  const Refraction plain = Refract(MakeSurface(3000, {{4, 4.0 * 9.0 / (4.0 * std::sqrt(3.0))}, {5, -0.5 * 9.0 / std::sqrt(6.0)}}));
  // The defocus term gives a mean of −4 D and a5 a cylinder of 4·sqrt(6)·(0.5·9/sqrt(6))/9 = 2 D,
  // so the plus-form sphere is −4 − 2/2 = −5 D.
  EXPECT_NEAR(plain.sphere, -5.0, 1e-9);
  EXPECT_NEAR(plain.cylinder, 2.0, 1e-9);
  const Refraction far = Refract(MakeSurface(3000, {{4, 4.0 * 9.0 / (4.0 * std::sqrt(3.0))}, {5, -0.5 * 9.0 / std::sqrt(6.0)}}), 12000);
  EXPECT_NEAR(far.sphere, -5.0 / 0.94, 1e-9);
  // Sphere plus cylinder is the power of the second meridian, so the two checks together cover
  // both meridians.
  EXPECT_NEAR(far.sphere + far.cylinder, -3.0 / (1 - 0.036), 1e-9);
}

class GradeTest : public ::testing::Test {
protected:
};

// Full-pupil minus central spherical equivalent, computed as the grading computes it.
double Shift(const CZernikeSurface& full)
{
  // Rescaling changes the surface in place, so it is done on a copy. A negative result means the
  // full pupil is more myopic than the central 1 mm radius.
  CZernikeSurface centre(full);
  centre.RescaleToRadius(1000);
  return Refract(full).se - Refract(centre).se;
}

// Primary spherical aberration a12 shifts the refraction over the full pupil only. The
// coefficient is walked ulp by ulp until the shift is exactly d, so the boundaries are hit.
CZernikeSurface WithShift(double d)
{
  const double perMicron = Shift(MakeSurface(3000, {{12, 1.0}}));
  // The shift is proportional to the coefficient, so this division lands within rounding of the
  // target and the loop only has to correct the last bits.
  double a = d / perMicron;
  for (int step = 0; step < 200; ++step) {
    const double shift = Shift(MakeSurface(3000, {{12, a}}));
    if (shift == d) break;
    // A shift that is too low needs a larger coefficient when the slope is positive and a smaller
    // one when it is negative; comparing the two conditions covers all four combinations.
    a = std::nextafter(a, (shift < d) == (perMicron > 0) ? 1e9 : -1e9);
  }
  return MakeSurface(3000, {{12, a}});
}

TEST_F(GradeTest, ShiftGradesAtTheirBoundaries)
{
  struct Case {
    double d;
    int myopic, hyperopic;
  };
  // Grades start at 0.75, 1.25 and 1.75 D and include the boundary: −1.25 grades 2 while −1.2499
  // still grades 1. The sign decides which of the two grades is set, and the other stays 0.
  const Case cases[] = {{-0.75, 1, 0}, {-0.7499, 0, 0}, {-1.25, 2, 0}, {-1.2499, 1, 0},
                        {-1.75, 3, 0}, {-3.0, 3, 0},    {0.75, 0, 1},  {0.7499, 0, 0},
                        {1.25, 0, 2},  {1.75, 0, 3},    {0.0, 0, 0}};
  for (const Case& c : cases) {
    CWFExam exam;
    // Multiples of 0.25 are exact in binary, so an exact comparison makes sense for them; a value
    // such as 0.7499 is not and gets a tolerance.
    exam.m_wavefront = WithShift(c.d);
    // The thresholds themselves must be hit exactly; the values beside them have margin.
    if (std::fmod(std::fabs(c.d), 0.25) == 0.0)
      ASSERT_EQ(Shift(exam.m_wavefront), c.d);
    else
      ASSERT_NEAR(Shift(exam.m_wavefront), c.d, 1e-12);
    exam.GradeVisualComplaints();
    EXPECT_EQ(exam.m_myopicShiftGrade, c.myopic) << c.d;
    EXPECT_EQ(exam.m_hyperopicShiftGrade, c.hyperopic) << c.d;
  }

  // Within 1 mm there is nothing to compare.
  CWFExam small;
  // The radius equals that of the central zone, so even these large coefficients must leave both
  // grades at 0.
  small.m_wavefront = MakeSurface(1000, {{12, 5.0}, {4, 3.0}});
  small.GradeVisualComplaints();
  EXPECT_EQ(small.m_myopicShiftGrade, 0);
  EXPECT_EQ(small.m_hyperopicShiftGrade, 0);
}

TEST_F(GradeTest, AstigmatismChangeAndTermGrades)
{
  // Secondary astigmatism a13 changes the cylinder between the centre and the full pupil.
  CWFExam probe;
  probe.m_wavefront = MakeSurface(3000, {{12, 0.0}, {13, 1.0}});
  CZernikeSurface centre(probe.m_wavefront);
  centre.RescaleToRadius(1000);
  const Refraction full = Refract(probe.m_wavefront), inner = Refract(centre);
  double perMicron = 0.0;
  // Adding the inner cylinder with its sign reversed gives the change with both axes taken into
  // account, not just the difference of two magnitudes. It must be positive because the cases
  // below divide by it.
  AddCylinders(&perMicron, nullptr, full.cylinder, -inner.cylinder, full.axis, inner.axis);
  ASSERT_GT(perMicron, 0.0);

  struct Case {
    double change;
    int grade;
  };
  // Dividing the wanted change by the change per micron gives the a13 coefficient to set, since
  // the cylinder scales with it.
  for (const Case& c : {Case{0.7, 0}, Case{1.0, 2}, Case{1.6, 3}}) {
    CWFExam exam;
    exam.m_wavefront = MakeSurface(3000, {{13, c.change / perMicron}});
    exam.GradeVisualComplaints();
    EXPECT_EQ(exam.m_astigmatismChangeGrade, c.grade) << c.change;
  }

  CWFExam exam;
  // Each grade follows its own term: 0.3 in a7 gives coma 1, 0.41 in a12 gives spherical
  // aberration 3, 0.26 in a11 gives secondary astigmatism 1, and 0.1 in a6 is too little for a
  // trefoil grade.
  exam.m_wavefront = MakeSurface(3000, {{7, 0.3}, {8, 0.0}, {12, 0.41}, {11, 0.26}, {6, 0.1}});
  exam.GradeVisualComplaints();
  EXPECT_EQ(exam.m_comaGrade, 1);
  EXPECT_EQ(exam.m_sphericalAberrationGrade, 3);
  EXPECT_EQ(exam.m_secondaryAstigmatismGrade, 1);
  EXPECT_EQ(exam.m_trefoilGrade, 0);
}

class AverageTest : public GradeTest {};

TEST_F(AverageTest, SingleExamIsReproduced)
{
  CWFExam source;
  source.m_wavefront = MakeSurface(3000, {{3, 0.3}, {4, 2.0}, {7, 0.2}, {12, -0.1}, {44, 0.01}});
  source.m_header.eye = 2;
  source.m_header.seriesNumber = 7;
  source.m_header.note = L"note";
  Matrix<CWFExam*> exams;
  ASSERT_TRUE(exams.Create(1));
  exams[0] = &source;

  CWFExam average;
  average.Average(exams);
  EXPECT_EQ(average.m_wavefront.m_r, 3000.0);
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_DOUBLE_EQ(average.m_wavefront.m_c[j], source.m_wavefront.m_c[j]) << j;
  // Eye and series number carry over from the source, while its note must not.
  EXPECT_EQ(average.m_header.eye, 2);
  EXPECT_EQ(average.m_header.seriesNumber, 7);
  EXPECT_TRUE(average.m_header.note.IsEmpty());
  EXPECT_EQ(CString(average.m_header.resultText), CString(L"Averaged Exam"));
  EXPECT_EQ(average.m_header.version, 0x6214116u);
  EXPECT_EQ(average.m_header.type, 1);
  EXPECT_EQ(average.m_calibration.ladXFocalDistance, 75000.0);
  EXPECT_EQ(average.m_points.GetCount(), 256);
  EXPECT_EQ(average.m_scanDiameter, 6000.0);
  EXPECT_EQ(average.m_signalStorage, 0);

  // The synthetic displacements give the averaged wavefront back when processed.
  average.m_header.fromDatabase = 1;
  // Processing refits the same member, so the averaged surface has to be copied first or it would
  // be compared with itself. The comparison starts at index 3, leaving out piston and the two
  // tilts.
  const CZernikeSurface expected = average.m_wavefront;
  ASSERT_EQ(average.Process(), 1);
  for (int j = 3; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(average.m_wavefront.GetCoefficient(j), expected.GetCoefficient(j), 1e-9) << j;
}

TEST_F(AverageTest, MeanAtTheSmallestRadius)
{
  CWFExam a, b;
  a.m_wavefront = MakeSurface(3000, {{4, 2.0}, {7, 0.2}});
  b.m_wavefront = MakeSurface(3500, {{4, 3.0}, {12, 0.3}});
  Matrix<CWFExam*> exams;
  ASSERT_TRUE(exams.Create(2));
  exams[0] = &b;  // the larger one first: the order must not matter
  exams[1] = &a;
  CWFExam average;
  average.Average(exams);

  CZernikeSurface rescaled(b.m_wavefront);
  // The expected mean is formed by hand: the 3500 µm surface is first re-expressed on 3000 µm,
  // because coefficients can only be averaged term by term over the same disc.
  rescaled.RescaleToRadius(3000);
  EXPECT_EQ(average.m_wavefront.m_r, 3000.0);
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(average.m_wavefront.m_c[j], (a.m_wavefront.m_c[j] + rescaled.m_c[j]) / 2, 1e-15) << j;
}

// The small inlay pattern lowers the radius to 650 µm: the coefficients must be re-expanded
// over that disc, not merely relabelled.
TEST_F(AverageTest, LoweredPatternRadiusRescalesTheWavefront)
{
  const int previous = g_InlayScanMode;
  g_InlayScanMode = INLAY_SCAN_64;
  CWFExam source;
  source.m_wavefront = MakeSurface(3000, {{4, 2.0}, {12, 0.3}, {7, 0.1}});
  Matrix<CWFExam*> exams;
  ASSERT_TRUE(exams.Create(1));
  exams[0] = &source;
  CWFExam average;
  average.Average(exams);
  g_InlayScanMode = previous;

  EXPECT_EQ(average.m_points.GetCount(), 64);
  EXPECT_EQ(average.m_wavefront.m_r, 650.0);
  EXPECT_EQ(average.m_scanDiameter, 1300.0);
  // Same heights and slopes on the inner disc as the source wavefront.
  for (double r : {0.0, 300.0, 650.0})
    for (double angle : {0.0, 1.0, 4.0}) {
      // Both surfaces are read at the same distance in micrometres. If only the radius had been
      // changed, r = 650 would give the height the source has at its 3000 µm rim.
      double v1, v2, x1, x2;
      source.m_wavefront.Evaluate(r, angle, &v1, &x1, nullptr, nullptr, nullptr, nullptr);
      average.m_wavefront.Evaluate(r, angle, &v2, &x2, nullptr, nullptr, nullptr, nullptr);
      EXPECT_NEAR(v2, v1, 1e-9) << r << " " << angle;
      EXPECT_NEAR(x2, x1, 1e-12) << r << " " << angle;
    }
}

}  // namespace
