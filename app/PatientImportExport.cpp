// "Import Patients" and "Export Patients" of the patient page: patient archives of this system,
// DICOM files matched against the stored patients, and the worklist server.
#include "app/PatientImportExport.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/PatientPage.h"

#include "database/Database.h"
#include "database/PatientArchive.h"
#include "database/RecordConversion.h"
#include "export/DicomImport.h"
#include "export/DicomMWLRecDlg.h"
#include "export/DicomMWLResDlg.h"
#include "export/DicomPersonName.h"
#include "export/DicomSelTypeDlg.h"
#include "export/SameDicomPatientDlg.h"
#include "foundation/FolderBrowser.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

int LeadingNumber(const CString& text)
{
  int v = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i) v = v * 10 + (text[i] - L'0');
  return v;
}

CString Plural(const wchar_t* format, int n)
{
  CString t;
  t.Format(format, n, n == 1 ? L"" : L"s");
  return t;
}

CString FileNameOf(const CString& path)
{
  return path.Mid(std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')) + 1);
}

CString MergedText(const CPatient& p)
{
  return CString(L" Patient '") + p.GetFullName() + L"' has been merged to the current patient data.";
}

// "the a, the b and the c"
CString PartList(const std::vector<const wchar_t*>& parts)
{
  CString list;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) list += i + 1 == parts.size() ? L" and the " : L", the ";
    list += parts[i];
  }
  return list;
}

// The sentence that tells which parts of a patient an import shortened to store them; empty
// when none was.
CString ShortenedText(const CPatient& p, const std::vector<const wchar_t*>& parts)
{
  if (parts.empty()) return CString();
  return CString(L" The ") + PartList(parts) + L" of patient '" + p.GetFullName() +
         (parts.size() == 1 ? L"' was" : L"' were") + L" shortened to fit the database.";
}

// The sentence that tells in which parts a "*" was stored as U+FF0A; empty when in none.
CString WidenedText(const CPatient& p, const std::vector<const wchar_t*>& parts)
{
  if (parts.empty()) return CString();
  return CString(L" Each \"*\" in the ") + PartList(parts) + L" of patient '" + p.GetFullName() +
         L"' was stored as \"\uFF0A\", which the database keeps beside letters beyond its code page.";
}

constexpr int kNameChars = (int)sizeof(PatientRecord::lastName) - 1;
constexpr int kNoteChars = (int)sizeof(PatientRecord::note) - 1;

// One DICOM file; false when it is no DICOM file (nothing is saved then). A new patient whose
// names or note had to be shortened adds its sentence to notices.
bool ImportDicomFile(CMainWnd& w, const CString& path, CString& notices)
{
  DicomPatientRecord record;
  const int read = HasNonLatinChar(path) ? ReadDicomPatientW(path, &record)
                                         : ReadDicomPatient(WideToAnsi(path.GetString()).c_str(), &record);
  if (!read) return false;
  CString shortened;
  CPatient t = PatientFromDicomRecord(record, &shortened);
  // Matched against the patient as stored now, read by the GUID the file carries: other
  // workstations store and change patients while the files before this one were asked about.
  CPatient u;
  if (!ReadStoredPatientByGuidText(record.OtherPatientIDs, u)) {
    CPatient fresh = t;
    theDatabase.SavePatient(fresh);
    w.m_PreselectGuid = fresh.id;
    notices += shortened;
    return true;
  }
  // The stored note's stars, widened by the join with a coded note, are told of once, with the
  // imported note's.
  const bool starsTold = (record.StarsWidened & kDescriptionStarsWidened) != 0;
  bool widened = false;
  if (IsSamePatientIdentity(t, u)) {
    u.registrationExtra = 1;
    if (!t.note.IsEmpty()) {
      const CString merged = MergeDicomNote(u.note, t.note, &widened);
      if (widened && !starsTold) shortened += WidenedText(u, {L"note"});
      const CString kept = FitStoredText(merged, kNoteChars);
      // A note already full keeps what it has; only a tag stored in part is worth a word, and
      // a study description cut already has its own.
      const bool descriptionCut = t.note != record.StudyDescription;
      if (kept != merged && kept != u.note && !descriptionCut) shortened += ShortenedText(u, {L"note"});
      u.note = kept;
    }
    theDatabase.SavePatient(u);
    InfoBox(MergedText(t) + shortened);
  } else {
    const CString question = CString(L"Patient '") + u.GetFullName() +
                             L"' has same unique identification as imported patient '" + t.GetFullName() +
                             L"'. Do you wish to update the patient's demographic information from the imported file?" +
                             L" If you select no, the Korvane database will not be updated with the import file information.";
    if (AskYesNo(question, FALSE, TRUE)) {
      // The dialog proposes the same join.
      MergeDicomNote(u.note, t.note, &widened);
      if (widened && !starsTold) shortened += WidenedText(t, {L"note"});
      CSameDicomPatientDlg dlg(&w, &t, &u);
      if (dlg.DoModal() == IDOK) {
        theDatabase.SavePatient(t);
        InfoBox(MergedText(t) + shortened);
      }
    }
  }
  w.m_PreselectGuid = t.id;
  return true;
}

void RunCommand(CMainWnd& w, UINT id)
{
  if (id == 1004) w.OnImportPatients();
  if (id == 1005) w.OnExportPatients();
}

}  // namespace

CPatient PatientFromDicomRecord(const DicomPatientRecord& record, CString* shortened)
{
  CPatient p;
  p.Clear();
  CString first, last, middle;
  SplitDicomPersonName(record.PatientName, &first, &last, &middle);
  // Names beyond the code page are stored coded, as the patient dialog stores them. The DICOM
  // readers hand over that form already; coding it again would make "Chinese*" part of the name.
  // What outgrows its field is cut here, at a whole character, so that the patient is found
  // again by what was stored of him.
  std::vector<const wchar_t*> cut;
  auto stored = [&](const CString& text, int chars, const wchar_t* part) {
    const CString whole = text.Find(L"Chinese*") >= 0 ? text : EncodeNonLatinName(text);
    const CString kept = FitStoredText(whole, chars);
    if (kept != whole) cut.push_back(part);
    return kept;
  };
  p.firstName = stored(first, kNameChars, L"first name");
  p.middleName = stored(middle, kNameChars, L"middle name");
  p.lastName = stored(last, kNameChars, L"last name");
  p.SetRegisteredNow();
  if (record.ManufacturerModelName == kDicomModelName && record.Manufacturer == kDicomManufacturer)
    StringToGuid(WideToAnsi(record.OtherPatientIDs.GetString()).c_str(), p.id);
  p.customId = record.PatientID;
  ParseDicomDate(record.PatientBirthDate, p.birthYear, p.birthMonth, p.birthDay);
  p.sex = record.PatientSex == L"F" ? 2 : record.PatientSex == L"M" ? 1 : 0;
  p.registrationExtra = 1;
  const CString note = FitStoredText(record.StudyDescription, kNoteChars);
  if (note != record.StudyDescription) cut.push_back(L"note");
  p.note = note;
  if (shortened) {
    std::vector<const wchar_t*> widened;
    if (record.StarsWidened & kNameStarsWidened) widened.push_back(L"name");
    if (record.StarsWidened & kDescriptionStarsWidened) widened.push_back(L"note");
    *shortened = ShortenedText(p, cut) + WidenedText(p, widened);
  }
  return p;
}

void ParseDicomDate(const CString& text, int& year, int& month, int& day)
{
  year = LeadingNumber(text.Mid(0, 4));
  month = LeadingNumber(text.Mid(4, 2));
  day = LeadingNumber(text.Mid(6, 2));
}

bool ReadStoredPatientByGuidText(const CString& text, CPatient& patient)
{
  GUID id = GUID_NULL;
  StringToGuid(WideToAnsi(text.GetString()).c_str(), id);
  // Only the text of a GUID as this system writes it names a patient.
  if (id == GUID_NULL || GuidString(id) != text) return false;
  return theDatabase.ReadStoredPatient(id, &patient) == 1;
}

bool FindPatientByNameAndBirth(const CPatient& p, int& index)
{
  const CString name = p.GetFullName();
  for (index = 0; index < theDatabase.m_patients.rows; ++index) {
    const CPatient& q = theDatabase.m_patients[index];
    if (q.GetFullName() == name && q.birthYear == p.birthYear && q.birthMonth == p.birthMonth &&
        q.birthDay == p.birthDay && q.sex == p.sex)
      return true;
  }
  index = -1;
  return false;
}

bool IsSamePatientIdentity(const CPatient& a, const CPatient& b)
{
  return a.firstName == b.firstName && a.lastName == b.lastName && a.middleName == b.middleName &&
         a.birthYear == b.birthYear && a.birthMonth == b.birthMonth && a.birthDay == b.birthDay && a.sex == b.sex;
}

GUID GuidFromArchivePath(const CString& path)
{
  GUID id = GUID_NULL;
  const CString stem = path.Left(std::max(0, path.GetLength() - 4));
  const int brace = stem.Find(L'{');
  if (brace < 0) return id;
  StringToGuid(WideToAnsi(stem.Mid(brace).GetString()).c_str(), id);
  return id;
}

void CMainWnd::OnImportPatients()
{
  CString format = ReadIniString(g_SystemIniSection, L"Import Format", g_SystemIniPath);
  {
    CDicomSelTypeDlg source(this);
    if (source.DoModal() != IDOK) return;
    if (source.m_source == 0) {
      ImportFromWorklist();
      return;
    }
  }
  m_PreselectGuid = GUID_NULL;
  const bool zipFirst = format == L"zip";
  CFileDialog dialog(TRUE, zipFirst ? L"zip" : L"dcm", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                     zipFirst ? L"Zip files (*.zip)|*.zip|DICOM (*.dcm)|*.dcm||"
                              : L"DICOM (*.dcm)|*.dcm|Zip files (*.zip)|*.zip||",
                     this);
  dialog.m_title = L"Import patients";
  dialog.m_initialDir = g_MainFolder + L"\\Export";
  if (dialog.DoModal() == IDOK) {
    AfxGetApp()->BeginWaitCursor();
    int imported = 0, failed = 0;
    bool archiveDone = false;
    // One line per file that failed, so the operator knows which patients to look at.
    CString failures, notices;
    for (const CString& path : dialog.GetPathNames()) {
      format = path.Right(3);
      if (format == L"dcm") {
        // A file that is no DICOM file would become an empty patient: it counts as failed.
        if (!ImportDicomFile(*this, path, notices)) {
          ++failed;
          failures += CString(L"\n'") + FileNameOf(path) + L"' was not imported: the file is not a DICOM file.";
        }
        continue;
      }
      ArchiveImport outcome;
      if (theDatabase.ImportPatientArchive(path, nullptr, &outcome)) {
        if (!archiveDone) m_PreselectGuid = GuidFromArchivePath(path);
        archiveDone = true;
        ++imported;
      } else {
        ++failed;
        failures += L"\n" + ArchiveImportFailureText(FileNameOf(path), outcome);
      }
    }
    FillPatientList();
    m_PreselectGuid = GUID_NULL;
    if (imported >= 1) InfoBox(Plural(L"Successully imported %i patient%s.", imported) + notices);
    else if (!notices.IsEmpty()) InfoBox(notices.Mid(1));
    if (failed >= 1) ErrorBox(Plural(L"Failed to import %i patient%s.", failed) + L"\n" + failures);
    AfxGetApp()->EndWaitCursor();
  }
  WriteIniString(g_SystemIniSection, L"Import Format", format, g_SystemIniPath);
  m_PatientList.SetFocus();
}

int CMainWnd::ImportFromWorklist()
{
  auto query = std::make_unique<CDicomMWLRecDlg>(this);
  if (query->DoModal() != IDOK) return 0;
  const int n = std::min(query->m_count, (int)kWorklistTableSize);
  if (n <= 0) return 0;
  if (n >= 2) {
    auto choice = std::make_unique<CDicomMWLResDlg>(this);
    choice->m_count = n;
    for (int i = 0; i < n; ++i) choice->m_records[i] = query->m_records[i];
    if (choice->DoModal() != IDOK) return 0;
    for (int i = 0; i < n; ++i) query->m_selected[i] = choice->m_selected[i];
  } else {
    // The query never marks its records: the one record found is the one asked for.
    query->m_selected[0] = 1;
  }
  for (int i = 0; i < n; ++i) {
    if (!query->m_selected[i]) continue;
    CString shortened;
    const CPatient t = PatientFromDicomRecord(query->m_records[i], &shortened);
    // As for New Patient, the match is made against the patients as stored now: reception or a
    // second instrument may have entered this scheduled patient since the list was loaded.
    RebuildPatientList(*this);
    int index = -1;
    if (FindPatientByNameAndBirth(t, index)) {
      const CPatient& found = theDatabase.m_patients[index];
      m_PreselectGuid = found.id;
      InfoBox(CString(L" Patient '") + found.GetFullName() + L"' is already in the current Korvane patient database.");
      continue;
    }
    CPatient fresh = t;
    theDatabase.SavePatient(fresh);
    m_PreselectGuid = fresh.id;
    InfoBox(CString(L" Patient '") + fresh.GetFullName() + L"' has been merged to the current patient database." +
            shortened);
  }
  FillPatientList();
  m_PreselectGuid = GUID_NULL;
  return 1;
}

void CMainWnd::OnExportPatients()
{
  if (m_PatientList.GetNextItem(-1, LVNI_SELECTED) < 0) {
    ErrorBox(L"No patient is selected.");
    m_PatientList.SetFocus();
    return;
  }
  CString folder = g_MainFolder + L"\\Export";
  CreateDirectory(folder);
  g_BrowseStartFolder = folder;
  CFolderBrowser browser(this, L"");
  folder = browser.Browse() ? browser.GetFolder() : CString();
  if (!folder.IsEmpty() && PathFileExists(folder)) {
    int exported = 0, failed = 0;
    for (int row = m_PatientList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_PatientList.GetNextItem(row, LVNI_SELECTED)) {
      const int i = (int)m_PatientList.GetItemData(row);
      if (i < 0 || i >= theDatabase.m_patients.rows) continue;
      if (theDatabase.ExportPatientArchive(theDatabase.m_patients[i].id, folder))
        ++exported;
      else
        ++failed;
    }
    if (exported >= 1) InfoBox(Plural(L"Successully exported %i patient%s.", exported));
    if (failed >= 1) ErrorBox(Plural(L"Failed to export %i patient%s.", failed));
  }
  m_PatientList.SetFocus();
}

void RegisterPatientImportExport()
{
  for (UINT id : {1004u, 1005u}) SetMainWndCommandHook(id, &RunCommand);
}
