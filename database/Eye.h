// One eye of a patient with its manifest refraction and keratometry.
#pragma once

#include "platform/base/Types.h"

class CEye {
public:
  GUID id = GUID_NULL;
  GUID patientId = GUID_NULL;
  int eye = 1;  // 1 OD, 2 OS
  double manifestVertex = 0.0;  // mm
  double manifestSphere = 0.0;  // D
  double manifestCylinder = 0.0;  // D
  int manifestAxis = 0;  // degrees
  double k1 = 0.0;  // D
  double k2 = 0.0;  // D
  int k2Axis = 0;  // degrees
};
