#include "PlacidoPictures.h"

#include <memory>

using namespace eyetest;
using namespace placido;

namespace {

class CornealMapTest : public DetectorTest {
protected:
  static void SetUpTestSuite()
  {
    s_exam = std::make_unique<CCTExam>();
    MakeMeasuredExam(*s_exam, RotatedToric(7600.0, 7900.0, 90));
    ASSERT_EQ(s_exam->Process(), 1);
  }
  static void TearDownTestSuite() { s_exam.reset(); }
  static std::unique_ptr<CCTExam> s_exam;
};
std::unique_ptr<CCTExam> CornealMapTest::s_exam;

TEST_F(CornealMapTest, CentreCellHoldsTheApexValueInTheMapsUnit)
{
  const CCTExam& exam = *s_exam;
  struct Case {
    int type, mm;
    double expected;
  } cases[] = {
      {31, 1, exam.m_apexAxialRadius * 0.001},
      {31, 0, 337500.0 / exam.m_apexAxialRadius},
      {32, 1, exam.m_apexAxialRadius * 0.001},
      {32, 0, 337500.0 / exam.m_apexAxialRadius},
      {33, 1, exam.m_apexRefractedFocus * 0.001},
      {33, 0, 1337500.0 / exam.m_apexRefractedFocus},
  };
  for (const Case& c : cases) {
    CSquareMap map;
    exam.CreateCurvatureMap(map, c.type, c.mm, 100.0);
    ASSERT_EQ(map.m_n, (int)(std::min(exam.m_maxDataRadius, 5000.0) / 100.0));
    ASSERT_EQ(map.m_values.rows, 2 * map.m_n + 1);
    EXPECT_DOUBLE_EQ(map.Get(0, 0), c.expected) << c.type << " " << c.mm;
    EXPECT_LE(map.m_min, c.expected);
    EXPECT_GE(map.m_max, c.expected);
    // The corners lie beyond the data although inside the square.
    EXPECT_EQ(map.Get(map.m_n, map.m_n), EYE_UNSET);
    EXPECT_EQ(map.Get(-map.m_n, map.m_n), EYE_UNSET);
    // Points on the axes at the map's edge still lie on the cornea.
    EXPECT_NE(map.Get(0, map.m_n), EYE_UNSET) << c.type;

    CPolarMap polar;
    exam.CreatePolarCurvatureMap(polar, c.type, c.mm);
    ASSERT_EQ(polar.m_values.cols, 360);
    // Ring 0 holds each meridian's value next to the apex, not the apex mean.
    for (int j : {0, 90, 200})
      EXPECT_NEAR(polar.Get(0, j), c.expected, std::fabs(c.expected) * 0.03) << c.type << " " << j;
    EXPECT_NE(polar.Get(0, 0), polar.Get(0, 90));
  }
}

TEST_F(CornealMapTest, CurvatureFollowsTheSteepMeridian)
{
  CSquareMap map;
  s_exam->CreateCurvatureMap(map, 31, 0, 100.0);
  // Two mm up (steep, 90°) against two mm to the right (flat, 0°).
  EXPECT_NEAR(map.Get(20, 0), 337500.0 / 7600.0, 0.1);
  EXPECT_NEAR(map.Get(0, 20), 337500.0 / 7900.0, 0.1);
  EXPECT_DOUBLE_EQ(map.Get(20, 0), 337500.0 / s_exam->GetAxialRadius(2000.0, M_PI / 2));
}

TEST_F(CornealMapTest, UnprocessedExamLeavesMapsAlone)
{
  CCTExam exam;
  CSquareMap square;
  square.m_values.Create(3, 3);
  square.m_values.data[4] = 42.0;
  square.m_n = 1;
  square.m_step = 7.0;
  CPolarMap polar;
  polar.m_values.Create(2, 360);
  polar.m_values.data[0] = 42.0;
  polar.m_n = 1;
  CConicSurface reference;
  reference.Set(5000.0, 7800.0, 0.0);
  exam.CreateCurvatureMap(square, 31, 1, 100.0);
  exam.CreateElevationMap(100.0, square, reference);
  exam.CreateSurfaceMap(100.0, square, s_exam->m_cornea);
  exam.CreatePolarCurvatureMap(polar, 31, 1);
  exam.CreatePolarElevationMap(polar, reference);
  exam.CreatePolarSurfaceMap(polar, s_exam->m_cornea);
  EXPECT_EQ(square.m_values.rows, 3);
  EXPECT_EQ(square.m_values.data[4], 42.0);
  EXPECT_EQ(square.m_n, 1);
  EXPECT_EQ(square.m_step, 7.0);
  EXPECT_EQ(polar.m_values.rows, 2);
  EXPECT_EQ(polar.m_values.data[0], 42.0);
}

TEST_F(CornealMapTest, ElevationAgainstReferenceConics)
{
  const CCTExam& exam = *s_exam;
  CSquareMap map;
  CConicSurface reference;
  reference.Set(5000.0, exam.m_bestSphere.m_R0, 0.0);
  exam.CreateElevationMap(200.0, map, reference);
  EXPECT_NEAR(map.Get(0, 0), 0.0, 1e-9);  // both pass through the apex
  // A toric cornea rises above its best sphere along the flat meridian and falls below it
  // along the steep one.
  EXPECT_GT(map.Get(0, 15), 0.5);
  EXPECT_LT(map.Get(15, 0), -0.5);

  // A reference ending inside the data has no value beyond its extent.
  CConicSurface small;
  small.Set(2000.0, 7800.0, 0.0);
  CPolarMap polar;
  exam.CreatePolarElevationMap(polar, small);
  EXPECT_EQ(polar.m_n, (int)(std::min(exam.m_maxDataRadius, 5000.0) / 100.0));
  EXPECT_NE(polar.Get(15, 45), EYE_UNSET);
  EXPECT_EQ(polar.Get(25, 45), EYE_UNSET);
  EXPECT_EQ(polar.Get(0, 45), exam.GetElevation(0.0, M_PI / 4, small));
}

TEST_F(CornealMapTest, SurfaceMapsAndOddCases)
{
  const CCTExam& exam = *s_exam;
  CSquareMap map;
  exam.CreateSurfaceMap(100.0, map, exam.m_cornea);
  EXPECT_NEAR(map.Get(0, 0), 0.0, 1e-9);
  double z = 0.0;
  exam.m_cornea.Evaluate(1000.0, 0.0, &z, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(map.Get(0, 10), z);

  CPolarMap polar;
  exam.CreatePolarSurfaceMap(polar, exam.m_cornealWavefront);
  EXPECT_EQ(polar.m_step, 100.0);
  EXPECT_NE(polar.Get(10, 10), EYE_UNSET);

  // A step beyond the map radius leaves the centre value alone; an unknown type has none.
  CSquareMap one;
  exam.CreateCurvatureMap(one, 31, 1, 6000.0);
  EXPECT_EQ(one.m_n, 0);
  EXPECT_EQ(one.m_values.rows, 1);
  EXPECT_DOUBLE_EQ(one.Get(0, 0), exam.m_apexAxialRadius * 0.001);
  // A step of 0 would make an endless grid: the map is left as it was.
  int asserts = 0;
  const AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++asserts; });
  CSquareMap zero;
  exam.CreateCurvatureMap(zero, 31, 1, 0.0);
  exam.CreateElevationMap(0.0, zero, exam.m_bestSphere);
  exam.CreateSurfaceMap(-1.0, zero, exam.m_cornea);
  SetAssertHandler(previous);
  EXPECT_EQ(asserts, 3);
  EXPECT_EQ(zero.m_values.rows, 1);
  EXPECT_EQ(zero.m_step, 100.0);
  CSquareMap none;
  exam.CreateCurvatureMap(none, 30, 1, 500.0);
  for (int i = 0; i < none.m_values.rows * none.m_values.cols; ++i) EXPECT_EQ(none.m_values.data[i], EYE_UNSET);

  // Beyond the data radius of a meridian there is no point value; at it there is one.
  const double edge = exam.m_dataRadius[45];
  EXPECT_NE(exam.GetAxialRadius(edge, M_PI / 4), EYE_UNSET);
  EXPECT_EQ(exam.GetAxialRadius(edge + 1.0, M_PI / 4), EYE_UNSET);
  EXPECT_EQ(exam.GetLocalRadius(edge + 1.0, M_PI / 4), EYE_UNSET);
  EXPECT_EQ(exam.GetRefractedFocus(edge + 1.0, M_PI / 4), EYE_UNSET);
  EXPECT_EQ(exam.GetElevation(edge + 1.0, M_PI / 4, exam.m_bestSphere), EYE_UNSET);
  // Negative angles fall on the meridian below 0.
  EXPECT_EQ(exam.GetAxialRadius(1000.0, -M_PI / 2), exam.GetAxialRadius(1000.0, 3 * M_PI / 2));
}

}  // namespace
