/*
 * Paints a two-part selector and maps the pointer's x to its left or right half. OnPaint stores
 * the half width that the mouse handlers compare against, so a paint has to come first. The
 * handlers update the hover flags or the choice and invalidate; DrawSegments then draws the shared
 * look.
 */
#include "display/SelBtn.h"

#include "display/ControlClass.h"
#include "display/MFont.h"
#include "display/Sel3Btn.h"
#include "foundation/Helpers.h"

using namespace korvane::display;

BOOL CSelBtn::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, CS_DBLCLKS);
  m_MemDC.Create(cs.cx, cs.cy);
  return TRUE;
}

void CSelBtn::OnPaint()
{
  CPaintDC dc(this);
  CRect R;
  GetClientRect(&R);
  m_Width = R.Width();
  m_Height = R.Height();
  m_HalfWidth = RoundToInt(0.5 * m_Width);
  // The right segment takes what the rounded left one leaves, so the two cover an odd width
  // exactly.
  RECT seg[2] = {{0, R.top, m_HalfWidth, R.bottom}, {m_HalfWidth, R.top, m_Width, R.bottom}};
  // m_Selected is 1 for the left half, whose index is 0, so the value is turned round here.
  int selected = m_Selected ? 0 : 1;
  DrawSegments(dc, R, seg, 2, m_Hover, selected);
  CMFont font(R.Height() - 2 - 10, 400, L"Arial");
  for (int k = 0; k < 2; ++k) {
    CRect inner(seg[k]);
    inner.DeflateRect(1, 1);
    bool sel = k == selected;
    DrawTextAligned(dc, m_Captions[k], inner, &font, sel ? RGB(0, 0, 0) : RGB(128, 128, 128), 1, sel ? RGB(0, 255, 255) : RGB(64, 64, 64));
  }
}

void CSelBtn::OnShowWindow(BOOL show, UINT status)
{
  if (show) Invalidate(FALSE);
  CWnd::OnShowWindow(show, status);
}

void CSelBtn::OnLButtonUp(UINT, CPoint point)
{
  m_Selected = point.x < m_HalfWidth ? 1 : 0;
  Invalidate(FALSE);
  // Posted after m_Selected has changed, so the parent finds the new choice when it handles the
  // message.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SEGMENT_SELECTED, (WPARAM)this, (LPARAM)m_Value);
}

void CSelBtn::OnMouseMove(UINT, CPoint point)
{
  m_Hover[0] = point.x < m_HalfWidth;
  m_Hover[1] = !m_Hover[0];
  TrackMouseEvent(TME_LEAVE | TME_HOVER, 500);
  Invalidate(FALSE);
}

void CSelBtn::OnMouseLeave()
{
  m_Hover[0] = m_Hover[1] = 0;
  Invalidate(FALSE);
}
