/*
 * Checks how exams are saved and read back, first against faked module functions and then through
 * two database modules. The fakes are lambdas without captures, put into the database object's
 * function pointers, so they reach their scripted results and their call log through one global,
 * which the fixture resets before each test. A save runs calibration, then header, then record;
 * the tests fail one step at a time and look at the result, the message and the calls made. The
 * round trips run once per module: they store a patient, save an exam of his, load it into a fresh
 * object and compare the two. The last of them overwrites stored bytes to see which fault the load
 * reports.
 */
#include "database/ExamRecord.h"
#include "exam/ExamHooks.h"
#include "foundation/PackedRecord.h"
#include "platform/base/Library.h"
#include "tests/common/MariaDbServer.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cstring>
#include <random>

namespace {

using namespace tables_test;

// Results the faked module functions give, and the calls they saw.
struct SaveScript {
  // 1 lets a step succeed and 0 makes it fail; left at 1, all three let a save go through.
  int calibration = 1;
  int header = 1;
  int exam = 1;
  std::vector<std::string> calls;
  // The packed bytes of the last record handed over; a further save replaces them.
  std::vector<BYTE> stored;
} g_save;

// Runs SaveExam against fakes that log their name and return what g_save says. The stub is opened
// before the pointers are set, so that the fakes are what remains in them.
class ExamSaveTest : public DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    g_save = SaveScript();
    OpenStub();
    // The stub keeps no patients: a module that cannot count them leaves the saves to go on.
    theDatabase.m_GetPatientsCount = [] { return -1; };
    theDatabase.m_SaveCalibration = [](const GUID*, const void*, int) {
      g_save.calls.push_back("SaveCalibration");
      return g_save.calibration;
    };
    theDatabase.m_SaveExamHeader = [](const ExamHeaderRecord*) {
      g_save.calls.push_back("SaveExamHeader");
      return g_save.header;
    };
    theDatabase.m_SaveExam = [](const GUID*, const void* data, int size) {
      g_save.calls.push_back("SaveExam");
      // The bytes are copied, so the tests can unpack them after SaveExam has returned and its
      // buffer may be gone.
      g_save.stored.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
      return g_save.exam;
    };
  }
};

// Each row fails one step and lists the calls up to the point where the save stops. Every failure
// shows its code, but the result depends on the exam's origin: a header or record failure gives 0
// for a new exam and 1 for one from the database, while a calibration failure gives 0 for both.
// The row {3, 2, 1, 1} is thus a save that shows error code 3 and still returns 1.
TEST_F(ExamSaveTest, EachFailedStepHasItsCodeAndStopsWhatFollows)
{
  using Calls = std::vector<std::string>;
  struct Case {
    int failing;  // 0 none, 1 calibration, 2 no picture, 3 header, 4 record
    int type;
    int fromDatabase;
    int result;
    Calls calls;
  } cases[] = {
    {0, 1, 0, 1, {"SaveCalibration", "SaveExamHeader", "SaveExam"}},
    {1, 1, 0, 0, {"SaveCalibration"}},
    {1, 2, 1, 0, {"SaveCalibration"}},
    {2, 2, 0, 0, {"SaveCalibration"}},
    {3, 1, 0, 0, {"SaveCalibration", "SaveExamHeader"}},
    {3, 2, 1, 1, {"SaveCalibration", "SaveExamHeader"}},
    {4, 1, 0, 0, {"SaveCalibration", "SaveExamHeader", "SaveExam"}},
    {4, 1, 1, 1, {"SaveCalibration", "SaveExamHeader", "SaveExam"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.failing << " type " << c.type << " from " << c.fromDatabase);
    // The comparison gives the 0 or 1 the fakes return: with failing at 3, calibration and exam
    // get 1 and the header gets 0.
    g_save.calibration = c.failing != 1;
    g_save.header = c.failing != 3;
    g_save.exam = c.failing != 4;
    g_save.calls.clear();
    // New exams for every row, because a successful save sets fromDatabase and a cleared picture
    // would stay cleared.
    CWFExam wf;
    CCTExam ct;
    MakeWFExam(wf, 4, 0);
    MakeCTExam(ct, false);
    // The calibration is stored before the picture is looked at, so this row still expects one
    // call.
    if (c.failing == 2) ct.m_eyeImage.Clear();
    // Both branches are cast to the common base, as the conditional needs one type for the
    // reference to bind to.
    CExam& exam = c.type == 1 ? static_cast<CExam&>(wf) : static_cast<CExam&>(ct);
    exam.m_header.fromDatabase = c.fromDatabase;
    EXPECT_EQ(theDatabase.SaveExam(exam), c.result);
    EXPECT_EQ(g_save.calls, c.calls);
    std::vector<std::string> expected;
    if (c.failing) expected.push_back("Failed to save exam. Error code: " + std::to_string(c.failing) + ".");
    // The list holds at most this row's one message, so a text left over from an earlier row would
    // fail here too.
    EXPECT_EQ(Texts(), expected);
    // Only a save without a failed step marks the exam as stored. After a failure the flag keeps
    // its value, even where the result was 1.
    EXPECT_EQ(exam.m_header.fromDatabase, c.failing ? c.fromDatabase : 1);
  }
}

// Saves through the exam model's hooks instead of calling the database object. The log must hold
// the same three steps twice, so both exam types go through the same sequence.
TEST_F(ExamSaveTest, ExamModelHooksSaveThroughTheDatabase)
{
  CWFExam wf;
  CCTExam ct;
  MakeWFExam(wf, 4, 0);
  MakeCTExam(ct, false);
  EXPECT_EQ(SaveWFExamThroughHook(wf), 1);
  EXPECT_EQ(SaveCTExamThroughHook(ct), 1);
  EXPECT_EQ(g_save.calls, (std::vector<std::string>{"SaveCalibration", "SaveExamHeader", "SaveExam", "SaveCalibration",
                                                    "SaveExamHeader", "SaveExam"}));
}

// Both refusals come before the first step: no fake is called, not even for the calibration, and
// no message is shown.
TEST_F(ExamSaveTest, ReadOnlyDatabasesAndUnknownTypesSaveNothingSilently)
{
  CWFExam exam;
  MakeWFExam(exam, 1, 0);
  exam.m_header.type = 3;
  EXPECT_EQ(theDatabase.SaveExam(exam), 0);
  // A known type again, so the 0 that follows can come only from the database type.
  exam.m_header.type = 1;
  SetDatabaseType(2);  // the module stays, the rule says read-only
  EXPECT_EQ(theDatabase.SaveExam(exam), 0);
  EXPECT_TRUE(g_save.calls.empty());
  EXPECT_TRUE(Texts().empty());
}

// The unpacked size must be the sum of its parts. For 16 points, 16 * 2072 = 33152 bytes, which
// with 6528 and 4 makes 39684; the encoded image adds its own length to that.
TEST_F(ExamSaveTest, StoredRecordIsPackedAndHeaderIsItsFirstBytes)
{
  CWFExam exam;
  MakeWFExam(exam, 16, 1);
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  const int size = GetUnpackedSize(g_save.stored.data(), (int)g_save.stored.size());
  ASSERT_EQ(size, 6528 + 16 * 2072 + 4 + [&] {
    int n = 0;
    BYTE* data = nullptr;
    // The image is encoded a second time to learn its length, which must come out the same as in
    // the save. The buffer is handed over to the caller, who frees it.
    exam.m_eyeImage.SaveToMemory(&n, &data, 1);
    std::free(data);
    return n;
  }());
}

// Fixes the clock, saves one exam of each type and reads the time back out of the packed bytes, so
// the record is checked and not the exam object in memory.
TEST_F(ExamSaveTest, StoredRecordCarriesTheTimeOfTheSave)
{
  // SYSTEMTIME has the day of the week between month and day, so this is 3 November 2025,
  // 14:27:51.
  const SYSTEMTIME saved = {2025, 11, 1, 3, 14, 27, 51, 0};  // a Monday
  SetFixedLocalTime(&saved);
  // Undoes the fixed time on every way out, including an ASSERT that returns from the middle of
  // the test; otherwise later tests would go on with it.
  struct ClockBack {
    ~ClockBack() { SetFixedLocalTime(nullptr); }
  } clockBack;
  const std::vector<int> expected = {2025, 11, 3, 14, 27, 51};
  auto savedTime = [](const CExamHeader& h) {
    return std::vector<int>{h.year2, h.month2, h.day2, h.hour2, h.minute2, h.second2};
  };
  // Unpacks what the fake stored last, into a buffer sized by what the packed record says of
  // itself. The check is an EXPECT because ASSERT returns without a value, which a lambda
  // returning the record cannot do.
  auto unpacked = [] {
    std::vector<BYTE> record(GetUnpackedSize(g_save.stored.data(), (int)g_save.stored.size()));
    EXPECT_EQ(UnpackData(g_save.stored.data(), (int)g_save.stored.size(), record.data(), (int)record.size()), 1);
    return record;
  };

  CWFExam wf, wfBack;
  MakeWFExam(wf, 4, 0);
  ASSERT_EQ(theDatabase.SaveExam(wf), 1);
  std::vector<BYTE> record = unpacked();
  ASSERT_EQ(ReadWFExamRecord(record.data(), record.size(), wfBack, 1, nullptr), 1);
  EXPECT_EQ(savedTime(wfBack.m_header), expected);

  CCTExam ct, ctBack;
  MakeCTExam(ct, false);
  ASSERT_EQ(theDatabase.SaveExam(ct), 1);
  // The second save replaced the stored bytes, so they are unpacked again before the topography
  // reader gets them.
  record = unpacked();
  ASSERT_EQ(ReadCTExamRecord(record.data(), record.size(), ctBack, 1, nullptr), 1);
  EXPECT_EQ(savedTime(ctBack.m_header), expected);
}

// ---- Round trips through the real modules ----

void ExpectSameExam(const CWFExam& a, const CWFExam& b)
{
  // The ASSERTs in this function leave only the function itself; the test that called it goes on.
  const CExamHeader &x = a.m_header, &y = b.m_header;
  EXPECT_EQ(x.examId, y.examId);
  EXPECT_EQ(x.patientId, y.patientId);
  EXPECT_EQ(x.calibrationId, y.calibrationId);
  EXPECT_EQ(x.clinicId, y.clinicId);
  EXPECT_EQ(x.physicianId, y.physicianId);
  EXPECT_EQ(x.operatorId, y.operatorId);
  EXPECT_EQ(x.linkedExamId, y.linkedExamId);
  // The second set of time fields is included, so the exam in memory must hold the same save time
  // as the record read back.
  EXPECT_EQ(std::vector<int>({x.type, x.mode, x.year, x.month, x.day, x.hour, x.minute, x.second, x.eye, x.preop,
                              x.seriesNumber, x.year2, x.month2, x.day2, x.hour2, x.minute2, x.second2}),
            std::vector<int>({y.type, y.mode, y.year, y.month, y.day, y.hour, y.minute, y.second, y.eye, y.preop,
                              y.seriesNumber, y.year2, y.month2, y.day2, y.hour2, y.minute2, y.second2}));
  EXPECT_EQ(x.version, y.version);
  EXPECT_EQ(x.note, y.note);
  EXPECT_EQ(a.m_scanDiameter, b.m_scanDiameter);
  EXPECT_EQ(a.m_targetPosition, b.m_targetPosition);
  EXPECT_EQ(a.m_prescanCylinder, b.m_prescanCylinder);
  EXPECT_EQ(a.m_trialLensPower, b.m_trialLensPower);
  EXPECT_EQ(a.m_baseCurve, b.m_baseCurve);
  EXPECT_EQ(a.m_otherBaseCurve, b.m_otherBaseCurve);
  EXPECT_EQ(a.m_lensNotes, b.m_lensNotes);
  EXPECT_EQ(a.m_optometerSetting, b.m_optometerSetting);
  EXPECT_EQ(a.m_manifestAxis, b.m_manifestAxis);
  EXPECT_EQ(a.m_alignedOnIrDots, b.m_alignedOnIrDots);
  EXPECT_EQ(a.m_scanCentreY, b.m_scanCentreY);
  EXPECT_EQ(a.m_signalStorage, b.m_signalStorage);
  const CEyeImage &e = a.m_eyeImage, &f = b.m_eyeImage;
  EXPECT_EQ(std::memcmp(e.m_pupilR, f.m_pupilR, sizeof e.m_pupilR), 0);
  EXPECT_EQ(std::memcmp(e.m_limbusR, f.m_limbusR, sizeof e.m_limbusR), 0);
  EXPECT_EQ(e.m_lensDotY[2], f.m_lensDotY[2]);
  EXPECT_EQ(e.m_vertexY, f.m_vertexY);
  EXPECT_EQ(e.m_diskInnerR, f.m_diskInnerR);
  EXPECT_EQ(e.m_linearRulerY2, f.m_linearRulerY2);
  EXPECT_EQ(e.m_radialRulerR, f.m_radialRulerR);
  // The loop takes the points of both exams by one index, so unequal counts must stop here.
  ASSERT_EQ(a.m_points.GetCount(), b.m_points.GetCount());
  for (int i = 0; i < a.m_points.GetCount(); ++i) {
    const CScanPoint &p = *a.m_points.GetAt(i), &q = *b.m_points.GetAt(i);
    // Converted to double so that one vector, and one failure message, can hold all four values.
    ASSERT_EQ(std::vector<double>({(double)p.m_shot, (double)p.m_rejected, p.m_r, p.m_angle}),
              std::vector<double>({(double)q.m_shot, (double)q.m_rejected, q.m_r, q.m_angle}))
      << i;
    ASSERT_EQ(std::memcmp(p.m_xSignal.m_samples, q.m_xSignal.m_samples, sizeof p.m_xSignal.m_samples), 0) << i;
    ASSERT_EQ(std::memcmp(p.m_ySignal.m_samples, q.m_ySignal.m_samples, sizeof p.m_ySignal.m_samples), 0) << i;
  }
  // JPEG loses detail, so the original goes through the same compression before its pixels are
  // compared with the loaded ones.
  EXPECT_TRUE(SamePixels(AfterJpeg(a.m_eyeImage), b.m_eyeImage));
}

// Runs each of its tests once per module: parameter 0 opens the Jet database, the other value
// MySQL.
class ExamRoundTripTest : public DatabaseModuleTest, public testing::WithParamInterface<int> {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    if (GetParam() == 0) {
      OpenJet();
      return;
    }
    OpenMySql(true);
  }

  // The Jet database keeps exams only of patients it holds.
  static void AddPatient(const GUID& id)
  {
    CPatient patient;
    patient.id = id;
    patient.lastName = L"Lee";
    ASSERT_NE(theDatabase.SavePatient(patient), 0);
  }
};

TEST_P(ExamRoundTripTest, WavefrontExamOf256PointsAndOneImageComesBackEqual)
{
  CWFExam exam;
  MakeWFExam(exam, 256, 1);
  AddPatient(exam.m_header.patientId);
  // Set before the save and read back below, to show that the calibration's contents are stored
  // and not just its id.
  exam.m_calibration.ringCount = 21;
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(exam.m_header.fromDatabase, 1);

  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
  ExpectSameExam(exam, back);
  EXPECT_EQ(back.m_calibration.ringCount, 21);
  EXPECT_EQ(back.m_calibration.id, exam.m_calibration.id);

  theDatabase.LoadExamHeaders(exam.m_header.patientId);
  ASSERT_EQ(theDatabase.m_examCount, 1);
  EXPECT_EQ(theDatabase.m_examHeaders[0].note, exam.m_header.note) << "header and record keep one note";

  double diameter = 0;
  int images = 0;
  // The linked exam's id is the result, while diameter and image count come back through the
  // references. For an id that is not stored the result is GUID_NULL and the diameter becomes 0,
  // replacing the 6000 of the call before.
  EXPECT_EQ(theDatabase.PeekExam(exam.m_header.examId, diameter, images, 1), exam.m_header.linkedExamId);
  EXPECT_EQ(diameter, 6000.0);
  EXPECT_EQ(images, 1);
  EXPECT_EQ(theDatabase.PeekExam(NewGuid(), diameter, images, 1), GUID_NULL);
  EXPECT_EQ(diameter, 0.0);
}

// Readings that deflate cannot shrink are kept unshrunk inside the packed record; they read back
// the same as any other.
TEST_P(ExamRoundTripTest, WavefrontExamOfNoiseReadingsComesBackEqual)
{
  CWFExam exam;
  MakeWFExam(exam, 200, 1);
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < exam.m_points.GetCount(); ++i)
    for (int s = 0; s < LAD_SAMPLES; ++s) {
      exam.m_points.GetAt(i)->m_xSignal.m_samples[s] = (uint16_t)random();
      exam.m_points.GetAt(i)->m_ySignal.m_samples[s] = (uint16_t)random();
    }
  AddPatient(exam.m_header.patientId);
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
  ExpectSameExam(exam, back);
  const int stored = theDatabase.m_GetExamSize(&exam.m_header.examId);
  // The readings alone take 200 * 2072 = 414400 bytes, and the upper bound is 6528 + 414400 +
  // 65536 = 486464. A size between the two shows that nothing shrank and that packing added
  // little.
  EXPECT_GT(stored, 200 * 2072);
  EXPECT_LT(stored, 6528 + 200 * 2072 + 64 * 1024) << "kept as it is, with the archive around it";
}

TEST_P(ExamRoundTripTest, TopographyExamWithBothImagesComesBack)
{
  CCTExam exam;
  MakeCTExam(exam, true);
  AddPatient(exam.m_header.patientId);
  ASSERT_EQ(theDatabase.SaveExam(exam), 1);
  CCTExam back;
  ASSERT_EQ(theDatabase.LoadCTExam(exam.m_header.examId, back), 1);
  EXPECT_EQ(back.m_header.examId, exam.m_header.examId);
  EXPECT_EQ(std::memcmp(back.m_eyeImage.m_rings, exam.m_eyeImage.m_rings, sizeof exam.m_eyeImage.m_rings), 0);
  // As with the wavefront images, both pictures are compared with their originals after
  // compression, not with the originals themselves.
  EXPECT_TRUE(SamePixels(back.m_eyeImage, AfterJpeg(exam.m_eyeImage)));
  EXPECT_TRUE(SamePixels(back.m_colorImage, AfterJpeg(exam.m_colorImage)));
  CWFExam notThere;
  EXPECT_EQ(theDatabase.LoadWFExam(NewGuid(), notThere), 0);
}

// The loads say why a stored exam gave no exam: from the stored bytes, the record readers or the
// calibration beside the record.
TEST_P(ExamRoundTripTest, LoadsSayWhyAStoredExamGivesNoExam)
{
  using F = ExamRecordFault;
  const SYSTEMTIME written = {2025, 1, 0, 2, 3, 4, 5, 0};
  CWFExam wf;
  MakeWFExam(wf, 8, 1);
  AddPatient(wf.m_header.patientId);
  ASSERT_EQ(theDatabase.SaveExam(wf), 1);
  CCTExam ct;
  MakeCTExam(ct, false);
  // Both exams belong to the one patient added above, so the Jet database accepts the second as
  // well.
  ct.m_header.patientId = wf.m_header.patientId;
  ASSERT_EQ(theDatabase.SaveExam(ct), 1);

  // Packs a record that was altered by hand, so that unpacking succeeds and the fault is found in
  // the contents. The vector is cut to the size PackRecord reports.
  auto packed = [](const std::vector<BYTE>& record) {
    std::vector<BYTE> out;
    int size = 0;
    EXPECT_EQ(PackRecord(record.data(), (int)record.size(), out, size), 1);
    out.resize((size_t)size);
    return out;
  };
  std::vector<BYTE> wfRecord, ctRecord;
  ASSERT_EQ(WriteWFExamRecord(wf, written, wfRecord), 1);
  ASSERT_EQ(WriteCTExamRecord(ct, written, ctRecord), 1);
  std::vector<BYTE> tooManyPoints = wfRecord;
  const int32_t nine = 9;
  // Writes over the point count: the record was made with 8 points and now claims 9. memcpy is
  // used because offset 309 is not aligned for an int32_t.
  std::memcpy(tooManyPoints.data() + 309, &nine, 4);
  std::vector<BYTE> noImageCount = ctRecord;
  const int32_t minusTwo = -2;
  std::memcpy(noImageCount.data() + 257, &minusTwo, 4);
  // Only the record is written for this copy and SaveExam is not called, so no calibration is
  // stored under the new id.
  CWFExam otherCalibration = wf;
  otherCalibration.m_header.calibrationId = NewGuid();
  std::vector<BYTE> uncalibrated;
  ASSERT_EQ(WriteWFExamRecord(otherCalibration, written, uncalibrated), 1);

  struct Case {
    const char* what;
    int type;  // 1 wavefront, 2 topography
    std::vector<BYTE> stored;  // empty: the exam's data left as saved
    bool missing;  // an exam the database never held
    int result;
    ExamRecordFault why;
  } cases[] = {
    {"sound wavefront exam", 1, {}, false, 1, F::None},
    {"sound topography exam", 2, {}, false, 1, F::None},
    {"exam not stored", 1, {}, true, 0, F::NotStored},
    {"bytes that are no packed record", 1, std::vector<BYTE>(400, 0x55), false, 0, F::Packing},
    {"more points than the record holds", 1, packed(tooManyPoints), false, 0, F::PointCount},
    {"negative image count", 2, packed(noImageCount), false, 0, F::ImageCount},
    {"calibration not stored", 1, packed(uncalibrated), false, 0, F::Calibration},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GUID id = c.type == 1 ? wf.m_header.examId : ct.m_header.examId;
    if (c.missing) id = NewGuid();
    if (!c.stored.empty()) {
      // Goes straight to the module, because SaveExam would build a sound record of its own and
      // could not store these bytes.
      ASSERT_EQ(theDatabase.m_SaveExam(&id, c.stored.data(), (int)c.stored.size()), 1);
    }
    // No row expects Memory, so a load that leaves the reason unset fails the row, also where None
    // is expected.
    ExamRecordFault why = F::Memory;
    CWFExam wfBack;
    CCTExam ctBack;
    EXPECT_EQ(c.type == 1 ? theDatabase.LoadWFExam(id, wfBack, &why) : theDatabase.LoadCTExam(id, ctBack, &why),
              c.result);
    EXPECT_EQ(why, c.why);
    // Takes away whatever messages the load showed; this test does not look at them.
    Texts();
    if (c.stored.empty()) continue;
    // Puts a sound record back, so that each row starts from a readable exam whatever the row
    // before stored.
    const std::vector<BYTE> sound = packed(c.type == 1 ? wfRecord : ctRecord);
    ASSERT_EQ(theDatabase.m_SaveExam(&id, sound.data(), (int)sound.size()), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ExamRoundTripTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           // The name becomes part of the test's name, where googletest allows
                           // only letters, digits and underscores.
                           return std::string(info.param == 0 ? "qormsjet62" : "qormysqldebug");
                         });

}  // namespace
