// Physicians and operators are the same record; one class serves both tables.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CPhysician {
public:
  GUID id = GUID_NULL;  // null until the record is first saved
  CString lastName;
  CString firstName;

  // "First Last", either part alone without a stray blank. The names are shown as stored.
  CString GetFullName() const;
};

using COperator = CPhysician;
