// The depth-of-focus display as a large window at 1,920 × 1,080: one mouse move over the plot
// (the cursor follows it and the whole picture is repainted) beside a plain fill of the same
// picture. Goal: 8 ms.
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchTiming.h"
#include "screens/detail/DOFWnd.h"

#include <cmath>
#include <cstdio>

int main()
{
  korvane::ui::EnsureApplication();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  Matrix<double> x, y;
  x.Create(25);
  y.Create(25);
  for (int i = 0; i < 25; ++i) {
    x[i] = -3.0 + 0.25 * i;
    y[i] = 0.6 * std::exp(-std::pow((x[i] - 0.5) / 0.8, 2));
  }
  CDOFWnd w(CRect(0, 0, 1920, 1080), x, y, &host);
  w.m_Type = 61;
  w.m_SmallButtons = 0;
  w.m_TypeLines[0] = L"Through-focus VSOTFa";
  w.CreateAbsRelButton();
  w.RepaintMemDC();
  int step = 0;
  const double move = TimeMs(50, [&] {
    w.OnMouseMove(0, CPoint(w.left + 10 + (step++ * 7) % (w.right - w.left - 20), (w.top + w.bottom) / 2));
  });
  const double fill = TimeMs(50, [&] { w.m_MemDC.FillSolidRect(0, 0, w.m_w, w.m_h, 0); });
  std::printf("DOF display 1920x1080, mouse-move repaint: %.2f ms (goal 8 ms, %.2f x), plain fill %.2f ms (%.1f x)\n",
              move, move / 8.0, fill, move / fill);
  return 0;
}
