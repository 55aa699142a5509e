#include "foundation/NonLatinName.h"

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <locale>
#include <string>
#include <utility>
#include <vector>

// A "U" token beyond U+FFFF decodes to one character of the program's text.
static_assert(sizeof(wchar_t) >= 4);

namespace {

const wchar_t kMarker[] = L"Chinese*";
const int kNoneIndex = 2881;  // 无

// What the narrow field keeps of a character: the system code page's reading of it.
wchar_t ThroughCodePage(wchar_t c) { return AnsiCharToWide((unsigned char)WideCharToAnsi(c)); }

// A letter followed by one to maxDigits digits, the number at most maxValue; anything else is
// kept as written. The encoder writes no other token longer than one character.
bool NumberToken(const std::wstring& token, wchar_t letter, size_t maxDigits, long maxValue, long& value)
{
  if (token.size() < 2 || token.size() > maxDigits + 1 || token[0] != letter) return false;
  long v = 0;
  for (size_t i = 1; i < token.size(); ++i) {
    if (token[i] < L'0' || token[i] > L'9') return false;
    v = v * 10 + (token[i] - L'0');
  }
  if (v > maxValue) return false;
  value = v;
  return true;
}

bool IsScalarValue(unsigned long c) { return c >= 1 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Invisible characters that steer how text is shown (direction overrides, joiners, the
// byte-order mark, line and paragraph separators) and the noncharacters: no name holds them,
// and a token that could bring one in would let a plain text turn itself around on screen.
bool IsFormatOrNoncharacter(unsigned long c)
{
  static const unsigned long kRanges[][2] = {
      {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891},
      {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
      {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  if ((c & 0xFFFE) == 0xFFFE) return true;
  for (const auto& r : kRanges)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

// Only a letter above U+00FF that neither the code page nor the table holds travels as "U"
// and its code point; so a "U" token names no other character.
bool NeedsCodePointToken(wchar_t c)
{
  const unsigned long u = (unsigned long)c;
  return u > 0xFF && IsScalarValue(u) && !IsFormatOrNoncharacter(u) && ThroughCodePage(c) != c &&
         FindGb2312Char(CString(c)) < 0;
}

}  // namespace

bool HasNonLatinChar(const CString& text)
{
  for (wchar_t c : text.str())
    if ((unsigned)c > 0xFF) return true;
  return false;
}

CString GetGb2312Char(int index)
{
  if (index == -1) index = kNoneIndex;
  if (!ASSERT_CHECK(index >= 0 && index < GB2312_CHAR_COUNT)) return CString();
  return CString(g_Gb2312Chars[index]);
}

int FindGb2312Char(const CString& text)
{
  if (text.GetLength() != 1) return -1;
  // The entries by character, sorted once: every letter of a name is looked up as the name is
  // coded or read back, and a list reads back thousands of names. Equal characters keep their
  // entries' order, so the first entry is found.
  static const std::vector<std::pair<wchar_t, int>> byChar = [] {
    std::vector<std::pair<wchar_t, int>> entries(GB2312_CHAR_COUNT);
    for (int i = 0; i < GB2312_CHAR_COUNT; ++i) entries[(size_t)i] = {g_Gb2312Chars[i][0], i};
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  const wchar_t c = text[0];
  const auto found = std::lower_bound(byChar.begin(), byChar.end(), std::pair<wchar_t, int>{c, -1});
  return found != byChar.end() && found->first == c ? found->second : -1;
}

std::wstring NonLatinToken(wchar_t c)
{
  const int k = (unsigned)c > 0xFF ? FindGb2312Char(CString(c)) : -1;
  if (k >= 0) return L"C" + std::to_wstring(k);
  if (NeedsCodePointToken(c)) return L"U" + std::to_wstring((unsigned long)c);
  return std::wstring(1, ThroughCodePage(c));
}

bool ReadCodePointToken(std::wstring_view token, wchar_t& letter)
{
  // As written: no sign, no leading zero, at most the seven digits of U+10FFFF.
  if (token.size() < 2 || token.size() > 8 || token[0] != L'U' || token[1] == L'0') return false;
  unsigned long value = 0;
  for (size_t i = 1; i < token.size(); ++i) {
    if (token[i] < L'0' || token[i] > L'9') return false;
    value = value * 10 + (unsigned long)(token[i] - L'0');
  }
  if (value > 0x10FFFF || !NeedsCodePointToken((wchar_t)value)) return false;
  letter = (wchar_t)value;
  return true;
}

CString EncodeNonLatinName(const CString& text)
{
  if (!HasNonLatinChar(text)) return text;
  std::wstring out = kMarker;
  for (wchar_t c : text.str()) {
    out += NonLatinToken(c);
    out += L'*';
  }
  return CString(std::move(out));
}

CString DecodeNonLatinName(const CString& text)
{
  if (text.Find(kMarker) < 0) return text;
  CString rest = text;
  rest.Replace(L"Chinese", L"");
  std::wstring result, token;
  for (wchar_t c : rest.str()) {
    if (c != L'*') {
      token += ThroughCodePage(c);
      continue;
    }
    long index;
    wchar_t letter;
    if (NumberToken(token, L'C', 4, GB2312_CHAR_COUNT - 1, index))
      result += g_Gb2312Chars[index];
    else if (ReadCodePointToken(token, letter))
      result += letter;
    else
      result += token;
    token.clear();
  }
  result += token;
  return CString(std::move(result));
}

wchar_t FoldNameLetter(wchar_t c)
{
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? (wchar_t)(c + 32) : c;
  static const std::ctype<wchar_t>* const table = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale utf8("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(utf8);
    } catch (...) {
      return nullptr;
    }
  }();
  return table ? table->tolower(c) : CString::FoldNoCase(c);
}

namespace {
CString StoredAndReadBack(const CString& text)
{
  return DecodeNonLatinName(CString(AnsiToWide(WideToAnsi(EncodeNonLatinName(text).str()))));
}
}  // namespace

wchar_t FirstCharLostInStoredName(const CString& text)
{
  if (StoredAndReadBack(text) == text) return 0;
  for (wchar_t c : text.str()) {
    if (c == L'*') return c;
    if (StoredAndReadBack(CString(c)) != CString(c)) return c;
  }
  return text[0];
}
