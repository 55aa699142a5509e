/*
 * Carries contract records to and from the rows of a Jet table through DAO. A constant table
 * description pairs each column with the record field it holds; the recordset's constructor turns
 * that into field definitions bound to its own value slots and then opens, extends or creates the
 * table to match. DAO moves data between the row and the slots in DoFieldExchange, while ToRecord
 * and FromRecord move it between the slots and a record. The definitions must therefore be
 * complete before UpdateSchema runs, and the slots must stay where they are afterwards.
 */
#include "dbmodules/jet/Set.h"

#include <algorithm>
#include <cstring>

#include "database/ModuleContract.h"
#include "foundation/GuidText.h"
#include "platform/base/CodePage.h"

CSet::CSet(CDaoDatabase* database) : CDaoRecordset(database)
{
  // Rows are read in the order of their counter, not of their GUID or name.
  m_strSort = L"ID ASC";
}

CSet::~CSet() = default;

// Only notes the column; the database is first touched in UpdateSchema. The member must live as
// long as the recordset and have the type that DoFieldExchange casts it to: LONG for dbLong,
// double for dbDouble, CString for dbText.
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
  // The size argument counts only for types without a fixed width: dbLong gets 4 whatever is
  // passed, while a text column passed 38 keeps 38.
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
  // Apart from the counter, columns may stay Null, as they do in the existing rows when a column
  // is added to a filled table.
  f.info.m_bRequired = autoIncrement;
  // Jet refuses an empty string in a text column without this, and an empty text field of a record
  // is an ordinary value.
  f.info.m_bAllowZeroLength = type == dbText;
  f.info.m_lCollatingOrder = 0;
  m_fields.push_back(f);
}

void CSet::UpdateSchema()
{
  CDaoTableDef def(m_pDatabase);
  bool isNew = false;
  // Opening comes first, so an existing table is extended rather than created. Create only begins
  // a definition, which Append stores below.
  if (def.Open(GetTableName())) {
    m_tablePresent = TRUE;
  } else if (m_pDatabase->CanUpdate() && def.Create(GetTableName())) {
    m_tablePresent = TRUE;
    isNew = true;
  } else {
    // The fields keep present at FALSE, so the exchange binds nothing, in agreement with the count
    // of 0.
    m_tablePresent = FALSE;
    m_nFields = 0;
    return;
  }
  for (auto& f : m_fields) {
    CDaoFieldInfo existing;
    // A new definition has no fields to look up. A column found by name is taken as it is; its
    // type and size are not compared with the definition.
    if (!isNew && def.GetFieldInfo(f.info.m_strName, existing)) {
      f.present = TRUE;
    } else if (m_pDatabase->CanUpdate() && def.CreateField(f.info)) {
      f.present = TRUE;
    } else {
      f.present = FALSE;
    }
  }
  // A second pass, because an index names a field that must already be in the definition.
  for (auto& f : m_fields) {
    if (!f.present || !f.indexed) continue;
    CDaoIndexFieldInfo column;
    column.m_strName = f.info.m_strName;
    CDaoIndexInfo index;
    index.m_strName = f.info.m_strName;
    // The index refers to the local column description, which must stay alive until CreateIndex
    // returns.
    index.m_pFieldInfos = &column;
    index.m_nFields = 1;
    index.m_bPrimary = f.primary;
    index.m_bUnique = f.unique;
    index.m_bClustered = TRUE;
    index.m_bIgnoreNulls = FALSE;
    index.m_bRequired = TRUE;
    def.CreateIndex(index);  // an index that exists already is fine
  }
  // A new table reaches the database only when its definition is appended, so its fields and
  // indexes have to be in place first.
  if (isNew && !def.Append()) m_tablePresent = FALSE;
  def.Close();
  // DAO needs this count to equal the number of fields exchanged. Patients has 27 with the
  // counter; a read-only file without the six registration columns gives 21.
  m_nFields = 0;
  for (const auto& f : m_fields)
    if (f.present) ++m_nFields;
}

// DAO calls this for both directions, and fx decides whether values are read or written. Skipping
// absent columns keeps the calls in step with m_nFields.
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

#define COLUMN(Record, member, name) JetColumn{name, RECORD_FIELD(Record, member)}
// The two flags are indexed and unique; COLUMN leaves both FALSE.
#define KEY_COLUMN(Record, member, name) JetColumn{name, RECORD_FIELD(Record, member), TRUE, TRUE}

// The GUID must stay the first column, since KeyColumn, Key and KeyText take the key from there.
// No index is requested for it here; the counter is the primary key.
const JetTable kGroupsTable = {L"Groups", {COLUMN(GroupRecord, id, L"GroupID"), COLUMN(GroupRecord, name, L"Name")}};

const JetTable kClinicsTable = {
  L"Clinics",
  {COLUMN(ClinicRecord, id, L"ClinicID"), COLUMN(ClinicRecord, name, L"Name"),
   COLUMN(ClinicRecord, address1, L"Address1"), COLUMN(ClinicRecord, address2, L"Address2"),
   COLUMN(ClinicRecord, city, L"City"), COLUMN(ClinicRecord, state, L"State"), COLUMN(ClinicRecord, zip, L"Zip"),
   COLUMN(ClinicRecord, country, L"Country")}};

const JetTable kPhysiciansTable = {
  L"Physicians",
  {COLUMN(PhysicianRecord, id, L"PhysicianID"), COLUMN(PhysicianRecord, lastName, L"LastName"),
   COLUMN(PhysicianRecord, firstName, L"FirstName")}};

const JetTable kOperatorsTable = {
  L"Operators",
  {COLUMN(OperatorRecord, id, L"OperatorID"), COLUMN(OperatorRecord, lastName, L"LastName"),
   COLUMN(OperatorRecord, firstName, L"FirstName")}};

// The unique index on PatientID makes Jet refuse a second row with the same GUID. ExamHeaders does
// the same with ExamID.
const JetTable kPatientsTable = {
  L"Patients",
  {KEY_COLUMN(PatientRecord, id, L"PatientID"), COLUMN(PatientRecord, groupId, L"GroupID"),
   COLUMN(PatientRecord, customId, L"CustomID"), COLUMN(PatientRecord, lastName, L"LastName"),
   COLUMN(PatientRecord, firstName, L"FirstName"), COLUMN(PatientRecord, middleName, L"MiddleName"),
   COLUMN(PatientRecord, sex, L"Sex"), COLUMN(PatientRecord, birthYear, L"BirthYear"),
   COLUMN(PatientRecord, birthMonth, L"BirthMonth"), COLUMN(PatientRecord, birthDay, L"BirthDay"),
   COLUMN(PatientRecord, address1, L"Address1"), COLUMN(PatientRecord, address2, L"Address2"),
   COLUMN(PatientRecord, city, L"City"), COLUMN(PatientRecord, state, L"State"),
   COLUMN(PatientRecord, zip, L"Zip"), COLUMN(PatientRecord, country, L"Country"),
   COLUMN(PatientRecord, homePhone, L"HomePhone"), COLUMN(PatientRecord, workPhone, L"WorkPhone"),
   COLUMN(PatientRecord, email, L"EMail"), COLUMN(PatientRecord, note, L"Note"),
   // The registration values have no column in older files; they follow the note so that
   // every byte of a saved record reads back.
   COLUMN(PatientRecord, registrationYear, L"RegistrationYear"),
   COLUMN(PatientRecord, registrationMonth, L"RegistrationMonth"),
   COLUMN(PatientRecord, registrationDay, L"RegistrationDay"),
   COLUMN(PatientRecord, registrationHour, L"RegistrationHour"),
   COLUMN(PatientRecord, registrationMinute, L"RegistrationMinute"),
   COLUMN(PatientRecord, registrationExtra, L"RegistrationExtra")}};

// The column called Type holds the eye field here, whereas ExamHeaders has separate Type and Eye
// columns.
const JetTable kEyesTable = {
  L"Eyes",
  {COLUMN(EyeRecord, id, L"EyeID"), COLUMN(EyeRecord, patientId, L"PatientID"), COLUMN(EyeRecord, eye, L"Type"),
   COLUMN(EyeRecord, manifestVertex, L"ManifestVertex"), COLUMN(EyeRecord, manifestSphere, L"ManifestSphere"),
   COLUMN(EyeRecord, manifestCylinder, L"ManifestCylinder"), COLUMN(EyeRecord, manifestAxis, L"ManifestAxis"),
   COLUMN(EyeRecord, k1, L"K1"), COLUMN(EyeRecord, k2, L"K2"), COLUMN(EyeRecord, k2Axis, L"K2Axis")}};

const JetTable kExamHeadersTable = {
  L"ExamHeaders",
  {KEY_COLUMN(ExamHeaderRecord, examId, L"ExamID"), COLUMN(ExamHeaderRecord, patientId, L"PatientID"),
   COLUMN(ExamHeaderRecord, clinicId, L"ClinicID"), COLUMN(ExamHeaderRecord, physicianId, L"PhysicianID"),
   COLUMN(ExamHeaderRecord, operatorId, L"OperatorID"), COLUMN(ExamHeaderRecord, calibrationId, L"CalibrationID"),
   COLUMN(ExamHeaderRecord, type, L"Type"), COLUMN(ExamHeaderRecord, year, L"ExamYear"),
   COLUMN(ExamHeaderRecord, month, L"ExamMonth"), COLUMN(ExamHeaderRecord, day, L"ExamDay"),
   COLUMN(ExamHeaderRecord, hour, L"ExamHour"), COLUMN(ExamHeaderRecord, minute, L"ExamMinute"),
   COLUMN(ExamHeaderRecord, second, L"ExamSecond"), COLUMN(ExamHeaderRecord, eye, L"Eye"),
   COLUMN(ExamHeaderRecord, preop, L"Preop"), COLUMN(ExamHeaderRecord, seriesNumber, L"SeriesNumber"),
   COLUMN(ExamHeaderRecord, reserved1, L"Reserved1"), COLUMN(ExamHeaderRecord, reserved2, L"Reserved2"),
   COLUMN(ExamHeaderRecord, reserved3, L"Reserved3"), COLUMN(ExamHeaderRecord, reserved4, L"Reserved4"),
   COLUMN(ExamHeaderRecord, note, L"Note")}};

#undef COLUMN
#undef KEY_COLUMN

namespace {

// 32 hex digits, 4 hyphens and 2 braces.
const LONG kGuidTextLength = 38;

// A load converts every GUID and text of every row: both without a string of their own, as
// GuidText and the record fields would convert them.
GUID TextGuid(const CString& text)
{
  GUID id{};
  // Empty or cut-off text gives the all-zero GUID, and the loop below can count on 38 characters
  // being there.
  if (text.GetLength() < kGuidTextLength) return id;
  char ansi[kGuidTextLength + 1];
  const wchar_t* wide = text.GetString();
  for (int i = 0; i < kGuidTextLength; ++i) ansi[i] = WideCharToAnsi(wide[i]);
  ansi[kGuidTextLength] = 0;
  StringToGuid(ansi, id);
  return id;
}

// Cuts the text to fit and leaves the rest of the field zero: a 21-byte field takes at most 20
// characters and its last byte stays NUL. The field size must be at least 1, because size - 1 is
// unsigned and would wrap.
void PutText(void* record, const RecordField& f, const CString& text)
{
  char* field = static_cast<char*>(record) + f.offset;
  std::memset(field, 0, f.size);
  const size_t n = std::min((size_t)text.GetLength(), f.size - 1);
  const wchar_t* wide = text.GetString();
  for (size_t i = 0; i < n; ++i) field[i] = WideCharToAnsi(wide[i]);
}

}  // namespace

// The table is held by reference and must outlive the recordset, as the constants above do.
CRecordSet::CRecordSet(CDaoDatabase* db, const JetTable& table) : CSet(db), m_table(table)
{
  // Sized before the loop takes addresses of the slots; growing the vector later would move them
  // and leave the bindings dangling.
  m_values.resize(table.columns.size());
  // Every table starts with its auto-increment row key.
  DefineField(&m_ID, L"ID", dbLong, 4, TRUE, TRUE, TRUE, FALSE);
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const JetColumn& c = table.columns[i];
    Value& v = m_values[i];
    switch (c.field.kind) {
      case RecordField::Kind::Guid:
        DefineField(&v.text, c.name, dbText, kGuidTextLength, FALSE, c.indexed, FALSE, c.unique);
        break;
      case RecordField::Kind::Text:
        // One less than the field, matching the cut in PutText: a 51-byte field gets a
        // 50-character column.
        DefineField(&v.text, c.name, dbText, (LONG)c.field.size - 1, FALSE, c.indexed, FALSE, c.unique);
        break;
      case RecordField::Kind::Int: DefineField(&v.number, c.name, dbLong, 4, FALSE, c.indexed, FALSE, c.unique); break;
      case RecordField::Kind::Double:
        DefineField(&v.real, c.name, dbDouble, 8, FALSE, c.indexed, FALSE, c.unique);
        break;
    }
  }
  // Called here rather than in the base constructor, where the virtual GetTableName would still
  // return the base's empty name.
  UpdateSchema();
}

// An absent column is never bound, so its slot still holds its initial 0 or empty text unless
// FromRecord has filled it.
void CRecordSet::ToRecord(void* record) const
{
  for (size_t i = 0; i < m_table.columns.size(); ++i) {
    const RecordField& f = m_table.columns[i].field;
    const Value& v = m_values[i];
    switch (f.kind) {
      case RecordField::Kind::Guid: SetFieldGuid(record, f, TextGuid(v.text)); break;
      case RecordField::Kind::Text: PutText(record, f, v.text); break;
      case RecordField::Kind::Int: SetFieldInt(record, f, v.number); break;
      case RecordField::Kind::Double: SetFieldDouble(record, f, v.real); break;
    }
  }
}

// Changes only the slots; the row is written when DAO runs the field exchange for an update. A
// value whose column is absent does not reach the file.
void CRecordSet::FromRecord(const void* record)
{
  for (size_t i = 0; i < m_table.columns.size(); ++i) {
    const RecordField& f = m_table.columns[i].field;
    Value& v = m_values[i];
    switch (f.kind) {
      case RecordField::Kind::Guid: v.text = GuidString(GetFieldGuid(record, f)); break;
      case RecordField::Kind::Text: v.text = GetFieldText(record, f); break;
      case RecordField::Kind::Int: v.number = GetFieldInt(record, f); break;
      case RecordField::Kind::Double: v.real = GetFieldDouble(record, f); break;
    }
  }
}
