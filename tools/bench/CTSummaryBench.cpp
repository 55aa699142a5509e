// The CT summary screen at 1,766 x 1,040 on its default records, and one large axial map, each
// beside a reference measured in the same run: the same children built alone on a bare window,
// each as the screen builds it (map one cell per pixel, letter image, RMS panel, buttons, colour
// scale) and drawn once, which is the least any screen must do to show them; and the bare map
// builds (no windows, nothing drawn). The screen computes its maps and letter image beside its
// drawing, so its processor time over all threads is printed beside the bare builds' too. Goals:
// the screen adds under 20 % to its map builds; a toggle takes under 0.5 s.
#include "display/ControlClass.h"
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "settings/MapSettings.h"
#include "tools/bench/BenchTiming.h"
#include "tools/bench/BenchSimulatedExams.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// What the children of the records compute, without windows: the maps one cell per pixel of
// their rectangles and the letter images.
void BareBuilds(CCTExam& exam, CMapSettings* records, const RECT* rects, int count)
{
  for (int i = 0; i < count; ++i) {
    CMapSettings& r = records[i];
    const int h = rects[i].bottom - rects[i].top;
    if (r.type >= 31 && r.type <= 33) {
      CSquareMap map;
      exam.CreateCurvatureMap(map, r.type, r.type != 33 && r.unitsMm, 13000.0 / h);
    } else if (r.type == 14) {
      CZernikeSurface surface;
      PrepareCTWorkSurface(exam, r, CTZoneRadius(&exam, r), surface);
      CPsf psf;
      ComputeLetterImage(surface, psf, r.letterType, r.letterSize, r.letterRotation);
    }
  }
}

// The same children built alone on the host as the screen builds them, each drawn once.
void ShownChildren(CWnd& host, CCTExam& exam, const CMapSettings* records, const RECT* rects, int count)
{
  for (int i = 0; i < count; ++i) {
    CMapSettings r = records[i];
    CorrectCTRecordType(r, true);
    const double zone = CTZoneRadius(&exam, r);
    CZernikeSurface surface;
    PrepareCTWorkSurface(exam, r, zone, surface);
    CDispWnd* child = BuildCTChild(rects[i], &host, &exam, r, surface, zone, CTChildChoices{});
    if (!child) continue;
    if (auto* eye = dynamic_cast<CEyeWnd*>(child); eye && r.type >= MAP_AXIAL && r.type <= MAP_CORNEA_WAVEFRONT) {
      const double middle = CTScaleMiddle(r, CTAutoMiddle(exam, r));
      SetCTColorScale(*eye, r, middle, CTScaleStep(r, CTMapSpan(*eye, middle, r)));
    }
    if (r.type == MAP_CORNEA_WAVEFRONT || r.type == MAP_CORNEA_RMS) SetCTZoneButtons(*child, r);
    child->RepaintMemDC();
    delete child;
  }
}

}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  RegisterChildWndClass();
  RegisterDetailDisplays();
  const int W = 1766, H = 1040;
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CWnd host;
  host.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, W, H), nullptr, 0);

  CCTExam exam = BenchCT();

  CMapSettings records[4]{};
  for (CMapSettings& r : records) r.ResetColorScales();
  {
    CCTSingleSumWnd blank(&host, CRect(0, 0, W, H), nullptr, nullptr, records, 0);
    for (int i = 0; i < 4; ++i) {
      blank.m_Active = i;
      blank.OnReturnToDefault();
    }
  }

  // The screen and its references alternate so that a busy machine slows them alike.
  constexpr int kRuns = 7;
  RECT cells[4] = {};
  {
    CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, records, 0);
    std::copy(wnd.m_Rect, wnd.m_Rect + 4, cells);
  }
  double screen = 1e300, shown = 1e300, bare = 1e300, screenCpu = 1e300, bareCpu = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    auto open = [&] { CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, records, 0); };
    auto builds = [&] { BareBuilds(exam, records, cells, 4); };
    screen = std::min(screen, BestMs(1, open));
    shown = std::min(shown, BestMs(1, [&] { ShownChildren(host, exam, records, cells, 4); }));
    bare = std::min(bare, BestMs(1, builds));
    screenCpu = std::min(screenCpu, BestProcessCpuMs(1, open));
    bareCpu = std::min(bareCpu, BestProcessCpuMs(1, builds));
  }
  // The screen's own share: the same screen with empty cells.
  CMapSettings empty[4];
  std::copy(records, records + 4, empty);
  for (CMapSettings& r : empty) r.type = 50;
  const double frame = BestMs(kRuns, [&] { CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, empty, 0); });

  CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, records, 0);
  wnd.m_Active = 0;
  double toLarge = 1e300, toGrid = 1e300, largeShown = 1e300, largeBare = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    toLarge = std::min(toLarge, BestMs(1, [&] { wnd.ToggleLargeWindow(); }));
    const RECT big = wnd.m_LargeRect;
    largeShown = std::min(largeShown, BestMs(1, [&] { ShownChildren(host, exam, records, &big, 1); }));
    largeBare = std::min(largeBare, BestMs(1, [&] { BareBuilds(exam, records, &big, 1); }));
    toGrid = std::min(toGrid, BestMs(1, [&] { wnd.ToggleLargeWindow(); }));
  }

  std::printf("CT summary screen %dx%d, default records: %.1f ms; its children built alone and drawn once %.1f ms; "
              "%.2f x (goal under 1.20 x)\n",
              W, H, screen, shown, screen / shown);
  std::printf("  bare map builds %.1f ms (%.2f x, goal under 1.20 x); processor time over all threads: screen %.1f ms, "
              "bare builds %.1f ms (%.2f x)\n",
              bare, screen / bare, screenCpu, bareCpu, screenCpu / bareCpu);
  std::printf("  the screen with empty cells %.1f ms; one repaint %.1f ms\n", frame,
              BestMs(kRuns, [&] { wnd.RepaintMemDC(); }));
  std::printf("large axial map: toggle %.1f ms against the child alone and drawn once %.1f ms, %.2f x (goal under "
              "1.20 x; under 500 ms); bare build %.1f ms (%.2f x)\n",
              toLarge, largeShown, toLarge / largeShown, largeBare, toLarge / largeBare);
  std::printf("back to four: toggle %.1f ms against the children alone and drawn once %.1f ms, %.2f x (goal under "
              "500 ms)\n",
              toGrid, shown, toGrid / shown);
  korvane::ui::test::UseRealScreen();
  return 0;
}
