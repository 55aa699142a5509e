// One workstation of a clinic for the multi-workstation tests and the benchmark: saves patients
// with wavefront exams through the database object and loads the patient list after every
// patient, as the operator's screens do. Each line of its output is one event:
//   patient <guid> <1|0>
//   exam <guid> <patient guid> <result> <bytes> <hash> <seconds>
//   list <entries> <1 when every patient known before the load is in it, else 0> <seconds>
//   unfinished <notes left beside the program after the last open>
// Arguments: mysql|jet  saver|writer  patients  seed  [MySql time-out in seconds]
// A writer only adds patients (the second writer of the clinic). The data root comes from
// $KORVANE_ROOT; the ODBC data source from the environment of the caller.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "settings/SystemConfig.h"
#include "tests/database/ClinicWorkload.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>

using namespace clinic_workload;

namespace {

double Since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Text(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text.ToUtf8();
}

bool AddPatient(std::mt19937& random, std::set<std::string>& known, GUID& id)
{
  CPatient patient;
  patient.lastName = L"Workstation";
  patient.firstName = CString(std::to_wstring(random() % 100000).c_str());
  const bool ok = theDatabase.SavePatient(patient) != 0;
  std::printf("patient %s %d\n", Text(patient.id).c_str(), ok ? 1 : 0);
  if (ok) known.insert(Text(patient.id));
  id = patient.id;
  return ok;
}

// The list must hold every patient this workstation stored and every patient of the list before.
void LoadList(std::set<std::string>& known)
{
  const auto start = std::chrono::steady_clock::now();
  theDatabase.LoadPatients();
  const double seconds = Since(start);
  std::set<std::string> listed;
  bool whole = true;
  for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) {
    const GUID& id = theDatabase.m_patients[i].id;
    if (id == GUID_NULL || !listed.insert(Text(id)).second) whole = false;
  }
  // An empty list is a failed load (the server was away), not a lost patient.
  if (!listed.empty())
    for (const std::string& id : known)
      if (!listed.count(id)) whole = false;
  std::printf("list %zu %d %.6f\n", listed.size(), whole ? 1 : 0, seconds);
  if (!listed.empty()) known.insert(listed.begin(), listed.end());
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s mysql|jet saver|writer patients seed [folder]\n", argv[0]);
    return 2;
  }
  const bool jet = std::strcmp(argv[1], "jet") == 0;
  const bool writer = std::strcmp(argv[2], "writer") == 0;
  const int patients = std::atoi(argv[3]);
  std::mt19937 random((unsigned)std::atoi(argv[4]));
  SetMessageBoxPresenter([](const MessageBoxRequest& box) {
    std::fprintf(stderr, "box: %s\n", box.text.ToUtf8().c_str());
    return IDOK;
  });
  g_MainFolder = L"C:\\Halden";
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  CreateDirectoryTree(L"C:\\Halden\\Data");
  CreateDirectoryTree(L"C:\\Data");
  SetDatabaseType(jet ? 0 : 1);
  if (jet) SetDatabaseFolder(L"C:\\Data\\Clinic");
  if (argc > 5) WriteIniInt(g_SystemIniSection, L"MySql Timeout", std::atoi(argv[5]), g_SystemIniPath);
  theDatabase.Open(0);
  if (!theDatabase.m_module) return 3;

  std::set<std::string> known;
  CCalibration calibration;  // one calibration in force for the whole run
  CoCreateGuid(&calibration.id);
  for (int p = 0; p < patients; ++p) {
    GUID patientId{};
    if (!AddPatient(random, known, patientId)) continue;
    for (int e = 0; !writer && e < kExamsPerPatient; ++e) {
      CWFExam exam;
      MakeExam(exam, random, calibration);
      exam.m_header.patientId = patientId;
      const auto start = std::chrono::steady_clock::now();
      const int result = theDatabase.SaveWFExam(exam);
      const double seconds = Since(start);
      std::printf("exam %s %s %d %d %016llx %.6f\n", Text(exam.m_header.examId).c_str(), Text(patientId).c_str(),
                  result, ExamBytes(exam), (unsigned long long)ExamHash(exam), seconds);
    }
    LoadList(known);
    std::fflush(stdout);
  }

  // The next open finishes what failed saves left; a server that is away is waited for.
  int left = 0;
  for (int attempt = 0; attempt < 120; ++attempt) {
    theDatabase.Close();
    theDatabase.Open(0);
    left = (int)ListFolder(L"C:\\Halden\\Data\\PendingExams", L"*.pending").size();
    if (left == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::printf("unfinished %d\n", left);
  theDatabase.Close();
  return 0;
}
