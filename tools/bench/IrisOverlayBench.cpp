// The iris alignment overlay at full-HD on a topography exam of the simulated instrument: a pan
// move (the zoomed picture stretched again with its ring, rays and marks) and a wheel notch, and
// the zoned eye window's cursor move, each beside a plain copy of the window picture.
// Goals: 16 ms, 16 ms, 2 ms.
#include "display/NewEyeWnd.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "platform/ui/TestDriver.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchTiming.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The operator's measuring disk over the exam's picture, which the zoned eye window shows.
void DrawDisk(CEyeImage& im)
{
  im.m_diskSet = 1;
  im.m_diskR = 3000;
  im.m_diskInnerR = 2000;
}

}  // namespace

int main()
{
  CCTExam exam = BenchCT();
  // The topography processing finds no pupil; the operator's review finds it on the picture.
  if (!exam.m_eyeImage.m_pupilFound) exam.m_eyeImage.FindPupil();
  if (!exam.m_eyeImage.m_limbusFound || !exam.m_eyeImage.m_pupilFound) {
    std::fprintf(stderr, "no limbus or pupil on the simulated exam's picture: the benchmark fails\n");
    return 1;
  }
  DrawDisk(exam.m_eyeImage);
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);

  CCTBrennAliWnd overlay(&host, CRect(0, 0, 1920, 1080), &exam, 0);
  korvane::ui::test::RunUntilIdle(200);
  const size_t bytes = (size_t)overlay.m_MemDC.Stride() * overlay.m_h;
  std::vector<BYTE> copy(bytes);
  const double plain = TimeMs(50, [&] { std::memcpy(copy.data(), overlay.m_MemDC.m_RGBData, bytes); });

  for (int i = 0; i < 9; ++i) overlay.HandleMouseWheel(0, 120, 960, 540);
  const CPoint centre((overlay.m_x0 + overlay.m_x1) / 2, overlay.m_y0 + overlay.m_rh / 2);
  overlay.OnLButtonDown(MK_LBUTTON, centre);
  int step = 0;
  double panCpu = 0, wheelCpu = 0, cursorCpu = 0;
  const double pan = TimeMs(40, [&] {
    ++step;
    overlay.OnMouseMove(MK_LBUTTON, centre + CPoint(step % 40 - 20 + 1, step % 30 - 15));
  }, &panCpu);
  overlay.OnLButtonUp(0, centre);
  int notch = 0;
  const double wheel = TimeMs(40, [&] { overlay.HandleMouseWheel(0, (short)(++notch % 2 ? 120 : -120), 960, 540); }, &wheelCpu);
  // On a loaded machine the wall time also counts the waits: the processor time is given too.
  std::printf("iris overlay 1920x1080, pan move: %.2f ms (goal 16 ms, %.2f x; %.2f ms processor time), plain copy %.3f ms "
              "(%.1f x the copy)\n", pan, pan / 16.0, panCpu, plain, pan / plain);
  std::printf("iris overlay 1920x1080, wheel notch: %.2f ms (goal 16 ms, %.2f x; %.2f ms processor time), %.1f x the copy\n",
              wheel, wheel / 16.0, wheelCpu, wheel / plain);

  CNewEyeWnd eye(CRect(0, 0, 1920, 1080), &host, 4000);
  eye.m_pCTExam = &exam;
  eye.m_Type = 31;
  eye.m_ShowImage = eye.m_ShowPupil = eye.m_ShowLimbus = eye.m_ShowDisk = 1;
  eye.RepaintMemDC();
  int move = 0;
  const double cursor = TimeMs(200, [&] {
    ++move;
    eye.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000 + move % 200, 500 + move % 100));
  }, &cursorCpu);
  std::printf("zoned eye window 1920x1080, cursor move: %.3f ms (goal 2 ms, %.2f x; %.3f ms processor time), %.1f x the "
              "copy\n", cursor, cursor / 2.0, cursorCpu, cursor / plain);
  return 0;
}
