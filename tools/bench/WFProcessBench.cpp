// Time of processing one 256-point wavefront exam as accepting it does: new exam, every
// detection on a camera-sized picture, spot analysis of the raw signals and the seven fits.
// The spot analysis alone is the reference measured in the same run; a stored exam's processing
// (no detections) shows what the detections cost. Every time is also given as a count of FFTW
// 512 x 512 transforms measured in the same run.
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "tools/bench/FftwYardstick.h"

#include "WFSynthetic.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// A grey eye with a dark pupil and a bright vertex reflex, as the camera frames it.
void PaintEye(CEyeImage& image)
{
  image.m_width = 624;
  image.m_height = 468;
  image.m_pixels.Create(image.m_height, CBasicImage::GetStride(image.m_width));
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < image.m_width; ++x) {
      const double dx = (x - 312) * 16000.0 / 624, dy = (y - 234) * 12000.0 / 468;
      const double r = std::hypot(dx, dy);
      const int grey = r < 150 ? 250 : r < 2500 ? 20 : r < 5800 ? 90 : 200;
      image.SetR(x, y, grey);
      image.SetG(x, y, grey);
      image.SetB(x, y, grey);
    }
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main()
{
  CWFExam source;
  wftest::MakeExam(source, wftest::KnownEye());
  PaintEye(source.m_eyeImage);

  constexpr int kRuns = 20;
  double process = 1e300, stored = 1e300, spots = 1e300;
  int result = 0;
  for (int run = 0; run < kRuns; ++run) {
    CWFExam exam(source);  // a new exam each time, so every detection runs
    auto start = std::chrono::steady_clock::now();
    result = exam.Process();
    process = std::min(process, Milliseconds(std::chrono::steady_clock::now() - start));

    CWFExam again(source);  // stored: detections as they are
    again.m_header.fromDatabase = 1;
    start = std::chrono::steady_clock::now();
    again.Process();
    stored = std::min(stored, Milliseconds(std::chrono::steady_clock::now() - start));

    CWFExam reference(source);
    start = std::chrono::steady_clock::now();
    reference.ProcessSpots();
    spots = std::min(spots, Milliseconds(std::chrono::steady_clock::now() - start));
  }
  const double fftw = bench::FftwMeasure512Milliseconds();
  std::printf("yardstick: FFTW measured plan 512 x 512 %.2f ms\n", fftw);
  std::printf("CWFExam::Process, 256 points, all detections: %.2f ms = %.1f transforms "
              "(result %d; goal 20 transforms)\n",
              process, process / fftw, result);
  std::printf("stored exam (no detections): %.2f ms = %.1f transforms\n", stored, stored / fftw);
  std::printf("spot analysis alone: %.2f ms = %.1f transforms; Process / spot analysis = %.2f\n",
              spots, spots / fftw, process / spots);
  return result == 1 ? 0 : 1;
}
