// What the service tools read from and show in their boxes.
#pragma once

#include "platform/base/String.h"

class CWnd;

// A box's text as a decimal integer the way the C library reads one: optional leading blanks
// and sign, then digits up to the first other character; no digits read as 0. Numbers beyond
// the int range stop at its ends.
int ReadDecimalInt(const CString& text);
int ReadDecimalBox(const CWnd* dialog, int id);
// A value shown in a box as "%i".
void ShowIntInBox(CWnd* dialog, int id, int value);
// A box's text as a decimal number the way atof reads one (C locale); 0 when it starts with none.
double ReadDoubleBox(const CWnd* dialog, int id);
// A value shown in a box in a printf format such as "%.3f".
void ShowDoubleInBox(CWnd* dialog, int id, const wchar_t* format, double value);
// A scan diameter typed in millimetres as the settings keep it: µm to the nearest 100, 2,000..8,000.
int ScanDiameterFromMillimetres(double millimetres);
