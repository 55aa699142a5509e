// One near-point step (WM_SLIDER_MOVING past a tenth of a dioptre) on the simulated near vision
// screen at 1,920 × 1,080, against what it stands for, computed directly in the same run (goal
// 1.3 ×): the near letter image and the near MTF, the far letter not seeing the near point. The
// step is also set against both letters and the MTF, what a whole rebuild computes.
#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"

#include "tools/bench/BenchSimulatedExams.h"

#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kRuns = 7;
const CRect kScreen(0, 0, 1920, 1080);

CWFExam* NewExam()
{
  auto* e = new CWFExam(BenchWF());
  e->m_header.type = 1;
  return e;
}

}  // namespace

int main()
{
  StartFullHdSummaryScreens();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, kScreen, nullptr, 0);
  auto screen = std::make_unique<CWFNearVisionSumWnd>(&host, kScreen, nullptr, NewExam(), NewExam(), 2, 1);
  // The knob goes back and forth by a fifth of a dioptre: every step rebuilds.
  int n = 0;
  const double step = BestMs(kRuns, [&] {
    screen->m_Slider.m_Pos = (3.0 - (++n % 2 ? 1.45 : 1.25)) / 3.0;
    screen->SendMessage(WM_SLIDER_MOVING, (WPARAM)&screen->m_Slider, 0);
  });
  const double children = BestMs(kRuns, [&] { screen->CreateChildDisplay(); });
  const double picture = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  const double base = BestMs(kRuns, [&] { screen->CSumWnd::RepaintMemDC(); });
  std::printf("  near vision: children %.2f ms, screen picture %.2f ms (%.2f ms of it the base with the children copied in)\n",
              children, picture, base);

  const CMapSettings record = screen->m_PrivateMapSettings;
  const CZernikeSurface farSource = screen->m_pFarExam->m_wavefront, nearSource = screen->m_pNearExam->m_wavefront;
  screen.reset();
  auto compute = [&](bool far) {
    CZernikeSurface f, s;
    if (far) PrepareWorkingSurface(f, farSource, record.zoneRadius, record, 0, nullptr);
    PrepareWorkingSurface(s, nearSource, record.zoneRadius, record, 0, nullptr);
    CPsf farLetter, nearLetter;
    if (far) ComputeLetterImage(f, farLetter, record.letterType, record.letterSize, record.letterRotation);
    ComputeLetterImage(s, nearLetter, record.letterType, record.letterSize, record.letterRotation);
    CMtf mtf;
    ComputeMtf(s, mtf);
  };
  const double nearOnly = BestMs(kRuns, [&] { compute(false); });
  const double both = BestMs(kRuns, [&] { compute(true); });
  std::printf("  near vision: both letters and the MTF %.2f ms, the step %.2f x that\n", both, step / both);
  std::printf("%-32s near-point step %8.2f ms  reference %8.2f ms  %5.2f x  goal 1.30 x  %s\n", "simulated near vision", step,
              nearOnly, step / nearOnly, step <= 1.3 * nearOnly ? "met" : "MISSED");
  return 0;
}
