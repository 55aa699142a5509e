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

// The shortest wall time of runs runs in ms, for builds whose first run is the one that counts.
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
