// The start of the summary-screen benchmarks: an off-screen application on a pretended full-HD
// screen, edition 1 with the built-in settings, and the real detail displays.
#pragma once

#include "display/ControlClass.h"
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
