// A full-screen memory picture: 2,000 lines and 200 strings drawn, then painted to the window.
// Prints the time per frame against the 16 ms of a 60 Hz screen, and the user-interface thread's
// own processor time beside it: on a loaded machine the wall time also counts the waits.
#include "display/MemWnd.h"
#include "platform/ui/TestDriver.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
class CBenchWnd : public CMemWnd {
public:
  void RepaintMemDC() override
  {
    ClearBackground();
    for (int i = 0; i < 2000; ++i)
      m_MemDC.DrawLine((i * 37) % m_w, (i * 91) % m_h, (i * 53 + 400) % m_w, (i * 17 + 300) % m_h, 1 + i % 2,
                       RGB(i % 256, (i * 7) % 256, 255));
    CFont font;
    font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    for (int i = 0; i < 200; ++i)
      m_MemDC.DrawTextAligned(L"Sphere -1.25 D  Cylinder 0.50 D", CRect((i * 97) % (m_w - 300), (i * 41) % (m_h - 20), (i * 97) % (m_w - 300) + 300, (i * 41) % (m_h - 20) + 20),
                              &font, 0xFFFFFF, i % 3, (COLORREF)-1);
    DrawFrame();
  }
};
}  // namespace

int main()
{
  korvane::ui::EnsureApplication();
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  CBenchWnd wnd;
  wnd.Create(CRect(0, 0, 1920, 1080), &host);
  korvane::ui::test::RunUntilIdle(200);
  wnd.Repaint();  // the first frame shapes the strings and faults the buffers in
  const int frames = 30;
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) wnd.Repaint();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
  double cpu = ((cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6) / frames;
  std::printf("memory picture 1920x1080, 2000 lines + 200 strings + paint: %.2f ms/frame (%.2f x the 16 ms frame), "
              "%.2f ms processor time of the drawing thread\n", ms, ms / 16.0, cpu);
  return 0;
}
