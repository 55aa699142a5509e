// The Jet database module's storage and functions, shared by the legacy module (type 2) and the
// type-0 module, which adds its linked database on top.
#pragma once

#include "database/ModuleContract.h"
#include "dbmodules/jet/Set.h"

#include <memory>

class CJetModule {
public:
  CJetModule();
  ~CJetModule();

  int Connect(const char* path, int readOnly);
  void Disconnect();
  int IsReadOnly() const { return m_readOnly ? 1 : 0; }
  bool IsOpen() const { return m_database.IsOpen(); }
  CString GetFolder() const { return m_folder; }

  int GetGroupsCount();
  int LoadGroups(GroupRecord* records);
  int SaveGroup(const GroupRecord* record);
  int GetClinicsCount();
  int LoadClinics(ClinicRecord* records);
  int SaveClinic(const ClinicRecord* record);
  int DeleteClinic(const GUID* clinicId);
  int GetPhysiciansCount();
  int LoadPhysicians(PhysicianRecord* records);
  int SavePhysician(const PhysicianRecord* record);
  int GetOperatorsCount();
  int LoadOperators(OperatorRecord* records);
  int SaveOperator(const OperatorRecord* record);
  int GetPatientsCount();
  int LoadPatients(PatientRecord* records);
  int SavePatient(const PatientRecord* record);
  int DeletePatient(const GUID* patientId);
  int ReadPatient(const GUID* patientId, PatientRecord* record);
  int GetEyesCount(const GUID* patientId);
  int LoadEyes(const GUID* patientId, EyeRecord* records);
  int SaveEye(const EyeRecord* record);
  int GetExamsCount(const GUID* patientId);
  int LoadExamHeaders(const GUID* patientId, ExamHeaderRecord* records);
  int SaveExamHeader(const ExamHeaderRecord* record);
  int GetExamSize(const GUID* examId);
  int LoadExam(const GUID* examId, void* buffer, int size);
  int SaveExam(const GUID* examId, const void* data, int size);
  int DeleteExam(const GUID* examId);
  int GetCalibrationSize(const GUID* calibrationId);
  int LoadCalibration(const GUID* calibrationId, void* buffer, int size);
  int SaveCalibration(const GUID* calibrationId, const void* data, int size);

private:
  // The load functions have no capacity argument: each writes at most the number of rows that
  // its count function last returned to the caller, so rows added in between never overflow.
  enum Table { Groups, Clinics, Physicians, Operators, Patients, Eyes, ExamHeaders, TableCount };
  struct Counted {
    int count = -1;
    GUID patient{};
  };

  bool Usable(CSet* set) const { return m_database.IsOpen() && set && set->m_tablePresent; }
  bool Writable(CSet* set) const { return Usable(set) && m_database.CanUpdate(); }
  int Count(CSet* set, const CString& filter);
  int Bound(Table table, const GUID* patient) const;
  void Remember(Table table, int count, const GUID* patient);
  // Opens the set on the row of one GUID and puts it into add or edit mode.
  bool OpenForSave(CSet* set, const wchar_t* column, const GUID& id);
  // Reads the rows that filter selects, at most as many as the table's last count, into records
  // of recordSize bytes; the number written, or -1 when the set cannot be read.
  int LoadRows(CRecordSet* set, Table table, const GUID* patient, void* records, size_t recordSize);
  // Adds the record's row or replaces the row of its key.
  int SaveRow(CRecordSet* set, const void* record);
  CString FilePath(const wchar_t* subfolder, const GUID& id, const wchar_t* extension) const;

  CDaoDatabase m_database;
  CString m_folder;
  bool m_readOnly = false;
  std::unique_ptr<CRecordSet> m_groups;
  std::unique_ptr<CRecordSet> m_clinics;
  std::unique_ptr<CRecordSet> m_physicians;
  std::unique_ptr<CRecordSet> m_operators;
  std::unique_ptr<CRecordSet> m_patients;
  std::unique_ptr<CRecordSet> m_eyes;
  std::unique_ptr<CRecordSet> m_examHeaders;
  Counted m_counted[TableCount];
};

// The module's one instance.
CJetModule& TheJetModule();
// True once that instance was destroyed at process exit (it disconnected itself then).
bool JetModuleEnded();
