// Opening the Orlith analysis screen at 1,920 × 1,080 on its defaults, beside opening the
// combined WF and CT summary screen of kind 2 (three MTFs and an axial map) on the same pair in
// the same run. Goal: within 2 × that reference.
#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "platform/ui/TestDriver.h"
#include "screens/combined/WFCTOrlithWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "screens/detail/DetailDisplays.h"
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>

int main()
{
  StartFullHdSummaryScreens();
  SetDefaultOrlithAndDofMaps();

  CWFExam wf;
  CCTExam ct;
  MakeBenchPair(wf, ct);

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  constexpr int kRuns = 5;

  CMapSettings pair[4];
  for (int i = 0; i < 4; ++i) pair[i] = g_Settings.maps[54 + i];
  pair[0].type = 44;
  pair[1].type = 39;
  pair[2].type = 15;
  pair[3].type = 31;
  const double reference = BestMs(kRuns, [&] {
    delete new CWFCTSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, &ct, pair, 2);
  });
  std::printf("reference: opening CWFCTSumWnd kind 2            %8.1f ms\n", reference);

  CMapSettings lens[4];
  for (int i = 0; i < 4; ++i) lens[i] = g_NewSettings.orlithAnalysisMaps[i];
  const double open = BestMs(kRuns, [&] {
    delete new CWFCTOrlithWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, &ct, lens, 6);
  });
  std::printf("CWFCTOrlithWnd: open %8.1f ms (%.2f x reference)  goal 2 x\n", open, open / reference);
  return 0;
}
