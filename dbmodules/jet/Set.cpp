#include "dbmodules/jet/Set.h"

CSet::CSet(CDaoDatabase* database) : CDaoRecordset(database)
{
  m_strSort = L"ID ASC";
}

CSet::~CSet() = default;

void CSet::DefineField(void* member, const wchar_t* name, short type, LONG size, BOOL autoIncrement, BOOL indexed,
                       BOOL primary, BOOL unique)
{
  FieldDef f;
  f.member = member;
  f.size = size;
  f.indexed = indexed;
  f.primary = primary;
  f.unique = unique;
  f.info.m_strName = name;
  f.info.m_nType = type;
  switch (type) {
    case dbBoolean: case dbByte: f.info.m_lSize = 1; break;
    case dbInteger: f.info.m_lSize = 2; break;
    case dbLong: case dbSingle: f.info.m_lSize = 4; break;
    case dbDouble: f.info.m_lSize = 8; break;
    case dbGUID: f.info.m_lSize = 16; break;
    default: f.info.m_lSize = size; break;
  }
  f.info.m_lAttributes = (type == dbText ? dbVariableField : dbFixedField) | (autoIncrement ? dbAutoIncrField : 0);
  f.info.m_nOrdinalPosition = 0;
  f.info.m_bRequired = autoIncrement;
  f.info.m_bAllowZeroLength = type == dbText;
  f.info.m_lCollatingOrder = 0;
  m_fields.push_back(f);
}

void CSet::UpdateSchema()
{
  CDaoTableDef def(m_pDatabase);
  bool isNew = false;
  if (def.Open(GetTableName())) {
    m_tablePresent = TRUE;
  } else if (m_pDatabase->CanUpdate() && def.Create(GetTableName())) {
    m_tablePresent = TRUE;
    isNew = true;
  } else {
    m_tablePresent = FALSE;
    m_nFields = 0;
    return;
  }
  for (auto& f : m_fields) {
    CDaoFieldInfo existing;
    if (!isNew && def.GetFieldInfo(f.info.m_strName, existing)) {
      f.present = TRUE;
    } else if (m_pDatabase->CanUpdate() && def.CreateField(f.info)) {
      f.present = TRUE;
    } else {
      f.present = FALSE;
    }
  }
  for (auto& f : m_fields) {
    if (!f.present || !f.indexed) continue;
    CDaoIndexFieldInfo column;
    column.m_strName = f.info.m_strName;
    CDaoIndexInfo index;
    index.m_strName = f.info.m_strName;
    index.m_pFieldInfos = &column;
    index.m_nFields = 1;
    index.m_bPrimary = f.primary;
    index.m_bUnique = f.unique;
    index.m_bClustered = TRUE;
    index.m_bIgnoreNulls = FALSE;
    index.m_bRequired = TRUE;
    def.CreateIndex(index);  // an index that exists already is fine
  }
  if (isNew && !def.Append()) m_tablePresent = FALSE;
  def.Close();
  m_nFields = 0;
  for (const auto& f : m_fields)
    if (f.present) ++m_nFields;
}

void CSet::DoFieldExchange(CDaoFieldExchange* fx)
{
  for (const auto& f : m_fields) {
    if (!f.present) continue;
    switch (f.info.m_nType) {
      case dbLong: DFX_Long(fx, f.info.m_strName, *(LONG*)f.member); break;
      case dbDouble: DFX_Double(fx, f.info.m_strName, *(double*)f.member); break;
      case dbText: DFX_Text(fx, f.info.m_strName, *(CString*)f.member, 255); break;
      default: break;  // no table binds other types
    }
  }
}

// Every table starts with its auto-increment row key.
#define KEY() DefineField(&m_ID, L"ID", dbLong, 4, TRUE, TRUE, TRUE, FALSE)
#define TEXT(member, name, size) DefineField(&member, name, dbText, size, FALSE, FALSE, FALSE, FALSE)
#define LONGCOL(member, name) DefineField(&member, name, dbLong, 4, FALSE, FALSE, FALSE, FALSE)
#define DOUBLECOL(member, name) DefineField(&member, name, dbDouble, 8, FALSE, FALSE, FALSE, FALSE)

CGroupsSet::CGroupsSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_GroupID, L"GroupID", 38);
  TEXT(m_Name, L"Name", 50);
  UpdateSchema();
}
CString CGroupsSet::GetTableName() { return L"Groups"; }

CClinicsSet::CClinicsSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_ClinicID, L"ClinicID", 38);
  TEXT(m_Name, L"Name", 50);
  TEXT(m_Address1, L"Address1", 50);
  TEXT(m_Address2, L"Address2", 50);
  TEXT(m_City, L"City", 50);
  TEXT(m_State, L"State", 50);
  TEXT(m_Zip, L"Zip", 20);
  TEXT(m_Country, L"Country", 50);
  UpdateSchema();
}
CString CClinicsSet::GetTableName() { return L"Clinics"; }

CPhysiciansSet::CPhysiciansSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_PhysicianID, L"PhysicianID", 38);
  TEXT(m_LastName, L"LastName", 50);
  TEXT(m_FirstName, L"FirstName", 50);
  UpdateSchema();
}
CString CPhysiciansSet::GetTableName() { return L"Physicians"; }

COperatorsSet::COperatorsSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_OperatorID, L"OperatorID", 38);
  TEXT(m_LastName, L"LastName", 50);
  TEXT(m_FirstName, L"FirstName", 50);
  UpdateSchema();
}
CString COperatorsSet::GetTableName() { return L"Operators"; }

CPatientsSet::CPatientsSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_PatientID, L"PatientID", 38);
  m_fields.back().indexed = TRUE;
  m_fields.back().unique = TRUE;
  TEXT(m_GroupID, L"GroupID", 38);
  TEXT(m_CustomID, L"CustomID", 50);
  TEXT(m_LastName, L"LastName", 50);
  TEXT(m_FirstName, L"FirstName", 50);
  TEXT(m_MiddleName, L"MiddleName", 50);
  LONGCOL(m_Sex, L"Sex");
  LONGCOL(m_BirthYear, L"BirthYear");
  LONGCOL(m_BirthMonth, L"BirthMonth");
  LONGCOL(m_BirthDay, L"BirthDay");
  TEXT(m_Address1, L"Address1", 50);
  TEXT(m_Address2, L"Address2", 50);
  TEXT(m_City, L"City", 50);
  TEXT(m_State, L"State", 50);
  TEXT(m_Zip, L"Zip", 20);
  TEXT(m_Country, L"Country", 50);
  TEXT(m_HomePhone, L"HomePhone", 20);
  TEXT(m_WorkPhone, L"WorkPhone", 20);
  TEXT(m_EMail, L"EMail", 50);
  TEXT(m_Note, L"Note", 100);
  // The patient record's registration values have no column in older files; they follow the
  // note so that every byte of a saved record reads back.
  LONGCOL(m_RegistrationYear, L"RegistrationYear");
  LONGCOL(m_RegistrationMonth, L"RegistrationMonth");
  LONGCOL(m_RegistrationDay, L"RegistrationDay");
  LONGCOL(m_RegistrationHour, L"RegistrationHour");
  LONGCOL(m_RegistrationMinute, L"RegistrationMinute");
  LONGCOL(m_RegistrationExtra, L"RegistrationExtra");
  UpdateSchema();
}
CString CPatientsSet::GetTableName() { return L"Patients"; }

CEyesSet::CEyesSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_EyeID, L"EyeID", 38);
  TEXT(m_PatientID, L"PatientID", 38);
  LONGCOL(m_Type, L"Type");
  DOUBLECOL(m_ManifestVertex, L"ManifestVertex");
  DOUBLECOL(m_ManifestSphere, L"ManifestSphere");
  DOUBLECOL(m_ManifestCylinder, L"ManifestCylinder");
  LONGCOL(m_ManifestAxis, L"ManifestAxis");
  DOUBLECOL(m_K1, L"K1");
  DOUBLECOL(m_K2, L"K2");
  LONGCOL(m_K2Axis, L"K2Axis");
  UpdateSchema();
}
CString CEyesSet::GetTableName() { return L"Eyes"; }

CExamHeadersSet::CExamHeadersSet(CDaoDatabase* db) : CSet(db)
{
  KEY();
  TEXT(m_ExamID, L"ExamID", 38);
  m_fields.back().indexed = TRUE;
  m_fields.back().unique = TRUE;
  TEXT(m_PatientID, L"PatientID", 38);
  TEXT(m_ClinicID, L"ClinicID", 38);
  TEXT(m_PhysicianID, L"PhysicianID", 38);
  TEXT(m_OperatorID, L"OperatorID", 38);
  TEXT(m_CalibrationID, L"CalibrationID", 38);
  LONGCOL(m_Type, L"Type");
  LONGCOL(m_ExamYear, L"ExamYear");
  LONGCOL(m_ExamMonth, L"ExamMonth");
  LONGCOL(m_ExamDay, L"ExamDay");
  LONGCOL(m_ExamHour, L"ExamHour");
  LONGCOL(m_ExamMinute, L"ExamMinute");
  LONGCOL(m_ExamSecond, L"ExamSecond");
  LONGCOL(m_Eye, L"Eye");
  LONGCOL(m_Preop, L"Preop");
  LONGCOL(m_SeriesNumber, L"SeriesNumber");
  LONGCOL(m_Reserved1, L"Reserved1");
  LONGCOL(m_Reserved2, L"Reserved2");
  LONGCOL(m_Reserved3, L"Reserved3");
  LONGCOL(m_Reserved4, L"Reserved4");
  TEXT(m_Note, L"Note", 100);
  UpdateSchema();
}
CString CExamHeadersSet::GetTableName() { return L"ExamHeaders"; }
