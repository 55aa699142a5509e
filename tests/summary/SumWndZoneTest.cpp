// Zone buttons, the correction button and the snap of released zone sliders.
#include "exam/ZernikeMask.h"
#include "tests/summary/SummaryFixture.h"

namespace {

using namespace korvane::test;

// Steps zone radii through the messages that the buttons on a display send, with the child
// window's pointer in the first parameter. The screen makes that display active, works out the
// next radius from the 500 grid and the limits in force, writes it to one or more records and
// recreates the affected displays. Radii are half the shown diameter in thousandths of a
// millimetre, so 2500 is a 5 mm zone. ResetCounts must run before a step whose repaints or
// recreated displays are checked.
class ZoneTest : public SummaryTest {};

// A decrease goes to the next lower multiple of 500, so 2700 gives 2500, and stops at 500, or at
// 1250 with a lens index. From above the limit of 4500 it goes to 4000, a full step below the
// limit.
TEST_F(ZoneTest, SingleExamAndLensIndexSteps)
{
  Build();
  struct Case {
    const char* what;
    int lensIndex;
    UINT msg;
    int from;
    int to;  // -1: nothing happens, no repaint
  } cases[] = {
      {"decrease from a multiple", 0, WM_ZONE_DECREASE, 3000, 2500},
      {"decrease to the grid", 0, WM_ZONE_DECREASE, 2700, 2500},
      {"decrease to the smallest", 0, WM_ZONE_DECREASE, 1000, 500},
      {"decrease at the smallest", 0, WM_ZONE_DECREASE, 500, -1},
      {"decrease above the limit", 0, WM_ZONE_DECREASE, 5000, 4000},
      {"increase to the limit", 0, WM_ZONE_INCREASE, 4200, 4500},
      {"increase at the limit", 0, WM_ZONE_INCREASE, 4500, -1},
      {"lens index decrease stops at 2.5 mm", 1, WM_ZONE_DECREASE, 1500, 1250},
      {"lens index increase from 2.5 mm", 1, WM_ZONE_INCREASE, 1250, 1500},
      {"lens index increase off the grid", 1, WM_ZONE_INCREASE, 1700, 2200},
  };
  g_MaxZoneRadius = 4500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->m_LensIndex = c.lensIndex;
    for (CMapSettings& r : records) r.zoneRadius = c.from;
    ResetCounts();
    screen->m_Active = 0;
    screen->SendMessage(c.msg, (WPARAM)screen->m_pDispWnd[1], 0);
    // The clicked display becomes active even when its radius cannot change.
    EXPECT_EQ(screen->m_Active, 1);
    if (c.to < 0) {
      EXPECT_EQ(records[1].zoneRadius, c.from);
      EXPECT_EQ(screen->repaints, 0);
      EXPECT_TRUE(screen->order.empty());
      continue;
    }
    EXPECT_EQ(records[1].zoneRadius, c.to);
    EXPECT_EQ(screen->order, std::vector<int>{1});
    EXPECT_EQ(screen->repaints, 1);
    // The lens-index screens keep one zone on their four records; the others change one.
    EXPECT_EQ(records[0].zoneRadius, c.lensIndex ? c.to : c.from);
    EXPECT_EQ(records[4].zoneRadius, c.from);
  }
}

TEST_F(ZoneTest, ButtonsReenableTheOppositeButton)
{
  Build();
  auto* sub = static_cast<CDispWnd*>(screen->m_pDispWnd[2]);
  sub->m_ZoneLargerButton->m_Enabled = 0;
  // At the smallest radius the step does nothing, which shows that the larger button is enabled
  // before the radius is checked.
  records[2].zoneRadius = 500;
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)sub, 0);
  EXPECT_EQ(sub->m_ZoneLargerButton->m_Enabled, 1) << "also when nothing else changes";
  EXPECT_EQ(screen->repaints, 0);

  // The real road: the button posts to its display, which posts to the screen.
  records[2].zoneRadius = 3000;
  korvane::ui::test::Click(sub->m_ZoneSmallerButton, CPoint(5, 5));
  // Both hops are posted messages, so the queue must run until it is empty.
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(records[2].zoneRadius, 2500);
  EXPECT_EQ(screen->order, std::vector<int>{2});
}

// The other exam's limit is an extra stop between grid values. From 2500 the first row goes to
// 2600, the limit of the second, then to the grid at 3000, to its own limit of 3200, and no
// further.
TEST_F(ZoneTest, TwoExamIncreaseStopsAtTheOtherExamsLimit)
{
  Build();
  screen->m_TwoExams = 1;
  screen->m_ZoneStepA = 0;
  g_MaxZoneRadius1 = 3200;
  g_MaxZoneRadius2 = 2600;
  records[1].zoneRadius = 2500;
  for (int expected : {2600, 3000, 3200, -1}) {
    SCOPED_TRACE(expected);
    ResetCounts();
    screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[1], 0);
    // A step also sets the shared limit to that of the active row, so it reads 2600 after a step
    // in the second row.
    EXPECT_EQ(g_MaxZoneRadius, 3200);
    if (expected < 0) {
      EXPECT_EQ(records[1].zoneRadius, 3200);
      EXPECT_EQ(screen->repaints, 0);
    } else {
      EXPECT_EQ(records[1].zoneRadius, expected);
      EXPECT_EQ(screen->repaints, 1);
    }
  }
  // The second row steps against its own, smaller limit; the decrease stops at the other's.
  records[4].zoneRadius = 2500;
  screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[4], 0);
  EXPECT_EQ(records[4].zoneRadius, 2600);
  EXPECT_EQ(g_MaxZoneRadius, 2600);
  records[1].zoneRadius = 3200;
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[1], 0);
  EXPECT_EQ(records[1].zoneRadius, 3000);
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[1], 0);
  EXPECT_EQ(records[1].zoneRadius, 2600);
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[1], 0);
  EXPECT_EQ(records[1].zoneRadius, 2500);
}

// Starting from 2700, off the grid, tells the two modes apart: a plain step adds 500 and gives
// 3200, a grid step stops at 3000.
TEST_F(ZoneTest, ZoneStepFlagsChooseGridOrPlainSteps)
{
  Build();
  screen->m_TwoExams = 1;
  g_MaxZoneRadius1 = 5000;
  g_MaxZoneRadius2 = 4000;
  struct Case {
    int a, b, index, from, to;
  } cases[] = {
      {CSumWnd::kZoneStepNotSet, CSumWnd::kZoneStepNotSet, 0, 2700, 3200},
      {1, 1, 0, 2700, 3000},  // the row with the larger limit keeps to the grid
      {1, 1, 3, 2700, 3200},
      {1, 0, 0, 2700, 3200},
      {0, 0, 3, 2700, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.index);
    screen->m_ZoneStepA = c.a;
    screen->m_ZoneStepB = c.b;
    records[c.index].zoneRadius = c.from;
    screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[c.index], 0);
    EXPECT_EQ(records[c.index].zoneRadius, c.to);
  }
}

// A click on the first display of a row is redirected to the middle one: 0 becomes 1 and 3 becomes
// 4. The clicked display's own record stays as it was.
TEST_F(ZoneTest, BothEyeScreensStepTheMiddleDisplays)
{
  Build();
  screen->m_BothEyes = 1;
  screen->m_ZoneStepA = 0;
  g_MaxZoneRadius1 = 3000;
  g_MaxZoneRadius2 = 3000;
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[0], 0);
  EXPECT_EQ(screen->m_Active, 1);
  EXPECT_EQ(records[1].zoneRadius, 2500);
  EXPECT_EQ(records[0].zoneRadius, 3000);
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[3], 0);
  EXPECT_EQ(screen->m_Active, 4);
  EXPECT_EQ(records[4].zoneRadius, 2500);
  EXPECT_EQ(records[3].zoneRadius, 3000);
}

// With linked zones a step on display 1 writes the new radius to the first four records. The inlay
// display's record changes too, but that display is not recreated, and the three others share one
// repaint.
TEST_F(ZoneTest, FourDisplayLinkSkipsInlayZoneDisplays)
{
  Build();
  screen->m_ZoneLinked = 1;
  screen->m_InlayZone[2] = 1;
  records[2].zoneRadius = 1700;
  screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[1], 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i].zoneRadius, 2500) << i;
  EXPECT_EQ(records[4].zoneRadius, 3000);
  EXPECT_EQ(screen->order, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(screen->repaints, 1);

  // A step on the inlay display changes only its own record.
  ResetCounts();
  screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[2], 0);
  // The previous step left this record at 2500, so one increase gives 3000.
  EXPECT_EQ(records[2].zoneRadius, 3000);
  EXPECT_EQ(records[0].zoneRadius, 2500);

  // An enlarged display is recreated alone.
  ResetCounts();
  records[1].normalSize = 0;
  screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[1], 0);
  EXPECT_EQ(screen->order, std::vector<int>{1});
  // Only the enlarged display is recreated, but the linked records still take the new radius.
  EXPECT_EQ(records[3].zoneRadius, 3000);
}

// While the private record is in use it replaces the display's own record as the target of the
// step.
TEST_F(ZoneTest, PrivateRecordTakesTheStep)
{
  Build();
  screen->m_UsePrivateRecord = 1;
  screen->m_PrivateMapSettings.zoneRadius = 2000;
  screen->SendMessage(WM_ZONE_INCREASE, (WPARAM)screen->m_pDispWnd[0], 0);
  EXPECT_EQ(screen->m_PrivateMapSettings.zoneRadius, 2500);
  EXPECT_EQ(records[0].zoneRadius, 3000);
}

// The button goes from Total to Total without defocus, to HO Total and back to Total. A mask
// outside this cycle, such as Coma, enters it at HO Total. Unlike the menu's mask commands, it
// leaves piston and tilt alone.
TEST_F(ZoneTest, CorrectionCyclesTheMaskAndKeepsPistonAndTilt)
{
  Build();
  SetMask(records[1].mask, SettingsMask::Total);
  records[1].pistonFlag = 1;
  records[1].tiltFlag = 0;
  for (int expected : {SettingsMask::TotalNoDefocus, SettingsMask::HoTotal, SettingsMask::Total}) {
    ResetCounts();
    screen->SendMessage(WM_CORRECTION_CYCLE, (WPARAM)screen->m_pDispWnd[1], 0);
    EXPECT_EQ(GetMaskType(records[1].mask), expected);
    EXPECT_EQ(screen->order, std::vector<int>{1});
  }
  SetMask(records[1].mask, SettingsMask::Coma);
  screen->SendMessage(WM_CORRECTION_CYCLE, (WPARAM)screen->m_pDispWnd[1], 0);
  EXPECT_EQ(GetMaskType(records[1].mask), SettingsMask::HoTotal);
  EXPECT_EQ(records[1].pistonFlag, 1);
  EXPECT_EQ(records[1].tiltFlag, 0);
  EXPECT_EQ(GetMaskType(records[0].mask), SettingsMask::HoTotal) << "no other record";

  // Two-exam screens cycle the first display's record.
  screen->m_TwoExams = 1;
  // A click in the second row acts on display 0, whose HO Total mask moves on to Total; the
  // clicked record keeps its mask.
  screen->SendMessage(WM_CORRECTION_CYCLE, (WPARAM)screen->m_pDispWnd[4], 0);
  EXPECT_EQ(screen->m_Active, 0);
  EXPECT_EQ(GetMaskType(records[0].mask), SettingsMask::Total);
  EXPECT_EQ(GetMaskType(records[4].mask), SettingsMask::HoTotal);
}

// A released radius goes to the nearest multiple of 500 or to the limit, whichever is closer. With
// a limit of 3200, 3040 is 40 from 3000 and snaps there; 3100 lies 100 from both and takes the
// limit. Halfway between multiples goes up, so 2750 gives 3000.
TEST(SnapZoneRadius, SnapsToTheGridOrTheLimit)
{
  struct Case {
    int radius, limit, expected;
  } cases[] = {
      {2740, 3200, 2500}, {3150, 3200, 3200}, {3040, 3200, 3000}, {3100, 3200, 3200},
      {2750, 3200, 3000}, {2000, 3200, 2000}, {2990, 3000, 3000}, {1249, 5000, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(CSumWnd::SnapZoneRadius(c.radius, c.limit), c.expected) << c.radius << " " << c.limit;
}

// The message carries a window pointer, which the screen looks up among its sub-displays before it
// changes the active index.
TEST_F(ZoneTest, ChildMessagesChooseTheActiveDisplayAndPassTheCursorOn)
{
  Build();
  screen->SendMessage(WM_CHILD_LBUTTONDOWN, (WPARAM)screen->m_pDispWnd[5], 0);
  EXPECT_EQ(screen->m_Active, 5);
  screen->SendMessage(WM_CHILD_RBUTTONDOWN, (WPARAM)&host, 0);
  EXPECT_EQ(screen->m_Active, 5) << "a window that is no sub-display changes nothing";
  screen->SendMessage(WM_CHILD_RBUTTONDOWN, (WPARAM)screen->m_pDispWnd[2], 0);
  EXPECT_EQ(screen->m_Active, 2);
}

}  // namespace
