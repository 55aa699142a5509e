// The point-spread function of an eye on the retina, from its wavefront over the pupil.
#pragma once

#include "exam/Surface.h"
#include "foundation/Complex.h"
#include "foundation/Structures.h"

// Retinal scale: the length that one arcminute subtends 16,600 µm behind the eye's nodal point.
extern const double g_MicronsPerArcmin;
extern const double g_ArcminPerMicron;

// Retinal pixel of every PSF and letter image, whatever the grid size.
constexpr double PSF_PIXEL_SIZE = 1.1872850467289722;  // µm

// One PSF, or one simulated letter image, normalised to a peak of 1.
class CPsf {
public:
  double m_pixelSize = 0.0;  // µm per pixel
  double m_pixelsPerMicron = 0.0;
  double m_pixelAngle = 0.0;  // arcminutes per pixel
  double m_pixelsPerArcmin = 0.0;
  Matrix<double> m_image;  // N x N, zero displacement at (N/2, N/2)
  int m_centreColumn = 0;  // where the encircled energy was taken
  int m_centreRow = 0;
  int m_centroidColumn = 0;
  int m_centroidRow = 0;
  int m_peakColumn = 0;
  int m_peakRow = 0;
  double m_peakValue = 0.0;  // before normalisation
  double m_strehl = 0.0;
  double m_encircledEnergy[101] = {};  // % within k arcminutes of the centre
  int m_r50 = 0;  // arcminutes at which the encircled energy first reaches 50 %
};

// One PSF on an N x N grid: scales, image, peak and centroid only.
// The apodised complex pupil of the surface on a square grid of the given step (µm), centred on
// the grid's middle cell; cells outside the disc are left as they are.
void FillPupilField(const CSurface& surface, double step, Matrix<complex>& field);
void ComputePsfOnGrid(const CSurface& surface, CPsf& out, int n);
// The whole record on the smallest grid (128 .. 1024) whose border the PSF does not reach;
// the encircled energy is taken about the centroid when centreOnCentroid != 0, else the peak.
void ComputePsf(const CSurface& surface, CPsf& out, int centreOnCentroid);

// Exchanges the four quadrants of a square matrix of even size, moving (0, 0) to (N/2, N/2).
void SwapQuadrants(Matrix<double>& image);

// The last PSFs are kept for the MTF and letter of the same wavefront: a benchmark that times a
// computation from the start forgets them first.
void ForgetKeptPsfs();
// 1 when any cell of the outermost rows or columns is at least 0.01: the grid is too small.
int ReachesBorder(const Matrix<double>& image);
