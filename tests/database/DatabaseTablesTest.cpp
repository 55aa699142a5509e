/*
 * Checks how the database object turns a module's records into its own tables, without any real
 * storage behind it. The fixture opens a stub library, then replaces the function pointers the
 * object bound with small lambdas that read and write one global, g_fake. A test fills g_fake,
 * calls a load or save on theDatabase, and compares the resulting tables or the records the
 * lambdas captured. The order matters: g_fake is reset and the stub opened before the pointers are
 * replaced, and each test starts from that state.
 */
#include "database/RecordConversion.h"
#include "device/Calibration.h"
#include "foundation/PackedRecord.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace tables_test;

// The module's side of the table tests: what its count and load functions deliver.
struct FakeTables {
  std::vector<GroupRecord> groups;
  std::vector<ExamHeaderRecord> headers;
  int eyeCount = 0;
  // Only the group load returns this; the other loads have their own results.
  int loadResult = 1;
  std::vector<GroupRecord> savedGroups;
  std::vector<ExamHeaderRecord> savedHeaders;
  // Kept apart from the byte vector, so a test that fills calibration by hand must set both, or
  // the load lambda refuses the size it is given.
  int calibrationSize = 0;
  std::vector<BYTE> calibration;
  std::vector<PatientRecord> patients;
  // What the keyed read answers for a stored patient; a missing one turns 1 into 0 and passes
  // other values through.
  int tableReads = 0, keyedReads = 0, keyedResult = 1;
} g_fake;

class DatabaseTablesTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    g_fake = FakeTables();
    OpenStub();
    CDatabase& db = theDatabase;
    db.m_GetGroupsCount = [] { return (int)g_fake.groups.size(); };
    db.m_LoadGroups = [](GroupRecord* r) {
      // Nothing here checks room: the caller must have sized r from m_GetGroupsCount.
      std::copy(g_fake.groups.begin(), g_fake.groups.end(), r);
      return g_fake.loadResult;
    };
    db.m_SaveGroup = [](const GroupRecord* r) {
      g_fake.savedGroups.push_back(*r);
      // Neither 0 nor 1, so a save that reduced the module's answer to success or failure would
      // show.
      return 7;
    };
    db.m_GetEyesCount = [](const GUID*) { return g_fake.eyeCount; };
    db.m_LoadEyes = [](const GUID*, EyeRecord* r) {
      for (int i = 0; i < g_fake.eyeCount; ++i) r[i].eye = i + 1;
      return 1;
    };
    db.m_GetExamsCount = [](const GUID*) { return (int)g_fake.headers.size(); };
    db.m_LoadExamHeaders = [](const GUID*, ExamHeaderRecord* r) {
      for (size_t i = 0; i < g_fake.headers.size(); ++i) {
        // The caller hands over zeroed records.
        const ExamHeaderRecord zero{};
        // One leftover byte in a record fails the whole load, so the exam list tests also prove
        // that the buffer arrives cleared.
        if (std::memcmp(&r[i], &zero, sizeof zero) != 0) return 0;
        r[i] = g_fake.headers[i];
      }
      return 1;
    };
    db.m_SaveExamHeader = [](const ExamHeaderRecord* r) {
      g_fake.savedHeaders.push_back(*r);
      return 1;
    };
    db.m_GetCalibrationSize = [](const GUID*) { return g_fake.calibrationSize; };
    db.m_LoadCalibration = [](const GUID*, void* buffer, int size) {
      if (size != (int)g_fake.calibration.size()) return 0;
      std::memcpy(buffer, g_fake.calibration.data(), (size_t)size);
      return 1;
    };
    db.m_SaveCalibration = [](const GUID*, const void* data, int size) {
      g_fake.calibration.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
      // Updating the size with the bytes lets a following load find what was just saved.
      g_fake.calibrationSize = size;
      return 1;
    };
  }
};

// Builds a header in January 2024 where only day and second set the time. reserved2 carries the
// version word, and -1 stands for a record without one.
ExamHeaderRecord Header(int day, int second, int seriesNumber, int reserved2 = 0x05000000)
{
  ExamHeaderRecord r{};
  r.examId = NewGuid();
  r.type = 1;
  r.year = 2024;
  r.month = 1;
  r.day = day;
  r.second = second;
  r.seriesNumber = seriesNumber;
  r.reserved2 = reserved2;
  return r;
}

TEST_F(DatabaseTablesTest, GroupsLoadInModuleOrderAndASaveGivesANewIdentity)
{
  // B comes before A so that any sorting by name would be noticed.
  for (const char* name : {"B", "A"}) {
    GroupRecord r{};
    r.id = NewGuid();
    std::strcpy(r.name, name);
    g_fake.groups.push_back(r);
  }
  theDatabase.LoadGroups();
  ASSERT_EQ(theDatabase.m_groups.GetCount(), 2);
  EXPECT_EQ(theDatabase.m_groups[0].name, CString(L"B"));
  EXPECT_EQ(theDatabase.FindGroup(g_fake.groups[1].id), &theDatabase.m_groups[1]);
  EXPECT_EQ(theDatabase.FindGroup(NewGuid()), nullptr);

  // The count function still reports two groups, so the empty table below comes from the failed
  // load alone.
  g_fake.loadResult = 0;
  theDatabase.LoadGroups();
  EXPECT_EQ(theDatabase.m_groups.GetCount(), 0) << "a failing load leaves the table empty";

  CGroup group;
  group.name = L"New";
  EXPECT_EQ(theDatabase.SaveGroup(group), 7) << "the module's result goes back unchanged";
  ASSERT_EQ(g_fake.savedGroups.size(), 1u);
  EXPECT_NE(group.id, GUID_NULL);
  // Equal ids show that the new identity was assigned before the record went to the module.
  EXPECT_EQ(g_fake.savedGroups[0].id, group.id);
}

TEST_F(DatabaseTablesTest, OnlyOneOrTwoEyesFillTheEyeTable)
{
  for (int count : {0, 1, 2, 3}) {
    g_fake.eyeCount = count;
    theDatabase.LoadEyes(NewGuid());
    EXPECT_EQ(theDatabase.m_eyeCount, count);
    // With a count of 3, m_eyeCount still becomes 3 while the table stays empty.
    EXPECT_EQ(theDatabase.m_eyes.GetCount(), count == 1 || count == 2 ? count : 0) << count;
  }
}

TEST_F(DatabaseTablesTest, ExamListIsSortedOldestFirstStablyAndNumbered)
{
  // Day 1 at second 59 sorts before day 2 at second 30, so the date outranks the seconds. Series 2
  // and 3 share a time and keep their order, giving 4, 2, 3, 1.
  g_fake.headers = {Header(5, 0, 1), Header(2, 30, 2), Header(2, 30, 3, -1), Header(1, 59, 4)};
  theDatabase.LoadExamHeaders(NewGuid());
  ASSERT_EQ(theDatabase.m_examCount, 4);
  const int expectedSeries[] = {4, 2, 3, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(theDatabase.m_examHeaders[k].seriesNumber, expectedSeries[k]) << k;
    EXPECT_EQ(theDatabase.m_examHeaders[k].listIndex, k + 1);
    EXPECT_EQ(theDatabase.m_examHeaders[k].fromDatabase, 1);
  }
  EXPECT_EQ(theDatabase.m_examHeaders[2].GetVersionText(), CString(L"4.0.0")) << "no version word";
  EXPECT_EQ(theDatabase.m_examHeaders[1].version, 0x05000000u);
}

TEST_F(DatabaseTablesTest, ALegacyDatabaseReadsEveryExamAsVersionThree)
{
  g_fake.headers = {Header(1, 0, 1, -1), Header(2, 0, 2, 0x05000000)};
  // Changes only the type setting; the stub opened as type 1 stays bound with its lambdas.
  SetDatabaseType(2);
  theDatabase.LoadExamHeaders(NewGuid());
  ASSERT_EQ(theDatabase.m_examCount, 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(theDatabase.m_examHeaders[k].GetVersionText(), CString(L"3.0.0"));
}

TEST_F(DatabaseTablesTest, ExamHeaderKeepsTheSameNoteAsTheExamRecord)
{
  CExamHeader header;
  header.examId = NewGuid();
  header.note = CString(std::wstring(100, L'x').c_str());
  ASSERT_EQ(theDatabase.SaveExamHeader(header), 1);
  ASSERT_EQ(g_fake.savedHeaders.size(), 1u);
  // This reference points into the vector, and the second save's push_back may move the records,
  // so r must not be used after it.
  const ExamHeaderRecord& r = g_fake.savedHeaders[0];
  EXPECT_EQ(std::strlen(r.note), 100u);
  EXPECT_EQ(r.reserved3, -1);
  EXPECT_EQ(r.reserved4, -1);
  // 130 characters are cut to the 100 that fit before the NUL.
  header.note = CString(std::wstring(130, L'y').c_str());
  theDatabase.SaveExamHeader(header);
  EXPECT_EQ(std::strlen(g_fake.savedHeaders[1].note), 100u) << "the field still ends in its NUL";
}

TEST_F(DatabaseTablesTest, CalibrationIsStoredPackedAndLegacyOnesOnlyAtTheirExactSize)
{
  CCalibration saved;
  saved.id = NewGuid();
  // Skips the 16 bytes of the id, which must stay as the key, and fills the next 1000 with a
  // repeated value that packs well.
  std::memset(reinterpret_cast<BYTE*>(&saved) + 16, 0x5A, 1000);
  ASSERT_EQ(theDatabase.SaveCalibration(saved.id, saved), 1);
  EXPECT_LT(g_fake.calibration.size(), sizeof(CCalibration)) << "stored in the packed form";
  EXPECT_EQ(GetUnpackedSize(g_fake.calibration.data(), (int)g_fake.calibration.size()), (int)sizeof(CCalibration));
  CCalibration loaded;
  ASSERT_EQ(theDatabase.LoadCalibration(saved.id, loaded), 1);
  EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof saved), 0);

  // A damaged packed form does not load.
  g_fake.calibration[g_fake.calibration.size() / 2] ^= 0xFF;
  EXPECT_EQ(theDatabase.LoadCalibration(saved.id, loaded), 0);
  m_boxes.Clear();

  SetDatabaseType(2);
  // One byte short must fail and the exact size must load, with raw bytes that are not in packed
  // form.
  for (int size : {(int)sizeof(CCalibration) - 1, (int)sizeof(CCalibration)}) {
    g_fake.calibration.assign((size_t)size, 0x11);
    g_fake.calibrationSize = size;
    EXPECT_EQ(theDatabase.LoadCalibration(saved.id, loaded), size == (int)sizeof(CCalibration) ? 1 : 0) << size;
  }
}

// The stored patient is read by his key when the module has the keyed read, and by a load of the
// table only from a module without it.
TEST_F(DatabaseTablesTest, AStoredPatientIsReadByItsKeyAndFromOlderModulesByTheTable)
{
  CDatabase& db = theDatabase;
  EXPECT_EQ(db.m_ReadPatient, nullptr) << "the stub lacks the keyed read and is bound all the same";
  for (int i = 0; i < 3; ++i) {
    PatientRecord r{};
    r.id = NewGuid();
    std::snprintf(r.lastName, sizeof r.lastName, "Last%d", i);
    r.registrationYear = 2010 + i;
    g_fake.patients.push_back(r);
  }
  db.m_GetPatientsCount = [] { return (int)g_fake.patients.size(); };
  db.m_LoadPatients = [](PatientRecord* r) {
    ++g_fake.tableReads;
    std::copy(g_fake.patients.begin(), g_fake.patients.end(), r);
    return 1;
  };
  const GUID wanted = g_fake.patients[1].id, absent = NewGuid();

  CPatient p;
  EXPECT_EQ(db.ReadStoredPatient(wanted, &p), 1);
  EXPECT_EQ(p.lastName, CString(L"Last1"));
  // Without a record to fill, the call only tells whether the patient is stored.
  EXPECT_EQ(db.ReadStoredPatient(absent), 0);
  EXPECT_GT(g_fake.tableReads, 0);

  // Restarts the count so that the zero checked at the end covers only the reads made with the
  // keyed function present.
  g_fake.tableReads = 0;
  db.m_ReadPatient = [](const GUID* id, PatientRecord* r) {
    ++g_fake.keyedReads;
    for (const PatientRecord& stored : g_fake.patients)
      if (stored.id == *id) {
        *r = stored;
        return g_fake.keyedResult;
      }
    // A miss answers 0 in the normal case, but a configured failure such as -1 is returned whether
    // or not the id exists.
    return g_fake.keyedResult == 1 ? 0 : g_fake.keyedResult;
  };
  p = CPatient();
  EXPECT_EQ(db.ReadStoredPatient(wanted, &p), 1);
  EXPECT_EQ(p.lastName, CString(L"Last1"));
  EXPECT_EQ(p.registrationYear, 2011);
  EXPECT_EQ(db.ReadStoredPatient(absent, &p), 0);
  EXPECT_EQ(p.lastName, CString(L"Last1")) << "nothing is copied for a patient not stored";
  g_fake.keyedResult = -1;
  EXPECT_EQ(db.ReadStoredPatient(wanted), -1);
  g_fake.keyedResult = 7;
  EXPECT_EQ(db.ReadStoredPatient(wanted), -1) << "an answer outside the contract tells nothing";
  // One call each for the stored patient, the absent one, the -1 answer and the 7 answer.
  EXPECT_EQ(g_fake.keyedReads, 4);
  EXPECT_EQ(g_fake.tableReads, 0) << "no load of the table";
}

TEST_F(DatabaseTablesTest, WithoutAModuleLoadsAreEmptyAndSavesFail)
{
  // The base TearDown closes the object again, so Close has to accept a second call.
  theDatabase.Close();
  theDatabase.LoadGroups();
  theDatabase.LoadPatients();
  EXPECT_EQ(theDatabase.m_groups.GetCount(), 0);
  CPatient patient;
  EXPECT_EQ(theDatabase.SavePatient(patient), 0);
  // A failed save must not leave the patient with an identity that was never stored.
  EXPECT_EQ(patient.id, GUID_NULL);
  EXPECT_EQ(FindPatient(NewGuid()), nullptr);
}

}  // namespace
