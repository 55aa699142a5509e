// The marks of the topography alignment drawn over a live picture, shared by the topography
// acquisition dialog and the rings calibration tool: the analysis points and window, the line
// to the pupil centre and the brightness profile with its threshold.
#pragma once

#include "platform/ui/UiTypes.h"

class CEyeImage;
class CMDC;

// The size of the analysis window in pixels (its work mask).
int AlignmentBoxWidth(const CEyeImage& image);
int AlignmentBoxHeight(const CEyeImage& image);
// The analysis points, each a filled circle of `radius` (0: one pixel) around the centre
// (312, 233) of a 624 × 468 picture.
void DrawAlignmentPoints(CMDC& dc, const CEyeImage& image, int radius, COLORREF color);
// The window with its centre cross, in yellow one-pixel lines.
void DrawAlignmentBox(CMDC& dc, const CEyeImage& image);
// When the pattern was found: a 3-pixel line from the centre to the pupil centre.
void DrawCentringLine(CMDC& dc, const CEyeImage& image, COLORREF color);
// The 256-value profile as a red line 10 pixels above the picture's foot, scaled to 400 pixels
// at its largest value, and the threshold as a yellow line 400 pixels high.
void DrawAlignmentProfile(CMDC& dc, const CEyeImage& image);
