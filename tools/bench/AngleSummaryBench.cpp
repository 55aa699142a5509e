// Opening the angle kappa and alpha screen at 1,920 × 1,080 with four children (four re-fits),
// beside opening the wavefront summary screen of kind 2 on the same exam and records in the same
// run. Goal: within 1.2 × that reference.
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "screens/combined/WFCTAngleSumWnd.h"
#include "screens/wavefront/WFSingleSumWnd.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>

int main()
{
  StartFullHdSummaryScreens();
  CCTExam ct;
  CWFExam wf;
  MakeBenchPair(wf, ct);

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  constexpr int kRuns = 3;

  // The four sub-displays of the screen's records on the grid: eye image, maps and the RMS.
  CMapSettings records[4];
  const int types[4] = {MAP_WF_EYE_IMAGE, MAP_WAVEFRONT, MAP_REFRACTION, MAP_RMS};
  for (int i = 0; i < 4; ++i) {
    records[i] = g_Settings.maps[12 + i];
    records[i].type = types[i];
    records[i].normalSize = 1;
  }

  const double reference = BestMs(kRuns, [&] {
    delete new CWFSingleSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, records, CWFSingleSumWnd::kAngleKappa);
  });
  std::printf("reference: opening CWFSingleSumWnd kind 2        %8.1f ms\n", reference);
  const double open = BestMs(kRuns, [&] {
    delete new CWFCTAngleSumWnd(&host, CRect(0, 0, 1920, 1080), nullptr, &wf, &ct, records);
  });
  std::printf("opening CWFCTAngleSumWnd                          %8.1f ms (%.2f x reference)  goal 1.2 x\n", open,
              open / reference);
  return 0;
}
