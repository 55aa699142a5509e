// Patients of the benchmarks on the embedded database, written straight into its file in one
// transaction: a clinic's 100,000 take a second or two.
#pragma once

#include "foundation/NonLatinName.h"
#include "platform/base/String.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>

// The last name FillBenchPatients gives patient i, as the list shows it: a first letter of 26, a
// second of 26, then the number; every twentieth a Czech or a Chinese name with the number.
inline std::wstring BenchLastName(int i)
{
  const std::wstring number = std::to_wstring(i);
  if (i % 20 == 0) return ((i / 20) % 2 ? L"\u5f20\u4f1f" : L"\u0158eho\u0159") + number;
  return std::wstring{(wchar_t)(L'A' + i % 26), (wchar_t)(L'a' + (i / 26) % 26)} + L"name" + number;
}

// The GUID text of patient i, as the program writes GUIDs.
inline std::string BenchPatientGuid(int i)
{
  char id[64];
  std::snprintf(id, sizeof id, "{%08x-0000-0000-0000-000000000000}", (unsigned)i);
  return id;
}

// Adds the patients to the tables of a database the module has made.
inline bool FillBenchPatients(const std::string& file, int patients)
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
  char custom[32];
  bool ok = st != nullptr;
  for (int i = 0; ok && i < patients; ++i) {
    std::snprintf(custom, sizeof custom, "C%07d", i);
    // Stored as the patient dialog stores it; these codes are plain ASCII.
    const std::string last = EncodeNonLatinName(CString(BenchLastName(i).c_str())).ToUtf8();
    sqlite3_bind_text(st, 1, BenchPatientGuid(i).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, custom, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, last.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  sqlite3_close(db);
  return ok;
}
