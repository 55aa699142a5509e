// The pre-operative toric record of one exam: measured and entered astigmatism, the toric lens
// tables and the planned post-operative results. Astigmatism is a vector on the doubled-angle
// plane, so every result is one or more sums of cylinders.
#pragma once

#include "platform/base/String.h"

// Markers of a value that was never entered or computed.
constexpr double kToricUnsetDouble = 1e9;
constexpr int kToricUnsetInt = 1000000000;

// One toric lens model of a table, with its computed placement and residual.
struct CToricModel {
  CString name;
  double cylIol = 0.0;  // lens cylinder at the lens plane, D
  double cylCornea = 0.0;  // the same at the corneal plane; the computations use this one
  int axis = kToricUnsetInt;  // placement axis + 90, modulo 180
  double residualCyl = kToricUnsetDouble;  // entire-eye cylinder with this model
  int residualAxis = kToricUnsetInt;
};

// The sum of cylinder (power1, axis1) and cylinder (power2, axis2); a negative power subtracts.
// Axes are 0..179 degrees; the result axis is 0..179.
void AddCylinders(double* power, int* axis, double power1, double power2, int axis1, int axis2);

class CPreopToricData {
public:
  static constexpr int kModelCount = 12;

  CPreopToricData();

  int valid;  // the results of the current mode are computed
  int validAdjusted;
  int mode;  // 0 toric IOL, 1 toric IOL check and enhancement, 2 ICL
  int markAngle1;  // negative: the full-screen view keeps its own marks in markValues
  int markAngle2;
  double markValues[4];

  double simKCyl;
  int simKAxis;
  double cornealWfCyl;
  int cornealWfAxis;
  double cornealCyl;  // the corneal astigmatism the computations use
  int cornealAxis;
  double internalCyl;  // entire eye minus cornea
  int internalAxis;
  double wfEntireCyl;
  int wfEntireAxis;
  double entireCyl;  // the entire-eye astigmatism the computations use
  int entireAxis;

  double adjSimKCyl;
  int adjSimKAxis;
  double adjCornealWfCyl;
  int adjCornealWfAxis;
  double adjCornealCyl;
  int adjCornealAxis;
  double adjInternalCyl;
  int adjInternalAxis;
  double adjWfEntireCyl;
  int adjWfEntireAxis;
  double adjEntireCyl;
  int adjEntireAxis;

  int useAdjustment;
  int savedUseAdjustment;  // carries useAdjustment while other screens are shown
  int adjustmentDone;  // the adjusted cornea belongs to the current corneal input

  int incisionAxis;  // 0..359
  double siaCyl;  // surgically induced cylinder, 0..2 D
  int siaAxis;
  double iolSphere;
  int placementAxis;  // 0..179
  CToricModel models[kModelCount];
  int selectedModel;  // -1: none
  int bestModel;  // -1: none

  int adjIncisionAxis;
  double adjSiaCyl;
  int adjSiaAxis;
  double adjIolSphere;
  int adjPlacementAxis;
  CToricModel adjModels[kModelCount];
  int adjSelectedModel;
  int adjBestModel;

  double iclCyl;
  int iclCylAxis;
  int iclPlacementAxis;
  double iclInducedCyl;
  int iclInducedAxis;

  double postCornealCyl;  // cornea after the incision
  int postCornealAxis;
  double postInternalCyl;  // the lens at the corneal plane
  int postInternalAxis;
  double postEntireCyl;  // predicted entire-eye astigmatism
  int postEntireAxis;

  double adjIclCyl;
  int adjIclCylAxis;
  int adjIclPlacementAxis;
  double adjIclInducedCyl;
  int adjIclInducedAxis;
  double adjPostCornealCyl;
  int adjPostCornealAxis;
  double adjPostInternalCyl;
  int adjPostInternalAxis;
  double adjPostEntireCyl;
  int adjPostEntireAxis;

  // Unset the computed values of the plain (adjusted) computation; inputs stay.
  void Reset();
  void ResetAdjusted();

  // The adjusted corneal astigmatism: an axis-dependent cylinder added at 0 degrees.
  void ComputeAdjustedCornea();

  // Recompute every plain result for the current mode; valid stays 0 on missing inputs.
  void Recalculate();
  // Recompute the adjusted results; nothing happens while useAdjustment is 0.
  void RecalculateAdjusted();
};
