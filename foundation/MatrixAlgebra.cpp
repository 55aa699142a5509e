#include "foundation/MatrixAlgebra.h"
#include "foundation/AvxClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void TransposeMatrix(const Matrix<double>& a, Matrix<double>& out)
{
  if (!out.Create(a.cols, a.rows)) return;
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < a.cols; ++j) out.data[(size_t)j * a.rows + i] = a.data[(size_t)i * a.cols + j];
}

int MultiplyMatrices(const Matrix<double>& a, const Matrix<double>& b, Matrix<double>& out)
{
  if (a.cols != b.rows) return 0;
  const int r = a.rows, k = a.cols, c = b.cols;
  Matrix<double> product;
  if (!product.Create(r, c)) return 0;
  // i-t-j order walks both inputs row by row.
  for (int i = 0; i < r; ++i) {
    double* row = product.data + (size_t)i * c;
    for (int j = 0; j < c; ++j) row[j] = 0.0;
    for (int t = 0; t < k; ++t) {
      const double f = a.data[(size_t)i * k + t];
      const double* brow = b.data + (size_t)t * c;
      for (int j = 0; j < c; ++j) row[j] += f * brow[j];
    }
  }
  out = std::move(product);
  return 1;
}

int InvertMatrix(const Matrix<double>& a, Matrix<double>& out)
{
  if (a.rows != a.cols || a.rows <= 0) return 0;
  const int n = a.rows, w = 2 * n;
  std::vector<double> m((size_t)n * w, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m[(size_t)i * w + j] = a.data[(size_t)i * n + j];
    m[(size_t)i * w + n + i] = 1.0;
  }
  for (int i = 0; i < n; ++i) {
    double* pivotRow = &m[(size_t)i * w];
    // Rows are exchanged only for an exact zero pivot, so the input's order decides.
    if (pivotRow[i] == 0.0) {
      int f = i + 1;
      while (f < n && m[(size_t)f * w + i] == 0.0) ++f;
      if (f == n) return 0;
      double* other = &m[(size_t)f * w];
      for (int j = i; j < w; ++j) std::swap(pivotRow[j], other[j]);
    }
    const double pivot = pivotRow[i];
    for (int j = i; j < w; ++j) pivotRow[j] /= pivot;
    for (int h = 0; h < n; ++h) {
      if (h == i) continue;
      double* row = &m[(size_t)h * w];
      const double factor = row[i];
      if (factor == 0.0) continue;
      for (int j = i; j < w; ++j) row[j] -= factor * pivotRow[j];
    }
  }
  Matrix<double> inverse;
  if (!inverse.Create(n, n)) return 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) inverse.data[(size_t)i * n + j] = m[(size_t)i * w + n + j];
  out = std::move(inverse);
  return 1;
}

namespace {

using Lanes = double __attribute__((vector_size(32)));

// The upper half of At A, rows of a added in order; four columns to a vector, each element
// the same product and sum as alone (an AVX copy runs where the processor has it, with no fused
// multiply-add).
KORVANE_AVX_CLONES void SumNormalRows(const double* a, int m, int k,
                                                                     double* normal)
{
  for (int t = 0; t < m; ++t) {
    const double* row = a + (size_t)t * k;
    for (int i = 0; i < k; ++i) {
      const double f = row[i];
      double* out = normal + (size_t)i * k;
      int j = i;
      for (; j + 4 <= k; j += 4) {
        Lanes sum, term;
        std::memcpy(&sum, out + j, sizeof sum);
        std::memcpy(&term, row + j, sizeof term);
        sum += f * term;
        std::memcpy(out + j, &sum, sizeof sum);
      }
      for (; j < k; ++j) out[j] += f * row[j];
    }
  }
}

// column = (At A)^-1 times one row of a, each element summed over q in order; inverseT is the
// inverse transposed, so that four elements' terms lie side by side.
KORVANE_AVX_CLONES void ProjectRow(const double* inverseT,
                                                                  const double* inverse,
                                                                  const double* row, int k,
                                                                  double* column)
{
  int i = 0;
  for (; i + 4 <= k; i += 4) {
    Lanes sum = {};
    for (int q = 0; q < k; ++q) {
      Lanes term;
      std::memcpy(&term, inverseT + (size_t)q * k + i, sizeof term);
      sum += term * row[q];
    }
    std::memcpy(column + i, &sum, sizeof sum);
  }
  for (; i < k; ++i) {
    const double* inv = inverse + (size_t)i * k;
    double sum = 0.0;
    for (int q = 0; q < k; ++q) sum += inv[q] * row[q];
    column[i] = sum;
  }
}

}  // namespace

int SolveLeastSquares(const Matrix<double>& a, Matrix<double>& x, const Matrix<double>& b)
{
  // The sums run in the order the plain products At A, (At A)^-1 At and then times b would take,
  // so the answer is the same to the bit; At and (At A)^-1 At, each as large as a, are never
  // stored, and At A is summed once for its upper half.
  const int m = a.rows, k = a.cols, c = b.cols;
  if (m <= 0 || k <= 0 || c <= 0) return 0;
  Matrix<double> normal, inverse;
  if (!normal.Create(k, k)) return 0;
  std::fill(normal.data, normal.data + (size_t)k * k, 0.0);
  SumNormalRows(a.data, m, k, normal.data);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < i; ++j) normal.data[(size_t)i * k + j] = normal.data[(size_t)j * k + i];
  if (!InvertMatrix(normal, inverse)) return 0;
  if (b.rows != m) return 0;

  Matrix<double> solution;
  if (!solution.Create(k, c)) return 0;
  std::fill(solution.data, solution.data + (size_t)k * c, 0.0);
  std::vector<double> column((size_t)k), inverseT((size_t)k * k);
  for (int i = 0; i < k; ++i)
    for (int q = 0; q < k; ++q) inverseT[(size_t)q * k + i] = inverse.data[(size_t)i * k + q];
  for (int t = 0; t < m; ++t) {
    ProjectRow(inverseT.data(), inverse.data, a.data + (size_t)t * k, k, column.data());
    const double* rhs = b.data + (size_t)t * c;
    for (int i = 0; i < k; ++i) {
      double* out = solution.data + (size_t)i * c;
      for (int j = 0; j < c; ++j) out[j] += column[(size_t)i] * rhs[j];
    }
  }
  x = std::move(solution);
  return 1;
}

void ZoomMatrix(const Matrix<double>& source, Matrix<double>& out, double factor)
{
  const int r = source.rows, c = source.cols;
  if (!out.Create(r, c)) return;
  const int hr = r / 2, hc = c / 2;
  for (int n = 0; n < r; ++n) {
    const double f = (n - hr) / factor + hr;
    const int r0 = (int)f;
    const int r1 = f != (double)r0 ? r0 + 1 : r0;
    for (int i = 0; i < c; ++i) {
      const double m = (i - hc) / factor + hc;
      const int c0 = (int)m;
      const int c1 = m != (double)c0 ? c0 + 1 : c0;
      double& cell = out.data[(size_t)n * c + i];
      if (c0 < 0 || c1 >= c || r0 < 0 || r1 >= r) {
        cell = 0.0;
        continue;
      }
      const double fr = f - r0, fc = m - c0;
      const double* s = source.data;
      const double s00 = s[(size_t)r0 * c + c0], s10 = s[(size_t)r1 * c + c0];
      const double s01 = s[(size_t)r0 * c + c1], s11 = s[(size_t)r1 * c + c1];
      const double left = s00 + (s10 - s00) * fr;
      const double right = s01 + (s11 - s01) * fr;
      cell = left + (right - left) * fc;
    }
  }
}
