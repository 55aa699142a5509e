#include "device/Calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void SetVideo(CVideoSettings& v, int32_t colorFlag, int32_t infrared, int32_t white,
              int32_t brightness, int32_t contrast, int32_t hue, int32_t saturation)
{
  v = CVideoSettings{colorFlag, infrared, white, brightness, contrast, hue, saturation};
}

int32_t InRangeOr(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
  return value >= low && value <= high ? value : fallback;
}

}  // namespace

void CCalibration::SetDefaults()
{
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
  return std::memcmp(this, &other, sizeof(CCalibration)) == 0;
}

void CCalibration::GetScanFrequencies(double x, double y, int32_t* xHz, int32_t* yHz) const
{
  const double s = aodXDirection == 0 ? 1.0 : -1.0;
  const double t = aodYDirection == 0 ? -1.0 : 1.0;
  if (xHz) *xHz = (int32_t)std::floor(aodXCentralFrequency + s * aodXHzPerMicron * x + 0.5);
  if (yHz) *yHz = (int32_t)std::floor(aodYCentralFrequency + t * aodYHzPerMicron * y + 0.5);
}

void CCalibration::OrderDetectorSignals(uint16_t* xSamples, uint16_t* ySamples) const
{
  constexpr int kSamples = 512;
  if (!xSamples || !ySamples) return;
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

int32_t CCalibration::GetRingCount() const { return std::clamp<int32_t>(ringCount, 1, kRings); }
