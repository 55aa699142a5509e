/*
 * Two list classes share one set of free functions that create, draw and track the mouse. Each
 * DrawItem or mouse tracking method packs its own members into an XPList and passes it on, so the
 * state stays in the control. Create must run before InsertColumn, which needs the attached header
 * and raises the count Draw loops over. Mouse moves only record the hot row and invalidate rows;
 * the next paint picks the colours. The classes differ in that only CXPListCtrl passes row flags
 * and notifies of a right press.
 */
#include "display/XPListCtrl.h"

#include "display/MemWnd.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_BORDER | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | LVS_REPORT;

// What the two lists share, seen through references to their own members.
struct XPList {
  CListCtrl& list;
  CXPHeaderCtrl& header;
  int markedRow;
  const CRowFlags* rowFlags;  // null: the list has none
  COLORREF sel, mark, hot;
  CMFont* font;
  // These two are references because MouseMove and MouseLeave write them back into the control;
  // the marked row and the colours are copies, good for one call.
  int& tracking;
  int& hotRow;
};

BOOL Create(CListCtrl& list, CXPHeaderCtrl& header, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!list.CListCtrl::Create(style, rect, parent, id)) return FALSE;
  list.SetExtendedStyle(LVS_EX_GRIDLINES);
  // The time is in milliseconds: 400 seconds, so a resting pointer practically never counts as a
  // hover.
  list.SetHoverTime(400000);
  list.SetBkColor(RGB(246, 246, 240));
  // Subclassing sends the messages of the list's own header window to the CXPHeaderCtrl member,
  // which then draws it.
  if (CHeaderCtrl* own = list.GetHeaderCtrl()) header.SubclassWindow(own->m_hWnd);
  return TRUE;
}

int InsertColumn(CListCtrl& list, CXPHeaderCtrl& header, int index, LPCTSTR title, int width)
{
  int column = list.CListCtrl::InsertColumn(index, title, LVCFMT_LEFT, width);
  HDITEM item{HDI_FORMAT, 0, nullptr, 0, 0, 0};
  // The format is read first and only extended, so the alignment and the flags set by the
  // insertion survive.
  header.GetItem(column, &item);
  item.fmt |= HDF_OWNERDRAW;
  header.SetItem(column, &item);
  ++header.m_Count;
  return column;
}

void Measure(CMFont* font, LPMEASUREITEMSTRUCT mi)
{
  // Rounds to the nearest pixel: a font height of 20 gives rows of 22. Without a font the proposed
  // height stays.
  if (font) mi->itemHeight = (UINT)std::floor(1.1 * font->m_Height + 0.5);
}

void Draw(const XPList& x, LPDRAWITEMSTRUCT d)
{
  CDC& dc = *DCFromHandle(d->hDC);
  const int row = (int)d->itemID;
  bool selected = x.list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED;
  COLORREF back = RGB(255, 255, 255), text = RGB(0, 0, 0);
  // Selection wins over hover and hover over the mark, so a marked row under the pointer shows the
  // hot colour until the pointer leaves.
  if (selected) {
    back = x.sel;
    text = RGB(255, 255, 255);
  } else if (row == x.hotRow) {
    back = x.hot;
  } else if (row == x.markedRow) {
    back = x.mark;
  }
  const CRect R(d->rcItem);
  DrawRect(dc, CRect(R.left, R.top, R.right - 1, R.bottom - 1), back, back);
  CRect client;
  x.list.GetClientRect(&client);
  for (int c = 0; c < x.header.m_Count; ++c) {
    CRect sub;
    // For column 0 LVIR_BOUNDS would give the whole row, so the label rectangle supplies the left
    // edge and the column width the right one. With a left edge of 100 and a width of 80 the text
    // runs from 103 to 179, or to 150 in a client area 150 wide.
    if (!x.list.GetSubItemRect(row, c, LVIR_LABEL, sub)) continue;
    // A column running past the list's visible edge ends its text there, ellipsis and all.
    CRect cell(sub.left + 3, R.top, std::min<int>(sub.left + x.list.GetColumnWidth(c) - 1, client.right), R.bottom);
    if (cell.right <= cell.left) continue;
    COLORREF color = text;
    // The pointer is to const, so this uses the reading operator, which returns 0 for rows beyond
    // the stored flags and never grows them.
    if (c == 0 && x.rowFlags && (*x.rowFlags)[row] == 1)
      color = selected ? RGB(255, 255, 0) : RGB(255, 0, 255);
    // A cell too narrow for its text ends in an ellipsis, as list views show it.
    DrawTextAligned(dc, x.list.GetItemText(row, c), cell, x.font, color, 0, (COLORREF)-1, DT_END_ELLIPSIS);
  }
}

// Accepts a hit only if the point also lies in the row's bounds. When given, hit receives the row
// or -1, also when the result is false.
bool InsideRow(CListCtrl& list, CPoint point, int* hit = nullptr)
{
  int row = list.HitTest(point);
  CRect r;
  bool inside = row >= 0 && list.GetItemRect(row, &r, LVIR_BOUNDS) && r.PtInRect(point);
  if (hit) *hit = inside ? row : -1;
  return inside;
}

// Takes -1 for no row and does nothing then. The background is not erased, since Draw fills the
// row itself, which avoids flicker.
void InvalidateRow(CListCtrl& list, int row)
{
  CRect r;
  if (row >= 0 && list.GetItemRect(row, &r, LVIR_BOUNDS)) list.InvalidateRect(&r, FALSE);
}

void MouseMove(const XPList& x, CPoint point)
{
  // Windows reports a leave once per request, so the flag asks once per visit; MouseLeave clears
  // it for the next.
  if (!x.tracking) {
    x.list.TrackMouseEvent(TME_LEAVE);
    x.tracking = 1;
  }
  int hot = -1;
  InsideRow(x.list, point, &hot);
  // Both the newly hot row and the old one need repainting, and only on a change; moves within one
  // row cost no paint.
  if (hot != x.hotRow) {
    InvalidateRow(x.list, hot);
    InvalidateRow(x.list, x.hotRow);
    x.hotRow = hot;
  }
}

void MouseLeave(const XPList& x)
{
  // The row must be invalidated before its index is lost, or it would keep the hot colour.
  InvalidateRow(x.list, x.hotRow);
  x.hotRow = -1;
  x.tracking = 0;
}

// Clears the row under a right press; true when there was one.
bool DeselectAt(CListCtrl& list, CPoint point, int* row)
{
  if (!InsideRow(list, point, row)) return false;
  // A state of 0 under this mask clears selection and focus and leaves the row's other state bits
  // alone.
  list.SetItemState(*row, 0, (UINT)LVIS_SELECTED | (UINT)LVIS_FOCUSED);
  return true;
}

}  // namespace

// ---- exam lists and list dialogs --------------------------------------------------------------

int& CRowFlags::operator[](int row)
{
  if (row < 0) {
    // Resetting on each access discards whatever an earlier caller wrote through a negative row.
    m_scratch = 0;
    return m_scratch;
  }
  // Row 9 on an empty list makes ten flags, the new ones 0. Growing may move the storage, so a
  // reference from an earlier call must not be kept across this one.
  if (row >= (int)m_flags.size()) m_flags.resize((size_t)row + 1, 0);
  return m_flags[(size_t)row];
}

CXPListCtrl::CXPListCtrl() = default;

BOOL CXPListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  // The leading :: is needed: a plain Create would find the member itself. The shared styles are
  // added to the caller's, so the list is always an owner-drawn report.
  return ::Create(*this, m_Header, style | kListStyle, rect, parent, id);
}

int CXPListCtrl::InsertColumn(int index, LPCTSTR title, int width) { return ::InsertColumn(*this, m_Header, index, title, width); }

void CXPListCtrl::DrawItem(LPDRAWITEMSTRUCT d)
{
  Draw(XPList{*this, m_Header, m_MarkedRow, &m_RowFlags, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow}, d);
}

void CXPListCtrl::MeasureItem(LPMEASUREITEMSTRUCT mi) { Measure(m_pFont, mi); }

void CXPListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  // A press on empty space never reaches the base class, which would otherwise clear the
  // selection.
  if (InsideRow(*this, point)) CListCtrl::OnLButtonDown(flags, point);
}

void CXPListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
  if (InsideRow(*this, point)) CListCtrl::OnLButtonDblClk(flags, point);
}

void CXPListCtrl::OnRButtonDblClk(UINT flags, CPoint point)
{
  if (InsideRow(*this, point)) CListCtrl::OnRButtonDblClk(flags, point);
}

void CXPListCtrl::OnRButtonDown(UINT, CPoint point)
{
  int row = -1;
  // The row is deselected before the notification goes out, and a press outside the rows sends
  // none. The base handler is not called in either case.
  if (DeselectAt(*this, point, &row)) Notify(NM_RCLICK, row, 0, point);
}

void CXPListCtrl::OnMouseMove(UINT flags, CPoint point)
{
  MouseMove(XPList{*this, m_Header, m_MarkedRow, &m_RowFlags, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow}, point);
  CListCtrl::OnMouseMove(flags, point);
}

void CXPListCtrl::OnMouseLeave()
{
  MouseLeave(XPList{*this, m_Header, m_MarkedRow, &m_RowFlags, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow});
}

// ---- patient list -------------------------------------------------------------------------------

CXPListCtrla::CXPListCtrla() = default;

BOOL CXPListCtrla::Create(const RECT& rect, CWnd* parent) { return ::Create(*this, m_Header, kListStyle, rect, parent, 1080); }

int CXPListCtrla::InsertColumn(int index, LPCTSTR title, int width) { return ::InsertColumn(*this, m_Header, index, title, width); }

void CXPListCtrla::DrawItem(LPDRAWITEMSTRUCT d)
{
  // The null flags keep the first column in the row's normal text colour.
  Draw(XPList{*this, m_Header, m_MarkedRow, nullptr, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow}, d);
}

void CXPListCtrla::MeasureItem(LPMEASUREITEMSTRUCT mi) { Measure(m_pFont, mi); }

void CXPListCtrla::OnLButtonDown(UINT flags, CPoint point)
{
  if (InsideRow(*this, point)) CListCtrl::OnLButtonDown(flags, point);
}

void CXPListCtrla::OnLButtonDblClk(UINT flags, CPoint point)
{
  if (InsideRow(*this, point)) CListCtrl::OnLButtonDblClk(flags, point);
}

void CXPListCtrla::OnRButtonDblClk(UINT flags, CPoint point)
{
  if (InsideRow(*this, point)) CListCtrl::OnRButtonDblClk(flags, point);
}

void CXPListCtrla::OnRButtonDown(UINT, CPoint point)
{
  int row = -1;
  // Only deselects; unlike CXPListCtrl it sends no notification.
  DeselectAt(*this, point, &row);
}

void CXPListCtrla::OnMouseMove(UINT flags, CPoint point)
{
  MouseMove(XPList{*this, m_Header, m_MarkedRow, nullptr, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow}, point);
  CListCtrl::OnMouseMove(flags, point);
}

void CXPListCtrla::OnMouseLeave()
{
  MouseLeave(XPList{*this, m_Header, m_MarkedRow, nullptr, m_SelColor, m_MarkColor, m_HotColor, m_pFont, m_Tracking, m_HotRow});
}
