// The display runners, View Exams and the custom tasks in the running program: which window
// each path builds (recording factories stand in for the screens), with which exams and
// records, and what the main window shows and keeps around it.
#include "tests/app/RunnerFixture.h"

#include "screens/topography/CTBrennAliWnd.h"
#include "tests/exam/PlacidoPictures.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace apptest {
namespace {

const wchar_t kScanText10[] =
  L"The scan size is less than 2.50mm and cannot be used to generate the Orlith Index.\n Please re-acquire the exam if a OLX is desired.";
const wchar_t kScanText6[] =
  L"The scan size is less than 2.50mm and cannot be used to generate the Orlith Index.\nPlease re-acquire the exam if a OLX is desired.";

// Each runner index reaches its window with the records of its group; the shown display's
// button pressed again builds nothing.
TEST_F(RunnerTest, CoreRunnersBuildTheirWindowsThroughTheTableAndSkipTheShownDisplay)
{
  StartProgram();
  GiveExams();
  struct Case {
    UINT command;
    const char* window;
    CMapSettings* records;
    int variant;
    int displayId;
    int ctDisplay;
  };
  const Case cases[] = {
    {1044, "CWFSingleSumWnd", &g_Settings.maps[4], 0, 2, -1},
    {1045, "CWFCTAngleSumWnd", &g_Settings.maps[12], 0, 3, -1},
    {1046, "CWFSingleSumWnd", g_NewSettings.dofMaps, 4, 4, -1},
    {409, "CWFSingleSumWnd", &g_Settings.maps[8], 1, 6, -1},
    {411, "CWFSingleSumWnd", &g_Settings.maps[16], 3, 7, -1},
    {1051, "CCTSingleSumWnd", &g_Settings.maps[27], 0, 13, 0},
    {1053, "CCTSingleSumWnd", &g_Settings.maps[35], 2, 15, 2},
    {406, "CCTSingleSumWnd", &g_Settings.maps[39], 3, 17, 4},
    {1057, "CWFCTSumWnd", &g_Settings.maps[46], 0, 20, -1},
    {1058, "CWFCTSumWnd", &g_Settings.maps[50], 1, 21, -1},
    {407, "CWFCTSumWnd", g_NewSettings.wfCtSummaryMaps, 6, 28, -1},
    {408, "CWFCTSumWnd", &g_Settings.maps[58], 3, 29, -1},
    {415, "CWFCTAngleSumWnd", &g_Settings.maps[12], 0, 30, -1},
    {417, "CWFCTTorAliWnd", nullptr, 0, 31, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    g_made.clear();
    Command(c.command);
    ASSERT_EQ(MadeClasses(), std::vector<std::string>{c.window});
    const DisplayRequest& r = g_made[0].request;
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.variant, c.variant);
    EXPECT_EQ(r.wf[0], main->m_WFExams[0]);
    EXPECT_EQ(r.ct[0], main->m_CTExams[0]);
    EXPECT_EQ(r.patient, &main->m_CurrentPatient);
    EXPECT_EQ(CRect(r.rect), main->m_DisplayRect);
    EXPECT_EQ(main->m_DisplayId, c.displayId);
    EXPECT_EQ(g_CurrentCTDisplay, c.ctDisplay);
    EXPECT_EQ(g_alive, 1) << "the window shown before is gone";
    EXPECT_TRUE(main->Button(c.command)->m_Down);
    Command(c.command);
    EXPECT_EQ(g_made.size(), 1u) << "the shown display again builds nothing";
  }
  // Combined index 4 and 5 buttons do not exist; index 5's group would lie past the display
  // table, so it builds nothing rather than reading beyond it.
  g_made.clear();
  main->ShowCombinedDisplay(5);
  EXPECT_TRUE(g_made.empty());
  main->ShowCombinedDisplay(4);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTSumWnd"});
  EXPECT_EQ(g_made[0].request.records, &g_Settings.maps[62]);
}

std::vector<UINT> g_newExamClicks;
void RecordNewExam(CMainWnd&, UINT id) { g_newExamClicks.push_back(id); }

COLORREF PixelOf(const CBitmap& b, int x, int y)
{
  const BYTE* p = b.GetBits() + (size_t)(b.GetHeight() - 1 - y) * CBitmap::Stride(b.GetWidth()) + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

// In a picture of the whole program, the button of the screen on show has another face than an
// unlatched one of its panel, at the same place inside each.
void ExpectLatchedLook(CMainWnd* main, UINT shown, UINT other)
{
  CBitmap shot;
  ASSERT_TRUE(ui::RenderToBitmap(main, shot));
  auto face = [&](UINT id) {
    CRect r;
    main->Button(id)->GetWindowRect(&r);
    main->ScreenToClient(&r);
    return PixelOf(shot, r.left + 6, r.top + 6);
  };
  EXPECT_TRUE(main->Button(shown)->IsWindowVisible());
  EXPECT_TRUE(main->Button(other)->IsWindowVisible());
  EXPECT_TRUE(main->Button(shown)->m_Down);
  EXPECT_FALSE(main->Button(other)->m_Down);
  EXPECT_NE(face(shown), face(other)) << shown << " against " << other;
}

// On a wavefront and a topography summary the new-exam buttons are free to be pressed: the
// planner button sits below the panel's display buttons, and the button of the screen on show
// looks pressed.
TEST_F(RunnerTest, NewExamButtonsStayReachableOnTheSummaryScreens)
{
  m_simulated = true;
  StartProgram();
  // The real screens on the instrument's exams: the kept pictures show what the operator sees.
  SetDisplayFactory("CWFSingleSumWnd", &RealWFSummary);
  SetDisplayFactory("CCTSingleSumWnd", &RealCTSummary);
  const CPatient p = AddPatient();
  const GUID wfId = NewGuid(), ctId = NewGuid();
  AddWF(p, 1, 1, ctId, 6000.0, 10, wfId);
  AddCT(p, 1, wfId, ctId);
  struct Case {
    int list;
    GUID exam;
    UINT shown, other;  // the latched display button and an unlatched one of its panel
  } cases[] = {{1, wfId, 1044, 1043}, {3, ctId, 1051, 1052}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    OpenExamPageOf(p);
    g_Settings.defaultWfDisplay = g_Settings.defaultCtDisplay = 0;
    g_NewSettings.wfDisplaySelection[3] = 1;  // the summary's button on the wavefront panel
    View({{c.list, c.exam}});
    ASSERT_EQ(main->m_Page, 3);
    for (UINT id : {1020u, 1021u, 1022u}) SetMainWndCommandHook(id, RecordNewExam);
    ASSERT_TRUE(main->Button(1061)->IsWindowVisible());
    for (int id : {1020, 1021, 1022, (int)c.shown}) {
      CRect overlap;
      EXPECT_FALSE(overlap.IntersectRect(Place(1061), Place(id))) << id;
    }
    g_newExamClicks.clear();
    CBtn* ct = main->Button(1021);
    ASSERT_TRUE(ct->IsWindowVisible());
    CRect r;
    ct->GetClientRect(&r);
    ui::Click(ct, r.CenterPoint());
    ui::RunUntilIdle();
    EXPECT_EQ(g_newExamClicks, std::vector<UINT>{1021});

    // Latched and unlatched display buttons of the same frame colour differ in their face.
    CBitmap down, up;
    ASSERT_TRUE(ui::RenderToBitmap(main->Button(c.shown), down));
    ASSERT_TRUE(ui::RenderToBitmap(main->Button(c.other), up));
    EXPECT_TRUE(main->Button(c.shown)->m_Down);
    EXPECT_FALSE(main->Button(c.other)->m_Down);
    EXPECT_NE(PixelOf(down, 6, 6), PixelOf(up, 6, 6));
    SavePicture(main, c.list == 1 ? "new-exam-reachable-wf.png" : "new-exam-reachable-ct.png");
    ExpectLatchedLook(main, c.shown, c.other);
    for (UINT id : {1020u, 1021u, 1022u}) SetMainWndCommandHook(id, nullptr);
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
  }
}

TEST_F(RunnerTest, IrisImagingFlagOpensTheOverlayForCtDisplaysZeroToThreeOnly)
{
  StartProgram();
  GiveExams();
  g_NewSettings.ctIrisView[2] = 1;
  g_NewSettings.overviewMaps[0].type = 1;  // the int after the four flags
  Command(1051);
  CWnd* summary = main->m_Display;
  ASSERT_NE(summary, nullptr);
  g_made.clear();
  Command(1053);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CCTBrennAliWnd"});
  EXPECT_EQ(g_made[0].request.mode, 0);
  EXPECT_EQ(g_made[0].request.variant, 15) << "the overlay's display id";
  EXPECT_EQ(g_made[0].request.ct[0], main->m_CTExams[0]);
  EXPECT_EQ(main->m_DisplayId, 47);
  EXPECT_EQ(main->m_Display, summary) << "kept, hidden under the overlay";
  EXPECT_FALSE(summary->IsWindowVisible());
  EXPECT_TRUE(main->m_OverlayWnd->IsWindowVisible());
  EXPECT_TRUE(main->Button(1053)->m_Down);

  g_NewSettings.ctIrisView[3] = 1;
  g_made.clear();
  Command(1054);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CCTBrennAliWnd"});
  EXPECT_EQ(g_made[0].request.mode, 1);
  EXPECT_EQ(main->m_DisplayId, 48);

  g_made.clear();
  Command(406);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CCTSingleSumWnd"});
  EXPECT_EQ(main->m_DisplayId, 17);
  EXPECT_FALSE(main->m_OverlayWnd->IsWindowVisible());
  EXPECT_EQ(g_NewSettings.overviewMaps[0].type, 1) << "no flag for CT display 4";
}

// With topography: 311 the IOL selection, 373 the Orlith analysis after its scan check, 1060
// the OU overview; the index-10 and index-6 scan texts differ by a blank after the line break.
TEST_F(RunnerTest, SpecialScreenButtonsWithTopography)
{
  StartProgram();
  GiveExams();
  Command(311);
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTIolWnd"});
  EXPECT_EQ(main->m_DisplayId, 25);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"IOL Selection Analysis");
  EXPECT_TRUE(main->Button(311)->m_Down);

  g_made.clear();
  Command(373);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTOrlithWnd"});
  EXPECT_EQ(g_made[0].request.records, g_NewSettings.orlithAnalysisMaps);
  EXPECT_EQ(g_made[0].request.variant, 6);
  EXPECT_EQ(main->m_DisplayId, 26);

  g_made.clear();
  Command(1060);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTOUSumWnd"});
  EXPECT_EQ(g_made[0].request.records, g_NewSettings.overviewMaps);
  EXPECT_EQ(main->m_DisplayId, 24);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OU Wavefront and Corneal Topography");
  EXPECT_EQ(main->m_LastCombined, 0);

  GiveExams(2000.0);
  main->m_DisplayId = 0;
  g_made.clear();
  boxes.Clear();
  Command(373);
  Command(385);
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{kScanText10, kScanText6}));
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Information");

  // Angle kappa/alpha needs a visual-axis exam and a detected limbus.
  GiveExams();
  main->m_WFExams[0]->m_alignedOnIrDots = 0;
  boxes.Clear();
  Command(415);
  main->m_WFExams[0]->m_alignedOnIrDots = 1;
  main->m_CTExams[0]->m_eyeImage.m_limbusFound = 0;
  Command(415);
  EXPECT_TRUE(g_made.empty());
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_GE(boxes.Boxes()[0].text.Find(L"acquired on visual axis"), 0);
  EXPECT_GE(boxes.Boxes()[1].text.Find(L"limbus was not detected"), 0);
}

TEST_F(RunnerTest, BackFromADisplayFreesTheExamsAndShowsTheExamList)
{
  StartProgram();
  const CPatient p = AddPatient();
  const GUID wf = AddWF(p, 1);
  OpenExamPageOf(p);
  g_Settings.defaultWfDisplay = 0;
  View({{1, wf}});
  ASSERT_EQ(main->m_Page, 3);
  ASSERT_NE(main->m_Display, nullptr);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_PreviousPage, 3);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(main->m_DisplayId, 0);
  EXPECT_EQ(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_WFCount, 0);
  EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
  EXPECT_EQ(main->m_ExamLists[0].GetItemCount(), 1);
  EXPECT_FALSE(main->Button(1044)->IsWindowVisible());
}


// Several wavefront exams of one eye: one exam per series run, a run of several averaged; the
// combined exams' GUIDs in series order.
TEST_F(RunnerTest, SeriesOfOneEyeBecomeTheMultiExamViewOrOneAveragedExam)
{
  m_simulated = true;
  StartProgram();
  const CPatient p = AddPatient();
  const GUID a = AddWF(p, 1, 2, GUID_NULL, 6000.0, 8), b = AddWF(p, 1, 1, GUID_NULL, 6000.0, 9),
             c = AddWF(p, 1, 2, GUID_NULL, 6000.0, 10);
  OpenExamPageOf(p);
  std::vector<GUID> rows = ListGuids(1);
  ASSERT_EQ(rows.size(), 3u);
  View({{1, a}, {1, b}, {1, c}});
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFMultiSumWnd"});
  const Made& m = g_made[0];
  EXPECT_EQ(m.request.wfCount, 2);
  EXPECT_EQ(m.request.wfList, main->m_WFExams);
  EXPECT_EQ(m.request.records, &g_Settings.maps[25]);
  ASSERT_EQ(m.wfList.size(), 2u);
  EXPECT_EQ(m.wfList[0], b) << "series 1 is shown as its own exam";
  EXPECT_EQ(m.wfList[1], GUID_NULL) << "the two of series 2 averaged";
  EXPECT_EQ(main->m_WFCount, 2);
  EXPECT_EQ(main->m_LoadedCount[0], 2);
  EXPECT_EQ(main->m_DisplayId, 11);
  std::vector<GUID> series2;
  for (const GUID& g : rows)
    if (g != b) series2.push_back(g);
  EXPECT_EQ(MultiListOD(), (std::vector<GUID>{b, series2[0], series2[1]}));
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"Multi OD Wavefront");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(main->m_DisplayButtonFlags[i], 0);

  // Two of one series: one averaged exam, shown as a single exam on the real summary screen.
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  SetDisplayFactory("CWFSingleSumWnd", &RealWFSummary);
  g_Settings.defaultWfDisplay = 0;
  View({{1, a}, {1, c}});
  EXPECT_TRUE(g_made.empty()) << "the real window, not a stand-in";
  ASSERT_NE(main->m_Display, nullptr);
  EXPECT_EQ(main->m_DisplayId, 2);
  EXPECT_EQ(main->m_WFCount, 1);
  EXPECT_EQ(main->m_WFExams[0]->m_header.examId, GUID_NULL) << "an averaged exam";
  EXPECT_EQ(g_MultiExamCountOD, 2);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OD Wavefront");
  EXPECT_TRUE(main->Button(1044)->m_Down);
  SavePicture(main, "view-two-of-one-series.png");
}

TEST_F(RunnerTest, StudyValuesAndThePairOfASingleExam)
{
  StartProgram();
  const CPatient p = AddPatient();
  CPhysician doctor;
  doctor.lastName = L"Last";
  doctor.firstName = L"First";
  ASSERT_EQ(theDatabase.SavePhysician(doctor), 1);
  const GUID wfId = NewGuid(), ctId = NewGuid();
  m_tweakWF = [&](CWFExam& e) {
    e.m_header.physicianId = doctor.id;
    e.m_header.year = 2024, e.m_header.month = 5, e.m_header.day = 1;
    e.m_header.hour = 10, e.m_header.minute = 0, e.m_header.second = 0;
  };
  m_tweakCT = [&](CCTExam& e) {
    e.m_header.year = 2024, e.m_header.month = 5, e.m_header.day = 1;
    e.m_header.hour = 9, e.m_header.minute = 0, e.m_header.second = 0;
  };
  AddWF(p, 1, 1, ctId, 6000.0, 10, wfId);
  AddCT(p, 1, wfId, ctId);
  OpenExamPageOf(p);
  g_Settings.defaultWfDisplay = 0;
  View({{1, wfId}});
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFSingleSumWnd"});
  EXPECT_EQ(main->m_CTCount, 1) << "the stored pair";
  EXPECT_EQ(main->m_DicomRecord.StudyDate, L"20240501");
  EXPECT_EQ(main->m_DicomRecord.StudyTime, L"090000");
  EXPECT_EQ(main->m_DicomRecord.PerformingPhysicianName, L"Last. First");
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OD Wavefront");
  EXPECT_EQ(std::vector<int>(main->m_DisplayButtonFlags, main->m_DisplayButtonFlags + 5),
            (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_TRUE(main->Button(1042)->IsWindowVisible());
  EXPECT_TRUE(main->Button(1042)->m_Enabled);
  EXPECT_TRUE(main->Button(1061)->m_Enabled);
  EXPECT_EQ(main->m_PanelKind, 0) << "the wavefront display buttons";
  EXPECT_EQ(main->m_OdPairLoaded, 1);
  EXPECT_EQ(main->m_PendingTitle, 0);

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  g_Settings.defaultWfCtDisplay = 1;
  View({{1, wfId}, {3, ctId}});
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTSumWnd"});
  EXPECT_EQ(main->m_DisplayId, 21);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OD Wavefront and Corneal Topography");
  EXPECT_EQ(main->m_PanelKind, 2) << "the combined display buttons";
}

TEST_F(RunnerTest, DefaultDisplaysOutsideTheirRangeAreRewritten)
{
  StartProgram();
  const CPatient p = AddPatient();
  const auto [wfId, ctId] = AddPair(p, 1, 2000.0);
  OpenExamPageOf(p);

  // A wavefront default of 7 is stored as 11, the point verification.
  g_Settings.defaultWfDisplay = 7;
  View({{1, wfId}});
  EXPECT_EQ(g_Settings.defaultWfDisplay, 11);
  EXPECT_EQ(main->m_OtherEyeAsk, 1);
  for (const std::string& c : MadeClasses()) EXPECT_EQ(c, "CWFSingleVrfWnd");
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();

  // The Orlith default with a 2.0 mm scan goes to the first other display the panel offers.
  for (int i = 0; i < 9; ++i) g_NewSettings.wfCtDisplaySelection[i] = i == 1 || i == 5 || i == 6;
  g_Settings.defaultWfCtDisplay = 6;
  boxes.Clear();
  View({{1, wfId}, {3, ctId}});
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{kScanText10, L"System will transform to " + g_Settings.GetDisplayName(2, 1)}));
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTSumWnd"});
  EXPECT_EQ(g_made[0].request.variant, 1);
  EXPECT_EQ(main->m_DisplayId, 21);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();

  // No other display offered: back to the exam list.
  for (int i = 0; i < 9; ++i) g_NewSettings.wfCtDisplaySelection[i] = i == 5 || i == 6;
  g_Settings.defaultWfCtDisplay = 200;
  View({{1, wfId}, {3, ctId}});
  EXPECT_EQ(g_Settings.defaultWfCtDisplay, 6);
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_WFExams[0], nullptr);
}

// A tool is broken by its own image's values; a broken one goes in both images, and the exam
// is stored once. A linear ruler anywhere around the centre is intact.
TEST_F(RunnerTest, BrokenMeasuringToolsAreClearedInBothImagesAndStoredOnce)
{
  StartProgram();
  const CPatient p = AddPatient();
  m_tweakCT = [](CCTExam& e) {
    e.m_eyeImage.m_radialRulerSet = 1;
    e.m_eyeImage.m_radialRulerR = 300.0;
    e.m_colorImage.m_radialRulerSet = 1;
    e.m_colorImage.m_radialRulerR = 0.0;
    e.m_eyeImage.m_diskSet = 1;
    e.m_eyeImage.m_diskR = 400.0;
  };
  const GUID broken = AddCT(p, 1);
  m_tweakCT = [](CCTExam& e) {
    e.m_eyeImage.m_linearRulerSet = 1;
    e.m_eyeImage.m_linearRulerX1 = -500.0;
    e.m_eyeImage.m_linearRulerY1 = -300.0;
    e.m_eyeImage.m_linearRulerX2 = 700.0;
    e.m_eyeImage.m_linearRulerY2 = 200.0;
  };
  const GUID intact = AddCT(p, 2);
  m_tweakCT = [](CCTExam& e) {
    e.m_colorImage.m_linearRulerSet = 1;
    e.m_colorImage.m_linearRulerX1 = e.m_colorImage.m_linearRulerX2 = 40.0;
    e.m_colorImage.m_linearRulerY1 = e.m_colorImage.m_linearRulerY2 = -20.0;
    e.m_eyeImage.m_linearRulerSet = 1;
    e.m_eyeImage.m_linearRulerX2 = 100.0;
  };
  const GUID coincident = AddCT(p, 1);
  m_tweakCT = nullptr;
  OpenExamPageOf(p);
  g_Settings.defaultCtDisplay = 0;

  g_saved.clear();
  View({{3, broken}});
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CCTSingleSumWnd"});
  EXPECT_EQ(g_saved, std::vector<GUID>{broken});
  CCTExam stored;
  ASSERT_EQ(theDatabase.LoadCTExam(broken, stored), 1);
  EXPECT_EQ(stored.m_eyeImage.m_radialRulerSet, 0);
  EXPECT_EQ(stored.m_colorImage.m_radialRulerSet, 0);
  EXPECT_EQ(stored.m_eyeImage.m_diskSet, 1) << "an intact tool stays";
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();

  g_saved.clear();
  View({{4, intact}});
  EXPECT_TRUE(g_saved.empty());
  EXPECT_EQ(main->m_CTExams[0]->m_eyeImage.m_linearRulerSet, 1);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();

  View({{3, coincident}});
  EXPECT_EQ(g_saved, std::vector<GUID>{coincident});
  EXPECT_EQ(main->m_CTExams[0]->m_eyeImage.m_linearRulerSet, 0);
  EXPECT_EQ(main->m_CTExams[0]->m_colorImage.m_linearRulerSet, 0);
}

// Both second exams of the OU overview load before either replaces the shown ones.
TEST_F(RunnerTest, FailedLoadOfTheOverviewLeavesTheShownScreenAndItsExams)
{
  StartProgram();
  const CPatient p = AddPatient();
  const auto [wfId, ctId] = AddPair(p, 1, 6000.0);
  const GUID osWF = AddWF(p, 2), osCT = AddCT(p, 2);
  OpenExamPageOf(p);
  g_Settings.defaultWfCtDisplay = 1;
  View({{1, wfId}, {3, ctId}});
  Command(1060);
  ASSERT_EQ(MadeClasses().back(), "CWFCTOUSumWnd");
  const DisplayRequest& r = g_made.back().request;
  ASSERT_NE(r.wf[1], nullptr);
  ASSERT_NE(r.ct[1], nullptr);
  EXPECT_EQ(r.wf[1]->m_header.examId, osWF);
  EXPECT_EQ(r.ct[1]->m_header.examId, osCT);
  CWnd* shown = main->m_Display;
  CWFExam* second = main->m_WFExams[1];
  CCTExam* secondCT = main->m_CTExams[1];

  g_failing.insert({osCT.Data1, osCT.Data2});
  g_made.clear();
  boxes.Clear();
  Command(1060);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to load exams."});
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(main->m_WFExams[1], second);
  EXPECT_EQ(main->m_CTExams[1], secondCT);
  EXPECT_EQ(main->m_DisplayId, 24);
}

// The depth-of-focus comparison and near vision load their exams before the shown window goes.
TEST_F(RunnerTest, DepthOfFocusComparisonAndNearVisionCheckTheirLoads)
{
  StartProgram();
  const CPatient p = AddPatient();
  const GUID first = AddWF(p, 1), other = AddWF(p, 2);
  OpenExamPageOf(p);
  g_Settings.defaultWfDisplay = 0;
  View({{1, first}});
  CWnd* shown = main->m_Display;
  ASSERT_NE(shown, nullptr);

  g_pickAnswer = IDOK;
  g_pickGuids = {other};
  g_failing.insert({other.Data1, other.Data2});
  g_made.clear();
  boxes.Clear();
  Command(1047);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to load exams."});
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(main->m_DisplayId, 2);
  ASSERT_EQ(g_pickCalls.size(), 1u);
  EXPECT_EQ(g_pickCalls[0], (std::vector<int>{1, 5}));

  g_failing.clear();
  Command(1047);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDOFCWnd"});
  ASSERT_NE(g_made[0].request.wf[1], nullptr);
  EXPECT_EQ(g_made[0].request.wf[1]->m_header.examId, other);
  EXPECT_EQ(g_made[0].request.records, g_NewSettings.dofComparisonMaps);
  EXPECT_EQ(main->m_DisplayId, 5);
  shown = main->m_Display;

  g_failing.insert({first.Data1, first.Data2});
  g_made.clear();
  boxes.Clear();
  Command(418);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to load exams."});
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(main->m_DisplayId, 5);

  g_failing.clear();
  Command(418);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFNearVisionSumWnd"});
  const DisplayRequest& r = g_made[0].request;
  ASSERT_NE(r.wf[0], nullptr);
  ASSERT_NE(r.wf[1], nullptr);
  EXPECT_NE(r.wf[0], main->m_WFExams[0]) << "two exams of its own";
  EXPECT_EQ(r.wf[0]->m_header.examId, first);
  EXPECT_EQ(r.wf[1]->m_header.examId, first);
  EXPECT_EQ(r.variant, 2) << "the patient's wavefront exams";
  EXPECT_EQ(main->m_DisplayId, 8);
}

// The other-eye exam of the both-eye screens: several picked are averaged and listed, one
// picked clears the list.
TEST_F(RunnerTest, OtherEyeExamsPickedForTheVfaAreAveraged)
{
  StartProgram();
  const CPatient p = AddPatient();
  const GUID first = AddWF(p, 1);
  const GUID os[3] = {AddWF(p, 2), AddWF(p, 2), AddWF(p, 2)};
  OpenExamPageOf(p);
  g_pickAnswer = IDOK;
  g_pickGuids = {os[0], os[1], os[2]};
  g_Settings.defaultWfDisplay = 10;
  View({{1, first}});
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleSumWnd"});
  EXPECT_EQ(g_pickCalls, (std::vector<std::vector<int>>{{1, 2}}));
  ASSERT_NE(main->m_WFExams[1], nullptr);
  EXPECT_EQ(main->m_WFExams[1]->m_header.resultText, L"Averaged Exam");
  EXPECT_EQ(g_made[0].request.wf[1], main->m_WFExams[1]);
  EXPECT_EQ(g_made[0].request.records, &g_Settings.maps[21]);
  EXPECT_EQ(MultiListOS(), (std::vector<GUID>{os[0], os[1], os[2]}));
  EXPECT_EQ(main->m_DisplayId, 10);

  g_pickGuids = {os[1]};
  g_made.clear();
  Command(1049);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleSumWnd"});
  EXPECT_EQ(g_MultiExamCountOS, 0);
  ASSERT_NE(main->m_WFExams[1], nullptr);
  EXPECT_EQ(main->m_WFExams[1]->m_header.examId, os[1]);

  // A cancelled picker builds the screen with the first exam alone.
  g_pickAnswer = IDCANCEL;
  g_made.clear();
  Command(1049);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleSumWnd"});
  EXPECT_EQ(main->m_WFExams[1], nullptr);
}


TEST_F(RunnerTest, TaskSlotsFallBackFromOrlithScreensOnASmallScan)
{
  StartProgram();
  const CPatient p = AddPatient();
  const auto [wfId, ctId] = AddPair(p, 1, 2000.0);
  OpenExamPageOf(p);

  // Only Orlith slots: the scan message, then the exam list.
  Task(0, {28, 30});
  Select({{1, wfId}, {3, ctId}});
  Command(387);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{kScanText10});
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_RunningTask, -1);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_EQ(main->m_WFExams[0], nullptr);

  // An Orlith first slot with another slot: the message, then that slot.
  Task(0, {28, 6});
  boxes.Clear();
  Select({{1, wfId}, {3, ctId}});
  Command(387);
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{kScanText10, L"System will transform to " + GetDisplayTypeName(g_NewSettings, 0, 1)}));
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CCTSingleSumWnd"});
  EXPECT_EQ(main->m_RunningTask, 0);
  EXPECT_EQ(main->m_TaskPos, 1);
  EXPECT_EQ(main->m_Page, 3);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OD Wavefront and Corneal Topography");
  EXPECT_EQ(main->m_OdPairLoaded, 1);
  EXPECT_EQ(std::vector<int>(main->m_DisplayButtonFlags + 2, main->m_DisplayButtonFlags + 5), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(main->Button(392)->IsWindowVisible());
}

TEST_F(RunnerTest, TaskSlotsReachTheirScreensAndACancelledCompareKeepsTheEarlierSlot)
{
  StartProgram();
  const CPatient p = AddPatient();
  const auto [wfId, ctId] = AddPair(p, 1, 6000.0);
  OpenExamPageOf(p);
  CTask& t = Task(1, {6, 13, 2, 10, 15, 33, 1});
  t.ownDefinition[5] = 1;
  Select({{1, wfId}, {3, ctId}});
  Command(388);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CCTSingleSumWnd"});
  EXPECT_EQ(g_made[0].request.records, &g_Settings.maps[27]);
  CWnd* shown = main->m_Display;

  // "WF Compare" cancelled: the earlier slot and its screen stay.
  g_made.clear();
  Command(393);
  EXPECT_EQ(g_pickCalls.size(), 1u);
  EXPECT_TRUE(g_made.empty());
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(main->m_TaskPos, 0);
  EXPECT_EQ(main->m_DisplayId, 32);
  EXPECT_TRUE(main->Button(392)->m_Down);
  EXPECT_FALSE(main->Button(393)->m_Down);
  EXPECT_EQ(main->m_Page, 3);

  struct Case {
    UINT command;
    const char* window;
    CMapSettings* records;
    int variant;
  };
  const Case cases[] = {
    {394, "CWFCTOUSumWnd", g_NewSettings.overviewMaps, 0},  // code 2, directly
    {395, "CWFCTIolWnd", g_NewSettings.iolSelectionMaps, 0},  // code 10, directly
    {396, "CWFSingleSumWnd", &g_Settings.maps[8], 1},  // WF index 1 from a task
    {397, "CWFSingleSumWnd", t.maps[5], 6},  // near vision with records of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    g_made.clear();
    Command(c.command);
    ASSERT_EQ(MadeClasses(), std::vector<std::string>{c.window});
    EXPECT_EQ(g_made[0].request.records, c.records);
    EXPECT_EQ(g_made[0].request.variant, c.variant);
    EXPECT_EQ(main->m_TaskPrevPos, (int)c.command - 392);
  }
  EXPECT_EQ(main->m_TaskShownCount, 6) << "the cancelled comparison counts too";
  // WF index 1 as a button is the angle kappa/alpha screen.
  main->m_RunningTask = -1;
  g_made.clear();
  Command(1045);
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFCTAngleSumWnd"});
}

TEST_F(RunnerTest, EverySelectedExamGetsItsRecordRowBeforeTheSeriesAreCombined)
{
  WritePrivateProfileString(L"Halden 6.2.0", L"Export Excel Folder", L"C:\\Halden\\Excel", L"C:\\Halden\\Halden620sys.ini");
  CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Excel"));
  StartProgram();
  g_Settings.autoExcelRecord = 1;
  std::fill(std::begin(g_Settings.excelWfColumns), std::end(g_Settings.excelWfColumns), '1');
  std::fill(std::begin(g_Settings.excelCtColumns), std::end(g_Settings.excelCtColumns), '1');
  std::fill(std::begin(g_Settings.excelWfCtColumns), std::end(g_Settings.excelWfCtColumns), '1');
  ASSERT_EQ(BeginSpreadsheetRecord(*main), 1) << "the option is on and the columns are set";
  const CPatient p = AddPatient();
  const GUID a = AddWF(p, 1, 2), b = AddWF(p, 1, 1), c = AddWF(p, 1, 2);
  const auto [wfId, ctId] = AddPair(p, 2);
  OpenExamPageOf(p);
  View({{1, a}, {1, b}, {1, c}});
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFMultiSumWnd"});
  const std::string wfBook = MapPath(L"C:\\Halden\\Excel\\610WFSpreadsheetRec.xlsx");
  exceltest::WorkbookProbe probe = exceltest::ReadWithOpenpyxl(wfBook);
  ASSERT_TRUE(probe.ok) << probe.output;
  for (int row = 2; row <= 4; ++row) EXPECT_FALSE(probe.Row("WF Exam Report", row).empty()) << row;
  EXPECT_TRUE(probe.Row("WF Exam Report", 5).empty());

  // A single exam's stored pair gets no row; both selected, one row in the combined workbook.
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  View({{2, wfId}});
  probe = exceltest::ReadWithOpenpyxl(wfBook);
  EXPECT_FALSE(probe.Row("WF Exam Report", 5).empty());
  EXPECT_FALSE(FileExists(L"C:\\Halden\\Excel\\610CTSpreadsheetRec.xlsx"));
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  View({{2, wfId}, {4, ctId}});
  probe = exceltest::ReadWithOpenpyxl(MapPath(L"C:\\Halden\\Excel\\610WFCTSpreadsheetRec.xlsx"));
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_FALSE(probe.Row("WF and CT Exams Report", 2).empty());
  EXPECT_TRUE(probe.Row("WF and CT Exams Report", 3).empty());
}

// The running program with its own summary screens: View Exams on a stored pair's wavefront
// exam, the CT summary, back to the exam list and out.
TEST_F(RunnerTest, ViewedPairShowsTheRealSummaryScreensAndTheProgramEndsInOrder)
{
  m_simulated = true;
  StartProgram();
  SetDisplayFactory("CWFSingleSumWnd", &RealWFSummary);
  SetDisplayFactory("CCTSingleSumWnd", &RealCTSummary);
  const CPatient p = AddPatient();
  const auto [wfId, ctId] = AddPair(p, 1, 6000.0);
  OpenExamPageOf(p);
  g_Settings.defaultWfDisplay = 0;
  // The summary's own button on the wavefront panel, which with topography shows none by default.
  g_NewSettings.wfDisplaySelection[3] = 1;
  CXPListCtrl& list = main->m_ExamLists[0];
  CRect row;
  ASSERT_TRUE(list.GetItemRect(RowOf(1, wfId), &row, LVIR_BOUNDS));
  ui::RunFor(250);
  ui::DoubleClick(&list, CPoint(row.left + 40, row.CenterPoint().y));
  ui::RunUntilIdle();
  ASSERT_EQ(main->m_Page, 3);
  auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetTitle(), L"WF Summary Display");
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_EQ(main->m_DisplayId, 2);
  EXPECT_EQ(main->m_OdPairLoaded, 1);
  SavePicture(main, "view-wf-summary.png");
  ExpectLatchedLook(main, 1044, 1043);

  // The picture shows the taken exam: its total RMS as computed from the exam processed here
  // (about the model eye's, over the same 3 mm), and a map of many colours, not an empty disc.
  CWFExam taken = SimulatedWF();
  ASSERT_EQ(taken.Process(), 1);
  double sum = 0.0;
  for (int j = 3; j < ZERNIKE_TERMS; ++j) sum += taken.m_wavefront.GetCoefficient(j) * taken.m_wavefront.GetCoefficient(j);
  const double total = std::sqrt(sum);
  double model = std::pow(2.0 * 9.0 / (4.0 * std::sqrt(3.0)), 2.0);
  for (auto [j, c] : kSimulatedTerms) model += c * c;
  EXPECT_NEAR(total, std::sqrt(model), 0.05);
  std::vector<DCTextEntry> log;
  summary->m_MemDC.SetTextLog(&log);
  summary->RepaintMemDC();
  summary->m_MemDC.SetTextLog(nullptr);
  CString shown;
  for (size_t k = 0; k + 1 < log.size(); ++k)
    if (log[k].text == L"     Total") shown = log[k + 1].text;
  shown.Trim();
  EXPECT_EQ(shown, FormatString(L"%.3f µ", total));
  // The squares around the discs of the scan in the two maps (Total and HO Total), inside their
  // angle scales: the legends are left out, as they show their colours on empty maps too.
  std::set<COLORREF> colours;
  for (int k : {0, 1}) {
    ASSERT_NE(summary->m_pDispWnd[k], nullptr);
    CBitmap map;
    ASSERT_TRUE(ui::RenderToBitmap(summary->m_pDispWnd[k], map));
    const int w = map.GetWidth(), h = map.GetHeight(), cx = w / 2, cy = h / 2, half = std::min(w, h) * 3 / 10;
    for (int y = cy - half; y <= cy + half; ++y)
      for (int x = cx - half; x <= cx + half; ++x) colours.insert(PixelOf(map, x, y));
  }
  EXPECT_GT(colours.size(), 10u);

  // The topography panel through "Toggle", then its "CT Summary", as the operator reaches them.
  for (int id : {1042, 1051}) {
    CBtn* button = main->Button(id);
    ASSERT_TRUE(button->IsWindowVisible()) << id;
    CRect face;
    button->GetClientRect(&face);
    ui::Click(button, face.CenterPoint());
    ui::RunUntilIdle();
  }
  summary = dynamic_cast<CSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetTitle(), L"CT Summary Display");
  EXPECT_EQ(main->m_DisplayId, 13);
  EXPECT_EQ(g_CurrentCTDisplay, 0);
  SavePicture(main, "view-ct-summary.png");
  ExpectLatchedLook(main, 1051, 1052);
  // The RMS cell draws the cornea's terms under its mask's name.
  std::vector<DCTextEntry> rmsLog;
  ASSERT_NE(summary->m_pDispWnd[2], nullptr);
  summary->m_pDispWnd[2]->m_MemDC.SetTextLog(&rmsLog);
  summary->m_pDispWnd[2]->RepaintMemDC();
  summary->m_pDispWnd[2]->m_MemDC.SetTextLog(nullptr);
  bool named = false;
  for (const DCTextEntry& e : rmsLog) named = named || e.text.Find(L"Total, no Defocus") >= 0;
  EXPECT_TRUE(named);

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_Display, nullptr);
  EXPECT_TRUE(list.IsWindowVisible());
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Exit the application?"});
}


// From the exam page of a left-eye CT exam: "OD / OS" puts the right eye above, then "Compare"
// with a second left-eye exam picked shows both with their difference; back and out.
TEST_F(RunnerTest, BothEyeAndComparisonCTScreensFromTheExamPage)
{
  m_simulated = true;
  StartProgram();
  SetDisplayFactory("CCTSingleSumWnd", &RealCTSummary);
  SetDisplayFactory("CCTDoubleSumWnd", &RealCTBothEyes);
  SetDisplayFactory("CCTSingleCmpWnd", &RealCTCompare);
  const CPatient p = AddPatient();
  const GUID os = AddCT(p, 2), od = AddCT(p, 1), os2 = AddCT(p, 2, GUID_NULL, GUID_NULL, 10);
  OpenExamPageOf(p);
  g_Settings.defaultCtDisplay = 0;
  View({{4, os}});
  Command(1056);
  auto* both = dynamic_cast<CCTDoubleSumWnd*>(main->m_Display);
  ASSERT_NE(both, nullptr);
  ASSERT_NE(both->odExam, nullptr);
  ASSERT_NE(both->osExam, nullptr);
  EXPECT_EQ(both->odExam->m_header.examId, od);
  EXPECT_EQ(both->osExam->m_header.examId, os);
  EXPECT_EQ(both->GetTitle(), L"OD/OS CT Summary Display");
  EXPECT_NE(both->m_pDispWnd[0], nullptr);
  EXPECT_NE(both->m_pDispWnd[1], nullptr);
  SavePicture(main, "ct-both-eyes.png");

  g_pickAnswer = IDOK;
  g_pickGuids = {os2};
  Command(1055);
  auto* cmp = dynamic_cast<CCTSingleCmpWnd*>(main->m_Display);
  ASSERT_NE(cmp, nullptr);
  ASSERT_NE(cmp->examA, nullptr);
  ASSERT_NE(cmp->examB, nullptr);
  EXPECT_EQ(cmp->examA->m_header.examId, os);
  EXPECT_EQ(cmp->examB->m_header.examId, os2);
  EXPECT_NE(cmp->m_pDispWnd[2], nullptr);
  SavePicture(main, "ct-comparison.png");
  g_pickAnswer = IDCANCEL;
  g_pickGuids.clear();

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  EXPECT_EQ(main->m_Display, nullptr);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

// The program's own overlay, from a CT display set left showing it: the wheel reaches it
// through the main window, "Axial Map" goes back to the summary screen and the summary's
// "Brenn Iris Imaging" opens it again; back and out.
TEST_F(RunnerTest, IrisOverlayOfTheProgramFromAndBackToTheCTSummary)
{
  StartProgram();
  RegisterDisplayWindows();
  const CPatient p = AddPatient();
  const GUID ct = AddCT(p, 2);
  OpenExamPageOf(p);
  g_Settings.defaultCtDisplay = 0;
  g_NewSettings.ctIrisView[0] = 1;
  View({{4, ct}});
  auto* overlay = dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->IsWindowVisible());
  ASSERT_NE(main->m_CTExams[0], nullptr);
  EXPECT_EQ(overlay->m_Exam, main->m_CTExams[0]);
  EXPECT_EQ(main->m_DisplayId, 45);
  std::vector<int> levels;
  for (int i = 0; i < 3; ++i) {
    main->OnMouseWheel(0, 120, CPoint(overlay->m_w / 2, overlay->m_h / 2));
    levels.push_back(overlay->m_Level);
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2}));

  overlay->SendMessage(WM_COMMAND, 5071, 0);  // "Axial Map"
  ui::RunUntilIdle();
  auto* summary = dynamic_cast<CCTSingleSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_EQ(main->m_DisplayId, 13);
  EXPECT_EQ(g_NewSettings.ctIrisView[0], 0);
  EXPECT_FALSE(main->m_OverlayWnd && main->m_OverlayWnd->IsWindowVisible());

  // The stored test exam carries no picture: the shown one gets a Placido picture of its eye.
  CEyeImage& image = main->m_CTExams[0]->m_eyeImage;
  image = placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0));
  image.m_vertexFound = 1;
  image.m_vertexX = 150.0, image.m_vertexY = -80.0;
  summary->SendMessage(WM_COMMAND, 307, 0);  // "Brenn Iris Imaging"
  ui::RunUntilIdle();
  overlay = dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->IsWindowVisible());
  EXPECT_EQ(g_NewSettings.ctIrisView[0], 1);
  EXPECT_GT(overlay->m_x1, overlay->m_x0) << "the picture is shown";
  SavePicture(main, "iris-overlay-of-the-program.png");

  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 1);
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 0);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

TEST_F(RunnerTest, SimplifiedEditionUsesItsOwnScreensAndRecords)
{
  StartProgram(0);
  const CPatient p = AddPatient();
  const GUID od = AddWF(p, 1);
  OpenExamPageOf(p);
  CMapSettings* both = g_NewSettings.quenbyRefractionMaps;
  for (int n = 0; n < 4; ++n) std::fill(std::begin(both[n].mask), std::end(both[n].mask), 0);
  both[0].type = 3;
  both[1].type = 11;

  // No exam of the other eye: the both-eye screen with the first exam alone.
  g_NewSettings.quenbyDisplay = 1;
  View({{1, od}});
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleQuenbyWnd"});
  EXPECT_EQ(g_made[0].request.records, both);
  EXPECT_EQ(g_made[0].request.wf[1], nullptr);
  EXPECT_EQ(main->m_OtherEyeAsk, 1);
  EXPECT_EQ(main->m_PairFixed, 0);
  for (int id : {1043, 1048, 1044}) EXPECT_TRUE(main->Button(id)->m_Enabled) << id;
  EXPECT_EQ(both[0].type, 14);
  EXPECT_EQ(both[1].type, 11);
  auto onFrom = [](const CMapSettings& r) {
    int first = -1;
    for (int t = 0; t < 45; ++t) {
      if (r.mask[t] && first < 0) first = t;
      if (!r.mask[t] && first >= 0) return -2;  // not one run to the end
    }
    return first;
  };
  EXPECT_EQ(onFrom(both[0]), 3) << "total";
  EXPECT_EQ(onFrom(both[1]), 6) << "high-order total";
  EXPECT_EQ(onFrom(both[2]), 6) << "total, then high-order total";
  EXPECT_EQ(onFrom(both[3]), -1) << "record 3 keeps its mask";
  // Not a pair from the lists: the button runs again.
  g_made.clear();
  Command(1045);
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleQuenbyWnd"});
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();

  // A pair chosen in the lists is fixed: the same button does nothing more.
  const GUID os = AddWF(p, 2);
  main->m_ExamListValid = 0;
  main->FillExamLists();
  View({{1, od}, {2, os}});
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleQuenbyWnd"});
  ASSERT_NE(g_made[0].request.wf[1], nullptr);
  EXPECT_EQ(g_made[0].request.wf[1]->m_header.examId, os);
  EXPECT_EQ(main->m_PairFixed, 1);
  EXPECT_EQ(main->m_DicomRecord.StudyDescription, L"OU Wavefront");
  for (int id : {1043, 1048, 1044}) EXPECT_FALSE(main->Button(id)->m_Enabled) << id;
  g_made.clear();
  Command(1045);
  EXPECT_TRUE(g_made.empty());

  // The single screen and the comparison.
  Command(1044);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFSingleQuenbyWnd"});
  EXPECT_EQ(g_made[0].request.records, g_NewSettings.quenbyAberrationMaps);
  g_pickAnswer = IDOK;
  g_pickGuids = {os};
  g_made.clear();
  Command(1048);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFQuenbyCmpWnd"});
  EXPECT_EQ(g_made[0].request.records, &g_Settings.maps[20]);
  EXPECT_EQ(main->m_DisplayId, 9);
  EXPECT_EQ(g_CompareExamCountOD, 0);
}


// A task's refraction and aberration slots: the simplified screens in a topography edition,
// and a switch between them moves the task to the other slot.
TEST_F(RunnerTest, TaskRefractionAndAberrationSlotsFollowEachOther)
{
  StartProgram();
  const CPatient p = AddPatient();
  const GUID wf = AddWF(p, 1);
  OpenExamPageOf(p);
  Task(2, {3, 4});
  Select({{1, wf}});
  Command(389);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFDoubleQuenbyWnd"});
  EXPECT_EQ(main->m_DisplayId, 3);
  EXPECT_EQ(main->m_TaskPos, 0);

  g_made.clear();
  main->ShowWFDisplay(0);
  ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CWFSingleQuenbyWnd"});
  EXPECT_EQ(g_made[0].request.records, g_NewSettings.quenbyAberrationMaps);
  EXPECT_EQ(main->m_TaskPos, 1) << "the slot of the aberration analysis";
  EXPECT_TRUE(main->Button(393)->m_Down);
  EXPECT_EQ(main->m_DisplayId, 2);
}

}  // namespace
}  // namespace apptest
