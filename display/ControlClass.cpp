/*
 * Registers window classes for owner-painted controls; g_ChildWndClass is null until
 * RegisterChildWndClass runs, so that call must precede its use.
 */
#include "display/ControlClass.h"

#include "platform/ui/Wnd.h"

LPCTSTR g_ChildWndClass = nullptr;

void RegisterChildWndClass() { g_ChildWndClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr); }

void UseControlClass(CREATESTRUCT& cs, UINT classStyle)
{
  cs.lpszClass = AfxRegisterWndClass(classStyle, LoadCursor(nullptr, IDC_HAND), nullptr, nullptr);
  cs.style |= WS_CHILD;
  cs.dwExStyle = 0;
}
