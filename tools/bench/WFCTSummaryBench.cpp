// Opening the combined WF and CT summary screen at 1,920 × 1,080 on its three MTFs and an axial
// map (screen kind 2), and a function change on the cornea display that rebuilds all four,
// beside opening the wavefront summary screen (kind 0) on the same wavefront exam in the same
// run. Goal: each within 2 × that reference.
#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "platform/ui/TestDriver.h"
#include "screens/combined/WFCTSumWnd.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>
#include <cstdlib>

int main()
{
  StartFullHdSummaryScreens();

  CWFExam wf;
  CCTExam ct;
  MakeBenchPair(wf, ct);

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  constexpr int kRuns = 3;

  CMapSettings single[4];
  for (int i = 0; i < 4; ++i) single[i] = g_Settings.maps[4 + i];
  const double reference = BestMs(kRuns, [&] {
    delete new CWFSingleSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, single, 0);
  });
  std::printf("reference: opening CWFSingleSumWnd kind 0        %8.1f ms\n", reference);

  CMapSettings pair[4];
  for (int i = 0; i < 4; ++i) pair[i] = g_Settings.maps[54 + i];
  pair[0].type = 44;
  pair[1].type = 39;
  pair[2].type = 15;
  pair[3].type = 31;
  CWFCTSumWnd* screen = nullptr;
  const double open = BestMs(kRuns, [&] {
    delete screen;
    screen = new CWFCTSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, &ct, pair, 2);
  });
  int psf = 0;
  const double change = BestMs(kRuns, [&] {
    screen->m_Active = 1;
    // PSF and MTF in turn, so that every run changes the function.
    screen->SendMessage(WM_COMMAND, (psf++ % 2) ? 5079 : 5077, 0);
  });
  delete screen;
  std::printf("CWFCTSumWnd kind 2: open %8.1f ms (%.2f x reference)  function change %8.1f ms (%.2f x)  goal 2 x\n",
              open, open / reference, change, change / reference);
  return 0;
}
