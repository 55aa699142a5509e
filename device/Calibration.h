// The instrument's own constants: one fixed 300,360-byte record that lives in the device's
// data flash, in .cal files, in the database and inside every exam. Its layout is a stored
// format; every offset below is checked at compile time.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

// Picture settings of one live video mode: seven int32 as the hardware library takes them.
struct CVideoSettings {
  int32_t colorFlag;      // 1 colour picture, 0 monochrome
  int32_t infraredLevel;  // infrared LEDs, percent
  int32_t whiteLevel;     // white LEDs, percent
  int32_t brightness;
  int32_t contrast;
  int32_t hue;
  int32_t saturation;
};
static_assert(sizeof(CVideoSettings) == 28);

// The stored record uses 4-byte packing: some doubles sit at offsets that are not multiples of 8.
// The object itself is kept on an 8-byte boundary so that the others (the ring table among
// them) are aligned; the misaligned ones are only ever read and written by value.
#pragma pack(push, 4)
class alignas(8) CCalibration {
public:
  static constexpr int kBalls = 4;
  static constexpr int kRings = 26;
  static constexpr int kMeridians = 360;
  static constexpr int kOptometerPoints = 21;  // -10 D .. +10 D in 1 D steps

  GUID id;  // null GUID: the built-in defaults, never written to a device
  char serialNumber[28];
  SYSTEMTIME saveTime;  // last write into data flash
  double laserWavelength;  // nm
  int32_t scanPointCount;
  int32_t optometerEnabled;  // 1 = the instrument has an optometer
  int32_t aodXCentralFrequency;  // Hz at scan position 0
  int32_t aodXHzPerMicron;
  int32_t aodXRmsPercent;
  int32_t aodYCentralFrequency;
  int32_t aodYHzPerMicron;
  int32_t aodYRmsPercent;
  int32_t ladExposureTime;  // µs
  int32_t ladSwapXY;
  int32_t ladXOrder;  // 0 = the X samples arrive reversed
  double ladXFocalDistance;  // µm
  int32_t ladYOrder;
  double ladYFocalDistance;  // µm
  int32_t optometerTable[kOptometerPoints];  // motor position, µm, for k - 10 D
  int32_t optometerGap;  // µm taken off every table entry
  int32_t legacyParameters[5];
  int32_t aodXDirection;
  int32_t aodYDirection;
  int32_t ctAcquisitionTime;  // s
  int32_t ctLaserThreshold;
  int32_t ctAlignmentMode;  // 0 laser threshold, 1 triangulation sensor
  int32_t ctSensorThreshold;
  int32_t wfAlignmentFrames;
  int32_t wfAllowedDecentration;  // µm
  int32_t wfAllowedMovement;  // µm
  uint8_t reserved1[340];
  int32_t videoFlipX;
  int32_t videoFlipY;
  int32_t videoWidth;  // pixels
  int32_t videoHeight;
  double videoFieldWidth;  // µm on the eye
  double videoFieldHeight;
  uint8_t videoCropRight;
  uint8_t videoCropLeft;
  uint8_t videoCropBottom;
  uint8_t videoCropTop;
  uint8_t reserved2[24];
  CVideoSettings wfMonoVideo;
  CVideoSettings wfColorVideo;
  CVideoSettings ctMonoVideo;
  double zernikeC3;  // calibration surface, dioptres
  double zernikeC4;
  double zernikeC5;
  int32_t colorVideoDelay;  // ms
  int32_t fixationLightLevel;  // percent
  int32_t farTargetLevel;
  int32_t nearTargetLevel;
  int32_t reserved3;
  int32_t ringCount;
  double ballRadius[kBalls];  // µm
  double ringRadius[kBalls][kRings][kMeridians];  // µm in the eye image; 1e9 = no value

  // Zero bytes everywhere, then the factory values; the id stays null.
  void SetDefaults();

  // The record is compared whole: a difference in any byte, reserved ones included, counts.
  bool IsSameAs(const CCalibration& other) const;

  // Deflector frequencies (Hz) for a scan position (µm); the two direction flags work in
  // opposite senses.
  void GetScanFrequencies(double x, double y, int32_t* xHz, int32_t* yHz) const;

  // Puts one pair of 512-sample detector readings into X/Y order as the optics deliver them.
  void OrderDetectorSignals(uint16_t* xSamples, uint16_t* ySamples) const;

  // The limits a topography acquisition runs with; out-of-range values are written back as
  // their defaults.
  void ClampTopographyLimits();

  // The auto-capture limits of a wavefront acquisition, defaulted when out of range.
  int32_t GetAlignmentFrames() const;
  int32_t GetAllowedDecentration() const;
  int32_t GetAllowedMovement() const;

  // The first field that no instrument can have, by name, or nullptr: a field that drives the
  // scan, the optics or the detectors outside its physical range (a frequency step that
  // overflows the deflector registers, a number that is no number, a ring table out of order).
  // A record with one is refused as a damaged one is, before any of its values is used.
  const char* FindImplausibleField() const;
  bool IsPlausible() const { return FindImplausibleField() == nullptr; }

  // The number of rings that can be used with the ring table: the stored count is typed in
  // unchecked, so it is kept to 1..26 before it indexes anything.
  int32_t GetRingCount() const;
};
#pragma pack(pop)

static_assert(sizeof(CCalibration) == 300360);
static_assert(alignof(CCalibration) == 8);
static_assert(offsetof(CCalibration, id) == 0);
static_assert(offsetof(CCalibration, serialNumber) == 16);
static_assert(offsetof(CCalibration, saveTime) == 44);
static_assert(offsetof(CCalibration, laserWavelength) == 60);
static_assert(offsetof(CCalibration, scanPointCount) == 68);
static_assert(offsetof(CCalibration, optometerEnabled) == 72);
static_assert(offsetof(CCalibration, aodXCentralFrequency) == 76);
static_assert(offsetof(CCalibration, aodXHzPerMicron) == 80);
static_assert(offsetof(CCalibration, aodXRmsPercent) == 84);
static_assert(offsetof(CCalibration, aodYCentralFrequency) == 88);
static_assert(offsetof(CCalibration, aodYHzPerMicron) == 92);
static_assert(offsetof(CCalibration, aodYRmsPercent) == 96);
static_assert(offsetof(CCalibration, ladExposureTime) == 100);
static_assert(offsetof(CCalibration, ladSwapXY) == 104);
static_assert(offsetof(CCalibration, ladXOrder) == 108);
static_assert(offsetof(CCalibration, ladXFocalDistance) == 112);
static_assert(offsetof(CCalibration, ladYOrder) == 120);
static_assert(offsetof(CCalibration, ladYFocalDistance) == 124);
static_assert(offsetof(CCalibration, optometerTable) == 132);
static_assert(offsetof(CCalibration, optometerGap) == 216);
static_assert(offsetof(CCalibration, legacyParameters) == 220);
static_assert(offsetof(CCalibration, aodXDirection) == 240);
static_assert(offsetof(CCalibration, aodYDirection) == 244);
static_assert(offsetof(CCalibration, ctAcquisitionTime) == 248);
static_assert(offsetof(CCalibration, ctLaserThreshold) == 252);
static_assert(offsetof(CCalibration, ctAlignmentMode) == 256);
static_assert(offsetof(CCalibration, ctSensorThreshold) == 260);
static_assert(offsetof(CCalibration, wfAlignmentFrames) == 264);
static_assert(offsetof(CCalibration, wfAllowedDecentration) == 268);
static_assert(offsetof(CCalibration, wfAllowedMovement) == 272);
static_assert(offsetof(CCalibration, reserved1) == 276);
static_assert(offsetof(CCalibration, videoFlipX) == 616);
static_assert(offsetof(CCalibration, videoFlipY) == 620);
static_assert(offsetof(CCalibration, videoWidth) == 624);
static_assert(offsetof(CCalibration, videoHeight) == 628);
static_assert(offsetof(CCalibration, videoFieldWidth) == 632);
static_assert(offsetof(CCalibration, videoFieldHeight) == 640);
static_assert(offsetof(CCalibration, videoCropRight) == 648);
static_assert(offsetof(CCalibration, videoCropLeft) == 649);
static_assert(offsetof(CCalibration, videoCropBottom) == 650);
static_assert(offsetof(CCalibration, videoCropTop) == 651);
static_assert(offsetof(CCalibration, reserved2) == 652);
static_assert(offsetof(CCalibration, wfMonoVideo) == 676);
static_assert(offsetof(CCalibration, wfColorVideo) == 704);
static_assert(offsetof(CCalibration, ctMonoVideo) == 732);
static_assert(offsetof(CCalibration, zernikeC3) == 760);
static_assert(offsetof(CCalibration, zernikeC4) == 768);
static_assert(offsetof(CCalibration, zernikeC5) == 776);
static_assert(offsetof(CCalibration, colorVideoDelay) == 784);
static_assert(offsetof(CCalibration, fixationLightLevel) == 788);
static_assert(offsetof(CCalibration, farTargetLevel) == 792);
static_assert(offsetof(CCalibration, nearTargetLevel) == 796);
static_assert(offsetof(CCalibration, reserved3) == 800);
static_assert(offsetof(CCalibration, ringCount) == 804);
static_assert(offsetof(CCalibration, ballRadius) == 808);
static_assert(offsetof(CCalibration, ringRadius) == 840);
