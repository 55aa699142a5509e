// Opening the lens-selection screen at 1,920 × 1,080 beside opening the combined WF and CT
// summary screen (kind 2) on the same pair in the same run (goal: within 2 × that reference),
// and a click on an answer box: the lens list, the repaint and the spherical aberration graph
// of up to 46 rescaled surfaces (goal: under 50 ms).
#include "display/MemWnd.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/ui/TestDriver.h"
#include "screens/combined/WFCTIolWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>

int main()
{
  StartFullHdSummaryScreens();
  CWFExam wf;
  CCTExam ct;
  MakeBenchPair(wf, ct);

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  constexpr int kRuns = 3;
  const CRect full(0, 0, 1920, 1080);

  CMapSettings pair[4];
  for (int i = 0; i < 4; ++i) pair[i] = g_Settings.maps[54 + i];
  pair[0].type = 44;
  pair[1].type = 39;
  pair[2].type = 15;
  pair[3].type = 31;
  const double reference = BestMs(kRuns, [&] { delete new CWFCTSumWnd(&host, full, nullptr, &wf, &ct, pair, 2); });
  std::printf("reference: opening CWFCTSumWnd kind 2            %8.1f ms\n", reference);

  CWFCTIolWnd* screen = nullptr;
  const double open = BestMs(kRuns, [&] {
    delete screen;
    screen = new CWFCTIolWnd(&host, full, nullptr, &wf, &ct, g_NewSettings.iolSelectionMaps);
  });
  const double click = BestMs(kRuns, [&] {
    // The unchecked box of the pair, so that every click changes the answer.
    const UINT id = screen->Checked(CWFCTIolWnd::kRefractionYes) ? CWFCTIolWnd::kRefractionNo : CWFCTIolWnd::kRefractionYes;
    screen->SendMessage(WM_COMMAND, id, 0);
  });
  delete screen;
  std::printf("CWFCTIolWnd: open %8.1f ms (%.2f x reference, goal 2 x)  box click %6.1f ms (goal 50 ms; data radius "
              "%.0f µm)\n",
              open, open / reference, click, ct.m_maxDataRadius);
  return 0;
}
