#include "foundation/NonLatinName.h"

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"

#include <string>

namespace {

const wchar_t kMarker[] = L"Chinese*";
const int kNoneIndex = 2881;  // 无

// What the narrow field keeps of a character: the system code page's reading of it.
wchar_t ThroughCodePage(wchar_t c) { return AnsiCharToWide((unsigned char)WideCharToAnsi(c)); }

// "C" and one or more digits naming a table entry; anything else is kept as written.
bool TableToken(const std::wstring& token, int& index)
{
  if (token.size() < 2 || token.size() > 5 || token[0] != L'C') return false;
  int value = 0;
  for (size_t i = 1; i < token.size(); ++i) {
    if (token[i] < L'0' || token[i] > L'9') return false;
    value = value * 10 + (token[i] - L'0');
  }
  if (value >= GB2312_CHAR_COUNT) return false;
  index = value;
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
    } else {
      out += ThroughCodePage(c);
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
    int index;
    if (TableToken(token, index))
      result += g_Gb2312Chars[index];
    else
      result += token;
    token.clear();
  }
  result += token;
  return CString(std::move(result));
}
