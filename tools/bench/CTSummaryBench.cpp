// The CT summary screen at 1,766 x 1,040 on its default records, and one large axial map, each
// beside the bare map builds of the same children (curvature map at one cell per pixel, letter
// image) measured in the same run; and the large-window toggle both ways. Goals: the screen adds
// under 20 % to its map builds; a toggle takes under 0.5 s.
#include "display/ControlClass.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "platform/ui/TestDriver.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "settings/MapSettings.h"
#include "PlacidoPictures.h"

#include <algorithm>
#include "tools/bench/BenchTiming.h"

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

}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  RegisterChildWndClass();
  const int W = 1766, H = 1040;
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CWnd host;
  host.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, W, H), nullptr, 0);

  CCalibration calibration;
  placido::Calibrate(calibration);
  CCTExam exam;
  placido::MakeExam(exam, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  if (!exam.Process()) {
    std::printf("the exam was not processed\n");
    return 1;
  }

  CMapSettings records[4]{};
  for (CMapSettings& r : records) r.ResetColorScales();
  {
    CCTSingleSumWnd blank(&host, CRect(0, 0, W, H), nullptr, nullptr, records, 0);
    for (int i = 0; i < 4; ++i) {
      blank.m_Active = i;
      blank.OnReturnToDefault();
    }
  }

  constexpr int kRuns = 5;
  RECT cells[4] = {};
  double screen = BestMs(kRuns, [&] {
    CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, records, 0);
    std::copy(wnd.m_Rect, wnd.m_Rect + 4, cells);
  });
  const double bare = BestMs(kRuns, [&] { BareBuilds(exam, records, cells, 4); });
  // The screen's own share: the same screen with empty cells, and one repaint.
  CMapSettings empty[4];
  std::copy(records, records + 4, empty);
  for (CMapSettings& r : empty) r.type = 50;
  const double frame = BestMs(kRuns, [&] { CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, empty, 0); });

  CCTSingleSumWnd wnd(&host, CRect(0, 0, W, H), nullptr, &exam, records, 0);
  wnd.m_Active = 0;
  double toLarge = 1e300, toGrid = 1e300, large = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    toLarge = std::min(toLarge, BestMs(1, [&] { wnd.ToggleLargeWindow(); }));
    const RECT big = wnd.m_LargeRect;
    large = std::min(large, BestMs(1, [&] { BareBuilds(exam, records, &big, 1); }));
    toGrid = std::min(toGrid, BestMs(1, [&] { wnd.ToggleLargeWindow(); }));
  }

  std::printf("CT summary screen %dx%d, default records: %.1f ms; bare map builds %.1f ms; %.2f x (goal under 1.20 x)\n",
              W, H, screen, bare, screen / bare);
  std::printf("of it: the screen with empty cells %.1f ms, one repaint %.1f ms\n", frame,
              BestMs(kRuns, [&] { wnd.RepaintMemDC(); }));
  std::printf("large axial map: toggle %.1f ms against its bare build %.1f ms, %.2f x (goal under 1.20 x; "
              "under 500 ms)\n",
              toLarge, large, toLarge / large);
  std::printf("back to four: toggle %.1f ms against the bare builds %.1f ms, %.2f x (goal under 500 ms)\n", toGrid,
              bare, toGrid / bare);
  korvane::ui::test::UseRealScreen();
  return 0;
}
