#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 王 and 张 are entries 2810 and 3514 of the table.
const wchar_t kTwoHanziAndDigit[] = L"\u738B\u5F202";

class NamesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::memset(&g_NewSettings, 0, sizeof(g_NewSettings));
  }
};

TEST_F(NamesTest, HanziAndDigitRoundTripThroughEveryCodeList)
{
  for (int task = 0; task < kTaskCount; ++task) {
    g_NewSettings.SetTaskName(task, kTwoHanziAndDigit);
    EXPECT_EQ(g_NewSettings.GetTaskName(task), kTwoHanziAndDigit) << task;
  }
  EXPECT_STREQ(g_NewSettings.tasks[0].name, "Chinese");
  EXPECT_STREQ(g_NewSettings.tasks[0].nameCodes, "C2810*C3514*2*");

  for (int group = 0; group < kDisplayGroups; ++group)
    for (int slot : {0, 4, 6, 7}) {
      g_Settings.SetDisplayName(group, slot, kTwoHanziAndDigit);
      EXPECT_EQ(g_Settings.GetDisplayName(group, slot), kTwoHanziAndDigit) << group << "/" << slot;
    }

  g_NewSettings.SetDofComparisonName(kTwoHanziAndDigit);
  EXPECT_EQ(g_NewSettings.GetDofComparisonName(), kTwoHanziAndDigit);
}

TEST_F(NamesTest, LatinNamesAreCutAtTheirFieldWidths)
{
  const CString longName = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  g_NewSettings.SetTaskName(2, longName);
  EXPECT_EQ(g_NewSettings.GetTaskName(2), longName.Left(25));
  g_Settings.SetDisplayName(1, 3, longName);
  EXPECT_EQ(g_Settings.GetDisplayName(1, 3), longName.Left(18));
  g_Settings.SetDisplayName(2, 6, longName);
  EXPECT_EQ(g_Settings.GetDisplayName(2, 6), longName.Left(18));
  g_NewSettings.SetDofComparisonName(longName);
  EXPECT_EQ(g_NewSettings.GetDofComparisonName(), longName.Left(30));

  // Exactly the width: no terminator inside the field, and the name still reads back whole.
  g_Settings.SetDisplayName(1, 4, L"Brenn Iris Imaging");
  EXPECT_EQ(std::memcmp(g_Settings.displayNamesA[9].name, "Brenn Iris Imaging", 18), 0);
  EXPECT_EQ(g_Settings.GetDisplayName(1, 4), L"Brenn Iris Imaging");
}

TEST_F(NamesTest, BuiltInNamesShowWhenNoneIsStored)
{
  const wchar_t* const expected[8][3] = {
      {L"Visual Acuity", L"CT Sum", L"Dorvy Analysis"},
      {L"WF/RMS", L"Keratometry", L"Summary"},
      {L"Ref/WF", L"3D Z-Elev", L"M T F"},
      {L"Custom", L"Custom", L"Custom"},
      {L"Depth of Focus", L"Brenn Iris Imaging", L"OU Overview"},
      {L"", L"", L"IOL Selection Analysis"},
      {L"", L"", L"Astigmatism Source"},
      {L"", L"", L"Angle K/A"},
  };
  for (int slot = 0; slot < 8; ++slot)
    for (int group = 0; group < 3; ++group)
      EXPECT_EQ(g_Settings.GetDisplayName(group, slot), expected[slot][group]) << group << "/" << slot;
  EXPECT_EQ(g_NewSettings.GetDofComparisonName(), L"Depth of Focus Comparison");

  // Slot 5 keeps its built-in name whatever its entry holds.
  g_Settings.SetDisplayName(2, 5, L"Mine");
  EXPECT_EQ(g_Settings.GetDisplayName(2, 5), L"IOL Selection Analysis");
}

TEST_F(NamesTest, LastCodeListStopsAtTheEndOfTheRecord)
{
  struct Guarded {
    CSettings settings;
    unsigned char guard[64];
  };
  static Guarded g;
  std::memset(&g, 0xEE, sizeof(g));
  CString many;
  for (int i = 0; i < 80; ++i) many += L'\u738B';
  g.settings.SetDisplayName(2, 7, many);
  for (unsigned char b : g.guard) ASSERT_EQ(b, 0xEE);
  int width = 0;
  const char* codes = g.settings.GetDisplayNameCodesB(13, width);
  EXPECT_EQ(width, 198);
  EXPECT_EQ(codes[197], '*');  // "C2810*" fills 198 bytes with 33 tokens
  EXPECT_EQ(g.settings.GetDisplayName(2, 7), many.Left(33));
}

TEST_F(NamesTest, CodeListOddities)
{
  // A Latin name holding the marker word is decoded from whatever its code list holds.
  std::memcpy(g_NewSettings.tasks[1].nameCodes, "C2810*", 7);
  g_NewSettings.SetTaskName(1, L"New Chinese");
  EXPECT_EQ(g_NewSettings.GetTaskName(1), L"\u738B");

  // An asterisk beside a hanzi is lost; a character outside the table comes back as its stand-in.
  g_NewSettings.SetTaskName(2, L"\u738B*");
  EXPECT_EQ(g_NewSettings.GetTaskName(2), L"\u738B");
  g_NewSettings.SetTaskName(3, L"\u4E02");
  EXPECT_EQ(g_NewSettings.GetTaskName(3), L"\u65E0");
  // A damaged code list gives the stand-in rather than reading outside the table.
  std::memcpy(g_NewSettings.tasks[4].name, "Chinese", 8);
  std::memcpy(g_NewSettings.tasks[4].nameCodes, "C99999*C-7*", 12);
  EXPECT_EQ(g_NewSettings.GetTaskName(4), L"\u65E0\u65E0");
}

TEST_F(NamesTest, DisplayCodeNames)
{
  const struct {
    int code;
    const wchar_t* name;
  } rows[] = {
      {0, L""}, {1, L"User defined"}, {2, L"OU Overview"}, {5, L"M T F"}, {9, L"Dorvy Analysis"},
      {12, L"Toric Planner"}, {14, L"M T F"}, {19, L"CT Compare"}, {20, L"No Done Yet"},
      {27, L"No Done Yet"}, {28, L"Orlith - MD"}, {31, L"Depth of Focus"}, {33, L"Near Vision"},
      {34, L"No Done Yet"}, {-1, L"No Done Yet"},
  };
  for (const auto& r : rows) {
    g_NewSettings.tasks[4].displayCode[7] = r.code;
    EXPECT_EQ(GetDisplayTypeName(g_NewSettings, 4, 7), r.name) << r.code;
  }
}

}  // namespace
