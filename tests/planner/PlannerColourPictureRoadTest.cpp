// A topography exam whose colour picture is 640 × 480 beside a 624 × 468 infrared one, in the
// running program at 1,920 × 1,080: the toric planner's plan display and the full-screen view
// reached as the operator reaches them show the colour picture over the infrared field; after
// "Brenn Alignment" and back the exam still has its colour picture, the menu still offers it and
// the export still takes the exam; no planner road changes the exam's stored bytes, and only a
// confirmed edit of the marks saves, with the colour picture whole.
#include "database/Database.h"
#include "display/XPMenu.h"
#include "planner/PlanBigWnd.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "platform/base/CodePage.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/common/Pace.h"
#include "tests/planner/PlannerRoad.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace apptest {
namespace {

constexpr int kColourW = 640, kColourH = 480;

std::vector<BYTE> Picture(const CMDC& dc) { return {dc.m_RGBData, dc.m_RGBData + (size_t)dc.Stride() * dc.m_h}; }

class PlannerColourPictureRoadTest : public AppTest {
protected:
  // The plan display's context menu as the operator opens it, answered with command (0: none).
  std::string PlanMenu(CPlanWnd& plan, UINT command)
  {
    std::string seen;
    ui::UiScript script;
    script.InspectMenu([&](const CMenu& menu) {
      if (auto* xp = dynamic_cast<const CXPMenu*>(&menu)) seen = WideToUtf8(xp->Dump().str());
    });
    script.AnswerMenu(command);
    ui::Click(&plan, CPoint(plan.leftMargin + 20, plan.m_h / 2), ui::Button::Right);
    ui::RunUntilIdle();
    EXPECT_EQ(script.Menus().size(), 1u);
    return seen;
  }
};

TEST_F(PlannerColourPictureRoadTest, ColourPictureOfAnotherSizeShowsInBothViewsAndTheExamStays)
{
  Screen(1920, 1080, RECT{0, 0, 1920, 1080});
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p, [](CCTExam& ct) {
    ASSERT_EQ(ct.m_eyeImage.m_width, 624);
    ASSERT_EQ(ct.m_eyeImage.m_height, 468);
    ct.m_colorImage = ColourPictureOf(ct.m_eyeImage, kColourW, kColourH);
  });
  ASSERT_FALSE(HasFailure());
  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  CCTExam* exam = main->m_CTExams[0];
  ASSERT_TRUE(exam && exam->m_colorImage.HasPixels());
  ASSERT_EQ(exam->m_colorImage.m_width, kColourW);
  const std::vector<BYTE> stored = StoredBytes(*exam);
  const std::vector<BYTE> inDatabase = StoredBytesInDatabase(pair.ctId);
  ASSERT_FALSE(inDatabase.empty());
  auto unchanged = [&](const char* road) { EXPECT_TRUE(StoredBytes(*exam) == stored) << "the exam changed on " << road; };

  CPlannerWnd* planner = OpenToricPlanner(*main);
  ASSERT_NE(planner, nullptr);
  unchanged("opening the planner");
  // The colour picture chosen, as the planner's record starts.
  if (!planner->showColourImage) PlanMenu(*planner->PlanDisplay(), IDC_PLANNER_COLOUR_IMAGE);
  ASSERT_EQ(planner->showColourImage, 1);
  CPlanWnd* plan = planner->PlanDisplay();
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(plan->useColourImage, 1);
  plan->RepaintMemDC();
  const std::vector<BYTE> colourPlan = Picture(plan->m_MemDC);
  SavePicture(main, "road-planner-colour-640.png");

  // The same plan on the infrared picture: where it is grey g the colour plan shows (g, 3g/4,
  // g/2) when the colour picture spans the infrared field; a black or misscaled picture does not.
  EXPECT_NE(PlanMenu(*plan, IDC_PLANNER_IR_IMAGE).find("\tShow color eye image\t"), std::string::npos);
  plan = planner->PlanDisplay();
  ASSERT_EQ(planner->showIrImage, 1);
  plan->RepaintMemDC();
  const std::vector<BYTE> irPlan = Picture(plan->m_MemDC);
  unchanged("the image choice");
  {
    const int W = plan->m_w, H = plan->m_h, stride = plan->m_MemDC.Stride();
    double red = 0.0, green = 0.0, blue = 0.0;
    int count = 0, lit = 0;
    // Inside the angle scale's circle (5 mm), where the picture lies under few overlays.
    const double r = 4500.0 * plan->scaleX;
    for (int y = 0; y < H; y += 2)
      for (int x = plan->leftMargin; x < W; x += 2) {
        if (std::hypot(x - plan->centreX, y - plan->centreY) > r) continue;
        const size_t at = (size_t)(H - 1 - y) * stride + 3 * (size_t)x;
        const int g = irPlan[at + 2];
        if (irPlan[at] != g || irPlan[at + 1] != g) continue;  // an overlay, not the grey picture
        red += std::fabs(colourPlan[at + 2] - g);
        green += std::fabs(colourPlan[at + 1] - 0.75 * g);
        blue += std::fabs(colourPlan[at] - 0.5 * g);
        lit += g > 40;
        ++count;
      }
    ASSERT_GT(count, 10000);
    EXPECT_GT(lit, count / 4) << "the infrared picture shows";
    EXPECT_LT(red / count, 8.0);
    EXPECT_LT(green / count, 8.0);
    EXPECT_LT(blue / count, 8.0);
  }
  PlanMenu(*plan, IDC_PLANNER_COLOUR_IMAGE);
  plan = planner->PlanDisplay();
  ASSERT_EQ(planner->showColourImage, 1);

  // A lens drag and a turn by the button change the plan only.
  {
    const CPoint at = plan->EyePixel(2000.0, 100);
    ui::Press(plan, at);
    ui::Drag(plan, plan->EyePixel(2000.0, 110));
    ui::Release(plan, plan->EyePixel(2000.0, 110));
    ui::RunUntilIdle();
    EXPECT_EQ(exam->m_preopToric.placementAxis, 110);
    ASSERT_NE(plan->rotatePlusButton, nullptr);
    PressAndWait(*plan->rotatePlusButton);
    EXPECT_EQ(exam->m_preopToric.placementAxis, 111);
  }
  unchanged("the lens drag and turn");

  // "Brenn Alignment": the full-screen view shows the colour picture over the infrared field,
  // 16 mm at 0.09 pixel per µm, and the wheel magnifies it.
  PressAndWait(plan->alignmentButton, [&] { return main->m_DisplayId == 43; });
  ASSERT_EQ(main->m_DisplayId, 43);
  auto* view = dynamic_cast<CPlanBigWnd*>(main->m_PlanBigWnd);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->image, nullptr);
  EXPECT_NE(view->image, &exam->m_colorImage) << "the view's own picture";
  EXPECT_EQ(view->image->m_width, kColourW);
  EXPECT_NEAR(view->contentWidth, exam->m_eyeImage.m_fovW * 0.09, 3.0);
  EXPECT_NEAR(view->contentHeight, std::min(1080.0, exam->m_eyeImage.m_fovH * 0.09), 3.0);
  {
    // The view's middle row is the colour picture's: red over green over blue as tinted.
    const int y = 540, stride = view->m_MemDC.Stride();
    int warm = 0;
    for (int x = view->contentLeft; x < view->contentRight; x += 4) {
      const BYTE* px = view->basePicture.data() + (size_t)(1080 - 1 - y) * stride + 3 * (size_t)x;
      warm += px[2] > 40 && px[2] > px[1] && px[1] > px[0];
    }
    EXPECT_GT(warm, (view->contentRight - view->contentLeft) / 16);
  }
  SavePicture(main, "road-plan-view-colour-640.png");
  CRect r;
  view->GetWindowRect(&r);
  main->OnMouseWheel(0, 120, r.CenterPoint());
  ui::RunUntilIdle();
  EXPECT_EQ(view->zoomLevel, 1);
  unchanged("the full-screen view");

  // A review of the marks cancelled saves nothing and changes nothing.
  {
    ui::UiScript script;
    script.AnswerMenu(IDC_BIG_EDIT_IMAGE);
    script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
    ui::Click(view, CPoint(r.Width() / 2, r.Height() / 2), ui::Button::Right);
    ui::RunUntilIdle();
    EXPECT_EQ(script.Menus().size(), 1u);
  }
  unchanged("a cancelled review");

  PressAndWait(view->exitButton, [&] { return main->m_DisplayId == 42; });
  ASSERT_EQ(main->m_DisplayId, 42);
  unchanged("the way back");
  EXPECT_TRUE(exam->m_colorImage.HasPixels());
  EXPECT_EQ(exam->m_colorImage.m_width, kColourW);
  EXPECT_EQ(exam->m_colorImage.m_height, kColourH);
  plan = planner->PlanDisplay();
  const std::string menu = PlanMenu(*plan, 0);
  EXPECT_NE(menu.find("\tShow color eye image\t"), std::string::npos) << menu;

  // The export takes the exam: its first question comes, no refusal (cancelled there).
  boxes.Clear();
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
    planner->SendMessage(WM_COMMAND, IDC_PLANNER_EXPORT, 0);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogCaptions(), (std::vector<CString>{L"Toric data type"}));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  unchanged("the export's question");
  EXPECT_TRUE(StoredBytesInDatabase(pair.ctId) == inDatabase) << "nothing was saved";

  // A confirmed review saves the exam with its colour picture whole.
  PressAndWait(plan->alignmentButton, [&] { return main->m_DisplayId == 43; });
  view = dynamic_cast<CPlanBigWnd*>(main->m_PlanBigWnd);
  ASSERT_NE(view, nullptr);
  {
    ui::UiScript script;
    script.AnswerMenu(IDC_BIG_EDIT_IMAGE);
    script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDOK); });
    ui::Click(view, CPoint(r.Width() / 2, r.Height() / 2), ui::Button::Right);
    ui::RunUntilIdle();
  }
  {
    CCTExam loaded;
    ASSERT_EQ(theDatabase.LoadCTExam(pair.ctId, loaded), 1);
    EXPECT_TRUE(loaded.m_colorImage.HasPixels());
    EXPECT_EQ(loaded.m_colorImage.m_width, kColourW);
    EXPECT_EQ(loaded.m_colorImage.m_height, kColourH);
    // Stored as JPEG again: the same picture but for what one more encoding loses.
    const double off = MeanByteDifference(loaded.m_colorImage, exam->m_colorImage);
    EXPECT_GE(off, 0.0);
    EXPECT_LT(off, 3.0);
  }
  PressAndWait(view->exitButton, [&] { return main->m_DisplayId == 42; });

  LeaveToStartPage(*main);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
