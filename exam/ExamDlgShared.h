// What the exam information dialog and the averaged-exam dialog share: the clinic, physician
// and operator lists with their New and Edit buttons, the pre/post radios, the note, the
// accelerator table 135 and the save of an exam whose result must be known.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"

class CExam;

enum : UINT {
  IDC_PREOP = 1125, IDC_POSTOP = 1126, IDC_UNSPECIFIED = 1127,
  IDC_CLINIC_LIST = 1136, IDC_PHYSICIAN_LIST = 1137, IDC_OPERATOR_LIST = 1138,
  IDC_NEW_CLINIC = 1130, IDC_EDIT_CLINIC = 1131, IDC_NEW_PHYSICIAN = 1132,
  IDC_EDIT_PHYSICIAN = 1133, IDC_NEW_OPERATOR = 1134, IDC_EDIT_OPERATOR = 1135,
  IDC_EXAM_NOTES = 1097, ID_OVERRIDE_OR_TRANSFER = 32905,
};

// Table 135: Ctrl+E is command 32905.
const CAcceleratorTable& ExamAccelerators();
// Ctrl+E through table 135; true when the key was taken.
bool TranslateExamAccelerator(CWnd* dialog, MSG* msg);

class CExamRecordLists {
public:
  void Bind(CDataExchange* dx);
  // The tables reloaded from the database, an empty entry first, then every record; the wanted
  // record is selected, else the last-used one of the settings, else the empty entry.
  void FillClinicList(const GUID& wanted);
  void FillPhysicianList(const GUID& wanted);
  void FillOperatorList(const GUID& wanted);
  // A new record, or a copy of the selected one, run in its dialog; after OK it is saved and
  // the list refilled with it selected.
  void NewClinic(CWnd* parent);
  void EditClinic(CWnd* parent);
  void NewPhysician(CWnd* parent);
  void EditPhysician(CWnd* parent);
  void NewOperator(CWnd* parent);
  void EditOperator(CWnd* parent);
  // The identifiers of the selected records; the zero GUID for the empty entry.
  void Read(GUID& clinic, GUID& physician, GUID& op) const;

  CComboBox m_clinics;
  CComboBox m_physicians;
  CComboBox m_operators;
};

class CExamHeader;

// The part of the two exam dialogs that describes an exam: pre/post radios, the three record
// lists with their New and Edit buttons, the notes edit, and Ctrl+E through table 135.
class CExamRecordsDlg : public CDialog {
public:
  using CDialog::CDialog;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnNewClinic() { m_lists.NewClinic(this); }
  void OnEditClinic() { m_lists.EditClinic(this); }
  void OnNewPhysician() { m_lists.NewPhysician(this); }
  void OnEditPhysician() { m_lists.EditPhysician(this); }
  void OnNewOperator() { m_lists.NewOperator(this); }
  void OnEditOperator() { m_lists.EditOperator(this); }
  void FillClinicList(const GUID& wanted) { m_lists.FillClinicList(wanted); }
  void FillPhysicianList(const GUID& wanted) { m_lists.FillPhysicianList(wanted); }
  void FillOperatorList(const GUID& wanted) { m_lists.FillOperatorList(wanted); }

protected:
  // The note as it will be stored must come back as typed and fit its field; else the refusal
  // is shown on the notes edit and false returned.
  bool CheckNote();
  // The radios from the header's pre/post; the lists on its records when it is stored, else on
  // the last-used ones (null: no exam).
  void ShowDescription(const CExamHeader* header);
  // Pre/post and the three records into the header; the settings' last-used records follow.
  void ReadDescription(CExamHeader& header);

  CButton m_preop, m_postop, m_unspecified;
  CExamRecordLists m_lists;
  CEdit m_notes;
};

// 1 checks " Preop", 2 " Postop", anything else " Unspecified".
void SetPrePostRadios(CDialog& dialog, int preop);
int ReadPrePostRadios(CDialog& dialog);
// The notes edit's text as stored: line feeds removed, carriage returns made blanks, encoded.
CString NoteFromEdit(const CString& text);
// Disables OK and the three New buttons when the database does not accept writes.
void ApplyDatabaseWritable(CDialog& dialog);
// Saves the exam and tells whether this save stored it (the database layer reports the error).
bool SaveExamNow(CExam& exam);
