// Chinese characters through the narrow (ANSI) record fields: a text with any character above
// U+00FF is stored as "Chinese*" followed by one token per character, "C<index>*" for an
// entry of the GB2312 table, "U<decimal code point>*" for a letter that neither the table nor
// the code page holds (so "ť" survives as "U357*") and "<character>*" for anything else.
#pragma once

#include "platform/base/String.h"

#include <string>
#include <string_view>

constexpr int GB2312_CHAR_COUNT = 6771;
// 0..6762 the GB2312 hanzi in code order, 6763..6770 eight punctuation marks; each entry a
// one-character string. Constant data, so it is ready before any static initialiser runs.
extern const wchar_t g_Gb2312Chars[GB2312_CHAR_COUNT][2];

bool HasNonLatinChar(const CString& text);
// -1 gives the table's fixed text for "none" (无).
CString GetGb2312Char(int index);
int FindGb2312Char(const CString& text);
CString EncodeNonLatinName(const CString& text);
CString DecodeNonLatinName(const CString& text);
// The first character of the text that its stored form (coded when the text holds a letter
// above U+00FF, then kept in a code-page field) does not give back, or 0 when all come back.
// A "*" is the tokens' delimiter, lost in a coded text or one that reads as coded; a character
// that neither the code page nor a token holds comes back as "?".
wchar_t FirstCharLostInStoredName(const CString& text);

// One character's token without its "*": "C<index>" for a table entry above U+00FF, the
// character itself when the code page holds it, "U<code point>" for any other letter. The
// settings store writes its code lists with the same tokens.
std::wstring NonLatinToken(wchar_t c);
// The letter of a "U" token exactly as NonLatinToken writes it; any other text (a plain name
// that merely reads "U47") names no letter.
bool ReadCodePointToken(std::wstring_view token, wchar_t& letter);

// A letter of a name in small type, by the UTF-8 character table whatever locale the
// environment gives the program, so that "če" and "ČE" both find Černý.
wchar_t FoldNameLetter(wchar_t c);
