// The base of the exam acquisitions: what the topography and wavefront runs share with their
// dialogs beside the live-video fields.
#pragma once

#include "device/LiveVideo.h"

#include <atomic>

class CCalibration;
class CEyeImage;
class CExamHeader;

class CAcquisition : public CLiveVideo {
public:
  explicit CAcquisition(CHardware* hardware) : CLiveVideo(hardware) {}

  std::atomic<int> m_eye{1};  // 1 OD, 2 OS
  std::atomic<int> m_autoCapture{1};  // topography run
  std::atomic<int> m_captureMode{1};  // wavefront run
  std::atomic<int> m_remainingMs{0};  // shown by the dialogs

protected:
  // The eye the device reports: 1 OD when its state is nonzero or cannot be read, else 2 OS.
  void ReadEyeCode();
  bool ButtonPressed();
};

// The converted video picture copied into an exam's eye image with the calibration's picture
// size, kept within the 624 × 468 of the picture, and its field of view.
void CopyVideoPicture(const BYTE* picture, const CCalibration& calibration, CEyeImage& image);

// A new exam's header: cleared, a new exam id, the calibration's id, type, capture mode, the
// local time, the eye and the version word; pre/post and series 0.
void StartExamHeader(CExamHeader& header, const GUID& calibrationId, int type, int mode, int eye, uint32_t version);
