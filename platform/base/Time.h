// Local time and identifiers.
#pragma once

#include "platform/base/Types.h"

void GetLocalTime(SYSTEMTIME* time);
// Tests fix the local clock: GetLocalTime gives this time until it is called with null again.
void SetFixedLocalTime(const SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
// A random GUID (version 4) from the kernel's random source; S_OK (0) on success.
LONG CoCreateGuid(GUID* guid);
