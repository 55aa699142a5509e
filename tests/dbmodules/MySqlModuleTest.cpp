/*
 * Runs the qormysqldebug module against a real MariaDB server that the tests share, and compares
 * what the module returns with what the server says when asked directly in SQL. The fixture starts
 * the server if needed, loads the module and calls InitDatabase, which rebuilds the schema, so a
 * test begins without rows or dropped tables from an earlier one. A second fixture runs one common
 * table of contract cases against this module and against qormsjet62, to hold both to the same
 * behaviour. The remaining tests cover the exact schema, the account and its password, text and
 * binary round trips, and the values returned while the server is down.
 */
#include "foundation/GuidText.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"
#include "tests/dbmodules/ContractCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include <memory>
#include <string>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using korvane::test::ContractGuid;
using korvane::test::LoadedModule;
using korvane::test::MariaDbServer;
using korvane::test::SharedMariaDbServer;

// InitDatabase needs the server's root password, unlike the other calls, which log in with the
// module's own account.
const char* const kRoot = MariaDbServer::kRootPassword;

// Exported by this module only, outside the contract.
typedef int (*PFN_DeleteEye)(const GUID* eyeId);

// The creation statements as the schema must have them, kept here independently of the module.
const std::pair<const char*, const char*> kTables[] = {
  {"t_patient_group", "CREATE TABLE  korvanedatabase.t_patient_group(group_id varchar(40) NOT NULL,name varchar(51) "
                      "NOT NULL,PRIMARY KEY  (group_id))"},
  {"t_clinic", "CREATE TABLE  korvanedatabase.t_clinic(clinic_id varchar(40) NOT NULL,clinic_name varchar(51) NOT "
               "NULL,address1 varchar(51) default '',address2 varchar(51) default '',city varchar(51) default '',"
               "state varchar(51) default '',zip varchar(21) default '',country varchar(51) default '',PRIMARY KEY  "
               "(clinic_id))"},
  {"t_physician", "CREATE TABLE  korvanedatabase.t_physician(physician_id varchar(40) NOT NULL,last_name "
                  "varchar(51) NOT NULL,first_name varchar(51) NOT NULL,PRIMARY KEY  (physician_id))"},
  {"t_operator", "CREATE TABLE  korvanedatabase.t_operator(operator_id varchar(40) NOT NULL,last_name varchar(51) "
                 "NOT NULL,first_name varchar(51) NOT NULL,PRIMARY KEY  (operator_id))"},
  {"t_patient", "CREATE TABLE  korvanedatabase.t_patient(patient_id varchar(40) NOT NULL,patient_group_id "
                "varchar(40) NOT NULL,custom_id varchar(51) NOT NULL,last_name varchar(51) NOT NULL,first_name "
                "varchar(51) NOT NULL,middle_name varchar(51) default '',birth_year int(4) default 0,birth_month "
                "int(2) default 0,birth_day int(2) default 0,sex int(2) default 0,address1 varchar(51) default '',"
                "address2 varchar(51) default '',city varchar(51) default '',state varchar(51) default '',zip "
                "varchar(21) default '',country varchar(51) default '',home_phone varchar(21) default '',work_phone "
                "varchar(21) default '',email varchar(51) default '',notes varchar(101) default '',PRIMARY KEY  "
                "(patient_id))"},
  {"t_eye", "CREATE TABLE  korvanedatabase.t_eye(eye_id varchar(40) NOT NULL,patient_id varchar(40) NOT NULL,eye "
            "int(10) NOT NULL,manifest_vertex double default 0,manifest_sphere double default 0,manifest_cylinder "
            "double default 0,manifest_axis int(10) default 0,k1 double default 0,k2 double default 0,k2_axis "
            "int(10) default 0,PRIMARY KEY  (eye_id))"},
  {"t_exam", "CREATE TABLE  korvanedatabase.t_exam(exam_id varchar(40) NOT NULL,patient_id varchar(40) NOT NULL,"
             "calibration_id varchar(40) NOT NULL,clinic_id varchar(40) NOT NULL,physician_id varchar(40) NOT NULL,"
             "operator_id varchar(40) NOT NULL,type int(5) NOT NULL,year int(4) NOT NULL,month int(2) NOT NULL,day "
             "int(2) NOT NULL,hour int(2) NOT NULL,minute int(2) NOT NULL,second int(2) NOT NULL,eye int(2) NOT "
             "NULL,preop int(2) NOT NULL,series_number int(10) NOT NULL,reserved1 int(10) NOT NULL,reserved2 "
             "int(10) NOT NULL,reserved3 int(10) NOT NULL,reserved4 int(10) NOT NULL,notes varchar(101) default "
             "'',PRIMARY KEY  (exam_id))"},
  {"t_exam_data", "CREATE TABLE  korvanedatabase.t_exam_data(exam_id varchar(40) NOT NULL,patient_id varchar(40) "
                  "NOT NULL,exam_data_size int(10) unsigned default 0,exam_data mediumblob NULL,PRIMARY KEY  "
                  "(exam_id))"},
  {"t_calibration", "CREATE TABLE  korvanedatabase.t_calibration(calibration_id varchar(40) NOT NULL,"
                    "calibration_data_size int(10) default 0,calibration_data mediumblob NULL,PRIMARY KEY  "
                    "(calibration_id))"},
};

std::string Query(const std::string& sql)
{
  // The result is plain text as the server's client prints it: tabs between columns and a newline
  // after each row, so a count of ten reads "10\n". A failed statement marks the test as failed
  // but lets it go on.
  std::string out;
  EXPECT_TRUE(SharedMariaDbServer().Sql(sql, &out)) << sql << ": " << out;
  return out;
}

class MySqlModuleTest : public korvane::test::DataRootTest {
protected:
  // The order matters: the data root must exist before the module is used, and the server must run
  // before InitDatabase can reach it. A fatal failure in SetUp makes gtest skip the test body.
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(SharedMariaDbServer().Start()) << SharedMariaDbServer().Error();
    m = std::make_unique<LoadedModule>(L"qormysqldebug.dll");
    ASSERT_NE(m->handle, nullptr) << ResolveLibraryPath(L"qormysqldebug.dll");
    // Besides checking the call, this drops what the previous test left on the shared server.
    ASSERT_EQ(Fn<PFN_InitDatabase>("InitDatabase")(kRoot), 1);
  }
  template <class F>
  F Fn(const char* name) const
  {
    return m->fn<F>(name);
  }
  // For the exported functions that create tables: they take no argument and return 1 when the
  // table was made and 0 when it was refused.
  int Create(const char* name) const { return Fn<int (*)()>(name)(); }
  std::unique_ptr<LoadedModule> m;
};

TEST_F(MySqlModuleTest, ExportsTheTypeOneFunctionsAndNoConnection)
{
  int bound = 0;
  for (const auto& f : kModuleBindingList) {
    // Bit 1 of the mask, value 2, marks the functions of this module's type.
    bool typeOne = (f.types & 0b010) != 0;
    // Checks both directions: a function of the type must be exported, and one outside the type
    // must not be.
    EXPECT_EQ(Fn<void (*)()>(f.name) != nullptr, typeOne) << f.name;
    // The bool adds 1 or 0, so the sum is the number of entries that belong to the type.
    bound += typeOne;
  }
  EXPECT_EQ(bound, 29);
  for (const char* name : {"InitDatabase", "DeleteEye", "CreatePatientGroupTable", "CreateClinicTable",
                           "CreatePhysicianTable", "CreateOperatorTable", "CreatePatientTable", "CreateEyeTable",
                           "CreateExamTable", "CreateCalibrationTable"})
    EXPECT_NE(Fn<void (*)()>(name), nullptr) << name;
}

// The registration values live in a table of their own: each patient loads and reads with his
// own, one without a registration row with zeros, and a schema without that table still loads.
TEST_F(MySqlModuleTest, PatientsLoadAndReadWithTheirOwnRegistrationValues)
{
  PatientRecord saved[3];
  // The values differ per patient, for example year 2001 and minute 0 for the first, year 2003 and
  // minute 20 for the third. Values attached to the wrong patient cannot go unnoticed.
  for (uint32_t i = 0; i < 3; ++i) {
    saved[i] = korvane::test::contract::Patient(10 + i, "Reg");
    saved[i].registrationYear = 2001 + (int)i;
    saved[i].registrationMinute = 10 * (int)i;
    saved[i].registrationExtra = (int)i;
    ASSERT_EQ(Fn<PFN_SavePatient>("SavePatient")(&saved[i]), 1);
  }
  CString middle;
  GuidToString(saved[1].id, middle);
  // Removes the registration row of the second patient alone. His main row stays, so he must still
  // be loaded and not drop out of the result.
  Query("DELETE FROM korvanedatabase.t_patient_registration WHERE patient_id = '" + middle.ToUtf8() + "'");
  // What the module should give for him now: the saved record with its six registration fields at
  // zero and the rest unchanged.
  PatientRecord without = saved[1];
  without.registrationYear = without.registrationMonth = without.registrationDay = 0;
  without.registrationHour = without.registrationMinute = without.registrationExtra = 0;
  const PatientRecord* expected[3] = {&saved[0], &without, &saved[2]};

  // An ASSERT inside a lambda leaves just the lambda, not the test. The count is taken first
  // because it confirms that the three records in the buffer are enough for the load.
  auto loadAll = [&](std::vector<PatientRecord>& out) {
    out.assign(3, PatientRecord{});
    ASSERT_EQ(Fn<PFN_GetPatientsCount>("GetPatientsCount")(), 3);
    ASSERT_EQ(Fn<PFN_LoadPatients>("LoadPatients")(out.data()), 1);
  };
  std::vector<PatientRecord> loaded;
  loadAll(loaded);
  for (int i = 0; i < 3; ++i) {
    // Looks the record up by id, so the test does not depend on the order in which the rows are
    // returned.
    const auto same = std::find_if(loaded.begin(), loaded.end(), [&](const PatientRecord& r) { return r.id == expected[i]->id; });
    ASSERT_NE(same, loaded.end()) << i;
    EXPECT_EQ(std::memcmp(&*same, expected[i], sizeof(PatientRecord)), 0) << "loaded " << i;
    PatientRecord read{};
    ASSERT_EQ(Fn<PFN_ReadPatient>("ReadPatient")(&expected[i]->id, &read), 1);
    EXPECT_EQ(std::memcmp(&read, expected[i], sizeof(PatientRecord)), 0) << "read " << i;
  }

  // Now the whole table is gone. Loading and reading must still succeed, with the registration
  // year at 0.
  Query("DROP TABLE korvanedatabase.t_patient_registration");
  loadAll(loaded);
  PatientRecord read{};
  ASSERT_EQ(Fn<PFN_ReadPatient>("ReadPatient")(&saved[2].id, &read), 1);
  EXPECT_EQ(std::memcmp(read.lastName, saved[2].lastName, sizeof read.lastName), 0);
  EXPECT_EQ(read.registrationYear, 0);
}

TEST_F(MySqlModuleTest, InitDatabaseMakesTheExactSchemaAndOnlyWithTheRootPassword)
{
  // The expected tables are created in a schema of their own on the same server, so that both
  // sides are described by the same server in the same wording.
  Query("DROP SCHEMA IF EXISTS reference; CREATE SCHEMA reference;");
  for (const auto& [table, statement] : kTables) {
    std::string sql = statement;
    // The schema name with its dot is 16 characters long and occurs once in each statement, so a
    // single replacement moves the table into the reference schema.
    sql.replace(sql.find("korvanedatabase."), 16, "reference.");
    Query(sql);
    // SHOW CREATE TABLE names the table without its schema, so equal definitions give equal text.
    // Types, defaults, keys and the table options are compared in one step.
    EXPECT_EQ(Query(std::string("SHOW CREATE TABLE korvanedatabase.") + table),
              Query(std::string("SHOW CREATE TABLE reference.") + table))
        << table;
  }
  Query("DROP SCHEMA reference;");
  // The nine tables, and the one that keeps the registration values of patients.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'korvanedatabase'"), "10\n");

  GroupRecord g{};
  g.id = ContractGuid(1);
  ASSERT_EQ(Fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  // A refused login must come before anything is dropped; the group saved above is the evidence
  // for that.
  EXPECT_EQ(Fn<PFN_InitDatabase>("InitDatabase")("wrong"), 0);
  EXPECT_EQ(Fn<PFN_InitDatabase>("InitDatabase")(""), 0);
  EXPECT_EQ(Fn<PFN_GetGroupsCount>("GetGroupsCount")(), 1) << "a refused re-initialisation changes nothing";

  // With the right password the same call empties the database. It is a full rebuild and not an
  // upgrade that keeps rows.
  ASSERT_EQ(Fn<PFN_InitDatabase>("InitDatabase")(kRoot), 1);
  EXPECT_EQ(Fn<PFN_GetGroupsCount>("GetGroupsCount")(), 0) << "re-initialisation removes all data";
}

TEST_F(MySqlModuleTest, AccountLogsInFromAnyHostWithThePasswordSetting)
{
  MariaDbServer& server = SharedMariaDbServer();
  // One row with % means that there is a single account entry, valid for connections from every
  // host.
  EXPECT_EQ(Query("SELECT host FROM mysql.user WHERE user = 'Korvane'"), "%\n");
  EXPECT_TRUE(server.LoginAndRun("Korvane", "BlueLamps", "SELECT 1"));

  // The path is a global that the module's settings are read through, so it is changed for this
  // test and put back at its end.
  CString savedPath = g_SystemIniPath;
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  // Quote and backslash: the password reaches the server as typed, never as statement text.
  const char* password = "Sky'Blue\\Lamps";
  WriteIniString(g_SystemIniSection, L"MySql Account Password", CString(password), g_SystemIniPath);
  // Initialising again is what brings the new password to the server; writing the setting alone
  // does not change the account.
  EXPECT_EQ(Fn<PFN_InitDatabase>("InitDatabase")(kRoot), 1);
  EXPECT_TRUE(server.LoginAndRun("Korvane", password, "SELECT 1"));
  // The former password must stop working, which shows that the account was replaced and not added
  // to.
  EXPECT_FALSE(server.LoginAndRun("Korvane", "BlueLamps", "SELECT 1"));
  GroupRecord g{};
  g.id = ContractGuid(2);
  // This goes through the module's own login and so proves that it reads the same setting that
  // InitDatabase used.
  EXPECT_EQ(Fn<PFN_SaveGroup>("SaveGroup")(&g), 1);
  EXPECT_EQ(Fn<PFN_GetGroupsCount>("GetGroupsCount")(), 1);

  // Without the setting the module logs in with the default, which the server now refuses.
  WritePrivateProfileString(g_SystemIniSection, L"MySql Account Password", nullptr, g_SystemIniPath);
  // The server still has the changed password, as InitDatabase was not run again. The result of -1
  // also shows that the module looks at the setting anew and does not go on with the earlier one.
  EXPECT_EQ(Fn<PFN_GetGroupsCount>("GetGroupsCount")(), -1);
  g_SystemIniPath = savedPath;
}

TEST_F(MySqlModuleTest, CreateTableFunctionsRefuseTablesThatExist)
{
  // SetUp has already created the tables, so a 0 is expected from each of these functions.
  for (const char* name : {"CreatePatientGroupTable", "CreateClinicTable", "CreatePhysicianTable",
                           "CreateOperatorTable", "CreatePatientTable", "CreateEyeTable", "CreateExamTable",
                           "CreateCalibrationTable"})
    EXPECT_EQ(Create(name), 0) << name;

  // Only the second of the two exam tables is missing. CreateExamTable begins with t_exam, finds
  // it present and stops there, so the missing table is not filled in.
  Query("DROP TABLE korvanedatabase.t_exam_data");
  EXPECT_EQ(Create("CreateExamTable"), 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 't_exam_data'"), "0\n")
      << "t_exam_data is made only after t_exam";
  Query("DROP TABLE korvanedatabase.t_exam");
  // With both tables gone, one call makes the two of them.
  EXPECT_EQ(Create("CreateExamTable"), 1);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'korvanedatabase' AND "
                  "table_name IN ('t_exam', 't_exam_data')"),
            "2\n");
  Query("DROP TABLE korvanedatabase.t_clinic");
  EXPECT_EQ(Create("CreateClinicTable"), 1);
}

TEST_F(MySqlModuleTest, ColumnsHoldTheValuesAsTyped)
{
  // The apostrophe would end a quoted SQL string, so the name shows that values are passed without
  // harm to the statement.
  PatientRecord p = korvane::test::contract::Patient(1, "O'Brien");
  std::strcpy(p.firstName, "Chinese*C2810*A*");
  ASSERT_EQ(Fn<PFN_SavePatient>("SavePatient")(&p), 1);
  // The two bytes C3 89 are the UTF-8 form of the accented capital E in the city, so the text was
  // converted on its way to the server.
  EXPECT_EQ(Query("SELECT last_name, first_name, city FROM korvanedatabase.t_patient"),
            "O'Brien\tChinese*C2810*A*\tSaint-\xC3\x89tienne\n");

  EyeRecord e = korvane::test::contract::Eye(2, p.id, 1);
  e.manifestSphere = -1.2345678;
  ASSERT_EQ(Fn<PFN_SaveEye>("SaveEye")(&e), 1);
  // Doubles are stored with six decimals: -1.2345678 becomes -1.234568. The loaded value is
  // therefore the rounded one, and eye records with more decimals do not compare equal after a
  // round trip.
  EXPECT_EQ(Query("SELECT manifest_sphere FROM korvanedatabase.t_eye"), "-1.234568\n");
  ASSERT_EQ(Fn<PFN_GetEyesCount>("GetEyesCount")(&p.id), 1);
  EyeRecord back{};
  ASSERT_EQ(Fn<PFN_LoadEyes>("LoadEyes")(&p.id, &back), 1);
  const double sphere = back.manifestSphere;  // gtest binds a reference; the record is packed
  EXPECT_EQ(sphere, -1.234568);
  EXPECT_EQ(back.patientId, p.id);
  EXPECT_EQ(Query("SELECT eye_id, patient_id FROM korvanedatabase.t_eye"),
            "{c0000002-5678-9abc-0111-213141516171}\t{c0000001-5678-9abc-0111-213141516171}\n");
  EXPECT_EQ(Fn<PFN_DeleteEye>("DeleteEye")(&e.id), 1);
  EXPECT_EQ(Fn<PFN_GetEyesCount>("GetEyesCount")(&p.id), 0);

  // A header without a data row; data beyond what a mediumblob holds is refused.
  ExamHeaderRecord h = korvane::test::contract::Header(3, p.id);
  ASSERT_EQ(Fn<PFN_SaveExamHeader>("SaveExamHeader")(&h), 1);
  // Here -1 means that there is no data row for the exam; the load reports the same state as 0.
  EXPECT_EQ(Fn<PFN_GetExamSize>("GetExamSize")(&h.examId), -1);
  unsigned char byte = 0;
  EXPECT_EQ(Fn<PFN_LoadExam>("LoadExam")(&h.examId, &byte, 1), 0);
  // A mediumblob holds at most 16777215 bytes, so this buffer is too large by exactly one.
  std::vector<unsigned char> huge(16777216, 0x5A);
  EXPECT_EQ(Fn<PFN_SaveExam>("SaveExam")(&h.examId, huge.data(), (int)huge.size()), 0);
  // Still -1: the refused save must not leave an empty or shortened row behind.
  EXPECT_EQ(Fn<PFN_GetExamSize>("GetExamSize")(&h.examId), -1);
  EXPECT_EQ(Fn<PFN_SaveExam>("SaveExam")(&h.examId, huge.data(), 300), 1);
  // SaveExam is given just the exam id. The patient id in the data row thus has to come from the
  // header, which must be saved first.
  EXPECT_EQ(Query("SELECT patient_id, exam_data_size, LENGTH(exam_data) FROM korvanedatabase.t_exam_data"),
            "{c0000001-5678-9abc-0111-213141516171}\t300\t300\n");
  // A buffer smaller than the stored data is not filled past its end, and the load is no success.
  std::vector<unsigned char> small(301, 0);
  // The call states 299 bytes for 300 stored ones. Index 299 is the first byte beyond the stated
  // size and has to remain 0.
  EXPECT_EQ(Fn<PFN_LoadExam>("LoadExam")(&h.examId, small.data(), 299), 0);
  EXPECT_EQ(small[299], 0);
  // A larger buffer is fine: the 300 bytes are copied, and the last of them lands at index 299.
  EXPECT_EQ(Fn<PFN_LoadExam>("LoadExam")(&h.examId, small.data(), 301), 1);
  EXPECT_EQ(small[299], 0x5A);
  // Deleting the exam removes its data row together with the header, as the empty table shows.
  EXPECT_EQ(Fn<PFN_DeleteExam>("DeleteExam")(&h.examId), 1);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM korvanedatabase.t_exam_data"), "0\n");
}

// Binary values travel in the statement's own packet when small and follow it when large; on
// either side of that line, and for bytes that are no valid text in any character set, exam
// data and calibrations read back byte for byte, with their sizes and the exam's patient.
TEST_F(MySqlModuleTest, BinaryValuesOfEverySizeReadBackByteForByte)
{
  PatientRecord p = korvane::test::contract::Patient(1, "Sizes");
  ASSERT_EQ(Fn<PFN_SavePatient>("SavePatient")(&p), 1);
  // 16384 is the size at which the way of sending changes, so it is tried together with one byte
  // less and one byte more. The other two are plain small and large values.
  const size_t sizes[] = {1, 16383, 16384, 16385, 500000};
  // Starts above the patient's number 1. Each pass uses two numbers, one for the exam and one for
  // the calibration, so the five passes take 10 to 19.
  uint32_t n = 10;
  for (size_t size : sizes) {
    SCOPED_TRACE(testing::Message() << size << " bytes");
    const std::vector<unsigned char> data = korvane::test::contract::Bytes(size, (unsigned)size);
    ExamHeaderRecord h = korvane::test::contract::Header(n++, p.id);
    ASSERT_EQ(Fn<PFN_SaveExamHeader>("SaveExamHeader")(&h), 1);
    ASSERT_EQ(Fn<PFN_SaveExam>("SaveExam")(&h.examId, data.data(), (int)data.size()), 1);
    ASSERT_EQ(Fn<PFN_GetExamSize>("GetExamSize")(&h.examId), (int)size);
    std::vector<unsigned char> back(size);
    ASSERT_EQ(Fn<PFN_LoadExam>("LoadExam")(&h.examId, back.data(), (int)size), 1);
    EXPECT_TRUE(back == data) << "exam data";

    const GUID calibration = ContractGuid(n++);
    ASSERT_EQ(Fn<PFN_SaveCalibration>("SaveCalibration")(&calibration, data.data(), (int)data.size()), 1);
    ASSERT_EQ(Fn<PFN_GetCalibrationSize>("GetCalibrationSize")(&calibration), (int)size);
    // The buffer still holds the exam data, which is identical to the calibration. Without
    // clearing it, a load that wrote nothing would pass.
    std::fill(back.begin(), back.end(), 0);
    ASSERT_EQ(Fn<PFN_LoadCalibration>("LoadCalibration")(&calibration, back.data(), (int)size), 1);
    EXPECT_TRUE(back == data) << "calibration";
  }
  // Summing a comparison counts the rows for which it is true, so the second 5 says that each
  // stored size matches its blob.
  EXPECT_EQ(Query("SELECT COUNT(*), SUM(LENGTH(exam_data) = exam_data_size) FROM korvanedatabase.t_exam_data "
                  "WHERE patient_id = '{c0000001-5678-9abc-0111-213141516171}'"),
            "5\t5\n");
}

TEST_F(MySqlModuleTest, StoppedServerGivesFailureValuesWithoutWaiting)
{
  MariaDbServer& server = SharedMariaDbServer();
  server.Stop();
  // The server is shared with later tests. The destructor starts it again however this test ends,
  // even when an assertion leaves it early.
  struct Restart {
    ~Restart() { SharedMariaDbServer().Start(); }
  } restart;

  GUID id = ContractGuid(1);
  GroupRecord g{};
  ClinicRecord c{};
  PhysicianRecord ph{};
  PatientRecord p{};
  EyeRecord e{};
  ExamHeaderRecord h{};
  unsigned char buffer[16] = {};
  // A steady clock is not affected by changes of the system time.
  auto start = std::chrono::steady_clock::now();
  int counts[] = {
    Fn<PFN_GetGroupsCount>("GetGroupsCount")(),         Fn<PFN_GetClinicsCount>("GetClinicsCount")(),
    Fn<PFN_GetPhysiciansCount>("GetPhysiciansCount")(), Fn<PFN_GetOperatorsCount>("GetOperatorsCount")(),
    Fn<PFN_GetPatientsCount>("GetPatientsCount")(),     Fn<PFN_GetEyesCount>("GetEyesCount")(&id),
    Fn<PFN_GetExamsCount>("GetExamsCount")(&id),        Fn<PFN_GetExamSize>("GetExamSize")(&id),
    Fn<PFN_GetCalibrationSize>("GetCalibrationSize")(&id), Fn<PFN_ReadPatient>("ReadPatient")(&id, &p),
  };
  // Counts, sizes and ReadPatient report a failure as -1, which keeps it apart from an honest 0.
  for (int n : counts) EXPECT_EQ(n, -1);
  int others[] = {
    Fn<PFN_LoadGroups>("LoadGroups")(&g),
    Fn<PFN_SaveGroup>("SaveGroup")(&g),
    Fn<PFN_LoadClinics>("LoadClinics")(&c),
    Fn<PFN_SaveClinic>("SaveClinic")(&c),
    Fn<PFN_LoadPhysicians>("LoadPhysicians")(&ph),
    Fn<PFN_SavePhysician>("SavePhysician")(&ph),
    Fn<PFN_LoadOperators>("LoadOperators")(&ph),
    Fn<PFN_SaveOperator>("SaveOperator")(&ph),
    Fn<PFN_LoadPatients>("LoadPatients")(&p),
    Fn<PFN_SavePatient>("SavePatient")(&p),
    Fn<PFN_DeletePatient>("DeletePatient")(&id),
    Fn<PFN_LoadEyes>("LoadEyes")(&id, &e),
    Fn<PFN_SaveEye>("SaveEye")(&e),
    Fn<PFN_DeleteEye>("DeleteEye")(&id),
    Fn<PFN_LoadExamHeaders>("LoadExamHeaders")(&id, &h),
    Fn<PFN_SaveExamHeader>("SaveExamHeader")(&h),
    Fn<PFN_LoadExam>("LoadExam")(&id, buffer, sizeof buffer),
    Fn<PFN_SaveExam>("SaveExam")(&id, buffer, sizeof buffer),
    Fn<PFN_DeleteExam>("DeleteExam")(&id),
    Fn<PFN_LoadCalibration>("LoadCalibration")(&id, buffer, sizeof buffer),
    Fn<PFN_SaveCalibration>("SaveCalibration")(&id, buffer, sizeof buffer),
    Fn<PFN_InitDatabase>("InitDatabase")(kRoot),
    Create("CreatePatientGroupTable"),
    Create("CreateExamTable"),
  };
  // Loads, saves, deletes and table creation have 0 as their failure value. The index in the
  // message tells which entry of the list was wrong.
  for (size_t i = 0; i < sizeof others / sizeof others[0]; ++i) EXPECT_EQ(others[i], 0) << i;
  // Fractions of a second are cut off by the conversion. The limit is for the whole sequence, so a
  // connection timeout of several seconds per call would exceed it.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20) << "35 calls against a stopped server";
}

// ---- the contract, one table of cases against both modules ----

enum ModuleKind { Jet, MySql };

// Each test instance gets a pair: the module to load and the index of the contract case to run on
// it.
class ContractTest : public korvane::test::DataRootTest,
                     public ::testing::WithParamInterface<std::tuple<ModuleKind, size_t>> {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ModuleKind kind = std::get<0>(GetParam());
    // Jet cases do not need a server, so it is started just for the other kind.
    if (kind == MySql) {
      ASSERT_TRUE(SharedMariaDbServer().Start()) << SharedMariaDbServer().Error();
    }
    const wchar_t* name = kind == Jet ? L"qormsjet62.dll" : L"qormysqldebug.dll";
    m = std::make_unique<LoadedModule>(name);
    ASSERT_NE(m->handle, nullptr) << ResolveLibraryPath(name);
    if (kind == Jet) {
      // The empty third argument connects without a linked database, so the contract cases work on
      // the folder directly.
      ASSERT_EQ(m->fn<PFN_Connect>("Connect")("C:\\Db", "", "", 0), 1);
    } else {
      ASSERT_EQ(m->fn<PFN_InitDatabase>("InitDatabase")(kRoot), 1);
    }
  }
  std::unique_ptr<LoadedModule> m;
};

TEST_P(ContractTest, Holds)
{
  // The case gets a module that is loaded and has its database ready, and does its own checking.
  korvane::test::kContractCases[std::get<1>(GetParam())].run(*m);
}

// Combine pairs both modules with the whole case table. The end of the range is computed from the
// size of the array, so a case added there is run for both without a change here. The last
// argument builds a readable test name from the module and the name of the case.
INSTANTIATE_TEST_SUITE_P(
  BothModules, ContractTest,
  ::testing::Combine(::testing::Values(Jet, MySql),
                     ::testing::Range<size_t>(0, sizeof korvane::test::kContractCases /
                                                     sizeof korvane::test::kContractCases[0])),
  [](const ::testing::TestParamInfo<ContractTest::ParamType>& info) {
    return std::string(std::get<0>(info.param) == Jet ? "qormsjet62_" : "qormysqldebug_") +
           korvane::test::kContractCases[std::get<1>(info.param)].name;
  });

}  // namespace

// Every character of the code page above ASCII, 0x80 to 0xFF, in each kind of text column: read
// back byte for byte through the module and, from the server's side, as the letters they are.
TEST_F(MySqlModuleTest, EveryCodePageCharacterReadsBackByteEqualInEveryTextColumn)
{
  std::string all;
  // The counter is an int because an unsigned char could not exceed 0xFF and the loop would not
  // end.
  for (int c = 0x80; c <= 0xFF; ++c) all.push_back((char)c);
  // Runs of 50 fit the narrowest of the columns (51 with the terminator).
  for (size_t start = 0, n = 1; start < all.size(); start += 50, ++n) {
    // The 128 characters split into runs of 50, 50 and 28, since substr stops at the end of the
    // string. That makes three patients, numbered from 1.
    const std::string run = all.substr(start, 50);
    SCOPED_TRACE(testing::Message() << "characters from 0x" << std::hex << (0x80 + start));
    PatientRecord p = korvane::test::contract::Patient((uint32_t)n, run.c_str());
    korvane::test::contract::Put(p.firstName, run.c_str());
    korvane::test::contract::Put(p.note, run.c_str());
    korvane::test::contract::Put(p.address1, run.c_str());
    ASSERT_EQ(Fn<PFN_SavePatient>("SavePatient")(&p), 1);
  }
  ASSERT_EQ(Fn<PFN_GetPatientsCount>("GetPatientsCount")(), 3);
  // The four columns of the three patients, in the order they were saved.
  const auto readBack = [this](std::string* columns) {
    PatientRecord back[3] = {};
    if (Fn<PFN_LoadPatients>("LoadPatients")(back) != 1) return false;
    // The rows may come back in another order, so for each number the record with that GUID is
    // searched and its text appended. Joined in this way, the three runs give the full sequence
    // again.
    for (uint32_t i = 1; i <= 3; ++i)
      for (const PatientRecord& r : back)
        if (r.id == ContractGuid(i)) {
          columns[0] += r.lastName;
          columns[1] += r.firstName;
          columns[2] += r.note;
          columns[3] += r.address1;
        }
    return true;
  };
  std::string columns[4];
  ASSERT_TRUE(readBack(columns));
  for (const std::string& column : columns) EXPECT_EQ(column, all);

  // Another workstation: a process of its own, with connections of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must not use gtest assertions, as their results would be lost with the process. It
  // passes its verdict to the parent as the exit status.
  if (child == 0) {
    std::string other[4];
    const bool equal = readBack(other) && other[0] == all && other[1] == all && other[2] == all && other[3] == all;
    // _exit keeps the child from running the fixture's cleanup and the exit handlers it inherited
    // from the parent.
    _exit(equal ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "read back by a second process";

  // And the server holds the letters themselves, as any other client reads them.
  EXPECT_EQ(Query("SELECT GROUP_CONCAT(last_name ORDER BY patient_id SEPARATOR ''), "
                  "GROUP_CONCAT(notes ORDER BY patient_id SEPARATOR '') FROM korvanedatabase.t_patient"),
            WideToUtf8(AnsiToWide(all)) + "\t" + WideToUtf8(AnsiToWide(all)) + "\n");
  // CHAR_LENGTH counts characters and not bytes: 50 + 50 + 28 = 128. A character stored as two
  // separate letters would make the sum larger.
  EXPECT_EQ(Query("SELECT SUM(CHAR_LENGTH(last_name)), SUM(CHAR_LENGTH(first_name)), SUM(CHAR_LENGTH(notes)), "
                  "SUM(CHAR_LENGTH(address1)) FROM korvanedatabase.t_patient"),
            "128\t128\t128\t128\n");
}
