// The table-driven recordset: each table declares its columns once, and the same definitions
// create or extend the table and bind its columns.
#pragma once

#include "foundation/RecordFields.h"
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

// A column of a table and the contract record field it holds. A GUID is kept as its braced
// text; a text column holds one character fewer than its field, which always ends in a NUL.
struct JetColumn {
  const wchar_t* name;
  RecordField field;
  BOOL indexed = FALSE;
  BOOL unique = FALSE;
};

// A table whose rows each carry one contract record: the key column first.
struct JetTable {
  const wchar_t* name;
  std::vector<JetColumn> columns;
};

extern const JetTable kGroupsTable;
extern const JetTable kClinicsTable;
extern const JetTable kPhysiciansTable;
extern const JetTable kOperatorsTable;
extern const JetTable kPatientsTable;
extern const JetTable kEyesTable;
extern const JetTable kExamHeadersTable;

// The recordset of one such table; its bound values are copied to and from a record by walking
// the table's columns.
class CRecordSet : public CSet {
public:
  CRecordSet(CDaoDatabase* database, const JetTable& table);
  CString GetTableName() override { return m_table.name; }

  const wchar_t* KeyColumn() const { return m_table.columns.front().name; }
  GUID Key(const void* record) const { return GetFieldGuid(record, m_table.columns.front().field); }
  // The current row's key as stored.
  const CString& KeyText() const { return m_values.front().text; }
  // The current row into a record that the caller has zeroed, and a record into the row.
  void ToRecord(void* record) const;
  void FromRecord(const void* record);

private:
  struct Value {
    CString text;
    LONG number = 0;
    double real = 0;
  };

  const JetTable& m_table;
  std::vector<Value> m_values;  // one per column, bound by address: never resized
};
