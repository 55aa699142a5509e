// Names and texts between the program's strings and DICOM's. The program keeps them as the
// patient dialog stores them: characters of the system code page as they are, a text with
// characters beyond Latin-1 in the non-Latin name codec's form. DICOM carries the letters
// themselves, in whatever character set the data set declares.
#pragma once

#include "platform/base/String.h"

// A person name ("Last^First^Middle", groups at "=") with each component decoded.
CString DicomNameOfStored(const CString& stored);
// A received person name with each component stored as the patient dialog stores a typed one.
// No dialog refuses a "*" here: see WidenStarsOfCoded; widened, when given, is set when a "*"
// was replaced.
CString StoredNameOfDicom(const CString& name, bool* widened = nullptr);
// The same for a text that is no person name (a study description, a note).
CString DicomTextOfStored(const CString& stored);
CString StoredTextOfDicom(const CString& text, bool* widened = nullptr);
// A "*" is the codec's delimiter and is lost in a text that is stored coded: in such a text each
// one becomes the full-width asterisk U+FF0A, which the codec keeps and which reads the same.
// A text stored as it is keeps its "*". widened, when given, is set when a "*" was replaced.
CString WidenStarsOfCoded(const CString& text, bool* widened = nullptr);
