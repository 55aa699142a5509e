/*
 * Lets the operator settle the differences between an imported patient and the stored one, and
 * leaves the result in the imported patient; the stored patient is only read. Opening the dialog
 * compares the two, hides the choices whose values agree, fills the others and proposes a merged
 * note. OK checks the coded texts first and writes only then, so a refused text leaves the dialog
 * open and the choices unwritten. The stored registration is copied in on opening, so the imported
 * patient carries it after Cancel too.
 */
#include "export/SameDicomPatientDlg.h"

#include "database/ModuleContract.h"
#include "database/RecordDlgRules.h"
#include "exam/RecordFiles.h"
#include "export/DicomText.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"

namespace {

// The drop-down kind has an editable text: a name can be typed, and the stored value can stand in
// the box without being a list entry.
constexpr DWORD kChoice = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// The numbers tie these items to DoDataExchange and to the table in OnOK; a number changed here
// must change there too. Items with -1 are not addressed.
const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"OK", 162, 232, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 227, 232, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static,
     L"The patient name in this import is different than the name in the Korvane database. Please select the correct "
     L"name.",
     9, 12, 222, 22, SS_LEFT},
    {8266, ControlKind::Static, L"Please select Patient's DOB:", 15, 39, 105, 8, SS_LEFT},
    {8265, ControlKind::Static, L"Please select Patient's Last Name (Family Name):", 15, 60, 164, 8, SS_LEFT},
    {8416, ControlKind::Static, L"Please select Patient's Middle Name :", 15, 82, 144, 8, SS_LEFT},
    {8417, ControlKind::Static, L"Please select Patient's First Name (Given Name):", 14, 105, 175, 8, SS_LEFT},
    {8295, ControlKind::Static, L"Please select Patient's Gender:", 14, 128, 126, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Note:", 14, 148, 35, 8, SS_LEFT},
    {8463, ControlKind::ComboBox, L"", 185, 35, 103, 30, kChoice},
    {8464, ControlKind::ComboBox, L"", 185, 58, 103, 30, kChoice},
    {8465, ControlKind::ComboBox, L"", 185, 80, 103, 30, kChoice},
    {8466, ControlKind::ComboBox, L"", 185, 102, 103, 30, kChoice},
    {8467, ControlKind::ComboBox, L"", 185, 125, 103, 30, kChoice},
    {1097, ControlKind::Edit, L"", 46, 151, 242, 54, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static,
     L"The note filed reflects a merge of the two patient records. Please edit if necessary.", 45, 208, 243, 15,
     SS_LEFT},
};
const DialogTemplate kTemplate = {CSameDicomPatientDlg::IDD, L"Merge Dicom Patient", L"MS Shell Dlg", 8, 295, 253,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// For display alone: OnOK takes the sex from a patient as a number and does not read this text
// back.
const wchar_t* SexText(int sex) { return sex == 2 ? L"Female" : L"Male"; }

void HideChoice(CComboBox& box, CStatic& label)
{
  box.ShowWindow(SW_HIDE);
  label.ShowWindow(SW_HIDE);
}

// The box shows the stored value; its one entry is the imported value.
void OfferChoice(CComboBox& box, const CString& stored, const CString& imported)
{
  // Setting the text selects nothing, so the box has no selection until the operator takes the
  // entry. PickedImported rests on that, and on the imported value being the one entry, at index
  // 0.
  box.AddString(imported);
  box.SetWindowText(stored);
}

// A name choice: shown only when the names differ as held.
int OfferName(CComboBox& box, CStatic& label, const CString& stored, const CString& imported)
{
  if (stored == imported) {
    HideChoice(box, label);
    return 0;
  }
  OfferChoice(box, DecodeNonLatinName(stored), DecodeNonLatinName(imported));
  return 1;
}

// The operator took the list's entry (the imported value) rather than keeping or typing a text.
bool PickedImported(const CComboBox& box) { return box.GetCurSel() == 0; }

}  // namespace

// Joins the notes so that importing the same patient again adds nothing: "Dry eye" and "OCT" give
// "Dry eye[Dicom:OCT]", and a second call with that result returns it as it is. An empty imported
// note still adds "[Dicom:]" once.
CString MergeDicomNote(const CString& storedNote, const CString& importedNote, bool* widened)
{
  // Without either kind of star, so that a marker of a coded note is found again too, in the
  // stored form as in the shown one.
  auto bare = [](CString text) {
    // Works on its own copy, so x*y and the same text with the wide star both compare as xy while
    // the notes keep their stars.
    text.Remove(L'*');
    text.Remove(L'\uFF0A');
    return text;
  };
  if (bare(storedNote).Find(bare(L"[Dicom:" + importedNote + L"]")) >= 0) return storedNote;
  const CString stored = DecodeNonLatinName(storedNote);
  const CString marker = L"[Dicom:" + DecodeNonLatinName(importedNote) + L"]";
  if (bare(stored).Find(bare(marker)) >= 0) return storedNote;
  // Joined as shown and coded as a whole when either side needs it: a plain note's stars would
  // vanish inside a coded text.
  return EncodeNonLatinName(WidenStarsOfCoded(stored + marker, widened));
}

// Keeps both pointers without owning them; they must be non-null and outlive the dialog, since
// opening and OK read through them.
CSameDicomPatientDlg::CSameDicomPatientDlg(CWnd* parent, CPatient* imported, CPatient* stored)
    : CDialog(kTemplate, parent), m_imported(imported), m_stored(stored)
{
}

void CSameDicomPatientDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 8464, m_lastNameBox);
  DDX_Control(dx, 8466, m_firstNameBox);
  DDX_Control(dx, 8465, m_middleNameBox);
  DDX_Control(dx, 8463, m_birthDateBox);
  DDX_Control(dx, 8467, m_sexBox);
  DDX_Control(dx, 8265, m_lastNameLabel);
  DDX_Control(dx, 8417, m_firstNameLabel);
  DDX_Control(dx, 8416, m_middleNameLabel);
  DDX_Control(dx, 8266, m_birthDateLabel);
  DDX_Control(dx, 8295, m_sexLabel);
  DDX_Control(dx, 1097, m_note);
}

BOOL CSameDicomPatientDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CPatient& in = *m_imported;
  const CPatient& db = *m_stored;
  // Each flag is 1 exactly when its choice is on show, and OnOK relies on this to ignore the
  // hidden boxes.
  m_lastNameDiffers = OfferName(m_lastNameBox, m_lastNameLabel, db.lastName, in.lastName);
  m_firstNameDiffers = OfferName(m_firstNameBox, m_firstNameLabel, db.firstName, in.firstName);
  m_middleNameDiffers = OfferName(m_middleNameBox, m_middleNameLabel, db.middleName, in.middleName);

  if (db.birthYear == in.birthYear && db.birthMonth == in.birthMonth && db.birthDay == in.birthDay) {
    HideChoice(m_birthDateBox, m_birthDateLabel);
    m_birthDateDiffers = 0;
  } else {
    OfferChoice(m_birthDateBox, FormatDate(db.birthYear, db.birthMonth, db.birthDay),
                FormatDate(in.birthYear, in.birthMonth, in.birthDay));
    m_birthDateDiffers = 1;
  }

  if (db.sex == in.sex) {
    HideChoice(m_sexBox, m_sexLabel);
    m_sexDiffers = 0;
  } else {
    OfferChoice(m_sexBox, SexText(db.sex), SexText(in.sex));
    m_sexDiffers = 1;
  }

  // The imported patient's own note stays unmerged until OK, which codes the edited text again.
  m_note.SetWindowText(DecodeNonLatinName(MergeDicomNote(db.note, in.note)));
  SetWindowText(L"Patient  " + GuidString(db.id));

  // The saved patient keeps the registration it has in the database.
  in.registrationYear = db.registrationYear;
  in.registrationMonth = db.registrationMonth;
  in.registrationDay = db.registrationDay;
  in.registrationHour = db.registrationHour;
  in.registrationMinute = db.registrationMinute;
  return TRUE;
}

void CSameDicomPatientDlg::OnOK()
{
  CPatient& in = *m_imported;
  const CPatient& db = *m_stored;
  // What is stored through the codec must come back as the operator left it.
  const int nameChars = FieldChars(sizeof(PatientRecord::lastName));
  // The note row has a constant 1 because its field is always shown. A hidden name box is skipped:
  // it was never filled, and the imported name stays as it is.
  struct Coded {
    int shown;
    int id;
    int chars;
    const wchar_t* what;
  } coded[] = {
      {m_lastNameDiffers, 8464, nameChars, L"Last name"},
      {m_firstNameDiffers, 8466, nameChars, L"First name"},
      {m_middleNameDiffers, 8465, nameChars, L"Middle name"},
      {1, 1097, FieldChars(sizeof(PatientRecord::note)), L"Note"},
  };
  for (const Coded& c : coded) {
    CString text;
    GetDlgItemText(c.id, text);
    if (c.shown && !CheckCodedText(this, c.id, text, c.chars, c.what)) return;
  }
  if (m_lastNameDiffers) in.lastName = EncodeNonLatinName(m_lastNameBox.GetWindowText());
  if (m_firstNameDiffers) in.firstName = EncodeNonLatinName(m_firstNameBox.GetWindowText());
  if (m_middleNameDiffers) in.middleName = EncodeNonLatinName(m_middleNameBox.GetWindowText());
  // Dates and sexes come from the list or from the stored patient; typed text is not read.
  if (m_birthDateDiffers && !PickedImported(m_birthDateBox)) {
    // The imported date is already in place, so only keeping the stored one needs a copy. No
    // selection counts as keeping it, even when something was typed.
    in.birthYear = db.birthYear;
    in.birthMonth = db.birthMonth;
    in.birthDay = db.birthDay;
  }
  if (m_sexDiffers && !PickedImported(m_sexBox)) in.sex = db.sex;
  in.note = EncodeNonLatinName(m_note.GetWindowText());
  EndDialog(IDOK);
}
