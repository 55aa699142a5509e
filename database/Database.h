// The program's one gateway to stored data: the loaded database module with its bound functions
// and the in-memory tables. Every call runs on the user-interface thread.
#pragma once

#include "database/ModuleContract.h"
#include "database/Records.h"
#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

enum class ArchiveFault;
struct ArchiveImport;
enum class ExamRecordFault;
class CCalibration;
class CCTExam;
class CExam;
class CWFExam;

class CDatabase {
public:
  CDatabase();
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // The full open of the configured database. A module loaded before stays loaded: callers
  // close first.
  void Open(int readOnly);
  // Disconnect when bound, unload, clear the handle; the tables stay as they are.
  void Close();
  // One type-0 folder on a database object of its own (the merge), whatever type is configured.
  void OpenJetFolder(const CString& folder);

  // Loads the module of a database type and binds its functions; reports and leaves no module
  // when the file does not load or lacks a name. TRUE when bound.
  BOOL LoadModule(int type);
  bool IsModuleLoaded() const { return m_module != nullptr; }
  // Connect for a legacy file: the empty password, the configured one, then what the user types.
  BOOL ConnectLegacyFile(const CString& file);

  Matrix<CGroup> m_groups;
  Matrix<CClinic> m_clinics;
  Matrix<CPhysician> m_physicians;
  Matrix<COperator> m_operators;
  Matrix<CPatient> m_patients;
  // Counts the loads of m_patients, so that a list built on it knows the table was replaced.
  unsigned m_patientLoads = 0;
  // Counts what this program stored of patients, groups and exam headers and every open and
  // close, so that a list made from the tables knows they may be out of date.
  unsigned m_changes = 0;
  Matrix<CEye> m_eyes;  // of the patient last loaded
  Matrix<CExamHeader> m_examHeaders;  // of the patient last loaded
  int m_eyeCount = 0;  // what the module last reported for that patient
  int m_examCount = 0;

  HMODULE m_module = nullptr;
  // A function the current type does not bind is null.
  PFN_Connect m_Connect = nullptr;
  PFN_Disconnect m_Disconnect = nullptr;
  PFN_InitDatabase m_InitDatabase = nullptr;  // only during the MySQL re-initialisation
  PFN_IsReadOnly m_IsReadOnly = nullptr;
  PFN_ChangeLinker m_ChangeLinker = nullptr;
  PFN_CreateLinker m_CreateLinker = nullptr;
  PFN_GetGroupsCount m_GetGroupsCount = nullptr;
  PFN_LoadGroups m_LoadGroups = nullptr;
  PFN_SaveGroup m_SaveGroup = nullptr;
  PFN_GetClinicsCount m_GetClinicsCount = nullptr;
  PFN_LoadClinics m_LoadClinics = nullptr;
  PFN_SaveClinic m_SaveClinic = nullptr;
  PFN_DeleteClinic m_DeleteClinic = nullptr;
  PFN_GetPhysiciansCount m_GetPhysiciansCount = nullptr;
  PFN_LoadPhysicians m_LoadPhysicians = nullptr;
  PFN_SavePhysician m_SavePhysician = nullptr;
  PFN_GetOperatorsCount m_GetOperatorsCount = nullptr;
  PFN_LoadOperators m_LoadOperators = nullptr;
  PFN_SaveOperator m_SaveOperator = nullptr;
  PFN_GetPatientsCount m_GetPatientsCount = nullptr;
  PFN_LoadPatients m_LoadPatients = nullptr;
  PFN_SavePatient m_SavePatient = nullptr;
  PFN_DeletePatient m_DeletePatient = nullptr;
  PFN_GetEyesCount m_GetEyesCount = nullptr;
  PFN_LoadEyes m_LoadEyes = nullptr;
  PFN_SaveEye m_SaveEye = nullptr;
  PFN_GetExamsCount m_GetExamsCount = nullptr;
  PFN_LoadExamHeaders m_LoadExamHeaders = nullptr;
  PFN_SaveExamHeader m_SaveExamHeader = nullptr;
  PFN_GetExamSize m_GetExamSize = nullptr;
  PFN_LoadExam m_LoadExam = nullptr;
  PFN_SaveExam m_SaveExam = nullptr;
  PFN_DeleteExam m_DeleteExam = nullptr;
  PFN_GetCalibrationSize m_GetCalibrationSize = nullptr;
  PFN_LoadCalibration m_LoadCalibration = nullptr;
  PFN_SaveCalibration m_SaveCalibration = nullptr;
  // Optional: null when the module does not have it.
  PFN_ReadPatient m_ReadPatient = nullptr;


  // ---- Table loads, saves and look-ups; whole exams; patient archives ----
  // Loads empty the table first; a missing module, a count of 0 or less or a failing load
  // leave it empty. Saves give a record without identity a new GUID in the caller's object and
  // return the module's result (0 with no module). Callers reload the tables after a save.
  void LoadGroups();
  int SaveGroup(CGroup& group);
  CGroup* FindGroup(const GUID& id);
  void LoadClinics();
  int SaveClinic(CClinic& clinic);
  CClinic* FindClinic(const GUID& id);
  void LoadPhysicians();
  int SavePhysician(CPhysician& physician);
  CPhysician* FindPhysician(const GUID& id);
  void LoadOperators();
  int SaveOperator(COperator& op);
  COperator* FindOperator(const GUID& id);
  void LoadPatients();
  // The module's count of patients, without a load: a cheap look at whether other workstations
  // changed the table since. -1 without a module or when the count fails.
  int CountPatients();
  int SavePatient(CPatient& patient);
  // The patient as the module holds him now, read afresh without touching m_patients (another
  // workstation may have deleted or changed him since the table was loaded): 1 stored, copied
  // into patient when given; 0 not stored; -1 when the module cannot tell.
  int ReadStoredPatient(const GUID& id, CPatient* patient = nullptr);
  // Only one or two eyes fill the table; m_eyeCount keeps what the module reported.
  void LoadEyes(const GUID& patientId);
  int SaveEye(CEye& eye);
  // Oldest first, numbered from 1 in listIndex.
  void LoadExamHeaders(const GUID& patientId);
  int SaveExamHeader(const CExamHeader& header);
  // The calibration record, stored packed (legacy databases hold it unpacked). 1 loaded/stored.
  int LoadCalibration(const GUID& id, CCalibration& calibration);
  int SaveCalibration(const GUID& id, const CCalibration& calibration);

  // Calibration, header, then the exam record. 0 when the save stops before the header is sent;
  // otherwise the exam's fromDatabase flag, which a stored record sets.
  int SaveExam(CExam& exam);
  int SaveWFExam(CWFExam& exam);
  int SaveCTExam(CCTExam& exam);
  // 1 when the record was read and the calibration loaded; fault, when given, says why not.
  int LoadWFExam(const GUID& examId, CWFExam& exam, ExamRecordFault* fault = nullptr);
  int LoadCTExam(const GUID& examId, CCTExam& exam, ExamRecordFault* fault = nullptr);
  // The linked exam's GUID and a few values of a stored record, without building an exam.
  GUID PeekExam(const GUID& examId, double& scanDiameter, int& imageCount, int examType);

  // One ZIP file for the patient in the folder; 1 when the whole archive was written.
  int ExportPatientArchive(const GUID& patientId, const CString& folder);
  // Every member through the module's saves once all of them were read and found sound; 0
  // without a module, when the file is no archive, when a member was damaged or misnamed
  // (nothing is stored then) or when the module refused a save. fault, when given, says why
  // (the first member refused); outcome adds the member's kind and the patient's name.
  int ImportPatientArchive(const CString& archivePath, ArchiveFault* fault = nullptr, ArchiveImport* outcome = nullptr);

private:
  // The unpacked exam record of a stored exam (legacy databases deliver it unpacked).
  int ReadStoredExam(const GUID& examId, std::vector<BYTE>& record, int& databaseType,
                     ExamRecordFault* fault = nullptr);
  int StoreExamRecord(CExam& exam, const std::vector<BYTE>& record);
  // The patient's header records through a count and load that are repeated while the count
  // changes; -1 when the module failed, else the number of records.
  int LoadExamHeaderRecords(const GUID& patientId, std::vector<ExamHeaderRecord>& records);
  // An exam save that failed half way, or was cut off, is finished from its note beside the
  // program: a new exam ends whole or absent, an exam stored before gets its old header and
  // data back. The one exam (true when nothing is left to finish), or every note of the
  // configured database at its open.
  bool FinishExamSave(const GUID& examId);
  void FinishExamSaves();
  // ---- end of the table, exam and archive operations ----

private:
  // Binds the names of the list whose type mask has typeBit, except the one skipped; all or none.
  BOOL Bind(const wchar_t* file, unsigned typeBit, const char* skipped);
  void ClearFunctions();
  void OpenLinkedFolder(const CString& folder, int readOnly);
};

extern CDatabase theDatabase;

// The first open at start-up, on theDatabase; the start-up closes it again and opens for good.
void PreopenDatabase(int readOnly);
// The database settings dialog's result: reopens only when something changed.
void ApplyDatabaseSettings(int type, const CString& folder, const CString& file, int readOnly);
// The "Reinit" command: recreates the whole MySQL database after a confirmation and the
// administrator password.
void ReinitMySqlDatabase();
// The one read-only rule: type 1 writes, type 0 when its module says so, anything else does not.
bool IsDatabaseWritable();

// The patient of theDatabase's patient table with that GUID, or null.
CPatient* FindPatient(const GUID& id);
// The packed form of a stored record in a buffer of its own size, at a deflate level of
// PackData's. 1 when packed.
int PackRecord(const void* record, int length, std::vector<BYTE>& packed, int& packedSize, int level = -1);
