#include "screens/detail/DOFCWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr COLORREF kBlue = RGB(0, 0, 255), kMagenta = RGB(255, 0, 255), kGreen = RGB(0, 255, 0);

// One curve as placed on the shared axis: its shift, peak and level heights and crossings.
struct Placed {
  const CDofCurve* curve;
  double shift;  // dioptres from the curve's own scale to the axis
  int x;         // its spherical equivalent on the axis
  int yPeak = 0, yLevel = 0;
  bool hasLeft = false, hasRight = false;
  double dLeft = 0.0, dRight = 0.0;  // crossings on the axis, D
  int xLeft = 0, xRight = 0;
  std::vector<POINT> points;  // the curve as drawn
};

}  // namespace

CDOFCWnd::CDOFCWnd(const RECT& rect, const Matrix<double>& defocusA, const Matrix<double>& valueA,
                   const Matrix<double>& defocusB, const Matrix<double>& valueB, double seA, double seB, CWnd* parent)
    : CDispWnd(rect, parent), seA(seA), seB(seB)
{
  curveA.Build(defocusA, valueA);
  curveB.Build(defocusB, valueB);
  largerPeak = std::max(curveA.peakValue, curveB.peakValue);
  left = RoundToInt(0.1 * m_w);
  right = RoundToInt(0.9 * m_w);
  top = RoundToInt(0.15 * m_h);
  bottom = RoundToInt(0.88 * m_h);
}

CDOFCWnd::~CDOFCWnd() = default;

double CDOFCWnd::AxisStart() const { return RoundToInt(std::min(seA, seB) - 3); }

int CDOFCWnd::AxisSteps() const
{
  const double lo = std::min(seA, seB) - 3;
  const int n = RoundToInt((std::max(seA, seB) + 3 - lo) * 4);
  return n > 41 ? 40 : n;
}

int CDOFCWnd::AxisX(double d) const
{
  const double x = (d - AxisStart()) * (right - left) / (AxisSteps() * 0.25);
  return left + RoundToInt(std::clamp(x, -1e6, 1e6));
}

int CDOFCWnd::ValueSteps() const
{
  // No peak (or a damaged one) still leaves a grid of two steps; no more than a hundred.
  return std::clamp((int)std::floor(std::clamp(10 * largerPeak + 1, 0.0, 100.0)), 2, 100);
}

int CDOFCWnd::ValueY(double v) const { return ValueY(v, PixelsPerUnit()); }

double CDOFCWnd::PixelsPerUnit() const { return (bottom - top) / (ValueSteps() * 0.1); }

int CDOFCWnd::ValueY(double v, double ppu) const { return bottom - RoundToInt(std::clamp(v * ppu, -1e6, 1e6)); }

void CDOFCWnd::RepaintMemDC()
{
  const CDofColors c = CDofColors::Current();
  CMDC& dc = m_MemDC;
  const int W = m_w, H = m_h;
  top = RoundToInt((m_SmallButtons ? 0.2 : 0.15) * H);
  dc.FillSolidRect(0, 0, W, H, c.back);
  m_TypeLines[0] = L"Through-focus VSOTFa  - Absolute";
  DrawLabels();
  DrawFrame();
  CMFont tick(15, 400, L"Arial"), small(20, 400, L"Arial"), large(30, 400, L"Arial");
  CString s;

  const double start = AxisStart();
  const int n = AxisSteps();
  for (int k = 0; k <= n; ++k) {
    const int x = AxisX(start + k * 0.25);
    dc.DrawLine(x, top, x, bottom + 1, 1, k == 12 ? c.ink : c.grid);
    if (k % 2) continue;
    s = FormatShown(L"%.2f", start + k * 0.25);
    dc.DrawTextAligned(s, CRect(x - 100, bottom + 3, x + 100, bottom + 23), &tick, c.ink, 1, (COLORREF)-1);
  }
  const int K = ValueSteps();
  int scaleWidth = 0;
  {
    CFont* old = dc.SelectObject(&small);
    scaleWidth = dc.GetTextExtent(FormatShown(L"%.1f ", K * 0.1)).cx;
    dc.SelectObject(old);
  }
  for (int k = 0; k <= K; ++k) {
    const int y = ValueY(k * 0.1);
    dc.DrawLine(left, y, right + 1, y, 1, k == 0 ? c.ink : k == 5 ? c.gridMiddle : c.grid);
    s = FormatShown(L"%.1f", k * 0.1);
    dc.DrawTextAligned(s, CRect(right + 8, y - 100, W, y + 100), &small, c.ink, 0, (COLORREF)-1);
  }

  Placed a{}, b{};
  a.curve = &curveA, a.shift = seA - curveA.peakDefocus, a.x = AxisX(seA);
  b.curve = &curveB, b.shift = seB - curveB.peakDefocus, b.x = AxisX(seB);
  const double perPixel = n * 0.25 / (right - left);
  for (Placed* p : {&a, &b}) {
    const CDofCurve& cv = *p->curve;
    if (!cv.Built()) continue;
    std::vector<POINT> points;
    points.reserve(right - left + 1);
    int interval = -1;
    const double ppu = PixelsPerUnit();
    for (int x = left; x <= right; ++x) {
      const double d = start + (x - left) * perPixel - p->shift;
      if (d >= cv.FirstKnot() && d <= cv.LastKnot()) points.push_back({x, ValueY(cv.Value(d, interval), ppu)});
    }
    CPen pen(PS_SOLID, 2, p == &a ? kBlue : kMagenta);
    CPen* old = dc.SelectObject(&pen);
    if (points.size() > 1) dc.Polyline(points.data(), (int)points.size());
    dc.SelectObject(old);
    p->points = std::move(points);

    p->yPeak = ValueY(cv.peakValue);
    p->yLevel = ValueY(0.5 * cv.peakValue);
    const double lvl = p == &a ? levelA : levelB;
    int nl = 0, nr = 0;
    p->hasLeft = cv.LeftCrossing(lvl, nl);
    p->hasRight = cv.RightCrossing(lvl, nr);
    p->dLeft = nl * 3.0 / 1500 + p->shift;
    p->dRight = nr * 3.0 / 1500 + p->shift;
    p->xLeft = AxisX(p->dLeft);
    p->xRight = AxisX(p->dRight);
    if (p->hasLeft) dc.DrawDottedVLine(p->xLeft, top, bottom, c.yellow);
    if (p->hasRight) dc.DrawDottedVLine(p->xRight, top, bottom, c.yellow);
  }

  // A depth-of-focus label sits under its level line, centred between its crossings; where a
  // narrow curve would run through it, it moves aside along that row (then lower) to the nearest
  // place inside the plot where both curves and the other label pass clear of it.
  auto clearOfCurves = [&](const CString& text, int m, int y0, const CRect& avoid) {
    return PlaceClearOfCurves(dc, large, text, m, y0, {&a.points, &b.points}, avoid, left, right, bottom);
  };
  CRect labelA;
  if (a.hasLeft && a.hasRight) {
    const int m = (a.xLeft + a.xRight) / 2;
    s = FormatShown(L"DOF = %.2f D", a.dRight - a.dLeft);
    labelA = clearOfCurves(s, m, a.yLevel + 10, CRect());
    DrawCentredLabel(dc, s, labelA, large, kBlue);
  }
  if (b.hasLeft && b.hasRight) {
    const int m = (b.xLeft + b.xRight) / 2;
    // Kept clear of A's label when the two levels lie close.
    int y0 = b.yLevel + 10;
    if (b.yLevel < a.yLevel && a.yLevel < b.yLevel + 30) y0 = a.yLevel - 30;
    else if (a.yLevel < b.yLevel && b.yLevel < a.yLevel + 30) y0 = a.yLevel + 50;
    s = FormatShown(L"DOF = %.2f D", b.dRight - b.dLeft);
    DrawCentredLabel(dc, s, clearOfCurves(s, m, y0, labelA), large, kMagenta);
  }

  // The curve further right takes its peak and level lines to the right edge, the other to the
  // left edge; equal positions send A left and B right.
  const bool aRight = a.x > b.x;
  for (Placed* p : {&a, &b}) {
    if (!p->curve->Built()) continue;
    const bool toRight = (p == &a) == aRight;
    const int y = p->yPeak;
    if (toRight) {
      dc.DrawDottedHLine(p->x, right, y, c.ink);
      dc.DrawTextAligned(L"100%", CRect(left + 8, y - 20, right, y), &small, c.ink, 2, (COLORREF)-1);
    } else {
      dc.DrawDottedHLine(left, p->x, y, c.ink);
      dc.DrawTextAligned(L"100%", CRect(left + 8, y - 20, right, y), &small, c.ink, 0, (COLORREF)-1);
    }
    // A level line starts at the crossing on its own side; without that crossing there is none.
    const double lvl = p == &a ? levelA : levelB;
    s = FormatShown(L"%.1f%%", lvl * 100);
    const int yL = p->yLevel;
    if (toRight && p->hasRight) {
      dc.DrawDottedHLine(p->xRight, right, yL, kGreen);
      // The value scale's labels share this column: the level's label starts past the widest.
      dc.DrawTextAligned(s, CRect(right + 8 + scaleWidth, yL - 30, W, yL + 30), &small, kGreen, 0, (COLORREF)-1);
    } else if (!toRight && p->hasLeft) {
      dc.DrawDottedHLine(left, p->xLeft, yL, kGreen);
      dc.DrawTextAligned(s, CRect(0, yL - 30, left - 5, yL + 30), &small, kGreen, 2, (COLORREF)-1);
    }
  }

  if (a.hasLeft && a.hasRight && b.hasLeft && b.hasRight) {
    const Placed& l = a.x <= b.x ? a : b;
    const Placed& r = a.x <= b.x ? b : a;
    const int x1 = l.xLeft, x2 = r.xRight;
    dc.DrawLine(x1, top, x1, bottom + 1, 1, c.yellow);
    dc.DrawLine(x2, top, x2, bottom + 1, 1, c.yellow);
    int y = std::min(a.yPeak, b.yPeak);
    if (y - 30 <= 0) y = 90;
    const int ya = y - 30;
    dc.DrawLine(x1, ya, x2 + 1, ya, 1, c.yellow);
    dc.DrawTriangle({x1, ya}, {x1 + 8, ya - 6}, {x1 + 8, ya + 6}, c.yellow, c.yellow);
    dc.DrawTriangle({x2, ya}, {x2 - 8, ya - 6}, {x2 - 8, ya + 6}, c.yellow, c.yellow);
    CFont* old = dc.SelectObject(&small);
    const int tw = dc.GetTextExtent(L"Effective Range of Focus = 3.65D  ").cx;
    dc.SelectObject(old);
    const int mid = (x1 + x2) / 2;
    const CRect band = tw >= x2 - x1 ? CRect(mid - tw / 2, y - 55, mid - tw / 2 + tw, y - 35) : CRect(x1, y - 55, x2, y - 35);
    s = FormatShown(L"Effective Range of Focus = %.2fD", r.dRight - l.dLeft);
    dc.DrawTextAligned(s, band, &small, c.ink, 1, (COLORREF)-1);
  }

  // The spherical equivalents under the axis, B's a row below A's. Where the window ends above
  // that row, B's stands in A's row when the two keep apart there, else both rows rise to end
  // inside the frame.
  const CString textA = FormatShown(L"%.2fD", seA), textB = FormatShown(L"%.2fD", seB);
  int rowA = bottom + 33, rowB = bottom + 53;
  if (curveA.Built() && curveB.Built() && rowB + 20 > m_h - 2) {
    CFont* old = dc.SelectObject(&small);
    const int half = (std::max(50, (int)dc.GetTextExtent(textA).cx + 4) + std::max(50, (int)dc.GetTextExtent(textB).cx + 4)) / 2;
    dc.SelectObject(old);
    if (std::abs(a.x - b.x) >= half + 4) {
      rowB = rowA;
    } else {
      rowB = m_h - 2 - 20;
      rowA = std::min(rowA, rowB - 20);
    }
  }
  if (curveA.Built()) {
    dc.DrawDottedVLine(a.x, a.yPeak, rowA - 3, kBlue);
    DrawCentredLabel(dc, textA, CRect(a.x - 25, rowA, a.x + 25, rowA + 20), small, kBlue);
  }
  if (curveB.Built()) {
    dc.DrawDottedVLine(b.x, b.yPeak, rowB - 3, kMagenta);
    DrawCentredLabel(dc, textB, CRect(b.x - 25, rowB, b.x + 25, rowB + 20), small, kMagenta);
  }
}
