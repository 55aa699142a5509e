/*
 * Holds sampled values on a square grid or on rings and meridians, and subtracts one map from
 * another of equal step. Cells sit row by row in a matrix, with a marker value where there is no
 * data. SetDifference first sets step, radius and size, then fills the matrix with the marker and
 * writes only cells that both inputs hold, widening m_min and m_max as it goes. If there is no
 * such cell, m_min stays at DBL_MAX and m_max at -DBL_MAX.
 */
#include "foundation/Map.h"

#include "platform/base/Assert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A double holds 1e9 exactly and it is stored unchanged, so == and != find it.
const double kEmpty = 1e9;
const double kLargestRadius = 5000.0;

void FillEmpty(Matrix<double>& m, int rows, int cols)
{
  if (!m.Create(rows, cols)) return;
  std::fill(m.data, m.data + (size_t)rows * cols, kEmpty);
}

}  // namespace

CSquareMap::CSquareMap() : m_r(0), m_min(0), m_max(0), m_n(0), m_step(100) { FillEmpty(m_values, 1, 1); }

CSquareMap::~CSquareMap() { m_values.Clear(); }

double CSquareMap::Get(int i, int j) const
{
  // m_n and the matrix are public and can be set apart, so the offsets are checked against both.
  if (i < -m_n || i > m_n || j < -m_n || j > m_n) return kEmpty;
  const int row = i + m_n, col = j + m_n;
  if (row >= m_values.rows || col >= m_values.cols) return kEmpty;
  return m_values.data[(size_t)row * m_values.cols + col];
}

void CSquareMap::SetDifference(const CSquareMap& a, const CSquareMap& b)
{
  // Cells are paired by index, which means the same place on the eye only when the steps agree.
  if (std::fabs(a.m_step - b.m_step) > 1e-9) return;
  m_step = a.m_step;
  m_r = std::min({a.m_r, b.m_r, kLargestRadius});
  m_min = DBL_MAX;
  m_max = -DBL_MAX;
  // The cut keeps the grid inside the radius: 1050 at step 100 gives 10, so 21 x 21 cells.
  m_n = (int)(m_r / m_step);
  const int size = 2 * m_n + 1;
  FillEmpty(m_values, size, size);
  if (!m_values.data) return;
  for (int i = -m_n; i <= m_n; ++i)
    for (int j = -m_n; j <= m_n; ++j) {
      const double va = a.Get(i, j), vb = b.Get(i, j);
      // Subtracting a marker would put a value near 1e9 into the range.
      if (va == kEmpty || vb == kEmpty) continue;
      const double d = va - vb;
      m_values.data[(size_t)(i + m_n) * size + (j + m_n)] = d;
      m_min = std::min(m_min, d);
      m_max = std::max(m_max, d);
    }
}

void CSquareMap::GetMeanAndSD(double& mean, double& sd) const
{
  mean = 0.0;
  sd = 0.0;
  const int n = m_values.rows * m_values.cols;
  double sum = 0.0;
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (m_values.data[k] != kEmpty) {
      sum += m_values.data[k];
      ++count;
    }
  if (count == 0) return;
  mean = sum / count;
  double squares = 0.0;
  for (int k = 0; k < n; ++k)
    if (m_values.data[k] != kEmpty) squares += (m_values.data[k] - mean) * (m_values.data[k] - mean);
  // Divides by count, not count - 1: cells 1 and 3 give mean 2 and deviation 1.
  sd = std::sqrt(squares / count);
}

CPolarMap::CPolarMap() : m_r(0), m_min(0), m_max(0), m_n(0), m_step(100) { FillEmpty(m_values, 1, 360); }

CPolarMap::~CPolarMap() { m_values.Clear(); }

void CPolarMap::Set(int ring, int meridian, double value)
{
  if (!ASSERT_CHECK(ring >= 0 && ring <= m_n && ring < m_values.rows)) return;
  if (!ASSERT_CHECK(meridian >= 0 && meridian < 360 && meridian < m_values.cols)) return;
  m_values.data[(size_t)ring * m_values.cols + meridian] = value;
  // The range only widens; overwriting an extreme cell does not narrow it again.
  if (value != kEmpty) {
    m_min = std::min(m_min, value);
    m_max = std::max(m_max, value);
  }
}

double CPolarMap::Get(int ring, int meridian) const
{
  if (!ASSERT_CHECK(ring >= 0 && ring <= m_n && ring < m_values.rows)) return kEmpty;
  if (!ASSERT_CHECK(meridian >= 0 && meridian < 360 && meridian < m_values.cols)) return kEmpty;
  return m_values.data[(size_t)ring * m_values.cols + meridian];
}

void CPolarMap::SetDifference(const CPolarMap& a, const CPolarMap& b)
{
  if (std::fabs(a.m_step - b.m_step) > 1e-9) return;
  m_step = a.m_step;
  m_r = std::min({a.m_r, b.m_r, kLargestRadius});
  m_min = DBL_MAX;
  m_max = -DBL_MAX;
  m_n = (int)(m_r / m_step);
  FillEmpty(m_values, m_n + 1, 360);
  if (!m_values.data) return;
  for (int i = 0; i <= m_n; ++i)
    for (int k = 0; k < 360; ++k) {
      // The smaller disc is inside both maps, but a map sized by hand may have fewer rings.
      const double va = i <= a.m_n && i < a.m_values.rows ? a.Get(i, k) : kEmpty;
      const double vb = i <= b.m_n && i < b.m_values.rows ? b.Get(i, k) : kEmpty;
      if (va != kEmpty && vb != kEmpty) Set(i, k, va - vb);
    }
}
