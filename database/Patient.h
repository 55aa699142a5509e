#pragma once

#include "database/Address.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CPatient {
public:
  CPatient();

  GUID id;
  GUID groupId;  // null: no group
  CString customId;  // the patient ID the user typed
  // Names may hold the coded form of non-Latin characters.
  CString lastName;
  CString firstName;
  CString middleName;
  int birthYear;
  int birthMonth;
  int birthDay;
  int sex;  // 1 male, 2 female, 0 not given
  CAddress address;
  CString homePhone;
  CString workPhone;
  CString email;
  CString note;
  int registrationYear;
  int registrationMonth;
  int registrationDay;
  int registrationHour;
  int registrationMinute;
  int registrationExtra;  // 1 for a patient created from a DICOM record

  // Empties the identity, names, birth date, sex, address, contacts and note; the registration
  // values describe when the record was created and survive.
  void Clear();
  // The registration values of a record created now, in local time.
  void SetRegisteredNow();

  // "First Middle Last" of the parts present, each decoded for display.
  CString GetFullName() const;
};
