/*
 * Turns an eye's point-spread function into a modulation image over spatial frequency and reads
 * values from it. ComputeMtf must fill a CMtf first: it transforms the PSF, keeps the magnitudes,
 * centres zero frequency and sets the step between cells. Sample interpolates in that image, and
 * RadialAverage averages Sample round a circle, so both fail on an empty image.
 */
#include "exam/Mtf.h"

#include "exam/Psf.h"
#include "foundation/FFT.h"
#include "foundation/Helpers.h"

#include <cmath>

int CMtf::Sample(double fx, double fy, double& value) const
{
  const int rows = m_image.rows, cols = m_image.cols;
  const double c = fx * m_inverseStep + cols / 2;
  const double r = fy * m_inverseStep + rows / 2;
  // The cell below the position, also for positions just left of or below the first cell, which
  // must fall outside rather than extrapolate from cell 0.
  const double fc = std::floor(c), fr = std::floor(r);
  if (!(fc >= 0 && fr >= 0 && fc < cols && fr < rows)) return 0;
  const int c0 = (int)fc, r0 = (int)fr;
  // A position exactly on a cell uses that cell twice, so the last row and column stay readable: c
  // = cols − 1 passes, c = cols − 0.5 fails.
  const int c1 = c != (double)c0 ? c0 + 1 : c0;
  const int r1 = r != (double)r0 ? r0 + 1 : r0;
  if (c0 < 0 || c1 >= cols || r0 < 0 || r1 >= rows) return 0;
  const double* m = m_image.data;
  const double a = m[(size_t)r0 * cols + c0] +
                   (m[(size_t)r1 * cols + c0] - m[(size_t)r0 * cols + c0]) * (r - r0);
  const double b = m[(size_t)r0 * cols + c1] +
                   (m[(size_t)r1 * cols + c1] - m[(size_t)r0 * cols + c1]) * (r - r0);
  value = a + (b - a) * (c - c0);
  return 1;
}

int CMtf::RadialAverage(double f, double& value) const
{
  double sum = 0.0;
  // Half a turn is enough: the transform of a real image has equal magnitudes at opposite
  // frequencies.
  for (int k = 0; k < 180; ++k) {
    double v = 0.0;
    if (!Sample(f * g_CosDeg[k], f * g_SinDeg[k], v)) {
      value = 0.0;
      return 0;
    }
    sum += v;
  }
  value = sum / 180.0;
  return 1;
}

void ComputeMtf(const CSurface& surface, CMtf& out)
{
  CPsf psf;
  ComputePsf(surface, psf, 0);
  const int n = psf.m_image.rows;
  Matrix<complex> field;
  if (n <= 0 || !field.Create(n, n) || !out.m_image.Create(n, n)) return;
  for (size_t k = 0; k < (size_t)n * n; ++k) field.data[k] = complex{psf.m_image.data[k], 0.0};
  psf.m_image.Clear();
  FFT2D(field, 1);
  double peak = 0.0;
  double* image = out.m_image.data;
  for (size_t k = 0; k < (size_t)n * n; ++k) {
    image[k] = std::sqrt(field.data[k].re * field.data[k].re + field.data[k].im * field.data[k].im);
    if (image[k] > peak) peak = image[k];
  }
  SwapQuadrants(out.m_image);
  if (peak != 0.0)
    for (size_t k = 0; k < (size_t)n * n; ++k) image[k] /= peak;
  // Pixels per degree over the grid size: 128 cells give about 1.9 cycles per degree.
  out.m_frequencyStep = 60.0 * psf.m_pixelsPerArcmin / n;
  out.m_inverseStep = 1.0 / out.m_frequencyStep;
}
