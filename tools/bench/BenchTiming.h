// Timing of the display benchmarks: the mean wall time of a run after one warming run.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

// Wall time per run in ms; the calling thread's own processor time per run goes to cpu when
// asked (on a loaded machine the wall time also counts the waits).
inline double TimeMs(int runs, const std::function<void()>& f, double* cpu = nullptr)
{
  f();  // warm
  timespec c0{}, c1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  if (cpu) *cpu = ((c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6) / runs;
  return ms;
}

// The shortest of runs wall times of f in ms (no warming run: the first open counts).
inline double BestMs(int runs, const std::function<void()>& f)
{
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The shortest wall times in ms of a and of b, their runs taken in turn: on a loaded machine both
// see the same load, so that their ratio holds where the two apart would each catch another.
// Callers that compute PSFs forget the kept ones at the start of each run, so that neither finds
// what the other computed.
inline void BestMsInTurn(int runs, const std::function<void()>& a, const std::function<void()>& b, double& msA, double& msB)
{
  msA = msB = 1e300;
  for (int i = 0; i < runs; ++i) {
    msA = std::min(msA, BestMs(1, a));
    msB = std::min(msB, BestMs(1, b));
  }
}

// The shortest of runs processor times of f in ms, every thread of the process counted (a run
// that spreads its work over threads is shorter on the wall than on the processors).
inline double BestProcessCpuMs(int runs, const std::function<void()>& f)
{
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double start = now();
    f();
    best = std::min(best, now() - start);
  }
  return best;
}
