// The patient page on 100,000 patients of the embedded database: the first show of the page and
// the answer to each letter typed in "Last name", against the module's own table load in the
// same run. The rows a search shows are checked against the names the fill gave the patients,
// so that no shortcut is timed.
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
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The last name Fill gives patient i: a first letter of 26, a second of 26, then the number.
void LastName(int i, char (&last)[32]) { std::snprintf(last, sizeof last, "%c%cname%d", 'A' + i % 26, 'a' + (i / 26) % 26, i); }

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
    LastName(i, last);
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

// How many of the patients Fill made have a last name starting with text, case ignored.
int Matching(int patients, const wchar_t* text)
{
  const std::wstring typed = text;
  int n = 0;
  char last[32];
  for (int i = 0; i < patients; ++i) {
    LastName(i, last);
    bool same = typed.size() <= std::strlen(last);
    for (size_t k = 0; same && k < typed.size(); ++k) same = std::tolower(last[k]) == std::tolower((int)typed[k]);
    n += same;
  }
  return n;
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

  // Typed letter by letter after an empty field, as the operator types; the fastest of three.
  struct Letter {
    const wchar_t* text;
    double seconds;
    int rows;
  };
  Letter letters[] = {{L"B", 1e9, 0}, {L"Bb", 1e9, 0}, {L"Bbn", 1e9, 0}, {L"", 1e9, 0}};
  bool right = true;
  CEdit& edit = main->m_SearchEdits[1];
  for (int run = 0; run < 3; ++run) {
    edit.SetWindowText(L"");
    korvane::ui::test::RunUntilIdle();
    for (Letter& letter : letters) {
      start = std::chrono::steady_clock::now();
      edit.SetWindowText(letter.text);
      korvane::ui::test::RunUntilIdle();
      main->UpdateWindow();
      letter.seconds = std::min(letter.seconds, Seconds(start));
      letter.rows = main->m_PatientList.GetItemCount();
      const int expected = Matching(patients, letter.text);
      if (letter.rows != expected) right = false;
      for (int r = 0; r < letter.rows; ++r) {
        const CString last = main->m_PatientList.GetItemText(r, 2);
        const CString typed = letter.text;
        if (last.Left(typed.GetLength()).CompareNoCase(typed) != 0) right = false;
      }
    }
  }
  std::printf("patients: %d listed at start\n", shown);
  std::printf("module patient-table load: %.3f s (reference)\n", load);
  std::printf("first show of the page: %.3f s (goal under 1 s), ratio %.2f to the table load\n", firstShow,
              firstShow / load);
  for (const Letter& letter : letters)
    std::printf("search \"%ls\" (%s): %.3f s for %d rows (goal under 0.050 s), ratio %.3f to the table load\n",
                letter.text, *letter.text ? "a letter typed" : "the field emptied", letter.seconds, letter.rows,
                letter.seconds / load);
  if (!right) std::printf("WRONG: a search listed other patients than the ones its letters name\n");
  main->DestroyWindow();
  korvane::ui::test::RunUntilIdle();
  theApp.ExitInstance();
  DestroyGlobalObjects();
  std::filesystem::remove_all(root);
  return shown == patients && right ? 0 : 1;
}
