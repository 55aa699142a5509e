/*
 * Reads and writes single fields of a packed record, each located by a RecordField's offset and
 * size. The public getters and setters pick the C++ type and kind, and Read and Write copy the
 * bytes. Text goes through FieldToString and CopyToField instead, since its length varies.
 */
#include "foundation/RecordFields.h"

#include <cassert>
#include <cstring>

namespace {

// T must match the field's kind and size exactly; the assertion catches a table entry used with
// the wrong getter.
template <class T>
T Read(const void* record, const RecordField& field, RecordField::Kind kind)
{
  assert(field.kind == kind && field.size == sizeof(T));
  (void)kind;
  T value;
  // memcpy rather than a cast pointer, because the field may lie at an address not aligned for T.
  std::memcpy(&value, static_cast<const BYTE*>(record) + field.offset, sizeof value);
  return value;
}

template <class T>
void Write(void* record, const RecordField& field, RecordField::Kind kind, const T& value)
{
  assert(field.kind == kind && field.size == sizeof(T));
  (void)kind;
  std::memcpy(static_cast<BYTE*>(record) + field.offset, &value, sizeof value);
}

}  // namespace

CString GetFieldText(const void* record, const RecordField& field)
{
  assert(field.kind == RecordField::Kind::Text);
  return FieldToString(reinterpret_cast<const char*>(record) + field.offset, field.size);
}

void SetFieldText(void* record, const RecordField& field, const CString& text)
{
  assert(field.kind == RecordField::Kind::Text);
  // field.size counts the terminator, so a 16-byte field has room for 15 bytes of text.
  CopyToField(reinterpret_cast<char*>(record) + field.offset, field.size, text);
}

GUID GetFieldGuid(const void* record, const RecordField& field)
{
  return Read<GUID>(record, field, RecordField::Kind::Guid);
}

void SetFieldGuid(void* record, const RecordField& field, const GUID& value)
{
  Write(record, field, RecordField::Kind::Guid, value);
}

int32_t GetFieldInt(const void* record, const RecordField& field)
{
  return Read<int32_t>(record, field, RecordField::Kind::Int);
}

void SetFieldInt(void* record, const RecordField& field, int32_t value)
{
  Write(record, field, RecordField::Kind::Int, value);
}

double GetFieldDouble(const void* record, const RecordField& field)
{
  return Read<double>(record, field, RecordField::Kind::Double);
}

void SetFieldDouble(void* record, const RecordField& field, double value)
{
  Write(record, field, RecordField::Kind::Double, value);
}
