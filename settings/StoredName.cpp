#include "settings/StoredName.h"

#include "foundation/NonLatinName.h"

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kCodeListMarker = "Chinese";

// Cut at width bytes and NUL-padded; a full field has no terminator.
void CopyCut(char* field, int width, const std::string& text)
{
  const size_t n = text.size() < (size_t)width ? text.size() : (size_t)width;
  std::memset(field, 0, (size_t)width);
  std::memcpy(field, text.data(), n);
}

}  // namespace

void StoreSettingsName(char* field, int width, char* codes, int codesWidth, const CString& name)
{
  if (!ASSERT_CHECK(field && codes && width > 0 && codesWidth > 0)) return;
  if (!HasNonLatinChar(name)) {
    CopyCut(field, width, WideToAnsi(name.str()));
    return;
  }
  std::string list;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    if ((unsigned)c <= 255) {
      list += WideCharToAnsi(c);
      list += '*';
    } else {
      CStringA token;
      token.Format("C%i*", FindGb2312Char(CString(c)));
      list += token.str();
    }
  }
  CopyCut(field, width, kCodeListMarker);
  CopyCut(codes, codesWidth, list);
}

CString DecodeSettingsNameCodes(const char* codes, int codesWidth)
{
  if (!ASSERT_CHECK(codes && codesWidth > 0)) return CString();
  const std::wstring text = AnsiToWide(std::string(codes, strnlen(codes, (size_t)codesWidth)));
  CString result;
  std::wstring token;
  for (wchar_t c : text) {
    if (c != L'*') {
      token += c;
      continue;
    }
    if (token.size() < 2) {
      result += CString(token);
    } else {
      std::wstring digits;
      for (wchar_t t : token)
        if (t != L'C') digits += t;
      int index = (int)std::wcstol(digits.c_str(), nullptr, 10);
      // A damaged list must not reach outside the table; its replacement character stands in.
      if (index < -1 || index >= GB2312_CHAR_COUNT) index = -1;
      result += GetGb2312Char(index);
    }
    token.clear();
  }
  return result;
}

CString ReadSettingsName(const char* field, int width, const char* codes, int codesWidth)
{
  if (!ASSERT_CHECK(field && width > 0)) return CString();
  const CString name(AnsiToWide(std::string(field, strnlen(field, (size_t)width))));
  if (name.Find(L"Chinese") >= 0) return DecodeSettingsNameCodes(codes, codesWidth);
  return name;
}
