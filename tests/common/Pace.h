// How long the tests that wait on a worker may wait. A sanitizer build runs the code several times
// slower and a busy machine slows it further, so fixed real-time limits sized for the everyday
// build fail there for no fault. The limits below are scaled by one factor instead, and a wait
// ends as soon as its condition holds, so a generous limit costs nothing when all goes well.
// The factor is taken once per test process.
#pragma once

#include "platform/base/Thread.h"
#include "platform/ui/TestDriver.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace korvane::test {

// The factor: 10 under ThreadSanitizer, 3 under AddressSanitizer, 1 otherwise; times the load
// of the last minute per core when the machine is overloaded; times $KORVANE_TEST_SLOWDOWN when
// that holds a number of at least 1 (read in the C locale).
inline double Slowdown()
{
  static const double factor = [] {
    double f = 1.0;
#if defined(__SANITIZE_THREAD__)
    f = 10.0;
#elif defined(__SANITIZE_ADDRESS__)
    f = 3.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    f = 10.0;
#elif __has_feature(address_sanitizer)
    f = 3.0;
#endif
#endif
    double load = 0.0;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0 && getloadavg(&load, 1) == 1 && load > cores) f *= load / cores;
    if (const char* text = std::getenv("KORVANE_TEST_SLOWDOWN")) {
      double extra = 0.0;
      const char* end = text + std::strlen(text);
      const auto [stop, error] = std::from_chars(text, end, extra);
      if (error == std::errc() && stop == end && extra >= 1.0) f *= extra;
    }
    return f;
  }();
  return factor;
}

// Runs the event loop until done() holds, for at most maxMs × Slowdown() of real time, and never
// for fewer steps of the loop than that many milliseconds make (a busy machine stretches a step).
inline bool RunUntil(const std::function<bool()>& done, int maxMs = 5000)
{
  const double limitMs = maxMs * Slowdown();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(limitMs);
  for (double steppedMs = 0.0; steppedMs < limitMs || std::chrono::steady_clock::now() < deadline; steppedMs += 5.0) {
    if (done()) return true;
    korvane::ui::test::RunFor(5);
  }
  return done();
}

// The program clock at rate divided by the factor: the time-outs and hold times of the code under
// test then pass over as many of its (slower) frames as in the everyday build.
inline void SetPacedClockRate(double rate) { SetClockRate(rate / Slowdown()); }

}  // namespace korvane::test
