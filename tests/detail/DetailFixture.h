// Shared by the detail display tests: pixels of a window's memory picture and colour probes.
#pragma once

#include "display/MemWnd.h"
#include "foundation/Structures.h"
#include "tests/display/ControlFixture.h"

#include <functional>

namespace korvane::test {

// The colour at (x, y) of the window's memory picture, top-left origin; -1 outside.
COLORREF MemPixel(const CMemWnd& w, int x, int y);
// Whether any pixel of the square of half-side d about (x, y) has the colour.
bool ColorNear(const CMemWnd& w, int x, int y, int d, COLORREF color);
// How many pixels of the picture pass the test.
int CountPixels(const CMemWnd& w, const std::function<bool(COLORREF)>& test);
// Columns of row y (or rows of column x) of the colour, grouped into runs: the centre of each.
std::vector<double> RunsInRow(const CMemWnd& w, int y, COLORREF color);
std::vector<double> RunsInColumn(const CMemWnd& w, int x, COLORREF color);
// The 25 knots from -3 to +3 D, 0.25 D apart, of a through-focus curve.
void ThroughFocusKnots(const std::function<double(double)>& f, Matrix<double>& x, Matrix<double>& y);
// Repaints the picture with its texts logged: those that begin with prefix ("" for all).
std::vector<DCTextEntry> PaintedTexts(CMemWnd& w, const wchar_t* prefix);

}  // namespace korvane::test
