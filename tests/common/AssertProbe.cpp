// Provokes assertion reports without a handler of its own, so that TestMainTest can see the test
// main fail the tests that caused them. Not a test of its own.
#include "platform/base/Assert.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Probe, MainThread) { ASSERT(1 + 1 == 3); }

TEST(Probe, WorkerThread)
{
  std::thread worker([] { ASSERT(2 + 2 == 5); });
  worker.join();
}

TEST(Probe, OwnHandler)
{
  int reports = 0;
  const AssertHandler previous = SetAssertHandler([&](const char*, int, const char*) { ++reports; });
  ASSERT(3 + 3 == 7);
  std::thread worker([] { ASSERT(4 + 4 == 9); });
  worker.join();
  SetAssertHandler(previous);
  EXPECT_EQ(reports, 2);
}

TEST(Probe, Clean) { ASSERT(1 + 1 == 2); }
