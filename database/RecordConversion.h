// The in-memory records to and from the module's fixed-size records. Text goes through the
// system code page and is cut to the field less its terminator (coded text at a whole character); names and notes are carried in
// the stored form they already have (a non-Latin name is coded before it reaches a record).
// Nothing is validated or defaulted on the way.
#pragma once

#include "database/ModuleContract.h"
#include "database/Records.h"

// The stored form of a text cut to a field of fieldChars characters: a text in the non-Latin
// name codec's form loses whole characters from its end, so what is kept decodes without a torn
// token; any other text is cut at its last character that fits. A text that fits is returned as
// it is.
CString FitStoredText(const CString& stored, int fieldChars);

void GroupToRecord(const CGroup& group, GroupRecord& record);
void RecordToGroup(const GroupRecord& record, CGroup& group);
void ClinicToRecord(const CClinic& clinic, ClinicRecord& record);
void RecordToClinic(const ClinicRecord& record, CClinic& clinic);
// Operators share the physician record.
void PhysicianToRecord(const CPhysician& physician, PhysicianRecord& record);
void RecordToPhysician(const PhysicianRecord& record, CPhysician& physician);
void PatientToRecord(const CPatient& patient, PatientRecord& record);
void RecordToPatient(const PatientRecord& record, CPatient& patient);
void EyeToRecord(const CEye& eye, EyeRecord& record);
void RecordToEye(const EyeRecord& record, CEye& eye);
// The list position, the link, the save time and the results are not part of the record.
void ExamHeaderToRecord(const CExamHeader& header, ExamHeaderRecord& record);
// Sets only what the record carries and marks the header as loaded. Legacy databases (type 2)
// hold exams of version 3.0.0; a record without a version word was written by 4.0.0.
void RecordToExamHeader(const ExamHeaderRecord& record, CExamHeader& header, int databaseType);
