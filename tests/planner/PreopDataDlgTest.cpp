// The pre-operative dialog of the other editions: its three modes, the eight lens models, the
// rotation texts of an enhancement, the ICL dialog behind the hidden ICL mode, and OK.
#include "tests/planner/PlannerDialogFixture.h"

#include "planner/ICLDataDlg.h"
#include "planner/PlannerDialogs.h"
#include "planner/PreopDataDlg.h"

#include <cmath>

namespace plannertest {
namespace {

// Blue has to exceed twice the red by more than 40. No grey can pass, since v is never greater
// than 2v + 40, and neither can white (255 against 550); pure blue passes with 255 against 40.
bool IsBlueish(COLORREF c) { return GetBValue(c) > 2 * GetRValue(c) + 40; }

// A test hands over looks, one for each dialog it expects, and reads the record and the global
// settings after Open has returned.
class PreopDialogTest : public PlannerDialogTest {
protected:
  // Opens the dialog as the planner command does, with the looks of the dialogs it opens.
  int Open(CPreopToricData& record, std::vector<std::function<void(CDialog&)>> looks, BOOL pair = TRUE)
  {
    ui::UiScript script;
    // The looks are used in the order the dialogs open: the first gets the pre-operative dialog, a
    // second one the dialog opened from it.
    for (auto& look : looks)
      script.AnswerDialog([look](CDialog& d) {
        look(d);
        // A look that leaves its dialog open would keep the dialog's loop running, so it is
        // cancelled here.
        if (IsOpen(d)) ui::PressButton(&d, IDCANCEL);
      });
    // The last argument selects the eight-model dialog, which is what makes the cast in Preop
    // valid. pair decides which stored defaults are used: slot 0 for a pair, slot 1 for a
    // topography exam alone.
    return OpenPreopDataDialog(nullptr, &record, pair, FALSE);
  }
  static CPreopDataDlg& Preop(CDialog& d) { return static_cast<CPreopDataDlg&>(d); }
};

TEST_F(PreopDialogTest, ToricIolModeShowsTheBestOfEightModelsAndOkSetsTheIncisionSwitches)
{
  CPreopToricData record = MeasuredRecord(1.00, 90);
  // Seven switches start on and two off, while OK must leave exactly two on, so the starting state
  // cannot pass for the result.
  g_PlanShowSwitches = {0, 1, 1, 1, 1, 1, 0, 1, 1};
  g_NewSettings.siaIncision[1] = 20;  // a topography exam alone
  g_NewSettings.siaCylinder[1] = 0.0;
  const int result = Open(record, {[&](CDialog& dlg) {
    CPreopDataDlg& d = Preop(dlg);
    ui::RunUntilIdle();
    SavePicture(d, "preop-toric-iol");
    EXPECT_FALSE(d.GetDlgItem(IDC_PREOP_MODE_ICL)->IsWindowVisible());
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_MODE_IOL), (UINT)BST_CHECKED);
    EXPECT_EQ(Text(d, IDC_PREOP_INCISION), "20");
    EXPECT_EQ(Text(d, IDC_PREOP_PLACEMENT), "90");
    EXPECT_EQ(Text(d, IDC_PREOP_MODEL_RADIO + 1), " T3");
    EXPECT_EQ(Text(d, IDC_PREOP_MODEL_RESIDUAL + 1), "0.03");
    EXPECT_EQ(Text(d, IDC_PREOP_MODEL_RESIDUAL_AXIS + 1), "0\u00b0");
    for (int i = 0; i < CPreopDataDlg::kModels; ++i)
      EXPECT_EQ(Text(d, IDC_PREOP_MODEL_MIN + i), i == 1 ? "min" : "") << i;
    const Rendered picture(d);
    EXPECT_EQ(picture.Count(ClientRectOf(d, IDC_PREOP_MODEL_MIN + 1), IsBlueish), 0) << "min in the default colour";
    // The logo's top right corner at 0.97 of the width and 0.03 of the height: its pixels fill
    // the box left of and below that corner, and nothing of it lies beyond.
    CRect client;
    d.GetClientRect(&client);
    // Adding a half before floor rounds to the nearest pixel.
    const int right = (int)std::floor(0.97 * client.Width() + 0.5), top = (int)std::floor(0.03 * client.Height() + 0.5);
    const int w = d.m_logo.m_w, h = d.m_logo.m_h;
    // An empty logo would make the boxes below empty too, and the checks that count nothing would
    // pass without meaning.
    ASSERT_GT(w, 1);
    // The dialog's background is sampled near its lower left corner; a pixel of any other colour
    // counts as drawn.
    const COLORREF face = picture.At(2, picture.Height() - 3);
    auto drawn = [face](COLORREF c) { return c != face; };
    // At least a twentieth of the logo's box must differ from the background, enough to show that
    // the logo was painted there.
    EXPECT_GT(picture.Count(CRect(right - w, top, right, top + h), drawn), w * h / 20);
    EXPECT_EQ(picture.Count(CRect(right, top, client.Width(), top + h), drawn), 0);
    EXPECT_EQ(picture.Count(CRect(right - w, 0, right, top), drawn), 0);
    EXPECT_EQ(picture.At(right - 1, top), face) << "the logo's own background is the dialog's face";

    auto* sphere = static_cast<CComboBox*>(d.GetDlgItem(IDC_PREOP_SPHERE));
    // The list runs from 10 to 30 in steps of 0.5, which makes 41 entries. Entry n stands for 10 +
    // n / 2, so entry 21 chosen below is stored as 20.5.
    ASSERT_EQ(sphere->GetCount(), 41);
    CString entry;
    sphere->GetLBText(1, entry);
    EXPECT_EQ(Utf8(entry), "10.5");
    sphere->GetLBText(40, entry);
    EXPECT_EQ(Utf8(entry), "30");
    ui::SelectItem(&d, IDC_PREOP_SPHERE, 21);
    // "min" marks the best model but does not select it, so OK is refused until a radio button is
    // pressed.
    ui::PressButton(&d, IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please select an IOL."});
    ASSERT_TRUE(IsOpen(d));
    ui::PressButton(&d, IDC_PREOP_MODEL_RADIO + 1);
    // The post-operative result is the residual of the selected model.
    EXPECT_EQ(Text(d, IDC_PREOP_POST_ENTIRE_CYL), "0.03");
    ui::PressButton(&d, IDOK);
    EXPECT_FALSE(IsOpen(d));
  }}, FALSE);
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(record.mode, 0);
  EXPECT_EQ(record.selectedModel, 1);
  EXPECT_DOUBLE_EQ(record.iolSphere, 20.5);
  EXPECT_EQ(record.incisionAxis, 20);
  EXPECT_EQ(g_NewSettings.siaIncision[1], 20);
  const PlanShowSwitches& s = g_PlanShowSwitches;
  // Each switch is 0 or 1, so a sum of 2 means that both are on, and the sum of 0 below that the
  // others are off.
  EXPECT_EQ(s.showIncision + s.showPostEntire, 2);
  EXPECT_EQ(s.showPreCorneal + s.showPreInternal + s.showPreEntire + s.showPostCorneal + s.showPostInternal +
                s.showIclSteep + s.showIclFlat,
            0)
      << "only the incision and the post-op entire eye";
  EXPECT_EQ(g_PlanResetPending, 1);
}

TEST_F(PreopDialogTest, EnhancementShowsTheRotationAndKeepsTheStoredDefaults)
{
  CPreopToricData record = MeasuredRecord(1.00, 90, 1.50, 80);
  // 33 is a value the test does not type anywhere, so it shows whether OK overwrote the default
  // with the 45 typed below.
  g_NewSettings.siaIncision[0] = 33;
  g_PlanShowSwitches = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const int result = Open(record, {[&](CDialog& dlg) {
    CPreopDataDlg& d = Preop(dlg);
    // The internal part is the entire eye minus the cornea, taken as vectors at doubled angles:
    // 1.50 at 80° less 1.00 at 90° leaves about 0.66 at 64°.
    EXPECT_EQ(Text(d, IDC_PREOP_INTERNAL_AXIS), "64");
    // A model is chosen first so that the change of mode has a selection to clear.
    ui::PressButton(&d, IDC_PREOP_MODEL_RADIO + 2);
    ui::SetText(&d, IDC_PREOP_INCISION, L"45");
    ui::PressButton(&d, IDC_PREOP_MODE_CHECK);
    ui::RunUntilIdle();
    SavePicture(d, "preop-enhancement");
    // Turned by 64° the internal 0.66 comes to lie at 0°, straight across the corneal 1.00 at 90°.
    // The eye is left with 1.00 - 0.66 = 0.34, which is 1.16 less than the 1.50 before.
    EXPECT_EQ(Text(d, IDC_PREOP_ROTATION), "64\u00b0 rotation clockwise = ");
    EXPECT_EQ(Text(d, IDC_PREOP_CYL_CHANGE), "1.16 D change in cylinder power.");
    EXPECT_TRUE(d.GetDlgItem(IDC_PREOP_ROTATION)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(IDC_PREOP_CYL_CHANGE)->IsWindowVisible());
    for (int id : {IDC_PREOP_INCISION, IDC_PREOP_SIA_CYL, IDC_PREOP_PLACEMENT}) {
      const std::string before = Text(d, id);
      ui::TypeText(d.GetDlgItem(id), L"7");
      EXPECT_EQ(Text(d, id), before) << id << " takes no typing";
    }
    EXPECT_FALSE(d.GetDlgItem(IDC_PREOP_SPHERE)->IsWindowEnabled());
    EXPECT_EQ(Text(d, IDC_PREOP_PLACEMENT), "");
    for (int i = 0; i < CPreopDataDlg::kModels; ++i) {
      EXPECT_FALSE(d.GetDlgItem(IDC_PREOP_MODEL_RADIO + i)->IsWindowEnabled()) << i;
      EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_MODEL_RADIO + i), (UINT)BST_UNCHECKED) << i;
      // The controls of a table column have consecutive ids, so column + i is the cell of model i.
      for (int column : {IDC_PREOP_MODEL_AXIS, IDC_PREOP_MODEL_RESIDUAL, IDC_PREOP_MODEL_RESIDUAL_AXIS, IDC_PREOP_MODEL_MIN})
        EXPECT_EQ(Text(d, column + i), "") << column + i;
      EXPECT_NE(Text(d, IDC_PREOP_MODEL_CYL_IOL + i), "") << "the lens powers stay";
    }
    EXPECT_EQ(Text(d, IDC_PREOP_POST_ENTIRE_CYL), "0.34");
    ui::PressButton(&d, IDOK);
  }});
  ASSERT_EQ(result, IDOK);
  // No model is selected at this point, and in this mode OK does not ask for one.
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(record.mode, 1);
  EXPECT_EQ(g_NewSettings.siaIncision[0], 33) << "the enhancement stores no incision default";
  const PlanShowSwitches& s = g_PlanShowSwitches;
  EXPECT_EQ(s.showPostEntire, 1);
  EXPECT_EQ(s.showIncision + s.showPreCorneal + s.showPreInternal + s.showPreEntire + s.showPostCorneal +
                s.showPostInternal + s.showIclSteep + s.showIclFlat,
            0);
}

TEST_F(PreopDialogTest, EmptyEntireEyeLeavesTheInternalAndRotationTextsEmpty)
{
  // Without values for the entire eye there is nothing to subtract the cornea from, so the
  // internal part and the rotation derived from it stay empty rather than showing zeros or marker
  // numbers.
  CPreopToricData record = MeasuredRecord(1.00, 90);
  Open(record, {[&](CDialog& dlg) {
    CPreopDataDlg& d = Preop(dlg);
    for (int id : {IDC_PREOP_ENTIRE_CYL, IDC_PREOP_INTERNAL_CYL, IDC_PREOP_INTERNAL_AXIS}) EXPECT_EQ(Text(d, id), "") << id;
    ui::PressButton(&d, IDC_PREOP_MODE_CHECK);
    EXPECT_EQ(Text(d, IDC_PREOP_ROTATION), "");
    EXPECT_EQ(Text(d, IDC_PREOP_CYL_CHANGE), "");
    // Back to IOL: the defaults again, the placement on the corneal axis.
    ui::PressButton(&d, IDC_PREOP_MODE_IOL);
    EXPECT_EQ(Text(d, IDC_PREOP_INCISION), "0");
    EXPECT_EQ(Text(d, IDC_PREOP_PLACEMENT), "90");
    EXPECT_TRUE(d.GetDlgItem(IDC_PREOP_MODEL_RADIO)->IsWindowEnabled());
    // A typed corneal power puts the lens on the new post-incision axis.
    ui::SetText(&d, IDC_PREOP_PLACEMENT, L"10");
    ui::SetText(&d, IDC_PREOP_CORNEAL_AXIS, L"80");
    // The placement typed before, 10, is replaced: a changed corneal axis counts for more than an
    // earlier placement. The surgically induced cylinder is zero here, so the axis after the
    // incision is the typed 80 itself.
    EXPECT_EQ(Text(d, IDC_PREOP_PLACEMENT), "80");
    // A typed value is no longer the measured one, so the source's button loses its mark. Pressing
    // it brings back the measured axis of 90.
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_CORNEAL_WF), (UINT)BST_UNCHECKED);
    ui::PressButton(&d, IDC_PREOP_CORNEAL_WF);
    EXPECT_EQ(Text(d, IDC_PREOP_CORNEAL_AXIS), "90");
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_PREOP_CORNEAL_WF), (UINT)BST_CHECKED);
  }});
}

TEST_F(PreopDialogTest, IclModeTakesTheLensFromTheIclDialog)
{
  CPreopToricData record = MeasuredRecord(1.00, 90, 1.00, 10);
  g_PlanShowSwitches = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The first look presses the ICL mode, which opens the second dialog. The second look runs to
  // its end inside that press, so the checks after the press already see what the ICL dialog
  // wrote.
  const int result = Open(record, {[&](CDialog& dlg) {
                                     // The mode is hidden; the test driver presses it all the same.
                                     ui::PressButton(&dlg, IDC_PREOP_MODE_ICL);
                                     EXPECT_EQ(Preop(dlg).m_data.iclPlacementAxis, 130) << "the ICL's OK wrote the copy";
                                     EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_PREOP_MODE_ICL), (UINT)BST_CHECKED);
                                     EXPECT_FALSE(dlg.GetDlgItem(IDC_PREOP_MODEL_RADIO)->IsWindowEnabled());
                                     ui::PressButton(&dlg, IDOK);
                                   },
                                   [&](CDialog& dlg) {
                                     EXPECT_EQ(Utf8(dlg.GetWindowText()), "ICL");
                                     SavePicture(dlg, "icl-data");
                                     ui::SetText(&dlg, IDC_ICL_CYL, L"2.5");
                                     ui::SetText(&dlg, IDC_ICL_CYL_AXIS, L"150");
                                     // The induced axis is the placement plus the cylinder axis,
                                     // within 180°. The default placement makes it stand across
                                     // the entire eye's axis of 10: 100 - 150 = -50, which is 130,
                                     // and 130 + 150 = 280 gives 100 again.
                                     EXPECT_EQ(Text(dlg, IDC_ICL_PLACEMENT), "130");
                                     EXPECT_EQ(Text(dlg, IDC_ICL_INDUCED_AXIS), "100");
                                     EXPECT_EQ(Text(dlg, IDC_ICL_INDUCED_CYL), "");
                                     ui::SetText(&dlg, IDC_ICL_PLACEMENT, L"30");
                                     // 30 + 150 = 180, which is written as 0.
                                     EXPECT_EQ(Text(dlg, IDC_ICL_INDUCED_AXIS), "0");
                                     EXPECT_EQ(Text(dlg, IDC_ICL_PLACEMENT), "30") << "a typed placement stays";
                                     ui::SetText(&dlg, IDC_ICL_CYL_AXIS, L"");
                                     ui::PressButton(&dlg, IDOK);
                                     EXPECT_TRUE(IsOpen(dlg));
                                     EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please enter ICL's cylinder axis."});
                                     // Typing the cylinder axis again also computes the placement
                                     // anew, so the record ends with 130 and not with the 30 typed
                                     // before.
                                     ui::SetText(&dlg, IDC_ICL_CYL_AXIS, L"150");
                                     ui::PressButton(&dlg, IDOK);
                                   }});
  ASSERT_EQ(result, IDOK);
  // The one box is the refusal in the ICL dialog; OK in the outer dialog adds none.
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(record.mode, 2);
  EXPECT_EQ(record.iclCylAxis, 150);
  EXPECT_EQ(record.iclPlacementAxis, 130);
  EXPECT_DOUBLE_EQ(record.iclCyl, 2.5);
  const PlanShowSwitches& s = g_PlanShowSwitches;
  EXPECT_EQ(s.showPreEntire + s.showIclSteep + s.showPostEntire, 3);
  EXPECT_EQ(s.showIncision + s.showPreCorneal + s.showPreInternal + s.showPostCorneal + s.showPostInternal + s.showIclFlat, 0);
}

TEST_F(PreopDialogTest, IclChecksComeInOrder)
{
  // A missing axis is reported as missing, not as out of range, although its marker number lies
  // far outside the range too. The limits 0 and 179 themselves are accepted.
  struct Case {
    int cylAxis, placement;
    const char* message;
  } cases[] = {
      {kToricUnsetInt, 10, "Please enter ICL's cylinder axis."},
      {180, 10, "ICL's cylinder axis must be between 0 and 179 degrees."},
      {20, kToricUnsetInt, "Please enter ICL's placement axis."},
      {20, -1, "ICL's placement axis must be between 0 and 179 degrees."},
      {0, 179, nullptr},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    CPreopToricData d;
    d.iclCylAxis = c.cylAxis;
    d.iclPlacementAxis = c.placement;
    // The check returns 1 when the entries can be used, and 0 after showing its message.
    EXPECT_EQ(ValidateIclEntries(d), c.message ? 0 : 1) << c.cylAxis << " " << c.placement;
    EXPECT_EQ(BoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(PreopDialogTest, BoxTextsReadAsNumbersOnlyWhenWhollyNumbers)
{
  // Blanks around a number are accepted, but a comma, an exponent or any other foreign character
  // makes the box count as unset. "24." is a decimal but not an integer. Too many digits are cut
  // to 999999999, which stays one below the marker for unset values.
  struct Case {
    const wchar_t* text;
    double decimal;
    int integer;
  } cases[] = {
      {L"1.25", 1.25, kToricUnsetInt},  {L" 90 ", 90.0, 90},      {L"-0.5", -0.5, kToricUnsetInt},
      {L"2x5", kToricUnsetDouble, kToricUnsetInt}, {L"21,5", kToricUnsetDouble, kToricUnsetInt},
      {L"abc", kToricUnsetDouble, kToricUnsetInt}, {L"-", kToricUnsetDouble, kToricUnsetInt},
      {L".", kToricUnsetDouble, kToricUnsetInt},   {L"", kToricUnsetDouble, kToricUnsetInt},
      {L"1e3", kToricUnsetDouble, kToricUnsetInt}, {L"24.", 24.0, kToricUnsetInt},
      {L"99999999999", 99999999999.0, 999999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxDecimal(c.text), c.decimal) << Utf8(c.text);
    EXPECT_EQ(BoxInteger(c.text), c.integer) << Utf8(c.text);
  }
}

}  // namespace
}  // namespace plannertest
