// The topography acquisition worker with a test window in place of its dialog: the limits it
// writes back, the auto-capture rules, automatic and manual captures on the simulated
// instrument, the time-out, and the three endings of the colour picture.
#include "device/CTAcquisition.h"

#include "device/Hardware.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/device/AcquisitionStandIn.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

using CCTStandIn = devicetest::AcquisitionStandIn<CCTAcquisition, std::function<void(int frame, int phase)>>;

class CTAcquisitionTest : public DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    EnsureApplication();
    ASSERT_TRUE(standIn.Create(nullptr, L"topography acquisition", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    savedCapture = g_Settings.captureColorImage;
    savedAuto = g_Settings.colorImageAuto;
    savedSuppressed = g_NewSettings.serviceAcquisition;
    g_Settings.captureColorImage = 0;
    g_Settings.colorImageAuto = 0;
    g_NewSettings.serviceAcquisition = 0;
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    // A busy machine must not make the time limit end a run that waits for its frames.
    hardware->m_calibration.ctAcquisitionTime = 600;
  }
  void TearDown() override
  {
    if (worker && worker->m_thread) {
      worker->m_command = ACQ_COMMAND_STOP;
      standIn.WaitForFinish(10000);
    }
    standIn.DestroyWindow();
    worker.reset();
    g_Settings.captureColorImage = savedCapture;
    g_Settings.colorImageAuto = savedAuto;
    g_NewSettings.serviceAcquisition = savedSuppressed;
    DeviceTest::TearDown();
  }
  void Make(int ringsTool = 0)
  {
    worker = std::make_unique<CCTAcquisition>(hardware.get(), ringsTool);
    standIn.worker = worker.get();
  }
  void RunWorker()
  {
    if (!worker) Make();
    ASSERT_TRUE(StartWorkerThread(worker.get(), &standIn));
    standIn.WaitForFinish(60000);
    test::RunUntilIdle();
    ASSERT_EQ(standIn.finished.size(), 1u) << "exactly one closing message";
  }
  // Runs the worker while its frames may silence the camera: once silenceOver() holds, the camera
  // delivers again, or with framesReturn false Esc ends the run.
  void RunThroughSilence(const std::function<bool()>& silenceOver, bool framesReturn)
  {
    ASSERT_TRUE(StartWorkerThread(worker.get(), &standIn));
    bool ended = false;
    korvane::test::RunUntil([&] {
      if (!ended && silenceOver()) {
        if (framesReturn) sim.ClearFaults();
        else worker->m_command = ACQ_COMMAND_STOP;
        ended = true;
      }
      return !standIn.finished.empty();
    }, 60000);
    test::RunUntilIdle();
    sim.ClearFaults();
    ASSERT_EQ(standIn.finished.size(), 1u);
    EXPECT_TRUE(ended);
  }
  // A still, centred eye at `distance` µm from the working distance.
  void PlaceEye(double distance)
  {
    VorlickEyeModel m = PlainEye();
    m.distance = distance;
    ASSERT_TRUE(sim.SetEyeModel(&m));
  }

  CCTStandIn standIn;
  std::unique_ptr<CCTAcquisition> worker;
  int savedCapture = 0, savedAuto = 0, savedSuppressed = 0;
};

// A still eye, vertex on the pupil centre, moving in toward the working distance by 100 µm a
// frame from 3 mm away.
std::function<void(int, int)> MovingIn(devicetest::VorlickDriver& sim, VorlickEyeModel eye)
{
  return [&sim, eye](int frame, int) mutable {
    eye.distance = std::max(0.0, 3000.0 - 100.0 * frame);
    sim.SetEyeModel(&eye);
  };
}

TEST_F(CTAcquisitionTest, OutOfRangeLimitsAreWrittenBack)
{
  const struct {
    int time, laser, sensor;
    int wantTime, wantLaser, wantSensor;
  } cases[] = {
      {0, 0, 70000, 30, 160, 30000},
      {700, 256, -1, 30, 160, 30000},
      {1, 1, 0, 1, 1, 0},
      {600, 255, 65535, 600, 255, 65535},
  };
  for (const auto& c : cases) {
    CCalibration& cal = hardware->m_calibration;
    cal.ctAcquisitionTime = c.time;
    cal.ctLaserThreshold = c.laser;
    cal.ctSensorThreshold = c.sensor;
    standIn.finished.clear();
    Make();
    worker->m_command = ACQ_COMMAND_STOP;
    RunWorker();
    EXPECT_EQ(standIn.finished[0], std::make_pair(0, 0));
    EXPECT_EQ(cal.ctAcquisitionTime, c.wantTime) << c.time;
    EXPECT_EQ(cal.ctLaserThreshold, c.wantLaser) << c.laser;
    EXPECT_EQ(cal.ctSensorThreshold, c.wantSensor) << c.sensor;
    EXPECT_EQ(worker->m_exam.m_calibration.ctAcquisitionTime, c.wantTime) << "the exam's copy is taken after";
  }
}

TEST_F(CTAcquisitionTest, CentringAndColourBrightnessRules)
{
  const struct {
    int found, dx, dy;
    bool centred;
  } offsets[] = {{1, 3, 4, true}, {1, -3, -4, true}, {1, 4, 4, false}, {1, 0, 5, true}, {1, 0, 6, false}, {0, 0, 0, false}};
  for (const auto& o : offsets) {
    CEyeImage image;
    image.m_alignFound = o.found;
    image.m_alignOffsetX = o.dx;
    image.m_alignOffsetY = o.dy;
    EXPECT_EQ(CCTAcquisition::IsCentred(image), o.centred) << o.dx << ", " << o.dy;
  }
  // travel: where the mark will have moved by the kept picture; the window holds there and on
  // the judged frame itself (a mark outside it that is foreseen to come in is not taken), unless
  // the mark crosses more than the window's width meanwhile: then the foreseen crossing alone.
  const struct {
    int offset, valid, brightness;
    double travel;
    bool good;
  } distances[] = {{5, 1, 200, 0.0, true},   {-5, 1, 200, 0.0, true},  {6, 1, 200, 0.0, false},
                   {0, 0, 200, 0.0, false},  {0, 1, 0, 0.0, false},    {4, 1, 200, -4.0, true},
                   {9, 1, 200, -4.0, false}, {3, 1, 200, 2.5, false},  {-3, 1, 200, 3.0, true},
                   {-8, 1, 200, 3.0, false}, {0, 1, 200, 1e9, false}, {12, 1, 200, -9.0, false},
                   {12, 1, 200, -12.0, true}, {-20, 1, 200, 16.0, true}, {-20, 1, 200, 10.0, false},
                   {12, 0, 200, -12.0, false}, {12, 1, 0, -12.0, false}};
  for (const auto& d : distances) {
    CEyeImage image;
    image.m_distanceOffset = d.offset;
    image.m_distanceMark = d.offset;
    image.m_distanceValid = d.valid;
    image.m_centralBrightness = d.brightness;
    EXPECT_EQ(CCTAcquisition::IsDistanceGood(image, d.travel), d.good)
        << d.offset << " " << d.valid << " " << d.brightness << " " << d.travel;
  }
  // step: the mark's move until the next frame is judged. The frame is good once the next one
  // would foresee the picture no nearer the centre.
  const struct {
    int offset;
    double travel, step;
    bool good;
  } aims[] = {{5, -3.0, -1.0, false},   // foreseen at 2, the next frame at 1
              {4, -3.0, -1.0, false},   // foreseen at 1, the next at the centre
              {4, -3.4, -1.0, false},   // at 0.6, the next at -0.4
              {4, -3.5, -1.0, true},    // half a step short: the next is as far past
              {3, -3.0, -1.0, true},    // at the centre
              {5, -9.5, -1.0, true},    // past it, still in the window
              {5, -10.5, -1.0, false},  // past the window
              {-4, 3.5, 1.0, true},     // the other way
              {-4, 3.0, 1.0, false},
              {2, 0.0, 0.0, true},      // standing still
              // Judged at 6, then at 3.4 foreseeing -5.6: the window's rest (4 to 5) is narrower
              // than a step, so the crossing alone times the picture.
              {6, -9.0, -2.6, true},
              {6, -6.0, -2.6, false}};  // the rest (1 to 5) holds a judged frame
  for (const auto& a : aims) {
    CEyeImage image;
    image.m_distanceOffset = a.offset;
    image.m_distanceMark = a.offset;
    image.m_distanceValid = 1;
    image.m_centralBrightness = 200;
    EXPECT_EQ(CCTAcquisition::IsDistanceGood(image, a.travel, a.step), a.good)
        << a.offset << " " << a.travel << " " << a.step;
  }
  // Mean grey → brightness, the stored brightness 77.
  const int means[][2] = {{50, 112}, {150, 130}, {75, 77}, {130, 77}, {0, 130}, {1, 130}, {74, 76}, {131, 113}, {255, 221}};
  for (const auto& m : means) EXPECT_EQ(CCTAcquisition::CorrectedBrightness(m[0], 77), m[1]) << m[0];

  // Grey of pure red, green and blue pixels, rounded each, over a padded 2 × 2 picture.
  const BYTE picture[2 * 8] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // Rows: (R 255) 77, (G 255) 150; (B 255) 28, (white) 255 → mean 127.
  EXPECT_EQ(CCTAcquisition::MeanGrey(picture, 2, 2, 8), 127);
}

// The mark's pace, read over the last frames spanning 100 ms and at most 300 ms back: unknown
// until then, across a turn of the operator, while racing through the window, or after the mark
// was lost. The picture is foreseen after the next frame and the four settling frames, each at
// the pace this machine gives them.
TEST_F(CTAcquisitionTest, MarkTravelIsForeseenOnlyAtASteadyPace)
{
  constexpr double kUnknown = 1e9;
  constexpr double kCamera = 1000.0 / 30.0;
  const struct {
    const char* what;
    std::vector<double> offsets;  // one a frame, msPerFrame apart; -99: the mark not found
    int msPerFrame;
    double travel;  // of the last frame; kUnknown when no pace holds
    double settleMs = kCamera;  // the settling frames' pace
  } cases[] = {
      {"steady approach", {8, 7, 6, 5, 4}, 33, -4.0 / 132 * 5 * (1000.0 / 30)},
      {"too short a span", {8, 7, 6}, 33, kUnknown},
      {"still", {2, 2, 2, 2, 2}, 33, 0.0},
      // The straight line through the marks: 0.1 pixel a frame (sums worked by hand).
      {"one-pixel wobble", {2, 1, 1, 2, 2}, 33, 0.1 / 33 * 5 * (1000.0 / 30)},
      {"overshot and backing out", {3, 1, -1, 1, 3}, 33, kUnknown},
      {"turn at the far side", {-3, -1, 1, -1, -3}, 33, kUnknown},
      {"racing through", {20, 10, 0, -10, -20}, 33, kUnknown},
      {"lost and found again", {8, 7, 6, 5, -99, 4, 3, 2}, 33, kUnknown},
      // The next frame as slow as these, the four settling frames at the camera's pace.
      {"slow frames lengthen the lead", {6, 5, 4}, 100, -2.0 / 200 * (100 + 4 * kCamera)},
      {"slow settling frames lengthen it further", {6, 5, 4}, 100, -2.0 / 200 * (100 + 4 * 80.0), 80.0},
      // 0.04 pixel a ms over the 420 ms until the picture: more than the window's width.
      {"crossing the window while the picture settles", {12, 8, 4}, 100, -0.04 * (100 + 4 * 80.0), 80.0},
      {"and a foresight beyond the marks' reach", {24, 16, 8}, 100, kUnknown, 80.0},
      {"the oldest frames fall out", {9, 5, 1, 3, 3, 3, 3, 3, 3, 3, 3}, 33, 0.0},
      // At 10 frames a second only the last 300 ms count: the turn before them is past.
      {"a turn half a second back", {2, 6, 10, 8, 6, 4}, 100, -0.02 * (100 + 4 * kCamera)},
      {"marks between whole pixels", {5.5, 5.25, 5.0, 4.75, 4.5}, 33, -0.25 / 33 * 5 * kCamera},
  };
  for (const auto& c : cases) {
    Make();
    worker->m_settleFrameMs = c.settleMs;
    double travel = kUnknown;
    DWORD at = 1000;
    for (double offset : c.offsets) {
      CEyeImage image;
      image.m_distanceValid = 1;
      image.m_centralBrightness = offset == -99 ? 0 : 200;
      image.m_distanceMark = offset == -99 ? 0 : offset;
      image.m_distanceOffset = (int)std::floor(image.m_distanceMark + 0.5);
      worker->m_judgedFrameAt = at;
      travel = worker->MarkTravelUntilPicture(image);
      at += c.msPerFrame;
    }
    if (c.travel == kUnknown)
      EXPECT_GT(std::fabs(travel), 100.0) << c.what;
    else
      EXPECT_NEAR(travel, c.travel, 1e-9) << c.what;
  }
}

// The operator's approach as the Auto capture meets it, on a clock the test keeps. The camera
// exposes a frame every 1/30 s whoever takes it; a grab gets the latest frame it has not had,
// stamped as the frame grab stamps it (half a camera frame before it asked when one was
// waiting, else when it came), or waits for the next. The program judges a frame every judgedMs
// (the live view drawn meanwhile) and grabs its silent and settling frames every settleMs, each
// with up to a tenth of jitter. The hand closes in from 1.5-2 mm behind the working distance at
// 1-2 mm/s (51.2 µm of distance move the mark a pixel) to 600 µm past it, and backs off at
// 4 mm/s for the next pass; from slowFromUm on it keeps the part slowedTo of its speed, as a hand
// that sees the rings come into focus may. The centroid mark reads within a quarter pixel, out to
// the central spot's 30-pixel search reach.
struct Approach {
  double judgedMs, settleMs;
  uint32_t seed;
  double slowFromUm = 1e9, slowedTo = 1.0;
};

struct ApproachResult {
  bool kept = false;
  int pass = 0;              // of the kept picture, from 1
  double pictureMark = 1e9;  // the world's mark when the kept picture was exposed
  double readMark = 1e9;     // the program's account of it
  int pictures = 0;          // taken, kept or let go
};

double Hashed(uint32_t seed, uint32_t index)
{
  uint64_t z = ((uint64_t)seed << 32 | index) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  return (double)(z >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
}

// The distance (µm behind the working distance) t ms into the approach, and its pass from 1.
double ApproachDistance(const Approach& a, double t, int* pass)
{
  constexpr double kOvershootUm = -600.0, kRetreatUmPerMs = 4.0;
  for (int k = 0;; ++k) {
    *pass = k + 1;
    const double start = 1500.0 + 500.0 * Hashed(a.seed, 3 * k);
    const double speed = 1.0 + Hashed(a.seed, 3 * k + 1);
    const double slowFrom = std::min(a.slowFromUm, start);
    const double fast = (start - slowFrom) / speed;
    if (t < fast) return start - speed * t;
    const double slow = (slowFrom - kOvershootUm) / (a.slowedTo * speed);
    if (t < fast + slow) return slowFrom - a.slowedTo * speed * (t - fast);
    t -= fast + slow;
    const double retreat = (1500.0 + 500.0 * Hashed(a.seed, 3 * k + 3) - kOvershootUm) / kRetreatUmPerMs;
    if (t < retreat) return kOvershootUm + kRetreatUmPerMs * t;
    t -= retreat;
  }
}

// The worker's Auto decisions through the approach, in the order of its frame loop, until a
// picture is kept or 15 s have passed.
ApproachResult RunApproach(CCTAcquisition& worker, const Approach& a)
{
  constexpr double kFrameMs = 1000.0 / 30.0;
  constexpr double kUmPerPixel = 51.2;
  uint32_t draws = 0;
  auto jittered = [&](double ms) { return ms * (0.9 + 0.2 * Hashed(a.seed, 1000 + draws++)); };
  const double cameraPhase = kFrameMs * Hashed(a.seed, 999);
  double approachFrom = 1e9;  // the approach begins as the program begins to judge frames
  auto markAt = [&](double t, int* pass) {
    return ApproachDistance(a, std::max(0.0, t - approachFrom), pass) / kUmPerPixel;
  };
  struct Frame {
    DWORD stamp;
    double exposedAt;
  };
  double now = 0.0, lastExposed = -1e9;
  auto grab = [&]() {
    const double latest = cameraPhase + kFrameMs * std::floor((now - cameraPhase) / kFrameMs);
    if (latest > lastExposed + 1e-6) {
      lastExposed = latest;
      return Frame{(DWORD)std::llround(now) - (DWORD)(kFrameMs / 2), latest};
    }
    lastExposed = latest + kFrameMs;
    now = lastExposed;
    return Frame{(DWORD)std::ceil(now), lastExposed};
  };
  auto read = [&](const Frame& f, CEyeImage& image) {
    int pass = 0;
    const double mark = markAt(f.exposedAt, &pass) + 0.5 * (Hashed(a.seed, 1000 + draws++) - 0.5);
    const bool found = std::fabs(mark) <= 30.0;
    image.m_alignFound = 1;
    image.m_alignOffsetX = image.m_alignOffsetY = 0;
    image.m_distanceValid = found;
    image.m_centralBrightness = found ? 200 : 0;
    image.m_distanceMark = found ? mark : 0.0;
    image.m_distanceOffset = (int)std::floor(image.m_distanceMark + 0.5);
    return mark;
  };
  ApproachResult result;
  CEyeImage& image = worker.m_exam.m_eyeImage;
  worker.m_frameCount = 0;
  Frame shown = grab();
  while (now < approachFrom + 15000.0) {
    const unsigned done = worker.m_frameCount;
    const double askedAt = now;
    if (done > 30) {
      approachFrom = std::min(approachFrom, shown.exposedAt);
      read(shown, image);
      worker.JudgeFrame(true);
    }
    const double busyUntil = askedAt + jittered(done > 20 ? a.judgedMs : a.settleMs);
    const Frame next = grab();
    now = std::max(now, busyUntil);
    worker.NextFrameCame(next.stamp, (DWORD)std::llround(now));
    shown = next;
    ++worker.m_frameCount;
    if (!worker.m_captureReady) continue;
    // The settling frames with nothing else done, the picture, and the frame after it that shows
    // the spots again.
    ++result.pictures;
    const DWORD decidedAt = (DWORD)std::llround(now);
    for (int grabbed = 1;; ++grabbed) {
      now += jittered(a.settleMs);
      shown = grab();
      if (!worker.AnotherSettlingFrame(decidedAt, shown.stamp, grabbed, true)) break;
    }
    const Frame picture = shown;
    now += jittered(a.settleMs);
    shown = grab();
    CEyeImage probe;
    if (worker.PictureMarkInWindow(picture.stamp, shown.stamp, read(shown, probe))) {
      result.kept = true;
      result.pictureMark = markAt(picture.exposedAt, &result.pass);
      result.readMark = worker.m_pictureMark;
      break;
    }
    worker.AlignAgain(shown.stamp);
  }
  image.m_pixels.Attach(0, 0, nullptr);
  return result;
}

// Auto keeps a picture inside the window however slowly this machine judges frames, from the
// camera's 30 down to 8 a second, with its settling frames nearly or quite as slow, and on a
// hand that slows down on the way: within the 15 s the acquisition tests give a capture, and with
// few pictures let go. (At 8 frames a second a pass at 2 mm/s may go by uncaptured: its mark
// crosses the 30-pixel reach in less than the pace and the settling frames take.)
TEST_F(CTAcquisitionTest, AutoKeepsAPictureInTheWindowFromThirtyDownToEightFramesASecond)
{
  const struct {
    const char* what;
    double judgedMs, settleMs;
    double slowFromUm = 1e9, slowedTo = 1.0;
  } paces[] = {
      {"30 a second", 1000.0 / 30.0, 1000.0 / 30.0},
      {"15 a second, settling at 20", 1000.0 / 15.0, 50.0},
      {"10 a second, settling at 12", 100.0, 80.0},
      {"8 a second, settling at 10", 125.0, 100.0},
      {"8 a second, settling as slowly", 125.0, 125.0},
      {"8 a second, the hand slowing to half its speed 1.2 mm out", 125.0, 100.0, 1200.0, 0.5},
  };
  for (const auto& p : paces) {
    int pictures = 0, kept = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << p.what << ", seed " << seed);
      Make();
      const ApproachResult r = RunApproach(*worker, Approach{p.judgedMs, p.settleMs, seed, p.slowFromUm, p.slowedTo});
      EXPECT_TRUE(r.kept) << r.pictures << " pictures let go";
      if (!r.kept) continue;
      EXPECT_LE(r.pictures, 2) << "kept on pass " << r.pass;
      EXPECT_LE(std::fabs(r.pictureMark), 5.0) << "the picture exposed " << r.pictureMark << " px off";
      EXPECT_NEAR(r.readMark, r.pictureMark, 1.0);
      pictures += r.pictures;
      ++kept;
    }
    EXPECT_LE(pictures, kept + kept / 4) << p.what << ": pictures taken in vain";
  }
}

TEST_F(CTAcquisitionTest, AnEyeMovingInIsCapturedAutomatically)
{
  SetClockRate(10.0);
  VorlickEyeModel eye = PlainEye();
  eye.vertexX = eye.vertexY = 0.0;
  eye.distance = 3000.0;
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  Make();
  standIn.onFrame = MovingIn(sim, eye);
  RunWorker();
  EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
  const CCTExam& exam = worker->m_exam;
  const CExamHeader& h = exam.m_header;
  EXPECT_EQ(h.type, 2);
  EXPECT_EQ(h.mode, 1);
  EXPECT_EQ(h.version, 0x06214116u);
  EXPECT_EQ(h.eye, 1);
  EXPECT_NE(h.examId, GUID_NULL);
  EXPECT_EQ(h.calibrationId, hardware->m_calibration.id);
  EXPECT_EQ(h.patientId, GUID_NULL);
  EXPECT_EQ(std::memcmp(&exam.m_calibration, &hardware->m_calibration, sizeof(CCalibration)), 0);
  EXPECT_EQ(exam.m_eyeImage.m_width, 624);
  EXPECT_EQ(exam.m_eyeImage.m_height, 468);
  EXPECT_TRUE(exam.m_eyeImage.m_pixels.data && exam.m_eyeImage.m_pixels.data != hardware->GetVideoImage())
      << "the captured picture is a copy";
  EXPECT_FALSE(exam.m_colorImage.HasPixels());
  EXPECT_EQ(g_ColorImageTaken, 0);
  EXPECT_GT(standIn.frames, 10);

  const std::vector<std::string> power = CallsOf({"SetPowerState"});
  ASSERT_GE(power.size(), 3u);
  EXPECT_EQ(power.front(), "SetPowerState(-1, 64)");
  EXPECT_EQ(power.back(), "SetPowerState(0, 64)");
  // The alignment unit came on with the first centred frame and went off with the loop.
  EXPECT_NE(std::find(power.begin(), power.end(), "SetPowerState(-1, 32)"), power.end());
  EXPECT_NE(std::find(power.begin(), power.end(), "SetPowerState(0, 32)"), power.end());
  EXPECT_EQ(sim.GetPowerMask() & (SARNEL_POWER_TOPOGRAPHY | SARNEL_POWER_TOPO_ALIGNMENT), 0);
  int32_t lights[8] = {};
  sim.GetIllumination(lights);
  EXPECT_EQ(lights[2], 0) << "fixation light off";
}

// Auto keeps only a picture that lies in the distance window: one that the eye has left the
// window for is let go, and the worker aligns on until it takes one within it.
TEST_F(CTAcquisitionTest, APictureOutsideTheDistanceWindowIsNotKept)
{
  SetClockRate(10.0);
  VorlickEyeModel eye = PlainEye();
  eye.vertexX = eye.vertexY = 0.0;
  eye.distance = 0.0;
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  Make();
  // The eye stands at the working distance; once Auto has judged a frame good, it backs off by
  // 800 µm (16 pixels of the mark) for the picture, and is back by the next frame shown.
  int judgedGoodAt = 0, shownAfter = 0;
  standIn.onFrame = [&](int frame, int) {
    if (judgedGoodAt) {
      ++shownAfter;
      eye.distance = 0.0;
      sim.SetEyeModel(&eye);
    } else if (worker->m_captureReady) {
      judgedGoodAt = frame;
      eye.distance = 800.0;
      sim.SetEyeModel(&eye);
    }
  };
  RunWorker();
  EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
  EXPECT_EQ(worker->m_exam.m_header.mode, 1);
  ASSERT_GT(judgedGoodAt, 0);
  EXPECT_GT(shownAfter, 0) << "aligning went on after the first picture";
  // The spots came on with the first centred frame and again after each picture to read its mark.
  const std::vector<std::string> power = CallsOf({"SetPowerState"});
  EXPECT_EQ(std::count(power.begin(), power.end(), "SetPowerState(-1, 32)"), 3);
  EXPECT_EQ(power.back(), "SetPowerState(0, 64)");
  EXPECT_EQ(sim.GetPowerMask() & SARNEL_POWER_TOPO_ALIGNMENT, 0);
  // The kept picture's mark, the eye back at the working distance.
  EXPECT_LE(std::fabs(worker->m_pictureMark), 1.0);
}

// A frame that does not come is stood in for by the black test picture, which is never the
// exam's: the run takes the next real frame, and goes on waiting for one until it is ended.
TEST_F(CTAcquisitionTest, TheTestPictureForAMissingFrameIsNeverKept)
{
  SetClockRate(10.0);
  PlaceEye(5000.0);
  for (bool framesReturn : {true, false}) {
    SCOPED_TRACE(framesReturn ? "the camera delivers again" : "the camera delivers no more, Esc");
    standIn.finished.clear();
    standIn.frames = 0;
    Make();
    bool silenced = false;
    standIn.onFrame = [&](int frame, int) {
      if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
      if (frame == 3) {
        // Space, and from the next grab on the camera is silent.
        ASSERT_TRUE(sim.ScriptFault(VORLICK_NO_FRAMES, "Sarnel_GetMostRecentVideoFrame", 0, 0, -1));
        worker->m_command = ACQ_COMMAND_CAPTURE;
        silenced = true;
      }
    };
    // Silent for 0.6 s from when the worker took the capture: each grab gives up after 50 ms, so
    // the four settling frames and more are the test picture.
    using Clock = std::chrono::steady_clock;
    Clock::time_point silentFrom{};
    ASSERT_NO_FATAL_FAILURE(RunThroughSilence([&] {
      if (silenced && silentFrom == Clock::time_point{} && worker->m_command == ACQ_COMMAND_NONE) silentFrom = Clock::now();
      return silentFrom != Clock::time_point{} && Clock::now() - silentFrom > std::chrono::milliseconds(600);
    }, framesReturn));
    if (!framesReturn) {
      EXPECT_EQ(standIn.finished[0], std::make_pair(0, 0)) << "ended by Esc, not with the test picture";
      continue;
    }
    EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
    // The eye's picture: the iris and the sclera, not the test picture's black.
    const CEyeImage& picture = worker->m_exam.m_eyeImage;
    ASSERT_TRUE(picture.HasPixels());
    long long sum = 0;
    for (int y = 0; y < picture.m_height; ++y)
      for (int x = 0; x < picture.m_width; ++x) sum += picture.m_pixels.data[(size_t)y * picture.m_pixels.cols + 3 * x + 2];
    EXPECT_GT(sum / (picture.m_width * picture.m_height), 10);
  }
}

// Nor is the test picture the exam's colour picture, automatic or by hand: the brightness is set
// on the eye and the picture is of it once the camera delivers again; a run ended before it does
// keeps its exam without a colour picture, as Esc in the colour phase does.
TEST_F(CTAcquisitionTest, TheTestPictureForAMissingFrameIsNeverTheColourPicture)
{
  SetClockRate(10.0);
  g_Settings.captureColorImage = 1;
  PlaceEye(5000.0);
  const CVideoSettings stored = hardware->m_calibration.wfColorVideo;
  for (const bool automatic : {true, false}) {
    for (const bool framesReturn : {true, false}) {
      SCOPED_TRACE(testing::Message() << (automatic ? "automatic" : "by hand") << ", "
                                      << (framesReturn ? "the camera delivers again" : "the camera delivers no more, Esc"));
      g_Settings.colorImageAuto = automatic ? 1 : 0;
      standIn.finished.clear();
      standIn.frames = 0;
      Make();
      bool silenced = false;
      int colourFrames = 0;
      standIn.onFrame = [&](int frame, int phase) {
        if (silenced) return;
        if (phase == 0) {
          if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
          if (frame == 2) worker->m_command = ACQ_COMMAND_CAPTURE;
          return;
        }
        // The camera falls silent with the colour phase's first frame, or with Space in it.
        if (phase == 1 && ++colourFrames < 5) return;
        if (phase == 1) worker->m_command = ACQ_COMMAND_CAPTURE;
        ASSERT_TRUE(sim.ScriptFault(VORLICK_NO_FRAMES, "Sarnel_GetMostRecentVideoFrame", 0, 0, -1));
        silenced = true;
      };
      g_ColorImageTaken = 0;
      // Silent for 6 s of the program's clock, long past the settling frames, or until a picture
      // was taken meanwhile.
      DWORD silentFrom = 0;
      ASSERT_NO_FATAL_FAILURE(RunThroughSilence([&] {
        if (silenced && !silentFrom) silentFrom = GetTickCount();
        return silentFrom && (g_ColorImageTaken == 1 || GetTickCount() - silentFrom > 6000);
      }, framesReturn));
      EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0)) << "an exam either way";
      EXPECT_TRUE(silenced);
      EXPECT_EQ(std::memcmp(&hardware->m_calibration.wfColorVideo, &stored, sizeof(CVideoSettings)), 0);
      int32_t lights[8] = {};
      sim.GetIllumination(lights);
      EXPECT_EQ(lights[2], 0) << "fixation light off";
      const CEyeImage& colour = worker->m_exam.m_colorImage;
      if (!framesReturn) {
        EXPECT_FALSE(colour.HasPixels());
        EXPECT_EQ(g_ColorImageTaken, 0);
        continue;
      }
      ASSERT_TRUE(colour.HasPixels());
      EXPECT_EQ(g_ColorImageTaken, 1);
      const int mean = CCTAcquisition::MeanGrey(colour.m_pixels.data, colour.m_width, colour.m_height, colour.m_pixels.cols);
      // The eye under the colour lights lies in the brightness rule's range; the test picture,
      // black with its colours, far below it.
      EXPECT_GE(mean, 75);
      EXPECT_LE(mean, 130);
    }
  }
}

TEST_F(CTAcquisitionTest, SpaceAndTheButtonCaptureOnlyInManualMode)
{
  SetClockRate(10.0);
  PlaceEye(5000.0);  // never at the working distance
  Make();
  int toggledAt = 0;
  standIn.onFrame = [&](int frame, int) {
    if (frame <= 10) {
      // Automatic mode: neither the capture command nor the device button does anything.
      worker->m_command = ACQ_COMMAND_CAPTURE;
      sim.SetButton(frame == 10);
      return;
    }
    if (frame == 11) {
      sim.SetButton(0);
      EXPECT_EQ(worker->m_autoCapture, 1);
      worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;  // Enter
      toggledAt = frame;
    } else if (frame == 13) {
      EXPECT_EQ(worker->m_autoCapture, 0);
      worker->m_command = ACQ_COMMAND_CAPTURE;  // Space
    }
  };
  RunWorker();
  EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
  EXPECT_EQ(toggledAt, 11);
  EXPECT_EQ(standIn.frames, 13) << "captured at the first Space after Enter";
  EXPECT_EQ(worker->m_exam.m_header.mode, 2);
  EXPECT_EQ(worker->m_exam.m_header.type, 2);

  // The button captures as well once manual.
  standIn.finished.clear();
  standIn.frames = 0;
  Make();
  standIn.onFrame = [&](int frame, int) {
    if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
    if (frame == 3) sim.SetButton(1);
  };
  RunWorker();
  sim.SetButton(0);
  EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
  EXPECT_EQ(standIn.frames, 3);
  EXPECT_EQ(worker->m_exam.m_header.mode, 2);
}

TEST_F(CTAcquisitionTest, WithTheSensorTheUnitIsOnFromTheStartAndTheDistanceMustExceedTheThreshold)
{
  SetClockRate(10.0);
  VorlickEyeModel eye = PlainEye();
  eye.vertexX = eye.vertexY = 0.0;
  ASSERT_TRUE(sim.SetEyeModel(&eye));  // at the working distance: reading 20,000, distance 45,535
  hardware->m_calibration.ctAlignmentMode = 1;
  for (const int threshold : {45535, 45534}) {
    SCOPED_TRACE(threshold);
    hardware->m_calibration.ctSensorThreshold = threshold;
    standIn.finished.clear();
    standIn.frames = 0;
    sim.ClearLog();
    Make();
    standIn.onFrame = [&](int frame, int) {
      if (frame == 1) {
        EXPECT_EQ(sim.GetPowerMask() & SARNEL_POWER_TOPO_ALIGNMENT, SARNEL_POWER_TOPO_ALIGNMENT);
      }
      if (frame == 40) worker->m_command = ACQ_COMMAND_STOP;
    };
    RunWorker();
    EXPECT_EQ(worker->m_sensorDistance, 45535);
    const bool strictlyAbove = 45535 > threshold;
    EXPECT_EQ(standIn.finished[0].first, strictlyAbove ? 1 : 0);
    if (strictlyAbove) {
      EXPECT_LT(standIn.frames, 40);
    }
    // The unit goes on before the first frame is grabbed.
    const std::vector<std::string> calls = CallsOf({"SetPowerState", "GetMostRecentVideoFrame"});
    const auto unit = std::find(calls.begin(), calls.end(), "SetPowerState(-1, 32)");
    const auto firstFrame = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
      return c.rfind("GetMostRecentVideoFrame(", 0) == 0;
    });
    ASSERT_NE(unit, calls.end());
    EXPECT_LT(unit - calls.begin(), firstFrame - calls.begin());
    EXPECT_EQ(calls[0], "SetPowerState(-1, 64)");
  }
}

TEST_F(CTAcquisitionTest, ThirtySecondsCancelAfterThirtyOneAndAHalf)
{
  // Slow enough that a loaded machine's scheduling stays well inside the upper bound, which
  // still tells the 31.5 s end from any later one.
  SetClockRate(20.0);
  PlaceEye(5000.0);
  hardware->m_calibration.ctAcquisitionTime = 30;
  Make();
  const DWORD start = GetTickCount();
  RunWorker();
  EXPECT_EQ(standIn.finished[0], std::make_pair(0, 0));
  const int elapsed = (int)(standIn.finishedAt - start);
  EXPECT_GE(elapsed, 31500);
  EXPECT_LT(elapsed, 31500 + 10000);
  EXPECT_LE(worker->m_remainingMs, 0);
  const std::vector<std::string> power = CallsOf({"SetPowerState"});
  ASSERT_FALSE(power.empty());
  EXPECT_EQ(power.back(), "SetPowerState(0, 64)");
  int32_t lights[8] = {};
  sim.GetIllumination(lights);
  EXPECT_EQ(lights[2], 0) << "fixation light off";
}

TEST_F(CTAcquisitionTest, AutomaticColourPicture)
{
  SetClockRate(10.0);
  g_Settings.captureColorImage = 1;
  g_Settings.colorImageAuto = 1;
  PlaceEye(5000.0);
  CVideoSettings& colour = hardware->m_calibration.wfColorVideo;
  colour.brightness = 20;  // a dark picture that the brightness rule lifts
  Make();
  standIn.onFrame = [&](int frame, int) {
    if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
    if (frame == 2) worker->m_command = ACQ_COMMAND_CAPTURE;
  };
  g_ColorImageTaken = 0;
  RunWorker();
  EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
  EXPECT_TRUE(worker->m_exam.m_colorImage.HasPixels());
  EXPECT_EQ(worker->m_exam.m_colorImage.m_width, 624);
  EXPECT_EQ(g_ColorImageTaken, 1);
  EXPECT_EQ(colour.brightness, 20) << "the stored brightness is back";
  EXPECT_NE(std::find(standIn.phases.begin(), standIn.phases.end(), 2), standIn.phases.end()) << "settling frames";
  EXPECT_EQ(std::find(standIn.phases.begin(), standIn.phases.end(), 1), standIn.phases.end());
  const std::vector<std::string> brightness = CallsOf({"SetVideoBrightness"});
  ASSERT_FALSE(brightness.empty());
  EXPECT_NE(brightness.back(), "SetVideoBrightness(20)") << "the corrected value went to the camera";
  EXPECT_EQ(worker->m_colorCapturePhase, 0);
}

TEST_F(CTAcquisitionTest, SuppressedColourPictureIsSkippedEvenWithCaptureOn)
{
  SetClockRate(10.0);
  g_NewSettings.serviceAcquisition = 1;
  for (const int automatic : {1, 0}) {
    SCOPED_TRACE(automatic);
    g_Settings.captureColorImage = 1;
    g_Settings.colorImageAuto = automatic;
    PlaceEye(5000.0);
    standIn.finished.clear();
    standIn.phases.clear();
    standIn.frames = 0;
    Make();
    standIn.onFrame = [&](int frame, int) {
      if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
      if (frame == 2) worker->m_command = ACQ_COMMAND_CAPTURE;
    };
    g_ColorImageTaken = 1;
    RunWorker();
    EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0));
    EXPECT_FALSE(worker->m_exam.m_colorImage.HasPixels());
    EXPECT_EQ(g_ColorImageTaken, 0);
    for (int phase : standIn.phases) EXPECT_EQ(phase, 0);
  }
}

TEST_F(CTAcquisitionTest, ManualColourPictureTakesThePanelValuesAndPutsThemBack)
{
  SetClockRate(10.0);
  g_Settings.captureColorImage = 1;
  g_Settings.colorImageAuto = 0;
  PlaceEye(5000.0);
  CVideoSettings& colour = hardware->m_calibration.wfColorVideo;
  const CVideoSettings stored = colour;
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "Esc" : "Space");
    standIn.finished.clear();
    standIn.phases.clear();
    standIn.frames = 0;
    Make();
    int colourFrames = 0;
    bool sawPanelValues = false;
    standIn.onFrame = [&](int frame, int phase) {
      if (phase == 0) {
        if (frame == 1) worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
        if (frame == 2) worker->m_command = ACQ_COMMAND_CAPTURE;
        return;
      }
      EXPECT_EQ(worker->m_colorCapturePhase, 1);
      ++colourFrames;
      // The dialog copies the panel's values in at every frame of the phase.
      const int panel[5] = {33, 44, 55, 66, 77};
      std::copy(std::begin(panel), std::end(panel), worker->m_panelValues);
      if (colourFrames > 1)
        sawPanelValues = sawPanelValues || (colour.whiteLevel == 33 && colour.brightness == 44 && colour.contrast == 55 &&
                                            colour.hue == 66 && colour.saturation == 77);
      if (colourFrames == 5) worker->m_command = abort ? ACQ_COMMAND_STOP : ACQ_COMMAND_CAPTURE;
    };
    g_ColorImageTaken = 0;
    RunWorker();
    EXPECT_EQ(standIn.finished[0], std::make_pair(1, 0)) << "an exam either way";
    EXPECT_TRUE(sawPanelValues);
    EXPECT_GE(colourFrames, 5);
    EXPECT_EQ(worker->m_exam.m_colorImage.HasPixels(), !abort);
    EXPECT_EQ(g_ColorImageTaken, abort ? 0 : 1);
    EXPECT_EQ(std::memcmp(&colour, &stored, sizeof(CVideoSettings)), 0) << "the five values are back";
    EXPECT_EQ(worker->m_colorCapturePhase, 0);
    EXPECT_EQ(worker->m_exam.m_header.mode, 2);
  }
}

}  // namespace
