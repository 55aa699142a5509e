// The three video service tools on the simulated instrument: the active block, the live video
// between "Start" and "Abort", the sliders and the command word, the overlays, the timed
// preview, the frame movement arrows and what OK and Cancel leave in the working calibration.
#include "device/Hardware.h"
#include "device/LiveVideo.h"
#include "device/Video2ToolDlg.h"
#include "device/VideoMoveDlg.h"
#include "device/VideoToolDlg.h"
#include "foundation/Helpers.h"
#include "tests/device/ToolFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using devicetest::PixelAt;
using devicetest::RenderPath;
using devicetest::RunUntil;
namespace ui = korvane::ui::test;

// Drives the three dialogs through modal runs, with the steps of a test executed inside the
// dialog's message loop. A test puts values into the working calibration, constructs the dialog,
// works its controls by id and then compares the widgets, the calibration, the drawn picture or
// the simulator's log. The video runs beside the script, so a step waits for a frame count or for
// IsRunning to drop before it looks. The two ids are Start and Abort in the mono and colour tools;
// the frame-moving tool uses 8023 and 8024.
constexpr int kStart = 4140, kAbort = 4141;

// The mono tool with a look at every frame it draws.
class CWatchedVideoToolDlg : public CVideoToolDlg {
public:
  using CVideoToolDlg::CVideoToolDlg;
  void DrawOverFrame() override
  {
    CVideoToolDlg::DrawOverFrame();
    ++frames;
    if (onFrame) onFrame();
  }
  std::function<void()> onFrame;
  int frames = 0;
};

class VideoToolTest : public devicetest::ToolTest {
protected:
  // Runs a dialog with the steps given; a video left running is aborted and the dialog cancelled.
  template <class Dlg>
  int Run(Dlg& dlg, const std::function<void(Dlg&)>& steps)
  {
    // DoModal blocks until the dialog closes, so the script has to be in place before it and the
    // steps run from within. A failed ASSERT leaves just the steps; the lines after them still
    // stop the video and close the dialog.
    ui::UiScript script;
    script.AnswerDialog([&](CDialog&) {
      steps(dlg);
      if (dlg.IsRunning()) {
        ui::PressButton(&dlg, (int)dlg.IDD == (int)CVideoMoveDlg::IDD ? 8024 : kAbort);
        // Cancel is disabled while the video runs, so the dialog could not be closed before the
        // abort has taken effect.
        RunUntil([&] { return !dlg.IsRunning(); });
      }
      // A step that pressed OK has already closed the dialog; skipping Cancel then keeps IDOK as
      // the result.
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    });
    return (int)dlg.DoModal();
  }
  static std::string Text(CWnd* dlg, int id) { return ui::GetText(dlg, id).ToAnsi().GetString(); }
  static void MoveSlider(CDialog& dlg, int id, int pos)
  {
    auto* slider = static_cast<CSliderCtrl*>(dlg.GetDlgItem(id));
    slider->SetPos(pos);
    // Setting a slider's position by program sends no scroll message on Windows, so the one a
    // dragged thumb would cause is sent by hand.
    dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), (LPARAM)slider->m_hWnd);
  }
  bool WaitForFrames(CVideoToolBase& dlg, unsigned int frames)
  {
    // The threshold is a total, not a number of further frames; to wait for new ones, add to the
    // present count, as moved + 4 does.
    return RunUntil([&] { return dlg.m_liveVideo->m_frameCount >= frames; });
  }
};

// The tools' fixture fails a test on a report it did not name, a widget call off the
// user-interface thread among them.
TEST_F(VideoToolTest, AnUnexpectedReportFailsTheTest) { korvane::test::ProbeFixtureHandler(m_asserts); }

TEST_F(VideoToolTest, BrightnessReachesTheCameraBeforeTheNextFrameAndCancelRestores)
{
  CVideoSettings& mono = hardware->m_calibration.wfMonoVideo;
  mono.brightness = 120;
  mono.contrast = 90;
  mono.infraredLevel = 40;
  // Starts with the other block active, so that the check after the constructor proves a switch.
  hardware->m_videoSettings = &hardware->m_calibration.wfColorVideo;
  CWatchedVideoToolDlg dlg(hardware.get(), nullptr);
  EXPECT_EQ(hardware->m_videoSettings, &mono) << "the constructor makes the mono block active";
  bool lateFrame = false;
  EXPECT_EQ(Run<CVideoToolDlg>(dlg, [&](CVideoToolDlg&) {
              EXPECT_EQ(Text(&dlg, 4145), "120");
              EXPECT_EQ(Text(&dlg, 4143), "40");
              EXPECT_EQ(dlg.m_brightnessSlider.GetPos(), 120);
              int lo = 0, hi = 0;
              dlg.m_infraredSlider.GetRange(lo, hi);
              EXPECT_EQ(hi, 100);
              EXPECT_FALSE(dlg.GetDlgItem(kAbort)->IsWindowEnabled());
              ui::PressButton(&dlg, kStart);
              ASSERT_TRUE(dlg.IsRunning());
              for (int id : {(int)IDOK, (int)IDCANCEL, kStart}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
              EXPECT_TRUE(dlg.GetDlgItem(kAbort)->IsWindowEnabled());
              ASSERT_TRUE(WaitForFrames(dlg, 3));
              sim.ClearLog();
              MoveSlider(dlg, 4151, 200);
              EXPECT_EQ(Text(&dlg, 4145), "200");
              EXPECT_EQ(mono.brightness, 200);
              // The worker takes the word after the frame it is on; the frame after that must
              // come with the camera already set.
              const unsigned int moved = dlg.m_liveVideo->m_frameCount;
              // With moved at 10, frame 11 may already be under way and is let off; from frame 12
              // on, a log without the brightness call marks the frame as late. The flag is tested
              // after the dialog has closed.
              dlg.onFrame = [&] {
                if (dlg.m_liveVideo->m_frameCount >= moved + 2 && sim.Calls("SetVideoBrightness").empty()) lateFrame = true;
              };
              ASSERT_TRUE(WaitForFrames(dlg, moved + 4));
              // The hook holds `moved`, a local of this step, by reference while frames go on
              // being drawn until Abort, so it must be removed before the step ends.
              dlg.onFrame = nullptr;
              // One move gives exactly one call, although several frames followed it.
              EXPECT_EQ(sim.Calls("SetVideoBrightness"), std::vector<std::string>{"SetVideoBrightness(200)"});
              // Esc while running leaves the dialog open.
              ui::PressKey(&dlg, VK_ESCAPE);
              EXPECT_TRUE(dlg.IsWindowVisible());
              EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("video-tool-running")));
              ui::PressButton(&dlg, kAbort);
              ASSERT_TRUE(RunUntil([&] { return !dlg.IsRunning(); }));
              for (int id : {(int)IDOK, (int)IDCANCEL, kStart}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
              EXPECT_FALSE(dlg.GetDlgItem(kAbort)->IsWindowEnabled());
              // While idle a slider only changes the calibration.
              sim.ClearLog();
              MoveSlider(dlg, 4152, 33);
              EXPECT_EQ(mono.contrast, 33);
              EXPECT_TRUE(sim.Calls("SetVideoContrast").empty());
            }),
            IDCANCEL);
  EXPECT_FALSE(lateFrame);
  // Cancel undoes both the change made while running (120 to 200) and the one made while idle (90
  // to 33).
  EXPECT_EQ(mono.brightness, 120);
  EXPECT_EQ(mono.contrast, 90);
  EXPECT_EQ(mono.infraredLevel, 40);
  EXPECT_EQ(hardware->m_videoSettings, &mono) << "the active block stays after closing";
}

TEST_F(VideoToolTest, PupilOutlineAndTargetAreDrawnOverTheFrame)
{
  VorlickEyeModel eye = PlainEye();
  eye.pupilRadius = 2000.0;
  // An off-centre pupil gives the line from the picture centre to the pupil centre some length to
  // be found by.
  eye.decentrationX = 900.0;
  eye.decentrationY = 600.0;
  sim.SetEyeModel(&eye);
  CVideoToolDlg dlg(hardware.get(), nullptr);
  const double sx = VIDEO_IMAGE_WIDTH / hardware->m_calibration.videoFieldWidth;
  const double sy = VIDEO_IMAGE_HEIGHT / hardware->m_calibration.videoFieldHeight;
  Run<CVideoToolDlg>(dlg, [&](CVideoToolDlg&) {
    ui::SetCheck(&dlg, 4225, true);
    ui::SetCheck(&dlg, 4226, true);
    ui::PressButton(&dlg, kStart);
    ASSERT_TRUE(WaitForFrames(dlg, 4));
    ui::PressButton(&dlg, kAbort);
    ASSERT_TRUE(RunUntil([&] { return !dlg.IsRunning(); }));
    EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("video-tool-pupil-target")));
    EXPECT_TRUE(ui::SavePictureToPng(&dlg.m_picture.m_MemDC, RenderPath("video-tool-picture")));
  });
  // The last frame drawn stays in the picture, with what was found in it.
  const CEyeImage& found = dlg.m_eyeImage;
  ASSERT_EQ(found.m_pupilFound, 1);
  EXPECT_NEAR(found.m_pupilX, 900.0, 150.0);
  EXPECT_NEAR(found.m_pupilY, 600.0, 150.0);
  const CMDC& picture = dlg.m_picture.m_MemDC;
  constexpr COLORREF kGreen = RGB(0, 255, 0), kGrey = RGB(159, 159, 159);
  int onOutline = 0;
  // The radii are in µm from the pupil centre, indexed by degree; the loop samples 24 of them, 15
  // degrees apart. Y is subtracted because picture rows grow downwards. Two misses are allowed.
  for (int d = 0; d < 360; d += 15) {
    const double r = found.m_pupilR[d];
    const int x = RoundToInt((r * g_CosDeg[d] + found.m_pupilX) * sx + 312);
    const int y = RoundToInt(233 - (r * g_SinDeg[d] + found.m_pupilY) * sy);
    onOutline += PixelAt(picture, x, y) == kGreen;
  }
  EXPECT_GE(onOutline, 22) << "the outline runs through the pupil's edge (target lines may cross it)";
  const int pupilX = RoundToInt(found.m_pupilX * sx + 312), pupilY = RoundToInt(233 - found.m_pupilY * sy);
  // A point one third of the way from (312, 233) to the pupil centre. With 624 pixels over 16,000
  // µm and 468 over 12,000, a pupil at (900, 600) lies at (347, 210) and the point at (323, 225).
  // It is about 720 µm from the pupil centre, well inside the 2000 µm outline, so green there
  // comes from the line. The 3 by 3 window allows for the line's rounding.
  const int midX = (2 * 312 + pupilX) / 3, midY = (2 * 233 + pupilY) / 3;
  int nearLine = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) nearLine += PixelAt(picture, midX + dx, midY + dy) == kGreen;
  EXPECT_GT(nearLine, 0) << "the line to the pupil centre";
  // Target circles centred on (312, 233): each side's pixels above and below the cross line.
  for (int r = 1000; r <= 4000; r += 1000) {
    const int rx = RoundToInt(sx * r), ry = RoundToInt(sy * r);
    EXPECT_EQ(PixelAt(picture, 312 - rx, 232), kGrey) << r;
    EXPECT_EQ(PixelAt(picture, 312 + rx, 234), kGrey) << r;
    EXPECT_EQ(PixelAt(picture, 311, 233 - ry), kGrey) << r;
  }
}

TEST_F(VideoToolTest, ColourToolPreviewsItsDelayAndKeepsWhatWasTyped)
{
  CCalibration& c = hardware->m_calibration;
  c.colorVideoDelay = 150;
  c.wfColorVideo.hue = 77;
  CVideo2ToolDlg dlg(hardware.get(), nullptr);
  EXPECT_EQ(hardware->m_videoSettings, &c.wfColorVideo);
  std::vector<std::string> lights, grabs;
  EXPECT_EQ(Run<CVideo2ToolDlg>(dlg, [&](CVideo2ToolDlg&) {
              EXPECT_EQ(Text(&dlg, 4226), "150");
              EXPECT_EQ(Text(&dlg, 4147), "77");
              EXPECT_EQ(dlg.m_sliders[4].GetPos(), 77);
              // A negative delay previews one frame and returns at once.
              ui::SetText(&dlg, 4226, L"-5");
              sim.ClearLog();
              ui::PressButton(&dlg, 4142);
              lights = CallsSince(0, {"SetIlluminationLevels"});
              grabs = CallsSince(0, {"GetMostRecentVideoFrame"});
              EXPECT_EQ(CallsSince(0, {"SetVideoBrightness", "SetVideoContrast", "SetVideoHue", "SetVideoSaturation"}).size(), 4u);
              EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("video2-tool-preview")));
              // A positive delay shows live frames for that long.
              ui::SetText(&dlg, 4226, L"280");
              sim.ClearLog();
              // The fixture runs the clock ten times as fast, so 280 ms here take about 28 ms of
              // real time; GetTickCount follows the same clock, which keeps the comparison valid.
              const DWORD before = GetTickCount();
              ui::PressButton(&dlg, 4142);
              EXPECT_GE(GetTickCount() - before, 280u) << "on the program's clock";
              EXPECT_GE(CallsSince(0, {"GetMostRecentVideoFrame"}).size(), 1u);
              // The preview is refused while the video runs.
              ui::PressButton(&dlg, kStart);
              EXPECT_FALSE(dlg.GetDlgItem(4142)->IsWindowEnabled());
              MoveSlider(dlg, 4153, 12);
              EXPECT_EQ(c.wfColorVideo.hue, 12);
              ui::PressButton(&dlg, kAbort);
              ASSERT_TRUE(RunUntil([&] { return !dlg.IsRunning(); }));
              EXPECT_TRUE(dlg.GetDlgItem(4142)->IsWindowEnabled());
              // The field still holds 280 from the second preview; the negative value is typed
              // again to show that OK stores it unclamped.
              ui::SetText(&dlg, 4226, L"-5");
              ui::PressButton(&dlg, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(grabs.empty()) << "no frame grabbed beyond the one shown";
  ASSERT_GE(lights.size(), 2u);
  // The preview must end dark: infrared, the first level, goes off and then white, the second; -1
  // leaves a light as it is.
  EXPECT_EQ(lights[lights.size() - 2], "SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)");
  EXPECT_EQ(lights.back(), "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)");
  EXPECT_EQ(c.colorVideoDelay, -5) << "the typed value is kept on OK";
  EXPECT_EQ(c.wfColorVideo.hue, 12);

  // Cancel puts the six values and the delay back.
  CVideo2ToolDlg again(hardware.get(), nullptr);
  EXPECT_EQ(Run<CVideo2ToolDlg>(again, [&](CVideo2ToolDlg&) {
              MoveSlider(again, 4150, 66);
              ui::SetText(&again, 4226, L"400");
            }),
            IDCANCEL);
  EXPECT_EQ(c.colorVideoDelay, -5);
  // This test has not touched whiteLevel before, so the saved calibration still holds the value it
  // had when the dialog opened.
  EXPECT_EQ(c.wfColorVideo.whiteLevel, hardware->m_savedCalibration.wfColorVideo.whiteLevel);
}

TEST_F(VideoToolTest, ArrowsMoveTheFrameWithinItsLimits)
{
  CCalibration& c = hardware->m_calibration;
  // 8 and 5 are the middle positions, shown as offset 0. An offset is its crop byte less 8
  // sideways or less 5 up and down, and a move shifts both sides oppositely, so right and left
  // keep adding up to 16 and bottom and top to 10.
  c.videoCropRight = 8;
  c.videoCropLeft = 8;
  c.videoCropBottom = 5;
  c.videoCropTop = 5;
  CVideoMoveDlg dlg(hardware.get(), nullptr);
  const double sx = VIDEO_IMAGE_WIDTH / c.videoFieldWidth;
  EXPECT_EQ(Run<CVideoMoveDlg>(dlg, [&](CVideoMoveDlg&) {
              EXPECT_EQ(Text(&dlg, 8025), "0.00");
              for (const CBtn& b : dlg.m_arrows) EXPECT_EQ(b.m_Enabled, 0);
              EXPECT_TRUE(dlg.m_arrows[0].m_Image.HasPixels()) << "the arrow picture is compiled in";
              EXPECT_EQ(dlg.m_arrows[0].m_Tip, CString(L"Video range move to left"));
              ui::PressButton(&dlg, 8023);
              ASSERT_TRUE(dlg.IsRunning());
              for (const CBtn& b : dlg.m_arrows) EXPECT_EQ(b.m_Enabled, 1);
              // Eight clicks take the left offset from 0 to 8 and the right one to -8; the ninth
              // falls on a disabled button.
              for (int i = 0; i < 9; ++i) {
                ui::Click(&dlg.m_arrows[0], CPoint(5, 5));
                ui::RunUntilIdle(200);
                if (i == 0) {
                  EXPECT_EQ(dlg.m_arrows[1].m_Enabled, 1);
                }
              }
              EXPECT_EQ(dlg.m_left, 8);
              EXPECT_EQ(dlg.m_right, -8);
              EXPECT_EQ(dlg.m_arrows[0].m_Enabled, 0) << "the limit disables the button; a ninth press does nothing";
              EXPECT_EQ(c.videoCropRight, 16);
              EXPECT_EQ(c.videoCropLeft, 0);
              CString left, right;
              // The labels show µm: 8 pixels at 624 pixels per 16,000 µm read 205.13.
              left.Format(L"%.2f", 8 / sx);
              right.Format(L"%.2f", -8 / sx);
              EXPECT_EQ(ui::GetText(&dlg, 8025), left);
              EXPECT_EQ(ui::GetText(&dlg, 8027), right);
              ui::Click(&dlg.m_arrows[3], CPoint(5, 5));
              ui::RunUntilIdle(200);
              EXPECT_EQ(c.videoCropTop, 6);
              EXPECT_EQ(c.videoCropBottom, 4);
              ASSERT_TRUE(WaitForFrames(dlg, 2));
              EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("video-move-running")));
              ui::PressButton(&dlg, 8024);
              ASSERT_TRUE(RunUntil([&] { return !dlg.IsRunning(); }));
              for (const CBtn& b : dlg.m_arrows) EXPECT_EQ(b.m_Enabled, 0);
              ui::PressButton(&dlg, IDOK);
            }),
            IDOK);
  EXPECT_EQ(c.videoCropRight, 16);
  EXPECT_EQ(c.videoCropTop, 6);

  // Bytes never set open as 0; one out of range opens as 0 and OK writes it back in range.
  const struct {
    uint8_t right, left, bottom, top;
    int l, r, u, d;
  } opened[] = {{0, 0, 0, 0, 0, 0, 0, 0}, {30, 8, 5, 7, 0, 0, 0, 2}, {3, 13, 10, 0, -5, 5, 5, -5}};
  // Row two: right 30 would mean an offset of 22, beyond the limit of 8, so left opens as 0 and OK
  // writes 8. Row three: 3, 13, 10, 0 give -5, 5, 5, -5; a zero among set bytes is a real
  // position, whereas four zeros open as the middle and are saved as 8 and 5.
  for (const auto& o : opened) {
    c.videoCropRight = o.right;
    c.videoCropLeft = o.left;
    c.videoCropBottom = o.bottom;
    c.videoCropTop = o.top;
    CVideoMoveDlg move(hardware.get(), nullptr);
    EXPECT_EQ(Run<CVideoMoveDlg>(move, [&](CVideoMoveDlg&) { ui::PressButton(&move, IDOK); }), IDOK);
    EXPECT_EQ(move.m_left, o.l);
    EXPECT_EQ(move.m_right, o.r);
    EXPECT_EQ(move.m_up, o.u);
    EXPECT_EQ(move.m_down, o.d);
    EXPECT_EQ(c.videoCropRight, o.l + 8);
    EXPECT_EQ(c.videoCropTop, o.d + 5);
  }
}

}  // namespace
