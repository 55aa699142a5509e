#include "display/XPSliderCtrl.h"

#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"

BOOL CXPSliderCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, 0);
  return TRUE;
}

void CXPSliderCtrl::Draw(CDC& dc)
{
  CRect c;
  GetClientRect(&c);
  int left = c.left, right = c.right, top = c.top, bottom = c.bottom;
  int W = right - left + 1, r = (bottom - top + 1) / 2, cy = (bottom + top) / 2;
  DrawRect(dc, c, RGB(128, 128, 128), RGB(64, 64, 64));
  DrawLine(dc, left + r, cy, right - r + 1, cy, 1, RGB(255, 255, 255));
  int x = left + r + RoundToInt((W - 2 * r) * m_Pos);
  DrawCircle(dc, x, cy, RoundToInt(0.7 * r), 1, RGB(255, 255, 255), RGB(192, 192, 192));
}

void CXPSliderCtrl::OnPaint()
{
  CPaintDC dc(this);
  Draw(dc);
}

void CXPSliderCtrl::Redraw()
{
  // The next paint draws the new position; nothing is drawn on the screen directly.
  Invalidate(FALSE);
}

void CXPSliderCtrl::OnLButtonDown(UINT flags, CPoint point) { OnMouseMove(flags | MK_LBUTTON, point); }

void CXPSliderCtrl::OnMouseMove(UINT flags, CPoint point)
{
  if (!(flags & MK_LBUTTON)) return;
  CRect c;
  GetClientRect(&c);
  int W = c.right - c.left + 1, r = (c.bottom - c.top + 1) / 2;
  // The track runs from left + r to right - r, both ends included, so that its right end gives 1.
  if (point.x < c.left + r || point.x > c.right - r || W - 2 * r - 1 <= 0) return;
  m_Pos = (double)(point.x - c.left - r) / (W - 2 * r - 1);
  Invalidate(FALSE);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SLIDER_MOVING, (WPARAM)this, 0);
}
