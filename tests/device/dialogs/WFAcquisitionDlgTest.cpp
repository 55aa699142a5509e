// The wavefront acquisition dialog on a full-HD screen: its keys and the typed scan diameter, the
// option panel's selectors, the text panel's formats and the fixation countdown, and a whole
// run against the simulated instrument, rendered to look at.
#include "device/WFAcquisitionDlg.h"

#include "device/Hardware.h"
#include "exam/Refraction.h"
#include "foundation/Helpers.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/common/TextFit.h"
#include "tests/common/Pace.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace korvane::ui;

const bool kScreenSet = [] {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();

// The dialog without its worker thread, so that the worker's fields stay as the keys left them.
class CIdleWFDlg : public CWFAcquisitionDlg {
public:
  using CWFAcquisitionDlg::CWFAcquisitionDlg;
  BOOL OnInitDialog() override
  {
    CAcquisitionDlg::OnInitDialog();
    return TRUE;
  }
};

// The dialog with a look at the live view as the first frame arrives, before that frame is drawn:
// by the time the test's script first runs, the worker may already have drawn over it. It also
// notes what each frame shows of the exam, read while the worker waits for the frame to be drawn;
// between frames the exam is the worker's own.
class CFirstFrameWFDlg : public CWFAcquisitionDlg {
public:
  using CWFAcquisitionDlg::CWFAcquisitionDlg;
  int UpdateLiveView(WPARAM wParam, LPARAM lParam) override
  {
    if (m_beforeFirstFrame) std::exchange(m_beforeFirstFrame, nullptr)();
    const CWFExam& exam = m_wfWorker->m_exam;
    m_pupilFound = exam.m_eyeImage.m_pupilFound;
    m_pupilX = exam.m_eyeImage.m_pupilX;
    m_scanDiameter = exam.m_scanDiameter;
    return CWFAcquisitionDlg::UpdateLiveView(wParam, lParam);
  }
  std::function<void()> m_beforeFirstFrame;
  int m_pupilFound = 0;
  double m_pupilX = 0.0, m_scanDiameter = 0.0;
};

class WFAcquisitionDlgTest : public devicetest::DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    EnsureApplication();
    korvane::test::StartTextFitCheck();
    settings = std::make_unique<CSettings>();
    settings->LoadDefaults();
    settings->autofixation = 0;
    settings->fogging = 0;
    settings->fixationLightOff = 0;
    settings->fixationLightTime = 60;
    settings->irDotsAlignment = 0;
    vessant = g_IsVessantEdition;
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    g_Manual64Scan = 0;
  }
  void TearDown() override
  {
    g_IsVessantEdition = vessant;
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    g_Manual64Scan = 0;
    worker.reset();
    korvane::test::ExpectTextsFit("the acquisition screen");
    DeviceTest::TearDown();
  }
  void Make()
  {
    Build();
    worker = std::make_unique<CWFAcquisition>(hardware.get(), settings.get());
  }
  std::string PngPath(const char* name) const
  {
    const char* keep = std::getenv("KORVANE_KEEP_PNG");
    return (keep ? std::string(keep) : m_root) + "/" + name;
  }
  // Pumps messages until the condition holds or about 20 s (in this build's pace) have passed.
  static bool WaitFor(const std::function<bool()>& condition) { return korvane::test::RunUntil(condition, 20000); }

  std::unique_ptr<CSettings> settings;
  std::unique_ptr<CWFAcquisition> worker;
  int vessant = 0;
};

TEST_F(WFAcquisitionDlgTest, KeysAndTheTypedDiameterReachTheWorker)
{
  Make();
  CIdleWFDlg dialog(nullptr, worker.get(), 1);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    const struct {
      UINT key;
      bool shift, control;
      int command;
    } keys[] = {{VK_ESCAPE, false, false, 1},  {VK_SPACE, false, false, 10}, {VK_RETURN, false, false, 11},
                {VK_RETURN, true, false, 11},  {VK_RETURN, false, true, 11}, {VK_UP, false, false, 21},
                {VK_DOWN, false, false, 22},   {VK_RIGHT, false, false, 23}, {VK_LEFT, false, false, 24},
                {VK_HOME, false, false, 25},   {VK_F1, false, false, 27},    {VK_F10, false, false, 26}};
    for (const auto& k : keys) {
      worker->m_command = 0;
      test::PressKey(&d, k.key, k.shift, k.control);
      EXPECT_EQ(worker->m_command, k.command) << k.key;
    }
    // Typed diameters: the keys, the command word after them and the radius.
    const struct {
      int mode;
      std::vector<UINT> keys;
      int command;
      double radius;
    } typed[] = {
        {INLAY_SCAN_NORMAL, {'3'}, 28, 1500.0},
        {INLAY_SCAN_NORMAL, {'3', VK_OEM_PERIOD, '5'}, 28, 1750.0},
        {INLAY_SCAN_NORMAL, {VK_NUMPAD0 + 2, VK_DECIMAL, VK_NUMPAD0 + 5}, 28, 1250.0},
        {INLAY_SCAN_NORMAL, {'9'}, 0, 4500.0},
        {INLAY_SCAN_NORMAL, {'1'}, 0, 500.0},
        {INLAY_SCAN_256, {'3'}, 28, 1500.0},
        {INLAY_SCAN_256, {'5'}, 0, 2500.0},
        {INLAY_SCAN_64, {'3'}, 0, 0.0},
    };
    for (const auto& t : typed) {
      g_AcquisitionMode = t.mode;
      worker->m_command = 0;
      worker->m_typedKey = 0;
      worker->m_typedScanRadius = 0.0;
      for (UINT key : t.keys) test::PressKey(&d, key);
      EXPECT_EQ(worker->m_command, t.command) << t.keys.size() << " keys in mode " << t.mode;
      EXPECT_DOUBLE_EQ(worker->m_typedScanRadius, t.radius);
    }
    // The decimal point before any digit is dropped.
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    worker->m_typedKey = 0;
    test::PressKey(&d, VK_OEM_PERIOD);
    EXPECT_EQ(worker->m_typedKey, 0);
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

TEST_F(WFAcquisitionDlgTest, TextPanelFormatsAndTheFixationCountdown)
{
  EXPECT_EQ(CWFAcquisitionDlg::FormatSphere(-0.004).str(), L"0.00 D");
  EXPECT_EQ(CWFAcquisitionDlg::FormatSphere(-1.25).str(), L"- 1.25 D");
  EXPECT_EQ(CWFAcquisitionDlg::FormatSphere(0.5).str(), L"+ 0.50 D");
  EXPECT_EQ(CWFAcquisitionDlg::FormatCylinder(0.004).str(), L"  0.00 D");
  EXPECT_EQ(CWFAcquisitionDlg::FormatCylinder(0.75).str(), L"+ 0.75 D");

  Make();
  settings->fixationLightTime = 20;
  CIdleWFDlg dialog(nullptr, worker.get(), 0);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    worker->m_fixationLightOn = 1;
    worker->m_fixationCountdown = 20;
    worker->m_remainingMs = 55500;
    dialog.UpdateLiveView(0, 0);
    EXPECT_EQ(worker->m_fixationCountdown, 15) << "20 s less the 5 s gone";
    EXPECT_EQ(dialog.m_optionPanel.m_controlsShown, 1);
    EXPECT_EQ(dialog.m_optionPanel.m_ringView, 0) << "the first frame switches to the pattern view";
    EXPECT_EQ(dialog.m_firstFrameDone, 1);
    // The panel's light switched off: the worker follows and the countdown stops.
    dialog.m_optionPanel.m_fixationLight = 0;
    dialog.UpdateLiveView(0, 0);
    EXPECT_EQ(worker->m_fixationLightOn, 0);
    EXPECT_EQ(worker->m_fixationCountdown, -1);
    // A capture request of the panel becomes command 10 once.
    dialog.m_optionPanel.m_captureRequested = 1;
    dialog.UpdateLiveView(0, 0);
    EXPECT_EQ(worker->m_command, ACQ_COMMAND_CAPTURE);
    EXPECT_EQ(dialog.m_optionPanel.m_captureRequested, 0);
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

TEST_F(WFAcquisitionDlgTest, OptionPanelSelectors)
{
  g_IsVessantEdition = 1;
  Make();
  CIdleWFDlg dialog(nullptr, worker.get(), 1);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    CWFGUICtrlWnd& panel = dialog.m_optionPanel;
    CRect r;
    panel.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(523, 306 + 468, 1920, 1080));
    EXPECT_EQ(panel.m_controlsShown, 0);
    EXPECT_FALSE(panel.m_modeSelector.IsWindowVisible());
    panel.ShowControls();
    test::RunUntilIdle();
    test::RenderToPng(&d, CString(PngPath("wf-option-panel.png").c_str()));
    CRect mode;
    panel.m_modeSelector.GetClientRect(&mode);
    const int seg = mode.Width() / 3;
    auto pick = [&](CWnd& selector, int segment, int count) {
      CRect c;
      selector.GetClientRect(&c);
      test::Click(&selector, CPoint(c.Width() * (2 * segment + 1) / (2 * count), c.Height() / 2));
      test::RunUntilIdle();
    };
    pick(panel.m_modeSelector, 2, 3);
    EXPECT_EQ(panel.m_mode, 3);
    EXPECT_EQ(g_Manual64Scan, 1);
    EXPECT_EQ(g_ScaleResetPending, 1);
    EXPECT_TRUE(panel.m_scanViewButton.m_Enabled);
    pick(panel.m_modeSelector, 0, 3);
    EXPECT_EQ(panel.m_mode, 1);
    EXPECT_EQ(g_Manual64Scan, 0);
    EXPECT_FALSE(panel.m_scanViewButton.m_Enabled);
    (void)seg;

    pick(panel.m_fixationSelector, 1, 2);
    EXPECT_EQ(panel.m_fixationLight, 0);
    pick(panel.m_centrationSelector, 1, 2);
    EXPECT_EQ(panel.m_centration, 0);

    pick(panel.m_vessantSelector, 1, 3);
    EXPECT_EQ(g_AcquisitionMode, INLAY_SCAN_64);
    EXPECT_EQ(g_ScanPatternMode, INLAY_SCAN_NORMAL);
    EXPECT_EQ(panel.m_mode, 2);
    EXPECT_FALSE(panel.m_modeSelector.IsWindowVisible());
    EXPECT_FALSE(panel.m_centrationSelector.IsWindowVisible());
    EXPECT_FALSE(panel.m_scanViewButton.IsWindowVisible());
    // The "Mode: " and "Centration: " labels are blank: nothing but black in their rectangles.
    bool blank = true;
    for (const CRect* label : {&panel.m_modeLabel, &panel.m_centrationLabel})
      for (int y = label->top; y < label->bottom; ++y)
        for (int x = label->left; x < label->right; ++x) blank = blank && panel.m_MemDC.GetPixel(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(blank);
    test::RenderToPng(&d, CString(PngPath("wf-option-panel-vessant64.png").c_str()));

    pick(panel.m_vessantSelector, 0, 3);
    EXPECT_EQ(g_AcquisitionMode, INLAY_SCAN_NORMAL);
    EXPECT_EQ(panel.m_mode, 1);
    EXPECT_EQ(panel.m_modeSelector.m_Selected, 1);
    EXPECT_TRUE(panel.m_modeSelector.IsWindowVisible());
    EXPECT_TRUE(panel.m_centrationSelector.IsWindowVisible());

    test::Click(&panel.m_scanViewButton, CPoint(5, 5));
    test::RunUntilIdle();
    EXPECT_EQ(panel.m_ringView, 1) << "disabled in Auto";
    panel.ToggleScanView();
    EXPECT_EQ(panel.m_ringView, 0);
    EXPECT_EQ(panel.m_scanViewButton.m_Text.str(), L"Show Scan Ring");
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

TEST_F(WFAcquisitionDlgTest, WithoutAWorkerTheDialogEndsAtOnce)
{
  CWFAcquisitionDlg dialog(nullptr, nullptr, 1);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) { d.EndDialog(IDOK); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(WFAcquisitionDlgTest, FullRunOnTheSimulator)
{
  Make();
  ASSERT_TRUE(hardware->IsLibraryLoaded());
  korvane::test::SetPacedClockRate(20.0);
  VorlickEyeModel eye = PlainEye(-2.0, 0.0);
  eye.pupilRadius = 3500.0;
  eye.zernike[7] = 0.2;
  // Decentred at first, so that the automatic capture waits for the operator's Enter.
  VorlickEyeModel decentred = eye;
  decentred.decentrationX = 1500.0;
  ASSERT_TRUE(sim.SetEyeModel(&decentred));
  const CZernikeSurface model = SurfaceOf(eye);

  CFirstFrameWFDlg dialog(nullptr, worker.get(), 1);
  int yellow = -1;
  dialog.m_beforeFirstFrame = [&] {
    test::RenderToPng(&dialog, CString(PngPath("wf-acquisition-initializing.png").c_str()));
    yellow = 0;
    for (int x = 200; x < 424; ++x)
      for (int y = 225; y < 242; ++y) yellow += dialog.m_liveView.m_MemDC.GetPixel(x, y) == RGB(255, 255, 0);
    // The clock ran fast for the optometer's start; from here on the run's one-minute time-out
    // must not end it while a loaded machine runs the script below slowly.
    korvane::test::SetPacedClockRate(1.0);
  };
  // Frames the worker has finished: one counted after a moment began was drawn wholly after it.
  auto framesAfterNow = [&](unsigned int frames) {
    const unsigned int from = worker->m_frameCount;
    return WaitFor([&] { return worker->m_frameCount >= from + 1 + frames; });
  };
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // A script that stops early stops the run too, instead of leaving it to its time-out.
    struct StopUnlessCaptured {
      CWFAcquisition& w;
      bool captured = false;
      ~StopUnlessCaptured()
      {
        if (!captured) w.m_command = ACQ_COMMAND_STOP;
      }
    } stop{*worker};
    CMDC& live = dialog.m_liveView.m_MemDC;
    ASSERT_TRUE(WaitFor([&] { return dialog.m_optionPanel.m_controlsShown == 1 && worker->m_frameCount > 0; }));
    EXPECT_GT(yellow, 100) << "the waiting text at the centre";

    ASSERT_TRUE(WaitFor([&] { return dialog.m_pupilFound != 0; }));
    ASSERT_TRUE(framesAfterNow(1)) << "a frame drawn with the pupil";
    test::RenderToPng(&d, CString(PngPath("wf-acquisition-live.png").c_str()));
    // A little below the centre line, clear of the line to the pupil centre.
    for (int dx : {39, 78, 117, 156}) {
      bool grey = false;
      for (int x = 312 + dx - 1; x <= 312 + dx + 1; ++x) grey = grey || live.GetPixel(x, 237) == RGB(159, 159, 159);
      EXPECT_TRUE(grey) << dx;
    }
    // The green outline on the pupil's edge, 3,500 µm right of its centre.
    const int edge = RoundToInt(312 + (dialog.m_pupilX + 3500.0) * 624.0 / 16000.0);
    bool green = false;
    for (int x = edge - 3; x <= edge + 3; ++x)
      for (int y = 226; y < 241; ++y) green = green || live.GetPixel(x, y) == RGB(0, 255, 0);
    EXPECT_TRUE(green) << edge;
    EXPECT_FALSE(dialog.m_optionPanel.m_captureButton.IsWindowVisible()) << "hidden in Auto";

    // Manual capture, the scale clicked at 5 mm, then Space.
    test::PressKey(&d, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_scalePanel.m_shown == 1; }));
    EXPECT_EQ(dialog.m_optionPanel.m_mode, WF_CAPTURE_MANUAL);
    EXPECT_TRUE(dialog.m_optionPanel.m_captureButton.IsWindowVisible());
    dialog.m_scalePanel.m_slider.m_Pos = 0.5;
    dialog.m_scalePanel.SendMessage(WM_SLIDER_RELEASED, (WPARAM)&dialog.m_scalePanel.m_slider, 0);
    EXPECT_EQ(dialog.m_scalePanel.m_value, 5000);
    ASSERT_TRUE(WaitFor([&] { return dialog.m_scanDiameter == 5000.0; }));
    ASSERT_TRUE(framesAfterNow(1)) << "a frame drawn with the 5 mm scan";
    test::RenderToPng(&d, CString(PngPath("wf-acquisition-manual.png").c_str()));
    ASSERT_TRUE(sim.SetEyeModel(&eye));
    ASSERT_TRUE(framesAfterNow(1)) << "a frame of the centred eye";
    test::PressKey(&d, VK_SPACE);
    stop.captured = true;
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const CWFExam& exam = worker->m_exam;
  ASSERT_EQ(exam.m_points.GetCount(), 256);
  EXPECT_EQ(exam.m_scanDiameter, 5000.0);
  EXPECT_EQ(exam.m_signalStorage, 1);
  CWFExam processed = exam;
  ASSERT_EQ(processed.Process(), 1);
  double wantSe = 0, wantSphere = 0, wantCyl = 0, gotSe = 0, gotSphere = 0, gotCyl = 0;
  int wantAxis = 0, gotAxis = 0;
  CZernikeSurface small = model;
  small.RescaleToRadius(2500.0);
  ZernikeToRefraction(0, small, 0, wantSe, wantSphere, wantCyl, wantAxis);
  ZernikeToRefraction(0, processed.m_wavefront, 0, gotSe, gotSphere, gotCyl, gotAxis);
  EXPECT_NEAR(gotSe, wantSe, 0.125);
  EXPECT_NEAR(gotCyl, wantCyl, 0.125);
}

}  // namespace
