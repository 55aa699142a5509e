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

// Every letter of a name comes back from every storage form: the code page's letters as
// themselves, the table's as codes, any other as its code point; the word of the marker too.
TEST_F(NamesTest, EveryLetterComesBackFromEveryForm)
{
  const CString names[] = {
      L"\u0160ed\u00fd z\u00e1kal",                        // Šedý zákal
      L"\u0141\u00f3d\u017a \u767d\u5185\u969c",           // Łódź 白内障
      L"\u010capek \u0165 U357 C12",                        // Čapek ť, and look-alikes of tokens
      L"Chinese Clinic",
      L"\u201c\u0152\u20ac\u201d\u4e02",
  };
  for (const CString& name : names) {
    SCOPED_TRACE(name.ToUtf8());
    g_NewSettings.SetTaskName(1, name);
    EXPECT_EQ(g_NewSettings.GetTaskName(1), name);
    for (int group = 0; group < kDisplayGroups; ++group)
      for (int slot : {0, 3, 6, 7}) {
        g_Settings.SetDisplayName(group, slot, name);
        EXPECT_EQ(g_Settings.GetDisplayName(group, slot), name) << group << "/" << slot;
        EXPECT_EQ(g_Settings.CheckDisplayName(group, slot, name), SettingsNameFit::Whole);
      }
    g_NewSettings.SetDofComparisonName(name);
    EXPECT_EQ(g_NewSettings.GetDofComparisonName(), name);
  }
  // A name the code page holds stays readable in the bare field; the others use the code list.
  g_NewSettings.SetTaskName(2, names[0]);
  EXPECT_STREQ(g_NewSettings.tasks[2].name, "\x8a" "ed\xfd z\xe1kal");
  g_NewSettings.SetTaskName(3, names[1]);
  EXPECT_STREQ(g_NewSettings.tasks[3].name, "Chinese");
  EXPECT_STREQ(g_NewSettings.tasks[3].nameCodes, "U321*\xf3*d*U378* *C54*C1937*C3524*");
}

// Lists written before read as they did: "C-1" is the table's stand-in, a number the table's index.
TEST_F(NamesTest, CodeListsStoredBeforeReadAsTheyDid)
{
  std::memcpy(g_NewSettings.tasks[0].name, "Chinese", 8);
  std::memcpy(g_NewSettings.tasks[0].nameCodes, "C-1*e*d*C2810*U*U0*U65*", 24);
  EXPECT_EQ(g_NewSettings.GetTaskName(0), L"\u65e0ed\u738bU\u554a\u554a");
}

// What OK asks before it stores: a name that would not come back whole, and why.
TEST_F(NamesTest, CheckTellsWhetherANameComesBackWhole)
{
  CString thirtyHanziOutside, twentyEightOutside, eighteen = L"Visual Acuity Exte";
  for (int k = 0; k < 30; ++k) thirtyHanziOutside += L'\u4e02';  // "U19970*", 7 bytes each
  for (int k = 0; k < 28; ++k) twentyEightOutside += L'\u4e02';
  const struct {
    const char* what;
    SettingsNameFit fit;
    wchar_t lost;
  } rows[] = {
      {"18 letters in a display field", g_Settings.CheckDisplayName(0, 0, eighteen), 0},
      {"19 letters", g_Settings.CheckDisplayName(0, 0, eighteen + L"n"), 0},
      {"30 letters of the depth-of-focus field", g_NewSettings.CheckDofComparisonName(CString(L'a', 30)), 0},
      {"28 codes in the 198 bytes of the last list", g_Settings.CheckDisplayName(2, 7, twentyEightOutside), 0},
      {"28 codes in a full list", g_Settings.CheckDisplayName(2, 6, twentyEightOutside), 0},
      {"30 codes outgrow 200 bytes", g_NewSettings.CheckDofComparisonName(thirtyHanziOutside), 0},
  };
  const SettingsNameFit expected[] = {SettingsNameFit::Whole, SettingsNameFit::TooLong, SettingsNameFit::Whole,
                                      SettingsNameFit::Whole, SettingsNameFit::Whole, SettingsNameFit::TooLong};
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].fit, expected[i]) << rows[i].what;
  // The last list's 198 bytes: 196 and "x*" fill it, one more letter outgrows it.
  EXPECT_EQ(g_Settings.CheckDisplayName(2, 7, twentyEightOutside + L"x"), SettingsNameFit::Whole);
  EXPECT_EQ(g_Settings.CheckDisplayName(2, 7, twentyEightOutside + L"xy"), SettingsNameFit::TooLong);
  EXPECT_EQ(g_Settings.CheckDisplayName(2, 6, twentyEightOutside + L"xy"), SettingsNameFit::Whole);

  const struct {
    CString name;
    bool bare;
    wchar_t lost;
  } lost[] = {
      {L"\u738b*", false, L'*'},                // the separator beside a code
      {L"ab\u202e\u738b", false, L'\u202e'},  // a direction override has no token
      {L"\u0165ava", true, L'\u0165'},         // a bare field keeps only the code page
  };
  for (const auto& l : lost) {
    wchar_t c = 0;
    EXPECT_EQ(CTask::CheckName(l.name, &c, l.bare), SettingsNameFit::LostCharacter) << l.name.ToUtf8();
    EXPECT_EQ(c, l.lost);
  }
  EXPECT_EQ(CTask::CheckName(L"a*b", nullptr, false), SettingsNameFit::Whole) << "a bare name keeps its asterisk";
  EXPECT_EQ(CTask::CheckName(L"\u0160ed\u00fd", nullptr, true), SettingsNameFit::Whole);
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
  // A Latin name holding the marker word goes into the code list, whatever the list held.
  std::memcpy(g_NewSettings.tasks[1].nameCodes, "C2810*", 7);
  g_NewSettings.SetTaskName(1, L"New Chinese");
  EXPECT_EQ(g_NewSettings.GetTaskName(1), L"New Chinese");

  // An asterisk beside a hanzi is lost (OK refuses such a name before it gets here).
  g_NewSettings.SetTaskName(2, L"\u738B*");
  EXPECT_EQ(g_NewSettings.GetTaskName(2), L"\u738B");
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
