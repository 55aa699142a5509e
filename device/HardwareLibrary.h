// The contract with the instrument's hardware library "Vorlick": 42 C functions bound by name,
// in the order below. Every result is an int32, nonzero for success; buffers belong to the
// caller; exposures are in µs, deflector positions in Hz. Records that cross the boundary are
// fixed layouts.
#pragma once

#include "platform/base/DeviceChange.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

// A deflector position on the wire: {x Hz, y Hz, x drive %, y drive %}.
struct SarnelScanPoint {
  int32_t xHz;
  int32_t yHz;
  int32_t xRmsPercent;
  int32_t yRmsPercent;
};
static_assert(sizeof(SarnelScanPoint) == 16);

constexpr int SARNEL_LAD_SAMPLES = 512;

// One point of an exam sequence's result: a head only the library reads, then the two
// detector readings, 16-bit signed samples.
struct SarnelResultRecord {
  BYTE head[16];
  int16_t x[SARNEL_LAD_SAMPLES];
  int16_t y[SARNEL_LAD_SAMPLES];
};
static_assert(sizeof(SarnelResultRecord) == 2064);
static_assert(offsetof(SarnelResultRecord, x) == 16 && offsetof(SarnelResultRecord, y) == 1040);

// A raw video frame as the library fills it: 8 head bytes, then two interlaced fields of 243
// lines. Monochrome lines are 720 luma bytes; colour lines 1,440 bytes of U Y0 V Y1 per pixel
// pair. The buffer is sized for the colour layout.
constexpr int SARNEL_FRAME_HEAD = 8;
constexpr int SARNEL_FIELD_LINES = 243;
constexpr int SARNEL_LINE_PIXELS = 720;
constexpr int SARNEL_MONO_LINE_BYTES = 720;
constexpr int SARNEL_COLOR_LINE_BYTES = 1440;
constexpr int SARNEL_MONO_FIELD_BYTES = SARNEL_MONO_LINE_BYTES * SARNEL_FIELD_LINES;    // 174,960
constexpr int SARNEL_COLOR_FIELD_BYTES = SARNEL_COLOR_LINE_BYTES * SARNEL_FIELD_LINES;  // 349,920
constexpr int SARNEL_FRAME_BYTES = 701288;
static_assert(SARNEL_FRAME_HEAD + 2 * SARNEL_COLOR_FIELD_BYTES <= SARNEL_FRAME_BYTES);

struct SarnelRawFrame {
  BYTE bytes[SARNEL_FRAME_BYTES];
};
static_assert(sizeof(SarnelRawFrame) == 701288);

// Power units (mask of Sarnel_SetPowerState; state -1 on, 0 off).
enum : int32_t {
  SARNEL_POWER_ACCOMMODATION = 0x01,
  SARNEL_POWER_DEFLECTORS = 0x04,
  SARNEL_POWER_MAIN = 0x08,
  SARNEL_POWER_TOPO_ALIGNMENT = 0x20,
  SARNEL_POWER_TOPOGRAPHY = 0x40,
  SARNEL_POWER_DETECTORS = 0x80,
  SARNEL_POWER_LASER = 0x100,
};
constexpr int SARNEL_ILLUMINATION_CHANNELS = 8;  // -1 unchanged, 0..100 a level
constexpr int SARNEL_PATH_CHARS = 1024;

// The device-interface class of the instrument in device-change broadcasts.
inline constexpr GUID SARNEL_INTERFACE_CLASS = {
    0x244300fa, 0x127d, 0x4ad8, {0x92, 0xf6, 0x38, 0x66, 0x8f, 0xfd, 0xb1, 0x9f}};

extern "C" {
typedef int32_t (*PFN_Sarnel_SetupNotifications)(HWND window);
typedef int32_t (*PFN_Sarnel_ClearNotifications)();
typedef int32_t (*PFN_Sarnel_InitializeDeviceStatus)();
typedef int32_t (*PFN_Sarnel_DeviceChange)(WPARAM event, DEV_BROADCAST_HDR* header);
typedef int32_t (*PFN_Sarnel_IsConnected)();
typedef int32_t (*PFN_Sarnel_GetFirmwareBuildNumber)(int32_t* build);
typedef int32_t (*PFN_Sarnel_CompareFirmware)(const char16_t path[SARNEL_PATH_CHARS], int32_t* unused,
                                               int32_t* error, int32_t* fileVersion, int32_t* flashVersion);
typedef int32_t (*PFN_Sarnel_UpdateFirmware)(const char16_t path[SARNEL_PATH_CHARS], int32_t* error);
typedef int32_t (*PFN_Sarnel_ReadFlash)(void* buffer, int32_t address, int32_t bytes, int32_t* read, int32_t* error);
typedef int32_t (*PFN_Sarnel_GetDataFlashSize)(int32_t* bytes);
typedef int32_t (*PFN_Sarnel_ReadDataFlash)(void* buffer, int32_t address, int32_t bytes, int32_t* read,
                                             int32_t* error);
typedef int32_t (*PFN_Sarnel_WriteDataFlash)(const void* buffer, int32_t address, int32_t bytes, int32_t* error);
typedef int32_t (*PFN_Sarnel_IsDataFlashBusy)(int32_t* busy);
typedef int32_t (*PFN_Sarnel_SetPowerState)(int32_t state, int32_t mask);
typedef int32_t (*PFN_Sarnel_SetIlluminationLevels)(const int32_t levels[SARNEL_ILLUMINATION_CHANNELS]);
typedef int32_t (*PFN_Sarnel_GetODOSState)(int32_t* od);
typedef int32_t (*PFN_Sarnel_GetButtonState)(int32_t* unused, int32_t* pressed);
typedef int32_t (*PFN_Sarnel_GetTriangulationSensorReading)(int32_t* reading);
typedef int32_t (*PFN_Sarnel_InitializeMotor)();
typedef int32_t (*PFN_Sarnel_IsMotorInitializationComplete)(int32_t* complete, int32_t* succeeded);
typedef int32_t (*PFN_Sarnel_GetMotorRange)(double* travelMm);
typedef int32_t (*PFN_Sarnel_MoveMotor)(double positionMm);
typedef int32_t (*PFN_Sarnel_GetMotorStatus)(double* positionMm, int32_t* moving, int32_t* unused1,
                                              int32_t* unused2);
typedef int32_t (*PFN_Sarnel_SetVideoValue)(int32_t value);
typedef int32_t (*PFN_Sarnel_GetMostRecentVideoFrame)(int32_t colour, int32_t unused1, int32_t unused2,
                                                       int32_t* newFrame, BYTE* frame);
typedef int32_t (*PFN_Sarnel_SenseHardwareStatus)(int32_t* status);
typedef int32_t (*PFN_Sarnel_StartExamSequence)(int32_t count, int32_t exposure, int32_t mode1, int32_t mode2,
                                                 const int32_t points[][4], int32_t mode3);
typedef int32_t (*PFN_Sarnel_IsExamFinished)(int32_t* finished, int32_t* error);
typedef int32_t (*PFN_Sarnel_GetExamResultData)(int32_t* count, int32_t* unused1, int32_t* unused2,
                                                 BYTE* records, int32_t unused3);
typedef int32_t (*PFN_Sarnel_StartContinuousScanning)(int32_t count, int32_t exposure, const int32_t points[][4]);
typedef int32_t (*PFN_Sarnel_StopContinuousScanning)();
typedef int32_t (*PFN_Sarnel_SetAOD)(int32_t xHz, int32_t yHz, int32_t xRmsPercent, int32_t yRmsPercent);
typedef int32_t (*PFN_Sarnel_ReadLAD)(int32_t exposure, int16_t x[SARNEL_LAD_SAMPLES], int16_t y[SARNEL_LAD_SAMPLES]);
typedef int32_t (*PFN_Sarnel_IsLaserSafetyEnabled)(int32_t* enabled);
}

constexpr int SARNEL_FUNCTION_COUNT = 42;
// The exported names in binding order.
extern const char* const g_SarnelFunctionNames[SARNEL_FUNCTION_COUNT];
