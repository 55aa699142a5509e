// The header of one exam: what the database lists of it, and the results that the exam
// processing attaches to it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>

// A point relative to the corneal vertex: the angles kappa and alpha and the offsets of the
// radial ruler and the measuring disk.
struct CExamOffset {
  int32_t valid;
  double distance;  // µm
  int32_t angle;  // degrees
  double dx;  // µm
  double dy;  // µm
};
static_assert(sizeof(CExamOffset) == 40);

// A copy of the eye image's linear ruler.
struct CExamRuler {
  int32_t valid;
  double x1;
  double y1;
  double x2;
  double y2;
};
static_assert(sizeof(CExamRuler) == 40);

class CExamHeader {
public:
  CExamHeader();

  GUID examId;
  GUID linkedExamId;  // null: none
  GUID patientId;
  GUID calibrationId;  // the calibration record in force at the capture
  GUID clinicId;
  GUID physicianId;
  GUID operatorId;
  int type;  // 1 wavefront, 2 corneal topography
  int mode;  // 1 Auto, 2 Manual, 3 Vessant64, 4 Vessant256
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int eye;  // 1 OD (device), 2 OS (device), 3 OS (user), 4 OD (user)
  int preop;  // 0 unspecified, 1 pre-operative, 2 post-operative
  int seriesNumber;
  CString note;
  uint32_t version = 0;  // major bits 24-27, minor 20-23, patch 16-19
  int year2;  // local time of the last save
  int month2;
  int day2;
  int hour2;
  int minute2;
  int second2;
  int listIndex = 0;  // 1..n in the patient's exam list
  int fromDatabase;  // 1 once loaded from or saved to the database
  CString resultText;  // remarks of the exam processing, one per line
  CExamOffset angleKappa{};  // pupil centre relative to the vertex
  CExamOffset angleAlpha{};  // limbus centre relative to the vertex
  CExamRuler linearRuler{};
  CExamOffset radialRulerOffset{};
  CExamOffset diskOffset{};

  // Resets everything that describes the exam. The version word, the list position and the
  // result values stay, and so do the valid flags of the rulers and the disk.
  void Clear();

  bool IsOD() const { return eye == 1 || eye == 4; }
  bool IsOS() const { return eye == 2 || eye == 3; }

  CString GetEyeText() const;  // "OD", "OS" or empty
  CString GetTypeText() const;  // "Wavefront", "Corneal Topography" or empty
  CString GetModeText() const;  // "Auto", "Manual", "Vessant64", "Vessant256" or empty
  CString GetPreopText() const;  // "Pre", "Post" or empty
  CString GetVersionText() const;  // "major.minor.patch"
};
