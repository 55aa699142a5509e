#include "platform/base/Numbers.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// One C locale for the whole run, made on first use; uselocale changes only the calling thread.
locale_t CLocale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}

class InCLocale {
public:
  InCLocale() : m_previous(CLocale() ? uselocale(CLocale()) : (locale_t)0) {}
  ~InCLocale()
  {
    if (m_previous) uselocale(m_previous);
  }
  InCLocale(const InCLocale&) = delete;
  InCLocale& operator=(const InCLocale&) = delete;

private:
  locale_t m_previous;
};

}  // namespace

void UseCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

double ParseDouble(const char* text, const char** end)
{
  if (!text) {
    if (end) *end = text;
    return 0.0;
  }
  char* stop = nullptr;
  const double value = CLocale() ? strtod_l(text, &stop, CLocale()) : std::strtod(text, &stop);
  if (end) *end = stop;
  return value;
}

double ParseDouble(const wchar_t* text)
{
  if (!text) return 0.0;
  // Number characters are ASCII; anything else ends the number, as it would for wcstod.
  std::string ascii;
  for (const wchar_t* p = text; *p; ++p) ascii.push_back(*p > 0 && *p < 0x80 ? (char)*p : '\x7F');
  return ParseDouble(ascii.c_str());
}

int FormatNumberC(char* buffer, unsigned long size, const char* format, ...)
{
  InCLocale c;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

bool ShowsZero(const CString& text)
{
  bool digit = false;
  for (wchar_t c : text.str()) {
    if (c >= L'1' && c <= L'9') return false;
    if (c == L'0') digit = true;
  }
  return digit;
}
