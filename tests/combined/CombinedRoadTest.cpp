// The combined summary screen reached in the running program as an operator reaches it: a
// stored wavefront and topography pair viewed from the exam page, then the WF+CT display button.
#include "app/DisplayFactory.h"
#include "app/MainWndHooks.h"
#include "screens/combined/WFCTSumWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"

namespace apptest {
namespace {

class CombinedRoadTest : public AppTest {};

TEST_F(CombinedRoadTest, ViewedPairOpensTheCombinedSummaryAndEscapeReturnsToTheList)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetDisplayFactory("CWFCTSumWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p);
  ASSERT_FALSE(HasFailure());

  OpenExamPageOf(p);
  CXPListCtrl& list = main->m_ExamLists[0];
  ASSERT_TRUE(ViewPair(*main, pair));
  ASSERT_EQ(main->m_Page, 3);

  main->SendMessage(WM_COMMAND, MAKEWPARAM(1057, 0), 0);
  ui::RunUntilIdle();
  auto* summary = dynamic_cast<CWFCTSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetTitle(), L"WF and CT Summary Display");
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_EQ(summary->m_pMapSettings, &g_Settings.maps[46]);
  for (int i = 0; i < 4; ++i) EXPECT_NE(summary->m_pDispWnd[i], nullptr) << i;
  EXPECT_GT(summary->m_Pair.radius, 2000.0);
  SavePicture(main, "road-wfct-summary.png");

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_TRUE(list.IsWindowVisible());
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
