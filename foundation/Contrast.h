// How well a text reads on its ground: relative luminance and contrast ratio of sRGB colours,
// the colour a label takes on a band, and a colour brought up to a legible contrast.
#pragma once

#include "platform/base/Types.h"

// The colour's relative luminance, 0 (black) to 1 (white), of its linearised sRGB channels.
double RelativeLuminance(COLORREF color);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(COLORREF a, COLORREF b);
// The least contrast a text keeps against its ground.
constexpr double kLegibleContrast = 4.5;
// Black or white, whichever stands out more from ground (at least 4.58:1 on any ground).
COLORREF BlackOrWhiteOn(COLORREF ground);
// color itself when it reads on ground; otherwise color mixed with white (on a dark ground) or
// black (on a light one) just far enough to reach the legible contrast, which keeps its hue.
COLORREF LegibleOn(COLORREF color, COLORREF ground);
