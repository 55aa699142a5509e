/*
 * Paints a three-part selector and turns the pointer's x into a hovered or selected segment.
 * OnPaint computes the segment width and rectangles that the mouse handlers and the tip code then
 * read, so these are zero until the first paint. The handlers change the state and invalidate, and
 * OnPaint draws from it. At most one tip window exists at a time, owned through m_pTip.
 * DrawSegments works for other segment counts too and keeps no state.
 */
#include "display/Sel3Btn.h"

#include "display/Btn.h"
#include "display/ControlClass.h"
#include "display/MFont.h"
#include "display/TipWnd.h"
#include "foundation/Helpers.h"

namespace korvane::display {

// Works from back to front: a background that will show as the frame, grey insides one pixel
// smaller, then the selected segment on top. seg needs at least two entries, because the divider
// is taken from seg[1]. A selected index out of range leaves no segment raised.
void DrawSegments(CDC& dc, const RECT& client, const RECT* seg, int count, const int* hover, int selected)
{
  int hovered = -1;
  for (int k = 0; k < count; ++k)
    if (hover[k]) hovered = k;
  if (hovered < 0) {
    DrawRect(dc, client, RGB(0, 0, 0), RGB(0, 0, 0));
    DrawLine(dc, seg[1].left, client.top, seg[1].left, client.bottom, 1, RGB(0, 0, 0));
  } else {
    // Each segment is filled whole here; the grey insides drawn next leave one pixel of it, which
    // becomes a yellow frame around the hovered segment.
    for (int k = 0; k < count; ++k)
      DrawRect(dc, seg[k], k == hovered ? RGB(255, 255, 0) : RGB(0, 0, 0), k == hovered ? RGB(255, 255, 0) : RGB(0, 0, 0));
  }
  for (int k = 0; k < count; ++k) {
    CRect inner(seg[k]);
    inner.DeflateRect(1, 1);
    DrawRect(dc, inner, RGB(64, 64, 64), RGB(64, 64, 64));
  }
  if (selected < 0 || selected >= count) return;
  CRect I(seg[selected]);
  I.DeflateRect(1, 1);
  DrawRect(dc, I, RGB(255, 255, 255), RGB(0, 255, 255));
  // Light lines at the top and left and black ones at the right and bottom give the raised look.
  DrawLine(dc, I.left + 1, I.top + 1, I.right - 2, I.top + 1, 3, RGB(255, 255, 255));
  DrawLine(dc, I.left + 1, I.top + 1, I.left + 1, I.bottom - 2, 3, RGB(255, 255, 255));
  DrawLine(dc, I.right - 3, I.top + 3, I.right - 3, I.bottom - 4, 3, RGB(0, 0, 0));
  DrawLine(dc, I.left + 1, I.bottom - 4, I.right - 3, I.bottom - 4, 3, RGB(0, 0, 0));
  DrawLine(dc, I.left + 2, I.top + 2, I.right - 3, I.top + 2, 1, RGB(64, 64, 64));
  DrawLine(dc, I.left + 2, I.top + 3, I.left + 2, I.bottom - 3, 1, RGB(64, 64, 64));
}

}  // namespace korvane::display

using namespace korvane::display;

CSel3Btn::CSel3Btn() = default;

CSel3Btn::~CSel3Btn() { CloseTip(); }

BOOL CSel3Btn::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, CS_DBLCLKS);
  m_MemDC.Create(cs.cx, cs.cy);
  return TRUE;
}

// May be called with no tip open, since deleting null does nothing. The pointer must go back to
// null, because ShowSegmentTip opens nothing while it is set.
void CSel3Btn::CloseTip()
{
  delete m_pTip;
  m_pTip = nullptr;
}

void CSel3Btn::OnPaint()
{
  CPaintDC dc(this);
  CRect R;
  GetClientRect(&R);
  m_Width = R.Width();
  m_Height = R.Height();
  // Rounded to whole pixels, so three segments can miss the client width by one: a width of 100
  // gives 33 each and ends at 99, a width of 101 gives 34 each and ends at 102.
  m_SegWidth = RoundToInt(m_Width / 3.0);
  for (int k = 0; k < 3; ++k) m_SegRects[k] = RECT{k * m_SegWidth, R.top, (k + 1) * m_SegWidth, R.bottom};
  // Turns the 1-based choice into an index; a value other than 1 or 2 shows the third segment.
  int selected = m_Selected == 1 ? 0 : m_Selected == 2 ? 1 : 2;
  DrawSegments(dc, R, m_SegRects, 3, m_Hover, selected);
  int hi = R.Height() - 2;
  // The one-line captions share the largest height at which each fits its segment.
  std::vector<CString> single;
  for (int k = 0; k < 3; ++k)
    if (!m_Wrap[k]) single.push_back(m_Captions[k]);
  // The largest height to try follows the control: 42 pixels high makes hi 40, and 0.9 * 30 gives
  // 27. Wrapped captions start from 0.6 * 30 = 18 instead.
  const int largeHeight = FitTextHeight(RoundToInt(0.9 * (hi - 10)), 400, L"Arial", single, m_SegWidth - 8);
  CMFont large(largeHeight, 400, L"Arial");
  for (int k = 0; k < 3; ++k) {
    CRect inner(m_SegRects[k]);
    inner.DeflateRect(1, 1);
    bool sel = k == selected;
    COLORREF text = sel ? RGB(0, 0, 0) : RGB(128, 128, 128);
    COLORREF back = sel ? RGB(0, 255, 255) : RGB(64, 64, 64);
    if (!m_Wrap[k]) {
      DrawTextAligned(dc, m_Captions[k], inner, &large, text, 1, back);
      continue;
    }
    // A wrapped caption's lines keep apart: the font comes down until they do.
    std::vector<CString> lines;
    const int smallHeight = FitCaptionHeight(m_MemDC, m_Captions[k], inner.Width() - 10, inner.Height(), RoundToInt(0.6 * (hi - 10)), lines);
    CMFont small(smallHeight, 400, L"Arial");
    DrawCaptionLines(dc, lines, inner, &small, text, back);
  }
}

void CSel3Btn::OnShowWindow(BOOL show, UINT status)
{
  if (show) Invalidate(FALSE);
  CWnd::OnShowWindow(show, status);
}

void CSel3Btn::OnLButtonDown(UINT, CPoint) { CloseTip(); }

void CSel3Btn::OnLButtonUp(UINT, CPoint point)
{
  if (point.x < m_SegWidth) m_Selected = 1;
  else if (point.x < 2 * m_SegWidth) m_Selected = 2;
  else if (point.x <= 3 * m_SegWidth) m_Selected = 3;
  // A release to the right of the third segment keeps the old choice but still repaints and posts.
  // The message carries the control and m_Value; the new choice is already in m_Selected by then.
  Invalidate(FALSE);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_SEGMENT_SELECTED, (WPARAM)this, (LPARAM)m_Value);
}

void CSel3Btn::OnMouseMove(UINT, CPoint point)
{
  int segment = -1;
  if (point.x < m_SegWidth) segment = 0;
  else if (point.x < 2 * m_SegWidth) segment = 1;
  else if (point.x <= 3 * m_SegWidth) segment = 2;
  if (segment >= 0) {
    // An open tip moves to the new segment at once, while a first tip waits for the hover message.
    if (m_pTip && m_TipSegment != segment) {
      CloseTip();
      ShowSegmentTip(segment);
    }
    for (int k = 0; k < 3; ++k) m_Hover[k] = k == segment;
  }
  // Windows drops a tracking request once it has fired, so each move asks again for the leave and
  // the 500 ms hover.
  TrackMouseEvent(TME_LEAVE | TME_HOVER, 500);
  Invalidate(FALSE);
}

void CSel3Btn::OnMouseHover(UINT, CPoint)
{
  POINT cursor;
  GetCursorPos(&cursor);
  CRect window;
  GetWindowRect(&window);
  // Distance from the window's left edge. At 0 no segment matches, because the left bound is
  // exclusive, and segment 0 stays chosen.
  int d = cursor.x - window.left;
  int segment = 0;
  for (int k = 0; k < 3; ++k)
    if (m_SegRects[k].left < d && d <= m_SegRects[k].right) {
      segment = k;
      break;
    }
  ShowSegmentTip(segment);
}

// Remembers the segment even when no tip opens. The tip gets the segment's rectangle in screen
// coordinates, so that it is centred over the segment rather than over the whole control.
void CSel3Btn::ShowSegmentTip(int k)
{
  m_TipSegment = k;
  if (k < 0 || k > 2 || m_Tips[k].IsEmpty() || m_pTip) return;
  CRect r;
  GetWindowRect(&r);
  if (k == 0) {
    r.right = r.left + m_SegRects[0].right;
  } else {
    r.left += m_SegRects[k].left;
    r.right = r.left + m_SegWidth;
  }
  m_pTip = new CTipWnd(r, this, m_Tips[k]);
}

void CSel3Btn::OnMouseLeave()
{
  for (int& h : m_Hover) h = 0;
  CloseTip();
  Invalidate(FALSE);
}
