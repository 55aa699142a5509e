// The topography acquisition dialog on a full-HD screen against the simulated instrument: the
// live marks and texts of an automatic run, and the capture-control panel of a manual colour
// picture, rendered to look at.
#include "device/CTAcquisitionDlg.h"

#include "device/Hardware.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/TextFit.h"
#include "tests/common/Pace.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace korvane::ui;

// Opens the acquisition dialog with a worker on the simulated hardware and plays a script while
// DoModal runs. The script presses keys like an operator, waits on the worker's and the panel's
// fields to learn how far the run has come, and counts exactly coloured pixels in the live view's
// memory bitmap. The two colour-picture settings are global, so the fixture saves them before a
// test and puts them back afterwards. The screen configuration is set during static initialisation
// because Qt reads QT_QPA_PLATFORM when the application object is created, which must not happen
// earlier.
const bool kScreenSet = [] {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  // A platform named by the caller is kept; only an unset one or plain "offscreen" gets the screen
  // configuration, hence the overwrite flag of 1.
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();

class CTAcquisitionDlgTest : public devicetest::DeviceTest {
protected:
  // The settings are saved ahead of the ASSERT, since TearDown runs even when SetUp fails and
  // would otherwise write zeros back.
  void SetUp() override
  {
    DeviceTest::SetUp();
    EnsureApplication();
    korvane::test::StartTextFitCheck();
    capture = g_Settings.captureColorImage;
    automatic = g_Settings.colorImageAuto;
    g_NewSettings.serviceAcquisition = 0;
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    korvane::test::SetPacedClockRate(5.0);
  }
  void TearDown() override
  {
    g_Settings.captureColorImage = capture;
    g_Settings.colorImageAuto = automatic;
    korvane::test::ExpectTextsFit("the acquisition screen");
    DeviceTest::TearDown();
  }
  std::string PngPath(const char* name) const
  {
    const char* keep = std::getenv("KORVANE_KEEP_PNG");
    return (keep ? std::string(keep) : m_root) + "/" + name;
  }
  static bool WaitFor(const std::function<bool()>& condition) { return korvane::test::RunUntil(condition, 20000); }
  // Counts exact matches only, so blended shades drop out and the tests compare with lower bounds.
  // Right and bottom are exclusive: CRect(0, 452, 624, 468) covers 16 rows of 624 pixels.
  static int Count(const CMDC& dc, COLORREF colour, const CRect& r)
  {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc.GetPixel(x, y) == colour;
    return n;
  }
  VorlickEyeModel CentredEye(double distance)
  {
    VorlickEyeModel m = PlainEye();
    m.vertexX = m.vertexY = 0.0;
    m.distance = distance;
    return m;
  }
  int capture = 0, automatic = 0;
};

TEST_F(CTAcquisitionDlgTest, AutomaticRunShowsModeTimeInstructionAndCentring)
{
  g_Settings.captureColorImage = 0;
  VorlickEyeModel far = CentredEye(5000.0);  // centred, but far from the working distance
  ASSERT_TRUE(sim.SetEyeModel(&far));
  CCTAcquisition worker(hardware.get(), 0);
  CCTAcquisitionDlg dialog(nullptr, &worker);
  test::UiScript script;
  // Registered before DoModal, which blocks until the dialog ends. A failed ASSERT in here leaves
  // only the lambda.
  script.AnswerDialog([&](CDialog& d) {
    EXPECT_EQ(worker.m_timeoutEnabled, 1);
    ASSERT_TRUE(WaitFor([&] { return worker.m_centred == 1 && worker.m_frameCount > 40; }));
    test::RunFor(50);
    test::RenderToPng(&d, CString(PngPath("ct-acquisition-live.png").c_str()));
    const CMDC& live = dialog.m_liveView.m_MemDC;
    EXPECT_GT(Count(live, RGB(255, 255, 0), CRect(0, 468 - 16, 624, 468)), 150) << "the instruction";
    EXPECT_GT(Count(live, RGB(255, 255, 0), CRect(520, 5, 614, 21)), 20) << "Auto";
    EXPECT_GT(Count(live, RGB(0, 255, 255), CRect(560, 21, 614, 37)), 10) << "the seconds";
    EXPECT_GT(Count(live, RGB(255, 255, 0), CRect(10, 5, 200, 21)), 30) << "Eye OD";
    // An area of 81 by 81 pixels around (312, 233), about the middle of the 624 by 468 view.
    EXPECT_GT(Count(live, RGB(0, 255, 0), CRect(272, 193, 353, 274)), 3) << "centred marks in green";
    ASSERT_TRUE(sim.SetEyeModel(&far));
    // Esc ends the run without an exam.
    test::PressKey(&d, VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CTAcquisitionDlgTest, ManualColourPhaseShowsThePanelAndItsInstruction)
{
  g_Settings.captureColorImage = 1;
  g_Settings.colorImageAuto = 0;
  VorlickEyeModel far = CentredEye(5000.0);
  ASSERT_TRUE(sim.SetEyeModel(&far));
  CCTAcquisition worker(hardware.get(), 0);
  CCTAcquisitionDlg dialog(nullptr, &worker);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // Enter has to come after the run has set itself to automatic capture, or there would be
    // nothing for it to switch off; counted frames show that the run is under way.
    ASSERT_TRUE(WaitFor([&] { return worker.m_frameCount > 25; }));
    test::PressKey(&d, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return worker.m_autoCapture == 0; }));
    test::RunFor(50);
    test::RenderToPng(&d, CString(PngPath("ct-acquisition-manual.png").c_str()));
    EXPECT_GT(Count(dialog.m_liveView.m_MemDC, RGB(255, 255, 0), CRect(500, 5, 614, 21)), 30) << "Manual";
    test::PressKey(&d, VK_SPACE);
    // The panel and the worker change separately, so both are awaited before the button and the
    // instruction are checked.
    ASSERT_TRUE(WaitFor([&] { return dialog.m_captureControls.m_controlsShown && worker.m_colorCapturePhase == 1; }));
    test::RunFor(100);
    EXPECT_TRUE(dialog.m_captureControls.m_captureButton.IsWindowVisible());
    test::RenderToPng(&d, CString(PngPath("ct-acquisition-colour.png").c_str()));
    EXPECT_GT(Count(dialog.m_liveView.m_MemDC, RGB(255, 255, 0), CRect(0, 468 - 16, 624, 468)), 200)
        << "Please push button or 'SPACE' bar ...";
    // The panel's capture button asks for the picture; the next frame passes it on.
    dialog.m_captureControls.m_captureRequested = 1;
    ASSERT_TRUE(WaitFor([&] { return dialog.m_captureControls.m_captureRequested == 0; }));
  });
  // No further key is pressed: the panel's request alone completes the exam and closes the dialog
  // with OK.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(worker.m_exam.m_colorImage.HasPixels());
  EXPECT_EQ(g_ColorImageTaken, 1);
}

}  // namespace
