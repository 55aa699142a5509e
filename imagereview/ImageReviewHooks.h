// What the review dialogs offer but the mouse editing, the rulers and the measuring disk build:
// each is a hook that those parts fill; an unset hook does nothing. The circle-voting pupil
// search of the ruler dialog goes through a hook too.
#pragma once

#include "imagereview/ImageReviewDlg.h"

struct ImageReviewHooks {
  // The pending wheel step of a Manual pupil or limbus, before its outline is drawn.
  void (*applyWheelStep)(CImageReviewDlg& dlg, CImageReviewDlg::Feature feature) = nullptr;
  // Mouse presses, moves and releases over the dialog (client coordinates).
  void (*mouse)(CImageReviewDlg& dlg, UINT message, UINT flags, CPoint point) = nullptr;
  // The ruler and disk groups' selectors and choices, and the disk's Set button.
  void (*command)(CImageReviewDlg& dlg, UINT id) = nullptr;
  // The drawing steps after the vertex: radial ruler, linear ruler and, with a disk, the disk.
  void (*drawRulers)(CImageReviewDlg& dlg, CMDC& dc) = nullptr;
  void (*drawDisk)(CImageReviewDlg& dlg, CMDC& dc) = nullptr;
  // The keyboard of the disk dialogs; TRUE when it took the message.
  BOOL (*preTranslate)(CImageReviewDlg& dlg, MSG* msg) = nullptr;
};

ImageReviewHooks& GetImageReviewHooks();

// The second pupil search of CImageDlg2: 1 when it set a pupil. Unset, the result is 0.
using CircleVotingHook = int (*)(CEyeImage* image);
extern CircleVotingHook g_CircleVotingHook;

// Start-up: fills the circle-voting hook with the program's search and the openers that the
// windows below this folder call.
void RegisterImageReviewHooks();
