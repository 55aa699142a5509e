// Times the live-frame detectors of the wavefront acquisition, FindPupil plus FindVertex, on a
// drawn 624 × 468 frame and prints their time per frame as a fraction of the 33 ms period of
// the camera; they must leave most of the period to the rest of the acquisition.
#include "exam/EyeImage.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 624;
constexpr int kHeight = 468;
constexpr double kFramePeriodUs = 33000.0;

void SetGrey(CEyeImage& image, int x, int y, int value)
{
  unsigned char* p = image.m_pixels.data + (size_t)y * image.m_pixels.cols + 3 * (size_t)x;
  p[0] = p[1] = p[2] = (unsigned char)value;
}

// Grey iris, a pupil of 2.5 mm with a blurred edge and the ring of corneal reflections.
void DrawFrame(CEyeImage& image)
{
  image.m_width = kWidth;
  image.m_height = kHeight;
  image.m_fovW = 16000.0;
  image.m_fovH = 12000.0;
  image.m_pixels.Create(kHeight, CBasicImage::GetStride(kWidth));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double r = std::hypot(x - 320.0, y - 228.0) * 16000.0 / kWidth;
      const double w = 0.5 * (1.0 + std::tanh((r - 2500.0) / 50.0));
      int grey = (int)std::floor(25.0 + 125.0 * w + 0.5);
      const double ring = std::fabs(std::hypot(x - 316.0, y - 232.0) - 18.0);
      if (ring <= 3.0) grey = (int)(250 - 40 * ring);
      SetGrey(image, x, y, grey);
    }
}

}  // namespace

int main()
{
  CEyeImage image;
  DrawFrame(image);

  const int frames = 200;
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
      image.FindPupil();
      image.FindVertex();
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    best = std::min(best, us / frames);
  }
  if (!image.m_pupilFound || !image.m_vertexFound) {
    std::printf("eye_bench: the drawn frame was not recognised (pupil %d, vertex %d)\n",
                image.m_pupilFound, image.m_vertexFound);
    return 1;
  }
  std::printf(
      "FindPupil + FindVertex, 624 x 468: %.0f us per frame = %.1f %% of a 33 ms frame period "
      "(goal < 10 %%)\n",
      best, 100.0 * best / kFramePeriodUs);
  return 0;
}
