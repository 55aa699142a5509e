// The service password of the installation: the system ini key "Service Password" holds a
// salted hash of it, never the text; the default is written hashed on first use.
#pragma once

#include "platform/base/String.h"

// True when typed is the service password (exact, case counts).
bool CheckServicePassword(const CString& typed);
// Stores a new service password as a fresh salted hash.
void SetServicePassword(const CString& password);
