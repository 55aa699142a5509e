// The table-driven recordset: each table declares its columns once, and the same definitions
// create or extend the table and bind its columns.
#pragma once

#include "platform/dao/Dao.h"

#include <vector>

struct FieldDef {
  BOOL present = FALSE;
  void* member = nullptr;
  LONG size = 0;
  BOOL indexed = FALSE;
  BOOL primary = FALSE;
  BOOL unique = FALSE;
  CDaoFieldInfo info;
};

class CSet : public CDaoRecordset {
public:
  explicit CSet(CDaoDatabase* database);
  ~CSet() override;

  CString GetDefaultSQL() override { return GetTableName(); }
  void DoFieldExchange(CDaoFieldExchange* fx) override;
  virtual CString GetTableName() { return CString(); }

  BOOL m_tablePresent = FALSE;
  LONG m_ID = 0;
  std::vector<FieldDef> m_fields;

protected:
  void DefineField(void* member, const wchar_t* name, short type, LONG size, BOOL autoIncrement, BOOL indexed,
                   BOOL primary, BOOL unique);
  // Opens the table's definition, creating the table, its missing columns and its indexes when
  // the database can be updated; a read-only database is read as it is.
  void UpdateSchema();
};

#define JET_SET_CLASS(cls)                              \
  class cls : public CSet {                             \
  public:                                               \
    explicit cls(CDaoDatabase* database);               \
    CString GetTableName() override;

JET_SET_CLASS(CGroupsSet)
  CString m_GroupID, m_Name;
};

JET_SET_CLASS(CClinicsSet)
  CString m_ClinicID, m_Name, m_Address1, m_Address2, m_City, m_State, m_Zip, m_Country;
};

JET_SET_CLASS(CPhysiciansSet)
  CString m_PhysicianID, m_LastName, m_FirstName;
};

JET_SET_CLASS(COperatorsSet)
  CString m_OperatorID, m_LastName, m_FirstName;
};

JET_SET_CLASS(CPatientsSet)
  CString m_PatientID, m_GroupID, m_CustomID, m_LastName, m_FirstName, m_MiddleName;
  LONG m_Sex = 0, m_BirthYear = 0, m_BirthMonth = 0, m_BirthDay = 0;
  CString m_Address1, m_Address2, m_City, m_State, m_Zip, m_Country, m_HomePhone, m_WorkPhone, m_EMail, m_Note;
  LONG m_RegistrationYear = 0, m_RegistrationMonth = 0, m_RegistrationDay = 0, m_RegistrationHour = 0,
       m_RegistrationMinute = 0, m_RegistrationExtra = 0;
};

JET_SET_CLASS(CEyesSet)
  CString m_EyeID, m_PatientID;
  LONG m_Type = 0;
  double m_ManifestVertex = 0, m_ManifestSphere = 0, m_ManifestCylinder = 0;
  LONG m_ManifestAxis = 0;
  double m_K1 = 0, m_K2 = 0;
  LONG m_K2Axis = 0;
};

JET_SET_CLASS(CExamHeadersSet)
  CString m_ExamID, m_PatientID, m_ClinicID, m_PhysicianID, m_OperatorID, m_CalibrationID;
  LONG m_Type = 0, m_ExamYear = 0, m_ExamMonth = 0, m_ExamDay = 0, m_ExamHour = 0, m_ExamMinute = 0,
       m_ExamSecond = 0, m_Eye = 0, m_Preop = 0, m_SeriesNumber = 0, m_Reserved1 = 0, m_Reserved2 = 0,
       m_Reserved3 = 0, m_Reserved4 = 0;
  CString m_Note;
};

#undef JET_SET_CLASS
