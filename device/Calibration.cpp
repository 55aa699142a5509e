/*
 * Fills a calibration record with factory values, checks it for impossible ones and turns its raw
 * fields into values the device code can use. Out-of-range numbers meet one of three rules:
 * FindImplausibleField names the first and changes nothing, the wavefront getters and
 * ClampTopographyLimits substitute a default, and GetRingCount and GetScanFrequencies go to the
 * nearest limit. Only SetDefaults and ClampTopographyLimits change the record. Range tests on
 * doubles are written so that NaN fails them.
 */
#include "device/Calibration.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

void SetVideo(CVideoSettings& v, int32_t colorFlag, int32_t infrared, int32_t white,
              int32_t brightness, int32_t contrast, int32_t hue, int32_t saturation)
{
  v = CVideoSettings{colorFlag, infrared, white, brightness, contrast, hue, saturation};
}

// The replacement is a fixed default, not the nearer bound: with limits 1 to 19 and default 3, as
// GetAlignmentFrames uses, 25 gives 3.
int32_t InRangeOr(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
  return value >= low && value <= high ? value : fallback;
}

// A value for an int32 register: the nearest one when it lies beyond them, 0 when it is no number.
int32_t SaturateToInt32(double value)
{
  // NaN is the only value that differs from itself. It and numbers beyond the int32 range must be
  // caught before the cast, whose result would otherwise be undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return (int32_t)value;
}

bool Within(double value, double low, double high) { return value >= low && value <= high; }  // false for NaN

// The physical ranges of the fields the device and the processing use.
constexpr int32_t kMinCentreHz = 1000000, kMaxCentreHz = 1000000000;
constexpr int32_t kMaxHzPerMicron = 100000;
constexpr int32_t kMaxExposureUs = 1000000;
constexpr double kMaxFocalDistance = 1e7;  // µm
constexpr int32_t kMaxMotorPosition = 1000000;  // µm, either side of the motor's zero
constexpr double kMaxFieldSize = 1e6;  // µm
constexpr double kMaxZernike = 1000.0;  // dioptres
constexpr double kMaxBallRadius = 1e6;  // µm
constexpr double kMaxRingRadius = 1e6;  // µm in the eye image
constexpr double kNoRing = 1e9;  // a ring that was not found on that meridian
constexpr int32_t kVideoWidth = 624, kVideoHeight = 468;  // the picture the camera delivers
constexpr int kMaxCropColumns = 16, kMaxCropLines = 10;
constexpr int32_t kMaxCameraValue = 255;

bool VideoSettingsPlausible(const CVideoSettings& v)
{
  return Within(v.infraredLevel, 0, 100) && Within(v.whiteLevel, 0, 100) && Within(v.brightness, 0, kMaxCameraValue) &&
         Within(v.contrast, 0, kMaxCameraValue) && Within(v.hue, 0, kMaxCameraValue) &&
         Within(v.saturation, 0, kMaxCameraValue);
}

}  // namespace

void CCalibration::SetDefaults()
{
  // Clears the reserved bytes too, since IsSameAs compares them. Fields not set below stay 0: the
  // wavefront limits then read as their getters' defaults 3, 300 and 30, and the zero ring table
  // counts as never calibrated.
  std::memset(this, 0, sizeof(CCalibration));

  laserWavelength = 785.0;
  scanPointCount = 256;
  optometerEnabled = 1;
  aodXCentralFrequency = 60000000;
  aodXHzPerMicron = 2000;
  aodXRmsPercent = 10;
  aodYCentralFrequency = 60000000;
  aodYHzPerMicron = 2000;
  aodYRmsPercent = 100;
  ladExposureTime = 1024;
  ladXFocalDistance = 75000.0;
  ladYFocalDistance = 75000.0;
  const int32_t legacy[5] = {12, 7, 180, 18, 40};
  std::memcpy(legacyParameters, legacy, sizeof(legacyParameters));
  ctAcquisitionTime = 30;
  ctLaserThreshold = 160;
  videoWidth = 624;
  videoHeight = 468;
  videoFieldWidth = 16000.0;
  videoFieldHeight = 12000.0;
  SetVideo(wfMonoVideo, 0, 50, 0, 150, 255, 0, 255);
  SetVideo(wfColorVideo, 1, 0, 50, 150, 255, 0, 255);
  SetVideo(ctMonoVideo, 0, 0, 0, 150, 255, 0, 255);
  colorVideoDelay = 280;
  fixationLightLevel = 50;
  farTargetLevel = 50;
  nearTargetLevel = 50;
  ringCount = 24;
  ballRadius[0] = 6129.0;
  ballRadius[1] = 7099.0;
  ballRadius[2] = 7939.0;
  ballRadius[3] = 9000.0;
}

bool CCalibration::IsSameAs(const CCalibration& other) const
{
  // The fields follow each other without padding, so memcmp sees nothing but field bytes. A
  // different saveTime alone makes two records differ.
  return std::memcmp(this, &other, sizeof(CCalibration)) == 0;
}

void CCalibration::GetScanFrequencies(double x, double y, int32_t* xHz, int32_t* yHz) const
{
  // With direction 0, x raises its frequency and y lowers it: at 60,000,000 Hz and 2000 Hz per µm,
  // position (100, 100) gives 60,200,000 and 59,800,000 Hz. A null pointer skips that axis.
  const double s = aodXDirection == 0 ? 1.0 : -1.0;
  const double t = aodYDirection == 0 ? -1.0 : 1.0;
  // A record from an exam or a dialog is not range checked: the registers saturate instead.
  if (xHz) *xHz = SaturateToInt32(std::floor(aodXCentralFrequency + s * aodXHzPerMicron * x + 0.5));
  if (yHz) *yHz = SaturateToInt32(std::floor(aodYCentralFrequency + t * aodYHzPerMicron * y + 0.5));
}

void CCalibration::OrderDetectorSignals(uint16_t* xSamples, uint16_t* ySamples) const
{
  constexpr int kSamples = 512;
  if (!xSamples || !ySamples) return;
  // The swap comes first, so ladXOrder and ladYOrder apply to the axis a buffer's samples end up
  // on. An order of 0 means reversed, so the defaults reverse both.
  if (ladSwapXY != 0) std::swap_ranges(xSamples, xSamples + kSamples, ySamples);
  if (ladXOrder == 0) std::reverse(xSamples, xSamples + kSamples);
  if (ladYOrder == 0) std::reverse(ySamples, ySamples + kSamples);
}

void CCalibration::ClampTopographyLimits()
{
  ctLaserThreshold = InRangeOr(ctLaserThreshold, 1, 255, 160);
  ctSensorThreshold = InRangeOr(ctSensorThreshold, 0, 65535, 30000);
  ctAcquisitionTime = InRangeOr(ctAcquisitionTime, 1, 600, 30);
}

int32_t CCalibration::GetAlignmentFrames() const { return InRangeOr(wfAlignmentFrames, 1, 19, 3); }

int32_t CCalibration::GetAllowedDecentration() const
{
  return InRangeOr(wfAllowedDecentration, 1, 1999, 300);
}

int32_t CCalibration::GetAllowedMovement() const { return InRangeOr(wfAllowedMovement, 1, 999, 30); }

// Unlike the limits above, a bad count goes to the nearest bound: 40 becomes 26 and 0 becomes 1.
int32_t CCalibration::GetRingCount() const { return std::clamp<int32_t>(ringCount, 1, kRings); }

// The tests run in a fixed order and stop at the first failure. Some returned names cover several
// fields, such as videoCrop and zernike.
const char* CCalibration::FindImplausibleField() const
{
  if (!Within(aodXCentralFrequency, kMinCentreHz, kMaxCentreHz)) return "aodXCentralFrequency";
  if (!Within(aodYCentralFrequency, kMinCentreHz, kMaxCentreHz)) return "aodYCentralFrequency";
  if (!Within(aodXHzPerMicron, 1, kMaxHzPerMicron)) return "aodXHzPerMicron";
  if (!Within(aodYHzPerMicron, 1, kMaxHzPerMicron)) return "aodYHzPerMicron";
  if (!Within(aodXRmsPercent, 0, 100)) return "aodXRmsPercent";
  if (!Within(aodYRmsPercent, 0, 100)) return "aodYRmsPercent";
  if (!Within(ladExposureTime, 1, kMaxExposureUs)) return "ladExposureTime";
  // Written as a negated test so that NaN, which fails every ordered comparison, is refused along
  // with zero.
  if (!(ladXFocalDistance > 0.0 && ladXFocalDistance <= kMaxFocalDistance)) return "ladXFocalDistance";
  if (!(ladYFocalDistance > 0.0 && ladYFocalDistance <= kMaxFocalDistance)) return "ladYFocalDistance";
  if (optometerEnabled == 1) {
    // The curve from dioptres to motor positions runs one way over the whole table.
    if (!Within(optometerGap, -kMaxMotorPosition, kMaxMotorPosition)) return "optometerGap";
    // Equal neighbours clear neither flag, so a flat table passes. In 0, 10, 5 the first step
    // clears falls and the second clears rises, and the table is refused.
    bool rises = true, falls = true;
    for (int k = 0; k < kOptometerPoints; ++k) {
      if (!Within(optometerTable[k], -kMaxMotorPosition, kMaxMotorPosition)) return "optometerTable";
      if (k > 0) {
        rises = rises && optometerTable[k] >= optometerTable[k - 1];
        falls = falls && optometerTable[k] <= optometerTable[k - 1];
      }
    }
    if (!rises && !falls) return "optometerTable";
  }
  if (!Within(videoWidth, 1, kVideoWidth)) return "videoWidth";
  if (!Within(videoHeight, 1, kVideoHeight)) return "videoHeight";
  if (!(videoFieldWidth > 0.0 && videoFieldWidth <= kMaxFieldSize)) return "videoFieldWidth";
  if (!(videoFieldHeight > 0.0 && videoFieldHeight <= kMaxFieldSize)) return "videoFieldHeight";
  // The crops are unsigned bytes, so an upper limit is enough.
  if (videoCropLeft > kMaxCropColumns || videoCropRight > kMaxCropColumns) return "videoCrop";
  if (videoCropTop > kMaxCropLines || videoCropBottom > kMaxCropLines) return "videoCrop";
  if (!VideoSettingsPlausible(wfMonoVideo)) return "wfMonoVideo";
  if (!VideoSettingsPlausible(wfColorVideo)) return "wfColorVideo";
  if (!VideoSettingsPlausible(ctMonoVideo)) return "ctMonoVideo";
  for (double c : {zernikeC3, zernikeC4, zernikeC5})
    if (!Within(c, -kMaxZernike, kMaxZernike)) return "zernike";
  // Radii must rise strictly from ball to ball, as the defaults 6129, 7099, 7939 and 9000 do.
  for (int b = 0; b < kBalls; ++b)
    if (!(ballRadius[b] > 0.0 && ballRadius[b] <= kMaxBallRadius) || (b > 0 && ballRadius[b] <= ballRadius[b - 1]))
      return "ballRadius";
  // Each meridian's rings grow outwards. A ball never calibrated holds zeros, a ring not found 1e9.
  const int rings = GetRingCount();
  for (int b = 0; b < kBalls; ++b)
    for (int m = 0; m < kMeridians; ++m) {
      // Starts again on each meridian. Skipped rings leave it alone, so in 500, 1e9, 700 the 700
      // is compared with 500. A radius equal to the previous one, or NaN, is refused.
      double inner = 0.0;
      for (int r = 0; r < rings; ++r) {
        const double radius = ringRadius[b][r][m];
        if (radius == 0.0 || radius == kNoRing) continue;
        if (!(radius > inner && radius <= kMaxRingRadius)) return "ringRadius";
        inner = radius;
      }
    }
  return nullptr;
}
