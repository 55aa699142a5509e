/*
 * Joins the name parts in stored form first and decodes the joined text for display.
 */
#include "database/Physician.h"

#include "foundation/NonLatinName.h"

CString CPhysician::GetFullName() const
{
  CString name = firstName;
  if (!lastName.IsEmpty()) {
    if (!name.IsEmpty()) name += L' ';
    name += lastName;
  }
  return name;
}

CString CPhysician::GetShownName() const { return DecodeNonLatinName(GetFullName()); }
