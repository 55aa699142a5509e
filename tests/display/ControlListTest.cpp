// The owner-drawn lists, their header and the owner-drawn popup menu.
#include "display/XPListCtrl.h"
#include "display/XPMenu.h"
#include "tests/display/ControlFixture.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

class XPListTest : public ControlTest {
protected:
  // Row i shows i + 1, a date and an empty note, and carries i as item data, which later
  // identifies it after a sort. InsertColumn is called on the derived class, so only the two list
  // types named here may be passed in.
  void Fill(CListCtrl& list, CXPHeaderCtrl& header, int rows)
  {
    list.SetFont(&font);
    for (int c = 0; c < 3; ++c) {
      const wchar_t* titles[] = {L"#", L"Date", L"Note"};
      if (auto* x = dynamic_cast<CXPListCtrl*>(&list)) x->InsertColumn(c, titles[c], 90);
      else static_cast<CXPListCtrla&>(list).InsertColumn(c, titles[c], 90);
    }
    for (int i = 0; i < rows; ++i) {
      list.InsertItem(i, CString(std::to_wstring(i + 1)));
      list.SetItemText(i, 1, L"2026-12-15");
      list.SetItemData(i, (DWORD_PTR)i);
    }
    header.m_SortShown = 1;
  }
  CMFont font{18, 400, L"Arial"};
};

TEST_F(XPListTest, RowsAreMeasuredAtCreationAndDrawnWithTheirColours)
{
  CXPListCtrl list;
  // The fonts are set before Create because the row height is measured while the window is being
  // created.
  list.m_pFont = &font;
  list.m_Header.m_pFont = &font;
  ASSERT_TRUE(list.Create(0, CRect(10, 10, 310, 210), &host, 1121));
  Fill(list, list.m_Header, 5);
  // One row for each way of drawing: row 1 selected, row 2 flagged, row 3 marked, and rows 0 and 4
  // plain.
  list.m_RowFlags[2] = 1;
  list.m_MarkedRow = 3;
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.ShowWindow(SW_SHOW);
  CRect r0, r1;
  ASSERT_TRUE(list.GetItemRect(0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &r1, LVIR_BOUNDS));
  EXPECT_EQ(r0.Height(), 20);  // floor(1.1 × 18 + 0.5)
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(list.GetHeaderCtrl(), &list.m_Header);
  EXPECT_EQ(list.m_Header.m_Count, 3);
  HDITEM item{HDI_FORMAT, 0, nullptr, 0, 0, 0};
  list.m_Header.GetItem(0, &item);
  EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);
  // The selected row is also the hot row: it is drawn as selected.
  test::MoveMouse(&list, CPoint(r1.left + 50, r1.top + 5));
  EXPECT_EQ(list.m_HotRow, 1);
  SaveRender(&list, "exam-list");
  CBitmap shot;
  ASSERT_TRUE(Render(&list, shot));
  // The probe sits in the first column, 2 pixels below the row's top, so it reads the row's ground
  // and not its number.
  EXPECT_EQ(PixelAt(shot, r1.left + 60, r1.top + 2), RGB(111, 127, 143));
  CRect r3;
  list.GetItemRect(3, &r3, LVIR_BOUNDS);
  EXPECT_EQ(PixelAt(shot, r3.left + 60, r3.top + 2), RGB(0, 255, 255));
  CRect r4;
  list.GetItemRect(4, &r4, LVIR_BOUNDS);
  EXPECT_EQ(PixelAt(shot, r4.left + 60, r4.top + 2), RGB(255, 255, 255));
  // Row 2's first column is in the flag colour.
  CRect r2;
  list.GetItemRect(2, &r2, LVIR_BOUNDS);
  bool magenta = false;
  // The whole 90-pixel column is searched, as where the digit's strokes fall depends on the font.
  for (int x = r2.left; x < r2.left + 90; ++x)
    for (int y = r2.top; y < r2.bottom; ++y) magenta = magenta || PixelAt(shot, x, y) == RGB(255, 0, 255);
  EXPECT_TRUE(magenta);
  // Below the rows the list's own background.
  EXPECT_EQ(PixelAt(shot, 150, 190), RGB(246, 246, 240));
}

TEST_F(XPListTest, RowFlagsHoldForRowsPastTheFirstThousand)
{
  CXPListCtrl list;
  list.m_pFont = &font;
  list.m_Header.m_pFont = &font;
  ASSERT_TRUE(list.Create(0, CRect(10, 10, 310, 210), &host, 1123));
  Fill(list, list.m_Header, 1100);
  list.m_RowFlags[1090] = 1;
  EXPECT_EQ(list.m_RowFlags[1091], 0);
  // as_const picks the const operator, so this read can't add the row it asks for.
  EXPECT_EQ(std::as_const(list.m_RowFlags)[5000], 0) << "a row never set reads 0";
  list.m_RowFlags[-1] = 1;  // lands nowhere
  EXPECT_EQ(std::as_const(list.m_RowFlags)[-1], 0);
  list.ShowWindow(SW_SHOW);
  // Rows are painted only while in view. Scrolling to 1091 brings its neighbours 1089 and 1090
  // into the 200-pixel window with it.
  list.EnsureVisible(1091, FALSE);
  CBitmap shot;
  ASSERT_TRUE(Render(&list, shot));
  auto magentaIn = [&](int row) {
    CRect r;
    EXPECT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    for (int x = r.left; x < r.left + 90; ++x)
      for (int y = std::max(0, (int)r.top); y < r.bottom; ++y)
        if (PixelAt(shot, x, y) == RGB(255, 0, 255)) return true;
    return false;
  };
  EXPECT_TRUE(magentaIn(1090));
  // The rows on both sides are checked, so a flag looked up one row off would show.
  EXPECT_FALSE(magentaIn(1089));
  EXPECT_FALSE(magentaIn(1091));
  list.m_RowFlags.Clear();
  EXPECT_EQ(list.m_RowFlags[1090], 0);
}

TEST_F(XPListTest, RightClickDeselectsAndOnlyTheExamListTellsItsParent)
{
  CXPListCtrl exams;
  CXPListCtrla patients;
  exams.m_pFont = patients.m_pFont = &font;
  ASSERT_TRUE(exams.Create(0, CRect(0, 0, 300, 200), &host, 1122));
  ASSERT_TRUE(patients.Create(CRect(0, 210, 300, 410), &host));
  // This Create takes no id; the list supplies 1080 itself.
  EXPECT_EQ(patients.GetDlgCtrlID(), 1080);
  Fill(exams, exams.m_Header, 4);
  Fill(patients, patients.m_Header, 4);
  for (CListCtrl* list : {(CListCtrl*)&exams, (CListCtrl*)&patients}) {
    list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CRect r;
    list->GetItemRect(2, &r, LVIR_BOUNDS);
    // Cleared so that only what the right click sends is counted.
    host.messages.clear();
    test::Click(list, CPoint(20, r.top + 3), test::Button::Right);
    EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), 0u);
    std::vector<HostMessage> notes = host.Of(WM_NOTIFY);
    if (list == &exams) {
      ASSERT_EQ(notes.size(), 1u);
      // -5 is NM_RCLICK. The notification still names row 2, the one under the pointer, although
      // its selection is gone by now.
      EXPECT_EQ(notes[0].code, -5);
      EXPECT_EQ(notes[0].item, 2);
      EXPECT_EQ(notes[0].point.y, r.top + 3);
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

TEST_F(XPListTest, AClickBelowTheLastRowChangesNothing)
{
  CXPListCtrl list;
  list.m_pFont = &font;
  ASSERT_TRUE(list.Create(0, CRect(0, 0, 300, 300), &host, 1123));
  Fill(list, list.m_Header, 3);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  host.messages.clear();
  test::Click(&list, CPoint(30, 280));
  // A standard list drops its selection on a click in the empty area; this one must keep it, for a
  // single and a double click alike. Three rows end far above y = 280.
  test::DoubleClick(&list, CPoint(30, 280));
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), (UINT)LVIS_SELECTED);
  EXPECT_TRUE(host.Of(WM_NOTIFY).empty());
  // A click on a row selects it alone and tells the parent.
  CRect r;
  list.GetItemRect(0, &r, LVIR_BOUNDS);
  test::Click(&list, CPoint(30, r.top + 2));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_EQ(list.GetSelectionMark(), 0);
  // The selection moved as well, but Of() leaves out the item changes, so only the click remains.
  ASSERT_EQ(host.Of(WM_NOTIFY).size(), 1u);
  EXPECT_EQ(host.Of(WM_NOTIFY)[0].code, NM_CLICK);
}

// A positive result puts b first, so the larger item data comes to the top. The data are row
// numbers from 0 to 3, so the difference fits an int.
int CALLBACK_Descending(LPARAM a, LPARAM b, LPARAM) { return (int)(b - a); }

TEST_F(XPListTest, HeaderShowsTheSortColumnAndAColumnClickReachesTheParent)
{
  CXPListCtrla list;
  list.m_pFont = &font;
  list.m_Header.m_pFont = &font;
  ASSERT_TRUE(list.Create(CRect(0, 0, 300, 200), &host));
  Fill(list, list.m_Header, 4);
  // A cell text far wider than its 90-pixel column, to be drawn along with the rest.
  list.SetItemText(0, 2, CString(std::wstring(120, L'x').c_str()));
  list.m_Header.m_SortColumn = 1;
  list.m_Header.m_SortAscending = 1;
  list.ShowWindow(SW_SHOW);
  SaveRender(&list, "patient-list-ascending");
  CBitmap shot;
  ASSERT_TRUE(Render(&list.m_Header, shot));
  CRect item;
  list.m_Header.GetItemRect(1, &item);
  // The arrow: 9 pixels wide at the bottom, 1 at the top.
  int x = item.right - 8, y0 = item.top + (item.Height() - 5) / 2;
  int bottom = 0, top = 0;
  for (int i = x - 9; i < x; ++i) {
    // Each comparison adds 0 or 1, so the sums are the widths of the arrow's bottom and top rows.
    bottom += PixelAt(shot, i, y0 + 4) == RGB(95, 159, 175);
    top += PixelAt(shot, i, y0) == RGB(95, 159, 175);
  }
  EXPECT_EQ(bottom, 9);
  EXPECT_EQ(top, 1);
  bool caption = false;
  // Stops at right - 24, short of the arrow, which has the same colour and would otherwise pass
  // for the caption.
  for (int i = item.left + 8; i < item.right - 23; ++i)
    for (int y = item.top; y < item.bottom; ++y) caption = caption || PixelAt(shot, i, y) == RGB(95, 159, 175);
  EXPECT_TRUE(caption);
  // Descending turns the arrow over: its wide row is now at y0, so the left corner is coloured
  // there and not four rows below.
  list.m_Header.m_SortAscending = 0;
  ASSERT_TRUE(Render(&list.m_Header, shot));
  EXPECT_EQ(PixelAt(shot, x - 9, y0), RGB(95, 159, 175));
  EXPECT_NE(PixelAt(shot, x - 9, y0 + 4), RGB(95, 159, 175));
  // A caption of 120 characters is read as 99.
  wchar_t text[100];
  // The buffer takes 100 characters with the closing null, which leaves 99 for text.
  HDITEM hd{HDI_TEXT, 0, text, 100, 0, 0};
  HDITEM set{HDI_TEXT, 0, const_cast<wchar_t*>(std::wstring(120, L'y').c_str()), 0, 0, 0};
  std::wstring longText(120, L'y');
  // The text has to live until SetItem has read it, so the item points into the named string.
  set.pszText = longText.data();
  list.m_Header.SetItem(2, &set);
  list.m_Header.GetItem(2, &hd);
  EXPECT_EQ(std::wstring(text).size(), 99u);
  host.messages.clear();
  test::Click(&list.m_Header, CPoint(item.left + 10, 5));
  std::vector<HostMessage> notes = host.Of(WM_NOTIFY);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, LVN_COLUMNCLICK);
  // For a column click the host stores iSubItem, so this is the column number.
  EXPECT_EQ(notes[0].item, 1);
  // Sorting moves the selection mark with its row.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetSelectionMark(0);
  // Data 0, 1, 2, 3 become 3, 2, 1, 0. The selected row with data 0 goes from the first place to
  // the last, index 3, and its mark must go along.
  list.SortItems(&CALLBACK_Descending, 0);
  EXPECT_EQ(list.GetItemData(0), (DWORD_PTR)3);
  EXPECT_EQ(list.GetSelectionMark(), 3);
  EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED), (UINT)LVIS_SELECTED);
}

TEST_F(ControlTest, MenuItemsFollowTheScreenAndRadioWinsOverCheck)
{
  CXPMenu menu;
  EXPECT_EQ(menu.m_ItemWidth, 302);
  EXPECT_EQ(menu.m_ItemHeight, 30);
  // The second argument asks for the radio dot and the third for the check; the first item sets
  // both.
  menu.AppendItem(101, 1, 1, L"Both flags", L"F1");
  menu.AppendItem(102, 0, 1, L"Checked", L"");
  menu.AppendItem(103, 0, 0, L"Plain", L"Ctrl+P");
  CXPMenu* sub = menu.AppendSubMenu(L"More", L"");
  ASSERT_NE(sub, nullptr);
  sub->AppendItem(201, 0, 0, L"Inside", L"");
  test::UiScript script;
  bool looked = false;
  // TrackPopupMenu blocks until the menu closes, so the checks are handed over beforehand and run
  // while it is open.
  script.InspectMenu([&](const CMenu&) {
    std::vector<CWnd*> popups = OpenPopupMenus();
    ASSERT_EQ(popups.size(), 1u);
    CRect r;
    popups[0]->GetClientRect(&r);
    // A margin of 2 pixels runs round the items, so item i starts at y = 2 + 30 × i. The entry
    // with the submenu is i = 3, from y = 92.
    EXPECT_EQ(r.Width(), 302 + 4);
    EXPECT_EQ(r.Height(), 4 * 30 + 4);
    // Over the submenu entry: it opens beside it.
    test::MoveMouse(popups[0], CPoint(50, 2 + 3 * 30 + 10));
    ASSERT_EQ(OpenPopupMenus().size(), 2u);
    SaveRender(popups[0], "menu");
    SaveRender(OpenPopupMenus()[1], "menu-submenu");
    CBitmap shot;
    ASSERT_TRUE(Render(popups[0], shot));
    // The first item shows the red dot and no green check.
    bool red = false, green = false;
    // Rows 2 to 31 are the first item and 32 to 61 the second; x below 30 keeps the search to the
    // mark beside the text.
    for (int y = 2; y < 32; ++y)
      for (int x = 2; x < 30; ++x) {
        red = red || PixelAt(shot, x, y) == RGB(175, 0, 0);
        green = green || PixelAt(shot, x, y) == RGB(0, 159, 0);
      }
    EXPECT_TRUE(red);
    EXPECT_FALSE(green);
    green = false;
    for (int y = 32; y < 62; ++y)
      for (int x = 2; x < 30; ++x) green = green || PixelAt(shot, x, y) == RGB(0, 159, 0);
    EXPECT_TRUE(green);
    looked = true;
  });
  // 201 belongs to the submenu: its command must reach the same host as one of the main menu.
  script.AnswerMenu(201);
  EXPECT_TRUE(menu.TrackPopupMenu(0, 400, 300, &host));
  // Without this the test would pass even if the callback had not run.
  EXPECT_TRUE(looked);
  EXPECT_TRUE(OpenPopupMenus().empty());
  test::RunUntilIdle();
  ASSERT_EQ(host.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(host.Of(WM_COMMAND)[0].wParam), 201);
}

}  // namespace
