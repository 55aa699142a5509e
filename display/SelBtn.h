// A selector of two side-by-side segments; a release posts WM_SEGMENT_SELECTED.
#pragma once

#include "display/MemWnd.h"

class CSelBtn : public CWnd {
public:
  int m_Value = 0;
  int m_Selected = 1;  // 1 = left, 0 = right
  CString m_Captions[2];
  int m_Width = 0;
  int m_Height = 0;
  int m_HalfWidth = 0;
  CMDC m_MemDC;
  int m_Hover[2] = {0, 0};

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnPaint() override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
};
