/*
 * Runs the live video on a worker thread. StartWorkerThread launches Run, which applies the
 * settings, powers the main unit if needed and then loops: start a grab, let the owner window
 * handle the current frame, finish the grab, carry out one command from m_command. After a stop
 * command it turns the lights off and posts WM_ACQ_FINISHED; EndWorkerThread then collects the
 * thread.
 */
#include "device/LiveVideo.h"

#include "device/Hardware.h"
#include "platform/base/Thread.h"
#include "platform/ui/Wnd.h"

#include <cstring>

namespace {

constexpr DWORD kSettleMs = 600;  // the camera settles after its settings and lights change

}  // namespace

CLiveVideo::CLiveVideo(CHardware* hardware) : m_hardware(hardware) {}

CLiveVideo::~CLiveVideo() = default;

void CLiveVideo::ApplyVideoValue(int command)
{
  CHardware& hw = *m_hardware;
  const CVideoSettings* block = hw.m_videoSettings;
  if (!hw.IsLibraryLoaded() || !block) return;
  CVideoSettings values;
  {
    // The block is copied under the lock, so a writer holding the same mutex cannot change it
    // halfway; the slower library call runs after the lock is released.
    std::lock_guard<std::mutex> lock(m_valuesMutex);
    values = *block;
  }
  switch (command) {
    case ACQ_COMMAND_BRIGHTNESS: hw.Sarnel_SetVideoBrightness(values.brightness); break;
    case ACQ_COMMAND_CONTRAST: hw.Sarnel_SetVideoContrast(values.contrast); break;
    case ACQ_COMMAND_HUE: hw.Sarnel_SetVideoHue(values.hue); break;
    case ACQ_COMMAND_SATURATION: hw.Sarnel_SetVideoSaturation(values.saturation); break;
    case ACQ_COMMAND_INFRARED: hw.SetIllumination(1, values.infraredLevel); break;
    case ACQ_COMMAND_WHITE: hw.SetIllumination(2, values.whiteLevel); break;
    default: break;
  }
}

int CLiveVideo::Run()
{
  CHardware& hw = *m_hardware;
  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));

  for (int command : {ACQ_COMMAND_BRIGHTNESS, ACQ_COMMAND_CONTRAST, ACQ_COMMAND_HUE, ACQ_COMMAND_SATURATION,
                      ACQ_COMMAND_INFRARED, ACQ_COMMAND_WHITE})
    ApplyVideoValue(command);

  if (hw.m_powered == 0) {
    if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hw.m_powered = 1;
  }

  Sleep(kSettleMs);
  bool stop = false;
  const DWORD start = GetTickCount();
  m_frameCount = 0;
  m_msPerFrame = 0.0;
  while (!stop) {
    hw.StartFrameGrab();
    // SendMessage returns only when the owner has handled the frame, so the buffers are not
    // exchanged under it while the next grab runs alongside.
    if (m_owner) m_owner->SendMessage(WM_ACQ_FRAME_READY, 0, 0);
    hw.FinishFrameGrab();
    // Taking the word and clearing it is one step, so a command written meanwhile waits for
    // the next frame instead of being lost.
    const int command = m_command.exchange(ACQ_COMMAND_NONE);
    switch (command) {
      // A stop takes effect after the current pass, so even one written during the settling time
      // still lets one frame through.
      case ACQ_COMMAND_STOP: stop = true; break;
      case ACQ_COMMAND_BRIGHTNESS:
      case ACQ_COMMAND_CONTRAST:
      case ACQ_COMMAND_HUE:
      case ACQ_COMMAND_SATURATION:
      case ACQ_COMMAND_INFRARED:
      case ACQ_COMMAND_WHITE: ApplyVideoValue(command); break;
      default: break;
    }
    const unsigned int frames = ++m_frameCount;
    // The average since the loop began, not the last frame's time: 90 frames in 3,000 ms give
    // 33.3.
    m_msPerFrame = (double)(GetTickCount() - start) / frames;
    Sleep(0);
  }

  hw.InfraredLedsOff();
  hw.WhiteLedsOff();
  if (m_owner) m_owner->PostMessage(WM_ACQ_FINISHED, 0, 0);
  return 0;
}

DWORD RunWorkerThread(void* object)
{
  static_cast<CLiveVideo*>(object)->Run();
  return 0;
}

bool StartWorkerThread(CLiveVideo* object, CWnd* owner)
{
  if (!object) return false;
  object->m_owner = owner;
  if (!owner) return false;
  // Starting suspended lets the handle and priority be set before Run executes.
  HANDLE thread = CreateThread(RunWorkerThread, object, CREATE_SUSPENDED, nullptr);
  object->m_thread = thread;
  if (!thread) return false;
  SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
  ResumeThread(thread);
  return true;
}

// Waits without limit, so Run must already have been told to stop. The owner's thread should call
// this only after WM_ACQ_FINISHED, since a worker still inside SendMessage needs that thread to
// answer. Clearing the handle makes a second call harmless.
void EndWorkerThread(CLiveVideo* object)
{
  if (!object || !object->m_thread) return;
  WaitForSingleObject(object->m_thread, INFINITE);
  CloseHandle(object->m_thread);
  object->m_thread = nullptr;
}
