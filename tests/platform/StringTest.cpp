/*
 * Pins down the string layer: formatting, code page and UTF-8 conversion, the CString members, and
 * fixed-width record fields. The tests compare results with literal values, mostly through small
 * tables whose rows name the failing case. Two of them also rely on the assert handler or on raw
 * buffers, where the order of calls matters.
 */
#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"
#include "platform/base/String.h"

#include <gtest/gtest.h>

namespace {

// The format member is only a label for the failure message. The formatting itself is done while
// the table is built, so a label such as "%d of long long" can differ from the format really used.
struct FormatCase {
  const wchar_t* format;
  CString expected;
  CString actual;
};

TEST(CStringFormat, SystemFormatsAsWritten)
{
  CString name(L"Müller");
  CStringA narrow("abc");
  // The rows show that the type of the argument counts as well as the conversion letter: %s takes
  // wide and narrow strings alike, %i cuts the double 3.9 to 3, and %f turns the int 2 into
  // 2.000000. A missing argument reads as 0, and -1 under %u gives 4294967295, the largest 32-bit
  // value.
  const FormatCase cases[] = {
    {L"%s", L"Müller", FormatString(L"%s", name)},
    {L"%s narrow", L"abc narrow", FormatString(L"%s narrow", narrow)},
    {L"%s literal", L"x-y", FormatString(L"%s", L"x-y")},
    {L"%i", L"-42", FormatString(L"%i", -42)},
    {L"%d of long long", L"12345678901", FormatString(L"%I64d", 12345678901LL)},
    {L"%.2f", L"3.14", FormatString(L"%.2f", 3.14159)},
    {L"%.2lf", L"2.50", FormatString(L"%.2lf", 2.5)},
    {L"%+.2f", L"+0.25", FormatString(L"%+.2f", 0.25)},
    {L"%+.2f negative", L"-1.75", FormatString(L"%+.2f", -1.75)},
    {L"%02i", L"07", FormatString(L"%02i", 7)},
    {L"%%", L"100%", FormatString(L"%i%%", 100)},
    {L"°", L"90°", FormatString(L"%i°", 90)},
    {L"%c wide", L"Ω", FormatString(L"%c", L'Ω')},
    {L"%c narrow", L"A", FormatString(L"%c", 'A')},
    {L"%5s", L"   ab", FormatString(L"%5s", L"ab")},
    {L"%-5s|", L"ab   |", FormatString(L"%-5s|", L"ab")},
    {L"%.3s", L"abc", FormatString(L"%.3s", L"abcdef")},
    {L"%08x", L"0000beef", FormatString(L"%08x", 0xBEEFu)},
    {L"%04u-%02u-%02u", L"2019-01-22", FormatString(L"%04u-%02u-%02u", 2019, 1, 22)},
    {L"%u of -1 is 32-bit", L"4294967295", FormatString(L"%u", -1)},
    {L"%*d", L"   5", FormatString(L"%*d", 4, 5)},
    {L"%i of a double", L"3", FormatString(L"%i", 3.9)},
    {L"%f of an int", L"2.000000", FormatString(L"%f", 2)},
    {L"missing argument", L"x=0", FormatString(L"x=%i")},
    {L"%e", L"1.500000e+03", FormatString(L"%e", 1500.0)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.format;
}

TEST(CStringFormat, AppendFormatAndNarrowFormat)
{
  CString s(L"a");
  s.AppendFormat(L"%i,%s", 1, L"b");
  EXPECT_EQ(s, L"a1,b");

  CStringA a;
  // The result is "Müller 1.2": 6 + 1 + 3 = 10 bytes. 1.25 is exact in binary, so it is a tie at
  // one decimal and rounds to the even digit, 2.
  a.Format("%s %.1f", CString(L"Müller"), 1.25);
  // The narrow result is in the code page: ü is one byte 0xFC.
  ASSERT_EQ(a.GetLength(), 10);
  EXPECT_EQ((unsigned char)a[1], 0xFC);
  EXPECT_EQ(a.Right(3), "1.2");
}

TEST(CodePage, RoundTripsAndReplacement)
{
  struct Case {
    const wchar_t* wide;
    const char* ansi;
    bool lossy;
  } cases[] = {
    {L"Müller", "M\xFCller", false},
    {L"OPM – Ophthalmic Mapping", "OPM \x96 Ophthalmic Mapping", false},
    {L"€ ‰ Ÿ", "\x80 \x89 \x9F", false},
    {L"µm °", "\xB5m \xB0", false},
    {L"王A", "?A", true},
    {L"Ā", "?", true},
  };
  for (const auto& c : cases) {
    // Reset for each row, so that a flag set by an earlier row cannot carry over.
    bool lossy = false;
    std::string a = WideToAnsi(c.wide, &lossy);
    EXPECT_EQ(a, c.ansi) << WideToUtf8(c.wide);
    EXPECT_EQ(lossy, c.lossy) << WideToUtf8(c.wide);
    // A replaced character has become a question mark and cannot be turned back, so only lossless
    // rows make the return trip.
    if (!c.lossy) {
      EXPECT_EQ(AnsiToWide(a), c.wide);
    }
  }
  // Every byte converts to a character and back to itself.
  for (int b = 1; b < 256; ++b) {
    // Where char is signed, bytes from 0x80 up are negative; the cast to unsigned char makes 0xFC
    // go in as 252.
    char c = (char)b;
    EXPECT_EQ(WideCharToAnsi(AnsiCharToWide((unsigned char)c)), c) << b;
  }
}

TEST(CodePage, Utf8)
{
  std::wstring w = L"Müller 王 €";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
  EXPECT_EQ(WideToUtf8(L"ü"), "\xC3\xBC");
  EXPECT_EQ(Utf8ToWide("\xC3"), L"\xFFFD");  // truncated sequence
}

TEST(CString, Members)
{
  CString s(L"  Hello, World  ");
  EXPECT_EQ(s.GetLength(), 16);
  CString t = s;
  t.Trim();
  EXPECT_EQ(t, L"Hello, World");
  EXPECT_EQ(t.Left(5), L"Hello");
  EXPECT_EQ(t.Mid(7), L"World");
  EXPECT_EQ(t.Mid(7, 3), L"Wor");
  EXPECT_EQ(t.Right(5), L"World");
  // Lengths and starts past the end are clipped to the text instead of failing.
  EXPECT_EQ(t.Left(100), t);
  EXPECT_EQ(t.Mid(100), L"");
  EXPECT_EQ(t.Find(L'o'), 4);
  // The search starts at index 5, but the result still counts from the start of the string.
  EXPECT_EQ(t.Find(L'o', 5), 8);
  EXPECT_EQ(t.Find(L"World"), 7);
  EXPECT_EQ(t.Find(L"xyz"), -1);
  EXPECT_EQ(t.ReverseFind(L'o'), 8);
  EXPECT_EQ(t.GetAt(0), L'H');

  CString r(L"a.b.c");
  EXPECT_EQ(r.Replace(L'.', L','), 2);
  EXPECT_EQ(r, L"a,b,c");
  // The new text contains the text searched for. Replaced parts must not be searched again, or
  // this would never end; the count stays 2.
  EXPECT_EQ(r.Replace(L",", L", "), 2);
  EXPECT_EQ(r, L"a, b, c");
  EXPECT_EQ(r.Remove(L' '), 2);
  EXPECT_EQ(r, L"a,b,c");

  CString case1(L"Müller"), case2(L"MÜLLER");
  // Case folding has to cover ü and Ü too, not just the ASCII letters.
  EXPECT_EQ(case1.CompareNoCase(case2), 0);
  EXPECT_NE(case1.Compare(case2), 0);
  CString up = case1;
  up.MakeUpper();
  EXPECT_EQ(up, case2);
  up.MakeLower();
  EXPECT_EQ(up, L"müller");

  CString left(L"xxabcxx");
  left.TrimLeft(L'x');
  EXPECT_EQ(left, L"abcxx");
  left.TrimRight(L"x");
  EXPECT_EQ(left, L"abc");

  EXPECT_EQ(CString(L"a") + L"b" + CString(L"c") + L'd', L"abcd");
  EXPECT_TRUE(CString(L"abc") < CString(L"abd"));

  int pos = 0;
  CString csv(L"1;;2;3");
  // pos carries the place from call to call. The empty piece between the two semicolons is
  // skipped, so the second call gives 2. When no token is left, the result is empty and pos
  // becomes -1.
  EXPECT_EQ(csv.Tokenize(L";", pos), L"1");
  EXPECT_EQ(csv.Tokenize(L";", pos), L"2");
  EXPECT_EQ(csv.Tokenize(L";", pos), L"3");
  EXPECT_EQ(csv.Tokenize(L";", pos), L"");
  EXPECT_EQ(pos, -1);
}

TEST(CString, OutOfRangeIndexAssertsAndGivesZero)
{
  int reports = 0;
  // The handler refers to the local counter, so the previous one must be put back before the test
  // returns.
  AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++reports; });
  CString s(L"ab");
  // Index 2 is one past the last character of "ab" and already counts as out of range. Together
  // with -1 and the SetAt below, that makes three reports.
  EXPECT_EQ(s.GetAt(2), 0);
  EXPECT_EQ(s.GetAt(-1), 0);
  s.SetAt(5, L'x');
  EXPECT_EQ(s, L"ab");
  EXPECT_EQ(reports, 3);
  SetAssertHandler(previous);
}

TEST(CString, BufferAndNarrowText)
{
  CString s;
  wchar_t* buf = s.GetBuffer(10);
  wcscpy(buf, L"abc");
  // Without a length given, the new length is taken from the terminator that wcscpy wrote, here 3
  // and not the 10 asked for.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"abc");

  CString fromAnsi("M\xFCller");
  EXPECT_EQ(fromAnsi, L"Müller");
  EXPECT_EQ(fromAnsi.ToAnsi(), "M\xFCller");
}

TEST(RecordFields, CutToWidthAndZeroFilled)
{
  char field[6];
  std::memset(field, 'x', sizeof field);
  // Six bytes hold five characters and the terminator, so the name is cut after "Mülle".
  CopyToField(field, sizeof field, L"Müllerstein");
  EXPECT_EQ(std::string(field), "M\xFCll" "e");
  // The shorter text must also clear what the longer one left behind: index 2 held an l before
  // this call.
  CopyToField(field, sizeof field, L"ab");
  EXPECT_EQ(field[2], 0);
  EXPECT_EQ(field[5], 0);
  EXPECT_EQ(FieldToString(field, sizeof field), L"ab");
  // A field without a terminator reads to its width and no further.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FieldToString(full, sizeof full), L"abcd");
}

}  // namespace
