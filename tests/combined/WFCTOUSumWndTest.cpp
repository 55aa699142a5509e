// The both-eye overview on processed exams: the right eye's pair and a left-eye copy whose
// fitted radius is set per case.
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/combined/WFCTOUSumWnd.h"
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korvane::test {
namespace {

// Fixture for the both-eye window. Displays 0 to 2 belong to the right eye and 3 to 5 to the left,
// so display d lies in column d % 3: display 5 is the left eye's copy of column 2. Tests open the
// window with OpenOU, then set its members directly or send it messages.
class OverviewTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    // Saved before the defaults are set, so that TearDown also undoes what that call changes in
    // the global settings.
    savedNew = g_NewSettings;
    SetDefaultOuOverviewMaps();
    for (int i = 0; i < 4; ++i) ou[i] = g_NewSettings.overviewMaps[i];
    // The base SetUp must have run, since the left eye starts as a copy of its exams. Later
    // changes to wf or ct do not reach these copies.
    wfOS = std::make_unique<CWFExam>(*wf);
    ctOS = std::make_unique<CCTExam>(*ct);
    wfOS->m_header.eye = ctOS->m_header.eye = 2;
  }
  void TearDown() override
  {
    // The window goes first because it holds plain pointers to the exams, which the fixture owns.
    delete ouWnd;
    ouWnd = nullptr;
    g_NewSettings = savedNew;
    CombinedTest::TearDown();
  }
  // The overview with the fitted radii given (µm; 0 keeps the exam's), exam A being the eye given.
  CWFCTOUSumWnd* OpenOU(double od, double os, bool leftFirst = false, CMapSettings* records = nullptr,
                        int width = 1500, int height = 900)
  {
    // A test may open several windows in turn. The old one is deleted before the exams it points
    // to are rescaled.
    delete ouWnd;
    if (od > 0) wf->m_wavefront.RescaleToRadius(od);
    if (os > 0) wfOS->m_wavefront.RescaleToRadius(os);
    // The host window is created once per test. Later calls only resize it.
    if (!host.GetSafeHwnd())
      EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
    else
      host.MoveWindow(CRect(0, 0, width, height));
    // Without records the window works on the fixture's own four. A test that checks what reaches
    // the global settings passes the stored array instead.
    CMapSettings* r = records ? records : ou;
    if (leftFirst)
      ouWnd = new CWFCTOUSumWnd(&host, CRect(0, 0, width, height), &patient, wfOS.get(), wf.get(), ctOS.get(), ct.get(), r);
    else
      ouWnd = new CWFCTOUSumWnd(&host, CRect(0, 0, width, height), &patient, wf.get(), wfOS.get(), ct.get(), ctOS.get(), r);
    return ouWnd;
  }
  // Null for an empty slot as well as for a window of another kind, so tests can use it to check
  // that a display exists.
  CDispWnd* Display(int i) const { return dynamic_cast<CDispWnd*>(ouWnd->m_pDispWnd[i]); }
  std::string Menu(int index)
  {
    // The menu is built for the active display, so that is set first. A new menu object keeps
    // entries of an earlier call out of the dump.
    ouWnd->m_Active = index;
    delete ouWnd->m_pMenu;
    ouWnd->m_pMenu = new CXPMenu;
    ouWnd->BuildContextMenu();
    return Utf8(ouWnd->m_pMenu->Dump());
  }
  void Command(int index, UINT id)
  {
    // The command carries no display of its own. It acts on the active one, and SendMessage
    // returns only when it has been handled.
    ouWnd->m_Active = index;
    ouWnd->SendMessage(WM_COMMAND, id, 0);
  }

  CNewSettings savedNew{};
  CMapSettings ou[4]{};
  std::unique_ptr<CWFExam> wfOS;
  std::unique_ptr<CCTExam> ctOS;
  CWFCTOUSumWnd* ouWnd = nullptr;
};

TEST_F(OverviewTest, EyesByExamAAndTheirDisplays)
{
  for (bool leftFirst : {false, true}) {
    OpenOU(0, 0, leftFirst);
    SCOPED_TRACE(leftFirst);
    // The right eye's exam is found by the eye in its header: with leftFirst it is passed second
    // and must still land here.
    EXPECT_EQ(ouWnd->m_pWFExamOD, wf.get());
    EXPECT_EQ(ouWnd->m_pCTExamOS, ctOS.get());
    EXPECT_EQ(ouWnd->GetTitle(), L"OU WF and CT Overview");
    for (int i = 0; i < 6; ++i) ASSERT_NE(Display(i), nullptr) << i;
    // The right eye's displays lie in the left half.
    EXPECT_LT(ouWnd->m_Rect[0].right, ouWnd->m_Rect[4].left);
    EXPECT_EQ(Display(0)->m_TypeLines[0], L"Axial Map");
    EXPECT_EQ(Display(1)->m_TypeLines[0], L"Refraction Map");
    EXPECT_EQ(g_MaxZoneRadius1, wf->m_wavefront.m_r);
    EXPECT_EQ(g_MaxZoneRadius2, wfOS->m_wavefront.m_r);
  }
  // Without the other eye's pair its half stays empty.
  delete ouWnd;
  // The second pair is null, so displays 3 to 5 must not be created.
  ouWnd = new CWFCTOUSumWnd(&host, CRect(0, 0, 1500, 900), &patient, wf.get(), nullptr, ct.get(), nullptr, ou);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Display(i) != nullptr, i < 3) << i;
}

TEST_F(OverviewTest, ZonesLinkUnlessOneEyeIsTakenBeyondTheOther)
{
  // Radii are in µm and the zone labels are diameters in mm: a radius of 3000 reads "6.00 mm".
  const struct {
    double od, os;
    int link;
    const char* odZone;
    const char* osZone;
  } cases[] = {
      // The right eye's larger zone is the active one: the eyes unlink, the left keeps its own.
      {3000, 2500, 0, "6.00 mm", "5.00 mm"},
      {2800, 2800, 1, "5.60 mm", "5.60 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.od);
    // Rescaling changes an exam in place, so each case starts from new copies of the shared one.
    wf = std::make_unique<CWFExam>(*s_wf);
    wfOS = std::make_unique<CWFExam>(*s_wf);
    wfOS->m_header.eye = 2;
    // The window writes its records back to the array it was given, so the zones of the case
    // before are replaced by the defaults.
    for (int i = 0; i < 4; ++i) ou[i] = g_NewSettings.overviewMaps[i];
    OpenOU(c.od, c.os);
    EXPECT_EQ(ouWnd->m_ZoneStepA, c.link);
    EXPECT_EQ(ouWnd->m_Records[1].zoneRadius, RoundToInt(c.od));
    EXPECT_LE(ouWnd->m_Records[4].zoneRadius, RoundToInt(c.os));
    EXPECT_EQ(Display(1)->m_TypeLines[2], CString(c.odZone));
    EXPECT_EQ(Display(4)->m_TypeLines[2], CString(c.osZone));
    // At each eye's own limit its zone cannot grow.
    for (int d : {1, 2, 4, 5}) EXPECT_FALSE(Display(d)->m_ZoneLargerButton->m_Enabled) << d;
  }
  // The window of the last case, 2800 for both eyes, is still open here and its eyes are linked.
  EXPECT_EQ(ouWnd->m_ZoneStepB, 1);
  // One step down on the right eye's map moves both eyes while they are linked.
  ouWnd->SendMessage(WM_ZONE_DECREASE, (WPARAM)ouWnd->m_pDispWnd[1], 0);
  // A step goes to the next lower multiple of 500 µm, so 2800 becomes 2500 and not 2300.
  EXPECT_EQ(ouWnd->m_Records[1].zoneRadius, 2500);
  EXPECT_EQ(ouWnd->m_Records[4].zoneRadius, 2500);
  EXPECT_EQ(Display(4)->m_TypeLines[2], CString("5.00 mm"));
  EXPECT_TRUE(Display(4)->m_ZoneLargerButton->m_Enabled);
}

TEST_F(OverviewTest, LeftEyeZoneStepsStayOutOfTheStoredSettings)
{
  CMapSettings* stored = g_NewSettings.overviewMaps;
  OpenOU(3000, 2500, false, stored);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&g_NewSettings);
  // Copied after opening, so that only changes made by the zone steps below can show up in the
  // comparison.
  const std::vector<unsigned char> after(bytes + 5616, bytes + sizeof(CNewSettings));
  ouWnd->SendMessage(WM_ZONE_DECREASE, (WPARAM)ouWnd->m_pDispWnd[4], 0);
  ouWnd->SendMessage(WM_ZONE_DECREASE, (WPARAM)ouWnd->m_pDispWnd[4], 0);
  // Two steps of 500 down from 2500, then one up to 2000.
  EXPECT_EQ(ouWnd->m_Records[4].zoneRadius, 1500);
  ouWnd->SendMessage(WM_ZONE_INCREASE, (WPARAM)ouWnd->m_pDispWnd[4], 0);
  EXPECT_EQ(ouWnd->m_Records[4].zoneRadius, 2000);
  EXPECT_EQ(std::memcmp(after.data(), bytes + 5616, after.size()), 0);
  // The stored four follow the screen's own.
  EXPECT_EQ(std::memcmp(&stored[1], &ouWnd->m_Records[1], sizeof(CMapSettings)), 0);
}

TEST_F(OverviewTest, CornealOnlySwitchesTheLetterColumnOfBothEyes)
{
  OpenOU(0, 0);
  ASSERT_EQ(ouWnd->m_Records[2].type, 14);
  // Sent from the left eye's display, yet record 2 changes and both letter displays follow. The
  // same command from display 2 switches back from 50 to 14.
  Command(5, CWFCTOUSumWnd::kCornealOnly);
  EXPECT_EQ(ouWnd->m_Records[2].type, 50);
  EXPECT_EQ(Display(2)->m_Type, 50);
  EXPECT_EQ(Display(5)->m_Type, 50);
  Command(2, CWFCTOUSumWnd::kCornealOnly);
  EXPECT_EQ(ouWnd->m_Records[2].type, 14);
  // On the refraction column there is nothing to switch.
  Command(1, CWFCTOUSumWnd::kCornealOnly);
  EXPECT_EQ(ouWnd->m_Records[1].type, MAP_REFRACTION);
  EXPECT_EQ(Line(Menu(2), CWFCTOUSumWnd::kCornealOnly).empty(), false);
  EXPECT_EQ(Line(Menu(1), CWFCTOUSumWnd::kCornealOnly), "");
}

TEST_F(OverviewTest, ReturnToDefaultResetsTheColumnAndMakesItsRightEyeDisplayActive)
{
  OpenOU(0, 0);
  // Reset once, each column stops offering it.
  for (int column = 0; column < 3; ++column) {
    Command(column, CWFCTOUSumWnd::kReturnToDefault);
    EXPECT_EQ(ouWnd->m_Active, column);
    EXPECT_EQ(Line(Menu(column), CWFCTOUSumWnd::kReturnToDefault), "") << column;
  }
  // Changed behind the window's back, 40 instead of 70, so that the column is off its defaults and
  // the left eye's menu offers the reset.
  ouWnd->m_Records[2].letterSize = 40;
  ASSERT_NE(Line(Menu(5), CWFCTOUSumWnd::kReturnToDefault), "");
  Command(5, CWFCTOUSumWnd::kReturnToDefault);
  EXPECT_EQ(ouWnd->m_Active, 2);
  EXPECT_EQ(ouWnd->m_Records[2].letterSize, 70);
  EXPECT_EQ(Line(Menu(2), CWFCTOUSumWnd::kReturnToDefault), "");
  ouWnd->m_Records[0].type = MAP_LOCAL_ROC;
  // Display 3 is the left eye's copy of column 0, so record 0 is reset and display 0 becomes
  // active.
  Command(3, CWFCTOUSumWnd::kReturnToDefault);
  EXPECT_EQ(ouWnd->m_Active, 0);
  EXPECT_EQ(ouWnd->m_Records[0].type, MAP_AXIAL);
}

TEST_F(OverviewTest, CornealMapsShareOneScaleAndMaplessTypesGetNone)
{
  OpenOU(0, 0);
  auto* od = dynamic_cast<CEyeWnd*>(ouWnd->m_pDispWnd[0]);
  auto* os = dynamic_cast<CEyeWnd*>(ouWnd->m_pDispWnd[3]);
  ASSERT_NE(od, nullptr);
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(od->m_Middle, os->m_Middle);
  EXPECT_EQ(od->m_Step, os->m_Step);
  // A step set on one corneal map goes to the other.
  od->m_Step = 1.5;
  // The message names only the source window. The new step is read from that window's m_Step,
  // which therefore has to be set first.
  ouWnd->SendMessage(WM_SCALE_STEP_SET, (WPARAM)ouWnd->m_pDispWnd[0], 0);
  EXPECT_EQ(os->m_Step, 1.5);
  for (int type : {30, 51}) {
    // One record drives column 0 of both eyes, so slots 3 and 0 both take this type on reopening.
    ou[0].type = type;
    OpenOU(0, 0);
    for (int slot : {0, 3}) {
      auto* map = dynamic_cast<CEyeWnd*>(ouWnd->m_pDispWnd[slot]);
      ASSERT_NE(map, nullptr) << type;
      // Rules out NaN and infinity; the next check rules out zero and negative steps.
      EXPECT_TRUE(std::isfinite(map->m_Step)) << type;
      EXPECT_GT(map->m_Step, 0.0) << type;
    }
  }
}

// Each eye's wavefront exam keeps its own angle alpha beside a topography exam of another.
TEST_F(OverviewTest, PupilAlignedWavefrontExamsKeepTheirOwnAngleAlpha)
{
  AlignOnThePupilApart(*wf, *ct, 450.0, 700.0);
  AlignOnThePupilApart(*wfOS, *ctOS, 300.0, 900.0);
  OpenOU(0, 0);
  // Opening the window must leave the wavefront headers alone: 450 and 300 µm stay, although the
  // topography exams have 700 and 900.
  EXPECT_NEAR(wf->m_header.angleAlpha.distance, 450.0, 1e-9);
  EXPECT_NEAR(wfOS->m_header.angleAlpha.distance, 300.0, 1e-9);
}

TEST_F(OverviewTest, BlocksOfBothEyesRender)
{
  // Set on the right eye's exam only. The left eye's copy was made in SetUp and keeps its values.
  wf->m_eyeImage.m_pupilFound = 1;
  wf->m_myopicShiftGrade = wf->m_hyperopicShiftGrade = wf->m_comaGrade = 0;
  wf->m_sphericalAberrationGrade = wf->m_secondaryAstigmatismGrade = wf->m_trefoilGrade = 0;
  wf->m_eyeImage.m_pupilMeanR = 1249;
  wf->m_alignedOnIrDots = 1;
  OpenOU(0, 0);
  // Opening has already painted once, so the window is painted again while its texts are being
  // logged.
  const auto log = LogTexts(ouWnd->m_MemDC, [&] { ouWnd->RepaintMemDC(); });
  const auto small = TextsStarting(log, "     Small pupil");
  ASSERT_EQ(small.size(), 1u);  // only the right eye's pupil is small
  // m_XD serves as the border between the halves: the right eye's texts lie to its left.
  EXPECT_LT(small[0]->rect.left, ouWnd->m_XD);
  EXPECT_EQ(TextsStarting(log, "WF ").size(), 2u);
  const DCTextEntry* odLabel = FirstText(log, "OD");
  ASSERT_NE(odLabel, nullptr);
  EXPECT_LT(odLabel->rect.right, ouWnd->m_XD + 1);
  SaveRender(ouWnd, "ou-overview");
  korvane::ui::test::PretendScreen(1920, 1200, CRect(0, 0, 1920, 1160));
  // Opened with the left eye as exam A, so the second picture also covers that order.
  OpenOU(0, 0, true, nullptr, 1920, 1080);
  SaveRender(ouWnd, "ou-overview-full-hd");
}

}  // namespace
}  // namespace korvane::test
