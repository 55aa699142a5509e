// The RMS display's panel repaint at 1,000 × 800 (nine maps evaluated at every pixel of their
// discs) of a surface with all 45 terms, beside the table form's repaint of the same surface.
// Goal: 40 ms.
#include "exam/ZernikeSurface.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchTiming.h"
#include "screens/detail/RMSWnd.h"
#include "settings/RunState.h"

#include <cmath>
#include <cstdio>

int main()
{
  korvane::ui::EnsureApplication();
  SetEdition(1);
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 800), nullptr, 0);
  CRMSWnd w(CRect(0, 0, 1000, 800), &host);
  w.surface.m_r = 3000;
  for (int i = 3; i < ZERNIKE_TERMS; ++i)
    w.surface.m_c[i] = (i % 2 ? 0.3 : -0.2) / (1 + g_ZernikeN[i]) * g_ZernikeNorm[i] / w.surface.m_r;
  w.m_TypeLines[0] = L"Root Mean Square";
  w.tableMode = 0;
  const double panels = TimeMs(20, [&] { w.RepaintMemDC(); });
  w.tableMode = 1;
  const double table = TimeMs(20, [&] { w.RepaintMemDC(); });
  std::printf("RMS panels 1000x800: %.2f ms (goal 40 ms, %.2f x), table repaint %.2f ms (%.1f x)\n", panels,
              panels / 40.0, table, panels / table);
  return 0;
}
