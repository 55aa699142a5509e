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
