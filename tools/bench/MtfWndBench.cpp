// The MTF display's 3-D repaint at 800 × 600 (10,800 polygons, a new context and the glyph lists
// each time), as while the operator turns it, beside a GL clear-and-copy of the same picture.
// Goal: 60 ms.
#include "display/MtfSampling.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/MTFWnd.h"
#include "tools/bench/GlYardstick.h"

#include <cstdio>

int main()
{
  korvane::ui::EnsureApplication();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
  CMTFWnd w(CRect(0, 0, 800, 600), &host);
  CZernikeSurface surface;
  surface.m_r = 3000;
  surface.m_c[8] = 0.0003;
  ComputeMtf(surface, w.mtf);
  // Cells whose four corners are inside the matrix: every one of them is a polygon.
  int polygons = 0;
  for (int r = 0; r < 30; ++r)
    for (int a = 0; a < 360; ++a) {
      double v = 0;
      bool all = true;
      for (int k = 0; k < 4 && all; ++k) {
        const int ring = r + (k >= 2), angle = (a + (k == 1 || k == 2)) % 360;
        all = SampleMtf(w.mtf, ring * g_CosDeg[angle % 180], ring * g_SinDeg[angle % 180], v);
      }
      polygons += all;
    }
  w.m_Is3D = 1;
  w.m_TypeLines[0] = L"Modulation Transfer Function";
  int turn = 0;
  const double surfaceMs = TimeMs(20, [&] {
    w.m_RotZ = (w.m_RotZ + 3) % 360;
    w.m_RotX = (++turn * 2) % 90;
    w.RepaintMemDC();
  });
  const double clear = TimeMs(20, [&] { GlClearAndCopy(w.m_MemDC.GetSafeHdc()); });
  std::printf("MTF surface 800x600, %d polygons: %.2f ms (goal 60 ms, %.2f x), clear-and-copy %.2f ms (%.1f x)\n",
              polygons, surfaceMs, surfaceMs / 60.0, clear, surfaceMs / clear);
  return 0;
}
