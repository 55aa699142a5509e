#include "database/RecordConversion.h"

#include "foundation/NonLatinName.h"
#include "foundation/RecordFields.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <variant>

namespace {

// One field of a record and the member of the in-memory record it is copied to and from.
template <class Object>
struct MemberField {
  RecordField field;
  std::variant<GUID Object::*, CString Object::*, int Object::*, double Object::*> member;
};

void Store(void* record, const RecordField& f, const GUID& value) { SetFieldGuid(record, f, value); }
// A coded text that outgrows its field loses whole characters, never part of a token.
void Store(void* record, const RecordField& f, const CString& value)
{
  SetFieldText(record, f, FitStoredText(value, (int)f.size - 1));
}
void Store(void* record, const RecordField& f, int value) { SetFieldInt(record, f, value); }
void Store(void* record, const RecordField& f, double value) { SetFieldDouble(record, f, value); }
void Load(const void* record, const RecordField& f, GUID& value) { value = GetFieldGuid(record, f); }
// Converted into the member's own room, as GetFieldText converts: a reload of a clinic's patient
// table converts two million fields, most into members that held a text of that size before.
void Load(const void* record, const RecordField& f, CString& value)
{
  const char* text = static_cast<const char*>(record) + f.offset;
  std::wstring& out = value.str();
  out.clear();
  for (size_t i = 0; i < f.size && text[i]; ++i) out.push_back(AnsiCharToWide((unsigned char)text[i]));
}
void Load(const void* record, const RecordField& f, int& value) { value = GetFieldInt(record, f); }
void Load(const void* record, const RecordField& f, double& value) { value = GetFieldDouble(record, f); }

template <class Object, size_t N>
void Put(const Object& object, void* record, const MemberField<Object> (&map)[N])
{
  for (const auto& f : map) std::visit([&](auto member) { Store(record, f.field, object.*member); }, f.member);
}

template <class Object, size_t N>
void Get(const void* record, Object& object, const MemberField<Object> (&map)[N])
{
  for (const auto& f : map) std::visit([&](auto member) { Load(record, f.field, object.*member); }, f.member);
}

// The address block lies the same way in the clinic and the patient record; its fields are
// placed from its first one.
constexpr RecordField FromAddress(RecordField f)
{
  f.offset -= offsetof(ClinicRecord, address1);
  return f;
}
#define ADDRESS(member) {FromAddress(RECORD_FIELD(ClinicRecord, member)), &CAddress::member}
const MemberField<CAddress> kAddress[] = {ADDRESS(address1), ADDRESS(address2), ADDRESS(city),
                                          ADDRESS(state),    ADDRESS(zip),      ADDRESS(country)};
#undef ADDRESS
static_assert(offsetof(PatientRecord, country) - offsetof(PatientRecord, address1) ==
              offsetof(ClinicRecord, country) - offsetof(ClinicRecord, address1));
static_assert(offsetof(PatientRecord, zip) - offsetof(PatientRecord, address1) ==
              offsetof(ClinicRecord, zip) - offsetof(ClinicRecord, address1));

template <class Record>
BYTE* AddressOf(Record& record)
{
  return reinterpret_cast<BYTE*>(&record) + offsetof(Record, address1);
}

template <class Record>
const BYTE* AddressOf(const Record& record)
{
  return reinterpret_cast<const BYTE*>(&record) + offsetof(Record, address1);
}

#define FIELD(Record, member, Object, objectMember) {RECORD_FIELD(Record, member), &Object::objectMember}

const MemberField<CGroup> kGroup[] = {FIELD(GroupRecord, id, CGroup, id), FIELD(GroupRecord, name, CGroup, name)};

const MemberField<CClinic> kClinic[] = {FIELD(ClinicRecord, id, CClinic, id),
                                        FIELD(ClinicRecord, name, CClinic, name)};

const MemberField<CPhysician> kPhysician[] = {FIELD(PhysicianRecord, id, CPhysician, id),
                                              FIELD(PhysicianRecord, lastName, CPhysician, lastName),
                                              FIELD(PhysicianRecord, firstName, CPhysician, firstName)};

#define PATIENT(member) FIELD(PatientRecord, member, CPatient, member)
const MemberField<CPatient> kPatient[] = {
  PATIENT(id),        PATIENT(groupId),          PATIENT(customId),          PATIENT(lastName),
  PATIENT(firstName), PATIENT(middleName),       PATIENT(birthYear),         PATIENT(birthMonth),
  PATIENT(birthDay),  PATIENT(sex),              PATIENT(homePhone),         PATIENT(workPhone),
  PATIENT(email),     PATIENT(note),             PATIENT(registrationYear),  PATIENT(registrationMonth),
  PATIENT(registrationDay), PATIENT(registrationHour), PATIENT(registrationMinute), PATIENT(registrationExtra)};
#undef PATIENT

#define EYE(member) FIELD(EyeRecord, member, CEye, member)
const MemberField<CEye> kEye[] = {EYE(id),  EYE(patientId), EYE(eye), EYE(manifestVertex), EYE(manifestSphere),
                                  EYE(manifestCylinder), EYE(manifestAxis), EYE(k1), EYE(k2), EYE(k2Axis)};
#undef EYE

// The version word and the two reserved words are not plain copies; see the functions below.
#define HEADER(member) FIELD(ExamHeaderRecord, member, CExamHeader, member)
const MemberField<CExamHeader> kExamHeader[] = {
  HEADER(examId), HEADER(patientId), HEADER(calibrationId), HEADER(clinicId), HEADER(physicianId),
  HEADER(operatorId), HEADER(type), HEADER(year), HEADER(month), HEADER(day), HEADER(hour), HEADER(minute),
  HEADER(second), HEADER(eye), HEADER(preop), HEADER(seriesNumber),
  FIELD(ExamHeaderRecord, reserved1, CExamHeader, mode),
  // The whole note, as the exam record keeps it, so that header and record read back the same.
  HEADER(note)};
#undef HEADER
#undef FIELD

template <class Record, class Object, size_t N>
void PutRecord(const Object& object, Record& record, const MemberField<Object> (&map)[N])
{
  std::memset(&record, 0, sizeof record);
  Put(object, &record, map);
}

}  // namespace

CString FitStoredText(const CString& stored, int fieldChars)
{
  if (fieldChars < 0) fieldChars = 0;
  if (stored.GetLength() <= fieldChars) return stored;
  const int coded = stored.Find(L"Chinese*");
  if (coded < 0 || coded + 8 > fieldChars) return stored.Left(fieldChars);
  // Every token of the codec ends in "*": what follows the last one that fits would be a torn one.
  CString cut = stored.Left(fieldChars);
  cut = cut.Left(cut.ReverseFind(L'*') + 1);
  // A coded name left with letters of the code page only is stored as the dialog stores them typed.
  if (coded == 0) {
    const CString decoded = DecodeNonLatinName(cut);
    if (!HasNonLatinChar(decoded)) return decoded;
  }
  return cut;
}

void GroupToRecord(const CGroup& group, GroupRecord& record) { PutRecord(group, record, kGroup); }
void RecordToGroup(const GroupRecord& record, CGroup& group) { Get(&record, group, kGroup); }

void ClinicToRecord(const CClinic& clinic, ClinicRecord& record)
{
  PutRecord(clinic, record, kClinic);
  Put(clinic.address, AddressOf(record), kAddress);
}

void RecordToClinic(const ClinicRecord& record, CClinic& clinic)
{
  Get(&record, clinic, kClinic);
  Get(AddressOf(record), clinic.address, kAddress);
}

void PhysicianToRecord(const CPhysician& physician, PhysicianRecord& record)
{
  PutRecord(physician, record, kPhysician);
}

void RecordToPhysician(const PhysicianRecord& record, CPhysician& physician) { Get(&record, physician, kPhysician); }

void PatientToRecord(const CPatient& patient, PatientRecord& record)
{
  PutRecord(patient, record, kPatient);
  Put(patient.address, AddressOf(record), kAddress);
}

void RecordToPatient(const PatientRecord& record, CPatient& patient)
{
  Get(&record, patient, kPatient);
  Get(AddressOf(record), patient.address, kAddress);
}

void EyeToRecord(const CEye& eye, EyeRecord& record) { PutRecord(eye, record, kEye); }
void RecordToEye(const EyeRecord& record, CEye& eye) { Get(&record, eye, kEye); }

void ExamHeaderToRecord(const CExamHeader& header, ExamHeaderRecord& record)
{
  PutRecord(header, record, kExamHeader);
  record.reserved2 = (int32_t)header.version;
  record.reserved3 = -1;
  record.reserved4 = -1;
}

void RecordToExamHeader(const ExamHeaderRecord& record, CExamHeader& header, int databaseType)
{
  Get(&record, header, kExamHeader);
  if (databaseType == 2)
    header.version = 0x03000000;
  else
    header.version = record.reserved2 == -1 ? 0x04000000u : (uint32_t)record.reserved2;
  header.fromDatabase = 1;
}
