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

// For callers that can write their values in bit-reversed order as they produce them, which
// saves the transform's own reordering. n a power of two: BitReversal(n)[i] is where input i
// goes, and FFTOfBitReversed transforms x[BitReversal(n)[i]] = input[i] in place into natural
// order, equal to FFT1D of the input bit for bit. The table is the calling thread's own, nullptr
// for other lengths.
const int* BitReversal(int n);
void FFTOfBitReversed(complex* x, int n, int forward);
// The listed columns of m transformed in place, each as FFT1D would transform it; the other
// columns are left as they are.
void FFTColumns(Matrix<complex>& m, const int* columns, int count, int forward);

// The butterflies run on the processor's vector unit where it has one, with results equal to
// the plain path's bit for bit. false keeps every transform on the plain path (for the tests
// that compare the two); gives the setting before.
bool UseFftVectorPath(bool use);
