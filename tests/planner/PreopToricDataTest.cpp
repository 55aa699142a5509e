/*
 * Exercises the vector sum of two cylinders and the planning record built on it. A test fills the
 * record's inputs, calls Recalculate or RecalculateAdjusted and reads the results from the same
 * object, so inputs, filled-in defaults and results share one state. The valid flags tell whether
 * a run went through, and results that could not be computed hold the unset constants.
 * RecalculateAdjusted keeps to its own adj fields but starts from the plain corneal input.
 */
#include "planner/PreopToricData.h"

#include "foundation/Helpers.h"
#include "platform/base/Assert.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Toric : public ::testing::Test {
protected:
};

struct Sum {
  double p1, p2;
  int a1, a2;
  double power;
  int axis;
};

// A cylinder of power p at axis a is added as a vector of length p at angle 2a, because axes
// repeat after 180 degrees. 1 D at 60 and 1 D at 120 become unit vectors at 120 and 240 degrees;
// their sum has length 1 at 180 degrees, which halves to axis 90.
TEST_F(Toric, AddCylindersOnTheDoubledAnglePlane)
{
  const Sum cases[] = {
      {1.0, 1.0, 0, 0, 2.0, 0},
      {1.0, 0.5, 0, 90, 0.5, 0},
      {1.0, 0.5, 90, 0, 0.5, 90},
      {1.0, -1.0, 30, 30, 0.0, 0},  // a negative power subtracts
      {2.0, 2.0, 179, 179, 4.0, 179},
      {1.0, 1.0, 45, 135, 0.0, -1},  // the axis of a vanished cylinder carries no meaning
      {1.0, 1.0, 60, 120, 1.0, 90},
      {1.0, 1.0, 0, 179, 2.0 * std::cos(M_PI / 180.0), 0},  // half angle 179.5 rounds to 180: axis 0
  };
  for (const Sum& c : cases) {
    double power = -1.0;
    int axis = -1;
    AddCylinders(&power, &axis, c.p1, c.p2, c.a1, c.a2);
    EXPECT_NEAR(power, c.power, 1e-12) << c.p1 << "@" << c.a1 << " + " << c.p2 << "@" << c.a2;
    // A negative expected axis skips the comparison: the vectors for 45 and 135 are opposite, and
    // what rounding leaves of their sum has no dependable direction. The range of 0 to 179 must
    // hold even then.
    if (c.axis >= 0) {
      EXPECT_EQ(axis, c.axis) << c.p1 << "@" << c.a1 << " + " << c.p2 << "@" << c.a2;
    }
    EXPECT_GE(axis, 0);
    EXPECT_LE(axis, 179);
  }
}

TEST_F(Toric, PerpendicularEqualCylindersCancel)
{
  double power = -1.0;
  int axis = -1;
  AddCylinders(&power, &axis, 1.0, 1.0, 0, 90);
  EXPECT_NEAR(power, 0.0, 1e-12);
}

TEST_F(Toric, AddCylindersReportsAnAxisOutsideTheTablesAndUsesItsPeriod)
{
  int reports = 0;
  // The handler refers to the local counter, so the previous handler has to be back before this
  // test returns.
  AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++reports; });
  double power = 0.0;
  int axis = 0;
  AddCylinders(&power, &axis, 1.0, 0.5, 200, 0);  // 200 is the cylinder axis 20
  // With 20 for 200 the squared length is 1 + 0.25 + 2 * 1 * 0.5 * cos(40). The sum points at
  // atan2(0.643, 1.266), about 26.9 degrees, and half of that rounds to 13.
  EXPECT_NEAR(power, std::sqrt(1.25 + std::cos(40 * M_PI / 180.0)), 1e-12);
  EXPECT_EQ(axis, 13);
  AddCylinders(&power, &axis, 1.0, 0.5, 200, -160);  // both 20
  EXPECT_NEAR(power, 1.5, 1e-12);
  EXPECT_EQ(axis, 20);
  SetAssertHandler(previous);
  // The first call has one axis outside 0 to 179, the second has two.
  EXPECT_EQ(reports, 3);
}

TEST_F(Toric, NewRecordIsUnsetWithBothModelTables)
{
  // The row number is the model index that selectedModel and bestModel use. It does not follow the
  // power: T2, the weakest toric lens, stands at 9, behind T9 at 7 and T6+ at 8.
  struct Row {
    const wchar_t* name;
    double cylIol, cylCornea;
  } rows[] = {{L"Non-toric", 0.00, 0.00}, {L"T3", 1.50, 1.03},  {L"T4", 2.25, 1.55},
              {L"T5", 3.00, 2.06},        {L"T6", 3.75, 2.58},  {L"T7", 4.50, 3.09},
              {L"T8", 5.25, 3.61},        {L"T9", 6.00, 4.12},  {L"T6+", 4.00, 2.74},
              {L"T2", 1.00, 0.68},        {L"T3+", 2.00, 1.38}, {L"T5+", 3.50, 2.41}};
  CPreopToricData d;
  for (int i = 0; i < 12; ++i) {
    for (const CToricModel* m : {&d.models[i], &d.adjModels[i]}) {
      EXPECT_EQ(m->name, CString(rows[i].name));
      EXPECT_EQ(m->cylIol, rows[i].cylIol);
      EXPECT_EQ(m->cylCornea, rows[i].cylCornea);
      EXPECT_EQ(m->axis, kToricUnsetInt);
      EXPECT_EQ(m->residualCyl, kToricUnsetDouble);
    }
  }
  EXPECT_EQ(d.valid + d.validAdjusted + d.mode + d.markAngle1, 0);
  EXPECT_EQ(d.markAngle2, 180);
  EXPECT_EQ(d.selectedModel, -1);
  EXPECT_EQ(d.adjSelectedModel, -1);
  EXPECT_EQ(d.bestModel, -1);
  EXPECT_EQ(d.adjBestModel, -1);
  for (double v : {d.simKCyl, d.cornealCyl, d.entireCyl, d.siaCyl, d.iolSphere, d.iclCyl,
                   d.adjCornealCyl, d.adjIolSphere, d.postEntireCyl, d.adjPostCornealCyl}) {
    EXPECT_EQ(v, kToricUnsetDouble);
  }
  for (int v : {d.simKAxis, d.cornealAxis, d.incisionAxis, d.placementAxis, d.iclPlacementAxis,
                d.adjPlacementAxis, d.postEntireAxis, d.adjPostEntireAxis}) {
    EXPECT_EQ(v, kToricUnsetInt);
  }
}

TEST_F(Toric, CopiesAreIndependent)
{
  CPreopToricData source;
  source.cornealCyl = 1.25;
  source.models[3].name = L"Mine";
  CPreopToricData copy(source);
  CPreopToricData assigned;
  assigned = source;
  copy.models[3].name = L"Other";
  assigned.adjModels[0].name = L"Other";
  EXPECT_EQ(source.models[3].name, CString(L"Mine"));
  EXPECT_EQ(source.adjModels[0].name, CString(L"Non-toric"));
  EXPECT_EQ(assigned.models[3].name, CString(L"Mine"));
  EXPECT_EQ(assigned.cornealCyl, 1.25);
}

// The expected values equal the cornea plus 0.5 D at axis 0 for axes 90 and 120, and plus 0.3 D at
// axis 0 for axes 0, 30 and 150. For 1 D at 120 the doubled vector (-0.5, -0.866) plus (0.5, 0)
// has length 0.866 at 270 degrees, so axis 135.
TEST_F(Toric, AdjustedCorneaDependsOnTheAxis)
{
  struct Case {
    double cyl;
    int axis;
    double adjCyl;
    int adjAxis;
  } cases[] = {
      {1.0, 90, 0.5, 90},
      {1.0, 120, std::sqrt(0.75), 135},
      {1.0, 0, 1.3, 0},
      {1.0, 30, std::sqrt(1.39), 24},
      {1.0, 150, std::sqrt(1.39), 156},
      {1.0, 45, 1.0, 45},  // copied unchanged
      {1.0, 31, 1.0, 31},
      {1.0, 149, 1.0, 149},
      {1.0, kToricUnsetInt, 1.0, kToricUnsetInt},
      {kToricUnsetDouble, 90, kToricUnsetDouble, 90},  // no cornea: nothing to adjust
  };
  for (const Case& c : cases) {
    CPreopToricData d;
    d.cornealCyl = c.cyl;
    d.cornealAxis = c.axis;
    d.ComputeAdjustedCornea();
    EXPECT_NEAR(d.adjCornealCyl, c.adjCyl, 1e-12) << c.axis;
    EXPECT_EQ(d.adjCornealAxis, c.adjAxis) << c.axis;
  }
}

// A mode-0 plan on a cornea of 2 D at 90 with a 0.5 D incision at 180.
CPreopToricData ToricPlan()
{
  CPreopToricData d;
  d.mode = 0;
  d.cornealCyl = 2.0;
  d.cornealAxis = 90;
  // An incision at 180 is accepted although a corneal axis of 180 is refused. The cylinder it
  // induces lies across it, at 90, and so adds fully to this cornea.
  d.incisionAxis = 180;
  d.siaCyl = 0.5;
  return d;
}

TEST_F(Toric, ToricLensPlan)
{
  CPreopToricData d = ToricPlan();
  // The lens and entire-eye results come from the selected model, not from the best one; without a
  // selection postEntireCyl stays unset.
  d.selectedModel = 4;
  d.Recalculate();
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(d.siaAxis, 90);
  EXPECT_NEAR(d.postCornealCyl, 2.5, 1e-12);
  EXPECT_EQ(d.postCornealAxis, 90);
  EXPECT_EQ(d.placementAxis, 90);  // defaulted to the cornea and kept
  // A model's axis is the placement axis plus 90, modulo 180: 90 gives 0 here, and 45 gives 135 at
  // the end of the test. Crossed with the cornea at 90, a lens leaves the plain difference of the
  // two powers.
  for (const CToricModel& m : d.models) {
    EXPECT_EQ(m.axis, 0);
    EXPECT_NEAR(m.residualCyl, std::fabs(2.5 - m.cylCornea), 1e-12) << m.name;
  }
  EXPECT_EQ(d.bestModel, 4);  // T6: 2.58 D is the closest to 2.5 D
  EXPECT_EQ(d.postInternalCyl, 2.58);
  EXPECT_EQ(d.postInternalAxis, 0);
  EXPECT_NEAR(d.postEntireCyl, 0.08, 1e-12);
  EXPECT_EQ(d.postEntireAxis, 0);  // the lens over-corrects a little
  EXPECT_EQ(d.internalCyl, kToricUnsetDouble);  // no entire-eye input

  // A kept placement axis is used as it is.
  d.placementAxis = 45;
  d.Recalculate();
  EXPECT_EQ(d.models[1].axis, 135);
}

TEST_F(Toric, WithoutAstigmatismNonToricIsBest)
{
  CPreopToricData d = ToricPlan();
  d.cornealCyl = 0.0;
  d.siaCyl = 0.0;
  d.Recalculate();
  ASSERT_EQ(d.valid, 1);
  for (const CToricModel& m : d.models) EXPECT_NEAR(m.residualCyl, m.cylCornea, 1e-12) << m.name;
  EXPECT_EQ(d.bestModel, 0);
  EXPECT_EQ(d.postEntireCyl, kToricUnsetDouble);  // no model selected
}

TEST_F(Toric, EqualResidualsGoToTheLowerIndex)
{
  CPreopToricData d = ToricPlan();
  d.siaCyl = 0.0;
  d.cornealCyl = 2.06;
  // Equal inputs give bit-equal residuals, so this is a true tie, and a later model must be
  // strictly better to replace an earlier one.
  d.models[11].cylCornea = 2.06;  // the same power as T5 at index 3
  d.Recalculate();
  EXPECT_EQ(d.models[11].residualCyl, d.models[3].residualCyl);
  EXPECT_EQ(d.bestModel, 3);
}

TEST_F(Toric, MissingOrWrongInputsLeaveTheResultsUnset)
{
  struct Case {
    const char* what;
    void (*spoil)(CPreopToricData&);
    bool corneaComputed;
  } cases[] = {
      {"cornea unset", [](CPreopToricData& d) { d.cornealCyl = kToricUnsetDouble; }, false},
      {"cornea above 10 D", [](CPreopToricData& d) { d.cornealCyl = 10.5; }, false},
      {"axis 180", [](CPreopToricData& d) { d.cornealAxis = 180; }, false},
      {"incision unset", [](CPreopToricData& d) { d.incisionAxis = kToricUnsetInt; }, false},
      {"incision 360", [](CPreopToricData& d) { d.incisionAxis = 360; }, false},
      {"induced above 2 D", [](CPreopToricData& d) { d.siaCyl = 2.5; }, false},
      {"placement 180", [](CPreopToricData& d) { d.placementAxis = 180; }, true},
  };
  for (const Case& c : cases) {
    CPreopToricData d = ToricPlan();
    // With a model selected, an unset postEntireCyl shows that the run stopped, not that there was
    // no lens to compute with.
    d.selectedModel = 2;
    c.spoil(d);
    d.Recalculate();
    EXPECT_EQ(d.valid, 0) << c.what;
    EXPECT_EQ(d.bestModel, -1) << c.what;
    EXPECT_EQ(d.models[2].residualCyl, kToricUnsetDouble) << c.what;
    EXPECT_EQ(d.postEntireCyl, kToricUnsetDouble) << c.what;
    // The placement axis is checked after the incision has been added to the cornea, so that row
    // alone keeps postCornealCyl.
    EXPECT_EQ(d.postCornealCyl != kToricUnsetDouble, c.corneaComputed) << c.what;
  }
}

TEST_F(Toric, CheckAndEnhancementMode)
{
  CPreopToricData d;
  d.mode = 1;
  d.cornealCyl = 1.0;
  d.cornealAxis = 90;
  // In mode 1 Recalculate overwrites the incision axis and its cylinder with 0, so the values
  // entered here are gone afterwards.
  d.incisionAxis = 100;
  d.siaCyl = 1.5;
  d.entireCyl = 0.5;
  d.entireAxis = 90;
  d.Recalculate();
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(d.incisionAxis, 0);  // no new incision on an eye that has its lens
  EXPECT_EQ(d.siaCyl, 0.0);
  EXPECT_NEAR(d.postCornealCyl, 1.0, 1e-12);
  EXPECT_EQ(d.postCornealAxis, 90);
  EXPECT_NEAR(d.internalCyl, 0.5, 1e-12);  // 0.5 D at 90 minus 1 D at 90
  EXPECT_EQ(d.internalAxis, 0);
  EXPECT_EQ(d.postInternalCyl, d.internalCyl);
  EXPECT_EQ(d.placementAxis, 90);
  EXPECT_EQ(d.postInternalAxis, 0);
  // The cornea of 1 D at 90 and the lens of 0.5 D at 0 are opposite vectors, which brings back the
  // measured 0.5 D at 90.
  EXPECT_NEAR(d.postEntireCyl, 0.5, 1e-12);
  EXPECT_EQ(d.postEntireAxis, 90);

  d.entireCyl = kToricUnsetDouble;  // without the entire eye there is nothing to check
  d.Recalculate();
  EXPECT_EQ(d.valid, 0);
  EXPECT_EQ(d.postEntireCyl, kToricUnsetDouble);
}

TEST_F(Toric, IclMode)
{
  // No cornea is given, so mode 2 can be valid without one. The induced axis is 10 + 90 = 100, and
  // the placement 100 - 150 = -50 becomes 130 modulo 180. A placement that is already set works
  // the other way round: 150 + 30 = 180, which is axis 0.
  CPreopToricData d;
  d.mode = 2;
  d.entireAxis = 10;
  d.iclCylAxis = 150;
  d.Recalculate();
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(d.iclInducedAxis, 100);
  EXPECT_EQ(d.iclPlacementAxis, 130);
  EXPECT_EQ(d.iclInducedCyl, kToricUnsetDouble);
  d.Recalculate();  // the computed placement is kept and gives the same induced axis
  EXPECT_EQ(d.iclPlacementAxis, 130);
  EXPECT_EQ(d.iclInducedAxis, 100);

  d.iclPlacementAxis = 30;
  d.Recalculate();
  EXPECT_EQ(d.valid, 1);
  EXPECT_EQ(d.iclInducedAxis, 0);

  d.iclPlacementAxis = 180;
  d.Recalculate();
  EXPECT_EQ(d.valid, 0);
  EXPECT_EQ(d.iclInducedAxis, kToricUnsetInt);

  // The cornea after the incision and the internal optics are computed in this mode too.
  CPreopToricData e = ToricPlan();
  e.mode = 2;
  e.entireCyl = 1.0;
  e.entireAxis = 90;
  e.iclCylAxis = 0;
  e.Recalculate();
  EXPECT_EQ(e.valid, 1);
  EXPECT_NEAR(e.postCornealCyl, 2.5, 1e-12);
  // The internal optics use the cornea before the incision: 1 D at 90 minus 2 D at 90 is -1 D at
  // 90, or 1 D at 0. The 2.5 D cornea would give 1.5 D.
  EXPECT_NEAR(e.internalCyl, 1.0, 1e-12);
  EXPECT_EQ(e.internalAxis, 0);
}

TEST_F(Toric, AnyOtherModeIsValidWithoutResults)
{
  CPreopToricData d = ToricPlan();
  d.mode = 7;
  d.Recalculate();
  EXPECT_EQ(d.valid, 1);
  EXPECT_EQ(d.bestModel, -1);
}

TEST_F(Toric, AdjustedPlan)
{
  CPreopToricData d;
  d.cornealCyl = 1.0;
  d.cornealAxis = 90;
  d.useAdjustment = 1;
  d.RecalculateAdjusted();
  ASSERT_EQ(d.validAdjusted, 1);
  EXPECT_EQ(d.adjustmentDone, 1);
  EXPECT_NEAR(d.adjCornealCyl, 0.5, 1e-12);
  EXPECT_EQ(d.adjCornealAxis, 90);
  // An unset incision and entire eye count as zero here, while the plain plan refuses an unset
  // incision. The internal 0.5 D at 0 below is therefore zero minus the adjusted cornea at 90.
  EXPECT_EQ(d.adjIncisionAxis, 0);
  EXPECT_EQ(d.adjSiaCyl, 0.0);
  EXPECT_EQ(d.adjSiaAxis, 90);
  EXPECT_EQ(d.adjEntireCyl, 0.0);
  EXPECT_EQ(d.adjEntireAxis, 0);
  EXPECT_NEAR(d.adjPostCornealCyl, 0.5, 1e-12);
  EXPECT_EQ(d.adjPostCornealAxis, 90);
  EXPECT_NEAR(d.adjInternalCyl, 0.5, 1e-12);
  EXPECT_EQ(d.adjInternalAxis, 0);
  EXPECT_EQ(d.adjPlacementAxis, 90);
  for (const CToricModel& m : d.adjModels) {
    EXPECT_EQ(m.axis, 0);
    EXPECT_NEAR(m.residualCyl, std::fabs(0.5 - m.cylCornea), 1e-12) << m.name;
  }
  EXPECT_EQ(d.adjBestModel, 9);  // T2 leaves 0.18 D
  EXPECT_EQ(d.valid, 0);  // the plain computation is not touched

  // The adjusted cornea is computed once per corneal input.
  d.cornealCyl = 3.0;
  d.RecalculateAdjusted();
  EXPECT_NEAR(d.adjCornealCyl, 0.5, 1e-12);
  // Code that changes the corneal input has to clear this flag, or the old adjusted cornea stays
  // in use. After the reset the result is 3 - 0.5 = 2.5 D.
  d.adjustmentDone = 0;
  d.RecalculateAdjusted();
  EXPECT_NEAR(d.adjCornealCyl, 2.5, 1e-12);
}

TEST_F(Toric, AdjustedPlanWaitsForTheChoice)
{
  CPreopToricData d;
  d.cornealCyl = 1.0;
  d.cornealAxis = 90;
  // The planted values show that a run without useAdjustment returns before it clears old results.
  // The second run clears them and then stops at the placement axis.
  d.adjModels[5].residualCyl = 7.0;
  d.adjBestModel = 5;
  d.RecalculateAdjusted();
  EXPECT_EQ(d.adjustmentDone, 0);
  EXPECT_EQ(d.validAdjusted, 0);
  EXPECT_EQ(d.adjModels[5].residualCyl, 7.0);
  EXPECT_EQ(d.adjBestModel, 5);
  EXPECT_EQ(d.adjCornealCyl, kToricUnsetDouble);

  d.useAdjustment = 1;
  d.adjPlacementAxis = 180;  // set but out of range
  d.RecalculateAdjusted();
  EXPECT_EQ(d.validAdjusted, 0);
  EXPECT_NEAR(d.adjPostCornealCyl, 0.5, 1e-12);
  EXPECT_EQ(d.adjBestModel, -1);
}

}  // namespace
