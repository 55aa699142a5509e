// The PSF display's relief repaint at 800 × 600 of a 1024-cell PSF with 100,000 lit cells, as
// while the operator turns it, beside a GL clear-and-copy of the same picture. Goal: 50 ms.
#include "platform/gl/GL.h"
#include "tools/bench/GlYardstick.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchTiming.h"
#include "screens/detail/PSFWnd.h"

#include <cmath>
#include <cstdio>

int main()
{
  korvane::ui::EnsureApplication();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
  CPSFWnd w(CRect(0, 0, 800, 600), &host);
  const int N = 1024;
  CPsf& psf = w.psf;
  psf.m_pixelsPerArcmin = 4;
  psf.m_image.Create(N, N);
  // A disc of radius 178 cells above 0.01: about 100,000 lit cells.
  int lit = 0;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) {
      const double d = std::hypot(c - 512.0, r - 512.0);
      const double v = d < 178 ? 0.02 + 0.98 * std::exp(-d * d / 800.0) : 0.0;
      psf.m_image.data[(size_t)r * N + c] = v;
      lit += v > 0.01;
    }
  psf.m_centreColumn = psf.m_centreRow = 512;
  psf.m_strehl = 0.2;
  psf.m_r50 = 5;
  w.showR50 = 1;
  w.zoom = 100;
  w.m_Is3D = 1;
  int turn = 0;
  const double relief = TimeMs(10, [&] {
    w.m_RotZ = (w.m_RotZ + 3) % 360;
    w.m_RotX = (++turn * 2) % 90;
    w.RepaintMemDC();
  });
  const double clear = TimeMs(10, [&] { GlClearAndCopy(w.m_MemDC.GetSafeHdc()); });
  std::printf("PSF relief 800x600, 1024-cell PSF with %d lit cells: %.2f ms (goal 50 ms, %.2f x), "
              "clear-and-copy %.2f ms (%.1f x)\n", lit, relief, relief / 50.0, clear, relief / clear);
  return 0;
}
