/*
 * Shows how a test letter looks through the eye's optics by convolving a drawn letter with the
 * PSF. The letter is drawn upright, turned, zoomed to the PSF's pixel size and multiplied with the
 * PSF in the frequency domain; the result is scaled to a peak of 1 and centred. Grids double from
 * 256 to 1024 until the picture no longer reaches the border. One variant works through them in
 * turn, the other tries several in parallel and picks the one the serial search would have found.
 */
#include "exam/LetterImage.h"

#include "foundation/FFT.h"
#include "foundation/MatrixAlgebra.h"
#include "foundation/WorkerPool.h"
#include "platform/base/Assert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int kFirstGrid = 256;
const int kLargestGrid = 1024;
const double kDrawingPixelsPerArcmin = 5.0;

// Cells outside the matrix are ignored, so a letter larger than the grid is clipped.
void SetCell(Matrix<double>& m, int row, int column, double value)
{
  if (row >= 0 && row < m.rows && column >= 0 && column < m.cols)
    m.data[(size_t)row * m.cols + column] = value;
}

// A 5s x 5s E with its open side toward higher columns.
void DrawE(Matrix<double>& m, int s, int n)
{
  // The margin that centres the letter; it turns negative when 5s exceeds n, and SetCell then
  // drops the overhang.
  const int u = (n - 5 * s) >> 1;
  for (int w = 0; w < 5; ++w) {
    // Bands 0, 2 and 4 are the full arms; bands 1 and 3 hold just the spine, s wide.
    const int width = w % 2 == 0 ? 5 * s : s;
    for (int row = u + w * s; row < u + w * s + s; ++row)
      for (int column = u; column < u + width; ++column) SetCell(m, row, column, 1.0);
  }
}

// The ring a pen s wide draws along the circle of radius 2s about (n/2, n/2), 255 on 0, with
// the gap cut toward higher columns.
void DrawLandoltC(Matrix<double>& m, int s, int n)
{
  const int c = n / 2;
  // For s = 10 the ring runs from 15 to 25, so the stroke is 10 wide and the letter 50 across,
  // five strokes like the E.
  const double inner = 2.0 * s - s / 2.0, outer = 2.0 * s + s / 2.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot((double)(x - c), (double)(y - c));
      if (d >= inner && d < outer) SetCell(m, y, x, 255.0);
    }
  // The gap is s high and starts at the centre, so it opens the right side of the ring and leaves
  // the left side whole.
  const int top = c - s / 2;
  for (int y = top; y < top + s; ++y)
    for (int x = c; x < c + n / 2; ++x) SetCell(m, y, x, 0.0);
}

}  // namespace

void DrawLetter(Matrix<double>& out, int letter, int size, int orientation, int n)
{
  Matrix<double> drawn;
  if (!drawn.Create(n, n)) {
    out.Clear();
    return;
  }
  std::fill(drawn.data, drawn.data + (size_t)n * n, 0.0);
  // Stroke width in pixels. Size 20 gives 5, which is 1 arcminute at 5 pixels per arcminute; size
  // 40 gives 10. Integer division cuts fractions, so size 30 gives 7.
  const int s = (5 * size) / 20;
  if (letter == LETTER_E)
    DrawE(drawn, s, n);
  else
    DrawLandoltC(drawn, s, n);

  ASSERT(orientation == 0 || orientation == 90 || orientation == 180 || orientation == 270);
  if (!out.Create(n, n)) return;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      double v;
      // Each case looks up the source cell of an output cell. For 90, the output row is the drawn
      // column, so the open right side moves to the bottom: a clockwise turn.
      switch (orientation) {
        case 90: v = drawn.data[(size_t)(n - 1 - c) * n + r]; break;
        case 180: v = drawn.data[(size_t)(n - 1 - r) * n + (n - 1 - c)]; break;
        case 270: v = drawn.data[(size_t)c * n + (n - 1 - r)]; break;
        default: v = drawn.data[(size_t)r * n + c]; break;
      }
      out.data[(size_t)r * n + c] = v;
    }
}

void ComputeLetterImageOnGrid(const CSurface& surface, CPsf& out, int letter, int size,
                              int orientation, int n)
{
  CPsf psf;
  ComputePsfOnGrid(surface, psf, n);
  // The scale values are passed on before the first size test, so out has them even when no
  // picture follows.
  out.m_pixelSize = psf.m_pixelSize;
  out.m_pixelsPerMicron = psf.m_pixelsPerMicron;
  out.m_pixelAngle = psf.m_pixelAngle;
  out.m_pixelsPerArcmin = psf.m_pixelsPerArcmin;
  if (psf.m_image.rows != n) return;

  Matrix<double> turned, letterImage;
  DrawLetter(turned, letter, size, orientation, n);
  if (turned.rows != n) return;
  // The drawing's 5 pixels per arcminute onto the PSF's pixel.
  ZoomMatrix(turned, letterImage, psf.m_pixelsPerArcmin / kDrawingPixelsPerArcmin);
  turned.Clear();

  Matrix<complex> a, b;
  if (letterImage.rows != n || !a.Create(n, n) || !b.Create(n, n)) return;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      a.data[(size_t)i * n + j].re = letterImage.data[(size_t)i * n + j];
      // PSF rows count upward like the pupil's y; the drawing's rows count downward.
      b.data[(size_t)i * n + j].re = psf.m_image.data[(size_t)(n - 1 - i) * n + j];
    }
  letterImage.Clear();
  psf.m_image.Clear();
  // Multiplying the two transforms convolves the pictures. The convolution is circular, so light
  // leaving one edge would return at the opposite one; the callers' border test with a larger grid
  // guards against that.
  FFT2D(a, 1);
  FFT2D(b, 1);
  for (size_t k = 0; k < (size_t)n * n; ++k) {
    const complex x = a.data[k], y = b.data[k];
    a.data[k] = complex{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
  }
  b.Clear();
  FFT2D(a, 0);

  if (!out.m_image.Create(n, n)) return;
  double peak = 0.0;
  double* image = out.m_image.data;
  for (size_t k = 0; k < (size_t)n * n; ++k) {
    // Both inputs are real, so the imaginary part holds nothing but rounding error.
    image[k] = a.data[k].re;
    if (image[k] > peak) peak = image[k];
  }
  // Dividing by the peak also removes any constant factor of the transforms. Two centred pictures
  // convolve to the corners of the grid, hence the quadrant swap; an image without a positive peak
  // skips both.
  if (peak > 0.0) {
    for (size_t k = 0; k < (size_t)n * n; ++k) image[k] /= peak;
    SwapQuadrants(out.m_image);
  }
}

void ComputeLetterImage(const CSurface& surface, CPsf& out, int letter, int size, int orientation)
{
  int n = kFirstGrid;
  ComputeLetterImageOnGrid(surface, out, letter, size, orientation, n);
  // At 1024 the picture is accepted even if it still touches the border.
  while (ReachesBorder(out.m_image) && n < kLargestGrid) {
    n *= 2;
    ComputeLetterImageOnGrid(surface, out, letter, size, orientation, n);
  }
}

void ComputeLetterImage(const CSurface& surface, CPsf& out, int letter, int size, int orientation, int likelyGrid)
{
  std::vector<int> grids;
  // likelyGrid need not be a grid size: 700 gives 256 and 512. Below 512 at most one grid is left,
  // and the serial version takes over.
  for (int n = kFirstGrid; n <= std::min(likelyGrid, kLargestGrid); n *= 2) grids.push_back(n);
  if (grids.size() < 2) {
    ComputeLetterImage(surface, out, letter, size, orientation);
    return;
  }
  // Sized before the parallel run, so each task writes to its own slot and nothing is reallocated.
  std::vector<CPsf> tried(grids.size());
  ParallelFor((int)grids.size(), [&](int k) {
    ComputeLetterImageOnGrid(surface, tried[k], letter, size, orientation, grids[k]);
  });
  // The first grid that holds the letter, as the grids tried one after the other find it; out
  // takes what one try sets and keeps its other values.
  auto take = [&](CPsf& t) {
    out.m_pixelSize = t.m_pixelSize;
    out.m_pixelsPerMicron = t.m_pixelsPerMicron;
    out.m_pixelAngle = t.m_pixelAngle;
    out.m_pixelsPerArcmin = t.m_pixelsPerArcmin;
    out.m_image = std::move(t.m_image);
  };
  // Going upward makes the smallest sufficient grid win: if 256 touches the border and 512 does
  // not, 512 is taken and a finished 1024 is dropped.
  for (size_t k = 0; k < grids.size(); ++k)
    if (!ReachesBorder(tried[k].m_image) || grids[k] == kLargestGrid) {
      take(tried[k]);
      return;
    }
  // No tried grid was large enough and 1024 was not among them, so the serial search goes on from
  // the largest one tried.
  int n = grids.back();
  take(tried.back());
  while (ReachesBorder(out.m_image) && n < kLargestGrid) {
    n *= 2;
    ComputeLetterImageOnGrid(surface, out, letter, size, orientation, n);
  }
}
