// The database configuration in the system ini, the module files of the database types and the
// per-folder linked database of type 0.
#pragma once

#include "platform/base/String.h"

// "Database Type": 0 Jet with linked database, 1 MySQL, 2 legacy Jet file; -1000 when absent.
// Read anew on every call.
int GetDatabaseType(int& type);
void SetDatabaseType(int type);
void GetDatabaseFolder(CString& folder);
void SetDatabaseFolder(const CString& folder);
void GetDatabaseFilename(CString& file);
void SetDatabaseFilename(const CString& file);

// The module of a database type at its fixed path; null for any other type.
const wchar_t* GetDatabaseModuleFile(int type);

// The password tried on a legacy database before the user is asked. Kept in the system ini so
// that an installation can change it; callers hold it only for the connection that needs it.
CString GetLegacyDatabasePassword();

// The folder of the linked database that belongs to a database folder, under the main folder.
void GetLinkerFolder(CString& linkerFolder, const CString& folder);
// Creates what a type-0 folder is missing and tells which databases the open has to create.
// Returns the linker folder, empty when the database folder cannot be created.
CString PrepareLinkedDatabase(const CString& folder, int* createLinked, int* createMain);
