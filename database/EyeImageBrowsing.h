// The grey previews of eye images and the previous/next image buttons that the exam dialogs and
// the pickers share.
#pragma once

#include "platform/base/Types.h"

class CBasicImage;
class CBtn;
class CImgInfoWnd;
class CWnd;

// Draws the image into the window's memory picture, scaled by image width / picture width on
// both axes (rows beyond the image repeat its last row), as grey from its red values; an image
// without pixels gives a white picture with a red frame from (2, 2) to (w - 2, h - 2). The
// window is then invalidated and shown.
void DrawEyeThumbnail(CImgInfoWnd& window, const CBasicImage& image);

enum : UINT { IDC_PREV_EYE_IMAGE = 295, IDC_NEXT_EYE_IMAGE = 296 };

// The two flat arrow buttons (ids 295 and 296) of a dialog whose window is dialogWidth wide: the
// 48-pixel arrows at exactly 1920 pixels, the 40-pixel ones at exactly 1600, else the 34-pixel
// ones. "Previous" starts disabled.
void CreateEyeImageButtons(CWnd* parent, int dialogWidth, CBtn& previous, const RECT& previousRect,
                           CBtn& next, const RECT& nextRect, BOOL nextEnabled);
// One step of the shown index within 0..count - 1, enabling and disabling the buttons at the
// ends; false when the index cannot move that way.
bool StepEyeImage(int& index, int delta, int count, CBtn& previous, CBtn& next);
