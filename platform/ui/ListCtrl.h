// Report lists and their column headers. The rows live in the list's own model (texts, item
// data and states per row), and the list paints only the rows in view, so that very long lists
// fill and sort quickly. An owner-data list keeps only item data and states per row and asks its
// owner for a cell's text when it is drawn or read. LVS_OWNERDRAWFIXED lists leave each row to
// DrawItem; the header's HDF_OWNERDRAW items are left to the header's DrawItem. The standard
// behaviour (selection on a click, notifications to the parent) is in the virtual mouse
// handlers, so that a derived class that takes over a list's or header's window decides what
// reaches it.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/OwnerDraw.h"

#include <functional>
#include <vector>

inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;

enum : UINT { LVS_EX_TRACKSELECT = 0x8, LVS_EX_HEADERDRAGDROP = 0x10, LVS_EX_ONECLICKACTIVATE = 0x40 };
inline constexpr UINT LVIS_FOCUSED = 0x1;
enum : UINT { LVIS_STATEIMAGEMASK = 0xF000, LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1 };
enum : UINT { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };
enum : UINT { LVHT_NOWHERE = 0x1, LVHT_ONITEMLABEL = 0x4, LVHT_ONITEM = 0xE, LVHT_ABOVE = 0x8,
              LVHT_BELOW = 0x10, LVHT_TORIGHT = 0x20, LVHT_TOLEFT = 0x40 };
enum : int { LVN_HOTTRACK = -121, NM_RDBLCLK = -6 };

enum : UINT { HDI_WIDTH = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8 };
enum : int { HDF_LEFT = 0x0, HDF_RIGHT = 0x1, HDF_CENTER = 0x2, HDF_JUSTIFYMASK = 0x3,
             HDF_OWNERDRAW = 0x8000, HDF_STRING = 0x4000, HDF_SORTUP = 0x400, HDF_SORTDOWN = 0x200 };

struct HDITEM {
  UINT mask;
  int cxy;
  wchar_t* pszText;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
};

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

namespace korvane::ui {
struct ListModel;
}

class CHeaderCtrl : public CWnd {
public:
  int GetItemCount() const;
  BOOL GetItem(int index, HDITEM* item) const;
  BOOL SetItem(int index, HDITEM* item);
  // Client coordinates of the header.
  BOOL GetItemRect(int index, LPRECT rect) const;
  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

  // The standard look and the column click; derived headers call them as default processing.
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

  // The header's height for its font.
  int GetHeight() const;

protected:
  korvane::ui::ListModel* Model() const;
  int HitItem(CPoint point) const;
};

// A report-view list: columns, rows of texts, item data and selection.
class CListCtrl : public CControl {
public:
  CListCtrl() : CControl(ControlKind::ListView) {}
  int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  int InsertItem(int index, LPCTSTR text);
  // A row with its cell texts and item data in one call, as InsertItem, SetItemText for the
  // further cells and SetItemData would make it; for lists filled with many rows at once.
  int InsertItem(int index, const LPCTSTR* texts, int count, DWORD_PTR data);
  // Rows appended at the end, each as that InsertItem makes it, with one layout and one repaint
  // for all of them: row(k, texts) fills the count texts of the k-th and gives its item data.
  // Returns the index of the first, or -1.
  int AppendItems(int rows, int count, const std::function<DWORD_PTR(int, LPCTSTR*)>& row);
  // Makes the list an owner-data list: text(item data, column) gives every cell, the rows keep no
  // texts (SetItemText refuses, InsertItem keeps only the item data). An empty function gives
  // the rows their own texts again; either way the list is emptied.
  using CellTexts = std::function<CString(DWORD_PTR data, int column)>;
  void SetCellTexts(CellTexts text);
  // Rows appended at the end with their item data only, for an owner-data list; as AppendItems
  // otherwise (the rows' texts are empty in a list with texts of its own).
  int AppendItems(const std::vector<DWORD_PTR>& data);
  BOOL SetItemText(int index, int subItem, LPCTSTR text);
  CString GetItemText(int index, int subItem) const;
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  int GetNextItem(int start, UINT flags) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int index);
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  int GetSelectedCount() const;
  BOOL EnsureVisible(int index, BOOL partialOk);
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // Sorts the rows by the callback over their item data; the selection moves with its rows.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const;
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
  CHeaderCtrl* GetHeaderCtrl() const;
  DWORD SetHoverTime(DWORD ms = (DWORD)-1);
  DWORD GetHoverTime() const;
  BOOL SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  // Scrolls by whole rows vertically (cy in pixels) and by pixels horizontally.
  BOOL Scroll(CSize size);

  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);

  // The standard behaviour; derived lists call it as default processing.
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnSize(UINT type, int cx, int cy) override;

  korvane::ui::ListModel* Model() const;

protected:
  void OnWidgetCreated() override;
  // Notifies the parent (WM_NOTIFY) with an item, column and point.
  LRESULT Notify(int code, int item, int subItem, CPoint point);
};
