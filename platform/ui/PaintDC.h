#pragma once

#include "platform/ui/DC.h"

struct PAINTSTRUCT {
  HANDLE hdc;
  BOOL fErase;
  RECT rcPaint;
};

// Painting of a window inside its WM_PAINT; clipped to the invalid part.
class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
  // The part of the window being painted.
  void GetPaintRgn(CRgn* region) const;

private:
  CWnd* m_wnd;
};

