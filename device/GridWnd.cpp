/*
 * Generates point patterns in micrometres and draws them over a grid of one-millimetre lines. Each
 * pattern setter sizes the two coordinate matrices to its point count and then fills them by
 * index, so equal indices in both describe one point. Repainting maps the points to pixels and
 * marks the current one. The setters neither repaint nor move the current index.
 */
#include "device/GridWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kSpanMicrons = 8500.0;
constexpr COLORREF kGridGrey = RGB(96, 96, 96);
constexpr COLORREF kMarkerRed = RGB(255, 0, 0);

}  // namespace

CGridWnd::CGridWnd() : m_pointColor(RGB(0, 255, 0)) {}

CGridWnd::~CGridWnd()
{
  m_x.Clear();
  m_y.Clear();
}

bool CGridWnd::Resize(int count)
{
  // If either matrix cannot be created, both are emptied, so that they cannot differ in length.
  if (m_x.Create(count, 1) && m_y.Create(count, 1)) return true;
  m_x.Clear();
  m_y.Clear();
  return false;
}

void CGridWnd::SetRings(const int* counts, const double* radii, int rings)
{
  int total = 0;
  for (int i = 0; i < rings; ++i) total += counts[i];
  if (!Resize(total)) return;
  int n = 0;
  for (int i = 0; i < rings; ++i)
    for (int k = 0; k < counts[i]; ++k) {
      const double angle = 2.0 * M_PI * k / counts[i];
      m_x[n] = radii[i] * std::cos(angle);
      m_y[n] = radii[i] * std::sin(angle);
      ++n;
    }
}

void CGridWnd::SetScanPattern(double R)
{
  // These add up to 128 points. Ring 0 has radius 0 and is the centre; with R = 3000 the rings lie
  // 500 µm apart.
  const int counts[7] = {1, 6, 12, 18, 24, 30, 37};
  double radii[7];
  for (int i = 0; i < 7; ++i) radii[i] = i * R / 6.0;
  SetRings(counts, radii, 7);
}

void CGridWnd::SetProbePattern(double R)
{
  const int counts[3] = {1, 6, 10};
  const double radii[3] = {0.0, R / 2.0, R};
  SetRings(counts, radii, 3);
}

void CGridWnd::SetCirclePattern(double R)
{
  if (!Resize(41)) return;
  m_x[0] = m_y[0] = 0.0;
  for (int k = 0; k < 40; ++k) {
    // Index 0 is the centre, so the circle starts at 1. Steps of 9 degrees end at table index 351.
    m_x[k + 1] = R * g_CosDeg[9 * k];
    m_y[k + 1] = R * g_SinDeg[9 * k];
  }
}

template <class Keep>
void CGridWnd::SetLattice(double R, Keep keep)
{
  // keep runs twice for each node, once to count and once to fill. It must answer the same both
  // times, or the fill would not match the size.
  int count = 0;
  for (int i = 6; i >= -6; --i)
    for (int j = -6; j <= 6; ++j)
      if (keep(i, j)) ++count;
  if (!Resize(count)) return;
  // Rows step down from R and columns up from -R by repeated addition, as the device's own
  // patterns are made, so the coordinates carry the same rounding.
  const double s = R / 6.0;
  int n = 0;
  double y = R;
  for (int i = 6; i >= -6; --i, y -= s) {
    double x = -R;
    for (int j = -6; j <= 6; ++j, x += s)
      if (keep(i, j)) {
        m_x[n] = x;
        m_y[n] = y;
        ++n;
      }
  }
}

void CGridWnd::SetLetterPattern(double R)
{
  // Keeps the border and both diagonals: 48 + 21 = 69 of the 169 nodes.
  SetLattice(R, [](int i, int j) { return std::abs(i) == 6 || std::abs(j) == 6 || std::abs(i) == std::abs(j); });
}

void CGridWnd::SetSquarePattern(double R)
{
  SetLattice(R, [](int, int) { return true; });
}

void CGridWnd::SetLine(double R, int dx, int dy)
{
  if (!Resize(13)) return;
  const double s = R / 6.0;
  for (int k = -6; k <= 6; ++k) {
    // R is the reach along each axis, not the line's half length: with R = 3000, dx = 1 and dy =
    // -1 it runs from (-3000, 3000) to (3000, -3000).
    m_x[k + 6] = dx * k * s;
    m_y[k + 6] = dy * k * s;
  }
}

void CGridWnd::SetCrossPattern(double R)
{
  if (!Resize(26)) return;
  const double s = R / 6.0;
  for (int k = -6; k <= 6; ++k) {
    // The horizontal arm takes indices 0 to 12 and the vertical one 13 to 25, so the centre occurs
    // twice, at 6 and 19.
    m_x[k + 6] = k * s;
    m_y[k + 6] = 0.0;
    m_x[k + 19] = 0.0;
    m_y[k + 19] = k * s;
  }
}

void CGridWnd::SetVerticalLine(double R) { SetLine(R, 0, 1); }
void CGridWnd::SetHorizontalLine(double R) { SetLine(R, 1, 0); }
void CGridWnd::SetBackslashLine(double R) { SetLine(R, 1, -1); }
void CGridWnd::SetSlashLine(double R) { SetLine(R, 1, 1); }

CPoint CGridWnd::ToPixel(double x, double y) const
{
  // Pixel rows grow downwards, so y is subtracted. In a picture of 170 × 170 pixels, (1000, 1000)
  // becomes (105, 65).
  return CPoint(RoundToInt(x * m_w / kSpanMicrons + m_w / 2), RoundToInt(m_h / 2 - y * m_h / kSpanMicrons));
}

void CGridWnd::RepaintMemDC()
{
  if (!m_MemDC.m_RGBData) return;
  ClearBackground();
  for (int v = -4000; v <= 4000; v += 1000) {
    const CPoint p = ToPixel(v, v);
    m_MemDC.DrawDottedHLine(0, m_w, p.y, kGridGrey);
    m_MemDC.DrawDottedVLine(p.x, 0, m_h, kGridGrey);
  }
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    const CPoint p = ToPixel(m_x[i], m_y[i]);
    m_MemDC.DrawCircle(p.x, p.y, 2, 1, m_pointColor, m_pointColor);
  }
  // One read of the atomic serves the range test, the lookups and the number, so they cannot
  // disagree if it changes meanwhile.
  const int current = m_current;
  if (current < 0 || current >= n) return;
  const CPoint p = ToPixel(m_x[current], m_y[current]);
  // Drawn last, so the red covers the point's normal colour.
  m_MemDC.DrawCircle(p.x, p.y, 2, 1, kMarkerRed, kMarkerRed);
  CMFont font(14, 400, L"Arial");
  CString number;
  number.Format(L"%i", current + 1);
  m_MemDC.DrawTextAligned(number, CRect(5, 2, m_w, 17), &font, RGB(255, 255, 255), 0, (COLORREF)-1);
}
