#pragma once

#include "database/Address.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CClinic {
public:
  GUID id = GUID_NULL;  // null until the record is first saved
  CString name;
  CAddress address;
};
