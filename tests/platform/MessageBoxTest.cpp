/*
 * Checks that message boxes are recorded and answered from a script or by their default button,
 * that new GUIDs are random version 4, and that the local time has its fields in range.
 */
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MessageBoxSeam, RecordsAndAnswers)
{
  korvane::test::MessageBoxRecorder boxes;
  boxes.Answer(IDNO);
  EXPECT_FALSE(AskYesNo(L"Delete?", FALSE, FALSE));
  EXPECT_TRUE(AskYesNo(L"Again?", FALSE, FALSE));  // no scripted answer: the default button, Yes
  ErrorBox(L"Checksum verification failed.");
  InfoBox(L"Done.");
  ASSERT_EQ(boxes.Boxes().size(), 4u);
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
  EXPECT_EQ(boxes.Boxes()[2].text, L"Checksum verification failed.");
  EXPECT_EQ(boxes.Boxes()[2].caption, L"Error");
  // The icon is held in bits 4 to 7, so the mask drops the button and option bits before the
  // comparison.
  EXPECT_EQ(boxes.Boxes()[2].flags & 0xF0, (UINT)MB_ICONERROR);
  EXPECT_TRUE(boxes.Boxes()[2].flags & MB_TOPMOST);
  EXPECT_EQ(boxes.Boxes()[3].caption, L"Information");
}

TEST(MessageBoxSeam, DefaultAnswers)
{
  // The default button counts by position: the second of Yes and No is No, the third of Yes, No
  // and Cancel is Cancel.
  struct Case { UINT flags; int answer; } cases[] = {
    {MB_OK, IDOK},
    {MB_YESNO, IDYES},
    {MB_YESNO | MB_DEFBUTTON2, IDNO},
    {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultMessageBoxAnswer(c.flags), c.answer) << c.flags;
}

TEST(Identifiers, RandomVersion4Guids)
{
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID g{};
    ASSERT_EQ(CoCreateGuid(&g), 0);
    // The version is in the top four bits of Data3. The variant is in the top two bits of
    // Data4[0], where 0x80 to 0xBF all mask to 0x80.
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(std::string((const char*)&g, sizeof g));
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Identifiers, LocalTimeIsPlausible)
{
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_GE(t.wYear, 2024);
  EXPECT_GE(t.wMonth, 1);
  EXPECT_LE(t.wMonth, 12);
  EXPECT_LE(t.wDayOfWeek, 6);
  EXPECT_LT(t.wMilliseconds, 1000);
}

}  // namespace
