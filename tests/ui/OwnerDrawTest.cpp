// Window classes, owner-drawn report lists and their header.
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WndClass.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace korvane::ui;

// Checks how window classes steer clicks and how report lists store, sort, measure and paint their
// rows. CClassWnd picks its class and width in PreCreateWindow and counts clicks, while
// CCountingList counts the rows it is asked to draw. The list tests make a popup host, put a list
// in it, add columns before rows, then compare what the list reads back with what went in.
// Painting is driven through RenderToBitmap, so draw counts, requested cells and single pixels can
// be checked at once.
class CClassWnd : public CWnd {
public:
  explicit CClassWnd(UINT style) : m_classStyle(style) {}
  BOOL PreCreateWindow(CREATESTRUCT& cs) override
  {
    cs.lpszClass = AfxRegisterWndClass(m_classStyle, LoadCursor(nullptr, IDC_HAND));
    cs.style |= WS_CHILD;
    cs.cx = 50;
    return TRUE;
  }
  void OnLButtonDown(UINT, CPoint) override { ++downs; }
  void OnLButtonDblClk(UINT, CPoint) override { ++doubles; }
  int downs = 0, doubles = 0;
  UINT m_classStyle;
};

TEST(WndClassTest, SameArgumentsGiveTheSameClassAndOnlyDoubleClickClassesGetThem)
{
  EnsureApplication();
  EXPECT_EQ(AfxRegisterWndClass(CS_DBLCLKS, nullptr), AfxRegisterWndClass(CS_DBLCLKS, nullptr));
  EXPECT_NE(AfxRegisterWndClass(CS_DBLCLKS, nullptr), AfxRegisterWndClass(0, nullptr));
  EXPECT_EQ(FindWndClass(L"no such class"), nullptr);
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
  CClassWnd plain(0), dbl(CS_DBLCLKS);
  ASSERT_TRUE(plain.Create(nullptr, L"", WS_VISIBLE, CRect(0, 0, 10, 40), &host, 1));
  // Both windows end up 50 wide whatever width is passed here, so the first covers x 0 to 50 and
  // this one 60 to 110, without overlap.
  ASSERT_TRUE(dbl.Create(nullptr, L"", WS_VISIBLE, CRect(60, 0, 70, 40), &host, 2));
  CRect r;
  plain.GetClientRect(&r);
  EXPECT_EQ(r.Width(), 50);  // PreCreateWindow's size
  test::DoubleClick(&plain, CPoint(5, 5));
  test::DoubleClick(&dbl, CPoint(5, 5));
  // Without CS_DBLCLKS the second press arrives as another plain button-down; with it, the second
  // press becomes the double-click message, leaving one down and one double.
  EXPECT_EQ(plain.downs, 2);
  EXPECT_EQ(plain.doubles, 0);
  EXPECT_EQ(dbl.downs, 1);
  EXPECT_EQ(dbl.doubles, 1);
}

// Compares instead of subtracting, since the difference of two LPARAM values may not fit the int
// result.
int CompareData(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; }

class CCountingList : public CListCtrl {
public:
  void DrawItem(LPDRAWITEMSTRUCT d) override
  {
    ++drawn;
    last = d->itemID;
    CListCtrl::DrawItem(d);
  }
  void MeasureItem(LPMEASUREITEMSTRUCT mi) override { mi->itemHeight = 25; }
  int drawn = 0;
  UINT last = 0;
};

TEST(ListCtrlTest, ALongOwnerDrawnListPaintsOnlyItsVisibleRowsAndSorts)
{
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CCountingList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 300), &host, 5));
  list.InsertColumn(0, L"Value", LVCFMT_LEFT, 120);
  list.InsertColumn(1, L"Text", LVCFMT_LEFT, 120);
  // The fixed seed gives the same data on every run.
  std::mt19937 random(7);
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    list.InsertItem(i, L"");
    list.SetItemData(i, random() % 1000000);
  }
  EXPECT_EQ(list.GetItemCount(), n);
  list.SortItems(&CompareData, 0);
  // Less-or-equal, because random values below 1000000 may repeat among 100000 rows. ASSERT stops
  // at the first pair out of order instead of reporting thousands.
  for (int i = 1; i < n; ++i) ASSERT_LE(list.GetItemData(i - 1), list.GetItemData(i));
  CBitmap shot;
  ASSERT_TRUE(test::RenderToBitmap(&list, shot));
  EXPECT_GT(list.drawn, 0);
  // Rows are 25 high, so 300 pixels hold 12, and one more is allowed for a partly visible row: at
  // most 13 draws out of 100000 rows.
  EXPECT_LE(list.drawn, 300 / 25 + 1);
  CRect r0, r1, sub;
  ASSERT_TRUE(list.GetItemRect(0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &r1, LVIR_BOUNDS));
  EXPECT_EQ(r0.Height(), 25);
  // The bounds end with the columns, 120 + 120, not with the 400 pixel client width. That is why
  // the hit test below finds row 1 at x 130 but nothing at x 300.
  EXPECT_EQ(r0.Width(), 240);
  ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_LABEL, sub));
  EXPECT_EQ(sub, CRect(120, r1.top, 240, r1.bottom));
  EXPECT_EQ(list.HitTest(CPoint(130, r1.top + 3)), 1);
  EXPECT_EQ(list.HitTest(CPoint(300, r1.top + 3)), -1);
  list.EnsureVisible(5000, FALSE);
  EXPECT_LE(list.GetTopIndex(), 5000);
  // Together with the line before: top <= 5000 < top + page, so row 5000 is on the visible page.
  EXPECT_GT(list.GetTopIndex() + list.GetCountPerPage(), 5000);
}

// Rows keep their cells packed in one string: replacing, skipping, inserting and deleting
// cells, and a row made in one call, must read back as cell-by-cell setting would.
TEST(ListCtrlTest, CellTextsReadBackThroughEveryEdit)
{
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &host, 6));
  for (int c = 0; c < 4; ++c) list.InsertColumn(c, L"C", LVCFMT_LEFT, 50);
  // Asks for five cells although the list starts with four columns, so the last entry also checks
  // that reading past the columns gives an empty text.
  auto cells = [&](int row) {
    std::vector<CString> out;
    for (int c = 0; c < 5; ++c) out.push_back(list.GetItemText(row, c));
    return out;
  };
  using Cells = std::vector<CString>;

  ASSERT_EQ(list.InsertItem(0, L"a"), 0);
  EXPECT_TRUE(list.SetItemText(0, 2, L"c"));  // skips cell 1
  EXPECT_EQ(cells(0), (Cells{L"a", L"", L"c", L"", L""}));
  // Fills the cell that was skipped, then the neighbours change to shorter and longer texts; each
  // edit must leave the other cells as they were.
  EXPECT_TRUE(list.SetItemText(0, 1, L"longer b"));
  EXPECT_TRUE(list.SetItemText(0, 0, L""));
  EXPECT_TRUE(list.SetItemText(0, 2, L"C2"));
  EXPECT_FALSE(list.SetItemText(0, 4, L"past the columns"));
  EXPECT_EQ(cells(0), (Cells{L"", L"longer b", L"C2", L"", L""}));

  const LPCTSTR row[] = {L"x", nullptr, L"z", L"w", L"dropped"};
  // Five cells for four columns: the null one reads as empty and the fifth is dropped. Inserting
  // at 0 moves the earlier row to index 1.
  ASSERT_EQ(list.InsertItem(0, row, 5, 77), 0);
  EXPECT_EQ(list.GetItemData(0), 77u);
  EXPECT_EQ(cells(0), (Cells{L"x", L"", L"z", L"w", L""}));
  EXPECT_EQ(cells(1), (Cells{L"", L"longer b", L"C2", L"", L""}));

  // Cells from index 1 on move right in every row: x, empty, z, w becomes x, empty, empty, z, w.
  // Deleting column 0 then moves all of them left, which brings row 1 back to the texts it had
  // before the insertion.
  list.InsertColumn(1, L"New", LVCFMT_LEFT, 50);
  EXPECT_EQ(cells(0), (Cells{L"x", L"", L"", L"z", L"w"}));
  EXPECT_TRUE(list.DeleteColumn(0));
  EXPECT_EQ(cells(0), (Cells{L"", L"", L"z", L"w", L""}));
  EXPECT_EQ(cells(1), (Cells{L"", L"longer b", L"C2", L"", L""}));
}

COLORREF PixelAt(CBitmap& shot, int x, int y)
{
  // Rows lie bottom-up in memory, so in a bitmap 300 high y 0 is stored row 299. Each pixel is
  // three bytes in blue, green, red order, hence the swapped indexes below. There is no bounds
  // check: x and y must lie inside the bitmap.
  const BYTE* px = shot.GetBits() + (size_t)(shot.GetHeight() - 1 - y) * CBitmap::Stride(shot.GetWidth()) + 3 * x;
  return RGB(px[2], px[1], px[0]);
}

// Rows appended in one call read back as rows inserted one by one would, behind the rows already
// there, the selection mark staying on its row; the list lays itself out once for all of them,
// so its scroll bar reaches the last row.
TEST(ListCtrlTest, RowsAppendedInOneCallAreWholeAndScrollable)
{
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &host, 7));
  for (int c = 0; c < 3; ++c) list.InsertColumn(c, L"C", LVCFMT_LEFT, 100);
  const LPCTSTR first[] = {L"first", L"f1", L"f2"};
  ASSERT_EQ(list.InsertItem(0, first, 3, 5), 0);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetSelectionMark(0);
  CBitmap before;
  ASSERT_TRUE(test::RenderToBitmap(&list, before));
  // x 392 is right of the three 100 pixel columns, and a single row needs no scrolling, so plain
  // background shows here. The same pixel is tested again after the append.
  EXPECT_EQ(PixelAt(before, 392, 150), RGB(255, 255, 255));

  const int n = 1000;
  std::vector<CString> names;
  for (int k = 0; k < n; ++k) names.push_back(CString(L"row " + std::to_wstring(k)));
  // The callback fills the cell pointers of new row k and returns its item data. The call itself
  // returns the index of the first new row, 1 here, since one row was already there.
  EXPECT_EQ(list.AppendItems(n, 4, [&](int k, LPCTSTR* cells) -> DWORD_PTR {
    // Stores a pointer into the string held by names, so names must stay alive and unchanged
    // during the append; a temporary string would leave it dangling.
    cells[0] = names[(size_t)k];
    cells[1] = k % 2 ? L"odd" : nullptr;  // a null cell is empty
    cells[2] = L"two";
    cells[3] = L"past the columns";
    return (DWORD_PTR)(100 + k);
  }), 1);
  ASSERT_EQ(list.GetItemCount(), n + 1);
  EXPECT_EQ(list.GetItemText(0, 0), L"first");
  EXPECT_EQ(list.GetItemData(0), 5u);
  EXPECT_EQ(list.GetSelectionMark(), 0);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
  for (int k : {0, 1, 500, n - 1}) {
    EXPECT_EQ(list.GetItemText(k + 1, 0), names[(size_t)k]);
    EXPECT_EQ(list.GetItemText(k + 1, 1), k % 2 ? L"odd" : L"");
    EXPECT_EQ(list.GetItemText(k + 1, 2), L"two");
    EXPECT_EQ(list.GetItemText(k + 1, 3), L"");
    EXPECT_EQ(list.GetItemData(k + 1), (DWORD_PTR)(100 + k));
  }
  // With nothing to append there is no first new row, so the result is -1.
  EXPECT_EQ(list.AppendItems(0, 3, [](int, LPCTSTR*) -> DWORD_PTR { return 0; }), -1);

  // Past the columns, the scroll bar is all that can paint over the background.
  CBitmap shot;
  ASSERT_TRUE(test::RenderToBitmap(&list, shot));
  EXPECT_NE(PixelAt(shot, 392, 150), RGB(255, 255, 255));
  list.EnsureVisible(n, FALSE);
  // n is the index of the last row, as the list holds n + 1, so the page must end exactly there.
  EXPECT_EQ(list.GetTopIndex() + list.GetCountPerPage(), n + 1);
}

// An owner-data list keeps item data and states only: a paint asks for the cells of the rows in
// view, however many rows there are, and reading, selection and sorting work on its rows as on
// rows with texts of their own.
TEST(ListCtrlTest, OwnerDataListAsksOnlyForTheCellsItDraws)
{
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &host, 8));
  for (int c = 0; c < 3; ++c) list.InsertColumn(c, L"C", LVCFMT_LEFT, 100);
  ASSERT_EQ(list.InsertItem(0, L"own"), 0);
  std::vector<std::pair<DWORD_PTR, int>> asked;
  list.SetCellTexts([&](DWORD_PTR data, int column) {
    asked.emplace_back(data, column);
    return CString((std::to_wstring(data) + L"/" + std::to_wstring(column)).c_str());
  });
  EXPECT_EQ(list.GetItemCount(), 0) << "emptied";
  const int n = 100000;
  std::vector<DWORD_PTR> data((size_t)n);
  // Row k carries 1000 + k, so a requested cell shows which row it belongs to: row 5 answers as
  // 1005.
  for (int k = 0; k < n; ++k) data[(size_t)k] = (DWORD_PTR)(1000 + k);
  ASSERT_EQ(list.AppendItems(data), 0);
  ASSERT_EQ(list.GetItemCount(), n);
  EXPECT_TRUE(asked.empty());

  CBitmap shot;
  ASSERT_TRUE(test::RenderToBitmap(&list, shot));
  const size_t page = (size_t)list.GetCountPerPage();
  ASSERT_GT(page, 0u);
  // Three columns for each whole row of the page, and at most one more, partly visible row. That
  // extra row has index page, so the largest data value asked for is 1000 + page.
  EXPECT_GE(asked.size(), page * 3);
  EXPECT_LE(asked.size(), (page + 1) * 3);
  for (auto [row, column] : asked) EXPECT_LE(row, (DWORD_PTR)(1000 + page));

  EXPECT_EQ(list.GetItemText(5, 1), L"1005/1");
  EXPECT_EQ(list.GetItemText(5, 3), L"") << "past the columns";
  // Refused, since the texts come from the callback. For the same reason the text given to
  // InsertItem below is ignored, and only the item data set after it decides what the row reads.
  EXPECT_FALSE(list.SetItemText(5, 1, L"x"));
  ASSERT_EQ(list.InsertItem(1, L"ignored"), 1);
  list.SetItemData(1, 7);
  EXPECT_EQ(list.GetItemText(1, 0), L"7/0");
  // Takes the extra row out again, so that row k holds 1000 + k for the sort below.
  ASSERT_TRUE(list.DeleteItem(1));

  list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(2);
  // Sorts descending, which sends row 2, data 1002, to index n - 1 - 2 = n - 3. Selection and mark
  // must travel with it, and Down then moves on to n - 2, data 1001.
  list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }, 0);
  EXPECT_EQ(list.GetItemText(0, 0), CString((std::to_wstring(1000 + n - 1) + L"/0").c_str()));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), n - 3);
  EXPECT_EQ(list.GetSelectionMark(), n - 3);
  EXPECT_EQ(list.GetItemText(n - 3, 2), L"1002/2");
  list.OnKeyDown(VK_DOWN, 1, 0);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), n - 2);
  EXPECT_EQ(list.GetItemText(n - 2, 0), L"1001/0");

  // Taking the callback away empties the list as well, and rows keep their own texts again.
  list.SetCellTexts(nullptr);
  EXPECT_EQ(list.GetItemCount(), 0);
  ASSERT_EQ(list.InsertItem(0, L"own again"), 0);
  EXPECT_EQ(list.GetItemText(0, 0), L"own again");
}

}  // namespace
