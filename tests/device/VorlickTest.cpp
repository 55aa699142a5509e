// The simulated instrument on its own: frames of the model eye, detector signals that follow
// the model wavefront, motor timing on the program clock, scripted faults and the run state.
#include "device/HardwareLibrary.h"

#include "exam/LADSignal.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/Thread.h"
#include "platform/image/ImageCodec.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/Pace.h"
#include "tests/device/VorlickDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace {

using devicetest::VorlickDriver;

// The contract's functions straight from the library, without a hardware object.
struct Contract {
  explicit Contract(const VorlickDriver& d)
      : power(d.Function<PFN_Sarnel_SetPowerState>("Sarnel_SetPowerState")),
        lights(d.Function<PFN_Sarnel_SetIlluminationLevels>("Sarnel_SetIlluminationLevels")),
        frame(d.Function<PFN_Sarnel_GetMostRecentVideoFrame>("Sarnel_GetMostRecentVideoFrame")),
        start(d.Function<PFN_Sarnel_StartExamSequence>("Sarnel_StartExamSequence")),
        finished(d.Function<PFN_Sarnel_IsExamFinished>("Sarnel_IsExamFinished")),
        results(d.Function<PFN_Sarnel_GetExamResultData>("Sarnel_GetExamResultData")),
        setAod(d.Function<PFN_Sarnel_SetAOD>("Sarnel_SetAOD")),
        readLad(d.Function<PFN_Sarnel_ReadLAD>("Sarnel_ReadLAD")),
        initMotor(d.Function<PFN_Sarnel_InitializeMotor>("Sarnel_InitializeAccommodationMotor")),
        initDone(d.Function<PFN_Sarnel_IsMotorInitializationComplete>("Sarnel_IsAccommodationMotorInitializationComplete")),
        range(d.Function<PFN_Sarnel_GetMotorRange>("Sarnel_GetAccommodationMotorRange")),
        move(d.Function<PFN_Sarnel_MoveMotor>("Sarnel_MoveAccommodationMotor")),
        status(d.Function<PFN_Sarnel_GetMotorStatus>("Sarnel_GetAccommodationMotorStatus")),
        connected(d.Function<PFN_Sarnel_IsConnected>("Sarnel_IsConnected")),
        laser(d.Function<PFN_Sarnel_IsLaserSafetyEnabled>("Sarnel_IsLaserSafetyEnabled")),
        button(d.Function<PFN_Sarnel_GetButtonState>("Sarnel_GetButtonState")),
        odos(d.Function<PFN_Sarnel_GetODOSState>("Sarnel_GetODOSState")),
        sensor(d.Function<PFN_Sarnel_GetTriangulationSensorReading>("Sarnel_GetTriangulationSensorReading"))
  {
  }
  PFN_Sarnel_SetPowerState power;
  PFN_Sarnel_SetIlluminationLevels lights;
  PFN_Sarnel_GetMostRecentVideoFrame frame;
  PFN_Sarnel_StartExamSequence start;
  PFN_Sarnel_IsExamFinished finished;
  PFN_Sarnel_GetExamResultData results;
  PFN_Sarnel_SetAOD setAod;
  PFN_Sarnel_ReadLAD readLad;
  PFN_Sarnel_InitializeMotor initMotor;
  PFN_Sarnel_IsMotorInitializationComplete initDone;
  PFN_Sarnel_GetMotorRange range;
  PFN_Sarnel_MoveMotor move;
  PFN_Sarnel_GetMotorStatus status;
  PFN_Sarnel_IsConnected connected;
  PFN_Sarnel_IsLaserSafetyEnabled laser;
  PFN_Sarnel_GetButtonState button;
  PFN_Sarnel_GetODOSState odos;
  PFN_Sarnel_GetTriangulationSensorReading sensor;
};

// The deflector point of a position on the eye, through the factory constants in the flash.
SarnelScanPoint PointAt(double x, double y)
{
  return SarnelScanPoint{(int32_t)std::lround(60120000 + 1960 * x), (int32_t)std::lround(59940000 - 2040 * y), 10, 100};
}

// The picture the default conversion window gives, luma only: rows from the top, the even rows
// from field 2 and the odd ones from field 1, from line 5 and column 8.
std::vector<int> DefaultWindow(const BYTE* frame, bool colour)
{
  const int lineBytes = colour ? SARNEL_COLOR_LINE_BYTES : SARNEL_MONO_LINE_BYTES;
  const int fieldBytes = colour ? SARNEL_COLOR_FIELD_BYTES : SARNEL_MONO_FIELD_BYTES;
  std::vector<int> picture(624 * 468);
  for (int row = 0; row < 468; ++row) {
    const BYTE* line = frame + SARNEL_FRAME_HEAD + (row % 2 ? 0 : fieldBytes) + (size_t)(5 + row / 2) * lineBytes;
    for (int j = 0; j < 624; ++j) {
      const int x = 8 + 701 * j / 623;
      picture[row * 624 + j] = colour ? line[2 * x + 1] : line[x];  // Y of U Y0 V Y1
    }
  }
  return picture;
}

// The grey level at a position on the eye (µm, y upward) of such a picture.
int At(const std::vector<int>& picture, double x, double y)
{
  const int col = (int)std::floor(x * 624 / 16000.0 + 312);
  const int rowFromBottom = (int)std::floor(y * 468 / 12000.0 + 234);
  return picture[(467 - rowFromBottom) * 624 + col];
}

// The brightest level within 80 µm of a position: a fixating eye carries what it reflects some
// tens of micrometres from where the model's mean position puts it.
int BrightestNear(const std::vector<int>& picture, double x, double y)
{
  int brightest = 0;
  for (double dx = -80; dx <= 80; dx += 20)
    for (double dy = -80; dy <= 80; dy += 20) brightest = std::max(brightest, At(picture, x + dx, y + dy));
  return brightest;
}

void SavePicture(const std::vector<int>& picture, const char* name)
{
  const char* folder = std::getenv("KORVANE_KEEP_FRAMES");
  if (!folder) return;
  std::vector<BYTE> pixels(624 * 3 * 468);
  for (int row = 0; row < 468; ++row)
    for (int j = 0; j < 624; ++j)
      for (int k = 0; k < 3; ++k) pixels[(467 - row) * 624 * 3 + 3 * j + k] = (BYTE)picture[row * 624 + j];
  std::vector<BYTE> png;
  if (EncodePng(pixels.data(), 624, 468, png)) WriteLocalFile(std::string(folder) + "/" + name, png.data(), png.size());
}

class VorlickTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(sim.Load());
    api = std::make_unique<Contract>(sim);
  }
  void TearDown() override
  {
    SetClockRate(1.0);
    sim.Unload();
    DataRootTest::TearDown();
  }
  // Waits for the next new frame.
  bool NextFrame(int colour, BYTE* frame)
  {
    for (int i = 0; i < 200; ++i) {
      int32_t fresh = 0;
      if (!api->frame(colour, 0, 0, &fresh, frame)) return false;
      if (fresh) return true;
    }
    return false;
  }
  void LightUp(int infrared, int white)
  {
    api->power(-1, SARNEL_POWER_MAIN);
    const int32_t levels[8] = {infrared, white, -1, -1, -1, -1, -1, -1};
    api->lights(levels);
  }
  // The detector readings of one scan point in the order the processing reads them.
  void Read(double x, double y, CLADSignal& sx, CLADSignal& sy)
  {
    const SarnelScanPoint p = PointAt(x, y);
    ASSERT_TRUE(api->setAod(p.xHz, p.yHz, p.xRmsPercent, p.yRmsPercent));
    int16_t rx[512], ry[512];
    ASSERT_TRUE(api->readLad(1024, rx, ry));
    for (int i = 0; i < 512; ++i) {
      // The default calibration reverses both readings.
      sx.m_samples[i] = (uint16_t)rx[511 - i];
      sy.m_samples[i] = (uint16_t)ry[511 - i];
    }
    sx.Analyze();
    sy.Analyze();
  }

  VorlickDriver sim;
  std::unique_ptr<Contract> api;
};

TEST_F(VorlickTest, MonochromeFrameShowsTheEyeInTheDefaultWindow)
{
  LightUp(50, 0);
  auto frame = std::make_unique<SarnelRawFrame>();
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> picture = DefaultWindow(frame->bytes, false);
  SavePicture(picture, "mono.png");
  VorlickEyeModel m;
  sim.GetEyeModel(&m);
  EXPECT_LT(At(picture, 0, 0), 40);               // pupil
  EXPECT_GT(At(picture, 4300, 0), 60);            // iris
  EXPECT_LT(At(picture, 4300, 0), 140);
  EXPECT_GT(At(picture, 7200, 0), 130);           // sclera
  // The four alignment dots about the vertex.
  const double o = 460 * M_SQRT1_2;
  for (double sx : {-o, o})
    for (double sy : {-o, o}) EXPECT_GT(BrightestNear(picture, m.vertexX + sx, m.vertexY + sy), 180) << sx << "," << sy;
  // No new frame before a frame time has passed (the clock slowed down so that none can pass
  // meanwhile, not even while a loaded machine holds this thread back), one again after it.
  SetClockRate(0.001);
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  int32_t fresh = 1;
  ASSERT_TRUE(api->frame(0, 0, 0, &fresh, frame->bytes));
  EXPECT_EQ(fresh, 0);
  SetClockRate(1.0);
  Sleep(40);
  ASSERT_TRUE(api->frame(0, 0, 0, &fresh, frame->bytes));
  EXPECT_EQ(fresh, 1);
}

TEST_F(VorlickTest, LightsRingsAndSpotsActOnTheFrame)
{
  // A still eye and no approach: the lit rings would start the operator's approach, which moves
  // the side spot by how late a loaded machine takes the frame.
  ASSERT_TRUE(sim.SetMotion(0, 0, 1));
  auto frame = std::make_unique<SarnelRawFrame>();
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> off = DefaultWindow(frame->bytes, false);
  EXPECT_LE(At(off, 7200, 0), 20);  // main unit off: black

  LightUp(50, 0);
  api->power(-1, SARNEL_POWER_TOPOGRAPHY | SARNEL_POWER_TOPO_ALIGNMENT);
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> rings = DefaultWindow(frame->bytes, false);
  SavePicture(rings, "rings.png");
  // Along a line out of the vertex the rings alternate bright and dark.
  VorlickEyeModel m;
  sim.GetEyeModel(&m);
  int crossings = 0;
  bool bright = false;
  for (double r = 600; r < 4800; r += 10) {
    const bool now = At(rings, m.vertexX, m.vertexY + r) > 150;
    if (now && !bright) ++crossings;
    bright = now;
  }
  EXPECT_GE(crossings, 12);  // bands of 170 µm on a 7.8 mm cornea
  EXPECT_GT(At(rings, m.vertexX + 43 * 16000.0 / 624, m.vertexY), 200);  // the side spot of the alignment unit

  // Half the infrared light, a darker iris.
  const int32_t dim[8] = {25, -1, -1, -1, -1, -1, -1, -1};
  api->lights(dim);
  api->power(0, SARNEL_POWER_TOPOGRAPHY | SARNEL_POWER_TOPO_ALIGNMENT);
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> dimmed = DefaultWindow(frame->bytes, false);
  LightUp(50, 0);
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> full = DefaultWindow(frame->bytes, false);
  EXPECT_LT(At(dimmed, 7200, 0) + 30, At(full, 7200, 0));

  // Noise makes neighbouring pixels of the pupil differ; a scripted camera delivers nothing.
  sim.SetNoise(8);
  ASSERT_TRUE(NextFrame(0, frame->bytes));
  const std::vector<int> noisy = DefaultWindow(frame->bytes, false);
  int differ = 0;
  for (int i = 0; i < 20; ++i) differ += At(noisy, 30.0 * i, 0) != At(noisy, 30.0 * i + 26, 0);
  EXPECT_GT(differ, 10);
  sim.ScriptFault(VORLICK_NO_FRAMES, nullptr, 0, 0, -1);
  EXPECT_FALSE(NextFrame(0, frame->bytes));
}

// The lit cone outshines the infrared LEDs: a topography picture is the same whether the exam
// before left them on or off, and the last bright band stays clear of the limbus.
TEST_F(VorlickTest, ATopographyPictureDoesNotDependOnTheLightsLeftOn)
{
  ASSERT_TRUE(sim.SetMotion(0, 0, 1));
  auto frame = std::make_unique<SarnelRawFrame>();
  std::vector<std::vector<int>> pictures;
  for (int infrared : {50, 0}) {
    LightUp(infrared, 0);
    api->power(-1, SARNEL_POWER_TOPOGRAPHY);
    ASSERT_TRUE(NextFrame(0, frame->bytes));
    pictures.push_back(DefaultWindow(frame->bytes, false));
    api->power(0, SARNEL_POWER_TOPOGRAPHY);
  }
  // The same away from the LEDs' own reflections at the vertex.
  VorlickEyeModel m;
  sim.GetEyeModel(&m);
  for (int direction = 0; direction < 8; ++direction)
    for (double r = 600; r < 5500; r += 10) {
      const double x = m.vertexX + r * std::cos(direction * M_PI / 4), y = m.vertexY + r * std::sin(direction * M_PI / 4);
      ASSERT_EQ(At(pictures[0], x, y), At(pictures[1], x, y)) << direction << " " << r;
    }
  double last = 0.0;
  for (double r = 300; r < m.limbusRadius - 200.0; r += 5)
    if (At(pictures[1], m.vertexX + r, m.vertexY) > 200) last = r;
  EXPECT_LT(last, m.limbusRadius - 800.0) << "the last bright band at " << last << " µm";
}

TEST_F(VorlickTest, RingsOnACalibrationBallScaleWithItsRadius)
{
  LightUp(50, 0);
  api->power(-1, SARNEL_POWER_TOPOGRAPHY);
  auto frame = std::make_unique<SarnelRawFrame>();
  auto outermostRing = [&](double radius) {
    VorlickEyeModel m{};
    m.kind = 1;
    m.ballRadius = radius;
    sim.SetEyeModel(&m);
    EXPECT_TRUE(NextFrame(0, frame->bytes));
    const std::vector<int> picture = DefaultWindow(frame->bytes, false);
    double last = 0;
    for (double r = 300; r < 7500; r += 5)
      if (At(picture, r, 0) > 200) last = r;
    return last;
  };
  const double small = outermostRing(6129), large = outermostRing(9000);
  ASSERT_GT(small, 2000);
  EXPECT_NEAR(large / small, 9000.0 / 6129.0, 0.04);
}

TEST_F(VorlickTest, MovingEyeCarriesThePupilAcrossFrames)
{
  SetClockRate(4.0);
  LightUp(50, 0);
  VorlickEyeModel m;
  sim.GetEyeModel(&m);
  m.decentrationX = 0;
  m.motionAmplitude = 2500;  // the pupil circles with a radius near its own
  m.motionPeriod = 1000;
  sim.SetEyeModel(&m);
  auto frame = std::make_unique<SarnelRawFrame>();
  // The picture centre lies in the pupil (dark) in some frames and outside it in others.
  int darkFrames = 0, lightFrames = 0;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(NextFrame(0, frame->bytes));
    const std::vector<int> picture = DefaultWindow(frame->bytes, false);
    const int v = At(picture, 2500, 0);
    (v < 40 ? darkFrames : lightFrames)++;
    Sleep(80);
  }
  EXPECT_GT(darkFrames, 0);
  EXPECT_GT(lightFrames, 0);
}

TEST_F(VorlickTest, ColourFrameCarriesChroma)
{
  LightUp(0, 50);
  auto frame = std::make_unique<SarnelRawFrame>();
  ASSERT_TRUE(NextFrame(1, frame->bytes));
  const std::vector<int> luma = DefaultWindow(frame->bytes, true);
  SavePicture(luma, "colour-luma.png");
  EXPECT_GT(At(luma, 7200, 0), 120);
  EXPECT_LT(At(luma, 0, 0), 40);
  // The brown iris: V above and U below the neutral 128 (field 1, a line through the centre).
  const BYTE* line = frame->bytes + SARNEL_FRAME_HEAD + (size_t)(5 + 117) * SARNEL_COLOR_LINE_BYTES;
  const int pair = (8 + 701 * (312 + 170) / 623) / 2;  // about 4,400 µm right of the centre
  EXPECT_LT(line[4 * pair], 122);
  EXPECT_GT(line[4 * pair + 2], 134);
}

TEST_F(VorlickTest, DetectorSpotsFollowTheWavefrontSlopes)
{
  VorlickEyeModel m{};
  m.kind = 0;
  m.od = 1;
  m.zernikeRadius = 3000;
  m.zernike[4] = -1.6;  // defocus only: slope 4·√3·a·x/R²
  m.pupilRadius = 3000;
  m.limbusRadius = 5800;
  m.flatRadius = m.steepRadius = 7800;
  sim.SetEyeModel(&m);
  const double k = 4 * std::sqrt(3.0) * -1.6 / (3000.0 * 3000.0);
  CLADSignal centreX, centreY;
  Read(0, 0, centreX, centreY);
  ASSERT_EQ(centreX.m_invalid, 0);
  ASSERT_EQ(centreY.m_invalid, 0);
  for (double pos : {-2000.0, -800.0, 1200.0, 2500.0}) {
    SCOPED_TRACE(pos);
    CLADSignal sx, sy, tx, ty;
    Read(pos, 0, sx, sy);
    Read(0, pos, tx, ty);
    ASSERT_EQ(sx.m_invalid, 0);
    ASSERT_EQ(ty.m_invalid, 0);
    // Displacements as the processing takes them: 25 µm a sample, X at −f·∂W/∂x, Y at f·∂W/∂y.
    const double dx = (sx.m_centroid - centreX.m_centroid) * 25.0;
    const double dy = (ty.m_centroid - centreY.m_centroid) * 25.0;
    EXPECT_NEAR(dx, -75000.0 * k * pos, 6.0);
    EXPECT_NEAR(dy, 75000.0 * k * pos, 6.0);
    EXPECT_NEAR((sy.m_centroid - centreY.m_centroid) * 25.0, 0.0, 6.0);
  }
  // Outside the pupil the detectors stay dark.
  CLADSignal dx, dy;
  Read(3400, 0, dx, dy);
  EXPECT_EQ(dx.m_invalid, 1);
  EXPECT_LT(dx.m_peak - dx.m_baseline, 40);
}

TEST_F(VorlickTest, ExamSequenceDeliversRecordsAndScriptedFaults)
{
  SetClockRate(20.0);
  std::vector<int32_t> points;
  for (int i = 0; i < 64; ++i) {
    const SarnelScanPoint p = PointAt(40.0 * (i % 8) - 140, 40.0 * (i / 8) - 140);
    points.insert(points.end(), {p.xHz, p.yHz, p.xRmsPercent, p.yRmsPercent});
  }
  auto table = reinterpret_cast<const int32_t(*)[4]>(points.data());
  std::vector<BYTE> records(64 * sizeof(SarnelResultRecord));
  auto run = [&](int32_t* count) {
    if (!api->start(64, 1024, 1, 0, table, 1)) return -1;
    int32_t finished = 0, error = 0;
    for (int poll = 0; poll < 100 && !finished; ++poll) {
      Sleep(100);
      if (!api->finished(&finished, &error)) return -2;
    }
    if (!finished) return -3;
    if (error) return (int)error;
    int32_t a = 0, b = 0;
    return api->results(count, &a, &b, records.data(), 0) ? 0 : -4;
  };
  int32_t count = 0;
  ASSERT_EQ(run(&count), 0);
  EXPECT_EQ(count, 64);
  const auto* first = reinterpret_cast<const SarnelResultRecord*>(records.data());
  int peak = 0;
  for (int16_t v : first->x) peak = std::max<int>(peak, v);
  EXPECT_GT(peak, 10000);
  EXPECT_LE(peak, 32767);

  sim.ScriptFault(VORLICK_FEWER_RECORDS, nullptr, 3, 0, 1);
  ASSERT_EQ(run(&count), 0);
  EXPECT_EQ(count, 61);
  sim.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_IsExamFinished", 5, 0, 1);
  EXPECT_EQ(run(&count), 5);
  sim.ScriptFault(VORLICK_NEVER_FINISHED, nullptr, 0, 0, 1);
  EXPECT_EQ(run(&count), -3);
  sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_StartExamSequence", 0, 0, 1);
  EXPECT_EQ(run(&count), -1);
  // The log holds the calls with their arguments.
  EXPECT_EQ(sim.Calls("StartExamSequence").front(), "StartExamSequence(64, 1024, 1, 0, *, 1)");
}

TEST_F(VorlickTest, AccommodationMotorTakesTimeAndNeedsPower)
{
  SetClockRate(20.0);
  EXPECT_FALSE(api->initMotor());  // not powered
  api->power(-1, SARNEL_POWER_ACCOMMODATION);
  ASSERT_TRUE(api->initMotor());
  int32_t complete = 1, succeeded = 1;
  ASSERT_TRUE(api->initDone(&complete, &succeeded));
  EXPECT_EQ(complete, 0);
  // Elapsed program time rather than poll counts: a loaded machine oversleeps each poll.
  DWORD start = GetTickCount();
  int polls = 0;
  while (!complete && polls++ < 120) {
    Sleep(500);
    api->initDone(&complete, &succeeded);
  }
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(succeeded, 1);
  EXPECT_GE(GetTickCount() - start, 1400u);  // about 1.5 s from the start
  double travel = 0;
  ASSERT_TRUE(api->range(&travel));
  EXPECT_DOUBLE_EQ(travel, 16.0);
  EXPECT_FALSE(api->move(travel + 1));

  ASSERT_TRUE(api->move(10.0));
  double mm = -1;
  int32_t moving = 0, a = 0, b = 0;
  ASSERT_TRUE(api->status(&mm, &moving, &a, &b));
  EXPECT_EQ(moving, 1);
  start = GetTickCount();
  polls = 0;
  while (moving && polls++ < 100) {
    Sleep(100);
    api->status(&mm, &moving, &a, &b);
  }
  EXPECT_EQ(moving, 0);
  EXPECT_DOUBLE_EQ(mm, 10.0);
  EXPECT_GE(GetTickCount() - start, 500u);  // 10 mm at 20 mm/s

  sim.ScriptFault(VORLICK_MOTOR_NEVER_READY, nullptr, 0, 0, 1);
  ASSERT_TRUE(api->move(2.0));
  Sleep(2000);
  api->status(&mm, &moving, &a, &b);
  EXPECT_EQ(moving, 1);
}

TEST_F(VorlickTest, RunStateComesFromTheIni)
{
  const wchar_t* ini = L"C:\\Halden\\Vorlick\\Vorlick.ini";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Vorlick"));
  WritePrivateProfileString(L"Device", L"Connected", L"0", ini);
  WritePrivateProfileString(L"Device", L"LaserSafety", L"0", ini);
  WritePrivateProfileString(L"Device", L"Button", L"1", ini);
  WritePrivateProfileString(L"Eye", L"OD", L"0", ini);
  WritePrivateProfileString(L"Eye", L"Distance", L"-250.5", ini);
  WritePrivateProfileString(L"Eye", L"Z4", L"2.25", ini);
  ASSERT_TRUE(sim.Reset());
  VorlickEyeModel m;
  sim.GetEyeModel(&m);
  EXPECT_DOUBLE_EQ(m.distance, -250.5);
  EXPECT_DOUBLE_EQ(m.zernike[4], 2.25);
  EXPECT_EQ(api->connected(), 0);
  int32_t value = -1;
  EXPECT_FALSE(api->laser(&value));  // nothing answers while disconnected

  sim.SetConnected(1, 0);
  ASSERT_TRUE(api->laser(&value));
  EXPECT_EQ(value, 0);
  int32_t unused = 0;
  ASSERT_TRUE(api->button(&unused, &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(api->odos(&value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(api->sensor(&value));
  EXPECT_EQ(value, 20000 + 20 * 250 + 10);  // rises with the distance from the working distance
  sim.SetLaserSafety(1);
  ASSERT_TRUE(api->laser(&value));
  EXPECT_EQ(value, 1);
  // The flash was created with the factory record beside the ini.
  EXPECT_TRUE(FileExists(L"C:\\Halden\\Vorlick\\DataFlash.bin"));
}

// Eye files: the instrument's ini with an [Eye] section, written line by line.
class EyeFileTest : public VorlickTest {
protected:
  static constexpr const wchar_t* kIni = L"C:\\Halden\\Vorlick\\Vorlick.ini";
  void WriteIni(const std::string& text)
  {
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Vorlick"));
    ASSERT_TRUE(WriteLocalFile(MapPath(kIni), text.data(), text.size()));
  }
  VorlickEyeModel Eye() const
  {
    VorlickEyeModel m{};
    sim.GetEyeModel(&m);
    return m;
  }
  VorlickEyeModel DefaultEye()
  {
    DeleteFile(kIni);
    sim.Reset();
    return Eye();
  }
  std::vector<std::string> EyeFileLines() const { return sim.Calls("EyeFile"); }
  bool Connect() { return sim.Function<PFN_Sarnel_InitializeDeviceStatus>("Sarnel_InitializeDeviceStatus")() != 0; }
  // The pupil centre (µm) of the next frame: the centroid of the pupil's dark pixels.
  bool PupilCentre(double* x, double* y)
  {
    std::vector<BYTE> frame(SARNEL_FRAME_BYTES);
    if (!NextFrame(0, frame.data())) return false;
    const std::vector<int> picture = DefaultWindow(frame.data(), false);
    double sx = 0.0, sy = 0.0, n = 0.0;
    for (int row = 0; row < 468; ++row)
      for (int col = 0; col < 624; ++col)
        if (picture[row * 624 + col] < 40) {
          sx += (col + 0.5 - 312) * 16000.0 / 624;
          sy += (234 - row - 0.5) * 12000.0 / 468;
          n += 1.0;
        }
    if (n < 1000.0) return false;
    *x = sx / n;
    *y = sy / n;
    return true;
  }
  void LightTheEye()
  {
    ASSERT_TRUE(api->power(-1, SARNEL_POWER_MAIN));
    const int32_t levels[8] = {50, 0, 0, -1, -1, -1, -1, -1};
    ASSERT_TRUE(api->lights(levels));
  }
};

bool SameEye(const VorlickEyeModel& a, const VorlickEyeModel& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(EyeFileTest, BadValuesAreLoggedByKeyAndGiveTheDefaultEye)
{
  const VorlickEyeModel standard = DefaultEye();
  const struct {
    const char* what;
    const char* lines;
    const char* logged;
  } cases[] = {
      {"a letter in a number", "Sphere=-3.5O\n", "EyeFile(Sphere=-3.5O: "},
      {"a decimal comma", "Cylinder=1,25\n", "EyeFile(Cylinder=1,25: "},
      {"a number cut short", "FlatRadius=7.8e\n", "EyeFile(FlatRadius=7.8e: "},
      {"a negative pupil", "PupilRadius=-2000\n", "EyeFile(PupilRadius=-2000: "},
      {"a pupil wider than the iris", "PupilRadius=4400\nLimbusRadius=4200\n", "EyeFile(PupilRadius=4400: "},
      {"an unknown side", "Side=Left\n", "EyeFile(Side=Left: "},
      {"a steep meridian flatter than the flat one", "SteepRadius=8100\n", "EyeFile(SteepRadius=8100: "},
      {"an axis out of range", "Axis=200\n", "EyeFile(Axis=200: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Good values around the bad one are dropped with it: the eye is the default one, whole.
    WriteIni(std::string("[Device]\nConnected=1\n[Eye]\nZ7=0.2\nFlatAxis=30\n") + c.lines + "Seed=9\n");
    ASSERT_TRUE(sim.Reset());
    EXPECT_TRUE(SameEye(Eye(), standard));
    const std::vector<std::string> lines = EyeFileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "EyeFile(the default eye)");
    EXPECT_EQ(api->connected(), 1);
  }
  // No [Eye] section: the default eye, and a line that says so.
  WriteIni("[Device]\nConnected=1\n");
  ASSERT_TRUE(sim.Reset());
  EXPECT_TRUE(SameEye(Eye(), standard));
  EXPECT_EQ(EyeFileLines(), (std::vector<std::string>{"EyeFile(no [Eye] section: the default eye)"}));
}

TEST_F(EyeFileTest, TheSampleEyesReadWithoutComplaint)
{
  const VorlickEyeModel standard = DefaultEye();
  for (const char* name : {"myopic-astigmat.ini", "keratoconic.ini", "highly-aberrated.ini"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadLocalFile(korvane::test::SourceDir() + "/tools/sim-eyes/" + name, bytes));
    WriteIni(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(sim.Reset());
    EXPECT_TRUE(EyeFileLines().empty()) << EyeFileLines()[0];
    EXPECT_FALSE(SameEye(Eye(), standard));
  }
}

// The camera draws its rings from tables and interpolation to keep up with its frame rate on a
// host processor; its pictures must be the model's own, worked at every pixel, to the grey level:
// on every sample eye, calibration balls at both ends of their range, mono and colour, the eye
// at several moments of its fixation movements.
TEST_F(EyeFileTest, TheCameraDrawsEverySampleEyeAsTheModelDoesAtEveryPixel)
{
  auto render = sim.Function<PFN_Vorlick_RenderFrame>("Vorlick_RenderFrame");
  ASSERT_TRUE(render);
  std::vector<BYTE> quick(SARNEL_FRAME_BYTES), exact(SARNEL_FRAME_BYTES);
  auto compare = [&](const char* what) {
    SCOPED_TRACE(what);
    for (int colour = 0; colour <= 1; ++colour)
      for (uint32_t ms : {1000u, 2333u, 4170u}) {
        ASSERT_TRUE(render(colour, ms, 0, quick.data()));
        ASSERT_TRUE(render(colour, ms, 1, exact.data()));
        int worst = 0;
        size_t differing = 0, bright = 0;
        for (size_t i = SARNEL_FRAME_HEAD; i < quick.size(); ++i) {
          const int d = std::abs((int)quick[i] - (int)exact[i]);
          worst = std::max(worst, d);
          differing += d != 0;
          bright += exact[i] > 150;
        }
        EXPECT_GT(bright, 5000u) << "colour " << colour << " at " << ms << " ms: the rings are not in the picture";
        EXPECT_LE(worst, 1) << "colour " << colour << " at " << ms << " ms";
        EXPECT_LT(differing, (quick.size() - SARNEL_FRAME_HEAD) / 200) << "colour " << colour << " at " << ms << " ms";
      }
  };
  auto lightRings = [&] {
    ASSERT_TRUE(api->power(-1, SARNEL_POWER_MAIN | SARNEL_POWER_TOPOGRAPHY | SARNEL_POWER_TOPO_ALIGNMENT));
  };
  DefaultEye();
  lightRings();
  compare("the default eye");
  for (const char* name : {"myopic-astigmat.ini", "keratoconic.ini", "highly-aberrated.ini"}) {
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadLocalFile(korvane::test::SourceDir() + "/tools/sim-eyes/" + name, bytes));
    WriteIni(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(sim.Reset());
    lightRings();
    compare(name);
  }
  for (double radius : {6150.0, 8950.0}) {
    VorlickEyeModel m{};
    m.kind = 1;
    m.ballRadius = radius;
    ASSERT_TRUE(sim.SetEyeModel(&m));
    compare(radius < 7000 ? "a 6.15 mm ball" : "an 8.95 mm ball");
  }
}

TEST_F(EyeFileTest, RefractionBecomesTheSecondOrderTermsInPlusCylinderForm)
{
  // -2.00 -1.00 x 90 is -3.00 +1.00 x 180: the same eye either way.
  const double r2 = 9.0, defocus = 2.5 * r2 / (4.0 * std::sqrt(3.0)), astigmatism = 1.0 * r2 / (4.0 * std::sqrt(6.0));
  for (const char* lines : {"Sphere=-2\nCylinder=-1\nAxis=90\n", "Sphere=-3\nCylinder=+1\nAxis=180\n"}) {
    SCOPED_TRACE(lines);
    WriteIni(std::string("[Eye]\n") + lines + "Z7=0.3\n");
    ASSERT_TRUE(sim.Reset());
    const VorlickEyeModel m = Eye();
    EXPECT_NEAR(m.zernike[4], defocus, 1e-9);
    EXPECT_NEAR(m.zernike[5], astigmatism, 1e-9);
    EXPECT_NEAR(m.zernike[3], 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.zernike[7], 0.3);
    EXPECT_DOUBLE_EQ(m.zernike[12], 0.0) << "the default eye's aberrations make way for the file's";
  }
}

TEST_F(EyeFileTest, AConnectReadsAChangedFileAndKeepsAnEyeSetSinceOtherwise)
{
  WriteIni("[Eye]\nPupilRadius=2600\n");
  ASSERT_TRUE(sim.Reset());
  VorlickEyeModel placed = Eye();
  EXPECT_DOUBLE_EQ(placed.pupilRadius, 2600.0);
  placed.pupilRadius = 2000.0;
  ASSERT_TRUE(sim.SetEyeModel(&placed));
  ASSERT_TRUE(Connect());
  EXPECT_DOUBLE_EQ(Eye().pupilRadius, 2000.0) << "the file did not change";
  WriteIni("[Eye]\nPupilRadius=3100\nSide=OS\n");
  ASSERT_TRUE(Connect());
  EXPECT_DOUBLE_EQ(Eye().pupilRadius, 3100.0);
  int32_t od = -1;
  ASSERT_TRUE(api->odos(&od));
  EXPECT_EQ(od, 0);
}

// Exams as the acquisition workers begin them: a topography exam lights the rings before the
// fixation light. A topography exam straight after a wavefront exam (the second half of a WF/CT
// exam) stays on that eye; every other exam takes the other eye.
TEST_F(EyeFileTest, AnAlternatingSideChangesAtEveryExam)
{
  WriteIni("[Eye]\nSide=Alternate\n");
  ASSERT_TRUE(sim.Reset());
  ASSERT_TRUE(api->power(-1, SARNEL_POWER_MAIN));
  enum Kind { WF, CT };
  const Kind exams[] = {WF, WF, CT, CT, WF, CT, WF, CT};
  std::vector<int> sides;
  for (Kind kind : exams) {
    const int32_t on[8] = {-1, -1, 40, -1, -1, -1, -1, -1}, off[8] = {-1, -1, 0, -1, -1, -1, -1, -1};
    if (kind == CT) { ASSERT_TRUE(api->power(-1, SARNEL_POWER_TOPOGRAPHY)); }
    ASSERT_TRUE(api->lights(on));
    ASSERT_TRUE(api->lights(on));  // a light already on starts no exam
    int32_t od = -1;
    ASSERT_TRUE(api->odos(&od));
    sides.push_back(od);
    ASSERT_TRUE(api->lights(off));
    if (kind == CT) { ASSERT_TRUE(api->power(0, SARNEL_POWER_TOPOGRAPHY)); }
  }
  // WF; WF/CT; CT; WF/CT; WF/CT.
  EXPECT_EQ(sides, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 1}));
}

TEST_F(EyeFileTest, AFixatingEyeDriftsAndJumpsWithinAFewTensOfMicrons)
{
  LightTheEye();
  SetClockRate(2.0);
  struct Track {
    double spread = 0.0;
    int jumps = 0;
    int frames = 0;
    DWORD ms = 0;
  };
  auto track = [&](int fixation) {
    Track t;
    EXPECT_TRUE(sim.SetMotion(fixation, 1, 42));
    double x0 = 0.0, y0 = 0.0, px = 0.0, py = 0.0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 8000) {
      double x = 0.0, y = 0.0;
      if (!PupilCentre(&x, &y)) {
        ADD_FAILURE() << "no pupil";
        break;
      }
      if (t.frames == 0) x0 = x, y0 = y;
      t.spread = std::max(t.spread, std::hypot(x - x0, y - y0));
      if (t.frames > 0 && std::hypot(x - px, y - py) > 30.0) ++t.jumps;
      px = x;
      py = y;
      ++t.frames;
    }
    t.ms = GetTickCount() - start;
    return t;
  };
  const Track fixating = track(1);
  EXPECT_GT(fixating.frames, 20);
  // A micro-saccade every 0.5 to 1.5 s, each a jump beyond the 30 µm a live loop allows per
  // frame; a busy machine may see two of them as one.
  EXPECT_GE(fixating.jumps, 3);
  EXPECT_LE(fixating.jumps, (int)(fixating.ms / 500) + 1);
  EXPECT_GT(fixating.spread, 20.0);
  EXPECT_LT(fixating.spread, 110.0) << "within about 50 µm of its mean, either way";
  const Track still = track(0);
  EXPECT_EQ(still.jumps, 0);
  EXPECT_LT(still.spread, 0.5);
}

TEST_F(EyeFileTest, TheApproachClosesInThroughFocusAndTriesAgain)
{
  LightTheEye();
  ASSERT_TRUE(sim.SetMotion(0, 1, 5));
  // The hand moves on the clock, however slowly this machine draws the frames: the clock is paced
  // so that a pass spans many of them.
  korvane::test::SetPacedClockRate(2.0);
  ASSERT_TRUE(api->power(-1, SARNEL_POWER_TOPOGRAPHY));
  // The triangulation sensor follows the distance either way of the working distance, while the
  // operator watches the live picture: frame by frame, down to the working distance and back out
  // for a second pass.
  std::vector<BYTE> frame(SARNEL_FRAME_BYTES);
  std::vector<int> d;
  int nearest = 1 << 30, outAgain = -(1 << 30);
  for (int i = 0; i < 2000 && !(nearest <= 150 && outAgain >= 1400); ++i) {
    sim.ClearLog();
    ASSERT_TRUE(NextFrame(0, frame.data()));
    // Every new frame of the approach logs its distance.
    ASSERT_EQ(sim.Calls("Approach").size(), 1u);
    int32_t reading = 0;
    ASSERT_TRUE(api->sensor(&reading));
    d.push_back((reading - 20000) / 20);
    if (d.back() < nearest) {
      nearest = d.back();
      outAgain = d.back();
    }
    outAgain = std::max(outAgain, d.back());
  }
  ASSERT_GT(d.size(), 10u);
  EXPECT_GE(d.front(), 1400);
  EXPECT_LE(d.front(), 2000);
  EXPECT_LE(nearest, 150);
  EXPECT_GE(outAgain, 1400);
  // The hand moves on in time, as before a camera, whether or not the program takes the frames:
  // with a new frame at every call, frames taken at uneven gaps (some of several camera frames,
  // as a stalled machine leaves them) lie on one straight line over the times they were taken.
  // The clock runs slow so that the pass stays on its way in.
  auto setFramePeriod = sim.Function<PFN_Vorlick_SetFramePeriod>("Vorlick_SetFramePeriod");
  ASSERT_NE(setFramePeriod, nullptr);
  ASSERT_TRUE(setFramePeriod(0));
  SetClockRate(0.25);
  ASSERT_TRUE(api->power(0, SARNEL_POWER_TOPOGRAPHY));
  ASSERT_TRUE(sim.SetMotion(0, 1, 5));
  ASSERT_TRUE(api->power(-1, SARNEL_POWER_TOPOGRAPHY));
  const DWORD gaps[] = {5, 60, 10, 180, 70, 15, 50, 5, 250, 30};
  std::vector<double> at, distance, spread;
  for (DWORD gap : gaps) {
    Sleep(gap);
    sim.ClearLog();
    const DWORD from = GetTickCount();
    ASSERT_TRUE(NextFrame(0, frame.data()));
    const DWORD to = GetTickCount();
    const std::vector<std::string> logged = sim.Calls("Approach");
    ASSERT_EQ(logged.size(), 1u);
    at.push_back((from + to) / 2.0);
    spread.push_back((to - from) / 2.0 + 1.0);
    distance.push_back(std::atoi(logged[0].c_str() + logged[0].find('(') + 1));
  }
  const double speed = (distance.front() - distance.back()) / (at.back() - at.front());
  EXPECT_GE(speed, 0.9);
  EXPECT_LE(speed, 2.1);
  for (size_t i = 1; i + 1 < at.size(); ++i)
    EXPECT_NEAR(distance[i], distance.front() - speed * (at[i] - at.front()),
                speed * (spread[i] + spread.front() + spread.back()) + 2.0)
        << "frame " << i;
  SetClockRate(5.0);
  ASSERT_TRUE(setFramePeriod(33));
  // Without the rings nothing moves in depth.
  ASSERT_TRUE(api->power(0, SARNEL_POWER_TOPOGRAPHY));
  sim.ClearLog();
  ASSERT_TRUE(NextFrame(0, frame.data()));
  EXPECT_TRUE(sim.Calls("Approach").empty());
  int32_t reading = 0;
  ASSERT_TRUE(api->sensor(&reading));
  EXPECT_EQ(reading, 20000);
}

TEST(ClockRate, SleepAndTicksRunFasterTogether)
{
  SetClockRate(50.0);
  const DWORD start = GetTickCount();
  Sleep(1000);
  const DWORD elapsed = GetTickCount() - start;
  SetClockRate(1.0);
  EXPECT_GE(elapsed, 1000u);
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
