// Window classes: a class style (double clicks or not), a cursor and a background, registered
// by name, and the creation record that PreCreateWindow may change.
#pragma once

#include "platform/ui/UiTypes.h"

class CWnd;

enum : UINT { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20,
              CS_SAVEBITS = 0x800 };
typedef const void* HICON;

struct CREATESTRUCT {
  void* lpCreateParams;
  HANDLE hInstance;
  HANDLE hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  DWORD style;
  LPCTSTR lpszName;
  LPCTSTR lpszClass;
  DWORD dwExStyle;
};

// The name of a class with that style, cursor, background and icon; the same arguments give
// the same name, which lives as long as the program.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);

namespace korvane::ui {
struct WndClassInfo {
  UINT style;
  HCURSOR cursor;
};
// Null for a name that no registration gave.
const WndClassInfo* FindWndClass(LPCTSTR name);
}  // namespace korvane::ui
