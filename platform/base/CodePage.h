// Conversions between the program's wide text and the system code page (Windows-1252),
// in which every narrow record field, ini file and text export is written.
#pragma once

#include <string>
#include <string_view>

// Narrow text in the system code page to wide text. Every byte maps to one character.
std::wstring AnsiToWide(std::string_view ansi);

// Wide text to the system code page. A character the code page lacks becomes '?', as the
// original platform's default character; usedDefault (when given) tells whether that happened.
std::string WideToAnsi(std::wstring_view wide, bool* usedDefault = nullptr);

// One character each way; AnsiCharToWide never fails, WideCharToAnsi gives '?' when unmapped.
wchar_t AnsiCharToWide(unsigned char c);
char WideCharToAnsi(wchar_t w, bool* usedDefault = nullptr);

// UTF-8, for the platform's own file names and the outside libraries that take it.
std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
