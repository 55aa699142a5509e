/*
 * Converts between a vertical slider's position, 1 at the top and 0 at the bottom, and a y in its
 * client area. The free functions hold the pointer handling that both slider classes share: they
 * work out the position, store it through pos, repaint and post to the parent. This class supplies
 * its own painting and a lower limit of 0.
 */
#include "display/VerSliderCtrl.h"

#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"

#include <algorithm>

namespace korvane::display {

// The track is the client height less half the width at each end. In a client 20 wide and 220 high
// it is 200 long, and pos 0.25 gives 150 + 10 = 160.
int VerticalKnobY(const CWnd& slider, double pos)
{
  CRect c;
  slider.GetClientRect(&c);
  int L = c.bottom - c.top - 2 * (c.Width() / 2);
  return RoundToInt(L * (1 - pos) + c.top) + 10;
}

// The reverse of VerticalKnobY: in the same 20 by 220 client, y = 160 gives 1 - 150 / 200 = 0.25.
// On false, pos is left as it was.
bool VerticalPosAt(const CWnd& slider, int y, double minPos, double& pos)
{
  CRect c;
  slider.GetClientRect(&c);
  int y1 = y - 10;
  if (y1 < c.top || y1 > c.bottom) return false;
  // A slider no taller than it is wide has no track: its position stays.
  int L = c.bottom - c.top - 2 * (c.Width() / 2);
  if (L <= 0) return false;
  pos = std::max(1 - (double)(y1 - c.top) / L, minPos);
  return true;
}

void VerticalDrag(CWnd& slider, UINT flags, CPoint point, double minPos, double& pos)
{
  if (!(flags & MK_LBUTTON) || !VerticalPosAt(slider, point.y, minPos, pos)) return;
  slider.Invalidate(FALSE);
  if (CWnd* parent = slider.GetParent()) parent->PostMessage(WM_SLIDER_MOVING, (WPARAM)&slider, 0);
}

void VerticalRelease(CWnd& slider, CPoint down, CPoint point, double minPos, double& pos)
{
  // A release on another pixel than the press does nothing here; the drag has already stored its
  // position and posted its moves.
  if (point != down || !VerticalPosAt(slider, point.y, minPos, pos)) return;
  slider.Invalidate(FALSE);
  if (CWnd* parent = slider.GetParent()) parent->PostMessage(WM_SLIDER_RELEASED, (WPARAM)&slider, 0);
}

}  // namespace korvane::display

using namespace korvane::display;

BOOL CVerSliderCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, 0);
  return TRUE;
}

int CVerSliderCtrl::GetKnobY() const { return VerticalKnobY(*this, m_Pos); }

void CVerSliderCtrl::OnPaint()
{
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  int r0 = c.Width() / 2, cx = (c.left + c.right) / 2;
  int T = c.top + r0, B = c.bottom - r0, L = B - T;
  DrawRect(dc, c, RGB(0, 0, 0), RGB(0, 0, 0));
  DrawLine(dc, cx, T, cx, B, 2, RGB(255, 255, 255));
  int y = std::min(B, T + RoundToInt((1 - m_Pos) * L));
  DrawCircle(dc, cx, y, RoundToInt(0.3 * r0), 1, RGB(255, 255, 0), RGB(255, 255, 0));
  // Fewer than two ticks would make the step a division by zero or negative. Two over the full
  // span would leave a lone tick at the track's top end.
  if (m_Ticks > 1 && !(m_Ticks == 2 && m_Span == 1.0)) {
    double step = m_Span / (m_Ticks - 1);
    // The tick for value 0 is left out: 5 ticks over a span of 1.0 are drawn at 1, 0.75, 0.5 and
    // 0.25.
    for (int i = 0; i < m_Ticks - 1; ++i) {
      double v = m_Span - i * step;
      int ty = T + RoundToInt((1 - v) * L);
      DrawLine(dc, cx - 8, ty, cx, ty, 2, RGB(192, 192, 192));
    }
  }
}

void CVerSliderCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  m_DownPoint = point;
  // A press counts as the first step of a drag, so the knob jumps to the pointer at once; the flag
  // is added because VerticalDrag ignores moves without it.
  OnMouseMove(flags | MK_LBUTTON, point);
}

void CVerSliderCtrl::OnMouseMove(UINT flags, CPoint point) { VerticalDrag(*this, flags, point, 0.0, m_Pos); }

void CVerSliderCtrl::OnLButtonUp(UINT, CPoint point) { VerticalRelease(*this, m_DownPoint, point, 0.0, m_Pos); }
