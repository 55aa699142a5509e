// The worker of one wavefront acquisition: it follows the eye on the live video until the
// alignment rules or the operator trigger, optionally measures a quick pre-scan whose refraction
// sets the optometer, and takes one exam, or three for averaging. Without a device the exam's
// spots come from a surface the operator types into the simulation dialog.
#pragma once

#include "device/Acquisition.h"
#include "exam/WFExam.h"
#include "platform/base/String.h"

#include <atomic>
#include <utility>

struct CSettings;

// Capture modes of the wavefront worker.
enum : int {
  WF_CAPTURE_AUTO = 1,
  WF_CAPTURE_MANUAL = 2,  // the full scan pattern
  WF_CAPTURE_MANUAL64 = 3,  // "Manual 64 Scan"
};

// The wavefront acquisition's own values of the command word.
enum : int {
  ACQ_COMMAND_SCAN_LARGER = 21,
  ACQ_COMMAND_SCAN_SMALLER = 22,
  ACQ_COMMAND_OPTOMETER_PLUS = 23,
  ACQ_COMMAND_OPTOMETER_MINUS = 24,
  ACQ_COMMAND_OPTOMETER_ZERO = 25,
  ACQ_COMMAND_FIXATION = 26,
  ACQ_COMMAND_CENTRATION = 27,
  ACQ_COMMAND_TYPED_RADIUS = 28,
};

// The software version word of every exam this worker takes (6.2.1).
constexpr uint32_t WF_EXAM_VERSION = 0x06214116;

// The acquisition state shared by the worker, its dialog and its option panel. The acquisition
// mode is the exam model's scan mode under the worker's name: one variable. g_Manual64Scan is the
// exam model's own.
inline std::atomic<int>& g_AcquisitionMode = g_InlayScanMode;
extern std::atomic<int> g_ScanPatternMode;  // the acquisition mode the exam's pattern was last built for
extern std::atomic<int> g_ScaleResetPending;  // the dialog re-initialises its scan-size scale

class CWFAcquisition : public CAcquisition {
public:
  // The program passes theHardware; the settings record is normally g_Settings.
  CWFAcquisition(CHardware* hardware, CSettings* settings);
  ~CWFAcquisition() override;

  int Run() override;

  // Once per live frame: 1 when the eye has just become aligned.
  int TestAlignment();
  // The rules of the alignment test on the eye image's detections of this frame, given the
  // pupil centre of the frame before.
  int JudgeAlignment(double previousX, double previousY);
  void ToggleFixationLight();
  void ToggleCentration();
  void ToggleCaptureMode();
  int RunScan();
  int ReadSignals();

  // The typed text as the dialog shows it: empty, the last digit typed, or "." after the
  // decimal key.
  CString GetTypedText() const;

  // Fields in the order of the original object. The dialog writes the command word,
  // m_typedScanRadius and m_typedKey at any time; the others only while the worker waits in
  // its WM_ACQ_FRAME_READY.
  std::atomic<int> m_fixationCountdown{-1};  // s; -1 no countdown
  int m_patternChanged = 0;
  int m_modeChanged = 0;
  int m_centrationChanged = 0;
  int m_fixationChanged = 0;
  int m_x256PatternBuilt = 0;
  int m_restartPending = 0;
  std::atomic<double> m_typedScanRadius{0.0};  // µm
  // The last key typed: 0 nothing, '0'..'9' or '.'. A code, not a string, because the dialog's
  // keys and the worker both write it.
  std::atomic<int> m_typedKey{0};
  CString m_countdownText = L"-1";  // written by the worker only
  CWFExam m_exam;
  CWFExam m_averagedExams[3];
  CSettings* m_settings = nullptr;
  std::atomic<int> m_autofixationPhase{0};
  // Whether the latest live frame found the pupil, published for threads that watch the run; the
  // eye image itself is the worker's own outside its WM_ACQ_FRAME_READY.
  std::atomic<int> m_livePupilFound{0};
  // Frames of the current alignment loop, pre-scan or exam: the count that shows the video live
  // while Auto still waits for the eye.
  std::atomic<int> m_framesInLoop{0};
  std::atomic<int> m_fixationLightOn{0};
  int m_alignmentFrames = 3;
  int m_allowedDecentration = 300;  // µm
  int m_allowedMovement = 30;  // µm
  double m_autoScanRadius = 0.0;  // µm
  double m_manualScanRadius = 0.0;  // µm
  double m_small64ScanRadius = 500.0;  // µm
  int m_goodFrameCount = 0;

  // The current scan radius of the run, µm.
  double m_scanRadius = 1000.0;

private:
  // The whole run; its result is the one WM_ACQ_FINISHED (wParam, lParam).
  std::pair<int, int> Execute();
  // The default radius of a scan diameter limit: half of it in 50 µm steps, 1,000..4,000 µm.
  static double ScanRadiusOf(int diameter);
  void ResetAlignment();
  void ClearLiveResults();
  // The per-frame step of both loops; returns the alignment test's result and takes the
  // command word into command.
  int Frame(DWORD loopStart, bool examPhase, int& command);
  void CarryOut(int command, bool examPhase);
  void SetLights(int infrared, int fixation);
  // The pre-scan: the optometer set from a quick 17-point refraction. False when it failed
  // outside the Vessant modes.
  bool PreScan(bool vessantCycle);
  // One capture into m_exam; its success.
  int Capture(bool automatic, bool averaging);
  int Simulate();
  void InfoOnUiThread(const wchar_t* text);
};
