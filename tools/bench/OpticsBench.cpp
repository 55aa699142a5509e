// Times what a summary screen computes when it opens, for one eye: PSF, MTF, a 20/40 letter
// image and the 25-point through-focus curve. Prints the total against the 150 ms goal and
// against one 512 x 512 transform measured in the same run.
#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "exam/VisualStrehl.h"
#include "exam/ZernikeSurface.h"
#include "foundation/FFT.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A typical eye over a 6 mm pupil, normalised coefficients in µm.
CZernikeSurface MakeEye()
{
  CZernikeSurface s;
  s.m_r = 3000.0;
  const struct { int j; double a; } terms[] = {{3, 0.15}, {4, 1.2},  {5, -0.3}, {6, 0.08},
                                               {7, 0.12}, {8, -0.1}, {12, 0.15}, {24, 0.02}};
  for (const auto& t : terms) s.m_c[t.j] = t.a * g_ZernikeNorm[t.j] / s.m_r;
  return s;
}

}  // namespace

int main()
{
  const CZernikeSurface eye = MakeEye();
  {
    // First use builds the shared tables; a screen opening later finds them built.
    Matrix<double> csf;
    BuildCsfMatrix(csf, 1.0);
  }

  Matrix<complex> field;
  field.Create(512, 512);
  double fft = 1e300;
  for (int k = 0; k < 5; ++k) {
    const auto start = Clock::now();
    FFT2D(field, 1);
    fft = std::min(fft, Milliseconds(start));
  }

  double best = 1e300, psfMs = 0, mtfMs = 0, letterMs = 0, focusMs = 0, cpuMs = 0;
  int psfGrid = 0, letterGrid = 0;
  for (int round = 0; round < 3; ++round) {
    const std::clock_t cpuStart = std::clock();
    auto start = Clock::now();
    CPsf psf;
    ComputePsf(eye, psf, 0);
    const double a = Milliseconds(start);
    start = Clock::now();
    CMtf mtf;
    ComputeMtf(eye, mtf);
    const double b = Milliseconds(start);
    start = Clock::now();
    CPsf letter;
    ComputeLetterImage(eye, letter, LETTER_E, 40, 0);
    const double c = Milliseconds(start);
    start = Clock::now();
    Matrix<double> defocus, ratio;
    ComputeThroughFocusVisualStrehl(eye, defocus, ratio);
    const double d = Milliseconds(start);
    if (a + b + c + d < best) {
      best = a + b + c + d;
      cpuMs = 1000.0 * (double)(std::clock() - cpuStart) / CLOCKS_PER_SEC;
      psfMs = a;
      mtfMs = b;
      letterMs = c;
      focusMs = d;
      psfGrid = psf.m_image.rows;
      letterGrid = letter.m_image.rows;
    }
  }
  std::printf("PSF %.1f ms (N = %d), MTF %.1f ms, letter 20/40 %.1f ms (N = %d), "
              "through focus %.1f ms\n",
              psfMs, psfGrid, mtfMs, letterMs, letterGrid, focusMs);
  std::printf("total %.1f ms = %.2f x the 150 ms goal = %.1f transforms of 512 x 512 (%.2f ms)\n",
              best, best / 150.0, best / fft, fft);
  // On a loaded machine the wall clock includes waiting for a core; the CPU time does not.
  std::printf("CPU time of that round %.1f ms = %.2f x the goal\n", cpuMs, cpuMs / 150.0);
  return 0;
}
