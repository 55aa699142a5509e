// Numbers in text are always in the C form ("1.5"), whatever the user's locale says: files,
// records and the screen's number fields must read the same on every machine.
#pragma once

#include "platform/base/String.h"

// Sets LC_NUMERIC to "C". Every program calls it first thing, and again after a toolkit that
// adopts the user's locale has started.
void UseCNumericLocale();

// atof and wcstod in the C locale: leading blanks, a sign, decimals after a point, an exponent;
// end (when given) gets the first character not used. 0 when nothing is a number.
double ParseDouble(const char* text, const char** end = nullptr);
double ParseDouble(const wchar_t* text);

// Runs the C library's snprintf in the C locale, for the formatting helpers.
int FormatNumberC(char* buffer, unsigned long size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Whether every digit of a shown number is zero ("0.00 D", " 0.000 µ "): a sign put in front
// of a magnitude is left off then. False for a text without digits.
bool ShowsZero(const CString& text);

namespace korvane {
std::wstring FormatWideShown(const wchar_t* format, const FormatArg* args, size_t count);
}

// The displays' formatter: as FormatString, except that a value whose shown digits are all zero
// is shown as zero, without a minus ("%.2f" of -0.004 is "0.00", "%+.2f" of it "+0.00").
template <class... A>
CString FormatShown(const wchar_t* format, const A&... args)
{
  const korvane::FormatArg list[] = {korvane::FormatArg(args)..., korvane::FormatArg(0)};
  return CString(korvane::FormatWideShown(format, list, sizeof...(A)));
}
