// Lines and spans set straight into a picture's bytes, as GDI sets them; the painter's way
// costs a thread hand-off per call and does not hit the same pixels.
#pragma once

#include "platform/ui/DCImpl.h"

namespace korvane::ui {

// A thin solid line from the start point up to, not including, the end point; false when the
// pen or the device context needs the painter.
bool ThinLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1);
// A wide solid line with round caps; false when the painter must draw it.
bool WideLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1);
// Pixels x0..x1 of row y in one colour, clipped to the picture and the clip region.
void FillSpan(DCImpl& d, int y, int x0, int x1, BYTE b, BYTE g, BYTE r);

}  // namespace korvane::ui
