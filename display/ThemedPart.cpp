/*
 * Draws a control part in the current visual style and reports whether the caller must draw its
 * own look instead. Each call loads the styles library, looks up its three functions, opens the
 * window's theme, draws and releases it all again, so no state is kept between calls.
 */
#include "display/ThemedPart.h"

#include "platform/base/Library.h"

namespace {
typedef HANDLE (*OpenThemeDataFn)(HWND, const wchar_t*);
typedef long (*DrawThemeBackgroundFn)(HANDLE, HANDLE, int, int, const RECT*, const RECT*);
typedef long (*CloseThemeDataFn)(HANDLE);
}  // namespace

int DrawThemedPart(int kind, HWND hwnd, HANDLE hdc, int state, const RECT* rect)
{
  // Other kinds end in 0 before the library is loaded.
  const wchar_t* themeClass = kind == 0 ? L"Button" : kind == 4 ? L"HEADER" : kind == 5 ? L"EDIT" : nullptr;
  if (!themeClass) return 0;
  HMODULE library = LoadLibrary(L"UxTheme.dll");
  if (!library) return 0;
  auto open = reinterpret_cast<OpenThemeDataFn>(GetProcAddress(library, "OpenThemeData"));
  auto draw = reinterpret_cast<DrawThemeBackgroundFn>(GetProcAddress(library, "DrawThemeBackground"));
  auto close = reinterpret_cast<CloseThemeDataFn>(GetProcAddress(library, "CloseThemeData"));
  int drawn = 0;
  if (open && draw && close) {
    if (HANDLE theme = open(hwnd, themeClass)) {
      draw(theme, hdc, 1, state, rect, nullptr);
      close(theme);
      drawn = 1;
    }
  }
  // Balances LoadLibrary on the path where a function or the theme is missing, too.
  FreeLibrary(library);
  return drawn;
}
