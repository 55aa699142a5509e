// What the service-tool tests share: a host window for the pictures, pixels read back from a
// memory picture, a folder where the rendered pictures stay to be looked at, waiting on the
// simulator's log, and an assertion handler that fails a test on any report it did not name.
#pragma once

#include "display/MemWnd.h"
#include "platform/base/Assert.h"
#include "platform/base/Thread.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "tests/common/ExpectedAsserts.h"
#include "tests/common/Pace.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace devicetest {

inline COLORREF PixelAt(const CMDC& dc, int x, int y)
{
  if (!dc.m_RGBData || x < 0 || y < 0 || x >= dc.m_w || y >= dc.m_h) return (COLORREF)-1;
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

// Pixels of one colour within [x1, x2) × [y1, y2).
inline int CountColor(const CMDC& dc, COLORREF color, int x1 = 0, int y1 = 0, int x2 = 1 << 20, int y2 = 1 << 20)
{
  int n = 0;
  for (int y = std::max(0, y1); y < std::min(dc.m_h, y2); ++y)
    for (int x = std::max(0, x1); x < std::min(dc.m_w, x2); ++x) n += PixelAt(dc, x, y) == color;
  return n;
}

// The rendered pictures stay after the run: $KORVANE_RENDER_DIR, else a folder of their own.
inline CString RenderPath(const char* name)
{
  static const std::string folder = [] {
    const char* d = std::getenv("KORVANE_RENDER_DIR");
    return d ? std::string(d) : korvane::test::MakeTempFolder("korvane-service-tools-");
  }();
  return CString((folder + "/" + name + ".png").c_str());
}

using korvane::test::RunUntil;

class ToolTest : public DeviceTest {
protected:
  void SetUp() override
  {
    // First: a report while the rest is set up fails the test too.
    m_asserts.Install();
    DeviceTest::SetUp();
    korvane::ui::EnsureApplication();
    // The tools on the simulated instrument, its clock ten times as fast.
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    SetClockRate(10.0);
  }
  void TearDown() override
  {
    DeviceTest::TearDown();
    m_asserts.Remove();
  }
  // The log lines after the first `from` ones that start with a call's name.
  std::vector<std::string> CallsSince(size_t from, const std::vector<std::string>& names) const
  {
    std::vector<std::string> all = sim.Log(), lines;
    for (size_t i = from; i < all.size(); ++i)
      for (const std::string& name : names)
        if (all[i].compare(0, name.size() + 1, name + "(") == 0) lines.push_back(all[i]);
    return lines;
  }

  // A widget call off the user-interface thread is reported and fails the test like any other
  // report; a test that provokes one names it here.
  korvane::test::ExpectedAsserts m_asserts;
};

}  // namespace devicetest
