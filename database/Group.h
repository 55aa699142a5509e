// A patient group.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CGroup {
public:
  GUID id = GUID_NULL;  // null until the record is first saved
  CString name;
};
