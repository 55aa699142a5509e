// Names and texts between the program's strings and DICOM's. The program keeps them as the
// patient dialog stores them: characters of the system code page as they are, a text with
// characters beyond Latin-1 in the non-Latin name codec's form. DICOM carries the letters
// themselves, in whatever character set the data set declares.
#pragma once

#include "platform/base/String.h"

// A person name ("Last^First^Middle", groups at "=") with each component decoded.
CString DicomNameOfStored(const CString& stored);
// A received person name with each component stored as the patient dialog stores a typed one.
CString StoredNameOfDicom(const CString& name);
// The same for a text that is no person name (a study description, a note).
CString DicomTextOfStored(const CString& stored);
CString StoredTextOfDicom(const CString& text);
