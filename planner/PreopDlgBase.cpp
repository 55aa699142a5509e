/*
 * Turns box text into numbers and back, with marker values standing for an empty box, and moves
 * those numbers between the controls and the edited copy m_data. A notification enters through
 * DispatchMapped, which hands it to the derived dialog's OnBoxChanged or OnClicked once
 * m_refreshDone is set. Those handlers use the helpers here to read the boxes, change the copy and
 * show it again through RefreshCommon. The stored defaults travel between the boxes and
 * g_NewSettings, and nothing here writes to m_record.
 */
#include "planner/PreopDlgBase.h"

#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "platform/ui/OwnerDraw.h"
#include "settings/NewSettings.h"

#include <cmath>

namespace {

// Lets BoxDecimal and BoxInteger treat text without a digit, such as a lone sign or point, as no
// value even if the syntax check accepts it.
bool HasDigit(const CString& text)
{
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] >= L'0' && text[i] <= L'9') return true;
  return false;
}

// The stored defaults of one pair: set 1 is element 0, set 0 element 1.
int DefaultIndex(int siaSet) { return siaSet == 1 ? 0 : siaSet == 0 ? 1 : -1; }

}  // namespace

double BoxDecimal(const CString& text)
{
  // The argument is const, so the trimming is done on a copy. " 1.25 " gives 1.25, while "" and
  // "-" give the unset marker.
  CString t = text;
  t.Trim();
  if (t.IsEmpty() || IsInvalidDecimal(t) || !HasDigit(t)) return kToricUnsetDouble;
  return ParseDouble(t.GetString());
}

int BoxInteger(const CString& text)
{
  CString t = text;
  t.Trim();
  if (t.IsEmpty() || IsInvalidInteger(t) || !HasDigit(t)) return kToricUnsetInt;
  // A long run of digits stays a number, out of every range, rather than the unset marker.
  const double v = ParseDouble(t.GetString());
  // Clamped before the cast, because converting a double that does not fit an int is undefined.
  // 5000000000 becomes 999999999, which ValidateCommon then refuses as an axis.
  return (int)std::fmax(-999999999.0, std::fmin(999999999.0, v));
}

// The inverse of BoxDecimal: an unset value gives empty text, which reads back as unset. With the
// default format a value that passes through a box keeps two decimals.
CString DecimalText(double value, const wchar_t* format)
{
  CString s;
  if (value != kToricUnsetDouble) s = FormatShown(format, value);
  return s;
}

CString IntegerText(int value, const wchar_t* format)
{
  CString s;
  if (value != kToricUnsetInt) s.Format(format, value);
  return s;
}

// m_planShown is worked out from the record itself, so a derived constructor may change the mode
// in m_data afterwards without affecting it. The record is held by pointer and must outlive the
// dialog.
CPreopDlgBase::CPreopDlgBase(const DialogTemplate& t, CWnd* parent, CPreopToricData* record, int siaSet)
    : CDialog(t, parent), m_data(*record), m_record(record), m_siaSet(siaSet),
      m_planShown(record->valid == 1 && record->mode == 0 && record->incisionAxis != kToricUnsetInt &&
                  record->siaCyl != kToricUnsetDouble && record->placementAxis != kToricUnsetInt),
      m_faceColor(GetSysColor(COLOR_BTNFACE))
{
}

HBRUSH CPreopDlgBase::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  // The base call comes first because it may set the background colour that is read from dc below.
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (ctlColor == CTLCOLOR_STATIC) m_faceColor = dc->GetBkColor();
  return brush;
}

double CPreopDlgBase::ReadDecimal(int id) const
{
  const CWnd* box = GetDlgItem(id);
  return box ? BoxDecimal(box->GetWindowText()) : kToricUnsetDouble;
}

int CPreopDlgBase::ReadInteger(int id) const
{
  const CWnd* box = GetDlgItem(id);
  return box ? BoxInteger(box->GetWindowText()) : kToricUnsetInt;
}

void CPreopDlgBase::ShowText(int id, const CString& text)
{
  // Rewriting the box being typed in would disturb the entry: "1." would turn into "1.00" under
  // the caret.
  if (id == m_editing) return;
  CWnd* box = GetDlgItem(id);
  if (box && box->GetWindowText() != text) box->SetWindowText(text);
}

void CPreopDlgBase::SetChecked(int id, bool checked)
{
  if (auto* b = static_cast<CButton*>(GetDlgItem(id))) b->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
}

void CPreopDlgBase::SetReadOnly(int id, bool readOnly)
{
  if (auto* e = static_cast<CEdit*>(GetDlgItem(id))) e->SetReadOnly(readOnly ? TRUE : FALSE);
}

void CPreopDlgBase::ReadCommonControls()
{
  // The internal pair is not read, since its boxes are read-only displays.
  m_data.cornealCyl = ReadDecimal(IDC_PREOP_CORNEAL_CYL);
  m_data.cornealAxis = ReadInteger(IDC_PREOP_CORNEAL_AXIS);
  m_data.entireCyl = ReadDecimal(IDC_PREOP_ENTIRE_CYL);
  m_data.entireAxis = ReadInteger(IDC_PREOP_ENTIRE_AXIS);
  m_data.incisionAxis = ReadInteger(IDC_PREOP_INCISION);
  m_data.siaCyl = ReadDecimal(IDC_PREOP_SIA_CYL);
}

void CPreopDlgBase::RefreshCommon()
{
  const CPreopToricData& d = m_data;
  ShowText(IDC_PREOP_CORNEAL_CYL, DecimalText(d.cornealCyl));
  ShowText(IDC_PREOP_CORNEAL_AXIS, IntegerText(d.cornealAxis));

  // The take-over boxes show whether the entries equal their source, not which box was clicked, so
  // WF and SimK can both be checked. The tolerances differ: with equal axes, 1.50 against 1.505
  // counts as a match for SimK but not for WF.
  const bool cornea = d.cornealCyl != kToricUnsetDouble && d.cornealAxis != kToricUnsetInt;
  SetChecked(IDC_PREOP_CORNEAL_WF,
             cornea && std::fabs(d.cornealCyl - d.cornealWfCyl) < 0.001 && d.cornealAxis == d.cornealWfAxis);
  SetChecked(IDC_PREOP_CORNEAL_SIMK, cornea && std::fabs(d.cornealCyl - d.simKCyl) < 0.01 && d.cornealAxis == d.simKAxis);
  SetChecked(IDC_PREOP_ENTIRE_WF, d.entireCyl != kToricUnsetDouble && d.entireAxis != kToricUnsetInt &&
                                      std::fabs(d.entireCyl - d.wfEntireCyl) < 0.001 && d.entireAxis == d.wfEntireAxis);

  ShowText(IDC_PREOP_INTERNAL_CYL, DecimalText(d.internalCyl));
  ShowText(IDC_PREOP_INTERNAL_AXIS, IntegerText(d.internalAxis));
  ShowText(IDC_PREOP_ENTIRE_CYL, DecimalText(d.entireCyl));
  ShowText(IDC_PREOP_ENTIRE_AXIS, IntegerText(d.entireAxis));

  // Set on each refresh, so the two boxes lock in mode 1 and unlock again in another mode.
  SetReadOnly(IDC_PREOP_INCISION, d.mode == 1);
  SetReadOnly(IDC_PREOP_SIA_CYL, d.mode == 1);
  ShowText(IDC_PREOP_INCISION, IntegerText(d.incisionAxis));
  ShowText(IDC_PREOP_SIA_CYL, DecimalText(d.siaCyl));
  ShowText(IDC_PREOP_SIA_AXIS, IntegerText(d.siaAxis));
}

// The boxes are read first so that typed text survives the Refresh, and before selectedModel is
// set, because ReadControls may set that field itself. The results come from m_data.models, and
// model must be a valid index into it, as it is not checked here.
void CPreopDlgBase::ChooseModel(int model)
{
  ReadControls();
  const CToricModel& m = m_data.models[model];
  m_data.selectedModel = model;
  m_data.postInternalCyl = m.cylCornea;
  m_data.postInternalAxis = m.axis;
  m_data.postEntireCyl = m.residualCyl;
  m_data.postEntireAxis = m.residualAxis;
  Refresh();
}

bool CPreopDlgBase::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // A handled notification stops here with result 0. Where a hook returns false, as for the OK
  // button in CPreopMarlixDataDlg, the message goes on to CDialog.
  if (msg == WM_COMMAND && m_refreshDone) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if ((code == EN_CHANGE && OnBoxChanged(id)) || (code == BN_CLICKED && OnClicked(id))) {
      result = 0;
      return true;
    }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// Reads every box before replacing the corneal pair; in the other order the old box text would
// overwrite the values just taken over.
void CPreopDlgBase::TakeOverCornea(bool simK)
{
  ReadControls();
  m_data.cornealCyl = simK ? m_data.simKCyl : m_data.cornealWfCyl;
  m_data.cornealAxis = simK ? m_data.simKAxis : m_data.cornealWfAxis;
}

void CPreopDlgBase::TakeOverEntire()
{
  ReadControls();
  m_data.entireCyl = m_data.wfEntireCyl;
  m_data.entireAxis = m_data.wfEntireAxis;
}

bool CPreopDlgBase::FillSphereList()
{
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PREOP_SPHERE));
  if (!list) return false;
  // Emptying the list also clears the combo box's text, so a caller that wants to keep typed text
  // must save it before calling.
  list->ResetContent();
  int match = -1;
  for (int i = 0; i <= 40; ++i) {
    // Covers 10 to 30 D in half steps, whole powers without a decimal: i = 20 gives "20" and i =
    // 21 gives "20.5".
    const double power = 10.0 + 0.5 * i;
    CString entry;
    if (i % 2 == 0)
      entry.Format(L"%i", 10 + i / 2);
    else
      entry = FormatShown(L"%.1f", power);
    list->AddString(entry);
    if (std::fabs(power - m_data.iolSphere) < 0.001 && match < 0) match = i;
  }
  // Without a match this selects -1, which leaves the text empty; the false result tells the
  // caller to put a text back.
  list->SetCurSel(match);
  return match >= 0;
}

// Works through the change notifications, so it must follow the first Refresh; before that
// DispatchMapped ignores them. A siaSet other than 0 or 1 has no stored pair and changes nothing.
void CPreopDlgBase::ShowDefaults()
{
  const int k = DefaultIndex(m_siaSet);
  if (k < 0) return;
  CString incision, cylinder;
  incision.Format(L"%i", (int)g_NewSettings.siaIncision[k]);
  cylinder = FormatShown(L"%.2f", g_NewSettings.siaCylinder[k]);
  // Text the box already shows raises no change notification, yet the handler must run so that
  // the placement axis returns to unset whatever the boxes showed.
  for (const auto& [id, text] : {std::pair<int, CString>{IDC_PREOP_INCISION, incision}, {IDC_PREOP_SIA_CYL, cylinder}}) {
    CWnd* box = GetDlgItem(id);
    if (!box) continue;
    if (box->GetWindowText() != text)
      box->SetWindowText(text);
    else
      SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)box->m_hWnd);
  }
}

void CPreopDlgBase::ShowDefaultsOnOpening()
{
  // The defaults would unset the placement axis and so move the lens the surgeon turned on the
  // plan back onto the corneal axis, with the plan still showing it where it was.
  if (m_planShown) return;
  ShowDefaults();
}

// Tests only for unset, not for range, so it belongs after validation. CPreopMarlixDataDlg::OnOK
// calls it once the incision is known to be 0 to 359 and the cylinder 0 to 2.
void CPreopDlgBase::StoreDefaults()
{
  const int k = DefaultIndex(m_siaSet);
  if (k < 0) return;
  // A box that holds no number keeps the stored default rather than storing the unset marker.
  const int incision = ReadInteger(IDC_PREOP_INCISION);
  const double cylinder = ReadDecimal(IDC_PREOP_SIA_CYL);
  if (incision != kToricUnsetInt) g_NewSettings.siaIncision[k] = incision;
  if (cylinder != kToricUnsetDouble) g_NewSettings.siaCylinder[k] = cylinder;
}

// Judges m_data rather than the boxes, so ReadControls must run first. Only the first failing
// check is reported. Each unset test stands before its range test, so an empty box asks for an
// entry instead of reporting a bad range. Limits are inclusive, and the result is 1 when all
// checks pass and 0 after a message.
int CPreopDlgBase::ValidateCommon(bool withIncision)
{
  const CPreopToricData& d = m_data;
  const wchar_t* message = nullptr;
  if (d.cornealCyl == kToricUnsetDouble)
    message = L"Please enter pre-op corneal cylinder power.";
  else if (d.cornealCyl < 0.0 || d.cornealCyl > 10.0)
    message = L"Pre-op corneal cylinder power must be between 0.0 and 10.0 D.";
  else if (d.cornealAxis == kToricUnsetInt)
    message = L"Please enter pre-op corneal cylinder axis.";
  else if (d.cornealAxis < 0 || d.cornealAxis > 179)
    message = L"Pre-op corneal cylinder axis must be between 0 and 179.";
  else if (withIncision && d.incisionAxis == kToricUnsetInt)
    message = L"Please enter surgical incision location.";
  else if (withIncision && (d.incisionAxis < 0 || d.incisionAxis > 359))
    message = L"Surgical incision location must be between 0 and 359.";
  else if (withIncision && d.siaCyl == kToricUnsetDouble)
    message = L"Please enter surgically induced cylinder power.";
  else if (withIncision && (d.siaCyl < 0.0 || d.siaCyl > 2.0))
    message = L"Surgically induced cylinder power must be between 0.0 and 2.0 D.";
  if (!message) return 1;
  ErrorBox(message);
  return 0;
}
