#include "platform/vorlick/Simulator.h"

#include "device/Calibration.h"
#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/ui/UiTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>

// The host program's message queue. The library is no window system of its own: it posts
// through the program's queue when the program has one, and notifies nobody otherwise.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) __attribute__((weak));

namespace vorlick {

namespace {

const wchar_t kFolder[] = L"C:\\Halden\\Vorlick";
const wchar_t kIni[] = L"C:\\Halden\\Vorlick\\Vorlick.ini";
const wchar_t kFlash[] = L"C:\\Halden\\Vorlick\\DataFlash.bin";

// Numbers in the ini are read in the C locale whatever locale the program runs in.
double IniDouble(const wchar_t* section, const wchar_t* key, double fallback)
{
  std::string text = GetPrivateProfileString(section, key, L"", kIni).ToUtf8();
  double value = fallback;
  const char* begin = text.data();
  if (!text.empty() && *begin == '+') ++begin;
  if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) return fallback;
  return value;
}

int IniInt(const wchar_t* section, const wchar_t* key, int fallback)
{
  return (int)GetPrivateProfileInt(section, key, fallback, kIni);
}

void DefaultEye(VorlickEyeModel& m)
{
  m = VorlickEyeModel{};
  m.kind = 0;
  m.od = 1;
  m.zernikeRadius = 3000.0;
  m.zernike[3] = 0.12;   // oblique astigmatism
  m.zernike[4] = -1.6;   // defocus: a myopic eye
  m.zernike[5] = 0.35;   // astigmatism
  m.zernike[7] = 0.08;   // coma
  m.zernike[12] = 0.15;  // spherical aberration
  m.pupilRadius = 3000.0;
  m.limbusRadius = 5800.0;
  m.vertexX = 150.0;
  m.vertexY = 80.0;
  m.flatRadius = 7850.0;
  m.steepRadius = 7650.0;
  m.flatAxis = 10.0;
  m.ballRadius = 7939.0;
}

// The ring table the rings tool measures on the instrument's four balls, so that topography is
// processed on a device fresh from the factory.
const int32_t kFactoryRings[CCalibration::kBalls * CCalibration::kRings * CCalibration::kMeridians] = {
#include "platform/vorlick/FactoryRings.inc"
};

void MakeHeader(DEV_BROADCAST_DEVICEINTERFACE& header)
{
  std::memset(&header, 0, sizeof(header));
  header.dbcc_size = sizeof(header);
  header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  header.dbcc_classguid = SARNEL_INTERFACE_CLASS;
}

}  // namespace

Simulator& Simulator::Instance()
{
  static Simulator simulator;
  return simulator;
}

Simulator::Simulator()
{
  MakeHeader(arrivalHeader);
  MakeHeader(removalHeader);
  Reset();
}

std::string Simulator::FlashPath() { return MapPath(kFlash); }
std::string Simulator::IniPath() { return MapPath(kIni); }

void Simulator::Reset()
{
  DefaultEye(model);
  model.kind = IniInt(L"Eye", L"Kind", model.kind);
  model.od = IniInt(L"Eye", L"OD", model.od);
  struct {
    const wchar_t* key;
    double* value;
  } const doubles[] = {
      {L"ZernikeRadius", &model.zernikeRadius}, {L"PupilRadius", &model.pupilRadius},
      {L"LimbusRadius", &model.limbusRadius},   {L"VertexX", &model.vertexX},
      {L"VertexY", &model.vertexY},             {L"FlatRadius", &model.flatRadius},
      {L"SteepRadius", &model.steepRadius},     {L"FlatAxis", &model.flatAxis},
      {L"BallRadius", &model.ballRadius},       {L"DecentrationX", &model.decentrationX},
      {L"DecentrationY", &model.decentrationY}, {L"Distance", &model.distance},
      {L"MotionAmplitude", &model.motionAmplitude}, {L"MotionPeriod", &model.motionPeriod},
      {L"DistanceAmplitude", &model.distanceAmplitude}, {L"DistancePeriod", &model.distancePeriod},
  };
  for (const auto& d : doubles) *d.value = IniDouble(L"Eye", d.key, *d.value);
  for (int j = 0; j < 45; ++j) {
    wchar_t key[8];
    swprintf(key, 8, L"Z%d", j);
    model.zernike[j] = IniDouble(L"Eye", key, model.zernike[j]);
  }
  connected = IniInt(L"Device", L"Connected", 1) != 0;
  laserSafety = IniInt(L"Device", L"LaserSafety", 1) != 0;
  button = IniInt(L"Device", L"Button", 0) != 0;
  noise = std::clamp(IniInt(L"Device", L"Noise", 0), 0, 100);
  firmwareVersion = IniInt(L"Device", L"FirmwareVersion", 0x0203);

  power = 0;
  std::fill(std::begin(lights), std::end(lights), 0);
  brightness = 150;
  contrast = 255;
  hue = 0;
  saturation = 255;
  notifyWindow = nullptr;
  accommodation = Motor{};
  accommodation.travelMm = kMotorTravelMm;
  compensation = Motor{};
  compensation.travelMm = kCompensationTravelMm;
  flashBusyUntil = 0;
  flashBusyForever = 0;
  lastFrame = 0;
  framePeriod = kFrameMs;
  frameCounter = 0;
  sequence.clear();
  sequenceRunning = 0;
  sequenceStuck = 0;
  continuous.clear();
  aod = SarnelScanPoint{kAodXCentre, kAodYCentre, 10, 100};
  faults.clear();
  log.clear();

  std::vector<BYTE> stored;
  if (ReadLocalFile(FlashPath(), stored) && stored.size() == (size_t)kDataFlashSize)
    flash = std::move(stored);
  else
    CreateFactoryFlash();
}

void Simulator::CreateFactoryFlash()
{
  flash.assign((size_t)kDataFlashSize, 0xFF);
  auto c = std::make_unique<CCalibration>();
  c->SetDefaults();
  CoCreateGuid(&c->id);
  std::strcpy(c->serialNumber, "VS620-00417");
  GetLocalTime(&c->saveTime);
  c->aodXCentralFrequency = kAodXCentre;
  c->aodYCentralFrequency = kAodYCentre;
  c->aodXHzPerMicron = kAodXHzPerMicron;
  c->aodYHzPerMicron = kAodYHzPerMicron;
  c->ladXFocalDistance = c->ladYFocalDistance = kLadFocalDistance;
  c->videoFieldWidth = kFieldWidth;
  c->videoFieldHeight = kFieldHeight;
  // Motor positions rise over the travel from -10 D to +10 D.
  for (int k = 0; k < CCalibration::kOptometerPoints; ++k) {
    const double d = k - 10.0;
    c->optometerTable[k] = (int32_t)std::lround(8000.0 + 650.0 * d + 6.0 * d * d);
  }
  const int32_t* ring = kFactoryRings;
  for (auto& ball : c->ringRadius)
    for (auto& radii : ball)
      for (double& v : radii) {
        v = *ring < 0 ? 1e9 : *ring / 100.0;
        ++ring;
      }
  int packed = 0;
  if (PackData(c.get(), (int)sizeof(CCalibration), flash.data() + 4, kDataFlashSize - 4, packed)) {
    const uint32_t n = (uint32_t)packed;
    for (int i = 0; i < 4; ++i) flash[i] = (BYTE)(n >> (8 * i));
  }
  SaveFlash();
}

void Simulator::SaveFlash()
{
  CreateDirectoryTree(kFolder);
  WriteLocalFile(FlashPath(), flash.data(), flash.size());
}

const Fault* Simulator::TakeFault(int32_t kind, const char* function)
{
  for (Fault& f : faults) {
    if (f.kind != kind || f.times == 0) continue;
    if (!f.function.empty() && (!function || f.function != function)) continue;
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    if (f.times > 0) --f.times;
    return &f;
  }
  return nullptr;
}

void Simulator::Log(std::string line)
{
  log.push_back(std::move(line));
  while (log.size() > (size_t)kMaxLogEntries) log.pop_front();
}

EyePose Simulator::PoseAt(DWORD ms) const
{
  EyePose pose{model.decentrationX, model.decentrationY, model.distance};
  const double twoPi = 2.0 * M_PI;
  if (model.motionPeriod > 0.0) {
    const double a = twoPi * std::fmod((double)ms, model.motionPeriod) / model.motionPeriod;
    pose.x += model.motionAmplitude * std::cos(a);
    pose.y += model.motionAmplitude * std::sin(a);
  }
  if (model.distancePeriod > 0.0) {
    const double a = twoPi * std::fmod((double)ms, model.distancePeriod) / model.distancePeriod;
    pose.distance += model.distanceAmplitude * std::sin(a);
  }
  return pose;
}

void Simulator::Notify(WPARAM event)
{
  DEV_BROADCAST_DEVICEINTERFACE* header = event == DBT_DEVICEARRIVAL ? &arrivalHeader : &removalHeader;
  if (!notifyWindow || !PostMessage) return;
  PostMessage(notifyWindow, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(header));
}

void StartMotorInit(Motor& motor, DWORD now)
{
  motor.initialising = 1;
  motor.initialised = 0;
  motor.initStart = now;
  motor.moving = 0;
}

void UpdateMotor(Motor& motor, DWORD now)
{
  if (motor.stuck) return;
  if (motor.initialising && now - motor.initStart >= 1500) {
    motor.initialising = 0;
    motor.initialised = 1;
    motor.from = motor.to = 0.0;  // home
  }
  if (motor.moving && now - motor.moveStart >= motor.moveMs) {
    motor.moving = 0;
    motor.from = motor.to;
  }
}

double MotorPosition(const Motor& motor, DWORD now)
{
  if (!motor.moving || motor.moveMs == 0) return motor.moving ? motor.from : motor.to;
  const double t = std::min(1.0, (double)(now - motor.moveStart) / (double)motor.moveMs);
  return motor.from + (motor.to - motor.from) * t;
}

}  // namespace vorlick
