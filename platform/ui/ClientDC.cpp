#include "platform/ui/ClientDC.h"

#include "platform/ui/Wnd.h"

#include <algorithm>

CClientDC::CClientDC(CWnd* wnd)
{
  CRect r;
  if (wnd) wnd->GetClientRect(&r);
  // Its picture is a scratch for measuring, never shown.
  SkipTextFitCheck();
  CreateCompatibleDC(nullptr);
  m_scratch.CreateDIBSection(std::max(1, r.Width()), std::max(1, r.Height()));
  SelectObject(&m_scratch);
  if (wnd && wnd->GetFont()) SelectObject(wnd->GetFont());
}

CClientDC::~CClientDC() { DeleteDC(); }
