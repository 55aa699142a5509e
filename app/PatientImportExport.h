// The patient import's matching rules: a patient made from a DICOM or worklist record, and the
// look-ups that find the stored patient it may be.
#pragma once

#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// Names in the stored form (non-Latin names coded), each cut at a whole character to its field
// as the database would store it, registration now, the GUID only from a file this system
// wrote, source 1. shortened, when given, gets the sentence that names the parts cut ("" when
// none was).
CPatient PatientFromDicomRecord(const DicomPatientRecord& record, CString* shortened = nullptr);
// YYYYMMDD; each part from its leading digits, 0 when it has none.
void ParseDicomDate(const CString& text, int& year, int& month, int& day);
// The patient of that GUID text as the database holds him now, one keyed read; false when the
// text names no GUID or no stored patient.
bool ReadStoredPatientByGuidText(const CString& text, CPatient& patient);
// First match in the patient table, index -1 and false without one.
bool FindPatientByNameAndBirth(const CPatient& p, int& index);
// Names in stored form, birth date and sex equal.
bool IsSamePatientIdentity(const CPatient& a, const CPatient& b);
// The GUID an exported archive carries in its name; zero without a "{".
GUID GuidFromArchivePath(const CString& path);

void RegisterPatientImportExport();
