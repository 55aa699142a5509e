// The contract functions both Jet modules export, over the one module instance.
#include "dbmodules/jet/JetModule.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// from a build that hides symbols. Connect is defined by each module itself, as the linked one
// checks its links first.
#define JET_EXPORT extern "C" __attribute__((visibility("default")))

// Exit handlers may call this after the static instance is destroyed; the test keeps them off the
// dead object, whose destructor has already disconnected.
JET_EXPORT void Disconnect()
{
  if (!JetModuleEnded()) TheJetModule().Disconnect();
}
// Can be 1 although writing was asked for: Connect falls back to read-only for a write-protected
// or very large file.
JET_EXPORT int IsReadOnly() { return TheJetModule().IsReadOnly(); }
JET_EXPORT int GetGroupsCount() { return TheJetModule().GetGroupsCount(); }
// Takes no capacity: call GetGroupsCount first and provide room for that many records. Without a
// prior count no row is written.
JET_EXPORT int LoadGroups(GroupRecord* r) { return TheJetModule().LoadGroups(r); }
JET_EXPORT int SaveGroup(const GroupRecord* r) { return TheJetModule().SaveGroup(r); }
JET_EXPORT int GetClinicsCount() { return TheJetModule().GetClinicsCount(); }
JET_EXPORT int LoadClinics(ClinicRecord* r) { return TheJetModule().LoadClinics(r); }
JET_EXPORT int SaveClinic(const ClinicRecord* r) { return TheJetModule().SaveClinic(r); }
JET_EXPORT int GetPhysiciansCount() { return TheJetModule().GetPhysiciansCount(); }
JET_EXPORT int LoadPhysicians(PhysicianRecord* r) { return TheJetModule().LoadPhysicians(r); }
JET_EXPORT int SavePhysician(const PhysicianRecord* r) { return TheJetModule().SavePhysician(r); }
JET_EXPORT int GetOperatorsCount() { return TheJetModule().GetOperatorsCount(); }
JET_EXPORT int LoadOperators(OperatorRecord* r) { return TheJetModule().LoadOperators(r); }
JET_EXPORT int SaveOperator(const OperatorRecord* r) { return TheJetModule().SaveOperator(r); }
JET_EXPORT int GetPatientsCount() { return TheJetModule().GetPatientsCount(); }
JET_EXPORT int LoadPatients(PatientRecord* r) { return TheJetModule().LoadPatients(r); }
JET_EXPORT int SavePatient(const PatientRecord* r) { return TheJetModule().SavePatient(r); }
JET_EXPORT int DeletePatient(const GUID* id) { return TheJetModule().DeletePatient(id); }
// Returns 1 when found, 0 when there is no such patient and -1 when the table cannot be read.
JET_EXPORT int ReadPatient(const GUID* id, PatientRecord* r) { return TheJetModule().ReadPatient(id, r); }
JET_EXPORT int GetEyesCount(const GUID* id) { return TheJetModule().GetEyesCount(id); }
// The last GetEyesCount must have been for this same id, or no row is written.
JET_EXPORT int LoadEyes(const GUID* id, EyeRecord* r) { return TheJetModule().LoadEyes(id, r); }
JET_EXPORT int SaveEye(const EyeRecord* r) { return TheJetModule().SaveEye(r); }
JET_EXPORT int GetExamsCount(const GUID* id) { return TheJetModule().GetExamsCount(id); }
JET_EXPORT int LoadExamHeaders(const GUID* id, ExamHeaderRecord* r) { return TheJetModule().LoadExamHeaders(id, r); }
JET_EXPORT int SaveExamHeader(const ExamHeaderRecord* r) { return TheJetModule().SaveExamHeader(r); }
JET_EXPORT int GetExamSize(const GUID* id) { return TheJetModule().GetExamSize(id); }
// n is the room in b; a longer file is cut to it and still gives 1.
JET_EXPORT int LoadExam(const GUID* id, void* b, int n) { return TheJetModule().LoadExam(id, b, n); }
JET_EXPORT int SaveExam(const GUID* id, const void* d, int n) { return TheJetModule().SaveExam(id, d, n); }
JET_EXPORT int DeleteExam(const GUID* id) { return TheJetModule().DeleteExam(id); }
JET_EXPORT int GetCalibrationSize(const GUID* id) { return TheJetModule().GetCalibrationSize(id); }
JET_EXPORT int LoadCalibration(const GUID* id, void* b, int n) { return TheJetModule().LoadCalibration(id, b, n); }
JET_EXPORT int SaveCalibration(const GUID* id, const void* d, int n) { return TheJetModule().SaveCalibration(id, d, n); }
