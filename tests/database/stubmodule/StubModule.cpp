// A database module for tests: exports the whole contract, stores nothing, and appends every
// call to "dbstub.log" in the data root, where the test reads it after the module is unloaded.
// "dbstub.ini" in the data root steers it, one key=value a line:
//   password=X      Connect succeeds only with password X (default: any password)
//   connect=0       every Connect fails
//   readonly=1      IsReadOnly answers 1
//   createlinker=0  CreateLinker fails
// Variants built with STUB_WITHOUT_SAVE_EYE or STUB_WITHOUT_INIT_DATABASE lack that export.
#include "database/ModuleContract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// C linkage keeps the plain function names, so a loader can look them up by name; default
// visibility exports them even when the build hides symbols.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string RootFile(const char* name)
{
  const char* root = std::getenv("KORVANE_ROOT");
  // Without KORVANE_ROOT the result is empty, which Log takes as "write nothing" and Control as
  // "use the fallback".
  return root ? std::string(root) + "/" + name : std::string();
}

void Log(const std::string& line)
{
  std::string path = RootFile("dbstub.log");
  if (path.empty()) return;
  // Opened in append mode and closed again for every line. Each call is in the file as soon as it
  // returns, and the lines of several loads of the module follow one another.
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// The value of a key of the control file; fallback when the file or the key is missing.
std::string Control(const char* key, const char* fallback)
{
  std::string path = RootFile("dbstub.ini");
  std::string value = fallback;
  // The file is read again for each question, so a test can change the module's behaviour between
  // two calls without reloading it.
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
  if (!f) return value;
  char line[512];
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\r\n")] = 0;
    // The '=' must follow the key directly, so a longer key that begins with the same letters does
    // not match. The loop goes on after a match, so the last line for a key wins.
    if (std::strncmp(line, key, n) == 0 && line[n] == '=') value = line + n + 1;
  }
  std::fclose(f);
  return value;
}

// The fallback is a marker that no ordinary control file holds, so a key with nothing after its
// '=' still counts as present.
bool Has(const char* key) { return Control(key, "\x01") != "\x01"; }

// Writes a null pointer as "(null)", which keeps it apart from an empty string in the log.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Logs the name alone; functions whose arguments matter to a test write their own line.
int Called(const char* name, int result)
{
  Log(name);
  return result;
}

}  // namespace

STUB_EXPORT int Connect(const char* path, const char* password, const char* linkerFolder, int readOnly)
{
  // Logged before the outcome is decided, so refused attempts appear too.
  Log("Connect|" + Text(path) + "|" + Text(password) + "|" + Text(linkerFolder) + "|" + std::to_string(readOnly));
  // connect=0 comes first and fails even with the right password.
  if (Control("connect", "1") == "0") return 0;
  // A null password is compared as "(null)", so it does not match an ordinary one.
  if (Has("password")) return Control("password", "") == Text(password) ? 1 : 0;
  return 1;
}

STUB_EXPORT void Disconnect() { Log("Disconnect"); }
// The answer comes from the control file alone; the readOnly argument given to Connect is logged
// but not remembered.
STUB_EXPORT int IsReadOnly() { return Called("IsReadOnly", Control("readonly", "0") == "1" ? 1 : 0); }
STUB_EXPORT int ChangeLinker(const char* linkedFile, const char* folder)
{
  Log("ChangeLinker|" + Text(linkedFile) + "|" + Text(folder));
  return 1;
}
STUB_EXPORT int CreateLinker(const char* linkedFile, const char* folder)
{
  Log("CreateLinker|" + Text(linkedFile) + "|" + Text(folder));
  // Only the exact value 0 makes it fail; a missing key or any other value means success.
  return Control("createlinker", "1") == "0" ? 0 : 1;
}
#ifndef STUB_WITHOUT_INIT_DATABASE
STUB_EXPORT int InitDatabase(const char* rootPassword)
{
  Log("InitDatabase|" + Text(rootPassword));
  return 1;
}
#endif

// From here on, counts and loads answer 0 and leave the caller's buffer untouched, while saves and
// deletes answer 1. The caller sees an empty database that accepts every write, and a record just
// saved is not found again.
STUB_EXPORT int GetGroupsCount() { return Called("GetGroupsCount", 0); }
STUB_EXPORT int LoadGroups(GroupRecord*) { return Called("LoadGroups", 0); }
STUB_EXPORT int SaveGroup(const GroupRecord*) { return Called("SaveGroup", 1); }
STUB_EXPORT int GetClinicsCount() { return Called("GetClinicsCount", 0); }
STUB_EXPORT int LoadClinics(ClinicRecord*) { return Called("LoadClinics", 0); }
STUB_EXPORT int SaveClinic(const ClinicRecord*) { return Called("SaveClinic", 1); }
STUB_EXPORT int DeleteClinic(const GUID*) { return Called("DeleteClinic", 1); }
STUB_EXPORT int GetPhysiciansCount() { return Called("GetPhysiciansCount", 0); }
STUB_EXPORT int LoadPhysicians(PhysicianRecord*) { return Called("LoadPhysicians", 0); }
STUB_EXPORT int SavePhysician(const PhysicianRecord*) { return Called("SavePhysician", 1); }
STUB_EXPORT int GetOperatorsCount() { return Called("GetOperatorsCount", 0); }
STUB_EXPORT int LoadOperators(OperatorRecord*) { return Called("LoadOperators", 0); }
STUB_EXPORT int SaveOperator(const OperatorRecord*) { return Called("SaveOperator", 1); }
STUB_EXPORT int GetPatientsCount() { return Called("GetPatientsCount", 0); }
STUB_EXPORT int LoadPatients(PatientRecord*) { return Called("LoadPatients", 0); }
STUB_EXPORT int SavePatient(const PatientRecord*) { return Called("SavePatient", 1); }
STUB_EXPORT int DeletePatient(const GUID*) { return Called("DeletePatient", 1); }
STUB_EXPORT int GetEyesCount(const GUID*) { return Called("GetEyesCount", 0); }
STUB_EXPORT int LoadEyes(const GUID*, EyeRecord*) { return Called("LoadEyes", 0); }
#ifndef STUB_WITHOUT_SAVE_EYE
STUB_EXPORT int SaveEye(const EyeRecord*) { return Called("SaveEye", 1); }
#endif
STUB_EXPORT int GetExamsCount(const GUID*) { return Called("GetExamsCount", 0); }
STUB_EXPORT int LoadExamHeaders(const GUID*, ExamHeaderRecord*) { return Called("LoadExamHeaders", 0); }
STUB_EXPORT int SaveExamHeader(const ExamHeaderRecord*) { return Called("SaveExamHeader", 1); }
// Size 0 fits the rest: no exam has data, whatever was passed to SaveExam before.
STUB_EXPORT int GetExamSize(const GUID*) { return Called("GetExamSize", 0); }
STUB_EXPORT int LoadExam(const GUID*, void*, int) { return Called("LoadExam", 0); }
STUB_EXPORT int SaveExam(const GUID*, const void*, int) { return Called("SaveExam", 1); }
STUB_EXPORT int DeleteExam(const GUID*) { return Called("DeleteExam", 1); }
STUB_EXPORT int GetCalibrationSize(const GUID*) { return Called("GetCalibrationSize", 0); }
STUB_EXPORT int LoadCalibration(const GUID*, void*, int) { return Called("LoadCalibration", 0); }
STUB_EXPORT int SaveCalibration(const GUID*, const void*, int) { return Called("SaveCalibration", 1); }
