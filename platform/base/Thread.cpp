/*
 * Runs routines on std::thread behind CThread objects and Win32-shaped handle calls, and keeps a
 * program clock whose rate can be changed. A CThread and its running routine share one State,
 * whose lock guards the flags, the routine and the exit code. Resume starts the routine, and Run
 * records its result and wakes the waiters in Wait. The handle calls find the CThread in g_handles
 * and hold a reference while they use it. Sleep, GetTickCount and timed waits convert through the
 * same clock rate.
 */
#include "platform/base/Thread.h"

#include "platform/base/Assert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <time.h>
#include <unordered_map>

namespace {

uint64_t RealMicroseconds()
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// The clock runs at g_rate times real time from the point (real, program) where the rate was
// last set, so that it never jumps when the rate changes.
std::mutex g_clockLock;
double g_rate = 1.0;
// Zero means the rate was never set; ProgramMicroseconds then returns plain real time.
uint64_t g_rateSetReal = 0;
double g_rateSetProgram = 0.0;

// Program time is the time at the last rate change plus the scaled real time since. With the rate
// set to 10 at program time 5000, 200 real microseconds later it gives 5000 + 200 * 10 = 7000.
double ProgramMicroseconds()
{
  std::lock_guard<std::mutex> guard(g_clockLock);
  uint64_t real = RealMicroseconds();
  if (g_rateSetReal == 0) return (double)real;
  return g_rateSetProgram + (double)(real - g_rateSetReal) * g_rate;
}

// A program-time span in real microseconds.
std::chrono::microseconds RealSpan(DWORD milliseconds)
{
  // At rate 10, 1000 ms become 100000 real microseconds. The rate is read once, so a later
  // SetClockRate does not change a wait already begun.
  double rate = GetClockRate();
  return std::chrono::microseconds((int64_t)((double)milliseconds * 1000.0 / rate));
}

}  // namespace

void SetClockRate(double rate)
{
  // Written as a negated test so that NaN is refused along with zero and negative rates.
  if (!(rate > 0.0)) return;
  // Read before g_clockLock is taken, because ProgramMicroseconds takes the same non-recursive
  // mutex.
  double now = ProgramMicroseconds();
  std::lock_guard<std::mutex> guard(g_clockLock);
  g_rateSetReal = RealMicroseconds();
  g_rateSetProgram = now;
  g_rate = rate;
}

double GetClockRate()
{
  std::lock_guard<std::mutex> guard(g_clockLock);
  return g_rate;
}

struct CThread::State {
  std::mutex lock;
  std::condition_variable done;
  std::function<DWORD()> routine;
  bool started = false;
  bool finished = false;
  DWORD exitCode = 0;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::thread thread;

  void Run()
  {
    DWORD code = 0xFFFFFFFF;
    // An exception escaping a thread would end the program; it is reported and the thread ends.
    try {
      code = routine();
    } catch (...) {
      ReportAssertion(__FILE__, __LINE__, "thread routine ended with an exception");
    }
    // Declared before the guard, so it is destroyed after the lock is released: destructors of
    // captured objects then run without the State lock held.
    std::function<DWORD()> finishedRoutine;
    std::lock_guard<std::mutex> guard(lock);
    finishedRoutine.swap(routine);  // what the routine holds goes once it has run
    exitCode = code;
    finished = true;
    done.notify_all();
  }
};

CThread::CThread(std::function<DWORD()> routine, bool suspended) : m_state(std::make_shared<State>())
{
  m_state->routine = std::move(routine);
  if (!m_state->routine) {
    ReportAssertion(__FILE__, __LINE__, "thread without a routine");
    m_state->started = m_state->finished = true;
    return;
  }
  if (!suspended) Resume();
}

CThread::~CThread()
{
  std::thread& thread = m_state->thread;
  // A thread that was never resumed, or was detached, is not joinable, so the destructor returns
  // without waiting.
  if (!thread.joinable()) return;
  // A routine that deletes its own thread object cannot wait for itself.
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();
  else
    thread.join();
}

void CThread::Resume()
{
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (m_state->started) return;
  m_state->started = true;
  try {
    // The new thread holds its own reference to State, so Run can still lock it and record the
    // result after the CThread is gone.
    std::shared_ptr<State> state = m_state;
    m_state->thread = std::thread([state] { state->Run(); });
  } catch (const std::system_error&) {
    ReportAssertion(__FILE__, __LINE__, "thread could not be started");
    m_state->finished = true;
    m_state->exitCode = 0xFFFFFFFF;
    m_state->routine = nullptr;
  }
}

void CThread::SetPriority(int priority) { m_state->priority = priority; }

int CThread::GetPriority() const { return m_state->priority; }

// A thread that has not been resumed is not finished either, so it is waited for like a running
// one. Zero milliseconds just tests the flag.
DWORD CThread::Wait(DWORD milliseconds)
{
  std::unique_lock<std::mutex> guard(m_state->lock);
  auto finished = [this] { return m_state->finished; };
  if (milliseconds == INFINITE)
    m_state->done.wait(guard, finished);
  else
    m_state->done.wait_for(guard, RealSpan(milliseconds), finished);
  return m_state->finished ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CThread::GetExitCode(DWORD& code) const
{
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (!m_state->finished) return FALSE;
  code = m_state->exitCode;
  return TRUE;
}

bool CThread::IsRunning() const
{
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->started && !m_state->finished;
}

void CThread::Detach()
{
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (m_state->thread.joinable()) m_state->thread.detach();
}

namespace {

// Open handles. A call that is waiting on a handle keeps its thread object alive even when
// another thread closes the handle meanwhile.
std::mutex g_handlesLock;
std::unordered_map<HANDLE, std::shared_ptr<CThread>> g_handles;
std::atomic<DWORD> g_nextThreadId{1};

std::shared_ptr<CThread> Lookup(HANDLE handle)
{
  std::lock_guard<std::mutex> guard(g_handlesLock);
  auto it = g_handles.find(handle);
  return it == g_handles.end() ? nullptr : it->second;
}

}  // namespace

HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags, DWORD* threadId)
{
  if (!routine) return nullptr;
  auto thread = std::make_shared<CThread>([routine, parameter] { return routine(parameter); },
                                          (flags & CREATE_SUSPENDED) != 0);
  HANDLE handle = thread.get();
  {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles[handle] = std::move(thread);
  }
  if (threadId) *threadId = g_nextThreadId.fetch_add(1);
  return handle;
}

DWORD ResumeThread(HANDLE handle)
{
  std::shared_ptr<CThread> thread = Lookup(handle);
  if (!thread) return 0xFFFFFFFF;
  DWORD code = 0;
  // Neither running nor finished means still suspended. The result is the suspend count before the
  // call: 1 for a thread still to be started, 0 for one already started.
  bool waiting = !thread->IsRunning() && !thread->GetExitCode(code);
  thread->Resume();
  return waiting ? 1 : 0;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
  std::shared_ptr<CThread> thread = Lookup(handle);
  if (!thread) return FALSE;
  thread->SetPriority(priority);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
  std::shared_ptr<CThread> thread = Lookup(handle);
  return thread ? thread->Wait(milliseconds) : WAIT_FAILED;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* code)
{
  std::shared_ptr<CThread> thread = Lookup(handle);
  if (!thread || !code) return FALSE;
  // A suspended thread has no exit code yet and so reports STILL_ACTIVE too.
  if (!thread->GetExitCode(*code)) *code = STILL_ACTIVE;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
  std::shared_ptr<CThread> thread;
  {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) return FALSE;
    thread = std::move(it->second);
    g_handles.erase(it);
  }
  // Without this, dropping the last reference would join the running routine and block the caller.
  thread->Detach();
  return TRUE;
}

void Sleep(DWORD milliseconds)
{
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(RealSpan(milliseconds));
}

// Goes through 64 bits because converting a double too large for DWORD directly is undefined. A
// count of 4294967301 ms comes out as 5.
DWORD GetTickCount()
{
  // Milliseconds since start-up, wrapping at 32 bits like the original's counter.
  return (DWORD)(uint64_t)(ProgramMicroseconds() / 1000.0);
}
