// The service passwords that guard the service tools, the exam transfer and the patient merge.
// They are settings of the system ini, kept there only as salted hashes; without a key the
// built-in default of that password holds. The typed text is never logged or stored.
#pragma once

#include "platform/base/String.h"

enum class ServicePasswordKind {
  Service,      // every service prompt
  Alternative,  // the calibration tool of the inlay edition
};

// True when the typed text is the configured password exactly (case counts). The hashes are
// compared in constant time, so the time taken tells nothing about the text.
bool IsServicePassword(const CString& typed, ServicePasswordKind kind = ServicePasswordKind::Service);

// Stores a new password as a fresh salted hash in the system ini; false when no random salt
// could be made or the hash failed.
bool SetServicePassword(const CString& text, ServicePasswordKind kind = ServicePasswordKind::Service);
