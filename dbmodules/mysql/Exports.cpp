// The exported functions: each makes the table object of its table, which opens its own
// connection, runs its statements and closes again; nothing but each thread's last counts is kept.
#include "dbmodules/mysql/Account.h"
#include "dbmodules/mysql/Tables.h"

#include <string>

#define MYSQL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The load functions have no capacity argument: each writes at most the number of rows that
// its count function last returned to the caller, so rows another computer adds in between
// never overflow the caller's array. The counts are kept per thread: the count of another
// caller must never set the bound of this caller's load.
enum Table { Groups, Clinics, Physicians, Operators, Patients, Eyes, ExamHeaders, TableCount };
struct Counted {
  int count = -1;
  GUID patient{};
};
thread_local Counted t_counted[TableCount];

int Remember(Table table, int count, const GUID* patient = nullptr)
{
  t_counted[table].count = count;
  t_counted[table].patient = patient ? *patient : GUID{};
  return count;
}

int Bound(Table table, const GUID* patient = nullptr)
{
  const Counted& c = t_counted[table];
  if (c.count < 0) return 0;
  if (patient && c.patient != *patient) return 0;
  return c.count;
}

// A string literal for the server: quotes doubled and backslashes escaped, so that no password
// can end the literal.
std::string Literal(const std::string& text)
{
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "''";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out + "'";
}

template <class T>
int CreateWith()
{
  std::string password = ReadAccountPassword();
  T table(password.c_str());
  return table.CreateTable() ? 1 : 0;
}

}  // namespace

MYSQL_EXPORT int InitDatabase(const char* rootPassword)
{
  std::string password = ReadAccountPassword();
  int result = 0;
  {
    COdbcWrapper root(kDataSourceName, "root", rootPassword ? rootPassword : "");
    if (!root.Open()) return 0;
    const std::string account = kAccountUser;
    root.Execute(("drop user " + account).c_str());  // fails when there is no such account yet
    root.Execute("drop schema if exists korvanedatabase");
    root.Execute("create schema if not exists korvanedatabase");
    // No host part: clinics run the server on another computer than the operator's program.
    root.Execute(("create user " + account + " identified by " + Literal(password)).c_str());
    result = root.Execute(("grant all privileges on korvanedatabase.* to " + account + " identified by " +
                           Literal(password))
                              .c_str())
                 ? 1
                 : 0;
    root.Close();
  }
  CreateWith<CCalibrationTable>();
  CreateWith<CClinicTable>();
  CreateWith<CExamTable>();
  CreateWith<CEyeTable>();
  CreateWith<COperatorTable>();
  CreateWith<CPatientTable>();
  CreateWith<CPatientGroupTable>();
  CreateWith<CPhysicianTable>();
  return result;
}

MYSQL_EXPORT int CreatePatientGroupTable() { return CreateWith<CPatientGroupTable>(); }
MYSQL_EXPORT int CreateClinicTable() { return CreateWith<CClinicTable>(); }
MYSQL_EXPORT int CreatePhysicianTable() { return CreateWith<CPhysicianTable>(); }
MYSQL_EXPORT int CreateOperatorTable() { return CreateWith<COperatorTable>(); }
MYSQL_EXPORT int CreatePatientTable() { return CreateWith<CPatientTable>(); }
MYSQL_EXPORT int CreateEyeTable() { return CreateWith<CEyeTable>(); }
MYSQL_EXPORT int CreateExamTable() { return CreateWith<CExamTable>(); }
MYSQL_EXPORT int CreateCalibrationTable() { return CreateWith<CCalibrationTable>(); }

#define TABLE(T)                                   \
  std::string password = ReadAccountPassword(); \
  T table(password.c_str())

namespace {

// The whole-table count and load of the tables whose rows belong to no patient; the save of a
// row of any table.
template <class T>
int CountRows(Table t)
{
  TABLE(T);
  return Remember(t, table.Count());
}

template <class T, class R>
int LoadRows(Table t, R* r)
{
  TABLE(T);
  return table.Load(r, sizeof *r, Bound(t));
}

template <class T, class R>
int SaveRow(const R* r)
{
  TABLE(T);
  return table.Save(r);
}

}  // namespace

MYSQL_EXPORT int GetGroupsCount() { return CountRows<CPatientGroupTable>(Groups); }
MYSQL_EXPORT int LoadGroups(GroupRecord* r) { return LoadRows<CPatientGroupTable>(Groups, r); }
MYSQL_EXPORT int SaveGroup(const GroupRecord* r) { return SaveRow<CPatientGroupTable>(r); }

MYSQL_EXPORT int GetClinicsCount() { return CountRows<CClinicTable>(Clinics); }
MYSQL_EXPORT int LoadClinics(ClinicRecord* r) { return LoadRows<CClinicTable>(Clinics, r); }
MYSQL_EXPORT int SaveClinic(const ClinicRecord* r) { return SaveRow<CClinicTable>(r); }

MYSQL_EXPORT int GetPhysiciansCount() { return CountRows<CPhysicianTable>(Physicians); }
MYSQL_EXPORT int LoadPhysicians(PhysicianRecord* r) { return LoadRows<CPhysicianTable>(Physicians, r); }
MYSQL_EXPORT int SavePhysician(const PhysicianRecord* r) { return SaveRow<CPhysicianTable>(r); }

MYSQL_EXPORT int GetOperatorsCount() { return CountRows<COperatorTable>(Operators); }
MYSQL_EXPORT int LoadOperators(OperatorRecord* r) { return LoadRows<COperatorTable>(Operators, r); }
MYSQL_EXPORT int SaveOperator(const OperatorRecord* r) { return SaveRow<COperatorTable>(r); }

MYSQL_EXPORT int GetPatientsCount() { return CountRows<CPatientTable>(Patients); }
MYSQL_EXPORT int LoadPatients(PatientRecord* r) { return LoadRows<CPatientTable>(Patients, r); }
MYSQL_EXPORT int SavePatient(const PatientRecord* r) { return SaveRow<CPatientTable>(r); }

MYSQL_EXPORT int ReadPatient(const GUID* id, PatientRecord* r)
{
  if (!id || !r) return -1;
  TABLE(CPatientTable);
  return table.ReadPatient(*id, *r);
}

MYSQL_EXPORT int DeletePatient(const GUID* id)
{
  if (!id) return 0;
  TABLE(CPatientTable);
  return table.DeletePatient(*id);
}

MYSQL_EXPORT int GetEyesCount(const GUID* id)
{
  if (!id) return -1;
  TABLE(CEyeTable);
  return Remember(Eyes, table.Count("patient_id", id), id);
}

MYSQL_EXPORT int LoadEyes(const GUID* id, EyeRecord* r)
{
  if (!id) return 0;
  TABLE(CEyeTable);
  return table.Load(r, sizeof *r, Bound(Eyes, id), "patient_id", id);
}

MYSQL_EXPORT int SaveEye(const EyeRecord* r) { return SaveRow<CEyeTable>(r); }

MYSQL_EXPORT int DeleteEye(const GUID* id)
{
  if (!id) return 0;
  TABLE(CEyeTable);
  return table.DeleteWhere("eye_id", *id);
}

MYSQL_EXPORT int GetExamsCount(const GUID* id)
{
  if (!id) return -1;
  TABLE(CExamTable);
  return Remember(ExamHeaders, table.Count("patient_id", id), id);
}

MYSQL_EXPORT int LoadExamHeaders(const GUID* id, ExamHeaderRecord* r)
{
  if (!id) return 0;
  TABLE(CExamTable);
  return table.Load(r, sizeof *r, Bound(ExamHeaders, id), "patient_id", id);
}

MYSQL_EXPORT int SaveExamHeader(const ExamHeaderRecord* r) { return SaveRow<CExamTable>(r); }

MYSQL_EXPORT int GetExamSize(const GUID* id)
{
  if (!id) return -1;
  TABLE(CExamTable);
  return table.GetExamSize(*id);
}

MYSQL_EXPORT int LoadExam(const GUID* id, void* buffer, int size)
{
  if (!id) return 0;
  TABLE(CExamTable);
  return table.LoadExam(*id, buffer, size);
}

MYSQL_EXPORT int SaveExam(const GUID* id, const void* data, int size)
{
  if (!id) return 0;
  TABLE(CExamTable);
  return table.SaveExam(*id, data, size);
}

MYSQL_EXPORT int DeleteExam(const GUID* id)
{
  if (!id) return 0;
  TABLE(CExamTable);
  return table.DeleteExam(*id);
}

MYSQL_EXPORT int GetCalibrationSize(const GUID* id)
{
  if (!id) return -1;
  TABLE(CCalibrationTable);
  return table.GetCalibrationSize(*id);
}

MYSQL_EXPORT int LoadCalibration(const GUID* id, void* buffer, int size)
{
  if (!id) return 0;
  TABLE(CCalibrationTable);
  return table.LoadCalibration(*id, buffer, size);
}

MYSQL_EXPORT int SaveCalibration(const GUID* id, const void* data, int size)
{
  if (!id) return 0;
  TABLE(CCalibrationTable);
  return table.SaveCalibration(*id, data, size);
}
