// A small file-backed registry under the data root, with the semantics the system relies on:
// keys open or fail, values are REG_SZ or REG_DWORD, a missing value fails the read.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

typedef void* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)

enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };
enum : LONG {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_MORE_DATA = 234,
  ERROR_BADDB = 1009,        // the store file cannot be read as a store: nothing is written over it
  ERROR_KEY_DELETED = 1018,  // the open key was deleted meanwhile
};

// Win32-shaped calls. Sizes are in bytes; REG_SZ data is wide text with its terminating NUL
// (a value set without one reads back with one). REG_DWORD data is 4 bytes. Keys and value
// names ignore case. The store of each root is a text file under the data root
// ("registry/HKLM.reg", "registry/HKCU.reg"), read at every call and replaced as a whole on
// every change.
LONG RegOpenKeyEx(HKEY root, const wchar_t* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyEx(HKEY root, const wchar_t* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// A buffer too small for the value gives ERROR_MORE_DATA, leaves the buffer as it was and
// sets *size to the size needed.
LONG RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const wchar_t* name);
LONG RegDeleteKey(HKEY root, const wchar_t* subKey);
