/*
 * Runs one cycle for each change typed into a box: read the boxes into the dialog's copy,
 * recalculate, then show the results. Writing to a box raises the same notification as typing, so
 * two members steer the cycle: m_refreshDone stops it from restarting itself, and m_editing leaves
 * the box being typed in alone. The caller's record changes only once the axes pass their checks.
 */
#include "planner/ICLDataDlg.h"

#include "planner/PreopDlgBase.h"
#include "platform/base/MessageBox.h"

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Without WS_TABSTOP the Tab key skips these boxes; ES_READONLY blocks typing, but SetWindowText
// still works.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | WS_BORDER | ES_READONLY;

const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Astigmatism", 8, 10, 70, 8, SS_LEFT},
    {IDC_ICL_CYL, ControlKind::Edit, L"", 82, 8, 30, 12, kEdit},
    {-1, ControlKind::Static, L"D", 114, 10, 7, 8, SS_LEFT},
    {IDC_ICL_CYL_AXIS, ControlKind::Edit, L"", 124, 8, 26, 12, kEdit},
    {-1, ControlKind::Static, L"\u00b0", 152, 10, 5, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Placement axis", 8, 26, 70, 8, SS_LEFT},
    {IDC_ICL_PLACEMENT, ControlKind::Edit, L"", 124, 24, 26, 12, kEdit},
    {-1, ControlKind::Static, L"\u00b0", 152, 26, 5, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Induced astigmatism", 8, 42, 72, 8, SS_LEFT},
    {IDC_ICL_INDUCED_CYL, ControlKind::Edit, L"", 82, 40, 30, 12, kReadOnly},
    {-1, ControlKind::Static, L"D", 114, 42, 7, 8, SS_LEFT},
    {IDC_ICL_INDUCED_AXIS, ControlKind::Edit, L"", 124, 40, 26, 12, kReadOnly},
    {-1, ControlKind::Static, L"\u00b0", 152, 42, 5, 8, SS_LEFT},
    {IDOK, ControlKind::Button, L"OK", 36, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 94, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CICLDataDlg::IDD, L"ICL", L"Microsoft Sans Serif", 10, 181, 80,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

// Each axis is tested for unset before its range, so a missing value gets the request to enter it.
// Both ends of 0 to 179 are accepted and 180 is refused. The astigmatism power is not checked.
int ValidateIclEntries(const CPreopToricData& d)
{
  const wchar_t* message = nullptr;
  if (d.iclCylAxis == kToricUnsetInt)
    message = L"Please enter ICL's cylinder axis.";
  else if (d.iclCylAxis < 0 || d.iclCylAxis > 179)
    message = L"ICL's cylinder axis must be between 0 and 179 degrees.";
  else if (d.iclPlacementAxis == kToricUnsetInt)
    message = L"Please enter ICL's placement axis.";
  else if (d.iclPlacementAxis < 0 || d.iclPlacementAxis > 179)
    message = L"ICL's placement axis must be between 0 and 179 degrees.";
  if (!message) return 1;
  ErrorBox(message);
  return 0;
}

// The record is dereferenced here and written again in OnOK, so it must not be null and must
// outlive the dialog.
CICLDataDlg::CICLDataDlg(CWnd* parent, CPreopToricData* record) : CDialog(kTemplate, parent), m_data(*record), m_record(record)
{
}

BOOL CICLDataDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  Refresh();
  return TRUE;
}

void CICLDataDlg::ReadControls()
{
  m_data.iclCyl = BoxDecimal(GetDlgItem(IDC_ICL_CYL)->GetWindowText());
  m_data.iclCylAxis = BoxInteger(GetDlgItem(IDC_ICL_CYL_AXIS)->GetWindowText());
  m_data.iclPlacementAxis = BoxInteger(GetDlgItem(IDC_ICL_PLACEMENT)->GetWindowText());
}

void CICLDataDlg::Refresh()
{
  m_refreshDone = false;
  auto show = [this](int id, const CString& text) {
    CWnd* box = GetDlgItem(id);
    // Skipping equal text avoids needless notifications, and skipping the edited box keeps its
    // caret and half-typed text.
    if (id != m_editing && box && box->GetWindowText() != text) box->SetWindowText(text);
  };
  show(IDC_ICL_CYL, DecimalText(m_data.iclCyl));
  show(IDC_ICL_CYL_AXIS, IntegerText(m_data.iclCylAxis));
  show(IDC_ICL_PLACEMENT, IntegerText(m_data.iclPlacementAxis));
  // Nothing computes the induced power; the box stays empty unless a record brings one.
  show(IDC_ICL_INDUCED_CYL, DecimalText(m_data.iclInducedCyl));
  show(IDC_ICL_INDUCED_AXIS, IntegerText(m_data.iclInducedAxis));
  m_refreshDone = true;
}

void CICLDataDlg::Edited(int id, bool unsetPlacement)
{
  if (!m_refreshDone) return;
  m_editing = id;
  ReadControls();
  // This must follow ReadControls, which would otherwise bring the old placement back from its
  // box. A new cylinder axis thus discards the placement before Recalculate runs.
  if (unsetPlacement) m_data.iclPlacementAxis = kToricUnsetInt;
  m_data.Recalculate();
  Refresh();
  m_editing = 0;
}

void CICLDataDlg::OnOK()
{
  ReadControls();
  // A refusal leaves the dialog open and the record as it was. On success the whole record is
  // overwritten, including fields this dialog does not show.
  if (!Validate()) return;
  *m_record = m_data;
  EndDialog(IDOK);
}

bool CICLDataDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CICLDataDlg> map{
      korvane::ui::MapControl(IDC_ICL_CYL, EN_CHANGE, &CICLDataDlg::OnCylChanged),
      korvane::ui::MapControl(IDC_ICL_CYL_AXIS, EN_CHANGE, &CICLDataDlg::OnCylAxisChanged),
      korvane::ui::MapControl(IDC_ICL_PLACEMENT, EN_CHANGE, &CICLDataDlg::OnPlacementChanged),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}
