// The exam record: the byte form of a whole wavefront or topography exam as the database
// module stores it (packed) and patient archives carry it. A record opens with the exam header
// record and a length field; the fixed part grew by appending groups, so a reader takes a group
// only when it ends inside the stored fixed part and gives the rest their defaults.
#pragma once

#include "database/ExamHeader.h"
#include "database/ModuleContract.h"
#include "exam/LADSignal.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CCTExam;
class CWFExam;

#pragma pack(push, 1)

struct OutlineGroup {  // pupil or limbus
  uint8_t present;
  double x;
  double y;
  double radius[360];  // one per degree, degree 0 first
  double minRadius;
  double maxRadius;
  double meanRadius;
};

struct VertexGroup {
  uint8_t present;
  double x;
  double y;
};

struct RadialRulerGroup {
  uint8_t present;
  double x;
  double y;
  double radius;
};

struct DiskGroup {
  uint8_t present;
  double x;
  double y;
  double outerRadius;
  double innerRadius;
};

struct LinearRulerGroup {
  uint8_t present;
  double x1;
  double y1;
  double x2;
  double y2;
};

struct LensDotsGroup {
  uint8_t present;
  double x[3];
  double y[3];
};

struct RingsGroup {
  uint8_t present;
  double radius[26][360];  // ring 1 from degree 0 first; 1e9 = no value
};

struct RecordTime {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
};

struct WFExamRecordFixed {
  ExamHeaderRecord header;
  int32_t fixedLength;
  double scanDiameter;
  double optometerPosition;
  double prescanSphere;
  double prescanCylinder;
  int32_t prescanAxis;
  double trialLensPower;
  int32_t trialLensBaseCurve;
  int32_t pointForm;  // 1: the points carry the detector signals, 0: spot displacements
  int32_t pointCount;
  int32_t pointSize;
  int32_t imageCount;
  LensDotsGroup lensDots;
  VertexGroup vertex;
  OutlineGroup pupil;
  uint8_t reserved;
  OutlineGroup limbus;
  RecordTime written;
  char trialLensBaseCurveText[21];
  char lensOrderNote[101];
  double lensOrderReserved;
  double lensManifestSphere;
  double lensManifestCylinder;
  int32_t lensManifestAxis;
  uint8_t alignedOnIrDots;
  GUID linkedExamId;
  double scanCenterX;
  double scanCenterY;
  RadialRulerGroup radialRuler;
  DiskGroup disk;
  LinearRulerGroup linearRuler;
};

struct ScanPointRecord0 {
  int32_t shot;
  int32_t rejected;
  double radius;
  double angle;
  double displacementX;
  double displacementY;
};

struct ScanPointRecord1 {
  int32_t shot;
  int32_t rejected;
  double radius;
  double angle;
  uint16_t xSamples[LAD_SAMPLES];
  uint16_t ySamples[LAD_SAMPLES];
};

struct CTExamRecordFixed {
  ExamHeaderRecord header;
  int32_t fixedLength;
  int32_t imageCount;  // 1, or 2 with the colour image
  OutlineGroup limbus;
  OutlineGroup pupil;
  VertexGroup vertex;
  RingsGroup rings;
  RecordTime written;
  GUID linkedExamId;
  RadialRulerGroup radialRuler;
  DiskGroup disk;
  LinearRulerGroup linearRuler;
  OutlineGroup colorLimbus;
  OutlineGroup colorPupil;
  VertexGroup colorVertex;
  RadialRulerGroup colorRadialRuler;
  DiskGroup colorDisk;
  LinearRulerGroup colorLinearRuler;
};

#pragma pack(pop)

constexpr int EXAM_RECORD_HEADER_SIZE = 253;
constexpr int EXAM_RECORD_FIXED_START = 257;  // after the header and the length field
constexpr int WF_EXAM_FIXED_LENGTH = 6275;
constexpr int CT_EXAM_FIXED_LENGTH = 86829;
constexpr int WF_POINT_SIZE_DISPLACEMENTS = 40;
constexpr int WF_POINT_SIZE_SIGNALS = 2072;
// No record the program writes comes near this; a claim above it is refused unread.
constexpr int EXAM_RECORD_MAX_SIZE = 64 << 20;

static_assert(sizeof(OutlineGroup) == 1 + 2920 && sizeof(VertexGroup) == 1 + 16);
static_assert(sizeof(RadialRulerGroup) == 1 + 24 && sizeof(DiskGroup) == 1 + 32);
static_assert(sizeof(LinearRulerGroup) == 1 + 32 && sizeof(LensDotsGroup) == 1 + 48);
static_assert(sizeof(RingsGroup) == 1 + 74880 && sizeof(RecordTime) == 24);
static_assert(sizeof(ScanPointRecord0) == WF_POINT_SIZE_DISPLACEMENTS);
static_assert(sizeof(ScanPointRecord1) == WF_POINT_SIZE_SIGNALS);
static_assert(offsetof(ScanPointRecord0, radius) == 8 && offsetof(ScanPointRecord0, angle) == 16);
static_assert(offsetof(ScanPointRecord0, displacementX) == 24 && offsetof(ScanPointRecord0, displacementY) == 32);
static_assert(offsetof(ScanPointRecord1, xSamples) == 24 && offsetof(ScanPointRecord1, ySamples) == 1048);

static_assert(offsetof(WFExamRecordFixed, fixedLength) == 253 && offsetof(WFExamRecordFixed, scanDiameter) == 257);
static_assert(offsetof(WFExamRecordFixed, optometerPosition) == 265);
static_assert(offsetof(WFExamRecordFixed, prescanSphere) == 273 && offsetof(WFExamRecordFixed, prescanCylinder) == 281);
static_assert(offsetof(WFExamRecordFixed, prescanAxis) == 289 && offsetof(WFExamRecordFixed, trialLensPower) == 293);
static_assert(offsetof(WFExamRecordFixed, trialLensBaseCurve) == 301 && offsetof(WFExamRecordFixed, pointForm) == 305);
static_assert(offsetof(WFExamRecordFixed, pointCount) == 309 && offsetof(WFExamRecordFixed, pointSize) == 313);
static_assert(offsetof(WFExamRecordFixed, imageCount) == 317 && offsetof(WFExamRecordFixed, lensDots) == 321);
static_assert(offsetof(WFExamRecordFixed, vertex) == 370 && offsetof(WFExamRecordFixed, pupil) == 387);
static_assert(offsetof(WFExamRecordFixed, reserved) == 3308 && offsetof(WFExamRecordFixed, limbus) == 3309);
static_assert(offsetof(WFExamRecordFixed, written) == 6230);
static_assert(offsetof(WFExamRecordFixed, trialLensBaseCurveText) == 6254);
static_assert(offsetof(WFExamRecordFixed, lensOrderNote) == 6275);
static_assert(offsetof(WFExamRecordFixed, lensOrderReserved) == 6376);
static_assert(offsetof(WFExamRecordFixed, lensManifestSphere) == 6384);
static_assert(offsetof(WFExamRecordFixed, lensManifestCylinder) == 6392);
static_assert(offsetof(WFExamRecordFixed, lensManifestAxis) == 6400);
static_assert(offsetof(WFExamRecordFixed, alignedOnIrDots) == 6404);
static_assert(offsetof(WFExamRecordFixed, linkedExamId) == 6405 && offsetof(WFExamRecordFixed, scanCenterX) == 6421);
static_assert(offsetof(WFExamRecordFixed, radialRuler) == 6437 && offsetof(WFExamRecordFixed, disk) == 6462);
static_assert(offsetof(WFExamRecordFixed, linearRuler) == 6495);
static_assert(sizeof(WFExamRecordFixed) == 6528 && sizeof(WFExamRecordFixed) == 253 + WF_EXAM_FIXED_LENGTH);

static_assert(offsetof(CTExamRecordFixed, imageCount) == 257 && offsetof(CTExamRecordFixed, limbus) == 261);
static_assert(offsetof(CTExamRecordFixed, pupil) == 3182 && offsetof(CTExamRecordFixed, vertex) == 6103);
static_assert(offsetof(CTExamRecordFixed, rings) == 6120 && offsetof(CTExamRecordFixed, written) == 81001);
static_assert(offsetof(CTExamRecordFixed, linkedExamId) == 81025);
static_assert(offsetof(CTExamRecordFixed, radialRuler) == 81041 && offsetof(CTExamRecordFixed, disk) == 81066);
static_assert(offsetof(CTExamRecordFixed, linearRuler) == 81099);
static_assert(offsetof(CTExamRecordFixed, colorLimbus) == 81132 && offsetof(CTExamRecordFixed, colorPupil) == 84053);
static_assert(offsetof(CTExamRecordFixed, colorVertex) == 86974);
static_assert(offsetof(CTExamRecordFixed, colorRadialRuler) == 86991);
static_assert(offsetof(CTExamRecordFixed, colorDisk) == 87016);
static_assert(offsetof(CTExamRecordFixed, colorLinearRuler) == 87049);
static_assert(sizeof(CTExamRecordFixed) == 87082 && sizeof(CTExamRecordFixed) == 253 + CT_EXAM_FIXED_LENGTH);

// Exam record outcomes beyond 1/0: a topography exam without its infrared picture.
constexpr int EXAM_RECORD_NO_IMAGE = -1;

// The exam header record of a header; the note keeps everything the field holds.
void FillExamHeaderRecord(const CExamHeader& header, ExamHeaderRecord& record);

// Builds the full current record; `written` is the local time stored as the save time (the
// exam's header takes it too). 1 when built.
int WriteWFExamRecord(CWFExam& exam, const SYSTEMTIME& written, std::vector<BYTE>& record);
// 1 when built; EXAM_RECORD_NO_IMAGE when the infrared eye image has no pixels.
int WriteCTExamRecord(CCTExam& exam, const SYSTEMTIME& written, std::vector<BYTE>& record);

// The fixed part alone, as WriteCTExamRecord builds it; the colour image's marks go in with an
// imageCount of 2.
void FillCTExamRecordFixed(const CCTExam& exam, int imageCount, const SYSTEMTIME& written, CTExamRecordFixed& fixed);

// The check that refused a record.
enum class ExamRecordFault {
  None,
  LengthField,  // no room for the fixed part's length field, or a length negative or past the end
  FixedPart,    // a fixed part that ends before the fields every layout has
  PointForm,    // neither of the two point forms
  PointCount,   // a negative count, or more points than the record holds at their stated size
  PointSize,    // a point slot negative or smaller than its form
  ImageCount,   // fewer than none or more than three pictures
  ImageSize,    // a picture's byte count missing, negative or past the record's end
  Memory,       // the points could not be kept
  // Why the database object's exam loading gave no exam before or after the readers:
  NotStored,    // no stored data for the exam, more than a record may hold, or the module failed
  Packing,      // stored data that do not unpack to a record (damaged, or a wrong digest)
  Calibration,  // the record was read but its calibration is missing or damaged
};

// Fill the exam from an unpacked record. Every stated length (fixed part, points, images) is
// checked against the record before it is read: a record that claims more than it holds is
// refused (0), and fault, when given, says which check refused it. Legacy databases (type 2)
// give version 3.0.0.
int ReadWFExamRecord(const BYTE* record, size_t size, CWFExam& exam, int databaseType,
                     ExamRecordFault* fault = nullptr);
int ReadCTExamRecord(const BYTE* record, size_t size, CCTExam& exam, int databaseType,
                     ExamRecordFault* fault = nullptr);

// The linked exam's GUID (zero when the record is too old or unreadable), and for wavefront
// records (examType 1) the scan diameter and image count, else the image count.
GUID PeekExamRecord(const BYTE* record, size_t size, int examType, double& scanDiameter, int& imageCount);
