/*
 * Lets the user enter the astigmatism, incision, spherical power and placement axis of a toric
 * plan and pick one of twelve lens rows. A change to a handled box is read into m_data,
 * recalculated and shown again by Refresh, which fills the rows from the plain or the adjusted
 * result table. kRows ties each screen row to its model index and control ids, and the reading,
 * showing, painting and click code all go through it. OnOK validates the copy before writing it to
 * the caller's record and setting the global plan switches.
 */
#include "planner/PreopMarlixDataDlg.h"

#include "platform/base/MessageBox.h"
#include "platform/ui/PaintDC.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

namespace {


// Rows stand far enough apart for the focus rectangle between them.
constexpr short kRowTop = 130, kRowStep = 16, kRowHeight = 10;
// The arguments a to f are the ids of the lens cylinder, induced cylinder, axis, residual,
// residual axis and "min" mark, in the order kRows lists them. Only row 0 carries WS_GROUP, so the
// radio buttons of all rows form one group and exclude each other. Row 11 lands at 130 + 11 * 16 =
// 306.
#define ROW_ITEMS(r, radio, name, a, b, c, d, e, f)                                                             \
  {radio, ControlKind::Button, name, 8, kRowTop + r * kRowStep, 52, kRowHeight,                                 \
   BS_AUTORADIOBUTTON | WS_TABSTOP | (r == 0 ? WS_GROUP : 0)},                                                  \
      {a, ControlKind::Edit, L"", 64, kRowTop + r * kRowStep, 32, kRowHeight, kPreopReadOnly},                      \
      {b, ControlKind::Edit, L"", 124, kRowTop + r * kRowStep, 32, kRowHeight, kPreopReadOnly},                     \
      {c, ControlKind::Edit, L"", 160, kRowTop + r * kRowStep, 24, kRowHeight, kPreopReadOnly},                     \
      {d, ControlKind::Edit, L"", 226, kRowTop + r * kRowStep, 32, kRowHeight, kPreopReadOnly},                     \
      {e, ControlKind::Edit, L"", 262, kRowTop + r * kRowStep, 28, kRowHeight, kPreopReadOnly},                     \
      {f, ControlKind::Static, L"", 296, kRowTop + 1 + r * kRowStep, 20, 8, SS_LEFT}

// Item order is also tab order. The shared rows stand at 8, 23, 38, 53 and 68, above the
// adjustment box at 85. The line below the lens rows has WS_GROUP to end the radio group before
// the buttons. The ids given to ROW_ITEMS must agree with kRows.
const DialogItem kItems[] = {
    PREOP_ASTIGMATISM_ROWS(8, 15, 136, 108),

    {IDC_PREOP_ADJUSTMENT, ControlKind::Button, L" Use Pre-op Corneal cylinder Adjustment ", 8, 85, 160, 10, kPreopCheck},
    {IDC_PREOP_EFFECTIVE_POWER, ControlKind::Static, L"", 170, 86, 200, 8, SS_LEFT},

    {-1, ControlKind::Static, L"Spherical power", 8, 102, 60, 8, SS_LEFT},
    {IDC_PREOP_SPHERE, ControlKind::ComboBox, L"", 68, 100, 44, 160, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"D", 115, 102, 7, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Placement axis (0-179\u00b0)", 140, 102, 90, 8, SS_LEFT},
    {IDC_PREOP_PLACEMENT, ControlKind::Edit, L"", 232, 100, 24, 11, kPreopEdit},
    {-1, ControlKind::Static, L"\u00b0", 258, 102, 5, 8, SS_LEFT},

    {-1, ControlKind::Static, L"Cylindrical power", 50, 118, 60, 8, SS_CENTER},
    {-1, ControlKind::Static, L"Induced astigmatism", 118, 118, 72, 8, SS_CENTER},
    {-1, ControlKind::Static, L"Post-op entire eye astigmatism", 200, 118, 110, 8, SS_CENTER},
    ROW_ITEMS(0, 7156, L" Non-toric", 7164, 7172, 7180, 7188, 7196, 7204),
    ROW_ITEMS(1, 7219, L" T2", 7226, 7227, 7228, 7229, 7230, 7231),
    ROW_ITEMS(2, 7157, L" T3", 7165, 7173, 7181, 7189, 7197, 7205),
    ROW_ITEMS(3, 7232, L" T3+", 7233, 7234, 7235, 7236, 7237, 7238),
    ROW_ITEMS(4, 7158, L" T4", 7166, 7174, 7182, 7190, 7198, 7206),
    ROW_ITEMS(5, 7159, L" T5", 7167, 7175, 7183, 7191, 7199, 7207),
    ROW_ITEMS(6, 7239, L" T5+", 7240, 7241, 7242, 7243, 7244, 7245),
    ROW_ITEMS(7, 7160, L" T6", 7168, 7176, 7184, 7192, 7200, 7208),
    ROW_ITEMS(8, 7212, L" T6+", 7213, 7214, 7215, 7216, 7217, 7218),
    ROW_ITEMS(9, 7161, L" T7", 7169, 7177, 7185, 7193, 7201, 7209),
    ROW_ITEMS(10, 7162, L" T8", 7170, 7178, 7186, 7194, 7202, 7210),
    ROW_ITEMS(11, 7163, L" T9", 7171, 7179, 7187, 7195, 7203, 7211),
    {-1, ControlKind::Static,
     L"____________________________________________________________________________________________________",
     8, 316, 405, 8, SS_LEFT | WS_GROUP},
    {IDOK, ControlKind::Button, L"OK", 300, 333, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 360, 333, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
#undef ROW_ITEMS

const DialogTemplate kTemplate = {CPreopMarlixDataDlg::IDD, L"Pre-op Data", L"Microsoft Sans Serif", 9, 422, 353,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

// Entries follow the screen from top to bottom, and the first number is the index into models and
// adjModels, which runs in a different order: the second row is model 9. Each model index must
// appear once, because ReadControls uses the result of RowOf without a null test.
const CPreopMarlixDataDlg::Row CPreopMarlixDataDlg::kRows[CPreopToricData::kModelCount] = {
    {0, 7156, 7164, 7172, 7180, 7188, 7196, 7204},  {9, 7219, 7226, 7227, 7228, 7229, 7230, 7231},
    {1, 7157, 7165, 7173, 7181, 7189, 7197, 7205},  {10, 7232, 7233, 7234, 7235, 7236, 7237, 7238},
    {2, 7158, 7166, 7174, 7182, 7190, 7198, 7206},  {3, 7159, 7167, 7175, 7183, 7191, 7199, 7207},
    {11, 7239, 7240, 7241, 7242, 7243, 7244, 7245}, {4, 7160, 7168, 7176, 7184, 7192, 7200, 7208},
    {8, 7212, 7213, 7214, 7215, 7216, 7217, 7218},  {5, 7161, 7169, 7177, 7185, 7193, 7201, 7209},
    {6, 7162, 7170, 7178, 7186, 7194, 7202, 7210},  {7, 7163, 7171, 7179, 7187, 7195, 7203, 7211},
};

CPreopMarlixDataDlg::CPreopMarlixDataDlg(CWnd* parent, CPreopToricData* record, int siaSet)
    : CPreopDlgBase(kTemplate, parent, record, siaSet)
{
  // Mode 1 is not offered here, so the copy falls back to mode 0 while the caller's record stays
  // as it is until OK. The base class has already judged m_planShown from the record, so one that
  // arrives in mode 1 still gets the stored defaults.
  if (m_data.mode == 1) m_data.mode = 0;
  // A value other than 0 or 1 counts as switched off.
  if (m_data.useAdjustment != 0 && m_data.useAdjustment != 1) m_data.useAdjustment = 0;
}

// Gives null when no row holds the model, which RowArea turns into an empty rectangle.
const CPreopMarlixDataDlg::Row* CPreopMarlixDataDlg::RowOf(int model) const
{
  for (const Row& r : kRows)
    if (r.model == model) return &r;
  return nullptr;
}

BOOL CPreopMarlixDataDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The results must exist before Refresh shows them, and Refresh must finish before the defaults
  // are entered, because it sets m_refreshDone, without which their change notifications would be
  // ignored.
  m_data.Recalculate();
  Refresh();
  ShowDefaultsOnOpening();
  return TRUE;
}

void CPreopMarlixDataDlg::ReadControls()
{
  ReadCommonControls();
  // Picking a power raises neither EN_CHANGE nor BN_CLICKED, so no handler runs for it; the new
  // value enters the copy at the next read, at the latest on OK.
  m_data.iolSphere = ReadDecimal(IDC_PREOP_SPHERE);
  m_data.placementAxis = ReadInteger(IDC_PREOP_PLACEMENT);
  // Stays -1 when no radio button is checked, which Validate refuses.
  m_data.selectedModel = -1;
  for (int model = 0; model < CPreopToricData::kModelCount; ++model)
    if (IsDlgButtonChecked(RowOf(model)->radio) == BST_CHECKED) {
      m_data.selectedModel = model;
      break;
    }
}

void CPreopMarlixDataDlg::Refresh()
{
  // Cleared first so that the texts set below do not call the change handlers and start another
  // refresh from inside this one.
  m_refreshDone = false;
  CPreopToricData& d = m_data;
  d.mode = 0;
  const bool adjusted = d.useAdjustment == 1;
  CString effective;
  // Both adjusted values are needed for a text such as "1.25D x 90° [Effective Corneal Power]";
  // otherwise the line is cleared.
  if (adjusted && d.adjCornealCyl != kToricUnsetDouble && d.adjCornealAxis != kToricUnsetInt)
    effective = FormatShown(L"%.2fD x %i\u00b0 [Effective Corneal Power]", d.adjCornealCyl, d.adjCornealAxis);
  GetDlgItem(IDC_PREOP_EFFECTIVE_POWER)->SetWindowText(effective);

  RefreshCommon();

  CWnd* sphere = GetDlgItem(IDC_PREOP_SPHERE);
  // Saved before FillSphereList, which empties the combo box. A number outside the list, such as
  // 20.25, is written back from the copy.
  const CString typed = sphere->GetWindowText();
  sphere->EnableWindow(TRUE);
  if (!FillSphereList()) {
    // A typed text that is no number stays for OK to refuse, rather than vanishing unseen.
    if (d.iolSphere != kToricUnsetDouble)
      sphere->SetWindowText(DecimalText(d.iolSphere));
    else
      sphere->SetWindowText(typed);
  }
  ShowText(IDC_PREOP_PLACEMENT, IntegerText(d.placementAxis));

  // The adjustment switch selects the table and its best model together, so the "min" mark always
  // belongs to the results on show.
  const CToricModel* table = adjusted ? d.adjModels : d.models;
  const int best = adjusted ? d.adjBestModel : d.bestModel;
  for (const Row& r : kRows) {
    const CToricModel& m = table[r.model];
    GetDlgItem(r.radio)->SetWindowText(L" " + m.name);
    GetDlgItem(r.radio)->EnableWindow(TRUE);
    SetChecked(r.radio, r.model == d.selectedModel);
    ShowText(r.cylIol, DecimalText(m.cylIol));
    ShowText(r.cylCornea, DecimalText(m.cylCornea));
    // A lens without cylinder power has no axis to align, so its axis box is left empty.
    ShowText(r.axis, m.cylIol > 0.001 ? IntegerText(m.axis) : CString());
    ShowText(r.residual, DecimalText(m.residualCyl));
    ShowText(r.residualAxis, IntegerText(m.residualAxis, L"%i\u00b0"));
    // OnCtlColor recognises the mark by this exact text, so the two strings must stay the same.
    ShowText(r.min, r.model == best ? CString(L"min") : CString());
  }
  // Notifications are accepted again from here. Setting a check mark in code raises no click, so
  // the call below does not reach OnAdjustment.
  m_refreshDone = true;
  SetChecked(IDC_PREOP_ADJUSTMENT, adjusted);
  ApplyControlColors();
  // Requests a paint, in which OnPaint draws the focus rectangle around the row that is current by
  // then.
  Invalidate(FALSE);
}

HBRUSH CPreopMarlixDataDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  // The base call learns the face colour and may set colours in dc, so the blue for the "min" mark
  // has to come after it.
  HBRUSH brush = CPreopDlgBase::OnCtlColor(dc, wnd, ctlColor);
  if (ctlColor != CTLCOLOR_STATIC || !wnd) return brush;
  const int id = wnd->GetDlgCtrlID();
  for (const Row& r : kRows)
    if (r.min == id && wnd->GetWindowText() == L"min") dc->SetTextColor(RGB(0, 0, 255));
  return brush;
}

// Spans the row from its radio button to its "min" mark, in client coordinates, with a margin of
// 10 pixels at the sides and 5 above and below. A radio button at left 20, top 200, bottom 216
// with a mark ending at 500 gives (10, 195, 510, 221). OnPaint uses it for both drawing and
// clearing, so the two cover the same area.
CRect CPreopMarlixDataDlg::RowArea(int model) const
{
  const Row* r = RowOf(model);
  if (!r) return CRect();
  CRect radio, min;
  GetDlgItem(r->radio)->GetWindowRect(&radio);
  GetDlgItem(r->min)->GetWindowRect(&min);
  ScreenToClient(&radio);
  ScreenToClient(&min);
  return CRect(radio.left - 10, radio.top - 5, min.right + 10, radio.bottom + 5);
}

void CPreopMarlixDataDlg::OnPaint()
{
  // Constructed even when no row is highlighted, since it validates the update region; otherwise
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  const int row = HighlightedModel();
  // Each paint starts from the button face here, so the highlight is drawn every time; the old
  // row's area is cleared all the same, for a paint that covers only part of the dialog.
  if (m_lastDrawnRow >= 0 && m_lastDrawnRow != row) {
    const CRect old = RowArea(m_lastDrawnRow);
    dc.FillSolidRect(&old, m_faceColor);
  }
  // Reset before the early return, so that a paint without a highlight leaves no row to be cleared
  // next time.
  m_lastDrawnRow = -1;
  if (row < 0 || row >= CPreopToricData::kModelCount) return;
  const CRect area = RowArea(row);
  dc.DrawFocusRect(&area);
  m_lastDrawnRow = row;
}

// Needs ReadControls to have run, like ValidateCommon, and reports only the first problem. The
// spherical power just has to be present: 31.5 passes although the list ends at 30.
int CPreopMarlixDataDlg::Validate()
{
  if (!ValidateCommon(true)) return 0;
  const CPreopToricData& d = m_data;
  const wchar_t* message = nullptr;
  if (d.iolSphere == kToricUnsetDouble)
    message = L"Please select or input IOL's spherical power.";
  else if (d.placementAxis == kToricUnsetInt)
    message = L"Please enter IOL's placement axis.";
  else if (d.placementAxis < 0 || d.placementAxis > 179)
    message = L"IOL's placement axis must be between 0 and 179.";
  else if (d.selectedModel < 0 || d.selectedModel >= CPreopToricData::kModelCount)
    message = L"Please select an IOL.";
  if (!message) return 1;
  ErrorBox(message);
  return 0;
}

void CPreopMarlixDataDlg::OnOK()
{
  // The whole text must be a number: a letter inside it ("2x5") is refused as well as one at
  // its end.
  CWnd* sphere = GetDlgItem(IDC_PREOP_SPHERE);
  CString text = sphere->GetWindowText();
  // An empty box is left for Validate to report. For "2x5" the box is cleared after the message,
  // so ReadControls then yields an unset power, Validate refuses it and the dialog stays open.
  if (!text.Trim().IsEmpty() && BoxDecimal(text) == kToricUnsetDouble) {
    InfoBox(L"The spherical power is not a vaild number.");
    sphere->SetWindowText(L"");
    sphere->SetFocus();
  }
  ReadControls();
  // Nothing outside the dialog changes before this point, so a refused OK leaves the record, the
  // stored defaults and the plan switches as they were.
  if (!Validate()) return;
  *m_record = m_data;
  StoreDefaults();
  // Of the switches set here, only the post-operative entire eye and the incision are turned on.
  PlanShowSwitches& s = g_PlanShowSwitches;
  s.showPostEntire = 1;
  s.showIclSteep = s.showIclFlat = 0;
  s.showPreCorneal = s.showPreInternal = s.showPreEntire = s.showPostCorneal = 0;
  s.showIncision = 1;
  g_PlanResetPending = 1;
  EndDialog(IDOK);
}

// ---- handlers ----------------------------------------------------------------------------------

void CPreopMarlixDataDlg::OnCorneaChanged(int id)
{
  // Marks the box as being edited, so Refresh leaves its text alone until EndEdit.
  BeginEdit(id);
  ReadControls();
  // A placement axis belongs to the cornea it was chosen for, so it is dropped before the
  // recalculation. The adjusted side is reset in the same way below, which keeps both tables in
  // step with the new cornea even though only one is on show.
  m_data.placementAxis = kToricUnsetInt;
  m_data.Recalculate();
  m_data.adjustmentDone = 0;
  m_data.adjPlacementAxis = kToricUnsetInt;
  m_data.RecalculateAdjusted();
  Refresh();
  EndEdit();
}

void CPreopMarlixDataDlg::OnEdited(int id, bool unsetPlacement)
{
  BeginEdit(id);
  ReadControls();
  // True for the incision and induced-cylinder boxes. The placement box itself passes false, or
  // typing an axis would erase it at once.
  if (unsetPlacement) m_data.placementAxis = kToricUnsetInt;
  m_data.Recalculate();
  Refresh();
  EndEdit();
}

void CPreopMarlixDataDlg::OnCornealTakeOver(bool simK)
{
  // The check box toggles itself on the click, but Refresh sets it again from the comparison in
  // RefreshCommon. Clicking a box that already matches therefore leaves it checked. No BeginEdit
  // is needed, as no text is being typed.
  TakeOverCornea(simK);
  m_data.adjustmentDone = 0;
  m_data.Recalculate();
  m_data.adjPlacementAxis = kToricUnsetInt;
  m_data.RecalculateAdjusted();
  Refresh();
}

void CPreopMarlixDataDlg::OnEntireWf()
{
  // Reads the boxes and replaces the entire-eye pair, so the recalculation must follow it.
  TakeOverEntire();
  m_data.Recalculate();
  Refresh();
}

void CPreopMarlixDataDlg::OnAdjustment()
{
  // Flips the stored flag rather than reading the button, then sets the check mark to agree.
  // Refresh afterwards switches the rows to the other table.
  m_data.useAdjustment = m_data.useAdjustment == 1 ? 0 : 1;
  SetChecked(IDC_PREOP_ADJUSTMENT, m_data.useAdjustment == 1);
  m_data.RecalculateAdjusted();
  Refresh();
}

bool CPreopMarlixDataDlg::OnBoxChanged(int id)
{
  // Only input boxes are listed. The result boxes fall to the default, and returning false passes
  // their notifications on to CDialog.
  switch (id) {
  case IDC_PREOP_CORNEAL_CYL: case IDC_PREOP_CORNEAL_AXIS: OnCorneaChanged(id); return true;
  case IDC_PREOP_ENTIRE_CYL: case IDC_PREOP_ENTIRE_AXIS: case IDC_PREOP_PLACEMENT: OnEdited(id, false); return true;
  case IDC_PREOP_INCISION: case IDC_PREOP_SIA_CYL: OnEdited(id, true); return true;
  default: return false;
  }
}

bool CPreopMarlixDataDlg::OnClicked(int id)
{
  switch (id) {
  case IDC_PREOP_CORNEAL_WF: OnCornealTakeOver(false); return true;
  case IDC_PREOP_CORNEAL_SIMK: OnCornealTakeOver(true); return true;
  case IDC_PREOP_ENTIRE_WF: OnEntireWf(); return true;
  case IDC_PREOP_ADJUSTMENT: OnAdjustment(); return true;
  // Radio ids do not follow the model index (model 8 has 7212, model 9 has 7219), so the clicked
  // row is looked up in kRows. OK and Cancel match no row and return false, which lets CDialog
  // handle them.
  default:
    // The plain table's results, whatever the adjustment box shows.
    for (const Row& r : kRows)
      if (r.radio == id) {
        ChooseModel(r.model);
        return true;
      }
    return false;
  }
}
