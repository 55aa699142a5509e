// Whether a display cell shows what it is about, or only its caption: a display too small for
// its layout, or one never built, draws its caption and frame and nothing under them.
#pragma once

#include "display/DispWnd.h"

#include <algorithm>
#include <vector>

namespace korvane::test {

// How many pixels of the cell's picture its caption and frame alone leave unexplained: the cell
// drawn again with nothing but those, against the cell as it shows. The cell is drawn whole again
// afterwards.
inline int PixelsPastCaption(CDispWnd& cell)
{
  CMDC& dc = cell.m_MemDC;
  cell.RepaintMemDC();
  const size_t size = (size_t)dc.m_h * dc.Stride();
  const std::vector<BYTE> shown(dc.m_RGBData, dc.m_RGBData + size);
  cell.ClearBackground();
  cell.DrawLabels();
  cell.DrawFrame();
  int past = 0;
  for (int y = 0; y < dc.m_h; ++y)
    for (int x = 0; x < dc.m_w; ++x) {
      const size_t at = (size_t)y * dc.Stride() + 3 * (size_t)x;
      past += !std::equal(shown.begin() + at, shown.begin() + at + 3, dc.m_RGBData + at);
    }
  cell.RepaintMemDC();
  return past;
}

// A cell shows its content when a hundredth of its picture or more lies past its caption.
inline bool ShowsOnlyItsCaption(CDispWnd& cell) { return PixelsPastCaption(cell) < cell.m_w * cell.m_h / 100; }

}  // namespace korvane::test
