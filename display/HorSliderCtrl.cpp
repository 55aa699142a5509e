/*
 * Draws a horizontal slider into a memory picture and turns mouse presses, drags and clicks into
 * m_Pos, which runs from 1 at the left end to 0 at the right. SetScale comes first and drops the
 * derived geometry; the next OnPaint works out the track, snap distance and knob place that the
 * mouse handlers then read. Frame, ticks and labels are cached as raw pixels, while title, track
 * line and knob are drawn on top at each paint. The parent hears of changes through posted
 * messages carrying the control's pointer.
 */
#include "display/HorSliderCtrl.h"

#include "display/ControlClass.h"
#include "display/MFont.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CHorSliderCtrl::CHorSliderCtrl() = default;

CHorSliderCtrl::~CHorSliderCtrl() { delete[] m_pCache; }

BOOL CHorSliderCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, 0);
  return TRUE;
}

void CHorSliderCtrl::SetScale(const CHorSliderScale& scale)
{
  // The tick tables hold 100 entries: ticks 0 … n with n from 1 to 99.
  int n = std::clamp(scale.m_Intervals, 1, 99);
  // The scale's own m_TrackRect is not taken over, because the rectangle is worked out from the
  // client area at the next paint.
  m_Pos = scale.m_Pos;
  m_Intervals = n;
  m_UnitFraction = scale.m_UnitFraction;
  m_TickStyle = scale.m_TickStyle;
  for (int i = 0; i <= n; ++i) {
    m_TickKinds[i] = scale.m_TickKinds[i];
    m_TopLabels[i] = scale.m_TopLabels[i];
    m_BottomLabels[i] = scale.m_BottomLabels[i];
  }
  m_Title = scale.m_Title;
  std::copy(std::begin(scale.m_Borders), std::end(scale.m_Borders), m_Borders);
  // Half a tick interval as a fraction of the track: with 6 intervals it is 1/12, which is 50
  // pixels on a 600 pixel track.
  m_HalfStep = 0.5 / n;
  // The -1 values mark the rectangle as unset, so OnPaint fills it again, and clearing the cache
  // flag makes it redraw the ticks and labels.
  m_TrackRect = RECT{-1, -1, -1, -1};
  m_TrackWidth = -1;
  m_CacheValid = 0;
}

namespace {
// Where the parts of a slider of this rectangle go.
struct SliderGeometry {
  SliderGeometry(const CRect& c, double unitFraction)
      : W(c.Width()), H(c.Height()), U((int)(H * unitFraction)), Y(c.bottom - (c.bottom - c.top) / 3),
        trackLeft((int)(c.left + 0.15 * W)), trackRight((int)(c.right - 0.15 * W))
  {
  }
  // The declaration order matters: U is initialised from H, and the track ends from W. A 600 by
  // 240 rectangle at the origin with unit fraction 0.1 gives U 24, Y 160 and a track from 90 to
  // 510.
  int W, H, U, Y, trackLeft, trackRight;
};
}  // namespace

void CHorSliderCtrl::DrawScale(CMDC& pic, const CRect& c, COLORREF line, COLORREF outline) const
{
  const SliderGeometry g(c, m_UnitFraction);
  const int n = m_Intervals, U = g.U, Y = g.Y;
  pic.DrawRect(c, outline, (COLORREF)-1);
  if (m_Borders[0]) pic.DrawLine(c.left, c.top, c.left, c.bottom, 1, line);
  if (m_Borders[1]) pic.DrawLine(c.left, c.top, c.right, c.top, 1, line);
  if (m_Borders[2]) pic.DrawLine(c.right - 1, c.top, c.right - 1, c.bottom, 1, line);
  if (m_Borders[3]) pic.DrawLine(c.left, c.bottom, c.right, c.bottom, 1, line);
  const int f = RoundToInt(0.25 * U);
  CMFont small(f, 400, L"Arial"), large(RoundToInt(0.5 * U), 400, L"Arial");
  const int a = (int)(Y - 0.5 * U), b = (int)(Y + 0.5 * U);
  for (int i = 0; i <= n; ++i) {
    // The last tick takes the track's right end directly, so rounding cannot part it from the end
    // of the line.
    int x = i == n ? g.trackRight : RoundToInt((double)(g.trackRight - g.trackLeft) * i / n + g.trackLeft);
    bool major = m_TickKinds[i] == 1;
    int y1, y2;
    if (m_TickStyle == 0) {
      y1 = major ? Y - U : (int)(Y - 0.7 * U);
      y2 = Y;
    } else if (m_TickStyle == 1) {
      y1 = Y;
      y2 = major ? Y + U : (int)(Y + 0.7 * U);
    } else {
      y1 = major ? (int)(Y - 0.5 * U) : (int)(Y - 0.35 * U);
      y2 = major ? (int)(Y + 0.5 * U) : (int)(Y + 0.35 * U);
    }
    pic.DrawLine(x, y1, x, y2, major ? 2 : 1, line);
    pic.DrawTextAligned(m_TopLabels[i], CRect(x - 40, a - f - 5, x + 40, a - 5), i == 0 ? &large : &small, line, 1, (COLORREF)-1);
    pic.DrawTextAligned(m_BottomLabels[i], CRect(x - 40, b + 5, x + 40, b + f + 5), &small, line, 1, (COLORREF)-1);
  }
}

void CHorSliderCtrl::DrawMoving(CMDC& pic, const CRect& c, COLORREF line) const
{
  const SliderGeometry g(c, m_UnitFraction);
  const int U = g.U, Y = g.Y;
  CRect title(g.trackLeft, c.top + (c.bottom - c.top) / 4, g.trackRight, Y - U - 15);
  CMFont titleFont(title.Height(), 400, L"Arial");
  pic.DrawTextAligned(m_Title, title, &titleFont, line, 1, (COLORREF)-1);
  pic.DrawLine(g.trackLeft, Y, g.trackRight, Y, 2, line);
  // The position is mirrored: on a track from 90 to 510, m_Pos 0.25 puts the knob at 90 + 0.75 *
  // 420 = 405.
  const int knob = g.trackLeft + RoundToInt((1 - m_Pos) * (g.trackRight - g.trackLeft));
  pic.DrawCircle(knob, Y, RoundToInt((U / 2) * 0.2), 1, line, RGB(255, 255, 0));
}

void CHorSliderCtrl::DrawPicture(CMDC& pic, const CRect& rect, COLORREF line, COLORREF outline) const
{
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  DrawScale(pic, rect, line, outline);
  DrawMoving(pic, rect, line);
}

void CHorSliderCtrl::OnPaint()
{
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  const int W = c.Width(), H = c.Height();
  if (W <= 0 || H <= 0) return;
  COLORREF line = m_Print ? RGB(0, 0, 0) : RGB(255, 255, 255);
  COLORREF outline = m_Print ? RGB(192, 192, 192) : RGB(64, 64, 64);
  CMDC pic;
  if (!pic.Create(W, H)) return;
  const SliderGeometry g(c, m_UnitFraction);
  m_TrackLeft = g.trackLeft;
  m_TrackRight = g.trackRight;
  const int size = H * pic.Stride();
  // The byte count must match as well as the flag, since the copy below fills the whole new
  // picture from the cache.
  if (m_CacheValid && m_pCache && m_CacheSize == size) {
    std::memcpy(pic.m_RGBData, m_pCache, size);
  } else {
    DrawScale(pic, c, line, outline);
    // Presses and drags are taken up to half a tick interval from the knob; farther away a click
    // jumps to a tick instead.
    m_SnapDistance = (int)((m_TrackRight - m_TrackLeft) * m_HalfStep);
    delete[] m_pCache;
    m_pCache = new BYTE[size];
    std::memcpy(m_pCache, pic.m_RGBData, size);
    m_CacheSize = size;
    m_CacheValid = 1;
  }
  const RECT& t = m_TrackRect;
  auto unset = [](LONG v) { return v < 0 || v > 10000; };
  if (unset(t.left) || unset(t.top) || unset(t.right) || unset(t.bottom)) {
    m_TrackRect = RECT{m_TrackLeft, (int)(g.Y - 0.5 * g.U), m_TrackRight, (int)(g.Y + 0.5 * g.U)};
    m_TrackWidth = m_TrackRect.right - m_TrackRect.left;
  }
  DrawMoving(pic, c, line);
  // Kept for OnMouseMove, which measures from the knob as last painted.
  m_KnobX = m_TrackLeft + RoundToInt((1 - m_Pos) * (m_TrackRight - m_TrackLeft));
  dc.BitBlt(0, 0, W, H, &pic, 0, 0, SRCCOPY);
}

// The left end reads 0 and the right end 3: m_Pos 0.25 shows 2.25D.
void CHorSliderCtrl::SetTitle() { m_Title = FormatShown(L"NEAR POINT   %.2fD", (1 - m_Pos) * 3); }

bool CHorSliderCtrl::InTrackBand(CPoint p) const
{
  const RECT& r = m_TrackRect;
  // The vertical test is shifted by 10 pixels, so a rectangle from 148 to 172 accepts y from 158
  // to 182, both ends included.
  return r.left <= p.x && p.x <= r.right && r.top <= p.y - 10 && p.y - 10 <= r.bottom;
}

void CHorSliderCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  m_DownPoint = point;
  // A press close to the knob starts a drag at once, without waiting for a move.
  OnMouseMove(flags | MK_LBUTTON, point);
}

void CHorSliderCtrl::OnMouseMove(UINT flags, CPoint point)
{
  if (!(flags & MK_LBUTTON)) return;
  if (std::abs(point.x - m_KnobX) >= m_SnapDistance) {
    m_Dragging = 0;
    return;
  }
  const RECT& r = m_TrackRect;
  if (!InTrackBand(point) || r.right == r.left) return;
  m_Dragging = 1;
  m_Pos = 1 - (double)(point.x - r.left) / (r.right - r.left);
  SetTitle();
  Invalidate(FALSE);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SLIDER_MOVING, (WPARAM)this, 0);
}

void CHorSliderCtrl::OnLButtonUp(UINT, CPoint point)
{
  const RECT& r = m_TrackRect;
  CWnd* parent = GetParent();
  if (m_Dragging) {
    if (m_TrackWidth > 0) m_Pos = 1 - (point.x - r.left) / m_TrackWidth;
    SetTitle();
    Invalidate(FALSE);
    if (parent) parent->PostMessage(WM_SLIDER_RELEASED, (WPARAM)this, 0);
    m_Dragging = 0;
    return;
  }
  // No drag took place, so this counts as a click if the button came up on the pixel where it went
  // down.
  double d = std::hypot((double)(point.x - m_DownPoint.x), (double)(point.y - m_DownPoint.y));
  if (d >= 0.001 || !InTrackBand(point) || m_TrackWidth <= 0) return;
  double v = 1 - (point.x - r.left) / m_TrackWidth;
  for (int i = 0; i <= m_Intervals; ++i) {
    // The ticks are tried upwards and the first within half a step wins: with 6 intervals, 0.4
    // misses 0 and 1/6 and settles on 2/6.
    if (v - (double)i / m_Intervals <= m_HalfStep) {
      m_Pos = (double)i / m_Intervals;
      break;
    }
  }
  SetTitle();
  if (parent) parent->PostMessage(WM_SLIDER_RELEASED, (WPARAM)this, 0);
}
