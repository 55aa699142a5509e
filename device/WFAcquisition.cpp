/*
 * Runs a wavefront acquisition on a worker thread: an optional pre-scan that sets the optometer,
 * then one exam or three for an average. Each exam repeats live frames, judging pupil alignment
 * and carrying out the dialog's commands, until alignment, the button or a command triggers the
 * capture. The exam object is shared by all steps: alignment sets its scan centre, the pattern
 * calls fill its point list, and the scan and signal readout walk that list in the same order. The
 * dialog is told of each frame by a message that the worker waits on, and of the end by one it
 * does not. Without a connected device, a simulated surface supplies the exam's data.
 */
#include "device/WFAcquisition.h"

#include "device/Hardware.h"
#include "device/SimulationDlg.h"
#include "exam/Refraction.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/ui/Wnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The mode the current pattern was built for. The exam loop compares it with g_AcquisitionMode, so
// a pattern is rebuilt once per change and not on each frame.
std::atomic<int> g_ScanPatternMode{INLAY_SCAN_NORMAL};
std::atomic<int> g_ScaleResetPending{0};

namespace {

constexpr int kLoopMs = 60000;  // each alignment loop's time-out
constexpr DWORD kSettleMs = 600;
constexpr DWORD kPrescanAlignedGapMs = 1000;  // two aligned reports of the pre-scan this far apart
constexpr DWORD kHoldAfterPrescanMs = 1000;
constexpr DWORD kHoldWithoutPrescanMs = 2000;
constexpr DWORD kFoggingWaitMs = 1000;
constexpr DWORD kCountdownStepMs = 1000;
constexpr double kPrescanRadius = 1000.0;  // µm
constexpr double kStartRadius = 1000.0;  // µm
constexpr double kSmall64StartRadius = 500.0;  // µm
constexpr double kVessant64StartRadius = 1000.0;  // µm; the pattern forces its own
constexpr double kVessant256Radius = 2000.0;  // µm
constexpr double kRadiusStep = 50.0;  // µm
constexpr double kSmallScanWarningRadius = 1250.0;  // µm: a scan narrower than 2.5 mm
constexpr int kEyeCodeFrames = 30;

bool IsVessant(int mode) { return mode == INLAY_SCAN_64 || mode == INLAY_SCAN_256; }

}  // namespace

CWFAcquisition::CWFAcquisition(CHardware* hardware, CSettings* settings) : CAcquisition(hardware), m_settings(settings)
{
  const CCalibration& cal = hardware->m_calibration;
  // Calibration values outside their range fall back to defaults: 0 or 20 alignment frames become
  // 3, while 19 is kept.
  m_alignmentFrames = cal.wfAlignmentFrames >= 1 && cal.wfAlignmentFrames <= 19 ? cal.wfAlignmentFrames : 3;
  m_allowedDecentration =
      cal.wfAllowedDecentration >= 1 && cal.wfAllowedDecentration <= 1999 ? cal.wfAllowedDecentration : 300;
  m_allowedMovement = cal.wfAllowedMovement >= 1 && cal.wfAllowedMovement <= 999 ? cal.wfAllowedMovement : 30;
  m_exam.m_calibration = cal;
  m_exam.m_alignedOnIrDots = settings->irDotsAlignment;
  m_exam.m_prescanSphere = 0.0;
  m_exam.m_prescanCylinder = 0.0;
  m_exam.m_prescanAxis = 0;
  m_manualScanRadius = ScanRadiusOf(settings->maxManualScanDiameter);
  m_autoScanRadius = ScanRadiusOf(settings->maxAutoScanDiameter);
  m_goodFrameCount = 0;
  m_fixationCountdown = settings->fixationLightTime;
}

CWFAcquisition::~CWFAcquisition() = default;

double CWFAcquisition::ScanRadiusOf(int diameter)
{
  // The diameter is halved as a double, so an odd value loses nothing before rounding. A diameter
  // of 1500 µm gives 750, which is raised to the lower bound of 1000.
  return std::clamp(RoundToStep(diameter / 2.0, kRadiusStep), 1000.0, WF_MAX_SCAN_RADIUS);
}

CString CWFAcquisition::GetTypedText() const
{
  // The key is read once, so the test and the text use the same value even if the member changes
  // in between.
  const int key = m_typedKey;
  if (key == 0) return CString();
  const wchar_t text[2] = {(wchar_t)key, 0};
  return CString(text);
}

int CWFAcquisition::Run()
{
  const auto [taken, laserSafety] = Execute();
  // Posted, not sent, so the worker can end without waiting for the dialog. The results travel in
  // the message; the thread's own return value is 0 in either case.
  if (m_owner) m_owner->PostMessage(WM_ACQ_FINISHED, (WPARAM)taken, (LPARAM)laserSafety);
  return 0;
}

// --- alignment -------------------------------------------------------------------------------

void CWFAcquisition::ResetAlignment()
{
  // JudgeAlignment may have shrunk the automatic radius to fit the last pupil, so it returns to
  // the limit from the settings. Clearing the count means that good frames must follow one another
  // without a break.
  m_autoScanRadius = ScanRadiusOf(m_settings->maxAutoScanDiameter);
  m_goodFrameCount = 0;
}

// Wipes what the last frame found, so that a change of centration or capture mode does not go on
// with results judged under the old one.
void CWFAcquisition::ClearLiveResults()
{
  CEyeImage& image = m_exam.m_eyeImage;
  image.m_pupilFound = 0;
  image.m_pupilX = image.m_pupilY = 0.0;
  std::fill(std::begin(image.m_pupilR), std::end(image.m_pupilR), EYE_UNSET);
  image.m_pupilMinR = image.m_pupilMaxR = image.m_pupilMeanR = 0.0;
  image.m_vertexFound = 0;
  image.m_vertexX = image.m_vertexY = 0.0;
}

int CWFAcquisition::TestAlignment()
{
  CHardware& hw = *m_hardware;
  CEyeImage& image = m_exam.m_eyeImage;
  // The scan centre stays at the origin unless this frame completes the alignment.
  m_exam.m_scanCentreX = m_exam.m_scanCentreY = 0.0;
  double previousX = 0.0, previousY = 0.0;
  // The last pupil centre must be kept before FindPupil overwrites it. With no good frame yet the
  // zeros go unused, since JudgeAlignment then skips the movement test.
  if (m_goodFrameCount >= 1) previousX = image.m_pupilX, previousY = image.m_pupilY;

  // The live picture is lent, not copied.
  image.m_width = VIDEO_IMAGE_WIDTH;
  image.m_height = VIDEO_IMAGE_HEIGHT;
  image.m_fovW = hw.m_calibration.videoFieldWidth;
  image.m_fovH = hw.m_calibration.videoFieldHeight;
  image.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hw.GetVideoImage());
  image.FindPupil();
  // The vertex is sought only within a found pupil; without one JudgeAlignment rejects the frame
  // before it looks at the vertex.
  if (image.m_pupilFound) image.FindVertex();
  return JudgeAlignment(previousX, previousY);
}

// Checks one frame in turn for pupil, vertex, decentration, room for the scan and movement; the
// first failure resets the count and returns 0. Returns 1 on the frame that completes the run of
// good ones, and sets the scan centre then.
int CWFAcquisition::JudgeAlignment(double previousX, double previousY)
{
  const CEyeImage& image = m_exam.m_eyeImage;
  auto reset = [&] {
    ResetAlignment();
    return 0;
  };
  if (!image.m_pupilFound) return reset();
  const bool onDots = m_exam.m_alignedOnIrDots != 0;
  if (onDots && !image.m_vertexFound) return reset();

  // Squares are compared to avoid a root. With a limit of 300 µm, an offset of (200, 200) gives
  // 80000 against 90000 and passes; (250, 200) gives 102500 and fails.
  const double limit2 = (double)m_allowedDecentration * m_allowedDecentration;
  double usable = image.m_pupilMinR;
  if (onDots) {
    if (image.m_vertexX * image.m_vertexX + image.m_vertexY * image.m_vertexY > limit2) return reset();
    // The scan is centred on the vertex but must stay inside the pupil, so the distance between
    // the two centres is lost from the radius.
    usable -= std::hypot(image.m_vertexX - image.m_pupilX, image.m_vertexY - image.m_pupilY);
  } else if (image.m_pupilX * image.m_pupilX + image.m_pupilY * image.m_pupilY > limit2) {
    return reset();
  }

  // The usable radius rounded down to 50 µm, less 300 µm.
  const double limit = 50.0 * std::trunc(usable * 0.02) - 300.0;
  // For example, a smallest pupil radius of 2730 with the vertex 100 µm off centre leaves 2630,
  // which rounds down to 2600 and gives 2300. A usable radius of 1290 gives 950 and is rejected
  // below.
  m_autoScanRadius = std::min(ScanRadiusOf(m_settings->maxAutoScanDiameter), limit);
  if (m_autoScanRadius < 1000.0 || m_autoScanRadius > WF_MAX_SCAN_RADIUS) return reset();
  // Outside automatic mode the chosen radius is not shrunk to fit; a pupil too small for it counts
  // as not aligned.
  if (m_captureMode != WF_CAPTURE_AUTO && m_manualScanRadius > m_autoScanRadius) return reset();

  // Movement is measured from the previous good frame by the pupil centre, even when centring on
  // the vertex. With 30 µm allowed, a shift of (20, 20) passes and (25, 20) does not.
  if (m_goodFrameCount >= 1) {
    const double dx = image.m_pupilX - previousX, dy = image.m_pupilY - previousY;
    if (dx * dx + dy * dy > (double)m_allowedMovement * m_allowedMovement) return reset();
  }

  // The test is for equality, so an unbroken run of good frames reports 1 once; a reset has to
  // start a new run before the next report.
  if (++m_goodFrameCount != m_alignmentFrames) return 0;
  m_exam.m_scanCentreX = onDots ? image.m_vertexX : image.m_pupilX;
  m_exam.m_scanCentreY = onDots ? image.m_vertexY : image.m_pupilY;
  return 1;
}

// --- the frame and the commands ----------------------------------------------------------------

int CWFAcquisition::Frame(DWORD loopStart, bool examPhase, int& command)
{
  CHardware& hw = *m_hardware;
  // At 0 the light toggle is queued like a command from the dialog and is taken at the end of this
  // same frame. The -1 keeps it from being queued again.
  if (m_fixationCountdown == 0) {
    m_command = ACQ_COMMAND_FIXATION;
    m_fixationCountdown = -1;
  }
  if (++m_framesInLoop % kEyeCodeFrames == 0) ReadEyeCode();
  hw.StartFrameGrab();
  const int aligned = TestAlignment();
  m_livePupilFound.store(m_exam.m_eyeImage.m_pupilFound, std::memory_order_release);
  // SendMessage returns after the dialog has handled the frame, so the picture and results stay
  // unchanged while it draws them.
  if (m_owner) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, 0);
  hw.FinishFrameGrab();
  // The unsigned difference stays right even when the tick counter wraps round to zero.
  const DWORD elapsed = GetTickCount() - loopStart;
  m_remainingMs = kLoopMs - (int)elapsed;
  // The flags are cleared after the message, so a change made since the last frame is seen by the
  // dialog exactly once.
  m_patternChanged = m_modeChanged = m_centrationChanged = m_fixationChanged = 0;
  if (examPhase) {
    // The mean since the exam loop began: 60 frames in 3000 ms give 50 ms per frame.
    const unsigned int frames = ++m_frameCount;
    m_msPerFrame = (double)elapsed / frames;
  }
  // Taken and cleared in one step, so that a command the dialog writes meanwhile waits for the
  // next frame instead of being lost.
  command = m_command.exchange(ACQ_COMMAND_NONE);
  return aligned;
}

void CWFAcquisition::ToggleFixationLight()
{
  m_fixationLightOn = m_fixationLightOn ? 0 : 1;
  if (m_fixationLightOn)
    m_hardware->FixationLightOn();
  else
    m_hardware->FixationLightOff();
  m_fixationChanged = 1;
}

void CWFAcquisition::ToggleCentration()
{
  m_exam.m_alignedOnIrDots = m_exam.m_alignedOnIrDots ? 0 : 1;
  ClearLiveResults();
  ResetAlignment();
  m_centrationChanged = 1;
}

void CWFAcquisition::ToggleCaptureMode()
{
  // In the two Vessant modes the capture mode just follows the acquisition mode. Otherwise
  // automatic turns to manual, and any other mode turns back to automatic.
  const int mode = g_AcquisitionMode;
  if (IsVessant(mode)) {
    m_captureMode = mode;
  } else {
    m_captureMode = m_captureMode == WF_CAPTURE_AUTO ? WF_CAPTURE_MANUAL : WF_CAPTURE_AUTO;
    ClearLiveResults();
    ResetAlignment();
  }
  m_modeChanged = 1;
}

// Mode, fixation and centration commands work in both phases. The rest change the scan pattern or
// the optometer and are dropped during the pre-scan.
void CWFAcquisition::CarryOut(int command, bool examPhase)
{
  CHardware& hw = *m_hardware;
  switch (command) {
    case ACQ_COMMAND_TOGGLE_CAPTURE_MODE:
      ToggleCaptureMode();
      // The pattern is rebuilt even on a change to automatic; Capture then builds its own from the
      // automatic radius.
      if (examPhase) m_exam.CreateScanPattern(m_manualScanRadius);
      return;
    case ACQ_COMMAND_FIXATION: ToggleFixationLight(); return;
    case ACQ_COMMAND_CENTRATION: ToggleCentration(); return;
    default: break;
  }
  if (!examPhase) return;

  const int mode = g_AcquisitionMode;
  const bool automatic = m_captureMode == WF_CAPTURE_AUTO;
  // A changed radius is rebuilt at once and becomes the run's current radius.
  auto rebuild = [&](double& radius, double by) {
    // radius is a reference to the member, so the step lasts beyond this command.
    radius += by;
    m_exam.CreateScanPattern(radius);
    m_scanRadius = radius;
    m_patternChanged = 1;
  };
  switch (command) {
    case ACQ_COMMAND_SCAN_LARGER:
      // The limits sit 0.001 beyond the last radius that may still grow, so rounding error cannot
      // block a step: 3950 grows to 4000, and 4000 stays. The 64-point mode has a fixed radius,
      // and automatic mode takes its radius from the pupil.
      if (g_Manual64Scan) {
        if (m_small64ScanRadius < 3950.001) rebuild(m_small64ScanRadius, kRadiusStep);
      } else if (mode != INLAY_SCAN_64 && !automatic) {
        const double largest = mode == INLAY_SCAN_256 ? 1950.001 : 3950.001;
        if (m_manualScanRadius < largest) rebuild(m_manualScanRadius, kRadiusStep);
      }
      break;
    case ACQ_COMMAND_SCAN_SMALLER:
      // The mirror of the larger step: the small scan stops at 500, the manual scan at 1000 and
      // the 256 mode at 650.
      if (g_Manual64Scan) {
        if (m_small64ScanRadius > 549.999) rebuild(m_small64ScanRadius, -kRadiusStep);
      } else if (mode != INLAY_SCAN_64 && !automatic) {
        const double smallest = mode == INLAY_SCAN_256 ? 699.999 : 1049.999;
        if (m_manualScanRadius > smallest) rebuild(m_manualScanRadius, -kRadiusStep);
      }
      break;
    case ACQ_COMMAND_OPTOMETER_PLUS: hw.MoveOptometer(hw.m_optometerRefraction + 0.25, FALSE); break;
    case ACQ_COMMAND_OPTOMETER_MINUS: hw.MoveOptometer(hw.m_optometerRefraction - 0.25, FALSE); break;
    case ACQ_COMMAND_OPTOMETER_ZERO: hw.MoveOptometer(0.0, FALSE); break;
    case ACQ_COMMAND_TYPED_RADIUS:
      // Nothing here limits the typed radius, so it must already be in range. In manual mode the
      // exam loop sees that m_scanRadius differs and brings it into line on its next pass.
      m_manualScanRadius = m_typedScanRadius;
      m_exam.CreateScanPattern(m_manualScanRadius);
      m_patternChanged = 1;
      break;
    default: break;
  }
}

// --- scan, signals, lights ----------------------------------------------------------------------

int CWFAcquisition::RunScan()
{
  std::vector<double> x, y;
  const int count = m_exam.m_points.GetCount();
  x.reserve((size_t)count);
  y.reserve((size_t)count);
  // Pattern points are relative to the scan centre, so the centre is added for the hardware.
  // Results come back in list order, so the pattern must not be rebuilt before ReadSignals.
  for (CScanPoint* p = m_exam.m_points.GetFirst(); p; p = m_exam.m_points.GetNext()) {
    x.push_back(p->GetX() + m_exam.m_scanCentreX);
    y.push_back(p->GetY() + m_exam.m_scanCentreY);
  }
  return m_hardware->RunExamSequence(count, x.data(), y.data()) ? 1 : 0;
}

int CWFAcquisition::ReadSignals()
{
  const int count = m_exam.m_points.GetCount();
  // One flat block per axis: sample k of point i is at i * LAD_SAMPLES + k. The vectors start as
  // zeros, so samples that were not delivered read as 0.
  std::vector<short> x((size_t)count * LAD_SAMPLES), y((size_t)count * LAD_SAMPLES);
  const bool read = m_hardware->ReadExamSignals(count, x.data(), y.data());
  m_exam.m_signalStorage = 1;
  size_t offset = 0;
  for (CScanPoint* p = m_exam.m_points.GetFirst(); p; p = m_exam.m_points.GetNext(), offset += LAD_SAMPLES)
    for (int k = 0; k < LAD_SAMPLES; ++k) {
      // The cast keeps the bit pattern: a sample of -1 is stored as 65535.
      p->m_xSignal.m_samples[k] = (uint16_t)x[offset + k];
      p->m_ySignal.m_samples[k] = (uint16_t)y[offset + k];
    }
  return read ? 1 : 0;
}

// For either light 0 means off and -1 means leave as it is. A positive value turns on the infrared
// LEDs at the active video block's level, but does nothing for the fixation light.
void CWFAcquisition::SetLights(int infrared, int fixation)
{
  CHardware& hw = *m_hardware;
  if (infrared == 0) hw.InfraredLedsOff();
  if (infrared > 0 && hw.m_videoSettings) hw.SetIllumination(1, hw.m_videoSettings->infraredLevel);
  if (fixation == 0) hw.FixationLightOff();
}

namespace {

void PowerMainUnit(CHardware& hw)
{
  if (hw.m_powered != 0) return;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
  hw.m_powered = 1;
}

// The library test comes first, so the device function is not called without a loaded library.
bool IsConnected(CHardware& hw) { return hw.IsLibraryLoaded() && hw.Sarnel_IsConnected(); }

}  // namespace

// Measures a rough refraction with a small scan and moves the optometer to it. A failed scan or
// fit returns false and ends the run, except in a Vessant cycle, which carries on without a
// result. The caller has turned the infrared LEDs off; they come on again on success.
bool CWFAcquisition::PreScan(bool vessantCycle)
{
  CHardware& hw = *m_hardware;
  CWFExam& exam = m_exam;
  if (!IsConnected(hw)) {
    exam.m_prescanSphere = exam.m_prescanCylinder = 0.0;
    exam.m_prescanAxis = 0;
  } else {
    double radius = kPrescanRadius;
    exam.CreateSmallScanPattern(radius);
    bool ok = RunScan() && ReadSignals();
    CZernikeSurface surface;
    surface.Reset();
    if (ok) {
      exam.ProcessSpots();
      const double fx = exam.m_calibration.ladXFocalDistance, fy = exam.m_calibration.ladYFocalDistance;
      std::vector<double> r, angle, slopeX, slopeY;
      // A calibration with a zero focal distance gives no slopes to fit.
      if (fx != 0.0 && fy != 0.0)
        for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
          if (p->m_rejected) continue;
          r.push_back(p->m_r);
          angle.push_back(p->m_angle);
          // Spot shift divided by focal distance gives the wavefront slope, with the sign turned
          // for x only. Simulate applies the reverse, so the two must change together.
          slopeX.push_back(-(p->m_dx / fx));
          slopeY.push_back(p->m_dy / fy);
        }
      ok = surface.FitFromSlopes(2, (int)r.size(), r.data(), angle.data(), slopeX.data(), slopeY.data(), nullptr,
                                 kPrescanRadius, 6) != 0;
    }
    if (ok) {
      CZernikeSurface offsets;
      exam.GetCalibrationSurface(offsets);
      // The calibration surface is taken off before conversion, so the refraction does not include
      // it.
      surface.Subtract(offsets);
      double se = 0.0, sphere = 0.0, cylinder = 0.0;
      int axis = 0;
      ZernikeToRefraction(0, surface, 1, se, sphere, cylinder, axis);
      // With se = -2 and cylinder = 1, the stored sphere is -2.5 and the optometer goes to -1.5.
      // Fogging then adds 1 after a pause and moves it to -0.5.
      exam.m_prescanSphere = se - cylinder / 2.0;
      exam.m_prescanCylinder = cylinder;
      exam.m_prescanAxis = axis;
      hw.MoveOptometer(se + cylinder / 2.0, TRUE);
      if (m_settings->fogging) {
        Sleep(kFoggingWaitMs);
        hw.MoveOptometer(se + cylinder / 2.0 + 1.0, TRUE);
      }
    } else if (!vessantCycle) {
      return false;
    }
  }
  SetLights(1, -1);
  PowerMainUnit(hw);
  return true;
}

void CWFAcquisition::InfoOnUiThread(const wchar_t* text)
{
  // Boxes are windows, and windows live on the user-interface thread; the worker waits.
  korvane::ui::RunOnUiThread([text] { InfoBox(text); });
}

// Stands in for the scan when no device is connected: the user sets up a surface, and its slopes
// become spot shifts. Returns 0 if the dialog is cancelled, before the exam is touched.
int CWFAcquisition::Simulate()
{
  int result = IDCANCEL;
  CZernikeSurface surface;
  int eye = m_eye;
  const double radius = m_scanRadius;
  CWnd* owner = m_owner;
  // The dialog's whole life is on the user-interface thread, as a child of the acquisition
  // dialog; the worker waits for its answer.
  korvane::ui::RunOnUiThread([&] {
    CSimulationDlg dialog(owner);
    dialog.m_surface.m_r = radius;
    dialog.m_eye = eye;
    result = (int)dialog.DoModal();
    surface = dialog.m_surface;
    eye = dialog.m_eye;
  });
  if (result != IDOK) return 0;

  CWFExam& exam = m_exam;
  // The dialog may have changed the radius, so the pattern is rebuilt before the surface is
  // evaluated at its points.
  m_scanRadius = surface.m_r;
  exam.m_scanDiameter = 2.0 * m_scanRadius;
  exam.CreateScanPattern(m_scanRadius);
  m_eye = eye;
  exam.m_header.eye = eye;
  // The shifts are computed directly and there are no raw signals, unlike ReadSignals, which sets
  // 1.
  exam.m_signalStorage = 0;
  const double fx = exam.m_calibration.ladXFocalDistance, fy = exam.m_calibration.ladYFocalDistance;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
    double dx = 0.0, dy = 0.0;
    surface.Evaluate(p->m_r, p->m_angle, nullptr, &dx, &dy, nullptr, nullptr, nullptr);
    p->m_dx = -fx * dx;
    p->m_dy = fy * dy;
  }
  return 1;
}

// Takes one exam with the radius of the current capture mode and returns 1 on success. While
// averaging, the lights stay on for the next alignment.
int CWFAcquisition::Capture(bool automatic, bool averaging)
{
  CHardware& hw = *m_hardware;
  CWFExam& exam = m_exam;
  if (!averaging) SetLights(0, 0);

  double radius = m_manualScanRadius;
  if (g_Manual64Scan) {
    radius = m_small64ScanRadius;
  } else if (m_captureMode == WF_CAPTURE_AUTO) {
    radius = m_autoScanRadius;
    // Only the automatic radius needs a new pattern here, as it changes with each judged frame;
    // manual patterns are built when their radius changes.
    exam.CreateScanPattern(radius);
  }
  m_scanRadius = radius;

  const int mode = g_AcquisitionMode;
  // The exam kind is 3 for the 64 mode and 4 for the 256 mode; otherwise 1 if alignment triggered
  // the capture and 2 if the user did.
  StartExamHeader(exam.m_header, exam.m_calibration.id, 1,
                  mode == INLAY_SCAN_64 ? 3 : mode == INLAY_SCAN_256 ? 4 : automatic ? 1 : 2, m_eye, WF_EXAM_VERSION);

  exam.m_scanDiameter = 2.0 * radius;
  exam.m_targetPosition = hw.m_optometerRefraction;
  // The same exam object serves every exam of an average, so these fields are reset each time and
  // carry nothing over.
  exam.m_trialLensPower = exam.m_manifestSphere = exam.m_manifestCylinder = 1e9;
  exam.m_baseCurve = 0;
  exam.m_manifestAxis = 1000000000;
  exam.m_optometerSetting = 0.0;
  exam.m_otherBaseCurve.Empty();
  exam.m_lensNotes.Empty();
  // This drops the last live frame's results. The scan centre is held in the exam itself, so
  // RunScan still has it.
  exam.m_eyeImage.Clear();
  exam.m_eyeImage2.Clear();

  if (!IsConnected(hw)) return Simulate();

  if (!RunScan()) return 0;
  CopyVideoPicture(hw.GetVideoImage(), exam.m_calibration, exam.m_eyeImage);
  return ReadSignals();
}

// --- the run --------------------------------------------------------------------------------------

std::pair<int, int> CWFAcquisition::Execute()
{
  // Returns whether the exam was taken, and a laser safety flag. The flag is 1 when a connected
  // device reports laser safety as off or does not answer; this is tested before any light is
  // turned on.
  CHardware& hw = *m_hardware;
  const CSettings& settings = *m_settings;
  const bool loaded = hw.IsLibraryLoaded();

  if (loaded && hw.Sarnel_IsConnected()) {
    int32_t enabled = 0;
    if (!hw.Sarnel_IsLaserSafetyEnabled(&enabled) || !enabled) return {0, 1};
  }

  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));
  // The video block must be set first: SetLights takes the infrared level from it and skips the
  // LEDs if it is null.
  hw.m_videoSettings = &hw.m_calibration.wfMonoVideo;
  for (int command : {ACQ_COMMAND_BRIGHTNESS, ACQ_COMMAND_CONTRAST, ACQ_COMMAND_HUE, ACQ_COMMAND_SATURATION})
    ApplyVideoValue(command);
  SetLights(1, -1);
  PowerMainUnit(hw);
  if (settings.fixationLightOff) {
    m_fixationLightOn = 0;
  } else {
    m_fixationLightOn = 1;
    hw.FixationLightOn();
  }
  Sleep(kSettleMs);
  hw.InitializeOptometer();
  hw.MoveOptometer(10.0, TRUE);

  ReadEyeCode();
  m_remainingMs = kLoopMs;
  m_fixationCountdown = settings.fixationLightTime;
  const DWORD clockStart = GetTickCount();

  int count = 1, index = 0;
  DWORD hold = kHoldWithoutPrescanMs;
  bool allTaken = true;
  int lastTaken = 0;
  // Another pass follows only a restart, which a change from a Vessant mode back to normal causes.
  // Count, index and allTaken live outside the loop, so a restarted average goes on with the exam
  // it had reached.
  for (;;) {
    // Cycle start.
    m_manualScanRadius = ScanRadiusOf(settings.maxManualScanDiameter);
    m_scanRadius = kStartRadius;
    m_small64ScanRadius = kSmall64StartRadius;
    m_autofixationPhase = 1;
    m_captureMode = WF_CAPTURE_AUTO;
    m_goodFrameCount = 0;
    // A restart skips the pre-scan and keeps the optometer setting and hold time already in use.
    if (m_restartPending) {
      m_restartPending = 0;
    } else {
      if (!settings.autofixation) {
        hold = kHoldWithoutPrescanMs;
      } else {
        bool vessantCycle = false, ended = false;
        bool haveFirstAligned = false;
        int firstAlignedRemaining = 0;
        m_framesInLoop = 0;
        for (;;) {
          const int mode = g_AcquisitionMode;
          // A Vessant mode leaves at once, without waiting for alignment; its radius is fixed
          // here.
          if (IsVessant(mode)) {
            vessantCycle = true;
            m_scanRadius = mode == INLAY_SCAN_64 ? kVessant64StartRadius : kVessant256Radius;
            m_exam.CreateScanPattern(m_scanRadius);
            m_manualScanRadius = m_scanRadius;
            break;
          }
          int command = 0;
          const int aligned = Frame(clockStart, false, command);
          if (m_remainingMs <= 0 || command == ACQ_COMMAND_STOP) {
            ended = true;
            break;
          }
          if (aligned && m_captureMode == WF_CAPTURE_AUTO) {
            if (!haveFirstAligned) {
              haveFirstAligned = true;
              // The remaining time runs down, so first minus current is the time passed: 58000 and
              // then 56900 are 1100 ms apart, which is enough.
              firstAlignedRemaining = m_remainingMs;
            } else if (firstAlignedRemaining - m_remainingMs > (int)kPrescanAlignedGapMs) {
              break;
            }
          } else {
            if (m_captureMode != WF_CAPTURE_AUTO && (command == ACQ_COMMAND_CAPTURE || ButtonPressed())) break;
            if (command == ACQ_COMMAND_TOGGLE_CAPTURE_MODE || command == ACQ_COMMAND_FIXATION ||
                command == ACQ_COMMAND_CENTRATION)
              CarryOut(command, false);
          }
          Sleep(0);
        }
        // Infrared goes off before the pre-scan, and PreScan turns it on again. If the user
        // stopped or time ran out, the fixation light goes off too.
        SetLights(0, -1);
        if (ended) {
          SetLights(-1, 0);
          return {0, 0};
        }
        if (!PreScan(vessantCycle)) {
          SetLights(-1, 0);
          return {0, 0};
        }
        hold = kHoldAfterPrescanMs;
      }
      count = g_NewSettings.averageThreeExams ? 3 : 1;
      m_countdownText = L"-1";
      index = 0;
    }

    bool restart = false;
    while (index < count && !restart) {
      // Exam phase.
      m_autofixationPhase = 0;
      const int startMode = g_AcquisitionMode;
      m_captureMode = IsVessant(startMode) ? startMode : WF_CAPTURE_AUTO;
      m_goodFrameCount = 0;
      m_remainingMs = kLoopMs;
      // Each exam gets its own full time-out, unlike the pre-scan loop, which counts from the
      // run's start.
      const DWORD examStart = GetTickCount();
      m_frameCount = 0;
      m_msPerFrame = 0.0;
      m_typedKey = 0;
      m_framesInLoop = 0;
      bool ended = false, automatic = false;
      for (;;) {
        m_x256PatternBuilt = 0;
        const int mode = g_AcquisitionMode;
        if (mode == INLAY_SCAN_NORMAL) {
          // A radius changed since the last pass is caught here, so the pattern is right before
          // the frame is shown and judged.
          if (m_captureMode == WF_CAPTURE_MANUAL64 && m_scanRadius != m_small64ScanRadius) {
            m_exam.CreateScanPattern(m_small64ScanRadius);
            m_scanRadius = m_small64ScanRadius;
            m_patternChanged = 1;
          } else if (m_captureMode == WF_CAPTURE_MANUAL && m_scanRadius != m_manualScanRadius) {
            m_exam.CreateScanPattern(m_manualScanRadius);
            m_scanRadius = m_manualScanRadius;
            m_patternChanged = 1;
          }
          // The last pattern was a Vessant one, so the cycle starts afresh with normal settings.
          // The pattern mode must be reset here, or each pass would restart again.
          if (IsVessant(g_ScanPatternMode)) {
            double none = 0.0;
            m_exam.CreateSmallScanPattern(none);
            g_ScanPatternMode = INLAY_SCAN_NORMAL;
            m_restartPending = 1;
            restart = true;
            break;
          }
        } else if (mode == INLAY_SCAN_64 && g_ScanPatternMode != INLAY_SCAN_64) {
          m_exam.CreateScanPattern(m_scanRadius);
          m_manualScanRadius = m_scanRadius;
          g_ScanPatternMode = INLAY_SCAN_64;
        } else if (mode == INLAY_SCAN_256 && g_ScanPatternMode != INLAY_SCAN_256) {
          // The radius is set before the pattern is built and copied to the manual radius, which
          // Capture uses outside automatic mode.
          m_scanRadius = kVessant256Radius;
          m_exam.CreateScanPattern(m_scanRadius);
          m_manualScanRadius = m_scanRadius;
          g_ScanPatternMode = INLAY_SCAN_256;
          m_x256PatternBuilt = 1;
        }

        int command = 0;
        const int aligned = Frame(examStart, true, command);
        if (m_remainingMs <= 0 || command == ACQ_COMMAND_STOP) {
          ended = true;
          break;
        }
        const bool autoMode = m_captureMode == WF_CAPTURE_AUTO;
        // Alignment triggers a capture only once the hold time has passed: with a hold of 2000 ms,
        // a report at 1500 ms is passed over.
        if (autoMode && aligned && GetTickCount() - examStart >= hold) {
          automatic = true;
          break;
        }
        if (!autoMode && (command == ACQ_COMMAND_CAPTURE || ButtonPressed())) break;
        CarryOut(command, true);
        Sleep(0);
      }
      // Leaves before the capture, so index still points at the exam that was not taken.
      if (restart) break;
      if (ended) {
        SetLights(0, 0);
        return {0, 0};
      }

      const int taken = Capture(automatic, count == 3);
      lastTaken = taken;
      allTaken = allTaken && taken;
      if (count == 3) {
        m_averagedExams[index] = m_exam;
        // After the first and second exams the dialog is sent four countdown texts, one second
        // each, so the next alignment begins 4 s later. No countdown follows the third.
        if (index < 2) {
          for (const wchar_t* text : {L"3", L"2", L"1", L"0"}) {
            m_countdownText = text;
            if (m_owner) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, 0);
            Sleep(kCountdownStepMs);
          }
          m_countdownText = L"-1";
        }
      }
      ++index;
    }
    if (!restart) break;
  }

  // End: all exams taken.
  if (m_scanRadius < kSmallScanWarningRadius && !g_Manual64Scan) InfoOnUiThread(L"The scan size is less than 2.5mm");
  // A single exam had its lights turned off in Capture; an average kept them on, so they go off
  // here.
  if (count == 3) SetLights(0, 0);
  // An average is only as good as every exam in it.
  return {count == 3 ? (allTaken ? 1 : 0) : lastTaken, 0};
}
