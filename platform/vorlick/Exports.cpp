// The hardware contract's 42 functions and the simulator's own control functions.
#include "platform/vorlick/Simulator.h"

#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/String.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

using namespace vorlick;

namespace {

// Overloads that turn one argument into log text. They stand above Args because its call to Arg
// finds only the overloads declared before it when the argument is a plain number. A uint32_t
// matches none of them exactly and would be ambiguous, so it needs a cast first.
std::string Arg(int32_t v) { return std::to_string(v); }
std::string Arg(uint64_t v) { return std::to_string(v); }
// to_chars gives the shortest text that reads back as the same double, whatever the locale: 2.5 is
// logged as "2.5". It writes no terminating null, so the length comes from result.ptr.
std::string Arg(double v)
{
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text), v);
  return std::string(text, result.ptr);
}
// A pointer is logged only as set or null, so the same calls give the same log text wherever their
// buffers lie.
std::string Arg(const void* p) { return p ? "*" : "null"; }

// The fold appends the arguments from left to right, with a separator once the text is no longer
// empty: the number 5 and a null pointer give "5, null".
template <class... A>
std::string Args(const A&... args)
{
  std::string text;
  ((text += (text.empty() ? "" : ", ") + Arg(args)), ...);
  return text;
}

// One contract call: holds the simulator's lock, logs the call with its arguments and answers
// the scripted faults.
class Call {
public:
  // The arguments are already formatted when the lock is taken, and the line is logged before any
  // check, so a call that goes on to fail is in the log too. The name must start with a prefix of
  // seven characters, and m_name keeps only the pointer, so pass a string literal. The mutex is
  // not recursive: a function holding a Call must not call another export.
  Call(const char* name, const std::string& args) : sim(Simulator::Instance()), m_guard(sim.lock), m_name(name)
  {
    sim.Log(std::string(name + 7) + "(" + args + ")");  // without the "Sarnel_" prefix
  }
  // The call fails by script.
  bool Fails() { return sim.TakeFault(VORLICK_FAIL_CALL, m_name) != nullptr; }
  // A call that needs the device: connected and not failing by script.
  bool Device() { return sim.connected && !Fails(); }
  // The scripted error value, or 0 when none is due. Callers put it into *error and still return
  // 1.
  int32_t ErrorCode()
  {
    const Fault* f = sim.TakeFault(VORLICK_ERROR_CODE, m_name);
    return f ? f->value : 0;
  }
  // Null when no fault of that kind is due for this function; otherwise the fault, whose value
  // some callers use as an amount.
  const Fault* Take(int32_t kind) { return sim.TakeFault(kind, m_name); }

  // Declared before m_guard, since members are initialised in the order of declaration and the
  // guard needs sim.lock.
  Simulator& sim;

private:
  std::lock_guard<std::mutex> m_guard;
  const char* m_name;
};

// Failures have two levels. A return of 0 means that the call itself was refused: no device, a bad
// pointer or a scripted failure. A return of 1 with one of these values in *error means that the
// call went through but the operation did not.
constexpr int32_t kFlashErrorRange = 2;
constexpr int32_t kFlashErrorBusy = 16;
constexpr int32_t kFirmwareErrorOpen = 1;
constexpr int32_t kFirmwareErrorFormat = 2;
constexpr int kProgramFlashSize = 64 * 1024;

// The sum is made in 64 bits, so an address near the top of int32_t cannot wrap round and pass. A
// range may end exactly at size, and zero bytes at address == size is still in range.
bool InRange(int32_t address, int32_t bytes, int size)
{
  return address >= 0 && bytes >= 0 && (int64_t)address + bytes <= size;
}

// Turns UTF-16 units into one wchar_t for each code point, joining surrogate pairs: 0xD83D 0xDE00
// becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is copied as it is.
CString FromLibraryPath(const char16_t* path)
{
  std::wstring text;
  // Stops at the terminator or after SARNEL_PATH_CHARS units, so a path that fills its array needs
  // no terminator.
  for (int i = 0; i < SARNEL_PATH_CHARS && path[i]; ++i) {
    uint32_t c = path[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < SARNEL_PATH_CHARS && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
    text.push_back((wchar_t)c);
  }
  return CString(text.c_str());
}

// A firmware file: "VLDR", version (uint16), reserved (uint16), payload length (uint32), payload.
int32_t ReadFirmwareVersion(const char16_t* path, int32_t* version)
{
  if (!path) return kFirmwareErrorOpen;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(FromLibraryPath(path), bytes)) return kFirmwareErrorOpen;
  // The size is checked first, because the comparison and the header fields below read the first
  // 12 bytes.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "VLDR", 4) != 0) return kFirmwareErrorFormat;
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 8, 4);
  // The stated payload must fill the rest of the file exactly: a 20-byte file has to state 8. The
  // sum is 64-bit so that a length near the 32-bit limit cannot wrap to a match. The version is
  // stored low byte first, so bytes 0x02 0x01 give 0x0102 = 258, and *version is written only when
  // every check has passed.
  if ((uint64_t)length + 12 != bytes.size()) return kFirmwareErrorFormat;
  *version = bytes[4] | (bytes[5] << 8);
  return 0;
}

// Milliseconds in 32 bits, which wrap after about 49.7 days. Elapsed time is therefore taken by
// subtracting two values and not by comparing them directly.
DWORD Now() { return GetTickCount(); }

// Initialisation and moves of one motor.
int32_t InitializeMotor(Call& call, Motor& motor, bool needsPower)
{
  // InitializeMotor, like the motor helpers below, runs inside the caller's Call, so the lock is
  // already held and the call is logged under the export's own name.
  if (!call.Device()) return 0;
  if (needsPower && !(call.sim.power & SARNEL_POWER_ACCOMMODATION)) return 0;
  StartMotorInit(motor, Now());
  // Set afresh by each initialisation, so starting one again without a scripted fault also frees a
  // motor that was stuck before.
  motor.stuck = call.Take(VORLICK_MOTOR_NEVER_READY) != nullptr;
  return 1;
}

// Brings the motor up to the present time before reading it. Both results come from the same flag,
// so an initialisation that does not succeed shows as still incomplete, never as complete and
// failed; a caller needs its own timeout.
int32_t MotorInitComplete(Call& call, Motor& motor, int32_t* complete, int32_t* succeeded)
{
  if (!call.Device() || !complete || !succeeded) return 0;
  UpdateMotor(motor, Now());
  *complete = motor.initialised;
  *succeeded = motor.initialised;
  return 1;
}

// Fails until the motor is initialised. The flag is read as it stands, without UpdateMotor.
int32_t MotorRange(Call& call, Motor& motor, double* mm)
{
  if (!call.Device() || !mm || !motor.initialised) return 0;
  *mm = motor.travelMm;
  return 1;
}

// Starts a move and returns at once; MotorStatus follows its progress. A refused move leaves the
// motor's state as it was.
int32_t MoveMotor(Call& call, Motor& motor, double mm, bool needsPower)
{
  if (!call.Device() || !motor.initialised) return 0;
  if (needsPower && !(call.sim.power & SARNEL_POWER_ACCOMMODATION)) return 0;
  // Written as a negated range test so that a NaN position is refused as well, since every
  // comparison with NaN is false.
  if (!(mm >= 0.0 && mm <= motor.travelMm)) return 0;
  const DWORD now = Now();
  UpdateMotor(motor, now);
  // The new move starts from where the motor is at this moment, so a move may replace one still
  // under way. The position has to be taken before the target and start time below are
  // overwritten. From 2 mm to 5 mm the move lasts 50 + 3 * 50 = 200 ms.
  motor.from = MotorPosition(motor, now);
  motor.to = mm;
  motor.moveStart = now;
  motor.moveMs = (DWORD)(50.0 + std::fabs(mm - motor.from) * 50.0);  // 20 mm/s and a settling time
  motor.moving = 1;
  // Only ever sets the flag, so a motor that is already stuck stays so through later moves, until
  // an initialisation or Vorlick_ClearFaults frees it.
  if (call.Take(VORLICK_MOTOR_NEVER_READY)) motor.stuck = 1;
  return 1;
}

// Answers for a motor that is not initialised too, and reports that state through a. The position
// and the moving flag are required, while a and b may be null; b is given 0.
int32_t MotorStatus(Call& call, Motor& motor, double* mm, int32_t* moving, int32_t* a, int32_t* b)
{
  if (!call.Device() || !mm || !moving) return 0;
  // One time value serves both the update and the position, so the two results describe the same
  // moment.
  const DWORD now = Now();
  UpdateMotor(motor, now);
  *mm = MotorPosition(motor, now);
  *moving = motor.moving;
  if (a) *a = motor.initialised;
  if (b) *b = 0;
  return 1;
}

// A value out of range is not an error: 300 is stored as 255, -5 as 0, and the call succeeds.
int32_t SetCameraValue(Call& call, int32_t* field, int32_t value)
{
  if (!call.Device()) return 0;
  *field = std::clamp(value, 0, 255);
  return 1;
}

// A read from one of the flashes, with the scripted short and corrupted reads.
int32_t ReadFrom(Call& call, const BYTE* memory, int size, void* buffer, int32_t address, int32_t bytes,
                 int32_t* read, int32_t* error)
{
  if (!call.Device() || !buffer || !read || !error) return 0;
  *read = 0;
  *error = call.ErrorCode();
  // With a scripted error nothing is copied, and *read stays 0.
  if (*error) return 1;
  if (!InRange(address, bytes, size)) {
    *error = kFlashErrorRange;
    return 1;
  }
  int32_t count = bytes;
  // A short read still succeeds with no error: 10 bytes asked for with a fault value of 4 give
  // *read = 6. The clamp keeps the count between 0 and what was asked for, whatever the script
  // says.
  if (const Fault* f = call.Take(VORLICK_SHORT_READ)) count = std::clamp(bytes - f->value, 0, bytes);
  std::memcpy(buffer, memory + address, (size_t)count);
  // Changes one byte in the middle of the caller's copy, the one at index 5 of 10, and leaves the
  // flash itself as it was. An empty read is not corrupted, as it has no byte to change.
  if (count > 0 && call.Take(VORLICK_CORRUPT_READ)) static_cast<BYTE*>(buffer)[count / 2] ^= 0x5A;
  *read = count;
  return 1;
}

// The signed difference gives the right answer even when the tick count wraps between the two
// times. With flashBusyUntil at 1200 the flash is busy at 1199 and free at 1200.
bool FlashBusy(const Simulator& sim) { return sim.flashBusyForever || (int32_t)(sim.flashBusyUntil - Now()) > 0; }

// In microseconds, as the sum for sequenceMs shows, so at most 100 ms for each point. It also
// bounds the exposure of Sarnel_ReadLAD.
const int32_t kSequenceMaxExposure = 100000;

}  // namespace

extern "C" {

// Checks Fails and not Device, so a window can be registered while no device is connected and hear
// of its arrival later.
int32_t Sarnel_SetupNotifications(HWND window)
{
  Call call("Sarnel_SetupNotifications", Args((const void*)window));
  if (call.Fails()) return 0;
  call.sim.notifyWindow = window;
  return 1;
}

int32_t Sarnel_ClearNotifications()
{
  Call call("Sarnel_ClearNotifications", "");
  if (call.Fails()) return 0;
  call.sim.notifyWindow = nullptr;
  return 1;
}

// Needs no connected device. With the lights cleared, the next positive level of channel 2 counts
// as the start of an exam in Sarnel_SetIlluminationLevels.
int32_t Sarnel_InitializeDeviceStatus()
{
  Call call("Sarnel_InitializeDeviceStatus", "");
  if (call.Fails()) return 0;
  call.sim.ReadEyeFile(false);
  call.sim.power = 0;
  std::fill(std::begin(call.sim.lights), std::end(call.sim.lights), 0);
  return 1;
}

// Takes the broadcast that a window received. Other interface classes are refused with 0. Neither
// event changes the connected flag, which Vorlick_SetConnected sets.
int32_t Sarnel_DeviceChange(WPARAM event, DEV_BROADCAST_HDR* header)
{
  Call call("Sarnel_DeviceChange", Args((uint64_t)event, (const void*)header));
  if (call.Fails()) return 0;
  GUID interfaceClass;
  // interfaceClass is compared only after the header has yielded one, since the variable holds
  // nothing until then.
  if (!GetBroadcastInterfaceClass(header, &interfaceClass) || interfaceClass != SARNEL_INTERFACE_CLASS) return 0;
  if (event == DBT_DEVICEREMOVECOMPLETE) {
    call.sim.power = 0;
    // A removed device loses its motor positions, so both motors must be initialised again before
    // they can be moved.
    call.sim.accommodation.initialised = call.sim.compensation.initialised = 0;
  }
  if (event == DBT_DEVICEARRIVAL) call.sim.ReadEyeFile(false);
  return 1;
}

int32_t Sarnel_IsConnected()
{
  Call call("Sarnel_IsConnected", "");
  // A scripted failure cannot be told from a device that is not connected, as both give 0.
  return call.Fails() ? 0 : call.sim.connected;
}

int32_t Sarnel_GetFirmwareBuildNumber(int32_t* build)
{
  Call call("Sarnel_GetFirmwareBuildNumber", Args((const void*)build));
  if (!call.Device() || !build) return 0;
  *build = call.sim.firmwareBuild;
  return 1;
}

// Gives the simulator's version even when the file cannot be read; *fileVersion is filled only if
// *error is 0. The comparison itself is left to the caller.
int32_t Sarnel_CompareFirmware(const char16_t path[SARNEL_PATH_CHARS], int32_t* unused, int32_t* error,
                               int32_t* fileVersion, int32_t* flashVersion)
{
  Call call("Sarnel_CompareFirmware",
            Args((const void*)path, (const void*)unused, (const void*)error, (const void*)fileVersion,
                 (const void*)flashVersion));
  if (!call.Device() || !error || !fileVersion || !flashVersion) return 0;
  *flashVersion = call.sim.firmwareVersion;
  *error = call.ErrorCode();
  // A scripted error takes the place of reading the file, so the path is not looked at then.
  if (!*error) *error = ReadFirmwareVersion(path, fileVersion);
  return 1;
}

int32_t Sarnel_UpdateFirmware(const char16_t path[SARNEL_PATH_CHARS], int32_t* error)
{
  Call call("Sarnel_UpdateFirmware", Args((const void*)path, (const void*)error));
  if (!call.Device() || !error) return 0;
  // Read into a local first, so that a missing or malformed file leaves the simulator's version
  // and build number unchanged.
  int32_t version = 0;
  *error = call.ErrorCode();
  if (!*error) *error = ReadFirmwareVersion(path, &version);
  if (*error) return 1;
  call.sim.firmwareVersion = version;
  call.sim.firmwareBuild += 1;
  // The version is also written to the settings file, while the build number changes only in
  // memory here.
  WritePrivateProfileString(L"Device", L"FirmwareVersion", FormatString(L"%i", version), L"C:\\Halden\\Vorlick\\Vorlick.ini");
  return 1;
}

int32_t Sarnel_ReadFlash(void* buffer, int32_t address, int32_t bytes, int32_t* read, int32_t* error)
{
  Call call("Sarnel_ReadFlash", Args(buffer, address, bytes, (const void*)read, (const void*)error));
  // The program flash reads as zeros throughout. The block is made on the first call and shared by
  // later ones.
  static const std::vector<BYTE> program(kProgramFlashSize, 0);
  return ReadFrom(call, program.data(), kProgramFlashSize, buffer, address, bytes, read, error);
}

int32_t Sarnel_GetDataFlashSize(int32_t* bytes)
{
  Call call("Sarnel_GetDataFlashSize", Args((const void*)bytes));
  if (!call.Device() || !bytes) return 0;
  *bytes = kDataFlashSize;
  return 1;
}

int32_t Sarnel_ReadDataFlash(void* buffer, int32_t address, int32_t bytes, int32_t* read, int32_t* error)
{
  Call call("Sarnel_ReadDataFlash", Args(buffer, address, bytes, (const void*)read, (const void*)error));
  // A busy flash is reported before ReadFrom asks for scripted faults, so faults for this function
  // are not asked for while it lasts. If read or error is null the test is skipped and ReadFrom
  // refuses the call.
  if (call.sim.connected && FlashBusy(call.sim) && read && error) {
    *read = 0;
    *error = kFlashErrorBusy;
    return 1;
  }
  return ReadFrom(call, call.sim.flash.data(), kDataFlashSize, buffer, address, bytes, read, error);
}

// The checks run in a fixed order: scripted error, busy, then range. If any of them stops the
// call, the flash keeps its contents and no new busy time starts.
int32_t Sarnel_WriteDataFlash(const void* buffer, int32_t address, int32_t bytes, int32_t* error)
{
  Call call("Sarnel_WriteDataFlash", Args(buffer, address, bytes, (const void*)error));
  if (!call.Device() || !buffer || !error) return 0;
  *error = call.ErrorCode();
  if (*error) return 1;
  if (FlashBusy(call.sim)) {
    *error = kFlashErrorBusy;
    return 1;
  }
  if (!InRange(address, bytes, kDataFlashSize)) {
    *error = kFlashErrorRange;
    return 1;
  }
  std::memcpy(call.sim.flash.data() + address, buffer, (size_t)bytes);
  // The busy time is counted from after the save. Writing 65536 bytes keeps the flash busy for 200
  // + 64 = 264 ms, and the whole-number division means that fewer than 1024 bytes add nothing to
  // the 200.
  call.sim.SaveFlash();
  // Programming takes a while: about a millisecond a kilobyte after a fixed start.
  call.sim.flashBusyUntil = Now() + 200 + (DWORD)bytes / 1024;
  // The flag outlasts the time set above, and Vorlick_ClearFaults takes it away.
  if (call.Take(VORLICK_BUSY_FOREVER)) call.sim.flashBusyForever = 1;
  return 1;
}

int32_t Sarnel_IsDataFlashBusy(int32_t* busy)
{
  Call call("Sarnel_IsDataFlashBusy", Args((const void*)busy));
  if (!call.Device() || !busy) return 0;
  *busy = FlashBusy(call.sim) ? 1 : 0;
  return 1;
}

// The state says what to do with the bits of mask: -1 sets them, 0 clears them and any other value
// fails. With power 1, state -1 and mask 2 give 3; state 0 and mask 1 then give 2. Bits outside
// the mask keep their value.
int32_t Sarnel_SetPowerState(int32_t state, int32_t mask)
{
  Call call("Sarnel_SetPowerState", Args(state, mask));
  if (!call.Device()) return 0;
  // The operator's approach begins when the lit rings first show on the live picture.
  if (state == -1 && (mask & SARNEL_POWER_TOPOGRAPHY) && !(call.sim.power & SARNEL_POWER_TOPOGRAPHY)) {
    // A provisional time: Sarnel_GetMostRecentVideoFrame replaces it with the time of the first
    // frame delivered while the rings are lit. Setting the bit when it is already set does not
    // start the approach again.
    call.sim.ringsLitAt = Now();
    call.sim.ringsShown = false;
  }
  if (state == -1)
    call.sim.power |= (uint32_t)mask;
  else if (state == 0)
    call.sim.power &= ~(uint32_t)mask;
  else
    return 0;
  return 1;
}

int32_t Sarnel_SetIlluminationLevels(const int32_t levels[SARNEL_ILLUMINATION_CHANNELS])
{
  std::string args;
  // Testing levels in the loop condition keeps a null array from being read before the check
  // further down.
  for (int i = 0; levels && i < SARNEL_ILLUMINATION_CHANNELS; ++i) args += (i ? ", " : "") + std::to_string(levels[i]);
  Call call("Sarnel_SetIlluminationLevels", levels ? args : "null");
  if (!call.Device() || !levels) return 0;
  // Checks the whole array before anything is stored, so one bad level leaves every light as it
  // was.
  for (int i = 0; i < SARNEL_ILLUMINATION_CHANNELS; ++i)
    if (levels[i] < -1 || levels[i] > 100) return 0;
  // The fixation light coming on starts an exam: an eye file's alternating side changes here,
  // except for a topography exam straight after a wavefront exam, the second half of a WF/CT
  // exam, which the operator takes of the same eye.
  Simulator& sim = call.sim;
  // Looks for the change from off to on, so it has to run before the new levels are stored over
  // sim.lights. A further positive level on a light already on starts no exam.
  if (levels[2] > 0 && sim.lights[2] <= 0) {
    const bool topography = (sim.power & SARNEL_POWER_TOPOGRAPHY) != 0;
    // The counter advances only when a side is chosen here: 0 gives od 1, 1 gives od 0, 2 gives od
    // 1 again. The second half of a combined exam is skipped by the condition and does not use up
    // a turn.
    if (sim.alternateSide && !(topography && sim.wavefrontStarted)) sim.model.od = sim.examsSeen++ % 2 == 0 ? 1 : 0;
    // A topography exam clears the flag, so a second one straight after it counts as a new exam
    // and changes side.
    sim.wavefrontStarted = !topography;
  }
  // A level of -1 passes the check above but is not stored: that channel keeps its present level.
  for (int i = 0; i < SARNEL_ILLUMINATION_CHANNELS; ++i)
    if (levels[i] >= 0) sim.lights[i] = levels[i];
  return 1;
}

// Not a fixed value: in an alternating eye file it changes when Sarnel_SetIlluminationLevels sees
// an exam start.
int32_t Sarnel_GetODOSState(int32_t* od)
{
  Call call("Sarnel_GetODOSState", Args((const void*)od));
  if (!call.Device() || !od) return 0;
  *od = call.sim.model.od;
  return 1;
}

int32_t Sarnel_GetButtonState(int32_t* unused, int32_t* pressed)
{
  Call call("Sarnel_GetButtonState", Args((const void*)unused, (const void*)pressed));
  if (!call.Device() || !pressed) return 0;
  if (unused) *unused = 0;
  *pressed = call.sim.button;
  return 1;
}

// The reading is the same on either side of the working distance: a distance of 3 or of -3 gives
// 20000 + 60 = 20060. One reading therefore does not tell which way to move. Large distances are
// held at 65535.
int32_t Sarnel_GetTriangulationSensorReading(int32_t* reading)
{
  Call call("Sarnel_GetTriangulationSensorReading", Args((const void*)reading));
  if (!call.Device() || !reading) return 0;
  // Lowest at the working distance, rising with the distance either way.
  const double distance = call.sim.PoseAt(Now()).distance;
  *reading = std::clamp((int32_t)std::lround(20000.0 + 20.0 * std::fabs(distance)), 0, 65535);
  return 1;
}

// This motor needs the accommodation power bit for initialising and moving; reading its range or
// status does not.
int32_t Sarnel_InitializeAccommodationMotor()
{
  Call call("Sarnel_InitializeAccommodationMotor", "");
  return InitializeMotor(call, call.sim.accommodation, true);
}

int32_t Sarnel_IsAccommodationMotorInitializationComplete(int32_t* complete, int32_t* succeeded)
{
  Call call("Sarnel_IsAccommodationMotorInitializationComplete", Args((const void*)complete, (const void*)succeeded));
  return MotorInitComplete(call, call.sim.accommodation, complete, succeeded);
}

int32_t Sarnel_GetAccommodationMotorRange(double* travelMm)
{
  Call call("Sarnel_GetAccommodationMotorRange", Args((const void*)travelMm));
  return MotorRange(call, call.sim.accommodation, travelMm);
}

int32_t Sarnel_MoveAccommodationMotor(double positionMm)
{
  Call call("Sarnel_MoveAccommodationMotor", Args(positionMm));
  return MoveMotor(call, call.sim.accommodation, positionMm, true);
}

int32_t Sarnel_GetAccommodationMotorStatus(double* positionMm, int32_t* moving, int32_t* unused1, int32_t* unused2)
{
  Call call("Sarnel_GetAccommodationMotorStatus",
            Args((const void*)positionMm, (const void*)moving, (const void*)unused1, (const void*)unused2));
  return MotorStatus(call, call.sim.accommodation, positionMm, moving, unused1, unused2);
}

// Unlike the accommodation motor, this one is initialised and moved without the power bit.
int32_t Sarnel_InitializeCompensationMotor()
{
  Call call("Sarnel_InitializeCompensationMotor", "");
  return InitializeMotor(call, call.sim.compensation, false);
}

int32_t Sarnel_IsCompensationMotorInitializationComplete(int32_t* complete, int32_t* succeeded)
{
  Call call("Sarnel_IsCompensationMotorInitializationComplete", Args((const void*)complete, (const void*)succeeded));
  return MotorInitComplete(call, call.sim.compensation, complete, succeeded);
}

int32_t Sarnel_GetCompensationMotorRange(double* travelMm)
{
  Call call("Sarnel_GetCompensationMotorRange", Args((const void*)travelMm));
  return MotorRange(call, call.sim.compensation, travelMm);
}

int32_t Sarnel_MoveCompensationMotor(double positionMm)
{
  Call call("Sarnel_MoveCompensationMotor", Args(positionMm));
  return MoveMotor(call, call.sim.compensation, positionMm, false);
}

int32_t Sarnel_GetCompensationMotorStatus(double* positionMm, int32_t* moving, int32_t* unused1, int32_t* unused2)
{
  Call call("Sarnel_GetCompensationMotorStatus",
            Args((const void*)positionMm, (const void*)moving, (const void*)unused1, (const void*)unused2));
  return MotorStatus(call, call.sim.compensation, positionMm, moving, unused1, unused2);
}

int32_t Sarnel_SetVideoBrightness(int32_t value)
{
  Call call("Sarnel_SetVideoBrightness", Args(value));
  return SetCameraValue(call, &call.sim.brightness, value);
}

int32_t Sarnel_SetVideoContrast(int32_t value)
{
  Call call("Sarnel_SetVideoContrast", Args(value));
  return SetCameraValue(call, &call.sim.contrast, value);
}

int32_t Sarnel_SetVideoHue(int32_t value)
{
  Call call("Sarnel_SetVideoHue", Args(value));
  return SetCameraValue(call, &call.sim.hue, value);
}

int32_t Sarnel_SetVideoSaturation(int32_t value)
{
  Call call("Sarnel_SetVideoSaturation", Args(value));
  return SetCameraValue(call, &call.sim.saturation, value);
}

int32_t Sarnel_GetMostRecentVideoFrame(int32_t colour, int32_t unused1, int32_t unused2, int32_t* newFrame, BYTE* frame)
{
  {
    // The inner block ends the Call, and with it the lock, before the Sleep below. Otherwise each
    // poll without a new frame would hold up the other threads that use the simulator.
    Call call("Sarnel_GetMostRecentVideoFrame",
              Args(colour, unused1, unused2, (const void*)newFrame, (const void*)frame));
    if (!call.Device() || !newFrame || !frame) return 0;
    *newFrame = 0;
    const DWORD now = Now();
    const DWORD period = call.sim.framePeriod;
    // Time is cut into frames by whole-number division: with a period of 40, a call at 1010 gets
    // frame 25, and so does one at 1030. A period of 0 makes each call a new frame and also avoids
    // dividing by zero.
    const uint32_t index = period ? now / period : call.sim.lastFrame + 1;
    // A withheld frame does not update lastFrame, so it can still be delivered by a later call in
    // the same period.
    if (!call.Take(VORLICK_NO_FRAMES) && index != call.sim.lastFrame) {
      call.sim.lastFrame = index;
      ++call.sim.frameCounter;
      // The frame is drawn as of the start of its period, 25 * 40 = 1000 in the example above, so
      // the picture does not depend on when within the period it was fetched.
      const DWORD at = period ? index * period : now;
      // Has to come before RenderFrame and ApproachAt, so that both work with the start time that
      // belongs to this frame.
      if (!call.sim.ringsShown && (call.sim.power & SARNEL_POWER_TOPOGRAPHY)) {
        call.sim.ringsShown = true;
        call.sim.ringsLitAt = at;
      }
      RenderFrame(call.sim, at, colour, frame);
      // ApproachAt needs somewhere to put its results, but only its answer matters here: it
      // decides whether the distance from PoseAt is logged.
      double distance = 0.0, x = 0.0, y = 0.0;
      if (call.sim.ApproachAt(at, &distance, &x, &y))
        call.sim.Log("Approach(" + Arg((int32_t)std::lround(call.sim.PoseAt(at).distance)) + ")");
      *newFrame = 1;
      return 1;
    }
  }
  // Asking again at once finds nothing new: the call takes a moment, as a driver's would.
  Sleep(1);
  return 1;
}

int32_t Sarnel_SenseHardwareStatus(int32_t* status)
{
  Call call("Sarnel_SenseHardwareStatus", Args((const void*)status));
  if (!call.Device() || !status) return 0;
  *status = (int32_t)call.sim.power;
  return 1;
}

// Starts a sequence and returns at once. Sarnel_IsExamFinished tells when its time has passed, and
// Sarnel_GetExamResultData then computes the records. A new start replaces a sequence still
// running.
int32_t Sarnel_StartExamSequence(int32_t count, int32_t exposure, int32_t mode1, int32_t mode2,
                                 const int32_t points[][4], int32_t mode3)
{
  Call call("Sarnel_StartExamSequence", Args(count, exposure, mode1, mode2, (const void*)points, mode3));
  if (!call.Device() || !points || count < 1 || count > kMaxScanPoints || exposure < 1 ||
      exposure > kSequenceMaxExposure)
    return 0;
  Simulator& sim = call.sim;
  // The points are copied, so the caller's array need not outlive the call.
  sim.sequence.resize((size_t)count);
  for (int i = 0; i < count; ++i)
    sim.sequence[i] = SarnelScanPoint{points[i][0], points[i][1], points[i][2], points[i][3]};
  // For 100 points of 700 microseconds the time below is 100 * (700 + 300) / 1000 + 1 = 101 ms.
  // The final 1 keeps a very short sequence from lasting 0 ms, and the 64-bit product keeps large
  // counts from overflowing.
  sim.sequenceExposure = exposure;
  sim.sequenceStart = Now();
  // Each point: the exposure and the deflectors' settling.
  sim.sequenceMs = (DWORD)((int64_t)count * (exposure + 300) / 1000 + 1);
  // The pose is fixed at the start, and the records are later computed from it, whatever the eye
  // does in the meantime.
  sim.sequencePose = sim.PoseAt(sim.sequenceStart);
  sim.sequenceRunning = 1;
  sim.sequenceStuck = call.Take(VORLICK_NEVER_FINISHED) != nullptr;
  return 1;
}

// Fails if no sequence was started. An error is reported only together with the end of the
// sequence; until then *error is 0 and the script is not asked for one.
int32_t Sarnel_IsExamFinished(int32_t* finished, int32_t* error)
{
  Call call("Sarnel_IsExamFinished", Args((const void*)finished, (const void*)error));
  if (!call.Device() || !finished || !error || !call.sim.sequenceRunning) return 0;
  // The elapsed time is an unsigned difference, so it stays right when the tick count wraps during
  // a sequence.
  const Simulator& sim = call.sim;
  *finished = !sim.sequenceStuck && Now() - sim.sequenceStart >= sim.sequenceMs ? 1 : 0;
  *error = *finished ? call.ErrorCode() : 0;
  return 1;
}

// Fails until the sequence has run its time. count is only written, so the buffer must have room
// for a record for each point of the sequence. The sequence is not ended by reading it, so its
// results can be fetched again.
int32_t Sarnel_GetExamResultData(int32_t* count, int32_t* unused1, int32_t* unused2, BYTE* records, int32_t unused3)
{
  Call call("Sarnel_GetExamResultData",
            Args((const void*)count, (const void*)unused1, (const void*)unused2, (const void*)records, unused3));
  Simulator& sim = call.sim;
  if (!call.Device() || !count || !records || !sim.sequenceRunning || sim.sequenceStuck ||
      Now() - sim.sequenceStart < sim.sequenceMs)
    return 0;
  int n = (int)sim.sequence.size();
  // Drops records from the end: 100 points with a fault value of 3 give 97, and *count says so.
  // The clamp keeps the number between 0 and the full count.
  if (const Fault* f = call.Take(VORLICK_FEWER_RECORDS)) n = std::clamp(n - f->value, 0, n);
  for (int i = 0; i < n; ++i) {
    // Value-initialised, so that any part of the record not filled below is zero and not leftover
    // memory.
    SarnelResultRecord record{};
    const SarnelScanPoint& p = sim.sequence[i];
    const int32_t head[4] = {i, p.xHz, p.yHz, sim.sequenceExposure};
    std::memcpy(record.head, head, sizeof(head));
    // Each record gets its own time value, worked out from the start of the sequence and the
    // index. As it does not depend on when the results are fetched, fetching them twice passes the
    // same values.
    ComputeSignals(sim, p, sim.sequenceExposure, sim.sequencePose, sim.sequenceStart + 7919u * (uint32_t)i,
                   record.x, record.y);
    // Copied as bytes, because the caller's buffer is a plain byte array that need not be aligned
    // for the record type.
    std::memcpy(records + (size_t)i * sizeof(SarnelResultRecord), &record, sizeof(record));
  }
  *count = n;
  if (unused1) *unused1 = 0;
  if (unused2) *unused2 = 0;
  return 1;
}

// Only stores the points; Sarnel_ReadLAD picks one of them by the time of each read. A refused
// call leaves the earlier points in place.
int32_t Sarnel_StartContinuousScanning(int32_t count, int32_t exposure, const int32_t points[][4])
{
  Call call("Sarnel_StartContinuousScanning", Args(count, exposure, (const void*)points));
  if (!call.Device() || !points || count < 1 || count > kMaxScanPoints) return 0;
  call.sim.continuous.resize((size_t)count);
  for (int i = 0; i < count; ++i)
    call.sim.continuous[i] = SarnelScanPoint{points[i][0], points[i][1], points[i][2], points[i][3]};
  return 1;
}

int32_t Sarnel_StopContinuousScanning()
{
  Call call("Sarnel_StopContinuousScanning", "");
  if (!call.Device()) return 0;
  // An empty list is what marks scanning as stopped: Sarnel_ReadLAD then goes back to the point of
  // Sarnel_SetAOD.
  call.sim.continuous.clear();
  return 1;
}

// The point is kept while continuous scanning runs, but it has no effect on Sarnel_ReadLAD until
// the scanning stops.
int32_t Sarnel_SetAOD(int32_t xHz, int32_t yHz, int32_t xRmsPercent, int32_t yRmsPercent)
{
  Call call("Sarnel_SetAOD", Args(xHz, yHz, xRmsPercent, yRmsPercent));
  if (!call.Device()) return 0;
  call.sim.aod = SarnelScanPoint{xHz, yHz, xRmsPercent, yRmsPercent};
  return 1;
}

int32_t Sarnel_ReadLAD(int32_t exposure, int16_t x[SARNEL_LAD_SAMPLES], int16_t y[SARNEL_LAD_SAMPLES])
{
  Call call("Sarnel_ReadLAD", Args(exposure, (const void*)x, (const void*)y));
  if (!call.Device() || !x || !y || exposure < 1 || exposure > kSequenceMaxExposure) return 0;
  const Simulator& sim = call.sim;
  // One time value picks the point, the pose and the signals, so that they belong together. With 4
  // points, a read at 1002 uses index 1002 % 4 = 2. The test for an empty list also keeps the
  // remainder from dividing by zero.
  const DWORD now = Now();
  // While scanning continuously the spot runs through the points, one a millisecond.
  const SarnelScanPoint& point = sim.continuous.empty() ? sim.aod : sim.continuous[now % sim.continuous.size()];
  ComputeSignals(sim, point, exposure, sim.PoseAt(now), now, x, y);
  return 1;
}

int32_t Sarnel_IsLaserSafetyEnabled(int32_t* enabled)
{
  Call call("Sarnel_IsLaserSafetyEnabled", Args((const void*)enabled));
  if (!call.Device() || !enabled) return 0;
  *enabled = call.sim.laserSafety;
  return 1;
}

// Control of the simulator.

int32_t Vorlick_Reset()
{
  // The control functions take the lock themselves and not through a Call, so they are neither
  // logged nor failed by script, and they work while the device is disconnected.
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.Reset();
  return 1;
}

int32_t Vorlick_GetEyeModel(VorlickEyeModel* model)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!model) return 0;
  *model = sim.model;
  return 1;
}

// The whole model is replaced, and the motion is set back to 0 for both fixation and approach with
// the seed kept. To have motion with a new model, call Vorlick_SetMotion afterwards.
int32_t Vorlick_SetEyeModel(const VorlickEyeModel* model)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!model) return 0;
  sim.model = *model;
  sim.SetMotion(0, 0, sim.seed);
  return 1;
}

int32_t Vorlick_SetMotion(int32_t fixation, int32_t approach, uint32_t seed)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.SetMotion(fixation, approach, seed);
  return 1;
}

int32_t Vorlick_SetConnected(int32_t connected, int32_t notify)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  const int was = sim.connected;
  // Reduced to 0 or 1, so that the comparison with the old value below sees only a real change and
  // not, say, 1 against 5.
  sim.connected = connected ? 1 : 0;
  if (!sim.connected) {
    sim.power = 0;
    sim.accommodation.initialised = sim.compensation.initialised = 0;
  }
  // The state is already updated when the message is sent, and repeating the present state sends
  // none.
  if (notify && was != sim.connected) sim.Notify(sim.connected ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE);
  return 1;
}

int32_t Vorlick_SetLaserSafety(int32_t enabled)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.laserSafety = enabled ? 1 : 0;
  return 1;
}

int32_t Vorlick_SetButton(int32_t pressed)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.button = pressed ? 1 : 0;
  return 1;
}

// 0 is allowed and gives a new frame for each request; a negative period is refused and the old
// one stays.
int32_t Vorlick_SetFramePeriod(int32_t ms)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (ms < 0) return 0;
  sim.framePeriod = (DWORD)ms;
  return 1;
}

// Draws the scene for a time the caller chooses. It does not touch lastFrame or frameCounter, so
// it takes no frame away from Sarnel_GetMostRecentVideoFrame.
int32_t Vorlick_RenderFrame(int32_t colour, uint32_t ms, int32_t exact, uint8_t* frame)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!frame) return 0;
  RenderFrame(sim, ms, colour, frame, exact != 0);
  return 1;
}

int32_t Vorlick_SetNoise(int32_t level)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.noise = std::clamp(level, 0, 100);
  return 1;
}

int32_t Vorlick_ScriptFault(int32_t fault, const char* function, int32_t value, int32_t skip, int32_t times)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  // The range test relies on the fault kinds being numbered without gaps from the first to the
  // last named here, so a kind added outside those bounds is refused until this line is changed.
  if (fault < VORLICK_FAIL_CALL || fault > VORLICK_MOTOR_NEVER_READY || times == 0) return 0;
  // A negative skip is stored as 0 and any negative number of times as -1. Faults are appended, so
  // several can be waiting at once, even for the same function.
  sim.faults.push_back(Fault{fault, function ? function : "", value, std::max(skip, 0), times < 0 ? -1 : times});
  return 1;
}

// Also undoes the lasting effects of faults already taken: a flash that stays busy, a sequence
// that never ends and stuck motors. Emptying the list alone would leave those in place.
int32_t Vorlick_ClearFaults()
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.faults.clear();
  sim.flashBusyForever = 0;
  sim.sequenceStuck = 0;
  sim.accommodation.stuck = sim.compensation.stuck = 0;
  return 1;
}

// Writes straight into the flash, even while it is busy, and starts no busy time. The change is
// saved like that of Sarnel_WriteDataFlash.
int32_t Vorlick_PokeDataFlash(int32_t address, const void* bytes, int32_t count)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!bytes || !InRange(address, count, kDataFlashSize)) return 0;
  std::memcpy(sim.flash.data() + address, bytes, (size_t)count);
  sim.SaveFlash();
  return 1;
}

int32_t Vorlick_PeekDataFlash(int32_t address, void* bytes, int32_t count)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!bytes || !InRange(address, count, kDataFlashSize)) return 0;
  std::memcpy(bytes, sim.flash.data() + address, (size_t)count);
  return 1;
}

int32_t Vorlick_GetLogCount()
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  return (int32_t)sim.log.size();
}

// An entry too long for the buffer is cut but still terminated: a line of 20 characters with size
// 8 gives 7 characters and the null. A size below 1 is refused, as it leaves no room for the null.
int32_t Vorlick_GetLogEntry(int32_t index, char* text, int32_t size)
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (index < 0 || (size_t)index >= sim.log.size() || !text || size < 1) return 0;
  const std::string& line = sim.log[(size_t)index];
  const size_t n = std::min(line.size(), (size_t)size - 1);
  std::memcpy(text, line.data(), n);
  text[n] = '\0';
  return 1;
}

int32_t Vorlick_ClearLog()
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  sim.log.clear();
  return 1;
}

int32_t Vorlick_GetPowerMask()
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  return (int32_t)sim.power;
}

// Copies all the channels, so the caller's array must have room for them. A channel set with -1
// shows the level it kept.
int32_t Vorlick_GetIllumination(int32_t levels[8])
{
  Simulator& sim = Simulator::Instance();
  std::lock_guard<std::mutex> guard(sim.lock);
  if (!levels) return 0;
  std::copy(std::begin(sim.lights), std::end(sim.lights), levels);
  return 1;
}

}  // extern "C"

// The exports have exactly the contract's types.
static_assert(std::is_same_v<decltype(&Sarnel_SetupNotifications), PFN_Sarnel_SetupNotifications>);
static_assert(std::is_same_v<decltype(&Sarnel_ClearNotifications), PFN_Sarnel_ClearNotifications>);
static_assert(std::is_same_v<decltype(&Sarnel_InitializeDeviceStatus), PFN_Sarnel_InitializeDeviceStatus>);
static_assert(std::is_same_v<decltype(&Sarnel_DeviceChange), PFN_Sarnel_DeviceChange>);
static_assert(std::is_same_v<decltype(&Sarnel_IsConnected), PFN_Sarnel_IsConnected>);
static_assert(std::is_same_v<decltype(&Sarnel_GetFirmwareBuildNumber), PFN_Sarnel_GetFirmwareBuildNumber>);
static_assert(std::is_same_v<decltype(&Sarnel_CompareFirmware), PFN_Sarnel_CompareFirmware>);
static_assert(std::is_same_v<decltype(&Sarnel_UpdateFirmware), PFN_Sarnel_UpdateFirmware>);
static_assert(std::is_same_v<decltype(&Sarnel_ReadFlash), PFN_Sarnel_ReadFlash>);
static_assert(std::is_same_v<decltype(&Sarnel_GetDataFlashSize), PFN_Sarnel_GetDataFlashSize>);
static_assert(std::is_same_v<decltype(&Sarnel_ReadDataFlash), PFN_Sarnel_ReadDataFlash>);
static_assert(std::is_same_v<decltype(&Sarnel_WriteDataFlash), PFN_Sarnel_WriteDataFlash>);
static_assert(std::is_same_v<decltype(&Sarnel_IsDataFlashBusy), PFN_Sarnel_IsDataFlashBusy>);
static_assert(std::is_same_v<decltype(&Sarnel_SetPowerState), PFN_Sarnel_SetPowerState>);
static_assert(std::is_same_v<decltype(&Sarnel_SetIlluminationLevels), PFN_Sarnel_SetIlluminationLevels>);
static_assert(std::is_same_v<decltype(&Sarnel_GetODOSState), PFN_Sarnel_GetODOSState>);
static_assert(std::is_same_v<decltype(&Sarnel_GetButtonState), PFN_Sarnel_GetButtonState>);
static_assert(std::is_same_v<decltype(&Sarnel_GetTriangulationSensorReading), PFN_Sarnel_GetTriangulationSensorReading>);
// The two motors share one set of function types, so a change to the signature of one has to be
// made to the other as well.
static_assert(std::is_same_v<decltype(&Sarnel_InitializeAccommodationMotor), PFN_Sarnel_InitializeMotor>);
static_assert(std::is_same_v<decltype(&Sarnel_IsAccommodationMotorInitializationComplete),
                             PFN_Sarnel_IsMotorInitializationComplete>);
static_assert(std::is_same_v<decltype(&Sarnel_GetAccommodationMotorRange), PFN_Sarnel_GetMotorRange>);
static_assert(std::is_same_v<decltype(&Sarnel_MoveAccommodationMotor), PFN_Sarnel_MoveMotor>);
static_assert(std::is_same_v<decltype(&Sarnel_GetAccommodationMotorStatus), PFN_Sarnel_GetMotorStatus>);
static_assert(std::is_same_v<decltype(&Sarnel_InitializeCompensationMotor), PFN_Sarnel_InitializeMotor>);
static_assert(std::is_same_v<decltype(&Sarnel_IsCompensationMotorInitializationComplete),
                             PFN_Sarnel_IsMotorInitializationComplete>);
static_assert(std::is_same_v<decltype(&Sarnel_GetCompensationMotorRange), PFN_Sarnel_GetMotorRange>);
static_assert(std::is_same_v<decltype(&Sarnel_MoveCompensationMotor), PFN_Sarnel_MoveMotor>);
static_assert(std::is_same_v<decltype(&Sarnel_GetCompensationMotorStatus), PFN_Sarnel_GetMotorStatus>);
// The four camera values share one function type.
static_assert(std::is_same_v<decltype(&Sarnel_SetVideoBrightness), PFN_Sarnel_SetVideoValue>);
static_assert(std::is_same_v<decltype(&Sarnel_SetVideoContrast), PFN_Sarnel_SetVideoValue>);
static_assert(std::is_same_v<decltype(&Sarnel_SetVideoHue), PFN_Sarnel_SetVideoValue>);
static_assert(std::is_same_v<decltype(&Sarnel_SetVideoSaturation), PFN_Sarnel_SetVideoValue>);
static_assert(std::is_same_v<decltype(&Sarnel_GetMostRecentVideoFrame), PFN_Sarnel_GetMostRecentVideoFrame>);
static_assert(std::is_same_v<decltype(&Sarnel_SenseHardwareStatus), PFN_Sarnel_SenseHardwareStatus>);
static_assert(std::is_same_v<decltype(&Sarnel_StartExamSequence), PFN_Sarnel_StartExamSequence>);
static_assert(std::is_same_v<decltype(&Sarnel_IsExamFinished), PFN_Sarnel_IsExamFinished>);
static_assert(std::is_same_v<decltype(&Sarnel_GetExamResultData), PFN_Sarnel_GetExamResultData>);
static_assert(std::is_same_v<decltype(&Sarnel_StartContinuousScanning), PFN_Sarnel_StartContinuousScanning>);
static_assert(std::is_same_v<decltype(&Sarnel_StopContinuousScanning), PFN_Sarnel_StopContinuousScanning>);
static_assert(std::is_same_v<decltype(&Sarnel_SetAOD), PFN_Sarnel_SetAOD>);
static_assert(std::is_same_v<decltype(&Sarnel_ReadLAD), PFN_Sarnel_ReadLAD>);
static_assert(std::is_same_v<decltype(&Sarnel_IsLaserSafetyEnabled), PFN_Sarnel_IsLaserSafetyEnabled>);
// Of the control functions, these five are checked against their declared pointer types; a changed
// signature of another one is not caught here.
static_assert(std::is_same_v<decltype(&Vorlick_ScriptFault), PFN_Vorlick_ScriptFault>);
static_assert(std::is_same_v<decltype(&Vorlick_SetEyeModel), PFN_Vorlick_SetEyeModel>);
static_assert(std::is_same_v<decltype(&Vorlick_SetMotion), PFN_Vorlick_SetMotion>);
static_assert(std::is_same_v<decltype(&Vorlick_SetFramePeriod), PFN_Vorlick_SetFramePeriod>);
static_assert(std::is_same_v<decltype(&Vorlick_RenderFrame), PFN_Vorlick_RenderFrame>);
