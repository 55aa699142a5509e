// Opening the wavefront summary screen at 1,920 × 1,080 (screen kinds 0 and 1: four re-fits and
// four children) and a zone change that rebuilds all four, beside four fits of the same exam
// measured in the same run. Goal: each under 1.5 s.
#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"

#include <algorithm>
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

}  // namespace

int main()
{
  StartFullHdSummaryScreens();

  CWFExam exam = BenchWF();

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  constexpr int kRuns = 3;

  const double fits = BestMs(kRuns, [&] {
    for (int i = 0; i < 4; ++i) exam.Process();
  });
  std::printf("reference: four CWFExam::Process runs             %8.1f ms\n", fits);

  const int firstMaps[2] = {4, 8};
  for (int kind = 0; kind < 2; ++kind) {
    CMapSettings records[4];
    for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[firstMaps[kind] + i];
    CWFSingleSumWnd* screen = nullptr;
    const double open = BestMs(kRuns, [&] {
      delete screen;
      screen = new CWFSingleSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &exam, records, kind);
    });
    const double zone = BestMs(kRuns, [&] {
      screen->m_Active = 0;
      screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[0], 0);
      for (CMapSettings& r : records) r.zoneRadius = 3000;
    });
    delete screen;
    std::printf("screen kind %i: open %8.1f ms (%.2f x reference)  zone change %8.1f ms (%.2f x)  goal 1500 ms\n",
                kind, open, open / fits, zone, zone / fits);
  }
  return 0;
}
