// The contract between the main program and every database module: the fixed-size records that
// cross the module boundary and the exported functions, by name and signature. Records are byte
// packed (no padding), integers 32-bit and doubles 64-bit little-endian, text fields ANSI with a
// NUL inside the field. Header only: the modules include it without linking the main program.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A name takes at most 50 bytes, since one of the 51 is for the NUL; the record is 16 + 51 = 67
// bytes.
struct GroupRecord {
  GUID id;
  char name[51];
};

// The text fields differ in size: zip holds 20 characters and its NUL, the others 50, so the limit
// of a field has to come from its own sizeof.
struct ClinicRecord {
  GUID id;
  char name[51];
  char address1[51];
  char address2[51];
  char city[51];
  char state[51];
  char zip[21];
  char country[51];
};

// The last name is stored before the first, the reverse of the displayed order. Swapping them
// would keep the size at 118; only the offset check on firstName below would catch it.
struct PhysicianRecord {
  GUID id;
  char lastName[51];
  char firstName[51];
};

// Both names mean one type, so the compiler does not notice when a physician function or record is
// used where an operator one is meant.
typedef PhysicianRecord OperatorRecord;

// The patient archive also writes this record byte for byte, so a changed field breaks archives
// already written as well as the modules.
struct PatientRecord {
  GUID id;
  // Refers to GroupRecord::id. When it matches no group, an exported archive simply has no group
  // member.
  GUID groupId;
  char customId[51];
  char lastName[51];
  char firstName[51];
  char middleName[51];
  int32_t birthYear;
  int32_t birthMonth;
  int32_t birthDay;
  int32_t sex;
  char address1[51];
  char address2[51];
  char city[51];
  char state[51];
  char zip[21];
  char country[51];
  char homePhone[21];
  char workPhone[21];
  char email[51];
  char note[101];
  // Six 32-bit values run from here to the end of the record: 722 + 24 = 746.
  int32_t registrationYear;
  int32_t registrationMonth;
  int32_t registrationDay;
  int32_t registrationHour;
  int32_t registrationMinute;
  int32_t registrationExtra;
};

// With default alignment manifestVertex would move from offset 36 to 40; byte packing keeps it
// directly after eye. The doubles are therefore not aligned, so copy one to a local variable
// before passing its address on.
struct EyeRecord {
  GUID id;
  GUID patientId;
  int32_t eye;
  double manifestVertex;
  double manifestSphere;
  double manifestCylinder;
  int32_t manifestAxis;
  double k1;
  double k2;
  int32_t k2Axis;
};

// The archive import copies this record from the first bytes of the unpacked exam data, so exams
// already stored fix its layout too, not only the calls below.
struct ExamHeaderRecord {
  GUID examId;
  GUID patientId;
  GUID calibrationId;
  GUID clinicId;
  GUID physicianId;
  GUID operatorId;
  // An exam of type 1 may also have a side file outside the module, which the archive export adds
  // as an "ave" member.
  int32_t type;
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t eye;
  int32_t preop;
  int32_t seriesNumber;
  int32_t reserved1;  // capture mode
  int32_t reserved2;  // software version word; -1 from versions that did not store it
  int32_t reserved3;  // always -1
  int32_t reserved4;  // always -1
  char note[101];
};

#pragma pack(pop)

// These checks turn an accidental layout change into a compile error; without them a module built
// with the old layout would read shifted fields. A size check alone misses two equal fields that
// trade places, which the offset checks are for.
static_assert(sizeof(GroupRecord) == 67);
static_assert(offsetof(GroupRecord, name) == 16);
static_assert(sizeof(ClinicRecord) == 343);
static_assert(offsetof(ClinicRecord, address1) == 67 && offsetof(ClinicRecord, address2) == 118);
static_assert(offsetof(ClinicRecord, city) == 169 && offsetof(ClinicRecord, state) == 220);
static_assert(offsetof(ClinicRecord, zip) == 271 && offsetof(ClinicRecord, country) == 292);
static_assert(sizeof(PhysicianRecord) == 118 && offsetof(PhysicianRecord, firstName) == 67);
static_assert(sizeof(PatientRecord) == 746);
static_assert(offsetof(PatientRecord, groupId) == 16 && offsetof(PatientRecord, customId) == 32);
static_assert(offsetof(PatientRecord, lastName) == 83 && offsetof(PatientRecord, firstName) == 134);
static_assert(offsetof(PatientRecord, middleName) == 185 && offsetof(PatientRecord, birthYear) == 236);
static_assert(offsetof(PatientRecord, birthMonth) == 240 && offsetof(PatientRecord, birthDay) == 244);
static_assert(offsetof(PatientRecord, sex) == 248 && offsetof(PatientRecord, address1) == 252);
static_assert(offsetof(PatientRecord, address2) == 303 && offsetof(PatientRecord, city) == 354);
static_assert(offsetof(PatientRecord, state) == 405 && offsetof(PatientRecord, zip) == 456);
static_assert(offsetof(PatientRecord, country) == 477 && offsetof(PatientRecord, homePhone) == 528);
static_assert(offsetof(PatientRecord, workPhone) == 549 && offsetof(PatientRecord, email) == 570);
static_assert(offsetof(PatientRecord, note) == 621 && offsetof(PatientRecord, registrationYear) == 722);
static_assert(offsetof(PatientRecord, registrationMonth) == 726 && offsetof(PatientRecord, registrationDay) == 730);
static_assert(offsetof(PatientRecord, registrationHour) == 734 && offsetof(PatientRecord, registrationMinute) == 738);
static_assert(offsetof(PatientRecord, registrationExtra) == 742);
static_assert(sizeof(EyeRecord) == 84);
static_assert(offsetof(EyeRecord, patientId) == 16 && offsetof(EyeRecord, eye) == 32);
static_assert(offsetof(EyeRecord, manifestVertex) == 36 && offsetof(EyeRecord, manifestSphere) == 44);
static_assert(offsetof(EyeRecord, manifestCylinder) == 52 && offsetof(EyeRecord, manifestAxis) == 60);
static_assert(offsetof(EyeRecord, k1) == 64 && offsetof(EyeRecord, k2) == 72 && offsetof(EyeRecord, k2Axis) == 80);
// Six GUIDs take 96 bytes, fourteen 32-bit values 56 and the note 101: 96 + 56 + 101 = 253.
static_assert(sizeof(ExamHeaderRecord) == 253);
static_assert(offsetof(ExamHeaderRecord, patientId) == 16 && offsetof(ExamHeaderRecord, calibrationId) == 32);
static_assert(offsetof(ExamHeaderRecord, clinicId) == 48 && offsetof(ExamHeaderRecord, physicianId) == 64);
static_assert(offsetof(ExamHeaderRecord, operatorId) == 80 && offsetof(ExamHeaderRecord, type) == 96);
// From year at 100 to second at 120 there are 20 bytes, exactly the five values year, month, day,
// hour and minute.
static_assert(offsetof(ExamHeaderRecord, year) == 100 && offsetof(ExamHeaderRecord, second) == 120);
static_assert(offsetof(ExamHeaderRecord, eye) == 124 && offsetof(ExamHeaderRecord, preop) == 128);
static_assert(offsetof(ExamHeaderRecord, seriesNumber) == 132 && offsetof(ExamHeaderRecord, reserved1) == 136);
static_assert(offsetof(ExamHeaderRecord, reserved4) == 148 && offsetof(ExamHeaderRecord, note) == 152);

// The exported functions, with C linkage, as every module defines them.
extern "C" {
typedef int (*PFN_Connect)(const char* path, const char* password, const char* linkerFolder, int readOnly);
typedef void (*PFN_Disconnect)();
typedef int (*PFN_InitDatabase)(const char* rootPassword);
typedef int (*PFN_IsReadOnly)();
typedef int (*PFN_ChangeLinker)(const char* linkedFile, const char* folder);
typedef int (*PFN_CreateLinker)(const char* linkedFile, const char* folder);
typedef int (*PFN_GetGroupsCount)();
// The functions that load a whole table are given no capacity: the caller first asks the matching
// count function and passes room for that many records. The archive code takes a return of 0 as a
// failure.
typedef int (*PFN_LoadGroups)(GroupRecord* records);
// A return of 0 means not stored; the archive import stops at the first 0 from a save function.
typedef int (*PFN_SaveGroup)(const GroupRecord* record);
typedef int (*PFN_GetClinicsCount)();
typedef int (*PFN_LoadClinics)(ClinicRecord* records);
typedef int (*PFN_SaveClinic)(const ClinicRecord* record);
typedef int (*PFN_DeleteClinic)(const GUID* clinicId);
typedef int (*PFN_GetPhysiciansCount)();
typedef int (*PFN_LoadPhysicians)(PhysicianRecord* records);
typedef int (*PFN_SavePhysician)(const PhysicianRecord* record);
typedef int (*PFN_GetOperatorsCount)();
typedef int (*PFN_LoadOperators)(OperatorRecord* records);
typedef int (*PFN_SaveOperator)(const OperatorRecord* record);
typedef int (*PFN_GetPatientsCount)();
typedef int (*PFN_LoadPatients)(PatientRecord* records);
typedef int (*PFN_SavePatient)(const PatientRecord* record);
typedef int (*PFN_DeletePatient)(const GUID* patientId);
typedef int (*PFN_GetEyesCount)(const GUID* patientId);
// The records buffer needs room for the number that GetEyesCount returns for the same patient.
typedef int (*PFN_LoadEyes)(const GUID* patientId, EyeRecord* records);
typedef int (*PFN_SaveEye)(const EyeRecord* record);
typedef int (*PFN_GetExamsCount)(const GUID* patientId);
typedef int (*PFN_LoadExamHeaders)(const GUID* patientId, ExamHeaderRecord* records);
typedef int (*PFN_SaveExamHeader)(const ExamHeaderRecord* record);
// The archive export takes 0 or less as nothing to load, and otherwise uses the value as the
// buffer size for LoadExam.
typedef int (*PFN_GetExamSize)(const GUID* examId);
typedef int (*PFN_LoadExam)(const GUID* examId, void* buffer, int size);
// The data is in packed form; an archive carries it unchanged from LoadExam to SaveExam.
typedef int (*PFN_SaveExam)(const GUID* examId, const void* data, int size);
typedef int (*PFN_DeleteExam)(const GUID* examId);
typedef int (*PFN_GetCalibrationSize)(const GUID* calibrationId);
typedef int (*PFN_LoadCalibration)(const GUID* calibrationId, void* buffer, int size);
typedef int (*PFN_SaveCalibration)(const GUID* calibrationId, const void* data, int size);
// One patient by his GUID, with his registration values: 1 found and copied into record, 0 not
// stored, -1 when the module cannot tell. Optional: older modules lack it.
typedef int (*PFN_ReadPatient)(const GUID* patientId, PatientRecord* record);
}

// Functions a module may lack; the database object binds each one that the module has and
// does without the others.
inline constexpr const char* kReadPatientName = "ReadPatient";

// The binding list in the order the database object binds it; a module of type t exports the
// names whose mask has bit t set.
struct ModuleFunctionName {
  const char* name;
  // For example, 0b101 has bits 0 and 2 set, so types 0 and 2 export the function and type 1 does
  // not; 0b001 is type 0 alone.
  unsigned types;  // bit 0: type 0, bit 1: type 1, bit 2: type 2
};
// InitDatabase and ReadPatient have pointer types above but no entry here, so code that walks this
// list does not meet them.
inline constexpr ModuleFunctionName kModuleBindingList[] = {
  {"Connect", 0b101}, {"Disconnect", 0b101}, {"IsReadOnly", 0b101}, {"ChangeLinker", 0b001},
  {"CreateLinker", 0b001}, {"GetGroupsCount", 0b111}, {"LoadGroups", 0b111}, {"SaveGroup", 0b111},
  {"GetClinicsCount", 0b111}, {"LoadClinics", 0b111}, {"SaveClinic", 0b111}, {"DeleteClinic", 0b001},
  {"GetPhysiciansCount", 0b111}, {"LoadPhysicians", 0b111}, {"SavePhysician", 0b111},
  {"GetOperatorsCount", 0b111}, {"LoadOperators", 0b111}, {"SaveOperator", 0b111},
  {"GetPatientsCount", 0b111}, {"LoadPatients", 0b111}, {"SavePatient", 0b111}, {"DeletePatient", 0b111},
  {"GetEyesCount", 0b111}, {"LoadEyes", 0b111}, {"SaveEye", 0b111}, {"GetExamsCount", 0b111},
  {"LoadExamHeaders", 0b111}, {"SaveExamHeader", 0b111}, {"GetExamSize", 0b111}, {"LoadExam", 0b111},
  {"SaveExam", 0b111}, {"DeleteExam", 0b111}, {"GetCalibrationSize", 0b111}, {"LoadCalibration", 0b111},
  {"SaveCalibration", 0b111},
};
// An entry lost or doubled by mistake fails here; when the list changes on purpose, the 35 has to
// change with it.
static_assert(sizeof(kModuleBindingList) / sizeof(kModuleBindingList[0]) == 35);
