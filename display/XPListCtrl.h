// The system's owner-drawn report lists: a hover row, a marked row, grid lines and the
// owner-drawn header. CXPListCtrl serves the exam lists and the list dialogs; CXPListCtrla is
// the patient list.
#pragma once

#include "display/MFont.h"
#include "display/XPHeaderCtrl.h"

class CXPListCtrl : public CListCtrl {
public:
  CXPListCtrl();
  CXPHeaderCtrl m_Header;
  int m_MarkedRow = -1;
  int m_RowFlags[1024] = {};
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
