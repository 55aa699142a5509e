// The measured astigmatism of the pre-operative record, from exams alone: corneas of known radii
// give their keratometric cylinder at the steep meridian, and the stored cylinders are rounded.
#include "planner/MeasuredAstigmatism.h"

#include "exam/CTExam.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "tests/exam/PlacidoPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Degrees between two axes, modulo 180.
int AxisGap(int a, int b)
{
  const int d = std::abs(a - b) % 180;
  return std::min(d, 180 - d);
}

// The second-order coefficient whose plus cylinder over a 2 mm radius is the one asked for.
double AstigmatismFor(double cylinder)
{
  CZernikeSurface unit;
  unit.m_r = 2000.0;
  unit.m_c[5] = 1.0;
  double se = 0, sphere = 0, cyl = 0;
  int axis = 0;
  ZernikeToRefraction(0, unit, 1, se, sphere, cyl, axis);
  return cylinder / cyl;
}

TEST(MeasuredAstigmatism, CornealCylinderIsTheKeratometricOneAtTheSteepMeridian)
{
  struct Case {
    double steep, flat;  // µm
    int steepAxis;
  };
  const Case cases[] = {{7700.0, 7820.0, 100}, {7500.0, 7800.0, 5}, {7400.0, 7900.0, 80}, {7600.0, 7900.0, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steep << "/" << c.flat << " steep at " << c.steepAxis);
    CCTExam ct;
    placido::MakeMeasuredExam(ct, placido::RotatedToric(c.steep, c.flat, c.steepAxis));
    ASSERT_EQ(ct.Process(), 1);
    const double keratometric = 337.5 / (c.steep / 1000.0) - 337.5 / (c.flat / 1000.0);
    FillMeasuredAstigmatism(ct, nullptr);
    const CPreopToricData& p = ct.m_preopToric;
    EXPECT_NEAR(p.cornealWfCyl, keratometric, 0.35);
    EXPECT_LE(AxisGap(p.cornealWfAxis, c.steepAxis), 5) << p.cornealWfAxis;
    EXPECT_EQ(p.cornealCyl, p.cornealWfCyl);
    EXPECT_EQ(p.cornealAxis, p.cornealWfAxis);
    // The Sim K pair of the same exam, at the same meridian.
    ASSERT_EQ(ct.m_simKValid, 1);
    EXPECT_NEAR(p.simKCyl, keratometric, 0.35);
    EXPECT_LE(AxisGap(p.simKAxis, c.steepAxis), 5) << p.simKAxis;
    // No entire-eye values without a wavefront exam.
    EXPECT_EQ(p.entireCyl, kToricUnsetDouble);
    EXPECT_EQ(p.wfEntireAxis, kToricUnsetInt);
  }
}

TEST(MeasuredAstigmatism, CylindersAreRoundedAndSimKKeptWhenNotValid)
{
  struct Case {
    double cylinder, stored;
  };
  for (const Case& c : {Case{1.234, 1.23}, Case{1.236, 1.24}}) {
    SCOPED_TRACE(c.cylinder);
    CCTExam ct;
    ct.m_cornealWavefront.m_r = 2000.0;
    ct.m_cornealWavefront.m_c[5] = AstigmatismFor(c.cylinder);
    // The height surface carries another cylinder: it is not the one meant.
    ct.m_cornea.m_r = 2000.0;
    ct.m_cornea.m_c[5] = AstigmatismFor(3.0 * c.cylinder);
    ct.m_simKValid = 0;
    ct.m_simKCylinder = 9.0;
    ct.m_preopToric.simKCyl = 3.5;
    ct.m_preopToric.simKAxis = 12;
    CWFExam wf;
    wf.m_wavefront.m_r = 3000.0;
    wf.m_wavefront.m_c[3] = AstigmatismFor(c.cylinder);  // oblique: axis 45 or 135
    FillMeasuredAstigmatism(ct, &wf);
    const CPreopToricData& p = ct.m_preopToric;
    EXPECT_NEAR(p.cornealWfCyl, c.stored, 1e-9);
    EXPECT_NEAR(p.cornealCyl, c.stored, 1e-9);
    EXPECT_EQ(p.simKCyl, 3.5);
    EXPECT_EQ(p.simKAxis, 12);
    // A stored coefficient is µm times its normalisation over the radius, and the cylinder goes
    // with µm over the radius squared: the value meant for 2 mm, given over 3 mm, is 2/3 of it.
    EXPECT_NEAR(p.wfEntireCyl, c.cylinder * 2.0 / 3.0, 0.005 + 1e-9);
    EXPECT_NEAR(p.wfEntireCyl * 100.0, std::round(p.wfEntireCyl * 100.0), 1e-9);
    EXPECT_EQ(p.entireCyl, p.wfEntireCyl);
    EXPECT_EQ(p.wfEntireAxis, p.entireAxis);
    EXPECT_TRUE(p.entireAxis == 45 || p.entireAxis == 135) << p.entireAxis;
  }
}

}  // namespace
