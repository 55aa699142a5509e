/*
 * Implements DAO-style database, table and recordset classes on SQLite. CDaoDatabase owns the
 * connection and the last error message; table definitions and recordsets borrow both through a
 * pointer, so they need the database open. CDaoTableDef collects the fields and indexes of a new
 * table in memory and turns them into SQL on Append, while a table that exists is changed at once.
 * CDaoRecordset asks DoFieldExchange which members stand for which columns, builds its SELECT from
 * the filter and sort strings, and copies each row into those members, which Update writes back.
 */
#include "platform/dao/Dao.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Table and column names come from the module's own definitions and from filters; either way
// only plain identifiers reach SQL, always quoted.
bool IsIdentifier(const std::string& s)
{
  if (s.empty() || !(std::isalpha((unsigned char)s[0]) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum((unsigned char)c) || c == '_')) return false;
  return true;
}

std::string Quote(const std::string& identifier) { return "\"" + identifier + "\""; }

CString FromUtf8(const char* s) { return CString(Utf8ToWide(s ? s : "")); }

// Works byte by byte, so length and positions stay those of the input. Prepare relies on this when
// it searches the upper-cased filter and cuts the original one.
std::string Upper(std::string s)
{
  for (auto& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

std::string Trim(const std::string& s)
{
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The declared type is where a column's DAO type is kept: TypeFromDeclared reads these same words
// back, so the two must change together.
std::string DeclaredType(const CDaoFieldInfo& f)
{
  switch (f.m_nType) {
    case dbBoolean: return "BIT";
    case dbByte: return "TINYINT";
    case dbInteger: return "SMALLINT";
    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER, which Append relies on for
    // the row key.
    case dbLong: return "INTEGER";
    case dbCurrency: return "CURRENCY";
    case dbSingle: return "FLOAT";
    case dbDouble: return "DOUBLE";
    case dbDate: return "DATETIME";
    // SQLite does not enforce the length; it stays in the declaration for Update to check against.
    case dbText: return "VARCHAR(" + std::to_string(f.m_lSize > 0 ? f.m_lSize : 255) + ")";
    case dbLongBinary: return "BLOB";
    case dbMemo: return "TEXT";
    case dbGUID: return "GUID";
    default: return "BLOB";
  }
}

// VARCHAR(50) gives dbText with size 50: atoi starts after the bracket and stops at the closing
// one. A bare VARCHAR counts as 255, and a type not listed falls back to dbLongBinary.
void TypeFromDeclared(const std::string& declared, CDaoFieldInfo& f)
{
  std::string t = Upper(declared);
  f.m_lAttributes = dbFixedField;
  if (t.rfind("VARCHAR", 0) == 0) {
    f.m_nType = dbText;
    size_t p = t.find('(');
    f.m_lSize = p == std::string::npos ? 255 : std::atoi(t.c_str() + p + 1);
    f.m_lAttributes = dbVariableField;
  } else if (t == "INTEGER") { f.m_nType = dbLong; f.m_lSize = 4; }
  else if (t == "DOUBLE") { f.m_nType = dbDouble; f.m_lSize = 8; }
  else if (t == "FLOAT") { f.m_nType = dbSingle; f.m_lSize = 4; }
  else if (t == "SMALLINT") { f.m_nType = dbInteger; f.m_lSize = 2; }
  else if (t == "TINYINT") { f.m_nType = dbByte; f.m_lSize = 1; }
  else if (t == "BIT") { f.m_nType = dbBoolean; f.m_lSize = 1; }
  else if (t == "GUID") { f.m_nType = dbGUID; f.m_lSize = 16; }
  else if (t == "DATETIME") { f.m_nType = dbDate; f.m_lSize = 8; }
  else if (t == "CURRENCY") { f.m_nType = dbCurrency; f.m_lSize = 8; }
  else if (t == "TEXT") { f.m_nType = dbMemo; f.m_lSize = 0; f.m_lAttributes = dbVariableField; }
  else { f.m_nType = dbLongBinary; f.m_lSize = 0; f.m_lAttributes = dbVariableField; }
}

// A prepared statement that finalises itself.
class Statement {
public:
  // A null database or SQL that does not compile leaves m_stmt null; ok() reports it and Step then
  // returns SQLITE_ERROR.
  Statement(sqlite3* db, const std::string& sql)
  {
    if (db && sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
  }
  ~Statement() { if (m_stmt) sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return m_stmt != nullptr; }
  sqlite3_stmt* get() const { return m_stmt; }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass a temporary string.
  void BindText(int i, const std::string& s) { sqlite3_bind_text(m_stmt, i, s.c_str(), (int)s.size(), SQLITE_TRANSIENT); }
  int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
  std::string Text(int col) const
  {
    const unsigned char* t = sqlite3_column_text(m_stmt, col);
    return t ? std::string((const char*)t) : std::string();
  }

private:
  sqlite3_stmt* m_stmt = nullptr;
};

bool Exec(CDaoDatabase* db, const std::string& sql)
{
  char* message = nullptr;
  int rc = sqlite3_exec(db->Handle(), sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    db->SetLastError(message ? message : sqlite3_errmsg(db->Handle()));
    sqlite3_free(message);
    return false;
  }
  return true;
}

// The stored name of a table as written (names are case-insensitive, as in Jet).
std::string FindTable(sqlite3* db, const std::string& name)
{
  Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  if (!st.ok()) return std::string();
  st.BindText(1, name);
  return st.Step() == SQLITE_ROW ? st.Text(0) : std::string();
}

struct ColumnInfo {
  std::string name;
  std::string type;
  bool notNull;
  bool primary;
};

std::vector<ColumnInfo> TableColumns(sqlite3* db, const std::string& table)
{
  std::vector<ColumnInfo> cols;
  Statement st(db, "PRAGMA table_info(" + Quote(table) + ")");
  while (st.ok() && st.Step() == SQLITE_ROW) {
    cols.push_back({st.Text(1), st.Text(2), sqlite3_column_int(st.get(), 3) != 0,
                    sqlite3_column_int(st.get(), 5) != 0});
  }
  return cols;
}

// The pointer leads into cols, so it is valid while that vector lives unchanged.
const ColumnInfo* FindColumn(const std::vector<ColumnInfo>& cols, const std::string& name)
{
  for (const auto& c : cols)
    if (Upper(c.name) == Upper(name)) return &c;
  return nullptr;
}

// SQLite keeps index names in one space per database, so the table name goes in front: index
// ByDate on Orders is stored as Orders_ByDate, and other tables can have a ByDate too.
std::string IndexName(const std::string& table, const std::string& index) { return table + "_" + index; }

bool IndexExists(sqlite3* db, const std::string& name)
{
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE");
  if (!st.ok()) return false;
  st.BindText(1, name);
  return st.Step() == SQLITE_ROW;
}

}  // namespace

void AfxDaoInit() { sqlite3_initialize(); }
void AfxDaoTerm() {}

// ---- CDaoDatabase ----

CDaoDatabase::CDaoDatabase() = default;
CDaoDatabase::~CDaoDatabase() { Close(); }

void CDaoDatabase::SetLastError(const std::string& message) { m_lastError = FromUtf8(message.c_str()); }

BOOL CDaoDatabase::Create(const wchar_t* name, const wchar_t* /*locale*/, int /*options*/)
{
  if (m_db || !name) return FALSE;
  if (PathFileExists(name)) return FALSE;
  std::string path = MapPath(name);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    return FALSE;
  }
  m_db = db;
  m_readOnly = false;
  m_name = name;
  // An empty SQLite file is only written on the first change: make the file real now.
  if (!Exec(this, "PRAGMA foreign_keys = ON; PRAGMA user_version = 40;")) {
    Close();
    return FALSE;
  }
  return TRUE;
}

BOOL CDaoDatabase::Open(const wchar_t* name, BOOL /*exclusive*/, BOOL readOnly, const wchar_t* /*connect*/)
{
  if (m_db || !name) return FALSE;
  if (!FileExists(name)) return FALSE;
  std::string path = MapPath(name);
  sqlite3* db = nullptr;
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    return FALSE;
  }
  // A file that is not a database is refused here rather than at the first query.
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return FALSE;
  }
  sqlite3_busy_timeout(db, 5000);
  // Foreign keys are set per connection and not stored in the file, so Open and Create both turn
  // them on.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  m_db = db;
  m_readOnly = readOnly != 0;
  m_name = name;
  return TRUE;
}

void CDaoDatabase::Close()
{
  // With statements still unfinalised, sqlite3_close_v2 keeps the connection until the last one
  // goes, so a recordset closed after its database can still finalise its stream.
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
  m_readOnly = false;
}

BOOL CDaoDatabase::HasRelation(const wchar_t* name) const
{
  if (!m_db || !name) return FALSE;
  // Searches the stored CREATE TABLE text for the wording CreateRelation writes. The quotes around
  // the name keep a search for Rel from finding Rel2.
  std::string needle = Upper("CONSTRAINT " + Quote(WideToUtf8(name)));
  Statement st(m_db, "SELECT sql FROM sqlite_master WHERE type = 'table'");
  while (st.ok() && st.Step() == SQLITE_ROW)
    if (Upper(st.Text(0)).find(needle) != std::string::npos) return TRUE;
  return FALSE;
}

// table is the parent and foreignTable the child that holds the key. The child is rebuilt with the
// constraint: copy its rows to a temporary table, drop it, rename the copy, restore the indexes,
// check the references, commit. A step that fails skips the rest and rolls back.
BOOL CDaoDatabase::CreateRelation(const wchar_t* name, const wchar_t* table, const wchar_t* foreignTable,
                                  LONG attributes, const wchar_t* field, const wchar_t* foreignField)
{
  if (!CanUpdate() || !name || !table || !foreignTable || !field || !foreignField) return FALSE;
  std::string rel = WideToUtf8(name), parentName = WideToUtf8(table), childName = WideToUtf8(foreignTable);
  std::string parentField = WideToUtf8(field), childField = WideToUtf8(foreignField);
  if (!IsIdentifier(rel) || !IsIdentifier(parentField) || !IsIdentifier(childField)) return FALSE;
  if (HasRelation(name)) return FALSE;
  std::string parent = FindTable(m_db, parentName), child = FindTable(m_db, childName);
  if (parent.empty() || child.empty()) return FALSE;
  if (!FindColumn(TableColumns(m_db, parent), parentField) || !FindColumn(TableColumns(m_db, child), childField))
    return FALSE;

  std::string createSql, tmp = child + "_rebuild";
  {
    Statement st(m_db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.BindText(1, child);
    if (st.Step() != SQLITE_ROW) return FALSE;
    createSql = st.Text(0);
  }
  // Dropping the child drops its indexes, so their statements are kept to run again. Entries
  // without SQL are the ones SQLite makes itself for keys and UNIQUE constraints; they come back
  // with the new table.
  std::vector<std::string> indexSql;
  {
    Statement st(m_db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
    st.BindText(1, child);
    while (st.Step() == SQLITE_ROW) indexSql.push_back(st.Text(0));
  }
  size_t open = createSql.find('('), close = createSql.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return FALSE;
  std::string constraint = ", CONSTRAINT " + Quote(rel) + " FOREIGN KEY (" + Quote(childField) + ") REFERENCES " +
                           Quote(parent) + " (" + Quote(parentField) + ")";
  if (attributes & dbRelationUpdateCascade) constraint += " ON UPDATE CASCADE";
  if (attributes & dbRelationDeleteCascade) constraint += " ON DELETE CASCADE";
  // Takes the column list from the first bracket up to, but without, the last one, then adds the
  // constraint and closes the list. ("ItemId" INTEGER) becomes ("ItemId" INTEGER, CONSTRAINT "Rel"
  // FOREIGN KEY ...).
  std::string newSql = "CREATE TABLE " + Quote(tmp) + " " + createSql.substr(open, close - open) + constraint + ")";

  // SQLite adds a foreign key only by rebuilding the table that holds it.
  Exec(this, "PRAGMA foreign_keys = OFF");
  bool ok = Exec(this, "BEGIN") && Exec(this, newSql) &&
            Exec(this, "INSERT INTO " + Quote(tmp) + " SELECT * FROM " + Quote(child)) &&
            Exec(this, "DROP TABLE " + Quote(child)) &&
            Exec(this, "ALTER TABLE " + Quote(tmp) + " RENAME TO " + Quote(child));
  for (size_t i = 0; ok && i < indexSql.size(); ++i) ok = Exec(this, indexSql[i]);
  if (ok) {
    // Rows that name a missing parent make the relation impossible, as in Jet.
    Statement check(m_db, "PRAGMA foreign_key_check(" + Quote(child) + ")");
    // The check gives one row per broken reference, so SQLITE_DONE on the first step means there
    // are none.
    ok = check.ok() && check.Step() == SQLITE_DONE;
  }
  ok = ok && Exec(this, "COMMIT");
  if (!ok) Exec(this, "ROLLBACK");
  // Comes after the transaction has ended, for the same reason, and runs on both paths, since
  // later writes depend on enforcement and cascades.
  Exec(this, "PRAGMA foreign_keys = ON");
  return ok ? TRUE : FALSE;
}

// ---- CDaoTableDef ----

BOOL CDaoTableDef::Open(const wchar_t* name)
{
  Close();
  if (!m_database || !m_database->IsOpen() || !name) return FALSE;
  std::string stored = FindTable(m_database->Handle(), WideToUtf8(name));
  if (stored.empty()) return FALSE;
  // The stored spelling replaces the caller's, since GetIndexCount later matches tbl_name exactly.
  m_name = FromUtf8(stored.c_str());
  m_open = true;
  m_new = false;
  LoadFields();
  return TRUE;
}

// Nothing reaches the database yet: m_new makes CreateField and CreateIndex collect definitions
// until Append.
BOOL CDaoTableDef::Create(const wchar_t* name)
{
  Close();
  if (!m_database || !m_database->CanUpdate() || !name || !IsIdentifier(WideToUtf8(name))) return FALSE;
  if (!FindTable(m_database->Handle(), WideToUtf8(name)).empty()) return FALSE;
  m_name = name;
  m_open = true;
  m_new = true;
  return TRUE;
}

void CDaoTableDef::LoadFields()
{
  m_fields.clear();
  for (const auto& c : TableColumns(m_database->Handle(), WideToUtf8(m_name.str()))) {
    CDaoFieldInfo f;
    f.m_strName = FromUtf8(c.name.c_str());
    TypeFromDeclared(c.type, f);
    if (c.primary && f.m_nType == dbLong) f.m_lAttributes |= dbAutoIncrField;
    f.m_bRequired = c.notNull || c.primary;
    f.m_bAllowZeroLength = f.m_nType == dbText;
    f.m_nOrdinalPosition = (short)m_fields.size();
    m_fields.push_back(f);
  }
}

// Builds one CREATE TABLE from the collected fields, then makes the collected indexes. If CREATE
// TABLE fails, m_new and the definitions stay, so Append can be called again.
BOOL CDaoTableDef::Append()
{
  if (!m_open || !m_new || !m_database->CanUpdate() || m_fields.empty()) return FALSE;
  // A required index admits no empty key: its columns refuse NULL and, for text, the empty
  // text. SQLite keeps that on the columns, since an index has no such flag.
  auto keyOfRequiredIndex = [&](const CDaoFieldInfo& f) {
    for (size_t i = 0; i < m_pendingIndexes.size(); ++i) {
      if (!m_pendingIndexes[i].m_bRequired || m_pendingIndexes[i].m_bPrimary) continue;
      for (const auto& column : m_pendingIndexFields[i])
        if (column.m_strName.CompareNoCase(f.m_strName) == 0) return true;
    }
    return false;
  };
  std::string sql = "CREATE TABLE " + Quote(WideToUtf8(m_name.str())) + " (";
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const auto& f = m_fields[i];
    if (i) sql += ", ";
    const std::string name = Quote(WideToUtf8(f.m_strName.str()));
    sql += name + " " + DeclaredType(f);
    if ((f.m_lAttributes & dbAutoIncrField) && f.m_nType == dbLong) sql += " PRIMARY KEY AUTOINCREMENT";
    const bool key = keyOfRequiredIndex(f);
    if (f.m_bRequired || key) sql += " NOT NULL";
    // A text column Code of size 10 in a required index becomes "Code" VARCHAR(10) NOT NULL CHECK
    // ("Code" <> '').
    if (key && f.m_nType == dbText) sql += " CHECK (" + name + " <> '')";
  }
  sql += ")";
  if (!Exec(m_database, sql)) return FALSE;
  // Must be cleared before CreateIndex is called below, which would otherwise queue each index
  // again instead of creating it.
  m_new = false;
  std::vector<CDaoIndexInfo> pending;
  pending.swap(m_pendingIndexes);
  std::vector<std::vector<CDaoIndexFieldInfo>> pendingFields;
  pendingFields.swap(m_pendingIndexFields);
  for (size_t i = 0; i < pending.size(); ++i) {
    // The stored CDaoIndexInfo still points at the array its caller passed to CreateIndex, which
    // may be gone, so it is pointed at the copy kept here.
    pending[i].m_pFieldInfos = pendingFields[i].data();
    CreateIndex(pending[i]);
  }
  LoadFields();
  return TRUE;
}

void CDaoTableDef::Close()
{
  m_open = false;
  m_new = false;
  m_fields.clear();
  m_pendingIndexes.clear();
  m_pendingIndexFields.clear();
}

BOOL CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info) const
{
  if (index < 0 || index >= (int)m_fields.size()) return FALSE;
  info = m_fields[(size_t)index];
  return TRUE;
}

BOOL CDaoTableDef::GetFieldInfo(const wchar_t* name, CDaoFieldInfo& info) const
{
  for (const auto& f : m_fields) {
    if (f.m_strName.CompareNoCase(name) == 0) {
      info = f;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CDaoTableDef::CreateField(const CDaoFieldInfo& info)
{
  if (!m_open || !m_database->CanUpdate() || !IsIdentifier(WideToUtf8(info.m_strName.str()))) return FALSE;
  CDaoFieldInfo existing;
  if (GetFieldInfo(info.m_strName, existing)) return FALSE;
  if (m_new) {
    CDaoFieldInfo f = info;
    f.m_nOrdinalPosition = (short)m_fields.size();
    m_fields.push_back(f);
    return TRUE;
  }
  // An existing table gets the column after its last one; a required column cannot be added
  // to rows that exist, so it comes as optional, as Jet does.
  if (info.m_lAttributes & dbAutoIncrField) return FALSE;
  std::string sql = "ALTER TABLE " + Quote(WideToUtf8(m_name.str())) + " ADD COLUMN " +
                    Quote(WideToUtf8(info.m_strName.str())) + " " + DeclaredType(info);
  if (!Exec(m_database, sql)) return FALSE;
  LoadFields();
  return TRUE;
}

BOOL CDaoTableDef::CreateIndex(const CDaoIndexInfo& info)
{
  if (!m_open || !m_database->CanUpdate() || info.m_nFields < 1 || !info.m_pFieldInfos) return FALSE;
  if (!IsIdentifier(WideToUtf8(info.m_strName.str()))) return FALSE;
  if (m_new) {
    m_pendingIndexes.push_back(info);
    // The two vectors run in step: entry i here holds the columns of entry i in m_pendingIndexes.
    m_pendingIndexFields.emplace_back(info.m_pFieldInfos, info.m_pFieldInfos + info.m_nFields);
    return TRUE;
  }
  std::string table = WideToUtf8(m_name.str());
  auto cols = TableColumns(m_database->Handle(), table);
  std::string list;
  for (int i = 0; i < info.m_nFields; ++i) {
    std::string col = WideToUtf8(info.m_pFieldInfos[i].m_strName.str());
    const ColumnInfo* c = FindColumn(cols, col);
    if (!c) return FALSE;
    // The primary key is the table's row key, which exists with the table.
    if (info.m_bPrimary) return FALSE;
    if (i) list += ", ";
    list += Quote(c->name) + (info.m_pFieldInfos[i].m_bDescending ? " DESC" : " ASC");
  }
  std::string name = IndexName(table, WideToUtf8(info.m_strName.str()));
  if (IndexExists(m_database->Handle(), name)) return FALSE;
  std::string sql = std::string("CREATE ") + (info.m_bUnique ? "UNIQUE " : "") + "INDEX " + Quote(name) + " ON " +
                    Quote(table) + " (" + list + ")";
  return Exec(m_database, sql) ? TRUE : FALSE;
}

int CDaoTableDef::GetIndexCount() const
{
  if (!m_open || m_new) return 0;
  Statement st(m_database->Handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1");
  st.BindText(1, WideToUtf8(m_name.str()));
  // The row key counts as the primary index.
  return st.Step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) + 1 : 0;
}

// ---- field exchange ----

void DFX_Long(CDaoFieldExchange* fx, const wchar_t* column, LONG& value)
{
  // No value moves here. The column name, a type tag and the member's address are recorded;
  // LoadRow and Update later cast the address back by that tag, so tag and member type must agree.
  if (fx) fx->fields.push_back({WideToUtf8(column), {dbLong, &value}});
}

void DFX_Double(CDaoFieldExchange* fx, const wchar_t* column, double& value)
{
  if (fx) fx->fields.push_back({WideToUtf8(column), {dbDouble, &value}});
}

void DFX_Text(CDaoFieldExchange* fx, const wchar_t* column, CString& value, int /*preallocated*/)
{
  if (fx) fx->fields.push_back({WideToUtf8(column), {dbText, &value}});
}

// ---- CDaoRecordset ----
//
// Rows stream from one statement while the recordset is only read, so that reading a large
// table costs one scan. The first change (add, edit, delete) takes the keys of the rows still
// ahead and finishes the statement; from then on each row is read by its key, so changes made
// meanwhile, by this recordset or by cascades, never disturb the walk.

CDaoRecordset::CDaoRecordset(CDaoDatabase* database) : m_pDatabase(database) {}
CDaoRecordset::~CDaoRecordset() { Close(); }

void CDaoRecordset::DoFieldExchange(CDaoFieldExchange*) {}

void CDaoRecordset::Bind()
{
  CDaoFieldExchange fx;
  // A derived class lists its members here through the DFX calls; their order sets the order of
  // the SELECT columns.
  DoFieldExchange(&fx);
  m_bindings.clear();
  for (auto& f : fx.fields) m_bindings.push_back({f.first, f.second.first, f.second.second});
}

// Resolves the table and bound columns and turns m_strFilter into SQL for Open and CountRows. The
// filter Code = 'A1' AND Id = 5 gives WHERE "Code" = ?1 AND "Id" = ?2 with the values A1 and 5. An
// unknown column or a term without = fails the whole call.
BOOL CDaoRecordset::Prepare(const wchar_t* sql, std::string& where, std::vector<std::string>& values)
{
  if (!m_pDatabase || !m_pDatabase->IsOpen()) return FALSE;
  sqlite3* db = m_pDatabase->Handle();
  CString source = sql && *sql ? CString(sql) : GetDefaultSQL();
  m_table = FindTable(db, WideToUtf8(source.Trim().str()));
  if (m_table.empty()) return FALSE;
  Bind();
  auto cols = TableColumns(db, m_table);
  for (auto& b : m_bindings) {
    const ColumnInfo* c = FindColumn(cols, b.column);
    if (!c) return FALSE;
    b.column = c->name;
  }
  // The filter: "Column = value" terms joined by AND, each value bound as a parameter.
  std::string filter = Trim(WideToUtf8(m_strFilter.str()));
  where.clear();
  values.clear();
  if (filter.empty()) return TRUE;
  size_t pos = 0;
  for (;;) {
    size_t andAt = Upper(filter).find(" AND ", pos);
    std::string term = Trim(filter.substr(pos, andAt == std::string::npos ? std::string::npos : andAt - pos));
    size_t eq = term.find('=');
    if (eq == std::string::npos) return FALSE;
    std::string column = Trim(term.substr(0, eq)), value = Trim(term.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    const ColumnInfo* c = FindColumn(cols, column);
    if (!c) return FALSE;
    where += (where.empty() ? " WHERE " : " AND ") + Quote(c->name) + " = ?" + std::to_string(values.size() + 1);
    // Values travel as text; SQLite applies a numeric column's affinity when comparing, so the
    // text 5 matches the number 5.
    values.push_back(value);
    if (andAt == std::string::npos) break;
    pos = andAt + 5;
  }
  return TRUE;
}

// Leaves the recordset on its first row. An empty result still opens and returns TRUE, with IsEOF
// and IsBOF both true; a failure of the first step returns FALSE.
BOOL CDaoRecordset::Open(int /*openType*/, const wchar_t* sql, int /*options*/)
{
  Close();
  std::string where;
  std::vector<std::string> values;
  if (!Prepare(sql, where, values)) return FALSE;
  sqlite3* db = m_pDatabase->Handle();
  auto cols = TableColumns(db, m_table);
  std::string list;
  for (const auto& b : m_bindings) list += ", " + Quote(b.column);
  std::string select = "SELECT rowid" + list + " FROM " + Quote(m_table) + where;
  // Same column order as the stream, so LoadRow can read from either: rowid is column 0 and
  // binding i is column i + 1.
  m_byKeySql = "SELECT rowid" + list + " FROM " + Quote(m_table) + " WHERE rowid = ?1";

  std::string sort = Trim(WideToUtf8(m_strSort.str()));
  if (!sort.empty()) {
    std::string order;
    size_t pos = 0;
    for (;;) {
      size_t comma = sort.find(',', pos);
      std::string term = Trim(sort.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
      std::string column = term, direction = "ASC";
      size_t sp = term.find(' ');
      if (sp != std::string::npos) {
        column = term.substr(0, sp);
        direction = Upper(Trim(term.substr(sp + 1)));
      }
      const ColumnInfo* c = FindColumn(cols, column);
      if (!c || (direction != "ASC" && direction != "DESC")) return FALSE;
      // The sort string Name DESC, Id becomes ORDER BY "Name" DESC, "Id" ASC.
      order += (order.empty() ? " ORDER BY " : ", ") + Quote(c->name) + " " + direction;
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    select += order;
  }

  if (sqlite3_prepare_v2(db, select.c_str(), -1, &m_stream, nullptr) != SQLITE_OK) {
    m_pDatabase->SetLastError(sqlite3_errmsg(db));
    m_stream = nullptr;
    return FALSE;
  }
  for (size_t i = 0; i < values.size(); ++i)
    sqlite3_bind_text(m_stream, (int)i + 1, values[i].c_str(), (int)values[i].size(), SQLITE_TRANSIENT);
  m_open = true;
  m_nFields = (UINT)m_bindings.size();
  StepStream();
  if (!m_open) return FALSE;  // the first step failed
  return TRUE;
}

long CDaoRecordset::CountRows()
{
  std::string where;
  std::vector<std::string> values;
  // Refused while open, because Prepare replaces m_table and the bindings the open walk is using.
  // -1 means failure, 0 an empty result.
  if (m_open || !Prepare(nullptr, where, values)) return -1;
  Statement st(m_pDatabase->Handle(), "SELECT count(*) FROM " + Quote(m_table) + where);
  if (!st.ok()) return -1;
  for (size_t i = 0; i < values.size(); ++i) st.BindText((int)i + 1, values[i]);
  return st.Step() == SQLITE_ROW ? (long)sqlite3_column_int64(st.get(), 0) : -1;
}

// Loads the next streamed row. At the end, or on an error, the statement is finalised and m_eof
// set, but the members keep the last row's values. An error before the first row also clears
// m_open, which Open tests; a later one leaves the recordset open at its end, with the message in
// the database's last error.
void CDaoRecordset::StepStream()
{
  int rc = sqlite3_step(m_stream);
  if (rc == SQLITE_ROW) {
    m_rowId = sqlite3_column_int64(m_stream, 0);
    LoadRow(m_stream);
    m_eof = false;
    m_currentDeleted = false;
    ++m_visited;
    return;
  }
  if (rc != SQLITE_DONE) {
    m_pDatabase->SetLastError(sqlite3_errmsg(m_pDatabase->Handle()));
    if (m_visited == 0) m_open = false;
  }
  sqlite3_finalize(m_stream);
  m_stream = nullptr;
  m_eof = true;
}

// Runs before a write, because SQLite does not define whether a running SELECT sees rows changed
// under it. On row 2 of keys 1 to 4 it stores 3 and 4 in m_ahead. The bound members are untouched,
// so the current row stays loaded. Without a stream it returns at once, which keeps the list and
// position of an earlier call.
void CDaoRecordset::StopStreaming()
{
  if (!m_stream) return;
  m_ahead.clear();
  m_next = 0;
  while (sqlite3_step(m_stream) == SQLITE_ROW) m_ahead.push_back(sqlite3_column_int64(m_stream, 0));
  sqlite3_finalize(m_stream);
  m_stream = nullptr;
}

bool CDaoRecordset::LoadByKey(long long rowId)
{
  Statement st(m_pDatabase->Handle(), m_byKeySql);
  if (!st.ok()) return false;
  sqlite3_bind_int64(st.get(), 1, rowId);
  if (st.Step() != SQLITE_ROW) return false;
  LoadRow(st.get());
  return true;
}

// NULL becomes 0, 0.0 or empty text, so a member cannot tell NULL from those.
void CDaoRecordset::LoadRow(sqlite3_stmt* st)
{
  for (size_t i = 0; i < m_bindings.size(); ++i) {
    const Binding& b = m_bindings[i];
    int col = (int)i + 1;
    // Read before the value is fetched, as the reported type is undefined once SQLite has
    // converted it.
    int type = sqlite3_column_type(st, col);
    switch (b.type) {
      case dbLong: *(LONG*)b.member = type == SQLITE_NULL ? 0 : (LONG)sqlite3_column_int64(st, col); break;
      case dbDouble: *(double*)b.member = type == SQLITE_NULL ? 0.0 : sqlite3_column_double(st, col); break;
      default: {
        // The text is fetched before sqlite3_column_bytes is called, so the count is that of the
        // UTF-8 form; passing it keeps text with an embedded NUL whole.
        const unsigned char* t = type == SQLITE_NULL ? nullptr : sqlite3_column_text(st, col);
        CString& s = *(CString*)b.member;
        if (!t) s.Empty();
        else s = CString(Utf8ToWide(std::string_view((const char*)t, (size_t)sqlite3_column_bytes(st, col))));
        break;
      }
    }
  }
}

void CDaoRecordset::Close()
{
  if (m_stream) sqlite3_finalize(m_stream);
  m_stream = nullptr;
  m_open = false;
  // 0 means no change is pending, 1 a new row, 2 an edit of the current one.
  m_mode = 0;
  m_eof = true;
  m_currentDeleted = false;
  m_ahead.clear();
  m_next = 0;
  m_visited = 0;
  m_rowId = 0;
}

BOOL CDaoRecordset::IsEOF() const { return !m_open || m_eof; }
// True when closed or when no row was found; m_visited keeps it false at the end of a walk that
// had rows.
BOOL CDaoRecordset::IsBOF() const { return !m_open || (m_eof && m_visited == 0); }

// Drops an AddNew or Edit that was not followed by Update. While streaming it steps the statement;
// afterwards it takes the next key from m_ahead.
void CDaoRecordset::MoveNext()
{
  if (!m_open || m_eof) return;
  m_mode = 0;
  if (m_stream) {
    StepStream();
    return;
  }
  // Rows that went away meanwhile (deleted here or by a cascade) are passed over.
  while (m_next < m_ahead.size()) {
    long long id = m_ahead[m_next++];
    if (LoadByKey(id)) {
      m_rowId = id;
      m_currentDeleted = false;
      ++m_visited;
      return;
    }
  }
  m_eof = true;
}

void CDaoRecordset::ClearMembers()
{
  for (const auto& b : m_bindings) {
    if (b.type == dbLong) *(LONG*)b.member = 0;
    else if (b.type == dbDouble) *(double*)b.member = 0.0;
    else ((CString*)b.member)->Empty();
  }
}

BOOL CDaoRecordset::CanUpdate() const { return m_open && m_pDatabase && m_pDatabase->CanUpdate(); }

// Allowed at the end and on an empty recordset too. The members are cleared so that the new row
// starts from 0 and empty text, not from the current row's values.
void CDaoRecordset::AddNew()
{
  if (!CanUpdate()) return;
  StopStreaming();
  ClearMembers();
  m_mode = 1;
}

void CDaoRecordset::Edit()
{
  if (!CanUpdate() || IsEOF() || m_currentDeleted) return;
  StopStreaming();
  m_mode = 2;
}

// Writes the bound columns other than the primary key, changed or not, as an INSERT or UPDATE. A
// refusal or SQL error leaves m_mode set, so the caller can correct the members and call Update
// again.
BOOL CDaoRecordset::Update()
{
  if (!CanUpdate() || m_mode == 0) return FALSE;
  sqlite3* db = m_pDatabase->Handle();
  auto cols = TableColumns(db, m_table);
  std::vector<const Binding*> writes;
  for (const auto& b : m_bindings) {
    const ColumnInfo* c = FindColumn(cols, b.column);
    if (!c) return FALSE;
    if (c->primary) continue;  // the row key is the engine's
    if (b.type == dbText) {
      // Jet refuses a text longer than its column.
      CDaoFieldInfo f;
      TypeFromDeclared(c->type, f);
      if (f.m_nType == dbText && ((CString*)b.member)->GetLength() > f.m_lSize) return FALSE;
    }
    writes.push_back(&b);
  }
  std::string sql;
  if (m_mode == 1) {
    std::string names, params;
    for (size_t i = 0; i < writes.size(); ++i) {
      names += (i ? ", " : "") + Quote(writes[i]->column);
      params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    // Two columns give INSERT INTO "T" ("A", "B") VALUES (?1, ?2). With no columns to write,
    // DEFAULT VALUES is the form SQLite accepts.
    sql = writes.empty() ? "INSERT INTO " + Quote(m_table) + " DEFAULT VALUES"
                         : "INSERT INTO " + Quote(m_table) + " (" + names + ") VALUES (" + params + ")";
  } else {
    if (writes.empty()) {
      m_mode = 0;
      return TRUE;
    }
    sql = "UPDATE " + Quote(m_table) + " SET ";
    for (size_t i = 0; i < writes.size(); ++i) sql += (i ? ", " : "") + Quote(writes[i]->column) + " = ?" + std::to_string(i + 1);
    // The key takes the parameter after the last column: with two columns, rowid = ?3.
    sql += " WHERE rowid = ?" + std::to_string(writes.size() + 1);
  }
  Statement st(db, sql);
  if (!st.ok()) {
    m_pDatabase->SetLastError(sqlite3_errmsg(db));
    return FALSE;
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    const Binding& b = *writes[i];
    int p = (int)i + 1;
    if (b.type == dbLong) sqlite3_bind_int64(st.get(), p, *(LONG*)b.member);
    else if (b.type == dbDouble) sqlite3_bind_double(st.get(), p, *(double*)b.member);
    else st.BindText(p, WideToUtf8(((CString*)b.member)->str()));
  }
  if (m_mode == 2) sqlite3_bind_int64(st.get(), (int)writes.size() + 1, m_rowId);
  // NOT NULL, CHECK, unique and foreign key rules are tested as the statement runs, so a violation
  // shows up here.
  if (st.Step() != SQLITE_DONE) {
    m_pDatabase->SetLastError(sqlite3_errmsg(db));
    return FALSE;
  }
  m_mode = 0;
  return TRUE;
}

BOOL CDaoRecordset::Delete()
{
  if (!CanUpdate() || IsEOF() || m_currentDeleted) return FALSE;
  StopStreaming();
  Statement st(m_pDatabase->Handle(), "DELETE FROM " + Quote(m_table) + " WHERE rowid = ?1");
  sqlite3_bind_int64(st.get(), 1, m_rowId);
  if (st.Step() != SQLITE_DONE) return FALSE;
  // Blocks Edit and a second Delete until MoveNext loads another row; the members still hold the
  // deleted values.
  m_currentDeleted = true;
  return TRUE;
}
