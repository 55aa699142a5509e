/*
 * Adds astigmatisms as vectors and uses the sums to predict what each toric lens model would leave
 * in the eye. The constructor marks powers and axes as unset and fills both lens tables.
 * Recalculate clears the results, checks the inputs and follows mode, setting valid only once a
 * branch has succeeded. RecalculateAdjusted does the like for the adjusted cornea, which
 * ComputeAdjustedCornea derives once while adjustmentDone guards it. A caller that changes the
 * corneal input must therefore clear adjustmentDone, and must put the marker back into a placement
 * axis to get its default again.
 */
#include "planner/PreopToricData.h"

#include "foundation/Helpers.h"
#include "platform/base/Assert.h"

#include <cfloat>
#include <cmath>

namespace {

struct ModelRow {
  const wchar_t* name;
  double cylIol;
  double cylCornea;
};

// Table order is the model's identity and decides ties.
constexpr ModelRow kModelRows[CPreopToricData::kModelCount] = {
    {L"Non-toric", 0.00, 0.00}, {L"T3", 1.50, 1.03},  {L"T4", 2.25, 1.55},
    {L"T5", 3.00, 2.06},        {L"T6", 3.75, 2.58},  {L"T7", 4.50, 3.09},
    {L"T8", 5.25, 3.61},        {L"T9", 6.00, 4.12},  {L"T6+", 4.00, 2.74},
    {L"T2", 1.00, 0.68},        {L"T3+", 2.00, 1.38}, {L"T5+", 3.50, 2.41},
};

// The marker is refused explicitly, so even a range wide enough to hold it would reject it; both
// limits count as inside.
bool InRange(double v, double low, double high) { return v != kToricUnsetDouble && v >= low && v <= high; }
bool InRange(int v, int low, int high) { return v != kToricUnsetInt && v >= low && v <= high; }
bool IsAxis(int a) { return InRange(a, 0, 179); }

void FillModels(CToricModel (&table)[CPreopToricData::kModelCount])
{
  for (int i = 0; i < CPreopToricData::kModelCount; ++i) {
    table[i].name = kModelRows[i].name;
    table[i].cylIol = kModelRows[i].cylIol;
    table[i].cylCornea = kModelRows[i].cylCornea;
  }
}

// Clears only the placement results: names and powers must survive, because FillModels runs just
// in the constructor.
void ResetModels(CToricModel (&table)[CPreopToricData::kModelCount])
{
  for (CToricModel& m : table) {
    m.axis = kToricUnsetInt;
    m.residualCyl = kToricUnsetDouble;
    m.residualAxis = kToricUnsetInt;
  }
}

// Places every model perpendicular to the placement axis on the given cornea and returns the
// first model with the smallest residual.
int PlaceModels(CToricModel (&table)[CPreopToricData::kModelCount], int placementAxis,
                double corneaCyl, int corneaAxis)
{
  int best = -1;
  double smallest = DBL_MAX;
  for (int i = 0; i < CPreopToricData::kModelCount; ++i) {
    CToricModel& m = table[i];
    m.axis = (placementAxis + 90) % 180;
    AddCylinders(&m.residualCyl, &m.residualAxis, corneaCyl, m.cylCornea, corneaAxis, m.axis);
    // The strict comparison keeps the earlier model on a tie. A cornea of 2.00 at 90 with
    // placement axis 90 gives lens axis 0 and residuals of |2.00 - cylCornea|, so T5 with 2.06
    // leaves 0.06 and wins as index 3.
    if (m.residualCyl < smallest) {
      smallest = m.residualCyl;
      best = i;
    }
  }
  return best;
}

// The tables cover 0..359, so an axis is taken modulo 180 before it is doubled; the doubled
// angle has that period anyway.
int TableAxis(int axis)
{
  if (!ASSERT_CHECK(axis >= 0 && axis <= 179)) {
    // The remainder keeps its sign in C++, so -10 stays -10 here and the next line makes it 170.
    axis %= 180;
    if (axis < 0) axis += 180;
  }
  return axis;
}

}  // namespace

// Each cylinder becomes a vector at twice its axis, and the angle of the sum is halved again;
// 28.6479 is 180 / (2 * pi), from radians to half degrees. Adding 3 at axis 0 and 4 at axis 45
// gives x = 3 and y = 4, hence power 5 and 53.13 degrees, which becomes axis 27. Either output
// pointer may be null.
void AddCylinders(double* power, int* axis, double power1, double power2, int axis1, int axis2)
{
  const int a1 = 2 * TableAxis(axis1);
  const int a2 = 2 * TableAxis(axis2);
  const double x = power1 * g_CosDeg[a1] + power2 * g_CosDeg[a2];
  const double y = power1 * g_SinDeg[a1] + power2 * g_SinDeg[a2];
  if (power) *power = std::sqrt(x * x + y * y);
  // Half the doubled angle; a half angle that rounds to 180 is axis 0.
  if (axis) *axis = (int)std::floor(PolarAngle(y, x) * 28.64788975654116 + 0.5) % 180;
}

CPreopToricData::CPreopToricData()
{
  valid = 0;
  validAdjusted = 0;
  mode = 0;
  markAngle1 = 0;
  markAngle2 = 180;
  for (double& v : markValues) v = 0.0;

  double* cyls[] = {&simKCyl, &cornealWfCyl, &cornealCyl, &internalCyl, &wfEntireCyl, &entireCyl,
                    &adjSimKCyl, &adjCornealWfCyl, &adjCornealCyl, &adjInternalCyl,
                    &adjWfEntireCyl, &adjEntireCyl, &siaCyl, &iolSphere, &adjSiaCyl,
                    &adjIolSphere, &iclCyl, &iclInducedCyl, &postCornealCyl, &postInternalCyl,
                    &postEntireCyl, &adjIclCyl, &adjIclInducedCyl, &adjPostCornealCyl,
                    &adjPostInternalCyl, &adjPostEntireCyl};
  for (double* v : cyls) *v = kToricUnsetDouble;
  int* axes[] = {&simKAxis, &cornealWfAxis, &cornealAxis, &internalAxis, &wfEntireAxis,
                 &entireAxis, &adjSimKAxis, &adjCornealWfAxis, &adjCornealAxis, &adjInternalAxis,
                 &adjWfEntireAxis, &adjEntireAxis, &incisionAxis, &siaAxis, &placementAxis,
                 &adjIncisionAxis, &adjSiaAxis, &adjPlacementAxis, &iclCylAxis,
                 &iclPlacementAxis, &iclInducedAxis, &postCornealAxis, &postInternalAxis,
                 &postEntireAxis, &adjIclCylAxis, &adjIclPlacementAxis, &adjIclInducedAxis,
                 &adjPostCornealAxis, &adjPostInternalAxis, &adjPostEntireAxis};
  for (int* v : axes) *v = kToricUnsetInt;

  useAdjustment = 0;
  savedUseAdjustment = 0;
  adjustmentDone = 0;
  FillModels(models);
  FillModels(adjModels);
  selectedModel = -1;
  adjSelectedModel = -1;
  bestModel = -1;
  adjBestModel = -1;
  Reset();
  ResetAdjusted();
}

// Leaves placementAxis, iclPlacementAxis and selectedModel alone, so the next calculation predicts
// for the same lens in the same position.
void CPreopToricData::Reset()
{
  valid = 0;
  siaAxis = kToricUnsetInt;
  internalCyl = kToricUnsetDouble;
  internalAxis = kToricUnsetInt;
  ResetModels(models);
  iclInducedCyl = kToricUnsetDouble;
  iclInducedAxis = kToricUnsetInt;
  postCornealCyl = kToricUnsetDouble;
  postCornealAxis = kToricUnsetInt;
  postInternalCyl = kToricUnsetDouble;
  postInternalAxis = kToricUnsetInt;
  postEntireCyl = kToricUnsetDouble;
  postEntireAxis = kToricUnsetInt;
  bestModel = -1;
}

void CPreopToricData::ResetAdjusted()
{
  validAdjusted = 0;
  adjSiaAxis = kToricUnsetInt;
  adjInternalCyl = kToricUnsetDouble;
  adjInternalAxis = kToricUnsetInt;
  ResetModels(adjModels);
  adjIclInducedCyl = kToricUnsetDouble;
  adjIclInducedAxis = kToricUnsetInt;
  adjPostCornealCyl = kToricUnsetDouble;
  adjPostCornealAxis = kToricUnsetInt;
  adjPostInternalCyl = kToricUnsetDouble;
  adjPostInternalAxis = kToricUnsetInt;
  adjPostEntireCyl = kToricUnsetDouble;
  adjPostEntireAxis = kToricUnsetInt;
  adjBestModel = -1;
}

// A cornea near 90 gets 0.5 and one near 0 gets 0.3; from 31 to 59 and 121 to 149 it is copied
// unchanged. The addition lies at axis 0, so 2.00 at 90 shrinks to 1.50 at 90, while 2.00 at 0
// grows to 2.30.
void CPreopToricData::ComputeAdjustedCornea()
{
  const int a = cornealAxis;
  double addition = 0.0;
  if (a >= 60 && a <= 120) {
    addition = 0.5;
  } else if ((a >= 150 && a <= 179) || (a >= 0 && a <= 30)) {
    addition = 0.3;
  }
  // Without a corneal power there is nothing to add to: the adjusted cornea stays unset rather
  // than becoming the marker plus the addition.
  if (addition == 0.0 || cornealCyl == kToricUnsetDouble) {
    adjCornealCyl = cornealCyl;
    adjCornealAxis = a;
    return;
  }
  AddCylinders(&adjCornealCyl, &adjCornealAxis, cornealCyl, addition, a, 0);
}

void CPreopToricData::Recalculate()
{
  Reset();
  if (mode == 1) {
    // An eye that already has its lens gets no new incision.
    incisionAxis = 0;
    siaCyl = 0.0;
  }

  const bool corneaOk = InRange(cornealCyl, 0.0, 10.0) && IsAxis(cornealAxis);
  const bool conditionA = corneaOk && InRange(incisionAxis, 0, 359) && InRange(siaCyl, 0.0, 2.0);
  if (conditionA) {
    // The induced cylinder lies across the incision. Incisions at 120 and 300 share a meridian,
    // and both give 30.
    siaAxis = (incisionAxis + 90) % 180;
    AddCylinders(&postCornealCyl, &postCornealAxis, cornealCyl, siaCyl, cornealAxis, siaAxis);
  }
  const bool conditionB = corneaOk && InRange(entireCyl, 0.0, 10.0) && IsAxis(entireAxis);
  if (conditionB) {
    // The negative power reverses the cornea's vector, which subtracts it: 3.00 at 90 less 2.00 at
    // 90 leaves 1.00 at 90.
    AddCylinders(&internalCyl, &internalAxis, entireCyl, -cornealCyl, entireAxis, cornealAxis);
  }

  switch (mode) {
    case 0: {
      if (!conditionA) return;
      // The default is stored, so later runs treat it like an entered axis, even after the cornea
      // has changed.
      if (placementAxis == kToricUnsetInt) placementAxis = postCornealAxis;
      if (!IsAxis(placementAxis)) return;
      bestModel = PlaceModels(models, placementAxis, postCornealCyl, postCornealAxis);
      // Without a selected lens the predicted values stay unset, yet the table and bestModel are
      // still valid.
      if (selectedModel >= 0 && selectedModel < kModelCount) {
        const CToricModel& m = models[selectedModel];
        postInternalCyl = m.cylCornea;
        postInternalAxis = m.axis;
        postEntireCyl = m.residualCyl;
        postEntireAxis = m.residualAxis;
      }
      valid = 1;
      return;
    }
    case 1:
      if (!conditionA || !conditionB) return;
      // The internal cylinder keeps its power but is turned across the cornea, so the two oppose
      // each other: a cornea of 2.00 at 90 and an internal 1.50 leave 0.50 at 90.
      postInternalCyl = internalCyl;
      placementAxis = postCornealAxis;
      postInternalAxis = (postCornealAxis + 90) % 180;
      AddCylinders(&postEntireCyl, &postEntireAxis, postCornealCyl, internalCyl, postCornealAxis,
                   postInternalAxis);
      valid = 1;
      return;
    case 2:
      if (!IsAxis(entireAxis) || !IsAxis(iclCylAxis)) return;
      if (iclPlacementAxis == kToricUnsetInt) {
        iclInducedAxis = (entireAxis + 90) % 180;
        // The difference may be negative, hence the correction below. Entire axis 20 asks for an
        // induced axis of 110; with a lens cylinder at 150 that is -40, so the lens is placed at
        // 140. The other branch runs the sum the opposite way.
        iclPlacementAxis = (iclInducedAxis - iclCylAxis) % 180;
        if (iclPlacementAxis < 0) iclPlacementAxis += 180;
      } else {
        if (!IsAxis(iclPlacementAxis)) return;
        iclInducedAxis = (iclCylAxis + iclPlacementAxis) % 180;
      }
      valid = 1;
      return;
    default:
      valid = 1;
      return;
  }
}

void CPreopToricData::RecalculateAdjusted()
{
  // Earlier adjusted results, validAdjusted included, stay as they were.
  if (useAdjustment == 0) return;
  // An adjusted cornea already marked as done is used as it stands, so the addition is not applied
  // a second time.
  if (adjustmentDone != 1) {
    ComputeAdjustedCornea();
    adjustmentDone = 1;
  }
  ResetAdjusted();
  adjIncisionAxis = 0;
  adjSiaCyl = 0.0;
  adjEntireCyl = 0.0;
  adjEntireAxis = 0;

  if (!InRange(adjCornealCyl, 0.0, 10.0) || !IsAxis(adjCornealAxis)) return;
  adjSiaAxis = 90;
  // Adding nothing only normalises the adjusted cornea.
  AddCylinders(&adjPostCornealCyl, &adjPostCornealAxis, adjCornealCyl, 0.0, adjCornealAxis, 90);
  // With the entire eye taken as zero, the internal part is the cornea's exact opposite: the same
  // power, 90 degrees away.
  AddCylinders(&adjInternalCyl, &adjInternalAxis, 0.0, -adjCornealCyl, 0, adjCornealAxis);

  if (adjPlacementAxis == kToricUnsetInt) adjPlacementAxis = adjPostCornealAxis;
  if (!IsAxis(adjPlacementAxis)) return;
  adjBestModel = PlaceModels(adjModels, adjPlacementAxis, adjPostCornealCyl, adjPostCornealAxis);
  validAdjusted = 1;
}
