// The wavefront acquisition worker with a test window in place of its dialog: the laser check,
// the alignment rules, a whole run on the simulated instrument, the simulation dialog without a
// device, averaging, the scan-size box and the time-out, each ending with one closing message.
#include "device/WFAcquisition.h"

#include "device/Hardware.h"
#include "device/SimulationDlg.h"
#include "exam/Refraction.h"
#include "foundation/Helpers.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/Pace.h"
#include "tests/device/AcquisitionStandIn.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using devicetest::DeviceTest;
using namespace korvane::ui;

// The acquisition dialog's stand-in, noting the countdown text each frame shows.
class CAcquisitionStandIn : public devicetest::AcquisitionStandIn<CWFAcquisition, std::function<void(int frame)>> {
public:
  // The worker's countdown text reads "-1" while no countdown runs, so such frames are left out. A
  // text that stayed up for two frames would be noted twice.
  void FrameSeen() override
  {
    if (worker->m_countdownText != L"-1") countdown.push_back(worker->m_countdownText.str());
  }
  std::vector<std::wstring> countdown;
};

// The base fixture supplies the hardware, the simulated driver and the message-box recorder. A
// test calls Build() or Offline() first, then changes settings, calibration or the eye model, and
// then calls RunWorker(), which makes the worker if there is none yet.
class WFAcquisitionTest : public DeviceTest {
protected:
  // Everything that adds a phase to a run is switched off here, so a test that wants the pre-scan,
  // fogging, dots or averaging turns it on itself. The globals are set as well because they
  // outlive a single test.
  void SetUp() override
  {
    DeviceTest::SetUp();
    EnsureApplication();
    // The window has to exist before a worker starts, since the worker thread is given it as the
    // place to report to.
    ASSERT_TRUE(standIn.Create(nullptr, L"wavefront acquisition", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    settings = std::make_unique<CSettings>();
    settings->LoadDefaults();
    settings->autofixation = 0;
    settings->fogging = 0;
    settings->fixationLightOff = 0;
    settings->fixationLightTime = 60;
    settings->irDotsAlignment = 0;
    averaging = g_NewSettings.averageThreeExams;
    g_NewSettings.averageThreeExams = 0;
    g_AcquisitionMode = INLAY_SCAN_NORMAL;
    g_ScanPatternMode = INLAY_SCAN_NORMAL;
    g_Manual64Scan = 0;
  }
  void TearDown() override
  {
    // A fatal assertion can leave a test while its worker thread still runs. The thread uses both
    // the window and the worker, so it is stopped and waited for before either is destroyed.
    if (worker && worker->m_thread) {
      worker->m_command = ACQ_COMMAND_STOP;
      standIn.WaitForFinish(10000);
    }
    standIn.DestroyWindow();
    worker.reset();
    g_NewSettings.averageThreeExams = averaging;
    DeviceTest::TearDown();
  }
  // The worker's constructor reads the settings and the calibration, so changes to them belong
  // before this call. The worker gets plain pointers; the fixture keeps ownership of the hardware
  // and the settings.
  void Make()
  {
    worker = std::make_unique<CWFAcquisition>(hardware.get(), settings.get());
    standIn.worker = worker.get();
  }
  // Runs the worker until its closing message.
  void RunWorker()
  {
    if (!worker) Make();
    ASSERT_TRUE(StartWorkerThread(worker.get(), &standIn));
    standIn.WaitForFinish(60000);
    // Handles whatever is still queued after the first closing message, so that a second one would
    // be counted by the check below.
    test::RunUntilIdle();
    ASSERT_EQ(standIn.finished.size(), 1u) << "exactly one closing message";
  }
  // A frame action that captures manually in every exam phase: the capture mode goes to manual,
  // then the capture command follows.
  std::function<void(int)> CaptureManually()
  {
    // The worker is looked up through the fixture at each frame, so the action may be installed
    // before the worker exists. The first exam frame finds automatic mode and sends the toggle; a
    // later frame finds manual mode and sends the capture. Frames of the pre-scan and of a
    // countdown send nothing.
    return [this](int) {
      if (worker->m_autofixationPhase || worker->m_countdownText != L"-1") return;
      worker->m_command = worker->m_captureMode == WF_CAPTURE_AUTO ? ACQ_COMMAND_TOGGLE_CAPTURE_MODE
                                                                    : ACQ_COMMAND_CAPTURE;
    };
  }
  void Offline()
  {
    // No library is found at this path, so the hardware object exists but has no device behind it,
    // and the worker takes its route through the simulation dialog.
    Build(L"C:\\Halden\\NoSuchLibrary.dll");
    ASSERT_FALSE(hardware->IsLibraryLoaded());
  }
  // The index of the first log line that starts with the call's name, from a line on; -1 none.
  static int Find(const std::vector<std::string>& log, const std::string& call, int from = 0)
  {
    // Searching backwards from position 0 can match only at the start of the line, so a call name
    // inside another call's text does not count.
    for (int i = from; i < (int)log.size(); ++i)
      if (log[i].rfind(call, 0) == 0) return i;
    return -1;
  }

  CAcquisitionStandIn standIn;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<CWFAcquisition> worker;
  int averaging = 0;
};

// The pairs hold the two values of the closing message: whether an exam was taken, then whether
// the laser safety could not be verified.
const std::pair<int, int> kTaken{1, 0}, kNotTaken{0, 0}, kLaserUnsafe{0, 1};

TEST_F(WFAcquisitionTest, LaserSafetyNotVerifiedEndsTheRunBeforeAnythingElse)
{
  // A check that cannot be made has to end the run just as a check that answers "off" does.
  for (const bool failCall : {false, true}) {
    SCOPED_TRACE(failCall ? "the call fails" : "safety off");
    standIn.finished.clear();
    Build();
    if (failCall)
      sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_IsLaserSafetyEnabled", 0, 0, -1);
    else
      sim.SetLaserSafety(0);
    // Dropping the old worker makes RunWorker() create one on the hardware just built.
    worker.reset();
    RunWorker();
    EXPECT_EQ(standIn.finished[0], kLaserUnsafe);
    EXPECT_EQ(standIn.frames, 0);
    const std::vector<std::string> log = sim.Log();
    ASSERT_FALSE(log.empty());
    // The log is in call order, so any device call made after the check would stand last in its
    // place.
    EXPECT_EQ(log.back().rfind("IsLaserSafetyEnabled(", 0), 0u) << "nothing after the check: " << log.back();
    sim.ClearFaults();
    sim.SetLaserSafety(1);
  }
}

TEST_F(WFAcquisitionTest, ConstructorTakesTheCalibrationLimitsOrItsDefaults)
{
  Build();
  CCalibration& cal = hardware->m_calibration;
  // Rows with values out of range expect the defaults 3, 300 and 30; the others expect their own
  // values back. The limits are pinned from both sides: 1,999 is kept and 2,000 refused for the
  // decentration, 999 kept and 1,000 refused for the movement, and 0 is refused for all three.
  const struct {
    int frames, decentration, movement;
    int wantFrames, wantDecentration, wantMovement;
  } cases[] = {
      {0, 0, 1000, 3, 300, 30},
      {25, 2000, 0, 3, 300, 30},
      {1, 1, 1, 1, 1, 1},
      {19, 1999, 999, 19, 1999, 999},
      {5, 500, 50, 5, 500, 50},
  };
  for (const auto& c : cases) {
    cal.wfAlignmentFrames = c.frames;
    cal.wfAllowedDecentration = c.decentration;
    cal.wfAllowedMovement = c.movement;
    CWFAcquisition w(hardware.get(), settings.get());
    EXPECT_EQ(w.m_alignmentFrames, c.wantFrames) << c.frames;
    EXPECT_EQ(w.m_allowedDecentration, c.wantDecentration) << c.decentration;
    EXPECT_EQ(w.m_allowedMovement, c.wantMovement) << c.movement;
  }

  // Settings hold diameters, the worker holds radii. Half of 9,000 is 4,500, which is cut to
  // 4,000; half of 1,500 is 750, which is raised to 1,000. In between, the radius goes to the
  // nearest 50: 3,070 gives 1,535 and so 1,550, while 6,530 gives 3,265 and so 3,250.
  const struct {
    int manual, automatic;
    double wantManual, wantAuto;
  } radii[] = {{9000, 9000, 4000, 4000}, {1500, 1500, 1000, 1000}, {3000, 6500, 1500, 3250}, {3070, 6530, 1550, 3250}};
  for (const auto& r : radii) {
    settings->maxManualScanDiameter = r.manual;
    settings->maxAutoScanDiameter = r.automatic;
    CWFAcquisition w(hardware.get(), settings.get());
    EXPECT_EQ(w.m_manualScanRadius, r.wantManual) << r.manual;
    EXPECT_EQ(w.m_autoScanRadius, r.wantAuto) << r.automatic;
  }

  // The alignment flag and the calibration are copied into the exam by the constructor, so both
  // are changed before this further worker is made.
  settings->irDotsAlignment = 1;
  cal.id.Data1 = 0x12345678;
  CWFAcquisition w(hardware.get(), settings.get());
  EXPECT_EQ(w.m_exam.m_alignedOnIrDots, 1);
  EXPECT_TRUE(w.m_exam.m_calibration.IsSameAs(cal));
  EXPECT_EQ(w.m_exam.m_prescanSphere, 0.0);
  EXPECT_EQ(w.m_exam.m_prescanAxis, 0);
  EXPECT_EQ(w.m_countdownText, L"-1");
  EXPECT_EQ(w.GetTypedText(), L"");
  EXPECT_EQ(w.m_eye, 1);
  EXPECT_EQ(w.m_captureMode, WF_CAPTURE_AUTO);
}

// JudgeAlignment() is called directly here with no thread running, so each frame's detections and
// the previous position are exactly what the test writes.
TEST_F(WFAcquisitionTest, AlignmentRules)
{
  Build();
  // The detections of one frame, as the detectors would leave them.
  struct Eye {
    double minR = 2500.0, x = 0.0, y = 0.0;
    int vertex = 1;
    double vx = 0.0, vy = 0.0;
  };
  // A smallest radius of 0 stands for a frame without a pupil. The previous position is passed
  // separately from the eye, so a test can make the eye move between frames without changing where
  // it is now.
  auto judge = [&](CWFAcquisition& w, const Eye& e, double previousX = 0.0, double previousY = 0.0) {
    CEyeImage& image = w.m_exam.m_eyeImage;
    image.m_pupilFound = e.minR > 0.0;
    image.m_pupilMinR = e.minR;
    image.m_pupilX = e.x;
    image.m_pupilY = e.y;
    image.m_vertexFound = e.vertex;
    image.m_vertexX = e.vx;
    image.m_vertexY = e.vy;
    return w.JudgeAlignment(previousX, previousY);
  };

  // Half of this is above the cap, so the configured automatic radius is 4,000 in the cases below.
  settings->maxAutoScanDiameter = 9000;
  // The expected radii fit the smallest pupil radius less 300, rounded down to a step of 50 and
  // capped at 4,000. So 1,349 gives 1,049 and then 1,000, which is just enough, while 1,299 gives
  // 999 and then 950, which is refused. With the dots, 2,500 gives 2,200, less the vertex offset
  // of 200 makes 2,000. Members left out of an eye keep their defaults: centred, with the vertex
  // found.
  const struct {
    const char* what;
    Eye eye;
    int dots, manualMode;
    bool counts;  // the frame is a good one
    double autoRadius;
  } cases[] = {
      {"1,349 µm: limit 1,000", {1349.0}, 0, 0, true, 1000.0},
      {"1,299 µm: limit 950", {1299.0}, 0, 0, false, 4000.0},
      {"a large pupil: the configured 4,000", {5000.0}, 0, 0, true, 4000.0},
      {"no pupil", {0.0}, 0, 0, false, 4000.0},
      {"decentred by 301 µm", {2500.0, 301.0, 0.0}, 0, 0, false, 4000.0},
      {"decentred by 300 µm", {2500.0, 180.0, 240.0}, 0, 0, true, 2200.0},
      {"dots: no vertex", {2500.0, 0.0, 0.0, 0}, 1, 0, false, 4000.0},
      {"dots: vertex off by 301 µm", {2500.0, 0.0, 0.0, 1, 0.0, -301.0}, 1, 0, false, 4000.0},
      {"dots: the usable radius less the vertex offset", {2500.0, 0.0, 0.0, 1, 200.0, 0.0}, 1, 0, true, 2000.0},
      {"manual: the manual radius too large", {1500.0}, 0, 1, false, 4000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings->irDotsAlignment = c.dots;
    // This makes the manual radius 1,500. The last case has a pupil of 1,500, whose usable part is
    // smaller, so the frame is refused in manual mode.
    settings->maxManualScanDiameter = 3000;
    CWFAcquisition w(hardware.get(), settings.get());
    if (c.manualMode) w.m_captureMode = WF_CAPTURE_MANUAL;
    // A value that no case expects, which shows that the radius is written for refused frames too:
    // they put it back to the configured 4,000.
    w.m_autoScanRadius = 1234.0;
    int aligned = 0;
    // The previous position equals the present one, so the movement rule cannot decide a case.
    // Five good frames give a single report, at the third, while the good-frame count runs on to
    // 5.
    for (int frame = 0; frame < 5; ++frame) aligned += judge(w, c.eye, c.eye.x, c.eye.y);
    EXPECT_EQ(aligned, c.counts ? 1 : 0);
    EXPECT_EQ(w.m_goodFrameCount, c.counts ? 5 : 0);
    EXPECT_EQ(w.m_autoScanRadius, c.counts ? c.autoRadius : 4000.0);
  }

  // "Aligned" comes on the third good frame of a run only; a break starts a new run.
  settings->irDotsAlignment = 0;
  CWFAcquisition w(hardware.get(), settings.get());
  ASSERT_EQ(w.m_alignmentFrames, 3);
  std::vector<int> reports;
  const Eye good{2500.0, 100.0, -50.0};
  for (int frame = 0; frame < 5; ++frame) reports.push_back(judge(w, good, 100.0, -50.0));
  reports.push_back(judge(w, good, 131.0, -50.0));  // moved 31 µm
  for (int frame = 0; frame < 3; ++frame) reports.push_back(judge(w, good, 100.0, -50.0));
  // Five good frames give 0, 0, 1, 0, 0. The frame that moved by 31 gives 0 and does not count
  // towards the next run, which therefore needs three more frames: 0, 0, 1.
  EXPECT_EQ(reports, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(w.m_exam.m_scanCentreX, 100.0);
  EXPECT_EQ(w.m_exam.m_scanCentreY, -50.0);
  // A move of 30 µm is still allowed.
  EXPECT_EQ(judge(w, good, 100.0, -20.0), 0);
  // The count went from 3 to 4, so the 0 returned above means that this run had already reported,
  // not that the move broke it.
  EXPECT_EQ(w.m_goodFrameCount, 4);
}

// Leaves a frame's pupil too small to scan for one frame in ten, so that runs of aligned frames
// keep starting anew as they do with a real eye.
struct Blinker {
  devicetest::VorlickDriver& sim;
  VorlickEyeModel eye;
  // The model is sent only when it changes: frame 10 gets the small pupil, frame 11 the full one
  // again, and frames 12 to 19 keep it. That leaves enough good frames in a row for the three that
  // an aligned report needs.
  void operator()(int frame)
  {
    VorlickEyeModel m = eye;
    if (frame % 10 == 0) m.pupilRadius = 1000.0;
    if (frame % 10 == 0 || frame % 10 == 1) sim.SetEyeModel(&m);
  }
};

// One run goes through pre-scan, optometer moves and exam scan. The test then checks the result
// against the eye model and the order of the steps against the driver's call log.
TEST_F(WFAcquisitionTest, RunOnTheSimulatorRecoversTheModelEye)
{
  Build();
  ASSERT_TRUE(hardware->IsLibraryLoaded());
  korvane::test::SetPacedClockRate(20.0);
  settings->autofixation = 1;
  settings->fogging = 1;
  settings->maxAutoScanDiameter = 6000;

  // -2.50 / -1.25 x 30 with coma and spherical aberration, at a 6 mm pupil.
  VorlickEyeModel eye = PlainEye(-3.125, 0.0);
  // The usable part of this pupil is above the configured radius of 3,000, so the setting and not
  // the pupil fixes the scan at 6 mm.
  eye.pupilRadius = 3500.0;
  eye.od = 0;
  // The mean sphere passed above is -2.50 - 1.25 / 2 = -3.125, and r2 is the square of the 3 mm
  // pupil radius. Half the cylinder, 0.625, is split by the doubled axis of 60 degrees: 0.3125
  // goes to term 5 and 0.541 to term 3, which makes the coefficients about -0.574 and -0.994.
  const double r2 = 9.0, cylinder = -1.25, axis = 30.0 * M_PI / 180.0;
  eye.zernike[5] = -(-cylinder / 2.0 * std::cos(2.0 * axis)) * r2 / (2.0 * std::sqrt(6.0));
  eye.zernike[3] = -(-cylinder / 2.0 * std::sin(2.0 * axis)) * r2 / (2.0 * std::sqrt(6.0));
  eye.zernike[7] = 0.25;
  eye.zernike[8] = -0.15;
  eye.zernike[12] = 0.20;
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  const CZernikeSurface model = SurfaceOf(eye);

  Blinker blink{sim, eye};
  int prescanPoints = -1;
  double prescanRadius = 0.0;
  standIn.onFrame = [&](int frame) {
    blink(frame);
    // The first frame after the pre-scan phase still shows the pre-scan's points. They are read
    // once, at that moment, because the exam replaces them with its own pattern.
    if (prescanPoints < 0 && !worker->m_autofixationPhase) {
      prescanPoints = worker->m_exam.m_points.GetCount();
      for (CScanPoint* p = worker->m_exam.m_points.GetFirst(); p; p = worker->m_exam.m_points.GetNext())
        prescanRadius = std::max(prescanRadius, p->m_r);
    }
  };
  RunWorker();
  ASSERT_EQ(standIn.finished[0], kTaken);

  // The 17-point pre-scan at 1,000 µm, the optometer set from it and fogged, then the exam.
  EXPECT_EQ(prescanPoints, 17);
  EXPECT_EQ(prescanRadius, 1000.0);
  const std::vector<std::string> log = sim.Log();
  const int first = Find(log, "StartExamSequence(17,");
  // The search starts behind the pre-scan's entry, so the exam scan is found only if it came
  // later.
  const int second = Find(log, "StartExamSequence(256,", first + 1);
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  std::vector<std::string> moves;
  for (int i = first; i < second; ++i)
    if (log[i].rfind("MoveAccommodationMotor(", 0) == 0) moves.push_back(log[i]);
  // One move goes to the pre-scan's result, the other adds the fogging.
  ASSERT_EQ(moves.size(), 2u);

  const CWFExam& exam = worker->m_exam;
  double se = 0.0, sphere = 0.0, cyl = 0.0;
  int ax = 0;
  // The pre-scan covers only a radius of 1,000, and with spherical aberration the refraction
  // depends on the radius, so the model is cut to the same size before the two are compared.
  CZernikeSurface small = model;
  small.RescaleToRadius(1000.0);
  ZernikeToRefraction(0, small, 1, se, sphere, cyl, ax);
  EXPECT_NEAR(exam.m_prescanSphere, sphere, 0.125);
  EXPECT_NEAR(exam.m_prescanCylinder, cyl, 0.125);
  const double target = exam.m_prescanSphere + exam.m_prescanCylinder;  // SE + C/2
  // The same moves made again from +10 D give the same motor positions.
  hardware->MoveOptometer(10.0, TRUE);
  // The move to +10 D only sets the starting point, so it is dropped from the log. What remains
  // must match the run's two calls, arguments included.
  sim.ClearLog();
  hardware->MoveOptometer(target, TRUE);
  hardware->MoveOptometer(target + 1.0, TRUE);
  EXPECT_EQ(sim.Calls("MoveAccommodationMotor"), moves);

  const CExamHeader& h = exam.m_header;
  EXPECT_EQ(h.type, 1);
  EXPECT_EQ(h.mode, 1);
  EXPECT_EQ(h.version, 0x06214116u);
  EXPECT_EQ(h.eye, 2) << "the OD/OS switch stands on OS";
  EXPECT_EQ(std::memcmp(&h.calibrationId, &exam.m_calibration.id, sizeof(GUID)), 0);
  EXPECT_NE(std::memcmp(&h.examId, &GUID_NULL, sizeof(GUID)), 0);
  EXPECT_EQ(exam.m_scanDiameter, 6000.0);
  EXPECT_EQ(exam.m_signalStorage, 1);
  EXPECT_TRUE(exam.m_eyeImage.HasPixels());
  EXPECT_EQ(exam.m_trialLensPower, 1e9);
  EXPECT_EQ(exam.m_manifestAxis, 1000000000);

  // Process() works on a copy, which leaves the worker's own exam as the run delivered it.
  CWFExam processed = exam;
  ASSERT_EQ(processed.Process(), 1);
  double wantSe = 0.0, wantSphere = 0.0, wantCyl = 0.0, gotSe = 0.0, gotSphere = 0.0, gotCyl = 0.0;
  int wantAxis = 0, gotAxis = 0;
  ZernikeToRefraction(0, model, 0, wantSe, wantSphere, wantCyl, wantAxis);
  ZernikeToRefraction(0, processed.m_wavefront, 0, gotSe, gotSphere, gotCyl, gotAxis);
  // These two lines test the model itself: they would fail if the signs or the axis in the
  // coefficients above were wrong, before the measured values are judged against it.
  EXPECT_NEAR(wantCyl, -1.25, 0.01);
  EXPECT_NEAR(wantAxis, 30, 1);
  EXPECT_NEAR(gotSe, wantSe, 0.125);
  EXPECT_NEAR(gotCyl, wantCyl, 0.125);
  // A plain difference is enough here because an axis of 30 lies far from the wrap between 180 and
  // 0.
  EXPECT_LE(std::abs(gotAxis - wantAxis), 3);
  // Coefficients can be compared only when both surfaces have the same radius, so a mismatch ends
  // the test here.
  ASSERT_EQ(processed.m_wavefront.m_r, 3000.0);
  // Terms 0 to 2, piston and tilt, are no part of the comparison. The tolerance is 0.03 until 2 %
  // of the coefficient is more, which happens above 1.5.
  for (int j = 3; j < 28; ++j) {
    const double want = eye.zernike[j];
    EXPECT_NEAR(processed.m_wavefront.GetCoefficient(j), want, std::max(0.03, 0.02 * std::fabs(want))) << "term " << j;
  }

  // Lights: infrared off during the pre-scan and on again after it, both off at the capture.
  const int prescanLightsOff = Find(log, "SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)");
  EXPECT_GE(prescanLightsOff, 0);
  EXPECT_LT(prescanLightsOff, first);
  int32_t lights[8] = {};
  sim.GetIllumination(lights);
  EXPECT_EQ(lights[0], 0);
  EXPECT_EQ(lights[2], 0);
}

TEST_F(WFAcquisitionTest, WithoutDeviceTheSimulationDialogGivesTheExam)
{
  Offline();
  SetClockRate(20.0);
  // This gives the manual radius of 1,000 with which the dialog is expected to open.
  settings->maxManualScanDiameter = 2000;
  test::UiScript script;
  bool onUiThread = false;
  // KORVANE_KEEP_PNG names a folder that keeps the dialog's picture for a look.
  const char* keep = std::getenv("KORVANE_KEEP_PNG");
  const CString png = CString(((keep ? std::string(keep) : m_root) + "/simulation.png").c_str());
  bool rendered = false;
  std::vector<std::wstring> shown;
  double storedTerm4 = 0.0, surfaceRadius = 0.0;
  std::vector<bool> refused;
  script.AnswerDialog([&](CDialog& d) {
    // The worker runs on a thread of its own, so the dialog has to be brought up on the interface
    // thread for it.
    onUiThread = IsUiThread();
    auto& dialog = static_cast<CSimulationDlg&>(d);
    shown.push_back(test::GetText(&dialog, 5571).str());
    // A term's box has the id 1300 plus its number, so these are terms 3 to 44. With the diameter
    // box in front that makes 43 texts.
    for (int id = 1303; id <= 1344; ++id) shown.push_back(test::GetText(&dialog, id).str());
    rendered = test::RenderToPng(&dialog, png);
    for (const wchar_t* bad : {L"0", L"abc", L"-3"}) {
      // Emptied for each bad entry, so that the count of one below belongs to this entry alone. A
      // refusal also has to keep the dialog open and put the focus back on the diameter.
      boxes.Clear();
      test::SetText(&dialog, 5571, bad);
      test::PressButton(&dialog, IDOK);
      refused.push_back(dialog.IsModalLoopRunning() && boxes.Boxes().size() == 1 &&
                        boxes.Boxes()[0].text == L"Please enter a scan diameter greater than 0." &&
                        test::FocusedControl(&dialog) == dialog.GetDlgItem(5571));
    }
    boxes.Clear();
    test::SetText(&dialog, 5571, L"6");
    test::SetText(&dialog, 1304, L"1.0");
    test::SetCheck(&dialog, 7049, false);
    test::SetCheck(&dialog, 7050, true);
    test::PressButton(&dialog, IDOK);
    // The surface is copied out here because the dialog belongs to the worker's run and cannot be
    // looked at once that has ended.
    storedTerm4 = dialog.m_surface.m_c[4];
    surfaceRadius = dialog.m_surface.m_r;
  });
  standIn.onFrame = CaptureManually();
  RunWorker();
  EXPECT_EQ(standIn.finished[0], kTaken);
  EXPECT_TRUE(onUiThread);
  EXPECT_TRUE(rendered);
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_EQ(refused, (std::vector<bool>{true, true, true}));

  // Opened on the current radius of 1,000 µm with every term 0.
  ASSERT_EQ(shown.size(), 43u);
  EXPECT_EQ(shown[0], L"2.00");
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], L"0.000") << "term " << i + 2;

  EXPECT_EQ(surfaceRadius, 3000.0);
  // The surface keeps a term as the typed value times its norm, divided by the radius in µm, not
  // as it was typed.
  EXPECT_DOUBLE_EQ(storedTerm4, 1.0 * g_ZernikeNorm[4] / 3000.0);
  const CWFExam& exam = worker->m_exam;
  EXPECT_EQ(exam.m_scanDiameter, 6000.0);
  EXPECT_EQ(exam.m_signalStorage, 0);
  EXPECT_EQ(exam.m_header.eye, 2);
  EXPECT_EQ(exam.m_header.mode, 2);
  EXPECT_EQ(exam.m_points.GetCount(), 256);

  // A probed point's displacements are the focal distances times the slopes.
  CZernikeSurface surface;
  surface.Reset();
  surface.m_r = 3000.0;
  surface.m_c[4] = storedTerm4;
  CWFExam copy = exam;
  CScanPoint* probe = copy.m_points.GetFirst();
  // Steps away from the first point to one off the centre. The radius check below makes sure of
  // that, as the angle means nothing at the centre.
  for (int i = 0; i < 40; ++i) probe = copy.m_points.GetNext();
  ASSERT_NE(probe, nullptr);
  ASSERT_GT(probe->m_r, 0.0);
  double dx = 0.0, dy = 0.0;
  surface.Evaluate(probe->m_r, probe->m_angle, nullptr, &dx, &dy, nullptr, nullptr, nullptr);
  // The sign is turned in x and kept in y.
  EXPECT_DOUBLE_EQ(probe->m_dx, -exam.m_calibration.ladXFocalDistance * dx);
  EXPECT_DOUBLE_EQ(probe->m_dy, exam.m_calibration.ladYFocalDistance * dy);

  ASSERT_EQ(copy.Process(), 1);
  // Processing the simulated displacements has to lead back to the 1.0 typed for term 4.
  EXPECT_NEAR(copy.m_wavefront.GetCoefficient(4), 1.0, 0.001);
}

TEST_F(WFAcquisitionTest, WithoutDeviceACancelledSimulationTakesNoExam)
{
  Offline();
  SetClockRate(20.0);
  // No answer is scripted, so the dialog ends as cancelled.
  test::UiScript script;  // the dialog is cancelled
  standIn.onFrame = CaptureManually();
  RunWorker();
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_EQ(standIn.finished[0], kNotTaken);
}

// The same averaging run is made by three routes, and each has to give the same countdown and 256
// points in all averaged exams. Only the result differs when one scan fails.
TEST_F(WFAcquisitionTest, AveragingCountsDownBetweenExamsAndNeedsEveryExam)
{
  // Three exams without a device, then on the device with the second exam's scan failing.
  const struct {
    bool device;
    int failedSequence;  // -1 none
    std::pair<int, int> result;
  } cases[] = {{false, -1, kTaken}, {true, -1, kTaken}, {true, 1, kNotTaken}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device ? "device" : "no device") + ", failed sequence " +
                 std::to_string(c.failedSequence));
    standIn.finished.clear();
    standIn.countdown.clear();
    if (c.device)
      Build();
    else
      Offline();
    SetClockRate(20.0);
    g_NewSettings.averageThreeExams = 1;
    // The failing call is counted from 0, so 1 is the second exam's scan.
    if (c.failedSequence >= 0) sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_StartExamSequence", 0, c.failedSequence, 1);
    test::UiScript script;
    // Three answers are laid ready in every case; on the device none is used, which the count of
    // dialogs seen confirms.
    for (int i = 0; i < 3; ++i)
      script.AnswerDialog([&](CDialog& d) {
        test::SetText(&d, 5571, L"4");
        test::SetText(&d, 1312, L"0.5");
        test::PressButton(&d, IDOK);
      });
    worker.reset();
    standIn.onFrame = CaptureManually();
    // The lights stay on through the captures of an average.
    std::vector<int> infraredAtFrames;
    auto manual = standIn.onFrame;
    standIn.onFrame = [&](int frame) {
      manual(frame);
      int32_t lights[8] = {};
      if (c.device && sim.GetIllumination(lights)) infraredAtFrames.push_back(lights[0]);
    };
    RunWorker();
    EXPECT_EQ(standIn.finished[0], c.result);
    EXPECT_EQ(script.DialogsSeen(), c.device ? 0 : 3);
    // Three exams have two gaps, and each gap counts from 3 to 0. The list is the same when the
    // second scan fails, so the run still goes on to the third exam and reports the failure only
    // at its end.
    EXPECT_EQ(standIn.countdown, (std::vector<std::wstring>{L"3", L"2", L"1", L"0", L"3", L"2", L"1", L"0"}));
    EXPECT_EQ(worker->m_countdownText, L"-1");
    for (const CWFExam& e : worker->m_averagedExams) EXPECT_EQ(e.m_points.GetCount(), 256);
    if (c.device) {
      for (int level : infraredAtFrames) EXPECT_GT(level, 0);
      int32_t lights[8] = {};
      sim.GetIllumination(lights);
      EXPECT_EQ(lights[0], 0);
      EXPECT_EQ(lights[2], 0);
    }
    sim.ClearFaults();
    g_NewSettings.averageThreeExams = 0;
  }
}

TEST_F(WFAcquisitionTest, ASmallScanIsReportedAndStillTaken)
{
  Build();
  SetClockRate(20.0);
  // This is a scan of 2.4 mm, just under the 2.5 mm at which the box appears. The box informs and
  // does not stop the capture.
  settings->maxManualScanDiameter = 2400;
  standIn.onFrame = CaptureManually();
  RunWorker();
  EXPECT_EQ(standIn.finished[0], kTaken);
  EXPECT_EQ(worker->m_exam.m_scanDiameter, 2400.0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"The scan size is less than 2.5mm");
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Information");
  EXPECT_EQ(boxes.Boxes()[0].owner, nullptr);
}

TEST_F(WFAcquisitionTest, SixtySecondsWithoutTriggerEndWithTheLightsOff)
{
  // With autofixation the pre-scan loop waits for two aligned reports, without it the exam
  // phase for one after its hold time; a still eye gives neither.
  for (const int autofixation : {1, 0}) {
    SCOPED_TRACE(autofixation ? "pre-scan loop" : "exam phase");
    standIn.finished.clear();
    Build();
    SetClockRate(50.0);
    VorlickEyeModel eye = PlainEye(-1.0, 0.0);
    eye.pupilRadius = 3000.0;
    // The offset of 1,000 exceeds the allowed 300, so no frame counts as good and neither loop can
    // trigger.
    eye.decentrationX = 1000.0;  // never within the allowed decentration
    ASSERT_TRUE(sim.SetEyeModel(&eye));
    settings->autofixation = autofixation;
    int lastFrameLog = 0;
    int remaining = 60000;
    standIn.onFrame = [&](int) {
      // Overwritten at each frame, so in the end it marks the log's length at the last frame.
      // Entries from there on belong to the ending of the run.
      lastFrameLog = sim.GetLogCount();
      remaining = std::min(remaining, (int)worker->m_remainingMs);
    };
    worker.reset();
    RunWorker();
    EXPECT_EQ(standIn.finished[0], kNotTaken);
    EXPECT_LE(remaining, 60000);
    std::vector<std::string> after;
    const std::vector<std::string> log = sim.Log();
    for (size_t i = lastFrameLog; i < log.size(); ++i)
      if (log[i].rfind("SetIlluminationLevels(", 0) == 0) after.push_back(log[i]);
    // The two lights are switched off by separate calls, infrared first; the exact list also rules
    // out any further change of the lights.
    EXPECT_EQ(after, (std::vector<std::string>{"SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)",
                                               "SetIlluminationLevels(-1, -1, 0, -1, -1, -1, -1, -1)"}));
    EXPECT_TRUE(sim.Calls("StartExamSequence").empty());
  }
}

TEST_F(WFAcquisitionTest, StopCommandEndsEachLoop)
{
  for (const int autofixation : {1, 0}) {
    standIn.finished.clear();
    Offline();
    settings->autofixation = autofixation;
    standIn.onFrame = [&](int frame) {
      if (frame == 3) worker->m_command = ACQ_COMMAND_STOP;
    };
    worker.reset();
    standIn.frames = 0;
    RunWorker();
    EXPECT_EQ(standIn.finished[0], kNotTaken);
    // The command sent during frame 3 takes effect before a fourth frame is reported, in the
    // pre-scan loop as well as in the exam phase.
    EXPECT_EQ(standIn.frames, 3);
  }
}

}  // namespace

namespace {

TEST_F(WFAcquisitionTest, SimulationDialogLoadsTermsFromAFile)
{
  const std::string good = m_root + "/eye.txt", bad = m_root + "/wide.txt";
  // A file has the scan size in mm on its first line, then a term number and its value on each
  // further line.
  for (const auto& [path, text] : {std::pair{good, std::string("6.0\n4 1.25\n12 -0.5\n")},
                                   std::pair{bad, std::string("9.0\n4 3.0\n")}}) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  test::UiScript script;
  std::vector<std::wstring> afterBad, afterGood;
  // The file answers are used in the order given: the first press of the load button gets the bad
  // file, the second the good one.
  script.AnswerFile({CString(bad.c_str())});
  script.AnswerFile({CString(good.c_str())});
  script.AnswerDialog([&](CDialog& dialog) {
    test::PressButton(&dialog, 5570);
    afterBad = {test::GetText(&dialog, 5571).str(), test::GetText(&dialog, 1304).str()};
    test::PressButton(&dialog, 5570);
    // Terms that the file does not name are set to 0, as box 1305 shows. Loaded values appear with
    // ten decimals, where the dialog opens with two or three.
    afterGood = {test::GetText(&dialog, 5571).str(), test::GetText(&dialog, 1304).str(),
                 test::GetText(&dialog, 1312).str(), test::GetText(&dialog, 1305).str()};
    test::PressButton(&dialog, IDOK);
  });
  CSimulationDlg dialog(&standIn);
  // The dialog runs here without a worker, so the caller sets the surface and the eye before it
  // opens. The radius of 1,500 appears as 3.00.
  dialog.m_surface.m_r = 1500.0;
  dialog.m_eye = 2;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(afterBad, (std::vector<std::wstring>{L"3.00", L"0.000"})) << "a scan size outside 2 .. 8 mm changes nothing";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Scan size is inappropriate");
  EXPECT_EQ(afterGood,
            (std::vector<std::wstring>{L"6.0000000000", L"1.2500000000", L"-0.5000000000", L"0.0000000000"}));
  EXPECT_EQ(dialog.m_eye, 2);
  EXPECT_EQ(dialog.m_surface.m_r, 3000.0);
  // GetCoefficient() gives the value as typed or loaded, whatever scaling the surface uses to
  // store it.
  EXPECT_NEAR(dialog.m_surface.GetCoefficient(4), 1.25, 1e-12);
  EXPECT_NEAR(dialog.m_surface.GetCoefficient(12), -0.5, 1e-12);
}

}  // namespace
