// One class per table of the schema korvanedatabase; each object is one connection for one call.
#pragma once

#include "database/ModuleContract.h"
#include "dbmodules/mysql/RecordTable.h"

class CPatientGroupTable : public CRecordTable {
public:
  explicit CPatientGroupTable(const char* password);
};

class CClinicTable : public CRecordTable {
public:
  explicit CClinicTable(const char* password);
};

class CPhysicianTable : public CRecordTable {
public:
  explicit CPhysicianTable(const char* password);
};

class COperatorTable : public CRecordTable {
public:
  explicit COperatorTable(const char* password);
};

// t_patient has no columns for the registration values of a patient record; they live in
// t_patient_registration, one row per patient, so that a record reads back as it was saved.
class CPatientTable : public CRecordTable {
public:
  explicit CPatientTable(const char* password);
  int Load(void* records, size_t recordSize, int bound, const char* column = nullptr,
           const GUID* key = nullptr) override;
  int Save(const void* record) override;
  // The one patient of that key with his registration values: 1 read, 0 none, -1 failed.
  int ReadPatient(const GUID& patient, PatientRecord& record);
  int DeletePatient(const GUID& patient);
};

class CEyeTable : public CRecordTable {
public:
  explicit CEyeTable(const char* password);
};

// t_exam (the headers) and t_exam_data (the exam bytes).
class CExamTable : public CRecordTable {
public:
  explicit CExamTable(const char* password);
  int Save(const void* header) override;
  int DeleteExam(const GUID& exam);
  int GetExamSize(const GUID& exam);
  int LoadExam(const GUID& exam, void* buffer, int size);
  int SaveExam(const GUID& exam, const void* data, int size);
};

class CCalibrationTable : public CRecordTable {
public:
  explicit CCalibrationTable(const char* password);
  int GetCalibrationSize(const GUID& calibration);
  int LoadCalibration(const GUID& calibration, void* buffer, int size);
  int SaveCalibration(const GUID& calibration, const void* data, int size);
};

// A mediumblob holds at most this many bytes.
inline constexpr int kLargestData = 16777215;

// The stored size of the data row with the key, -1 when none; and its bytes, at most size.
int DataSize(COdbcWrapper& db, const char* table, const char* sizeColumn, const char* keyColumn, const GUID& key);
int LoadData(COdbcWrapper& db, const char* table, const char* dataColumn, const char* keyColumn, const GUID& key,
             void* buffer, int size);
