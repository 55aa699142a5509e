// The two messages of every camera or scanner worker to the dialog that owns it.
#pragma once

#include "platform/ui/UiTypes.h"

enum : UINT {
  // Sent once per frame: the worker waits while the owner draws the picture.
  WM_ACQ_FRAME_READY = WM_APP + 0x101,
  // Posted once as the worker's last act: wParam 1 when an exam was taken, lParam 1 when the
  // laser safety was not verified.
  WM_ACQ_FINISHED = WM_APP + 0x102,
};
