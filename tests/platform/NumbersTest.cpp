#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Profile.h"
#include "platform/base/File.h"
#include "platform/base/String.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/UserLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

namespace {

TEST(Numbers, TheTestProgramsRunInTheCNumericLocale)
{
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

class NumbersUnderUserLocale : public korvane::test::DataRootTest {};

TEST_F(NumbersUnderUserLocale, FormattingAndParsingKeepTheDecimalPoint)
{
  korvane::test::CommaDecimalLocale locale;
  ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is missing: run tools/install-deps";
  struct Case {
    const wchar_t* format;
    double value;
    const wchar_t* text;
  } cases[] = {
    {L"%.1f", 1.5, L"1.5"},
    {L"%6.2f", -0.25, L" -0.25"},
    {L"%g", 1234.5, L"1234.5"},
    {L"%.3e", 1.5e-7, L"1.500e-07"},
    {L"%3.10lf", 0.0123456789, L"0.0123456789"},
  };
  for (const Case& c : cases) {
    CString text;
    text.Format(c.format, c.value);
    EXPECT_EQ(text, CString(c.text)) << WideToUtf8(c.format);
    EXPECT_NEAR(ParseDouble(text.str().c_str()), c.value, 1e-12 * (1 + std::fabs(c.value)));
  }
  CStringA narrow;
  narrow.Format("%.2lf mm", 6.0);
  EXPECT_STREQ(narrow.GetString(), "6.00 mm");

  const char* end = nullptr;
  EXPECT_EQ(ParseDouble("  -2.25e1x", &end), -22.5);
  EXPECT_STREQ(end, "x");
  EXPECT_EQ(ParseDouble("1,5"), 1.0) << "a comma is never a decimal point";
  EXPECT_EQ(ParseDouble(L"abc"), 0.0);
  EXPECT_EQ(ParseDouble((const char*)nullptr), 0.0);

  // An ini value written and read back under the user's locale.
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  CString value;
  value.Format(L"%.4f", 2.0625);
  ASSERT_TRUE(WritePrivateProfileString(L"Numbers", L"Scale", value, L"C:\\Halden\\numbers.ini"));
  wchar_t read[64] = {};
  GetPrivateProfileString(L"Numbers", L"Scale", L"", read, 64, L"C:\\Halden\\numbers.ini");
  EXPECT_STREQ(read, L"2.0625");
  EXPECT_EQ(ParseDouble(read), 2.0625);
}

}  // namespace

// What a display shows: a value whose shown digits are all zero has no minus, at any width,
// sign flag or precision; every other value is formatted exactly as FormatString formats it.
TEST(Numbers, ShownValuesNeverReadAsNegativeZero)
{
  const struct {
    const wchar_t* format;
    double value;
    const wchar_t* shown;
  } cases[] = {
      {L"%.2f D change in cylinder power.", -0.004, L"0.00 D change in cylinder power."},
      {L"%.2f µ", -0.0049, L"0.00 µ"},
      {L"e = %.2f", -1e-9, L"e = 0.00"},
      {L"%.3f", -0.0004, L"0.000"},
      {L"%.0f", -0.4, L"0"},
      {L"%.1f", -0.0, L"0.0"},
      {L"%+.2f", -0.001, L"+0.00"},
      {L"%6.2f|", -0.001, L"  0.00|"},
      {L"%-6.2f|", -0.001, L"0.00  |"},
      {L"%.2e", -0.0, L"0.00e+00"},
      // Not zero where shown: the minus stays, and so does every other text.
      {L"%.2f", -0.006, L"-0.01"},
      {L"%.3f", -0.0004999, L"0.000"},
      {L"%.2f", -1.25, L"-1.25"},
      {L"%.2e", -1.5e-5, L"-1.50e-05"},
      {L"%+.2f", 0.0, L"+0.00"},
      {L"%.2f", 0.0, L"0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatShown(c.format, c.value), CString(c.shown)) << CString(c.format).str().size();
  // Integers and texts pass as they are.
  EXPECT_EQ(FormatShown(L"%d° %s %.1f", -0, L"-0", -0.04), CString(L"0° -0 0.0"));
  // A sign put before a shown magnitude is left off when the magnitude shows as zero.
  for (const auto& [text, zero] : {std::pair{L" 0.000 µ ", true}, {L"0.00 D", true}, {L" 0.001 µ ", false},
                                   {L"10.00 D", false}, {L" µ ", false}})
    EXPECT_EQ(ShowsZero(text), zero) << CString(text).str().size();
}
