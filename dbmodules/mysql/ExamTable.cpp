/*
 * Keeps an exam in two MySQL tables, the header fields in t_exam and the exam's bytes with their
 * size in t_exam_data, both keyed by the exam's GUID. The data row repeats the patient's GUID;
 * Save and SaveExam bring it in line with the header, whichever of them runs first. The connection
 * is opened for one call and closed before it returns. DataSize and LoadData take the table and
 * column names as arguments, so the calibration table uses them too.
 */
#include "dbmodules/mysql/Tables.h"

#include <climits>

namespace {

const TableSpec kSpec = {
  "t_exam",
  {KV_GUID(ExamHeaderRecord, examId, "exam_id"), KV_GUID(ExamHeaderRecord, patientId, "patient_id"),
   KV_GUID(ExamHeaderRecord, calibrationId, "calibration_id"), KV_GUID(ExamHeaderRecord, clinicId, "clinic_id"),
   KV_GUID(ExamHeaderRecord, physicianId, "physician_id"), KV_GUID(ExamHeaderRecord, operatorId, "operator_id"),
   KV_INT(ExamHeaderRecord, type, "type"), KV_INT(ExamHeaderRecord, year, "year"),
   KV_INT(ExamHeaderRecord, month, "month"), KV_INT(ExamHeaderRecord, day, "day"),
   KV_INT(ExamHeaderRecord, hour, "hour"), KV_INT(ExamHeaderRecord, minute, "minute"),
   KV_INT(ExamHeaderRecord, second, "second"), KV_INT(ExamHeaderRecord, eye, "eye"),
   KV_INT(ExamHeaderRecord, preop, "preop"), KV_INT(ExamHeaderRecord, seriesNumber, "series_number"),
   KV_INT(ExamHeaderRecord, reserved1, "reserved1"), KV_INT(ExamHeaderRecord, reserved2, "reserved2"),
   KV_INT(ExamHeaderRecord, reserved3, "reserved3"), KV_INT(ExamHeaderRecord, reserved4, "reserved4"),
   KV_TEXT(ExamHeaderRecord, note, "notes")}};

}  // namespace

// With the bytes in a table of their own, listing headers never reads them. A mediumblob holds at
// most 16,777,215 bytes.
CExamTable::CExamTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_exam(exam_id varchar(40) NOT NULL,patient_id varchar(40) NOT NULL,"
                    "calibration_id varchar(40) NOT NULL,clinic_id varchar(40) NOT NULL,"
                    "physician_id varchar(40) NOT NULL,operator_id varchar(40) NOT NULL,type int(5) NOT NULL,"
                    "year int(4) NOT NULL,month int(2) NOT NULL,day int(2) NOT NULL,hour int(2) NOT NULL,"
                    "minute int(2) NOT NULL,second int(2) NOT NULL,eye int(2) NOT NULL,preop int(2) NOT NULL,"
                    "series_number int(10) NOT NULL,reserved1 int(10) NOT NULL,reserved2 int(10) NOT NULL,"
                    "reserved3 int(10) NOT NULL,reserved4 int(10) NOT NULL,notes varchar(101) default '',"
                    "PRIMARY KEY  (exam_id))",
                    "CREATE TABLE  korvanedatabase.t_exam_data(exam_id varchar(40) NOT NULL,"
                    "patient_id varchar(40) NOT NULL,exam_data_size int(10) unsigned default 0,"
                    "exam_data mediumblob NULL,PRIMARY KEY  (exam_id))"},
                   password)
{
}

int CExamTable::Save(const void* header)
{
  if (!header || !Open()) return 0;
  // A header that moves to another patient (a merge) takes its exam data with it, so deleting
  // the old patient cannot remove the moved exam's data.
  const auto* h = static_cast<const ExamHeaderRecord*>(header);
  bool ok = BeginTransaction() && SaveRow(m_spec, header);
  if (ok) {
    // Bound in the order of the question marks: the new patient first, then the exam. If no data
    // is stored yet there is no row to change, and SaveExam later takes the patient from the
    // header.
    CParams params;
    params.Ascii(GuidText(h->patientId));
    params.Ascii(GuidText(h->examId));
    ok = Run("UPDATE korvanedatabase.t_exam_data SET patient_id = ? WHERE exam_id = ?", params);
  }
  // EndTransaction stands left of && because it must also run after a failed step; with ok first,
  // a failure would skip it and leave the transaction open.
  ok = EndTransaction(ok) && ok;
  Close();
  return ok ? 1 : 0;
}

// The data is deleted only once the header's delete has succeeded, and 1 means that both did.
int CExamTable::DeleteExam(const GUID& exam)
{
  if (!Open()) return 0;
  bool ok = DeleteRows("t_exam", "exam_id", exam) && DeleteRows("t_exam_data", "exam_id", exam);
  Close();
  return ok ? 1 : 0;
}

int CExamTable::GetExamSize(const GUID& exam) { return DataSize(*this, "t_exam_data", "exam_data_size", "exam_id", exam); }

int CExamTable::LoadExam(const GUID& exam, void* buffer, int size)
{
  return LoadData(*this, "t_exam_data", "exam_data", "exam_id", exam, buffer, size);
}

int CExamTable::SaveExam(const GUID& exam, const void* data, int size)
{
  // The arguments are checked before Open, so a refused call costs no connection. A null pointer
  // with size 0 is accepted and stores an empty exam.
  if (size < 0 || size > kLargestData || (!data && size > 0) || !Open()) return 0;
  // One statement, committed by itself as a whole: the exam's patient is read from its header
  // inside the insert (empty without a header), where a look-up of its own and a transaction
  // around the one insert cost the operator five more waits for the server. An exam saved again
  // after edits replaces its data, as its header is replaced.
  CParams params;
  params.Ascii(GuidText(exam));
  // The GUID is bound twice, once as the new row's key and once for the header look-up inside the
  // insert.
  params.Ascii(GuidText(exam));
  params.Int(size);
  params.Blob(data, size);
  // Without a header the inner SELECT gives NULL, which the NOT NULL patient_id column would
  // refuse; IFNULL turns it into an empty string.
  const bool ok = Run("INSERT INTO korvanedatabase.t_exam_data (exam_id,patient_id,exam_data_size,exam_data) "
                      "VALUES (?,IFNULL((SELECT patient_id FROM korvanedatabase.t_exam WHERE exam_id = ?),''),?,?) "
                      "ON DUPLICATE KEY UPDATE patient_id=VALUES(patient_id),"
                      "exam_data_size=VALUES(exam_data_size),exam_data=VALUES(exam_data)",
                      params);
  Close();
  return ok ? 1 : 0;
}

// Returns -1 when the connection, the query or the row is missing, which keeps that apart from 0,
// the size of stored but empty data.
int DataSize(COdbcWrapper& db, const char* table, const char* sizeColumn, const char* keyColumn, const GUID& key)
{
  if (!db.Open()) return -1;
  CParams params;
  params.Ascii(GuidText(key));
  // Table and column names cannot be bound as parameters, so they are joined into the text and
  // must be constants of the program; the key is bound.
  std::string sql = std::string("SELECT ") + sizeColumn + " FROM " + Qualified(table) + " WHERE " + keyColumn + " = ?";
  int size = -1;
  if (db.Select(sql.c_str(), params) && db.Fetch()) {
    uint32_t stored = db.ReadUInt(1);
    // The column may be unsigned: 3,000,000,000 exceeds INT_MAX (2,147,483,647) and gives -1
    // instead of a wrapped number.
    size = stored > (uint32_t)INT_MAX ? -1 : (int)stored;
  }
  db.Close();
  return size;
}

int LoadData(COdbcWrapper& db, const char* table, const char* dataColumn, const char* keyColumn, const GUID& key,
             void* buffer, int size)
{
  if ((!buffer && size > 0) || !db.Open()) return 0;
  CParams params;
  params.Ascii(GuidText(key));
  std::string sql = std::string("SELECT ") + dataColumn + " FROM " + Qualified(table) + " WHERE " + keyColumn + " = ?";
  // Each step needs the one before it, so the chain stops at the first failure and the result is
  // 0. Size is the caller's buffer size, passed on to ReadBinary with the buffer.
  int ok = db.Select(sql.c_str(), params) && db.Fetch() && db.ReadBinary(1, buffer, size) ? 1 : 0;
  db.Close();
  return ok;
}
