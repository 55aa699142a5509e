// The start of the summary-screen benchmarks: an off-screen application on a pretended full-HD
// screen, edition 1 with the built-in settings, and the real detail displays.
#pragma once

#include "display/ControlClass.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "exam/WavefrontMaps.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "screens/detail/DetailDisplays.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <cstdlib>

inline void StartFullHdSummaryScreens()
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvane::ui::EnsureApplication();
  RegisterChildWndClass();
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  SetEdition(1);
  g_Settings.LoadDefaults();
  RegisterDetailDisplays();
}

// What one eye's column of a visual-function screen computes from its working surface: the map
// of the first record, the PSF of the second and the letter of the third.
inline void ComputeVisualFunctionColumn(const CZernikeSurface& s, const CMapSettings shown[3], double step)
{
  CSquareMap m;
  if (shown[0].type == MAP_WAVEFRONT) CreateWavefrontMap(m, s, step);
  else CreateRefractionMap(m, s, step);
  CPsf psf, letter;
  ComputePsf(s, psf, shown[1].energyCircleAt);
  ComputeLetterImage(s, letter, shown[2].letterType, shown[2].letterSize, shown[2].letterRotation);
}
