/*
 * Paints a vertical slider with evenly spaced ticks and leaves its pointer handling to the
 * functions shared with the other vertical slider. What differs is the lower limit: m_MinPos goes
 * along with each drag and release, so the pointer cannot bring m_Pos below it.
 */
#include "display/VerSliderCtrl2.h"

#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "display/VerSliderCtrl.h"
#include "foundation/Helpers.h"

#include <algorithm>

using namespace korvane::display;

BOOL CVerSliderCtrl2::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, 0);
  return TRUE;
}

int CVerSliderCtrl2::GetKnobY() const { return VerticalKnobY(*this, m_Pos); }

void CVerSliderCtrl2::OnPaint()
{
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  int r0 = c.Width() / 2, cx = (c.left + c.right) / 2;
  int T = c.top + r0, B = c.bottom - r0, L = B - T;
  DrawRect(dc, c, RGB(0, 0, 0), RGB(0, 0, 0));
  // At least one interval, which also keeps the division below from being by zero.
  int n = std::max(1, m_Intervals);
  for (int i = 0; i <= n; ++i) {
    // With the track from 10 to 210 and 4 intervals, the ticks lie at 10, 60, 110, 160 and 210.
    int y = i == n ? B : RoundToInt((double)i * L / n + T);
    DrawLine(dc, cx, y, cx + 8, y, 2, RGB(255, 0, 0));
  }
  DrawLine(dc, cx, T, cx, B, 2, RGB(255, 255, 255));
  int y = std::min(B, T + RoundToInt((1 - m_Pos) * L));
  DrawCircle(dc, cx, y, RoundToInt(0.3 * r0), 1, RGB(255, 255, 0), RGB(255, 255, 0));
  // Centred on the painted knob and up to date only after a paint: with r0 = 10 it reaches 4
  // pixels to each side and 9 up and down.
  m_KnobRect = RECT{cx - RoundToInt(0.4 * r0), y - RoundToInt(0.9 * r0), cx + RoundToInt(0.4 * r0), y + RoundToInt(0.9 * r0)};
}

void CVerSliderCtrl2::OnLButtonDown(UINT flags, CPoint point)
{
  m_DownPoint = point;
  OnMouseMove(flags | MK_LBUTTON, point);
}

void CVerSliderCtrl2::OnMouseMove(UINT flags, CPoint point) { VerticalDrag(*this, flags, point, m_MinPos, m_Pos); }

void CVerSliderCtrl2::OnLButtonUp(UINT, CPoint point) { VerticalRelease(*this, m_DownPoint, point, m_MinPos, m_Pos); }
