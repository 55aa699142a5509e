/*
 * Stores one patient record across two tables, t_patient and t_patient_registration, which share
 * patient_id as their key. Loading reads both through a single joined selection whose column order
 * matches a combined field list, and falls back to t_patient alone when that selection fails.
 * Saving writes the two rows one after the other, and deleting also clears the patient's rows in
 * the exam and eye tables. Each operation opens the connection, works and closes it again.
 */
#include "dbmodules/mysql/Tables.h"

#include <string>

namespace {

// The order of the fields is the order of the selected columns; JoinedSelection and kJoined both
// build on it, so a change here carries through to both.
const TableSpec kSpec = {
  "t_patient",
  {KV_GUID(PatientRecord, id, "patient_id"), KV_GUID(PatientRecord, groupId, "patient_group_id"),
   KV_TEXT(PatientRecord, customId, "custom_id"), KV_TEXT(PatientRecord, lastName, "last_name"),
   KV_TEXT(PatientRecord, firstName, "first_name"), KV_TEXT(PatientRecord, middleName, "middle_name"),
   KV_INT(PatientRecord, birthYear, "birth_year"), KV_INT(PatientRecord, birthMonth, "birth_month"),
   KV_INT(PatientRecord, birthDay, "birth_day"), KV_INT(PatientRecord, sex, "sex"),
   KV_TEXT(PatientRecord, address1, "address1"), KV_TEXT(PatientRecord, address2, "address2"),
   KV_TEXT(PatientRecord, city, "city"), KV_TEXT(PatientRecord, state, "state"), KV_TEXT(PatientRecord, zip, "zip"),
   KV_TEXT(PatientRecord, country, "country"), KV_TEXT(PatientRecord, homePhone, "home_phone"),
   KV_TEXT(PatientRecord, workPhone, "work_phone"), KV_TEXT(PatientRecord, email, "email"),
   KV_TEXT(PatientRecord, note, "notes")}};

// Field 0 repeats the patient's key. SaveRow needs it to write the registration row, while the
// joined selection skips it because t_patient has already supplied it.
const TableSpec kRegistration = {
  "t_patient_registration",
  {KV_GUID(PatientRecord, id, "patient_id"), KV_INT(PatientRecord, registrationYear, "registration_year"),
   KV_INT(PatientRecord, registrationMonth, "registration_month"),
   KV_INT(PatientRecord, registrationDay, "registration_day"),
   KV_INT(PatientRecord, registrationHour, "registration_hour"),
   KV_INT(PatientRecord, registrationMinute, "registration_minute"),
   KV_INT(PatientRecord, registrationExtra, "registration_extra")}};

}  // namespace

CPatientTable::CPatientTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_patient(patient_id varchar(40) NOT NULL,"
                    "patient_group_id varchar(40) NOT NULL,custom_id varchar(51) NOT NULL,"
                    "last_name varchar(51) NOT NULL,first_name varchar(51) NOT NULL,middle_name varchar(51) default '',"
                    "birth_year int(4) default 0,birth_month int(2) default 0,birth_day int(2) default 0,"
                    "sex int(2) default 0,address1 varchar(51) default '',address2 varchar(51) default '',"
                    "city varchar(51) default '',state varchar(51) default '',zip varchar(21) default '',"
                    "country varchar(51) default '',home_phone varchar(21) default '',"
                    "work_phone varchar(21) default '',email varchar(51) default '',notes varchar(101) default '',"
                    "PRIMARY KEY  (patient_id))",
                    "CREATE TABLE  korvanedatabase.t_patient_registration(patient_id varchar(40) NOT NULL,"
                    "registration_year int(10) default 0,registration_month int(10) default 0,"
                    "registration_day int(10) default 0,registration_hour int(10) default 0,"
                    "registration_minute int(10) default 0,registration_extra int(10) default 0,"
                    "PRIMARY KEY  (patient_id))"},
                   password)
{
}

namespace {

// The patient's columns and then his registration values, as one selection gives them.
TableSpec JoinedSpec()
{
  // A copy, so that kSpec keeps describing t_patient alone for the fallback load and for saving.
  TableSpec joined = kSpec;
  // Starts at the second registration field: 20 patient fields and 6 registration fields give 26,
  // with registration_year read from column 21.
  joined.fields.insert(joined.fields.end(), kRegistration.fields.begin() + 1, kRegistration.fields.end());
  return joined;
}

// Must be defined after kSpec and kRegistration: objects of one source file are initialised in the
// order of their definition, and JoinedSpec copies from both.
const TableSpec kJoined = JoinedSpec();

// The registration values joined to their patients by the server, so that a load costs one pass
// over the rows; a patient without a registration row reads zeros.
std::string JoinedSelection(const char* keyColumn)
{
  // The columns must come out exactly as kJoined lists them, since ReadRecord takes them by
  // position and not by name.
  std::string sql = "SELECT ";
  // The prefix is needed because patient_id exists in both tables and would be ambiguous without
  // it.
  for (size_t i = 0; i < kSpec.fields.size(); ++i) sql += (i ? ",p." : "p.") + std::string(kSpec.fields[i].column);
  for (size_t i = 1; i < kRegistration.fields.size(); ++i)
    sql += ",IFNULL(r." + std::string(kRegistration.fields[i].column) + ",0)";
  sql += " FROM " + Qualified(kSpec.name) + " p LEFT JOIN " + Qualified(kRegistration.name) +
         " r ON r.patient_id = p.patient_id";
  // The column name becomes part of the statement text, so only the key value travels as a
  // parameter; the caller must add exactly one when keyColumn is given.
  if (keyColumn) sql += " WHERE p." + std::string(keyColumn) + " = ?";
  return sql;
}

}  // namespace

// Gives 1 when at least one patient was written and 0 otherwise, so an empty table and a failed
// load look the same here. At most bound records are filled.
int CPatientTable::Load(void* records, size_t recordSize, int bound, const char* column, const GUID* key)
{
  if (!records || bound <= 0 || !Open()) return 0;
  // The filter applies only when both column and key are given; with one of them missing all
  // patients are selected, and no parameter may be added.
  const bool keyed = column && key;
  CParams params;
  if (keyed) params.Ascii(GuidText(*key));
  const std::string sql = JoinedSelection(keyed ? column : nullptr);
  // Only -1 leads to the fallback; 0 means the selection ran and found nobody. The fallback starts
  // again at the first record, and ReadRecord clears each record it fills, so the registration
  // fields read zero.
  int written = FetchRows(sql.c_str(), params, kJoined, records, recordSize, bound);
  // A schema made before the registration table existed still loads its patients.
  if (written < 0) written = LoadRows(m_spec, records, recordSize, bound, column, key);
  Close();
  return written > 0 ? 1 : 0;
}

// Unlike Load, this tells the outcomes apart: 1 for a patient read, 0 for no such patient, -1 when
// the connection or both selections failed. With 0 or -1 from the first selection alone, the
// record is not touched.
int CPatientTable::ReadPatient(const GUID& patient, PatientRecord& record)
{
  if (!Open()) return -1;
  CParams params;
  params.Ascii(GuidText(patient));
  const std::string sql = JoinedSelection("patient_id");
  int read = FetchRows(sql.c_str(), params, kJoined, &record, sizeof record, 1);
  if (read < 0) read = LoadRows(m_spec, &record, sizeof record, 1, "patient_id", &patient);
  Close();
  return read;
}

// The result depends on the patient row alone.
int CPatientTable::Save(const void* record)
{
  if (!record || !Open()) return 0;
  int ok = SaveRow(m_spec, record) ? 1 : 0;
  if (ok) SaveRow(kRegistration, record);  // a schema without the registration table still saves
  Close();
  return ok;
}

// The patient row goes first; if its deletion fails, the other tables are left as they are. An
// unknown patient still gives 1, because Run counts a deletion that matches no row as done.
int CPatientTable::DeletePatient(const GUID& patient)
{
  if (!Open()) return 0;
  int ok = 0;
  if (DeleteRows("t_patient", "patient_id", patient)) {
    DeleteRows("t_patient_registration", "patient_id", patient);
    DeleteRows("t_exam", "patient_id", patient);
    DeleteRows("t_exam_data", "patient_id", patient);
    ok = DeleteRows("t_eye", "patient_id", patient) ? 1 : 0;
  }
  Close();
  return ok;
}
