// The calibration record's fields as the service dialogs show them in their controls: one table
// per dialog says which control shows which field in which form, and one Fill and one Apply
// serve every table.
#pragma once

#include "device/Calibration.h"

#include <cstddef>

class CWnd;

enum class CalField {
  Guid,       // GUID text, read-only
  Serial,     // text; applied as its first 27 characters in ANSI
  Date,       // saveTime "%04i-%02i-%02i", read-only
  Time,       // saveTime "%02i:%02i", read-only
  Int,        // "%i"
  ShownInt,   // "%i", not applied
  Fixed0,     // double "%.0f"
  Fixed3,     // double "%.3f"
  Check,      // int: checked when nonzero, applied 1 / 0
  CheckOne,   // int: checked when exactly 1, applied 1 / 0
  Flip,       // int: checked when 0, applied 1 when unchecked
  RadioPair,  // int: the radio at id checked when 0, the one at id + 1 otherwise; applied 0 / 1
};

struct CalFieldControl {
  int id;
  CalField kind;
  size_t offset;  // of the field in CCalibration
};

#define CAL_FIELD(id, kind, member) CalFieldControl{id, CalField::kind, offsetof(CCalibration, member)}

void FillCalibrationControls(CWnd* dialog, const CCalibration& record, const CalFieldControl* fields, int count);
void ApplyCalibrationControls(const CWnd* dialog, CCalibration& record, const CalFieldControl* fields, int count);

// The ten detector values that the quick wavefront test tries out and its callers put back.
struct DetectorValues {
  double c3, c4, c5;
  int32_t exposure, swapXY, xOrder;
  double xFocal;
  int32_t yOrder;
  double yFocal;
  int32_t optometerEnabled;
  static DetectorValues Of(const CCalibration& c);
  void PutInto(CCalibration& c) const;
};
