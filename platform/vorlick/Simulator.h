// The simulated instrument behind the hardware library's exports: one state, guarded by one
// lock, since the program calls from its user-interface, worker, grab and motor threads.
#pragma once

#include "device/HardwareLibrary.h"
#include "platform/vorlick/VorlickControl.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vorlick {

constexpr int kDataFlashSize = 512 * 1024;
constexpr int kMaxLogEntries = 200000;
constexpr int kMaxScanPoints = 4096;
constexpr DWORD kFrameMs = 33;

// The instrument's own constants, written into the factory calibration; the physics below use
// them whatever the data flash holds later, as a real instrument would.
constexpr int32_t kAodXCentre = 60120000;
constexpr int32_t kAodYCentre = 59940000;
constexpr int32_t kAodXHzPerMicron = 1960;
constexpr int32_t kAodYHzPerMicron = 2040;
constexpr double kLadFocalDistance = 75000.0;  // µm
constexpr double kMicronsPerSample = 25.0;
constexpr double kFieldWidth = 16000.0, kFieldHeight = 12000.0;  // µm over 624 × 468 pixels
constexpr double kMotorTravelMm = 16.0;
constexpr double kCompensationTravelMm = 10.0;

struct Motor {
  double travelMm = 0.0;
  int initialised = 0;
  DWORD initStart = 0;
  int initialising = 0;
  double from = 0.0, to = 0.0;  // mm
  DWORD moveStart = 0;
  DWORD moveMs = 0;
  int moving = 0;
  int stuck = 0;  // scripted: initialisation never completes, a move never ends
};

struct Fault {
  int32_t kind;
  std::string function;
  int32_t value;
  int32_t skip;
  int32_t times;  // -1 for ever
};

// Where the eye is at one moment, from the model and its motion.
struct EyePose {
  double x, y;  // pupil (ball) centre, µm
  double distance;  // µm
};

class Simulator {
public:
  static Simulator& Instance();

  std::mutex lock;

  // State, read from the ini and the flash file by Reset.
  void Reset();
  VorlickEyeModel model{};
  int connected = 1;
  int laserSafety = 1;
  int button = 0;
  int noise = 0;
  int32_t firmwareVersion = 0x0203;
  int32_t firmwareBuild = 1187;
  uint32_t power = 0;
  int32_t lights[SARNEL_ILLUMINATION_CHANNELS] = {};
  int32_t brightness = 150, contrast = 255, hue = 0, saturation = 255;
  HWND notifyWindow = nullptr;
  Motor accommodation, compensation;
  std::vector<BYTE> flash;
  DWORD flashBusyUntil = 0;
  int flashBusyForever = 0;
  uint32_t lastFrame = 0;  // index of the last frame delivered
  DWORD framePeriod = kFrameMs;  // 0: a new frame at every call
  uint32_t frameCounter = 0;

  // Deflector scan.
  std::vector<SarnelScanPoint> sequence;
  int32_t sequenceExposure = 0;
  DWORD sequenceStart = 0;
  DWORD sequenceMs = 0;
  int sequenceRunning = 0;
  int sequenceStuck = 0;
  EyePose sequencePose{};
  std::vector<SarnelScanPoint> continuous;
  SarnelScanPoint aod{kAodXCentre, kAodYCentre, 10, 100};

  // Device-change headers stay alive while the posted message waits in the queue.
  DEV_BROADCAST_DEVICEINTERFACE arrivalHeader{}, removalHeader{};

  // Faults: the first matching fault that is due; consumes one of its calls.
  const Fault* TakeFault(int32_t kind, const char* function);
  std::vector<Fault> faults;

  void Log(std::string line);
  // A line for the instrument's log file as well, and the terminal: what the user must see.
  void Note(std::string line);
  std::deque<std::string> log;

  // Paths under the data root.
  static std::string FlashPath();
  static std::string IniPath();
  void SaveFlash();

  // The eye at a moment: the model's place and motion, the fixation movements and, while the
  // rings are lit, the operator's approach.
  EyePose PoseAt(DWORD ms) const;
  void Notify(WPARAM event);

  // Fixation movements and the approach, both seeded; on for the default eye.
  void SetMotion(int fixation, int approach, uint32_t seed);
  void FixationAt(DWORD ms, double* x, double* y) const;
  // The approach's distance and lateral error at ms; the pass number from 1, 0 when none runs.
  int ApproachAt(DWORD ms, double* distance, double* x, double* y) const;
  int fixation = 1, approach = 1;
  uint32_t seed = 1;
  struct Saccade {
    double at;  // ms into the table's span
    double x, y;  // µm, where the eye settles
  };
  std::vector<Saccade> saccades;
  double saccadeSpan = 1.0;
  struct Drift {
    double amplitude, period, phase;
  } drift[4]{};
  DWORD ringsLitAt = 0;  // when the lit rings first showed on a frame (the approach's start)
  bool ringsShown = false;
  // The approach's time at ms.
  double ApproachMs(DWORD ms) const;
  int alternateSide = 0;  // the side changes with every exam
  bool wavefrontStarted = false;  // the last exam begun was a wavefront exam
  int examsSeen = 0;

  // The eye file: the [Eye] section of the ini, read at reset and at every connect; a changed
  // file replaces the eye, a bad value gives a log line and the default eye.
  void ReadEyeFile(bool always);
  std::vector<BYTE> eyeFile;

private:
  Simulator();
  void CreateFactoryFlash();
};

// The eye the library starts with when no eye file names another.
void DefaultEye(VorlickEyeModel& model);

// Motor model: initialisation and moves with plausible timing.
void StartMotorInit(Motor& motor, DWORD now);
void UpdateMotor(Motor& motor, DWORD now);
double MotorPosition(const Motor& motor, DWORD now);

// A raw frame of the model eye at time ms in the monochrome or UYVY layout. A camera does this
// in its own hardware; here it costs the host's processor, so the rings are drawn from tables
// and interpolation, within a grey level of the model worked at every pixel (exact), which a
// frame every 30 ms on one busy core could not afford.
void RenderFrame(const Simulator& sim, DWORD ms, int colour, BYTE* frame, bool exact = false);

// The X and Y detector readings, raw order, of a deflector position with the eye at pose.
void ComputeSignals(const Simulator& sim, const SarnelScanPoint& point, int32_t exposure, const EyePose& pose,
                    uint32_t seed, int16_t x[SARNEL_LAD_SAMPLES], int16_t y[SARNEL_LAD_SAMPLES]);

// The slope of the model cornea (or ball) at a point from its apex (µm): 0 where it has none.
int CorneaSlope(const VorlickEyeModel& model, double x, double y, double* sx, double* sy);

// Wavefront (µm) of the model at a point from the pupil centre (µm), and its slopes.
double Wavefront(const VorlickEyeModel& model, double x, double y);
void WavefrontSlopes(const VorlickEyeModel& model, double x, double y, double* dWdx, double* dWdy);

// A position in µm of a deflector point, through the instrument's own constants.
void PointToMicrons(const SarnelScanPoint& point, double* x, double* y);

// A small deterministic generator for noise.
inline uint32_t NextRandom(uint32_t& state)
{
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace vorlick
