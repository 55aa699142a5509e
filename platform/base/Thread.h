// Threads as the system uses them: created suspended, resumed, priority as a hint, joined with
// a time-out, closed. Fields two threads share are std::atomic.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <memory>

enum : int {
  THREAD_PRIORITY_LOWEST = -2,
  THREAD_PRIORITY_BELOW_NORMAL = -1,
  THREAD_PRIORITY_NORMAL = 0,
  THREAD_PRIORITY_ABOVE_NORMAL = 1,
  THREAD_PRIORITY_HIGHEST = 2,
};
enum : DWORD { WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFF, INFINITE = 0xFFFFFFFF };
enum : DWORD { CREATE_SUSPENDED = 0x4, STILL_ACTIVE = 259 };

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* parameter);

class CThread {
public:
  // The routine runs only after Resume when suspended is true.
  CThread(std::function<DWORD()> routine, bool suspended);
  ~CThread();  // joins a thread that is still running, unless detached
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  void Resume();
  void SetPriority(int priority);  // a hint only
  int GetPriority() const;
  // WAIT_OBJECT_0 once the routine has returned, WAIT_TIMEOUT otherwise.
  DWORD Wait(DWORD milliseconds);
  BOOL GetExitCode(DWORD& code) const;  // FALSE while still running
  bool IsRunning() const;
  // Lets a running routine finish on its own: the object can then go without waiting for it.
  void Detach();

private:
  struct State;
  std::shared_ptr<State> m_state;  // shared with the running routine
};

// Win32-shaped wrappers; a HANDLE from CreateThread is a CThread*. GetExitCodeThread gives
// STILL_ACTIVE while the routine runs. CloseHandle does not wait for a running routine, as on
// the original platform; it only gives up the handle. A handle that is not open fails.
HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags, DWORD* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
DWORD WaitForSingleObject(HANDLE thread, DWORD milliseconds);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
BOOL CloseHandle(HANDLE thread);

// The program's clock: Sleep, GetTickCount and the time-outs of the waits above run at a rate
// that a test may raise, so that device timing (motor moves, busy flash, frame pacing) passes
// quickly without changing what the code under test sees. 1 = real time.
void Sleep(DWORD milliseconds);
DWORD GetTickCount();
void SetClockRate(double rate);
double GetClockRate();
