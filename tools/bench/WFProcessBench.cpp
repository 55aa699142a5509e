// Time of processing one 256-point wavefront exam as accepting it does: new exam, every
// detection on a camera-sized picture, spot analysis of the raw signals and the seven fits.
// The spot analysis alone is the reference measured in the same run; a stored exam's processing
// (no detections) shows what the detections cost. Every time is also given as a count of FFTW
// 512 x 512 transforms measured in the same run.
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/FftwYardstick.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

double Milliseconds(std::chrono::steady_clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main()
{
  // As the instrument delivers it: its eye picture, pupil and vertex not yet found.
  const CWFExam source = TakeBenchWF(1, {{3, 0.3}, {4, DefocusTerm(-2.0)}, {5, -1.6}, {7, 0.2}, {12, 0.1}});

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
