#include "database/RecordConversion.h"

#include "platform/base/String.h"

#include <cstring>

namespace {

template <size_t N>
void Put(char (&field)[N], const CString& text)
{
  CopyToField(field, N, text);
}

template <size_t N>
CString Get(const char (&field)[N])
{
  return FieldToString(field, N);
}

void AddressToFields(const CAddress& a, char (&address1)[51], char (&address2)[51], char (&city)[51],
                     char (&state)[51], char (&zip)[21], char (&country)[51])
{
  Put(address1, a.address1);
  Put(address2, a.address2);
  Put(city, a.city);
  Put(state, a.state);
  Put(zip, a.zip);
  Put(country, a.country);
}

void FieldsToAddress(const char (&address1)[51], const char (&address2)[51], const char (&city)[51],
                     const char (&state)[51], const char (&zip)[21], const char (&country)[51], CAddress& a)
{
  a.address1 = Get(address1);
  a.address2 = Get(address2);
  a.city = Get(city);
  a.state = Get(state);
  a.zip = Get(zip);
  a.country = Get(country);
}

}  // namespace

void GroupToRecord(const CGroup& group, GroupRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.id = group.id;
  Put(record.name, group.name);
}

void RecordToGroup(const GroupRecord& record, CGroup& group)
{
  group.id = record.id;
  group.name = Get(record.name);
}

void ClinicToRecord(const CClinic& clinic, ClinicRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.id = clinic.id;
  Put(record.name, clinic.name);
  AddressToFields(clinic.address, record.address1, record.address2, record.city, record.state, record.zip,
                  record.country);
}

void RecordToClinic(const ClinicRecord& record, CClinic& clinic)
{
  clinic.id = record.id;
  clinic.name = Get(record.name);
  FieldsToAddress(record.address1, record.address2, record.city, record.state, record.zip, record.country,
                  clinic.address);
}

void PhysicianToRecord(const CPhysician& physician, PhysicianRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.id = physician.id;
  Put(record.lastName, physician.lastName);
  Put(record.firstName, physician.firstName);
}

void RecordToPhysician(const PhysicianRecord& record, CPhysician& physician)
{
  physician.id = record.id;
  physician.lastName = Get(record.lastName);
  physician.firstName = Get(record.firstName);
}

void PatientToRecord(const CPatient& patient, PatientRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.id = patient.id;
  record.groupId = patient.groupId;
  Put(record.customId, patient.customId);
  Put(record.lastName, patient.lastName);
  Put(record.firstName, patient.firstName);
  Put(record.middleName, patient.middleName);
  record.birthYear = patient.birthYear;
  record.birthMonth = patient.birthMonth;
  record.birthDay = patient.birthDay;
  record.sex = patient.sex;
  AddressToFields(patient.address, record.address1, record.address2, record.city, record.state, record.zip,
                  record.country);
  Put(record.homePhone, patient.homePhone);
  Put(record.workPhone, patient.workPhone);
  Put(record.email, patient.email);
  Put(record.note, patient.note);
  record.registrationYear = patient.registrationYear;
  record.registrationMonth = patient.registrationMonth;
  record.registrationDay = patient.registrationDay;
  record.registrationHour = patient.registrationHour;
  record.registrationMinute = patient.registrationMinute;
  record.registrationExtra = patient.registrationExtra;
}

void RecordToPatient(const PatientRecord& record, CPatient& patient)
{
  patient.id = record.id;
  patient.groupId = record.groupId;
  patient.customId = Get(record.customId);
  patient.lastName = Get(record.lastName);
  patient.firstName = Get(record.firstName);
  patient.middleName = Get(record.middleName);
  patient.birthYear = record.birthYear;
  patient.birthMonth = record.birthMonth;
  patient.birthDay = record.birthDay;
  patient.sex = record.sex;
  FieldsToAddress(record.address1, record.address2, record.city, record.state, record.zip, record.country,
                  patient.address);
  patient.homePhone = Get(record.homePhone);
  patient.workPhone = Get(record.workPhone);
  patient.email = Get(record.email);
  patient.note = Get(record.note);
  patient.registrationYear = record.registrationYear;
  patient.registrationMonth = record.registrationMonth;
  patient.registrationDay = record.registrationDay;
  patient.registrationHour = record.registrationHour;
  patient.registrationMinute = record.registrationMinute;
  patient.registrationExtra = record.registrationExtra;
}

void EyeToRecord(const CEye& eye, EyeRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.id = eye.id;
  record.patientId = eye.patientId;
  record.eye = eye.eye;
  record.manifestVertex = eye.manifestVertex;
  record.manifestSphere = eye.manifestSphere;
  record.manifestCylinder = eye.manifestCylinder;
  record.manifestAxis = eye.manifestAxis;
  record.k1 = eye.k1;
  record.k2 = eye.k2;
  record.k2Axis = eye.k2Axis;
}

void RecordToEye(const EyeRecord& record, CEye& eye)
{
  eye.id = record.id;
  eye.patientId = record.patientId;
  eye.eye = record.eye;
  eye.manifestVertex = record.manifestVertex;
  eye.manifestSphere = record.manifestSphere;
  eye.manifestCylinder = record.manifestCylinder;
  eye.manifestAxis = record.manifestAxis;
  eye.k1 = record.k1;
  eye.k2 = record.k2;
  eye.k2Axis = record.k2Axis;
}

void ExamHeaderToRecord(const CExamHeader& header, ExamHeaderRecord& record)
{
  std::memset(&record, 0, sizeof record);
  record.examId = header.examId;
  record.patientId = header.patientId;
  record.calibrationId = header.calibrationId;
  record.clinicId = header.clinicId;
  record.physicianId = header.physicianId;
  record.operatorId = header.operatorId;
  record.type = header.type;
  record.year = header.year;
  record.month = header.month;
  record.day = header.day;
  record.hour = header.hour;
  record.minute = header.minute;
  record.second = header.second;
  record.eye = header.eye;
  record.preop = header.preop;
  record.seriesNumber = header.seriesNumber;
  record.reserved1 = header.mode;
  record.reserved2 = (int32_t)header.version;
  record.reserved3 = -1;
  record.reserved4 = -1;
  // The whole note, as the exam record keeps it, so that header and record read back the same.
  Put(record.note, header.note);
}

void RecordToExamHeader(const ExamHeaderRecord& record, CExamHeader& header, int databaseType)
{
  header.examId = record.examId;
  header.patientId = record.patientId;
  header.calibrationId = record.calibrationId;
  header.clinicId = record.clinicId;
  header.physicianId = record.physicianId;
  header.operatorId = record.operatorId;
  header.type = record.type;
  header.year = record.year;
  header.month = record.month;
  header.day = record.day;
  header.hour = record.hour;
  header.minute = record.minute;
  header.second = record.second;
  header.eye = record.eye;
  header.preop = record.preop;
  header.seriesNumber = record.seriesNumber;
  header.mode = record.reserved1;
  if (databaseType == 2)
    header.version = 0x03000000;
  else
    header.version = record.reserved2 == -1 ? 0x04000000u : (uint32_t)record.reserved2;
  header.note = Get(record.note);
  header.fromDatabase = 1;
}
