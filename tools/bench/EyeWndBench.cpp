// The eye window at full-HD on a wavefront exam of the simulated instrument: a whole repaint
// (eye image, blended map, grid, labels, colour bar) as the screen asks for it with nothing
// changed, after a scale change and after an exam change (nothing kept holds), and a cursor move
// (the saved picture put back and the readout drawn), each beside a plain fill of the same
// picture; and one 3-D repaint of the exam's polar wavefront map, filled with its grid, beside a
// clear-and-copy of the same size through the off-screen GL layer.
// Goals: 16 ms, 2 ms, 50 ms.
#include "display/EyeWnd.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/GlYardstick.h"
#include "platform/ui/TestDriver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// The exam's wavefront as the summary screens map it: flat at one pixel a step, and polar.
void MakeMaps(CEyeWnd& w, const CWFExam& exam)
{
  CreateWavefrontMap(w.m_Map, exam.m_wavefront, 1 / w.m_k);
  CreatePolarWavefrontMap(w.m_PolarMap, exam.m_wavefront);
}

void Setup(CEyeWnd& w, CWFExam& exam)
{
  w.m_pWFExam = &exam;
  w.m_Type = 10;
  w.m_ShowImage = w.m_ShowMap = w.m_BlendMap = 1;
  w.m_Units = L"µm";
  w.m_TypeLines[0] = L"TOTAL Wavefront Map";
  for (int i = 0; i < 15; ++i) w.m_Colors[i] = RGB(i * 17, 255 - i * 17, 128);
  MakeMaps(w, exam);
}

void Report(const char* what, double ms, double cpu, double goal, const char* reference, double referenceMs)
{
  std::printf("%-38s %6.2f ms (%6.2f ms processor time), goal %.0f ms: %.2f x, %.1f x the %s  %s\n", what, ms,
              cpu, goal, ms / goal, ms / referenceMs, reference, ms <= goal ? "met" : "MISSED");
}

}  // namespace

int main()
{
  CWFExam exam = BenchWF(), other = exam;
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  // Another exam's picture: the same eye a shade darker.
  for (int i = 0; i < other.m_eyeImage.m_pixels.rows * other.m_eyeImage.m_pixels.cols; ++i)
    other.m_eyeImage.m_pixels.data[i] = (BYTE)(other.m_eyeImage.m_pixels.data[i] * 7 / 8);

  CEyeWnd flat(CRect(0, 0, 1920, 1080), &host);
  Setup(flat, exam);
  korvane::ui::test::RunUntilIdle(200);
  double fillCpu, repaintCpu, scaleCpu, examCpu, cursorCpu;
  const double fill = TimeMs(20, [&] { flat.m_MemDC.FillSolidRect(0, 0, 1920, 1080, 0x102030); }, &fillCpu);
  const double repaint = TimeMs(20, [&] { flat.RepaintMemDC(); }, &repaintCpu);
  int step = 0;
  const double scale = TimeMs(20, [&] {
    flat.m_Middle = ++step % 2 ? 0.25 : 0.0;
    flat.RepaintMemDC();
  }, &scaleCpu);
  const double examChange = TimeMs(20, [&] {
    flat.m_pWFExam = ++step % 2 ? &other : &exam;
    flat.RepaintMemDC();
  }, &examCpu);
  flat.m_pWFExam = &exam;
  flat.RepaintMemDC();
  const double cursor = TimeMs(200, [&] {
    ++step;
    flat.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(900 + step % 200, 500 + step % 100));
  }, &cursorCpu);
  std::printf("eye window 1920x1080 (plain fill %.3f ms, %.3f ms processor time)\n", fill, fillCpu);
  Report("  full repaint", repaint, repaintCpu, 16, "fill", fill);
  Report("  full repaint after a scale change", scale, scaleCpu, 16, "fill", fill);
  Report("  full repaint after an exam change", examChange, examCpu, 16, "fill", fill);
  Report("  cursor move", cursor, cursorCpu, 2, "fill", fill);

  CEyeWnd view(CRect(0, 0, 800, 600), &host);
  Setup(view, exam);
  view.m_Is3D = 1;
  view.m_Fill3D = view.m_Grid3D = 1;
  double glCpu, clearCpu;
  const double gl = TimeMs(10, [&] { view.RepaintMemDC(); }, &glCpu);
  // The reference: a context on the same picture that only clears and copies back.
  const double clear = TimeMs(10, [&] { GlClearAndCopy(view.m_MemDC.GetSafeHdc()); }, &clearCpu);
  std::printf("3-D view 800x600 (clear-and-copy %.2f ms, %.2f ms processor time)\n", clear, clearCpu);
  char rings[64];
  std::snprintf(rings, sizeof rings, "  %d rings filled with grid", view.m_PolarMap.m_n + 1);
  Report(rings, gl, glCpu, 50, "clear-and-copy", clear);
  return 0;
}
