// The setup launcher: starts the installer that fits the machine and ends at once, without a
// window or a message.
#pragma once

#include "platform/ui/WinApp.h"

class CMainApp : public CWinApp {
public:
  CMainApp() = default;
  ~CMainApp() override = default;
  // Starts the installer and returns FALSE, so the program ends without a message loop.
  BOOL InitInstance() override;
};

// Whether the kernel reports a 64-bit machine type for this process.
bool IsSystem64Bit();
