#include "device/CTAcquisition.h"

#include "device/Hardware.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/ui/Wnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

std::atomic<int> g_ColorImageTaken{0};

namespace {

constexpr int kMessageAfterFrames = 20;  // the camera settles before anything is shown
constexpr int kAnalysisAfterFrames = 30;
constexpr int kEyeCodeFrames = 30;
constexpr int kMsPerSecondOfLimit = 1050;
constexpr int kFramesAfterCapture = 4;
constexpr int kCentredPixels2 = 25;
constexpr int kDistancePixels = 5;
constexpr double kCameraFrameMs = 1000.0 / 30.0;
constexpr double kMinPaceSpanMs = 100.0;
// The pace is read over the marks of this last stretch (and never fewer than three): at 8 frames a
// second that still leaves the marks before the window, which the mark crosses in about 0.3 s at
// an operator's pace.
constexpr double kPaceHistoryMs = 300.0;
constexpr int kMinPaceMarks = 3;
// While the picture settles the mark may cross more than the window: the picture is then timed on
// the foreseen crossing. A foresight farther than the central spot's search reaches (30 pixels)
// is more guess than pace.
constexpr double kMaxTravelPixels = 30.0;
// The marks lie on a straight line within a pixel (one read from its free edge, where the spot
// touches a ring band, within a pixel and a half) and a little fixation movement; a mark farther
// off it shows a turn or a jump, across which no pace holds.
constexpr double kPaceResidualPixels = 1.5;
constexpr double kUnknownTravel = 1e9;  // puts any mark outside the window
// Settling frames grabbed at most beyond the four while the picture waits for the crossing.
constexpr int kMaxExtraFrames = 8;
// Frames waited after the picture for the distance mark to show again once the spots are back.
constexpr int kMarkAgainFrames = 4;
// A picture is kept when it lies inside the window by more than its mark's uncertainty: half a
// pixel of the marks either side of it, and their travel in half a camera frame, within which
// a frame that was waiting already is known to have come.
constexpr double kKeptPictureMarkPixels = kDistancePixels - 0.5;
constexpr double kFrameTimeUncertaintyMs = kCameraFrameMs / 2.0;

enum State { kAligning = 0, kCancelled = 1, kCapturedAuto = 2, kCapturedByHand = 3 };

int Elapsed(DWORD from) { return (int)(GetTickCount() - from); }

}  // namespace

CCTAcquisition::CCTAcquisition(CHardware* hardware, int ringsToolMode)
    : CAcquisition(hardware), m_ringsToolMode(ringsToolMode)
{
  m_eye = 1;
  m_autoCapture = 1;
}

CCTAcquisition::~CCTAcquisition() = default;

bool CCTAcquisition::IsCentred(const CEyeImage& image)
{
  const int dx = image.m_alignOffsetX, dy = image.m_alignOffsetY;
  return image.m_alignFound && dx * dx + dy * dy <= kCentredPixels2;
}

bool CCTAcquisition::IsDistanceGood(const CEyeImage& image, double travel, double step)
{
  // Both the judged frame and the picture foreseen from it are inside the window: a picture is
  // not taken on the mark's foreseen travel alone while a judged frame can lie inside. Where the
  // mark crosses so much of the window while the picture settles that what is left for the judged
  // frame is narrower than its step from one frame to the next, a pass may bring no frame judged
  // inside that foresees the picture inside, and the capture is timed on the foreseen crossing
  // alone. Of the frames
  // that foresee it inside, the one that foresees it nearest the centre is taken: not while the
  // next frame will foresee it nearer still, so that the picture has the whole window for what
  // the foresight misses.
  const double atPicture = image.m_distanceMark + travel;
  const bool judgedInside = std::abs(image.m_distanceOffset) <= kDistancePixels;
  const bool crossesWindow = std::fabs(travel) > 2.0 * kDistancePixels - std::fabs(step);
  return DistanceMarkFound(image) && (judgedInside || crossesWindow) && std::fabs(atPicture) <= kDistancePixels &&
         std::fabs(atPicture + step) >= std::fabs(atPicture) && image.m_distanceValid;
}

double CCTAcquisition::MarkTravelUntilPicture(const CEyeImage& image)
{
  m_markPaceKnown = false;
  if (!DistanceMarkFound(image) || !image.m_distanceValid) {
    m_markCount = 0;
    return kUnknownTravel;
  }
  constexpr int kMarks = (int)(sizeof m_marks / sizeof m_marks[0]);
  if (m_markCount == kMarks) std::copy(m_marks + 1, m_marks + kMarks, m_marks);
  else ++m_markCount;
  m_marks[m_markCount - 1] = MarkSample{m_judgedFrameAt, image.m_distanceMark};
  int old = 0;
  while (m_markCount - old > kMinPaceMarks && (double)(int32_t)(m_judgedFrameAt - m_marks[old].at) > kPaceHistoryMs) ++old;
  if (old > 0) {
    std::copy(m_marks + old, m_marks + m_markCount, m_marks);
    m_markCount -= old;
  }
  // The mark moves a pixel in a few frames at an operator's pace: the pace is the straight line
  // through the marks of the latest frames, read once they span enough time; until then it is
  // unknown, and a mark that may be racing through the window is not trusted. A mark off that
  // line shows a turn (the operator overshot and backs out) or a mark misread: no pace holds
  // across it, so the marks up to it are let go and the pace is read on the newer ones.
  double pace = 0.0;
  for (;;) {
    const MarkSample& first = m_marks[0];
    const MarkSample& last = m_marks[m_markCount - 1];
    const double span = (double)(int32_t)(last.at - first.at);
    if (m_markCount < kMinPaceMarks || span < kMinPaceSpanMs) return kUnknownTravel;
    double meanT = 0.0, meanM = 0.0;
    for (int i = 0; i < m_markCount; ++i) {
      meanT += (double)(int32_t)(m_marks[i].at - first.at);
      meanM += m_marks[i].offset;
    }
    meanT /= m_markCount;
    meanM /= m_markCount;
    double stt = 0.0, stm = 0.0;
    for (int i = 0; i < m_markCount; ++i) {
      const double t = (double)(int32_t)(m_marks[i].at - first.at) - meanT;
      stt += t * t;
      stm += t * (m_marks[i].offset - meanM);
    }
    pace = stm / stt;
    int off = -1;
    for (int i = 0; i < m_markCount; ++i) {
      const double t = (double)(int32_t)(m_marks[i].at - first.at) - meanT;
      if (std::fabs(meanM + pace * t - m_marks[i].offset) > kPaceResidualPixels) off = i;
    }
    if (off < 0) {
      m_framePaceMs = std::max(kCameraFrameMs, span / (m_markCount - 1));
      break;
    }
    const int keep = std::max(1, m_markCount - (off + 1));
    std::copy(m_marks + m_markCount - keep, m_marks + m_markCount, m_marks);
    m_markCount = keep;
  }
  m_markPace = pace;
  m_markPaceKnown = true;
  // Until the next frame has come and the judged one is drawn, the settling frames are foreseen
  // to begin as long after it as they could after the last one, or a frame's pace when unknown.
  return TravelUntilPicture(m_decisionLagMs > 0.0 ? m_decisionLagMs : m_framePaceMs);
}

double CCTAcquisition::TravelUntilPicture(double sinceJudgedMs) const
{
  if (!m_markPaceKnown) return kUnknownTravel;
  // The picture is the fourth settling frame after the judged frame's turn has ended: the next
  // frame grabbed and the judged one drawn meanwhile. The settling frames come at the pace this
  // machine gives frames with nothing else to do, which a loaded one stretches well past the
  // camera's.
  const double lead = std::max(0.0, sinceJudgedMs) + kFramesAfterCapture * m_settleFrameMs;
  const double travel = m_markPace * lead;
  return std::fabs(travel) > kMaxTravelPixels ? kUnknownTravel : travel;
}

double CCTAcquisition::MarkStepPerFrame() const { return m_markPaceKnown ? m_markPace * m_framePaceMs : 0.0; }

int CCTAcquisition::CorrectedBrightness(int mean, int brightness)
{
  // A black picture is the darkest case there is: the brightest setting, not a division by 0.
  if (mean <= 0) return 130;
  if (mean < 75) return std::min(75 * 75 / mean, 130);
  if (mean > 130) return std::max(65 * mean / 75, 40);
  return brightness;
}

int CCTAcquisition::MeanGrey(const BYTE* picture, int width, int height, int stride)
{
  if (!picture || width <= 0 || height <= 0) return 0;
  long long sum = 0;
  for (int y = 0; y < height; ++y) {
    const BYTE* p = picture + (size_t)y * stride;
    for (int x = 0; x < width; ++x, p += 3) sum += (long long)std::floor(0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0] + 0.5);
  }
  return (int)(sum / ((long long)width * height));
}

void CCTAcquisition::ClearAlignmentResults(CEyeImage& image)
{
  image.m_alignFound = 0;
  image.m_alignOffsetX = image.m_alignOffsetY = 0;
  image.m_distanceValid = 0;
  image.m_distanceOffset = 0;
  image.m_distanceMark = 0.0;
  image.m_sideSpotFound = 0;
  image.m_centralBrightness = 0;
}

void CCTAcquisition::AnalyzeLivePicture(CEyeImage& image)
{
  CHardware& hw = *m_hardware;
  // The live picture is lent, not copied; it is always the converted 624 × 468 picture, whatever
  // size the calibration names, so the analysis never reads past it.
  image.m_width = VIDEO_IMAGE_WIDTH;
  image.m_height = VIDEO_IMAGE_HEIGHT;
  image.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hw.GetVideoImage());
  ClearAlignmentResults(image);
  // The test picture that stood in for a frame that did not come shows no eye.
  if (hw.IsLibraryLoaded() && !hw.m_displayedReal) return;
  image.AnalyzeAlignment(m_alignmentUnitOn, hw.m_calibration.ctLaserThreshold);
}

void CCTAcquisition::CheckAutoCapture()
{
  CHardware& hw = *m_hardware;
  AnalyzeLivePicture(m_exam.m_eyeImage);
  JudgeFrame(!hw.IsLibraryLoaded() || hw.m_displayedReal);
}

void CCTAcquisition::JudgeFrame(bool real)
{
  CHardware& hw = *m_hardware;
  const CEyeImage& image = m_exam.m_eyeImage;
  m_centred = IsCentred(image) ? 1 : 0;
  // A frame that did not come is not judged: the pace read so far holds over it.
  if (!real) {
    m_captureReady = m_distanceGood = 0;
    return;
  }
  if (hw.m_calibration.ctAlignmentMode == 1) {
    m_captureReady = m_centred && m_sensorDistance > hw.m_calibration.ctSensorThreshold;
  } else {
    const double travel = MarkTravelUntilPicture(image);
    m_distanceGood = IsDistanceGood(image, travel, MarkStepPerFrame());
    m_captureReady = m_centred && m_distanceGood;
    constexpr int kKept = (int)(sizeof m_judged / sizeof m_judged[0]);
    const bool found = DistanceMarkFound(image) && image.m_distanceValid;
    m_judged[m_judgedCount++ % kKept] = JudgedFrame{m_judgedFrameAt, found ? image.m_distanceMark : kUnknownTravel,
                                                    found ? image.m_distanceMark + travel : kUnknownTravel,
                                                    (m_centred ? 1 : 0) + 2 * m_distanceGood};
  }
}

std::string CCTAcquisition::JudgedFramesTrace() const
{
  constexpr int kKept = (int)(sizeof m_judged / sizeof m_judged[0]);
  std::string text;
  for (int i = std::max(0, m_judgedCount - kKept); i < m_judgedCount; ++i) {
    const JudgedFrame& f = m_judged[i % kKept];
    char line[96];
    if (f.mark >= kUnknownTravel) std::snprintf(line, sizeof line, "%u -\n", (unsigned)f.at);
    else if (f.foreseen >= kUnknownTravel / 2) std::snprintf(line, sizeof line, "%u %.2f%s\n", (unsigned)f.at, f.mark, f.good & 1 ? "" : " off centre");
    else std::snprintf(line, sizeof line, "%u %.2f -> %.2f%s%s\n", (unsigned)f.at, f.mark, f.foreseen, f.good & 1 ? "" : " off centre", f.good & 2 ? " good" : "");
    text += line;
  }
  return text;
}

void CCTAcquisition::NextFrameCame(DWORD at, DWORD now)
{
  const unsigned int done = m_frameCount;
  // The run's first frames are grabbed with nothing else done, as the settling frames are.
  if (done == 0) m_silentFramesFrom = at;
  if (done == (unsigned)kMessageAfterFrames)
    m_settleFrameMs = std::max(kCameraFrameMs, (double)(int32_t)(at - m_silentFramesFrom) / done);
  // The frame judged was foreseen from before its turn ended; now that it has, the picture is
  // foreseen from now, when the settling frames would begin.
  const CEyeImage& image = m_exam.m_eyeImage;
  m_decidedAt = now;
  if (m_frameCount > (unsigned)kAnalysisAfterFrames)
    m_decisionLagMs = std::max(kCameraFrameMs, (double)(int32_t)(now - m_judgedFrameAt));
  if (m_captureReady && m_hardware->m_calibration.ctAlignmentMode != 1) {
    m_distanceGood = IsDistanceGood(image, TravelUntilPicture((double)(int32_t)(now - m_judgedFrameAt)), MarkStepPerFrame());
    m_captureReady = m_centred && m_distanceGood;
  }
  m_judgedMark = image.m_distanceMark;
  m_judgedMarkAt = m_judgedFrameAt;
  m_judgedFrameAt = at;
}

bool CCTAcquisition::AnotherSettlingFrame(DWORD decidedAt, DWORD at, int grabbed, bool onTheCrossing)
{
  if (grabbed < kFramesAfterCapture) return true;
  const double since = (double)(int32_t)(at - decidedAt);
  if (grabbed == kFramesAfterCapture) {
    m_settledMs = since / kFramesAfterCapture;
    m_settleFrameMs = std::max(kCameraFrameMs, 0.5 * (m_settleFrameMs + m_settledMs));
  }
  // Settling frames that came quicker than foreseen leave the mark short of the centre: the
  // picture is the frame that comes nearest the foreseen crossing.
  if (!onTheCrossing || !m_markPaceKnown || m_markPace == 0.0 || grabbed >= kFramesAfterCapture + kMaxExtraFrames)
    return false;
  const double crossingAt = (double)(int32_t)(m_judgedMarkAt - decidedAt) - m_judgedMark / m_markPace;
  const double ahead = crossingAt - since;
  return ahead >= 0.5 * m_settledMs && ahead <= kMaxTravelPixels / std::fabs(m_markPace);
}

bool CCTAcquisition::PictureMarkInWindow(DWORD pictureAt, DWORD probeAt, double probeMark)
{
  // The picture shows no spots; its mark lies between the judged frame's and the probe's, at the
  // time it arrived.
  m_pictureMark = kUnknownTravel;
  const double span = (double)(int32_t)(probeAt - m_judgedMarkAt);
  if (span <= 0.0) return false;
  m_pictureMarkPace = (probeMark - m_judgedMark) / span;
  m_pictureMark = m_judgedMark + m_pictureMarkPace * (double)(int32_t)(pictureAt - m_judgedMarkAt);
  return std::fabs(m_pictureMark) <= kKeptPictureMarkPixels - std::fabs(m_pictureMarkPace) * kFrameTimeUncertaintyMs;
}

void CCTAcquisition::AlignAgain(DWORD at)
{
  m_captureReady = m_distanceGood = 0;
  m_markCount = 0;
  m_markPaceKnown = false;
  m_judgedFrameAt = at;
}

bool CCTAcquisition::PictureInWindow(DWORD pictureAt)
{
  CHardware& hw = *m_hardware;
  // The first frame after the picture that shows the spots again gives the later mark.
  SwitchAlignmentUnit(1);
  CEyeImage probe;
  m_pictureMark = kUnknownTravel;
  bool inside = false;
  for (int i = 0; i < kMarkAgainFrames; ++i) {
    GrabFrame(0, false);
    AnalyzeLivePicture(probe);
    if (!DistanceMarkFound(probe) || !probe.m_distanceValid) continue;
    inside = PictureMarkInWindow(pictureAt, hw.m_displayedAt, probe.m_distanceMark);
    break;
  }
  probe.m_pixels.Attach(0, 0, nullptr);
  return inside;
}

void CCTAcquisition::SwitchAlignmentUnit(int on)
{
  CHardware& hw = *m_hardware;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(on ? -1 : 0, SARNEL_POWER_TOPO_ALIGNMENT);
  m_alignmentUnitOn = on;
}

void CCTAcquisition::ApplyPictureValues()
{
  for (int command : {ACQ_COMMAND_BRIGHTNESS, ACQ_COMMAND_CONTRAST, ACQ_COMMAND_HUE, ACQ_COMMAND_SATURATION})
    ApplyVideoValue(command);
}

void CCTAcquisition::GrabFrame(LPARAM phase, bool message)
{
  CHardware& hw = *m_hardware;
  hw.StartFrameGrab();
  if (message && m_owner) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, phase);
  hw.FinishFrameGrab();
}

void CCTAcquisition::Settle(DWORD ms, LPARAM phase)
{
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    GrabFrame(phase, true);
    Sleep(0);
  }
}

bool CCTAcquisition::WaitForRealFrame(DWORD from, int limit)
{
  CHardware& hw = *m_hardware;
  while (hw.IsLibraryLoaded() && !hw.m_displayedReal) {
    if ((m_timeoutEnabled && limit - Elapsed(from) < 1) || m_command.exchange(ACQ_COMMAND_NONE) == ACQ_COMMAND_STOP)
      return false;
    GrabFrame(0, false);
  }
  return true;
}

void CCTAcquisition::TakeColourPicture()
{
  CEyeImage& colour = m_exam.m_colorImage;
  CopyVideoPicture(m_hardware->GetVideoImage(), m_exam.m_calibration, colour);
  g_ColorImageTaken = 1;
}

void CCTAcquisition::ColourAutomatic()
{
  CHardware& hw = *m_hardware;
  CCalibration& cal = hw.m_calibration;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(0, SARNEL_POWER_TOPOGRAPHY);
  hw.m_videoSettings = &cal.wfColorVideo;
  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));
  ApplyPictureValues();
  hw.SetIllumination(1, cal.wfColorVideo.infraredLevel);
  hw.ApplyWhiteLedLevel();
  const DWORD phaseStart = GetTickCount();
  const int limit = cal.ctAcquisitionTime * kMsPerSecondOfLimit;
  const DWORD delay = (DWORD)std::max(0, cal.colorVideoDelay);
  Settle(delay, 2);

  const int saved = cal.wfColorVideo.brightness;
  m_savedColour[1] = saved;
  GrabFrame(0, false);
  // The brightness is measured on the eye and the picture is of it, never on or of the test
  // picture that stands in for a frame that did not come; a run ended before one came keeps its
  // exam without a colour picture, as when it is ended in the manual colour phase.
  bool real = WaitForRealFrame(phaseStart, limit);
  const int mean = MeanGrey(hw.GetVideoImage(), VIDEO_IMAGE_WIDTH, VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE);
  const int corrected = CorrectedBrightness(mean, saved);
  if (real && (mean < 75 || mean > 130)) {
    cal.wfColorVideo.brightness = corrected;
    ApplyVideoValue(ACQ_COMMAND_BRIGHTNESS);
    Settle(delay, 0);
    real = WaitForRealFrame(phaseStart, limit);
  }
  hw.WhiteLedsOff();
  hw.InfraredLedsOff();
  hw.FixationLightOff();
  if (real) TakeColourPicture();
  cal.wfColorVideo.brightness = saved;
}

int CCTAcquisition::ColourManual()
{
  CHardware& hw = *m_hardware;
  CCalibration& cal = hw.m_calibration;
  CVideoSettings& block = cal.wfColorVideo;
  int32_t CVideoSettings::*const values[5] = {&CVideoSettings::whiteLevel, &CVideoSettings::brightness,
                                              &CVideoSettings::contrast, &CVideoSettings::hue,
                                              &CVideoSettings::saturation};
  m_colorCapturePhase = 1;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(0, SARNEL_POWER_TOPOGRAPHY);
  for (int i = 0; i < 5; ++i) {
    m_savedColour[i] = block.*values[i];
    // Until the panel has spoken (no frame is shown before the 21st) its values are the block's.
    m_panelValues[i] = m_savedColour[i];
  }
  hw.m_videoSettings = &block;
  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));
  hw.SetIllumination(1, block.infraredLevel);
  hw.ApplyWhiteLedLevel();

  const bool shown = m_frameCount > (unsigned)kMessageAfterFrames;
  const DWORD phaseStart = GetTickCount();
  int taken = 0;
  for (;;) {
    GrabFrame(1, shown);
    for (int i = 0; i < 5; ++i) block.*values[i] = m_panelValues[i];
    ApplyPictureValues();
    const int remaining = hw.m_calibration.ctAcquisitionTime * kMsPerSecondOfLimit - Elapsed(phaseStart);
    m_remainingMs = remaining;
    const int command = m_command.exchange(ACQ_COMMAND_NONE);
    if ((m_timeoutEnabled && remaining < 1) || command == ACQ_COMMAND_STOP) {
      hw.WhiteLedsOff();
      hw.InfraredLedsOff();
      if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(0, SARNEL_POWER_TOPOGRAPHY);
      hw.FixationLightOff();
      break;
    }
    if (command == ACQ_COMMAND_CAPTURE || ButtonPressed()) {
      Settle((DWORD)std::max(0, cal.colorVideoDelay), 1);
      const bool real = WaitForRealFrame(phaseStart, hw.m_calibration.ctAcquisitionTime * kMsPerSecondOfLimit);
      hw.WhiteLedsOff();
      hw.InfraredLedsOff();
      if (real) TakeColourPicture();
      taken = real ? 1 : 0;
      break;
    }
    Sleep(0);
  }
  for (int i = 0; i < 5; ++i) block.*values[i] = m_savedColour[i];
  return taken;
}

int CCTAcquisition::Align(DWORD start, int limit)
{
  CHardware& hw = *m_hardware;
  const bool loaded = hw.IsLibraryLoaded();
  const bool sensor = hw.m_calibration.ctAlignmentMode == 1;
  State state = kAligning;
  while (state == kAligning) {
    if (sensor) {
      int32_t reading = 0;
      m_sensorDistance = loaded && hw.Sarnel_GetTriangulationSensorReading(&reading) ? 0xFFFF - reading : 0;
    }
    const unsigned int done = m_frameCount;
    if (done > 0 && done % kEyeCodeFrames == 0) ReadEyeCode();

    hw.StartFrameGrab();
    if (done > (unsigned)kMessageAfterFrames) {
      if (done > (unsigned)kAnalysisAfterFrames) CheckAutoCapture();
      if (m_owner) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, 0);
    }
    hw.FinishFrameGrab();
    NextFrameCame(hw.m_displayedAt, GetTickCount());

    const int remaining = limit - Elapsed(start);
    m_remainingMs = remaining;
    // Taken and cleared in one step, so that a command written meanwhile waits for the next frame.
    const int command = m_command.exchange(ACQ_COMMAND_NONE);
    if ((m_timeoutEnabled && remaining < 1) || command == ACQ_COMMAND_STOP) {
      state = kCancelled;
    } else if (m_autoCapture) {
      if (m_captureReady) state = kCapturedAuto;
    } else if (command == ACQ_COMMAND_CAPTURE || ButtonPressed()) {
      state = kCapturedByHand;
    }
    if (state == kAligning) {
      switch (command) {
        case ACQ_COMMAND_TOGGLE_CAPTURE_MODE: m_autoCapture = !m_autoCapture; break;
        case ACQ_COMMAND_BRIGHTNESS:
        case ACQ_COMMAND_CONTRAST: ApplyVideoValue(command); break;
        default: break;
      }
    }
    if (!sensor && m_centred && !m_alignmentUnitOn) SwitchAlignmentUnit(1);

    const unsigned int frames = ++m_frameCount;
    m_msPerFrame = (double)Elapsed(start) / frames;
    Sleep(0);
  }
  return state;
}

int CCTAcquisition::EndCancelled()
{
  CHardware& hw = *m_hardware;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(0, SARNEL_POWER_TOPOGRAPHY);
  hw.FixationLightOff();
  return 0;
}

int CCTAcquisition::Execute()
{
  CHardware& hw = *m_hardware;
  CCalibration& cal = hw.m_calibration;
  const bool loaded = hw.IsLibraryLoaded();

  m_colorCapturePhase = 0;
  cal.ClampTopographyLimits();

  m_exam.Reset();
  m_exam.m_calibration = cal;
  CEyeImage& image = m_exam.m_eyeImage;
  image.Clear();
  m_exam.m_colorImage.Clear();
  image.m_width = cal.videoWidth;
  image.m_height = cal.videoHeight;
  image.m_fovW = cal.videoFieldWidth;
  image.m_fovH = cal.videoFieldHeight;
  image.m_ringCount = cal.GetRingCount();
  image.m_spotHistoryCount = 0;
  image.m_spotOnRight = 0;
  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));

  hw.m_videoSettings = &cal.ctMonoVideo;
  ApplyPictureValues();
  if (loaded) hw.Sarnel_SetPowerState(-1, SARNEL_POWER_TOPOGRAPHY);
  hw.FixationLightOn();
  if (hw.m_powered == 0) {
    if (loaded) hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hw.m_powered = 1;
  }

  m_alignmentUnitOn = m_captureReady = m_centred = m_distanceGood = 0;
  m_sensorDistance = 0;
  m_markCount = 0;
  m_decisionLagMs = 0.0;
  m_captureTrace.clear();
  m_judgedCount = 0;
  ClearAlignmentResults(image);
  m_autoCapture = 1;
  ReadEyeCode();

  const DWORD start = GetTickCount();
  const int limit = cal.ctAcquisitionTime * kMsPerSecondOfLimit;
  m_remainingMs = limit;
  m_frameCount = 0;
  m_msPerFrame = 0.0;
  const bool sensor = cal.ctAlignmentMode == 1;
  if (sensor) SwitchAlignmentUnit(1);

  State state = kAligning;
  while (state == kAligning) {
    state = (State)Align(start, limit);

    if (m_alignmentUnitOn) SwitchAlignmentUnit(0);

    if (state == kCancelled) return EndCancelled();

    // The picture is taken with the alignment unit's spots gone.
    const DWORD decidedAt = m_decidedAt;
    const bool onTheCrossing = state == kCapturedAuto && !sensor;
    const double foreseenSettleMs = m_settleFrameMs;
    const double foreseen = m_judgedMark + TravelUntilPicture((double)(int32_t)(decidedAt - m_judgedMarkAt));
    int grabbed = 1;
    for (;; ++grabbed) {
      GrabFrame(0, false);
      if (!AnotherSettlingFrame(decidedAt, hw.m_displayedAt, grabbed, onTheCrossing)) break;
    }
    // The test picture that stands in for a frame that did not come is no exam: the next real
    // frame is, unless the run ends first.
    if (!WaitForRealFrame(start, limit)) return EndCancelled();
    const DWORD pictureAt = hw.m_displayedAt;
    // The lent live picture is let go before the captured one is copied in.
    image.m_pixels.Attach(0, 0, nullptr);
    image.m_width = image.m_height = 0;
    CopyVideoPicture(hw.GetVideoImage(), m_exam.m_calibration, image);
    // Auto keeps only a picture taken within the distance window it judged; for another it
    // goes on aligning, the spots on again.
    if (state == kCapturedAuto && !sensor) {
      const bool kept = PictureInWindow(pictureAt);
      char line[320];
      std::snprintf(line, sizeof line,
                    "judged %.2f px at %u (%.1f ms a frame), pace %.4f px/ms, decided at %u foreseeing %.2f px with "
                    "settling frames of %.1f ms; %d came in %.1f ms each; the picture at %u read %.2f px: %s\n",
                    m_judgedMark, (unsigned)m_judgedMarkAt, m_framePaceMs, m_markPace, (unsigned)decidedAt, foreseen,
                    foreseenSettleMs, grabbed, (double)(int32_t)(pictureAt - decidedAt) / grabbed, (unsigned)pictureAt,
                    m_pictureMark, kept ? "kept" : "let go");
      if (m_captureTrace.size() < 8000) m_captureTrace += line;
      if (kept) {
        SwitchAlignmentUnit(0);
      } else {
        state = kAligning;
        AlignAgain(hw.m_displayedAt);
      }
    }
  }

  CExamHeader& h = m_exam.m_header;
  StartExamHeader(h, m_exam.m_calibration.id, 2, state == kCapturedAuto ? 1 : 2, m_eye, CT_EXAM_VERSION);
  h.note.Empty();
  h.resultText.Empty();
  h.fromDatabase = 0;
  g_ColorImageTaken = 0;

  if (!g_Settings.captureColorImage || g_NewSettings.serviceAcquisition) {
    if (loaded) hw.Sarnel_SetPowerState(0, SARNEL_POWER_TOPOGRAPHY);
    hw.FixationLightOff();
  } else if (g_Settings.colorImageAuto) {
    ColourAutomatic();
  } else {
    ColourManual();
  }
  hw.FixationLightOff();
  m_colorCapturePhase = 0;
  return 1;
}

int CCTAcquisition::Run()
{
  const int result = Execute();
  if (m_owner) m_owner->PostMessage(WM_ACQ_FINISHED, (WPARAM)result, 0);
  return result;
}
