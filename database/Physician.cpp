#include "database/Physician.h"

CString CPhysician::GetFullName() const
{
  CString name = firstName;
  if (!lastName.IsEmpty()) {
    if (!name.IsEmpty()) name += L' ';
    name += lastName;
  }
  return name;
}
