// The patient values of a DICOM file, for the patient import of the DICOM edition.
#pragma once

#include "database/DicomPatientRecord.h"

// Reads Patient's Name, Patient ID, Other Patient IDs, Birth Date, Sex, Manufacturer, Model Name
// and Study Description into their fields, each decoded by the character set the file declares;
// the name and the description as the patient dialog stores typed ones. An attribute the file
// lacks leaves its field as it was. 1 when the file was read; 0, the record unchanged, when it
// cannot be opened or is no DICOM file, and, after an error box that says so, when it declares a
// character set that cannot be decoded. path: in the system code page.
int ReadDicomPatient(const char* path, DicomPatientRecord* record);
// The same for a file name in wide text (names with characters beyond the code page).
int ReadDicomPatientW(const wchar_t* path, DicomPatientRecord* record);
