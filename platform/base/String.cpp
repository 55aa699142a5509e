/*
 * Implements the wide CString and the narrow CStringA on top of standard strings, together with
 * helpers for fixed-size record fields. Text crosses between the two through the code page
 * conversions, and stream output leaves as UTF-8. Case changes and case-blind comparison share one
 * pair of folding helpers, so they agree with each other. Substring positions are clamped into the
 * text, while searches answer -1 for a start outside it. A buffer handed out for writing must be
 * followed by ReleaseBuffer to settle the length again.
 */
#include "platform/base/String.h"

#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cwctype>
#include <ostream>

namespace {

// A null set acts as an empty one. The terminator ends the scan, so a NUL inside the text never
// matches.
bool InSet(wchar_t c, const wchar_t* set)
{
  for (const wchar_t* p = set; p && *p; ++p)
    if (*p == c) return true;
  return false;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

// Case folding for the code page's letters, so that comparisons agree on "É" and "é".
wchar_t FoldLower(wchar_t c) { return (wchar_t)std::towlower((wint_t)c); }
wchar_t FoldUpper(wchar_t c) { return (wchar_t)std::towupper((wint_t)c); }

// Folds A-Z and the Latin-1 capitals by arithmetic, whatever the C locale: 0xC9 becomes 0xE9. 0xD7
// is the multiplication sign and is left out, since adding 32 would turn it into the division
// sign. Other characters go to towlower, which does depend on the locale.
wchar_t AsciiLower(wchar_t c)
{
  if (c >= L'A' && c <= L'Z') return (wchar_t)(c + 32);
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (wchar_t)(c + 32);
  return FoldLower(c);
}
// Mirror of AsciiLower. 0xFF lies outside the range because its capital is not 32 below it; it
// goes to towupper.
wchar_t AsciiUpper(wchar_t c)
{
  if (c >= L'a' && c <= L'z') return (wchar_t)(c - 32);
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return (wchar_t)(c - 32);
  return FoldUpper(c);
}

// Brings v into 0..size, so for five characters -3 gives 0 and 9 gives 5. substr and insert throw
// for a position past the end, which this prevents.
template <class S>
int Clamp(int v, const S& s)
{
  if (v < 0) return 0;
  if (v > (int)s.size()) return (int)s.size();
  return v;
}

}  // namespace

// ---- CString ----

CString::CString(const char* s) : m_s(s ? AnsiToWide(s) : std::wstring()) {}
// length counts bytes, and s needs no terminator. A null s or a length of zero or less gives an
// empty string.
CString::CString(const char* s, int length)
    : m_s(s && length > 0 ? AnsiToWide(std::string_view(s, (size_t)length)) : std::wstring()) {}
CString::CString(const CStringA& s) : m_s(AnsiToWide(s.str())) {}

wchar_t CString::GetAt(int i) const
{
  // An index equal to the length is rejected too, so the terminator cannot be read this way.
  if (!ASSERT_CHECK(i >= 0 && i < GetLength())) return 0;
  return m_s[(size_t)i];
}

void CString::SetAt(int i, wchar_t ch)
{
  if (!ASSERT_CHECK(i >= 0 && i < GetLength())) return;
  m_s[(size_t)i] = ch;
}

wchar_t* CString::GetBuffer(int minLength)
{
  // Growing fills with NULs and raises the length at once: "abc" after GetBuffer(260) reports 260
  // until ReleaseBuffer. A smaller request does not shrink the text. The pointer is valid until
  // the string is next resized or otherwise changed.
  if (minLength > (int)m_s.size()) m_s.resize((size_t)minLength);
  return m_s.data();
}

wchar_t* CString::GetBufferSetLength(int length)
{
  // Unlike GetBuffer this sets the exact length, cutting longer text and padding shorter text with
  // NULs.
  m_s.resize(length > 0 ? (size_t)length : 0);
  return m_s.data();
}

void CString::ReleaseBuffer(int length)
{
  // A negative length means "up to the first NUL", or the whole buffer if there is none. An
  // explicit length beyond the current size is ignored rather than padded.
  if (length < 0) {
    size_t n = m_s.find(L'\0');
    if (n != std::wstring::npos) m_s.resize(n);
  } else if ((size_t)length <= m_s.size()) {
    m_s.resize((size_t)length);
  }
}

CString CString::Left(int count) const { return CString(m_s.substr(0, (size_t)Clamp(count, m_s))); }
CString CString::Mid(int first) const { return CString(m_s.substr((size_t)Clamp(first, m_s))); }
CString CString::Mid(int first, int count) const
{
  int f = Clamp(first, m_s);
  // Cast to size_t, a negative count would become huge and take the whole rest. On "hello", Mid(3,
  // -1) gives "" and Mid(3, 9) gives "lo".
  if (count < 0) count = 0;
  return CString(m_s.substr((size_t)f, (size_t)count));
}
CString CString::Right(int count) const
{
  int n = Clamp(count, m_s);
  return CString(m_s.substr(m_s.size() - (size_t)n));
}

CString CString::SpanIncluding(const wchar_t* set) const
{
  size_t i = 0;
  while (i < m_s.size() && InSet(m_s[i], set)) ++i;
  return Left((int)i);
}

CString CString::SpanExcluding(const wchar_t* set) const
{
  size_t i = 0;
  while (i < m_s.size() && !InSet(m_s[i], set)) ++i;
  return Left((int)i);
}

CString CString::Tokenize(const wchar_t* delimiters, int& start) const
{
  // Skips leading delimiters, so empty tokens are not returned. On "a,,b" with ",", start 0 gives
  // "a" and moves start to 2, the next call gives "b" and start 4, and the one after sets start to
  // -1. Callers should stop on -1, as the last token still comes with a start of zero or more.
  if (start < 0 || start >= GetLength()) { start = -1; return CString(); }
  size_t i = (size_t)start;
  while (i < m_s.size() && InSet(m_s[i], delimiters)) ++i;
  if (i >= m_s.size()) { start = -1; return CString(); }
  size_t j = i;
  while (j < m_s.size() && !InSet(m_s[j], delimiters)) ++j;
  start = (int)(j < m_s.size() ? j + 1 : j);
  return CString(m_s.substr(i, j - i));
}

int CString::Find(wchar_t ch, int start) const
{
  if (start < 0 || start > GetLength()) return -1;
  size_t n = m_s.find(ch, (size_t)start);
  return n == std::wstring::npos ? -1 : (int)n;
}

int CString::Find(const wchar_t* sub, int start) const
{
  // A start equal to the length is allowed; an empty sub is then found right there, so the result
  // is the length and not -1.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t n = m_s.find(sub, (size_t)start);
  return n == std::wstring::npos ? -1 : (int)n;
}

int CString::ReverseFind(wchar_t ch) const
{
  size_t n = m_s.rfind(ch);
  return n == std::wstring::npos ? -1 : (int)n;
}

int CString::FindOneOf(const wchar_t* set) const
{
  for (size_t i = 0; i < m_s.size(); ++i)
    if (InSet(m_s[i], set)) return (int)i;
  return -1;
}

int CString::Replace(wchar_t from, wchar_t to)
{
  int n = 0;
  for (auto& c : m_s)
    if (c == from) { c = to; ++n; }
  return n;
}

int CString::Replace(const wchar_t* from, const wchar_t* to)
{
  // An empty pattern matches everywhere without advancing pos, so the loop below would not end.
  if (!from || !*from) return 0;
  std::wstring f(from), t(to ? to : L"");
  int n = 0;
  size_t pos = 0;
  std::wstring out;
  for (;;) {
    size_t hit = m_s.find(f, pos);
    if (hit == std::wstring::npos) break;
    out.append(m_s, pos, hit - pos);
    out += t;
    // The search resumes in the old text after the match, so inserted text is not searched again
    // and "a" to "aa" ends. Matches do not overlap: "aaa" with "aa" to "b" gives "ba" and a count
    // of 1.
    pos = hit + f.size();
    ++n;
  }
  if (n) {
    out.append(m_s, pos, std::wstring::npos);
    m_s.swap(out);
  }
  return n;
}

int CString::Remove(wchar_t ch)
{
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return (int)(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch)
{
  // An index out of range is moved to the nearer end, so a negative one inserts in front and a
  // large one appends.
  m_s.insert((size_t)Clamp(index, m_s), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const wchar_t* s)
{
  if (s) m_s.insert((size_t)Clamp(index, m_s), s);
  return GetLength();
}

int CString::Delete(int index, int count)
{
  // Unlike Insert, an index outside the text changes nothing. A count running past the end is cut
  // by erase.
  if (index >= 0 && index < GetLength() && count > 0) m_s.erase((size_t)index, (size_t)count);
  return GetLength();
}

// Trimming the right end first leaves TrimLeft fewer characters to shift.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft()
{
  size_t i = 0;
  while (i < m_s.size() && IsBlank(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(wchar_t ch)
{
  size_t i = 0;
  while (i < m_s.size() && m_s[i] == ch) ++i;
  m_s.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(const wchar_t* set)
{
  size_t i = 0;
  while (i < m_s.size() && InSet(m_s[i], set)) ++i;
  m_s.erase(0, i);
  return *this;
}
CString& CString::TrimRight()
{
  while (!m_s.empty() && IsBlank(m_s.back())) m_s.pop_back();
  return *this;
}
CString& CString::TrimRight(wchar_t ch)
{
  while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
  return *this;
}
CString& CString::TrimRight(const wchar_t* set)
{
  while (!m_s.empty() && InSet(m_s.back(), set)) m_s.pop_back();
  return *this;
}

CString& CString::MakeLower()
{
  for (auto& c : m_s) c = AsciiLower(c);
  return *this;
}
CString& CString::MakeUpper()
{
  for (auto& c : m_s) c = AsciiUpper(c);
  return *this;
}
CString& CString::MakeReverse()
{
  std::reverse(m_s.begin(), m_s.end());
  return *this;
}

int CString::Compare(const wchar_t* s) const
{
  // Orders by character value, with the result reduced to -1, 0 or 1. A null s compares as empty.
  int r = m_s.compare(s ? s : L"");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Exposes the fold CompareNoCase uses, so keys built with it match exactly where that comparison
// reports equality.
wchar_t CString::FoldNoCase(wchar_t c) { return AsciiLower(c); }

int CString::CompareNoCase(const wchar_t* s) const
{
  const wchar_t* a = m_s.c_str();
  const wchar_t* b = s ? s : L"";
  for (;; ++a, ++b) {
    // Both sides are ordered by their lower-case form: "_" (0x5F) comes before "A" (folded to
    // 0x61), though Compare puts "A" (0x41) first. Comparison ends at the first NUL, even one
    // inside the text.
    wchar_t ca = AsciiLower(*a), cb = AsciiLower(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

CStringA CString::ToAnsi() const { return CStringA(WideToAnsi(m_s)); }
std::string CString::ToUtf8() const { return WideToUtf8(m_s); }

// ---- CStringA ----

CStringA::CStringA(const wchar_t* s) : m_s(s ? WideToAnsi(s) : std::string()) {}
CStringA::CStringA(const CString& s) : m_s(WideToAnsi(s.str())) {}

char CStringA::GetAt(int i) const
{
  if (!ASSERT_CHECK(i >= 0 && i < GetLength())) return 0;
  return m_s[(size_t)i];
}

char* CStringA::GetBuffer(int minLength)
{
  if (minLength > (int)m_s.size()) m_s.resize((size_t)minLength);
  return m_s.data();
}

void CStringA::ReleaseBuffer(int length)
{
  if (length < 0) {
    size_t n = m_s.find('\0');
    if (n != std::string::npos) m_s.resize(n);
  } else if ((size_t)length <= m_s.size()) {
    m_s.resize((size_t)length);
  }
}

CStringA CStringA::Left(int count) const { return CStringA(m_s.substr(0, (size_t)Clamp(count, m_s))); }
CStringA CStringA::Mid(int first) const { return CStringA(m_s.substr((size_t)Clamp(first, m_s))); }
CStringA CStringA::Mid(int first, int count) const
{
  if (count < 0) count = 0;
  return CStringA(m_s.substr((size_t)Clamp(first, m_s), (size_t)count));
}
CStringA CStringA::Right(int count) const
{
  int n = Clamp(count, m_s);
  return CStringA(m_s.substr(m_s.size() - (size_t)n));
}
int CStringA::Find(char ch, int start) const
{
  if (start < 0 || start > GetLength()) return -1;
  size_t n = m_s.find(ch, (size_t)start);
  return n == std::string::npos ? -1 : (int)n;
}
int CStringA::Find(const char* sub, int start) const
{
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t n = m_s.find(sub, (size_t)start);
  return n == std::string::npos ? -1 : (int)n;
}
int CStringA::ReverseFind(char ch) const
{
  size_t n = m_s.rfind(ch);
  return n == std::string::npos ? -1 : (int)n;
}
int CStringA::Replace(const char* from, const char* to)
{
  CString w(m_s.c_str());
  // The work is done by the wide Replace, so its rules hold here too; a null from becomes empty
  // and replaces nothing. The bytes are converted back only when something changed.
  int n = w.Replace(CString(from).GetString(), CString(to ? to : "").GetString());
  if (n) m_s = WideToAnsi(w.str());
  return n;
}
int CStringA::Remove(char ch)
{
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return (int)(before - m_s.size());
}
CStringA& CStringA::Trim() { return TrimRight().TrimLeft(); }
CStringA& CStringA::TrimLeft()
{
  size_t i = 0;
  while (i < m_s.size() && IsBlank((wchar_t)(unsigned char)m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}
CStringA& CStringA::TrimRight()
{
  while (!m_s.empty() && IsBlank((wchar_t)(unsigned char)m_s.back())) m_s.pop_back();
  return *this;
}
CStringA& CStringA::MakeLower()
{
  // Works byte by byte, so the length stays the same. The cast to unsigned char keeps bytes from
  // 0x80 up from becoming negative where char is signed.
  for (auto& c : m_s) c = WideCharToAnsi(AsciiLower(AnsiCharToWide((unsigned char)c)));
  return *this;
}
CStringA& CStringA::MakeUpper()
{
  for (auto& c : m_s) c = WideCharToAnsi(AsciiUpper(AnsiCharToWide((unsigned char)c)));
  return *this;
}
int CStringA::Compare(const char* s) const
{
  int r = m_s.compare(s ? s : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
// Both sides are widened first, so the folding is that of CString; a null s counts as empty.
int CStringA::CompareNoCase(const char* s) const { return CString(m_s.c_str()).CompareNoCase(CString(s).GetString()); }

// ---- record fields ----

void CopyToField(char* field, size_t fieldSize, const CString& text)
{
  if (!field || fieldSize == 0) return;
  std::string a = WideToAnsi(text.str());
  // One byte is kept for the terminator: a field of 8 takes 7 bytes of a longer text. The cut
  // counts converted bytes, not wide characters.
  size_t n = std::min(a.size(), fieldSize - 1);
  // The whole field is cleared, so no bytes of an earlier, longer value stay behind the new text
  // in the record.
  std::memset(field, 0, fieldSize);
  std::memcpy(field, a.data(), n);
}

CString FieldToString(const char* field, size_t fieldSize)
{
  if (!field) return CString();
  // The scan is bounded by fieldSize, so a field filled to its last byte without a NUL is read in
  // full and no further.
  size_t n = 0;
  while (n < fieldSize && field[n]) ++n;
  return CString(AnsiToWide(std::string_view(field, n)));
}

std::ostream& operator<<(std::ostream& os, const CString& s) { return os << WideToUtf8(s.str()); }
// Goes through wide text so that code page bytes come out as UTF-8, like the output of CString.
std::ostream& operator<<(std::ostream& os, const CStringA& s) { return os << WideToUtf8(AnsiToWide(s.str())); }
