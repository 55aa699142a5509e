// The full-screen planner view reached as the operator reaches it in the running program at
// 1,920 × 1,080: the toric planner of a viewed pair, "Brenn Alignment", the view over the hidden
// planner with the patient's name, ID and eye; "Exit" back to the planner; a second opening and
// going back from the display leave no zoom buffer behind.
#include "database/Database.h"
#include "exam/BasicImage.h"
#include "planner/PlanBigWnd.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/common/Pace.h"
#include "tests/imagereview/ReviewFixture.h"
#include "tests/planner/PlannerRoad.h"

#include <cstring>
#include <functional>

namespace apptest {
namespace {

class PlanViewRoadTest : public AppTest {
protected:
  static bool SamePicture(const CBasicImage& shown, int id)
  {
    CBasicImage expected;
    if (!expected.LoadFromResource(id) || !shown.HasPixels()) return false;
    return shown.m_width == expected.m_width && shown.m_height == expected.m_height && shown.m_pixels.rows == expected.m_pixels.rows &&
           shown.m_pixels.cols == expected.m_pixels.cols &&
           std::memcmp(shown.m_pixels.data, expected.m_pixels.data, (size_t)expected.m_pixels.rows * expected.m_pixels.cols) == 0;
  }
};

TEST_F(PlanViewRoadTest, BrennAlignmentOpensTheViewAndExitReturnsWithoutLeftBuffers)
{
  const int buffersBefore = CPlanBigWnd::LiveZoomBuffers();
  // The main window over the whole screen, as the view's scale of 0.09 pixel per µm has it.
  Screen(1920, 1080, RECT{0, 0, 1920, 1080});
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  CPatient p;
  p.lastName = L"Berg, Jr";
  p.firstName = L"Fay";
  p.customId = L"A/B";
  p.birthYear = 1968;
  p.birthMonth = 3;
  p.birthDay = 14;
  p.sex = 2;
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  const StoredPair pair = StorePair(p, [](CCTExam& ct) {
    // The colour picture of the same shot, as large as the infrared one.
    ct.m_colorImage = review_test::SimulatedEye(ct.m_eyeImage.m_width, ct.m_eyeImage.m_height);
  });
  ASSERT_FALSE(HasFailure());
  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  CPlannerWnd* planner = OpenToricPlanner(*main);
  ASSERT_NE(planner, nullptr);
  CPlanWnd* plan = planner->PlanDisplay();
  ASSERT_NE(plan, nullptr);

  for (int opening = 0; opening < 2; ++opening) {
    PressAndWait(plan->alignmentButton, [&] { return main->m_DisplayId == 43; });
    ASSERT_EQ(main->m_DisplayId, 43);
    auto* view = dynamic_cast<CPlanBigWnd*>(main->m_PlanBigWnd);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_FALSE(planner->IsWindowVisible());
    EXPECT_EQ(CPlanBigWnd::LiveZoomBuffers(), buffersBefore + CPlanBigWnd::kLevels) << "the earlier view's buffers went with it";
    EXPECT_EQ(view->exam, main->m_CTExams[0]);
    // The colour picture, in a copy of the view's own.
    ASSERT_NE(view->image, nullptr);
    EXPECT_NE(view->image, &main->m_CTExams[0]->m_colorImage);
    EXPECT_EQ(view->image->m_width, main->m_CTExams[0]->m_colorImage.m_width);
    EXPECT_TRUE(main->m_CTExams[0]->m_colorImage.HasPixels());
    EXPECT_EQ(view->m_w, 1920);
    EXPECT_DOUBLE_EQ(view->kx, 0.09);
    EXPECT_EQ(view->exitButton.m_FontHeight, 22);
    EXPECT_TRUE(SamePicture(view->saveButton.m_Image, 240));
    EXPECT_TRUE(SamePicture(view->printButton.m_Image, 243));
    std::vector<DCTextEntry> log;
    view->m_MemDC.SetTextLog(&log);
    view->RepaintMemDC();
    view->m_MemDC.SetTextLog(nullptr);
    std::vector<std::string> texts;
    for (const DCTextEntry& e : log) texts.push_back(WideToUtf8(e.text.str()));
    for (const char* t : {"Fay Berg, Jr", "ID: A/B", "OD", "  Dynamic Image"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    if (opening == 0) {
      // The wheel reaches the view through the main window.
      CRect r;
      view->GetWindowRect(&r);
      main->OnMouseWheel(0, 120, r.CenterPoint());
      ui::RunUntilIdle();
      EXPECT_EQ(view->zoomLevel, 1);
      SavePicture(main, "road-plan-view.png");
    }
    PressAndWait(view->exitButton, [&] { return main->m_DisplayId == 42; });
    EXPECT_EQ(main->m_DisplayId, 42);
    EXPECT_TRUE(planner->IsWindowVisible());
    EXPECT_FALSE(view->IsWindowVisible());
  }
  LeaveToStartPage(*main);
  EXPECT_EQ(main->m_PlanBigWnd, nullptr);
  EXPECT_EQ(CPlanBigWnd::LiveZoomBuffers(), buffersBefore) << "going back leaves no buffer";
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
