// The base of the exam acquisitions: what the topography and wavefront runs share with their
// dialogs beside the live-video fields.
#pragma once

#include "device/LiveVideo.h"

#include <atomic>

class CAcquisition : public CLiveVideo {
public:
  explicit CAcquisition(CHardware* hardware) : CLiveVideo(hardware) {}

  std::atomic<int> m_eye{1};  // 1 OD, 2 OS
  std::atomic<int> m_autoCapture{1};  // topography run
  std::atomic<int> m_captureMode{1};  // wavefront run
  std::atomic<int> m_remainingMs{0};  // shown by the dialogs
};
