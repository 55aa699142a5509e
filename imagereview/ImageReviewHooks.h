// The circle-voting pupil search of the ruler dialog goes through a hook, so that the review
// dialogs need not link the topography screens; the program fills it at start-up.
#pragma once

#include "imagereview/ImageReviewDlg.h"

// The second pupil search of CImageDlg2: 1 when it set a pupil. Unset, the result is 0.
using CircleVotingHook = int (*)(CEyeImage* image);
extern CircleVotingHook g_CircleVotingHook;

// Start-up: fills the circle-voting hook with the program's search and the openers that the
// windows below this folder call.
void RegisterImageReviewHooks();
