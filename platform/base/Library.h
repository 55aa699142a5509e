// Dynamic libraries: a module named "X.dll" (or a path to it) loads libX.so from that folder,
// else from the program's own folder.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

typedef void (*FARPROC)();

HMODULE LoadLibrary(const wchar_t* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
// The local file LoadLibrary would try first for a name, for messages and tests.
std::string ResolveLibraryPath(const wchar_t* name);
