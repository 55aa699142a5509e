#include "platform/ui/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane::ui {

// Thin solid lines on pictures are set pixel by pixel as GDI does: from the start point up to,
// not including, the end point, whatever the direction.
bool ThinLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1)
{
  if (!d.IsPicture() || !pen || pen->m_width > 1 || pen->m_style != PS_SOLID || d.rop2 != R2_COPYPEN) return false;
  BYTE b = GetBValue(pen->m_color), g = GetGValue(pen->m_color), r = GetRValue(pen->m_color);
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  // The steps never leave the box of the two ends: inside the picture nothing needs checking.
  const bool inside = !d.clip && std::min(x0, x1) >= 0 && std::min(y0, y1) >= 0 && std::max(x0, x1) < d.width &&
                      std::max(y0, y1) < d.height;
  // Grid lines: straight along a row or down a column (a column steps a whole row of the picture
  // a pixel, so the walk's bookkeeping is most of its cost).
  if (inside && (x0 == x1 || y0 == y1) && (x0 != x1 || y0 != y1)) {
    const bool across = y0 == y1;
    const int start = across ? x0 : y0, end = across ? x1 : y1;
    const int lo = start < end ? start : end + 1, n = std::abs(end - start);
    BYTE* px = across ? d.PixelAt(lo, y0) : d.PixelAt(x0, lo);
    const ptrdiff_t step = across ? 3 : -(ptrdiff_t)d.stride;
    for (int i = 0; i < n; ++i, px += step) {
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
    return true;
  }
  while (x != x1 || y != y1) {
    if (inside || (x >= 0 && y >= 0 && x < d.width && y < d.height && !d.Clipped(x, y))) {
      BYTE* px = d.PixelAt(x, y);
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return true;
}

void FillSpan(DCImpl& d, int y, int x0, int x1, BYTE b, BYTE g, BYTE r)
{
  if (y < 0 || y >= d.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.width - 1);
  BYTE* px = d.PixelAt(x0, y);
  if (d.clip) {
    for (int x = x0; x <= x1; ++x, px += 3) {
      if (d.Clipped(x, y)) continue;
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
    return;
  }
  for (int x = x0; x <= x1; ++x, px += 3) {
    px[0] = b;
    px[1] = g;
    px[2] = r;
  }
}

namespace {
// Floor and ceiling of values already kept inside the picture's range; the library calls
// cost more than the rest of a span.
inline int FloorInt(double v)
{
  int i = (int)v;
  return i > v ? i - 1 : i;
}
inline int CeilInt(double v)
{
  int i = (int)v;
  return i < v ? i + 1 : i;
}
}  // namespace

// Wide solid lines on pictures, straight into the bytes: every pixel whose sample point lies
// within half the pen width of the segment (round caps, as the painter strokes them). Odd widths
// sample at the pixel's own point, even ones half a pixel off, so that a line of width w covers
// w rows or columns. Painting these through the painter costs a thread hand-off per line.
bool WideLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1)
{
  if (!d.IsPicture() || !pen || pen->m_width <= 1 || pen->m_style != PS_SOLID || d.rop2 != R2_COPYPEN) return false;
  if (x0 == x1 && y0 == y1) return true;
  BYTE b = GetBValue(pen->m_color), g = GetGValue(pen->m_color), r = GetRValue(pen->m_color);
  const double rad = pen->m_width / 2.0, off = pen->m_width % 2 ? 0.0 : 0.5;
  const double ax = x0, ay = y0, dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy, rl = rad * std::sqrt(len2);
  const double invDx = dx != 0 ? 1 / dx : 0, invDy = dy != 0 ? 1 / dy : 0;
  int yTop = (int)std::ceil(std::min(ay, ay + dy) - rad - off);
  int yBottom = (int)std::floor(std::max(ay, ay + dy) + rad - off);
  yTop = std::max(yTop, 0);
  yBottom = std::min(yBottom, d.height - 1);
  auto circle = [&](double cx, double cy, double ys, double& lo, double& hi) {
    double h = rad * rad - (ys - cy) * (ys - cy);
    if (h < 0) return;
    double w = std::sqrt(h);
    lo = std::min(lo, cx - w);
    hi = std::max(hi, cx + w);
  };
  for (int py = yTop; py <= yBottom; ++py) {
    double ys = py + off, lo = 1e300, hi = -1e300;
    circle(ax, ay, ys, lo, hi);
    circle(ax + dx, ay + dy, ys, lo, hi);
    // The band between the caps: perpendicular distance within rad, projection within the segment.
    double blo = -1e300, bhi = 1e300;
    double c = dx * (ys - ay);  // cross(d, P - A) = c - dy * (xs - ax)
    if (dy == 0) {
      if (std::abs(c) > rl) blo = 1e300;
    } else {
      double e1 = ax + (c - rl) * invDy, e2 = ax + (c + rl) * invDy;
      blo = std::min(e1, e2);
      bhi = std::max(e1, e2);
    }
    double p = (ys - ay) * dy;  // (P - A)·d = (xs - ax) * dx + p, within [0, len2]
    if (dx == 0) {
      if (p < 0 || p > len2) blo = 1e300;
    } else {
      double e1 = ax - p * invDx, e2 = ax + (len2 - p) * invDx;
      blo = std::max(blo, std::min(e1, e2));
      bhi = std::min(bhi, std::max(e1, e2));
    }
    if (blo <= bhi) {
      lo = std::min(lo, blo);
      hi = std::max(hi, bhi);
    }
    if (lo > hi) continue;
    lo = std::max(lo, -2.0);
    hi = std::min(hi, d.width + 2.0);
    int left = CeilInt(lo - off), right = FloorInt(hi - off);
    if (left <= right && right >= 0 && left < d.width) FillSpan(d, py, left, right, b, g, r);
  }
  return true;
}

}  // namespace korvane::ui
