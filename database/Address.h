// The postal address block shared by clinics and patients.
#pragma once

#include "platform/base/String.h"

class CAddress {
public:
  CString address1;
  CString address2;
  CString city;
  CString state;
  CString zip;
  CString country;
};
