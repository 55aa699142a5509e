// The tool tip: one line of text in a yellow box just above its control, never taking focus.
#pragma once

#include "platform/ui/Wnd.h"

#include <memory>

class CMFont;

class CTipWnd : public CWnd {
public:
  // ownerRect: the control's rectangle on the screen.
  CTipWnd(const RECT& ownerRect, CWnd* owner, const CString& text);
  ~CTipWnd() override;
  CString m_Text;

  int OnCreate() override;
  void OnPaint() override;

private:
  CRect m_OwnerRect;
  std::unique_ptr<CMFont> m_pFont;
};
