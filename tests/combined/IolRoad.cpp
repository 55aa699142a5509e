// The lens-selection screen reached in the running program as an operator reaches it on the
// topography edition: the pair viewed, the combined summary, then the overview command, which on
// this edition brings the lens screen.
#include "app/DisplayFactory.h"
#include "app/MainWndHooks.h"
#include "screens/combined/WFCTIolWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"

namespace apptest {
namespace {

class IolRoadTest : public AppTest {};

TEST_F(IolRoadTest, OverviewCommandOfTheTopographyEditionOpensTheLensScreen)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(g_HasTopography, 1);
  ASSERT_NE(GetDisplayFactory("CWFCTIolWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p);
  ASSERT_FALSE(HasFailure());

  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  main->SendMessage(WM_COMMAND, MAKEWPARAM(1057, 0), 0);
  ui::RunUntilIdle();
  ASSERT_NE(dynamic_cast<CWFCTSumWnd*>(main->m_Display), nullptr);

  main->SendMessage(WM_COMMAND, MAKEWPARAM(311, 0), 0);
  ui::RunUntilIdle();
  auto* iol = dynamic_cast<CWFCTIolWnd*>(main->m_Display);
  ASSERT_NE(iol, nullptr);
  EXPECT_EQ(iol->GetTitle(), L"IOL Selection Analysis");
  EXPECT_TRUE(iol->IsWindowVisible());
  EXPECT_EQ(iol->m_pMapSettings, g_NewSettings.iolSelectionMaps);
  ASSERT_NE(iol->m_pWFExam, nullptr);
  EXPECT_EQ(iol->m_pWFExam->m_header.examId, pair.wfId);
  EXPECT_EQ(iol->m_pCTExam->m_header.examId, pair.ctId);
  for (int i = 0; i < 6; ++i) EXPECT_NE(iol->m_pDispWnd[i], nullptr) << i;
  EXPECT_FALSE(iol->lensLines[0].IsEmpty());

  // An answer box clicked as the operator clicks it rewrites the advice.
  const UINT other = iol->Checked(CWFCTIolWnd::kRefractionYes) ? CWFCTIolWnd::kRefractionNo : CWFCTIolWnd::kRefractionYes;
  iol->Box(other)->Click();
  ui::RunUntilIdle();
  EXPECT_EQ(iol->Checked(other), 1);
  if (other == CWFCTIolWnd::kRefractionYes) {
    EXPECT_EQ(iol->lensLines[0], L"   None");
  }
  SavePicture(main, "road-iol-selection.png");

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
