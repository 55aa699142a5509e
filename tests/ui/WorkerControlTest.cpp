// Windows and controls used from a worker thread: the layer carries each call to the
// user-interface thread and waits for it, and a direct touch of a widget off that thread is
// reported.
#include "platform/base/Assert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"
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
  // The handler captures this, so it must not stay installed longer than the counter lives; the
  // destructor puts the previous one back.
  AssertCounter()
      : m_previous(SetAssertHandler([this](const char*, int, const char*) { ++m_count; }))
  {
  }
  ~AssertCounter() { SetAssertHandler(m_previous); }
  int Count() const { return m_count; }

private:
  // Atomic because a report can come from a worker thread. Declared before m_previous, so the
  // count is initialised before the handler that increments it is installed.
  std::atomic<int> m_count{0};
  AssertHandler m_previous;
};

class WorkerControlTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    EnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    // The ids 11, 12 and 13 matter: tests also reach these controls through the host's dialog-item
    // calls.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &host, 11));
    ASSERT_TRUE(check.Create(L"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 200, 60), &host, 12));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 200, 170), &host, 13));
  }

  // Runs body on a worker while this (the user-interface) thread keeps its loop going.
  void OnWorker(const std::function<void()>& body)
  {
    // Set by the worker after body returns, including an early return from a failed ASSERT inside
    // it, so the loop below still ends.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      body();
      finished = true;
    });
    while (!finished) RunFor(2);
    // Only after the loop has ended. Joining earlier would stop this thread from serving the calls
    // that body is waiting for, and neither side could go on.
    worker.join();
    RunUntilIdle();
  }

  // Declared before the controls, so it is destroyed after them.
  CWnd host;
  CEdit edit;
  CButton check;
  CComboBox combo;
};

TEST_F(WorkerControlTest, WorkerSetsAndReadsControlsThroughTheUserInterfaceThread)
{
  AssertCounter asserts;
  CString text, itemText;
  // The start values here and below differ from the expected ones, so a call that never ran or
  // wrote nothing shows up as a failure.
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
    // Id 12 is the check box, so this clears the tick set above. checked was read before it and
    // keeps BST_CHECKED, while the control ends up unchecked.
    host.CheckDlgButton(12, BST_UNCHECKED);
    dlgChecked = host.IsDlgButtonChecked(12);
    // Id 11 is the edit control, so the number replaces the text set earlier. text already holds
    // the old one, and the final check on this thread finds 4711.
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
    // Each call waits until it has been carried out, so this read comes after both writes above.
    text = edit.GetWindowText();
    checked = check.GetCheck();
  });
  EXPECT_EQ(text, CString(L"Scan 3 of 5"));
  EXPECT_EQ(checked, BST_CHECKED);
}

TEST_F(WorkerControlTest, WorkerFillsAListAndItsHeaderAndReadsThemBack)
{
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 14));
  // Installed after the list is created, so it counts only what happens from the worker's calls
  // on.
  AssertCounter asserts;
  CString cell;
  int rows = -1, columns = -1, headerItems = -1, selected = -1, selectedCount = -1, width = -1;
  DWORD_PTR data = 0;
  wchar_t heading[32] = {};
  CRect rowRect, columnRect;
  OnWorker([&] {
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, L"Date", LVCFMT_LEFT, 80);
    for (int i = 0; i < 3; ++i) {
      // Names count from 1 and rows from 0, so row 1 reads Patient 2; the item data of row 2 is
      // 100 + 2 = 102.
      list.InsertItem(i, FormatString(L"Patient %d", i + 1));
      list.SetItemText(i, 1, L"2025-01-02");
      list.SetItemData(i, 100 + i);
    }
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    rows = list.GetItemCount();
    columns = list.GetColumnCount();
    cell = list.GetItemText(1, 0);
    data = list.GetItemData(2);
    selected = list.GetNextItem(-1, LVNI_SELECTED);
    selectedCount = list.GetSelectedCount();
    list.GetItemRect(0, &rowRect, LVIR_BOUNDS);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    // Leaves headerItems and width at -1, so a missing header fails the checks below instead of
    // crashing the worker.
    if (!header) return;
    headerItems = header->GetItemCount();
    HDITEM item{};
    // Only the width is marked as valid, so the null text pointer in item is not applied and the
    // heading stays Name.
    item.mask = HDI_WIDTH;
    item.cxy = 150;
    header->SetItem(0, &item);
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = heading;
    // A length in characters, not bytes, matching heading, which is declared outside the lambda so
    // that it can be read after the worker ends.
    item.cchTextMax = 32;
    header->GetItem(0, &item);
    width = item.cxy;
    header->GetItemRect(1, &columnRect);
  });
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(cell, CString(L"Patient 2"));
  EXPECT_EQ(data, (DWORD_PTR)102);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(selectedCount, 1);
  EXPECT_GT(rowRect.Height(), 0);
  EXPECT_EQ(headerItems, 2);
  EXPECT_EQ(CString(heading), CString(L"Name"));
  EXPECT_EQ(width, 150);
  EXPECT_EQ(columnRect.left, 150) << "the second column starts where the widened first one ends";
  EXPECT_EQ(asserts.Count(), 0) << "nothing touched a widget off the user-interface thread";
  // Widening through the header must also change the list's own column, which started at 120.
  EXPECT_EQ(list.GetColumnWidth(0), 150);
}

TEST_F(WorkerControlTest, ManyWorkersAtOnceKeepEveryCall)
{
  const int kWorkers = 4, kCalls = 25;
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  // The workers share combo without a lock of their own, because each AddString is carried to the
  // user-interface thread. A lost or doubled call would move the count away from 4 * 25 = 100.
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) combo.AddString(L"item");
      ++done;
    });
  while (done < kWorkers) RunFor(2);
  // Every worker has made its last call by now, as done reaches kWorkers only then, so no join can
  // wait on a call that needs this thread.
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(combo.GetCount(), kWorkers * kCalls);
}

TEST_F(WorkerControlTest, DirectWidgetTouchOffTheUserInterfaceThreadIsReported)
{
  AssertCounter asserts;
  // The same touch on the user-interface thread comes first and must not be reported, so the one
  // report below can only come from the worker.
  WidgetOf(&edit);
  EXPECT_EQ(asserts.Count(), 0);
  std::thread worker([&] { WidgetOf(&edit); });
  // Joined without running the loop: WidgetOf is called directly and does not wait for this
  // thread.
  worker.join();
  EXPECT_EQ(asserts.Count(), 1);
}

}  // namespace
