// The braced 38-character text of a GUID ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower
// case) that names exam files and side records and links records in exports.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

void GuidToString(const GUID& id, CString& text);
CString GuidString(const GUID& id);
// Reads the fixed positions of the braced form; either case of hexadecimal digits.
void StringToGuid(const char* text, GUID& id);
