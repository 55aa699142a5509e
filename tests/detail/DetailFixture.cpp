/*
 * Reads back what a window has painted, for tests to check. Counts, runs and colour probes go
 * through MemPixel, so they share its origin and bounds check and see the picture as last painted;
 * only PaintedTexts repaints first.
 */
#include "tests/detail/DetailFixture.h"

namespace korvane::test {

COLORREF MemPixel(const CMemWnd& w, int x, int y)
{
  // RGB() leaves the top byte zero, so -1 equals no RGB colour and probes may overlap the edge.
  if (!w.m_MemDC.m_RGBData || x < 0 || y < 0 || x >= w.m_w || y >= w.m_h) return (COLORREF)-1;
  // Rows are stored bottom-up in blue, green, red order: at height 400, y = 0 reads row 399.
  const BYTE* p = w.m_MemDC.m_RGBData + (size_t)(w.m_h - 1 - y) * w.m_MemDC.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

bool ColorNear(const CMemWnd& w, int x, int y, int d, COLORREF color)
{
  for (int j = y - d; j <= y + d; ++j)
    for (int i = x - d; i <= x + d; ++i)
      if (MemPixel(w, i, j) == color) return true;
  return false;
}

int CountPixels(const CMemWnd& w, const std::function<bool(COLORREF)>& test)
{
  int n = 0;
  for (int y = 0; y < w.m_h; ++y)
    for (int x = 0; x < w.m_w; ++x) n += test(MemPixel(w, x, y)) ? 1 : 0;
  return n;
}

namespace {
std::vector<double> Runs(int n, const std::function<bool(int)>& hit)
{
  std::vector<double> centres;
  int start = -1;
  // One step past the end closes a run that touches the edge.
  for (int i = 0; i <= n; ++i) {
    const bool h = i < n && hit(i);
    if (h && start < 0) start = i;
    if (!h && start >= 0) {
      // Hits at 3 to 6 close at i = 7, giving 4.5.
      centres.push_back((start + i - 1) / 2.0);
      start = -1;
    }
  }
  return centres;
}
}  // namespace

std::vector<double> RunsInRow(const CMemWnd& w, int y, COLORREF color)
{
  return Runs(w.m_w, [&](int x) { return MemPixel(w, x, y) == color; });
}

std::vector<double> RunsInColumn(const CMemWnd& w, int x, COLORREF color)
{
  return Runs(w.m_h, [&](int y) { return MemPixel(w, x, y) == color; });
}

void ThroughFocusKnots(const std::function<double(double)>& f, Matrix<double>& x, Matrix<double>& y)
{
  x.Create(25);
  y.Create(25);
  for (int i = 0; i < 25; ++i) {
    x[i] = -3.0 + 0.25 * i;
    y[i] = f(x[i]);
  }
}

std::vector<DCTextEntry> PaintedTexts(CMemWnd& w, const wchar_t* prefix)
{
  std::vector<DCTextEntry> log, found;
  w.m_MemDC.SetTextLog(&log);
  w.RepaintMemDC();
  // The log is a local, so it must be detached before returning.
  w.m_MemDC.SetTextLog(nullptr);
  for (const DCTextEntry& e : log)
    if (e.text.Find(prefix) == 0) found.push_back(e);
  return found;
}

}  // namespace korvane::test
