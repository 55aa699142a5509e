/*
 * Turns user-given names into fixed-width narrow fields and back. A name goes into its field as
 * code page text when nothing is lost; otherwise the field gets a marker and a second field gets
 * one token per character, each ended by '*'. CheckSettingsName uses the same decision and the
 * same code list as StoreSettingsName, so it can tell beforehand whether a name will survive,
 * while ReadSettingsName chooses its path by looking for the marker.
 */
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
  // With width 4, "Smith" is stored as "Smit" and no NUL, which is why the readers bound their
  // scan with strnlen.
  const size_t n = text.size() < (size_t)width ? text.size() : (size_t)width;
  std::memset(field, 0, (size_t)width);
  std::memcpy(field, text.data(), n);
}

// A name the code page keeps, and that cannot be taken for the marker, is stored as itself.
bool KeptAsItself(const CString& name, std::string& ansi)
{
  bool lost = false;
  ansi = WideToAnsi(name.str(), &lost);
  // The marker is searched anywhere in the name, as ReadSettingsName does; a name that merely
  // contains it must therefore be coded, or it would be read back from the code list.
  return !lost && name.Find(L"Chinese") < 0;
}

std::string CodeList(const CString& name)
{
  std::string list;
  for (wchar_t c : name.str()) {
    list += WideToAnsi(NonLatinToken(c));
    list += '*';
  }
  return list;
}

}  // namespace

void StoreSettingsName(char* field, int width, char* codes, int codesWidth, const CString& name)
{
  if (!ASSERT_CHECK(field && codes && width > 0 && codesWidth > 0)) return;
  std::string ansi;
  if (KeptAsItself(name, ansi)) {
    CopyCut(field, width, ansi);
    return;
  }
  CopyCut(field, width, kCodeListMarker);
  CopyCut(codes, codesWidth, CodeList(name));
}

SettingsNameFit CheckSettingsName(const CString& name, int width, int codesWidth, wchar_t* lost)
{
  if (lost) *lost = 0;
  std::string ansi;
  const bool asItself = KeptAsItself(name, ansi);
  if (asItself || codesWidth <= 0) {
    // A name kept as itself passes through this loop without a hit, leaving only the length to
    // test.
    for (wchar_t c : name.str())
      if (bool unmapped = false; (WideCharToAnsi(c, &unmapped), unmapped)) {
        if (lost) *lost = c;
        return SettingsNameFit::LostCharacter;
      }
    return ansi.size() <= (size_t)width ? SettingsNameFit::Whole : SettingsNameFit::TooLong;
  }
  // A code list loses its separator and what the codec has no token for.
  for (wchar_t c : name.str())
    if (c == L'*' || (NonLatinToken(c) == L"?" && c != L'?')) {
      if (lost) *lost = c;
      return SettingsNameFit::LostCharacter;
    }
  // An exact fit is whole, because a full field needs no terminator.
  return CodeList(name).size() <= (size_t)codesWidth ? SettingsNameFit::Whole : SettingsNameFit::TooLong;
}

CString DecodeSettingsNameCodes(const char* codes, int codesWidth)
{
  if (!ASSERT_CHECK(codes && codesWidth > 0)) return CString();
  const std::wstring text = AnsiToWide(std::string(codes, strnlen(codes, (size_t)codesWidth)));
  CString result;
  std::wstring token;
  // A letter is produced only on reaching '*', so a last token cut off by the field width is
  // dropped rather than decoded wrongly.
  for (wchar_t c : text) {
    if (c != L'*') {
      token += c;
      continue;
    }
    wchar_t letter;
    // Single characters stand for themselves, and an empty token adds nothing.
    if (token.size() < 2) {
      result += CString(token);
    } else if (ReadCodePointToken(token, letter)) {
      result += letter;
    } else {
      // What remains is a table index once each 'C' is removed: "C45" gives 45.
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
