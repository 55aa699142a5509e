/*
 * Reads the leading number of an edit's text: SkipToNumber consumes blanks and one sign, and each
 * reader parses the rest and applies the sign itself.
 */
#include "exam/EditNumbers.h"

#include "platform/base/CodePage.h"

#include <charconv>
#include <climits>
#include <string>

namespace {

const char* SkipToNumber(const std::string& text, bool& negative)
{
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  return p;
}

}  // namespace

double LeadingDouble(const CString& text)
{
  const std::string ansi = WideToAnsi(text.str());
  bool negative = false;
  const char* p = SkipToNumber(ansi, negative);
  double value = 0.0;
  // from_chars accepts a minus, so "--5" would otherwise come out as 5.
  if (*p == '+' || *p == '-') return 0.0;  // a second sign is no number
  std::from_chars(p, ansi.c_str() + ansi.size(), value, std::chars_format::general);
  return negative ? -value : value;
}

int LeadingInt(const CString& text)
{
  const std::string ansi = WideToAnsi(text.str());
  bool negative = false;
  const char* p = SkipToNumber(ansi, negative);
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Sticks one above INT_MAX, so further digits cannot overflow and a negated value still
    // reaches INT_MIN.
    if (value > INT_MAX) value = INT_MAX + 1LL;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return (int)value;
}
