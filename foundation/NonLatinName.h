// Chinese characters through the narrow (ANSI) record fields: a text with any character above
// U+00FF is stored as "Chinese*" followed by one token per character, "C<index>*" for an
// entry of the GB2312 table, "U<decimal code point>*" for a letter that neither the table nor
// the code page holds (so "ť" survives as "U357*") and "<character>*" for anything else.
#pragma once

#include "platform/base/String.h"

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
