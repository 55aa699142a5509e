// The deflector tool on the simulated instrument: the pattern choice, point stepping on its own
// thread with the power switching it logs, continuous scanning with the trims, the keys, and
// what OK and Cancel leave in the working calibration.
#include "device/AODToolDlg.h"
#include "device/Hardware.h"
#include "platform/vorlick/Simulator.h"
#include "tests/device/ToolFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

using devicetest::RenderPath;
using devicetest::RunUntil;
namespace ui = korvane::ui::test;

// The tests run the real modal dialog against the simulated instrument and compare its controls,
// the working calibration and the simulator's call log. Run passes a test's steps to a script that
// works the buttons while DoModal is active, then closes whatever is still open. Stepping runs on
// a thread of the dialog, so those tests wait for logged calls and cut the log at a mark taken
// just before an action. Continuous scans also pass through a recorder, since the log shows their
// points only as an asterisk.
enum : int {
  kRadius = 4100, kVertLine = 4101, kLetter = 4107, kScan = 4110, kFirst = 4112, kPrev = 4113, kNext = 4114,
  kLoop = 4115, kStop = 4116, kXLower = 4118, kZoomOut = 4125, kZoomIn = 4126, kLaser = 4165,
  kXCentral = 4011, kXText = 7074, kYText = 7075,
};

// The first point's X frequency of every continuous scan the device was given.
std::mutex g_scanLock;
std::vector<int> g_scanFirstX;
PFN_Sarnel_StartContinuousScanning g_realStart = nullptr;
// Stands in for the device's start function. It notes the first X frequency, or 0 for an empty
// scan so that points[0] is not read, and forwards the call once the lock is released.
int32_t RecordingStart(int32_t count, int32_t exposure, const int32_t points[][4])
{
  {
    std::lock_guard<std::mutex> guard(g_scanLock);
    g_scanFirstX.push_back(count > 0 ? points[0][0] : 0);
  }
  return g_realStart(count, exposure, points);
}

class AODToolTest : public devicetest::ToolTest {
protected:
  void SetUp() override
  {
    ToolTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before hardware is used.
    if (HasFatalFailure()) return;
    g_scanFirstX.clear();
    // The real pointer must be saved before it is replaced; the other way round RecordingStart
    // would call itself without end.
    g_realStart = hardware->Sarnel_StartContinuousScanning;
    hardware->Sarnel_StartContinuousScanning = RecordingStart;
  }
  // Runs the dialog with the steps given; what is left open afterwards is stopped and cancelled.
  int Run(const std::function<void(CAODToolDlg&)>& steps)
  {
    ui::UiScript script;
    // The script has to be in place before DoModal, which returns only when the dialog has closed.
    // A failed ASSERT inside steps leaves just that lambda, so the clean-up below still runs and
    // the test does not hang in an open dialog.
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = static_cast<CAODToolDlg&>(d);
      steps(dlg);
      // Stepping comes first because the dialog refuses to close while it runs. Stop only asks the
      // thread to end, so the wait goes on until the dialog has cleared m_pointThread.
      if (dlg.m_pointThread) {
        ui::PressButton(&dlg, kStop);
        RunUntil([&] { return dlg.m_pointThread == nullptr; });
      }
      // A continuous scan has no point thread; an enabled Stop button is what gives it away. The
      // visibility checks cover steps that have already closed the dialog with OK or Cancel.
      if (dlg.IsWindowVisible() && dlg.GetDlgItem(kStop)->IsWindowEnabled()) ui::PressButton(&dlg, kStop);
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    });
    CAODToolDlg dlg(hardware.get(), nullptr);
    return (int)dlg.DoModal();
  }
  size_t LogSize() const { return sim.Log().size(); }
  bool WaitForReads(size_t from, size_t reads)
  {
    // Every stepping cycle ends in one ReadLAD, after any power switching and positioning. The
    // first read after a mark may belong to a cycle already under way, so tests wait for two: the
    // second closes a cycle that began after the change.
    return RunUntil([&] { return CallsSince(from, {"ReadLAD"}).size() >= reads; });
  }
  static std::string Text(CWnd* dlg, int id) { return ui::GetText(dlg, id).ToAnsi().GetString(); }
};

TEST_F(AODToolTest, OpensOnTheScanPatternAndKeepsTheRadiusInRange)
{
  const CCalibration& c = hardware->m_calibration;
  EXPECT_EQ(Run([&](CAODToolDlg& dlg) {
              EXPECT_EQ(Text(&dlg, kRadius), "3000");
              EXPECT_EQ(dlg.IsDlgButtonChecked(kScan), (UINT)BST_CHECKED);
              EXPECT_EQ(dlg.m_grid.GetCount(), 128);
              // Index 127 - 36 = 91 is the first point of ring 6. It lies on the +x axis at the
              // full radius, so this single value tells which radius the grid was built with.
              EXPECT_NEAR(dlg.m_grid.m_x[127 - 36], 3000.0, 1e-9);
              EXPECT_EQ(Text(&dlg, kXCentral), std::to_string(c.aodXCentralFrequency));
              EXPECT_EQ(Text(&dlg, 4016), std::to_string(c.aodYRmsPercent));
              EXPECT_EQ(Text(&dlg, kXText), "");
              EXPECT_EQ(Text(&dlg, kYText), "");
              for (int id : std::initializer_list<int>{kLaser, 4166, 4167}) EXPECT_EQ(dlg.IsDlgButtonChecked(id), (UINT)BST_CHECKED);
              for (int id : std::initializer_list<int>{kPrev, kNext, kStop, 4117, 4124}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
              EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("aod-tool-open")));

              const struct {
                const wchar_t* typed;
                const char* shown;
                double radius;
              } radii[] = {{L"200", "500", 500}, {L"9000", "4000", 4000}, {L"abc", "500", 500}, {L"  1500x", "  1500x", 1500}};
              // Values are held between 500 and 4000, and text without a number falls to the lower
              // limit. The box is rewritten only when the value had to change: "  1500x" reads as
              // 1500, is in range and stays as typed.
              for (const auto& r : radii) {
                SCOPED_TRACE(r.shown);
                ui::SetText(&dlg, kRadius, r.typed);
                ui::PressButton(&dlg, kScan);
                EXPECT_EQ(Text(&dlg, kRadius), r.shown);
                EXPECT_NEAR(dlg.m_grid.m_x[127 - 36], r.radius, 1e-9) << "ring 6 starts on +x at R";
              }
              ui::SetText(&dlg, kRadius, L"600");
              ui::PressButton(&dlg, kLetter);
              EXPECT_EQ(dlg.m_grid.GetCount(), 69);
            }),
            IDCANCEL);
  EXPECT_TRUE(sim.Calls("SetPowerState").empty()) << "opening switches nothing";
}

TEST_F(AODToolTest, SteppingSwitchesUnitsPositionsTheLaserAndReadsEveryCycle)
{
  const CCalibration& c = hardware->m_calibration;
  std::vector<std::string> powerOn, firstCalls, laserOff, powerOff;
  Run([&](CAODToolDlg& dlg) {
    // With the log emptied, index 0 in the calls below means the moment the stepping button is
    // pressed.
    sim.ClearLog();
    ui::PressButton(&dlg, kFirst);
    ASSERT_NE(dlg.m_pointThread, nullptr);
    // The pattern and radius are locked while the thread works through the grid, but the laser box
    // and the Prev and Next buttons stay live, as the rest of this test uses them.
    for (int id : std::initializer_list<int>{kFirst, kLoop, kRadius, kScan}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    for (int id : std::initializer_list<int>{kPrev, kNext, kStop, kLaser}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    ASSERT_TRUE(WaitForReads(0, 4));
    firstCalls = CallsSince(0, {"SetPowerState", "SetAOD", "ReadLAD"});
    // How many reads have piled up by now depends on timing. The first five entries do not: three
    // units switched on, one positioning, one read.
    firstCalls.resize(5);
    EXPECT_EQ(Text(&dlg, kXText), "X = " + std::to_string(c.aodXCentralFrequency) + " Hz");
    EXPECT_EQ(Text(&dlg, kYText), "Y = " + std::to_string(c.aodYCentralFrequency) + " Hz");
    // At least four cycles have run by now, yet the position was sent once: the thread sends it
    // again only when the point changes.
    EXPECT_EQ(sim.Calls("SetAOD").size(), 1u) << "the point has not moved";
    EXPECT_EQ(dlg.m_grid.m_current, 0);
    EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("aod-tool-stepping")));

    // Unticking the laser switches it off in the next cycle; ticking switches it on again.
    size_t mark = LogSize();
    ui::SetCheck(&dlg, kLaser, false);
    ASSERT_TRUE(WaitForReads(mark, 2));
    laserOff = CallsSince(mark, {"SetPowerState"});
    mark = LogSize();
    ui::SetCheck(&dlg, kLaser, true);
    ASSERT_TRUE(WaitForReads(mark, 2));
    EXPECT_EQ(CallsSince(mark, {"SetPowerState"}), std::vector<std::string>{"SetPowerState(-1, 256)"});

    // "Prev" from the first point goes to the last; the thread moves the laser there.
    mark = LogSize();
    ui::PressButton(&dlg, kPrev);
    EXPECT_EQ(dlg.m_grid.m_current, 127);
    ASSERT_TRUE(WaitForReads(mark, 2));
    int xHz = 0, yHz = 0;
    c.GetScanFrequencies(dlg.m_grid.m_x[127], dlg.m_grid.m_y[127], &xHz, &yHz);
    EXPECT_EQ(CallsSince(mark, {"SetAOD"}),
              std::vector<std::string>{"SetAOD(" + std::to_string(xHz) + ", " + std::to_string(yHz) + ", " +
                                       std::to_string(c.aodXRmsPercent) + ", " + std::to_string(c.aodYRmsPercent) + ")"});
    EXPECT_EQ(Text(&dlg, kXText), "X = " + std::to_string(xHz) + " Hz");
    // Stepping wraps both ways: Prev went from 0 to 127, and Next returns from 127 to 0.
    ui::PressButton(&dlg, kNext);
    EXPECT_EQ(dlg.m_grid.m_current, 0);

    // OK and Esc do nothing while stepping.
    ui::PressButton(&dlg, IDOK);
    ui::PressKey(&dlg, VK_ESCAPE);
    EXPECT_TRUE(dlg.IsWindowVisible());

    mark = LogSize();
    ui::SetCheck(&dlg, kLaser, false);
    // Waiting for the laser's own switch-off before pressing Stop fixes the order of the log, so
    // the list checked at the end starts with that call and the shutdown follows it.
    ASSERT_TRUE(RunUntil([&] { return !CallsSince(mark, {"SetPowerState"}).empty(); }));
    ui::PressButton(&dlg, kStop);
    ASSERT_TRUE(RunUntil([&] { return dlg.m_pointThread == nullptr; }));
    powerOff = CallsSince(mark, {"SetPowerState"});
    EXPECT_EQ(Text(&dlg, kXText), "");
    EXPECT_EQ(Text(&dlg, kYText), "");
    EXPECT_EQ(dlg.m_grid.m_current, -1);
    for (int id : std::initializer_list<int>{kFirst, kLoop, kRadius, kScan}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    for (int id : std::initializer_list<int>{kPrev, kNext, kStop}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
  });
  const std::string point0 = "SetAOD(" + std::to_string(c.aodXCentralFrequency) + ", " +
                             std::to_string(c.aodYCentralFrequency) + ", " + std::to_string(c.aodXRmsPercent) + ", " +
                             std::to_string(c.aodYRmsPercent) + ")";
  const std::string read = "ReadLAD(" + std::to_string(c.ladExposureTime) + ", *, *)";
  // The first argument is -1 for on and 0 for off, the second picks the unit; 256 is the one the
  // laser box controls. The units come on before the first positioning, and the read comes last.
  EXPECT_EQ(firstCalls, (std::vector<std::string>{"SetPowerState(-1, 256)", "SetPowerState(-1, 4)",
                                                  "SetPowerState(-1, 128)", point0, read}));
  EXPECT_EQ(laserOff, std::vector<std::string>{"SetPowerState(0, 256)"});
  // The laser, already off, goes off again with the rest whatever the boxes show.
  EXPECT_EQ(powerOff, (std::vector<std::string>{"SetPowerState(0, 256)", "SetPowerState(0, 256)",
                                                "SetPowerState(0, 4)", "SetPowerState(0, 128)"}));
}

TEST_F(AODToolTest, TheYPlotShowsTheSpotWhereTheModelPutsIt)
{
  VorlickEyeModel eye = PlainEye(-3.0);
  sim.SetEyeModel(&eye);
  double centroid = 0.0, predicted = 0.0;
  // Starting at -1 makes the check after Run fail if the steps end early and no signal is ever
  // fetched.
  int invalid = -1;
  Run([&](CAODToolDlg& dlg) {
    ui::SetText(&dlg, kRadius, L"1200");
    ui::PressButton(&dlg, kVertLine);
    ui::PressButton(&dlg, kFirst);
    ASSERT_TRUE(WaitForReads(0, 3));
    ui::PressButton(&dlg, kZoomIn);
    ui::PressButton(&dlg, kZoomIn);
    const size_t mark = LogSize();
    // Two more reads make sure the plot holds a signal taken after the zoom changed.
    ASSERT_TRUE(WaitForReads(mark, 2));
    EXPECT_EQ(dlg.m_yPlot.m_zoom, 4);
    // Read while the thread waits in its frame message: the signal is not being written.
    centroid = dlg.m_yPlot.m_signal.m_centroid;
    invalid = dlg.m_yPlot.m_signal.m_invalid;
    // Where the device puts point 1 (0, -1200 µm), and the defocus slope there.
    const double y = (double)(vorlick::kAodYCentre - hardware->m_aodFrequency[1]) / vorlick::kAodYHzPerMicron;
    // This is the y derivative of the defocus term, c * sqrt(3) * (2 * r^2 / R^2 - 1), which gives
    // 4 * sqrt(3) * c * y / R^2. Slope times focal distance is the shift in microns, then turned
    // into samples from the middle, 255.5.
    const double slope = 4 * std::sqrt(3.0) * eye.zernike[4] * y / (eye.zernikeRadius * eye.zernikeRadius);
    predicted = 255.5 + vorlick::kLadFocalDistance * slope / vorlick::kMicronsPerSample;
    EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("aod-tool-spot")));
  });
  EXPECT_EQ(invalid, 0);
  // A centred spot would match the prediction even if the eye had no effect, so the test first
  // demands a clear shift.
  EXPECT_LT(predicted, 250.0) << "the spot is well off the centre";
  EXPECT_NEAR(centroid, predicted, 0.3);
}

TEST_F(AODToolTest, LoopingTrimsRestartTheScanAndCancelRestores)
{
  CCalibration& c = hardware->m_calibration;
  const int central = c.aodXCentralFrequency;
  EXPECT_EQ(Run([&](CAODToolDlg& dlg) {
              sim.ClearLog();
              ui::PressButton(&dlg, kLoop);
              EXPECT_EQ(dlg.m_grid.m_pointColor, RGB(255, 0, 0));
              for (int id : std::initializer_list<int>{kFirst, kLoop, kRadius, kScan, kLaser, kPrev, kNext})
                EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
              // OK and Cancel stay enabled during the scan although pressing them has no effect,
              // as the presses further down show. The trims, in contrast to the idle state, can be
              // used now.
              for (int id : std::initializer_list<int>{kStop, 4117, 4124, kZoomIn, 8437, IDOK, IDCANCEL})
                EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
              // Each press takes 50,000 Hz off, writes it to the working calibration at once and
              // restarts the scan, so three presses make 150,000.
              for (int i = 0; i < 3; ++i) ui::PressButton(&dlg, kXLower);
              EXPECT_EQ(Text(&dlg, kXCentral), std::to_string(central - 150000));
              EXPECT_EQ(c.aodXCentralFrequency, central - 150000);
              EXPECT_TRUE(ui::RenderToPng(&dlg, RenderPath("aod-tool-looping")));
              ui::PressKey(&dlg, VK_ESCAPE);
              ui::PressButton(&dlg, IDOK);
              ui::PressButton(&dlg, IDCANCEL);
              EXPECT_TRUE(dlg.IsWindowVisible()) << "closing waits for Stop";
              ui::PressButton(&dlg, kStop);
              EXPECT_EQ(dlg.m_grid.m_pointColor, RGB(0, 255, 0));
              EXPECT_TRUE(dlg.GetDlgItem(kLoop)->IsWindowEnabled());
              EXPECT_FALSE(dlg.GetDlgItem(4117)->IsWindowEnabled());
              EXPECT_TRUE(dlg.GetDlgItem(kLaser)->IsWindowEnabled());
            }),
            IDCANCEL);
  // One start from the Loop button and one for each of the three trims make four.
  EXPECT_EQ(sim.Calls("StartContinuousScanning"), std::vector<std::string>(4, "StartContinuousScanning(128, " +
                                                                               std::to_string(c.ladExposureTime) + ", *)"));
  EXPECT_EQ(sim.Calls("StopContinuousScanning").size(), 4u) << "three restarts and the stop";
  EXPECT_TRUE(sim.Calls("SetPowerState").empty()) << "looping leaves the power as it is";
  // The scan's centre point carries the trimmed frequency at every restart.
  EXPECT_EQ(g_scanFirstX, (std::vector<int>{central, central - 50000, central - 100000, central - 150000}));
  EXPECT_EQ(c.aodXCentralFrequency, central) << "Cancel puts the opening value back";
}

TEST_F(AODToolTest, KeysZoomOkAndTheIdleStop)
{
  CCalibration& c = hardware->m_calibration;
  const int rms = c.aodXRmsPercent;
  EXPECT_EQ(Run([&](CAODToolDlg& dlg) {
              sim.ClearLog();
              // 'S' while idle stops the device's scanning and leaves the dialog idle.
              ui::PressKey(&dlg, 'S');
              EXPECT_GE(sim.Calls("StopContinuousScanning").size(), 1u);
              EXPECT_TRUE(dlg.GetDlgItem(kFirst)->IsWindowEnabled());
              // 'L' loops, 'F' is refused while looping, 'S' stops.
              ui::PressKey(&dlg, 'L');
              EXPECT_TRUE(dlg.GetDlgItem(kStop)->IsWindowEnabled());
              ui::PressKey(&dlg, 'F');
              EXPECT_EQ(dlg.m_pointThread, nullptr);
              ui::PressKey(&dlg, 'S');
              EXPECT_FALSE(dlg.GetDlgItem(kStop)->IsWindowEnabled());
              // 'F' steps.
              ui::PressKey(&dlg, 'F');
              EXPECT_NE(dlg.m_pointThread, nullptr);
              ui::PressKey(&dlg, 'S');
              EXPECT_TRUE(RunUntil([&] { return dlg.m_pointThread == nullptr; }));
              // Ten presses are more than the range holds, so both loops end against a limit: 8 at
              // the top, 2 at the bottom.
              for (int i = 0; i < 10; ++i) ui::PressButton(&dlg, kZoomIn);
              EXPECT_EQ(dlg.m_zoom, 8);
              for (int i = 0; i < 10; ++i) ui::PressButton(&dlg, kZoomOut);
              EXPECT_EQ(dlg.m_zoom, 2);
              // The working calibration is edited directly here, in place of a trim button, to see
              // that OK does not put the opening value back as Cancel does.
              c.aodXCentralFrequency += 50000;
              ui::PressButton(&dlg, IDOK);
            }),
            IDOK);
  EXPECT_EQ(c.aodXRmsPercent, rms);
  EXPECT_TRUE(c.aodXCentralFrequency != hardware->m_savedCalibration.aodXCentralFrequency) << "OK keeps the edits";
}

TEST_F(AODToolTest, SaveIntoEepromWritesTheWorkingCalibrationWithTheRmsBoxes)
{
  CCalibration& c = hardware->m_calibration;
  EXPECT_EQ(Run([&](CAODToolDlg& dlg) {
              ui::PressButton(&dlg, 8437);
              EXPECT_EQ(Texts(), std::vector<std::wstring>{L"Configuration settings have not been changed."});
              // The first save only reported that nothing had changed. Clearing that box lets the
              // later check speak for the second save alone.
              boxes.Clear();
              // The trim buttons are disabled while idle, so a scan has to run before 4121 can
              // raise the hertz per micron by 5.
              ui::PressButton(&dlg, kLoop);
              ui::PressButton(&dlg, 4121);
              ui::PressButton(&dlg, kStop);
              ui::PressButton(&dlg, 8437);
              EXPECT_TRUE(Texts().empty());
              EXPECT_TRUE(dlg.IsWindowVisible());
            }),
            IDCANCEL);
  EXPECT_FALSE(sim.Calls("WriteDataFlash").empty());
  // Cancel has already put the working value back, so what was saved must be 5 above it. Reading
  // the flash back below shows the device holds the same number as the copy in memory.
  EXPECT_EQ(hardware->m_savedCalibration.aodXHzPerMicron, c.aodXHzPerMicron + 5) << "saved before Cancel";
  CCalibration flash{};
  ASSERT_TRUE(hardware->LoadConfigFromEeprom(&flash));
  EXPECT_EQ(flash.aodXHzPerMicron, c.aodXHzPerMicron + 5);
}

TEST_F(AODToolTest, WithoutTheLibraryTheToolStepsAndLoopsSilently)
{
  // The hardware is built again with a library path that does not exist, and the assert makes sure
  // the rest really runs without a device.
  Build(L"C:\\Halden\\NoSuchLibrary.dll");
  ASSERT_FALSE(hardware->IsLibraryLoaded());
  const int central = hardware->m_calibration.aodXCentralFrequency;
  EXPECT_EQ(Run([&](CAODToolDlg& dlg) {
              ui::PressButton(&dlg, kFirst);
              // No reads are logged without the library, so the X text is the sign that the thread
              // has reached the first point.
              ASSERT_TRUE(RunUntil([&] { return Text(&dlg, kXText) == "X = " + std::to_string(central) + " Hz"; }));
              EXPECT_EQ(dlg.m_yPlot.m_signal.m_samples[100], 0) << "nothing read, the signals stay as they were";
              ui::PressButton(&dlg, kStop);
              ASSERT_TRUE(RunUntil([&] { return dlg.m_pointThread == nullptr; }));
              ui::PressButton(&dlg, kLoop);
              ui::PressButton(&dlg, kXLower);
              ui::PressButton(&dlg, kStop);
              EXPECT_TRUE(dlg.GetDlgItem(kFirst)->IsWindowEnabled());
              ui::PressButton(&dlg, 8437);
            }),
            IDCANCEL);
  // Exactly one message is expected, from the save button pressed last; stepping, looping and
  // trimming before it show none.
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"Hardware DLL is not loaded."});
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_EQ(hardware->m_calibration.aodXCentralFrequency, central);
}

}  // namespace
