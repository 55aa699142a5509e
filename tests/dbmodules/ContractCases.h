// What every database module owes the main program, as one table of cases that each module's
// test runs against its own freshly opened, empty storage.
#pragma once

#include "database/ModuleContract.h"
#include "platform/base/Library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace korvane::test {

// Checks a database module through its exported functions: the test loads it into a LoadedModule
// and passes it to the cases in kContractCases. A case builds records with the helpers, saves
// them, asks for a count or size, loads into a buffer it owns and compares the bytes. The count
// comes before the load because a load may write no more rows than were last counted. Ids come
// from ContractGuid, so equal numbers give equal ids: 700 is the calibration that Header names and
// the calibration cases save. Cases assume empty storage, since they expect exact counts.
inline GUID ContractGuid(uint32_t n)
{
  GUID g{};
  g.Data1 = 0xC0000000u + n;
  g.Data2 = 0x5678;
  g.Data3 = 0x9ABC;
  for (int i = 0; i < 8; ++i) g.Data4[i] = (uint8_t)(0x10 * i + 1);
  return g;
}

// One loaded module with its bound functions.
struct LoadedModule {
  HMODULE handle = nullptr;
  explicit LoadedModule(const wchar_t* name) { handle = LoadLibrary(name); }
  // Disconnect is called first, while the module's code is still loaded; after FreeLibrary its
  // address would no longer be valid. A module that exports no Disconnect is just freed.
  ~LoadedModule()
  {
    if (handle) {
      if (auto d = fn<PFN_Disconnect>("Disconnect")) d();
      FreeLibrary(handle);
    }
  }
  // A copy would disconnect and free the same handle a second time.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  // The cast is unchecked, so F has to be the exact type of the exported function. A name that is
  // not exported gives a null pointer.
  template <class F>
  F fn(const char* name) const
  {
    return reinterpret_cast<F>(GetProcAddress(handle, name));
  }
};

// Takes the module from a variable that must be called m: CONTRACT_FN(SaveGroup) becomes
// m.fn<PFN_SaveGroup>("SaveGroup"). The function is looked up anew at each use.
#define CONTRACT_FN(name) m.fn<PFN_##name>(#name)

namespace contract {

// Clears the whole field first, because records are compared byte for byte and old bytes after the
// text would count as a difference. At most N - 1 characters are copied, so the last byte stays
// zero: in a field of 5, "98765" would be kept as "9876".
template <size_t N>
void Put(char (&field)[N], const char* text)
{
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N - 1));
}

inline PatientRecord Patient(uint32_t n, const char* last)
{
  PatientRecord p;
  std::memset(&p, 0, sizeof p);
  p.id = ContractGuid(n);
  p.groupId = ContractGuid(900);
  Put(p.customId, "ID-42");
  Put(p.lastName, last);
  Put(p.firstName, "J\xFCrgen");            // a code-page letter
  Put(p.middleName, "Chinese*C2810*A*");    // a name in the stored form of the Chinese-name codec
  p.birthYear = 1970;
  p.birthMonth = 12;
  p.birthDay = 31;
  p.sex = 2;
  Put(p.city, "Saint-\xC9tienne");
  Put(p.zip, "12345678901234567890");        // the full 20 characters
  std::memset(p.note, 'n', 100);              // the full 100 characters
  p.registrationYear = 2026;
  p.registrationMonth = 3;
  p.registrationDay = 4;
  p.registrationHour = 5;
  p.registrationMinute = 6;
  p.registrationExtra = -7;
  return p;
}

inline EyeRecord Eye(uint32_t n, const GUID& patient, int eye)
{
  EyeRecord e{};
  e.id = ContractGuid(n);
  e.patientId = patient;
  e.eye = eye;
  e.manifestVertex = 12.5;
  e.manifestSphere = -1.25;  // six decimals at most: every module keeps these exactly
  // Unlike 12.5 or -1.25 this has no exact binary form, so it comes back equal only if the module
  // returns the very same double.
  e.manifestCylinder = 0.123456;
  e.manifestAxis = 179;
  e.k1 = 43.25;
  e.k2 = 44.5;
  e.k2Axis = 95;
  return e;
}

inline ExamHeaderRecord Header(uint32_t n, const GUID& patient)
{
  ExamHeaderRecord h{};
  h.examId = ContractGuid(n);
  h.patientId = patient;
  h.calibrationId = ContractGuid(700);
  h.clinicId = ContractGuid(701);
  h.physicianId = ContractGuid(702);
  h.operatorId = ContractGuid(703);
  h.type = 1;
  h.year = 2026;
  h.month = 12;
  h.day = 15;
  h.hour = 9;
  h.minute = 8;
  h.second = 7;
  h.eye = 1;
  h.preop = 2;
  h.seriesNumber = 3;
  h.reserved1 = 4;
  h.reserved2 = 0x0602;
  h.reserved3 = h.reserved4 = -1;
  Put(h.note, "it's fine");
  return h;
}

// Gives the same data on every run for a given size and seed. The first term alone repeats every
// 256 bytes; i >> 9 adds 1 for each further 512 bytes, so misplaced blocks of that size show up.
// With seed 1, bytes 0, 1 and 2 are 7, 138 and 13, and byte 512 is 8 instead of 7.
inline std::vector<unsigned char> Bytes(size_t size, unsigned seed)
{
  std::vector<unsigned char> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = (unsigned char)((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return v;
}

// Compares raw memory, padding included, so both records have to start from known bytes. A text
// that differs only after its terminator fails as well.
template <class R>
void ExpectSame(const R& a, const R& b, const char* what)
{
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(R)), 0) << what;
}

// Saves a record, counts one, loads it back into a guarded array and compares every byte.
template <class R, class Save, class Count, class Load>
void RoundTrip(const R& record, Save save, Count count, Load load, const char* what)
{
  // The table may hold no other row than this record's own, or the count would not be 1. An ASSERT
  // here leaves only RoundTrip; the calling case goes on with its next record.
  ASSERT_EQ(save(&record), 1) << what;
  ASSERT_EQ(count(), 1) << what;
  R back[2];
  std::memset(back, 0xAB, sizeof back);
  ASSERT_EQ(load(back), 1) << what;
  ExpectSame(back[0], record, what);
  const unsigned char* guard = reinterpret_cast<const unsigned char*>(&back[1]);
  for (size_t i = 0; i < sizeof(R); ++i) ASSERT_EQ(guard[i], 0xAB) << what << " wrote past the count";
}

inline void EmptyStorage(const LoadedModule& m)
{
  GUID patient = ContractGuid(1);
  EXPECT_EQ(CONTRACT_FN(GetGroupsCount)(), 0);
  EXPECT_EQ(CONTRACT_FN(GetClinicsCount)(), 0);
  EXPECT_EQ(CONTRACT_FN(GetPhysiciansCount)(), 0);
  EXPECT_EQ(CONTRACT_FN(GetOperatorsCount)(), 0);
  EXPECT_EQ(CONTRACT_FN(GetPatientsCount)(), 0);
  EXPECT_EQ(CONTRACT_FN(GetEyesCount)(&patient), 0);
  EXPECT_EQ(CONTRACT_FN(GetExamsCount)(&patient), 0);
  // For an id that is not stored a module may answer 0 or a negative size, so a caller has to test
  // for a size above 0.
  EXPECT_LE(CONTRACT_FN(GetExamSize)(&patient), 0);
  EXPECT_LE(CONTRACT_FN(GetCalibrationSize)(&patient), 0);
  // A load after a count of 0 writes nothing.
  PatientRecord guard;
  std::memset(&guard, 0xAB, sizeof guard);
  PatientRecord copy = guard;
  CONTRACT_FN(LoadPatients)(&guard);
  ExpectSame(guard, copy, "LoadPatients on an empty table");
}

inline void RecordsReadBackAsSaved(const LoadedModule& m)
{
  GroupRecord g{};
  g.id = ContractGuid(900);
  Put(g.name, "O'Brien \"quoted\" \\ back");
  RoundTrip(g, CONTRACT_FN(SaveGroup), CONTRACT_FN(GetGroupsCount), CONTRACT_FN(LoadGroups), "group");

  ClinicRecord c{};
  c.id = ContractGuid(701);
  Put(c.name, "x'); DROP TABLE t_clinic; --");
  Put(c.address1, "1 Main St");
  Put(c.country, "\xC5land");
  Put(c.zip, "98765");
  RoundTrip(c, CONTRACT_FN(SaveClinic), CONTRACT_FN(GetClinicsCount), CONTRACT_FN(LoadClinics), "clinic");

  PhysicianRecord ph{};
  ph.id = ContractGuid(702);
  Put(ph.lastName, "O'Brien");
  Put(ph.firstName, "Se\xE1n");
  RoundTrip(ph, CONTRACT_FN(SavePhysician), CONTRACT_FN(GetPhysiciansCount), CONTRACT_FN(LoadPhysicians),
            "physician");

  OperatorRecord op{};
  op.id = ContractGuid(703);
  std::memset(op.lastName, 'L', 50);  // the full 50 characters
  Put(op.firstName, "Op");
  RoundTrip(op, CONTRACT_FN(SaveOperator), CONTRACT_FN(GetOperatorsCount), CONTRACT_FN(LoadOperators), "operator");

  PatientRecord p = Patient(1, "O'Brien");
  RoundTrip(p, CONTRACT_FN(SavePatient), CONTRACT_FN(GetPatientsCount), CONTRACT_FN(LoadPatients), "patient");

  EyeRecord e = Eye(2, p.id, 2);
  // RoundTrip calls load with just a buffer and count with nothing, so the lambdas bind the
  // patient id that eyes and headers are looked up by.
  auto eyes = [&](EyeRecord* r) { return CONTRACT_FN(LoadEyes)(&p.id, r); };
  auto eyeCount = [&] { return CONTRACT_FN(GetEyesCount)(&p.id); };
  RoundTrip(e, CONTRACT_FN(SaveEye), eyeCount, eyes, "eye");

  ExamHeaderRecord h = Header(3, p.id);
  auto headers = [&](ExamHeaderRecord* r) { return CONTRACT_FN(LoadExamHeaders)(&p.id, r); };
  auto headerCount = [&] { return CONTRACT_FN(GetExamsCount)(&p.id); };
  RoundTrip(h, CONTRACT_FN(SaveExamHeader), headerCount, headers, "exam header");
}

// Each kind is saved once here and again by RoundTrip under the same id with a field changed. A
// module that adds a row instead of updating fails on the count, 2 instead of 1; one that ignores
// the second save fails on the bytes.
inline void SavingAgainUpdatesTheRow(const LoadedModule& m)
{
  GroupRecord g{};
  g.id = ContractGuid(900);
  Put(g.name, "First");
  ASSERT_EQ(CONTRACT_FN(SaveGroup)(&g), 1);
  Put(g.name, "Renamed");
  RoundTrip(g, CONTRACT_FN(SaveGroup), CONTRACT_FN(GetGroupsCount), CONTRACT_FN(LoadGroups), "group");

  ClinicRecord c{};
  c.id = ContractGuid(701);
  Put(c.name, "Clinic");
  ASSERT_EQ(CONTRACT_FN(SaveClinic)(&c), 1);
  Put(c.city, "Moved");
  RoundTrip(c, CONTRACT_FN(SaveClinic), CONTRACT_FN(GetClinicsCount), CONTRACT_FN(LoadClinics), "clinic");

  PhysicianRecord ph{};
  ph.id = ContractGuid(702);
  ASSERT_EQ(CONTRACT_FN(SavePhysician)(&ph), 1);
  Put(ph.lastName, "Married");
  RoundTrip(ph, CONTRACT_FN(SavePhysician), CONTRACT_FN(GetPhysiciansCount), CONTRACT_FN(LoadPhysicians),
            "physician");

  OperatorRecord op{};
  op.id = ContractGuid(703);
  ASSERT_EQ(CONTRACT_FN(SaveOperator)(&op), 1);
  Put(op.firstName, "Edited");
  RoundTrip(op, CONTRACT_FN(SaveOperator), CONTRACT_FN(GetOperatorsCount), CONTRACT_FN(LoadOperators), "operator");

  PatientRecord p = Patient(1, "Before");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&p), 1);
  Put(p.lastName, "After");
  p.registrationExtra = 11;
  RoundTrip(p, CONTRACT_FN(SavePatient), CONTRACT_FN(GetPatientsCount), CONTRACT_FN(LoadPatients), "patient");

  EyeRecord e = Eye(2, p.id, 1);
  ASSERT_EQ(CONTRACT_FN(SaveEye)(&e), 1);
  e.manifestSphere = -3.5;
  auto eyes = [&](EyeRecord* r) { return CONTRACT_FN(LoadEyes)(&p.id, r); };
  auto eyeCount = [&] { return CONTRACT_FN(GetEyesCount)(&p.id); };
  RoundTrip(e, CONTRACT_FN(SaveEye), eyeCount, eyes, "eye");
}

// An edited exam is saved again (header, then data): both read back edited.
inline void EditedExamReadsBackEdited(const LoadedModule& m)
{
  PatientRecord p = Patient(1, "Patient");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&p), 1);
  ExamHeaderRecord h = Header(3, p.id);
  std::vector<unsigned char> data = Bytes(1 << 20, 1);
  ASSERT_EQ(CONTRACT_FN(SaveExamHeader)(&h), 1);
  ASSERT_EQ(CONTRACT_FN(SaveExam)(&h.examId, data.data(), (int)data.size()), 1);
  ASSERT_EQ(CONTRACT_FN(GetExamSize)(&h.examId), (int)data.size());
  std::vector<unsigned char> back(data.size());
  ASSERT_EQ(CONTRACT_FN(LoadExam)(&h.examId, back.data(), (int)back.size()), 1);
  EXPECT_TRUE(back == data) << "1 MB of exam data byte for byte";

  Put(h.note, "edited note");
  h.preop = 1;
  // The new data is much shorter, 1,000 bytes after 1,048,576, so a module that overwrites without
  // dropping the old tail would still report the old size.
  std::vector<unsigned char> edited = Bytes(1000, 2);
  ASSERT_EQ(CONTRACT_FN(SaveExamHeader)(&h), 1);
  ASSERT_EQ(CONTRACT_FN(SaveExam)(&h.examId, edited.data(), (int)edited.size()), 1);

  ASSERT_EQ(CONTRACT_FN(GetExamsCount)(&p.id), 1);
  ExamHeaderRecord headers[1];
  ASSERT_EQ(CONTRACT_FN(LoadExamHeaders)(&p.id, headers), 1);
  ExpectSame(headers[0], h, "edited header");
  ASSERT_EQ(CONTRACT_FN(GetExamSize)(&h.examId), (int)edited.size());
  back.assign(edited.size(), 0);
  ASSERT_EQ(CONTRACT_FN(LoadExam)(&h.examId, back.data(), (int)back.size()), 1);
  EXPECT_TRUE(back == edited);
}

// Unlike an exam, a calibration is not replaced: the second save reports success (1) but the first
// data stays. The lengths differ, 300,360 against 1,234, so the size already tells which one was
// kept.
inline void CalibrationIsStoredOnce(const LoadedModule& m)
{
  GUID cal = ContractGuid(700);
  std::vector<unsigned char> first = Bytes(300360, 3), second = Bytes(1234, 4);
  EXPECT_EQ(CONTRACT_FN(SaveCalibration)(&cal, first.data(), (int)first.size()), 1);
  EXPECT_EQ(CONTRACT_FN(SaveCalibration)(&cal, second.data(), (int)second.size()), 1);
  ASSERT_EQ(CONTRACT_FN(GetCalibrationSize)(&cal), (int)first.size());
  std::vector<unsigned char> back(first.size());
  ASSERT_EQ(CONTRACT_FN(LoadCalibration)(&cal, back.data(), (int)back.size()), 1);
  EXPECT_TRUE(back == first);
}

// A load is limited by the last count, not by the rows in the table, because the caller has sized
// its buffer by that count. Here 2 rows are counted and a third is added, so the load may fill
// records[0] and records[1] while records[2] is the guard.
inline void LoadsStayWithinTheCountedRows(const LoadedModule& m)
{
  for (uint32_t i = 0; i < 2; ++i) {
    GroupRecord g{};
    g.id = ContractGuid(10 + i);
    ASSERT_EQ(CONTRACT_FN(SaveGroup)(&g), 1);
  }
  ASSERT_EQ(CONTRACT_FN(GetGroupsCount)(), 2);
  GroupRecord late{};
  late.id = ContractGuid(12);  // another computer adds a row between the count and the load
  ASSERT_EQ(CONTRACT_FN(SaveGroup)(&late), 1);
  GroupRecord records[3];
  std::memset(records, 0xAB, sizeof records);
  ASSERT_EQ(CONTRACT_FN(LoadGroups)(records), 1);
  const unsigned char* guard = reinterpret_cast<const unsigned char*>(&records[2]);
  for (size_t i = 0; i < sizeof(GroupRecord); ++i) ASSERT_EQ(guard[i], 0xAB) << i;

  // The count of one patient does not size the load of another.
  GUID a = ContractGuid(20), b = ContractGuid(21);
  PatientRecord owner = Patient(21, "Owner");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&owner), 1);
  EyeRecord e = Eye(22, b, 1);
  ASSERT_EQ(CONTRACT_FN(SaveEye)(&e), 1);
  // The last count was 0 and for patient a, so the load for b must leave the buffer alone although
  // b does have one eye.
  ASSERT_EQ(CONTRACT_FN(GetEyesCount)(&a), 0);
  EyeRecord eye;
  std::memset(&eye, 0xAB, sizeof eye);
  EyeRecord copy = eye;
  CONTRACT_FN(LoadEyes)(&b, &eye);
  ExpectSame(eye, copy, "LoadEyes after the count of another patient");
}

inline void DeletePatientKeepsCalibrations(const LoadedModule& m)
{
  PatientRecord p = Patient(1, "Gone");
  PatientRecord other = Patient(2, "Stays");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&p), 1);
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&other), 1);
  EyeRecord e = Eye(3, p.id, 1);
  ASSERT_EQ(CONTRACT_FN(SaveEye)(&e), 1);
  GUID cal = ContractGuid(700);
  std::vector<unsigned char> data = Bytes(5000, 5);
  ASSERT_EQ(CONTRACT_FN(SaveCalibration)(&cal, data.data(), (int)data.size()), 1);
  for (uint32_t i = 0; i < 2; ++i) {
    // Pass 0 stores exam 40 for the patient to be deleted, pass 1 exam 41 for the other. Both
    // headers name calibration 700, so it is still in use after the delete.
    ExamHeaderRecord h = Header(40 + i, i ? other.id : p.id);
    ASSERT_EQ(CONTRACT_FN(SaveExamHeader)(&h), 1);
    ASSERT_EQ(CONTRACT_FN(SaveExam)(&h.examId, data.data(), (int)data.size()), 1);
  }
  CONTRACT_FN(DeletePatient)(&p.id);
  GUID gone = ContractGuid(40), kept = ContractGuid(41);
  EXPECT_EQ(CONTRACT_FN(GetPatientsCount)(), 1);
  EXPECT_EQ(CONTRACT_FN(GetExamsCount)(&p.id), 0);
  EXPECT_EQ(CONTRACT_FN(GetEyesCount)(&p.id), 0);
  EXPECT_LE(CONTRACT_FN(GetExamSize)(&gone), 0);
  EXPECT_EQ(CONTRACT_FN(GetExamSize)(&kept), (int)data.size());
  EXPECT_EQ(CONTRACT_FN(GetCalibrationSize)(&cal), (int)data.size());
}

// A merge moves an exam to the new patient and deletes the old one: the moved exam keeps its data.
inline void MovedExamSurvivesItsOldPatient(const LoadedModule& m)
{
  PatientRecord from = Patient(1, "Old"), to = Patient(2, "Merged");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&from), 1);
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&to), 1);
  ExamHeaderRecord h = Header(3, from.id);
  std::vector<unsigned char> data = Bytes(777, 6);
  ASSERT_EQ(CONTRACT_FN(SaveExamHeader)(&h), 1);
  ASSERT_EQ(CONTRACT_FN(SaveExam)(&h.examId, data.data(), (int)data.size()), 1);
  // Only the header is saved again, with the same examId and a new owner; the data is not sent
  // again. The delete has to go by the owner now in the header, not by the one the exam was first
  // saved under.
  h.patientId = to.id;
  ASSERT_EQ(CONTRACT_FN(SaveExamHeader)(&h), 1);
  CONTRACT_FN(DeletePatient)(&from.id);
  EXPECT_EQ(CONTRACT_FN(GetExamsCount)(&to.id), 1);
  ASSERT_EQ(CONTRACT_FN(GetExamSize)(&h.examId), (int)data.size());
  std::vector<unsigned char> back(data.size());
  ASSERT_EQ(CONTRACT_FN(LoadExam)(&h.examId, back.data(), (int)back.size()), 1);
  EXPECT_TRUE(back == data);
}

// The optional keyed read of one patient: his record as saved, registration values included,
// whatever else the table holds; 0 for a GUID that names no patient.
inline void OnePatientIsReadByItsKey(const LoadedModule& m)
{
  auto read = CONTRACT_FN(ReadPatient);
  ASSERT_NE(read, nullptr) << "both modules export ReadPatient";
  PatientRecord first = Patient(1, "First"), second = Patient(2, "Second");
  // The two patients differ in registration values as well as names, so a read that takes the
  // wrong row or fills in defaults is noticed.
  second.registrationYear = 2019;
  second.registrationExtra = 1;
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&first), 1);
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&second), 1);
  PatientRecord back;
  std::memset(&back, 0xAB, sizeof back);
  ASSERT_EQ(read(&second.id, &back), 1);
  ExpectSame(back, second, "the second patient");
  Put(second.note, "edited elsewhere");
  ASSERT_EQ(CONTRACT_FN(SavePatient)(&second), 1);
  // The keyed read needs no count before it, and it must see the second save rather than a record
  // kept from the first read.
  ASSERT_EQ(read(&second.id, &back), 1);
  ExpectSame(back, second, "the second patient saved again");
  const GUID none = ContractGuid(3);
  PatientRecord untouched;
  std::memset(&untouched, 0xAB, sizeof untouched);
  back = untouched;
  EXPECT_EQ(read(&none, &back), 0);
  ASSERT_EQ(CONTRACT_FN(DeletePatient)(&first.id), 1);
  EXPECT_EQ(read(&first.id, &back), 0) << "a deleted patient";
}

}  // namespace contract

struct ContractCase {
  const char* name;
  void (*run)(const LoadedModule& m);
};

// A new case has to be listed here to be part of the table. The order carries no meaning, since
// each case gets its own empty storage; sharing one store would break the counts, as ids such as 1
// and 900 are reused.
inline const ContractCase kContractCases[] = {
  {"EmptyStorage", contract::EmptyStorage},
  {"RecordsReadBackAsSaved", contract::RecordsReadBackAsSaved},
  {"SavingAgainUpdatesTheRow", contract::SavingAgainUpdatesTheRow},
  {"EditedExamReadsBackEdited", contract::EditedExamReadsBackEdited},
  {"CalibrationIsStoredOnce", contract::CalibrationIsStoredOnce},
  {"LoadsStayWithinTheCountedRows", contract::LoadsStayWithinTheCountedRows},
  {"DeletePatientKeepsCalibrations", contract::DeletePatientKeepsCalibrations},
  {"MovedExamSurvivesItsOldPatient", contract::MovedExamSurvivesItsOldPatient},
  {"OnePatientIsReadByItsKey", contract::OnePatientIsReadByItsKey},
};

}  // namespace korvane::test
