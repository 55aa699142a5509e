// The live loop on the simulated instrument with a new frame at every grab: per frame the grab
// thread, the conversion, FindPupil + FindVertex on the picture, and the frame message to a
// window that copies the picture into a memory window. Prints the time per frame and its share
// of the camera's 33 ms frame period (goal under 33 %), and where the time goes. A second pass
// sends each frame to the wavefront acquisition dialog, whose live-view update copies the
// picture, syncs its panels and draws the text panel and the overlays (goal under 50 %).
// The eye fixates (drift and micro-saccades), as the default eye does; the pupil and vertex work
// is set against a bare frame grab timed in the same run on the same machine.
#include "device/Hardware.h"
#include "device/LiveVideo.h"
#include "device/WFAcquisitionDlg.h"
#include "display/MemWnd.h"
#include "exam/EyeImage.h"
#include "foundation/Helpers.h"
#include "platform/base/Library.h"
#include "platform/base/Thread.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "platform/vorlick/VorlickControl.h"
#include "settings/Settings.h"
#include "tools/bench/SimulatorBench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;
using namespace korvane::ui;

constexpr double kFramePeriodMs = 33.0;
constexpr int kWarmUpFrames = 10;
constexpr int kFrames = 150;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The owner: copies each frame's picture into its memory window, as the live dialogs do.
class CViewWnd : public CWnd {
public:
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    static const MessageMap<CViewWnd> map{
        MapMessage(WM_ACQ_FRAME_READY, &CViewWnd::OnFrameReady),
        MapMessage(WM_ACQ_FINISHED, &CViewWnd::OnFinished),
    };
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  LRESULT OnFrameReady(WPARAM, LPARAM)
  {
    std::memcpy(picture.m_MemDC.m_RGBData, hardware->GetVideoImage(), VIDEO_IMAGE_BYTES);
    picture.Repaint();
    return 0;
  }
  LRESULT OnFinished(WPARAM, LPARAM)
  {
    finished = true;
    return 0;
  }
  CHardware* hardware = nullptr;
  CMemWnd picture;
  bool finished = false;
};

// The live loop with the alignment detectors of the wavefront acquisition on every frame.
class CBenchVideo : public CLiveVideo {
public:
  using CLiveVideo::CLiveVideo;
  int Run() override
  {
    CHardware& hw = *m_hardware;
    hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hw.SetIllumination(1, hw.m_videoSettings->infraredLevel);
    CEyeImage image;
    image.m_width = VIDEO_IMAGE_WIDTH;
    image.m_height = VIDEO_IMAGE_HEIGHT;
    image.m_fovW = hw.m_calibration.videoFieldWidth;
    image.m_fovH = hw.m_calibration.videoFieldHeight;
    Clock::time_point start;
    for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
      if (frame == kWarmUpFrames) start = Clock::now();
      const Clock::time_point t0 = Clock::now();
      hw.StartFrameGrab();
      const Clock::time_point d0 = Clock::now();
      if (detect) {
        image.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hw.GetVideoImage());
        image.FindPupil();
        image.FindVertex();
        if (shown) CopyResults(image, *shown);
      }
      const Clock::time_point t1 = Clock::now();
      if (frame >= kWarmUpFrames) detectors += Ms(d0, t1);
      if (detect) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, 0);
      const Clock::time_point t2 = Clock::now();
      hw.FinishFrameGrab();
      const Clock::time_point t3 = Clock::now();
      if (frame >= kWarmUpFrames) {
        work += Ms(t0, t1);
        message += Ms(t1, t2);
        join += Ms(t2, t3);
        found += image.m_pupilFound;
      }
    }
    total = Ms(start, Clock::now());
    image.m_pixels.Clear();
    m_owner->PostMessage(WM_ACQ_FINISHED, 0, 0);
    return 0;
  }
  double work = 0.0, message = 0.0, join = 0.0, total = 0.0, detectors = 0.0;
  int found = 0;
  bool detect = true;  // false: the bare grab, the reference
  CEyeImage* shown = nullptr;  // the detections the dialog draws, when a dialog is the owner

private:
  static void CopyResults(const CEyeImage& from, CEyeImage& to)
  {
    to.m_pupilFound = from.m_pupilFound;
    to.m_pupilX = from.m_pupilX;
    to.m_pupilY = from.m_pupilY;
    std::copy(std::begin(from.m_pupilR), std::end(from.m_pupilR), std::begin(to.m_pupilR));
    to.m_pupilMeanR = from.m_pupilMeanR;
    to.m_vertexFound = from.m_vertexFound;
    to.m_vertexX = from.m_vertexX;
    to.m_vertexY = from.m_vertexY;
  }
};

// The wavefront dialog in a manual capture with a 5 mm pattern, its own worker idle: the bench's
// loop sends the frames.
class CBenchWFDlg : public CWFAcquisitionDlg {
public:
  using CWFAcquisitionDlg::CWFAcquisitionDlg;
  BOOL OnInitDialog() override
  {
    CAcquisitionDlg::OnInitDialog();
    m_optionPanel.m_mode = WF_CAPTURE_MANUAL;
    m_optionPanel.m_ringView = 0;
    return TRUE;
  }
};

}  // namespace

int main()
{
  return RunOnSimulator("live_video_bench", [](CHardware& hardware) {
    CViewWnd view;
    view.hardware = &hardware;
    view.Create(nullptr, L"live video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0);
    view.picture.Create(CRect(0, 0, VIDEO_IMAGE_WIDTH, VIDEO_IMAGE_HEIGHT), &view);
    test::RunUntilIdle(200);
    auto setMotion = reinterpret_cast<PFN_Vorlick_SetMotion>(GetProcAddress(hardware.m_library, "Vorlick_SetMotion"));
    if (setMotion) setMotion(1, 0, 1);
    // The reference: grabs alone, each joined at once.
    CBenchVideo bare(&hardware);
    bare.detect = false;
    if (StartWorkerThread(&bare, &view))
      while (!view.finished) test::RunFor(1);
    EndWorkerThread(&bare);
    view.finished = false;
    CBenchVideo video(&hardware);
    if (StartWorkerThread(&video, &view))
      while (!view.finished) test::RunFor(1);
    EndWorkerThread(&video);
    const double grab = bare.total / kFrames, detectors = video.detectors / kFrames;
    std::printf("bare frame grab (reference, this run): %.2f ms per frame\n", grab);
    std::printf("pupil and vertex work on the fixating eye: %.2f ms per frame = %.2f x the bare grab = %.1f %% of the "
                "33 ms frame period (goal < 33 %%)\n",
                detectors, grab > 0.0 ? detectors / grab : 0.0, 100.0 * detectors / kFramePeriodMs);
    const double perFrame = video.total / kFrames;
    std::printf("live loop (grab + conversion + FindPupil + FindVertex + frame message and copy): %.2f ms per frame "
                "= %.1f %% of the 33 ms frame period (goal < 33 %%)\n",
                perFrame, 100.0 * perFrame / kFramePeriodMs);
    std::printf("  per frame: conversion and detectors %.2f ms, frame message %.2f ms, wait for the grab %.2f ms; "
                "pupil found in %d of %d frames\n",
                video.work / kFrames, video.message / kFrames, video.join / kFrames, video.found, kFrames);
    view.DestroyWindow();

    CSettings settings = g_Settings;
    CWFAcquisition worker(&hardware, &settings);
    worker.m_exam.m_scanDiameter = 5000.0;
    worker.m_manualScanRadius = 2500.0;
    worker.m_exam.CreateScanPattern(worker.m_manualScanRadius);
    CBenchWFDlg dialog(nullptr, &worker, 1);
    CBenchVideo wfVideo(&hardware);
    wfVideo.shown = &worker.m_exam.m_eyeImage;
    test::UiScript script;
    script.AnswerDialog([&](CDialog&) {
      if (!StartWorkerThread(&wfVideo, &dialog)) dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EndWorkerThread(&wfVideo);
    const double wfPerFrame = wfVideo.total / kFrames;
    std::printf("live loop with the wavefront dialog's live-view update (picture copy, panel sync, text panel, overlays): "
                "%.2f ms per frame = %.1f %% of the 33 ms frame period (goal < 50 %%)\n",
                wfPerFrame, 100.0 * wfPerFrame / kFramePeriodMs);
    std::printf("  per frame: the live-view update %.2f ms = %.1f %% of the frame period\n", wfVideo.message / kFrames,
                100.0 * wfVideo.message / kFrames / kFramePeriodMs);
  });
}
