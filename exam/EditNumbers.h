// Numbers typed into the exam dialogs' edits, read as the system reads them: the text in the ANSI
// code page, its leading number in the C locale, 0 when it has none. Nothing is range-checked.
#pragma once

#include "platform/base/String.h"

// Leading blanks, a sign, digits with an optional point and exponent: "+1.5 D" gives 1.5.
double LeadingDouble(const CString& text);
// Leading blanks, a sign and digits: "45.7" gives 45; beyond the int range it stops at the limit.
int LeadingInt(const CString& text);
