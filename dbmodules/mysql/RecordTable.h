// A table whose rows carry one contract record each: the columns in table order, each mapped
// to a field of the record, so that counting, loading, saving and deleting are written once.
#pragma once

#include "dbmodules/mysql/OdbcWrapper.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

enum class FieldKind { Guid, Text, Int, Double };

struct FieldSpec {
  const char* column;
  FieldKind kind;
  size_t offset;
  size_t size;  // of a text field, with its terminator
};

struct TableSpec {
  const char* name;  // without the schema
  std::vector<FieldSpec> fields;  // the key column first
};

#define KV_GUID(record, field, column) FieldSpec{column, FieldKind::Guid, offsetof(record, field), 16}
#define KV_TEXT(record, field, column) \
  FieldSpec{column, FieldKind::Text, offsetof(record, field), sizeof(((record*)nullptr)->field)}
#define KV_INT(record, field, column) FieldSpec{column, FieldKind::Int, offsetof(record, field), 4}
#define KV_DOUBLE(record, field, column) FieldSpec{column, FieldKind::Double, offsetof(record, field), 8}

std::string GuidText(const GUID& id);
std::string Qualified(const char* table);  // "korvanedatabase.t_..."

class CRecordTable : public COdbcWrapper {
public:
  // definitions: the creation statements, run in order while each succeeds.
  CRecordTable(const TableSpec& spec, std::initializer_list<const char*> definitions, const char* password);
  bool CreateTable() override;

  // The rows (of one patient when column and key are given); -1 on failure.
  int Count(const char* column = nullptr, const GUID* key = nullptr);
  // Writes at most bound records; 1 when at least one was written.
  virtual int Load(void* records, size_t recordSize, int bound, const char* column = nullptr,
                   const GUID* key = nullptr);
  // Inserts the row, or updates every other column of the row with the record's key.
  virtual int Save(const void* record);
  // 1 when the delete ran (rows or none).
  int DeleteWhere(const char* column, const GUID& key);

protected:
  // The same, on an open connection; LoadRows gives the number of records written, -1 when the
  // selection failed or its rows broke off.
  int CountRows(const TableSpec& spec, const char* column, const GUID* key);
  int LoadRows(const TableSpec& spec, void* records, size_t recordSize, int bound, const char* column,
               const GUID* key);
  // Runs a selection whose columns are the table's fields in order and reads at most bound rows:
  // the number written, -1 when the selection failed or its rows broke off.
  int FetchRows(const char* sql, CParams& params, const TableSpec& spec, void* records, size_t recordSize, int bound);
  // Every row, however many there are by now, into records of recordSize bytes; false when the
  // selection failed.
  bool LoadAllRows(const TableSpec& spec, std::vector<unsigned char>& records, size_t recordSize);
  bool SaveRow(const TableSpec& spec, const void* record);
  bool DeleteRows(const char* table, const char* column, const GUID& key);

  const TableSpec& m_spec;
  std::vector<const char*> m_definitions;
};
