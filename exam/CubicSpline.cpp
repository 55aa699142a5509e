#include "exam/CubicSpline.h"

#include "foundation/MatrixAlgebra.h"
#include "platform/base/Assert.h"

#include <utility>
#include <vector>

int CCubicSpline::Build(Matrix<double>& x, Matrix<double>& y, Solver solver)
{
  m_count = 0;
  const int n = x.rows * x.cols;
  if (n < 4) return 0;
  if (!ASSERT_CHECK(y.rows * y.cols == n)) return 0;

  // Bubble sort keeps knots of equal x in their given order.
  for (int i = 0; i <= n - 2; ++i)
    for (int k = n - 1; k >= i + 1; --k)
      if (x[k - 1] > x[k]) {
        std::swap(x[k - 1], x[k]);
        std::swap(y[k - 1], y[k]);
      }
  for (int i = 0; i + 1 < n; ++i)
    if (x[i] == x[i + 1]) return 0;

  if (!m_x.Create(x.rows, x.cols, x.data) || !m_y.Create(y.rows, y.cols, y.data)) return 0;

  // Row l ties the knot derivatives l-1, l, l+1; the two end rows fix d directly.
  const Matrix<double>& X = m_x;
  const Matrix<double>& Y = m_y;
  std::vector<double> lower(n, 0.0), diagonal(n, 1.0), upper(n, 0.0), rhs(n);
  rhs[0] = (18.0 * Y[1] - 11.0 * Y[0] - 9.0 * Y[2] + 2.0 * Y[3]) / (2.0 * (X[3] - X[0]));
  for (int l = 1; l <= n - 2; ++l) {
    const double right = X[l + 1] - X[l], left = X[l] - X[l - 1];
    lower[l] = right;
    diagonal[l] = 2.0 * (X[l + 1] - X[l - 1]);
    upper[l] = left;
    rhs[l] = 3.0 * (Y[l + 1] - Y[l]) * left / right + 3.0 * (Y[l] - Y[l - 1]) * right / left;
  }
  rhs[n - 1] = (11.0 * Y[n - 1] - 18.0 * Y[n - 2] + 9.0 * Y[n - 3] - 2.0 * Y[n - 4]) /
               (2.0 * (X[n - 1] - X[n - 4]));

  Matrix<double> d;
  if (solver == Solver::Dense) {
    Matrix<double> A, b, inverse;
    if (!A.Create(n, n) || !b.Create(n, 1)) return 0;
    for (int i = 0; i < n * n; ++i) A[i] = 0.0;
    for (int l = 0; l < n; ++l) {
      if (l > 0) A(l, l - 1) = lower[l];
      A(l, l) = diagonal[l];
      if (l + 1 < n) A(l, l + 1) = upper[l];
      b[l] = rhs[l];
    }
    if (!InvertMatrix(A, inverse) || !MultiplyMatrices(inverse, b, d)) return 0;
  } else {
    // The system is diagonally dominant, so elimination without exchanges is stable.
    if (!d.Create(n, 1)) return 0;
    for (int l = 1; l < n; ++l) {
      if (diagonal[l - 1] == 0.0) return 0;
      const double factor = lower[l] / diagonal[l - 1];
      diagonal[l] -= factor * upper[l - 1];
      rhs[l] -= factor * rhs[l - 1];
    }
    if (diagonal[n - 1] == 0.0) return 0;
    d[n - 1] = rhs[n - 1] / diagonal[n - 1];
    for (int l = n - 2; l >= 0; --l) d[l] = (rhs[l] - upper[l] * d[l + 1]) / diagonal[l];
  }
  m_d = std::move(d);
  m_count = n;
  return 1;
}

int CCubicSpline::Evaluate(double x, double* out, int extrapolate) const
{
  if (m_count < 4) return 0;
  int c = -1;
  for (int i = 0; i + 1 < m_count; ++i)
    if (m_x[i] <= x && x <= m_x[i + 1]) {
      c = i;
      break;
    }
  if (c < 0) {
    if (!extrapolate) return 0;
    c = x < m_x[0] ? 0 : m_count - 2;
  }
  const double h = m_x[c + 1] - m_x[c];
  const double a = x - m_x[c];
  const double b = m_x[c + 1] - x;
  const double value = (b * b * a * m_d[c] - a * a * b * m_d[c + 1]) / (h * h) +
                       (a * a * (2.0 * b + h) * m_y[c + 1] + b * b * (2.0 * a + h) * m_y[c]) /
                           (h * h * h);
  if (out) *out = value;
  return 1;
}
