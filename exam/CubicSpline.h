// Cubic Hermite spline through at least 4 knots: the knot derivatives make the second
// derivative continuous, with four-point one-sided differences at the two ends.
#pragma once

#include "foundation/Structures.h"

class CCubicSpline {
public:
  // Sorts the caller's x and y by x in place, then builds; 0 (and no spline) for fewer than
  // 4 knots, a y matrix of another size, two equal abscissae or a singular system.
  // The knot system is tridiagonal and solved as such; Dense inverts the whole matrix, the
  // slow way kept as the reference the banded solve is checked against.
  enum class Solver { Banded, Dense };
  int Build(Matrix<double>& x, Matrix<double>& y, Solver solver = Solver::Banded);
  // 0 and out untouched when not built, or when x is outside the knots and extrapolate is 0.
  int Evaluate(double x, double* out, int extrapolate) const;
  // The same, starting from the interval of the last point (-1 at first): for points in order.
  int Evaluate(double x, double* out, int extrapolate, int& interval) const;

  int m_count = 0;
  Matrix<double> m_x;  // sorted abscissae, strictly increasing
  Matrix<double> m_y;
  Matrix<double> m_d;  // dy/dx at each knot, count × 1
};
