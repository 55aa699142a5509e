/*
 * Draws list header items in three looks, normal, hot and pressed, with an optional sort arrow.
 * The mouse handlers keep m_Tracking and m_HotItem, and DrawItem reads them to choose the look.
 * The background comes from the visual style if it can be drawn, otherwise from the plain lines
 * here; the title and the arrow go on top in either case.
 */
#include "display/XPHeaderCtrl.h"

#include "display/MemWnd.h"
#include "display/ThemedPart.h"

void CXPHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT d)
{
  CDC& dc = *DCFromHandle(d->hDC);
  const CRect R(d->rcItem);
  const int item = (int)d->itemID;
  const bool sortMark = m_SortShown && item == m_SortColumn;
  // Pressed wins over hot, and a disabled item is neither.
  const bool pressed = !(d->itemState & ODS_DISABLED) && (d->itemState & ODS_SELECTED);
  const bool hot = !(d->itemState & ODS_DISABLED) && !pressed && m_Tracking && item == m_HotItem;
  int state = pressed ? 3 : hot ? 2 : 1;
  COLORREF fill = pressed ? RGB(222, 223, 218) : hot ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
  if (!DrawThemedPart(4, m_hWnd, d->hDC, state, &R)) {
    dc.FillSolidRect(&R, fill);
    const int L = R.left, T = R.top, Rt = R.right, B = R.bottom;
    if (pressed) {
      DrawLine(dc, L + 1, T + 2, Rt - 1, T + 2, 1, RGB(208, 209, 201));
      DrawLine(dc, L + 1, T + 1, Rt - 1, T + 1, 1, RGB(193, 194, 184));
      DrawLine(dc, L, T, Rt, T, 1, RGB(165, 165, 151));
      DrawLine(dc, L, B - 1, Rt, B - 1, 1, RGB(165, 165, 151));
      DrawLine(dc, L + 2, T + 1, L + 2, B - 1, 1, RGB(208, 209, 201));
      DrawLine(dc, L + 1, T + 1, L + 1, B - 1, 1, RGB(193, 194, 184));
      DrawLine(dc, L, T, L, B, 1, RGB(165, 165, 151));
      DrawLine(dc, Rt - 1, T, Rt - 1, B, 1, RGB(165, 165, 151));
    } else if (hot) {
      DrawLine(dc, L + 3, B - 1, Rt - 3, B - 1, 1, RGB(227, 150, 88));
      DrawLine(dc, L + 2, B - 2, Rt - 2, B - 2, 1, RGB(227, 150, 88));
      DrawLine(dc, L + 1, B - 3, Rt - 1, B - 3, 1, RGB(227, 145, 79));
    } else {
      DrawLine(dc, Rt - 2, T + 3, Rt - 2, B - 4, 1, RGB(203, 199, 184));
      DrawLine(dc, Rt - 1, T + 3, Rt - 1, B - 4, 1, RGB(255, 255, 255));
      DrawLine(dc, L, B - 1, Rt, B - 1, 1, RGB(203, 199, 184));
      DrawLine(dc, L, B - 2, Rt, B - 2, 1, RGB(214, 210, 194));
      DrawLine(dc, L, B - 3, Rt, B - 3, 1, RGB(226, 222, 205));
    }
  }
  wchar_t text[100] = {};
  HDITEM hd{HDI_TEXT | HDI_FORMAT, 0, text, 100, 0, 0};
  GetItem(item, &hd);
  CRect t(R.left + 8, R.top, R.right, R.bottom - 2);
  // Leaves room for the arrow: with the right edge at 100 the title ends at 77, and the arrow
  // spans 83 to 92.
  if (sortMark) t.right -= 23;
  if (pressed) {
    // A pressed title moves 2 pixels down and right, and the arrow follows through p.
    t.top += 2;
    t.left = R.left + 10;
  }
  const COLORREF sortColor = RGB(95, 159, 175);
  // A title wider than its column ends in an ellipsis, as the cells below it do.
  DrawTextAligned(dc, CString(text), t, m_pFont, sortMark ? sortColor : RGB(0, 0, 0), 0, (COLORREF)-1, DT_END_ELLIPSIS);
  if (!sortMark) return;
  const int p = pressed ? 2 : 0;
  // Centres the five rows: in an item 25 high they start 10 pixels below its top.
  const int y0 = R.top + (R.bottom - R.top - 5) / 2 + p;
  const int x = R.right + p - 8;
  // Rows 9, 7, 5, 3 and 1 pixels wide; the widest at the bottom when ascending.
  for (int k = 0; k < 5; ++k) {
    int y = m_SortAscending ? y0 + 4 - k : y0 + k;
    DrawLine(dc, x - 9 + k, y, x - k, y, 1, sortColor);
  }
}

void CXPHeaderCtrl::OnMouseMove(UINT flags, CPoint point)
{
  if (!m_Tracking) {
    // One request covers the whole stay of the pointer. It lapses when the leave message arrives,
    // where m_Tracking is cleared so that the next entry asks again.
    TrackMouseEvent(TME_LEAVE);
    m_Tracking = 1;
  }
  // Stays -1 when the pointer is past the last item, which removes the highlight.
  int hot = -1;
  for (int i = 0; i < m_Count; ++i) {
    CRect r;
    if (GetItemRect(i, &r) && r.PtInRect(point)) {
      hot = i;
      break;
    }
  }
  // Repaints on a change of item only, not on each move within one.
  if (hot != m_HotItem) {
    m_HotItem = hot;
    Invalidate(FALSE);
  }
  CHeaderCtrl::OnMouseMove(flags, point);
}

void CXPHeaderCtrl::OnMouseLeave()
{
  m_Tracking = 0;
  m_HotItem = -1;
  Invalidate();
}
