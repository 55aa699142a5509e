// The family of objects whose loop runs the camera or the scanner on a worker thread of its own,
// behind a modal dialog: the dialog starts the thread, passes commands through the command word
// that the worker reads once per frame, draws on WM_ACQ_FRAME_READY and joins on
// WM_ACQ_FINISHED.
#pragma once

#include "device/AcquisitionMessages.h"
#include "platform/base/Types.h"

#include <atomic>
#include <mutex>

class CHardware;
class CWnd;

// Values of the command word.
enum : int {
  ACQ_COMMAND_NONE = 0,
  ACQ_COMMAND_STOP = 1,
  ACQ_COMMAND_BRIGHTNESS = 2,
  ACQ_COMMAND_CONTRAST = 3,
  ACQ_COMMAND_HUE = 4,
  ACQ_COMMAND_SATURATION = 5,
  ACQ_COMMAND_INFRARED = 6,
  ACQ_COMMAND_WHITE = 7,
  ACQ_COMMAND_CAPTURE = 10,
  ACQ_COMMAND_TOGGLE_CAPTURE_MODE = 11,
  // 21 .. 28: the wavefront acquisition's own commands.
};

class CLiveVideo {
public:
  explicit CLiveVideo(CHardware* hardware);
  virtual ~CLiveVideo();
  CLiveVideo(const CLiveVideo&) = delete;
  CLiveVideo& operator=(const CLiveVideo&) = delete;

  // The live video of the service tools; the acquisitions override it with their own loops.
  virtual int Run();

  // Fields in the order of the original object. Worker and dialog share them while the worker
  // runs.
  CHardware* m_hardware = nullptr;
  CWnd* m_owner = nullptr;  // set by the dialog before the thread starts
  std::atomic<unsigned int> m_frameCount{0};
  std::atomic<double> m_msPerFrame{0.0};
  std::atomic<int> m_command{ACQ_COMMAND_NONE};  // written by the dialog, taken by the worker
  HANDLE m_thread = nullptr;  // created and closed by the dialog
  // Guards the video block's camera values: the dialog writes them while the worker reads them.
  std::mutex m_valuesMutex;

protected:
  // Passes one value of the active video block (a camera setting or a light level) to the
  // instrument, read under the values lock.
  void ApplyVideoValue(int command);
};

// The thread entry of every worker; the parameter is the CLiveVideo.
DWORD RunWorkerThread(void* object);

// What a dialog does to start its worker: the owner is set, then the thread is created
// suspended, at normal priority, and resumed. Nothing starts without an owner; true when the
// thread runs.
bool StartWorkerThread(CLiveVideo* object, CWnd* owner);
// What the dialog's WM_ACQ_FINISHED handler does: waits for the thread, closes and clears it.
void EndWorkerThread(CLiveVideo* object);
