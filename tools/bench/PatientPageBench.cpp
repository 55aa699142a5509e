// The patient page on 100,000 patients of the embedded database: the first show of the page and
// the rebuild after one letter in "Last name", against the module's own table load in the
// same run.
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "database/Database.h"
#include "database/ModuleContract.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchDataRoot.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Fill(const std::string& file, int patients)
{
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Patients (PatientID, GroupID, CustomID, LastName, FirstName, MiddleName, Sex, "
                     "BirthYear, BirthMonth, BirthDay, Note, RegistrationYear, RegistrationMonth, RegistrationDay, "
                     "RegistrationHour, RegistrationMinute, RegistrationExtra) VALUES (?1, '{00000000-0000-0000-"
                     "0000-000000000000}', ?2, ?3, 'Anna', '', 2, 1970, 5, 17, 'note', 2020, 3, 1, 8, 5, 0)",
                     -1, &st, nullptr);
  char id[64], custom[32], last[32];
  for (int i = 0; i < patients; ++i) {
    std::snprintf(id, sizeof id, "{%08x-0000-0000-0000-000000000000}", i);
    std::snprintf(custom, sizeof custom, "C%07d", i);
    std::snprintf(last, sizeof last, "%c%cname%d", 'A' + i % 26, 'a' + (i / 26) % 26, i);
    sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, custom, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, last, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return false;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string root = MakeBenchDataRoot();
  if (root.empty()) return 1;

  {
    HMODULE module = LoadLibrary(L"qormsjet62.dll");
    if (!module) {
      std::fprintf(stderr, "qormsjet62 not found beside the benchmark\n");
      return 1;
    }
    auto connect = reinterpret_cast<PFN_Connect>(GetProcAddress(module, "Connect"));
    auto disconnect = reinterpret_cast<PFN_Disconnect>(GetProcAddress(module, "Disconnect"));
    if (!connect("C:\\Halden\\Data\\MSJet", "", "", 0)) return 1;
    disconnect();
    FreeLibrary(module);
  }
  if (!Fill(MapPath(L"C:\\Halden\\Data\\MSJet\\qor.mdb"), patients)) return 1;

  korvane::ui::test::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  CreateGlobalObjects(L"C:\\Halden\\Absent.dll");
  auto start = std::chrono::steady_clock::now();
  theApp.InitInstance();
  korvane::ui::test::RunUntilIdle();
  const double firstShow = Seconds(start);
  auto* main = static_cast<CMainWnd*>(theApp.m_pMainWnd);
  if (!main) return 1;
  const int shown = main->m_PatientList.GetItemCount();

  double load = 1e9;
  for (int run = 0; run < 3; ++run) {
    start = std::chrono::steady_clock::now();
    theDatabase.LoadPatients();
    load = std::min(load, Seconds(start));
  }
  double rebuild = 1e9;
  int found = 0;
  for (int run = 0; run < 3; ++run) {
    main->m_SearchEdits[1].SetWindowText(L"");
    korvane::ui::test::RunUntilIdle();
    start = std::chrono::steady_clock::now();
    main->m_SearchEdits[1].SetWindowText(L"B");
    korvane::ui::test::RunUntilIdle();
    main->UpdateWindow();
    rebuild = std::min(rebuild, Seconds(start));
    found = main->m_PatientList.GetItemCount();
  }
  std::printf("patients: %d listed at start, %d found by \"B\"\n", shown, found);
  std::printf("module patient-table load: %.3f s (reference)\n", load);
  std::printf("first show of the page: %.3f s (goal under 1 s)\n", firstShow);
  std::printf("rebuild after one letter: %.3f s, %.3f s above the table load (goal under 0.050 s), ratio %.2f\n",
              rebuild, rebuild - load, rebuild / load);
  main->DestroyWindow();
  korvane::ui::test::RunUntilIdle();
  theApp.ExitInstance();
  DestroyGlobalObjects();
  std::filesystem::remove_all(root);
  return shown == patients ? 0 : 1;
}
