/*
 * Keeps groups, clinics, physicians, operators, patients, eyes and exam headers as rows of a Jet
 * database, and exams and calibrations as files named by GUID in the folders Exams and Cals beside
 * it. Connect finds or creates the database, settles whether it can be written and makes one
 * recordset per table, which the row functions share by setting its filter, opening it and closing
 * it again. A caller asks for a count before the matching load, because the count limits how many
 * records the load writes. Row saves go through SaveRow, which adds or replaces by key.
 */
#include "dbmodules/jet/JetModule.h"

#include "foundation/GuidText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const long long kLargestWritableFile = 1048576000;  // 0x3E800000

CString Criterion(const wchar_t* column, const GUID& id) { return CString(column) + L" = " + GuidString(id); }

void ModuleError(const wchar_t* text) { ErrorBox(text, L"Error"); }

}  // namespace

namespace {
// Set once the instance is gone at process exit; a plain bool, so it is still readable when the
// program's own exit handlers call the module after that.
bool g_moduleEnded = false;
}  // namespace

// Made on the first call and destroyed at process exit. A call after that would return a destroyed
// object, so code that may run during exit tests JetModuleEnded first.
CJetModule& TheJetModule()
{
  static CJetModule module;
  return module;
}

bool JetModuleEnded() { return g_moduleEnded; }

CJetModule::CJetModule() = default;
CJetModule::~CJetModule()
{
  Disconnect();
  g_moduleEnded = true;
}

// Returns 1 on success. While a database is open, another call returns 0 and keeps the present
// connection.
int CJetModule::Connect(const char* path, int readOnly)
{
  AfxDaoInit();
  if (m_database.IsOpen()) return 0;
  CString folder(path ? path : "");
  folder.TrimRight(L"\\/");
  CString file = folder + L"\\qor.mdb";
  // The legacy database is configured by its file, of any name: that file is the one opened,
  // and the folder that holds it keeps the exam and calibration files.
  if (FileExists(folder) || folder.Right(4).CompareNoCase(L".mdb") == 0) {
    // For "C:\data\old.mdb" the last slash is at 7, which gives the folder "C:\data"; a bare
    // "old.mdb" has none and uses the current folder.
    file = folder;
    int slash = std::max(folder.ReverseFind(L'\\'), folder.ReverseFind(L'/'));
    folder = slash > 0 ? folder.Left(slash) : CString(L".");
  }
  // A read-only open creates nothing: a missing folder or file is a file that cannot be opened.
  if (!readOnly && !FolderExists(folder) && !CreateDirectory(folder)) {
    ModuleError(L"Failed to create database folder.");
    return 0;
  }
  m_folder = folder;
  if (!readOnly && !FileExists(file)) {
    CDaoDatabase created;
    if (!created.Create(file, dbLangGeneral, dbVersion40)) {
      ModuleError(L"Failed to create database.");
      return 0;
    }
    created.Close();
  }
  bool ro = readOnly != 0 || IsFileReadOnly(file);
  long long size = GetFileSize(file);
  if (size < 0) {
    ModuleError(L"Failed to open main database file.");
    return 0;
  }
  if (size > kLargestWritableFile) ro = true;
  if (!m_database.Open(file, FALSE, ro ? TRUE : FALSE, L"")) {
    ModuleError(L"Failed to open database.");
    return 0;
  }
  m_readOnly = ro;
  // What a killed save of an exam file had begun is of no use to anyone.
  if (!ro) {
    RemoveDeadWritersTemps(folder + L"\\Exams");
    RemoveDeadWritersTemps(folder + L"\\Cals");
  }
  // Each set is tied to m_database, so Disconnect drops them before closing it and a new
  // connection makes new ones.
  m_groups = std::make_unique<CRecordSet>(&m_database, kGroupsTable);
  m_clinics = std::make_unique<CRecordSet>(&m_database, kClinicsTable);
  m_physicians = std::make_unique<CRecordSet>(&m_database, kPhysiciansTable);
  m_operators = std::make_unique<CRecordSet>(&m_database, kOperatorsTable);
  m_patients = std::make_unique<CRecordSet>(&m_database, kPatientsTable);
  m_eyes = std::make_unique<CRecordSet>(&m_database, kEyesTable);
  m_examHeaders = std::make_unique<CRecordSet>(&m_database, kExamHeadersTable);
  if (m_database.CanUpdate()) {
    // Deleting a patient row makes the engine remove its eyes and exam headers too, and a changed
    // PatientID is carried into them. Exam files lie outside the database and are not covered.
    const LONG cascade = dbRelationUpdateCascade | dbRelationDeleteCascade;
    m_database.CreateRelation(L"PatientsEyes", L"Patients", L"Eyes", cascade, L"PatientID", L"PatientID");
    m_database.CreateRelation(L"PatientsExamHeaders", L"Patients", L"ExamHeaders", cascade, L"PatientID",
                              L"PatientID");
  }
  // Counts from an earlier connection must not limit loads from this one; from here a load writes
  // nothing until its count is asked for.
  for (auto& c : m_counted) c = Counted();
  return 1;
}

void CJetModule::Disconnect()
{
  if (m_database.IsOpen()) {
    m_groups.reset();
    m_clinics.reset();
    m_physicians.reset();
    m_operators.reset();
    m_patients.reset();
    m_eyes.reset();
    m_examHeaders.reset();
    m_database.Close();
  }
  m_readOnly = false;
  AfxDaoTerm();
}

int CJetModule::Count(CSet* set, const CString& filter)
{
  if (!Usable(set)) return 0;
  set->m_strFilter = filter;
  long n = set->CountRows();
  return n < 0 ? 0 : (int)n;
}

void CJetModule::Remember(Table table, int count, const GUID* patient)
{
  m_counted[table].count = count;
  m_counted[table].patient = patient ? *patient : GUID{};
}

// Gives 0 when no count was taken or the last one was for another patient: after counting 3 eyes
// for one patient, a load for a different patient writes none.
int CJetModule::Bound(Table table, const GUID* patient) const
{
  const Counted& c = m_counted[table];
  if (c.count < 0) return 0;
  if (patient && c.patient != *patient) return 0;
  return c.count;
}

// On true the set is left open in add or edit mode, and the caller has to fill it, call Update and
// close it. The filter on the key decides: no row means add, otherwise the row found is edited.
bool CJetModule::OpenForSave(CSet* set, const wchar_t* column, const GUID& id)
{
  set->m_strFilter = Criterion(column, id);
  if (!set->Open()) return false;
  if (set->IsEOF()) set->AddNew();
  else set->Edit();
  return true;
}

int CJetModule::LoadRows(CRecordSet* set, Table table, const GUID* patient, void* records, size_t recordSize)
{
  if (!Usable(set) || !records) return -1;
  int bound = Bound(table, patient);
  set->m_strFilter = patient ? Criterion(L"PatientID", *patient) : CString();
  if (!set->Open()) return -1;
  BYTE* at = static_cast<BYTE*>(records);
  int i = 0;
  // With a count of 5 and 7 rows present now, the loop stops after 5; with 4 rows it stops at the
  // end of the set. Either way a buffer sized by the count is enough.
  for (; !set->IsEOF() && i < bound; set->MoveNext(), ++i, at += recordSize) {
    std::memset(at, 0, recordSize);
    set->ToRecord(at);
  }
  set->Close();
  return i;
}

int CJetModule::SaveRow(CRecordSet* set, const void* record)
{
  // The order matters: set and record are known to be non-null before KeyColumn and Key use them,
  // and the set is opened last, so a refusal leaves nothing to close.
  if (!Writable(set) || !record || !OpenForSave(set, set->KeyColumn(), set->Key(record))) return 0;
  set->FromRecord(record);
  int ok = set->Update() ? 1 : 0;
  set->Close();
  return ok;
}

// ---- groups, clinics, physicians, operators ----

int CJetModule::GetGroupsCount()
{
  int n = Count(m_groups.get(), CString());
  Remember(Groups, n, nullptr);
  return n;
}

int CJetModule::LoadGroups(GroupRecord* records)
{
  // A load that writes no rows still counts as success; 0 means that the set could not be read.
  // Clinics, physicians, operators and patients report alike.
  return LoadRows(m_groups.get(), Groups, nullptr, records, sizeof *records) >= 0 ? 1 : 0;
}

int CJetModule::SaveGroup(const GroupRecord* r) { return SaveRow(m_groups.get(), r); }

int CJetModule::GetClinicsCount()
{
  int n = Count(m_clinics.get(), CString());
  Remember(Clinics, n, nullptr);
  return n;
}

int CJetModule::LoadClinics(ClinicRecord* records)
{
  return LoadRows(m_clinics.get(), Clinics, nullptr, records, sizeof *records) >= 0 ? 1 : 0;
}

int CJetModule::SaveClinic(const ClinicRecord* r) { return SaveRow(m_clinics.get(), r); }

int CJetModule::DeleteClinic(const GUID* clinicId)
{
  CRecordSet* set = m_clinics.get();
  if (!Writable(set) || !clinicId) return 0;
  set->m_strFilter = Criterion(L"ClinicID", *clinicId);
  if (!set->Open()) return 0;
  // In DAO a deleted row stays current until the set moves, hence MoveNext after each Delete.
  // Matching no row is still success.
  for (; !set->IsEOF(); set->MoveNext()) set->Delete();
  set->Close();
  return 1;
}

int CJetModule::GetPhysiciansCount()
{
  int n = Count(m_physicians.get(), CString());
  Remember(Physicians, n, nullptr);
  return n;
}

int CJetModule::LoadPhysicians(PhysicianRecord* records)
{
  return LoadRows(m_physicians.get(), Physicians, nullptr, records, sizeof *records) >= 0 ? 1 : 0;
}

int CJetModule::SavePhysician(const PhysicianRecord* r) { return SaveRow(m_physicians.get(), r); }

int CJetModule::GetOperatorsCount()
{
  int n = Count(m_operators.get(), CString());
  Remember(Operators, n, nullptr);
  return n;
}

int CJetModule::LoadOperators(OperatorRecord* records)
{
  return LoadRows(m_operators.get(), Operators, nullptr, records, sizeof *records) >= 0 ? 1 : 0;
}

int CJetModule::SaveOperator(const OperatorRecord* r) { return SaveRow(m_operators.get(), r); }

// ---- patients ----

int CJetModule::GetPatientsCount()
{
  int n = Count(m_patients.get(), CString());
  Remember(Patients, n, nullptr);
  return n;
}

int CJetModule::LoadPatients(PatientRecord* records)
{
  return LoadRows(m_patients.get(), Patients, nullptr, records, sizeof *records) >= 0 ? 1 : 0;
}

int CJetModule::SavePatient(const PatientRecord* r) { return SaveRow(m_patients.get(), r); }

// Leaves the record untouched unless the patient is found, and does not change the count that
// limits LoadPatients.
int CJetModule::ReadPatient(const GUID* patientId, PatientRecord* record)
{
  CRecordSet* set = m_patients.get();
  if (!Usable(set) || !patientId || !record) return -1;
  // The key column is indexed: one row is read, whatever the table holds.
  set->m_strFilter = Criterion(L"PatientID", *patientId);
  if (!set->Open()) return -1;
  int found = 0;
  if (!set->IsEOF()) {
    std::memset(record, 0, sizeof *record);
    set->ToRecord(record);
    found = 1;
  }
  set->Close();
  return found;
}

int CJetModule::DeletePatient(const GUID* patientId)
{
  if (!m_database.IsOpen() || !m_database.CanUpdate() || !patientId) return 0;
  // Headers go before the patient: their keys name the exam files, and deleting the patient first
  // would cascade the rows away with the files still on disk. Each table is tested on its own, so
  // a missing header table does not stop the patient's deletion.
  if (m_examHeaders && m_examHeaders->m_tablePresent) {
    CRecordSet* s = m_examHeaders.get();
    s->m_strFilter = Criterion(L"PatientID", *patientId);
    if (s->Open()) {
      for (; !s->IsEOF(); s->MoveNext()) {
        DeleteFile(m_folder + L"\\Exams\\" + s->KeyText() + L".exam");
        s->Delete();
      }
      s->Close();
    }
  }
  if (m_patients && m_patients->m_tablePresent) {
    CRecordSet* s = m_patients.get();
    s->m_strFilter = Criterion(L"PatientID", *patientId);
    if (s->Open()) {
      if (!s->IsEOF()) s->Delete();  // the relation takes the patient's eyes with it
      s->Close();
    }
  }
  return 1;
}

// ---- eyes and exam headers ----

int CJetModule::GetEyesCount(const GUID* patientId)
{
  if (!patientId) return 0;
  int n = Count(m_eyes.get(), Criterion(L"PatientID", *patientId));
  Remember(Eyes, n, patientId);
  return n;
}

int CJetModule::LoadEyes(const GUID* patientId, EyeRecord* records)
{
  if (!patientId) return 0;
  int n = LoadRows(m_eyes.get(), Eyes, patientId, records, sizeof *records);
  for (int i = 0; i < n; ++i) records[i].patientId = *patientId;
  return n >= 0 ? 1 : 0;
}

int CJetModule::SaveEye(const EyeRecord* r) { return SaveRow(m_eyes.get(), r); }

int CJetModule::GetExamsCount(const GUID* patientId)
{
  if (!patientId) return 0;
  int n = Count(m_examHeaders.get(), Criterion(L"PatientID", *patientId));
  Remember(ExamHeaders, n, patientId);
  return n;
}

int CJetModule::LoadExamHeaders(const GUID* patientId, ExamHeaderRecord* records)
{
  if (!patientId) return 0;
  int n = LoadRows(m_examHeaders.get(), ExamHeaders, patientId, records, sizeof *records);
  for (int i = 0; i < n; ++i) records[i].patientId = *patientId;
  return n >= 0 ? 1 : 0;
}

int CJetModule::SaveExamHeader(const ExamHeaderRecord* r) { return SaveRow(m_examHeaders.get(), r); }

// ---- exam and calibration files ----

CString CJetModule::FilePath(const wchar_t* subfolder, const GUID& id, const wchar_t* extension) const
{
  return m_folder + L"\\" + subfolder + L"\\" + GuidString(id) + extension;
}

namespace {

int FileSize(const CString& path)
{
  long long size = GetFileSize(path);
  // A size beyond the largest int gives 0, the same as an empty file or one whose size cannot be
  // read.
  return size < 0 || size > 0x7FFFFFFF ? 0 : (int)size;
}

int ReadInto(const CString& path, void* buffer, int size)
{
  std::vector<BYTE> bytes;
  if (!buffer || size < 0 || !ReadWholeFile(path, bytes)) return 0;
  // A 500-byte file with room for 300 yields its first 300 bytes, and a file shorter than the
  // buffer leaves the rest of it as it was. Both return 1.
  size_t n = std::min(bytes.size(), (size_t)size);
  std::memcpy(buffer, bytes.data(), n);
  return 1;
}

}  // namespace

int CJetModule::GetExamSize(const GUID* examId)
{
  return examId ? FileSize(FilePath(L"Exams", *examId, L".exam")) : 0;
}

int CJetModule::LoadExam(const GUID* examId, void* buffer, int size)
{
  return examId ? ReadInto(FilePath(L"Exams", *examId, L".exam"), buffer, size) : 0;
}

int CJetModule::SaveExam(const GUID* examId, const void* data, int size)
{
  // Null data is accepted with size 0, for an empty file. A negative size must stop here, since
  // the cast to size_t would make it huge.
  if (!examId || (!data && size > 0) || size < 0) return 0;
  CreateDirectory(m_folder + L"\\Exams");
  return WriteWholeFile(FilePath(L"Exams", *examId, L".exam"), data, (size_t)size) ? 1 : 0;
}

// A header that is not found is no failure: the file is deleted all the same and 1 returned.
// Without write access neither is touched and the result is 0.
int CJetModule::DeleteExam(const GUID* examId)
{
  CRecordSet* s = m_examHeaders.get();
  if (!Writable(s) || !examId) return 0;
  s->m_strFilter = Criterion(L"ExamID", *examId);
  if (s->Open()) {
    if (!s->IsEOF()) s->Delete();
    s->Close();
  }
  DeleteFile(FilePath(L"Exams", *examId, L".exam"));
  return 1;
}

int CJetModule::GetCalibrationSize(const GUID* calibrationId)
{
  return calibrationId ? FileSize(FilePath(L"Cals", *calibrationId, L".cal")) : 0;
}

int CJetModule::LoadCalibration(const GUID* calibrationId, void* buffer, int size)
{
  return calibrationId ? ReadInto(FilePath(L"Cals", *calibrationId, L".cal"), buffer, size) : 0;
}

// An existing file is kept and the new data ignored, with 1 returned, so changed calibration data
// needs a GUID of its own.
int CJetModule::SaveCalibration(const GUID* calibrationId, const void* data, int size)
{
  if (!calibrationId || (!data && size > 0) || size < 0) return 0;
  CreateDirectory(m_folder + L"\\Cals");
  CString path = FilePath(L"Cals", *calibrationId, L".cal");
  if (FileExists(path)) return 1;  // stored once per identity
  return WriteWholeFile(path, data, (size_t)size) ? 1 : 0;
}
