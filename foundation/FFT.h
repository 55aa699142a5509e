// In-place discrete Fourier transforms of a matrix of complex numbers. forward != 0 gives
// X(k) = (1/n) sum x(j) e^(-2 pi i jk/n); forward == 0 the unscaled inverse, so a forward
// transform followed by an inverse one restores the input.
#pragma once

#include "foundation/Complex.h"
#include "foundation/Structures.h"

// All rows * cols elements as one sequence, in linear-index order.
void FFT1D(Matrix<complex>& m, int forward);
// Every row, then every column.
void FFT2D(Matrix<complex>& m, int forward);
