// Loading the patient table of a large database through the Jet module, against a plain SQLite
// scan of the same table in the same run.
#include "database/ModuleContract.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "tools/bench/BenchPatientFill.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What any reader of the table must at least do: visit every row and every column.
double PlainScan(const std::string& file, int& rows)
{
  auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Patients ORDER BY ID ASC", -1, &st, nullptr);
  rows = 0;
  size_t bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const unsigned char* t = sqlite3_column_text(st, c);
      if (t) bytes += (size_t)sqlite3_column_bytes(st, c);
    }
    ++rows;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (bytes == 0) rows = -rows;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
  int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string root = std::filesystem::temp_directory_path().string() + "/korvane-bench-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  setenv("KORVANE_ROOT", root.c_str(), 1);

  HMODULE module = LoadLibrary(L"qormsjet31.dll");
  if (!module) {
    std::fprintf(stderr, "qormsjet31 not found beside the benchmark\n");
    return 1;
  }
  auto connect = reinterpret_cast<PFN_Connect>(GetProcAddress(module, "Connect"));
  auto disconnect = reinterpret_cast<PFN_Disconnect>(GetProcAddress(module, "Disconnect"));
  auto count = reinterpret_cast<PFN_GetPatientsCount>(GetProcAddress(module, "GetPatientsCount"));
  auto load = reinterpret_cast<PFN_LoadPatients>(GetProcAddress(module, "LoadPatients"));
  if (!connect("C:\\Bench", "", "", 0)) return 1;
  disconnect();
  std::string file = MapPath(L"C:\\Bench\\qor.mdb");
  if (!FillBenchPatients(file, patients)) return 1;

  int rows = 0;
  double plain = PlainScan(file, rows);
  plain = std::min(plain, PlainScan(file, rows));

  // The caller's array is allocated once, outside the timing, as the database object owns it.
  std::vector<PatientRecord> records((size_t)patients);
  double best = 1e9;
  int loaded = 0;
  connect("C:\\Bench", "", "", 1);
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    int n = count();
    if (n == patients && load(records.data())) loaded = n;
    best = std::min(best, Seconds(start));
  }
  disconnect();
  std::printf("patients: %d (plain scan saw %d)\n", loaded, rows);
  std::printf("module count + load: %.3f s, plain SQLite scan: %.3f s, ratio %.2f (goal within 3)\n", best, plain,
              best / plain);
  FreeLibrary(module);
  std::filesystem::remove_all(root);
  return loaded == patients ? 0 : 1;
}
