// The eye window at full-HD: a whole repaint (eye image, blended map, grid, labels, colour bar)
// and a cursor move (the saved picture put back and the readout drawn), each beside a plain
// fill of the same picture; and one 3-D repaint of a 50-ring map, filled with its grid, beside a
// clear-and-copy of the same size through the off-screen GL layer. Goals: 16 ms, 2 ms, 50 ms.
#include "display/EyeWnd.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "tools/bench/BenchEyePicture.h"
#include "tools/bench/GlYardstick.h"
#include "platform/ui/TestDriver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

void MakeEye(CWFExam& exam)
{
  FillBenchEyePicture(exam.m_eyeImage);
  exam.m_header.eye = 1;
}

void MakeMaps(CEyeWnd& w)
{
  CSquareMap& map = w.m_Map;
  map.m_r = 5000;
  map.m_step = 1 / w.m_k;
  map.m_n = RoundToInt(5000 * w.m_k);
  const int side = 2 * map.m_n + 1;
  map.m_values.Create(side, side);
  for (int i = -map.m_n; i <= map.m_n; ++i)
    for (int j = -map.m_n; j <= map.m_n; ++j) {
      double x = j / w.m_k, y = i / w.m_k, r = std::hypot(x, y);
      map.m_values.data[(size_t)(i + map.m_n) * side + j + map.m_n] = r > 5000 ? 1e9 : 6 * (x * x - y * y) / 25e6;
    }
  CPolarMap& polar = w.m_PolarMap;
  polar.m_n = 50;
  polar.m_step = 100;
  polar.m_r = 5000;
  polar.m_values.Create(51, 360);
  for (int t = 0; t <= 50; ++t)
    for (int m = 0; m < 360; ++m) {
      double q = (t / 50.0) * (t / 50.0);
      polar.m_values.data[t * 360 + m] = 7 * q - 3.5 + 2 * q * std::cos(2 * m * M_PI / 180);
    }
}

void Setup(CEyeWnd& w, CWFExam& exam)
{
  w.m_pWFExam = &exam;
  w.m_Type = 10;
  w.m_ShowImage = w.m_ShowMap = w.m_BlendMap = 1;
  w.m_Units = L"µm";
  w.m_TypeLines[0] = L"TOTAL Wavefront Map";
  for (int i = 0; i < 15; ++i) w.m_Colors[i] = RGB(i * 17, 255 - i * 17, 128);
  MakeMaps(w);
}

}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  CWFExam exam;
  MakeEye(exam);

  CEyeWnd flat(CRect(0, 0, 1920, 1080), &host);
  Setup(flat, exam);
  korvane::ui::test::RunUntilIdle(200);
  double fillCpu, repaintCpu, cursorCpu;
  const double fill = TimeMs(20, [&] { flat.m_MemDC.FillSolidRect(0, 0, 1920, 1080, 0x102030); }, &fillCpu);
  const double repaint = TimeMs(20, [&] { flat.RepaintMemDC(); }, &repaintCpu);
  int step = 0;
  const double cursor = TimeMs(200, [&] {
    ++step;
    flat.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(900 + step % 200, 500 + step % 100));
  }, &cursorCpu);
  std::printf("eye window 1920x1080, full repaint: %.2f ms (goal 16 ms, %.2f x; %.2f ms processor time), "
              "plain fill %.3f ms (%.1f x the fill)\n", repaint, repaint / 16.0, repaintCpu, fill, repaint / fill);
  std::printf("eye window 1920x1080, cursor move: %.3f ms (goal 2 ms, %.2f x; %.3f ms processor time), %.1f x the fill\n",
              cursor, cursor / 2.0, cursorCpu, cursor / fill);

  CEyeWnd view(CRect(0, 0, 800, 600), &host);
  Setup(view, exam);
  view.m_Is3D = 1;
  view.m_Fill3D = view.m_Grid3D = 1;
  const double gl = TimeMs(10, [&] { view.RepaintMemDC(); });
  // The reference: a context on the same picture that only clears and copies back.
  const double clear = TimeMs(10, [&] { GlClearAndCopy(view.m_MemDC.GetSafeHdc()); });
  std::printf("3-D view 800x600, 50 rings filled with grid: %.2f ms (goal 50 ms, %.2f x), clear-and-copy %.2f ms (%.1f x)\n",
              gl, gl / 50.0, clear, gl / clear);
  return 0;
}
