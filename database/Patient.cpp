/*
 * Resets a patient, stamps the registration time and builds the display name from the coded name
 * parts.
 */
#include "database/Patient.h"

#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"

CPatient::CPatient()
{
  Clear();
  // Clear leaves the registration values alone, so a new object has to set them here.
  registrationYear = 0;
  registrationMonth = 0;
  registrationDay = 0;
  registrationHour = 0;
  registrationMinute = 0;
  registrationExtra = 0;
}

void CPatient::Clear()
{
  id = GUID_NULL;
  groupId = GUID_NULL;
  customId.Empty();
  lastName.Empty();
  firstName.Empty();
  middleName.Empty();
  birthYear = 0;
  birthMonth = 0;
  birthDay = 0;
  sex = 0;
  address = CAddress();
  homePhone.Empty();
  workPhone.Empty();
  email.Empty();
  note.Empty();
}

CString CPatient::GetFullName() const
{
  CString name = DecodeNonLatinName(firstName);
  // The space goes in only between parts that exist: "A", no middle name and "B" give "A B".
  for (const CString* part : {&middleName, &lastName}) {
    CString decoded = DecodeNonLatinName(*part);
    if (decoded.IsEmpty()) continue;
    if (!name.IsEmpty()) name += L' ';
    name += decoded;
  }
  return name;
}

void CPatient::SetRegisteredNow()
{
  SYSTEMTIME now{};
  GetLocalTime(&now);
  registrationYear = now.wYear;
  registrationMonth = now.wMonth;
  registrationDay = now.wDay;
  registrationHour = now.wHour;
  registrationMinute = now.wMinute;
}
