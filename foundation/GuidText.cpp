#include "foundation/GuidText.h"

#include <cstring>

namespace {

// Scans count hexadecimal digits from position first, never past the end of the text: each
// field is read on its own, so a scan never runs into the next field.
uint32_t ReadHex(const char* text, size_t length, size_t first, size_t count)
{
  uint32_t value = 0;
  for (size_t i = first; i < first + count && i < length; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;  // as a scan stops at the first character that is not a digit
    value = value * 16 + (uint32_t)digit;
  }
  return value;
}

}  // namespace

void GuidToString(const GUID& id, CString& text)
{
  text.Format(L"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.Data1, id.Data2, id.Data3,
              id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
              id.Data4[6], id.Data4[7]);
}

void StringToGuid(const char* text, GUID& id)
{
  if (!text) return;
  const size_t length = std::strlen(text);
  id.Data1 = ReadHex(text, length, 1, 8);
  id.Data2 = (uint16_t)ReadHex(text, length, 10, 4);
  id.Data3 = (uint16_t)ReadHex(text, length, 15, 4);
  static const size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) id.Data4[i] = (uint8_t)ReadHex(text, length, kBytes[i], 2);
}

CString GuidString(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text;
}
