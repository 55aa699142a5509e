// The review dialog's rebuild, which follows every drag move and wheel notch, on the Placido
// picture of a topography exam of the simulated instrument with its pupil, limbus and rings: the
// pixel copy alone (reference) against a whole CImageDlg rebuild plus paint. Goal: rebuild plus
// paint under 8 ms, so that a drag keeps up with 60 Hz.
// The same for CImageDlg1's measuring disk of 9 mm on the picture at 10 µm a pixel (a 903 × 903
// ring mask): a drag move, which reuses the mask, and a wheel step, which rebuilds it.
#include "imagereview/ImageDlg.h"
#include "imagereview/ImageDlg1.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchSimulatedExams.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 200;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The exam's picture as the review dialog gets it: its features found, every ring shown.
CEyeImage TakeEye()
{
  CCTExam exam = BenchCT();
  CEyeImage& image = exam.m_eyeImage;
  // The topography processing finds no pupil; the dialog's own search finds it on the picture.
  if (!image.m_pupilFound) image.FindPupil();
  if (!image.m_pupilFound || !image.m_limbusFound || !image.m_ringsFound) {
    std::fprintf(stderr, "no pupil, limbus or rings on the simulated exam's picture: the benchmark fails\n");
    std::exit(1);
  }
  return image;
}

}  // namespace

int main()
{
  using namespace korvane::ui::test;
  const CEyeImage image0 = TakeEye();
  PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  CEyeImage image = image0;
  const int W = image.m_width, H = image.m_height;
  double copyMs = 0.0, rebuildMs = 0.0;
  {
    UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = static_cast<CImageDlg&>(d);
      dlg.CheckDlgButton(IDC_IR_PUPIL, BST_UNCHECKED);
      dlg.CheckDlgButton(IDC_IR_RINGS, BST_CHECKED);
      RunUntilIdle();
      // The reference: the image rows into the picture, nothing else.
      const int stride = dlg.MemDC.Stride();
      auto t0 = Clock::now();
      for (int r = 0; r < kRounds; ++r)
        for (int y = 0; y < H; ++y)
          std::memcpy(dlg.MemDC.m_RGBData + (size_t)y * stride, image.m_pixels.data + (size_t)y * image.m_pixels.cols,
                      3 * (size_t)W);
      auto t1 = Clock::now();
      for (int r = 0; r < kRounds; ++r) {
        // Pupil and limbus shown too, as while a ring edit shows them.
        dlg.RedrawImage();
        dlg.UpdateWindow();
      }
      auto t2 = Clock::now();
      copyMs = Ms(t0, t1) / kRounds;
      rebuildMs = Ms(t1, t2) / kRounds;
      PressButton(&dlg, IDCANCEL);
    });
    CImageDlg dlg(nullptr, &image, 0);
    dlg.DoModal();
  }
  double dragMs = 0.0, wheelMs = 0.0;
  {
    CEyeImage fine = image0;
    fine.m_fovW = 10.0 * W;
    fine.m_fovH = 10.0 * H;
    fine.m_diskSet = 1;
    fine.m_diskR = 4500.0;
    fine.m_diskInnerR = 1500.0;
    UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = static_cast<CImageDlg1&>(d);
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IR_DISK, BN_CLICKED), 0);
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IR_DISK_MANUAL, BN_CLICKED), 0);
      RunUntilIdle();
      const CPoint centre(dlg.ImageLeft + W / 2, dlg.ImageTop + H / 2);
      dlg.OnLButtonDown(MK_LBUTTON, centre);
      auto t0 = Clock::now();
      for (int r = 0; r < kRounds; ++r) {
        dlg.OnMouseMove(MK_LBUTTON, CPoint(centre.x + (r % 2 ? 1 : -1), centre.y));
        dlg.UpdateWindow();
      }
      auto t1 = Clock::now();
      dlg.OnLButtonUp(0, centre);
      for (int r = 0; r < kRounds; ++r) {
        // Up and down in turn: the opening changes size every step, so the mask is rebuilt.
        dlg.OnMouseWheel(0, (short)(r % 2 ? -120 : 120), centre);
        dlg.UpdateWindow();
      }
      auto t2 = Clock::now();
      dragMs = Ms(t0, t1) / kRounds;
      wheelMs = Ms(t1, t2) / kRounds;
      PressButton(&dlg, IDCANCEL);
    });
    CImageDlg1 dlg(nullptr, &fine, 0);
    dlg.DoModal();
  }
  std::printf("pixel copy          %8.3f ms (reference)\n", copyMs);
  std::printf("rebuild plus paint  %8.3f ms, %.1f x the copy, goal under 8 ms: %s\n", rebuildMs,
              copyMs > 0 ? rebuildMs / copyMs : 0.0, rebuildMs < 8.0 ? "met" : "missed");
  std::printf("9 mm disk, drag     %8.3f ms, %.1f x the copy, %.2f x the ring rebuild, goal under 8 ms: %s\n", dragMs,
              copyMs > 0 ? dragMs / copyMs : 0.0, rebuildMs > 0 ? dragMs / rebuildMs : 0.0, dragMs < 8.0 ? "met" : "missed");
  std::printf("9 mm disk, wheel    %8.3f ms, %.1f x the copy, %.2f x the ring rebuild, goal under 8 ms: %s\n", wheelMs,
              copyMs > 0 ? wheelMs / copyMs : 0.0, rebuildMs > 0 ? wheelMs / rebuildMs : 0.0, wheelMs < 8.0 ? "met" : "missed");
  return 0;
}
