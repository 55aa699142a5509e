// Physicians and operators are the same record; one class serves both tables.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CPhysician {
public:
  GUID id = GUID_NULL;  // null until the record is first saved
  CString lastName;
  CString firstName;

  // "First Last", either part alone without a stray blank, in the stored (coded) form.
  CString GetFullName() const;
  // The full name with its letters, as every list, panel and box shows a person.
  CString GetShownName() const;
};

using COperator = CPhysician;
