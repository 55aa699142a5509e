// Times what a summary screen computes when it opens, for one eye: PSF, MTF, a 20/40 letter
// image and the 25-point through-focus curve, with all cores and with one. Prints the totals
// as counts of FFTW 512 x 512 transforms measured in the same run.
#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "exam/VisualStrehl.h"
#include "exam/ZernikeSurface.h"
#include "foundation/FFT.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "tools/bench/FftwYardstick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A typical eye over a 6 mm pupil, normalised coefficients in µm. Each round takes an eye of
// its own (a last term a hair different), so that no round finds the PSF of an earlier one.
CZernikeSurface MakeEye(int variant)
{
  CZernikeSurface s;
  s.m_r = 3000.0;
  const struct { int j; double a; } terms[] = {{3, 0.15}, {4, 1.2},  {5, -0.3}, {6, 0.08},
                                               {7, 0.12}, {8, -0.1}, {12, 0.15}, {24, 0.02}};
  for (const auto& t : terms) s.m_c[t.j] = t.a * g_ZernikeNorm[t.j] / s.m_r;
  s.m_c[24] *= 1.0 + 1e-6 * variant;
  return s;
}

struct Round {
  double psf = 0, mtf = 0, letter = 0, focus = 0;
  int psfGrid = 0, letterGrid = 0;
  double Total() const { return psf + mtf + letter + focus; }
};

constexpr int kRounds = 5;

// The best of the rounds, on the worker pool or on the calling thread alone.
Round Best(bool pooled)
{
  const bool before = UseWorkerPool(pooled);
  Round best;
  best.psf = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const CZernikeSurface eye = MakeEye(round + (pooled ? 0 : kRounds));
    Round r;
    auto start = Clock::now();
    CPsf psf;
    ComputePsf(eye, psf, 0);
    r.psf = Milliseconds(start);
    start = Clock::now();
    CMtf mtf;
    ComputeMtf(eye, mtf);
    r.mtf = Milliseconds(start);
    start = Clock::now();
    CPsf letter;
    ComputeLetterImage(eye, letter, LETTER_E, 40, 0);
    r.letter = Milliseconds(start);
    start = Clock::now();
    Matrix<double> defocus, ratio;
    ComputeThroughFocusVisualStrehl(eye, defocus, ratio);
    r.focus = Milliseconds(start);
    r.psfGrid = psf.m_image.rows;
    r.letterGrid = letter.m_image.rows;
    if (r.Total() < best.Total()) best = r;
  }
  UseWorkerPool(before);
  return best;
}

}  // namespace

int main()
{
  {
    // First use builds the shared tables and starts the pool; a screen opening later finds
    // them ready.
    Matrix<double> csf;
    BuildCsfMatrix(csf, 1.0);
    ParallelFor(WorkerPoolSize(), [](int) {});
  }

  Matrix<complex> field;
  field.Create(512, 512);
  double ours = 1e300;
  for (int k = 0; k < 5; ++k) {
    const auto start = Clock::now();
    FFT2D(field, 1);
    ours = std::min(ours, Milliseconds(start));
  }
  const double fftw = bench::FftwMeasure512Milliseconds();
  std::printf("yardstick: FFTW measured plan 512 x 512 %.2f ms (ours %.2f ms)\n", fftw, ours);

  for (bool pooled : {true, false}) {
    const Round r = Best(pooled);
    std::printf("%s (%d threads): PSF %.1f ms (N = %d), MTF %.1f ms, letter 20/40 %.1f ms "
                "(N = %d), through focus %.1f ms\n",
                pooled ? "all cores" : "one core", pooled ? WorkerPoolSize() : 1, r.psf,
                r.psfGrid, r.mtf, r.letter, r.letterGrid, r.focus);
    std::printf("  total %.1f ms = %.1f FFTW 512 x 512 transforms (goal with all cores: 30)\n",
                r.Total(), r.Total() / fftw);
  }
  return 0;
}
