// The planner screen: its layout and buttons, the information panel by mode and edition, the
// context menu's image choice and overlay switches, and what a plan change redraws.
#include "tests/planner/PlanFixture.h"

#include "planner/PreopDataDlg.h"

#include <algorithm>
#include <sstream>

namespace plannertest {
namespace {

using korvane::test::SummaryTest;

// Returns the entries whose rectangle starts exactly at the given top, in the order they were
// drawn. The pointers lead into the log, so the log must outlive the result and must not grow
// meanwhile. A line without text gives an empty vector, on which at(0) throws instead of reading
// past the end.
std::vector<const DCTextEntry*> OnLine(const std::vector<DCTextEntry>& log, int top)
{
  std::vector<const DCTextEntry*> out;
  for (const DCTextEntry& e : log)
    if (e.rect.top == top) out.push_back(&e);
  return out;
}

// Looks for the part inside each single entry; a text drawn in two pieces, such as a label and its
// value, is not found across them.
bool Contains(const std::vector<DCTextEntry>& log, const std::string& part)
{
  return std::any_of(log.begin(), log.end(), [&](const DCTextEntry& e) { return Utf8(e.text).find(part) != std::string::npos; });
}

// The helpers work on the fixture's planner, so a test calls MakePlanner before it uses them.
class PlannerTest : public PlanTest {
protected:
  // Draws the panel straight from the current record, so a test can change the exam's fields and
  // see the result without sending a message.
  std::vector<DCTextEntry> Panel()
  {
    return LogTexts(planner->m_MemDC, [&] { planner->DrawPlannerPanel(planner->m_Rect[5]); });
  }
  int LineTop(int k, int lines) const
  {
    const RECT& r = planner->m_Rect[5];
    return RoundToInt(r.top + k * (double)(r.bottom - r.top) / lines);
  }
  std::string Menu()
  {
    // A fresh menu replaces the previous one, so the dump holds just the entries built for the
    // present mode and switches.
    delete planner->m_pMenu;
    planner->m_pMenu = new CXPMenu;
    planner->BuildContextMenu();
    return Utf8(planner->m_pMenu->Dump());
  }
  // SendMessage returns after the handler has run, so the callers can check the result at once.
  void Command(UINT id) { planner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

TEST_F(PlannerTest, LayoutButtonsAndTheChildDisplay)
{
  CPlannerWnd& w = MakePlanner();
  // For the 1600 by 1000 planner the margin is 10, the displays start at 100, a column is 520 wide
  // and b is 440. That puts panel 4 at (1070, 100, 1590, 540), panel 5 at (1070, 550, 1590, 990)
  // and the large display at (10, 100, 1060, 990), which covers two columns and the gap between
  // them.
  const double m = 10, c = 100, third = (1600 - 40) / 3.0, b = (1000 - c - 20) / 2;
  EXPECT_EQ(CRect(w.m_Rect[4]), CRect(RoundToInt(3 * m + 2 * third), 100, RoundToInt(3 * m + 3 * third), RoundToInt(c + b)));
  EXPECT_EQ(CRect(w.m_Rect[5]), CRect(RoundToInt(3 * m + 2 * third), RoundToInt(c + b + m), RoundToInt(3 * m + 3 * third),
                                      RoundToInt(c + 2 * b + m)));
  EXPECT_EQ(CRect(w.m_LargeRect), CRect(10, 100, RoundToInt(2 * m + 2 * third), RoundToInt(c + 2 * b + m)));
  const RECT& r5 = w.m_Rect[5];
  // The button sits 2 pixels inside the panel's lower left corner: with panel 5 as above it is
  // (1072, 956, 1248, 988).
  const int bh = 32, bw = 176;
  CRect calc;
  w.calcButton.GetWindowRect(&calc);
  w.ScreenToClient(&calc);
  EXPECT_EQ(calc, CRect(r5.left + 2, r5.bottom - bh - 2, r5.left + bw + 2, r5.bottom - 2));
  EXPECT_TRUE(w.calcButton.IsWindowVisible());
  EXPECT_FALSE(w.exportButton.IsWindowVisible());
  EXPECT_EQ(Utf8(w.GetTitle()), "Toric Planner");
  CPlanWnd* plan = w.PlanDisplay();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->m_w, w.m_LargeRect.right - w.m_LargeRect.left);
  EXPECT_EQ(plan->showIncision, 1);
  EXPECT_EQ(plan->showPostEntire, 1);

  // A plan change redraws the panel alone; the relay passes the view toggle on with 0, 0.
  host.posted.clear();
  // The 7 and 9 are there to be dropped: were the arguments passed through, the host would not
  // receive 0 and 0.
  w.PostMessage(WM_TOGGLE_PLAN_VIEW, 7, 9);
  ui::RunUntilIdle();
  ASSERT_EQ(Posted(WM_TOGGLE_PLAN_VIEW), 1);
  EXPECT_EQ(host.posted.back().w, 0u);
  EXPECT_EQ(host.posted.back().l, 0);
}

TEST_F(PlannerTest, LensDragChangesOnlyThePanel)
{
  CPlannerWnd& w = MakePlanner();
  CPlanWnd& plan = *w.PlanDisplay();
  const std::vector<BYTE> before(w.m_MemDC.m_RGBData, w.m_MemDC.m_RGBData + (size_t)w.m_h * w.m_MemDC.Stride());
  // The second argument is the angle in degrees. Press and drag happen at the same point, yet the
  // axis becomes 100: it follows the pointer's position, not the distance dragged.
  const CPoint at = plan.EyePixel(2000, 100);
  ui::Press(&plan, at);
  ui::Drag(&plan, at);
  ui::Release(&plan, at);
  ui::RunUntilIdle();
  EXPECT_EQ(exam->m_preopToric.placementAxis, 100);
  const RECT& r5 = w.m_Rect[5];
  int inside = 0, outside = 0;
  for (int y = 0; y < w.m_h; ++y)
    for (int x = 0; x < w.m_w; ++x) {
      // The bitmap is stored bottom row first with 3 bytes per pixel, so screen row 0 is the last
      // row in memory. Stride is used instead of three times the width because rows may be padded.
      const size_t i = (size_t)(w.m_h - 1 - y) * w.m_MemDC.Stride() + 3 * (size_t)x;
      if (std::equal(before.begin() + i, before.begin() + i + 3, w.m_MemDC.m_RGBData + i)) continue;
      (x >= r5.left && x < r5.right && y >= r5.top && y < r5.bottom ? inside : outside)++;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(PlannerTest, PanelRowsColumnsAndUnsetCells)
{
  CPlannerWnd& w = MakePlanner();
  const int lines = 22;
  {
    const auto log = Panel();
    // The selected model (index 2, "T4") white, the others grey; Non-toric without lens columns.
    const auto t4 = OnLine(log, LineTop(10, lines));
    ASSERT_FALSE(t4.empty());
    EXPECT_EQ(Utf8(t4[0]->text), " T4");
    for (const DCTextEntry* e : t4) EXPECT_EQ(e->color, RGB(255, 255, 255)) << Utf8(e->text);
    const auto nonToric = OnLine(log, LineTop(8, lines));
    ASSERT_GE(nonToric.size(), 2u);
    EXPECT_EQ(Utf8(nonToric[0]->text), " Non-toric");
    EXPECT_EQ(Utf8(nonToric[1]->text), "0.00 D ");
    for (const DCTextEntry* e : nonToric) EXPECT_EQ(e->color, RGB(128, 128, 128)) << Utf8(e->text);
    // Name, lens cylinder and the residual: no lens columns, which the toric rows have.
    EXPECT_EQ(nonToric.size(), 4u);
    EXPECT_EQ(t4.size(), 6u);
    EXPECT_EQ(Utf8(OnLine(log, LineTop(18, lines)).at(0)->text), " Post-Op Entire Eye Astigmatism");
    SaveRender(&w, "planner-screen");
  }
  // lastLine is the lowest panel line that carries text in that mode.
  struct Case {
    int mode;
    int lastLine;
  };
  for (const Case& c : {Case{1, 6}, Case{2, 17}, Case{7, 10}}) {
    exam->m_preopToric.mode = c.mode;
    // Fields without a value hold a marker number. Printed like a normal value it would read
    // 1000000000, so the search for these digits shows that the cells were left empty.
    exam->m_preopToric.incisionAxis = kToricUnsetInt;
    exam->m_preopToric.siaCyl = kToricUnsetDouble;
    exam->m_preopToric.siaAxis = kToricUnsetInt;
    exam->m_preopToric.iclPlacementAxis = kToricUnsetInt;
    const auto log = Panel();
    int last = 0;
    // The maximum is taken over the log because entries are not assumed to be drawn from top to
    // bottom.
    for (const DCTextEntry& e : log) last = std::max(last, (int)e.rect.top);
    EXPECT_EQ(last, LineTop(c.lastLine, lines)) << c.mode;
    EXPECT_FALSE(Contains(log, "1000000000")) << c.mode;
    EXPECT_FALSE(Contains(log, "1000000000.00")) << c.mode;
  }
  // Printing: black on white in a silver frame.
  exam->m_preopToric.mode = 0;
  g_Printing = 1;
  const auto log = Panel();
  // Reset right after the drawing, since the flag is global and would turn later drawings black on
  // white.
  g_Printing = 0;
  EXPECT_EQ(OnLine(log, LineTop(0, lines)).at(0)->color, RGB(0, 0, 0));
  EXPECT_EQ(PixelOf(w.m_MemDC, w.m_Rect[5].left, w.m_Rect[5].top + 5), RGB(192, 192, 192));
  // Three pixels in from the left edge is already past the frame, where the paper white must show.
  EXPECT_EQ(PixelOf(w.m_MemDC, w.m_Rect[5].left + 3, w.m_Rect[5].bottom - 3), RGB(255, 255, 255));
}

TEST_F(PlannerTest, AdjustmentNoteAndTheTwelveRowsOfTheTopographyEdition)
{
  SetEdition(1);
  exam->m_preopToric.useAdjustment = 1;
  exam->m_preopToric.adjCornealCyl = 0.75;
  exam->m_preopToric.adjCornealAxis = 88;
  CPlannerWnd& w = MakePlanner();
  const auto log = Panel();
  const auto first = OnLine(log, LineTop(0, 26));
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(Utf8(first[1]->text), " (Adjustment Factor Used) ");
  EXPECT_EQ(first[1]->color, RGB(255, 143, 0));
  // With the adjustment on, the first line shows the adjusted corneal power of 0.75, after the
  // heading and the note.
  EXPECT_EQ(Utf8(first[2]->text), "0.75 D x ");
  // This is the order on the screen, not that of the model numbers: T2 comes before T3, although
  // the dialog of this edition knows them as models 9 and 1.
  const char* order[] = {" Non-toric", " T2", " T3", " T3+", " T4", " T5", " T5+", " T6", " T6+", " T7", " T8", " T9"};
  for (int row = 0; row < 12; ++row) EXPECT_EQ(Utf8(OnLine(log, LineTop(8 + row, 26)).at(0)->text), order[row]) << row;
  EXPECT_EQ(Utf8(OnLine(log, LineTop(22, 26)).at(0)->text), " Post-Op Entire Eye Astigmatism");
  (void)w;
}

TEST_F(PlannerTest, ImageChoiceAndOverlaySwitchesByMode)
{
  exam->m_colorImage = review_test::SimulatedEye();
  records[0].showEyeImage = 1;
  CPlannerWnd& w = MakePlanner();
  // When the exam has a colour picture, the record's flag turns that one on and leaves the
  // infrared one off.
  EXPECT_EQ(w.showColourImage, 1);
  EXPECT_EQ(w.showIrImage, 0);
  std::string menu = Menu();
  // A dumped entry is the command id, C for checked or - for unchecked, and the text, separated by
  // tabs.
  EXPECT_EQ(SummaryTest::Line(menu, 349), "349\tC\tShow color eye image\t");
  EXPECT_EQ(SummaryTest::Line(menu, 5124), "") << "the colour exam offers the two pictures";
  Command(IDC_PLANNER_IR_IMAGE);
  // The two pictures exclude each other: choosing one drops the other, and choosing the shown one
  // again turns both off. The record's flag stays set as long as one of them is shown.
  EXPECT_EQ(w.showColourImage, 0);
  EXPECT_EQ(w.showIrImage, 1);
  EXPECT_EQ(records[0].showEyeImage, 1);
  Command(IDC_PLANNER_IR_IMAGE);
  EXPECT_EQ(w.showIrImage, 0);
  EXPECT_EQ(records[0].showEyeImage, 0) << "both off clears the flag";
  EXPECT_EQ(w.PlanDisplay()->useColourImage, 0);

  // ids are the overlay commands expected below the menu's separator, in menu order.
  struct Case {
    int mode;
    std::vector<UINT> ids;
  };
  for (const Case& c : {Case{0, {5162, 284, 285, 286, 287, 288, 289}}, Case{1, {284, 285, 286, 287, 288, 289}},
                        Case{2, {284, 286, 292, 293}}, Case{5, {}}}) {
    exam->m_preopToric.mode = c.mode;
    menu = Menu();
    std::vector<UINT> after;
    bool separator = false;
    std::istringstream in(menu);
    std::string line;
    while (std::getline(in, line)) {
      if (line == "---") {
        separator = true;
        continue;
      }
      // Entries above the separator belong to the image choice and are skipped. stoul stops at the
      // first tab, so "284", a tab and the rest give 284.
      if (separator) after.push_back((UINT)std::stoul(line));
    }
    // Mode 5 has no overlay entries, yet its separator is still expected.
    EXPECT_TRUE(separator);
    EXPECT_EQ(after, c.ids) << c.mode;
  }

  // A switch turned off here stays off in the next planner.
  exam->m_preopToric.mode = 0;
  Command(289);
  // The command writes the shared switches as well as the open plan; a new planner takes its start
  // values from the shared ones.
  EXPECT_EQ(g_PlanShowSwitches.showPostEntire, 0);
  EXPECT_EQ(w.PlanDisplay()->showPostEntire, 0);
  CPlannerWnd& next = MakePlanner();
  EXPECT_EQ(next.PlanDisplay()->showPostEntire, 0);
  EXPECT_EQ(SummaryTest::Line(Menu(), 289), "289\t-\tShow post-op entire eye\t");
}

TEST_F(PlannerTest, ExamWithoutColourImageOffersTheRecordsFlag)
{
  // Set before MakePlanner, because the planner derives its image flags from the record while it
  // is built.
  records[0].showEyeImage = 1;
  CPlannerWnd& w = MakePlanner();
  EXPECT_EQ(w.showIrImage, 1);
  EXPECT_EQ(w.showColourImage, 0);
  EXPECT_EQ(SummaryTest::Line(Menu(), 5124), "5124\tC\tShow eye image\t");
  Command(5124);
  EXPECT_EQ(records[0].showEyeImage, 0);
  EXPECT_EQ(w.PlanDisplay()->showEyeImage, 0);
}

// The calculator opened after the lens was turned on the plan shows the turned axis, not the
// corneal one the stored incision defaults would give; after its OK the plan shows what the
// panels show.
TEST_F(PlannerTest, ToricCalculatorOpensOnTheTurnedLensAndThePlanFollowsItsOk)
{
  CPlannerWnd& w = MakePlanner();
  CPlanWnd* plan = w.PlanDisplay();
  ASSERT_EQ(exam->m_preopToric.placementAxis, 90);
  // 102 differs from the 90 the lens starts on, so the dialog's text tells the turned axis from
  // the default.
  const CPoint at = plan->EyePixel(2000, 102);
  ui::Press(plan, at);
  ui::Drag(plan, at);
  ui::Release(plan, at);
  ui::RunUntilIdle();
  ASSERT_EQ(exam->m_preopToric.placementAxis, 102);
  // Each call copies the buffer, so pictures taken at different times can be compared although the
  // plan keeps drawing into the same memory.
  auto picture = [&] {
    return std::vector<BYTE>(plan->m_MemDC.m_RGBData, plan->m_MemDC.m_RGBData + (size_t)plan->m_h * plan->m_MemDC.Stride());
  };
  // Runs the calculator once and returns the placement it showed on opening, read before anything
  // is typed. A null argument leaves that box alone.
  auto calculator = [&](const wchar_t* placement, const wchar_t* incision) {
    CString shown;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      shown = d.GetDlgItem(IDC_PREOP_PLACEMENT)->GetWindowText();
      // The incision has to be typed before the placement: a new incision puts the lens back on
      // the corneal axis and would overwrite a placement typed earlier.
      if (incision) ui::SetText(&d, IDC_PREOP_INCISION, incision);
      if (placement) ui::SetText(&d, IDC_PREOP_PLACEMENT, placement);
      ui::PressButton(&d, IDOK);
      if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
    });
    CRect face;
    w.calcButton.GetClientRect(&face);
    ui::Click(&w.calcButton, face.CenterPoint());
    ui::RunUntilIdle();
    return shown;
  };
  korvane::test::MessageBoxRecorder boxes;
  const auto before = picture();
  // OK without any typing must leave the turned axis and the stored incision as they are.
  EXPECT_EQ(calculator(nullptr, nullptr), L"102");
  EXPECT_EQ(exam->m_preopToric.placementAxis, 102);
  EXPECT_EQ(exam->m_preopToric.incisionAxis, 180);
  EXPECT_TRUE(boxes.Boxes().empty());

  // A new placement typed in the calculator: the plan is drawn again (not rebuilt) with it.
  EXPECT_EQ(calculator(L"110", nullptr), L"102");
  ASSERT_EQ(exam->m_preopToric.placementAxis, 110);
  EXPECT_EQ(w.PlanDisplay(), plan) << "not rebuilt";
  const auto after = picture();
  EXPECT_TRUE(after != before);
  // Drawing once more from the record gives the same pixels if the plan was already up to date
  // after OK.
  plan->RepaintMemDC();
  EXPECT_TRUE(picture() == after) << "the plan shows the record";
  const auto panel = Panel();
  EXPECT_TRUE(Contains(panel, "110\u00b0")) << "the panel too";

  // A new incision puts the lens back on the corneal axis after the incision, in the dialog as
  // on the plan.
  calculator(nullptr, L"77");
  EXPECT_EQ(exam->m_preopToric.incisionAxis, 77);
  // Compared with the computed axis, not a fixed number, because the incision may shift the
  // corneal axis.
  EXPECT_EQ(exam->m_preopToric.placementAxis, exam->m_preopToric.postCornealAxis);
  const auto moved = picture();
  plan->RepaintMemDC();
  EXPECT_TRUE(picture() == moved);
  const auto log = Panel();
  const auto incision = OnLine(log, LineTop(3, 22));
  ASSERT_EQ(incision.size(), 2u);
  EXPECT_EQ(Utf8(incision[1]->text), "77\u00b0 ");
}

}  // namespace
}  // namespace plannertest
