#include "display/ImgInfoWnd.h"

CImgInfoWnd::CImgInfoWnd() { m_Rgn.CreateRectRgn(0, 0, 1, 1); }

BOOL CImgInfoWnd::Create(const RECT& rect, CWnd* parent)
{
  // Topmost: a preview shown over a list covers its rows while the pointer rests there.
  if (!CWnd::CreateEx(WS_EX_TOPMOST, L"KorvaneChild", L"", WS_CHILD, rect, parent, 0)) return FALSE;
  m_w = rect.right - rect.left;
  m_h = rect.bottom - rect.top;
  m_MemDC.Create(m_w, m_h);
  m_Rgn.SetRectRgn(0, 0, m_w, m_h);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CImgInfoWnd::Clear() { m_MemDC.FillSolidRect(0, 0, m_w, m_h, 0xFFFFFF); }

void CImgInfoWnd::Repaint()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CImgInfoWnd::OnPaint()
{
  CPaintDC dc(this);
  dc.BitBlt(0, 0, m_w, m_h, &m_MemDC, 0, 0, SRCCOPY);
}
