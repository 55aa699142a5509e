// One point step of the wavefront verification display at 1,920 × 1,080 on a full-HD screen: the
// eye image restored with the current point's rings, the spot diagram, the two detector plots and
// the labels, as each 20 ms tick of the animated scan does. Printed beside a plain fill of the
// four child pictures measured in the same run. Goal: 8 ms.
#include "exam/WFExam.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "settings/MapSettings.h"
#include "tools/bench/BenchSimulatedExams.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median of runs, in ms, after one warming call.
double MedianMs(int runs, const std::function<void()>& f)
{
  f();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CWFExam exam = BenchWF();

  CMapSettings records[4]{};
  const int types[4] = {1, 4, 3, 3};
  for (int i = 0; i < 4; ++i) {
    records[i].type = types[i];
    records[i].normalSize = 1;
    records[i].showEyeImage = records[i].showPupil = records[i].showVertex = records[i].showScanPoints = 1;
    records[i].ResetColorScales();
  }
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  auto* w = new CWFSingleVrfWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &exam, records, 0, 0);

  const int runs = 200;
  const double step = MedianMs(runs, [&] {
    exam.SelectNextPoint();
    w->UpdatePointViews(0);
  });
  const double fill = MedianMs(runs, [&] {
    for (CMemWnd* d : w->m_pDispWnd)
      if (d) d->m_MemDC.FillSolidRect(0, 0, d->m_w, d->m_h, RGB(0, 0, 0));
  });
  std::printf("verification point step 1920x1080, %d points: %.2f ms (goal 8 ms, %.2f x); plain fill of the four "
              "child pictures %.2f ms (%.1f x)\n",
              exam.m_points.GetCount(), step, step / 8.0, fill, step / fill);
  delete w;
  return 0;
}
