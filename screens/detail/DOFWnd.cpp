/*
 * Turns pairs of defocus and value into a spline curve, finds its peak and the points where it
 * falls to a given fraction of that peak, and draws it as a chart with its depth of focus. Build
 * samples the spline once; the crossing searches walk those samples, while drawing evaluates the
 * spline for each pixel column. The mouse handler only stores a level or a cursor position and
 * repaints, and the painting code derives the rest from that state. The label helpers and colours
 * also serve the chart that compares two curves.
 */
#include "screens/detail/DOFWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Lies far outside the valid levels of 0 to 1 and is compared exactly, so it must be assigned as
// it is and never computed with.
constexpr double kNoLevel = 1e9;
constexpr int kNoCursor = 1000000000;
const int kAbsolutePictures[6] = {432, 433, 434, 435, 436, 437};
const int kRelativePictures[6] = {426, 427, 428, 429, 430, 431};

// A curve extrapolated far beyond its knots can leave any pixel range: keep it drawable.
int ClampedRound(double v) { return RoundToInt(std::clamp(v, -1e6, 1e6)); }

// The comparison screen builds its chart anew from the same two curves at every command: the
// last few curves built on a thread are kept with the knots they came from.
struct BuiltCurve {
  // Copies of the knots, so an entry stays comparable after the caller's matrices are gone.
  Matrix<double> defocus, value;
  CDofCurve curve;
};

bool SameKnots(const Matrix<double>& a, const Matrix<double>& b)
{
  // Compares bytes, not numbers: knots that are NaN still match themselves, and 0 against -0
  // merely costs a new build. Empty matrices match on shape alone, without reading their data.
  return a.rows == b.rows && a.cols == b.cols &&
         (a.GetCount() == 0 || std::memcmp(a.data, b.data, sizeof(double) * (size_t)a.GetCount()) == 0);
}
}  // namespace

void CDofCurve::Build(const Matrix<double>& defocus, const Matrix<double>& value)
{
  // One list per thread needs no lock. It holds at most four curves and drops the one built
  // longest ago, even if it was used recently.
  thread_local std::vector<std::unique_ptr<BuiltCurve>> built;
  for (const auto& b : built)
    if (SameKnots(b->defocus, defocus) && SameKnots(b->value, value)) {
      *this = b->curve;
      return;
    }
  BuildFromKnots(defocus, value);
  if (built.size() >= 4) built.erase(built.begin());
  // A failed build is stored as well, so the same bad knots are not tried again while the entry
  // lasts.
  built.push_back(std::make_unique<BuiltCurve>(BuiltCurve{defocus, value, *this}));
}

void CDofCurve::BuildFromKnots(const Matrix<double>& defocus, const Matrix<double>& value)
{
  std::fill(std::begin(samples), std::end(samples), 0.0);
  peakIndex = 0;
  // curveMin stays 0 through the build, so the bottom edge of the chart stands for the value 0.
  peakDefocus = peakValue = curveMin = 0.0;
  Matrix<double> x(defocus), y(value);
  if (x.GetCount() != y.GetCount() || !spline.Build(x, y)) {
    spline.m_count = 0;
    return;
  }
  // The strict comparison below keeps the leftmost of equal peaks and passes over NaN, so best
  // still holds this start value if no sample was a number.
  double best = -DBL_MAX;
  int interval = -1;
  for (int i = -kHalf; i <= kHalf; ++i) {
    double v = 0.0;
    // One index step is 3 / 1500 = 0.002 D: i = -500 is -1.00 D and lands in samples[kHalf - 500].
    // Code that turns a peak or crossing index into dioptres relies on the same factor.
    spline.Evaluate(i * 3.0 / 1500, &v, 1, interval);
    samples[i + kHalf] = v;
    if (v > best) {
      best = v;
      peakIndex = i;
    }
  }
  if (best == -DBL_MAX || !std::isfinite(best)) {
    // Knots that are not numbers: no curve rather than one made of them.
    spline.m_count = 0;
    std::fill(std::begin(samples), std::end(samples), 0.0);
    peakIndex = 0;
    return;
  }
  peakValue = best;
  peakDefocus = peakIndex * 3.0 / 1500;
}

double CDofCurve::Value(double d) const
{
  // A single lookup starts with a fresh interval; loops along the curve use the other overload and
  // carry theirs from point to point.
  int interval = -1;
  return Value(d, interval);
}

double CDofCurve::Value(double d, int& interval) const
{
  double v = 0.0;
  spline.Evaluate(d, &v, 1, interval);
  return v;
}

bool CDofCurve::LeftCrossing(double level, int& n) const
{
  // The samples are divided by the peak below, so a zero peak has no crossings.
  if (peakValue == 0.0) return false;
  // Walks outwards from the peak and stops at the first pair of samples enclosing the level, so
  // side lobes further out do not count. n is the sample nearer the peak: with a peak of 0.4 and
  // level 0.5, neighbours 0.198 and 0.203 give ratios 0.495 and 0.5075, and n is the index of
  // 0.203. A level of 1 matches at the peak itself.
  for (n = peakIndex; n > -kHalf; --n)
    if (Sample(n - 1) / peakValue <= level && level <= Sample(n) / peakValue) return true;
  return false;
}

bool CDofCurve::RightCrossing(double level, int& n) const
{
  if (peakValue == 0.0) return false;
  // The mirror of the left search: n is again the sample nearer the peak, so a measured width errs
  // by less than one step inwards on each side.
  for (n = peakIndex; n < kHalf; ++n)
    if (Sample(n) / peakValue >= level && level >= Sample(n + 1) / peakValue) return true;
  return false;
}

namespace {
// Whether a curve as drawn passes through r: its segments, not only its points, since a steep
// flank drops many rows from one column to the next.
bool CrossesBox(const std::vector<POINT>& points, const CRect& r)
{
  // Tests the bounding box of each segment, which may report a slanted segment that only passes a
  // corner but does not miss one that enters r. Fewer than two points cross nothing.
  for (size_t i = 1; i < points.size(); ++i) {
    const POINT a = points[i - 1], b = points[i];
    if (std::max(a.x, b.x) < r.left || std::min(a.x, b.x) > r.right) continue;
    if (std::max(a.y, b.y) >= r.top && std::min(a.y, b.y) <= r.bottom) return true;
  }
  return false;
}
}  // namespace

CRect PlaceClearOfCurves(CMDC& dc, CFont& font, const CString& text, int m, int y0,
                         const std::vector<const std::vector<POINT>*>& curves, const CRect& avoid, int left, int right, int bottom)
{
  CFont* old = dc.SelectObject(&font);
  const int width = dc.GetTextExtent(text).cx;
  dc.SelectObject(old);
  // The box is at least 160 pixels wide and grows with the text: a width of 200 gives half = 104.
  const int half = std::max(80, width / 2 + 4), high = 30;
  const CRect first(m - half, y0, m + half, y0 + high);
  auto clear = [&](const CRect& box) {
    // A few pixels of air: the curves are drawn 2 pixels wide.
    const CRect air(box.left - 4, box.top - 4, box.right + 4, box.bottom + 4);
    CRect both;
    for (const std::vector<POINT>* c : curves)
      if (c && CrossesBox(*c, air)) return false;
    // An empty avoid rectangle intersects nothing, so callers without a second label pass CRect().
    return !both.IntersectRect(air, avoid);
  };
  if (clear(first)) return first;
  // Searches row by row downwards in steps of 6, and within a row outwards from m in steps of 10,
  // left before right. The first hit is therefore the nearest in the highest free row. If nothing
  // fits, the first box is returned although it is not clear.
  for (int y = y0; y + high <= bottom - 4; y += 6)
    for (int dx = 0; dx <= right - left; dx += 10)
      for (int side : {-1, 1}) {
        const int c = m + side * dx;
        const CRect box(c - half, y, c + half, y + high);
        if (box.left >= left && box.right <= right && clear(box)) return box;
      }
  return first;
}

void DrawCentredLabel(CMDC& dc, const CString& text, const RECT& rect, CFont& font, COLORREF color)
{
  CFont* old = dc.SelectObject(&font);
  const int tw = dc.GetTextExtent(text).cx + 4;
  dc.SelectObject(old);
  CRect r(rect);
  // A text too wide for its rectangle widens it about the middle instead of being cut: 100 to 150
  // with tw = 80 becomes 85 to 165.
  if (tw > r.Width()) {
    const int mid = (r.left + r.right) / 2;
    r.left = mid - tw / 2;
    r.right = r.left + tw;
  }
  // The curves' pure blue stands on the lines; on the screen's black a label of that hue is
  // lightened until it reads, on paper the print colours stand.
  dc.DrawTextAligned(text, r, &font, g_Printing ? color : LegibleOn(color, CDofColors::Current().back), 1, (COLORREF)-1);
}

CDofColors CDofColors::Current()
{
  // The values are assigned by position and must follow the order of the struct's fields. Print
  // uses orange where the screen has yellow, which would hardly show on white.
  if (g_Printing) return {0xFFFFFF, 0, RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 143, 0)};
  return {0, 0xFFFFFF, RGB(64, 64, 64), RGB(192, 192, 192), RGB(255, 255, 0)};
}

CDOFWnd::CDOFWnd(const RECT& rect, const Matrix<double>& defocus, const Matrix<double>& value, CWnd* parent)
    : CDispWnd(rect, parent)
{
  curve.Build(defocus, value);
  if (!curve.Built()) level = kNoLevel;
  // These are the margins of the relative view, whose percent labels stand on the left;
  // OnAbsRelButton sets both pairs.
  left = RoundToInt(0.2 * m_w);
  right = RoundToInt(0.95 * m_w);
  top = RoundToInt((m_SmallButtons ? 0.2 : 0.15) * m_h);
  bottom = RoundToInt(0.88 * m_h);
}

CDOFWnd::~CDOFWnd() { delete absRelButton; }

int CDOFWnd::AbsRelPictureId(int absolute, int normalSize, int screenWidth)
{
  return ButtonPictureId(absolute ? kAbsolutePictures : kRelativePictures, normalSize, screenWidth);
}

void CDOFWnd::CreateAbsRelButton()
{
  const int s = ButtonSide();
  absRelButton = MakeButton(IDC_DOF_ABS_REL, CRect(m_w - 2 - s, 2, m_w - 2, s + 2),
                            AbsRelPictureId(absoluteMode, m_SmallButtons, GetSystemMetrics(SM_CXSCREEN)),
                            L"Switch between Absolute and Relative", &RegisterDofPictures);
}

void CDOFWnd::OnAbsRelButton()
{
  absoluteMode = !absoluteMode;
  // The absolute view has its labels on the right, so the plot shifts: at a width of 1000 it goes
  // from 200 to 950 over to 100 to 900. Both edges must change before the repaint, as every
  // horizontal position is derived from them.
  left = RoundToInt((absoluteMode ? 0.1 : 0.2) * m_w);
  right = RoundToInt((absoluteMode ? 0.9 : 0.95) * m_w);
  if (absRelButton) {
    absRelButton->SetImage(AbsRelPictureId(absoluteMode, m_SmallButtons, GetSystemMetrics(SM_CXSCREEN)),
                           &RegisterDofPictures);
    absRelButton->Repaint();
  }
  Repaint();
}

double CDOFWnd::PixelsPerDioptre() const { return (right - left) / (curve.LastKnot() - curve.FirstKnot()); }

double CDOFWnd::PixelsPerUnit() const
{
  // The absolute view fixes the top at 0.8, so a plot 400 pixels high has 500 pixels per unit and
  // a peak of 0.4 stands halfway up. The relative view stretches the peak to the top.
  if (absoluteMode) return (bottom - top) / (0.8 - curve.curveMin);
  // A flat zero curve has no peak to scale by.
  return curve.peakValue > curve.curveMin ? (bottom - top) / (curve.peakValue - curve.curveMin) : 0.0;
}

int CDOFWnd::ValueY(double v, double ppu) const { return bottom - ClampedRound((v - curve.curveMin) * ppu); }

int CDOFWnd::DefocusX(double d, double ppd) const { return left + ClampedRound((d - curve.FirstKnot()) * ppd); }

void CDOFWnd::RepaintMemDC()
{
  const CDofColors c = CDofColors::Current();
  const int H = m_h, normal = m_SmallButtons;
  top = RoundToInt((normal ? 0.2 : 0.15) * H);
  m_MemDC.FillSolidRect(0, 0, m_w, H, c.back);
  m_TypeLines[0] = absoluteMode ? L"Through-focus VSOTFa  - Absolute" : L"Through-focus VSOTFa  - Relative [%]";
  DrawLabels();
  DrawFrame();

  const int tickH = normal ? RoundToInt(0.045 * H) : 15;
  const int smallH = normal ? RoundToInt(0.04 * H) : 20;
  const int largeH = normal ? RoundToInt(0.05 * H) : 30;
  CMFont tick(tickH, 400, L"Arial"), small(smallH, 400, L"Arial"), large(largeH, 400, L"Arial");
  DrawGrid(c, tick, small, smallH);

  const double ppd = PixelsPerDioptre(), ppu = PixelsPerUnit();
  if (curve.Built() && ppu > 0) {
    // DrawCurve has to run before DrawLevel, because it fills curvePoints, which the
    // depth-of-focus label is kept clear of.
    DrawCurve(c, small, smallH, ppd, ppu);
    DrawLevel(c, small, large, ppd, ppu);
  }

  if (cursorX != kNoCursor) {
    m_MemDC.DrawDottedVLine(cursorX, top, bottom, RGB(0, 255, 255));
    CString s;
    // The inverse of DefocusX: pixels from the left edge back to dioptres from the first knot.
    s = FormatShown(L"%.2f D", curve.FirstKnot() + (cursorX - left) / ppd);
    DrawCentredLabel(m_MemDC, s, CRect(cursorX - 50, bottom + 20, cursorX + 50, bottom + 50), large, RGB(0, 255, 255));
  }
}

void CDOFWnd::DrawGrid(const CDofColors& c, CFont& tick, CFont& small, int smallH)
{
  CMDC& dc = m_MemDC;
  const int normal = m_SmallButtons;
  CString s;
  for (int i = 0; i <= 24; ++i) {
    if (normal && i % 2) continue;
    // The grid is fixed at -3 to 3 D in quarters, while the curve is placed by its first and last
    // knot; the two agree when the knots span that same range.
    const int x = left + i * (right - left) / 24;
    dc.DrawLine(x, top, x, bottom + 1, 1, i == 12 ? c.ink : c.grid);
    if (i % 2) continue;
    s = FormatShown(L"%.2f", (i - 12) * 0.25);
    if (normal)
      dc.DrawTextAligned(s, CRect(x - 100, bottom + 3, x + 100, bottom + 3 + smallH), &small, c.ink, 1, (COLORREF)-1);
    else
      dc.DrawTextAligned(s, CRect(x - 100, bottom + 3, x + 100, bottom + 23), &tick, c.ink, 1, (COLORREF)-1);
  }
  // Eight intervals of 0.1 make up the 0.8 that PixelsPerUnit uses for the absolute view, so the
  // two must change together.
  const int intervals = absoluteMode ? 8 : 10;
  for (int i = 0; i <= intervals; ++i) {
    const int y = bottom - i * (bottom - top) / intervals;
    dc.DrawLine(left, y, right + 1, y, 1, i == 0 ? c.ink : !absoluteMode && i == 5 ? c.gridMiddle : c.grid);
    if (absoluteMode) {
      s = FormatShown(L"%.1f", i * 0.1);
      dc.DrawTextAligned(s, CRect(right + 8, y - 100, m_w, y + 100), &small, c.ink, 0, (COLORREF)-1);
    } else {
      s.Format(L"%i%%", i * 10);
      dc.DrawTextAligned(s, CRect(0, y - 100, left - 8, y + 100), &small, c.ink, 2, (COLORREF)-1);
    }
  }
}

void CDOFWnd::DrawCurve(const CDofColors& c, CFont& small, int smallH, double ppd, double ppu)
{
  CMDC& dc = m_MemDC;
  const double first = curve.FirstKnot();
  std::vector<POINT> points;
  points.reserve(right - left + 1);
  int interval = -1;
  for (int x = left; x <= right; ++x)
    points.push_back({x, ValueY(curve.Value(first + (x - left) / ppd, interval), ppu)});
  CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
  CPen* old = dc.SelectObject(&pen);
  dc.Polyline(points.data(), (int)points.size());
  dc.SelectObject(old);
  curvePoints = points;

  CString s;
  const int yP = ValueY(curve.peakValue, ppu);
  dc.DrawDottedHLine(left, right, yP, c.ink);
  s = FormatShown(L"VSOTF = %.3f", curve.peakValue);
  dc.DrawTextAligned(s, CRect(0, yP - 20, right - 8, yP), &small, c.ink, 2, (COLORREF)-1);
  dc.DrawTextAligned(L"100%", CRect(left + 8, yP - 20, right, yP), &small, c.ink, 0, (COLORREF)-1);

  CPen knotPen(PS_SOLID, 1, c.ink);
  CBrush knotBrush;
  knotBrush.CreateSolidBrush(c.ink);
  old = dc.SelectObject(&knotPen);
  CBrush* oldBrush = dc.SelectObject(&knotBrush);
  for (int k = 0; k < curve.spline.m_count; ++k) {
    // Knots go through the same mappings as the curve, so their dots sit on it. The ellipse's
    // right and bottom edges are exclusive, which makes + 3 balance - 2.
    const int x = DefocusX(curve.spline.m_x[k], ppd), y = ValueY(curve.spline.m_y[k], ppu);
    dc.Ellipse(x - 2, y - 2, x + 3, y + 3);
  }
  dc.SelectObject(oldBrush);
  dc.SelectObject(old);

  const int xP = DefocusX(curve.peakDefocus, ppd);
  dc.DrawDottedVLine(xP, top - 25, bottom, c.ink);
  const int labelTop = m_SmallButtons ? top - smallH - 30 : top - 50;
  // A peak close to the right end has its label set to the left of the line, where there is room.
  const CRect r = curve.peakDefocus >= 2.75 ? CRect(xP - 140, labelTop, xP, top - 25)
                                             : CRect(xP - 70, labelTop, xP + 70, top - 25);
  s = FormatShown(L"Offset = %.2f D", curve.peakDefocus);
  DrawCentredLabel(dc, s, r, small, c.ink);
}

void CDOFWnd::DrawLevel(const CDofColors& c, CFont& small, CFont& large, double ppd, double ppu)
{
  if (level == kNoLevel) return;
  CMDC& dc = m_MemDC;
  const COLORREF green = RGB(0, 255, 0);
  // The level is a fraction of the peak: 0.5 with a peak of 0.4 draws the line at 0.2.
  const int yL = ValueY(level * curve.peakValue, ppu);
  int nl = 0, nr = 0;
  const bool hasLeft = curve.LeftCrossing(level, nl), hasRight = curve.RightCrossing(level, nr);

  CString s;
  dc.DrawDottedHLine(left, right, yL, green);
  s = FormatShown(L"%.1f%%", level * 100);
  const CRect r = !absoluteMode    ? CRect(0, yL - 30, left - 30, yL + 30)
                  : m_SmallButtons ? CRect(0, yL - 30, left - 5, yL + 30)
                                   : CRect(10, yL - 30, left - 10, yL + 30);
  DrawCentredLabel(dc, s, r, small, green);

  // A failed search leaves no usable index, so these positions count only together with hasLeft
  // and hasRight.
  const int xl = DefocusX(nl * 3.0 / 1500, ppd), xr = DefocusX(nr * 3.0 / 1500, ppd);
  if (hasLeft) dc.DrawDottedVLine(xl, top, bottom, c.yellow);
  if (hasRight) dc.DrawDottedVLine(xr, top, bottom, c.yellow);
  if (hasLeft && hasRight) {
    const int m = (xl + xr) / 2;
    // Indices become dioptres by the sampling step: nl = -250 and nr = 400 give 0.80 + 0.50 = 1.30
    // D.
    s = FormatShown(L"DOF = %.2f D", nr * 3.0 / 1500 - nl * 3.0 / 1500);
    // A narrow curve would run through the label under its line: it moves clear of it.
    DrawCentredLabel(dc, s, PlaceClearOfCurves(dc, large, s, m, yL + 10, {&curvePoints}, CRect(), left, right, bottom), large,
                     c.yellow);
  }
}

void CDOFWnd::OnMouseMove(UINT flags, CPoint point)
{
  CDispWnd::OnMouseMove(flags, point);
  mouseX = point.x;
  mouseY = point.y;
  if (flags & MK_LBUTTON) {
    // The height of the click as a fraction of the plot, 0 at the bottom and 1 at the top. In the
    // absolute view it is first a value out of 0.8: f = 0.25 means 0.2, which for a peak of 0.4 is
    // level 0.5.
    const double f = (double)(bottom - point.y) / (bottom - top);
    // Without a peak an absolute click names no fraction of it.
    double l = !absoluteMode ? f : curve.peakValue != 0.0 ? 0.8 * f / curve.peakValue : kNoLevel;
    // Written as a negation so that NaN is rejected too. A click above the peak or outside the
    // plot's height removes the level.
    if (!(l >= 0.0 && l <= 1.0)) l = kNoLevel;
    level = l;
  } else {
    // Reached only without the left button, so the cursor line stays where it was while a level is
    // dragged, and disappears once the mouse leaves the plot.
    const bool inside = left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
    cursorX = inside ? point.x : kNoCursor;
  }
  Repaint();
}

void CDOFWnd::OnLButtonDown(UINT flags, CPoint point) { ClickThenMove(flags, point); }

bool CDOFWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CDOFWnd> map{
      MapCommand(IDC_DOF_ABS_REL, &CDOFWnd::OnAbsRelButton),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
