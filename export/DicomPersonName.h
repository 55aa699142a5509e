// DICOM person names ("Doe^John^Q") as the name fields of a patient.
#pragma once

#include "platform/base/String.h"

// Components at "^", blanks trimmed at both ends: last, first and middle name. The fourth
// component (the prefix) and anything after it are not used; missing components give "".
void SplitDicomPersonName(const CString& name, CString* first, CString* last, CString* middle);
