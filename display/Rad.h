// An owner-painted radio button: a ring with a dot and a caption. It does not check itself;
// a click is posted to the parent as WM_COMMAND.
#pragma once

#include "display/MemWnd.h"

class CRad : public CWnd {
public:
  CRad();
  CMDC m_MemDC;
  int m_Enabled = 1;
  int m_Checked = 0;
  int m_Tracking = 0;
  int m_Pressed = 0;
  CString m_Text;
  COLORREF m_TextColor = RGB(255, 255, 255);
  COLORREF m_BkColor;
  int m_FontHeight = 20;
  int m_FontWeight = 400;
  CString m_FontName = L"Arial";

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void Repaint();
  void OnPaint() override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnMouseHover(UINT, CPoint) override {}
};
