// Accept and Reject on the verification screens of a new acquisition in the running program:
// what is stored, averaged and linked, which screen follows (recording factories stand in for
// the screens), the automatic spreadsheet record, and a database or workbook that cannot be
// written.
#include "tests/app/AppFixture.h"

#include "app/DisplayFactory.h"
#include "app/DisplayRunners.h"
#include "app/MainWndHooks.h"
#include "database/Database.h"
#include "display/ControlClass.h"
#include "device/CTAcquisition.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "platform/base/CodePage.h"
#include "platform/base/Thread.h"
#include "screens/summary/SumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/MariaDbServer.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/device/WFCaptureByHand.h"
#include "device/CTAcquisitionDlg.h"
#include "tests/excel/WorkbookProbe.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace apptest {
namespace {

// GUID has no operator<, so the raw bytes decide the order. It means nothing in itself, but two
// ids compare as equal exactly when all their 16 bytes match, which is what the set comparisons
// below rest on.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};
using GuidSet = std::set<GUID, GuidLess>;

// The position of a name here is the template argument of Record, so the two must stay in step. A
// name added to the list is registered in SetUp and cleared in TearDown without further changes.
const char* const kClasses[] = {
  "CWFSingleVrfWnd", "CCTSingleVrfWnd", "CCTColorImgWnd", "CWFSingleSumWnd", "CCTSingleSumWnd", "CWFCTSumWnd",
  "CWFDoubleSumWnd", "CWFSingleCmpWnd", "CCTDoubleSumWnd", "CWFCTAngleSumWnd", "CWFCTOUSumWnd", "CWFCTIolWnd",
};
constexpr int kClassCount = (int)(sizeof(kClasses) / sizeof(kClasses[0]));

// One screen the program asked for. The request is a copy, but the exam pointers in it still point
// at the exams of the main window, so they may be compared or read only until those exams are
// freed or replaced.
struct Shown {
  std::string windowClass;
  DisplayRequest request;
};
std::vector<Shown> g_shown;

// The factory signature carries only the request, not the class asked for. One instance per index
// gives each class a function of its own that knows its name. A plain visible child window is
// returned because the program goes on to hold and show what the factory made.
template <int I>
CWnd* Record(const DisplayRequest& r)
{
  g_shown.push_back({kClasses[I], r});
  auto* w = new CWnd();
  w->Create(g_ChildWndClass, L"", WS_CHILD | WS_VISIBLE, r.rect, r.parent, 0);
  return w;
}
// The fold expression turns the index pack into one registration per class: indices 0 to 11 give
// Record<0> to Record<11>. The index has to be a compile-time constant, so an ordinary loop over
// kClasses could not do this.
template <int... I>
void RecordAll(std::integer_sequence<int, I...>)
{
  (SetDisplayFactory(kClasses[I], &Record<I>), ...);
}

// The module seen from the test: loads of chosen exams fail, loads counted.
PFN_LoadExam g_realLoad = nullptr;
// Exams whose load is to fail, keyed by the first two fields of their GUID. Filled by a test after
// Acquire, since the ids are new with each acquisition.
std::set<std::pair<uint32_t, uint16_t>> g_failingLoads;
std::vector<GUID> g_loads;
// Stands in for the module's load function. The id is noted before the failure is decided, so a
// refused load counts as an attempt too; 0 is the failure result. A null id is passed on
// unrecorded.
int WatchedLoad(const GUID* id, void* buffer, int size)
{
  if (id) g_loads.push_back(*id);
  if (id && g_failingLoads.count({id->Data1, id->Data2})) return 0;
  return g_realLoad(id, buffer, size);
}
int ReadOnlyModule() { return 1; }

const wchar_t kSystemIni[] = L"C:\\Halden\\Halden620sys.ini";
// Compared as whole strings with the message boxes, so a change of wording in the program has to
// be made here as well.
const wchar_t kReadOnlyText[] = L"The database is read-only. The exam was not saved.";
const wchar_t kNotSavedText[] = L"The exam will not be saved to excel file.";

// Fixture for one or more reviews in a started program. Acquire puts unsaved exams into the main
// window and opens the first verification, Decide sends Accept and Reject, and the tests then read
// the database, the recorded screens, the message boxes and the workbooks. Acquire can be called
// repeatedly in a test, because each call takes a new patient and resets the review state.
class ReviewTest : public AppTest {
protected:
  // 0 leaves the database the program starts with, 1 switches to MySQL. SetUp asks for it, not a
  // constructor, so the override of a derived fixture is in force by then.
  virtual int DatabaseType() const { return 0; }
  // False: the program's own screens are shown.
  virtual bool RecordWindows() const { return true; }
  // Order matters: the database choice and the ini entry come before Start(), while the load hook
  // comes after it, because it replaces a function pointer of the loaded module. The checks of
  // HasFatalFailure are needed since an ASSERT in a called function leaves only that function.
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (DatabaseType() == 1) {
      UseMySqlDatabase();
      ASSERT_FALSE(HasFatalFailure());
    }
    WritePrivateProfileString(L"Halden 6.2.0", L"Export Excel Folder", L"C:\\Halden\\Excel", kSystemIni);
    CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Excel"));
    Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(theDatabase.IsModuleLoaded());
    // Without this registration the program builds its real screens, which is what ReviewRoadTest
    // wants.
    if (RecordWindows()) RecordAll(std::make_integer_sequence<int, kClassCount>());
    // The real function must be kept before the pointer is overwritten, as WatchedLoad forwards to
    // it.
    g_realLoad = theDatabase.m_LoadExam;
    theDatabase.m_LoadExam = &WatchedLoad;
    // Settings are globals shared by the tests of the process, so the ones that change the course
    // of a review start from off here and each test turns on what it needs.
    g_NewSettings.averageThreeExams = 0;
    g_Settings.autoExcelRecord = 0;
    g_ColorImageTaken = 0;
  }
  // The real load function is put back before the program is shut down. The recording factories go
  // afterwards, and the recorded requests are dropped with them because their exam pointers no
  // longer have a meaning for the next test.
  void TearDown() override
  {
    if (main) theDatabase.m_LoadExam = g_realLoad;
    AppTest::TearDown();
    for (const char* c : kClasses) SetDisplayFactory(c, nullptr);
    g_shown.clear();
    g_failingLoads.clear();
    g_loads.clear();
    g_ColorImageTaken = 0;
  }

  // A stored patient the exports find in the patient table.
  CPatient AddPatient()
  {
    const CPatient p = StorePatient();
    theDatabase.LoadPatients();
    return p;
  }
  // A new acquisition as the new-exam commands leave it: count wavefront exams (coefficient 4
  // of exam k is 1 + 2k², its eye picture 64 + 16k wide) and a topography exam when asked, all of
  // one calibration, the point verification of WF0 on show with Accept and Reject. Each
  // acquisition is of a patient of its own.
  void Acquire(int wfCount, bool withCT, int eye = 1)
  {
    // Frees what an earlier acquisition of the same test left in the exam slots, before new
    // pointers are written over them.
    main->FreeExams();
    m_patient = AddPatient();
    main->m_CurrentPatient = m_patient;
    CCalibration calibration;
    for (int k = 0; k < wfCount; ++k) {
      auto* e = new CWFExam();
      tables_test::MakeWFExam(*e, 16, 1);
      if (k == 0) {
        // The calibration of exam 0 becomes the common one. Its id is assigned again after
        // SetDefaults(), so that the later exams and the topography exam refer to the same id and
        // the store tests can expect a single stored calibration.
        calibration = e->m_calibration;
        calibration.SetDefaults();
        calibration.id = e->m_calibration.id;
      }
      e->m_calibration = calibration;
      e->m_header.calibrationId = calibration.id;
      Stamp(e->m_header, eye);
      e->m_wavefront.m_r = 3000.0;
      // The square keeps a rejected exam visible in a mean: the values are 1, 3 and 9, so exams 0
      // and 2 give 5 and all three give 13/3. With evenly spaced values such as 1, 3 and 5 both
      // means would be 3.
      e->m_wavefront.m_c[4] = 1.0 + 2.0 * k * k;
      // Widths 64, 80 and 96 tell from a stored picture which exam it came from.
      tables_test::FillPicture(e->m_eyeImage, 64 + 16 * k, 48, 20 + k);
      main->m_WFExams[k] = e;
    }
    if (withCT) {
      auto* c = new CCTExam();
      tables_test::MakeCTExam(*c, true);
      // A topography exam taken alone keeps the calibration that MakeCTExam gave it; there is no
      // wavefront exam to share one with.
      if (wfCount > 0) {
        c->m_calibration = calibration;
        c->m_header.calibrationId = calibration.id;
      }
      Stamp(c->m_header, eye);
      main->m_CTExams[0] = c;
    }
    main->m_WFCount = wfCount;
    main->m_CTCount = withCT ? 1 : 0;
    // From here the state of the main window is set by hand. Everything a previous review of the
    // same test may have left is reset: the display on show, the position and decisions of the
    // review, and the mark that the spreadsheet row was written. Otherwise a second acquisition
    // would continue the first.
    main->HideExamPage();
    main->m_Page = 3;
    main->m_DisplayId = 0;
    main->m_ReviewIndex = 0;
    std::fill(std::begin(main->m_ReviewAccepted), std::end(main->m_ReviewAccepted), 0);
    main->m_ExcelRecordDone = 0;
    main->m_CombinedAcceptCount = 0;
    main->m_DicomRecord.StudyDescription = eye == 1 ? L"OD Wavefront" : L"OS Wavefront";
    main->ShowButton(1040, TRUE);
    main->ShowButton(1041, TRUE);
    // The review begins on display 1 for the points of WF0, or on display 12 for the rings when
    // there is no wavefront exam. Both are opened through the ordinary display commands.
    if (wfCount > 0) {
      Command(1043);
      ASSERT_EQ(main->m_DisplayId, 1);
    } else {
      Command(1050);
      ASSERT_EQ(main->m_DisplayId, 12);
    }
    // Dropped so that the tests see only the screens and boxes their own decisions cause, not the
    // verification opened just above.
    g_shown.clear();
    boxes.Clear();
  }
  // The link is cleared on purpose: a linked exam found in the database later can only have been
  // set during the review.
  void Stamp(CExamHeader& h, int eye)
  {
    h.patientId = m_patient.id;
    h.eye = eye;
    h.linkedExamId = GUID_NULL;
    h.physicianId = h.clinicId = h.operatorId = GUID_NULL;
  }
  // The hook must report the command as handled (1). The message loop is then run until idle, so
  // work that the command posted is finished before the test looks at the result.
  void Command(UINT id)
  {
    EXPECT_EQ(RunMainWndCommandHook(*main, id), 1) << id;
    ui::RunUntilIdle();
  }
  // Accept (a) and Reject (r) in order.
  void Decide(const std::string& steps)
  {
    // Any character other than 'a' counts as Reject, so a typing mistake in the steps is not
    // noticed here.
    for (char s : steps) Command(s == 'a' ? 1040 : 1041);
  }
  // Reads the headers from the database again on each call and returns copies, because the list in
  // theDatabase is shared and is filled anew by the next load. Only exams of m_patient are
  // returned, so exams stored by earlier acquisitions do not count.
  std::vector<CExamHeader> StoredHeaders()
  {
    theDatabase.LoadExamHeaders(m_patient.id);
    std::vector<CExamHeader> out;
    for (int i = 0; i < theDatabase.m_examHeaders.rows; ++i) out.push_back(theDatabase.m_examHeaders[i]);
    return out;
  }
  // A set of ids, for comparisons that must not depend on the order of the headers. Where the
  // number of headers matters, the tests take the size of StoredHeaders().
  GuidSet StoredIds()
  {
    GuidSet out;
    for (const CExamHeader& h : StoredHeaders()) out.insert(h.examId);
    return out;
  }
  // Valid only for a slot that Acquire filled. Take the id before the deciding step: after the
  // review WF0 may hold the average or another accepted exam.
  GUID IdOf(int k) const { return main->m_WFExams[k]->m_header.examId; }
  // Both exams of a pair stored, each naming the other as its linked exam.
  static void ExpectStoredLinked(const GUID& wfId, const GUID& ctId)
  {
    // Each exam is loaded afresh, so the links are checked in what was stored and not in the
    // objects the main window still holds.
    CWFExam wf;
    CCTExam ct;
    ASSERT_EQ(theDatabase.LoadWFExam(wfId, wf), 1);
    ASSERT_EQ(theDatabase.LoadCTExam(ctId, ct), 1);
    EXPECT_EQ(wf.m_header.linkedExamId, ctId);
    EXPECT_EQ(ct.m_header.linkedExamId, wfId);
  }
  std::vector<std::string> ShownClasses() const
  {
    std::vector<std::string> out;
    for (const Shown& s : g_shown) out.push_back(s.windowClass);
    return out;
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
  // Gives every column of the three record kinds the same choice. The tests use '1' for a record
  // written without a question and a blank to make the program ask about the columns.
  static void SetColumnChoices(char c)
  {
    std::fill(std::begin(g_Settings.excelWfColumns), std::end(g_Settings.excelWfColumns), c);
    std::fill(std::begin(g_Settings.excelCtColumns), std::end(g_Settings.excelCtColumns), c);
    std::fill(std::begin(g_Settings.excelWfCtColumns), std::end(g_Settings.excelWfCtColumns), c);
  }
  static std::string Book(const wchar_t* name) { return MapPath(CString(L"C:\\Halden\\Excel\\") + name); }
  // How many data rows the sheet of a record workbook holds (0 without the workbook).
  static int DataRows(const wchar_t* name, const char* sheet)
  {
    if (!FileExists(CString(L"C:\\Halden\\Excel\\") + name)) return 0;
    const exceltest::WorkbookProbe probe = exceltest::ReadWithOpenpyxl(Book(name));
    EXPECT_TRUE(probe.ok) << probe.output;
    // Row 1 holds the headings, so the data start at row 2 and the count ends at the first empty
    // row. With rows 2 and 3 filled, the look at row 4 ends the loop and 2 is returned.
    int rows = 0;
    while (!probe.Row(sheet, rows + 2).empty()) ++rows;
    return rows;
  }

  // The patient of the latest acquisition, replaced by each Acquire. StoredHeaders and Stamp both
  // depend on it.
  CPatient m_patient;
};

// ---- Three-exam averaging ----

TEST_F(ReviewTest, AcceptRejectAcceptStoresTheTwoExamsAndTheirAverageWithItsSideRecord)
{
  // The eye is acquired as 4 so that the average can be seen to get eye 1 instead of a plain copy
  // of the value.
  g_NewSettings.averageThreeExams = 1;
  g_Settings.defaultWfDisplay = 0;
  Acquire(3, false, 4);
  // Copies taken before the first decision. The expected average is worked out from them,
  // independent of what the review does to the exams of the main window.
  CWFExam e0 = *main->m_WFExams[0], e1 = *main->m_WFExams[1], e2 = *main->m_WFExams[2];

  Command(1040);
  ASSERT_EQ(ShownClasses(), std::vector<std::string>{"CWFSingleVrfWnd"});
  EXPECT_EQ(g_shown[0].request.wf[0], main->m_WFExams[1]);
  EXPECT_EQ(g_shown[0].request.reviewIndex, 1);
  EXPECT_EQ(g_shown[0].request.averaging, 1);
  EXPECT_EQ(StoredIds(), GuidSet{e0.m_header.examId}) << "each accepted exam is stored at its Accept";
  Command(1041);
  EXPECT_EQ(main->m_ReviewIndex, 2);
  EXPECT_EQ(g_shown.back().request.wf[0], main->m_WFExams[2]);
  // Cleared so that the list compared at the end holds only the screen that follows the last
  // Accept.
  g_shown.clear();
  Command(1040);

  // Three headers: the two accepted exams and their average. The average has an id the test cannot
  // know beforehand, so it is picked out by its note and the others must be exactly exams 0 and 2.
  const std::vector<CExamHeader> stored = StoredHeaders();
  ASSERT_EQ(stored.size(), 3u);
  const CExamHeader* averaged = nullptr;
  GuidSet raw;
  for (const CExamHeader& h : stored) {
    if (h.note == L"Averaged Exam")
      averaged = &h;
    else
      raw.insert(h.examId);
  }
  EXPECT_EQ(raw, (GuidSet{e0.m_header.examId, e2.m_header.examId}));
  ASSERT_NE(averaged, nullptr);
  EXPECT_EQ(averaged->mode, 2);
  EXPECT_EQ(averaged->eye, 1) << "the eye of WF0 (4, set by the user) as the device's right eye";
  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(averaged->examId, back), 1);
  EXPECT_EQ(back.m_eyeImage.m_width, e2.m_eyeImage.m_width) << "the eye image of the last accepted exam";

  // The side record is found through the id of the average. The pattern {*} lists the files with a
  // name in braces, and finding one shows that the two accepted exams got none.
  const CString side = GetExamSideFilePath(averaged->examId);
  EXPECT_EQ(ListFolder(L"C:\\Halden\\Data", L"{*}").size(), 1u) << "the averaged exam's side record only";
  EXPECT_EQ(UnpackedSize(side), 856);
  CExamSideRecord record{};
  ASSERT_EQ(LoadExamSideFile(record, side), 1);
  // Uses the program's own Average, so this checks which exams went into the average and that the
  // record holds its coefficients, not the arithmetic itself.
  auto averageOf = [](std::vector<CWFExam*> exams) {
    Matrix<CWFExam*> list;
    list.Create((int)exams.size());
    for (size_t i = 0; i < exams.size(); ++i) list[(int)i] = exams[i];
    CWFExam a;
    a.Average(list);
    return a.m_wavefront;
  };
  const CZernikeSurface expected = averageOf({&e0, &e2});
  for (int k = 0; k < ZERNIKE_TERMS; ++k) EXPECT_DOUBLE_EQ(record.zernike[k], expected.m_c[k]) << k;
  ASSERT_NE(expected.m_c[4], averageOf({&e0, &e1, &e2}).m_c[4]) << "the fixture tells the rejected exam apart";

  // Default display 0: the summary of WF0 as it stands; the average was only stored.
  ASSERT_EQ(ShownClasses(), std::vector<std::string>{"CWFSingleSumWnd"});
  // WF0 still has the id it was acquired with, unlike the case of the point review in the next
  // test, where the average takes its slot.
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, e0.m_header.examId);
  EXPECT_FALSE(main->Button(1040)->IsWindowVisible());
  EXPECT_FALSE(main->Button(1041)->IsWindowVisible());
  EXPECT_EQ(std::vector<int>(main->m_DisplayButtonFlags, main->m_DisplayButtonFlags + 5), (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ(main->m_PanelKind, 0);
}

TEST_F(ReviewTest, PointReviewOfTheResultShowsTheAverageInPlaceOfTheFirstExam)
{
  // Code 7 leads to the point verification and is itself rewritten to 11, as the last line checks.
  g_NewSettings.averageThreeExams = 1;
  g_Settings.defaultWfDisplay = 7;
  Acquire(3, false);
  const GUID first = IdOf(0);
  // The last Accept is sent apart from the first two, so that the list can be cleared in between
  // and holds just the screen of the result.
  Decide("aa");
  g_shown.clear();
  Decide("a");
  // Three accepted exams and the average.
  EXPECT_EQ(StoredHeaders().size(), 4u);
  ASSERT_EQ(ShownClasses(), std::vector<std::string>{"CWFSingleVrfWnd"});
  const CWFExam* shown = main->m_WFExams[0];
  EXPECT_EQ(g_shown[0].request.wf[0], shown);
  EXPECT_EQ(g_shown[0].request.reviewIndex, 0);
  EXPECT_EQ(g_shown[0].request.averaging, 0);
  EXPECT_NE(shown->m_header.examId, first);
  EXPECT_EQ(shown->m_header.note, L"Averaged Exam");
  CExamSideRecord record{};
  ASSERT_EQ(LoadExamSideFile(record, GetExamSideFilePath(shown->m_header.examId)), 1);
  // Exact equality is asked for: the average on show and its side record must hold the same
  // coefficients, not two separately rounded results.
  for (int k = 0; k < ZERNIKE_TERMS; ++k) EXPECT_DOUBLE_EQ(shown->m_wavefront.m_c[k], record.zernike[k]) << k;
  EXPECT_EQ(main->m_DisplayId, 1);
  EXPECT_EQ(g_Settings.defaultWfDisplay, 11);
}

TEST_F(ReviewTest, AllThreeRejectedStoreNothingAndTheExamListReturns)
{
  g_NewSettings.averageThreeExams = 1;
  // In the combined pass three rejections end the review without the topography exam being asked
  // about, and that exam is dropped as well. The new patient of each pass keeps the check for an
  // empty store independent.
  for (bool withCT : {false, true}) {
    SCOPED_TRACE(withCT ? "combined" : "wavefront");
    Acquire(3, withCT);
    Decide("rrr");
    EXPECT_TRUE(StoredHeaders().empty());
    EXPECT_EQ(main->m_Page, 1);
    EXPECT_EQ(main->m_DisplayId, 0);
    EXPECT_EQ(main->m_Display, nullptr);
    EXPECT_EQ(main->m_WFExams[0], nullptr);
    EXPECT_EQ(main->m_CTExams[0], nullptr);
    EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
  }
}

// Only the third exam accepted: the point review shows it as stored, or, when the stored exam
// does not load, the exam the operator accepted.
TEST_F(ReviewTest, OnlyTheThirdAcceptedShowsItReloadedOrItsCopyWhenTheLoadFails)
{
  g_NewSettings.averageThreeExams = 1;
  for (bool loadFails : {false, true}) {
    SCOPED_TRACE(loadFails ? "load fails" : "reload");
    // Set again in each pass, since a review can rewrite the default display code.
    g_Settings.defaultWfDisplay = 20;
    Acquire(3, false);
    const GUID third = IdOf(2);
    // Kept as a copy because the width is compared after the review has changed the exam slots.
    const CBasicImage picture = main->m_WFExams[2]->m_eyeImage;
    g_failingLoads.clear();
    // Possible only now: the id exists since Acquire, and the load to be refused comes with the
    // final Accept.
    if (loadFails) g_failingLoads.insert({third.Data1, third.Data2});
    Decide("rr");
    g_shown.clear();
    // Loads made before the deciding Accept must not count. In the failing pass the refused load
    // is still recorded, so the expected number is 1 in both.
    g_loads.clear();
    Decide("a");
    EXPECT_EQ(StoredIds(), GuidSet{third});
    EXPECT_EQ(std::count(g_loads.begin(), g_loads.end(), third), 1) << "one reload of the accepted exam";
    ASSERT_NE(main->m_WFExams[0], nullptr);
    EXPECT_EQ(main->m_WFExams[0]->m_header.examId, third);
    EXPECT_EQ(main->m_WFExams[0]->m_eyeImage.m_width, picture.m_width);
    // WF0 must be an object of its own and not the pointer of slot 2 entered a second time.
    EXPECT_NE(main->m_WFExams[0], main->m_WFExams[2]);
    ASSERT_EQ(ShownClasses(), std::vector<std::string>{"CWFSingleVrfWnd"});
    EXPECT_EQ(g_shown[0].request.wf[0], main->m_WFExams[0]);
    EXPECT_EQ(main->m_DisplayId, 1);
  }
}

// Rejecting the third exam of a wavefront-only acquisition after two were accepted: the
// average is made, stored and reviewed; after one it is that exam.
TEST_F(ReviewTest, RejectingTheThirdReviewsWhatWasAccepted)
{
  g_NewSettings.averageThreeExams = 1;
  struct Case {
    const char* steps;
    size_t stored;
    bool averaged;
    int shownIndex;  // the exam whose GUID WF0 has after the review, -1 the average
  };
  // In "aar" exams 0 and 1 are stored along with their average, which makes 3. In "rar" and "arr"
  // a single exam was accepted, so no average is made, one exam is stored and WF0 ends up with the
  // id of exam 1 or exam 0.
  const Case cases[] = {{"aar", 3, true, -1}, {"rar", 1, false, 1}, {"arr", 1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Acquire(3, false);
    std::vector<GUID> ids = {IdOf(0), IdOf(1), IdOf(2)};
    GuidSet before = StoredIds();
    Decide(c.steps);
    EXPECT_EQ(StoredIds().size() - before.size(), c.stored);
    ASSERT_NE(main->m_WFExams[0], nullptr);
    if (c.averaged)
      EXPECT_EQ(main->m_WFExams[0]->m_header.note, L"Averaged Exam");
    else
      EXPECT_EQ(main->m_WFExams[0]->m_header.examId, ids[c.shownIndex]);
    // Guards the calls of back() below, which are undefined on an empty list.
    ASSERT_FALSE(g_shown.empty());
    EXPECT_EQ(g_shown.back().windowClass, "CWFSingleVrfWnd");
    EXPECT_EQ(g_shown.back().request.wf[0], main->m_WFExams[0]);
    EXPECT_EQ(main->m_DisplayId, 1);
    EXPECT_EQ(main->m_PanelKind, 0);
    EXPECT_FALSE(main->Button(1040)->IsWindowVisible());
  }
}

TEST_F(ReviewTest, CombinedAveragingLinksTheTopographyExamToTheAverage)
{
  g_NewSettings.averageThreeExams = 1;
  // Code 1 leads to display 21 at the end, just as code 0 gives 20 and code 2 gives 22 in the
  // other tests.
  g_Settings.defaultWfCtDisplay = 1;
  Acquire(3, true);
  const GUID ctId = main->m_CTExams[0]->m_header.examId;
  // The third decision is a Reject, yet it moves the review on to the topography verification
  // because two exams were accepted before it.
  Decide("aar");
  EXPECT_TRUE(StoredHeaders().empty()) << "nothing is stored before the topography exam is decided";
  ASSERT_EQ(ShownClasses().back(), "CCTSingleVrfWnd");
  EXPECT_EQ(main->m_DisplayId, 12);
  Command(1040);

  const std::vector<CExamHeader> stored = StoredHeaders();
  // The two accepted wavefront exams, their average and the topography exam. The link belongs to
  // the average, not to either of the exams it was made from.
  ASSERT_EQ(stored.size(), 4u);
  GUID averagedId = GUID_NULL;
  for (const CExamHeader& h : stored)
    if (h.note == L"Averaged Exam") averagedId = h.examId;
  ASSERT_NE(averagedId, GUID_NULL);
  ExpectStoredLinked(averagedId, ctId);

  // The average is shown in WF0's place with the scan of the last accepted exam.
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, averagedId);
  // WF1 is the last accepted exam here, as the third was rejected; the average has no scan of its
  // own.
  EXPECT_EQ(main->m_WFExams[0]->m_points.GetCount(), main->m_WFExams[1]->m_points.GetCount());
  EXPECT_EQ(main->m_WFExams[0]->m_signalStorage, 1);
  EXPECT_EQ(ShownClasses().back(), "CWFCTSumWnd");
  EXPECT_EQ(main->m_DisplayId, 21);
  EXPECT_EQ(main->m_PanelKind, 2);
  EXPECT_EQ(std::vector<int>(main->m_DisplayButtonFlags, main->m_DisplayButtonFlags + 5), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(ReviewTest, CombinedAveragingWithOneAcceptedLinksThatExam)
{
  g_NewSettings.averageThreeExams = 1;
  g_Settings.defaultWfCtDisplay = 0;
  Acquire(3, true);
  const GUID second = IdOf(1), ctId = main->m_CTExams[0]->m_header.examId;
  // The first three letters decide the wavefront exams, so only the second is accepted; the fourth
  // accepts the topography exam. With one accepted exam nothing is averaged and the exam itself
  // carries the link.
  Decide("rara");
  EXPECT_EQ(StoredIds(), (GuidSet{second, ctId}));
  ExpectStoredLinked(second, ctId);
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, second) << "the accepted exam is shown, reloaded";
  EXPECT_EQ(ShownClasses().back(), "CWFCTSumWnd");
  EXPECT_EQ(main->m_DisplayId, 20);
}

// Rejecting on the topography verification of an averaged combined acquisition discards it
// all, the wavefront exams accepted before included.
TEST_F(ReviewTest, RejectOnTheTopographyVerificationDiscardsTheAcquisition)
{
  for (int averaging : {0, 1}) {
    SCOPED_TRACE(averaging);
    g_NewSettings.averageThreeExams = averaging;
    Acquire(averaging ? 3 : 1, true);
    // The last letter falls on the topography verification in both passes: after three wavefront
    // decisions with averaging, after one without. The accepted exams can be dropped without
    // deleting anything, because a combined acquisition is stored only once its topography exam is
    // decided.
    Decide(averaging ? "aaar" : "ar");
    EXPECT_TRUE(StoredHeaders().empty());
    EXPECT_EQ(main->m_Page, 1);
    EXPECT_EQ(main->m_CTExams[0], nullptr);
  }
}

// ---- The display after storing ----

TEST_F(ReviewTest, DefaultDisplayCodesOpenTheirScreenAndOnlyCodesNoDialogStoresAreRewritten)
{
  enum Kind { WF, CT, WFCT };
  struct Case {
    Kind kind;
    BYTE code;
    const char* window;  // the screen built after the last Accept; null: none
    int displayId;
    BYTE storedAfter;
  };
  // A null window means the verification already on show stays, so no screen is built and the
  // display id remains 1 or 12. Rewritten codes are those whose last number differs from the code:
  // wavefront 7 and topography 30 become 11, combined 200 and 5 become 0. Combined 9 and 6 also
  // open display 20 but are kept as they are.
  const Case cases[] = {
    {WF, 0, "CWFSingleSumWnd", 2, 0},   {WF, 1, "CWFSingleSumWnd", 6, 1},  // index 4 with topography
    {WF, 7, nullptr, 1, 11},            {WF, 13, nullptr, 1, 13},          {WF, 4, nullptr, 1, 4},
    {WF, 10, "CWFDoubleSumWnd", 10, 10},
    {CT, 2, "CCTSingleSumWnd", 15, 2},  {CT, 4, nullptr, 12, 4},           {CT, 12, nullptr, 12, 12},
    {CT, 30, nullptr, 12, 11},          {CT, 10, "CCTDoubleSumWnd", 19, 10},
    {WFCT, 2, "CWFCTSumWnd", 22, 2},    {WFCT, 9, "CWFCTSumWnd", 20, 9},   {WFCT, 6, "CWFCTSumWnd", 20, 6},
    {WFCT, 200, "CWFCTSumWnd", 20, 0},  {WFCT, 5, "CWFCTSumWnd", 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << (int)c.code);
    // All three settings get the code, but only the one that belongs to the kind acquired is
    // checked afterwards.
    g_Settings.defaultWfDisplay = g_Settings.defaultCtDisplay = g_Settings.defaultWfCtDisplay = c.code;
    Acquire(c.kind == CT ? 0 : 1, c.kind != WF);
    Decide(c.kind == WFCT ? "aa" : "a");
    std::vector<std::string> expected;
    // A pair passes through the topography verification first, so that window is recorded ahead of
    // the final one.
    if (c.kind == WFCT) expected.push_back("CCTSingleVrfWnd");
    if (c.window) expected.push_back(c.window);
    EXPECT_EQ(ShownClasses(), expected);
    EXPECT_EQ(main->m_DisplayId, c.displayId);
    const BYTE stored = c.kind == WF ? g_Settings.defaultWfDisplay : c.kind == CT ? g_Settings.defaultCtDisplay
                                                                                   : g_Settings.defaultWfCtDisplay;
    EXPECT_EQ(stored, c.storedAfter);
    EXPECT_FALSE(main->Button(1040)->IsWindowVisible());
  }
}

TEST_F(ReviewTest, ToggleChangesThePanelAndTheNextDisplayTakesTheNewTitle)
{
  g_Settings.defaultWfDisplay = 0;
  struct Step {
    int panelKind;
    int pending;
    UINT display;  // a display command of the new panel
    const wchar_t* title;
  };
  for (int eye : {1, 2}) {
    SCOPED_TRACE(eye);
    Acquire(1, false, eye);
    Decide("a");
    ASSERT_EQ(main->m_PanelKind, 0);
    // The steps are a cycle and must run in this order, since each starts from the panel the one
    // before left: 0 to 1, 1 to 2, 2 to 0. The pending value follows the move: its tens digit is
    // the old panel plus one and its units digit the new panel plus one, so going from 1 to 2
    // gives 23.
    const Step steps[] = {
      {1, 12, 1051, eye == 1 ? L"OD Corneal Topography" : L"OS Corneal Topography"},
      {2, 23, 1057, eye == 1 ? L"OD Wavefront and Corneal Topography" : L"OS Wavefront and Corneal Topography"},
      {0, 31, 1044, eye == 1 ? L"OD Wavefront" : L"OS Wavefront"},
    };
    for (const Step& s : steps) {
      // Toggling alone must leave the title as it was; the new one is taken over only by the next
      // display command, which also sets the pending value back to 0.
      const CString before = main->m_DicomRecord.StudyDescription;
      const CWnd* shown = main->m_Display;
      Command(1042);
      EXPECT_EQ(main->m_PanelKind, s.panelKind);
      EXPECT_EQ(main->m_PendingTitle, s.pending);
      EXPECT_EQ(main->m_Display, shown) << "the display on show stays";
      EXPECT_EQ(main->m_DicomRecord.StudyDescription, before);
      Command(s.display);
      EXPECT_EQ(main->m_DicomRecord.StudyDescription, s.title);
      EXPECT_EQ(main->m_PendingTitle, 0);
    }
  }
}

// Points and Rings on their own screen change nothing but the planner state.
TEST_F(ReviewTest, PointsAndRingsOnTheirOwnScreenOnlyResetThePlannerState)
{
  Acquire(1, true);
  // A reference into the exam itself, so the changes made by the commands below are seen directly.
  // It holds as long as CT0 is not freed.
  CPreopToricData& plan = main->m_CTExams[0]->m_preopToric;
  // Acquire left the point verification on show, so asking for it again builds no window.
  Command(1043);
  EXPECT_TRUE(g_shown.empty());
  Command(1050);
  ASSERT_EQ(ShownClasses(), std::vector<std::string>{"CCTSingleVrfWnd"});
  EXPECT_EQ(g_shown[0].request.records, &g_Settings.maps[26]);
  EXPECT_EQ(g_shown[0].request.ct[0], main->m_CTExams[0]);
  // The two adjustment fields start with opposite values so that the reset can be followed: the 1
  // in useAdjustment moves to savedUseAdjustment and useAdjustment becomes 0. With equal values
  // the saving could not be seen.
  plan.valid = 1;
  plan.useAdjustment = 1;
  plan.savedUseAdjustment = 0;
  const CWnd* shown = main->m_Display;
  Command(1050);
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(plan.valid, 0);
  EXPECT_EQ(plan.useAdjustment, 0);
  EXPECT_EQ(plan.savedUseAdjustment, 1);
  Command(1043);
  ASSERT_EQ(ShownClasses().back(), "CWFSingleVrfWnd");
  EXPECT_EQ(g_shown.back().request.records, &g_Settings.maps[0]);
  EXPECT_EQ(main->m_DisplayId, 1);
}

// ---- The colour eye image ----

TEST_F(ReviewTest, ColourImageScreenComesBeforeTheTopographyExamIsStored)
{
  // Makes the review insert the colour image screen after the topography verification: display 50
  // for a topography exam alone, 51 for a pair.
  g_ColorImageTaken = 1;
  g_Settings.defaultCtDisplay = 0;
  g_Settings.defaultWfCtDisplay = 0;
  struct Case {
    bool pair;
    bool reject;  // on the colour screen: the exam is stored without its colour image
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << (c.pair ? "pair" : "topography") << (c.reject ? ", reject" : ", accept"));
    Acquire(c.pair ? 1 : 0, true);
    const GUID id = main->m_CTExams[0]->m_header.examId;
    // One Accept for each verification. The decision on the colour screen is sent separately
    // below, after the check that nothing has been stored yet.
    Decide(c.pair ? "aa" : "a");
    EXPECT_EQ(main->m_DisplayId, c.pair ? 51 : 50);
    ASSERT_EQ(ShownClasses().back(), "CCTColorImgWnd");
    EXPECT_EQ(g_shown.back().request.records, &g_Settings.maps[26]);
    EXPECT_TRUE(StoredHeaders().empty());
    Command(c.reject ? 1041 : 1040);
    CCTExam back;
    ASSERT_EQ(theDatabase.LoadCTExam(id, back), 1);
    // Reject here costs only the colour picture; the exam is stored all the same. On the
    // topography verification the same button discards the whole acquisition.
    EXPECT_EQ(back.m_colorImage.HasPixels(), !c.reject);
    if (c.pair) ExpectStoredLinked(IdOf(0), id);
    EXPECT_EQ(ShownClasses().back(), c.pair ? "CWFCTSumWnd" : "CCTSingleSumWnd");
    EXPECT_EQ(main->m_DisplayId, c.pair ? 20 : 13);
  }
}

// ---- Storing on a database that is not writable ----

TEST_F(ReviewTest, ReadOnlyDatabaseIsReportedOncePerAcquisition)
{
  // Replaced only after the program has started, so the start itself ran on a writable database.
  theDatabase.m_IsReadOnly = &ReadOnlyModule;
  g_NewSettings.averageThreeExams = 1;
  g_Settings.defaultWfDisplay = 0;
  // The second round shows that the message is held back per acquisition and not for the rest of
  // the run. Acquire empties the box list, so each round must produce exactly one box of its own,
  // although all three exams are accepted.
  for (int acquisition = 0; acquisition < 2; ++acquisition) {
    SCOPED_TRACE(acquisition);
    Acquire(3, false);
    Decide("aaa");
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kReadOnlyText});
    EXPECT_TRUE(StoredHeaders().empty());
    EXPECT_TRUE(ListFolder(L"C:\\Halden\\Data", L"{*}").empty()) << "no side record of an exam not stored";
    EXPECT_EQ(ShownClasses().back(), "CWFSingleSumWnd") << "the review goes on";
  }
}

// ---- The automatic spreadsheet record ----

TEST_F(ReviewTest, RecordWritesOneRowPerAcquisitionIntoTheWorkbookOfItsKind)
{
  // The number of rows is followed through all the kinds in one test, since the workbooks grow
  // from one acquisition to the next.
  g_Settings.autoExcelRecord = 1;
  SetColumnChoices('1');
  g_ColorImageTaken = 1;
  Acquire(1, true);
  // The row is already written when the topography exam is accepted, while the exams are stored
  // only after the colour screen. The Accept that follows must therefore not add a second row.
  Decide("aa");
  EXPECT_EQ(main->m_DisplayId, 51);
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 1);
  Decide("a");
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 1) << "none from the colour screen";
  EXPECT_EQ(StoredHeaders().size(), 2u);
  Acquire(1, true);
  Decide("aaa");
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 2) << "the next acquisition has its own";

  Acquire(0, true);
  // The second Accept is for the colour screen, which is still turned on.
  Decide("aa");
  EXPECT_EQ(DataRows(L"610CTSpreadsheetRec.xlsx", "CT Exam Report"), 1);
  EXPECT_FALSE(FileExists(L"C:\\Halden\\Excel\\610WFSpreadsheetRec.xlsx"));

  // With averaging every accepted wavefront exam has its own row.
  g_NewSettings.averageThreeExams = 1;
  Acquire(3, false);
  // Two rows for the two accepted exams: the rejected one has none, and neither has the average.
  // The combined workbook stays at the 2 rows from before.
  Decide("ara");
  EXPECT_EQ(DataRows(L"610WFSpreadsheetRec.xlsx", "WF Exam Report"), 2);
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 2);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{});
}

TEST_F(ReviewTest, DeclinedColumnQuestionSkipsTheRowButStoresTheExam)
{
  g_Settings.autoExcelRecord = 1;
  // Blank choices make the program ask before it writes the record.
  SetColumnChoices(' ');
  Acquire(1, false);
  // The answer has to be queued before the Accept, because the box opens while that command is
  // running.
  boxes.Answer(IDNO);
  Decide("a");
  // The question and then the notice that no row is written. Masking with 0xF leaves the button
  // set of a box, so the icon and default button do not matter to the comparison.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Information");
  EXPECT_EQ(boxes.Boxes()[0].flags & 0xF, (UINT)MB_YESNO);
  EXPECT_EQ(boxes.Boxes()[1].text, kNotSavedText);
  EXPECT_EQ(StoredHeaders().size(), 1u);
  EXPECT_FALSE(FileExists(L"C:\\Halden\\Excel\\610WFSpreadsheetRec.xlsx"));
}

// A workbook that cannot be written is asked for with Retry and Cancel; Cancel gives the row up
// and the review goes on.
TEST_F(ReviewTest, ReadOnlyWorkbookOffersRetryAndCancelAndTheExamIsStoredAfterCancel)
{
  // The first acquisition creates the workbook with one row; only then can it be made read-only
  // for the second.
  g_Settings.autoExcelRecord = 1;
  SetColumnChoices('1');
  g_Settings.defaultWfDisplay = 0;
  Acquire(1, false);
  Decide("a");
  const CString book = L"C:\\Halden\\Excel\\610WFSpreadsheetRec.xlsx";
  ASSERT_EQ(DataRows(L"610WFSpreadsheetRec.xlsx", "WF Exam Report"), 1);
  ASSERT_TRUE(SetFileReadOnly(book, TRUE));

  Acquire(1, false);
  const GUID id = IdOf(0);
  // The answers are used in this order: Retry brings the same box again because the file is still
  // read-only, Cancel then ends the attempts. With the notice that follows, this makes three
  // boxes.
  boxes.Answer(IDRETRY);
  boxes.Answer(IDCANCEL);
  Decide("a");
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(boxes.Boxes()[k].caption, L"Information");
    EXPECT_EQ(boxes.Boxes()[k].flags & 0xF, (UINT)MB_RETRYCANCEL);
    EXPECT_TRUE(boxes.Boxes()[k].text.Find(L"Please close ") == 0) << boxes.Boxes()[k].text.ToUtf8();
  }
  EXPECT_EQ(boxes.Boxes()[2].text, kNotSavedText);
  // The attribute is removed once the boxes have been checked. The workbook must still hold just
  // the row of the first acquisition.
  SetFileReadOnly(book, FALSE);
  EXPECT_EQ(DataRows(L"610WFSpreadsheetRec.xlsx", "WF Exam Report"), 1);
  EXPECT_EQ(StoredIds().count(id), 1u);
  EXPECT_EQ(ShownClasses().back(), "CWFSingleSumWnd");
}

// ---- Both database modules ----

class ReviewStoreTest : public ReviewTest, public ::testing::WithParamInterface<const char*> {
protected:
  // The parameter is the name of the database module. SetUp of the base class calls this to choose
  // the database before the program starts.
  int DatabaseType() const override { return std::string(GetParam()) == "qormysqldebug" ? 1 : 0; }
  // Rows of one table that belong to the exam GUIDs (tables: exams, exam data, calibrations).
  int Count(const char* mysqlTable, const char* jetTable)
  {
    std::string out;
    if (DatabaseType() == 1) {
      EXPECT_TRUE(korvane::test::SharedMariaDbServer().Sql(std::string("SELECT COUNT(*) FROM korvanedatabase.") + mysqlTable, &out))
        << out;
    } else {
      const std::string file = MapPath(L"C:\\Halden\\Data\\MSJet\\qor.mdb");
      // The file of this module is queried from outside with the sqlite3 program, so the count
      // does not depend on the program's own reading of its database.
      EXPECT_EQ(korvane::test::RunProgram({"sqlite3", file, std::string("SELECT COUNT(*) FROM ") + jetTable}, &out, 20), 0)
        << out;
    }
    return std::atoi(out.c_str());
  }
};
// The suffix becomes part of the test name, for which googletest allows only letters, digits and
// underscores; both module names keep to that.
INSTANTIATE_TEST_SUITE_P(Modules, ReviewStoreTest, ::testing::Values("qormsjet62", "qormysqldebug"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(ReviewStoreTest, PairAcceptedThroughBothVerificationsAndTheColourScreenIsStoredLinked)
{
  g_ColorImageTaken = 1;
  Acquire(1, true);
  // Both ids are read before the first Accept, while the slots still hold the exams as acquired.
  const GUID wfId = IdOf(0), ctId = main->m_CTExams[0]->m_header.examId;
  Command(1040);
  EXPECT_EQ(main->m_DisplayId, 12);
  Command(1040);
  EXPECT_EQ(main->m_DisplayId, 51);
  EXPECT_TRUE(StoredHeaders().empty());
  Command(1040);
  EXPECT_EQ(StoredIds(), (GuidSet{wfId, ctId}));
  ExpectStoredLinked(wfId, ctId);
  // The same result in two layouts: one module has exam data and calibrations in tables, the other
  // has them as files beside the header table. Either way the pair shares one calibration, so two
  // exams leave a single calibration.
  if (DatabaseType() == 1) {
    EXPECT_EQ(Count("t_exam", nullptr), 2);
    EXPECT_EQ(Count("t_exam_data", nullptr), 2);
    EXPECT_EQ(Count("t_calibration", nullptr), 1);
  } else {
    EXPECT_EQ(Count(nullptr, "ExamHeaders"), 2);
    EXPECT_EQ(ListFolder(L"C:\\Halden\\Data\\MSJet\\Exams", L"*.exam").size(), 2u);
    EXPECT_EQ(ListFolder(L"C:\\Halden\\Data\\MSJet\\Cals", L"*.cal").size(), 1u);
  }
  EXPECT_EQ(ShownClasses().back(), "CWFCTSumWnd");
}

// ---- The running program with the simulated instrument and its own screens ----

class ReviewRoadTest : public ReviewStoreTest {
protected:
  // No recording factories, so the program opens its real screens. g_shown therefore stays empty
  // here, and the tests go by display ids and window titles instead.
  bool RecordWindows() const override { return false; }
  // Prefix for the picture names, so that the run on one module does not overwrite the pictures of
  // the other.
  std::string Tag() const { return DatabaseType() == 1 ? "mysql-" : ""; }
  // On top of the base set-up: a paced clock, an eye that holds still and captures taken by hand
  // with a colour picture. The patient is stored and its exam page opened last, because the
  // new-exam commands start from there.
  void SetUp() override
  {
    ReviewStoreTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // The runs' time-outs are on the program clock; unpaced, five times faster left a loaded
    // machine six seconds for the frames and keys of a topography capture, and the worker ended
    // the run by itself before the test's next step could come.
    korvane::test::SetPacedClockRate(5.0);
    // A still eye and no pre-scan: the captures by hand wait on nothing but the frames.
    VorlickEyeModel eye{};
    // The model is read first and written back whole, so the fields not touched here keep their
    // values.
    ASSERT_TRUE(sim.GetEyeModel(&eye));
    eye.vertexX = eye.vertexY = 0.0;
    eye.distance = 0.0;
    eye.motionPeriod = eye.distancePeriod = 0.0;
    ASSERT_TRUE(sim.SetEyeModel(&eye));
    g_Settings.autofixation = 0;
    g_Settings.showAnimatedScan = 0;
    g_Settings.captureColorImage = 1;
    g_Settings.colorImageAuto = 0;
    m_patient = AddPatient();
    OpenExamPageOf(m_patient);
  }
  void TearDown() override
  {
    // The normal rate is restored before the program is shut down, so the faster clock does not
    // reach the next test.
    SetClockRate(1.0);
    ReviewStoreTest::TearDown();
  }
  // Returns false when the limit passes without the condition being met, so callers wrap it in an
  // ASSERT.
  static bool WaitFor(const std::function<bool()>& condition) { return devicetest::RunUntil(condition, 30000); }
  // The topography dialog taken by hand, its colour picture too; the eye is moved away from
  // the working distance so that the Placido picture waits for the hand.
  void TakeCTExamByHand(CDialog& d)
  {
    // The cast is unchecked: the dialog must be the topography one. The script in each test
    // therefore has to hand over its dialogs in the order in which the program opens them.
    CCTAcquisition& worker = *static_cast<CCTAcquisitionDlg&>(d).m_ctWorker;
    VorlickEyeModel eye{};
    ASSERT_TRUE(sim.GetEyeModel(&eye));
    eye.distance = 5000.0;
    ASSERT_TRUE(sim.SetEyeModel(&eye));
    // Each step also ends when the run has: a run that is over never reaches the next phase,
    // and the test says so at once rather than at the end of its longest wait.
    const auto ended = [&] { return worker.m_thread == nullptr; };
    ASSERT_TRUE(WaitFor([&] { return worker.m_frameCount > 25 || ended(); }));
    ASSERT_FALSE(ended()) << "the run ended after " << worker.m_frameCount << " frames";
    // Return ends the automatic capture, and Space may be pressed only once the worker shows that
    // it has: pressed earlier it would meet the automatic mode.
    ui::PressKey(&d, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return worker.m_autoCapture == 0 || ended(); }));
    ASSERT_FALSE(ended()) << "the run ended before the manual mode";
    ui::PressKey(&d, VK_SPACE);
    auto& dialog = static_cast<CCTAcquisitionDlg&>(d);
    // Both conditions are needed, the worker in its colour phase and the controls on show, because
    // the request is set next and must belong to the colour picture.
    ASSERT_TRUE(WaitFor([&] {
      return (worker.m_colorCapturePhase == 1 && dialog.m_captureControls.m_controlsShown) || ended();
    }));
    ASSERT_FALSE(ended()) << "the run ended before its colour picture";
    // Sets the request directly instead of clicking the control. The last wait ends when the
    // request has been taken up or the dialog has closed, whichever is seen first.
    dialog.m_captureControls.m_captureRequested = 1;
    ASSERT_TRUE(WaitFor([&] { return !d.IsWindowVisible() || dialog.m_captureControls.m_captureRequested == 0; }));
  }
  // The dynamic cast gives null for no window as well as for a window of another class. Both
  // return a fixed text, so a wrong screen shows up as a failed comparison and not as a crash.
  static CString Title(CWnd* wnd)
  {
    auto* screen = dynamic_cast<CSumWnd*>(wnd);
    return screen ? screen->GetTitle() : CString(L"(none)");
  }
  // Stored exam headers and calibrations, as the database itself holds them.
  int Exams() { return DatabaseType() == 1 ? Count("t_exam", nullptr) : Count(nullptr, "ExamHeaders"); }
  // Calibrations are rows in one module and files in the other, hence the two ways of counting.
  int Calibrations()
  {
    return DatabaseType() == 1 ? Count("t_calibration", nullptr)
                               : (int)ListFolder(L"C:\\Halden\\Data\\MSJet\\Cals", L"*.cal").size();
  }
};
// Instantiation goes by test suite, so the one for ReviewStoreTest does not cover this derived
// fixture.
INSTANTIATE_TEST_SUITE_P(Modules, ReviewRoadTest, ::testing::Values("qormsjet62", "qormysqldebug"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(ReviewRoadTest, NewWavefrontThenTopographyExamAcceptedOnTheirScreens)
{
  g_Settings.defaultWfDisplay = 0;
  g_Settings.defaultCtDisplay = 0;
  {
    // The answer is registered before the command, because the acquisition dialog opens and is
    // worked through while Command is still running. The block ends the script before the review
    // starts.
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { devicetest::TakeWFExamByHand(d); });
    Command(1020);
  }
  ASSERT_EQ(main->m_DisplayId, 1);
  EXPECT_EQ(Title(main->m_Display), L"WF Verification Display");
  EXPECT_TRUE(main->Button(1040)->IsWindowVisible());
  SavePicture(main, Tag() + "review-wf-verification.png");
  Command(1040);
  // A wavefront exam taken alone is stored at its Accept, with nothing left to decide.
  EXPECT_EQ(Exams(), 1);
  if (DatabaseType() == 0) {
    EXPECT_EQ(ListFolder(L"C:\\Halden\\Data\\MSJet\\Exams", L"*.exam").size(), 1u);
  }
  EXPECT_EQ(Calibrations(), 1);
  EXPECT_EQ(main->m_DisplayId, 2);
  EXPECT_EQ(Title(main->m_Display), L"WF Summary Display");
  EXPECT_FALSE(main->Button(1040)->IsWindowVisible());
  SavePicture(main, Tag() + "review-wf-summary.png");

  {
    ui::UiScript script;
    // Captures this because the capture by hand is a member that uses the simulated instrument of
    // the fixture.
    script.AnswerDialog([this](CDialog& d) { TakeCTExamByHand(d); });
    Command(1021);
  }
  ASSERT_EQ(main->m_DisplayId, 12);
  EXPECT_EQ(Title(main->m_Display), L"CT Verification Display");
  SavePicture(main, Tag() + "review-ct-verification.png");
  Command(1040);
  // The colour picture was taken, so Accept leads to its screen first and the number of stored
  // exams stays at 1 until the next Accept.
  ASSERT_EQ(main->m_DisplayId, 50);
  EXPECT_EQ(Exams(), 1) << "nothing stored on the way to the colour image";
  SavePicture(main, Tag() + "review-ct-colour.png");
  Command(1040);
  EXPECT_EQ(Exams(), 2);
  // The topography exam adds no calibration; both exams were taken with the same one.
  EXPECT_EQ(Calibrations(), 1);
  EXPECT_EQ(main->m_DisplayId, 13);
  EXPECT_EQ(Title(main->m_Display), L"CT Summary Display");
  SavePicture(main, Tag() + "review-ct-summary.png");
}

TEST_P(ReviewRoadTest, NewCombinedExamAcceptedThroughBothVerificationsAndTheColourImage)
{
  g_Settings.autoExcelRecord = 1;
  SetColumnChoices('1');
  g_Settings.defaultWfCtDisplay = 0;
  {
    ui::UiScript script;
    // The two answers are used in this order for the two dialogs of the combined command,
    // wavefront first.
    script.AnswerDialog([](CDialog& d) { devicetest::TakeWFExamByHand(d); });
    script.AnswerDialog([this](CDialog& d) { TakeCTExamByHand(d); });
    Command(1022);
  }
  ASSERT_EQ(main->m_DisplayId, 1);
  const GUID wfId = IdOf(0), ctId = main->m_CTExams[0]->m_header.examId;
  Command(1040);
  ASSERT_EQ(main->m_DisplayId, 12);
  Command(1040);
  ASSERT_EQ(main->m_DisplayId, 51);
  // The row is there before the exams are stored, and the Accept on the colour screen below must
  // leave it at one.
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 1);
  Command(1040);
  EXPECT_EQ(DataRows(L"610WFCTSpreadsheetRec.xlsx", "WF and CT Exams Report"), 1);
  if (DatabaseType() == 1) {
    EXPECT_EQ(Count("t_exam", nullptr), 2);
    EXPECT_EQ(Count("t_exam_data", nullptr), 2);
    EXPECT_EQ(Count("t_calibration", nullptr), 1);
  } else {
    EXPECT_EQ(Exams(), 2);
    EXPECT_EQ(Calibrations(), 1);
  }
  ExpectStoredLinked(wfId, ctId);
  // Loaded again from the database to show that the colour picture was stored with the exam and is
  // not just held by the program.
  CCTExam ct;
  ASSERT_EQ(theDatabase.LoadCTExam(ctId, ct), 1);
  EXPECT_TRUE(ct.m_colorImage.HasPixels());
  EXPECT_EQ(main->m_DisplayId, 20);
  EXPECT_EQ(main->m_PanelKind, 2);
}

}  // namespace
}  // namespace apptest
