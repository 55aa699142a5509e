// The plan display of a full-HD toric planner: a drag step (the kept picture put back and the
// overlays drawn) against a full repaint (the eye image resampled, the axial map blended) of the
// same display in the same run. Goals: under a quarter of the repaint, and within a 16 ms frame.
#include "database/Patient.h"
#include "display/ControlClass.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "platform/ui/TestDriver.h"
#include "settings/MapSettings.h"
#include "tools/bench/BenchPlanExam.h"
#include "tools/bench/BenchTiming.h"

#include <cmath>
#include <cstdio>

namespace {

// An axial map of a toric cornea over 5 mm, one cell a pixel.
void FillMap(CPlanWnd& plan)
{
  CSquareMap& map = plan.axialMap;
  map.m_step = 1 / plan.scaleY;
  map.m_n = RoundToInt(5000 * plan.scaleY);
  const int side = 2 * map.m_n + 1;
  map.m_values.Create(side, side);
  map.m_min = 41.2;
  map.m_max = 45.9;
  for (int i = -map.m_n; i <= map.m_n; ++i)
    for (int j = -map.m_n; j <= map.m_n; ++j) {
      const double x = j / plan.scaleY, y = i / plan.scaleY, r = std::hypot(x, y);
      map.m_values.data[(size_t)(i + map.m_n) * side + j + map.m_n] = r > 5000 ? 1e9 : 43.0 + 2.3 * (y * y - x * x) / 25e6;
    }
}

}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  RegisterChildWndClass();
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  CCTExam exam;
  MakePlanBenchExam(exam);
  CPatient patient;
  CMapSettings record{};
  record.showEyeImage = 1;
  record.showMap = 1;
  record.showAngleScale = 1;
  record.showCaliper = 1;
  CPlannerWnd planner(&host, CRect(0, 0, 1920, 1080), &patient, &exam, &record, 0);
  CPlanWnd& plan = *planner.PlanDisplay();
  FillMap(plan);
  plan.showPreCorneal = plan.showPostCorneal = 1;
  korvane::ui::test::RunUntilIdle(200);

  double repaintCpu = 0, dragCpu = 0;
  const double repaint = TimeMs(10, [&] { plan.RepaintMemDC(); }, &repaintCpu);
  plan.RepaintMemDC();
  int step = 0;
  const double drag = TimeMs(100, [&] {
    ++step;
    // A lens drag through the disk, one degree a step.
    plan.OnMouseMove(MK_LBUTTON, plan.EyePixel(1500, step % 360));
  }, &dragCpu);
  std::printf("plan display %dx%d of a 1920x1080 planner, full repaint: %.2f ms (%.2f ms processor time)\n", plan.m_w, plan.m_h,
              repaint, repaintCpu);
  // On a loaded machine the wall times also count the waits; the processor times do not.
  std::printf("plan display drag step: %.2f ms (%.2f ms processor time), %.2f x the full repaint (%.2f x in processor "
              "time; goal under 0.25), %.2f x a 16 ms frame (goal under 1)\n",
              drag, dragCpu, drag / repaint, dragCpu / repaintCpu, drag / 16.0);
  return 0;
}
