// Numbers in text are always in the C form ("1.5"), whatever the user's locale says: files,
// records and the screen's number fields must read the same on every machine.
#pragma once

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
