// The spreadsheet settings dialog driven off screen: its pages as the operator sees them, the
// label clicks and colours, what OK and Cancel store, and the question of unset settings.
#include "export/excel/ExcelSettingsDlg.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/common/TextFit.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace ui = korvane::ui::test;

namespace {

// Opens the three-page spreadsheet settings dialog and checks its drawing, its clicks and the
// flags it stores. SetUp copies both settings objects before switching the column flags on, and
// TearDown assigns them back and then checks that the drawn texts fitted. A scripted answer
// reaches the pages through the dialog object's own members, while stored flags are compared after
// DoModal has returned. Label states are judged by LabelColour from rendered pixels.
class ExcelSettingsDlgTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    // Started before a dialog is drawn; ExpectTextsFit in TearDown gives the verdict.
    korvane::test::StartTextFitCheck();
    m_settings = std::make_unique<CSettings>(g_Settings);
    m_new = std::make_unique<CNewSettings>(g_NewSettings);
    AllFlags('1');
    m_edition = g_IsQuenbyEdition;
    g_IsQuenbyEdition = 0;
  }
  void TearDown() override
  {
    g_Settings = *m_settings;
    g_NewSettings = *m_new;
    g_IsQuenbyEdition = m_edition;
    korvane::test::ExpectTextsFit("the spreadsheet settings");
    DataRootTest::TearDown();
  }
  // The flags are spread over two settings objects: three arrays in g_Settings and three single
  // characters in g_NewSettings. Setting one object alone would leave some boxes in their old
  // state.
  static void AllFlags(char c)
  {
    std::memset(g_Settings.excelWfColumns, c, sizeof g_Settings.excelWfColumns);
    std::memset(g_Settings.excelCtColumns, c, sizeof g_Settings.excelCtColumns);
    std::memset(g_Settings.excelWfCtColumns, c, sizeof g_Settings.excelWfCtColumns);
    g_NewSettings.excelWfExtraColumns[0] = c;
    g_NewSettings.excelWfCtExtraColumns[0] = c;
    g_NewSettings.excelWfCtExtraColumns[1] = c;
  }
  static std::string Folder()
  {
    const char* out = std::getenv("KORVANE_PICTURES");
    // A static local, so the tests of one run share a folder, and a temporary one is made at most
    // once.
    static const std::string folder = out ? out : korvane::test::MakeTempFolder("korvane-excel-settings-");
    return folder;
  }
  std::unique_ptr<CSettings> m_settings;
  std::unique_ptr<CNewSettings> m_new;
  korvane::test::MessageBoxRecorder m_boxes;
  int m_edition = 0;
};

// Draws the label off screen and returns the colour of its darkest pixel. If drawing fails the
// result is -1, which no RGB value equals, so the comparison in the test fails too.
COLORREF LabelColour(CWnd* label)
{
  CBitmap picture;
  if (!ui::RenderToBitmap(label, picture)) return (COLORREF)-1;
  // The darkest pixel is the text's own colour.
  COLORREF best = (COLORREF)-1;
  // One step above the largest possible sum, 3 * 255 = 765, so that even a white pixel is accepted
  // as the first candidate.
  int darkest = 3 * 256;
  const int w = picture.GetWidth(), h = picture.GetHeight(), stride = CBitmap::Stride(w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stride bytes apart, which can be more than 3 * w. Each pixel is stored as blue,
      // green, red, so the bytes are swapped for RGB below.
      const BYTE* p = picture.GetBits() + (size_t)y * stride + 3 * x;
      const int sum = p[0] + p[1] + p[2];
      if (sum < darkest) {
        darkest = sum;
        best = RGB(p[2], p[1], p[0]);
      }
    }
  return best;
}

TEST_F(ExcelSettingsDlgTest, PagesShowTheirBoxesOnTheGridWithTickPictures)
{
  CExcelSettingsDlg2 dlg(nullptr, 0);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    EXPECT_EQ("Spreadsheet Settings", d.GetWindowText().ToUtf8());
    EXPECT_EQ(3, dlg.m_tab.GetItemCount());
    EXPECT_TRUE(ui::RenderToPng(&d, CString((Folder() + "/spreadsheet-settings-wf.png").c_str())));
    CExcelSettingsPage& wf = dlg.m_wfPage;
    EXPECT_EQ(49, wf.BoxCount());
    EXPECT_EQ(RGB(0, 0, 255), LabelColour(wf.GetDlgItem(8416))) << "a checked box's label starts blue";
    EXPECT_EQ(RGB(0, 0, 255), LabelColour(wf.GetDlgItem(8462)));
    EXPECT_TRUE(wf.IsWindowVisible());
    EXPECT_FALSE(dlg.m_ctPage.IsWindowVisible());
    // The four columns of boxes, in dialog units of the page.
    std::set<int> columns;
    // The set merges equal left edges: boxes on the grid leave four values, and one that is out of
    // line would add a fifth.
    for (int k = 0; k < wf.BoxCount(); ++k) {
      CRect r;
      wf.Box(k).GetWindowRect(&r);
      wf.ScreenToClient(&r);
      columns.insert(r.left);
    }
    std::set<int> expected;
    for (int x : {21, 138, 256, 373}) {
      // The grid is given in dialog units. MapDialogRect turns it into pixels for the page's font,
      // so the expected edges aren't tied to one text size.
      CRect r(x, 0, x + 1, 1);
      wf.MapDialogRect(&r);
      expected.insert(r.left);
    }
    EXPECT_EQ(expected, columns);
    for (int k = 0; k < 3; ++k) {
      CBitmap shown;
      ASSERT_TRUE(ui::RenderToBitmap(&wf.Picture(k), shown));
      bool green = false;
      // Looks for a pixel with strong green and little blue and red, as a sign that the tick was
      // really drawn.
      for (int i = 0; i + 2 < shown.GetHeight() * CBitmap::Stride(shown.GetWidth()); i += 3)
        green = green || (shown.GetBits()[i + 1] > 120 && shown.GetBits()[i] < 60 && shown.GetBits()[i + 2] < 60);
      EXPECT_TRUE(green) << "tick picture " << k;
    }
    dlg.m_tab.ClickTab(1);
    EXPECT_TRUE(dlg.m_ctPage.IsWindowVisible());
    EXPECT_FALSE(wf.IsWindowVisible());
    EXPECT_TRUE(ui::RenderToPng(&d, CString((Folder() + "/spreadsheet-settings-ct.png").c_str())));
    dlg.m_tab.ClickTab(2);
    EXPECT_TRUE(dlg.m_wfctPage.IsWindowVisible());
    EXPECT_TRUE(ui::RenderToPng(&d, CString((Folder() + "/spreadsheet-settings-wfct.png").c_str())));
    ui::PressButton(&d, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(1, script.DialogsSeen());
}

TEST_F(ExcelSettingsDlgTest, LabelClicksToggleTheirBoxesAndColours)
{
  // Replaces the '1' flags from SetUp, so the boxes start cleared and their labels grey.
  AllFlags('0');
  CExcelSettingsDlg2 dlg(nullptr, 0);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    CExcelSettingsPage& wf = dlg.m_wfPage;
    CWnd* label = wf.GetDlgItem(8416);  // "First Name"
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(RGB(64, 64, 64), LabelColour(label));
    CRect r;
    label->GetWindowRect(&r);
    wf.ScreenToClient(&r);
    // The point lies 4 pixels left of the label and is sent to the page, so the area that reacts
    // is wider than the text.
    ui::Click(&wf, CPoint(r.left - 4, r.top + 3));
    EXPECT_EQ(BST_CHECKED, wf.Box(1).GetCheck());
    EXPECT_EQ(RGB(0, 0, 255), LabelColour(label));
    EXPECT_TRUE(ui::RenderToPng(&d, CString((Folder() + "/spreadsheet-settings-click.png").c_str())));
    // A heading reacts to no click and stays blue.
    CWnd* heading = wf.GetDlgItem(8456);
    heading->GetWindowRect(&r);
    wf.ScreenToClient(&r);
    ui::Click(&wf, CPoint(r.left + 2, r.top + 3));
    EXPECT_EQ(RGB(0, 0, 255), LabelColour(heading));
    int checked = 0;
    // Each comparison adds 0 or 1. The total of 1 is the box toggled above, which shows that the
    // click on the heading checked nothing.
    for (int k = 0; k < wf.BoxCount(); ++k) checked += wf.Box(k).GetCheck() == BST_CHECKED;
    EXPECT_EQ(1, checked);
    // Select All through its label, then one box off again.
    CWnd* all = wf.GetDlgItem(8462);
    all->GetWindowRect(&r);
    wf.ScreenToClient(&r);
    ui::Click(&wf, CPoint(r.left + 2, r.top + 3));
    for (int k = 0; k < wf.BoxCount(); ++k) EXPECT_EQ(BST_CHECKED, wf.Box(k).GetCheck()) << k;
    // Clearing one box also clears Select All, and checking it again restores Select All, because
    // the other boxes are still checked.
    ui::PressButton(&wf, 8040);
    EXPECT_EQ(BST_UNCHECKED, wf.SelectAll().GetCheck());
    ui::PressButton(&wf, 8040);
    EXPECT_EQ(BST_CHECKED, wf.SelectAll().GetCheck());
    ui::PressButton(&d, IDCANCEL);
  });
  dlg.DoModal();
  // Flag 1 belongs to the box that was checked by its label, so a Cancel that stored anything
  // would show here.
  EXPECT_EQ('0', g_Settings.excelWfColumns[1]) << "Cancel stores nothing";
}

TEST_F(ExcelSettingsDlgTest, OkStoresEveryBoxAndLeavesTheUnboxedCharacters)
{
  // No box on the page stands for characters 34 to 38. The 'x' is a value OK would not write by
  // itself, so it reveals whether they were touched.
  for (int i = 34; i <= 38; ++i) g_Settings.excelWfColumns[i] = 'x';
  {
    CExcelSettingsDlg2 dlg(nullptr, 0);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      // Select All starts checked on the wavefront page too: the 'x' characters have no box and
      // don't count against it.
      for (CExcelSettingsPage* page : dlg.m_pages) EXPECT_EQ(BST_CHECKED, page->SelectAll().GetCheck());
      // The boxes start checked, so one press clears them: '0' is expected at these two places and
      // '1' at the other places of the two arrays.
      ui::PressButton(&dlg.m_ctPage, 8162);  // CT flag 35
      ui::PressButton(&dlg.m_wfctPage, 8242);  // combined flag 47, the box at 14.3
      ui::PressButton(&d, IDOK);
    });
    dlg.DoModal();
  }
  for (int i = 0; i < 53; ++i)
    EXPECT_EQ(i >= 34 && i <= 38 ? 'x' : '1', g_Settings.excelWfColumns[i]) << i;
  for (int i = 0; i < 68; ++i) EXPECT_EQ(i == 35 ? '0' : '1', g_Settings.excelCtColumns[i]) << i;
  for (int i = 0; i < 89; ++i) EXPECT_EQ(i == 47 ? '0' : '1', g_Settings.excelWfCtColumns[i]) << i;

  // Started cleared: Cancel keeps the flags, OK writes '0' into every boxed character.
  AllFlags('1');
  // Cancel comes first, as it must leave the '1' flags for the second pass; after OK they are '0'.
  for (int answer : {IDCANCEL, IDOK}) {
    // With 1 as the second argument the boxes start cleared although the stored flags are '1';
    // with 0 they follow the flags.
    CExcelSettingsDlg2 dlg(nullptr, 1);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      for (CExcelSettingsPage* page : dlg.m_pages) {
        EXPECT_EQ(BST_UNCHECKED, page->SelectAll().GetCheck());
        for (int k = 0; k < page->BoxCount(); ++k) EXPECT_EQ(BST_UNCHECKED, page->Box(k).GetCheck());
      }
      ui::PressButton(&d, answer);
    });
    dlg.DoModal();
    const char want = answer == IDOK ? '0' : '1';
    EXPECT_EQ(want, g_Settings.excelWfCtColumns[0]);
    EXPECT_EQ(want, g_Settings.excelWfColumns[52]);
    EXPECT_EQ(want, g_Settings.excelCtColumns[67]);
    EXPECT_EQ(want, g_NewSettings.excelWfCtExtraColumns[1]);
  }
}

TEST_F(ExcelSettingsDlgTest, UnsetSettingsAreAskedFor)
{
  // The defaults count as not set, which is what makes EnsureExcelSettings ask.
  g_Settings.LoadDefaults();
  EXPECT_FALSE(ExcelSettingsAreSet());
  // The answers are used in order: No to the question, then OK to the notice that the exam won't
  // be saved.
  m_boxes.Answer(IDNO);
  m_boxes.Answer(IDOK);
  EXPECT_FALSE(EnsureExcelSettings(nullptr, true));
  ASSERT_EQ(2u, m_boxes.Boxes().size());
  // Find returns 0 when the text begins with this sentence; what follows it is left open.
  EXPECT_EQ(0, m_boxes.Boxes()[0].text.Find(L"The spreadsheet settings is not set yet."));
  EXPECT_EQ("The exam will not be saved to excel file.", m_boxes.Boxes()[1].text.ToUtf8());

  // Clears the two boxes seen so far, so the count at the end covers only the calls below.
  m_boxes.Clear();
  // Yes opens the settings dialog, whose OK makes the settings count as set. The second call then
  // returns true without asking, so the box count stays at 1.
  m_boxes.Answer(IDYES);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDOK); });
  EXPECT_TRUE(EnsureExcelSettings(nullptr, false));
  EXPECT_EQ(1, script.DialogsSeen());
  EXPECT_TRUE(ExcelSettingsAreSet());
  EXPECT_TRUE(EnsureExcelSettings(nullptr, false));
  EXPECT_EQ(1u, m_boxes.Boxes().size());
}

TEST_F(ExcelSettingsDlgTest, QuenbyEditionShrinksTheWindow)
{
  CRect normal, small;
  for (int edition : {0, 1}) {
    // Set before the dialog is built, and put back by TearDown.
    g_IsQuenbyEdition = edition;
    CExcelSettingsDlg2 dlg(nullptr, 0);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      // Measured inside the answer, because the window exists only while DoModal runs.
      d.GetWindowRect(edition ? &small : &normal);
      ui::PressButton(&d, IDCANCEL);
    });
    dlg.DoModal();
  }
  // Window sizes are whole pixels, so the scaled width may be off by a rounding of up to one.
  EXPECT_NEAR(0.66 * normal.Width(), small.Width(), 1.0);
  EXPECT_NEAR(0.77 * normal.Height(), small.Height(), 1.0);
}

}  // namespace
