// printf formatting with the original platform's meanings, over typed arguments.
// Numbers go through the C library's narrow snprintf in the C locale (their text is ASCII, with
// a decimal point whatever the user's locale); strings and characters are placed by hand, so
// no locale ever decides how text is converted.
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/String.h"

#include <cstdio>
#include <string>

namespace korvane {
namespace {

// One parsed conversion. The flags are kept as written for the C library to apply to numbers,
// while leftAlign repeats the '-' for Pad, which places text and characters by hand.
struct Spec {
  std::string flags;
  int width = -1;        // -1: none
  int precision = -1;    // -1: none
  bool leftAlign = false;
  bool zeroPad = false;
  int intBits = 32;      // 16 (h), 32 (none or l), 64 (ll, I64), pointer-sized (z, I)
  char conv = 0;
};

// Unsigned values keep their bit pattern, so the unsigned conversions can cast the result back
// without loss. A double loses its fraction.
int64_t AsSigned(const FormatArg& a)
{
  switch (a.kind) {
    case FormatArg::Int: return a.i;
    case FormatArg::UInt: return (int64_t)a.u;
    case FormatArg::Double: return (int64_t)a.d;
    case FormatArg::Ptr: return (int64_t)(intptr_t)a.p;
    default: return (int64_t)(intptr_t)a.p;
  }
}

double AsDouble(const FormatArg& a)
{
  switch (a.kind) {
    case FormatArg::Int: return (double)a.i;
    case FormatArg::UInt: return (double)a.u;
    case FormatArg::Double: return a.d;
    default: return 0.0;
  }
}

// An argument that is not a string gives "(null)" rather than having its value followed as a
// pointer.
std::wstring AsText(const FormatArg& a)
{
  switch (a.kind) {
    case FormatArg::WStr: return a.ws ? std::wstring(a.ws) : std::wstring(L"(null)");
    case FormatArg::AStr: return a.as ? AnsiToWide(a.as) : std::wstring(L"(null)");
    default: return std::wstring(L"(null)");
  }
}

// Widens only: text longer than the width is never cut. Numbers do not come through here, as their
// width is already in the spec for the C library.
std::wstring Pad(std::wstring body, const Spec& s)
{
  if (s.width > 0 && (int)body.size() < s.width) {
    size_t n = (size_t)s.width - body.size();
    if (s.leftAlign) body.append(n, L' ');
    else body.insert(0, n, L' ');
  }
  return body;
}

std::wstring Widen(const char* ascii)
{
  std::wstring w;
  for (const char* p = ascii; *p; ++p) w.push_back((wchar_t)(unsigned char)*p);
  return w;
}

// A shown number whose every digit before the exponent is zero is zero, whatever its sign was.
bool NegativeZeroText(const char* text)
{
  // "-0.00" counts as negative zero and "-0.01" does not. The scan stops at the exponent, so the
  // digits in "-0.0e+05" do not make it look non-zero.
  bool minus = false;
  for (const char* c = text; *c && *c != 'e' && *c != 'E'; ++c) {
    if (*c == '-') minus = true;
    if (*c >= '1' && *c <= '9') return false;
  }
  return minus;
}

// A missing argument stands in as integer 0, so a format with too few arguments prints 0 for a
// number and "(null)" for a string.
std::wstring FormatOne(const Spec& s, const FormatArg* arg, bool shown)
{
  static const FormatArg kZero(0);
  const FormatArg& a = arg ? *arg : kZero;
  char buf[512];
  std::string spec = "%" + s.flags;
  if (s.width >= 0) spec += std::to_string(s.width);
  if (s.precision >= 0) spec += "." + std::to_string(s.precision);

  switch (s.conv) {
    case 'd': case 'i': {
      // The value is cut to the requested size and then printed as long long: 70000 with "%hd"
      // gives 70000 - 65536 = 4464.
      int64_t v = AsSigned(a);
      if (s.intBits == 16) v = (int16_t)v;
      else if (s.intBits == 32) v = (int32_t)v;
      FormatNumberC(buf, sizeof buf, (spec + "lld").c_str(), (long long)v);
      return Widen(buf);
    }
    case 'u': case 'x': case 'X': case 'o': {
      uint64_t v = (uint64_t)AsSigned(a);
      // Cutting drops the sign extension, so -1 with "%x" gives eight f digits and not sixteen.
      if (s.intBits == 16) v = (uint16_t)v;
      else if (s.intBits == 32) v = (uint32_t)v;
      FormatNumberC(buf, sizeof buf, (spec + "ll" + s.conv).c_str(), (unsigned long long)v);
      return Widen(buf);
    }
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
      std::string full = spec + s.conv;
      int n = FormatNumberC(buf, sizeof buf, full.c_str(), AsDouble(a));
      // For shown text, -0.004 with "%.2f" would read "-0.00"; formatting plain zero with the same
      // spec removes the sign and keeps the layout.
      if (shown && n < (int)sizeof buf && NegativeZeroText(buf)) n = FormatNumberC(buf, sizeof buf, full.c_str(), 0.0);
      // The returned length is the length needed, not what fitted. "%.600f" of 1.0 takes 602
      // characters, so it is formatted again into a buffer with room for the terminator.
      if (n >= (int)sizeof buf) {
        std::string big((size_t)n + 1, '\0');
        FormatNumberC(big.data(), big.size(), full.c_str(), AsDouble(a));
        return Widen(big.c_str());
      }
      return Widen(buf);
    }
    case 'c': case 'C': {
      wchar_t ch;
      // Integers from 0 to 255 are taken as code page bytes, so 0x80 becomes the euro sign; other
      // values are used as the wide character itself.
      if (a.kind == FormatArg::Int && a.i >= 0 && a.i < 256) ch = AnsiCharToWide((unsigned char)a.i);
      else ch = (wchar_t)AsSigned(a);
      return Pad(std::wstring(1, ch), s);
    }
    case 's': case 'S': {
      std::wstring t = AsText(a);
      // Precision is the maximum number of characters, and it is applied before padding: "%5.2s"
      // of "abc" gives three spaces and "ab".
      if (s.precision >= 0 && (int)t.size() > s.precision) t.resize((size_t)s.precision);
      return Pad(t, s);
    }
    case 'p': {
      // Upper-case hex without a prefix, zero-filled to two digits per byte of a pointer, which is
      // 16 digits on a 64-bit platform.
      FormatNumberC(buf, sizeof buf, "%0*llX", (int)(2 * sizeof(void*)),
                    (unsigned long long)(uintptr_t)(a.kind == FormatArg::Ptr ? a.p : (const void*)(intptr_t)AsSigned(a)));
      return Pad(Widen(buf), s);
    }
    default:
      return std::wstring();
  }
}

// Walks the format once and takes arguments strictly in order: a '*' width first, then a '*'
// precision, then the value. A null format gives empty text.
template <class Ch>
std::wstring FormatCore(const Ch* format, const FormatArg* args, size_t count, bool shown = false)
{
  std::wstring out;
  if (!format) return out;
  size_t next = 0;
  // Returns null once the arguments run out, without moving further, so nothing is read past the
  // array.
  auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
  auto widen = [](Ch c) -> wchar_t {
    if constexpr (sizeof(Ch) == 1) return AnsiCharToWide((unsigned char)c);
    else return (wchar_t)c;
  };

  for (const Ch* p = format; *p; ++p) {
    if (*p != '%') { out.push_back(widen(*p)); continue; }
    const Ch* start = p;
    ++p;
    if (*p == '%') { out.push_back(L'%'); continue; }
    Spec s;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
      if (*p == '-') s.leftAlign = true;
      if (*p == '0') s.zeroPad = true;
      s.flags.push_back((char)*p);
      ++p;
    }
    if (*p == '*') {
      const FormatArg* w = take();
      int v = w ? (int)AsSigned(*w) : 0;
      // A negative width argument means left alignment: -8 acts like "%-8".
      if (v < 0) { s.leftAlign = true; s.flags.push_back('-'); v = -v; }
      s.width = v;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') { s.width = (s.width < 0 ? 0 : s.width) * 10 + (int)(*p - '0'); ++p; }
    }
    if (*p == '.') {
      ++p;
      // A dot without digits means precision 0, which differs from no precision at all.
      s.precision = 0;
      if (*p == '*') {
        const FormatArg* pr = take();
        s.precision = pr ? (int)AsSigned(*pr) : 0;
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') { s.precision = s.precision * 10 + (int)(*p - '0'); ++p; }
      }
    }
    // Length modifiers: "l" on an integer is 32-bit here, as the original platform's long.
    for (;;) {
      if (*p == 'h') { s.intBits = 16; ++p; if (*p == 'h') ++p; }
      else if (*p == 'l') { ++p; if (*p == 'l') { s.intBits = 64; ++p; } }
      else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 't') { s.intBits = 64; ++p; }
      else if (*p == 'z') { s.intBits = 64; ++p; }
      else if (*p == 'I') {
        if (p[1] == '6' && p[2] == '4') { s.intBits = 64; p += 3; }
        else if (p[1] == '3' && p[2] == '2') { s.intBits = 32; p += 3; }
        else { s.intBits = 64; ++p; }
      }
      else break;
    }
    // The format ended inside a conversion, so the text from its '%' onward is kept as written.
    if (!*p) {
      for (const Ch* q = start; *q; ++q) out.push_back(widen(*q));
      break;
    }
    s.conv = (char)*p;
    // Writes nothing to memory or output, but uses up its argument so that later conversions still
    // get theirs.
    if (s.conv == 'n') { take(); continue; }
    if (std::string("diuxXofFeEgGaAcCsSp").find(s.conv) == std::string::npos) {
      // Not a conversion: keep the text as written.
      for (const Ch* q = start; q <= p; ++q) out.push_back(widen(*q));
      continue;
    }
    out += FormatOne(s, take(), shown);
  }
  return out;
}

}  // namespace

std::wstring FormatWide(const wchar_t* format, const FormatArg* args, size_t count)
{
  return FormatCore(format, args, count);
}

std::wstring FormatWideShown(const wchar_t* format, const FormatArg* args, size_t count)
{
  return FormatCore(format, args, count, true);
}

// Builds wide text first and converts at the end, so characters the code page lacks come out as
// '?'.
std::string FormatAnsi(const char* format, const FormatArg* args, size_t count)
{
  return WideToAnsi(FormatCore(format, args, count));
}

}  // namespace korvane
