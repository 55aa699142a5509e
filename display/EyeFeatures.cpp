/*
 * Draws the features recorded for an eye image (limbus, disk, rulers, vertex) over its picture and
 * measures the gaps between disk and limbus. EyeMapping turns eye coordinates into window pixels
 * for the drawing functions. DiskGaps and DrawDiskAndGaps both rely on FindCrossings, so the
 * lengths returned and the lengths written beside the bars agree. Gap bars and texts give way to
 * the caller's kept-out labels, and the rotated-text helpers at the end supply the boxes this
 * needs. Drawing the disk can also correct the image record.
 */
#include "display/EyeFeatures.h"

#include "display/MFont.h"
#include "display/MemWnd.h"
#include "exam/EyeImage.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kNone = (COLORREF)-1;

// One index serves all three arrays. The edge is filled for all four sides, while at has a meaning
// only where found is true.
struct Crossings {
  bool found[4] = {false, false, false, false};  // right, left, bottom, top
  POINT at[4]{};
  POINT edge[4]{};
};

// Where the limbus circle crosses the disk's horizontal and vertical lines beyond the disk edge.
Crossings FindCrossings(const EyeMapping& m, const CEyeImage& im, POINT c, int ro)
{
  Crossings k;
  k.edge[0] = {c.x + ro, c.y};
  k.edge[1] = {c.x - ro, c.y};
  k.edge[2] = {c.x, c.y + ro};
  k.edge[3] = {c.x, c.y - ro};
  // In pixels: a limbus point this far or farther from a line is not considered for it.
  double best[4] = {10000, 10000, 10000, 10000};
  for (int d = 0; d < 360; ++d) {
    // The limbus is sampled at whole degrees and already rounded to pixels, so crossings are as
    // exact as the window's scale allows.
    const POINT p = m.At(im.m_limbusX + im.m_limbusMeanR * g_CosDeg[d], im.m_limbusY + im.m_limbusMeanR * g_SinDeg[d]);
    const double dy = std::abs(p.y - c.y), dx = std::abs(p.x - c.x);
    // Prefers the sample closest to the side's line; on a tie the earlier degree stays. The
    // crossing takes the sample's position along the line and the disk centre's across it: centre
    // (100, 100), radius 60 and sample (180, 101) give edge 160 and crossing (180, 100), a gap of
    // 20.
    auto consider = [&](int side, double distance, bool beyond, POINT crossing) {
      if (distance >= best[side]) return;
      best[side] = distance;
      if (beyond) k.found[side] = true, k.at[side] = crossing;
    };
    // Sides are split by angle so that a sample serves its own half only. Angles run
    // counter-clockwise with y upwards, hence 1 to 179 is the top of the screen. The extra pixel
    // in the tests means that a limbus just touching the disk makes no gap.
    if (d <= 89 || d >= 271) consider(0, dy, p.x > c.x + ro + 1, {p.x, c.y});
    if (d >= 91 && d <= 269) consider(1, dy, p.x < c.x - ro - 1, {p.x, c.y});
    if (d >= 181) consider(2, dx, p.y > c.y + ro + 1, {c.x, p.y});
    if (d >= 1 && d <= 179) consider(3, dx, p.y < c.y - ro - 1, {c.x, p.y});
  }
  return k;
}

double PixelDistance(POINT a, POINT b) { return std::hypot((double)(a.x - b.x), (double)(a.y - b.y)); }

// Two pixels of air round a kept-out label.
constexpr int kAir = 2;

const CRect* Hit(const CRect& r, const std::vector<CRect>* keepOut)
{
  // The list is optional. The result points into the caller's vector, so it is good only while
  // that vector stays unchanged.
  if (!keepOut) return nullptr;
  for (const CRect& k : *keepOut) {
    CRect both;
    if (both.IntersectRect(r, CRect(k.left - kAir, k.top - kAir, k.right + kAir, k.bottom + kAir))) return &k;
  }
  return nullptr;
}

// A bar filled except where it would cross a kept-out label.
void FillAround(CDC& dc, CRect bar, bool horizontal, const std::vector<CRect>* keepOut, COLORREF color)
{
  // Starts with the whole bar, and each label cuts the pieces left by the labels before it. A bar
  // from 100 to 200 with a label from 140 to 160 leaves 100 to 138 and 162 to 200; a label over
  // the full length leaves nothing.
  std::vector<CRect> pieces{bar};
  if (keepOut)
    for (const CRect& k : *keepOut) {
      std::vector<CRect> next;
      for (const CRect& p : pieces) {
        CRect both;
        if (!both.IntersectRect(p, CRect(k.left - kAir, k.top - kAir, k.right + kAir, k.bottom + kAir))) {
          next.push_back(p);
          continue;
        }
        // The cut runs through the full thickness even where the label touches only part of it, so
        // the pieces keep the bar's width.
        if (horizontal) {
          if (both.left > p.left) next.push_back(CRect(p.left, p.top, both.left, p.bottom));
          if (both.right < p.right) next.push_back(CRect(both.right, p.top, p.right, p.bottom));
        } else {
          if (both.top > p.top) next.push_back(CRect(p.left, p.top, p.right, both.top));
          if (both.bottom < p.bottom) next.push_back(CRect(p.left, both.bottom, p.right, p.bottom));
        }
      }
      pieces.swap(next);
    }
  for (CRect& p : pieces) dc.FillSolidRect(&p, color);
}

// A gap text's box moved off a kept-out label: along its gap (lo..hi on the axis the gap runs)
// to either side of the label when it fits there, else across, past the label.
CRect PlaceOff(CRect r, bool horizontal, int lo, int hi, const std::vector<CRect>* keepOut)
{
  const CRect* k = Hit(r, keepOut);
  if (!k) return r;
  const int size = horizontal ? r.Width() : r.Height();
  // One pixel more than the air that Hit adds, so the moved box no longer meets this label. For a
  // label from 140 to 160 the two limits are 137 and 163.
  const int nearEnd = (horizontal ? k->left : k->top) - kAir - 1, farEnd = (horizontal ? k->right : k->bottom) + kAir + 1;
  // The far side is tried first. In a gap from 100 to 200 a text 30 long goes to 163 to 193; with
  // the gap ending at 190 it goes to 107 to 137.
  for (int start : {farEnd, nearEnd - size}) {
    if (start < lo || start + size > hi) continue;
    CRect moved = r;
    if (horizontal) moved.OffsetRect(start - r.left, 0);
    else moved.OffsetRect(0, start - r.top);
    // The new place may meet another label, so it is tested against the whole list again.
    if (!Hit(moved, keepOut)) return moved;
  }
  // Neither side has room: the text leaves its line, downwards for a horizontal gap and to the
  // right for a vertical one, just past the label first met.
  CRect across = r;
  if (horizontal) across.OffsetRect(0, k->bottom + kAir + 1 - r.top);
  else across.OffsetRect(k->right + kAir + 1 - r.left, 0);
  return across;
}

}  // namespace

POINT EyeMapping::At(double x, double y) const
{
  // The point (ox, oy) lands on (cx, cy), and y is subtracted because eye coordinates point up and
  // pixels down. With both centres at 200, origin 0, zoom 1 and 0.05 pixels per unit, (1000, 1000)
  // becomes (250, 150).
  return {RoundToInt(cx + zoom * (x - ox) * pxPerUmX), RoundToInt(cy - zoom * (y - oy) * pxPerUmY)};
}

// Uses the horizontal scale alone, so a disk drawn with this radius is round in pixels, whereas
// DrawFeatureCircle follows both scales.
int EyeMapping::Pixels(double um) const { return RoundToInt(um * pxPerUmX * zoom); }

void DrawFeatureCross(CMDC& dc, POINT c, int width, COLORREF color)
{
  dc.DrawLine(c.x - 5, c.y, c.x + 6, c.y, width, color);
  dc.DrawLine(c.x, c.y - 5, c.x, c.y + 6, width, color);
}

// The radii need 360 entries, one for each degree counter-clockwise from the right; EYE_UNSET
// marks a degree without a value.
void DrawFeatureOutline(CMDC& dc, const EyeMapping& m, double x, double y, const double* radii, int width, COLORREF color)
{
  DrawFeatureCross(dc, m.At(x, y), width, color);
  for (int d = 0; d < 360; ++d) {
    // Wraps 359 to 0, which closes the outline.
    const int e = (d + 1) % 360;
    // A chord needs both ends, so a single unset degree, say 40, leaves out the chords 39 to 40
    // and 40 to 41.
    if (radii[d] == EYE_UNSET || radii[e] == EYE_UNSET) continue;
    const POINT p = m.At(x + radii[d] * g_CosDeg[d], y + radii[d] * g_SinDeg[d]);
    const POINT q = m.At(x + radii[e] * g_CosDeg[e], y + radii[e] * g_SinDeg[e]);
    dc.DrawLine(p.x, p.y, q.x, q.y, width, color);
  }
}

void DrawFeatureCircle(CMDC& dc, const EyeMapping& m, double x, double y, double r, int width, COLORREF color)
{
  // Drawn as 360 chords through the mapping, so zoom and unequal scales act on it as they do on
  // the outline.
  for (int d = 0; d < 360; ++d) {
    const int e = (d + 1) % 360;
    const POINT p = m.At(x + r * g_CosDeg[d], y + r * g_SinDeg[d]);
    const POINT q = m.At(x + r * g_CosDeg[e], y + r * g_SinDeg[e]);
    dc.DrawLine(p.x, p.y, q.x, q.y, width, color);
  }
}

void DrawRadialRuler(CMDC& dc, const EyeMapping& m, const CEyeImage& im)
{
  if (im.m_radialRulerSet != 1) return;
  DrawFeatureCross(dc, m.At(im.m_radialRulerX, im.m_radialRulerY), 3, RGB(255, 255, 0));
  DrawFeatureCircle(dc, m, im.m_radialRulerX, im.m_radialRulerY, im.m_radialRulerR, 3, RGB(255, 255, 0));
}

void DrawLinearRuler(CMDC& dc, const EyeMapping& m, const CEyeImage& im)
{
  if (im.m_linearRulerSet != 1) return;
  const COLORREF orange = RGB(255, 128, 0);
  const POINT a = m.At(im.m_linearRulerX1, im.m_linearRulerY1), b = m.At(im.m_linearRulerX2, im.m_linearRulerY2);
  dc.DrawLine(a.x, a.y, b.x, b.y, 2, orange);
  dc.DrawCircle(a.x, a.y, 2, 1, orange, orange);
  dc.DrawCircle(b.x, b.y, 2, 1, orange, orange);
}

void DrawVertexCross(CMDC& dc, const EyeMapping& m, const CEyeImage& im)
{
  if (im.m_vertexFound) DrawFeatureCross(dc, m.At(im.m_vertexX, im.m_vertexY), 3, RGB(255, 0, 0));
}

// Fills gaps in the order right, left, bottom, top, in micrometres. Zero stands for a side without
// a gap and equally for a missing disk or limbus.
void DiskGaps(const EyeMapping& m, const CEyeImage& im, double gaps[4])
{
  std::fill(gaps, gaps + 4, 0.0);
  // The scale is the divisor below, so zero or less ends here with the zeros already written.
  if (!im.m_diskSet || !im.m_limbusFound || m.pxPerUmX * m.zoom <= 0) return;
  const POINT c = m.At(im.m_diskX, im.m_diskY);
  const Crossings k = FindCrossings(m, im, c, m.Pixels(im.m_diskR));
  for (int s = 0; s < 4; ++s)
    if (k.found[s]) gaps[s] = PixelDistance(k.edge[s], k.at[s]) / (m.pxPerUmX * m.zoom);
}

// The image is not const because this can switch off an empty disk and raise a negative inner
// radius to zero. The order matters: the ring is blended into the picture first, then edges,
// limbus, bars and texts go over it.
void DrawDiskAndGaps(CMDC& dc, const EyeMapping& m, CEyeImage& im, const DiskStyle& style)
{
  if (!im.m_diskSet) return;
  if (style.clearEmptyDisk && im.m_diskSet == 1 && im.m_diskR == 0.0) {
    im.m_diskSet = 0;
    return;
  }
  if (im.m_diskInnerR < 0.0) im.m_diskInnerR = 0.0;
  const POINT c = m.At(im.m_diskX, im.m_diskY);
  const int ro = m.Pixels(im.m_diskR), ri = m.Pixels(im.m_diskInnerR);
  DrawFeatureCross(dc, c, 1, RGB(255, 255, 255));
  // Without direct access to the pixels the tint is left out, and the edges and gaps are still
  // drawn.
  if (BYTE* bits = dc.m_RGBData) {
    const int stride = dc.Stride();
    // Clipped to the bitmap, since the loop below writes to memory directly and a disk may reach
    // past the picture.
    const int top = std::max(0, c.y - ro - 1), bottom = std::min(dc.m_h - 1, c.y + ro + 1);
    const int left = std::max(std::max(0, style.firstColumn), c.x - ro - 1), right = std::min(dc.m_w - 1, c.x + ro + 1);
    // Whole pixels against whole radii: the squared distances decide alike.
    const long long inner2 = (long long)ri * ri, outer2 = (long long)ro * ro;
    for (int y = top; y <= bottom; ++y) {
      // The rows are stored bottom up: in a bitmap 300 high, screen row 0 is stored row 299.
      BYTE* row = bits + (size_t)(dc.m_h - 1 - y) * stride;
      const long long dy2 = (long long)(y - c.y) * (y - c.y);
      for (int x = left; x <= right; ++x) {
        const long long d2 = (long long)(x - c.x) * (x - c.x) + dy2;
        if (d2 < inner2 || d2 > outer2) continue;
        BYTE* px = row + 3 * (size_t)x;
        const int lum = RoundToInt(0.3 * px[2] + 0.59 * px[1] + 0.11 * px[0]);
        // Light pixels are mixed with a darker tone, so the ring also shows on bright parts; blue
        // gets the lower value, which gives a yellowish tint.
        const int t1 = lum <= 200 ? 250 : 220, t2 = lum <= 200 ? 200 : 170;
        // About half and half: a grey of 100 becomes (250 * 128 + 100 * 127) / 255 = 175 in red
        // and green and 150 in blue.
        px[2] = (BYTE)((t1 * 128 + px[2] * 127) / 255);
        px[1] = (BYTE)((t1 * 128 + px[1] * 127) / 255);
        px[0] = (BYTE)((t2 * 128 + px[0] * 127) / 255);
      }
    }
  }
  // Dashed edges, six black segments and four white, readable on any iris.
  for (int r : {ro, ri}) {
    int counter = 0;
    for (int d = 0; d < 360; ++d) {
      // Counted before use, so values 0 to 5 are black and 6 to 9 white. As 360 is a multiple of
      // ten, the black at degree 359 joins the five at the start and the pattern closes without a
      // seam.
      counter = (counter + 1) % 10;
      const int e = (d + 1) % 360;
      dc.DrawLine(c.x + RoundToInt(r * g_CosDeg[d]), c.y - RoundToInt(r * g_SinDeg[d]), c.x + RoundToInt(r * g_CosDeg[e]),
                  c.y - RoundToInt(r * g_SinDeg[e]), 1, counter <= 5 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
  }
  // The disk is complete at this point; what follows needs a limbus to measure against.
  if (!im.m_limbusFound) return;
  DrawFeatureCircle(dc, m, im.m_limbusX, im.m_limbusY, im.m_limbusMeanR, 3, RGB(128, 128, 128));
  const Crossings k = FindCrossings(m, im, c, ro);
  const double perUm = m.pxPerUmX * m.zoom;
  CMFont font(style.fontHeight, 400, L"Arial");
  for (int s = 0; s < 4; ++s) {
    if (!k.found[s]) continue;
    const POINT e = k.edge[s], x = k.at[s];
    if (s < 2)
      FillAround(dc, CRect(std::min(e.x, x.x), c.y - 4, std::max(e.x, x.x), c.y + 4), true, style.keepOut, RGB(80, 80, 80));
    else
      FillAround(dc, CRect(c.x - 4, std::min(e.y, x.y), c.x + 4, std::max(e.y, x.y)), false, style.keepOut, RGB(80, 80, 80));
    // The bar needs no scale, but the length does, and this keeps the division below from a zero
    // scale.
    if (perUm <= 0) continue;
    CString text;
    // The factor turns micrometres into millimetres, so 400 is shown as 0.400mm.
    text = FormatShown(L"%.3fmm", PixelDistance(e, x) / perUm * 0.001);
    if (s < 2) {
      // The crossing lies left of the edge on the left side, so the ends are put in order before
      // centring and fitting.
      const int lo = std::min(e.x, x.x), hi = std::max(e.x, x.x);
      CFont* old = dc.SelectObject(&font);
      const int w = dc.GetTextExtent(text).cx;
      dc.SelectObject(old);
      // Centred on its gap as long as no label is in the way.
      const int left = (lo + hi - w) / 2;
      const CRect placed = PlaceOff(CRect(left, c.y + 10, left + w, c.y + style.sideTextBottom), true, lo, hi, style.keepOut);
      dc.DrawOutlinedTextAligned(text, placed, &font, RGB(0, 0, 0), 1);
    } else {
      // Height, weight and face must match those given to DrawOutlinedRotatedText below, or the
      // box tested would not be that of the text drawn.
      CMFont thin(style.fontHeight, 300, L"Arial");
      const POINT at{c.x + 15, (e.y + x.y) / 2};
      const CRect box = RotatedTextBox(dc, text, at, 90, thin);
      const CRect placed = PlaceOff(box, false, std::min(e.y, x.y), std::max(e.y, x.y), style.keepOut);
      // The text is positioned by its centre, so the shift PlaceOff gave the box is added to that
      // point.
      dc.DrawOutlinedRotatedText(text, at.x + placed.left - box.left, at.y + placed.top - box.top, 90, style.fontHeight, 300, L"Arial",
                                 RGB(0, 0, 0));
    }
  }
}

CRect RotatedTextBox(CDC& dc, const CString& s, POINT centre, int turn, CMFont& font)
{
  CFont* old = dc.SelectObject(&font);
  const CSize ext = dc.GetTextExtent(s);
  dc.SelectObject(old);
  const double t = turn * M_PI / 180, c = std::fabs(std::cos(t)), n = std::fabs(std::sin(t));
  // Half sizes of the upright box round the turned text: 60 by 12 at 90 degrees gives 6 and 30, a
  // box 12 wide and 60 high.
  const int hx = RoundToInt((ext.cx * c + ext.cy * n) / 2), hy = RoundToInt((ext.cx * n + ext.cy * c) / 2);
  return CRect(centre.x - hx, centre.y - hy, centre.x + hx, centre.y + hy);
}

std::vector<CRect> RotatedTextRows(CDC& dc, const CString& s, POINT centre, int turn, CMFont& font, int band)
{
  const CRect whole = RotatedTextBox(dc, s, centre, turn, font);
  // At a right angle the text fills its box, so rows would gain nothing; a band of zero or less
  // would keep the loop below from advancing.
  if (turn % 90 == 0 || band <= 0) return {whole};
  CFont* old = dc.SelectObject(&font);
  const CSize ext = dc.GetTextExtent(s);
  CString trimmed = s;
  trimmed.TrimLeft();
  // Width of the leading blanks, which draw nothing and so must not keep other text away.
  const int lead = ext.cx - dc.GetTextExtent(trimmed).cx;
  dc.SelectObject(old);
  // The text's rectangle turned about its centre (screen y down, turned counter-clockwise):
  // along the line u, across it v.
  const double t = turn * M_PI / 180, ux = std::cos(t), uy = -std::sin(t), vx = std::sin(t), vy = std::cos(t);
  // The blanks are cut from the start only; the centre stays that of the full text, which is the
  // one it is drawn about.
  const double a0 = -ext.cx / 2.0 + lead, a1 = ext.cx / 2.0, b = ext.cy / 2.0;
  const double corner[4][2] = {{a0, -b}, {a1, -b}, {a1, b}, {a0, b}};
  std::vector<std::pair<double, double>> quad;
  for (const auto& c : corner) quad.push_back({centre.x + c[0] * ux + c[1] * vx, centre.y + c[0] * uy + c[1] * vy});
  std::vector<CRect> rows;
  for (int top = whole.top; top < whole.bottom; top += band) {
    // The last row is cut off at the box's end: a box 84 high with a band of 10 gives nine rows,
    // the last one 4 high.
    const int bottom = std::min<int>(top + band, whole.bottom);
    // The quadrilateral's reach across this row: its corners inside the row and its edges'
    // crossings of the row's two lines.
    double lo = 1e9, hi = -1e9;
    for (size_t i = 0; i < quad.size(); ++i) {
      const auto [x0, y0] = quad[i];
      const auto [x1, y1] = quad[(i + 1) % quad.size()];
      if (y0 >= top && y0 <= bottom) lo = std::min(lo, x0), hi = std::max(hi, x0);
      for (double y : {(double)top, (double)bottom})
        if ((y0 - y) * (y1 - y) < 0) {
          const double x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
          lo = std::min(lo, x), hi = std::max(hi, x);
        }
    }
    // Rounded outwards so that the row covers the letters fully; a row the text does not reach is
    // left out.
    if (hi >= lo) rows.emplace_back((int)std::floor(lo), top, (int)std::ceil(hi), bottom);
  }
  return rows;
}
