// How a tumbling E or a Landolt C of a Snellen size looks through the eye's optics.
#pragma once

#include "exam/Psf.h"

constexpr int LETTER_E = 0;  // any other letter value is the Landolt C

// The letter 20/size, orientation 0, 90, 180 or 270 degrees (open side right, bottom, left,
// top with row 0 at the top), blurred by the PSF and normalised to 1, in the image of out
// together with its scale values; on the smallest grid of 256 .. 1024 that holds it.
void ComputeLetterImage(const CSurface& surface, CPsf& out, int letter, int size, int orientation);
// The same picture, the grids up to likelyGrid tried side by side first: a letter that took a
// larger grid at the zone before most likely takes it again.
void ComputeLetterImage(const CSurface& surface, CPsf& out, int letter, int size, int orientation, int likelyGrid);
void ComputeLetterImageOnGrid(const CSurface& surface, CPsf& out, int letter, int size,
                              int orientation, int n);

// The turned letter on an N x N grid at 5 pixels per arcminute, before the blur.
void DrawLetter(Matrix<double>& out, int letter, int size, int orientation, int n);
