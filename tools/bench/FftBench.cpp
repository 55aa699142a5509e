// Times FFT2D on 256 x 256 and 512 x 512 complex fields against FFTW (planned with
// FFTW_ESTIMATE) in the same run and prints the ratio. Both transform the same data, forward
// then inverse, so the fields stay bounded over the repetitions.
#include "foundation/FFT.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Best of several rounds of a pair of transforms, in microseconds per transform.
template <class F>
double BestMicroseconds(F&& pair, int repetitions)
{
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < repetitions; ++i) pair();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    best = std::min(best, us / (2.0 * repetitions));
  }
  return best;
}

void Fill(complex* data, int count)
{
  std::mt19937 random(620);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < count; ++i) data[i] = complex{u(random), u(random)};
}

double Measure(int n)
{
  const int count = n * n;
  const int repetitions = n <= 256 ? 40 : 10;

  Matrix<complex> m;
  if (!m.Create(n, n)) return 0;
  Fill(m.data, count);
  const double ours = BestMicroseconds([&] { FFT2D(m, 1); FFT2D(m, 0); }, repetitions);

  // The reference is the faster of FFTW's in-place and out-of-place plans.
  fftw_complex* buffer = fftw_alloc_complex((size_t)count);
  fftw_complex* other = fftw_alloc_complex((size_t)count);
  const double scale = 1.0 / count;
  double theirs = 1e300;
  for (bool inPlace : {true, false}) {
    fftw_complex* to = inPlace ? buffer : other;
    fftw_plan forward = fftw_plan_dft_2d(n, n, buffer, to, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan inverse = fftw_plan_dft_2d(n, n, to, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
    Fill(reinterpret_cast<complex*>(buffer), count);
    // FFTW leaves the 1/n scaling to the caller; the scaling pass is part of the same work.
    theirs = std::min(theirs, BestMicroseconds(
        [&] {
          fftw_execute(forward);
          for (int i = 0; i < count; ++i) {
            to[i][0] *= scale;
            to[i][1] *= scale;
          }
          fftw_execute(inverse);
        },
        repetitions));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
  }
  fftw_free(other);
  fftw_free(buffer);

  std::printf("FFT2D %4d x %-4d  ours %9.1f us  FFTW %9.1f us  ratio %.2f\n", n, n, ours, theirs,
              ours / theirs);
  return ours / theirs;
}

}  // namespace

int main()
{
  double worst = 0;
  for (int n : {256, 512}) worst = std::max(worst, Measure(n));
  std::printf("worst ratio %.2f (goal: within 3)\n", worst);
  return 0;
}
