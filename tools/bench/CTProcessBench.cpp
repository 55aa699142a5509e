// Times CCTExam::Process of one new topography exam from its Placido picture: limbus, rings,
// calibration spline, surface fit, keratometry, conics and corneal wavefront; in milliseconds
// and as a count of FFTW 512 x 512 transforms measured in the same run.
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "tools/bench/FftwYardstick.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 624, kHeight = 468;
constexpr double kFovW = 16000.0, kFovH = 12000.0;
constexpr int kRings = 18;
const double kBalls[4] = {6129.0, 7099.0, 7939.0, 9000.0};

double EdgeRadius(double R, int i) { return R * (600.0 + 200.0 * i) / 7800.0; }

// Rings of a 7800 µm sphere around a slightly decentred vertex, edges blurred over 20 µm.
void DrawPicture(CEyeImage& image)
{
  image.m_width = kWidth;
  image.m_height = kHeight;
  image.m_pixels.Create(kHeight, CBasicImage::GetStride(kWidth));
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      const double x = (px - kWidth / 2.0) * kFovW / kWidth - 200.0;
      const double y = (py - kHeight / 2.0) * kFovH / kHeight + 100.0;
      const double rho = std::hypot(x, y);
      double level = 0.0;
      for (int i = 0; i + 1 < 24; i += 2)
        level += 0.5 * (std::tanh((rho - EdgeRadius(7800.0, i)) / 20.0) -
                        std::tanh((rho - EdgeRadius(7800.0, i + 1)) / 20.0));
      const int grey = (int)std::floor(40.0 + 160.0 * level + 0.5);
      image.SetR(px, py, grey);
      image.SetG(px, py, grey);
      image.SetB(px, py, grey);
    }
}

}  // namespace

int main()
{
  auto exam = std::make_unique<CCTExam>();
  exam->m_calibration.SetDefaults();
  exam->m_calibration.videoFieldWidth = kFovW;
  exam->m_calibration.videoFieldHeight = kFovH;
  exam->m_calibration.ringCount = kRings;
  for (int b = 0; b < 4; ++b) {
    exam->m_calibration.ballRadius[b] = kBalls[b];
    for (int i = 0; i < CCalibration::kRings; ++i)
      for (int m = 0; m < CCalibration::kMeridians; ++m)
        exam->m_calibration.ringRadius[b][i][m] = EdgeRadius(kBalls[b], i);
  }
  CEyeImage picture;
  DrawPicture(picture);

  constexpr int kRuns = 5;
  double best = 1e300, total = 0.0;
  int ok = 1;
  for (int run = 0; run < kRuns; ++run) {
    exam->m_eyeImage = picture;  // a new exam: limbus and rings searched every time
    const auto start = std::chrono::steady_clock::now();
    ok &= exam->Process();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms);
    total += ms;
  }
  const double fftw = bench::FftwMeasure512Milliseconds();
  std::printf("yardstick: FFTW measured plan 512 x 512 %.2f ms\n", fftw);
  std::printf("CCTExam::Process: %s, best %.1f ms = %.1f transforms (goal 50 transforms), "
              "mean %.1f ms over %d runs\n",
              ok ? "processed" : "FAILED", best, best / fftw, total / kRuns, kRuns);
  // Where the time goes: the two detectors on their own, and the processing of found rings.
  auto time = [](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  CEyeImage detect = picture;
  detect.m_fovW = kFovW;
  detect.m_fovH = kFovH;
  detect.m_ringCount = kRings;
  const double limbus = time([&] { detect.FindLimbus(); });
  const double rings = time([&] { detect.FindRings(); });
  exam->m_eyeImage.m_limbusFound = 1;  // rings are kept from the last run; no limbus search
  const double rest = time([&] { exam->Process(); });
  std::printf("of which: limbus %.1f ms (%.1f), rings %.1f ms (%.1f), processing of found rings "
              "%.1f ms (%.1f transforms)\n",
              limbus, limbus / fftw, rings, rings / fftw, rest, rest / fftw);
  std::printf("apex axial radius %.1f um, Sim K %.2f / %.2f D\n", exam->m_apexAxialRadius,
              exam->m_steepK, exam->m_flatK);
  return ok ? 0 : 1;
}
