/*
 * Loads the instrument's library, binds its functions and wraps them in operations that call it
 * and report failures in message boxes. Once loading has ended, m_library is non-null only if
 * every function was bound, so testing it stands for testing all the function pointers. Two
 * calibrations are held: m_savedCalibration follows the record last read from or written to the
 * device, and m_calibration is the working copy, which a file can also replace. Records are stored
 * packed, and loading checks size and plausibility before it replaces anything.
 */
#include "device/Hardware.h"

#include "exam/InstrumentCheckHooks.h"
#include "foundation/PackedRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

const wchar_t* const HARDWARE_LIBRARY_PATH = L"C:\\Halden\\Vorlick.dll";

namespace {

// Loading accepts only records that unpack to exactly this size, so a change to the structure's
// size makes records stored earlier unreadable.
constexpr int kRecordSize = (int)sizeof(CCalibration);
// The data flash holds the count and at most one record's size of packed bytes; a larger packed
// form would be refused by every reader, so it is never written.
constexpr int kFlashRecordRoom = kRecordSize;
// Together with the pause below, this lets a flash write take about ten seconds before it counts
// as timed out.
constexpr int kBusyPolls = 100;
constexpr DWORD kBusyPollMs = 100;
// A record that unpacks whole but holds values no instrument can have.
const wchar_t kOutOfRangeText[] = L"Configuration settings are out of range.";

int Clamp100(int level) { return std::clamp(level, 0, 100); }

bool IsNullId(const GUID& id) { return id == GUID_NULL; }

template <class F>
bool BindOne(HMODULE library, int index, F& slot)
{
  // The cast takes the slot's type on trust: nothing checks that the exported function has that
  // signature.
  slot = reinterpret_cast<F>(GetProcAddress(library, g_SarnelFunctionNames[index]));
  return slot != nullptr;
}

// A path as the library takes it: 1,024 UTF-16 units, zero-filled, the last one always 0.
void ToLibraryPath(const CString& path, char16_t (&out)[SARNEL_PATH_CHARS])
{
  std::fill(std::begin(out), std::end(out), u'\0');
  int n = 0;
  for (wchar_t c : path.str()) {
    uint32_t u = (uint32_t)c;
    // Where wchar_t has 32 bits, characters above 0xFFFF must be split into a surrogate pair.
    // 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    if (u >= 0x10000) {
      // A pair needs two units besides the final 0. Stopping before it keeps half a pair from
      // ending the path.
      if (n + 2 >= SARNEL_PATH_CHARS) break;
      u -= 0x10000;
      out[n++] = (char16_t)(0xD800 + (u >> 10));
      out[n++] = (char16_t)(0xDC00 + (u & 0x3FF));
    } else {
      if (n + 1 >= SARNEL_PATH_CHARS) break;
      out[n++] = (char16_t)u;
    }
  }
}

}  // namespace

CHardware::CHardware() : m_libraryPath(HARDWARE_LIBRARY_PATH) { Construct(); }

CHardware::CHardware(const CString& libraryPath) : m_libraryPath(libraryPath) { Construct(); }

void CHardware::Construct()
{
  LoadHardwareLibrary();
  m_dataFlashAddress = 0;
  m_grabThread = nullptr;
  m_motorThread = nullptr;
  // Both copies start from the defaults, so the object has a calibration even with no library, no
  // device or an unreadable record.
  m_savedCalibration.SetDefaults();
  m_calibration = m_savedCalibration;
  m_frames = std::make_unique<SarnelRawFrame[]>(2);
  m_videoImage = std::make_unique<BYTE[]>(VIDEO_IMAGE_BYTES);
  // These four pointers only refer to the two frames that m_frames owns, so they must not be
  // freed.
  m_frameA = &m_frames[0];
  m_frameB = &m_frames[1];
  m_grabBuffer = m_frameA;
  m_displayBuffer = m_frameB;
  m_imageConverted = 0;
  m_optometerInitialized = 0;
  m_optometerTravel = 0.0;
  m_optometerPosition = m_optometerRefraction = 0.0;
  // Points into the working calibration itself. Later loads assign over that object in place, so
  // the pointer stays valid and sees the new values.
  m_videoSettings = &m_calibration.wfMonoVideo;
  if (m_library) {
    Sarnel_InitializeDeviceStatus();
    // If the reload fails, the defaults set above stay in force.
    if (Sarnel_IsConnected()) ReloadConfigFromEeprom();
  }
}

CHardware::~CHardware()
{
  // A grab or motor thread still calls into the library and writes into this object: both
  // end before the library goes.
  JoinThread(m_grabThread);
  JoinThread(m_motorThread);
  if (m_library) {
    // Power and the first three lights are switched off while the library is still loaded, as
    // these calls go through its function pointers.
    for (int32_t mask : {SARNEL_POWER_DEFLECTORS, SARNEL_POWER_DETECTORS, SARNEL_POWER_MAIN,
                         SARNEL_POWER_ACCOMMODATION, SARNEL_POWER_TOPOGRAPHY, SARNEL_POWER_TOPO_ALIGNMENT})
      Sarnel_SetPowerState(0, mask);
    for (int channel = 0; channel < 3; ++channel) SetOneLight(channel, 0);
    FreeLibrary(m_library);
    m_library = nullptr;
    // After unloading, the pointers would lead into code that is gone.
    ClearFunctions();
  }
}

void CHardware::JoinThread(HANDLE& thread)
{
  if (!thread) return;
  // Waits without limit, so the thread must already be on its way to ending, and it must not call
  // this itself.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // Cleared through the reference, so a second call for the same handle does nothing.
  thread = nullptr;
}

// Must name the same members that LoadHardwareLibrary binds. One left out here would keep an
// address inside the unloaded library.
void CHardware::ClearFunctions()
{
  Sarnel_SetupNotifications = nullptr;
  Sarnel_ClearNotifications = nullptr;
  Sarnel_InitializeDeviceStatus = nullptr;
  Sarnel_DeviceChange = nullptr;
  Sarnel_IsConnected = nullptr;
  Sarnel_GetFirmwareBuildNumber = nullptr;
  Sarnel_CompareFirmware = nullptr;
  Sarnel_UpdateFirmware = nullptr;
  Sarnel_ReadFlash = nullptr;
  Sarnel_GetDataFlashSize = nullptr;
  Sarnel_ReadDataFlash = nullptr;
  Sarnel_WriteDataFlash = nullptr;
  Sarnel_IsDataFlashBusy = nullptr;
  Sarnel_SetPowerState = nullptr;
  Sarnel_SetIlluminationLevels = nullptr;
  Sarnel_GetODOSState = nullptr;
  Sarnel_GetButtonState = nullptr;
  Sarnel_GetTriangulationSensorReading = nullptr;
  Sarnel_InitializeAccommodationMotor = nullptr;
  Sarnel_IsAccommodationMotorInitializationComplete = nullptr;
  Sarnel_GetAccommodationMotorRange = nullptr;
  Sarnel_MoveAccommodationMotor = nullptr;
  Sarnel_GetAccommodationMotorStatus = nullptr;
  Sarnel_InitializeCompensationMotor = nullptr;
  Sarnel_IsCompensationMotorInitializationComplete = nullptr;
  Sarnel_GetCompensationMotorRange = nullptr;
  Sarnel_MoveCompensationMotor = nullptr;
  Sarnel_GetCompensationMotorStatus = nullptr;
  Sarnel_SetVideoBrightness = nullptr;
  Sarnel_SetVideoContrast = nullptr;
  Sarnel_SetVideoHue = nullptr;
  Sarnel_SetVideoSaturation = nullptr;
  Sarnel_GetMostRecentVideoFrame = nullptr;
  Sarnel_SenseHardwareStatus = nullptr;
  Sarnel_StartExamSequence = nullptr;
  Sarnel_IsExamFinished = nullptr;
  Sarnel_GetExamResultData = nullptr;
  Sarnel_StartContinuousScanning = nullptr;
  Sarnel_StopContinuousScanning = nullptr;
  Sarnel_SetAOD = nullptr;
  Sarnel_ReadLAD = nullptr;
  Sarnel_IsLaserSafetyEnabled = nullptr;
}

void CHardware::LoadHardwareLibrary()
{
  m_library = LoadLibrary(m_libraryPath);
  // A missing library is no error here: the object stays usable, and its operations test
  // m_library.
  if (!m_library) return;
  int index = 0;
  bool bound = true;
  // BindOne stands before the &&, so it runs even after a failure and the index keeps step with
  // the names. One failure still leaves bound false for good.
  auto bind = [&](auto& slot) { bound = BindOne(m_library, index++, slot) && bound; };
  // The name comes from the running index, so these lines must keep the order of
  // g_SarnelFunctionNames. Two lines swapped would bind each slot to the other's function without
  // any error.
  bind(Sarnel_SetupNotifications);
  bind(Sarnel_ClearNotifications);
  bind(Sarnel_InitializeDeviceStatus);
  bind(Sarnel_DeviceChange);
  bind(Sarnel_IsConnected);
  bind(Sarnel_GetFirmwareBuildNumber);
  bind(Sarnel_CompareFirmware);
  bind(Sarnel_UpdateFirmware);
  bind(Sarnel_ReadFlash);
  bind(Sarnel_GetDataFlashSize);
  bind(Sarnel_ReadDataFlash);
  bind(Sarnel_WriteDataFlash);
  bind(Sarnel_IsDataFlashBusy);
  bind(Sarnel_SetPowerState);
  bind(Sarnel_SetIlluminationLevels);
  bind(Sarnel_GetODOSState);
  bind(Sarnel_GetButtonState);
  bind(Sarnel_GetTriangulationSensorReading);
  bind(Sarnel_InitializeAccommodationMotor);
  bind(Sarnel_IsAccommodationMotorInitializationComplete);
  bind(Sarnel_GetAccommodationMotorRange);
  bind(Sarnel_MoveAccommodationMotor);
  bind(Sarnel_GetAccommodationMotorStatus);
  bind(Sarnel_InitializeCompensationMotor);
  bind(Sarnel_IsCompensationMotorInitializationComplete);
  bind(Sarnel_GetCompensationMotorRange);
  bind(Sarnel_MoveCompensationMotor);
  bind(Sarnel_GetCompensationMotorStatus);
  bind(Sarnel_SetVideoBrightness);
  bind(Sarnel_SetVideoContrast);
  bind(Sarnel_SetVideoHue);
  bind(Sarnel_SetVideoSaturation);
  bind(Sarnel_GetMostRecentVideoFrame);
  bind(Sarnel_SenseHardwareStatus);
  bind(Sarnel_StartExamSequence);
  bind(Sarnel_IsExamFinished);
  bind(Sarnel_GetExamResultData);
  bind(Sarnel_StartContinuousScanning);
  bind(Sarnel_StopContinuousScanning);
  bind(Sarnel_SetAOD);
  bind(Sarnel_ReadLAD);
  bind(Sarnel_IsLaserSafetyEnabled);
  // All or nothing. The count also catches a name table that has grown without a matching line
  // above.
  if (bound && index == SARNEL_FUNCTION_COUNT) return;
  FreeLibrary(m_library);
  m_library = nullptr;
  ClearFunctions();
}

// Returns 1 when a device has arrived and is connected, whatever came of the reload, 2 when one
// has been removed, and 0 for anything else.
int CHardware::OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header)
{
  if (!m_library || !header) return 0;
  // Only a device-interface header large enough to carry a class names one.
  GUID interfaceClass;
  if (!GetBroadcastInterfaceClass(header, &interfaceClass) || interfaceClass != SARNEL_INTERFACE_CLASS)
    return 0;
  if (!Sarnel_DeviceChange(event, header)) return 0;
  if (event == DBT_DEVICEARRIVAL) {
    // Cleared before the connection test, so an initialization done on an earlier connection does
    // not carry over even if that test fails.
    m_optometerInitialized = 0;
    if (!Sarnel_IsConnected()) return 0;
    ReloadConfigFromEeprom();
    return 1;
  }
  if (event == DBT_DEVICEREMOVECOMPLETE) {
    m_optometerInitialized = 0;
    return 2;
  }
  return 0;
}

// The flash holds a four-byte count followed by that many packed bytes. The length is unknown
// beforehand, so the count is read first and the record in a second call.
bool CHardware::LoadConfigFromEeprom(CCalibration* out)
{
  if (!m_library || !out) return false;
  // Shows the cause, then what it means for the user, and returns false so that each check can end
  // in one return.
  auto fail = [](const CString& message) {
    ErrorBox(message);
    ErrorBox(L"Failed to load configuration settings from EEPROM.");
    return false;
  };
  int32_t count = 0, read = 0, error = 0;
  // The bytes go straight into an int32_t. SaveConfigToEeprom writes the low byte first, so this
  // relies on a little-endian machine.
  if (!Sarnel_ReadDataFlash(&count, m_dataFlashAddress, 4, &read, &error))
    return fail(L"Failed to read from EEPROM.");
  // The call can succeed and still report an error code or a short read, so all three results are
  // tested.
  if (error) return fail(FormatString(L"Error reading from EEPROM.\nError code: %i.", error));
  if (read != 4) return fail(L"Improper amount of data read from EEPROM.");
  // Tested before it sizes the buffer. Four bytes of 0xFF, for example, read as -1 and are
  // refused.
  if (count < 1 || count > kRecordSize) return fail(L"Inappropriate zip size read from EEPROM.");

  std::vector<BYTE> packed((size_t)count);
  read = error = 0;
  if (!Sarnel_ReadDataFlash(packed.data(), m_dataFlashAddress + 4, count, &read, &error))
    return fail(L"Failed to read from EEPROM.");
  if (error) return fail(FormatString(L"Error reading from EEPROM.\nError code: %i.", error));
  if (read != count) return fail(L"Improper data size read from EEPROM.");
  // Checked before unpacking, because the destination has room for exactly one record.
  if (GetUnpackedSize(packed.data(), count) != kRecordSize) return fail(L"Incorrect size of decompressed data.");
  // Unpacked aside: a refused record leaves the one the caller holds as it was.
  auto unpacked = std::make_unique<CCalibration>();
  if (!UnpackData(packed.data(), count, unpacked.get(), kRecordSize)) return fail(L"Failed to decompress data.");
  if (!unpacked->IsPlausible()) return fail(kOutOfRangeText);
  *out = *unpacked;
  return true;
}

bool CHardware::ReloadConfigFromEeprom()
{
  if (!m_library) {
    ErrorBox(L"Hardware DLL is not loaded.");
    return false;
  }
  // Read aside first, so a failed load leaves both copies, and any unsaved edits, untouched. On
  // success both become equal.
  auto read = std::make_unique<CCalibration>();
  if (!LoadConfigFromEeprom(read.get())) return false;
  m_savedCalibration = *read;
  m_calibration = *read;
  return true;
}

bool CHardware::SaveConfigToEeprom(CCalibration* calibration)
{
  if (!m_library || !calibration) return false;
  // The new id and time go into the caller's own record before it is packed, so the device and the
  // caller hold the same stamp.
  CoCreateGuid(&calibration->id);
  GetLocalTime(&calibration->saveTime);

  std::vector<BYTE> buffer(4 + (size_t)kFlashRecordRoom);
  int packedSize = 0;
  // Packed behind four free bytes, so count and data can go out in a single write.
  if (!PackData(calibration, kRecordSize, buffer.data() + 4, kFlashRecordRoom, packedSize)) {
    ErrorBox(L"Failed to compress data.");
    return false;
  }
  const int32_t count = packedSize;
  // Low byte first: a count of 1000 is stored as E8 03 00 00.
  buffer[0] = (BYTE)(count & 0xFF);
  buffer[1] = (BYTE)((count >> 8) & 0xFF);
  buffer[2] = (BYTE)((count >> 16) & 0xFF);
  buffer[3] = (BYTE)((count >> 24) & 0xFF);
  const int total = count + 4;

  int32_t error = 0;
  if (!Sarnel_WriteDataFlash(buffer.data(), m_dataFlashAddress, total, &error)) {
    ErrorBox(L"Failed to write to EEPROM.");
    return false;
  }
  if (error) {
    ErrorBox(FormatString(L"Error writing to EEPROM.\nError code: %i.", error));
    return false;
  }

  // The read-back below must wait until the flash is idle, or it could compare data still being
  // written. Starting at 1 means that only an answer from the device can end the wait as a
  // success.
  int32_t busy = 1;
  for (int poll = 0; poll < kBusyPolls; ++poll) {
    if (!Sarnel_IsDataFlashBusy(&busy)) {
      ErrorBox(L"Failed to check if data flash was busy.");
      return false;
    }
    if (!busy) break;
    Sleep(kBusyPollMs);
  }
  if (busy) {
    // A device that never finishes its write is a failure the operator must see.
    ErrorBox(L"Timed out writing to EEPROM.");
    return false;
  }

  // Read into a buffer of its own, so that the comparison sees what the device returned and not
  // what was sent.
  std::vector<BYTE> back((size_t)total);
  int32_t read = 0;
  error = 0;
  if (!Sarnel_ReadDataFlash(back.data(), m_dataFlashAddress, total, &read, &error)) {
    ErrorBox(L"Failed to read back from EEPROM.");
    return false;
  }
  if (error) {
    ErrorBox(FormatString(L"Error reading back from EEPROM.\nError code: %i.", error));
    return false;
  }
  if (read != total) {
    ErrorBox(L"Size of the data saved into EEPROM and read back from it is not the same.");
    return false;
  }
  // Covers the count as well as the packed data, since both are in the buffer.
  if (std::memcmp(back.data(), buffer.data(), (size_t)total) != 0) {
    ErrorBox(L"Data saved into EEPROM and data read back from it are not the same.");
    return false;
  }
  return true;
}

bool CHardware::SaveChangedConfigToEeprom()
{
  if (!m_library) {
    ErrorBox(L"Hardware DLL is not loaded.");
    return false;
  }
  // With a null id in the saved copy the comparison is skipped, so a first save goes through even
  // when nothing was edited.
  if (!IsNullId(m_savedCalibration.id) && m_calibration.IsSameAs(m_savedCalibration)) {
    WarningBox(L"Configuration settings have not been changed.");
    return false;
  }
  if (!SaveConfigToEeprom(&m_calibration)) return false;
  // Copied only after the verified write, and needed even then because saving gave m_calibration a
  // new id and time.
  m_savedCalibration = m_calibration;
  return true;
}

bool CHardware::LoadConfigFromFile(CString path)
{
  auto fail = [](const wchar_t* message) {
    ErrorBox(message);
    ErrorBox(L"Failed to load configuration settings from file.");
    return false;
  };
  std::FILE* file = std::fopen(MapPath(path).c_str(), "rb");
  if (!file) return fail(L"Failed to open file.");
  std::vector<BYTE> packed;
  // Failures are only noted while the file is open, so a single fclose serves every path before
  // any message box appears.
  bool readFailed = false, shortRead = false;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    readFailed = true;
  } else {
    long size = std::ftell(file);
    // The packed size crosses into the unpacker as an int.
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
      readFailed = true;
    } else if (size > INT_MAX) {
      shortRead = true;
    } else {
      packed.resize((size_t)size);
      // An empty file skips the read, and its zero length goes on to the size test below.
      size_t got = size ? std::fread(packed.data(), 1, packed.size(), file) : 0;
      if (got != packed.size()) {
        // Tells a real read error from a file that gave fewer bytes than its measured size.
        if (std::ferror(file)) readFailed = true;
        else shortRead = true;
      }
    }
  }
  std::fclose(file);
  if (readFailed) return fail(L"Failed to read from file.");
  if (shortRead) return fail(L"Improper data size read from file.");
  const int size = (int)packed.size();
  // From here on the checks are the same as for a record from the device.
  if (GetUnpackedSize(packed.data(), size) != kRecordSize) return fail(L"Incorrect size of decompressed data.");
  auto loaded = std::make_unique<CCalibration>();
  if (!UnpackData(packed.data(), size, loaded.get(), kRecordSize)) return fail(L"Failed to decompress data.");
  if (!loaded->IsPlausible()) return fail(kOutOfRangeText);
  // Only the working copy: it now differs from what the device holds.
  m_calibration = *loaded;
  InfoBox(L"Configuration settings loaded successfully.");
  return true;
}

bool CHardware::SaveConfigToFile(CString path)
{
  // Nothing is stamped here, so these two tests make sure that the file carries the id and time of
  // a record that the device has stored.
  if (IsNullId(m_savedCalibration.id)) {
    ErrorBox(L"Save configuration settings into EEPROM first.");
    return false;
  }
  if (IsCalibrationChanged()) {
    ErrorBox(L"Configuration settings have been changed. Save into EEPROM first.");
    return false;
  }
  // Room for a packed form that came out larger than the record; a file has no count to limit it.
  std::vector<BYTE> packed(2 * (size_t)kRecordSize);
  int packedSize = 0;
  if (!PackData(&m_calibration, kRecordSize, packed.data(), (int)packed.size(), packedSize)) {
    ErrorBox(L"Failed to compress data.");
    return false;
  }
  auto fail = [](const wchar_t* message) {
    ErrorBox(message);
    ErrorBox(L"Failed to save configuration settings into file.");
    return false;
  };
  // The file is replaced whole or not at all, so a failed write never costs the file that was
  // there before.
  if (!WriteWholeFile(path, packed.data(), (size_t)packedSize)) {
    // Reached only after a failure, to choose the message. If the folder exists and the target is
    // neither read-only nor a folder, the file could have been created, so the writing itself
    // failed.
    const std::string local = MapPath(path);
    const size_t slash = local.rfind('/');
    // "/data/a.bin" gives "/data", "/a.bin" gives "/" and "a.bin" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : local.substr(0, slash);
    const bool creatable = FolderExists(CString(Utf8ToWide(folder).c_str())) && !IsFileReadOnly(path) &&
                           !FolderExists(path);
    return fail(creatable ? L"Failed to write to file." : L"Failed to create file.");
  }
  InfoBox(L"Configuration settings saved successfully into file.");
  return true;
}

void CHardware::SetOneLight(int channel, int level)
{
  if (!m_library) return;
  int32_t levels[SARNEL_ILLUMINATION_CHANNELS];
  // The other channels get -1 rather than 0, so that setting one light does not send a zero level
  // to the rest.
  std::fill(std::begin(levels), std::end(levels), -1);
  // A level of 130 becomes 100 and -5 becomes 0, so no level asked for can turn into the -1 of the
  // other channels. The channel itself is not tested, so callers must pass a valid index.
  levels[channel] = Clamp100(level);
  Sarnel_SetIlluminationLevels(levels);
}

void CHardware::SetIllumination(int channel, int level)
{
  // Callers count channels from 1, the array from 0: channel 3 is the fixation light that
  // FixationLightOff reaches as 2. Numbers outside 1 to 5 are ignored.
  if (channel < 1 || channel > 5) return;
  SetOneLight(channel - 1, level);
}

void CHardware::InfraredLedsOff() { SetOneLight(0, 0); }

void CHardware::WhiteLedsOff() { SetOneLight(1, 0); }

void CHardware::FixationLightOff() { SetOneLight(2, 0); }

void CHardware::ApplyWhiteLedLevel()
{
  // The level comes from whichever video settings are selected at the moment; with none selected
  // the light stays as it is.
  if (m_videoSettings) SetOneLight(1, m_videoSettings->whiteLevel);
}

void CHardware::FixationLightOn() { SetOneLight(2, m_calibration.fixationLightLevel); }

bool CHardware::CompareFirmware(CString path)
{
  // A missing library gives false without a message, unlike the failures below.
  if (!m_library) return false;
  char16_t file[SARNEL_PATH_CHARS];
  ToLibraryPath(path, file);
  int32_t unused = 0, error = 0, fileVersion = 0, flashVersion = 0;
  // Two kinds of failure are told apart: the call itself failing, and a call that went through but
  // returned an error code.
  if (!Sarnel_CompareFirmware(file, &unused, &error, &fileVersion, &flashVersion)) {
    ErrorBox(L"Failed to compare firmware.");
    return false;
  }
  if (error) {
    ErrorBox(FormatString(L"Failed to compare firmware.\nError code: %i.", error));
    return false;
  }
  // Versions are cut to 16 bits, as the firmware dialog does with the build number, so the figures
  // can be compared by eye.
  InfoBox(FormatString(L"File version: %i.\nFlash version: %i.", fileVersion & 0xFFFF, flashVersion & 0xFFFF));
  return true;
}

bool CHardware::UpdateFirmware(CString path)
{
  if (!m_library) return false;
  char16_t file[SARNEL_PATH_CHARS];
  ToLibraryPath(path, file);
  int32_t error = 0;
  if (!Sarnel_UpdateFirmware(file, &error)) {
    ErrorBox(L"Failed to update firmware.");
    return false;
  }
  if (error) {
    ErrorBox(FormatString(L"Failed to update firmware.\nError code: %i.", error));
    return false;
  }
  // Shown only when the call succeeded and the error code stayed 0.
  InfoBox(L"Firmware successfully updated.");
  return true;
}

namespace {

// The instrument check of the exam model reaches the hardware object through its hooks.
const CCalibration* WorkingCalibration(CHardware* hardware) { return hardware ? &hardware->m_calibration : nullptr; }
int RunSequence(CHardware* hardware, int count, const double* x, const double* y)
{
  // A null hardware object counts as a failed run, so the caller gets 0 instead of a crash.
  return hardware && hardware->RunExamSequence(count, x, y) ? 1 : 0;
}
int ReadSignals(CHardware* hardware, int count, short* x, short* y)
{
  return hardware && hardware->ReadExamSignals(count, x, y) ? 1 : 0;
}

// The lambda runs during static initialization, so the hooks are installed without any call from
// elsewhere. The constant exists just to make it run, and its value carries no information.
const bool g_instrumentCheckHooksInstalled = [] {
  g_WorkingCalibrationHook = WorkingCalibration;
  g_RunExamSequenceHook = RunSequence;
  g_ReadExamSignalsHook = ReadSignals;
  return true;
}();

}  // namespace
