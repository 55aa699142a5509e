#include "foundation/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {
double Linear(BYTE channel)
{
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

COLORREF Mix(COLORREF color, COLORREF toward, double t)
{
  auto ch = [t](BYTE a, BYTE b) { return (BYTE)std::lround(a + (b - a) * t); };
  return RGB(ch(GetRValue(color), GetRValue(toward)), ch(GetGValue(color), GetGValue(toward)),
             ch(GetBValue(color), GetBValue(toward)));
}
}  // namespace

double RelativeLuminance(COLORREF c)
{
  return 0.2126 * Linear(GetRValue(c)) + 0.7152 * Linear(GetGValue(c)) + 0.0722 * Linear(GetBValue(c));
}

double ContrastRatio(COLORREF a, COLORREF b)
{
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

COLORREF BlackOrWhiteOn(COLORREF ground)
{
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  return ContrastRatio(black, ground) >= ContrastRatio(white, ground) ? black : white;
}

COLORREF LegibleOn(COLORREF color, COLORREF ground)
{
  if (ContrastRatio(color, ground) >= kLegibleContrast) return color;
  const COLORREF toward = BlackOrWhiteOn(ground);
  // A colour darker than a dark ground first loses contrast on the way: the first step that
  // reaches it, in 1/255ths (white or black itself always does).
  for (int k = 1; k < 255; ++k) {
    const COLORREF mixed = Mix(color, toward, k / 255.0);
    if (ContrastRatio(mixed, ground) >= kLegibleContrast) return mixed;
  }
  return toward;
}
