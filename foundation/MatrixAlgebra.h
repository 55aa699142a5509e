// Transpose, product, inverse, least squares and zoom on row-major Matrix<double>. Each
// re-creates its output, which must be a different matrix from the inputs.
#pragma once

#include "foundation/Structures.h"

void TransposeMatrix(const Matrix<double>& a, Matrix<double>& out);
// 0 (out untouched) when a's columns differ from b's rows.
int MultiplyMatrices(const Matrix<double>& a, const Matrix<double>& b, Matrix<double>& out);
// 0 (out untouched) when a is not square or is singular.
int InvertMatrix(const Matrix<double>& a, Matrix<double>& out);
// x = (At A)^-1 At b; 0 (x untouched) when At A cannot be inverted.
int SolveLeastSquares(const Matrix<double>& a, Matrix<double>& x, const Matrix<double>& b);
// Bilinear zoom by factor about the centre; cells that fall outside the source are 0.
void ZoomMatrix(const Matrix<double>& source, Matrix<double>& out, double factor);
