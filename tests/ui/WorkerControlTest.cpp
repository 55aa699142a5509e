// Windows and controls used from a worker thread: the layer carries each call to the
// user-interface thread and waits for it, and a direct touch of a widget off that thread is
// reported.
#include "platform/base/Assert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WndImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace korvane::ui;
using korvane::ui::test::RunFor;
using korvane::ui::test::RunUntilIdle;

// Counts assertion reports while it lives.
class AssertCounter {
public:
  AssertCounter()
      : m_previous(SetAssertHandler([this](const char*, int, const char*) { ++m_count; }))
  {
  }
  ~AssertCounter() { SetAssertHandler(m_previous); }
  int Count() const { return m_count; }

private:
  std::atomic<int> m_count{0};
  AssertHandler m_previous;
};

class WorkerControlTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &host, 11));
    ASSERT_TRUE(check.Create(L"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 200, 60), &host, 12));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 200, 170), &host, 13));
  }

  // Runs body on a worker while this (the user-interface) thread keeps its loop going.
  void OnWorker(const std::function<void()>& body)
  {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      body();
      finished = true;
    });
    while (!finished) RunFor(2);
    worker.join();
    RunUntilIdle();
  }

  CWnd host;
  CEdit edit;
  CButton check;
  CComboBox combo;
};

TEST_F(WorkerControlTest, WorkerSetsAndReadsControlsThroughTheUserInterfaceThread)
{
  AssertCounter asserts;
  CString text, itemText;
  int checked = -1, count = -1, selected = -1;
  BOOL enabled = TRUE, visible = TRUE, translated = FALSE;
  UINT number = 0, dlgChecked = 9;
  SHORT shift = 1;
  CRect client;
  OnWorker([&] {
    ASSERT_FALSE(IsUiThread());
    edit.SetWindowText(L"from the worker");
    text = edit.GetWindowText();
    check.SetCheck(BST_CHECKED);
    checked = check.GetCheck();
    host.CheckDlgButton(12, BST_UNCHECKED);
    dlgChecked = host.IsDlgButtonChecked(12);
    host.SetDlgItemInt(11, 4711);
    number = host.GetDlgItemInt(11, &translated);
    combo.AddString(L"one");
    combo.AddString(L"two");
    combo.SetCurSel(1);
    count = combo.GetCount();
    selected = combo.GetCurSel();
    combo.GetLBText(1, itemText);
    check.EnableWindow(FALSE);
    enabled = check.IsWindowEnabled();
    edit.ShowWindow(SW_HIDE);
    visible = edit.IsWindowVisible();
    host.InvalidateRect(nullptr);
    host.GetClientRect(&client);
    shift = GetKeyState(VK_SHIFT);
  });
  EXPECT_EQ(text, CString(L"from the worker"));
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_EQ(dlgChecked, (UINT)BST_UNCHECKED);
  EXPECT_EQ(number, 4711u);
  EXPECT_TRUE(translated);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(itemText, CString(L"two"));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(visible);
  EXPECT_EQ(client.Width(), 300);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(asserts.Count(), 0) << "nothing touched a widget off the user-interface thread";
  // What the worker set is what the user-interface thread sees.
  EXPECT_EQ(edit.GetWindowText(), CString(L"4711"));
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_FALSE(check.IsWindowEnabled());
}

TEST_F(WorkerControlTest, TextAndCheckStateSetOnAWorkerReadBackThere)
{
  CString text;
  int checked = -1;
  OnWorker([&] {
    edit.SetWindowText(L"Scan 3 of 5");
    check.SetCheck(BST_CHECKED);
    text = edit.GetWindowText();
    checked = check.GetCheck();
  });
  EXPECT_EQ(text, CString(L"Scan 3 of 5"));
  EXPECT_EQ(checked, BST_CHECKED);
}

TEST_F(WorkerControlTest, ManyWorkersAtOnceKeepEveryCall)
{
  const int kWorkers = 4, kCalls = 25;
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) combo.AddString(L"item");
      ++done;
    });
  while (done < kWorkers) RunFor(2);
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(combo.GetCount(), kWorkers * kCalls);
}

TEST_F(WorkerControlTest, DirectWidgetTouchOffTheUserInterfaceThreadIsReported)
{
  AssertCounter asserts;
  WidgetOf(&edit);
  EXPECT_EQ(asserts.Count(), 0);
  std::thread worker([&] { WidgetOf(&edit); });
  worker.join();
  EXPECT_EQ(asserts.Count(), 1);
}

}  // namespace
