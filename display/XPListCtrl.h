// The system's owner-drawn report lists: a hover row, a marked row, grid lines and the
// owner-drawn header. CXPListCtrl serves the exam lists and the list dialogs; CXPListCtrla is
// the patient list.
#pragma once

#include "display/MFont.h"
#include "display/XPHeaderCtrl.h"

#include <vector>

// A flag per row of a list, for any number of rows: a row never set reads 0.
class CRowFlags {
public:
  // Grows to hold the row; a negative row gets a scratch flag that no row reads.
  int& operator[](int row);
  int operator[](int row) const { return row >= 0 && row < (int)m_flags.size() ? m_flags[(size_t)row] : 0; }
  void Clear() { m_flags.clear(); }

private:
  std::vector<int> m_flags;
  int m_scratch = 0;
};

class CXPListCtrl : public CListCtrl {
public:
  CXPListCtrl();
  CXPHeaderCtrl m_Header;
  int m_MarkedRow = -1;
  CRowFlags m_RowFlags;  // 1: the row's first text in the two-image colour
  COLORREF m_SelColor = RGB(111, 127, 143);
  COLORREF m_MarkColor = RGB(0, 255, 255);
  COLORREF m_HotColor = RGB(223, 255, 239);
  CMFont* m_pFont = nullptr;
  int m_Tracking = 0;
  int m_HotRow = -1;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int InsertColumn(int index, LPCTSTR title, int width);

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
};

class CXPListCtrla : public CListCtrl {
public:
  CXPListCtrla();
  CXPHeaderCtrl m_Header;
  int m_MarkedRow = -1;
  COLORREF m_SelColor = RGB(111, 127, 143);
  COLORREF m_MarkColor = RGB(207, 223, 239);
  COLORREF m_HotColor = RGB(223, 255, 239);
  CMFont* m_pFont = nullptr;
  int m_Tracking = 0;
  int m_HotRow = -1;

  BOOL Create(const RECT& rect, CWnd* parent);
  int InsertColumn(int index, LPCTSTR title, int width);

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
};
