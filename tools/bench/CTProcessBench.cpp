// Times CCTExam::Process of one new topography exam from its Placido picture: limbus, rings,
// calibration spline, surface fit, keratometry, conics and corneal wavefront; in milliseconds
// and as a count of FFTW 512 x 512 transforms measured in the same run.
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/FftwYardstick.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

int main()
{
  // The toric cornea's exam as the instrument took it: its Placido picture and the instrument's
  // calibration, the limbus and the rings not yet found.
  auto exam = std::make_unique<CCTExam>(BenchCT());
  CEyeImage picture = exam->m_eyeImage;
  picture.m_limbusFound = 0;
  picture.m_ringsFound = 0;
  const int ringCount = exam->m_calibration.GetRingCount();
  const double fovW = exam->m_calibration.videoFieldWidth, fovH = exam->m_calibration.videoFieldHeight;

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
  detect.m_fovW = fovW;
  detect.m_fovH = fovH;
  detect.m_ringCount = ringCount;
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
