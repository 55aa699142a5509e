// A part of the platform's visual styles, drawn through the styles library bound at run time.
#pragma once

#include "platform/base/Types.h"

// Kinds: 0 "Button", 4 "HEADER", 5 "EDIT". 1 when drawn; 0 when the kind, the library, one of
// its functions or the window's theme is missing (the caller then draws its plain look).
int DrawThemedPart(int kind, HWND hwnd, HANDLE hdc, int state, const RECT* rect);
