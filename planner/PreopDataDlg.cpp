/*
 * Runs the dialog in which a toric lens plan is entered: a static table lays out the controls, and
 * m_data holds the working values behind them. Typing, a mode change or a take-over button updates
 * m_data, has Recalculate derive the results, and then Refresh writes them back to the controls.
 * Mode 0 plans an IOL, mode 1 shows the turn and the cylinder change for an implanted lens, and
 * mode 2 opens a further dialog for the ICL entries. OnOK copies m_data to *m_record once Validate
 * accepts it.
 */
#include "planner/PreopDataDlg.h"

#include "exam/Logo.h"
#include "foundation/Helpers.h"
#include "planner/ICLDataDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/PaintDC.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

namespace {


// The model rows and their columns, in dialog units.
constexpr short kRowTop = 140, kRowStep = 13, kRowHeight = 11;
// Each column's control id is its base plus the row index, so every base needs kModels consecutive
// ids free after it. Row i starts at 140 + 13 * i, which puts row 7 at 231. The "min" label sits 2
// units lower to line up with the text inside the edit boxes.
#define MODEL_ROW(i)                                                                                                 \
  {IDC_PREOP_MODEL_CYL_IOL + i, ControlKind::Edit, L"", 64, kRowTop + i * kRowStep, 32, kRowHeight, kPreopReadOnly},        \
      {IDC_PREOP_MODEL_CYL_CORNEA + i, ControlKind::Edit, L"", 124, kRowTop + i * kRowStep, 32, kRowHeight, kPreopReadOnly}, \
      {IDC_PREOP_MODEL_AXIS + i, ControlKind::Edit, L"", 160, kRowTop + i * kRowStep, 24, kRowHeight, kPreopReadOnly},       \
      {IDC_PREOP_MODEL_RESIDUAL + i, ControlKind::Edit, L"", 226, kRowTop + i * kRowStep, 32, kRowHeight, kPreopReadOnly},   \
      {IDC_PREOP_MODEL_RESIDUAL_AXIS + i, ControlKind::Edit, L"", 262, kRowTop + i * kRowStep, 28, kRowHeight,          \
       kPreopReadOnly},                                                                                                     \
      {IDC_PREOP_MODEL_MIN + i, ControlKind::Static, L"", 296, kRowTop + 2 + i * kRowStep, 20, 8, SS_LEFT}

// Only row 0 carries WS_GROUP, so the rows form one group in which checking a radio button clears
// the others. The names given here last until Refresh puts in those of the record's models.
#define MODEL_RADIO(i, name)                                                                                   \
  {IDC_PREOP_MODEL_RADIO + i, ControlKind::Button, name, 8, kRowTop + i * kRowStep, 52, kRowHeight,           \
   BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0)}

// The order of the entries matters: a WS_GROUP control opens a group that runs to the next
// WS_GROUP control. That is why the plain "Spherical power" label has the style, as it ends the
// group of mode buttons. The X and Y texts near the end are placeholders that Refresh hides or
// replaces.
const DialogItem kItems[] = {
    PREOP_ASTIGMATISM_ROWS(10, 16, 127, 100),

    {IDC_PREOP_MODE_IOL, ControlKind::Button, L" IOL", 8, 93, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP},
    {IDC_PREOP_MODE_CHECK, ControlKind::Button, L" Toric IOL Check  and  Enhancement", 56, 93, 150, 10,
     BS_AUTORADIOBUTTON | WS_TABSTOP},
    {IDC_PREOP_MODE_ICL, ControlKind::Button, L" ICL", 214, 93, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},

    {-1, ControlKind::Static, L"Spherical power", 8, 111, 60, 8, SS_LEFT | WS_GROUP},
    {IDC_PREOP_SPHERE, ControlKind::ComboBox, L"", 68, 109, 44, 160, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"D", 115, 111, 7, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Placement axis (0-179", 140, 111, 80, 8, SS_LEFT},
    {-1, ControlKind::Static, L"\u00b0", 205, 111, 4, 8, SS_LEFT},
    {-1, ControlKind::Static, L")", 208, 111, 4, 8, SS_LEFT},
    {IDC_PREOP_PLACEMENT, ControlKind::Edit, L"", 232, 109, 24, 12, kPreopEdit},
    {-1, ControlKind::Static, L"\u00b0", 258, 111, 5, 8, SS_LEFT},

    {-1, ControlKind::Static, L"Cylindrical power", 50, 128, 60, 8, SS_CENTER},
    {-1, ControlKind::Static, L"Induced astigmatism", 118, 128, 72, 8, SS_CENTER},
    {-1, ControlKind::Static, L"Post-op entire eye astigmatism", 200, 128, 110, 8, SS_CENTER},
    MODEL_RADIO(0, L" Non-toric"), MODEL_RADIO(1, L" T3"), MODEL_RADIO(2, L" T4"), MODEL_RADIO(3, L" T5"),
    MODEL_RADIO(4, L" T6"), MODEL_RADIO(5, L" T7"), MODEL_RADIO(6, L" T8"), MODEL_RADIO(7, L" T9"),
    MODEL_ROW(0), MODEL_ROW(1), MODEL_ROW(2), MODEL_ROW(3), MODEL_ROW(4), MODEL_ROW(5), MODEL_ROW(6), MODEL_ROW(7),
    {-1, ControlKind::Static,
     L"____________________________________________________________________________________________________",
     8, 240, 405, 8, SS_LEFT | WS_GROUP},

    {-1, ControlKind::Static, L"Post-op corneal astigmatism", 8, 258, 150, 8, SS_LEFT},
    {IDC_PREOP_POST_CORNEAL_CYL, ControlKind::Edit, L"", 164, 256, 30, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"D", 196, 258, 7, 8, SS_LEFT},
    {IDC_PREOP_POST_CORNEAL_AXIS, ControlKind::Edit, L"", 204, 256, 24, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"\u00b0", 230, 258, 5, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Post-op internal optics astigmatism", 8, 274, 150, 8, SS_LEFT},
    {IDC_PREOP_POST_INTERNAL_CYL, ControlKind::Edit, L"", 164, 272, 30, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"D", 196, 274, 7, 8, SS_LEFT},
    {IDC_PREOP_POST_INTERNAL_AXIS, ControlKind::Edit, L"", 204, 272, 24, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"\u00b0", 230, 274, 5, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Post-op entire eye astigmatism", 8, 290, 150, 8, SS_LEFT},
    {IDC_PREOP_POST_ENTIRE_CYL, ControlKind::Edit, L"", 164, 288, 30, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"D", 196, 290, 7, 8, SS_LEFT},
    {IDC_PREOP_POST_ENTIRE_AXIS, ControlKind::Edit, L"", 204, 288, 24, 12, kPreopReadOnly},
    {-1, ControlKind::Static, L"\u00b0", 230, 290, 5, 8, SS_LEFT},

    {IDC_PREOP_ROTATION, ControlKind::Static, L"X\u00b0 rotation clockwise/counter clockwise =", 8, 306, 110, 8, SS_LEFT},
    {IDC_PREOP_CYL_CHANGE, ControlKind::Static, L"Y D change in cylinder power.", 118, 306, 160, 8, SS_LEFT},
    {IDOK, ControlKind::Button, L"OK", 300, 314, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 360, 314, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
#undef MODEL_ROW
#undef MODEL_RADIO

const DialogTemplate kTemplate = {CPreopDataDlg::IDD, L"Pre-op Data", L"Microsoft Sans Serif", 10, 421, 335,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CPreopDataDlg::CPreopDataDlg(CWnd* parent, CPreopToricData* record, int siaSet)
    : CPreopDlgBase(kTemplate, parent, record, siaSet)
{
}

BOOL CPreopDataDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The ICL mode is not offered; its handler stays for a build that shows it.
  if (CWnd* icl = GetDlgItem(IDC_PREOP_MODE_ICL)) icl->ShowWindow(SW_HIDE);
  BuildLogo();
  // Refresh only copies fields of m_data to the controls, so the results have to be worked out
  // before it runs.
  m_data.Recalculate();
  Refresh();
  ShowDefaultsOnOpening();
  return TRUE;
}

// Draws the logo once into an off-screen bitmap, so that OnPaint only has to copy it. The size is
// held to at least 1 by 1, which keeps the bitmap valid if the image reports no size. m_logoFace
// remembers the background used, and OnPaint compares it with the current face colour.
void CPreopDataDlg::BuildLogo()
{
  CMerrinLogo logo;
  m_logo.Create(std::max(logo.m_width, 1), std::max(logo.m_height, 1));
  m_logo.FillSolidRect(0, 0, m_logo.m_w, m_logo.m_h, m_faceColor);
  m_logo.DrawImage(logo, 0, 0, 0, 0, TRUE);
  m_logoFace = m_faceColor;
}

// Puts the logo's right edge at 97% of the client width and its top at 3% of the height. With a
// client area of 1000 by 800 and a logo 120 wide, the origin is (850, 24).
CPoint CPreopDataDlg::LogoOrigin() const
{
  CRect client;
  GetClientRect(&client);
  return CPoint(RoundToInt(0.97 * client.Width()) - m_logo.m_w, RoundToInt(0.03 * client.Height()));
}

void CPreopDataDlg::OnPaint()
{
  CPaintDC dc(this);
  // The face is known once the controls have been coloured, after the first build.
  if (m_logoFace != m_faceColor) BuildLogo();
  const CPoint at = LogoOrigin();
  dc.BitBlt(at.x, at.y, m_logo.m_w, m_logo.m_h, &m_logo, 0, 0, SRCCOPY);
}

void CPreopDataDlg::ReadControls()
{
  ReadCommonControls();
  // Outside mode 0 Refresh has emptied the sphere list, the placement box and the radio buttons.
  // Reading them then would overwrite the values m_data still holds, and selectedModel would fall
  // to -1.
  if (m_data.mode != 0) return;
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PREOP_SPHERE));
  m_data.iolSphere = list ? BoxDecimal(list->GetWindowText()) : kToricUnsetDouble;
  m_data.placementAxis = ReadInteger(IDC_PREOP_PLACEMENT);
  // -1 stands for no model chosen, which Validate turns down in mode 0.
  m_data.selectedModel = -1;
  for (int i = 0; i < kModels; ++i)
    if (IsDlgButtonChecked(IDC_PREOP_MODEL_RADIO + i) == BST_CHECKED) {
      m_data.selectedModel = i;
      break;
    }
}

void CPreopDataDlg::Refresh()
{
  // Stays false while the boxes are being filled, because setting an edit's text sends the same
  // change notice as typing does.
  m_refreshDone = false;
  CPreopToricData& d = m_data;
  // Both lines are hidden first and shown again only at the end for mode 1, so none stays behind
  // after a switch to another mode.
  GetDlgItem(IDC_PREOP_ROTATION)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_PREOP_CYL_CHANGE)->ShowWindow(SW_HIDE);
  // A mode outside 0 to 2 is corrected in m_data itself, so the code that runs later sees the same
  // mode as the buttons show.
  if (d.mode != 1 && d.mode != 2) d.mode = 0;
  SetChecked(IDC_PREOP_MODE_IOL, d.mode == 0);
  SetChecked(IDC_PREOP_MODE_CHECK, d.mode == 1);
  SetChecked(IDC_PREOP_MODE_ICL, d.mode == 2);

  RefreshCommon();

  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PREOP_SPHERE));
  list->EnableWindow(d.mode == 0);
  if (d.mode == 0)
    FillSphereList();
  else
    list->ResetContent();

  SetReadOnly(IDC_PREOP_PLACEMENT, d.mode != 0);
  ShowText(IDC_PREOP_PLACEMENT, d.mode == 0 ? IntegerText(d.placementAxis) : CString());

  for (int i = 0; i < kModels; ++i) {
    const CToricModel& m = d.models[i];
    GetDlgItem(IDC_PREOP_MODEL_RADIO + i)->SetWindowText(L" " + m.name);
    ShowText(IDC_PREOP_MODEL_CYL_IOL + i, DecimalText(m.cylIol));
    ShowText(IDC_PREOP_MODEL_CYL_CORNEA + i, DecimalText(m.cylCornea));
    CWnd* radio = GetDlgItem(IDC_PREOP_MODEL_RADIO + i);
    // The lens's own cylinder columns stay filled in every mode, while the axis, residual and
    // "min" columns belong to the IOL plan and are blanked in the others.
    if (d.mode != 0) {
      radio->EnableWindow(FALSE);
      SetChecked(IDC_PREOP_MODEL_RADIO + i, false);
      for (int column : {IDC_PREOP_MODEL_AXIS, IDC_PREOP_MODEL_RESIDUAL, IDC_PREOP_MODEL_RESIDUAL_AXIS, IDC_PREOP_MODEL_MIN})
        ShowText(column + i, CString());
      continue;
    }
    radio->EnableWindow(TRUE);
    SetChecked(IDC_PREOP_MODEL_RADIO + i, i == d.selectedModel);
    // A lens with practically no cylinder has no meaningful axis, so its box stays empty.
    ShowText(IDC_PREOP_MODEL_AXIS + i, m.cylIol > 0.001 ? IntegerText(m.axis) : CString());
    ShowText(IDC_PREOP_MODEL_RESIDUAL + i, DecimalText(m.residualCyl));
    ShowText(IDC_PREOP_MODEL_RESIDUAL_AXIS + i, IntegerText(m.residualAxis, L"%i\u00b0"));
    // The mark follows bestModel and is independent of the radio button, which follows
    // selectedModel.
    ShowText(IDC_PREOP_MODEL_MIN + i, i == d.bestModel ? CString(L"min") : CString());
  }

  ShowText(IDC_PREOP_POST_CORNEAL_CYL, DecimalText(d.postCornealCyl));
  ShowText(IDC_PREOP_POST_CORNEAL_AXIS, IntegerText(d.postCornealAxis));
  ShowText(IDC_PREOP_POST_INTERNAL_CYL, DecimalText(d.postInternalCyl));
  ShowText(IDC_PREOP_POST_INTERNAL_AXIS, IntegerText(d.postInternalAxis));
  ShowText(IDC_PREOP_POST_ENTIRE_CYL, DecimalText(d.postEntireCyl));
  ShowText(IDC_PREOP_POST_ENTIRE_AXIS, IntegerText(d.postEntireAxis));
  m_refreshDone = true;

  if (d.mode != 1) return;
  CString rotation, change;
  // With either axis unset the rotation text stays empty.
  if (d.internalAxis != kToricUnsetInt && d.placementAxis != kToricUnsetInt) {
    // The clockwise turn that brings the implanted lens from its present axis to the placement.
    const int present = (d.internalAxis + 90) % 180;
    // An axis repeats every 180 degrees, and % keeps the sign of a negative difference, hence the
    // added 180 and the second %. With internalAxis 100 and placementAxis 20, present is 10, the
    // difference is -10 and r becomes 170.
    const int r = ((present - d.placementAxis) % 180 + 180) % 180;
    rotation.Format(L"%i\u00b0 rotation clockwise = ", r);
  }
  // A positive figure means less astigmatism after the operation: 2.50 before and 0.75 after gives
  // 1.75.
  if (d.entireCyl != kToricUnsetDouble && d.postEntireCyl != kToricUnsetDouble)
    change = FormatShown(L"%.2f D change in cylinder power.", d.entireCyl - d.postEntireCyl);
  GetDlgItem(IDC_PREOP_ROTATION)->SetWindowText(rotation);
  GetDlgItem(IDC_PREOP_CYL_CHANGE)->SetWindowText(change);
  GetDlgItem(IDC_PREOP_ROTATION)->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_PREOP_CYL_CHANGE)->ShowWindow(SW_SHOW);
}

// Returns 1 when the entries may be stored and 0 when the dialog has to stay open. Mode 1 passes
// unchecked. In mode 0 the first failing test picks the message, and the unset test comes before
// the range test so that a missing axis is asked for and not reported as out of range.
int CPreopDataDlg::Validate()
{
  const CPreopToricData& d = m_data;
  if (d.mode == 1) return 1;
  if (!ValidateCommon(d.mode == 0)) return 0;
  if (d.mode == 2) return ValidateIclEntries(d);
  const wchar_t* message = nullptr;
  if (d.iolSphere == kToricUnsetDouble)
    message = L"Please select IOL's spherical power.";
  else if (d.placementAxis == kToricUnsetInt)
    message = L"Please enter IOL's placement axis.";
  else if (d.placementAxis < 0 || d.placementAxis > 179)
    message = L"IOL's placement axis must be between 0 and 179.";
  else if (d.selectedModel < 0 || d.selectedModel >= kModels)
    message = L"Please select an IOL.";
  if (!message) return 1;
  ErrorBox(message);
  return 0;
}

void CPreopDataDlg::OnOK()
{
  ReadControls();
  if (!Validate()) return;
  *m_record = m_data;
  // The check mode leaves the stored defaults as they are.
  if (m_data.mode != 1) StoreDefaults();
  PlanShowSwitches& s = g_PlanShowSwitches;
  // All switches go back to their initial values first, so overlays chosen for the previous plan
  // don't carry over into this one.
  s = PlanShowSwitches{};
  s.showPostEntire = 1;
  if (m_data.mode == 0) s.showIncision = 1;
  if (m_data.mode == 2) s.showPreEntire = s.showIclSteep = 1;
  g_PlanResetPending = 1;
  EndDialog(IDOK);
}

// ---- handlers ----------------------------------------------------------------------------------

void CPreopDataDlg::OnModeIol()
{
  // Read before the mode changes, because ReadControls goes by the old mode to decide which
  // controls hold entries. The other two mode handlers depend on the same order.
  ReadControls();
  m_data.mode = 0;
  m_data.Recalculate();
  Refresh();
  ShowDefaults();
}

void CPreopDataDlg::OnModeCheck()
{
  ReadControls();
  m_data.mode = 1;
  m_data.Recalculate();
  Refresh();
}

// The main dialog is brought to mode 2 before the ICL dialog opens over it. That dialog is given
// m_data itself, and its OK leads to a second recalculation and display. If it is cancelled, the
// mode stays 2.
void CPreopDataDlg::OnModeIcl()
{
  ReadControls();
  m_data.mode = 2;
  m_data.Recalculate();
  Refresh();
  ShowDefaults();
  CICLDataDlg icl(this, &m_data);
  if (icl.DoModal() != IDOK) return;
  m_data.Recalculate();
  Refresh();
}

void CPreopDataDlg::OnCorneaOrIncisionChanged(int id)
{
  BeginEdit(id);
  ReadControls();
  // A placement axis entered for the previous cornea or incision no longer applies. It has to be
  // cleared after ReadControls, which in mode 0 would read the old value back from its box.
  m_data.placementAxis = kToricUnsetInt;
  m_data.Recalculate();
  Refresh();
  EndEdit();
}

// Unlike a change to the cornea or incision, this keeps the placement axis, which may be the very
// value being typed.
void CPreopDataDlg::OnEntireOrPlacementChanged(int id)
{
  BeginEdit(id);
  ReadControls();
  m_data.Recalculate();
  Refresh();
  EndEdit();
}

// Serves all three take-over buttons. The cornea has two sources, and the flag is true for the
// SIMK button and false for the WF one.
void CPreopDataDlg::OnTakeOver(int id)
{
  if (id == IDC_PREOP_ENTIRE_WF)
    TakeOverEntire();
  else
    TakeOverCornea(id == IDC_PREOP_CORNEAL_SIMK);
  m_data.Recalculate();
  Refresh();
}

// Sorts the boxes by whether a change to them discards the placement axis. False tells the caller
// that the id was not handled here.
bool CPreopDataDlg::OnBoxChanged(int id)
{
  switch (id) {
  case IDC_PREOP_CORNEAL_CYL: case IDC_PREOP_CORNEAL_AXIS: case IDC_PREOP_INCISION: case IDC_PREOP_SIA_CYL:
    OnCorneaOrIncisionChanged(id);
    return true;
  case IDC_PREOP_ENTIRE_CYL: case IDC_PREOP_ENTIRE_AXIS: case IDC_PREOP_PLACEMENT:
    OnEntireOrPlacementChanged(id);
    return true;
  default:
    return false;
  }
}

bool CPreopDataDlg::OnClicked(int id)
{
  switch (id) {
  case IDC_PREOP_MODE_IOL: OnModeIol(); return true;
  case IDC_PREOP_MODE_CHECK: OnModeCheck(); return true;
  case IDC_PREOP_MODE_ICL: OnModeIcl(); return true;
  case IDC_PREOP_CORNEAL_WF: case IDC_PREOP_CORNEAL_SIMK: case IDC_PREOP_ENTIRE_WF: OnTakeOver(id); return true;
  default:
    // The model buttons take kModels ids in a row, so the offset from the first is the model
    // index: IDC_PREOP_MODEL_RADIO + 3 chooses model 3. Ids outside that range are reported as not
    // handled.
    if (id < IDC_PREOP_MODEL_RADIO || id >= IDC_PREOP_MODEL_RADIO + kModels) return false;
    ChooseModel(id - IDC_PREOP_MODEL_RADIO);
    return true;
  }
}
