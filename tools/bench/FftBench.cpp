// Times FFT2D at 128² to 1024² and FFT1D at 256 and 4096 against FFTW in the same run, planned
// with FFTW_ESTIMATE, FFTW_MEASURE and FFTW_PATIENT (planning time left out; the faster of the
// in-place and out-of-place plans), and prints the ratio against each. Every transform works on
// the same random data, forward then inverse, so the fields stay bounded over the repetitions.
#include "foundation/FFT.h"
#include "foundation/WorkerPool.h"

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

// About 50 ms of work per round whatever the size.
int Repetitions(int count) { return std::max(2, 3000000 / (count * 8)); }

// FFTW with one planning flag: the faster of its in-place and out-of-place plans.
double Fftw(int rows, int cols, unsigned flag)
{
  const int count = rows * cols;
  fftw_complex* buffer = fftw_alloc_complex((size_t)count);
  fftw_complex* other = fftw_alloc_complex((size_t)count);
  const double scale = 1.0 / count;
  double best = 1e300;
  for (bool inPlace : {true, false}) {
    fftw_complex* to = inPlace ? buffer : other;
    // Planning with MEASURE or PATIENT overwrites the arrays: the data are filled afterwards.
    fftw_plan forward = rows == 1 ? fftw_plan_dft_1d(cols, buffer, to, FFTW_FORWARD, flag)
                                  : fftw_plan_dft_2d(rows, cols, buffer, to, FFTW_FORWARD, flag);
    fftw_plan inverse = rows == 1 ? fftw_plan_dft_1d(cols, to, buffer, FFTW_BACKWARD, flag)
                                  : fftw_plan_dft_2d(rows, cols, to, buffer, FFTW_BACKWARD, flag);
    Fill(reinterpret_cast<complex*>(buffer), count);
    // FFTW leaves the 1/n scaling to the caller; the scaling pass is part of the same work.
    best = std::min(best, BestMicroseconds(
                              [&] {
                                fftw_execute(forward);
                                for (int i = 0; i < count; ++i) {
                                  to[i][0] *= scale;
                                  to[i][1] *= scale;
                                }
                                fftw_execute(inverse);
                              },
                              Repetitions(count)));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
  }
  fftw_free(other);
  fftw_free(buffer);
  return best;
}

struct Ratios {
  double estimate, measure, patient;
};

Ratios Measure(int rows, int cols)
{
  const int count = rows * cols;
  Matrix<complex> m;
  if (!m.Create(rows, cols)) return {};
  Fill(m.data, count);
  const double ours = rows == 1 ? BestMicroseconds([&] { FFT1D(m, 1); FFT1D(m, 0); }, Repetitions(count))
                                : BestMicroseconds([&] { FFT2D(m, 1); FFT2D(m, 0); }, Repetitions(count));
  const double estimate = Fftw(rows, cols, FFTW_ESTIMATE);
  const double measure = Fftw(rows, cols, FFTW_MEASURE);
  const double patient = Fftw(rows, cols, FFTW_PATIENT);
  char size[32];
  if (rows == 1)
    std::snprintf(size, sizeof size, "FFT1D %d", cols);
  else
    std::snprintf(size, sizeof size, "FFT2D %d x %d", rows, cols);
  std::printf("%-18s ours %9.1f us | ESTIMATE %9.1f us %5.2f | MEASURE %9.1f us %5.2f | PATIENT %9.1f us %5.2f\n",
              size, ours, estimate, ours / estimate, measure, ours / measure, patient, ours / patient);
  return {ours / estimate, ours / measure, ours / patient};
}

}  // namespace

int main()
{
  // FFTW runs on one thread here, and so does ours.
  UseWorkerPool(false);
  std::printf("time per transform (forward and inverse averaged); ratio = ours / FFTW's\n");
  double worstMid = 0, worstEdge = 0;
  for (int n : {128, 256, 512, 1024}) {
    const Ratios r = Measure(n, n);
    if (n == 256 || n == 512)
      worstMid = std::max(worstMid, r.measure);
    else
      worstEdge = std::max(worstEdge, r.measure);
  }
  for (int n : {256, 4096}) Measure(1, n);
  std::printf("against FFTW_MEASURE: worst at 256² and 512² %.2f (goal 1.5), at 128² and 1024² %.2f (goal 2)\n",
              worstMid, worstEdge);
  return 0;
}
