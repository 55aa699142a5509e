// The pre-operative dialog of the topography editions: the twelve rows, the adjustment, the
// blue "min" and the highlighted best row, the typed spherical power and what OK leaves behind.
#include "tests/planner/PlannerDialogFixture.h"

#include "planner/PlannerDialogs.h"
#include "planner/PreopMarlixDataDlg.h"

namespace plannertest {
namespace {

// A row's position is not its model number: kT3 is row 2 with model 1, kT2 is row 1 with model 9.
// Pay attention to which of the two a call expects.
constexpr int kT2 = 1, kT3 = 2, kT5Plus = 6;  // rows of CPreopMarlixDataDlg::kRows

using Row = CPreopMarlixDataDlg::Row;
// A row holds the ids of its controls and its model number. The table has twelve rows, so r runs
// from 0 to 11.
const Row& RowAt(int r) { return CPreopMarlixDataDlg::kRows[r]; }

// The core of a glyph drawn in pure blue (its edges are smoothed toward the face).
bool IsBlue(COLORREF c) { return GetRValue(c) <= 16 && GetGValue(c) <= 16 && GetBValue(c) >= 240; }

// Open returns the dialog's result after the look has run, so what the look typed can be compared
// with the record afterwards.
class MarlixDialogTest : public PlannerDialogTest {
protected:
  // Opens the dialog as the planner command does, with one look while it is shown.
  int Open(CPreopToricData& record, std::function<void(CPreopMarlixDataDlg&)> look, BOOL pair = TRUE)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      look(static_cast<CPreopMarlixDataDlg&>(d));
      if (IsOpen(d)) ui::PressButton(&d, IDCANCEL);
    });
    // The last argument selects the twelve-row dialog, on which the cast above relies.
    return OpenPreopDataDialog(nullptr, &record, pair, TRUE);
  }
  // The focus rectangle's top edge between the controls of a row's area.
  static int MarksOnTopEdge(CPreopMarlixDataDlg& d, int model)
  {
    // RowArea is asked by model number, not by row. Just the top line of pixels is examined, and
    // whatever differs from the dialog's background is counted. A focus rectangle is dotted, so
    // the callers ask for more than 10 pixels, not for the full width.
    const CRect a = d.RowArea(model);
    const Rendered picture(d);
    const COLORREF face = picture.At(2, picture.Height() - 3);
    return picture.Count(CRect(a.left, a.top, a.right, a.top + 1), [face](COLORREF c) { return c != face; });
  }
};

TEST_F(MarlixDialogTest, FirstRunShowsTheDefaultsTheBestRowAndTheAdjustedTable)
{
  CPreopToricData record = MeasuredRecord(1.00, 90);
  g_PlanShowSwitches = {0, 1, 1, 1, 1, 1, 0, 1, 1};
  g_NewSettings.siaIncision[1] = 77;  // the other pair's default stays
  const int result = Open(record, [&](CPreopMarlixDataDlg& d) {
    SavePicture(d, "preop-marlix-first-run");
    EXPECT_EQ(Text(d, IDC_PREOP_INCISION), "0");
    EXPECT_EQ(Text(d, IDC_PREOP_SIA_CYL), "0.00");
    EXPECT_EQ(Text(d, IDC_PREOP_PLACEMENT), "90");
    EXPECT_EQ(Text(d, IDC_PREOP_CORNEAL_CYL), "1.00");
    const Row& t3 = RowAt(kT3);
    EXPECT_EQ(Text(d, t3.radio), " T3");
    EXPECT_EQ(Text(d, t3.cylIol), "1.50");
    EXPECT_EQ(Text(d, t3.axis), "0");
    // At the cornea this lens counts for 1.03 against the measured 1.00. The 0.03 too much lies
    // across the old axis, which is why the residual stands at 0° and not at 90°.
    EXPECT_EQ(Text(d, t3.residual), "0.03");
    EXPECT_EQ(Text(d, t3.residualAxis), "0\u00b0");
    EXPECT_EQ(Text(d, RowAt(0).axis), "") << "no axis for the non-toric lens";
    for (const Row& r : CPreopMarlixDataDlg::kRows) EXPECT_EQ(Text(d, r.min), r.model == 1 ? "min" : "") << r.model;
    EXPECT_TRUE(ui::FindControl(&d, IDC_PREOP_CORNEAL_WF) && ui::FindControl(&d, IDC_PREOP_CORNEAL_SIMK));
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_CORNEAL_SIMK), (UINT)BST_CHECKED);

    // "min" in pure blue, and the focus rectangle round the best row only.
    ui::RunUntilIdle();
    EXPECT_GT(Rendered(d).Count(ClientRectOf(d, t3.min), IsBlue), 5);
    EXPECT_GT(MarksOnTopEdge(d, 1), 10);
    EXPECT_EQ(MarksOnTopEdge(d, 0), 0);
    EXPECT_EQ(MarksOnTopEdge(d, 3), 0);

    ui::PressButton(&d, IDC_PREOP_ADJUSTMENT);
    ui::RunUntilIdle();
    // For an axis of 90 the adjustment takes 0.50 off the corneal 1.00. T3 would now leave 1.03 -
    // 0.50 = 0.53, so T2 with its 0.18 becomes the best row.
    EXPECT_EQ(Text(d, IDC_PREOP_EFFECTIVE_POWER), "0.50D x 90\u00b0 [Effective Corneal Power]");
    EXPECT_EQ(Text(d, RowAt(kT2).min), "min");
    EXPECT_EQ(Text(d, t3.min), "");
    EXPECT_EQ(Text(d, RowAt(kT2).residual), "0.18");
    // 9 is T2's model number.
    EXPECT_GT(MarksOnTopEdge(d, 9), 10) << "the rectangle follows the best row";
    EXPECT_EQ(MarksOnTopEdge(d, 1), 0) << "and leaves the last one";
    SavePicture(d, "preop-marlix-adjusted");
    // Switching the adjustment off must bring back the first table, not keep the adjusted one.
    ui::PressButton(&d, IDC_PREOP_ADJUSTMENT);
    EXPECT_EQ(Text(d, IDC_PREOP_EFFECTIVE_POWER), "");
    EXPECT_EQ(Text(d, t3.min), "min");

    ui::SelectItem(&d, IDC_PREOP_SPHERE, 20);
    ui::PressButton(&d, IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please select an IOL."});
    ASSERT_TRUE(IsOpen(d));
    ui::PressButton(&d, t3.radio);
    ui::SetText(&d, IDC_PREOP_INCISION, L"15");
    ui::PressButton(&d, IDOK);
    EXPECT_FALSE(IsOpen(d));
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(record.selectedModel, 1);
  EXPECT_DOUBLE_EQ(record.iolSphere, 20.0);
  EXPECT_EQ(record.incisionAxis, 15);
  // The incision at 15 moves nothing, because its induced cylinder is 0.00: the lens stays on 90.
  EXPECT_EQ(record.placementAxis, 90);
  EXPECT_NEAR(record.postEntireCyl, 0.03, 1e-9);
  EXPECT_EQ(record.postEntireAxis, 0);
  EXPECT_EQ(record.valid, 1);
  // This exam is a pair, so OK writes slot 0 and leaves the 77 in slot 1 alone.
  EXPECT_EQ(g_NewSettings.siaIncision[0], 15) << "the pair's default";
  EXPECT_DOUBLE_EQ(g_NewSettings.siaCylinder[0], 0.0);
  EXPECT_EQ(g_NewSettings.siaIncision[1], 77);
  const PlanShowSwitches& s = g_PlanShowSwitches;
  EXPECT_EQ(s.showIncision, 1);
  EXPECT_EQ(s.showPostEntire, 1);
  EXPECT_EQ(s.showPostInternal, 1) << "left as it was";
  EXPECT_EQ(s.showPreCorneal + s.showPreInternal + s.showPreEntire + s.showPostCorneal + s.showIclSteep + s.showIclFlat, 0);
  EXPECT_EQ(g_PlanResetPending, 1);
}

TEST_F(MarlixDialogTest, TypedSphericalPowerIsKeptOrRefusedAsAWholeText)
{
  // boxes lists the messages expected from one press of OK, in order.
  struct Case {
    const wchar_t* sphere;
    int row;
    std::vector<std::string> boxes;
    double stored;  // 0: the dialog stays open
  } cases[] = {
      {L"21.25", kT3, {}, 21.25},
      {L"2x5", kT3, {"The spherical power is not a vaild number.", "Please select or input IOL's spherical power."}, 0},
      {L"24.", kT3, {}, 24.0},
      {L"abc", kT3, {"The spherical power is not a vaild number.", "Please select or input IOL's spherical power."}, 0},
      {L"", kT3, {"Please select or input IOL's spherical power."}, 0},
      {L"19", kT5Plus, {}, 19.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.sphere));
    boxes.Clear();
    CPreopToricData record = MeasuredRecord(1.00, 90, 1.50, 80);
    const int result = Open(record, [&](CPreopMarlixDataDlg& d) {
      // The model is chosen first, so that the spherical power is the one thing OK can refuse.
      ui::PressButton(&d, RowAt(c.row).radio);
      ui::SetText(&d, IDC_PREOP_SPHERE, c.sphere);
      // This edit makes the dialog compute again, which must not disturb or round the sphere typed
      // before it.
      ui::SetText(&d, IDC_PREOP_ENTIRE_CYL, L"1.25");  // another box's refresh
      if (c.stored == 21.25) {
        EXPECT_EQ(Text(d, IDC_PREOP_SPHERE), "21.25");
      }
      ui::PressButton(&d, IDOK);
      if (c.stored == 0) {
        EXPECT_TRUE(IsOpen(d));
        // Two messages mean that the text was no number: it is cleared and then reported as
        // missing as well. An empty box gets the second message alone.
        if (c.boxes.size() == 2) {
          EXPECT_EQ(Text(d, IDC_PREOP_SPHERE), "") << "the refused text is cleared";
        }
      }
    });
    EXPECT_EQ(BoxTexts(), c.boxes);
    // A refused dialog is still open when the look ends, and Open then cancels it.
    EXPECT_EQ(result, c.stored != 0 ? IDOK : IDCANCEL);
    if (c.stored == 0) continue;
    EXPECT_DOUBLE_EQ(record.iolSphere, c.stored);
    // The record keeps the model number, not the row; T5+ in row 6 is tested for that.
    EXPECT_EQ(record.selectedModel, RowAt(c.row).model);
    // The typed 1.25 replaces the measured 1.50.
    EXPECT_DOUBLE_EQ(record.entireCyl, 1.25);
  }
}

TEST_F(MarlixDialogTest, BoxThatIsNotWhollyANumberHoldsNoValue)
{
  // Two kinds of text leave a box without a usable value: one that is not wholly a number, which
  // is reported as a missing entry, and a number outside the range, which is reported with its
  // limits.
  struct Case {
    int id;
    const wchar_t* text;
    const char* message;
  } cases[] = {
      {IDC_PREOP_CORNEAL_CYL, L"2x5", "Please enter pre-op corneal cylinder power."},
      {IDC_PREOP_CORNEAL_CYL, L"21,5", "Please enter pre-op corneal cylinder power."},
      {IDC_PREOP_CORNEAL_CYL, L"abc", "Please enter pre-op corneal cylinder power."},
      {IDC_PREOP_CORNEAL_AXIS, L"9o", "Please enter pre-op corneal cylinder axis."},
      {IDC_PREOP_CORNEAL_AXIS, L"90.5", "Please enter pre-op corneal cylinder axis."},
      {IDC_PREOP_INCISION, L"1 5", "Please enter surgical incision location."},
      {IDC_PREOP_SIA_CYL, L"0.5D", "Please enter surgically induced cylinder power."},
      {IDC_PREOP_CORNEAL_CYL, L"12", "Pre-op corneal cylinder power must be between 0.0 and 10.0 D."},
      {IDC_PREOP_INCISION, L"360", "Surgical incision location must be between 0 and 359."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    boxes.Clear();
    CPreopToricData record = MeasuredRecord(1.00, 90);
    const CPreopToricData before = record;
    const int result = Open(record, [&](CPreopMarlixDataDlg& d) {
      // Model and sphere are set first, so the text under test is the single reason for OK to
      // refuse.
      ui::PressButton(&d, RowAt(kT3).radio);
      ui::SelectItem(&d, IDC_PREOP_SPHERE, 20);
      ui::SetText(&d, c.id, c.text);
      EXPECT_EQ(Text(d, c.id), Utf8(c.text)) << "the typed text stays";
      EXPECT_EQ(Text(d, RowAt(kT3).residual), "") << "nothing is computed from it";
      ui::PressButton(&d, IDOK);
      EXPECT_TRUE(IsOpen(d));
    });
    EXPECT_EQ(result, IDCANCEL);
    // Comparing the whole list also shows that OK stops at the first fault and gives one message.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(record.cornealCyl, before.cornealCyl) << "Cancel leaves the record";
  }
}

TEST_F(MarlixDialogTest, EnhancementModeOpensAsToricIolAndTheAdjustmentAsLastComputed)
{
  CPreopToricData record = MeasuredRecord(1.00, 45);
  record.mode = 1;
  // The dialog opens with the adjustment as the record last had it, whereas the mode set above is
  // not taken over.
  record.useAdjustment = 1;
  const int result = Open(record, [&](CPreopMarlixDataDlg& d) {
    EXPECT_EQ(d.m_data.mode, 0);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_ADJUSTMENT), (UINT)BST_CHECKED);
    // An axis between 31 and 59 adds nothing: the effective power is the corneal power.
    ui::SetText(&d, IDC_PREOP_CORNEAL_CYL, L"1.20");
    // The cylinder typed is 1.20, and at 45° it is shown unchanged, where an axis of 90 would have
    // lowered it by 0.50.
    EXPECT_EQ(Text(d, IDC_PREOP_EFFECTIVE_POWER), "1.20D x 45\u00b0 [Effective Corneal Power]");
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(record.mode, 1) << "Cancel drops the copy";
  EXPECT_EQ(record.savedUseAdjustment, 1) << "the choice is remembered whatever the end";
}

}  // namespace
}  // namespace plannertest
