// The storage forms of the user's display, task and depth-of-focus names in the narrow fields of
// the settings records: the name itself in the system code page, or the marker "Chinese" with a
// code list of the name codec's tokens in a field of its own.
#pragma once

#include "platform/base/String.h"

// Stores name into a field of width bytes, or the marker there and the code list into codes
// (codesWidth bytes). A name kept as itself leaves the code-list field as it was.
void StoreSettingsName(char* field, int width, char* codes, int codesWidth, const CString& name);
// Reads a field of width bytes (not necessarily terminated) and decodes its code list when the
// name holds the marker.
CString ReadSettingsName(const char* field, int width, const char* codes, int codesWidth);
// Decodes a code list of codesWidth bytes.
CString DecodeSettingsNameCodes(const char* codes, int codesWidth);

// Whether a name comes back whole from its field and code list (codesWidth 0: a field read
// without its code list). Short of that, lost is the first character that no length would keep
// ('*' in a code list, a letter outside the code page in a bare field), or 0 when the name is
// only too long.
enum class SettingsNameFit { Whole, TooLong, LostCharacter };
SettingsNameFit CheckSettingsName(const CString& name, int width, int codesWidth, wchar_t* lost = nullptr);
