// The toric planner reached as the operator reaches it in the running program: a stored
// wavefront and topography pair of one eye viewed from the exam page, "Toric Planner", the
// pre-operative dialog answered with T3 and OK; then the calculator, the wheel and the view.
#include "app/MainWndHooks.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "planner/PreopDlgBase.h"
#include "planner/PreopMarlixDataDlg.h"
#include "settings/RunState.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/imagereview/ReviewFixture.h"

namespace apptest {
namespace {

// Both helpers are static and keep no state. Together they let the test check what a drawing call
// wrote as text, without comparing pixels.
class PlannerRoadTest : public AppTest {
protected:
  static std::vector<std::string> Texts(CMDC& dc, const std::function<void()>& draw)
  {
    std::vector<DCTextEntry> log;
    // The DC holds a pointer to this local vector, so the log has to be detached again before the
    // function returns.
    dc.SetTextLog(&log);
    draw();
    dc.SetTextLog(nullptr);
    std::vector<std::string> out;
    for (const DCTextEntry& e : log) out.push_back(WideToUtf8(e.text.str()));
    return out;
  }
  // Compares whole strings, so the padding blanks the panel draws belong to the text: " T3+" and
  // "15° " match, "T3+" and "15°" would not.
  static bool Has(const std::vector<std::string>& texts, const std::string& t)
  {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
};

TEST_F(PlannerRoadTest, ViewedPairOpensThePlannerAndTheCalculatorRedrawsPanelsAndPlan)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  // A colour picture of the eye comes with the topography exam.
  const StoredPair pair = StorePair(p, [](CCTExam& ct) { ct.m_colorImage = review_test::SimulatedEye(); });
  // An ASSERT inside a helper leaves just that helper, so a failed store has to be caught here
  // before the test goes on with a broken pair.
  ASSERT_FALSE(HasFailure());

  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  ASSERT_EQ(main->m_Page, 3);
  ASSERT_TRUE(main->m_CTExams[0] && main->m_CTExams[0]->m_colorImage.HasPixels());

  int dialogs = 0;
  {
    // The script must exist before the click, because the dialog runs its own loop inside the
    // click and is answered from there.
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++dialogs;
      EXPECT_NE(dynamic_cast<CPreopMarlixDataDlg*>(&d), nullptr);
      // 20 is a position in the list, which this dialog stores as a sphere of 20.0.
      ui::SelectItem(&d, IDC_PREOP_SPHERE, 20);
      // kRows is indexed by row, not by model number: row 2 carries model 1.
      ui::PressButton(&d, CPreopMarlixDataDlg::kRows[2].radio);  // T3
      ui::SetText(&d, IDC_PREOP_INCISION, L"15");
      ui::PressButton(&d, IDOK);
      // If OK was refused the dialog is still open; Cancel ends its loop, so the test fails in the
      // checks below instead of hanging.
      if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
    });
    CBtn* toric = main->Button(1061);
    ASSERT_NE(toric, nullptr);
    ASSERT_TRUE(toric->IsWindowVisible());
    CRect face;
    toric->GetClientRect(&face);
    ui::Click(toric, face.CenterPoint());
    ui::RunUntilIdle();
  }
  EXPECT_EQ(dialogs, 1);
  auto* planner = dynamic_cast<CPlannerWnd*>(main->m_Display);
  ASSERT_NE(planner, nullptr);
  EXPECT_EQ(main->m_DisplayId, 42);
  EXPECT_TRUE(planner->IsWindowVisible());
  {
    // m is the margin, c the top of the display area, w a column's width and b half the remaining
    // height. A window of 1600 by 1000 gives m 10, c 100, w 520 and b 440, so panel 5 is (1070,
    // 550, 1590, 990).
    const double W = planner->m_w, H = planner->m_h, m = 0.01 * H, c = 0.09 * H + m, w = (W - 4 * m) / 3, b = (H - c - 2 * m) / 2;
    EXPECT_EQ(CRect(planner->m_Rect[5]), CRect(RoundToInt(3 * m + 2 * w), RoundToInt(c + b + m), RoundToInt(3 * m + 3 * w),
                                               RoundToInt(c + 2 * b + m)));
    EXPECT_EQ(CRect(planner->m_LargeRect), CRect(RoundToInt(m), RoundToInt(c), RoundToInt(2 * m + 2 * w), RoundToInt(c + 2 * b + m)));
  }
  // Compared with the stored setting rather than a fixed value, so the check holds whichever way
  // the setting stands.
  EXPECT_EQ(planner->showColourImage, planner->m_pMapSettings->showEyeImage ? 1 : 0);
  CPlanWnd* plan = planner->PlanDisplay();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(WideToUtf8(plan->m_Title[0].str()), "IOL");
  EXPECT_FALSE(plan->toolButton.IsWindowVisible()) << "no reference marks";
  EXPECT_FALSE(planner->exportButton.IsWindowVisible());
  const RECT& r5 = planner->m_Rect[5];
  CRect calc;
  planner->calcButton.GetWindowRect(&calc);
  // GetWindowRect answers in screen coordinates, while m_Rect is in the planner's client
  // coordinates.
  planner->ScreenToClient(&calc);
  EXPECT_EQ(calc, CRect(r5.left + 2, r5.bottom - 38 - 2, r5.left + 211 + 2, r5.bottom - 2));
  const auto legend = Texts(plan->m_MemDC, [&] { plan->RepaintMemDC(); });
  EXPECT_TRUE(Has(legend, "Post-Op Entire Eye"));
  EXPECT_TRUE(Has(legend, "Surgical Incision"));
  for (const char* absent : {"Post-Op Corneal", "Pre-Op Entire Eye", "Caskel Caliper"}) EXPECT_FALSE(Has(legend, absent)) << absent;
  const auto panel = Texts(planner->m_MemDC, [&] { planner->DrawPlannerPanel(planner->m_Rect[5]); });
  EXPECT_TRUE(Has(panel, " T3+")) << "the twelve models of this edition";
  EXPECT_TRUE(Has(panel, "15\u00b0 "));
  SavePicture(main, "road-toric-planner.png");

  // The calculator's OK shows the new incision in the panel and on the plan, which is drawn
  // again rather than built anew.
  std::vector<BYTE> picture(plan->m_MemDC.m_RGBData, plan->m_MemDC.m_RGBData + (size_t)plan->m_h * plan->m_MemDC.Stride());
  {
    // The picture saved above is a copy, since the plan draws into the same buffer again and would
    // otherwise be compared with itself.
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::SetText(&d, IDC_PREOP_INCISION, L"40");
      ui::PressButton(&d, IDOK);
      if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
    });
    CRect face;
    planner->calcButton.GetClientRect(&face);
    ui::Click(&planner->calcButton, face.CenterPoint());
    ui::RunUntilIdle();
  }
  // The same pointer also means that the later uses of plan are still valid.
  EXPECT_EQ(planner->PlanDisplay(), plan);
  EXPECT_FALSE(std::equal(picture.begin(), picture.end(), plan->m_MemDC.m_RGBData)) << "the incision moved on the plan";
  EXPECT_TRUE(Has(Texts(planner->m_MemDC, [&] { planner->DrawPlannerPanel(planner->m_Rect[5]); }), "40\u00b0 "));
  // The wheel check needs a picture taken after the new incision; the earlier one would differ
  // anyway.
  picture.assign(plan->m_MemDC.m_RGBData, plan->m_MemDC.m_RGBData + (size_t)plan->m_h * plan->m_MemDC.Stride());

  // The main window's wheel reaches the plan; at the outer end of the scale nothing moves.
  plan->showAngleScale = 1;
  g_AngleScaleOffset = 30;
  CRect r;
  plan->GetWindowRect(&r);
  // The handler is called directly and takes screen coordinates, hence GetWindowRect above; 120 is
  // one wheel notch.
  main->OnMouseWheel(0, 120, r.CenterPoint());
  ui::RunUntilIdle();
  EXPECT_EQ(g_AngleScaleOffset, 30);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), plan->m_MemDC.m_RGBData)) << "no redraw";
  // The offset is a global, so it is put back for whatever runs next.
  g_AngleScaleOffset = 0;

  // "Brenn Alignment" reaches the main window as the view toggle.
  CRect face;
  plan->alignmentButton.GetClientRect(&face);
  ui::Click(&plan->alignmentButton, face.CenterPoint());
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_DisplayId, 43);
  // A posted message is handled later, so the id is read after the queue has run empty.
  main->PostMessage(WM_TOGGLE_PLAN_VIEW, 0, 0);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_DisplayId, 42);
  // Escape may have to go back through more than one page; the limit of three keeps a page that
  // does not close from looping forever.
  for (int i = 0; i < 3 && main->m_Page != 0; ++i) {
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
  }
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
