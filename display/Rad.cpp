/*
 * Draws a round option button and its label into a memory picture, which OnPaint merely copies to
 * the window. A changed state therefore shows only after Repaint, which the hover and show
 * handlers call. A click leaves m_Checked alone and is just posted to the parent as a command.
 */
#include "display/Rad.h"

#include "display/ControlClass.h"
#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/ui/OwnerDraw.h"

#include <algorithm>

CRad::CRad() : m_BkColor(GetSysColor(COLOR_BTNFACE)) {}

BOOL CRad::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, CS_DBLCLKS);
  m_MemDC.Create(cs.cx, cs.cy);
  return TRUE;
}

void CRad::Repaint()
{
  if (!m_MemDC.m_RGBData) return;
  CRect R;
  GetClientRect(&R);
  if (m_BkColor != (COLORREF)-1) m_MemDC.FillSolidRect(&R, m_BkColor);
  // The circle is half the client height across: at height 40, r is 10, the centre (10, 20), r2 7,
  // and the label starts at x = 30.
  int h = RoundToInt(0.5 * R.Height());
  int r = RoundToInt(0.5 * h);
  int cx = R.left + r, cy = R.top + h;
  int r2 = std::max(r - 3, 1);
  m_MemDC.DrawCircle(cx, cy, r, 2, m_BkColor, m_Tracking ? RGB(0, 255, 255) : RGB(255, 255, 255));
  if (m_Checked) {
    m_MemDC.DrawCircle(cx, cy, r2, 2, RGB(192, 192, 192), RGB(0, 255, 255));
    m_MemDC.DrawCircle(cx, cy, r2 - 2, 2, RGB(0, 0, 255), RGB(0, 255, 255));
  } else {
    m_MemDC.DrawCircle(cx, cy, r2, 2, RGB(192, 192, 192), RGB(255, 255, 255));
  }
  if (!m_Text.IsEmpty()) {
    CMFont font(m_FontHeight, m_FontWeight, m_FontName);
    COLORREF color = m_Checked ? RGB(255, 0, 0) : m_Tracking ? RGB(0, 255, 255) : m_Enabled ? m_TextColor : RGB(160, 160, 160);
    m_MemDC.DrawTextAligned(m_Text, CRect(R.left + 2 * r + 10, R.top, R.right, R.bottom), &font, color, 0, (COLORREF)-1);
  }
  Invalidate(FALSE);
}

void CRad::OnPaint()
{
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  dc.BitBlt(0, 0, r.Width(), r.Height(), &m_MemDC, 0, 0, SRCCOPY);
}

void CRad::OnShowWindow(BOOL show, UINT status)
{
  if (show) Repaint();
  CWnd::OnShowWindow(show, status);
}

void CRad::OnLButtonDown(UINT, CPoint)
{
  if (m_Enabled) m_Pressed = 1;
}

void CRad::OnLButtonUp(UINT, CPoint)
{
  // A release counts only after a press on this control while it was enabled.
  if (!m_Pressed) return;
  m_Pressed = 0;
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), (LPARAM)m_hWnd);
}

void CRad::OnMouseMove(UINT, CPoint)
{
  // A leave request ends once it fires, so one is made per entry; OnMouseLeave clears the flag for
  // the next.
  if (m_Tracking) return;
  m_Tracking = 1;
  TrackMouseEvent(TME_LEAVE | TME_HOVER, 500);
  Repaint();
}

void CRad::OnMouseLeave()
{
  m_Tracking = 0;
  Repaint();
}
