// Helpers of the patient archives, shared with the tests.
#pragma once

#include "database/ModuleContract.h"
#include "platform/base/String.h"

#include <string>

// Exactly the braced 38-character GUID form, hexadecimal digits of either case.
bool IsGuidText(const std::string& text);
// First name, last name (both decoded), the GUID text and ".zip", with the characters that no
// file name may hold replaced by "_".
CString GetPatientArchiveName(const PatientRecord& record);
