#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"

// A device context over a window's client area outside painting: it measures text in the
// window's font and draws into a picture that the next paint replaces.
class CClientDC : public CDC {
public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

private:
  CBitmap m_scratch;
};
