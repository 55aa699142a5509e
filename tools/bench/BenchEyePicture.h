// The eye picture of the display benchmarks: 768 × 576 pixels over 16 × 12 mm, a dark pupil in a
// ringed iris.
#pragma once

#include "exam/EyeImage.h"

#include <cmath>

inline void FillBenchEyePicture(CEyeImage& im)
{
  im.m_width = 768;
  im.m_height = 576;
  im.m_fovW = 16000;
  im.m_fovH = 12000;
  const int stride = (3 * im.m_width + 3) & ~3;
  im.m_pixels.Create(im.m_height, stride);
  for (int y = 0; y < im.m_height; ++y)
    for (int x = 0; x < im.m_width; ++x) {
      double r = std::hypot(x - 384.0, y - 288.0);
      unsigned char* p = im.m_pixels.data + (size_t)y * stride + 3 * x;
      p[0] = (unsigned char)(r < 120 ? 20 : 60 + (int)r % 80);
      p[1] = (unsigned char)(r < 120 ? 20 : 90);
      p[2] = (unsigned char)(r < 120 ? 20 : 150);
    }
}
