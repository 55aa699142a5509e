/*
 * Converts text between wide characters, Windows-1252 and UTF-8 one element at a time. Nothing
 * here fails: what cannot be converted becomes a question mark in the code page and U+FFFD in the
 * Unicode directions.
 */
#include "platform/base/CodePage.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 control of the same
// value, as the original platform's conversion does.
const char16_t kHigh[32] = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wchar_t AnsiCharToWide(unsigned char c)
{
  // Only this block differs from Unicode: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
  if (c >= 0x80 && c < 0xA0) return (wchar_t)kHigh[c - 0x80];
  return (wchar_t)c;
}

char WideCharToAnsi(wchar_t w, bool* usedDefault)
{
  uint32_t u = (uint32_t)w;
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return (char)(unsigned char)u;
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == u) return (char)(unsigned char)(0x80 + i);
  }
  // The flag is only ever set here, so one bad character marks a whole string; WideToAnsi clears
  // it before its loop.
  if (usedDefault) *usedDefault = true;
  return '?';
}

std::wstring AnsiToWide(std::string_view ansi)
{
  std::wstring out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(AnsiCharToWide((unsigned char)c));
  return out;
}

std::string WideToAnsi(std::wstring_view wide, bool* usedDefault)
{
  if (usedDefault) *usedDefault = false;
  std::string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) out.push_back(WideCharToAnsi(w, usedDefault));
  return out;
}

std::string WideToUtf8(std::wstring_view wide)
{
  std::string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) {
    uint32_t c = (uint32_t)w;
    // Surrogates and values above U+10FFFF have no valid UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back((char)c);
    } else if (c < 0x800) {
      // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9.
      out.push_back((char)(0xC0 | (c >> 6)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back((char)(0xE0 | (c >> 12)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | (c >> 18)));
      out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view s)
{
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = (unsigned char)s[i];
    uint32_t c;
    int extra;
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { out.push_back(L'\xFFFD'); ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | ((unsigned char)s[i + k] & 0x3F);
    }
    // Only the lead byte is skipped, so the bytes after it are read afresh: C3 41 gives U+FFFD and
    // then "A". A sequence cut off by the end of the text takes the same path.
    if (!ok) { out.push_back(L'\xFFFD'); ++i; continue; }
    out.push_back((wchar_t)c);
    i += extra + 1;
  }
  return out;
}
