/*
 * Edits the description of one exam and, where the lens-order part applies, its trial-lens and
 * refraction fields. OnInitDialog fills the controls from the exam, and OnOK writes them back to
 * the same object without calling a save; until then the typed texts live only in the controls.
 * The service command works differently: behind a password it changes the eye code in the object
 * at once, or moves the exam to another patient and saves it immediately. m_storedEye holds the
 * eye code from the opening or from the last successful transfer, and OnCancel restores it.
 */
#include "exam/ExamDlg.h"

#include "database/Database.h"
#include "database/ExamRecord.h"
#include "database/PasswordDlg.h"
#include "database/RecordDlgRules.h"
#include "database/ServicePassword.h"
#include "database/TranExamDlg.h"
#include "exam/EditNumbers.h"
#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "settings/Settings.h"

#include <vector>

namespace {

// Stands for a field with no value, because 0 is a real power or axis: an unset number is shown as
// an empty edit, and an empty edit is stored as this value again.
constexpr double kUnsetDouble = 1e9;
constexpr int kUnsetInt = 1000000000;
constexpr int kLastSeries = 20;

enum : UINT {
  IDC_SERIES = 1086, IDC_LENS_NOTES = 1099, IDC_SPHERE = 1100, IDC_CYLINDER = 1101, IDC_AXIS = 1102,
  IDC_LENS_POWER = 5572, IDC_MEDIAN = 5573, IDC_STEEP = 5574, IDC_OTHER = 5575, IDC_OTHER_BASE_CURVE = 7126,
};

const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
const DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
const DWORD kNotes = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// One row of the larger template and whether the smaller one has it too. Row order matters for the
// radio buttons: WS_GROUP on the first button opens a group and the next control with WS_GROUP
// closes it, so the base-curve edit after Other carries the style as well.
struct Item {
  DialogItem item;
  bool in104;
};

// The lens-order template 105; template 104 keeps the rows marked, with the buttons moved up.
const Item kItems[] = {
    {{IDC_PREOP, ControlKind::Button, L" Preop", 10, 10, 37, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP}, true},
    {{IDC_POSTOP, ControlKind::Button, L" Postop", 10, 20, 40, 10, BS_AUTORADIOBUTTON}, true},
    {{IDC_UNSPECIFIED, ControlKind::Button, L" Unspecified", 10, 30, 55, 10, BS_AUTORADIOBUTTON}, true},
    {{-1, ControlKind::Static, L"Clinic", 10, 45, 17, 8, SS_LEFT | WS_GROUP}, true},
    {{IDC_CLINIC_LIST, ControlKind::ComboBox, L"", 50, 45, 101, 60, kList}, true},
    {{IDC_NEW_CLINIC, ControlKind::Button, L"New", 155, 45, 29, 14, kButton}, true},
    {{IDC_EDIT_CLINIC, ControlKind::Button, L"Edit", 185, 45, 29, 14, kButton}, true},
    {{-1, ControlKind::Static, L"Physician", 10, 60, 30, 8, SS_LEFT}, true},
    {{IDC_PHYSICIAN_LIST, ControlKind::ComboBox, L"", 50, 60, 101, 60, kList}, true},
    {{IDC_NEW_PHYSICIAN, ControlKind::Button, L"New", 155, 60, 29, 14, kButton}, true},
    {{IDC_EDIT_PHYSICIAN, ControlKind::Button, L"Edit", 185, 60, 29, 14, kButton}, true},
    {{-1, ControlKind::Static, L"Operator", 10, 75, 30, 8, SS_LEFT}, true},
    {{IDC_OPERATOR_LIST, ControlKind::ComboBox, L"", 50, 75, 101, 60, kList}, true},
    {{IDC_NEW_OPERATOR, ControlKind::Button, L"New", 155, 75, 29, 14, kButton}, true},
    {{IDC_EDIT_OPERATOR, ControlKind::Button, L"Edit", 185, 75, 29, 14, kButton}, true},
    {{-1, ControlKind::Static, L"Series", 10, 90, 20, 8, SS_LEFT}, true},
    {{IDC_SERIES, ControlKind::ComboBox, L"", 50, 90, 41, 61, kList}, true},
    {{-1, ControlKind::Static, L"Notes", 10, 105, 20, 8, SS_LEFT}, true},
    {{IDC_EXAM_NOTES, ControlKind::Edit, L"", 50, 105, 165, 30, kNotes}, true},
    {{-1, ControlKind::Button, L" Lumora ", 5, 140, 210, 145, BS_GROUPBOX}, false},
    {{-1, ControlKind::Button, L" Manifest refraction ", 15, 155, 200, 35, BS_GROUPBOX}, false},
    {{-1, ControlKind::Static, L"Sph, D", 20, 170, 22, 8, SS_LEFT}, false},
    {{IDC_SPHERE, ControlKind::Edit, L"", 45, 170, 30, 12, kEdit}, false},
    {{-1, ControlKind::Static, L"Cyl, D", 85, 170, 20, 8, SS_LEFT}, false},
    {{IDC_CYLINDER, ControlKind::Edit, L"", 110, 170, 30, 12, kEdit}, false},
    {{-1, ControlKind::Static, L"Axis, \u00b0", 150, 170, 22, 8, SS_LEFT}, false},
    {{IDC_AXIS, ControlKind::Edit, L"", 175, 170, 30, 12, kEdit}, false},
    {{-1, ControlKind::Static, L"Trial lens power, D", 15, 195, 60, 8, SS_LEFT}, false},
    {{IDC_LENS_POWER, ControlKind::Edit, L"", 85, 195, 45, 12, kEdit}, false},
    {{-1, ControlKind::Static, L"Trial lens base curve", 15, 210, 66, 8, SS_LEFT}, false},
    {{IDC_MEDIAN, ControlKind::Button, L" Median", 90, 210, 41, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP}, false},
    {{IDC_STEEP, ControlKind::Button, L" Steep", 90, 220, 37, 10, BS_AUTORADIOBUTTON}, false},
    {{IDC_OTHER, ControlKind::Button, L" Other", 90, 230, 37, 10, BS_AUTORADIOBUTTON}, false},
    {{IDC_OTHER_BASE_CURVE, ControlKind::Edit, L"", 130, 230, 80, 14, kEdit | WS_GROUP | WS_DISABLED | WS_VISIBLE}, false},
    {{-1, ControlKind::Static, L"Notes", 20, 250, 20, 8, SS_LEFT}, false},
    {{IDC_LENS_NOTES, ControlKind::Edit, L"", 50, 250, 160, 30, kNotes}, false},
    {{IDCANCEL, ControlKind::Button, L"Cancel", 60, 288, 50, 14, kButton}, true},
    {{IDOK, ControlKind::Button, L"OK", 114, 288, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP}, true},
};

const DWORD kStyle = DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU;

// Returns one of two templates built on the first call. The vectors and templates are static
// because a template points into its vector's storage, so both must outlive the dialog, and the
// vectors may not change after data() has been taken.
const DialogTemplate& Template(bool lensOrder)
{
  static const std::vector<DialogItem> items105 = [] {
    std::vector<DialogItem> v;
    for (const Item& i : kItems) v.push_back(i.item);
    return v;
  }();
  static const std::vector<DialogItem> items104 = [] {
    std::vector<DialogItem> v;
    for (const Item& i : kItems)
      if (i.in104) {
        v.push_back(i.item);
        // The lens-order block takes up 144 units: OK and Cancel move from 288 to 144, and the
        // template height drops from 309 to 165 by the same amount.
        if (i.item.id == IDOK || i.item.id == IDCANCEL) v.back().y = 144;
      }
    return v;
  }();
  static const DialogTemplate t104 = {104, L"Exam", L"Microsoft Sans Serif", 10, 222, 165, kStyle, items104.data(), (int)items104.size()};
  static const DialogTemplate t105 = {105, L"Exam", L"Microsoft Sans Serif", 10, 222, 309, kStyle, items105.data(), (int)items105.size()};
  return lensOrder ? t105 : t104;
}

// Decides the template and also both casts to CWFExam in this dialog, so type 1 must go only with
// objects of that class.
bool UsesLensOrder(const CExam* exam) { return g_Settings.lumoraEnabled != 0 && exam && exam->m_header.type == 1; }

// Rounds to two decimals, and OnOK reads the shown text back: a stored 1.254 appears as 1.25 and
// is kept as 1.25 once the dialog is accepted.
CString Decimal(double value)
{
  CString text;
  if (value != kUnsetDouble) text.Format(L"%.2f", value);
  return text;
}

// Only an empty text means unset; text without a leading number goes through LeadingDouble and
// gives 0.
double ReadDecimal(const CEdit& edit)
{
  const CString text = edit.GetWindowText();
  return text.IsEmpty() ? kUnsetDouble : LeadingDouble(text);
}

// One step of the eye override. Going by the messages, 1 and 4 are OD and 2 and 3 are OS; 1 and 2
// are the detected codes, 3 and 4 the overridden ones. From 1 the codes run 3, 4, 3 and so on, so
// an overridden eye stays recognisable as such.
struct EyeOverride {
  int from;
  const wchar_t* question;
  int to;
  const wchar_t* message;
};
const EyeOverride kEyeOverrides[] = {
    {1, L"Are you sure you want to override the hardware detected setting?", 3, L"The selected exam has been transformed to OS sucesfully."},
    {2, L"Are you sure you want to override the hardware detected setting?", 4, L"The selected exam has been transformed to OD sucesfully."},
    {3, L"Are you sure you want to override the OD/OS setting again?", 4, L"The selected exam has been transformed to OD sucesfully."},
    {4, L"Are you sure you want to override the OD/OS setting again?", 3, L"The selected exam has been transformed to OS sucesfully."},
};

}  // namespace

// The base class needs the template before any member exists, so the test runs twice; m_lensOrder
// then keeps the answer for the dialog's lifetime, in step with the controls that were created.
CExamDlg::CExamDlg(CWnd* parent, CExam* exam)
    : CExamRecordsDlg(Template(UsesLensOrder(exam)), parent), m_exam(exam), m_lensOrder(UsesLensOrder(exam))
{
}

void CExamDlg::DoDataExchange(CDataExchange* dx)
{
  CExamRecordsDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_SERIES, m_series);
  // The controls below exist only in template 105, so they are bound only when that one was
  // chosen.
  if (!m_lensOrder) return;
  DDX_Control(dx, IDC_LENS_POWER, m_lensPower);
  DDX_Control(dx, IDC_MEDIAN, m_median);
  DDX_Control(dx, IDC_STEEP, m_steep);
  DDX_Control(dx, IDC_OTHER, m_other);
  DDX_Control(dx, IDC_OTHER_BASE_CURVE, m_otherBaseCurve);
  DDX_Control(dx, IDC_LENS_NOTES, m_lensNotes);
  DDX_Control(dx, IDC_SPHERE, m_sphere);
  DDX_Control(dx, IDC_CYLINDER, m_cylinder);
  DDX_Control(dx, IDC_AXIS, m_axis);
}

bool CExamDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using D = CExamDlg;
  static const MessageMap<D> map{
      MapCommand(ID_OVERRIDE_OR_TRANSFER, &D::OnOverrideOrTransfer),
      MapCommand(IDC_MEDIAN, &D::OnBaseCurvePreset),       MapCommand(IDC_STEEP, &D::OnBaseCurvePreset),
      MapCommand(IDC_OTHER, &D::OnBaseCurveOther)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CExamRecordsDlg::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CExamDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  const CExamHeader& h = m_exam->m_header;
  m_storedEye = h.eye;
  ShowDescription(&h);
  // The list style has no sorting, so AddString appends and each index equals its series number,
  // which OnOK relies on. Sorted as text, 10 would come before 2.
  for (int n = 0; n <= kLastSeries; ++n) {
    CString text;
    text.Format(L"%i", n);
    m_series.AddString(text);
  }
  m_series.SetCurSel(h.seriesNumber >= 0 && h.seriesNumber <= kLastSeries ? h.seriesNumber : -1);
  m_notes.SetWindowText(DecodeNonLatinName(h.note));
  m_notes.SetFocus();
  if (m_lensOrder) {
    const auto& wf = static_cast<const CWFExam&>(*m_exam);
    m_lensPower.SetWindowText(Decimal(wf.m_trialLensPower));
    if (wf.m_baseCurve == 1) m_median.SetCheck(BST_CHECKED);
    else if (wf.m_baseCurve == 2) m_steep.SetCheck(BST_CHECKED);
    else {
      m_other.SetCheck(BST_CHECKED);
      // The template creates this edit disabled, so it has to be enabled when neither preset is
      // stored.
      m_otherBaseCurve.EnableWindow(TRUE);
    }
    m_otherBaseCurve.SetWindowText(wf.m_otherBaseCurve);
    m_lensNotes.SetWindowText(wf.m_lensNotes);
    m_sphere.SetWindowText(Decimal(wf.m_manifestSphere));
    m_cylinder.SetWindowText(Decimal(wf.m_manifestCylinder));
    CString axis;
    if (wf.m_manifestAxis != kUnsetInt) axis.Format(L"%i", wf.m_manifestAxis);
    m_axis.SetWindowText(axis);
  }
  ApplyDatabaseWritable(*this);
  CString title = L"Exam  ";
  if (h.examId != GUID_NULL) {
    CString id;
    GuidToString(h.examId, id);
    title += id;
  }
  SetWindowText(title);
  // The focus was set to the notes above; FALSE keeps the dialog manager from moving it to the
  // first control.
  return FALSE;
}

void CExamDlg::OnBaseCurvePreset() { m_otherBaseCurve.EnableWindow(FALSE); }

void CExamDlg::OnBaseCurveOther() { m_otherBaseCurve.EnableWindow(TRUE); }

void CExamDlg::OnOK()
{
  // Refused before anything reaches the exam: the dialog stays open with the operator's texts.
  if (!CheckNote()) return;
  if (m_lensOrder &&
      !CheckTypedFields(this, {{IDC_OTHER_BASE_CURVE, sizeof(WFExamRecordFixed::trialLensBaseCurveText), L"Trial lens base curve"},
                               {IDC_LENS_NOTES, sizeof(WFExamRecordFixed::lensOrderNote), L"Lens-order note"}}))
    return;
  CExamHeader& h = m_exam->m_header;
  ReadDescription(h);
  const int series = m_series.GetCurSel();
  h.seriesNumber = series >= 0 ? series : 0;
  h.note = NoteFromEdit(m_notes.GetWindowText());
  if (m_lensOrder) {
    auto& wf = static_cast<CWFExam&>(*m_exam);
    wf.m_trialLensPower = ReadDecimal(m_lensPower);
    // Mirrors the reading in OnInitDialog: 1 is median, 2 steep, anything else other. The typed
    // curve is stored whichever button is checked.
    wf.m_baseCurve = m_median.GetCheck() == BST_CHECKED ? 1 : m_steep.GetCheck() == BST_CHECKED ? 2 : 0;
    wf.m_otherBaseCurve = m_otherBaseCurve.GetWindowText();
    wf.m_lensNotes = m_lensNotes.GetWindowText();
    wf.m_manifestSphere = ReadDecimal(m_sphere);
    wf.m_manifestCylinder = ReadDecimal(m_cylinder);
    const CString axis = m_axis.GetWindowText();
    wf.m_manifestAxis = axis.IsEmpty() ? kUnsetInt : LeadingInt(axis);
  }
  EndDialog(IDOK);
}

void CExamDlg::OnCancel()
{
  // An override that no save has carried to the database is undone, so that the object and
  // the database agree.
  m_exam->m_header.eye = m_storedEye;
  CDialog::OnCancel();
}

void CExamDlg::OnOverrideOrTransfer()
{
  {
    // The block ends the password dialog's life before the next dialog opens, and Clear comes
    // ahead of the test so that it also runs after a cancel or a wrong password.
    CPasswordDlg password(this);
    const bool granted = password.DoModal() == IDOK && IsServicePassword(password.m_password);
    password.Clear();
    if (!granted) return;
  }
  CTranExamDlg transfer(this);
  if (transfer.DoModal() != IDOK) return;
  if (transfer.m_action == 0) OverrideEye();
  else if (transfer.m_action == 1) TransferTo(transfer.m_patientIndex);
}

void CExamDlg::OverrideEye()
{
  CExamHeader& h = m_exam->m_header;
  // At most one row may apply: after the change from 1 to 3 the row for 3 would match too and ask
  // again, hence the return. A code found in no row changes nothing.
  for (const EyeOverride& o : kEyeOverrides) {
    if (o.from != h.eye) continue;
    if (!AskYesNo(o.question, FALSE, TRUE)) return;
    h.eye = o.to;
    InfoBox(o.message);
    return;
  }
}

void CExamDlg::TransferTo(int patientIndex)
{
  if (!AskYesNo(L"Are you sure you want to transform this exam to another patient?", FALSE, TRUE)) return;
  if (!IsDatabaseWritable()) {
    InfoBox(L"The database is read-only. The selected exam cannot be transformed to another patient.");
    return;
  }
  if (patientIndex < 0 || patientIndex >= theDatabase.m_patients.GetCount()) return;
  // A copy, so the name shown after the save does not depend on the patient list staying as it
  // was.
  const CPatient patient = theDatabase.m_patients[patientIndex];
  CExamHeader& h = m_exam->m_header;
  const GUID former = h.patientId;
  h.patientId = patient.id;
  if (!SaveExamNow(*m_exam)) {
    // A save that failed after its header was sent may leave the header under the new patient;
    // the exam's own header puts it back where the exam stays.
    h.patientId = former;
    if (h.fromDatabase) theDatabase.SaveExamHeader(h);
    return;
  }
  // The save carried the current eye code along, so a later Cancel must keep it: an override from
  // 1 to 3 made before the transfer stays 3.
  m_storedEye = h.eye;
  InfoBox(CString(L"The selected exam has been transformed to patient ") + patient.GetFullName() + L" sucesfully.");
}
