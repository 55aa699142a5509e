// The system configuration: the main folder from the registry and the system ini with its
// helpers. Nothing of the ini is cached; each user reads its key when it needs it.
#pragma once

#include "platform/base/String.h"

extern CString g_MainFolder;         // empty until LoadSystemConfig
extern CString g_SystemIniPath;      // the bare file name until LoadSystemConfig
extern CString g_SystemIniSection;

// The registry key that holds "Main Folder" and the values migrated into a new system ini.
extern const wchar_t* const kSystemRegistryKey;

// -1000 when the key or the file is absent.
int ReadIniInt(CString section, CString key, CString file);
// The whole value; empty when absent.
CString ReadIniString(CString section, CString key, CString file);
void WriteIniString(CString section, CString key, CString value, CString file);
void WriteIniInt(CString section, CString key, int value, CString file);

// Start-up: main folder, its data folder, and a complete system ini (created, and migrated
// from the older ini files or registry values, on the first start of this version).
void LoadSystemConfig();
