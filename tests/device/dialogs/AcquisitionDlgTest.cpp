// The acquisition dialog base and the capture-control panel on a full-HD screen: placement, the
// keys that reach the worker, the closing message, a worker that cannot start, and the panel's
// presets and sliders, rendered to look at.
#include "device/AcquisitionDlg.h"

#include "device/Hardware.h"
#include "device/ImgCptCtrlWnd.h"
#include "device/WFAcquisition.h"
#include "device/WFGUICtrl0Wnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "settings/Settings.h"
#include "tests/common/TextFit.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace korvane::ui;

// Before the application exists: the off-screen platform with one 1920 × 1080 screen.
const bool kScreenSet = [] {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  // Qt reads this variable when the application object is created, so it is set during static
  // initialisation. Another platform chosen by the caller is left alone; a plain "offscreen" is
  // replaced by the one with the screen description.
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();

// The worker here is the plain base class on hardware without a library. No test in this fixture
// runs it; it only receives commands and lends the dialog its hardware.
class AcquisitionDlgTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    EnsureApplication();
    korvane::test::StartTextFitCheck();
    hardware = std::make_unique<CHardware>(CString(L"C:\\Halden\\NoSuchLibrary.dll"));
    worker = std::make_unique<CAcquisition>(hardware.get());
    // These settings are global and one test changes them, so they are kept here and put back in
    // TearDown().
    captureColor = g_Settings.captureColorImage;
    colorAuto = g_Settings.colorImageAuto;
  }
  void TearDown() override
  {
    g_Settings.captureColorImage = captureColor;
    g_Settings.colorImageAuto = colorAuto;
    // The worker was made with a pointer to the hardware, so it goes first.
    worker.reset();
    hardware.reset();
    korvane::test::ExpectTextsFit("the acquisition screen");
    DataRootTest::TearDown();
  }
  // KORVANE_KEEP_PNG names a folder that keeps the renders for a look.
  std::string PngPath(const char* name) const
  {
    const char* keep = std::getenv("KORVANE_KEEP_PNG");
    return (keep ? std::string(keep) : m_root) + "/" + name;
  }

  std::unique_ptr<CHardware> hardware;
  std::unique_ptr<CAcquisition> worker;
  int captureColor = 0, colorAuto = 0;
};

TEST_F(AcquisitionDlgTest, PlacedAroundTheCentredLiveViewWithKeysForTheWorker)
{
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  CAcquisitionDlg dialog(nullptr, worker.get());
  test::UiScript script;
  std::vector<int> commands;
  CRect window, live;
  script.AnswerDialog([&](CDialog& d) {
    d.GetWindowRect(&window);
    dialog.m_liveView.GetWindowRect(&live);
    const struct {
      UINT key;
      bool shift, control;
    } keys[] = {{VK_ESCAPE, false, false}, {VK_SPACE, false, false}, {VK_RETURN, false, false},
                {VK_RETURN, true, false},  {VK_RETURN, false, true}};
    for (const auto& k : keys) {
      // Cleared before each key, so that a key without effect shows up as 0 and not as the command
      // of the key before it.
      worker->m_command = 0;
      test::PressKey(&d, k.key, k.shift, k.control);
      commands.push_back(worker->m_command);
    }
    // Ctrl+D is a switch: the first press turns the diagnostics on, the second turns them off.
    test::PressKey(&d, 'D', false, true);
    EXPECT_EQ(dialog.m_diagnostics, 1);
    test::PressKey(&d, 'D', false, true);
    EXPECT_EQ(dialog.m_diagnostics, 0);
    // The worker's last message ends the dialog: an exam taken, the laser safety not verified.
    d.PostMessage(WM_ACQ_FINISHED, 1, 1);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Escape gives 1, Space 10 and Enter 11; Shift or Ctrl held with Enter makes no difference.
  EXPECT_EQ(commands, (std::vector<int>{1, 10, 11, 11, 11}));
  EXPECT_EQ(dialog.m_laserSafetyVerified, 0);
  EXPECT_EQ(worker->m_owner, &dialog);
  EXPECT_EQ(window, CRect(0, 306, 1920, 1080));
  // The live view is 624 by 468 and centred on the screen: (1920 - 624) / 2 = 648 and (1080 - 468)
  // / 2 = 306. The dialog begins at the same height and fills the screen below it.
  EXPECT_EQ(live, CRect(648, 306, 648 + 624, 306 + 468));
  EXPECT_EQ(dialog.m_top, 306);
  EXPECT_DOUBLE_EQ(dialog.m_pixelsPerMicronX, 624.0 / hardware->m_calibration.videoFieldWidth);
  EXPECT_EQ(dialog.m_centreX, 312.0);
  EXPECT_EQ(dialog.m_centreY, 233.0);
}

TEST_F(AcquisitionDlgTest, ClosingMessageChoosesTheResult)
{
  const struct {
    WPARAM taken;
    LPARAM unsafe;
    INT_PTR result;
    int verified;
  } cases[] = {{1, 0, IDOK, 1}, {0, 0, IDCANCEL, 1}, {0, 1, IDCANCEL, 0}};
  // A dialog ends with its closing message, so each case gets a new one. The first value of the
  // message alone chooses between OK and Cancel; the second only clears the laser-safety flag.
  for (const auto& c : cases) {
    CAcquisitionDlg dialog(nullptr, worker.get());
    test::UiScript script;
    script.AnswerDialog([&](CDialog& d) { d.PostMessage(WM_ACQ_FINISHED, c.taken, c.unsafe); });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.m_laserSafetyVerified, c.verified);
  }
}

// A dialog whose worker cannot start.
class CNoWorkerDlg : public CAcquisitionDlg {
public:
  CNoWorkerDlg() : CAcquisitionDlg(nullptr, nullptr) {}
  // StartWorker() is called while the dialog is still being set up, with no worker to start. It
  // has to return false and end the dialog with Cancel.
  BOOL OnInitDialog() override
  {
    CAcquisitionDlg::OnInitDialog();
    started = StartWorker();
    return TRUE;
  }
  // Starts as true, so that false afterwards can only come from StartWorker().
  bool started = true;
};

TEST_F(AcquisitionDlgTest, AWorkerThatCannotStartEndsTheDialogAtOnce)
{
  CNoWorkerDlg dialog;
  test::UiScript script;
  bool waited = false;
  script.AnswerDialog([&](CDialog& d) {
    waited = true;
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.started);
  EXPECT_FALSE(waited && dialog.started);
}

TEST_F(AcquisitionDlgTest, CaptureControlPanelPresetsAndSliders)
{
  g_Settings.captureColorImage = 1;
  g_Settings.colorImageAuto = 0;
  // The panel takes its first values from this calibration block, so it is filled before the
  // dialog opens.
  CVideoSettings& colour = hardware->m_calibration.wfColorVideo;
  colour.whiteLevel = 40;
  colour.brightness = 120;
  colour.contrast = 200;
  colour.hue = 10;
  colour.saturation = 230;
  CAcquisitionDlg dialog(nullptr, worker.get());
  dialog.m_topography = 1;
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    CImgCptCtrlWnd& panel = dialog.m_captureControls;
    ASSERT_NE(panel.m_hWnd, nullptr);
    EXPECT_EQ(panel.m_controlsShown, 0);
    EXPECT_EQ(panel.m_captureButtonVisible, 0);
    EXPECT_FALSE(panel.m_captureButton.IsWindowVisible());
    // The values start from the colour video block.
    EXPECT_EQ(std::vector<int>(panel.m_values, panel.m_values + 5), (std::vector<int>{40, 120, 200, 10, 230}));

    // The panel opens with its controls and the capture button hidden, so both are shown before
    // the test clicks on them.
    panel.ShowControls();
    panel.m_captureButton.ShowWindow(SW_SHOW);
    test::RunUntilIdle();
    // "Medium Eye" is the third radio.
    CRad& medium = panel.m_presets[2];
    test::Click(&medium, CPoint(10, 10));
    test::RunUntilIdle();
    EXPECT_EQ(std::vector<int>(panel.m_values, panel.m_values + 5), (std::vector<int>{10, 95, 255, 22, 255}));
    EXPECT_EQ(medium.m_Checked, 1);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(panel.m_presets[i].m_Checked, 0);
    // A slider's position is its value divided by the row's full scale: 95 of 255 here, and 10 of
    // 100 in the first row, which gives 0.1.
    EXPECT_DOUBLE_EQ(panel.m_sliders[1].m_Pos, 95.0 / 255.0);
    EXPECT_DOUBLE_EQ(panel.m_sliders[0].m_Pos, 0.1);
    test::RenderToPng(&d, CString(PngPath("capture-controls-medium.png").c_str()));

    // A second click on the checked preset changes nothing.
    panel.m_values[0] = 50;
    test::Click(&medium, CPoint(10, 10));
    test::RunUntilIdle();
    // Applying the preset again would have put this value back to 10.
    EXPECT_EQ(panel.m_values[0], 50);

    // Dragging unchecks every preset; at the end of the slider the value is full scale.
    for (int row : {0, 2}) {
      // The two rows differ in full scale, 100 for the first and 255 for the third, so the same
      // drag to the end must give different values.
      CXPSliderCtrl& slider = panel.m_sliders[row];
      CRect r;
      slider.GetClientRect(&r);
      test::Press(&slider, CPoint(r.Width() / 2, r.Height() / 2));
      // The right end of the thumb's track.
      const CPoint end(r.Width() - (r.Height() + 1) / 2, r.Height() / 2);
      test::Drag(&slider, end);
      test::Release(&slider, end);
      test::RunUntilIdle();
      EXPECT_EQ(panel.m_values[row], row == 0 ? 100 : 255);
    }
    for (const CRad& radio : panel.m_presets) EXPECT_EQ(radio.m_Checked, 0);
    test::RenderToPng(&d, CString(PngPath("capture-controls-dragged.png").c_str()));

    test::Click(&panel.m_captureButton, CPoint(5, 5));
    test::RunUntilIdle();
    EXPECT_EQ(panel.m_captureRequested, 1);
    panel.HideCaptureButton();
    EXPECT_EQ(panel.m_captureButtonVisible, 0);
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

}  // namespace

namespace {

TEST_F(AcquisitionDlgTest, ScanSizeScaleInItsThreeModes)
{
  // Set to 1 on purpose, so that the 0 found inside the dialog shows that opening it cleared the
  // flag.
  g_Manual64Scan = 1;
  g_AcquisitionMode = INLAY_SCAN_NORMAL;
  CAcquisitionDlg dialog(nullptr, worker.get());
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    CWFGUICtrl0Wnd& scale = dialog.m_scalePanel;
    EXPECT_EQ(g_Manual64Scan, 0) << "cleared by the wavefront layout";
    CRect r;
    scale.GetWindowRect(&r);
    // The scale fills the space right of the live view, from 648 + 624 = 1272 to the screen's
    // edge, at the same height.
    EXPECT_EQ(r, CRect(1272, 306, 1920, 306 + 468));
    EXPECT_FALSE(scale.m_slider.IsWindowVisible());
    EXPECT_EQ(scale.m_shown, 0);

    // Each case: the scale, a position, then the value while moving and after a click there.
    const struct {
      int manual64, mode;
      double position;
      int moving, released;
    } cases[] = {
        {0, INLAY_SCAN_NORMAL, 0.45, 4700, 5000},
        {0, INLAY_SCAN_256, 0.1, 1300, 1300},
        {0, INLAY_SCAN_256, 0.0, 1300, 1300},
        {0, INLAY_SCAN_NORMAL, 0.0, 2000, 2000},
        {1, INLAY_SCAN_NORMAL, 0.02, 1100, 1000},
        {1, INLAY_SCAN_NORMAL, 1.0, 8000, 8000},
    };
    // The normal scale runs from 2,000 to 8,000: position 0.45 gives 2,000 + 0.45 × 6,000 = 4,700
    // while moving and snaps to 5,000 on release. The manual 64 scale starts at 1,000: 0.02 gives
    // 1,140, shown as 1,100 and released as 1,000. In the 256 mode both 0.1 and 0.0 give 1,300,
    // and the release does not go below that either.
    for (const auto& c : cases) {
      g_Manual64Scan = c.manual64;
      g_AcquisitionMode = c.mode;
      // The layout depends on the two globals, so this call has to follow any change to them.
      scale.SetupForMode();
      EXPECT_EQ(scale.m_slider.m_Intervals, c.manual64 ? 7 : c.mode == INLAY_SCAN_256 ? 3 : 6);
      scale.m_slider.m_Pos = c.position;
      scale.SendMessage(WM_SLIDER_MOVING, (WPARAM)&scale.m_slider, 0);
      EXPECT_EQ(scale.m_value, c.moving) << c.position;
      // Set again so that the release starts from the same place, whatever the moving message did
      // to the slider.
      scale.m_slider.m_Pos = c.position;
      scale.SendMessage(WM_SLIDER_RELEASED, (WPARAM)&scale.m_slider, 0);
      EXPECT_EQ(scale.m_value, c.released) << c.position;
    }
    g_Manual64Scan = 0;
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    scale.SetupForMode();
    scale.SetDiameter(5.0);
    EXPECT_EQ(scale.m_value, 5000);
    // The diameter is given in mm and kept in µm: (5,000 - 2,000) / 6,000 = 0.5.
    EXPECT_DOUBLE_EQ(scale.m_slider.m_Pos, 0.5);
    scale.Show();
    EXPECT_TRUE(scale.m_slider.IsWindowVisible());
    test::RunUntilIdle();
    test::RenderToPng(&d, CString(PngPath("scan-size-scale.png").c_str()));
    test::RenderToPng(&scale, CString(PngPath("scan-size-scale-panel.png").c_str()));
    d.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
  // The fixture does not restore these globals, so the test leaves them at their normal values for
  // those that follow.
  g_AcquisitionMode = INLAY_SCAN_NORMAL;
  g_Manual64Scan = 0;
}

}  // namespace
