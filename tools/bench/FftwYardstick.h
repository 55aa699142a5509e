// The one yardstick of the processing benchmarks: a forward 512 x 512 complex transform with
// FFTW's measured plan, the faster of in place and out of place, planning excluded.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace bench {

inline double FftwMeasure512Milliseconds()
{
  constexpr int n = 512;
  fftw_complex* buffer = fftw_alloc_complex((size_t)n * n);
  fftw_complex* other = fftw_alloc_complex((size_t)n * n);
  double best = 1e300;
  for (bool inPlace : {true, false}) {
    // Planning overwrites the arrays: the data are filled afterwards.
    fftw_plan plan =
        fftw_plan_dft_2d(n, n, buffer, inPlace ? buffer : other, FFTW_FORWARD, FFTW_MEASURE);
    std::mt19937 random(620);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < n * n; ++i) {
      buffer[i][0] = u(random);
      buffer[i][1] = u(random);
    }
    for (int k = 0; k < 20; ++k) {
      const auto start = std::chrono::steady_clock::now();
      fftw_execute(plan);
      best = std::min(best, std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count());
    }
    fftw_destroy_plan(plan);
  }
  fftw_free(other);
  fftw_free(buffer);
  return best;
}

}  // namespace bench
