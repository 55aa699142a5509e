// Wall time of a repeated piece of work, after one warming run.
#pragma once

#include <chrono>
#include <functional>

inline double TimeMs(int runs, const std::function<void()>& f)
{
  f();  // warm
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}
