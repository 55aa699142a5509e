// A plan display or planner screen on a topography exam with the simulated eye's pictures, on a
// pretended 1,600 × 1,000 screen, hosted by a window that records what they post.
#pragma once

#include "exam/CTExam.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "settings/RunState.h"
#include "tests/planner/PlanRecord.h"
#include "tests/imagereview/ReviewFixture.h"
#include "tests/summary/SummaryFixture.h"

#include <memory>

namespace plannertest {

using korvane::test::CRecordingHost;
using korvane::test::LogTexts;
using korvane::test::ReadTexts;
using korvane::test::SaveRender;
using korvane::test::Utf8;
namespace ui = korvane::ui::test;

inline COLORREF PixelOf(const CMDC& dc, int x, int y)
{
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

class PlanTest : public korvane::test::SummaryTest {
protected:
  void SetUp() override
  {
    SummaryTest::SetUp();
    ui::PretendScreen(1600, 1000, CRect(0, 0, 1600, 960));
    m_switches = g_PlanShowSwitches;
    g_PlanShowSwitches = {1, 0, 0, 0, 0, 0, 1, 0, 0};
    g_PlanResetPending = 0;
    g_AngleScaleOffset = 0;
    g_AngleScaleHalfLabels = 0;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1600, 1000), nullptr, 0));
    exam = std::make_unique<CCTExam>();
    exam->m_eyeImage = review_test::SimulatedEye();
    exam->m_header.eye = 1;
    FillToricPlan(exam->m_preopToric);
  }
  void TearDown() override
  {
    // What the windows posted goes before they do.
    ui::RunUntilIdle();
    plan.reset();
    planner.reset();
    g_PlanShowSwitches = m_switches;
    g_PlanResetPending = 0;
    g_AngleScaleOffset = 0;
    g_AngleScaleHalfLabels = 0;
    SummaryTest::TearDown();
  }
  // A plan display of the given size at the host's origin, set up as the planner sets it up.
  CPlanWnd& MakePlan(int width = 1300, int height = 1000)
  {
    plan.reset(new CPlanWnd(CRect(0, 0, width, height), &host));
    plan->exam = exam.get();
    plan->showEyeImage = 0;
    const PlanShowSwitches& s = g_PlanShowSwitches;
    plan->showIncision = s.showIncision;
    plan->showPostEntire = s.showPostEntire;
    plan->RepaintMemDC();
    ui::RunUntilIdle();
    host.posted.clear();
    return *plan;
  }
  CPlannerWnd& MakePlanner(CMapSettings* record = nullptr)
  {
    planner.reset();
    plan.reset();
    planner.reset(new CPlannerWnd(&host, CRect(0, 0, 1600, 1000), &patient, exam.get(), record ? record : &records[0], 0));
    ui::RunUntilIdle();
    host.posted.clear();
    return *planner;
  }
  int Posted(UINT msg) const
  {
    int n = 0;
    for (const auto& p : host.posted)
      if (p.msg == msg) ++n;
    return n;
  }
  // The eye point's pixel in the plan's current view, as a cursor position.
  CPoint At(double r, int angle) const { return plan ? plan->EyePixel(r, angle) : CPoint(); }
  CPlanWnd& Plan() { return planner ? *planner->PlanDisplay() : *plan; }

  std::unique_ptr<CCTExam> exam;
  std::unique_ptr<CPlanWnd> plan;
  std::unique_ptr<CPlannerWnd> planner;
  PlanShowSwitches m_switches{};
};

}  // namespace plannertest
