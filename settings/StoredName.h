// The storage forms of the user's display, task and depth-of-focus names in the narrow fields of
// the settings records: the name itself in the system code page, or the marker "Chinese" with a
// code list of table indices in a field of its own.
#pragma once

#include "platform/base/String.h"

// Stores name into a field of width bytes, or the marker there and the code list into codes
// (codesWidth bytes). A Latin name leaves the code-list field as it was.
void StoreSettingsName(char* field, int width, char* codes, int codesWidth, const CString& name);
// Reads a field of width bytes (not necessarily terminated) and decodes its code list when the
// name holds the marker.
CString ReadSettingsName(const char* field, int width, const char* codes, int codesWidth);
// Decodes a code list of codesWidth bytes.
CString DecodeSettingsNameCodes(const char* codes, int codesWidth);
