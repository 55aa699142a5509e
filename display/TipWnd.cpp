/*
 * Shows a line of text in a small topmost popup that sizes and places itself. The constructor
 * stores the text and the owner's rectangle, and creating the window runs OnCreate, which needs
 * both to measure and move. The font made there serves OnPaint later, so the destructor destroys
 * the window while the font still exists.
 */
#include "display/TipWnd.h"

#include "display/ControlClass.h"
#include "display/MFont.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"

#include <algorithm>

CTipWnd::CTipWnd(const RECT& ownerRect, CWnd* owner, const CString& text) : m_Text(L" " + text + L" "), m_OwnerRect(ownerRect)
{
  CreateEx(WS_EX_TOPMOST, g_ChildWndClass, L"", WS_POPUP, ownerRect, owner, 0);
}

CTipWnd::~CTipWnd() { DestroyWindow(); }

int CTipWnd::OnCreate()
{
  if (CWnd::OnCreate() == -1) return -1;
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  m_pFont = std::make_unique<CMFont>(RoundToInt(0.02 * screenH), 400, L"Arial");
  CMDC measure;
  measure.Create(1, 1);
  CFont* old = measure.SelectObject(m_pFont.get());
  CRect t(0, 0, 0, 0);
  measure.DrawText(m_Text, &t, DT_SINGLELINE | DT_CALCRECT);
  measure.SelectObject(old);
  int w = t.Width() + 2, h = t.Height() + 2;
  const CRect& r = m_OwnerRect;
  // Centred on the owner: for one from 100 to 200 and a tip 60 wide, left is 100 + 50 - 30 = 120.
  // The clamps keep it on the screen; near the top edge the tip covers its control instead of
  // leaving the screen.
  int left = std::max(0, r.left + r.Width() / 2 - w / 2);
  if (left + w > screenW) left = screenW - w;
  int top = std::max(0, r.top - h - 2);
  MoveWindow(left, top, w, h);
  ShowWindow(SW_SHOWNA);
  return 0;
}

void CTipWnd::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  DrawRect(dc, client, RGB(255, 239, 79), RGB(255, 239, 79));
  DrawTextAligned(dc, m_Text, client, m_pFont.get(), RGB(0, 0, 0), 1, (COLORREF)-1);
}
