// CString (wide) and CStringA (narrow, system code page) with the members the system uses.
// Format takes the system's printf formats as written: "%s" and "%c" format whatever string or
// character is passed (wide or narrow), "%i" an integer, "%.2lf" a double, and so on. The
// arguments are typed, so CString values can be passed directly.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class CString;
class CStringA;

namespace korvane {

// One formatting argument, captured with its type.
struct FormatArg {
  enum Kind { Int, UInt, Double, WStr, AStr, Ptr } kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const wchar_t* ws;
    const char* as;
    const void* p;
  };
  FormatArg(bool v) : kind(Int), i(v) {}
  FormatArg(char v) : kind(Int), i((unsigned char)v) {}
  FormatArg(signed char v) : kind(Int), i(v) {}
  FormatArg(unsigned char v) : kind(UInt), u(v) {}
  FormatArg(wchar_t v) : kind(UInt), u((uint32_t)v) {}
  FormatArg(char16_t v) : kind(UInt), u(v) {}
  FormatArg(short v) : kind(Int), i(v) {}
  FormatArg(unsigned short v) : kind(UInt), u(v) {}
  FormatArg(int v) : kind(Int), i(v) {}
  FormatArg(unsigned v) : kind(UInt), u(v) {}
  FormatArg(long v) : kind(Int), i(v) {}
  FormatArg(unsigned long v) : kind(UInt), u(v) {}
  FormatArg(long long v) : kind(Int), i(v) {}
  FormatArg(unsigned long long v) : kind(UInt), u(v) {}
  FormatArg(float v) : kind(Double), d(v) {}
  FormatArg(double v) : kind(Double), d(v) {}
  FormatArg(long double v) : kind(Double), d((double)v) {}
  FormatArg(const wchar_t* v) : kind(WStr), ws(v) {}
  FormatArg(const char* v) : kind(AStr), as(v) {}
  FormatArg(wchar_t* v) : kind(WStr), ws(v) {}
  FormatArg(char* v) : kind(AStr), as(v) {}
  FormatArg(const CString& v);
  FormatArg(const CStringA& v);
  FormatArg(const std::wstring& v) : kind(WStr), ws(v.c_str()) {}
  FormatArg(const std::string& v) : kind(AStr), as(v.c_str()) {}
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : kind(Int), i((int64_t)v) {}
  template <class T>
  FormatArg(const T* v) : kind(Ptr), p(v) {}
};

// The one formatter behind every Format: printf conversions with the original platform's
// meanings ("l" on integers is 32-bit, "I64" and "ll" are 64-bit, "%s" takes any string).
std::wstring FormatWide(const wchar_t* format, const FormatArg* args, size_t count);
std::string FormatAnsi(const char* format, const FormatArg* args, size_t count);

}  // namespace korvane

class CString {
public:
  CString() = default;
  CString(const wchar_t* s) : m_s(s ? s : L"") {}
  CString(const wchar_t* s, int length) : m_s(s ? std::wstring(s, length) : std::wstring()) {}
  CString(const std::wstring& s) : m_s(s) {}
  CString(std::wstring&& s) : m_s(std::move(s)) {}
  CString(std::wstring_view s) : m_s(s) {}
  CString(wchar_t ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
  // Narrow text is taken as the system code page.
  CString(const char* s);
  CString(const char* s, int length);
  CString(const CStringA& s);

  int GetLength() const { return (int)m_s.size(); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  wchar_t GetAt(int i) const;
  void SetAt(int i, wchar_t ch);
  wchar_t operator[](int i) const { return GetAt(i); }
  operator const wchar_t*() const { return m_s.c_str(); }
  const wchar_t* GetString() const { return m_s.c_str(); }
  const std::wstring& str() const { return m_s; }
  std::wstring& str() { return m_s; }

  // A writable buffer of at least minLength characters; ReleaseBuffer takes the text back,
  // up to the first NUL when length is -1.
  wchar_t* GetBuffer(int minLength = 0);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int length = -1);

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const wchar_t* set) const;
  CString SpanExcluding(const wchar_t* set) const;
  CString Tokenize(const wchar_t* delimiters, int& start) const;

  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* set) const;

  int Replace(wchar_t from, wchar_t to);
  int Replace(const wchar_t* from, const wchar_t* to);
  int Remove(wchar_t ch);
  int Insert(int index, wchar_t ch);
  int Insert(int index, const wchar_t* s);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& Trim(wchar_t ch);
  CString& Trim(const wchar_t* set);
  CString& TrimLeft();
  CString& TrimLeft(wchar_t ch);
  CString& TrimLeft(const wchar_t* set);
  CString& TrimRight();
  CString& TrimRight(wchar_t ch);
  CString& TrimRight(const wchar_t* set);
  CString& MakeLower();
  CString& MakeUpper();
  CString& MakeReverse();

  int Compare(const wchar_t* s) const;
  int CompareNoCase(const wchar_t* s) const;
  // The letter as CompareNoCase folds it, for callers that compare letter by letter.
  static wchar_t FoldNoCase(wchar_t c);

  template <class... A>
  void Format(const wchar_t* format, const A&... args)
  {
    const korvane::FormatArg list[] = {korvane::FormatArg(args)..., korvane::FormatArg(0)};
    m_s = korvane::FormatWide(format, list, sizeof...(A));
  }
  template <class... A>
  void AppendFormat(const wchar_t* format, const A&... args)
  {
    const korvane::FormatArg list[] = {korvane::FormatArg(args)..., korvane::FormatArg(0)};
    m_s += korvane::FormatWide(format, list, sizeof...(A));
  }

  // The text in the system code page.
  CStringA ToAnsi() const;
  std::string ToUtf8() const;

  CString& operator=(const wchar_t* s) { m_s = s ? s : L""; return *this; }
  CString& operator=(const char* s) { return *this = CString(s); }
  CString& operator=(wchar_t ch) { m_s.assign(1, ch); return *this; }
  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(const wchar_t* s) { if (s) m_s += s; return *this; }
  CString& operator+=(wchar_t ch) { m_s += ch; return *this; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_s + (b ? b : L"")); }
  friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.m_s); }
  friend CString operator+(const CString& a, wchar_t b) { return CString(a.m_s + b); }
  friend CString operator+(wchar_t a, const CString& b) { return CString(a + b.m_s); }

  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
  friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
  friend bool operator>(const CString& a, const CString& b) { return b.m_s < a.m_s; }

private:
  std::wstring m_s;
};

// Narrow text in the system code page.
class CStringA {
public:
  CStringA() = default;
  CStringA(const char* s) : m_s(s ? s : "") {}
  CStringA(const char* s, int length) : m_s(s ? std::string(s, length) : std::string()) {}
  CStringA(const std::string& s) : m_s(s) {}
  CStringA(std::string&& s) : m_s(std::move(s)) {}
  CStringA(char ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
  // Wide text is converted to the system code page.
  CStringA(const wchar_t* s);
  CStringA(const CString& s);

  int GetLength() const { return (int)m_s.size(); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  char GetAt(int i) const;
  char operator[](int i) const { return GetAt(i); }
  operator const char*() const { return m_s.c_str(); }
  const char* GetString() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }
  char* GetBuffer(int minLength = 0);
  void ReleaseBuffer(int length = -1);

  CStringA Left(int count) const;
  CStringA Mid(int first) const;
  CStringA Mid(int first, int count) const;
  CStringA Right(int count) const;
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int Replace(const char* from, const char* to);
  int Remove(char ch);
  CStringA& Trim();
  CStringA& TrimLeft();
  CStringA& TrimRight();
  CStringA& MakeLower();
  CStringA& MakeUpper();
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;

  template <class... A>
  void Format(const char* format, const A&... args)
  {
    const korvane::FormatArg list[] = {korvane::FormatArg(args)..., korvane::FormatArg(0)};
    m_s = korvane::FormatAnsi(format, list, sizeof...(A));
  }
  template <class... A>
  void AppendFormat(const char* format, const A&... args)
  {
    const korvane::FormatArg list[] = {korvane::FormatArg(args)..., korvane::FormatArg(0)};
    m_s += korvane::FormatAnsi(format, list, sizeof...(A));
  }

  CStringA& operator=(const char* s) { m_s = s ? s : ""; return *this; }
  CStringA& operator+=(const CStringA& s) { m_s += s.m_s; return *this; }
  CStringA& operator+=(const char* s) { if (s) m_s += s; return *this; }
  CStringA& operator+=(char ch) { m_s += ch; return *this; }
  friend CStringA operator+(const CStringA& a, const CStringA& b) { return CStringA(a.m_s + b.m_s); }
  friend CStringA operator+(const CStringA& a, const char* b) { return CStringA(a.m_s + (b ? b : "")); }
  friend CStringA operator+(const char* a, const CStringA& b) { return CStringA((a ? a : "") + b.m_s); }
  friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CStringA& a, const char* b) { return a.m_s == (b ? b : ""); }
  friend bool operator!=(const CStringA& a, const CStringA& b) { return !(a == b); }
  friend bool operator!=(const CStringA& a, const char* b) { return !(a == b); }
  friend bool operator<(const CStringA& a, const CStringA& b) { return a.m_s < b.m_s; }

private:
  std::string m_s;
};

inline korvane::FormatArg::FormatArg(const CString& v) : kind(WStr), ws(v.GetString()) {}
inline korvane::FormatArg::FormatArg(const CStringA& v) : kind(AStr), as(v.GetString()) {}

// A formatted CString in one expression.
template <class... A>
CString FormatString(const wchar_t* format, const A&... args)
{
  CString s;
  s.Format(format, args...);
  return s;
}

// Copies text into a fixed narrow record field in the system code page, cut to fit and always
// NUL-terminated; the rest of the field is zeroed so stored records compare byte for byte.
void CopyToField(char* field, size_t fieldSize, const CString& text);
// Reads a fixed narrow record field (up to its first NUL, or its whole width).
CString FieldToString(const char* field, size_t fieldSize);

// UTF-8 on streams, for diagnostics and test output.
std::ostream& operator<<(std::ostream& os, const CString& s);
std::ostream& operator<<(std::ostream& os, const CStringA& s);
