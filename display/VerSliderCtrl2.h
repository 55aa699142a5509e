// The vertical scan-size slider: red ticks for its intervals, a lower limit for the knob.
#pragma once

#include "platform/ui/Wnd.h"

class CVerSliderCtrl2 : public CWnd {
public:
  int m_Intervals = 1;
  double m_Pos = 1.0;  // 0 = bottom, 1 = top
  double m_MinPos = 0;
  CPoint m_DownPoint;
  RECT m_KnobRect = {0, 0, 0, 0};

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int GetKnobY() const;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
};
