/*
 * Fills the description part of an exam dialog from the database tables and the settings, and
 * reads it back into an exam header. A list holds the empty entry at 0 and record k of its table
 * at entry k + 1; filling, editing and reading all rest on that match, so a table must not be
 * reloaded without refilling its list. New and Edit share one routine that runs a record's dialog,
 * saves and refills. Reading the description also updates the last-used records in the settings.
 */
#include "exam/ExamDlgShared.h"

#include "database/ClinicDlg.h"
#include "database/Database.h"
#include "database/ModuleContract.h"
#include "database/OperatorDlg.h"
#include "database/PhysicianDlg.h"
#include "database/RecordDlgRules.h"
#include "exam/Exam.h"
#include "foundation/NonLatinName.h"
#include "settings/Settings.h"

const CAcceleratorTable& ExamAccelerators()
{
  static const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'E', ID_OVERRIDE_OR_TRANSFER}};
  static const CAcceleratorTable table(entries, 1);
  return table;
}

bool TranslateExamAccelerator(CWnd* dialog, MSG* msg)
{
  return msg->message == WM_KEYDOWN && msg->wParam == 'E' && GetKeyState(VK_CONTROL) < 0 &&
         ExamAccelerators().Translate(dialog, msg);
}

void CExamRecordLists::Bind(CDataExchange* dx)
{
  DDX_Control(dx, IDC_CLINIC_LIST, m_clinics);
  DDX_Control(dx, IDC_PHYSICIAN_LIST, m_physicians);
  DDX_Control(dx, IDC_OPERATOR_LIST, m_operators);
}

namespace {

// With records A, B, C and B wanted, the loop finds B at k = 1 and selects entry 2. The combo must
// not sort its entries, or Selected would return another record's id.
template <class R, class TextOf>
void Fill(CComboBox& list, const Matrix<R>& table, const GUID& wanted, const GUID& lastUsed, TextOf text)
{
  list.ResetContent();
  list.AddString(L"");
  int wantedEntry = -1, lastEntry = -1;
  for (int k = 0; k < table.GetCount(); ++k) {
    list.AddString(DecodeNonLatinName(text(table[k])));
    if (table[k].id == wanted) wantedEntry = k + 1;
    if (table[k].id == lastUsed) lastEntry = k + 1;
  }
  // -1 marks an id not found, so a wanted record missing from the table gives way to the last-used
  // one, and that to entry 0.
  list.SetCurSel(wantedEntry >= 0 ? wantedEntry : lastEntry >= 0 ? lastEntry : 0);
}

template <class R>
GUID Selected(const CComboBox& list, const Matrix<R>& table)
{
  // No selection gives -1 and the empty entry 0; both fail the test and become GUID_NULL. Entry 3
  // is table[2].
  const int s = list.GetCurSel();
  return s >= 1 && s <= table.GetCount() ? table[s - 1].id : GUID_NULL;
}

CString ClinicText(const CClinic& c) { return c.name; }
template <class P>
CString PersonText(const P& p) { return p.GetFullName(); }

// Runs the record's dialog and, after OK, stores it and refills the list with it selected.
template <class R, class Dlg, class Fill>
void RunRecord(CWnd* parent, R record, int (CDatabase::*save)(R&), Fill refill)
{
  // The dialog works on this by-value copy, so Cancel leaves the table's record as it was, and the
  // refill may reload the table without touching the record in use.
  Dlg dlg(parent, &record);
  if (dlg.DoModal() != IDOK) return;
  (theDatabase.*save)(record);
  refill(record.id);
}

}  // namespace

void CExamRecordLists::FillClinicList(const GUID& wanted)
{
  // Loaded before Fill, so that a record just saved is in the table when its id is looked up.
  theDatabase.LoadClinics();
  Fill(m_clinics, theDatabase.m_clinics, wanted, g_Settings.lastClinicId, ClinicText);
}

void CExamRecordLists::FillPhysicianList(const GUID& wanted)
{
  theDatabase.LoadPhysicians();
  Fill(m_physicians, theDatabase.m_physicians, wanted, g_Settings.lastPhysicianId, PersonText<CPhysician>);
}

void CExamRecordLists::FillOperatorList(const GUID& wanted)
{
  theDatabase.LoadOperators();
  Fill(m_operators, theDatabase.m_operators, wanted, g_Settings.lastOperatorId, PersonText<COperator>);
}

void CExamRecordLists::NewClinic(CWnd* parent)
{
  RunRecord<CClinic, CClinicDlg>(parent, CClinic(), &CDatabase::SaveClinic, [this](const GUID& id) { FillClinicList(id); });
}

void CExamRecordLists::EditClinic(CWnd* parent)
{
  const int s = m_clinics.GetCurSel();
  // Nothing to edit on the empty entry or without a selection; past this test s - 1 is a valid
  // table index.
  if (s < 1 || s > theDatabase.m_clinics.GetCount()) return;
  RunRecord<CClinic, CClinicDlg>(parent, theDatabase.m_clinics[s - 1], &CDatabase::SaveClinic,
                                 [this](const GUID& id) { FillClinicList(id); });
}

void CExamRecordLists::NewPhysician(CWnd* parent)
{
  RunRecord<CPhysician, CPhysicianDlg>(parent, CPhysician(), &CDatabase::SavePhysician,
                                       [this](const GUID& id) { FillPhysicianList(id); });
}

void CExamRecordLists::EditPhysician(CWnd* parent)
{
  const int s = m_physicians.GetCurSel();
  if (s < 1 || s > theDatabase.m_physicians.GetCount()) return;
  RunRecord<CPhysician, CPhysicianDlg>(parent, theDatabase.m_physicians[s - 1], &CDatabase::SavePhysician,
                                       [this](const GUID& id) { FillPhysicianList(id); });
}

void CExamRecordLists::NewOperator(CWnd* parent)
{
  RunRecord<COperator, COperatorDlg>(parent, COperator(), &CDatabase::SaveOperator,
                                     [this](const GUID& id) { FillOperatorList(id); });
}

void CExamRecordLists::EditOperator(CWnd* parent)
{
  const int s = m_operators.GetCurSel();
  if (s < 1 || s > theDatabase.m_operators.GetCount()) return;
  RunRecord<COperator, COperatorDlg>(parent, theDatabase.m_operators[s - 1], &CDatabase::SaveOperator,
                                     [this](const GUID& id) { FillOperatorList(id); });
}

void CExamRecordLists::Read(GUID& clinic, GUID& physician, GUID& op) const
{
  clinic = Selected(m_clinics, theDatabase.m_clinics);
  physician = Selected(m_physicians, theDatabase.m_physicians);
  op = Selected(m_operators, theDatabase.m_operators);
}

void SetPrePostRadios(CDialog& dialog, int preop)
{
  const int id = preop == 1 ? IDC_PREOP : preop == 2 ? IDC_POSTOP : IDC_UNSPECIFIED;
  // Clears every radio from the first id to the last before checking one, so the three ids must
  // stay consecutive, 1125 lowest and 1127 highest.
  dialog.CheckRadioButton(IDC_PREOP, IDC_UNSPECIFIED, id);
}

// Gives 0 when neither of the first two is checked, so a header value other than 1 or 2 comes back
// as 0.
int ReadPrePostRadios(CDialog& dialog)
{
  if (dialog.IsDlgButtonChecked(IDC_PREOP)) return 1;
  if (dialog.IsDlgButtonChecked(IDC_POSTOP)) return 2;
  return 0;
}

namespace {
CString FlatNote(const CString& text)
{
  std::wstring note;
  for (wchar_t c : text.str()) {
    // An edit control breaks lines with CR LF; dropping the LF and blanking the CR leaves one
    // blank between the two lines, not two.
    if (c == L'\n') continue;
    note.push_back(c == L'\r' ? L' ' : c);
  }
  return CString(note.c_str());
}
}  // namespace

CString NoteFromEdit(const CString& text) { return EncodeNonLatinName(FlatNote(text)); }

void ApplyDatabaseWritable(CDialog& dialog)
{
  if (IsDatabaseWritable()) return;
  for (UINT id : {(UINT)IDOK, (UINT)IDC_NEW_CLINIC, (UINT)IDC_NEW_PHYSICIAN, (UINT)IDC_NEW_OPERATOR})
    if (CWnd* c = dialog.GetDlgItem(id)) c->EnableWindow(FALSE);
}

bool SaveExamNow(CExam& exam)
{
  // The save returns the stored flag when it fails after the header; cleared first, the flag
  // tells whether this save stored the exam.
  const int wasStored = exam.m_header.fromDatabase;
  exam.m_header.fromDatabase = 0;
  if (theDatabase.SaveExam(exam)) return true;
  // A failed save leaves an exam stored earlier marked as stored: flag 1 is cleared to 0, then set
  // back to 1.
  exam.m_header.fromDatabase = wasStored;
  return false;
}

void CExamRecordsDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PREOP, m_preop);
  DDX_Control(dx, IDC_POSTOP, m_postop);
  DDX_Control(dx, IDC_UNSPECIFIED, m_unspecified);
  m_lists.Bind(dx);
  DDX_Control(dx, IDC_EXAM_NOTES, m_notes);
}

bool CExamRecordsDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using D = CExamRecordsDlg;
  static const MessageMap<D> map{
      MapCommand(IDC_NEW_CLINIC, &D::OnNewClinic),       MapCommand(IDC_EDIT_CLINIC, &D::OnEditClinic),
      MapCommand(IDC_NEW_PHYSICIAN, &D::OnNewPhysician), MapCommand(IDC_EDIT_PHYSICIAN, &D::OnEditPhysician),
      MapCommand(IDC_NEW_OPERATOR, &D::OnNewOperator),   MapCommand(IDC_EDIT_OPERATOR, &D::OnEditOperator)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CExamRecordsDlg::PreTranslateMessage(MSG* msg)
{
  // Tried before the base class, so Ctrl+E becomes the command instead of reaching the focused
  // control as a key.
  if (TranslateExamAccelerator(this, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

bool CExamRecordsDlg::CheckNote()
{
  // Tests the flattened text, the same that NoteFromEdit encodes; the raw text could differ from
  // it by its line breaks.
  return CheckCodedText(this, IDC_EXAM_NOTES, FlatNote(m_notes.GetWindowText()), FieldChars(sizeof(ExamHeaderRecord::note)),
                        L"Note");
}

void CExamRecordsDlg::ShowDescription(const CExamHeader* h)
{
  SetPrePostRadios(*this, h ? h->preop : 0);
  const bool stored = h && h->fromDatabase;
  FillClinicList(stored ? h->clinicId : g_Settings.lastClinicId);
  FillPhysicianList(stored ? h->physicianId : g_Settings.lastPhysicianId);
  FillOperatorList(stored ? h->operatorId : g_Settings.lastOperatorId);
}

void CExamRecordsDlg::ReadDescription(CExamHeader& h)
{
  h.preop = ReadPrePostRadios(*this);
  m_lists.Read(h.clinicId, h.physicianId, h.operatorId);
  // Empty entries are remembered too: a zero id matches no record with a real id, so that list
  // opens on its empty entry for the next exam not yet stored.
  g_Settings.lastClinicId = h.clinicId;
  g_Settings.lastPhysicianId = h.physicianId;
  g_Settings.lastOperatorId = h.operatorId;
}
