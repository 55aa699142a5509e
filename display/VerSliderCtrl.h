// The vertical zone-size slider: a white track with grey ticks and a yellow knob.
#pragma once

#include "platform/ui/Wnd.h"

class CVerSliderCtrl : public CWnd {
public:
  int m_Ticks = 0;
  double m_Span = 0;
  double m_Pos = 1.0;  // 0 = bottom, 1 = top
  CPoint m_DownPoint;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int GetKnobY() const;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
};

namespace korvane::display {
// The knob's y for a position, as both vertical sliders place it.
int VerticalKnobY(const CWnd& slider, double pos);
// The position under a pointer at y (10 pixels below the knob centre), not below minPos;
// false when the point is off the slider or its track has no length.
bool VerticalPosAt(const CWnd& slider, int y, double minPos, double& pos);
// A move with the button held (or a press): the new position, WM_SLIDER_MOVING. A release on
// the press point: the position again, WM_SLIDER_RELEASED.
void VerticalDrag(CWnd& slider, UINT flags, CPoint point, double minPos, double& pos);
void VerticalRelease(CWnd& slider, CPoint down, CPoint point, double minPos, double& pos);
}  // namespace korvane::display
