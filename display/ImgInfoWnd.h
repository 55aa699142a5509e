// A plain child window showing a memory picture that its owner draws.
#pragma once

#include "display/MemWnd.h"

class CImgInfoWnd : public CWnd {
public:
  CImgInfoWnd();
  BOOL Create(const RECT& rect, CWnd* parent);
  virtual void RepaintMemDC() {}
  void Clear();
  void Repaint();
  void OnPaint() override;
  int m_w = 0;
  int m_h = 0;
  CMDC m_MemDC;
  CMRgn m_Rgn;
};
