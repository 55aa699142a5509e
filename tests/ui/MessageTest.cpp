// Messages between threads and windows, timers, the message map and window geometry.
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace korvane::ui;
using korvane::ui::test::RunFor;
using korvane::ui::test::RunUntilIdle;

// Exchanges messages with one recording window and checks what its handlers noted down. The
// fixture creates that window as a popup on the test's own thread, so posted messages, timer ticks
// and messages sent from another thread reach it only while that thread runs its loop through
// RunFor or RunUntilIdle. Handlers append to plain vectors, which the tests read on that same
// thread afterwards. The geometry test adds a child window of the same class, and the screen test
// needs no window.
const UINT WM_TEST_FRAME = WM_APP + 0x101;
const UINT WM_TEST_DONE = WM_APP + 0x102;

class CRecorderWnd : public CWnd {
public:
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    // Built once, on the first dispatch, and shared by all instances. The entries are member
    // pointers, so the this passed to Dispatch decides which window's vectors are filled.
    static const MessageMap<CRecorderWnd> map{
        MapMessage(WM_TEST_FRAME, &CRecorderWnd::OnFrame),
        MapMessage(WM_TEST_DONE, &CRecorderWnd::OnDone),
        MapCommand(42, &CRecorderWnd::OnCommand42),
        MapCommandRange(100, 109, &CRecorderWnd::OnRange),
    };
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  LRESULT OnFrame(WPARAM w, LPARAM)
  {
    onUiThread = onUiThread && IsUiThread();
    // The worker must still be waiting while the handler runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Counted after the sleep: had SendMessage returned early, the worker would still read the old
    // value and its before + 1 check would fail.
    handled++;
    return (LRESULT)w * 2;
  }
  LRESULT OnDone(WPARAM w, LPARAM)
  {
    order.push_back((int)w);
    return 0;
  }
  void OnCommand42() { commands.push_back(42); }
  void OnRange(UINT id) { commands.push_back((int)id); }
  void OnTimer(UINT_PTR id) override
  {
    timerIds.push_back(id);
    timerOnUi = IsUiThread();
    // Ticks every 10 ms over 150 ms would leave far more than two ids, so a size of exactly 2
    // shows that the kill took effect.
    if (timerIds.size() >= 2) KillTimer(id);
  }
  void OnLButtonDown(UINT, CPoint p) override { clicks.push_back(p); }
  // Atomic because the worker reads it while the handler's thread writes it.
  std::atomic<int> handled{0};
  bool onUiThread = true;
  std::vector<int> order;
  std::vector<int> commands;
  std::vector<UINT_PTR> timerIds;
  bool timerOnUi = false;
  std::vector<CPoint> clicks;
};

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    ASSERT_TRUE(wnd.Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(100, 200, 300, 350), nullptr, 0));
  }
  CRecorderWnd wnd;
};

TEST_F(WindowTest, WorkerSendBlocksUntilHandledAndPostsArriveInOrder)
{
  std::vector<LRESULT> results;
  std::atomic<bool> finished{false};
  HWND hwnd = wnd.m_hWnd;
  std::thread worker([&] {
    for (int i = 1; i <= 5; ++i) {
      int before = wnd.handled;
      results.push_back(::SendMessage(hwnd, WM_TEST_FRAME, (WPARAM)i, 0));
      // Returning means the handler has run to its end.
      EXPECT_EQ(wnd.handled, before + 1);
    }
    // PostMessage does not wait, so finished can turn true with some of these still queued;
    // RunUntilIdle after the join drains them.
    for (int i = 0; i < 20; ++i) ::PostMessage(hwnd, WM_TEST_DONE, (WPARAM)i, 0);
    finished = true;
  });
  while (!finished) RunFor(5);
  // Joining before the loop has ended would deadlock: the worker's SendMessage waits for this
  // thread to handle the message.
  worker.join();
  RunUntilIdle();
  EXPECT_EQ(results, (std::vector<LRESULT>{2, 4, 6, 8, 10}));
  EXPECT_TRUE(wnd.onUiThread);
  ASSERT_EQ(wnd.order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(wnd.order[i], i);
}

TEST_F(WindowTest, TimerFiresOnTheUserInterfaceThreadUntilKilled)
{
  wnd.SetTimer(7, 10);
  RunFor(150);
  ASSERT_EQ(wnd.timerIds.size(), 2u);
  EXPECT_EQ(wnd.timerIds[0], 7u);
  EXPECT_TRUE(wnd.timerOnUi);
}

TEST_F(WindowTest, CommandsRouteThroughTheMessageMap)
{
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(42, 0), 0);
  // The high word 1 marks an accelerator; routing goes by the low word, and 105 lies within 100 to
  // 109. The next id, 110, is just past the range and records nothing.
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(105, 1), 0);  // accelerator
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(110, 0), 0);  // not mapped
  EXPECT_EQ(wnd.commands, (std::vector<int>{42, 105}));

  static const ACCEL keys[] = {{FVIRTKEY, VK_F5, 101}, {FVIRTKEY | FCONTROL, 'N', 42}};
  CAcceleratorTable table(keys, 2);
  MSG f5{wnd.m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  MSG n{wnd.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {0, 0}};
  EXPECT_TRUE(table.Translate(&wnd, &f5));
  EXPECT_FALSE(table.Translate(&wnd, &n)) << "Ctrl is not held";
  EXPECT_EQ(wnd.commands.back(), 101);
}

TEST_F(WindowTest, ChildGeometryClicksAndDestroy)
{
  CRecorderWnd child;
  ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 70), &wnd, 5));
  EXPECT_EQ(wnd.GetDlgItem(5), &child);
  EXPECT_EQ(child.GetParent(), &wnd);
  CRect r;
  child.GetWindowRect(&r);
  // Parent origin (100, 200) plus the child's rectangle: left 100 + 10, top 200 + 20, right 100 +
  // 60, bottom 200 + 70.
  EXPECT_EQ(r, CRect(110, 220, 160, 270));
  CPoint p(3, 4);
  child.ClientToScreen(&p);
  EXPECT_EQ(p, CPoint(113, 224));
  test::Click(&child, CPoint(7, 8));
  ASSERT_EQ(child.clicks.size(), 1u);
  EXPECT_EQ(child.clicks[0], CPoint(7, 8));
  // Kept aside because the checks after DestroyWindow need the old handle value.
  HWND h = child.m_hWnd;
  child.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(wnd.GetDlgItem(5), nullptr);
  EXPECT_FALSE(::PostMessage(h, WM_TEST_DONE, 0, 0)) << "a gone window takes no messages";
}

TEST(ScreenTest, WorkAreaLiesInsideTheScreen)
{
  EnsureApplication();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_GT(cx, 0);
  EXPECT_GT(cy, 0);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_LE(work.right - work.left, cx);
  EXPECT_LE(work.bottom - work.top, cy);
}

}  // namespace
