// Private-profile (ini) files: sections and keys case-insensitive, every other line kept as it
// was, file and section created on write, text in the system code page.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// Section names are compared as written between the brackets ("Halden " and "Halden" are two
// sections); keys and values lose the blanks around them, values also one pair of quotes.
// fileName is a program path; a bare file name lies in the system folder "C:\Windows".
// A file that cannot be read reads as absent and is never written over.

// Copies the value (or the default) into buffer, cut to size-1 characters; returns the length.
// A null section or key gives the default.
DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                              wchar_t* buffer, DWORD size, const wchar_t* fileName);
CString GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                const wchar_t* fileName);
// The leading decimal digits of the value (with sign), or the default when the key is absent.
UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName);
// A null key deletes the section; a null value deletes the key.
BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* fileName);
