/*
 * Gives the exam runs their shared pieces: the device's eye and button state, the copy of a video
 * picture into an exam and a fresh exam header.
 */
#include "device/Acquisition.h"

#include "database/ExamHeader.h"
#include "device/Hardware.h"
#include "platform/base/Time.h"
#include "exam/EyeImage.h"

#include <algorithm>
#include <cstring>

void CopyVideoPicture(const BYTE* picture, const CCalibration& calibration, CEyeImage& image)
{
  const int width = std::clamp(calibration.videoWidth, 0, VIDEO_IMAGE_WIDTH);
  const int height = std::clamp(calibration.videoHeight, 0, VIDEO_IMAGE_HEIGHT);
  // The field of view is set even when there is no picture; the size is set only once the pixels
  // are allocated.
  image.m_fovW = calibration.videoFieldWidth;
  image.m_fovH = calibration.videoFieldHeight;
  if (!picture || width <= 0 || height <= 0) return;
  const int stride = CBasicImage::GetStride(width);
  if (!image.m_pixels.Create(height, stride)) return;
  image.m_width = width;
  image.m_height = height;
  // Row by row, because source and target rows may differ in stride; a pixel takes 3 bytes.
  for (int row = 0; row < height; ++row)
    std::memcpy(image.m_pixels.data + (size_t)row * stride, picture + (size_t)row * VIDEO_IMAGE_STRIDE,
                3 * (size_t)width);
}

void CAcquisition::ReadEyeCode()
{
  CHardware& hw = *m_hardware;
  int32_t od = 0;
  if (!hw.IsLibraryLoaded() || !hw.Sarnel_GetODOSState(&od))
    m_eye = 1;
  else
    m_eye = od ? 1 : 2;
}

bool CAcquisition::ButtonPressed()
{
  CHardware& hw = *m_hardware;
  // An unloaded library or a failed query counts as not pressed.
  int32_t unused = 0, pressed = 0;
  return hw.IsLibraryLoaded() && hw.Sarnel_GetButtonState(&unused, &pressed) && pressed;
}

void StartExamHeader(CExamHeader& h, const GUID& calibrationId, int type, int mode, int eye, uint32_t version)
{
  // The reset has to come first, as it would wipe the values set below.
  h = CExamHeader();
  CoCreateGuid(&h.examId);
  h.calibrationId = calibrationId;
  h.type = type;
  h.mode = mode;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  h.year = now.wYear;
  h.month = now.wMonth;
  h.day = now.wDay;
  h.hour = now.wHour;
  h.minute = now.wMinute;
  h.second = now.wSecond;
  h.eye = eye;
  h.preop = 0;
  h.seriesNumber = 0;
  h.version = version;
}
