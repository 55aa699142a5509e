#include "foundation/NonLatinName.h"

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"

#include <string>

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

// "U" and the decimal code point: a letter that neither the table nor the code page holds.
bool CodePointToken(const std::wstring& token, wchar_t& c)
{
  long value;
  if (!NumberToken(token, L'U', 7, 0x10FFFF, value) || !IsScalarValue((unsigned long)value)) return false;
  c = (wchar_t)value;
  return true;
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
  const wchar_t c = text[0];
  for (int i = 0; i < GB2312_CHAR_COUNT; ++i)
    if (g_Gb2312Chars[i][0] == c) return i;
  return -1;
}

CString EncodeNonLatinName(const CString& text)
{
  if (!HasNonLatinChar(text)) return text;
  std::wstring out = kMarker;
  for (wchar_t c : text.str()) {
    const int k = (unsigned)c > 0xFF ? FindGb2312Char(CString(c)) : -1;
    if (k >= 0) {
      out += L'C';
      out += std::to_wstring(k);
    } else if (ThroughCodePage(c) == c || !IsScalarValue((unsigned long)c)) {
      out += ThroughCodePage(c);
    } else {
      out += L'U';
      out += std::to_wstring((unsigned long)c);
    }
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
    else if (CodePointToken(token, letter))
      result += letter;
    else
      result += token;
    token.clear();
  }
  result += token;
  return CString(std::move(result));
}
