/*
 * Loads the qormsjet31 and qormsjet62 modules by name, calls their exports through GetProcAddress
 * and checks the results from two sides: what the module returns, and what the SQLite file on disk
 * really holds. The usual path is to load a module, connect to a folder, save or load packed
 * records, and then look into qor.mdb with a separate SQLite connection. Where a test edits,
 * resizes or copies the database file, it first lets the module go out of scope, which disconnects
 * and unloads it. A module takes one connection at a time, so a second connect needs a disconnect
 * before it. The last two tests cover opening a folder through a linked database, including
 * recovery after a writer died.
 */
#include "database/ModuleContract.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives a repeatable GUID in which just Data1 depends on n, so different numbers mean different
// records and the text form can be predicted. For n = 1 Data1 is 0xA0000001 and the last eight
// bytes run from F0 to F7.
GUID MakeGuid(uint32_t n)
{
  GUID g{};
  g.Data1 = 0xA0000000u + n;
  g.Data2 = 0x1234;
  g.Data3 = 0xABCD;
  for (int i = 0; i < 8; ++i) g.Data4[i] = (uint8_t)(0xF0 + i);
  return g;
}

// One loaded module with its bound functions.
struct Module {
  // Stays null when the library cannot be loaded; the destructor then has nothing to disconnect or
  // free.
  HMODULE handle = nullptr;
  explicit Module(const wchar_t* name) { handle = LoadLibrary(name); }
  // Disconnects before the library is unloaded, because the function pointer is valid only while
  // the module is mapped. Tests use the end of a scope as their way to close the database before
  // they touch the file themselves.
  ~Module()
  {
    if (handle) {
      if (auto d = fn<PFN_Disconnect>("Disconnect")) d();
      FreeLibrary(handle);
    }
  }
  // The cast is unchecked: F has to match the exported signature exactly. A name that is not
  // exported gives null, so a call made directly on the result presumes that the export exists.
  template <class F>
  F fn(const char* name) const
  {
    return reinterpret_cast<F>(GetProcAddress(handle, name));
  }
};

// Rows of a table as the file holds them, read straight from SQLite.
std::vector<std::vector<std::string>> Query(const std::string& file, const std::string& sql)
{
  // A file that cannot be opened, a statement that does not compile and a query without matches
  // all come back as an empty list. Tests that index into the result therefore check its size
  // first or ask for count(*), which yields one row.
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        // SQLite returns a null pointer for an SQL NULL, and a std::string must not be built from
        // null. NULL and empty text thus look the same to the caller.
        row.push_back(t ? (const char*)t : "");
      }
      rows.push_back(row);
    }
  }
  // The statement has to be finalized first, since sqlite3_close refuses to close a connection
  // that still has one. Finalizing null, after a failed prepare, does nothing.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

bool Exec(const std::string& file, const std::string& sql)
{
  sqlite3* db = nullptr;
  // Unlike the read-only open in Query, this one creates a missing file, so a wrong path would
  // show up as a missing table and not as a failed open.
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // sqlite3_exec runs several statements separated by semicolons and stops at the first error.
  // Statements before that one keep their effect unless they were inside a transaction.
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

std::vector<std::string> Columns(const std::string& file, const std::string& table)
{
  std::vector<std::string> names;
  for (auto& row : Query(file, "PRAGMA table_info(\"" + table + "\")")) names.push_back(row[1]);
  return names;
}

class JetModuleTest : public korvane::test::DataRootTest {
protected:
  // SQLite and truncate work on host paths, while the modules take Windows paths; this bridges the
  // two for the same file.
  std::string Local(const wchar_t* path) { return MapPath(path); }
};

TEST_F(JetModuleTest, BothModulesExportTheirFunctionList)
{
  // The mask bit selects the functions a module must export: 1u << 2 is 4 for qormsjet31 and 1u <<
  // 0 is 1 for qormsjet62. An entry whose types value is 5 would be demanded from both.
  struct { const wchar_t* name; unsigned typeBit; int expected; } modules[] = {
    {L"qormsjet31.dll", 1u << 2, 32},
    {L"qormsjet62.dll", 1u << 0, 35},
  };
  for (const auto& m : modules) {
    Module module(m.name);
    ASSERT_NE(module.handle, nullptr) << ResolveLibraryPath(m.name);
    // Counting the checked entries keeps the loop from passing on an empty selection, and makes a
    // changed binding list fail here until the expected number is adjusted.
    int bound = 0;
    for (const auto& f : kModuleBindingList) {
      if (!(f.types & m.typeBit)) continue;
      EXPECT_NE(module.fn<void (*)()>(f.name), nullptr) << f.name;
      ++bound;
    }
    EXPECT_EQ(bound, m.expected);
  }
}

// Checks the schema of a new database for columns, indexes and relations, then connects a second
// time to show that schema creation can be repeated on an existing file.
TEST_F(JetModuleTest, ConnectCreatesTheSchema)
{
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 0);
  EXPECT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 0);  // already open

  std::string file = Local(L"C:\\Db\\qor.mdb");
  // The lists are compared as vectors, so the order of the columns counts as well as their names.
  std::map<std::string, std::vector<std::string>> expected = {
    {"Groups", {"ID", "GroupID", "Name"}},
    {"Clinics", {"ID", "ClinicID", "Name", "Address1", "Address2", "City", "State", "Zip", "Country"}},
    {"Physicians", {"ID", "PhysicianID", "LastName", "FirstName"}},
    {"Operators", {"ID", "OperatorID", "LastName", "FirstName"}},
    {"Patients", {"ID", "PatientID", "GroupID", "CustomID", "LastName", "FirstName", "MiddleName", "Sex",
                  "BirthYear", "BirthMonth", "BirthDay", "Address1", "Address2", "City", "State", "Zip", "Country",
                  "HomePhone", "WorkPhone", "EMail", "Note", "RegistrationYear", "RegistrationMonth",
                  "RegistrationDay", "RegistrationHour", "RegistrationMinute", "RegistrationExtra"}},
    {"Eyes", {"ID", "EyeID", "PatientID", "Type", "ManifestVertex", "ManifestSphere", "ManifestCylinder",
              "ManifestAxis", "K1", "K2", "K2Axis"}},
    {"ExamHeaders", {"ID", "ExamID", "PatientID", "ClinicID", "PhysicianID", "OperatorID", "CalibrationID", "Type",
                     "ExamYear", "ExamMonth", "ExamDay", "ExamHour", "ExamMinute", "ExamSecond", "Eye", "Preop",
                     "SeriesNumber", "Reserved1", "Reserved2", "Reserved3", "Reserved4", "Note"}},
  };
  for (const auto& [table, columns] : expected) EXPECT_EQ(Columns(file, table), columns) << table;

  // Indexes that SQLite makes by itself for a constraint have NULL in the sql column. The filter
  // leaves those out and counts just the ones created by a statement.
  auto indexes = Query(file, "SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
  ASSERT_EQ(indexes.size(), 2u);
  for (auto& row : indexes) {
    EXPECT_NE(row[1].find("UNIQUE"), std::string::npos) << row[1];
    EXPECT_TRUE((row[0] == "Patients" && row[1].find("\"PatientID\"") != std::string::npos) ||
                (row[0] == "ExamHeaders" && row[1].find("\"ExamID\"") != std::string::npos))
        << row[0] << ": " << row[1];
  }
  for (const char* child : {"Eyes", "ExamHeaders"}) {
    auto fks = Query(file, std::string("PRAGMA foreign_key_list(\"") + child + "\")");
    ASSERT_EQ(fks.size(), 1u) << child;
    EXPECT_EQ(fks[0][2], "Patients");
    EXPECT_EQ(fks[0][3], "PatientID");
    EXPECT_EQ(fks[0][5], "CASCADE");  // on update
    EXPECT_EQ(fks[0][6], "CASCADE");  // on delete
  }

  m.fn<PFN_Disconnect>("Disconnect")();
  EXPECT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);  // again after disconnect, nothing doubled
  EXPECT_EQ(Query(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")[0][0], "2");
}

TEST_F(JetModuleTest, RecordsRoundTripAndSaveReplacesByGuid)
{
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  GroupRecord g{};
  g.id = MakeGuid(1);
  std::strcpy(g.name, "First");
  ASSERT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  // The same GUID with another name must overwrite the stored row. A plain insert would leave two
  // rows and make the count below 2.
  std::strcpy(g.name, "Second");
  ASSERT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  ASSERT_EQ(m.fn<PFN_GetGroupsCount>("GetGroupsCount")(), 1);
  GroupRecord back{};
  ASSERT_EQ(m.fn<PFN_LoadGroups>("LoadGroups")(&back), 1);
  // The comparison covers the bytes after the terminator too. It works because g began as zeros
  // and "Second" is longer than "First", so nothing of the older name is left behind it.
  EXPECT_EQ(std::memcmp(&back, &g, sizeof g), 0);
  auto rows = Query(Local(L"C:\\Db\\qor.mdb"), "SELECT GroupID, Name FROM Groups");
  ASSERT_EQ(rows.size(), 1u);
  // MakeGuid(1) as stored text: lower-case hexadecimal, with braces, 38 characters in all.
  EXPECT_EQ(rows[0][0], "{a0000001-1234-abcd-f0f1-f2f3f4f5f6f7}");
  EXPECT_EQ(rows[0][1], "Second");

  // Every byte of a patient reads back, the registration values and code-page text included.
  PatientRecord p;
  std::memset(&p, 0, sizeof p);
  p.id = MakeGuid(2);
  p.groupId = g.id;
  // No terminator is written here; the memset above has already put a zero after the fifty
  // letters.
  std::memset(p.lastName, 'L', 50);
  // The byte 0xFC is one code-page character. The hexadecimal escape ends there because the
  // following r is no hexadecimal digit.
  std::strcpy(p.firstName, "J\xFCrgen");
  std::strcpy(p.note, "Chinese*C2810*A*");
  p.birthYear = 1970;
  p.sex = 2;
  p.registrationYear = 2026;
  p.registrationExtra = -7;
  ASSERT_EQ(m.fn<PFN_SavePatient>("SavePatient")(&p), 1);
  ASSERT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 1);
  PatientRecord pb;
  // Filled with a pattern other than zero, so that a byte LoadPatients leaves untouched makes the
  // comparison fail.
  std::memset(&pb, 0xCC, sizeof pb);
  ASSERT_EQ(m.fn<PFN_LoadPatients>("LoadPatients")(&pb), 1);
  EXPECT_EQ(std::memcmp(&pb, &p, sizeof p), 0);

  EyeRecord e{};
  e.id = MakeGuid(3);
  e.patientId = p.id;
  e.eye = 2;
  e.manifestSphere = -1.2345678;
  e.k2Axis = 95;
  ASSERT_EQ(m.fn<PFN_SaveEye>("SaveEye")(&e), 1);
  ASSERT_EQ(m.fn<PFN_GetEyesCount>("GetEyesCount")(&p.id), 1);
  EyeRecord eb{};
  ASSERT_EQ(m.fn<PFN_LoadEyes>("LoadEyes")(&p.id, &eb), 1);
  EXPECT_EQ(std::memcmp(&eb, &e, sizeof e), 0);

  // An eye that names no stored patient is refused by the relation.
  EyeRecord orphan = e;
  // A fresh id makes this an insert of a new eye. With the id of e it would be a save over the
  // existing row, which is another case.
  orphan.id = MakeGuid(4);
  orphan.patientId = MakeGuid(99);
  EXPECT_EQ(m.fn<PFN_SaveEye>("SaveEye")(&orphan), 0);
}

// A load is bounded by the count the caller asked for before, since the caller sized its buffer by
// that count. The test lets the table grow in between and checks that the load still writes two
// records.
TEST_F(JetModuleTest, LoadsStayWithinTheCountedRows)
{
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  for (uint32_t i = 0; i < 2; ++i) {
    GroupRecord g{};
    g.id = MakeGuid(10 + i);
    ASSERT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  }
  ASSERT_EQ(m.fn<PFN_GetGroupsCount>("GetGroupsCount")(), 2);
  // Another program adds a row between the count and the load.
  ASSERT_TRUE(Exec(Local(L"C:\\Db\\qor.mdb"), "INSERT INTO Groups (GroupID, Name) VALUES ('{x}', 'late')"));
  GroupRecord records[3];
  // The third record serves as a guard. Each of its bytes must still be 0xAB after the load, so a
  // module that wrote the late row would be caught at its first changed byte.
  std::memset(records, 0xAB, sizeof records);
  ASSERT_EQ(m.fn<PFN_LoadGroups>("LoadGroups")(records), 1);
  // Group 11 was saved second and is found second, so the late row is the one left out.
  EXPECT_EQ(records[1].id, MakeGuid(11));
  const unsigned char* guard = (const unsigned char*)&records[2];
  for (size_t i = 0; i < sizeof(GroupRecord); ++i) ASSERT_EQ(guard[i], 0xAB) << i;
}

// Builds one patient with an eye, two exams and a calibration that both exams share, then deletes
// the patient. The database rows and the exam files must go, while the calibration file stays.
TEST_F(JetModuleTest, DeletePatientRemovesExamsAndEyesButKeepsCalibrations)
{
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  PatientRecord p{};
  p.id = MakeGuid(20);
  ASSERT_EQ(m.fn<PFN_SavePatient>("SavePatient")(&p), 1);
  EyeRecord e{};
  e.id = MakeGuid(21);
  e.patientId = p.id;
  ASSERT_EQ(m.fn<PFN_SaveEye>("SaveEye")(&e), 1);
  const unsigned char data[] = {1, 2, 3, 4, 5};
  GUID cal = MakeGuid(30);
  ASSERT_EQ(m.fn<PFN_SaveCalibration>("SaveCalibration")(&cal, data, 5), 1);
  const unsigned char other[] = {9, 9};
  // Saving a calibration under a known id reports success but keeps the first data. The size asked
  // for next is therefore still 5 and not 2.
  ASSERT_EQ(m.fn<PFN_SaveCalibration>("SaveCalibration")(&cal, other, 2), 1);  // stored once
  EXPECT_EQ(m.fn<PFN_GetCalibrationSize>("GetCalibrationSize")(&cal), 5);
  for (uint32_t i = 0; i < 2; ++i) {
    ExamHeaderRecord h{};
    h.examId = MakeGuid(40 + i);
    h.patientId = p.id;
    h.calibrationId = cal;
    h.reserved3 = h.reserved4 = -1;
    ASSERT_EQ(m.fn<PFN_SaveExamHeader>("SaveExamHeader")(&h), 1);
    ASSERT_EQ(m.fn<PFN_SaveExam>("SaveExam")(&h.examId, data, 5), 1);
  }
  ASSERT_EQ(m.fn<PFN_GetExamsCount>("GetExamsCount")(&p.id), 2);
  ExamHeaderRecord headers[2] = {};
  ASSERT_EQ(m.fn<PFN_LoadExamHeaders>("LoadExamHeaders")(&p.id, headers), 1);
  // The headers come back in the order they were saved, so the second one is exam 41.
  EXPECT_EQ(headers[1].examId, MakeGuid(41));
  const int32_t reserved4 = headers[1].reserved4;  // gtest binds a reference; the record is packed
  EXPECT_EQ(reserved4, -1);
  GUID exam = MakeGuid(40);
  ASSERT_EQ(m.fn<PFN_GetExamSize>("GetExamSize")(&exam), 5);
  unsigned char buffer[5] = {};
  ASSERT_EQ(m.fn<PFN_LoadExam>("LoadExam")(&exam, buffer, 5), 1);
  EXPECT_EQ(std::memcmp(buffer, data, 5), 0);

  ASSERT_EQ(m.fn<PFN_DeletePatient>("DeletePatient")(&p.id), 1);
  EXPECT_EQ(m.fn<PFN_GetExamsCount>("GetExamsCount")(&p.id), 0);
  EXPECT_EQ(m.fn<PFN_GetEyesCount>("GetEyesCount")(&p.id), 0);
  EXPECT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 0);
  // This module reports 0 as the size of an exam whose data is gone. The file listing that follows
  // confirms that no exam file stayed behind.
  EXPECT_EQ(m.fn<PFN_GetExamSize>("GetExamSize")(&exam), 0);
  EXPECT_EQ(ListFolder(L"C:\\Db\\Exams", L"*.exam").size(), 0u);
  EXPECT_EQ(ListFolder(L"C:\\Db\\Cals", L"*.cal").size(), 1u);
  // A patient that is not stored: nothing changes, still 1.
  EXPECT_EQ(m.fn<PFN_DeletePatient>("DeletePatient")(&p.id), 1);
}

// Two separate conditions make a connection read-only even though the caller passed 0 for it: a
// database file above a size limit, and the read-only attribute on the file.
TEST_F(JetModuleTest, FileSizeAndAttributeDecideReadOnly)
{
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  }
  std::string file = Local(L"C:\\Db\\qor.mdb");
  // The limit is 1000 times 1048576, that is 1048576000 bytes. A file of exactly that size is
  // still writable, and one more byte turns it read-only.
  struct { long long size; int readOnly; } cases[] = {{1048576000LL, 0}, {1048576001LL, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(truncate(file.c_str(), (off_t)c.size), 0);  // sparse: the pages past the end read as zero
    // The module is loaded and connected anew for each size, after the file has been resized, and
    // unloaded at the end of the pass before the next truncate.
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1) << c.size;
    EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), c.readOnly) << c.size;
    GroupRecord g{};
    g.id = MakeGuid(50);
    EXPECT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), c.readOnly ? 0 : 1) << c.size;
  }
  // Back to 1048576 bytes, far below the limit, so that the attribute alone can be the cause of
  // the read-only result.
  ASSERT_EQ(truncate(file.c_str(), 1 << 20), 0);
  ASSERT_TRUE(SetFileReadOnly(L"C:\\Db\\qor.mdb", TRUE));
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 1);
  // A read-only database still takes exam files.
  GUID exam = MakeGuid(51);
  const unsigned char data[] = {7};
  EXPECT_EQ(m.fn<PFN_SaveExam>("SaveExam")(&exam, data, 1), 1);
  SetFileReadOnly(L"C:\\Db\\qor.mdb", FALSE);
}

// Missing tables and columns are added on connect, but a read-only connection has to leave the
// file as it is and cope with the gaps. The same old file is opened first read-only and then
// writable.
TEST_F(JetModuleTest, OldFilesGainColumnsOnlyWhenWritable)
{
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  }
  std::string file = Local(L"C:\\Db\\qor.mdb");
  // An older layout: no EMail column, no Eyes table.
  ASSERT_TRUE(Exec(file, "PRAGMA foreign_keys = OFF; ALTER TABLE Patients DROP COLUMN EMail; DROP TABLE Eyes;"));
  {
    Module m(L"qormsjet31.dll");
    // The last argument, 1, asks for a read-only connection.
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 1), 1);
    EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 1);
    GUID patient = MakeGuid(60);
    // The Eyes table does not exist here, yet the count is a plain 0, and the load and save after
    // it return 0 as well.
    EXPECT_EQ(m.fn<PFN_GetEyesCount>("GetEyesCount")(&patient), 0);
    EyeRecord e{};
    EXPECT_EQ(m.fn<PFN_LoadEyes>("LoadEyes")(&patient, &e), 0);
    EXPECT_EQ(m.fn<PFN_SaveEye>("SaveEye")(&e), 0);
    EXPECT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 0);
  }
  auto cols = Columns(file, "Patients");
  EXPECT_EQ(std::count(cols.begin(), cols.end(), "EMail"), 0);
  EXPECT_TRUE(Query(file, "SELECT 1 FROM sqlite_master WHERE name = 'Eyes'").empty());
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  }
  cols = Columns(file, "Patients");
  ASSERT_FALSE(cols.empty());
  // SQLite appends an added column at the end, while a new database has EMail before Note. Columns
  // of an upgraded file therefore have to be addressed by name and not by position.
  EXPECT_EQ(cols.back(), "EMail");
  EXPECT_FALSE(Query(file, "SELECT 1 FROM sqlite_master WHERE name = 'Eyes'").empty());
  // The table made during the upgrade must carry its relation to Patients too, not just its
  // columns.
  EXPECT_EQ(Query(file, "PRAGMA foreign_key_list(\"Eyes\")").size(), 1u);
}

TEST_F(JetModuleTest, LegacyPathToTheFileOpensItsFolder)
{
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Old", "", "", 0), 1);
    GroupRecord g{};
    g.id = MakeGuid(70);
    ASSERT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  }
  Module m(L"qormsjet31.dll");
  // The path now names the database file and not its folder. Finding the group saved before proves
  // that the same database was opened; the non-empty second argument does not prevent it.
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Old\\qor.mdb", "secret", "", 1), 1);
  EXPECT_EQ(m.fn<PFN_GetGroupsCount>("GetGroupsCount")(), 1);
}

TEST_F(JetModuleTest, LegacyFileOfAnyNameIsOpenedAndNothingIsCreatedBesideIt)
{
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Make", "", "", 0), 1);
    PatientRecord p{};
    p.id = MakeGuid(80);
    std::strcpy(p.lastName, "Old");
    ASSERT_EQ(m.fn<PFN_SavePatient>("SavePatient")(&p), 1);
  }
  std::vector<char> bytes;
  {
    // The copy is taken after the module has been unloaded, so the file is closed and complete
    // when it is read.
    std::vector<BYTE> raw;
    ASSERT_TRUE(ReadWholeFile(L"C:\\Make\\qor.mdb", raw));
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Legacy"));
    ASSERT_TRUE(WriteWholeFile(L"C:\\Legacy\\old.mdb", raw.data(), raw.size()));
  }
  // Captures the message boxes of the modules from here on, so that the failing connects below can
  // be checked by their text.
  korvane::test::MessageBoxRecorder boxes;
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Legacy\\old.mdb", "", "", 1), 1);
    EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 1);
    ASSERT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 1);
    PatientRecord back{};
    ASSERT_EQ(m.fn<PFN_LoadPatients>("LoadPatients")(&back), 1);
    EXPECT_STREQ(back.lastName, "Old");
  }
  EXPECT_EQ(ListFolder(L"C:\\Legacy"), std::vector<CString>{L"old.mdb"}) << "no qor.mdb or journal beside it";
  EXPECT_TRUE(ListFolder(L"C:\\Legacy", L"*", true).empty()) << "no exam or calibration folder";

  // A legacy file that is gone: the module's message, and still nothing created.
  Module m(L"qormsjet31.dll");
  ASSERT_TRUE(DeleteFile(L"C:\\Legacy\\old.mdb"));
  // Three ways to be missing: the file in an existing folder, the file together with its folder,
  // and a bare folder path. Each must give the same single message.
  for (const char* path : {"C:\\Legacy\\old.mdb", "C:\\Gone\\old.mdb", "C:\\Gone"}) {
    // Emptied for each path, so the size check counts the boxes of one connect.
    boxes.Clear();
    EXPECT_EQ(m.fn<PFN_Connect>("Connect")(path, "", "", 1), 0) << path;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << path;
    EXPECT_EQ(boxes.Boxes()[0].text, L"Failed to open main database file.") << path;
  }
  EXPECT_TRUE(ListFolder(L"C:\\Legacy").empty());
  EXPECT_FALSE(PathFileExists(L"C:\\Gone"));
}

// The key columns reject empty text and NULL in the database itself, so writers other than the
// module are held to it as well. The second half shows that a table without these constraints is
// still accepted.
TEST_F(JetModuleTest, KeysOfTheRequiredIndexesAreNeverEmpty)
{
  {
    Module m(L"qormsjet31.dll");
    ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
    PatientRecord p{};
    p.id = MakeGuid(90);
    ASSERT_EQ(m.fn<PFN_SavePatient>("SavePatient")(&p), 1);
  }
  const std::string file = Local(L"C:\\Db\\qor.mdb");
  for (const char* table : {"Patients", "ExamHeaders"}) {
    const std::string column = std::string(table) == "Patients" ? "PatientID" : "ExamID";
    auto sql = Query(file, std::string("SELECT sql FROM sqlite_master WHERE name = '") + table + "'");
    ASSERT_EQ(sql.size(), 1u);
    // Looks for this piece within the table's stored creation statement, so the remaining columns
    // do not matter. The width of 38 is the length of a GUID text with its braces.
    EXPECT_NE(sql[0][0].find("\"" + column + "\" VARCHAR(38) NOT NULL CHECK (\"" + column + "\" <> '')"),
              std::string::npos)
        << sql[0][0];
    for (const char* key : {"''", "NULL"}) {
      EXPECT_FALSE(Exec(file, std::string("INSERT INTO ") + table + " (" + column + ") VALUES (" + key + ")"))
          << table << " " << key;
    }
  }
  EXPECT_EQ(Query(file, "SELECT count(*) FROM Patients")[0][0], "1");
  // A CHECK constraint applies to updates as well as inserts. The statement fails as a whole and
  // the stored patient keeps its key.
  EXPECT_FALSE(Exec(file, "UPDATE Patients SET PatientID = ''"));
  EXPECT_EQ(Query(file, "SELECT count(*) FROM Patients WHERE PatientID <> ''")[0][0], "1");

  // A file made before the keys were required keeps opening and saving.
  ASSERT_TRUE(Exec(file, "PRAGMA foreign_keys = OFF; DROP TABLE Eyes; DROP TABLE Patients; "
                         "CREATE TABLE Patients (ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, PatientID TEXT(38));"));
  Module m(L"qormsjet31.dll");
  ASSERT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
  PatientRecord p{};
  p.id = MakeGuid(91);
  EXPECT_EQ(m.fn<PFN_SavePatient>("SavePatient")(&p), 1);
  EXPECT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 1);
}

TEST_F(JetModuleTest, ConnectFailuresAreReported)
{
  korvane::test::MessageBoxRecorder boxes;
  // One module instance goes through both failures, which shows that a refused connect does not
  // block a later attempt.
  Module m(L"qormsjet31.dll");
  EXPECT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Missing\\Deeper", "", "", 0), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Failed to create database folder.");
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
  // Nothing is usable afterwards, and nothing crashes.
  EXPECT_EQ(m.fn<PFN_GetPatientsCount>("GetPatientsCount")(), 0);
  GroupRecord g{};
  EXPECT_EQ(m.fn<PFN_SaveGroup>("SaveGroup")(&g), 0);
  EXPECT_EQ(m.fn<PFN_LoadGroups>("LoadGroups")(&g), 0);

  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Junk"));
  const char junk[] = "not a database";
  // Fifteen bytes, terminator included, are shorter than the header of an SQLite file. SQLite
  // notices such content when it first reads the file and not when it opens it.
  ASSERT_TRUE(WriteWholeFile(L"C:\\Junk\\qor.mdb", junk, sizeof junk));
  EXPECT_EQ(m.fn<PFN_Connect>("Connect")("C:\\Junk", "", "", 0), 0);
  // The recorder was not cleared, so the first failure is still in the list and the new box has
  // index 1.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, L"Failed to open database.");
}

// With a third argument, qormsjet62 connects to the data folder only if the linked database in the
// given folder points to it. The test goes through a missing link, a matching one and one that
// points elsewhere.
TEST_F(JetModuleTest, TypeZeroOpensThroughItsLinkedDatabase)
{
  Module m(L"qormsjet62.dll");
  auto connect = m.fn<PFN_Connect>("Connect");
  auto disconnect = m.fn<PFN_Disconnect>("Disconnect");
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data"));
  // The empty third argument connects without a linked database. This first connection creates the
  // database that the link later refers to.
  ASSERT_EQ(connect("C:\\Data\\Clinic", "", "", 0), 1);
  disconnect();
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic"));
  // No linked database yet: the final connection is refused.
  EXPECT_EQ(connect("C:\\Data\\Clinic", "", "C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic", 0), 0);
  // CreateLinker takes the full path of the linker file and then the data folder, whereas Connect
  // is given just the folder that holds the linker file.
  ASSERT_EQ(m.fn<PFN_CreateLinker>("CreateLinker")("C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic\\qor_linker.mdb",
                                                   "C:\\Data\\Clinic"),
            1);
  ASSERT_EQ(connect("C:\\Data\\Clinic", "", "C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic", 0), 1);
  EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 0);
  ClinicRecord c{};
  c.id = MakeGuid(80);
  std::strcpy(c.name, "Clinic");
  ASSERT_EQ(m.fn<PFN_SaveClinic>("SaveClinic")(&c), 1);
  ASSERT_EQ(m.fn<PFN_GetClinicsCount>("GetClinicsCount")(), 1);
  ASSERT_EQ(m.fn<PFN_DeleteClinic>("DeleteClinic")(&c.id), 1);
  EXPECT_EQ(m.fn<PFN_GetClinicsCount>("GetClinicsCount")(), 0);
  disconnect();
  // A linked database of another folder does not open this one.
  ASSERT_EQ(m.fn<PFN_ChangeLinker>("ChangeLinker")("C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic\\qor_linker.mdb",
                                                   "C:\\Data\\Other"),
            1);
  EXPECT_EQ(connect("C:\\Data\\Clinic", "", "C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic", 0), 0);
}


// A process killed in the middle of a write to the linked database leaves its rollback journal;
// the next start must still open the folder through it, with the links as they were.
TEST_F(JetModuleTest, LinkedDatabaseOpensAfterAWriteToItWasKilled)
{
  Module m(L"qormsjet62.dll");
  auto connect = m.fn<PFN_Connect>("Connect");
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data"));
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic"));
  const CString linked = L"C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic\\qor_linker.mdb";
  ASSERT_EQ(connect("C:\\Data\\Clinic", "", "", 0), 1);
  m.fn<PFN_Disconnect>("Disconnect")();
  ASSERT_EQ(m.fn<PFN_CreateLinker>("CreateLinker")(CStringA(linked), "C:\\Data\\Clinic"), 1);

  // The writer changes every link and spills the change into the file before it dies.
  const std::string file = MapPath(linked);
  // The write happens in a child process so that it can end without closing the database. The
  // parent keeps its loaded module and does the opening afterwards.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
    // The transaction is begun and not committed. A cache of one page forces SQLite to write
    // changed pages into the file early, and before that it must save the old pages in the
    // journal.
    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN; UPDATE Links SET SourceFolder = 'C:\\Data\\Other';"
                 "CREATE TABLE Filler (x BLOB);", nullptr, nullptr, nullptr);
    // About 800000 bytes of blobs, far more than the cache holds, so pages are sure to spill.
    for (int i = 0; i < 200; ++i)
      sqlite3_exec(db, "INSERT INTO Filler VALUES (zeroblob(4000))", nullptr, nullptr, nullptr);
    // _exit skips destructors and exit handlers. A regular close would roll the transaction back
    // and remove the journal that the test needs.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Confirms that the interrupted state was really produced; without a journal the rest would pass
  // without testing anything.
  ASSERT_TRUE(FileExists(linked + L"-journal"));

  // Success means that the old pages were restored from the journal. Had the changed link to the
  // other folder survived, the connect would be refused as in the test before.
  EXPECT_EQ(connect("C:\\Data\\Clinic", "", "C:\\Halden\\Data\\HaldenLinkerServer\\C_Data_Clinic", 0), 1);
  EXPECT_EQ(m.fn<PFN_IsReadOnly>("IsReadOnly")(), 0);
  EXPECT_FALSE(FileExists(linked + L"-journal"));
}

}  // namespace
