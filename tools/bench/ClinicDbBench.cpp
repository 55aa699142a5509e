// A clinic's patient table at its real size: the embedded database and the tests' private server,
// each filled to 2,000 and to 100,000 patients in the same run. For each: the patient list's load
// (Refresh), the raw fetch of the same rows through the module's own query (the reference), Open
// of one patient, the save of a wavefront exam and the return to the patient page. A click must
// cost what it returns: Open and the save at 100,000 within 1.5 times their time at 2,000 plus
// 10 ms, the list's load within twice the raw fetch, the return within 1.3 times the list's load.
// Usage: clinic_db_bench [small large]; every figure is the best of five.
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "foundation/GuidText.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/PatientRows.h"
#include "tests/common/MariaDbServer.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tools/bench/BenchDataRoot.h"
#include "tools/bench/BenchPatientFill.h"
#include "tools/bench/BenchTiming.h"
#include "tools/bench/ClinicDbRawFetch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using korvane::test::MariaDbServer;

const wchar_t* const kIni = L"C:\\Halden\\Halden620sys.ini";
const wchar_t* const kSection = L"Halden 6.2.0";
constexpr int kRounds = 5;

struct Figures {
  int patients = 0;
  double list = 0, raw = 0, open = 0, save = 0, back = 0;
  bool right = true;
};

// ---- the embedded database ----

CString JetFolder(int patients)
{
  CString folder;
  folder.Format(L"C:\\Halden\\Data\\Clinic%d", patients);
  return folder;
}

// The database made by its module as an installation makes it, then filled.
bool PrepareEmbedded(int patients)
{
  const CString folder = JetFolder(patients);
  HMODULE module = LoadLibrary(L"qormsjet62.dll");
  if (!module) return false;
  auto connect = reinterpret_cast<PFN_Connect>(GetProcAddress(module, "Connect"));
  auto disconnect = reinterpret_cast<PFN_Disconnect>(GetProcAddress(module, "Disconnect"));
  const bool made = connect && disconnect && connect(CStringA(folder), "", "", 0) == 1;
  if (disconnect) disconnect();
  FreeLibrary(module);
  if (!made || !FillBenchPatients(MapPath(folder + L"\\qor.mdb"), patients)) return false;
  WritePrivateProfileString(kSection, L"Database Type", L"0", kIni);
  WritePrivateProfileString(kSection, L"Database Folder", folder, kIni);
  return true;
}

// The module's selection of the patient table, as its recordset makes it, each column read.
int RawFetchEmbedded(int patients)
{
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(MapPath(JetFolder(patients) + L"\\qor.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    return -1;
  static const char* const kColumns[] = {
    "PatientID", "GroupID", "CustomID", "LastName", "FirstName", "MiddleName", "Sex", "BirthYear", "BirthMonth",
    "BirthDay", "Address1", "Address2", "City", "State", "Zip", "Country", "HomePhone", "WorkPhone", "EMail", "Note",
    "RegistrationYear", "RegistrationMonth", "RegistrationDay", "RegistrationHour", "RegistrationMinute",
    "RegistrationExtra"};
  std::string sql = "SELECT rowid";
  for (const char* c : kColumns) sql += std::string(", \"") + c + "\"";
  sql += " FROM \"Patients\" ORDER BY \"ID\" ASC";
  sqlite3_stmt* st = nullptr;
  int rows = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    rows = 0;
    PatientRecord record;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (int c = 1; c <= (int)(sizeof kColumns / sizeof kColumns[0]); ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
          record.sex = sqlite3_column_int(st, c);
        } else if (const unsigned char* text = sqlite3_column_text(st, c)) {
          const int n = std::min(sqlite3_column_bytes(st, c), (int)sizeof record.lastName - 1);
          std::memcpy(record.lastName, text, (size_t)n);
        }
      }
      ++rows;
    }
    if (rc != SQLITE_DONE) rows = -1;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// ---- the server ----

// The schema made afresh as the database dialog's re-initialisation makes it, then filled by the
// server itself in two statements: what the clinic's years of patients left there.
bool PrepareServer(MariaDbServer& server, int patients)
{
  HMODULE module = LoadLibrary(GetDatabaseModuleFile(1));
  auto init = module ? reinterpret_cast<PFN_InitDatabase>(GetProcAddress(module, "InitDatabase")) : nullptr;
  const bool made = init && init(MariaDbServer::kRootPassword) == 1;
  if (module) FreeLibrary(module);
  if (!made) return false;
  const std::string rows = " FROM seq_0_to_" + std::to_string(patients - 1);
  const std::string id = "CONCAT('{', LPAD(LOWER(HEX(seq)), 8, '0'), '-0000-0000-0000-000000000000}')";
  // The names as the embedded fill gives them, without the coded ones.
  const std::string sql =
      "USE korvanedatabase; INSERT INTO t_patient SELECT " + id +
      ", '{00000000-0000-0000-0000-000000000000}', CONCAT('C', LPAD(seq, 7, '0')), CONCAT(CHAR(65 + seq % 26), "
      "CHAR(97 + (seq DIV 26) % 26), 'name', seq), 'Anna', '', 1970, 5, 17, 2, '', '', '', '', '', '', '', '', '', "
      "'note'" +
      rows + "; INSERT INTO t_patient_registration SELECT " + id + ", 2020, 3, 1, 8, 5, 0" + rows + ";";
  if (!server.Sql(sql)) return false;
  WritePrivateProfileString(kSection, L"Database Type", L"1", kIni);
  return true;
}

// The module's own selection of the patients with their registration values.
int RawFetchServer()
{
  static const char* const kPatient[] = {"patient_id", "patient_group_id", "custom_id", "last_name", "first_name",
                                         "middle_name", "birth_year", "birth_month", "birth_day", "sex", "address1",
                                         "address2", "city", "state", "zip", "country", "home_phone", "work_phone",
                                         "email", "notes"};
  static const char* const kRegistration[] = {"registration_year", "registration_month", "registration_day",
                                              "registration_hour", "registration_minute", "registration_extra"};
  std::string sql = "SELECT ";
  for (size_t i = 0; i < sizeof kPatient / sizeof kPatient[0]; ++i) sql += (i ? ",p." : "p.") + std::string(kPatient[i]);
  for (const char* c : kRegistration) sql += ",IFNULL(r." + std::string(c) + ",0)";
  sql += " FROM korvanedatabase.t_patient p LEFT JOIN korvanedatabase.t_patient_registration r ON "
         "r.patient_id = p.patient_id";
  return FetchRawRows("MySql", "Korvane", "BlueLamps", sql, "tttttt" "iiii" "tttttttttt" "iiiiii");
}

// ---- the clicks ----

GUID PatientGuid(int i)
{
  GUID id = GUID_NULL;
  StringToGuid(BenchPatientGuid(i).c_str(), id);
  return id;
}

Figures Measure(bool server, int patients)
{
  Figures f;
  f.patients = patients;
  CreateGlobalObjects(L"C:\\Halden\\Absent.dll");
  theApp.InitInstance();
  korvane::ui::test::RunUntilIdle();
  auto* main = static_cast<CMainWnd*>(theApp.m_pMainWnd);
  if (!main) {
    f.right = false;
    DestroyGlobalObjects();
    return f;
  }
  // The clicks in rounds, each round one of every kind, so that the load other work puts on this
  // computer meanwhile falls on all of them alike; every figure is the best of its rounds.
  CWFExam exam;
  tables_test::MakeWFExam(exam, 256, 0);
  f.list = f.raw = f.open = f.save = f.back = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    f.list = std::min(f.list, BestMs(1, [&] {
                                main->OnRefreshDatabase();
                                korvane::ui::test::RunUntilIdle();
                              }));
    f.right = f.right && main->m_PatientList.GetItemCount() == patients;
    int fetched = 0;
    f.raw = std::min(f.raw, BestMs(1, [&] { fetched = server ? RawFetchServer() : RawFetchEmbedded(patients); }));
    f.right = f.right && fetched == patients;

    // Open a patient of another part of the table each round.
    const GUID id = PatientGuid((round + 1) * patients / (kRounds + 1));
    if (!MarkOnlyPatient(*main, id)) {
      f.right = false;
      break;
    }
    f.open = std::min(f.open, BestMs(1, [&] {
                                main->OnSelectPatient();
                                korvane::ui::test::RunUntilIdle();
                              }));
    f.right = f.right && main->m_Page == 1 && main->m_CurrentPatient.id == id;

    // An exam of the open patient, stored as the accept stores it.
    exam.m_header.patientId = id;
    exam.m_header.examId = tables_test::NewGuid();
    f.save = std::min(f.save, BestMs(1, [&] { f.right = theDatabase.SaveWFExam(exam) == 1 && f.right; }));

    f.back = std::min(f.back, BestMs(1, [&] {
                                main->BackToPatientPage();
                                korvane::ui::test::RunUntilIdle();
                              }));
    f.right = f.right && main->m_Page == 0 && main->m_PatientList.GetItemCount() == patients;
  }

  main->DestroyWindow();
  korvane::ui::test::RunUntilIdle();
  theApp.ExitInstance();
  DestroyGlobalObjects();
  return f;
}

bool Report(const char* database, const Figures& small, const Figures& large)
{
  std::printf("\n%s\n", database);
  std::printf("  %-30s %10s %10s %8s   %s\n", "ms", "small", "large", "ratio", "goal at the large size");
  auto row = [](const char* what, double a, double b, const char* goal) {
    std::printf("  %-30s %10.1f %10.1f %8.2f   %s\n", what, a, b, b / a, goal);
  };
  std::printf("  %-30s %10d %10d\n", "patients", small.patients, large.patients);
  row("list load (Refresh)", small.list, large.list, "");
  row("raw fetch, the module's query", small.raw, large.raw, "");
  std::printf("  %-30s %10.2f %10.2f %8s   within 2.0\n", "list load / raw fetch", small.list / small.raw,
              large.list / large.raw, "");
  row("Open", small.open, large.open, "within 1.5 x small + 10 ms");
  row("exam save", small.save, large.save, "within 1.5 x small + 10 ms");
  row("return to the patient page", small.back, large.back, "");
  std::printf("  %-30s %10.2f %10.2f %8s   within 1.3\n", "return / list load", small.back / small.list,
              large.back / large.list, "");
  const bool open = large.open <= 1.5 * small.open + 10, save = large.save <= 1.5 * small.save + 10;
  const bool list = large.list <= 2.0 * large.raw, back = large.back <= 1.3 * large.list;
  std::printf("  goals: Open %s, save %s, list load %s, return %s\n", open ? "met" : "NOT MET", save ? "met" : "NOT MET",
              list ? "met" : "NOT MET", back ? "met" : "NOT MET");
  if (!small.right || !large.right) std::printf("  WRONG: a click did not do its work (see the counts above)\n");
  return small.right && large.right;
}

}  // namespace

int main(int argc, char** argv)
{
  const int small = argc > 2 ? std::atoi(argv[1]) : 2000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
  if (small < 8 || large < small) {
    std::fprintf(stderr, "usage: clinic_db_bench [small large], at least 8 patients\n");
    return 2;
  }
  const std::string root = MakeBenchDataRoot();
  if (root.empty()) return 1;
  korvane::ui::test::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  MariaDbServer& server = korvane::test::SharedMariaDbServer();
  if (!server.Start()) {
    std::fprintf(stderr, "server: %s\n", server.Error().c_str());
    return 1;
  }
  bool right = true;
  Figures embedded[2], mysql[2];
  const int sizes[2] = {small, large};
  for (int k = 0; k < 2; ++k) {
    if (!PrepareEmbedded(sizes[k])) {
      std::fprintf(stderr, "filling the embedded database failed\n");
      return 1;
    }
    embedded[k] = Measure(false, sizes[k]);
  }
  for (int k = 0; k < 2; ++k) {
    if (!PrepareServer(server, sizes[k])) {
      std::fprintf(stderr, "filling the server's database failed\n");
      return 1;
    }
    mysql[k] = Measure(true, sizes[k]);
  }
  right = Report("embedded database (type 0)", embedded[0], embedded[1]) && right;
  right = Report("MySQL on the private server (type 1)", mysql[0], mysql[1]) && right;
  server.Stop();
  std::filesystem::remove_all(root);
  return right ? 0 : 1;
}
