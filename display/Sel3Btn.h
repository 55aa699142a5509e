// A selector of three side-by-side segments with captions and tool tips that follow the
// pointer; a release posts WM_SEGMENT_SELECTED with the control's value.
#pragma once

#include "display/MemWnd.h"

class CTipWnd;

class CSel3Btn : public CWnd {
public:
  CSel3Btn();
  ~CSel3Btn() override;

  int m_Value = 0;
  int m_Selected = 1;  // 1, 2 or 3 from the left
  CString m_Captions[3];
  int m_Wrap[3] = {0, 0, 0};
  int m_Width = 0;
  int m_Height = 0;
  int m_SegWidth = 0;
  int m_TipSegment = -1;
  RECT m_SegRects[3] = {};
  CString m_Tips[3];
  CMDC m_MemDC;
  int m_Hover[3] = {0, 0, 0};
  CTipWnd* m_pTip = nullptr;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void ShowSegmentTip(int segment);
  void OnPaint() override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseHover(UINT flags, CPoint point) override;
  void OnMouseLeave() override;

private:
  void CloseTip();
};

namespace korvane::display {
// The frame, the inner rectangles and the raised selected segment of both selectors.
void DrawSegments(CDC& dc, const RECT& client, const RECT* segments, int count, const int* hover, int selected);
}  // namespace korvane::display
