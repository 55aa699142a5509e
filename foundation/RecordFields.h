// Fields of the fixed-size packed records, described by where they lie, so that a record's
// mapping to another form is one table walked both ways. Values are copied through bytes:
// members of packed records may sit at odd addresses.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A fixed narrow record field from text (system code page, cut to fit, NUL-terminated, rest
// zeroed) and back.
template <size_t N>
void ToField(char (&field)[N], const CString& text)
{
  CopyToField(field, N, text);
}

template <size_t N>
CString FromField(const char (&field)[N])
{
  return FieldToString(field, N);
}

struct RecordField {
  enum class Kind { Guid, Text, Int, Double };
  Kind kind;
  size_t offset;
  size_t size;  // of a text field, with its terminator

  template <class T>
  static constexpr RecordField Of(size_t offset)
  {
    if constexpr (std::is_same_v<T, GUID>) {
      return {Kind::Guid, offset, sizeof(GUID)};
    } else if constexpr (std::is_array_v<T>) {
      static_assert(std::is_same_v<std::remove_extent_t<T>, char>);
      return {Kind::Text, offset, sizeof(T)};
    } else if constexpr (std::is_same_v<T, int32_t>) {
      return {Kind::Int, offset, 4};
    } else {
      static_assert(std::is_same_v<T, double>, "a record field is a GUID, text, int32_t or double");
      return {Kind::Double, offset, 8};
    }
  }
};

// The field `member` of the packed record type `Record`, its kind taken from its type.
#define RECORD_FIELD(Record, member) RecordField::Of<decltype(Record::member)>(offsetof(Record, member))

// The value of one field in the record that starts at `record`. Text goes through the system
// code page; an integer is the record's 32-bit value.
CString GetFieldText(const void* record, const RecordField& field);
void SetFieldText(void* record, const RecordField& field, const CString& text);
GUID GetFieldGuid(const void* record, const RecordField& field);
void SetFieldGuid(void* record, const RecordField& field, const GUID& value);
int32_t GetFieldInt(const void* record, const RecordField& field);
void SetFieldInt(void* record, const RecordField& field, int32_t value);
double GetFieldDouble(const void* record, const RecordField& field);
void SetFieldDouble(void* record, const RecordField& field, double value);
