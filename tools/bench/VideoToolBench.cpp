// The mono video tool's frame handler on simulator frames with " Pupil" and " Target" ticked:
// the copy into the picture, the pupil search, the overlays and the redraw. Prints the time per
// frame and its share of the camera's 33 ms frame period (goal under 50 %), and the pupil search
// alone, measured in the same run, for where the time goes.
#include "device/AcquisitionMessages.h"
#include "device/Hardware.h"
#include "device/VideoToolDlg.h"
#include "exam/EyeImage.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/SimulatorBench.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using namespace korvane::ui;

constexpr double kFramePeriodMs = 33.0;
constexpr int kWarmUpFrames = 10;
constexpr int kFrames = 200;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main()
{
  return RunOnSimulator("video_tool_bench", [](CHardware& hardware) {
    hardware.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hardware.m_videoSettings = &hardware.m_calibration.wfMonoVideo;
    hardware.SetIllumination(1, hardware.m_videoSettings->infraredLevel);
    double handler = 0.0, search = 0.0;
    int found = 0;
    test::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = static_cast<CVideoToolDlg&>(d);
      test::SetCheck(&dlg, 4225, true);
      test::SetCheck(&dlg, 4226, true);
      CEyeImage image;
      image.m_width = VIDEO_IMAGE_WIDTH;
      image.m_height = VIDEO_IMAGE_HEIGHT;
      image.m_fovW = hardware.m_calibration.videoFieldWidth;
      image.m_fovH = hardware.m_calibration.videoFieldHeight;
      for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
        hardware.StartFrameGrab();
        hardware.FinishFrameGrab();
        hardware.GetVideoImage();  // the conversion belongs to the worker's side
        const Clock::time_point t0 = Clock::now();
        dlg.SendMessage(WM_ACQ_FRAME_READY, 0, 0);
        const Clock::time_point t1 = Clock::now();
        image.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hardware.GetVideoImage());
        image.FindPupil();
        const Clock::time_point t2 = Clock::now();
        if (frame >= kWarmUpFrames) {
          handler += Ms(t0, t1);
          search += Ms(t1, t2);
          found += dlg.m_eyeImage.m_pupilFound;
        }
      }
      image.m_pixels.Clear();
      test::PressButton(&dlg, IDCANCEL);
    });
    CVideoToolDlg dlg(&hardware, nullptr);
    dlg.DoModal();
    const double perFrame = handler / kFrames;
    std::printf("video tool frame handler (copy + FindPupil + outline, counters and target + redraw): %.2f ms per "
                "frame = %.1f %% of the 33 ms frame period (goal < 50 %%)\n",
                perFrame, 100.0 * perFrame / kFramePeriodMs);
    std::printf("  the pupil search alone: %.2f ms (%.0f %% of the handler); pupil found in %d of %d frames\n",
                search / kFrames, perFrame > 0 ? 100.0 * search / handler : 0.0, found, kFrames);
  });
}
