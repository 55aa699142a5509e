// The small horizontal slider of the capture panel and the MTF window.
#pragma once

#include "platform/ui/Wnd.h"

class CXPSliderCtrl : public CWnd {
public:
  double m_Pos = 0;  // 0 = left, 1 = right

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void Redraw();
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

private:
  void Draw(CDC& dc);
};
