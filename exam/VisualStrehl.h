// The visual Strehl ratio: the eye's optical transfer function weighted by the neural contrast
// sensitivity, against an aberration-free pupil of the same size; and its through-focus curve.
#pragma once

#include "exam/Surface.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Complex.h"
#include "foundation/Structures.h"

constexpr int OTF_GRID = 512;
constexpr int THROUGH_FOCUS_POINTS = 25;

// Contrast sensitivity of every cell of a 512 x 512 frequency grid of that step (cycles per
// degree per cell), in transform order; 0 beyond 60 cycles per degree.
void BuildCsfMatrix(Matrix<double>& out, double step);
// The OTF on a 512 x 512 grid from a pupil grid 4 R wide, zero frequency at (0, 0).
void ComputeOtf(const CSurface& surface, Matrix<complex>& out);
double ComputeVisualStrehl(const CSurface& surface);
// Higher-order aberrations alone with -3.00 .. +3.00 D of defocus in 0.25 D steps: both
// outputs 25 x 1, the defocus and the visual Strehl ratio with it.
void ComputeThroughFocusVisualStrehl(const CZernikeSurface& surface, Matrix<double>& defocus,
                                     Matrix<double>& ratio);
