// Fast reads of the red byte, the brightness every eye-image detector works on. The detectors
// check their reach against the picture once and then read without a check per pixel; the box
// sums still assert, so a slip shows instead of reading past the frame.
#pragma once

#include "exam/BasicImage.h"

// Red of pixel (x, y); the caller keeps to the picture (HasPixels and 0 <= x < W, 0 <= y < H).
inline int RedAt(const CBasicImage& image, int x, int y)
{
  return image.m_pixels.data[(size_t)y * image.m_pixels.cols + 3 * (size_t)x + 2];
}

// True when the columns x0 … x1 and rows y0 … y1 all lie in a picture that has its pixels.
inline bool RectInPicture(const CBasicImage& image, int x0, int x1, int y0, int y1)
{
  return image.HasPixels() && x0 >= 0 && y0 >= 0 && x1 < image.m_width && y1 < image.m_height &&
         x0 <= x1 && y0 <= y1;
}

// Sum of the red values over columns x0 … x1 and rows y0 … y1, both ends included.
inline int RedBoxSum(const CBasicImage& image, int x0, int x1, int y0, int y1)
{
  if (!ASSERT_CHECK(RectInPicture(image, x0, x1, y0, y1))) return 0;
  int sum = 0;
  for (int y = y0; y <= y1; ++y) {
    const unsigned char* p =
        image.m_pixels.data + (size_t)y * image.m_pixels.cols + 3 * (size_t)x0 + 2;
    for (int x = x0; x <= x1; ++x, p += 3) sum += *p;
  }
  return sum;
}
