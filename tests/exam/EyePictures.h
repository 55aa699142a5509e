// Pictures drawn for the eye-image detector tests: grey levels painted by position in µm, and
// frames fenced by unreadable pages so that a read past either end of the pixels crashes the
// test instead of passing unnoticed.
#pragma once

#include "exam/EyeImage.h"
#include "foundation/Helpers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace eyetest {

// The instrument's default camera: 624 × 468 pixels over 16 × 12 mm.
constexpr int kWidth = 624;
constexpr int kHeight = 468;
constexpr double kFovW = 16000.0;
constexpr double kFovH = 12000.0;

// The detectors under test; each reads the degree tables, which build themselves.
class DetectorTest : public ::testing::Test {
protected:
};

inline void SetGrey(CEyeImage& image, int x, int y, int value)
{
  unsigned char* p = image.m_pixels.data + (size_t)y * image.m_pixels.cols + 3 * (size_t)x;
  p[0] = p[1] = p[2] = (unsigned char)value;
}

inline int Red(const CEyeImage& image, int x, int y)
{
  return image.m_pixels.data[(size_t)y * image.m_pixels.cols + 3 * (size_t)x + 2];
}

// A picture of one grey level with its own pixels.
inline CEyeImage MakePicture(int grey, int width = kWidth, int height = kHeight,
                             double fovW = kFovW, double fovH = kFovH)
{
  CEyeImage image;
  image.m_width = width;
  image.m_height = height;
  image.m_fovW = fovW;
  image.m_fovH = fovH;
  if (width > 0 && height > 0) {
    image.m_pixels.Create(height, CBasicImage::GetStride(width));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetGrey(image, x, y, grey);
  }
  return image;
}

// Position in µm of pixel column px or row py, as the detectors map them.
inline double PixelX(const CEyeImage& image, int px)
{
  return (px - image.m_width / 2.0) * image.m_fovW / image.m_width;
}
inline double PixelY(const CEyeImage& image, int py)
{
  return (py - image.m_height / 2.0) * image.m_fovH / image.m_height;
}

// Repaints every pixel with shade(x µm, y µm, old grey); a negative shade keeps the pixel.
inline void Paint(CEyeImage& image, const std::function<int(double, double, int)>& shade)
{
  for (int py = 0; py < image.m_height; ++py)
    for (int px = 0; px < image.m_width; ++px) {
      const int value = shade(PixelX(image, px), PixelY(image, py), Red(image, px, py));
      if (value >= 0) SetGrey(image, px, py, value);
    }
}

inline void DrawDisc(CEyeImage& image, double cx, double cy, double radius, int grey)
{
  Paint(image,
        [&](double x, double y, int) { return std::hypot(x - cx, y - cy) <= radius ? grey : -1; });
}

// A disc whose edge is blurred as the camera blurs it: the grey level runs from grey to the
// surrounding level over a few times blur µm, reaching the midway level on radius.
inline void DrawBlurredDisc(CEyeImage& image, double cx, double cy, double radius, int grey,
                            double blur)
{
  Paint(image, [&](double x, double y, int old) {
    const double w = 0.5 * (1.0 + std::tanh((std::hypot(x - cx, y - cy) - radius) / blur));
    return (int)std::floor(grey + (old - grey) * w + 0.5);
  });
}

// A ring of reflections in pixels: brightest on radius, fading over 3 pixels either side.
inline void DrawBrightRing(CEyeImage& image, int cx, int cy, double radius, int peak)
{
  for (int py = 0; py < image.m_height; ++py)
    for (int px = 0; px < image.m_width; ++px) {
      const double off = std::fabs(std::hypot(px - cx, py - cy) - radius);
      if (off <= 3.0) SetGrey(image, px, py, (int)(peak - 40 * off));
    }
}

// A frame buffer the way an acquisition lends one, with a page nobody may read right before
// it (atEnd false) or right after it (atEnd true).
class GuardedFrame {
public:
  GuardedFrame(const CEyeImage& picture, bool atEnd)
  {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t size = (size_t)picture.m_pixels.rows * picture.m_pixels.cols;
    const size_t pages = (size + page - 1) / page;
    m_length = (pages + 2) * page;
    m_base = static_cast<unsigned char*>(
        mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (m_base == MAP_FAILED) {
      m_base = nullptr;
      ADD_FAILURE() << "mmap failed";
      return;
    }
    mprotect(m_base, page, PROT_NONE);
    mprotect(m_base + (pages + 1) * page, page, PROT_NONE);
    unsigned char* data = atEnd ? m_base + (pages + 1) * page - size : m_base + page;
    if (size) std::memcpy(data, picture.m_pixels.data, size);
    m_image.CopyGeometryFrom(picture);
    m_image.m_pixels.Attach(picture.m_pixels.rows, picture.m_pixels.cols, data);
  }
  ~GuardedFrame()
  {
    m_image.m_pixels.Clear();
    if (m_base) munmap(m_base, m_length);
  }
  GuardedFrame(const GuardedFrame&) = delete;
  GuardedFrame& operator=(const GuardedFrame&) = delete;

  CEyeImage& Image() { return m_image; }

private:
  unsigned char* m_base = nullptr;
  size_t m_length = 0;
  CEyeImage m_image;
};

}  // namespace eyetest
