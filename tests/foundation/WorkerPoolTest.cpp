#include "foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every index runs exactly once, with the pool and without it, for counts below, at and above
// the number of threads.
TEST(WorkerPool, EveryJobRunsOnce)
{
  ASSERT_GE(WorkerPoolSize(), 1);
  for (bool pooled : {true, false}) {
    const bool before = UseWorkerPool(pooled);
    for (int count : {0, 1, 3, WorkerPoolSize(), 1000}) {
      std::vector<std::atomic<int>> runs(count);
      ParallelFor(count, [&](int k) { runs[k].fetch_add(1); });
      for (int k = 0; k < count; ++k) ASSERT_EQ(runs[k].load(), 1) << pooled << " " << count;
    }
    UseWorkerPool(before);
  }
  EXPECT_EQ(UseWorkerPool(true), true);
}

// Two callers at once, each with jobs that start more jobs: nobody waits forever and nothing
// is lost or run twice.
TEST(WorkerPool, ConcurrentAndNestedCalls)
{
  const int kOuter = 40, kInner = 25;
  std::atomic<long> totals[2] = {};
  auto caller = [&](int who) {
    for (int round = 0; round < 20; ++round)
      ParallelFor(kOuter, [&](int k) {
        ParallelFor(kInner, [&](int j) { totals[who].fetch_add(k * kInner + j + 1); });
      });
  };
  std::thread a(caller, 0), b(caller, 1);
  a.join();
  b.join();
  const long n = kOuter * kInner;
  for (auto& t : totals) EXPECT_EQ(t.load(), 20 * n * (n + 1) / 2);
}

// One long job of a short task starts jobs of its own: the threads that ran out of outer jobs
// help with them instead of leaving them all to that job's thread.
TEST(WorkerPool, IdleThreadsHelpWithTheJobsOfAJob)
{
  // Two threads may both be busy with the outer jobs (the caller then waits); a third is free.
  if (WorkerPoolSize() < 3) GTEST_SKIP() << "fewer than three threads";
  std::mutex lock;
  std::set<std::thread::id> inner;
  std::atomic<bool> helped{false};
  // The jobs wait a while for a second thread to join in; a lone thread runs them all out once
  // the patience is over.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ParallelFor(2, [&](int k) {
    if (k == 1) return;
    ParallelFor(16, [&](int) {
      {
        std::lock_guard<std::mutex> hold(lock);
        inner.insert(std::this_thread::get_id());
        if (inner.size() > 1) helped = true;
      }
      while (!helped && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
  });
  EXPECT_TRUE(helped.load());
}

TEST(WorkerPool, ExceptionReachesTheCallerAfterTheOtherJobs)
{
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(64,
                           [&](int k) {
                             if (k == 5) throw std::runtime_error("job failed");
                             ran.fetch_add(1);
                           }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 63);
  // The pool still works afterwards.
  std::atomic<int> after{0};
  ParallelFor(10, [&](int) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 10);
}

}  // namespace
