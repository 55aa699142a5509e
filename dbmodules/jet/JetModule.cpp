#include "dbmodules/jet/JetModule.h"

#include "foundation/GuidText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const long long kLargestWritableFile = 1048576000;  // 0x3E800000

CString GuidText(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text;
}

GUID TextGuid(const CString& text)
{
  GUID id{};
  if (text.GetLength() >= 38) StringToGuid(text.ToAnsi().GetString(), id);
  return id;
}

CString Criterion(const wchar_t* column, const GUID& id) { return CString(column) + L" = " + GuidText(id); }

// A column holds one character fewer than its record field, which always ends in a NUL.
template <size_t N>
void ToField(char (&field)[N], const CString& text)
{
  CopyToField(field, N, text);
}

template <size_t N>
CString FromField(const char (&field)[N])
{
  return FieldToString(field, N);
}

void ModuleError(const wchar_t* text) { ErrorBox(text, L"Error"); }

}  // namespace

CJetModule& TheJetModule()
{
  static CJetModule module;
  return module;
}

CJetModule::CJetModule() = default;
CJetModule::~CJetModule() { Disconnect(); }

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
  m_groups = std::make_unique<CGroupsSet>(&m_database);
  m_clinics = std::make_unique<CClinicsSet>(&m_database);
  m_physicians = std::make_unique<CPhysiciansSet>(&m_database);
  m_operators = std::make_unique<COperatorsSet>(&m_database);
  m_patients = std::make_unique<CPatientsSet>(&m_database);
  m_eyes = std::make_unique<CEyesSet>(&m_database);
  m_examHeaders = std::make_unique<CExamHeadersSet>(&m_database);
  if (m_database.CanUpdate()) {
    const LONG cascade = dbRelationUpdateCascade | dbRelationDeleteCascade;
    m_database.CreateRelation(L"PatientsEyes", L"Patients", L"Eyes", cascade, L"PatientID", L"PatientID");
    m_database.CreateRelation(L"PatientsExamHeaders", L"Patients", L"ExamHeaders", cascade, L"PatientID",
                              L"PatientID");
  }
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

int CJetModule::Bound(Table table, const GUID* patient) const
{
  const Counted& c = m_counted[table];
  if (c.count < 0) return 0;
  if (patient && c.patient != *patient) return 0;
  return c.count;
}

bool CJetModule::OpenForSave(CSet* set, const wchar_t* column, const GUID& id)
{
  set->m_strFilter = Criterion(column, id);
  if (!set->Open()) return false;
  if (set->IsEOF()) set->AddNew();
  else set->Edit();
  return true;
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
  CGroupsSet* set = m_groups.get();
  if (!Usable(set) || !records) return 0;
  int bound = Bound(Groups, nullptr);
  set->m_strFilter.Empty();
  if (!set->Open()) return 0;
  for (int i = 0; !set->IsEOF() && i < bound; set->MoveNext(), ++i) {
    GroupRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.id = TextGuid(set->m_GroupID);
    ToField(r.name, set->m_Name);
  }
  set->Close();
  return 1;
}

int CJetModule::SaveGroup(const GroupRecord* r)
{
  CGroupsSet* set = m_groups.get();
  if (!Writable(set) || !r || !OpenForSave(set, L"GroupID", r->id)) return 0;
  set->m_GroupID = GuidText(r->id);
  set->m_Name = FromField(r->name);
  int ok = set->Update() ? 1 : 0;
  set->Close();
  return ok;
}

int CJetModule::GetClinicsCount()
{
  int n = Count(m_clinics.get(), CString());
  Remember(Clinics, n, nullptr);
  return n;
}

int CJetModule::LoadClinics(ClinicRecord* records)
{
  CClinicsSet* set = m_clinics.get();
  if (!Usable(set) || !records) return 0;
  int bound = Bound(Clinics, nullptr);
  set->m_strFilter.Empty();
  if (!set->Open()) return 0;
  for (int i = 0; !set->IsEOF() && i < bound; set->MoveNext(), ++i) {
    ClinicRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.id = TextGuid(set->m_ClinicID);
    ToField(r.name, set->m_Name);
    ToField(r.address1, set->m_Address1);
    ToField(r.address2, set->m_Address2);
    ToField(r.city, set->m_City);
    ToField(r.state, set->m_State);
    ToField(r.zip, set->m_Zip);
    ToField(r.country, set->m_Country);
  }
  set->Close();
  return 1;
}

int CJetModule::SaveClinic(const ClinicRecord* r)
{
  CClinicsSet* set = m_clinics.get();
  if (!Writable(set) || !r || !OpenForSave(set, L"ClinicID", r->id)) return 0;
  set->m_ClinicID = GuidText(r->id);
  set->m_Name = FromField(r->name);
  set->m_Address1 = FromField(r->address1);
  set->m_Address2 = FromField(r->address2);
  set->m_City = FromField(r->city);
  set->m_State = FromField(r->state);
  set->m_Zip = FromField(r->zip);
  set->m_Country = FromField(r->country);
  int ok = set->Update() ? 1 : 0;
  set->Close();
  return ok;
}

int CJetModule::DeleteClinic(const GUID* clinicId)
{
  CClinicsSet* set = m_clinics.get();
  if (!Writable(set) || !clinicId) return 0;
  set->m_strFilter = Criterion(L"ClinicID", *clinicId);
  if (!set->Open()) return 0;
  for (; !set->IsEOF(); set->MoveNext()) set->Delete();
  set->Close();
  return 1;
}

namespace {

template <class SetT, class RecordT>
void PersonToRecord(SetT* set, RecordT& r, const CString& id)
{
  std::memset(&r, 0, sizeof r);
  r.id = TextGuid(id);
  ToField(r.lastName, set->m_LastName);
  ToField(r.firstName, set->m_FirstName);
}

}  // namespace

int CJetModule::GetPhysiciansCount()
{
  int n = Count(m_physicians.get(), CString());
  Remember(Physicians, n, nullptr);
  return n;
}

int CJetModule::LoadPhysicians(PhysicianRecord* records)
{
  CPhysiciansSet* set = m_physicians.get();
  if (!Usable(set) || !records) return 0;
  int bound = Bound(Physicians, nullptr);
  set->m_strFilter.Empty();
  if (!set->Open()) return 0;
  for (int i = 0; !set->IsEOF() && i < bound; set->MoveNext(), ++i)
    PersonToRecord(set, records[i], set->m_PhysicianID);
  set->Close();
  return 1;
}

int CJetModule::SavePhysician(const PhysicianRecord* r)
{
  CPhysiciansSet* set = m_physicians.get();
  if (!Writable(set) || !r || !OpenForSave(set, L"PhysicianID", r->id)) return 0;
  set->m_PhysicianID = GuidText(r->id);
  set->m_LastName = FromField(r->lastName);
  set->m_FirstName = FromField(r->firstName);
  int ok = set->Update() ? 1 : 0;
  set->Close();
  return ok;
}

int CJetModule::GetOperatorsCount()
{
  int n = Count(m_operators.get(), CString());
  Remember(Operators, n, nullptr);
  return n;
}

int CJetModule::LoadOperators(OperatorRecord* records)
{
  COperatorsSet* set = m_operators.get();
  if (!Usable(set) || !records) return 0;
  int bound = Bound(Operators, nullptr);
  set->m_strFilter.Empty();
  if (!set->Open()) return 0;
  for (int i = 0; !set->IsEOF() && i < bound; set->MoveNext(), ++i)
    PersonToRecord(set, records[i], set->m_OperatorID);
  set->Close();
  return 1;
}

int CJetModule::SaveOperator(const OperatorRecord* r)
{
  COperatorsSet* set = m_operators.get();
  if (!Writable(set) || !r || !OpenForSave(set, L"OperatorID", r->id)) return 0;
  set->m_OperatorID = GuidText(r->id);
  set->m_LastName = FromField(r->lastName);
  set->m_FirstName = FromField(r->firstName);
  int ok = set->Update() ? 1 : 0;
  set->Close();
  return ok;
}

// ---- patients ----

int CJetModule::GetPatientsCount()
{
  int n = Count(m_patients.get(), CString());
  Remember(Patients, n, nullptr);
  return n;
}

int CJetModule::LoadPatients(PatientRecord* records)
{
  CPatientsSet* s = m_patients.get();
  if (!Usable(s) || !records) return 0;
  int bound = Bound(Patients, nullptr);
  s->m_strFilter.Empty();
  if (!s->Open()) return 0;
  for (int i = 0; !s->IsEOF() && i < bound; s->MoveNext(), ++i) {
    PatientRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.id = TextGuid(s->m_PatientID);
    r.groupId = TextGuid(s->m_GroupID);
    ToField(r.customId, s->m_CustomID);
    ToField(r.lastName, s->m_LastName);
    ToField(r.firstName, s->m_FirstName);
    ToField(r.middleName, s->m_MiddleName);
    r.birthYear = s->m_BirthYear;
    r.birthMonth = s->m_BirthMonth;
    r.birthDay = s->m_BirthDay;
    r.sex = s->m_Sex;
    ToField(r.address1, s->m_Address1);
    ToField(r.address2, s->m_Address2);
    ToField(r.city, s->m_City);
    ToField(r.state, s->m_State);
    ToField(r.zip, s->m_Zip);
    ToField(r.country, s->m_Country);
    ToField(r.homePhone, s->m_HomePhone);
    ToField(r.workPhone, s->m_WorkPhone);
    ToField(r.email, s->m_EMail);
    ToField(r.note, s->m_Note);
    r.registrationYear = s->m_RegistrationYear;
    r.registrationMonth = s->m_RegistrationMonth;
    r.registrationDay = s->m_RegistrationDay;
    r.registrationHour = s->m_RegistrationHour;
    r.registrationMinute = s->m_RegistrationMinute;
    r.registrationExtra = s->m_RegistrationExtra;
  }
  s->Close();
  return 1;
}

int CJetModule::SavePatient(const PatientRecord* r)
{
  CPatientsSet* s = m_patients.get();
  if (!Writable(s) || !r || !OpenForSave(s, L"PatientID", r->id)) return 0;
  s->m_PatientID = GuidText(r->id);
  s->m_GroupID = GuidText(r->groupId);
  s->m_CustomID = FromField(r->customId);
  s->m_LastName = FromField(r->lastName);
  s->m_FirstName = FromField(r->firstName);
  s->m_MiddleName = FromField(r->middleName);
  s->m_BirthYear = r->birthYear;
  s->m_BirthMonth = r->birthMonth;
  s->m_BirthDay = r->birthDay;
  s->m_Sex = r->sex;
  s->m_Address1 = FromField(r->address1);
  s->m_Address2 = FromField(r->address2);
  s->m_City = FromField(r->city);
  s->m_State = FromField(r->state);
  s->m_Zip = FromField(r->zip);
  s->m_Country = FromField(r->country);
  s->m_HomePhone = FromField(r->homePhone);
  s->m_WorkPhone = FromField(r->workPhone);
  s->m_EMail = FromField(r->email);
  s->m_Note = FromField(r->note);
  s->m_RegistrationYear = r->registrationYear;
  s->m_RegistrationMonth = r->registrationMonth;
  s->m_RegistrationDay = r->registrationDay;
  s->m_RegistrationHour = r->registrationHour;
  s->m_RegistrationMinute = r->registrationMinute;
  s->m_RegistrationExtra = r->registrationExtra;
  int ok = s->Update() ? 1 : 0;
  s->Close();
  return ok;
}

int CJetModule::DeletePatient(const GUID* patientId)
{
  if (!m_database.IsOpen() || !m_database.CanUpdate() || !patientId) return 0;
  if (m_examHeaders && m_examHeaders->m_tablePresent) {
    CExamHeadersSet* s = m_examHeaders.get();
    s->m_strFilter = Criterion(L"PatientID", *patientId);
    if (s->Open()) {
      for (; !s->IsEOF(); s->MoveNext()) {
        DeleteFile(m_folder + L"\\Exams\\" + s->m_ExamID + L".exam");
        s->Delete();
      }
      s->Close();
    }
  }
  if (m_patients && m_patients->m_tablePresent) {
    CPatientsSet* s = m_patients.get();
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
  CEyesSet* s = m_eyes.get();
  if (!Usable(s) || !patientId || !records) return 0;
  int bound = Bound(Eyes, patientId);
  s->m_strFilter = Criterion(L"PatientID", *patientId);
  if (!s->Open()) return 0;
  for (int i = 0; !s->IsEOF() && i < bound; s->MoveNext(), ++i) {
    EyeRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.id = TextGuid(s->m_EyeID);
    r.patientId = *patientId;
    r.eye = s->m_Type;
    r.manifestVertex = s->m_ManifestVertex;
    r.manifestSphere = s->m_ManifestSphere;
    r.manifestCylinder = s->m_ManifestCylinder;
    r.manifestAxis = s->m_ManifestAxis;
    r.k1 = s->m_K1;
    r.k2 = s->m_K2;
    r.k2Axis = s->m_K2Axis;
  }
  s->Close();
  return 1;
}

int CJetModule::SaveEye(const EyeRecord* r)
{
  CEyesSet* s = m_eyes.get();
  if (!Writable(s) || !r || !OpenForSave(s, L"EyeID", r->id)) return 0;
  s->m_EyeID = GuidText(r->id);
  s->m_PatientID = GuidText(r->patientId);
  s->m_Type = r->eye;
  s->m_ManifestVertex = r->manifestVertex;
  s->m_ManifestSphere = r->manifestSphere;
  s->m_ManifestCylinder = r->manifestCylinder;
  s->m_ManifestAxis = r->manifestAxis;
  s->m_K1 = r->k1;
  s->m_K2 = r->k2;
  s->m_K2Axis = r->k2Axis;
  int ok = s->Update() ? 1 : 0;
  s->Close();
  return ok;
}

int CJetModule::GetExamsCount(const GUID* patientId)
{
  if (!patientId) return 0;
  int n = Count(m_examHeaders.get(), Criterion(L"PatientID", *patientId));
  Remember(ExamHeaders, n, patientId);
  return n;
}

int CJetModule::LoadExamHeaders(const GUID* patientId, ExamHeaderRecord* records)
{
  CExamHeadersSet* s = m_examHeaders.get();
  if (!Usable(s) || !patientId || !records) return 0;
  int bound = Bound(ExamHeaders, patientId);
  s->m_strFilter = Criterion(L"PatientID", *patientId);
  if (!s->Open()) return 0;
  for (int i = 0; !s->IsEOF() && i < bound; s->MoveNext(), ++i) {
    ExamHeaderRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.examId = TextGuid(s->m_ExamID);
    r.patientId = *patientId;
    r.calibrationId = TextGuid(s->m_CalibrationID);
    r.clinicId = TextGuid(s->m_ClinicID);
    r.physicianId = TextGuid(s->m_PhysicianID);
    r.operatorId = TextGuid(s->m_OperatorID);
    r.type = s->m_Type;
    r.year = s->m_ExamYear;
    r.month = s->m_ExamMonth;
    r.day = s->m_ExamDay;
    r.hour = s->m_ExamHour;
    r.minute = s->m_ExamMinute;
    r.second = s->m_ExamSecond;
    r.eye = s->m_Eye;
    r.preop = s->m_Preop;
    r.seriesNumber = s->m_SeriesNumber;
    r.reserved1 = s->m_Reserved1;
    r.reserved2 = s->m_Reserved2;
    r.reserved3 = s->m_Reserved3;
    r.reserved4 = s->m_Reserved4;
    ToField(r.note, s->m_Note);
  }
  s->Close();
  return 1;
}

int CJetModule::SaveExamHeader(const ExamHeaderRecord* r)
{
  CExamHeadersSet* s = m_examHeaders.get();
  if (!Writable(s) || !r || !OpenForSave(s, L"ExamID", r->examId)) return 0;
  s->m_ExamID = GuidText(r->examId);
  s->m_PatientID = GuidText(r->patientId);
  s->m_CalibrationID = GuidText(r->calibrationId);
  s->m_ClinicID = GuidText(r->clinicId);
  s->m_PhysicianID = GuidText(r->physicianId);
  s->m_OperatorID = GuidText(r->operatorId);
  s->m_Type = r->type;
  s->m_ExamYear = r->year;
  s->m_ExamMonth = r->month;
  s->m_ExamDay = r->day;
  s->m_ExamHour = r->hour;
  s->m_ExamMinute = r->minute;
  s->m_ExamSecond = r->second;
  s->m_Eye = r->eye;
  s->m_Preop = r->preop;
  s->m_SeriesNumber = r->seriesNumber;
  s->m_Reserved1 = r->reserved1;
  s->m_Reserved2 = r->reserved2;
  s->m_Reserved3 = r->reserved3;
  s->m_Reserved4 = r->reserved4;
  s->m_Note = FromField(r->note);
  int ok = s->Update() ? 1 : 0;
  s->Close();
  return ok;
}

// ---- exam and calibration files ----

CString CJetModule::FilePath(const wchar_t* subfolder, const GUID& id, const wchar_t* extension) const
{
  return m_folder + L"\\" + subfolder + L"\\" + GuidText(id) + extension;
}

namespace {

int FileSize(const CString& path)
{
  long long size = GetFileSize(path);
  return size < 0 || size > 0x7FFFFFFF ? 0 : (int)size;
}

int ReadInto(const CString& path, void* buffer, int size)
{
  std::vector<BYTE> bytes;
  if (!buffer || size < 0 || !ReadWholeFile(path, bytes)) return 0;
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
  if (!examId || (!data && size > 0) || size < 0) return 0;
  CreateDirectory(m_folder + L"\\Exams");
  return WriteWholeFile(FilePath(L"Exams", *examId, L".exam"), data, (size_t)size) ? 1 : 0;
}

int CJetModule::DeleteExam(const GUID* examId)
{
  CExamHeadersSet* s = m_examHeaders.get();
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

int CJetModule::SaveCalibration(const GUID* calibrationId, const void* data, int size)
{
  if (!calibrationId || (!data && size > 0) || size < 0) return 0;
  CreateDirectory(m_folder + L"\\Cals");
  CString path = FilePath(L"Cals", *calibrationId, L".cal");
  if (FileExists(path)) return 1;  // stored once per identity
  return WriteWholeFile(path, data, (size_t)size) ? 1 : 0;
}
