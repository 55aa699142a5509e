#include "exam/CubicSpline.h"

#include "foundation/MatrixAlgebra.h"
#include "platform/base/Assert.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The slope at knot e of the cubic through knots e, a, b, c: the four-point one-sided
// difference, for knots at any spacing. On evenly spaced knots it is the familiar
// (−11, 18, −9, 2) / 6h; the calibration balls are not evenly spaced, and the even-spacing
// form gives a ring's straight line through them a bow of tens of µm between two balls.
double EndSlope(const double* X, const double* Y, int e, int a, int b, int c)
{
  const double x = X[e];
  const int k[4] = {e, a, b, c};
  double slope = 0.0;
  for (int j = 0; j < 4; ++j) {
    const double xj = X[k[j]];
    double weight;
    if (j == 0) {
      weight = 0.0;
      for (int m = 1; m < 4; ++m) weight += 1.0 / (x - X[k[m]]);
    } else {
      double numerator = 1.0, denominator = 1.0;
      for (int m = 0; m < 4; ++m) {
        if (m == j) continue;
        denominator *= xj - X[k[m]];
        if (m != 0) numerator *= x - X[k[m]];
      }
      weight = numerator / denominator;
    }
    slope += weight * Y[k[j]];
  }
  return slope;
}

}  // namespace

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
  rhs[0] = EndSlope(X.data, Y.data, 0, 1, 2, 3);
  for (int l = 1; l <= n - 2; ++l) {
    const double right = X[l + 1] - X[l], left = X[l] - X[l - 1];
    lower[l] = right;
    diagonal[l] = 2.0 * (X[l + 1] - X[l - 1]);
    upper[l] = left;
    rhs[l] = 3.0 * (Y[l + 1] - Y[l]) * left / right + 3.0 * (Y[l] - Y[l - 1]) * right / left;
  }
  rhs[n - 1] = EndSlope(X.data, Y.data, n - 1, n - 2, n - 3, n - 4);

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
  int interval = -1;
  return Evaluate(x, out, extrapolate, interval);
}

int CCubicSpline::Evaluate(double x, double* out, int extrapolate, int& interval) const
{
  if (m_count < 4 || m_x.GetCount() < m_count || m_y.GetCount() < m_count || m_d.GetCount() < m_count) return 0;
  const double *knots = m_x.data, *y = m_y.data, *d = m_d.data;
  // The first interval that holds x: at a knot, the one that ends there. Curves are sampled
  // thousands of times a picture, mostly in order, so the last interval and the next are tried
  // before a search.
  auto holds = [&](int i) { return (i == 0 ? knots[0] <= x : knots[i] < x) && x <= knots[i + 1]; };
  int c = -1;
  if (interval >= 0 && interval + 1 < m_count && holds(interval)) c = interval;
  else if (interval >= 0 && interval + 2 < m_count && holds(interval + 1)) c = interval + 1;
  else if (knots[0] <= x && x <= knots[m_count - 1])
    c = (int)(std::lower_bound(knots + 1, knots + m_count, x) - knots) - 1;
  if (c < 0) {
    if (!extrapolate) return 0;
    c = x < knots[0] ? 0 : m_count - 2;
  } else {
    interval = c;
  }
  const double h = knots[c + 1] - knots[c];
  const double a = x - knots[c];
  const double b = knots[c + 1] - x;
  const double value = (b * b * a * d[c] - a * a * b * d[c + 1]) / (h * h) +
                       (a * a * (2.0 * b + h) * y[c + 1] + b * b * (2.0 * a + h) * y[c]) / (h * h * h);
  if (out) *out = value;
  return 1;
}
