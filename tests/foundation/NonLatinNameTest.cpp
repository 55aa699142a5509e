#include "foundation/AccentedLetters.h"
#include "foundation/NonLatinName.h"

#include <gtest/gtest.h>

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
      {L"\x4E02" L"b", L"Chinese*?*b*"},  // outside GB2312 and the code page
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
