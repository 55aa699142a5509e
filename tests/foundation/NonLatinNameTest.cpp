#include "foundation/AccentedLetters.h"
#include "foundation/NonLatinName.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Gb2312Table, KnownEntries)
{
  struct Case {
    int index;
    wchar_t c;
  } cases[] = {{0, 0x554A},    {2810, 0x738B}, {2881, 0x65E0}, {3514, 0x5F20}, {6762, 0x9F44},
               {6763, 0xFF0C}, {6764, 0x3002}, {6765, 0xFF01}, {6766, 0xFF1F}, {6767, 0xFF1A},
               {6768, 0x201C}, {6769, 0x201D}, {6770, 0x3001}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetGb2312Char(c.index), CString(c.c)) << c.index;
    EXPECT_EQ(FindGb2312Char(CString(c.c)), c.index) << c.index;
  }
  EXPECT_EQ(GetGb2312Char(-1), CString(wchar_t(0x65E0)));
  EXPECT_EQ(FindGb2312Char(L"A"), -1);
  EXPECT_EQ(FindGb2312Char(CString(wchar_t(0x4E02))), -1);  // not in GB2312
  // Every entry is found at its own index: the table holds no duplicates.
  for (int i = 0; i < GB2312_CHAR_COUNT; ++i) ASSERT_EQ(FindGb2312Char(g_Gb2312Chars[i]), i) << i;
}

TEST(NonLatinName, EncodeCases)
{
  struct Case {
    CString text, encoded;
  } cases[] = {
      {L"\x738B" L"A", L"Chinese*C2810*A*"},
      {L"\x5F20", L"Chinese*C3514*"},
      {L"\x3001\x201D", L"Chinese*C6770*C6769*"},
      {L"Smith*C12", L"Smith*C12"},
      {L"M\xFC" L"ller", L"M\xFC" L"ller"},
      {L"", L""},
      {L"\x4E02" L"b", L"Chinese*U19970*b*"},  // outside GB2312 and the code page
      {L"\x554A \xE9", L"Chinese*C0* *\xE9*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeNonLatinName(c.text), c.encoded) << c.text;
    EXPECT_EQ(HasNonLatinChar(c.text), c.encoded != c.text) << c.text;
  }
  // Seven hanzi fit the 50 characters a name field allows.
  const CString seven = L"\x9F44\x9F44\x9F44\x9F44\x9F44\x9F44\x9F44";
  EXPECT_EQ(EncodeNonLatinName(seven).GetLength(), 8 + 7 * 6);
}

// Letters that neither the table nor the code page holds travel as their code point; letters
// the code page holds (Š, Œ, €, Latin-1) stay themselves, so such names read as before.
TEST(NonLatinName, CodePointTokens)
{
  struct Case {
    CString text, encoded;
  } cases[] = {
      {L"\x160\x165" L"astn\xE1-M\xFCller", L"Chinese*\x160*U357*a*s*t*n*\xE1*-*M*\xFC*l*l*e*r*"},
      {L"\x141ukasz", L"Chinese*U321*u*k*a*s*z*"},
      {L"\x152\x20AC\x17D", L"Chinese*\x152*\x20AC*\x17D*"},  // all three in the code page
      // Literal U, digits and a C next to the new tokens keep their own meaning.
      {L"U357\x165", L"Chinese*U*3*5*7*U357*"},
      {L"\x165" L"5C1", L"Chinese*U357*5*C*1*"},
      {L"\x5F20\x142" L"U", L"Chinese*C3514*U322*U*"},
      {L"\U00020000\x5F20", L"Chinese*U131072*C3514*"},  // beyond the 16-bit range
      {L"\U0010FFFD", L"Chinese*U1114109*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeNonLatinName(c.text), c.encoded) << c.text;
    EXPECT_EQ(DecodeNonLatinName(c.encoded), c.text) << c.encoded;
  }
  // A Latin name that merely looks like a token is no encoded text and stays as typed.
  for (const CString& latin : {CString(L"U357*"), CString(L"Chinese U12*")}) {
    EXPECT_EQ(EncodeNonLatinName(latin), latin);
    EXPECT_EQ(DecodeNonLatinName(latin), latin);
  }
  // Tokens that name no letter are kept as written, like an out-of-range table code.
  struct Kept {
    CString encoded, text;
  } kept[] = {
      {L"Chinese*U*U0*U55357*U1114112*", L"UU0U55357U1114112"},
      {L"Chinese*U12x*U00000065*", L"U12xU00000065"},
      // Code points the encoder writes otherwise (itself, a table code) or never (line feed,
      // "/", a direction override, a leading zero): a plain name from outside keeps them.
      {L"Chinese*U65*U10*U47*U8238*", L"U65U10U47U8238"},
      {L"Chinese*U352*U21834*U0357*U65279*", L"U352U21834U0357U65279"},
      {L"Chinese*\x160*?*a*C3514*", L"\x160?a\x5F20"},  // stored before: the lost letter stays "?"
  };
  for (const Kept& k : kept) EXPECT_EQ(DecodeNonLatinName(k.encoded), k.text) << k.encoded;
}

// Mixed names through the codec and back: every letter comes back, whatever mix of code-page
// letters, table characters, other letters and look-alikes of tokens it holds.
TEST(NonLatinName, MixedNamesRoundTrip)
{
  const CString names[] = {
      L"\x160" L"ed\xFD z\xE1kal",           // Šedý zákal: all in the code page
      L"\x141\xF3" L"d\x17A \x767D\x5185\x969C",  // Łódź 白内障
      L"\x10C" L"apek",                         // Čapek
      L"\x165" L"ava U357 C12 \x738B",
      L"U10\x4E02" L"C-1",
      L"\x201C\x152\x20AC\x201D\x3001",
      L"\xD55C\xAD6D\x30A2\x05D0\x0627",       // Hangul, kana, Hebrew, Arabic letters
      L"\U0001F600 \U00020000",
  };
  for (const CString& name : names) {
    const CString stored = EncodeNonLatinName(name);
    EXPECT_EQ(DecodeNonLatinName(stored), name) << stored;
    for (wchar_t c : stored.str()) EXPECT_EQ(AnsiCharToWide((unsigned char)WideCharToAnsi(c)), c) << stored;
  }
  // A direction override is no letter: it is not carried, and a token cannot bring one in.
  EXPECT_EQ(EncodeNonLatinName(L"ab\x202E\x738B"), L"Chinese*a*b*?*C2810*");
}

// Over the whole 16-bit range: a "U" token decodes to a letter exactly when the encoder writes
// that letter as that token, and then gives it back.
TEST(NonLatinName, CodePointTokensOnlyForWhatTheEncoderWrites)
{
  int written = 0;
  for (unsigned long u = 1; u <= 0xFFFF; ++u) {
    const CString c((wchar_t)u);
    const std::wstring token = L"U" + std::to_wstring(u);
    const CString encoded = EncodeNonLatinName(c + L"\x738B");
    const bool asToken = encoded == CString((L"Chinese*" + token + L"*C2810*").c_str());
    written += asToken;
    const CString decoded = DecodeNonLatinName(CString((L"Chinese*" + token + L"*").c_str()));
    ASSERT_EQ(decoded, asToken ? c : CString(token.c_str())) << u;
  }
  EXPECT_GT(written, 40000);  // most of the range is letters outside the table and code page
}

TEST(NonLatinName, DecodeCases)
{
  struct Case {
    CString encoded, text;
  } cases[] = {
      {L"Chinese*C0*C2881*", L"\x554A\x65E0"},
      {L"Chinese*C2810*A*", L"\x738B" L"A"},
      {L"Smith C12*", L"Smith C12*"},
      {L"Chinese*C*C12x*", L"CC12x"},
      {L"Chinese*C6771*C99999*", L"C6771C99999"},
      {L"Chinese*Wang*C0*tail", L"Wang\x554Atail"},
      {L"Chinese**", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNonLatinName(c.encoded), c.text) << c.encoded;

  const CString names[] = {L"\x738B\x5C0F\x660E", L"Li \x674E, \x3002", L"\x9F44\x554A-\xFC"};
  for (const CString& name : names) EXPECT_EQ(DecodeNonLatinName(EncodeNonLatinName(name)), name) << name;
}

TEST(AccentedLetters, Repair)
{
  struct Case {
    CString received, repaired;
  } cases[] = {
      {L"M\xC3\xBCller", L"M\xFCller"},
      {L"\xC3\xB6\xC3\xB6 \xC3\x2030mile", L"\xF6\xF6 \xC9mile"},
      {L"\xC3\x20AC \xC3\x2013 \xC3\x0153 \xC3\xB2", L"\xC0 \xD6 \xDC \xF2"},
      {L"\xC3\xA1 \xC3\xA7", L"\xC3\xA1 \xC3\xA7"},  // outside the table
      {L"Plain", L"Plain"},
      {L"\xC3", L"\xC3"},
  };
  for (const Case& c : cases) EXPECT_EQ(RepairAccentedLetters(c.received), c.repaired) << c.received;
}

}  // namespace
