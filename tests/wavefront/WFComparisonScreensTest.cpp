// The two-exam and many-exam wavefront screens on their own: the comparison of two exams, the
// depth-of-focus comparison and the multi-exam summary, with the pairing of their children,
// their menus and commands.
#include "display/Btn.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "display/NumDlg.h"
#include "exam/RecordFiles.h"
#include "exam/VisualStrehl.h"
#include "exam/Refraction.h"
#include "exam/ZernikeMask.h"
#include "platform/ui/TestDriver.h"
#include "database/SelectImgDlg.h"
#include "database/ExamSourceLists.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFMultiSumWnd.h"
#include "screens/wavefront/WFSingleCmpWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <cmath>
#include <memory>

namespace {

using namespace korvane::test;

// Builds three screens on synthetic exams inside a host window, drives them with the messages a
// user's action would send, and reads back members, child windows, menu text and painted pixels.
// The screen fixtures share one pattern: SetUp copies the settings record and the exams, an Open
// function destroys the old screen before building the next, and TearDown closes the screen before
// the data it points to goes away. Print mode affects how children are built, so tests set it
// before opening or rebuild afterwards. This struct only makes the protected menu helpers of
// SummaryTest callable from free functions.
struct MenuLines : SummaryTest {
  using SummaryTest::Line;
  using SummaryTest::Marked;
};

// A second exam of the same eye with a smaller scan (2.5 mm radius).
const CWFExam& SmallerExamPrototype()
{
  // The exam is processed once and never deleted, so the reference stays valid for the whole run.
  // Callers copy it before changing anything, because later tests get the same object.
  static const CWFExam* e = [] {
    auto* x = new CWFExam();
    // The surface is defined over 3,000 µm but scanned to 2,500 µm, so next to the fixture's 3 mm
    // exam this one sets the largest common zone.
    wftest::MakeExam(*x, wftest::MakeSurface(3000.0, {{4, 2.0}, {3, 0.5}, {12, 0.2}}), 2500.0);
    x->m_header.examId = GUID{0x5a5a0002, 1, 2, {3}};
    x->m_header.eye = 1;
    x->m_header.type = 1;
    x->Process();
    return x;
  }();
  return *e;
}

bool ShowsPicture(const CBtn& b, int id)
{
  CBasicImage want;
  // An id that does not load, or loads empty, counts as no match; otherwise a missing resource
  // could equal a button without a picture.
  if (!want.LoadFromResource(id) || !want.HasPixels()) return false;
  const CBasicImage& got = b.m_Image;
  if (got.m_width != want.m_width || got.m_height != want.m_height) return false;
  for (int y = 0; y < want.m_height; ++y)
    for (int x = 0; x < want.m_width; ++x)
      if (got.GetR(x, y) != want.GetR(x, y) || got.GetG(x, y) != want.GetG(x, y) || got.GetB(x, y) != want.GetB(x, y))
        return false;
  return true;
}

// Builds the context menu for the cell index and returns its text. A new menu replaces the old one
// first, so lines from an earlier build cannot remain. The screen keeps the new menu, and m_Active
// stays at index, which matters to a test that sends a command afterwards.
template <class Screen>
std::string MenuOfScreen(Screen& s, int index)
{
  s.m_Active = index;
  delete s.m_pMenu;
  s.m_pMenu = new CXPMenu;
  s.BuildContextMenu();
  return Utf8(s.m_pMenu->Dump());
}

bool Has(const std::string& dump, UINT id) { return !MenuLines::Line(dump, id).empty(); }

// The last command line of a menu dump.
UINT LastCommand(const std::string& dump)
{
  UINT last = 0;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    unsigned id = 0;
    // White space in a scanf format matches any run of white space, even none, so a line counts as
    // soon as a number is read. Lines without a leading number and lines with id 0 are passed
    // over, and a dump without commands gives 0.
    if (sscanf(line.c_str(), " %u\t", &id) == 1 && id != 0) last = id;
  }
  return last;
}

// Holds the exams and the settings record whose addresses the screen is given. They have to
// outlive it, so TearDown destroys cmp before anything else.
class CompareScreenTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    second = SmallerExamPrototype();
    record = g_Settings.maps[20];
    // 5,000 µm is more than either scan reaches, so the zone shown is limited by the exams and not
    // by the record.
    record.zoneRadius = 5000;
  }
  void TearDown() override
  {
    cmp.reset();
    // This global outlives the test that sets it to 2; left there, it would add the select-image
    // command to menus in later tests.
    g_CompareSourceCountOD = 0;
    WavefrontTest::TearDown();
  }
  void OpenCompare()
  {
    // Without this reset, make_unique would build the new screen while the old one still sits in
    // the same host.
    cmp.reset();
    cmp = std::make_unique<CWFSingleCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &second, &record);
  }
  // Null stands for an empty cell as well as for a child of another class.
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(cmp->m_pDispWnd[i]); }
  CEyeWnd* Map(int i) { return dynamic_cast<CEyeWnd*>(cmp->m_pDispWnd[i]); }
  CRect ButtonRect(int slot)
  {
    CRect r;
    // GetWindowRect answers in screen coordinates; converting to the client area makes the result
    // comparable with m_Rect.
    cmp->m_Buttons[slot].GetWindowRect(&r);
    cmp->ScreenToClient(&r);
    return r;
  }

  CWFExam second;
  CMapSettings record{};
  std::unique_ptr<CWFSingleCmpWnd> cmp;
};

TEST_F(CompareScreenTest, LaysOutThreeCellsAtTheCommonZoneWithDetailsButtonsOverThePanels)
{
  record.hideDetails = 1;
  OpenCompare();
  EXPECT_EQ(Utf8(cmp->GetTitle()), "WF Comparison Display");
  // Three columns of 488 pixels and four gaps of 9 fill the width: 3 * 488 + 4 * 9 = 1500.
  // Rectangles 0 to 2 form the upper row and 3 to 5 the lower one, so rectangle 4 is the middle
  // panel, starting at 9 + 488 + 9 = 506.
  EXPECT_EQ(CRect(cmp->m_Rect[0]), CRect(9, 90, 497, 486));
  EXPECT_EQ(CRect(cmp->m_Rect[4]), CRect(506, 495, 994, 891));
  // The smaller of the two scan radii is the limit. The cells print it as a diameter: 2 * 2,500 µm
  // is 5.00 mm.
  EXPECT_EQ(g_MaxZoneRadius, 2500.0);
  EXPECT_EQ(cmp->firstIsRight, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(WindowRectIn(cmp.get(), Child(i)), CRect(cmp->m_Rect[i])) << i;
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "5.00 mm") << i;
  }
  EXPECT_EQ(Map(0)->m_pWFExam, &exam);
  EXPECT_EQ(Map(1)->m_pWFExam, &second);
  EXPECT_EQ(Map(2)->m_pWFExam, nullptr) << "the difference has no exam of its own";
  EXPECT_EQ(cmp->m_Surfaces[3].m_r, 2500.0);

  for (int k = 0; k < 3; ++k) {
    const CRect panel = cmp->m_Rect[3 + k];
    // A button is 20 by 15 pixels and sits 5 pixels in from the panel's top right corner. For the
    // middle panel (506, 495, 994, 891) that gives (969, 500, 989, 515).
    EXPECT_EQ(ButtonRect(k), CRect(panel.right - 25, panel.top + 5, panel.right - 5, panel.top + 20)) << k;
    EXPECT_EQ(cmp->m_Buttons[k].GetDlgCtrlID(), (int)(k == 0 ? 362 : k == 1 ? 364 : 365)) << k;
    EXPECT_TRUE(ShowsPicture(cmp->m_Buttons[k], 388)) << "compact panels on a 1,600-pixel screen";
    EXPECT_EQ(Utf8(cmp->m_Buttons[k].m_Tip), "Show Details");
  }
  SaveRender(cmp.get(), "wf-compare-compact");

  // The command is that of the middle button alone, yet one hideDetails flag in the record serves
  // the three panels, so all three pictures and tips have to change.
  cmp->SendMessage(WM_COMMAND, 364, 0);
  EXPECT_EQ(record.hideDetails, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(ShowsPicture(cmp->m_Buttons[k], 391)) << k;
    EXPECT_EQ(Utf8(cmp->m_Buttons[k].m_Tip), "Hide Details") << k;
  }
  SaveRender(cmp.get(), "wf-compare-detailed");
}

TEST_F(CompareScreenTest, DifferencePanelLeavesItsFirstSixLinesEmpty)
{
  record.hideDetails = 0;
  OpenCompare();
  const std::vector<DCTextEntry> log = LogTexts(cmp->m_MemDC, [&] { cmp->RepaintMemDC(); });
  // Slot 6 (the refraction line) is the first line the difference panel draws.
  auto firstTop = [&](const CRect& panel) {
    // Starting at the bottom makes a panel without text return its full height, which fails the
    // upper bounds below instead of passing unnoticed.
    int top = panel.bottom;
    for (const DCTextEntry& e : log)
      if (e.rect.left >= panel.left && e.rect.right <= panel.right + 1 && e.rect.top >= panel.top && e.rect.top < panel.bottom)
        top = std::min(top, (int)e.rect.top);
    return top;
  };
  const CRect a = cmp->m_Rect[3], d = cmp->m_Rect[5];
  // A panel is 396 pixels high, so one line takes 396 / 22.5 = 17.6 pixels. The first text of the
  // difference panel has to start at 105 or lower down (6 * 17.6 rounds to 106, less one pixel of
  // tolerance) and above 123 (7 * 17.6 rounded).
  const double slot = d.Height() / 22.5;
  EXPECT_LT(firstTop(a) - a.top, slot) << "the exam panels begin with their header";
  EXPECT_GE(firstTop(d) - d.top, RoundToInt(6 * slot) - 1);
  EXPECT_LT(firstTop(d) - d.top, RoundToInt(7 * slot));
}

TEST_F(CompareScreenTest, MiddleAndStepPassBetweenTheExamsOnlyWhileATurnReachesAllThree)
{
  OpenCompare();
  ASSERT_NE(Map(2), nullptr);
  // Kept as a baseline, because a step sent by an exam map must not reach the difference map.
  const double diffStep = Map(2)->m_Step;
  // toOther tells whether the other exam map should take the value: 2.5 and -1.5 are passed on,
  // 1e9 is too large and stays with its sender, and the difference map sends its middle to
  // neither.
  struct Case {
    int sender;
    double value;
    bool toOther;
  } cases[] = {{0, 2.5, true}, {1, -1.5, true}, {2, 4.0, false}, {0, 1e9, false}};
  for (const Case& c : cases) {
    // Clearing the three middles in each round keeps a value left by an earlier case from looking
    // like one that was passed on.
    for (int i = 0; i < 3; ++i) Map(i)->m_Middle = 0.0;
    Map(c.sender)->m_Middle = c.value;
    // The screen learns who sent the message from the window pointer in wParam. For senders 0 and
    // 1, the other exam map is 1 - sender.
    cmp->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)Map(c.sender), 0);
    if (c.sender < 2) {
      EXPECT_EQ(Map(1 - c.sender)->m_Middle, c.toOther ? c.value : 0.0) << c.sender << " " << c.value;
      EXPECT_EQ(Map(2)->m_Middle, 0.0) << "the difference keeps its middle";
    } else {
      EXPECT_EQ(Map(0)->m_Middle + Map(1)->m_Middle, 0.0) << "nor does it send one";
    }
  }
  Map(0)->m_Step = 0.75;
  cmp->SendMessage(WM_SCALE_STEP_SET, (WPARAM)Map(0), 0);
  EXPECT_EQ(Map(1)->m_Step, 0.75);
  EXPECT_EQ(Map(2)->m_Step, diffStep);

  // The turn starts at the difference map, which takes no part in sharing the middle or the step,
  // to show that rotation follows its own rule.
  Map(2)->m_RotZ = 33;
  Map(2)->m_RotX = 12;
  cmp->SendMessage(WM_VIEW_ROTATED, (WPARAM)Map(2), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Map(i)->m_RotZ, 33) << i;
    EXPECT_EQ(Map(i)->m_RotX, 12) << i;
  }
}

TEST_F(CompareScreenTest, MenuOffersReturnToDefaultOnlyAwayFromTheDefaults)
{
  OpenCompare();
  // The default command puts the record into a known state first. The default zone is the stored
  // 5000, even though these exams reach only 2,500 µm.
  cmp->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(record.type, MAP_REFRACTION);
  EXPECT_EQ(record.zoneRadius, 5000);
  EXPECT_EQ(GetMaskType(record.mask), 0);
  for (int i = 0; i < 3; ++i) {
    const std::string menu = MenuOfScreen(*cmp, i);
    EXPECT_FALSE(Has(menu, 351)) << i;
    EXPECT_EQ(LastCommand(menu), 5450u) << i;
    EXPECT_TRUE(Has(menu, 5099)) << "a refraction map has 3D";
  }

  // The 3D entry depends on the type and, for type 16, on the split view as well: without a split
  // it is missing, with one it is there. Changing the record is enough, since the menu is built
  // from it anew for each case.
  struct Case {
    int type;
    int split;
    bool threeD;
  } cases[] = {{13, 0, false}, {16, 0, false}, {16, 1, true}, {12, 0, true}, {17, 0, false}};
  for (const Case& c : cases) {
    record.type = c.type;
    record.splitView = c.split;
    const std::string menu = MenuOfScreen(*cmp, 0);
    EXPECT_EQ(Has(menu, 5099), c.threeD) << c.type << "/" << c.split;
    EXPECT_TRUE(Has(menu, 351)) << c.type;
  }

  // Type, 3D view, zone and mask all leave their defaults here, so that a single command has to
  // bring the record back.
  record.type = 12;
  record.view3d = 1;
  record.zoneRadius = 2000;
  SetMask(record.mask, SettingsMask::HoTotal);
  cmp->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(record.type, MAP_REFRACTION);
  EXPECT_EQ(record.view3d, 0);
  EXPECT_EQ(record.zoneRadius, 5000);
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[0]), "Refraction Map");
  EXPECT_FALSE(Has(MenuOfScreen(*cmp, 1), 351));
}

TEST_F(CompareScreenTest, SelectEyeImageThatDoesNotLoadChangesNeitherExam)
{
  g_CompareSourceCountOD = 2;
  OpenCompare();
  EXPECT_TRUE(Has(MenuOfScreen(*cmp, 1), 352)) << "the second exam is an average";
  EXPECT_FALSE(Has(MenuOfScreen(*cmp, 0), 352)) << "the first is not";
  EXPECT_FALSE(Has(MenuOfScreen(*cmp, 2), 352));
  second.m_header.note = L"second";
  const int width = second.m_eyeImage.m_width;
  const int shows = record.showEyeImage;
  {
    korvane::ui::test::UiScript script;
    // The dialog is modal, so its answer has to be ready before the command is sent. It picks an
    // id that none of the exams here has and closes with OK, which leads to the failed load and
    // not to a plain cancel.
    script.AnswerDialog([](CDialog& d) {
      if (auto* pick = dynamic_cast<CSelectImgDlg*>(&d)) pick->m_selectedId = GUID{9, 9, 9, {9}};
      d.EndDialog(IDOK);
    });
    // The last menu check left m_Active at 2, the difference, so the second exam has to be made
    // active again.
    cmp->m_Active = 1;
    cmp->SendMessage(WM_COMMAND, 352, 0);
    EXPECT_EQ(script.DialogsSeen(), 1);
  }
  EXPECT_EQ(Utf8(second.m_header.note), "second") << "no \"Averaged Exam\" for an exam that did not load";
  EXPECT_EQ(second.m_eyeImage.m_width, width);
  EXPECT_EQ(record.showEyeImage, shows);
  EXPECT_EQ(cmp->m_Active, 1);
}

TEST_F(CompareScreenTest, PrintColoursOnWhite)
{
  // Print mode is set before the screen is built, so the children are created under it too. Pixel
  // (3, 3) lies in the margin, outside the cells that start at x = 9 and y = 90, and so shows the
  // screen's own background.
  g_Printing = 1;
  OpenCompare();
  cmp->RepaintMemDC();
  const std::string path = SaveRender(cmp.get(), "wf-compare-print");
  CDC& dc = cmp->m_MemDC;
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 255));
}

// ---- Depth-of-focus comparison ----

struct DofChart {
  int made = 0;
  // Address of the curve data handed to the chart. An unchanged address later shows that the curve
  // was kept and not allocated again.
  const double* defocusA = nullptr;
  double seA = 0.0, seB = 0.0;
};
// The hook is a plain function pointer that carries no state, so its calls are recorded in a
// global, which SetUp clears for each test.
DofChart g_dof;

// Replaces the real chart creator through the hook: it notes the arguments and returns a simple
// display, so tests can check what the screen passes without depending on the chart's drawing.
CDispWnd* CountingDofChart(const RECT& rect, CWnd* parent, const Matrix<double>& xA, const Matrix<double>&,
                           const Matrix<double>&, const Matrix<double>&, double seA, double seB)
{
  ++g_dof.made;
  g_dof.defocusA = xA.data;
  g_dof.seA = seA;
  g_dof.seB = seB;
  return new CStandInDisp(rect, parent, 62);
}

// The hook has to be in place before a screen opens, and the screen has to be closed before the
// hook is cleared and the base fixture torn down.
class DofCompareTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    g_dof = DofChart{};
    g_DofComparisonCreator = &CountingDofChart;
    record = g_NewSettings.dofComparisonMaps[0];
  }
  void TearDown() override
  {
    dofc.reset();
    g_DofComparisonCreator = nullptr;
    WavefrontTest::TearDown();
  }
  void OpenDof()
  {
    dofc.reset();
    // The first exam stays with the fixture, but the second is a heap copy that the screen frees
    // when it closes, so the address of a member must not be passed there.
    dofc = std::make_unique<CWFDOFCWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, new CWFExam(SmallerExamPrototype()),
                                        &record);
  }
  CMapSettings record{};
  std::unique_ptr<CWFDOFCWnd> dofc;
};

// The refraction at 4 mm of a 3 mm surface with defocus c4 and astigmatism c5 alone.
void ProbeRefraction(double c4, double c5, double& sphere, double& cylinder)
{
  CZernikeSurface s;
  s.Reset();
  s.m_r = 3000.0;
  s.m_c[4] = c4;
  s.m_c[5] = c5;
  // The coefficients belong to the surface's radius, so the surface is rescaled before its
  // refraction is taken; 2,000 µm is the radius of the 4 mm zone.
  s.RescaleToRadius(2000.0);
  double se = 0.0;
  int axis = 0;
  ZernikeToRefraction(0, s, 0, se, sphere, cylinder, axis);
}

TEST_F(DofCompareTest, ChartOfTheKeptCurvesAtTheRoundedSphericalEquivalents)
{
  g_Settings.vertexDistance = 0;
  g_Settings.plusCylinder = 0;
  g_Settings.roundToHundredth = 0;
  // Side coefficients whose refraction is −2.40 D −0.60 D, from the refraction's response to
  // defocus and to astigmatism alone (both linear at a vertex distance of 0).
  const double unit = 1e-3;
  double s4 = 0, y4 = 0, s5 = 0, y5 = 0;
  ProbeRefraction(unit, 0, s4, y4);
  ProbeRefraction(0, unit, s5, y5);
  // A positive c5 has to give a negative cylinder. That rules out a division by zero below and
  // keeps the solved c5 positive, on the same side as the probe, where the scaling holds.
  ASSERT_LT(y5, 0.0);
  // Solves two linear equations. Cylinder comes from astigmatism alone, so c5 follows from -0.60;
  // c4 then supplies what the sphere caused by c5, s5 * c5 / unit, leaves of the -2.40. The two
  // ASSERT_NEAR checks confirm the result.
  const double c5 = unit * -0.60 / y5;
  const double c4 = unit * (-2.40 - s5 * c5 / unit) / s4;
  double sphere = 0, cylinder = 0;
  ProbeRefraction(c4, c5, sphere, cylinder);
  ASSERT_NEAR(sphere, -2.40, 1e-9);
  ASSERT_NEAR(cylinder, -0.60, 1e-9);
  CExamSideRecord side{};
  side.zernike[4] = c4;
  side.zernike[5] = c5;
  // The file is found by the exam's id and has to exist before the screen opens, because the
  // equivalents are worked out while it is built.
  SaveExamSideFile(side, GetExamSideFilePath(exam.m_header.examId));

  record.type = 10;
  // With both flags at 0 the first three coefficients of the difference surface have to be exactly
  // zero. Type 10 is there to be replaced on opening.
  record.pistonFlag = record.tiltFlag = 0;
  OpenDof();
  EXPECT_EQ(Utf8(dofc->GetTitle()), "WF Summary Display");
  // The chart spans the full width, and the row below it keeps the three 488-pixel columns at a
  // height of 198.
  EXPECT_EQ(CRect(dofc->m_Rect[0]), CRect(9, 90, 1491, 684));
  EXPECT_EQ(CRect(dofc->m_Rect[1]), CRect(9, 693, 497, 891));
  EXPECT_EQ(CRect(dofc->m_Rect[3]), CRect(1003, 693, 1491, 891));
  // The shown eighths: −2.37 D and −0.62 D.
  EXPECT_NEAR(dofc->sphEqA, -2.68, 1e-12);
  EXPECT_EQ(g_dof.made, 1);
  EXPECT_EQ(g_dof.seA, dofc->sphEqA);
  EXPECT_DOUBLE_EQ(g_dof.seB, dofc->sphEqB);
  EXPECT_EQ(record.type, 62) << "the record keeps the comparison's type";
  EXPECT_EQ(dofc->m_Surfaces[3].m_r, 2500.0) << "3 mm and 2.5 mm compared at 2.5 mm";
  for (int j = 0; j < 3; ++j) EXPECT_EQ(dofc->m_Surfaces[3].m_c[j], 0.0) << "piston and tilt flags clear";
  EXPECT_EQ(dofc->defocusA.GetCount(), THROUGH_FOCUS_POINTS);
  EXPECT_EQ(dofc->defocusB.GetCount(), THROUGH_FOCUS_POINTS);
}

TEST_F(DofCompareTest, DisplayTypeCommandsRebuildTheSameChartFromTheKeptCurves)
{
  OpenDof();
  ASSERT_EQ(g_dof.made, 1);
  const double* kept = dofc->defocusA.data;
  // The chart made on opening and one for each of the three commands give the 4 expected below.
  for (UINT id : {5056u, 5058u, 351u}) {
    dofc->m_Active = 0;
    dofc->SendMessage(WM_COMMAND, id, 0);
  }
  EXPECT_EQ(g_dof.made, 4) << "each display-type command and the default rebuild";
  EXPECT_EQ(g_dof.defocusA, kept) << "no new through-focus curve";
  EXPECT_EQ(dofc->defocusA.data, kept);
  EXPECT_EQ(record.type, 62);
  EXPECT_EQ(record.viewChoice, 0);

  const std::string menu = MenuOfScreen(*dofc, 0);
  EXPECT_TRUE(MenuLines::Marked(menu).empty()) << menu;
  EXPECT_EQ(LastCommand(menu), 351u);
  EXPECT_EQ(Has(menu, 403), g_HasTopography != 0);
  // Topography has to be on at first, otherwise a missing entry after SetEdition(0) would prove
  // nothing.
  ASSERT_NE(g_HasTopography, 0);
  SetEdition(0);
  ASSERT_EQ(g_HasTopography, 0);
  EXPECT_FALSE(Has(MenuOfScreen(*dofc, 0), 403)) << "only an edition with topography";
}

// A second exam that counts its living copies, so that a plain run sees one left behind.
struct CountedExam : CWFExam {
  static inline int live = 0;
  explicit CountedExam(const CWFExam& e) : CWFExam(e) { ++live; }
  // The base destructor is virtual, so deleting through a CWFExam pointer comes here too and
  // lowers the count.
  ~CountedExam() override { --live; }
};

TEST_F(DofCompareTest, OpenedAndClosedTwiceFreesTheSecondExamEachTime)
{
  CountedExam::live = 0;
  for (int k = 0; k < 2; ++k) {
    // Built directly and not through OpenDof, which would pass an uncounted exam. A count of 1
    // after opening and 0 after closing shows that the screen owns the object it is given.
    dofc = std::make_unique<CWFDOFCWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam,
                                        new CountedExam(SmallerExamPrototype()), &record);
    ASSERT_NE(dofc->secondExam, nullptr);
    EXPECT_EQ(CountedExam::live, 1) << "open " << k;
    dofc.reset();
    EXPECT_EQ(CountedExam::live, 0) << "closed " << k;
  }
  EXPECT_EQ(g_dof.made, 2);
}

TEST_F(DofCompareTest, PrintColours)
{
  // The counting hook is taken out so that registration installs the real chart creator; TearDown
  // clears the hook again.
  g_DofComparisonCreator = nullptr;
  RegisterDetailDisplays();
  g_Printing = 1;
  OpenDof();
  ASSERT_NE(dofc->m_pDispWnd[0], nullptr) << "the real chart through its hook";
  SaveRender(dofc.get(), "wf-dof-compare-print");
  EXPECT_EQ(dofc->m_MemDC.GetPixel(3, 3), RGB(255, 255, 255));
  // Leaving print mode does not alter what is already painted, so the chart and then the screen
  // are painted again before the second picture is saved.
  g_Printing = 0;
  dofc->m_pDispWnd[0]->RepaintMemDC();
  dofc->RepaintMemDC();
  SaveRender(dofc.get(), "wf-dof-compare");
}

// ---- Multi-exam summary ----

TEST(TrendRangeTest, WholeNumbersBeyondATolerance)
{
  // The bound is the value rounded up to a whole number, at least 1, with a tiny excess ignored:
  // 2.0005 stays at 2, 2.002 goes to 3, and both 0.0 and 0.4 give 1.
  struct Case {
    double v;
    int bound;
  } cases[] = {{3.05, 4}, {3.0005, 3}, {0.4, 1}, {0.0, 1}, {2.0005, 2}, {2.002, 3}};
  for (const Case& c : cases) EXPECT_EQ(TrendRangeBound(c.v), c.bound) << c.v;
}

// The list points at the fixture's own two copies, numbered as series 1 and 2, the labels expected
// along the charts' lower axes.
class MultiScreenTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    record = g_Settings.maps[25];
    record.zoneRadius = 5000;
    first = exam;
    first.m_header.seriesNumber = 1;
    second = SmallerExamPrototype();
    second.m_header.seriesNumber = 2;
    list[0] = &first;
    list[1] = &second;
  }
  void TearDown() override
  {
    multi.reset();
    WavefrontTest::TearDown();
  }
  void OpenMulti(int count)
  {
    multi.reset();
    // The same two-entry list is passed for any count, so count must not exceed 2.
    multi = std::make_unique<CWFMultiSumWnd>(&host, CRect(0, 0, 1500, 900), nullptr, count, list, &record);
  }
  CChartWnd* Chart(int i) { return dynamic_cast<CChartWnd*>(multi->m_pDispWnd[i]); }
  CEyeWnd* Map() { return dynamic_cast<CEyeWnd*>(multi->m_pDispWnd[3]); }
  // Enters a spot size as a user would and returns the menu line that then shows it. Calling OnOK
  // runs the dialog's own reading of the text, so limits and rejected entries are covered. Any
  // other dialog is cancelled, so that it cannot hold up the test.
  std::string Spot(const wchar_t* entry)
  {
    korvane::ui::test::UiScript script;
    script.AnswerDialog([entry](CDialog& d) {
      auto* n = dynamic_cast<CNumDlg*>(&d);
      if (!n) return d.EndDialog(IDCANCEL);
      n->m_Edit.SetWindowText(entry);
      n->OnOK();
    });
    multi->m_Active = 2;
    multi->SendMessage(WM_COMMAND, 5455, 0);
    return MenuLines::Line(MenuOfScreen(*multi, 2), 5455);
  }

  CWFExam first, second;
  CWFExam* list[2] = {};
  CMapSettings record{};
  std::unique_ptr<CWFMultiSumWnd> multi;
};

TEST_F(MultiScreenTest, ChartsOfEverySeriesAndTheMapOfTheChosenExam)
{
  OpenMulti(2);
  EXPECT_EQ(Utf8(multi->GetTitle()), "Multi-Exam Summary Display");
  EXPECT_EQ(g_MaxZoneRadius, 2500.0);
  EXPECT_EQ(CRect(multi->m_Rect[3]), CRect(506, 495, 994, 891));
  const char* legends[3][4] = {{"Sph Eq", "Sph", "Cyl", ""}, {"Total", "LO Total", "HO Total", "Root Mean Square"},
                               {"Min", "Max", "Center", "Refraction"}};
  for (int c = 0; c < 3; ++c) {
    CChartWnd* chart = Chart(c);
    ASSERT_NE(chart, nullptr) << c;
    EXPECT_EQ(chart->m_Data.rows, 2) << c;
    EXPECT_EQ(Utf8(chart->m_XLabelsBottom[0]), "1");
    EXPECT_EQ(Utf8(chart->m_XLabelsBottom[1]), "2");
    EXPECT_EQ(Utf8(chart->m_XTitle), "series #");
    EXPECT_EQ(Utf8(chart->m_TypeLines[2]), "5.00 mm");
    EXPECT_NE(chart->m_ZoneLargerButton, nullptr);
    for (int e = 0; e < chart->m_Legend.GetCount(); ++e) EXPECT_EQ(Utf8(chart->m_Legend[e]), legends[c][e]) << c;
    // One label for each whole number with both ends included: a range from -2 to 2 has 5.
    EXPECT_EQ(chart->m_YLabels.GetCount(), chart->m_YMax - chart->m_YMin + 1) << c;
    EXPECT_GE(chart->m_YMax, 1);
  }
  EXPECT_EQ(Chart(1)->m_YMin, 0) << "RMS from 0 up";
  EXPECT_EQ(Chart(0)->m_YMin, -Chart(0)->m_YMax);
  CChartWnd& extremes = *Chart(2);
  ASSERT_EQ(extremes.m_XLabelsTop.GetCount(), 2);
  CString range;
  // The label above an exam is its maximum less its minimum. Columns 0 and 1 are Min and Max, in
  // the order of the legend, and row 1 is the second exam.
  range.Format(L"%.1f", extremes.m_Data(1, 1) - extremes.m_Data(1, 0));
  EXPECT_EQ(Utf8(extremes.m_XLabelsTop[1]), Utf8(range));

  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->m_pWFExam, &first);
  EXPECT_EQ(Utf8(Map()->m_TypeLines[0]), "Refraction Map");
  ASSERT_EQ(Map()->m_Circles.GetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Map()->m_Circles[i].color, RGB(255, 255, 255));
  EXPECT_EQ(Map()->m_Middle, 0.0);

  const std::string series = MenuOfScreen(*multi, 3);
  EXPECT_TRUE(Has(series, 5456));
  EXPECT_TRUE(Has(series, 5457));
  EXPECT_FALSE(Has(series, 5455)) << "the spot size only on the extremes chart";
  EXPECT_TRUE(Has(MenuOfScreen(*multi, 2), 5455));
  EXPECT_FALSE(Has(MenuOfScreen(*multi, 2), 5456)) << "the series only on the map";
  // The last menu check left m_Active at 2, so the map is made active first. The series ids count
  // up from 5456: 5457 is index 1, and 5465 is index 9, beyond a list of two.
  multi->m_Active = 3;
  multi->SendMessage(WM_COMMAND, 5457, 0);
  EXPECT_EQ(multi->selectedExam, 1);
  EXPECT_EQ(Map()->m_pWFExam, &second);
  CMemWnd* map = multi->m_pDispWnd[3];
  multi->SendMessage(WM_COMMAND, 5457, 0);
  EXPECT_EQ(multi->m_pDispWnd[3], map) << "the shown exam again builds nothing";
  multi->SendMessage(WM_COMMAND, 5465, 0);
  EXPECT_EQ(multi->selectedExam, 1) << "no tenth exam to show";
  SaveRender(multi.get(), "wf-multi");
}

TEST_F(MultiScreenTest, DifferenceRefersEveryExamToTheFirst)
{
  OpenMulti(2);
  multi->SendMessage(WM_COMMAND, 5454, 0);
  EXPECT_EQ(multi->difference, 1);
  // Row 0 compares the first exam with itself, so each of the three values checked per chart has
  // to be 0.
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Chart(c)->m_Data(0, k), 0.0, 1e-9) << c << " " << k;
  EXPECT_GT(Chart(1)->m_Data(1, 0), 0.001) << "the second exam's change";
  const std::string menu = MenuOfScreen(*multi, 3);
  EXPECT_NE(MenuLines::Line(menu, 5456).find("1 - 1"), std::string::npos) << menu;
  EXPECT_NE(MenuLines::Line(menu, 5457).find("2 - 1"), std::string::npos) << menu;
  EXPECT_NE(MenuLines::Line(menu, 5454), "");
  EXPECT_FALSE(MenuLines::Marked(MenuOfScreen(*multi, 0)).empty()) << "Difference checked";
}

TEST_F(MultiScreenTest, SpotSizeIsHeldToItsRangeAndAnythingButANumberIsCancel)
{
  OpenMulti(2);
  // The entry is a diameter and spotRadius is half of it: 12000 is held to 10000 and gives 5000,
  // and -5 is held to 0. 1e999 overflows and counts as cancel, so it keeps the 150 of the case
  // before it, which makes the order of the cases matter.
  struct Case {
    const wchar_t* entry;
    double radius;
    const char* shown;
  } cases[] = {{L"12000", 5000.0, "10000 \xC2\xB5"}, {L"-5", 0.0, "0 \xC2\xB5"}, {L"300", 150.0, "300 \xC2\xB5"},
               {L"1e999", 150.0, "300 \xC2\xB5"}};
  for (const Case& c : cases) {
    const std::string line = Spot(c.entry);
    EXPECT_EQ(multi->spotRadius, c.radius) << Utf8(CString(c.entry));
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
  }
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->m_Circles[0].r, 150.0);
}

TEST_F(MultiScreenTest, WithoutExamsChartsHaveNoRowsAndThereIsNoMap)
{
  OpenMulti(0);
  // With no exam to lower it, the limit stays at a value far above either scan radius used here.
  EXPECT_EQ(g_MaxZoneRadius, 100000.0);
  for (int c = 0; c < 3; ++c) {
    ASSERT_NE(Chart(c), nullptr);
    EXPECT_EQ(Chart(c)->m_Data.rows, 0);
  }
  EXPECT_EQ(Map(), nullptr);
  multi->SendMessage(WM_COMMAND, 5454, 0);
  EXPECT_FALSE(Has(MenuOfScreen(*multi, 3), 5456));
  g_Printing = 1;
  // Print mode was switched on after opening, so the children are built again before the screen is
  // painted.
  multi->CreateChildDisplay();
  multi->RepaintMemDC();
  SaveRender(multi.get(), "wf-multi-empty-print");
  EXPECT_EQ(multi->m_MemDC.GetPixel(3, 3), RGB(255, 255, 255));
}

TEST_F(MultiScreenTest, PrintColours)
{
  g_Printing = 1;
  OpenMulti(2);
  SaveRender(multi.get(), "wf-multi-print");
  EXPECT_EQ(Chart(0)->m_Colors[1], RGB(255, 143, 0)) << "orange for yellow";
}

}  // namespace
