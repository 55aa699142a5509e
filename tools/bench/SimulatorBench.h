// What the benchmarks on the simulated instrument share: a private data root for the run (the
// simulator keeps its data flash there), removed at the end, the application object, and a
// hardware object on the simulator whose camera has a new frame at every grab.
#pragma once

#include "device/Hardware.h"
#include "platform/base/Library.h"
#include "platform/ui/WinApp.h"
#include "platform/vorlick/VorlickControl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

// Runs body on the hardware object; the program's exit status: 1 when the simulator could not
// be loaded.
inline int RunOnSimulator(const char* program, const std::function<void(CHardware&)>& body)
{
  char root[] = "/tmp/korvane-bench-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("KORVANE_ROOT", root, 1);
  korvane::ui::EnsureApplication();
  int status = 0;
  {
    CHardware hardware;
    auto setFramePeriod =
        reinterpret_cast<PFN_Vorlick_SetFramePeriod>(GetProcAddress(hardware.m_library, "Vorlick_SetFramePeriod"));
    if (!hardware.IsLibraryLoaded() || !setFramePeriod) {
      std::printf("%s: the simulated instrument could not be loaded\n", program);
      status = 1;
    } else {
      setFramePeriod(0);
      body(hardware);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
