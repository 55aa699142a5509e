// One near-point step (WM_SLIDER_MOVING past a tenth of a dioptre) on the simulated near vision
// screen at 1,920 × 1,080, against what it stands for, computed directly in the same run (goal
// 1.3 ×): the near letter image and the near MTF, the far letter not seeing the near point. The
// step is also set against both letters and the MTF, what a whole rebuild computes.
#include "exam/LetterImage.h"
#include "exam/Mtf.h"
#include "exam/Psf.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"

#include "tools/bench/BenchSimulatedExams.h"

#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kRuns = 11;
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
  const CMapSettings record = screen->m_PrivateMapSettings;
  const CZernikeSurface farSource = screen->m_pFarExam->m_wavefront;
  auto compute = [&](bool far, double dioptres) {
    CZernikeSurface near = screen->m_pNearExam->m_wavefront, f, s;
    near.m_c[4] = screen->m_BaseDefocus - near.m_r * 1e-6 * dioptres / 4.0;
    if (far) PrepareWorkingSurface(f, farSource, record.zoneRadius, record, 0, nullptr);
    PrepareWorkingSurface(s, near, record.zoneRadius, record, 0, nullptr);
    CPsf farLetter, nearLetter;
    if (far) ComputeLetterImage(f, farLetter, record.letterType, record.letterSize, record.letterRotation);
    ComputeLetterImage(s, nearLetter, record.letterType, record.letterSize, record.letterRotation);
    CMtf mtf;
    ComputeMtf(s, mtf);
  };
  // The knob goes back and forth by a fifth of a dioptre: every step rebuilds; the reference
  // computes at the near point of the step just taken.
  int n = 0;
  auto nearPoint = [&] { return n % 2 ? 1.45 : 1.25; };
  double step = 0.0, nearOnly = 0.0, both = 0.0, unused = 0.0;
  BestMsInTurn(
      kRuns,
      [&] {
        ForgetKeptPsfs();
        ++n;
        screen->m_Slider.m_Pos = (3.0 - nearPoint()) / 3.0;
        screen->SendMessage(WM_SLIDER_MOVING, (WPARAM)&screen->m_Slider, 0);
      },
      [&] {
        ForgetKeptPsfs();
        compute(false, nearPoint());
      },
      step, nearOnly);
  BestMsInTurn(
      kRuns,
      [&] {
        ForgetKeptPsfs();
        screen->CreateChildDisplay();
      },
      [&] {
        ForgetKeptPsfs();
        compute(true, nearPoint());
      },
      unused, both);
  const double children = unused;
  const double picture = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  const double base = BestMs(kRuns, [&] { screen->CSumWnd::RepaintMemDC(); });
  std::printf("  near vision: whole rebuild %.2f ms, whole screen picture %.2f ms (%.2f ms of it the base with the children\n"
              "  copied in); a step rebuilds and paints the near cells alone\n",
              children, picture, base);
  std::printf("  near vision: both letters and the MTF %.2f ms, the step %.2f x that\n", both, step / both);
  std::printf("%-32s near-point step %8.2f ms  reference %8.2f ms  %5.2f x  goal 1.30 x  %s\n", "simulated near vision", step,
              nearOnly, step / nearOnly, step <= 1.3 * nearOnly ? "met" : "MISSED");
  return 0;
}
