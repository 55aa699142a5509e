// The toric alignment check on the processed pair: the check view's three maps and panels, the
// planner view behind its button, the image choice and the plan switches of its menu.
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "planner/PlanWnd.h"
#include "planner/PreopToricData.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvane::test {
namespace {

// Fixture for the toric check. It gives the topography exam a known toric record, opens the screen
// on the host window and sends it commands, after which a test looks at the child windows, the
// exam's record and the global plan switches. The screen changes those switches on opening, so
// they are saved here and put back at the end.
class WFCTTorAliWndTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    CPreopToricData fresh;
    ct->m_preopToric = fresh;
    ct->m_preopToric.cornealCyl = 1.0, ct->m_preopToric.cornealAxis = 90;
    ct->m_preopToric.entireCyl = 0.5, ct->m_preopToric.entireAxis = 80;
    // Switched on so that the planner test can see the screen turn it off.
    ct->m_preopToric.useAdjustment = 1;
    savedSwitches = g_PlanShowSwitches;
  }
  void TearDown() override
  {
    // Deleted before the base class runs, because the screen was given raw pointers to the exams.
    delete check;
    check = nullptr;
    g_PlanShowSwitches = savedSwitches;
    // A failed ASSERT leaves a test at once, so globals are put back here and not just in the test
    // body.
    g_Printing = 0;
    CombinedTest::TearDown();
  }
  CWFCTTorAliWnd* OpenCheck()
  {
    delete check;
    if (!host.GetSafeHwnd()) {
      EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1500, 900), nullptr, 0));
    }
    check = new CWFCTTorAliWnd(&host, CRect(0, 0, 1500, 900), &patient, wf.get(), ct.get());
    return check;
  }
  // Builds the menu anew for the present view and returns it as text; an empty text means that the
  // view offers no entries.
  std::string Menu()
  {
    delete check->m_pMenu;
    check->m_pMenu = new CXPMenu;
    check->BuildContextMenu();
    return Utf8(check->m_pMenu->Dump());
  }
  // The command itself is handled before SendMessage returns. Running until idle then deals with
  // posted messages, so that the checks see the finished state.
  void Send(UINT id)
  {
    check->SendMessage(WM_COMMAND, id, 0);
    korvane::ui::test::RunUntilIdle();
  }
  std::vector<DCTextEntry> Picture()
  {
    return LogTexts(check->m_MemDC, [&] { check->RepaintMemDC(); });
  }

  CWFCTTorAliWnd* check = nullptr;
  PlanShowSwitches savedSwitches{};
};

TEST_F(WFCTTorAliWndTest, CheckViewShowsThreeMapsBothPanelsAndNoMenu)
{
  // Set against what opening the screen should leave, so that a switch it failed to touch would
  // show. The same goes for the pending flag and the caliper below.
  g_PlanShowSwitches = {1, 1, 1, 1, 1, 0, 0, 1, 1};
  g_PlanResetPending = 0;
  g_Settings.maps[65].showCaliper = 1;
  OpenCheck();
  EXPECT_EQ(check->GetTitle(), L"Toric Alignment Check");
  EXPECT_EQ(check->m_CheckView, 1);
  const PlanShowSwitches& s = g_PlanShowSwitches;
  // Compared as one list so that a failure prints the nine switches together.
  EXPECT_EQ((std::vector<int>{s.showIncision, s.showPreCorneal, s.showPreInternal, s.showPreEntire, s.showPostCorneal,
                              s.showPostInternal, s.showPostEntire, s.showIclSteep, s.showIclFlat}),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0}))
      << "post-op internal is left as it was";
  EXPECT_EQ(g_PlanResetPending, 1);
  EXPECT_EQ(g_Settings.maps[65].showCaliper, 0);

  const CMapSettings& own = check->m_PrivateMapSettings;
  // The screen works on a record of its own and not on one from the global settings.
  EXPECT_EQ(check->GetActiveMapSettings(), &own);
  EXPECT_EQ(GetMaskType(own.mask), 9);
  // The record holds the full wavefront radius, while the zone limit is the smaller of the two
  // exam radii.
  EXPECT_EQ(own.zoneRadius, RoundToInt(wf->m_wavefront.m_r));
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, std::min(wf->m_wavefront.m_r, ct->m_cornealWavefront.m_r));

  // The flat axis belongs to the internal map and the steep axis to the corneal wavefront map; the
  // axial map has neither.
  const struct {
    const char* title;
    int type;
    int flat, steep;
  } maps[] = {
      {"INTERNAL - Wavefront Map", 40, 1, 0},
      {"CORNEA - Wavefront Map", 35, 0, 1},
      {"CORNEA - Axial Map", 31, 0, 0},
  };
  double step = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(maps[i].title);
    auto* map = dynamic_cast<CEyeWnd*>(check->m_pDispWnd[i]);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Utf8(map->m_TypeLines[0]), maps[i].title);
    EXPECT_EQ(map->m_Type, maps[i].type);
    EXPECT_EQ(map->m_ShowFlatAxis, maps[i].flat);
    EXPECT_EQ(map->m_ShowSteepAxis, maps[i].steep);
    EXPECT_EQ(map->m_ShowAxes, 0);
    if (i < 2) {
      EXPECT_EQ(map->m_Middle, 0.0);
      EXPECT_GE(map->m_Step, 0.1);
      // Ten times the step must be a whole number. The tolerance is there because tenths are not
      // exact in binary.
      EXPECT_NEAR(map->m_Step * 10, std::round(map->m_Step * 10), 1e-9) << "a step of tenths";
      if (i == 1) {
        EXPECT_EQ(map->m_Step, step) << "one step for both wavefront maps";
      }
      // Kept from the internal map for the next round, where the corneal map has to show the same
      // step.
      step = map->m_Step;
      // The factor turns a radius in µm into a diameter in millimetres: 2800 would read 5.60 mm.
      EXPECT_EQ(Utf8(map->m_TypeLines[2]), Utf8(FormatString(L"%.2f mm", check->m_Pair.radius * 0.002)));
    } else {
      EXPECT_EQ(map->m_Middle, RoundToStep(ct->m_apexPower, 0.25));
      EXPECT_GE(map->m_Step, 0.25);
      ASSERT_EQ(map->m_Circles.rows, 1);
      // The one circle on the axial map marks the radius at which the two wavefront maps are
      // compared.
      EXPECT_EQ(map->m_Circles[0].r, check->m_Pair.radius);
    }
  }
  const auto log = Picture();
  EXPECT_NE(FirstText(log, "Toric Data"), nullptr);
  EXPECT_NE(FirstText(log, "Halden Refraction"), nullptr);
  EXPECT_EQ(Menu(), "") << "the check view has no context menu";
  EXPECT_EQ(Utf8(check->m_PlannerButton.m_Text), "Planner");
  EXPECT_TRUE(check->m_PlannerButton.IsWindowVisible());
  SaveRender(check, "toric-check");

  // The printed picture: light frames, black text, the badges of the wavefront maps.
  g_Printing = 1;
  // The flag takes effect when the picture is drawn, so it needs a repaint before the pixel is
  // read. The pixel lies on the left edge of rectangle 3, a twelfth of the way down.
  check->RepaintMemDC();
  SaveRender(check, "toric-check-print");
  const RECT& r3 = check->m_Rect[3];
  EXPECT_EQ(check->m_MemDC.GetPixel(r3.left, r3.top + (r3.bottom - r3.top) / 12), RGB(192, 192, 192));
  g_Printing = 0;
}

TEST_F(WFCTTorAliWndTest, PlannerButtonAlternatesTheViewsAndRewritesTheRecordForTheCheck)
{
  OpenCheck();
  Send(CWFCTTorAliWnd::kTogglePlanner);
  EXPECT_EQ(check->m_CheckView, 0);
  // The plan takes cell 0 alone; the other two map cells are empty in this view.
  auto* plan = dynamic_cast<CPlanWnd*>(check->m_pDispWnd[0]);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(check->m_pDispWnd[1], nullptr);
  EXPECT_EQ(check->m_pDispWnd[2], nullptr);
  EXPECT_EQ(plan->showAngleScale, 1);
  EXPECT_EQ(plan->showPostEntire, 1);
  EXPECT_EQ(plan->exam, ct.get());
  // A reference into the exam, so it shows that the screen rewrites the stored record:
  // useAdjustment was 1 in SetUp and is 0 now.
  const CPreopToricData& r = ct->m_preopToric;
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.useAdjustment, 0);
  EXPECT_EQ(r.valid, 1);
  EXPECT_EQ(Utf8(check->m_PlannerButton.m_Text), "Return");
  EXPECT_EQ(Utf8(check->m_PlannerButton.m_Tip), "Show the toric check");

  // Rows 0-2 and 4-6 of the table, row 3 empty, with the record's values.
  const auto log = Picture();
  const RECT table = check->m_Rect[6];
  // The table has 22 rows, and their height is kept as a fraction. Each top is rounded from k * d,
  // so rounding errors do not add up down the table.
  const double d = (table.bottom - table.top) / 22.0;
  const char* labels[7] = {" Pre-Op Corneal Astigmatism", " Pre-Op Internal Optics Astigmatism",
                           " Pre-Op Entire Eye Astigmatism", nullptr, " Post-Op Corneal Astigmatism",
                           " Post-Op Internal Optics Astigmatism", " Post-Op Entire Eye Astigmatism"};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    const int top = RoundToInt(table.top + k * d);
    // A text belongs to the row if its top matches exactly and it lies between the table's left
    // and right edges; texts elsewhere at the same height are left out.
    std::vector<std::string> row;
    for (const DCTextEntry& e : log)
      if (e.rect.top == top && e.rect.left >= table.left && e.rect.right <= table.right) row.push_back(Utf8(e.text));
    if (!labels[k]) {
      EXPECT_TRUE(row.empty());
      continue;
    }
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row[0], labels[k]);
    EXPECT_EQ(row.size(), 3u) << "label, power and axis";
  }
  EXPECT_EQ(FirstText(log, "Toric Data"), nullptr) << "no toric panels in the planner view";
  SaveRender(check, "toric-check-planner");

  Send(CWFCTTorAliWnd::kTogglePlanner);
  EXPECT_EQ(check->m_CheckView, 1);
  EXPECT_EQ(Utf8(check->m_PlannerButton.m_Text), "Planner");
  EXPECT_EQ(Utf8(check->m_PlannerButton.m_Tip), "Show the toric planner");
  for (int i = 0; i < 3; ++i) EXPECT_NE(dynamic_cast<CEyeWnd*>(check->m_pDispWnd[i]), nullptr) << i;
}

TEST_F(WFCTTorAliWndTest, MenuOffersTheColourImageOnlyWhenThereIsOneAndItsChoicesExcludeEachOther)
{
  OpenCheck();
  Send(CWFCTTorAliWnd::kTogglePlanner);
  std::string menu = Menu();
  // Entry 5124 stands alone while there is no colour image. With one, it gives way to the pair 349
  // and 350.
  EXPECT_NE(SummaryTest::Line(menu, 5124), "");
  EXPECT_EQ(SummaryTest::Line(menu, 349), "");
  EXPECT_EQ(SummaryTest::Line(menu, 5162), "") << "no incision on a lens that is in";
  EXPECT_NE(SummaryTest::Line(menu, 289), "");
  // A plan switch goes through the base and rebuilds the plan.
  Send(289);
  // The switch is checked in both places: in the global settings and in the plan window, which is
  // fetched again because the command rebuilds it.
  EXPECT_EQ(g_PlanShowSwitches.showPostEntire, 0);
  EXPECT_EQ(dynamic_cast<CPlanWnd*>(check->m_pDispWnd[0])->showPostEntire, 0);

  ct->m_colorImage = ct->m_eyeImage;
  ASSERT_TRUE(ct->m_colorImage.HasPixels());
  // Opened again because the choice of image is made when the screen is created; with a colour
  // image present it starts on that one.
  OpenCheck();
  EXPECT_EQ(check->m_ShowColourImage, 1);
  EXPECT_EQ(check->m_ShowEyeImage, 0);
  Send(CWFCTTorAliWnd::kTogglePlanner);
  menu = Menu();
  EXPECT_EQ(SummaryTest::Line(menu, 5124), "");
  EXPECT_NE(SummaryTest::Line(menu, 350), "");
  EXPECT_NE(SummaryTest::Line(menu, 349), "");
  // Choosing one image turns the other off, and choosing the same one twice turns it off too,
  // which leaves no eye image in the last row.
  const struct {
    UINT id;
    int plain, colour, shown;
  } steps[] = {
      {CWFCTTorAliWnd::kShowEyeImage, 1, 0, 1},
      {CWFCTTorAliWnd::kShowColourImage, 0, 1, 1},
      {CWFCTTorAliWnd::kShowColourImage, 0, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id);
    Send(s.id);
    EXPECT_EQ(check->m_ShowEyeImage, s.plain);
    EXPECT_EQ(check->m_ShowColourImage, s.colour);
    EXPECT_EQ(check->m_PrivateMapSettings.showEyeImage, s.shown);
    auto* plan = dynamic_cast<CPlanWnd*>(check->m_pDispWnd[0]);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->useColourImage, s.colour);
  }
  const std::vector<UINT> marked = SummaryTest::Marked(Menu());
  EXPECT_EQ(std::count(marked.begin(), marked.end(), 349u) + std::count(marked.begin(), marked.end(), 350u), 0);
}

TEST_F(WFCTTorAliWndTest, FullScreenPlanRequestGoesUpToTheMainWindow)
{
  OpenCheck();
  // Messages posted while the screen opened are dropped, so the count below is about the request
  // alone.
  host.posted.clear();
  check->SendMessage(WM_TOGGLE_PLAN_VIEW, 0, 0);
  // The request is passed up as a posted message, so it arrives at the host only once the queue
  // has run.
  korvane::ui::test::RunUntilIdle();
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].msg, (UINT)WM_TOGGLE_PLAN_VIEW);
}

}  // namespace
}  // namespace korvane::test
