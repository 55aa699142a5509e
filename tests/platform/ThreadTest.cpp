/*
 * Covers the CThread class, the Win32-style thread functions on handles, and the tick counter. The
 * routines signal through atomics, so a test decides when a routine may finish. Short waits show
 * that something has not happened yet, while long ones are upper limits that a passing run does
 * not use up.
 */
#include "platform/base/Assert.h"
#include "platform/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// Polls until the condition holds or a generous time has passed.
template <class F>
bool Eventually(F condition)
{
  // Tries for about 5 seconds; the condition is then evaluated once more for the result, so it
  // must bear repeated calls.
  for (int i = 0; i < 500 && !condition(); ++i) Sleep(10);
  return condition();
}

TEST(CThreadTest, SuspendedRoutineRunsOnlyAfterResume)
{
  std::atomic<bool> ran{false};
  CThread thread([&] { ran = true; return DWORD(42); }, true);
  // Gives a routine that was wrongly started time to show itself.
  Sleep(50);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(thread.IsRunning());
  DWORD code = 0;
  // Before the routine has ended there is no exit code, and the call says so by returning false.
  EXPECT_FALSE(thread.GetExitCode(code));
  EXPECT_EQ(thread.Wait(20), (DWORD)WAIT_TIMEOUT);

  thread.SetPriority(THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(thread.GetPriority(), THREAD_PRIORITY_HIGHEST);
  thread.Resume();
  thread.Resume();  // a second resume changes nothing
  EXPECT_EQ(thread.Wait(5000), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(thread.GetExitCode(code));
  EXPECT_EQ(code, 42u);
  // Waiting again on a finished thread succeeds at once.
  EXPECT_EQ(thread.Wait(0), (DWORD)WAIT_OBJECT_0);
}

TEST(CThreadTest, JoinTimesOutWhileTheRoutineSleeps)
{
  std::atomic<bool> release{false};
  CThread thread([&] {
    while (!release) Sleep(5);
    return DWORD(0);
  }, false);
  EXPECT_TRUE(thread.IsRunning());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(thread.Wait(50), (DWORD)WAIT_TIMEOUT);
  // The limit is 45 and not 50 ms, to leave room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  release = true;
  EXPECT_EQ(thread.Wait(INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_FALSE(thread.IsRunning());
}

TEST(CThreadTest, NeverResumedThreadGoesWithoutRunning)
{
  // Declared outside the block, so that it outlives the thread that refers to it.
  std::atomic<bool> ran{false};
  { CThread thread([&] { ran = true; return DWORD(0); }, true); }
  Sleep(20);
  EXPECT_FALSE(ran);
}

TEST(CThreadTest, ExceptionInRoutineIsReportedNotFatal)
{
  int reports = 0;
  AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++reports; });
  CThread thread([]() -> DWORD { throw 1; }, false);
  EXPECT_EQ(thread.Wait(5000), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(thread.GetExitCode(code));
  // The exit code of a routine that threw is all ones, which is -1 as a DWORD.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  SetAssertHandler(previous);
  EXPECT_EQ(reports, 1);
}

// The parameter points to two atomics: the test sets the first to let the routine go on, and the
// routine sets the second when it is done.
DWORD PollRoutine(void* parameter)
{
  auto* flags = static_cast<std::atomic<int>*>(parameter);
  while (flags[0] == 0) Sleep(2);
  flags[1] = 1;
  return 7;
}

TEST(Win32Threads, CreateResumeWaitAndClose)
{
  std::atomic<int> flags[2] = {0, 0};
  DWORD id = 0;
  HANDLE thread = CreateThread(PollRoutine, flags, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
  DWORD code = 0;
  // Unlike CThread::GetExitCode, this call succeeds before the end and gives STILL_ACTIVE.
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  // The result is the suspend count before the call: 1 for the suspended thread, then 0 once it
  // runs.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 30), (DWORD)WAIT_TIMEOUT);
  flags[0] = 1;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(thread));

  // A closed handle is refused by every call.
  EXPECT_FALSE(CloseHandle(thread));
  EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_FAILED);
  EXPECT_EQ(ResumeThread(thread), 0xFFFFFFFFu);
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_FALSE(SetThreadPriority(nullptr, 0));
  EXPECT_EQ(CreateThread(nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Win32Threads, ClosingARunningThreadDoesNotWaitForIt)
{
  // Static, because the routine may still read the flags after the handle is closed, and even
  // after a failed test has returned. The values are set anew in case the test is repeated in one
  // process.
  static std::atomic<int> flags[2];
  flags[0] = 0;
  flags[1] = 0;
  HANDLE thread = CreateThread(PollRoutine, flags, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));  // returns at once although the routine still waits
  EXPECT_EQ(flags[1], 0);
  flags[0] = 1;
  // With the handle closed there is nothing left to wait on, so the flag is polled.
  EXPECT_TRUE(Eventually([] { return flags[1] == 1; }));
}

TEST(TickCount, AdvancesWithSleep)
{
  DWORD start = GetTickCount();
  Sleep(30);
  DWORD elapsed = GetTickCount() - start;  // unsigned difference stays right across the wrap
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace
