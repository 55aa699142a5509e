// The program's single contact with the instrument: the bound hardware library, the device
// calibration in a working and a saved copy, power and lights, device arrival and removal, and
// the calibration's storage in the device's data flash and in .cal files.
#pragma once

#include "device/Calibration.h"
#include "device/HardwareLibrary.h"
#include "platform/base/String.h"

#include <atomic>
#include <memory>

// The converted video picture: 624 × 468 pixels, bottom-up rows of 3 bytes a pixel.
constexpr int VIDEO_IMAGE_WIDTH = 624;
constexpr int VIDEO_IMAGE_HEIGHT = 468;
constexpr int VIDEO_IMAGE_STRIDE = 3 * VIDEO_IMAGE_WIDTH;  // 1,872: already a multiple of 4
constexpr int VIDEO_IMAGE_BYTES = VIDEO_IMAGE_STRIDE * VIDEO_IMAGE_HEIGHT;
static_assert(VIDEO_IMAGE_BYTES == 876096 && VIDEO_IMAGE_STRIDE % 4 == 0);

class CHardware {
public:
  // The library's fixed install path; a path of a test's choosing otherwise.
  CHardware();
  explicit CHardware(const CString& libraryPath);
  ~CHardware();
  CHardware(const CHardware&) = delete;
  CHardware& operator=(const CHardware&) = delete;

  // Loads the library and binds all 42 functions; one missing name unloads it again.
  void LoadHardwareLibrary();
  bool IsLibraryLoaded() const { return m_library != nullptr; }

  // 1 the device arrived (calibration reloaded), 2 it was removed, 0 anything else.
  int OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header);

  bool LoadConfigFromEeprom(CCalibration* out);
  bool ReloadConfigFromEeprom();
  bool SaveConfigToEeprom(CCalibration* calibration);
  bool SaveChangedConfigToEeprom();
  bool LoadConfigFromFile(CString path);
  bool SaveConfigToFile(CString path);

  void SetIllumination(int channel, int level);
  void InfraredLedsOff();
  void WhiteLedsOff();
  void FixationLightOff();
  void ApplyWhiteLedLevel();
  void FixationLightOn();

  bool CompareFirmware(CString path);
  bool UpdateFirmware(CString path);

  // Video frames: the grab thread fills the grab buffer while the worker works on the other.
  void StartFrameGrab();
  void GrabFrame();
  void FinishFrameGrab();
  // The display buffer as the 624 × 468 picture, converted at most once per frame. The picture
  // is bottom-up (row 0 at the bottom), 3 bytes a pixel in blue, green, red order.
  BYTE* GetVideoImage();

  // Scanning: positions in µm on the eye become deflector frequencies.
  bool RunExamSequence(int count, const double* x, const double* y);
  bool ReadExamSignals(int count, short* x, short* y);  // count × 512 samples each
  void StartContinuousScan(int count, const double* x, const double* y);
  void SetAODPosition(double x, double y);
  bool ReadLADSignals(short x[SARNEL_LAD_SAMPLES], short y[SARNEL_LAD_SAMPLES]);

  // Optometer (accommodation motor).
  void InitializeOptometer();
  void MoveOptometer(double dioptres, BOOL wait);
  // 1 when a motor thread was started for the move to refraction (D) at position (µm); the
  // target is stored only then, so a refused move leaves the running one's target alone.
  int StartOptometerThread(double targetRefraction, double targetPosition);
  void RunOptometerMove();

  // The working calibration differs from the saved one in some byte.
  bool IsCalibrationChanged() const { return !m_calibration.IsSameAs(m_savedCalibration); }

  // Fields in the order of the original object.
  std::atomic<int> m_powered{0};  // main unit switched on by anyone
  CCalibration m_calibration;  // working copy: copied into every exam, edited by the service tools
  CVideoSettings* m_videoSettings = nullptr;  // the active block of m_calibration
  int m_aodFrequency[2] = {0, 0};  // Hz of the last single deflector position
  int m_dataFlashAddress = 0;
  CCalibration m_savedCalibration;  // as last read from or written to the data flash

  // Video frames and their conversion.
  SarnelRawFrame* m_frameA = nullptr;
  SarnelRawFrame* m_frameB = nullptr;
  SarnelRawFrame* m_grabBuffer = nullptr;
  SarnelRawFrame* m_displayBuffer = nullptr;
  int m_imageConverted = 0;
  HANDLE m_grabThread = nullptr;
  // When the frame in each buffer arrived (program clock, ms): the grab thread stamps it as the
  // library hands it over, so that a worker busy with the frame before does not make it late;
  // to within half a camera frame for one that was waiting already.
  DWORD m_grabbedAt = 0;
  DWORD m_displayedAt = 0;
  // Whether each buffer holds a frame from the camera (0: the test picture stood in for it).
  int m_grabbedReal = 0;
  int m_displayedReal = 0;

  // Optometer (accommodation motor), µm and dioptres. The motor thread writes the current
  // position and refraction when a move ends, while the worker may read them.
  std::atomic<int> m_optometerInitialized{0};
  double m_optometerTravel = 0.0;
  std::atomic<double> m_optometerTargetPosition{0.0};
  std::atomic<double> m_optometerTargetRefraction{0.0};
  std::atomic<double> m_optometerPosition{0.0};
  std::atomic<double> m_optometerRefraction{0.0};
  HANDLE m_motorThread = nullptr;

  HMODULE m_library = nullptr;

  // The library's functions in binding order; null while the library is not loaded.
  PFN_Sarnel_SetupNotifications Sarnel_SetupNotifications = nullptr;
  PFN_Sarnel_ClearNotifications Sarnel_ClearNotifications = nullptr;
  PFN_Sarnel_InitializeDeviceStatus Sarnel_InitializeDeviceStatus = nullptr;
  PFN_Sarnel_DeviceChange Sarnel_DeviceChange = nullptr;
  PFN_Sarnel_IsConnected Sarnel_IsConnected = nullptr;
  PFN_Sarnel_GetFirmwareBuildNumber Sarnel_GetFirmwareBuildNumber = nullptr;
  PFN_Sarnel_CompareFirmware Sarnel_CompareFirmware = nullptr;
  PFN_Sarnel_UpdateFirmware Sarnel_UpdateFirmware = nullptr;
  PFN_Sarnel_ReadFlash Sarnel_ReadFlash = nullptr;
  PFN_Sarnel_GetDataFlashSize Sarnel_GetDataFlashSize = nullptr;
  PFN_Sarnel_ReadDataFlash Sarnel_ReadDataFlash = nullptr;
  PFN_Sarnel_WriteDataFlash Sarnel_WriteDataFlash = nullptr;
  PFN_Sarnel_IsDataFlashBusy Sarnel_IsDataFlashBusy = nullptr;
  PFN_Sarnel_SetPowerState Sarnel_SetPowerState = nullptr;
  PFN_Sarnel_SetIlluminationLevels Sarnel_SetIlluminationLevels = nullptr;
  PFN_Sarnel_GetODOSState Sarnel_GetODOSState = nullptr;
  PFN_Sarnel_GetButtonState Sarnel_GetButtonState = nullptr;
  PFN_Sarnel_GetTriangulationSensorReading Sarnel_GetTriangulationSensorReading = nullptr;
  PFN_Sarnel_InitializeMotor Sarnel_InitializeAccommodationMotor = nullptr;
  PFN_Sarnel_IsMotorInitializationComplete Sarnel_IsAccommodationMotorInitializationComplete = nullptr;
  PFN_Sarnel_GetMotorRange Sarnel_GetAccommodationMotorRange = nullptr;
  PFN_Sarnel_MoveMotor Sarnel_MoveAccommodationMotor = nullptr;
  PFN_Sarnel_GetMotorStatus Sarnel_GetAccommodationMotorStatus = nullptr;
  PFN_Sarnel_InitializeMotor Sarnel_InitializeCompensationMotor = nullptr;
  PFN_Sarnel_IsMotorInitializationComplete Sarnel_IsCompensationMotorInitializationComplete = nullptr;
  PFN_Sarnel_GetMotorRange Sarnel_GetCompensationMotorRange = nullptr;
  PFN_Sarnel_MoveMotor Sarnel_MoveCompensationMotor = nullptr;
  PFN_Sarnel_GetMotorStatus Sarnel_GetCompensationMotorStatus = nullptr;
  PFN_Sarnel_SetVideoValue Sarnel_SetVideoBrightness = nullptr;
  PFN_Sarnel_SetVideoValue Sarnel_SetVideoContrast = nullptr;
  PFN_Sarnel_SetVideoValue Sarnel_SetVideoHue = nullptr;
  PFN_Sarnel_SetVideoValue Sarnel_SetVideoSaturation = nullptr;
  PFN_Sarnel_GetMostRecentVideoFrame Sarnel_GetMostRecentVideoFrame = nullptr;
  PFN_Sarnel_SenseHardwareStatus Sarnel_SenseHardwareStatus = nullptr;
  PFN_Sarnel_StartExamSequence Sarnel_StartExamSequence = nullptr;
  PFN_Sarnel_IsExamFinished Sarnel_IsExamFinished = nullptr;
  PFN_Sarnel_GetExamResultData Sarnel_GetExamResultData = nullptr;
  PFN_Sarnel_StartContinuousScanning Sarnel_StartContinuousScanning = nullptr;
  PFN_Sarnel_StopContinuousScanning Sarnel_StopContinuousScanning = nullptr;
  PFN_Sarnel_SetAOD Sarnel_SetAOD = nullptr;
  PFN_Sarnel_ReadLAD Sarnel_ReadLAD = nullptr;
  PFN_Sarnel_IsLaserSafetyEnabled Sarnel_IsLaserSafetyEnabled = nullptr;

private:
  void Construct();
  void ClearFunctions();
  // Sets entry `channel` of the eight illumination levels and leaves the others unchanged.
  void SetOneLight(int channel, int level);
  // The deflector points of positions in µm, through the working calibration.
  std::unique_ptr<SarnelScanPoint[]> MakeScanPoints(int count, const double* x, const double* y) const;
  void OrderSignals(short* x, short* y) const;
  void WriteTestPicture(SarnelRawFrame* frame) const;
  // Waits for a grab or motor thread that still runs, and closes its handle.
  static void JoinThread(HANDLE& thread);

  CString m_libraryPath;
  std::unique_ptr<SarnelRawFrame[]> m_frames;  // the storage of frame buffers A and B
  std::unique_ptr<BYTE[]> m_videoImage;  // the converted picture
};

// Thread entries of the frame grab and of the optometer move; the parameter is the CHardware.
DWORD GrabFrameThread(void* hardware);
DWORD MoveOptometerThread(void* hardware);

// The program's one instance. The program builds it once its user interface can show the boxes
// that loading the library may raise, and takes it down after the exit routine. Tests build
// their own object instead.
extern CHardware& theHardware;
// Builds theHardware on the library at that path (the install path in the program).
void CreateTheHardware(const CString& libraryPath);
void DestroyTheHardware();

// The fixed install path of the hardware library.
extern const wchar_t* const HARDWARE_LIBRARY_PATH;
