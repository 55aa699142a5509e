// The full-screen planner view at 1920x1080: a wheel step to a level not yet cached (the base
// picture copied and stretched onto itself, the overlays drawn) and a pan step, each against a
// 33 ms frame, and the picture of a cached level against that of an uncached one, in the same
// run (the overlays drawn over either cost the same). Goals: both steps within the frame, the
// cached picture under a quarter of the uncached one.
#include "display/ControlClass.h"
#include "exam/CTExam.h"
#include "planner/PlanBigWnd.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchPlanExam.h"
#include "tools/bench/BenchTiming.h"

#include <algorithm>
#include <cstdio>

int main()
{
  korvane::ui::EnsureApplication();
  RegisterChildWndClass();
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1080));
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  CCTExam exam;
  MakePlanBenchExam(exam);
  exam.m_eyeImage.m_vertexFound = 1;
  const RECT rect{0, 0, 1920, 1080};
  CPlanBigWnd view(&host, &rect, DicomPatientRecord(), &exam);
  korvane::ui::test::RunUntilIdle(200);
  const int x = (view.contentLeft + view.contentRight) / 2, y = (view.contentTop + view.contentBottom) / 2;

  // One notch from level 4 to level 5, the limiter's memory set so that the notch is taken.
  auto toLevel5 = [&](bool cached) {
    view.zoomLevel = view.lastZoomLevel = 4;
    if (!cached) std::fill(view.levelCached, view.levelCached + CPlanBigWnd::kLevels, 0);
    view.HandleMouseWheel(0, 120, x, y);
  };
  double uncachedCpu = 0, panCpu = 0, stretchCpu = 0, copyCpu = 0;
  const double uncached = TimeMs(30, [&] { toLevel5(false); }, &uncachedCpu);
  // The level's picture alone: stretched from the base picture, or copied from its buffer.
  view.zoomLevel = 5;
  const double stretch = TimeMs(30, [&] {
    view.levelCached[5] = 0;
    view.DrawZoomedImage();
  }, &stretchCpu);
  const double copy = TimeMs(30, [&] { view.DrawZoomedImage(); }, &copyCpu);
  view.OnLButtonDown(MK_LBUTTON, CPoint(x, y));
  int step = 0;
  const double pan = TimeMs(30, [&] {
    ++step;
    view.OnMouseMove(MK_LBUTTON, CPoint(x + step % 40, y + step % 25));
  }, &panCpu);
  view.OnLButtonUp(0, CPoint(x, y));
  view.FreeZoomCache();

  std::printf("planner view 1920x1080, wheel step to an uncached level: %.2f ms (%.2f ms processor time), %.2f x a 33 ms "
              "frame (goal under 1)\n",
              uncached, uncachedCpu, uncached / 33.0);
  std::printf("planner view pan step: %.2f ms (%.2f ms processor time), %.2f x a 33 ms frame (goal under 1)\n", pan, panCpu,
              pan / 33.0);
  // On a loaded machine the wall times also count the waits; the processor times do not.
  std::printf("planner view level picture from its buffer: %.2f ms (%.2f ms processor time), %.2f x its stretch of %.2f ms "
              "(%.2f x in processor time; goal under 0.25)\n",
              copy, copyCpu, copy / stretch, stretch, copyCpu / stretchCpu);
  return 0;
}
