// Excel Export from the patient page in the running program: the workbooks it fills, what it
// skips, where it stops, and its progress window over longer runs.
#include "tests/app/RunnerFixture.h"

#include "app/SpreadsheetExport.h"
#include "platform/excel/Excel.h"

#include <string>
#include <vector>

namespace apptest {
namespace {

// The database's own loader, kept while WatchingLoad sits in its place; WatchingLoad calls through
// it.
PFN_LoadExam g_innerLoad = nullptr;
// Called before each exam load, so a test can look at the program in the middle of an export;
// empty when a test does not watch.
std::function<void()> g_onLoad;
int WatchingLoad(const GUID* id, void* buffer, int size)
{
  if (g_onLoad) g_onLoad();
  return g_innerLoad(id, buffer, size);
}

// The picture lies bottom row first with three bytes a pixel in the order blue, green, red: in a
// window 200 high, y = 130 is row 69 of the memory.
COLORREF Pixel(const CImgInfoWnd& w, int x, int y)
{
  const CMDC& dc = w.m_MemDC;
  const BYTE* p = dc.m_RGBData + (dc.m_h - 1 - y) * dc.Stride() + 3 * x;
  return RGB(p[2], p[1], p[0]);
}
// The bar's right end in window pixels (50 when empty).
int BarEnd(const CImgInfoWnd& w)
{
  // The track runs from x = 50 to 350. The scan stops at 350, so a bar drawn too far also gives
  // 350 and needs a check of its own beyond the track.
  int x = 51;
  while (x < 350 && Pixel(w, x, 130) == RGB(0, 0, 255)) ++x;
  return x == 51 ? 50 : x;
}

// Runs the program with every export column chosen and the database's loader replaced by
// WatchingLoad, so that each test sees the exams being fetched.
class SpreadsheetExportTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    WritePrivateProfileString(L"Halden 6.2.0", L"Export Excel Folder", L"C:\\Halden\\Excel", L"C:\\Halden\\Halden620sys.ini");
    CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Excel"));
    StartProgram();
    SetColumnChoices('1');
    g_innerLoad = theDatabase.m_LoadExam;
    theDatabase.m_LoadExam = &WatchingLoad;
  }
  void TearDown() override
  {
    if (main) theDatabase.m_LoadExam = g_innerLoad;
    // The callbacks hold references to locals of the test body, which are gone by now.
    g_onLoad = nullptr;
    // The setting is static and would otherwise reach the next test when this one ends early.
    CExcelApplication::SetStartFailure(false);
    RunnerTest::TearDown();
  }
  // The character goes to every column of the three reports: '1' chooses them all, a blank none,
  // which makes the export ask first.
  static void SetColumnChoices(char c)
  {
    std::fill(std::begin(g_Settings.excelWfColumns), std::end(g_Settings.excelWfColumns), c);
    std::fill(std::begin(g_Settings.excelCtColumns), std::end(g_Settings.excelCtColumns), c);
    std::fill(std::begin(g_Settings.excelWfCtColumns), std::end(g_Settings.excelWfCtColumns), c);
  }
  // The patient page with exactly these patients chosen, then the Excel Export button.
  void ExportPatients(const std::vector<CPatient>& chosen)
  {
    // Patients added to the database since the start are listed only after this.
    main->OnRefreshDatabase();
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      // The row's item data, not its number, is the index into m_patients.
      const GUID id = theDatabase.m_patients[(int)list.GetItemData(r)].id;
      const bool mine = std::any_of(chosen.begin(), chosen.end(), [&](const CPatient& p) { return p.id == id; });
      // Every row is set, not just the chosen ones, so a selection left from an earlier call is
      // cleared.
      list.SetItemState(r, mine ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Only boxes raised by this export are counted afterwards.
    boxes.Clear();
    ui::Click(main->Button(319), CPoint(10, 10));
    ui::RunUntilIdle();
  }
  // Counts filled rows from row 2 to the first empty one: rows 2 and 3 filled and row 4 empty give
  // 2. A workbook that does not exist counts 0, the same as one without data rows.
  static int DataRows(const wchar_t* name, const char* sheet)
  {
    const CString path = CString(L"C:\\Halden\\Excel\\") + name;
    if (!FileExists(path)) return 0;
    const exceltest::WorkbookProbe probe = exceltest::ReadWithOpenpyxl(MapPath(path));
    EXPECT_TRUE(probe.ok) << probe.output;
    int rows = 0;
    while (!probe.Row(sheet, rows + 2).empty()) ++rows;
    return rows;
  }
  static int WFRows() { return DataRows(L"620PatientsWFExams.xlsx", "WF Exam Report"); }
  static int CTRows() { return DataRows(L"620PatientsCTExams.xlsx", "CT Exam Report"); }
  static int PairRows() { return DataRows(L"620PatientsWFCTExams.xlsx", "WF and CT Exams Report"); }
};

TEST_F(SpreadsheetExportTest, PairGivesARowInEachWorkbookAndAPartnerWithoutRecordIsNoPair)
{
  const CPatient p = AddPatient();
  AddPair(p, 1);
  AddWF(p, 2, 1, NewGuid());  // its partner was never stored
  bool windowSeen = false;
  // Looked at on every load and remembered, as the window would be gone once the export has ended.
  g_onLoad = [&] { windowSeen = windowSeen || ExcelExportProgressWindow(); };
  ExportPatients({p});

  EXPECT_EQ(WFRows(), 2);
  EXPECT_EQ(CTRows(), 1);
  EXPECT_EQ(PairRows(), 1);
  EXPECT_FALSE(windowSeen) << "three exams need no progress window";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"1 patient has been exported to Excel spreadsheets in 'C:\\Halden\\Excel'."));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Information"));
}

// Five exams take 20 % each, 60 of the track's 300 pixels, so the bar ends at 110, 170, 230 and
// 290. The full 350 is not among the ends seen, because no load follows the last exam.
TEST_F(SpreadsheetExportTest, FiveExamsShowTheProgressWindowGrowingAFifthPerExam)
{
  const CPatient a = AddPatient(), b = AddPatient();
  for (int k = 0; k < 3; ++k) AddWF(a, 1, 1, GUID_NULL, 6000.0, 9 + k);
  AddCT(b, 2);
  AddWF(b, 2);
  bool saved = false;
  std::vector<int> ends;
  g_onLoad = [&] {
    CImgInfoWnd* w = ExcelExportProgressWindow();
    if (!w) return;
    // A wavefront exam causes more than one load, so an unchanged end is noted once.
    if (ends.empty() || ends.back() != BarEnd(*w)) ends.push_back(BarEnd(*w));
    // The picture is checked once, at the first bar that is not empty: it ends at 110, so x = 109
    // is bar and x = 112 is track.
    if (saved || BarEnd(*w) == 50) return;
    saved = true;
    SavePicture(w, "excel-export-progress.png");
    EXPECT_EQ(Pixel(*w, 20, 8), RGB(207, 223, 239)) << "title band";
    EXPECT_EQ(Pixel(*w, 51, 121), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(*w, 109, 138), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(*w, 112, 130), RGB(208, 208, 208)) << "the track beyond the bar";
    EXPECT_EQ(Pixel(*w, 200, 170), RGB(223, 255, 239)) << "text area";
    EXPECT_EQ(Pixel(*w, 2, 100), RGB(204, 204, 204)) << "left border";
    CRect r, m;
    w->GetWindowRect(&r);
    main->GetWindowRect(&m);
    EXPECT_EQ(r.Size(), CSize(400, 200));
    EXPECT_NEAR(r.CenterPoint().x, m.CenterPoint().x, 1);
  };
  ExportPatients({a, b});

  EXPECT_TRUE(saved);
  EXPECT_EQ(ends, (std::vector<int>{50, 110, 170, 230, 290}));
  EXPECT_EQ(WFRows(), 4);
  EXPECT_EQ(CTRows(), 1);
  EXPECT_EQ(ExcelExportProgressWindow(), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"2 patients have been exported to Excel spreadsheets in 'C:\\Halden\\Excel'."));
}

// Six exams take 17 % each: the last one must end the bar at the track's end, not beyond it.
TEST_F(SpreadsheetExportTest, SixExamsEndTheBarAtTheTrack)
{
  const CPatient p = AddPatient();
  for (int k = 0; k < 6; ++k) AddCT(p, 1 + k % 2, GUID_NULL, GUID_NULL, 8 + k);
  int lastEnd = -1;
  // Setting an empty presenter hands back the current one, which the new presenter calls so that
  // the boxes are still recorded and answered.
  auto previous = SetMessageBoxPresenter(nullptr);
  SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
    // The full bar can be seen only while the closing box is up, since no load comes after the
    // last exam. lastEnd stays -1 if the window is not there.
    if (CImgInfoWnd* w = ExcelExportProgressWindow()) {
      lastEnd = BarEnd(*w);
      EXPECT_EQ(Pixel(*w, 351, 130), RGB(223, 255, 239)) << "nothing drawn past the track";
    }
    return previous(r);
  });
  ExportPatients({p});
  SetMessageBoxPresenter(previous);
  EXPECT_EQ(lastEnd, 350);
  EXPECT_EQ(CTRows(), 6);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// Up to 149 exams the step is percent per exam, rounded (100 / 6 gives 17); at 250 it is exams per
// percent, so 250 exams end at 250 / 3 = 83. A rounded-up step is held at 99 until the last exam,
// as with 149, and 6 × 17 = 102 ends at 100.
TEST_F(SpreadsheetExportTest, StepRuleByExamCount)
{
  struct Case {
    int exams;
    int step;
    std::vector<std::pair<int, int>> after;  // (exams written, percent)
  } cases[] = {
    {5, 20, {{1, 20}, {4, 80}, {5, 100}}},
    {6, 17, {{1, 17}, {5, 85}, {6, 100}}},
    {7, 14, {{7, 98}}},
    {100, 1, {{99, 99}, {100, 100}}},
    {149, 1, {{98, 98}, {99, 99}, {100, 99}, {148, 99}, {149, 100}}},
    {250, 3, {{3, 1}, {5, 1}, {6, 2}, {250, 83}}},
  };
  for (const Case& c : cases) {
    ExportProgress progress(c.exams);
    EXPECT_EQ(progress.step, c.step) << c.exams;
    size_t next = 0;
    for (int done = 1; done <= c.exams; ++done) {
      // Advance is given the number of exams still to come, 0 after the last.
      progress.Advance(c.exams - done);
      ASSERT_LE(progress.percent, 100) << c.exams;
      // The entries of a case must stand in ascending order of exams, as one out of order is never
      // reached.
      if (next < c.after.size() && c.after[next].first == done) {
        EXPECT_EQ(progress.percent, c.after[next].second) << c.exams << " exams, after " << done;
        ++next;
      }
    }
  }
}

TEST_F(SpreadsheetExportTest, ApplicationThatCannotStartStopsTheExportWithoutClosingBox)
{
  const CPatient p = AddPatient();
  AddWF(p, 1, 1, GUID_NULL, 6000.0, 9);
  AddWF(p, 1, 1, GUID_NULL, 6000.0, 10);
  AddCT(p, 1, GUID_NULL, GUID_NULL, 11);
  AddWF(p, 1, 1, GUID_NULL, 6000.0, 12);
  // Each wavefront exam is one load and one look at its link. The wavefront workbook stays open
  // from its first row on, so the application is missed first by the topography exam.
  int loads = 0;
  g_onLoad = [&] {
    // The second load is the first exam's look at its link, when the wavefront workbook is already
    // open.
    if (++loads == 2) CExcelApplication::SetStartFailure(true);
  };
  ExportPatients({p});
  CExcelApplication::SetStartFailure(false);
  EXPECT_EQ(WFRows(), 2) << "the rows written before the stop are saved";
  EXPECT_EQ(CTRows(), 0);
  // Two loads for each of the two wavefront exams and one for the topography exam.
  EXPECT_EQ(loads, 5) << "the topography exam stops the export before the last exam";
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Excel application failed."));
  EXPECT_EQ(boxes.Boxes()[1].text, CString(L"Please install Excel on your computer for Excel export."));
}

TEST_F(SpreadsheetExportTest, NoSelectionAndDeclinedColumnQuestionWriteNothing)
{
  const CPatient p = AddPatient();
  AddWF(p, 1);
  ExportPatients({});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"No patient is selected."));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));

  SetColumnChoices(' ');
  boxes.Answer(IDNO);
  ExportPatients({p});
  ASSERT_EQ(boxes.Boxes().size(), 1u) << "the question only";
  // The low four bits of the flags hold the kind of buttons; icon and default button lie above
  // them.
  EXPECT_EQ(boxes.Boxes()[0].flags & 0xF, (UINT)MB_YESNO);
  // Covers both exports, the one without a selection and the declined one.
  EXPECT_FALSE(FileExists(L"C:\\Halden\\Excel\\620PatientsWFExams.xlsx"));
}

}  // namespace
}  // namespace apptest
