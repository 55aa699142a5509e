// DAO-shaped database classes over SQLite, for the Jet database modules.
// A database file keeps its Jet name ("qor.mdb") and holds its tables, columns (in creation
// order), indexes and relations as SQLite tables, indexes and foreign keys. Failures are reported
// by results, never by exceptions. Row filters are parsed into column/value pairs and bound as
// parameters: no filter text is ever pasted into SQL.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Field types and attributes, with the values DAO gives them.
enum : short {
  dbBoolean = 1, dbByte = 2, dbInteger = 3, dbLong = 4, dbCurrency = 5, dbSingle = 6,
  dbDouble = 7, dbDate = 8, dbText = 10, dbLongBinary = 11, dbMemo = 12, dbGUID = 15,
};
enum : LONG { dbFixedField = 1, dbVariableField = 2, dbAutoIncrField = 16 };
enum : LONG { dbRelationUpdateCascade = 0x100, dbRelationDeleteCascade = 0x1000 };
enum : int { dbVersion40 = 64, dbOpenDynaset = 2 };
#define dbLangGeneral L";LANGID=0x0409;CP=1252;COUNTRY=0"

void AfxDaoInit();
void AfxDaoTerm();

struct CDaoFieldInfo {
  CString m_strName;
  short m_nType = dbText;
  LONG m_lSize = 0;
  LONG m_lAttributes = 0;
  short m_nOrdinalPosition = 0;
  BOOL m_bRequired = FALSE;
  BOOL m_bAllowZeroLength = FALSE;
  LONG m_lCollatingOrder = 0;
  CString m_strForeignName;
  CString m_strSourceField;
  CString m_strSourceTable;
  CString m_strValidationRule;
  CString m_strValidationText;
  CString m_strDefaultValue;
};

struct CDaoIndexFieldInfo {
  CString m_strName;
  BOOL m_bDescending = FALSE;
};

struct CDaoIndexInfo {
  CString m_strName;
  CDaoIndexFieldInfo* m_pFieldInfos = nullptr;
  short m_nFields = 0;
  BOOL m_bPrimary = FALSE;
  BOOL m_bUnique = FALSE;
  BOOL m_bClustered = FALSE;
  BOOL m_bIgnoreNulls = FALSE;
  BOOL m_bRequired = FALSE;
  BOOL m_bForeign = FALSE;
};

class CDaoDatabase {
public:
  CDaoDatabase();
  virtual ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // Creates a new database file (fails when it exists) and leaves it open.
  BOOL Create(const wchar_t* name, const wchar_t* locale = dbLangGeneral, int options = 0);
  BOOL Open(const wchar_t* name, BOOL exclusive = FALSE, BOOL readOnly = FALSE, const wchar_t* connect = L"");
  void Close();
  BOOL IsOpen() const { return m_db != nullptr; }
  BOOL CanUpdate() const { return m_db != nullptr && !m_readOnly; }
  // A relation is a foreign key of foreignTable.foreignField on table.field; fails when a
  // relation of that name exists or the database cannot be updated.
  BOOL CreateRelation(const wchar_t* name, const wchar_t* table, const wchar_t* foreignTable, LONG attributes,
                      const wchar_t* field, const wchar_t* foreignField);
  BOOL HasRelation(const wchar_t* name) const;
  CString GetName() const { return m_name; }
  // The last engine message, for diagnostics.
  CString GetLastError() const { return m_lastError; }

  sqlite3* Handle() const { return m_db; }
  void SetLastError(const std::string& message);

private:
  sqlite3* m_db = nullptr;
  bool m_readOnly = false;
  CString m_name;
  CString m_lastError;
};

class CDaoTableDef {
public:
  explicit CDaoTableDef(CDaoDatabase* database) : m_database(database) {}
  virtual ~CDaoTableDef() = default;

  BOOL Open(const wchar_t* name);     // an existing table
  BOOL Create(const wchar_t* name);   // starts a new definition
  BOOL Append();                      // creates the new table in the database
  void Close();
  BOOL IsOpen() const { return m_open; }

  int GetFieldCount() const { return (int)m_fields.size(); }
  BOOL GetFieldInfo(int index, CDaoFieldInfo& info) const;
  BOOL GetFieldInfo(const wchar_t* name, CDaoFieldInfo& info) const;  // fails when missing
  BOOL CreateField(const CDaoFieldInfo& info);  // an existing table gets it after its last column
  BOOL CreateIndex(const CDaoIndexInfo& info);  // fails when it exists
  int GetIndexCount() const;

private:
  CDaoDatabase* m_database;
  CString m_name;
  bool m_open = false;
  bool m_new = false;
  std::vector<CDaoFieldInfo> m_fields;
  std::vector<CDaoIndexInfo> m_pendingIndexes;
  std::vector<std::vector<CDaoIndexFieldInfo>> m_pendingIndexFields;
  void LoadFields();
};

class CDaoFieldExchange;

class CDaoRecordset {
public:
  explicit CDaoRecordset(CDaoDatabase* database);
  virtual ~CDaoRecordset();
  CDaoRecordset(const CDaoRecordset&) = delete;
  CDaoRecordset& operator=(const CDaoRecordset&) = delete;

  // The table the default selection reads.
  virtual CString GetDefaultSQL() { return CString(); }
  // Binds the members: DFX_Long, DFX_Double, DFX_Text for each column.
  virtual void DoFieldExchange(CDaoFieldExchange* fx);

  // Reads the rows that m_strFilter selects in m_strSort order. Fails on an absent table, an
  // unknown column or a filter that is not a list of "Column = value" terms joined by AND.
  BOOL Open(int openType = dbOpenDynaset, const wchar_t* sql = nullptr, int options = 0);
  void Close();
  BOOL IsOpen() const { return m_open; }
  BOOL IsEOF() const;
  BOOL IsBOF() const;
  void MoveNext();
  // Rows visited so far, as DAO counts them.
  int GetRecordCount() const { return m_visited; }
  // The number of rows the filter selects, without opening the recordset.
  long CountRows();

  void AddNew();
  void Edit();
  BOOL Update();  // stores the new or edited row
  BOOL Delete();  // the current row
  BOOL CanUpdate() const;

  CString m_strFilter;
  CString m_strSort;
  UINT m_nFields = 0;

protected:
  CDaoDatabase* m_pDatabase;

private:
  friend class CDaoFieldExchange;
  struct Binding {
    std::string column;
    short type;
    void* member;
  };
  bool m_open = false;
  int m_mode = 0;  // 0 none, 1 add, 2 edit
  bool m_eof = true;
  bool m_currentDeleted = false;
  int m_visited = 0;
  long long m_rowId = 0;
  std::string m_table;
  std::string m_byKeySql;
  std::vector<Binding> m_bindings;
  sqlite3_stmt* m_stream = nullptr;     // while only reading
  std::vector<long long> m_ahead;       // after a change: the keys of the rows still ahead
  size_t m_next = 0;
  BOOL Prepare(const wchar_t* sql, std::string& where, std::vector<std::string>& values);
  void Bind();
  void StepStream();
  void StopStreaming();
  bool LoadByKey(long long rowId);
  void LoadRow(sqlite3_stmt* st);
  void ClearMembers();
};

class CDaoFieldExchange {
public:
  std::vector<std::pair<std::string, std::pair<short, void*>>> fields;
};

void DFX_Long(CDaoFieldExchange* fx, const wchar_t* column, LONG& value);
void DFX_Double(CDaoFieldExchange* fx, const wchar_t* column, double& value);
void DFX_Text(CDaoFieldExchange* fx, const wchar_t* column, CString& value, int preallocated = 255);
