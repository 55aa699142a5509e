/*
 * Moves fixed-layout records to and from database rows, guided by a TableSpec that lists each
 * field's kind, offset, size and column. Statements are built from the spec, with key and field
 * values bound as parameters, and COdbcWrapper runs them. Count, Load, Save, DeleteWhere and
 * CreateTable open the connection and close it when done; the helpers with Rows or Row in their
 * names expect it open and leave it so, which lets a derived class run several in one session.
 * They share one statement handle, so a new statement ends the selection before it.
 */
#include "dbmodules/mysql/RecordTable.h"

#include "dbmodules/mysql/Account.h"
#include "foundation/GuidText.h"

#include <cstdint>
#include <cstring>

// Keys are stored and compared as this text, so saving, filtering and deleting must all go through
// it to find the same row.
std::string GuidText(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return std::string(text.ToAnsi().GetString());
}

std::string Qualified(const char* table) { return std::string("korvanedatabase.") + table; }

namespace {

// Adds one parameter, whatever the kind, so calls in field order match the markers in the
// statement. The memcpy calls read the values without requiring the record to be aligned.
void AddValue(CParams& params, const FieldSpec& f, const unsigned char* record)
{
  const unsigned char* at = record + f.offset;
  switch (f.kind) {
  case FieldKind::Guid: {
    GUID id;
    std::memcpy(&id, at, sizeof id);
    params.Ascii(GuidText(id));
    break;
  }
  case FieldKind::Text:
    // The size limits the read, so a field filled to its last byte without a terminator is not
    // overrun.
    params.Ansi(reinterpret_cast<const char*>(at), f.size);
    break;
  case FieldKind::Int: {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    params.Int(v);
    break;
  }
  case FieldKind::Double: {
    double v;
    std::memcpy(&v, at, sizeof v);
    params.Double(v);
    break;
  }
  }
}

// The counterpart of AddValue: column counts from 1, and the value lands at the field's offset in
// the record.
void ReadValue(COdbcWrapper& db, int column, const FieldSpec& f, unsigned char* record)
{
  unsigned char* at = record + f.offset;
  switch (f.kind) {
  case FieldKind::Guid: {
    GUID id{};
    std::string text = db.ReadAscii(column);
    // A NULL, unreadable or shortened text leaves the GUID all zeros.
    if (text.size() >= 38) StringToGuid(text.c_str(), id);
    std::memcpy(at, &id, sizeof id);
    break;
  }
  case FieldKind::Text:
    db.ReadAnsi(column, reinterpret_cast<char*>(at), f.size);
    break;
  case FieldKind::Int: {
    int32_t v = db.ReadInt(column);
    std::memcpy(at, &v, sizeof v);
    break;
  }
  case FieldKind::Double: {
    double v = db.ReadDouble(column);
    std::memcpy(at, &v, sizeof v);
    break;
  }
  }
}

std::string ColumnList(const TableSpec& spec)
{
  std::string list;
  for (const FieldSpec& f : spec.fields) list += (list.empty() ? "" : ",") + std::string(f.column);
  return list;
}

std::string Where(const char* column) { return column ? std::string(" WHERE ") + column + " = ?" : std::string(); }

}  // namespace

CRecordTable::CRecordTable(const TableSpec& spec, std::initializer_list<const char*> definitions,
                           const char* password)
    : COdbcWrapper(kDataSourceName, kAccountUser, password), m_spec(spec), m_definitions(definitions)
{
}

// Runs the definitions in their given order and stops at the first that fails; tables made before
// it remain.
bool CRecordTable::CreateTable()
{
  if (!Open()) return false;
  bool ok = false;
  for (const char* definition : m_definitions) {
    ok = Execute(definition);
    if (!ok) break;
  }
  Close();
  return ok;
}

// Gives -1 for a failure, so that 0 can only mean that no row matched.
int CRecordTable::CountRows(const TableSpec& spec, const char* column, const GUID* key)
{
  CParams params;
  if (column && key) params.Ascii(GuidText(*key));
  // Counted by the server: the rows themselves never cross the connection.
  std::string sql = "SELECT COUNT(*) FROM " + Qualified(spec.name) + (column && key ? Where(column) : std::string());
  // COUNT(*) returns one row even for an empty table, so a missing row here is a failure.
  if (!Select(sql.c_str(), params) || !Fetch()) return -1;
  const int32_t rows = ReadInt(1);
  return rows >= 0 ? rows : -1;
}

int CRecordTable::Count(const char* column, const GUID* key)
{
  if (!Open()) return -1;
  int n = CountRows(m_spec, column, key);
  Close();
  return n;
}

namespace {

// The parameter is added under the same condition as the WHERE clause, which keeps markers and
// values equal in number.
std::string SelectAll(const TableSpec& spec, const char* column, const GUID* key, CParams& params)
{
  if (column && key) params.Ascii(GuidText(*key));
  return "SELECT " + ColumnList(spec) + " FROM " + Qualified(spec.name) + (column && key ? Where(column) : std::string());
}

void ReadRecord(COdbcWrapper& db, const TableSpec& spec, unsigned char* record, size_t recordSize)
{
  // Clears the whole record, so padding and fields outside the spec do not keep old content.
  std::memset(record, 0, recordSize);
  int position = 0;
  for (const FieldSpec& f : spec.fields) ReadValue(db, ++position, f, record);
}

}  // namespace

int CRecordTable::LoadRows(const TableSpec& spec, void* records, size_t recordSize, int bound, const char* column,
                           const GUID* key)
{
  if (!records || bound <= 0) return 0;
  CParams params;
  std::string sql = SelectAll(spec, column, key, params);
  return FetchRows(sql.c_str(), params, spec, records, recordSize, bound);
}

// Gives the number of records written, or -1 when the selection or a fetch failed; records written
// before a broken fetch stay in the buffer. The selection must list its columns in the order of
// spec.
int CRecordTable::FetchRows(const char* sql, CParams& params, const TableSpec& spec, void* records, size_t recordSize,
                            int bound)
{
  if (!records || bound <= 0) return 0;
  if (!Select(sql, params)) return -1;
  int written = 0;
  auto* out = static_cast<unsigned char*>(records);
  while (written < bound) {
    // Rows broken off by a server that went away are no load: the caller would take a part
    // of the table for all of it.
    if (!Fetch()) return RowsEnded() ? written : -1;
    // The record size is the stride: with records of 200 bytes, the third row (written = 2) starts
    // at byte 400.
    ReadRecord(*this, spec, out + (size_t)written * recordSize, recordSize);
    ++written;
  }
  return written;
}

// For a table of unknown size. On false the vector may hold the rows read before the failure, so
// its content counts only on true.
bool CRecordTable::LoadAllRows(const TableSpec& spec, std::vector<unsigned char>& records, size_t recordSize)
{
  records.clear();
  CParams params;
  std::string sql = SelectAll(spec, nullptr, nullptr, params);
  if (!Select(sql.c_str(), params)) return false;
  while (Fetch()) {
    records.resize(records.size() + recordSize);
    // The address is taken after the resize, which may have moved the earlier records.
    ReadRecord(*this, spec, records.data() + records.size() - recordSize, recordSize);
  }
  return RowsEnded();
}

// Reports only whether something was loaded, 1 or 0, not how many records.
int CRecordTable::Load(void* records, size_t recordSize, int bound, const char* column, const GUID* key)
{
  if (!records || bound <= 0 || !Open()) return 0;
  int ok = LoadRows(m_spec, records, recordSize, bound, column, key) > 0 ? 1 : 0;
  Close();
  return ok;
}

// For t_patient_group this gives INSERT INTO korvanedatabase.t_patient_group (group_id,name)
// VALUES (?,?) ON DUPLICATE KEY UPDATE name=VALUES(name). A spec needs at least two fields, or the
// update list would be empty.
bool CRecordTable::SaveRow(const TableSpec& spec, const void* record)
{
  // One statement, so that a row another computer adds meanwhile is updated, not doubled.
  std::string markers, updates;
  CParams params;
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldSpec& f = spec.fields[i];
    markers += i ? ",?" : "?";
    // Field 0 is the key that identifies the row, so it is inserted but not updated.
    if (i) updates += std::string(updates.empty() ? "" : ",") + f.column + "=VALUES(" + f.column + ")";
    AddValue(params, f, static_cast<const unsigned char*>(record));
  }
  std::string sql = "INSERT INTO " + Qualified(spec.name) + " (" + ColumnList(spec) + ") VALUES (" + markers +
                    ") ON DUPLICATE KEY UPDATE " + updates;
  return Run(sql.c_str(), params);
}

int CRecordTable::Save(const void* record)
{
  if (!record || !Open()) return 0;
  int ok = SaveRow(m_spec, record) ? 1 : 0;
  Close();
  return ok;
}

// Takes the table by name, so a derived class can clear related tables too. Table and column
// become statement text; only the key is bound.
bool CRecordTable::DeleteRows(const char* table, const char* column, const GUID& key)
{
  CParams params;
  params.Ascii(GuidText(key));
  std::string sql = "DELETE FROM " + Qualified(table) + Where(column);
  return Run(sql.c_str(), params);
}

// Gives 1 when the statement ran, even if no row matched.
int CRecordTable::DeleteWhere(const char* column, const GUID& key)
{
  if (!Open()) return 0;
  int ok = DeleteRows(m_spec.name, column, key) ? 1 : 0;
  Close();
  return ok;
}
