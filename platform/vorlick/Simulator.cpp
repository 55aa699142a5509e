/*
 * Keeps the simulated instrument's single state and the services around it. The first call of
 * Instance builds it, and Reset fills it from the ini and the flash file, or from a generated
 * factory image. Motors run on no thread: start times are stored, and progress is worked out from
 * the time passed in. Nothing here takes lock, so the caller has to hold it.
 */
#include "platform/vorlick/Simulator.h"

#include "device/Calibration.h"
#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "platform/base/Log.h"
#include "platform/base/Profile.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/ui/UiTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// The host program's message queue. The library is no window system of its own: it posts
// through the program's queue when the program has one, and notifies nobody otherwise.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) __attribute__((weak));

namespace vorlick {

namespace {

const wchar_t kFolder[] = L"C:\\Halden\\Vorlick";
const wchar_t kIni[] = L"C:\\Halden\\Vorlick\\Vorlick.ini";
const wchar_t kFlash[] = L"C:\\Halden\\Vorlick\\DataFlash.bin";

int IniInt(const wchar_t* section, const wchar_t* key, int fallback)
{
  return (int)GetPrivateProfileInt(section, key, fallback, kIni);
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
  connected = IniInt(L"Device", L"Connected", 1) != 0;
  laserSafety = IniInt(L"Device", L"LaserSafety", 1) != 0;
  button = IniInt(L"Device", L"Button", 0) != 0;
  // With 100 as the ceiling, ComputeSignals shifts a sample by at most 1000 either way.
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
  ringsLitAt = 0;
  ringsShown = false;
  ReadEyeFile(true);

  std::vector<BYTE> stored;
  // Only the size is checked: a damaged record in a file of the right size is kept, while any
  // other size gets the file overwritten with the factory image.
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
    // k = 0 gives 8000 - 6500 + 600 = 2100 and k = 10 gives 8000; the slope 650 + 12 d stays
    // positive from -10 D up.
    const double d = k - 10.0;
    c->optometerTable[k] = (int32_t)std::lround(8000.0 + 650.0 * d + 6.0 * d * d);
  }
  const int32_t* ring = kFactoryRings;
  for (auto& ball : c->ringRadius)
    for (auto& radii : ball)
      for (double& v : radii) {
        // Entries are hundredths, so 412 becomes 4.12, and a negative one becomes 1e9. The flat
        // table must follow the order of these nested loops.
        v = *ring < 0 ? 1e9 : *ring / 100.0;
        ++ring;
      }
  int packed = 0;
  // The first four bytes hold the packed length, low byte first: 0x1234 is stored as 34 12 00 00.
  // If packing fails they stay 0xFF.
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

// Entries are tried in script order, and one still skipping lets a later match through. With skip
// 2 and times 1, the third matching call gets the fault and the fourth none. A null function
// matches only entries without a name. The pointer is into faults, so use it before that list
// changes.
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

void Simulator::Note(std::string line)
{
  // Write first: the move below gives the text away.
  WriteLog(kInstrumentLog, line, true);
  Log(std::move(line));
}

void Simulator::Notify(WPARAM event)
{
  DEV_BROADCAST_DEVICEINTERFACE* header = event == DBT_DEVICEARRIVAL ? &arrivalHeader : &removalHeader;
  // The weak PostMessage has a null address when the host program defines none.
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

// Flags change only when this is called. Unsigned subtraction survives the tick counter's wrap:
// from 0xFFFFFF00 to 0x4DC is 1500 ms. A stuck motor returns early, so its flags stay as they
// were.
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
  // A zero duration would divide by zero below, so such a move reads as its start until
  // UpdateMotor ends it.
  if (!motor.moving || motor.moveMs == 0) return motor.moving ? motor.from : motor.to;
  // Capped at 1, so a move that is overdue but not yet ended reads as its target.
  const double t = std::min(1.0, (double)(now - motor.moveStart) / (double)motor.moveMs);
  return motor.from + (motor.to - motor.from) * t;
}

}  // namespace vorlick
