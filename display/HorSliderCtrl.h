// The near-point slider: a horizontal track with labelled ticks, a title line with the chosen
// near point and a yellow knob that snaps to the ticks on a click.
#pragma once

#include "platform/ui/Wnd.h"

class CMDC;

#include <vector>

struct CHorSliderScale {
  double m_Pos = 0;  // 1 = left end of the track, 0 = right end
  int m_Intervals = 1;
  double m_UnitFraction = 0;
  int m_TickStyle = 0;  // 0 rise above the baseline, 1 hang below it, 2 centred on it
  int m_TickKinds[100] = {};
  RECT m_TrackRect = {-1, -1, -1, -1};
  CString m_Title;
  CString m_TopLabels[100];
  CString m_BottomLabels[100];
  int m_Borders[4] = {};  // left, top, right, bottom
};

class CHorSliderCtrl : public CWnd {
public:
  CHorSliderCtrl();
  ~CHorSliderCtrl() override;

  int m_Print = 0;
  double m_Pos = 0;
  int m_Intervals = 1;
  double m_UnitFraction = 0;
  int m_TickStyle = 0;
  int m_TickKinds[100] = {};
  RECT m_TrackRect = {-1, -1, -1, -1};
  CString m_Title;
  CString m_TopLabels[100];
  CString m_BottomLabels[100];
  int m_Borders[4] = {};
  CPoint m_DownPoint;
  int m_KnobX = 0;
  int m_TrackLeft = 0;
  int m_TrackRight = 0;
  double m_TrackWidth = -1;
  double m_HalfStep = 0.5;
  int m_SnapDistance = 0;
  int m_CacheSize = 0;
  int m_CacheValid = 0;
  BYTE* m_pCache = nullptr;
  int m_Dragging = 0;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void SetScale(const CHorSliderScale& scale);
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

  // The picture the control paints, drawn into rect of another picture: a screen's print or saved
  // image leaves child windows out and draws this in their place.
  void DrawPicture(CMDC& pic, const CRect& rect, COLORREF line, COLORREF outline) const;

private:
  // The frame, ticks and labels, which stay while the knob moves; then title, track and knob.
  void DrawScale(CMDC& pic, const CRect& rect, COLORREF line, COLORREF outline) const;
  void DrawMoving(CMDC& pic, const CRect& rect, COLORREF line) const;
  void SetTitle();
  bool InTrackBand(CPoint point) const;
};
