// The wavefront summary screen: layout, construction, the children of each type, the large
// window, "Return to default", the context menu and the commands of its own.
#include "display/Btn.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "exam/RecordFiles.h"
#include "exam/VisualStrehl.h"
#include "exam/ZernikeMask.h"
#include "platform/base/File.h"
#include "platform/ui/TestDriver.h"
#include "database/DicomPatientRecord.h"
#include "database/SelectImgDlg.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <cmath>
#include <cstring>

namespace {

using namespace korvane::test;

// The summary tests' menu-line reader.
struct MenuLines : SummaryTest {
  using SummaryTest::Line;
};

// Tests here change the fixture's records and exam directly, often while a screen is open. Open
// hands the screen pointers to both, so the next menu, command or child rebuild works on the
// changed values without a reopen.
class SumScreenTest : public WavefrontTest {
protected:
  // Gives null both for an empty slot and for a window of another class, so tests assert on the
  // result before they use it.
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(screen->m_pDispWnd[i]); }
  CStandInDisp* StandIn(int i) { return dynamic_cast<CStandInDisp*>(screen->m_pDispWnd[i]); }
  int ChildCount()
  {
    int n = 0;
    // The comparison adds 1 for a filled slot and 0 for a null one, so an emptied slot must be
    // null and not a dangling pointer for the count to hold.
    for (CMemWnd* d : screen->m_pDispWnd) n += d != nullptr;
    return n;
  }
  // An empty line from the reader is taken as "item not in the menu".
  bool Has(const std::string& dump, UINT id) { return !MenuLines::Line(dump, id).empty(); }
  // The dump line after the one of id, with its indentation.
  static std::string After(const std::string& dump, UINT id)
  {
    // The tab closes the id, so a search for 510 does not stop at 5100.
    const std::string key = std::to_string(id) + "\t";
    size_t at = dump.find(key);
    if (at == std::string::npos) return "";
    at = dump.find('\n', at);
    if (at == std::string::npos) return "";
    // With "5100\t-\tLarge window\t\n---\n351", at is now the newline after "Large window\t" and
    // end the one after "---", so the result is "---". If id's line is the last one, no further
    // newline is found and the rest of the text, which is empty, is returned.
    const size_t end = dump.find('\n', at + 1);
    return dump.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
};

TEST_F(SumScreenTest, AcuitySetOnTheBuiltInRecords)
{
  Open(CWFSingleSumWnd::kAcuitySet);
  EXPECT_EQ(Utf8(screen->GetTitle()), "WF Summary Display");
  EXPECT_EQ(CRect(screen->m_InfoRect), CRect(1003, 90, 1491, 891));
  EXPECT_EQ(CRect(screen->m_LargeRect), CRect(9, 90, 994, 891));
  // Sub-displays have the indices 0 to 3, so 4 is one past the last and stands for none.
  EXPECT_EQ(screen->m_Active, 4) << "no sub-display active until a click";
  EXPECT_EQ(screen->m_ZoneLinked, 1);
  EXPECT_EQ(g_MaxZoneRadius, exam.m_wavefront.m_r);

  const char* masks[4] = {"Total", "HO Total", "Total", "HO Total"};
  for (int i = 0; i < 4; ++i) {
    CDispWnd* d = Child(i);
    ASSERT_NE(d, nullptr) << i;
    EXPECT_EQ(WindowRectIn(screen, d), CRect(screen->m_Rect[i])) << i;
    EXPECT_EQ(Utf8(d->m_TypeLines[0]), i < 2 ? "Refraction Map" : "Letter") << i;
    EXPECT_EQ(Utf8(d->m_TypeLines[1]), masks[i]) << i;
    // The label gives the diameter in millimetres while the record holds the radius in
    // micrometres: 2 * 3000 µm = 6.00 mm.
    EXPECT_EQ(Utf8(d->m_TypeLines[2]), "6.00 mm") << i;
    EXPECT_EQ(records[i].zoneRadius, 3000) << "the exam's radius";
    EXPECT_NE(d->m_CorrectionButton, nullptr) << i;
    ASSERT_NE(d->m_ZoneLargerButton, nullptr) << i;
    EXPECT_EQ(d->m_ZoneLargerButton->m_Enabled, 0) << "the zone is the exam's radius";
    EXPECT_EQ(d->m_ZoneSmallerButton->m_Enabled, 1);
  }
  EXPECT_EQ(records[2].letterSize, 70);
  EXPECT_EQ(records[3].letterSize, 70);
  EXPECT_EQ(records[2].letterType, 0);
  auto* map = dynamic_cast<CEyeWnd*>(Child(0));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Utf8(map->m_Units), "D");
  EXPECT_EQ(map->m_pWFExam, &exam);
  EXPECT_EQ(map->m_Middle, 0.0);
  // The step is compared with the record's own limits and not with a fixed number, so the test
  // holds for whichever step is chosen from the data.
  EXPECT_GE(map->m_Step, records[0].GetMinStep());
  EXPECT_LE(map->m_Step, records[0].GetMaxStep());
  EXPECT_NEAR(map->m_Map.m_step, 13000.0 / map->m_h, 1e-9) << "one cell a pixel";
  SaveRender(screen, "wf-summary-acuity");
}

// Record 1 is made large, so the constructor has to stop there. The odd radii 1234 and 2345 in the
// later records are markers: had the constructor gone on to them, they would have become 3000 like
// those of records 0 and 1.
TEST_F(SumScreenTest, ConstructionBuildsOnlyTheFirstLargeRecord)
{
  records[1].normalSize = 0;
  records[2].zoneRadius = 1234;
  records[3].zoneRadius = 2345;
  Open(CWFSingleSumWnd::kWavefrontSet);
  EXPECT_EQ(screen->m_Active, 1);
  EXPECT_EQ(ChildCount(), 1);
  ASSERT_NE(Child(1), nullptr);
  EXPECT_EQ(WindowRectIn(screen, Child(1)), CRect(screen->m_LargeRect));
  EXPECT_EQ(records[0].zoneRadius, 3000);
  EXPECT_EQ(records[1].zoneRadius, 3000);
  EXPECT_EQ(records[2].zoneRadius, 1234) << "later records keep theirs";
  EXPECT_EQ(records[3].zoneRadius, 2345);
}

// Command 5100 is a toggle on the active sub-display. The first call leaves only child 2, in the
// large rectangle; the second must rebuild all four in their own rectangles and leave none active.
TEST_F(SumScreenTest, LargeWindowAndBack)
{
  Open(CWFSingleSumWnd::kAcuitySet);
  Command(2, 5100);
  EXPECT_EQ(ChildCount(), 1);
  ASSERT_NE(Child(2), nullptr);
  EXPECT_EQ(WindowRectIn(screen, Child(2)), CRect(9, 90, 994, 891));
  EXPECT_EQ(records[2].normalSize, 0);
  SaveRender(screen, "wf-summary-large-letter");
  Command(2, 5100);
  EXPECT_EQ(ChildCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].normalSize, 1) << i;
    EXPECT_EQ(WindowRectIn(screen, Child(i)), CRect(screen->m_Rect[i])) << i;
  }
  EXPECT_EQ(screen->m_Active, 4);
}

TEST_F(SumScreenTest, ReturnToDefaultRestoresTheSetAndLeavesTheMenu)
{
  Open(CWFSingleSumWnd::kAcuitySet);
  // Item 351 is offered only while a record differs from its default, so its absence serves as the
  // test that a record is at its default.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Has(MenuOf(i), 351)) << "the built-in set is at its default: " << i;

  // Several fields are moved off their defaults at once, so that a reset which forgets one of them
  // shows up. The zone radius is among them as the exception: it has to survive the reset.
  records[1].type = MAP_WAVEFRONT;
  SetMask(records[1].mask, SettingsMask::Coma);
  records[1].GetColorScale().step = 1.0;
  records[1].zoneRadius = 2000;
  records[1].viewChoice = 3;
  ASSERT_TRUE(Has(MenuOf(1), 351));
  // Set after the menu check, so that the command and not the menu has to clear it.
  screen->m_InlayZone[1] = 1;
  Command(1, 351);
  EXPECT_EQ(records[1].type, MAP_REFRACTION);
  EXPECT_EQ(GetMaskType(records[1].mask), SettingsMask::HoTotal);
  EXPECT_EQ(records[1].GetColorScale().step, 0.5);
  EXPECT_TRUE(records[1].IsDefaultPalette(1));
  EXPECT_EQ(records[1].zoneRadius, 2000) << "the zone is not changed";
  EXPECT_EQ(records[1].viewChoice, 0);
  EXPECT_EQ(screen->m_InlayZone[1], 0);
  EXPECT_EQ(ChildCount(), 4);
  EXPECT_FALSE(Has(MenuOf(1), 351));

  // One changed field is enough to bring the item back, here the letter size alone.
  records[3].letterSize = 20;
  ASSERT_TRUE(Has(MenuOf(3), 351));
  Command(3, 351);
  EXPECT_EQ(records[3].letterSize, 70);
  EXPECT_FALSE(Has(MenuOf(3), 351));
}

TEST_F(SumScreenTest, DefaultTestsOfTheOtherKinds)
{
  // The fixture fills the records from maps 4 to 7, so the set at 8 to 11 has to be copied in
  // before the screen opens.
  for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[8 + i];  // the wavefront set
  Open(CWFSingleSumWnd::kWavefrontSet);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Has(MenuOf(i), 351)) << i;
  records[3].splitView = 1;
  EXPECT_TRUE(Has(MenuOf(3), 351));
  Command(3, 351);
  EXPECT_EQ(records[3].splitView, 0);
  EXPECT_EQ(records[3].type, MAP_RMS);

  // Only record 0 is replaced; being large, it is the only one this screen builds a child for.
  records[0] = g_Settings.maps[12];  // a large eye image
  Open(CWFSingleSumWnd::kAngleKappa);
  EXPECT_EQ(Utf8(screen->GetTitle()), "Angle Kappa/Alpha");
  EXPECT_FALSE(Has(MenuOf(0), 351));
  // This turns the large image into a normal-size one. For this record that is a departure from
  // the default, while for the acuity set normal size is the default.
  Command(0, 5100);
  EXPECT_TRUE(Has(MenuOf(0), 351)) << "a normal-size eye image is off its default";
  Command(0, 351);
  EXPECT_EQ(records[0].normalSize, 0);
  EXPECT_EQ(ChildCount(), 1);

  // The record still carries the eye image settings, so the type and the size are both set to what
  // this screen starts with.
  records[0].type = MAP_DEPTH_OF_FOCUS;
  records[0].normalSize = 0;
  Open(CWFSingleSumWnd::kDepthOfFocus);
  EXPECT_FALSE(Has(MenuOf(0), 351));
  // No reopen is needed: the menu is built from the record as it stands now.
  records[0].type = MAP_PSF;
  EXPECT_TRUE(Has(MenuOf(0), 351));
  Command(0, 351);
  EXPECT_EQ(records[0].type, MAP_DEPTH_OF_FOCUS);
  ASSERT_NE(StandIn(0), nullptr);
  EXPECT_EQ(StandIn(0)->curvePoints, 25);
}

// The record gets a coma mask and a small zone, both of which would alter the curve if they were
// applied. The expected values come from the unmasked exam at its full radius.
TEST_F(SumScreenTest, DepthOfFocusCurveIsTheWholeExamsOnce)
{
  records[0].type = MAP_DEPTH_OF_FOCUS;
  records[0].normalSize = 0;
  SetMask(records[0].mask, SettingsMask::Coma);
  records[0].zoneRadius = 1000;
  Open(CWFSingleSumWnd::kDepthOfFocus);
  Matrix<double> x, y;
  ComputeThroughFocusVisualStrehl(exam.m_wavefront, x, y);
  ASSERT_EQ(screen->dofCurveY.GetCount(), 25);
  for (int i = 0; i < 25; ++i) EXPECT_NEAR(screen->dofCurveY[i], y[i], 1e-12) << "neither zone nor mask: " << i;
  // The address of the buffer is kept, because equal values alone could not tell a reused curve
  // from one computed again.
  const double* data = screen->dofCurveY.data;
  SetMask(records[0].mask, SettingsMask::Total);
  records[0].zoneRadius = 2000;
  // CreateChildDisplay rebuilds the sub-display that m_Active names, and after Open with a
  // normal-size set that index can be 4, so it is set first.
  screen->m_Active = 0;
  screen->CreateChildDisplay();
  EXPECT_EQ(screen->dofCurveY.data, data) << "kept for the life of the screen";
  ASSERT_NE(StandIn(0), nullptr);
  EXPECT_EQ(Utf8(StandIn(0)->m_TypeLines[0]), "Through-focus VSOTFa");
  EXPECT_EQ(Utf8(StandIn(0)->m_TypeLines[1]), "") << "its name only";
  EXPECT_EQ(StandIn(0)->m_ZoneLargerButton, nullptr);
}

// The screen is opened directly on the global settings and not on the fixture's copies.
// Corrections made by its constructor therefore land in what SaveSettingsFile writes, and loading
// that file into a second CSettings shows them.
TEST_F(SumScreenTest, RecordCorrectionsReadBackFromTheSavedSettings)
{
  CMapSettings* stored = &g_Settings.maps[4];
  for (int i = 0; i < 4; ++i) stored[i] = records[i];
  stored[0].type = 5;
  stored[1].type = MAP_RMS;
  stored[1].view3d = 1;
  stored[1].splitView = 0;
  stored[2].letterSize = 60;
  stored[2].letterRotation = 45;
  // Open would pass the fixture's records, so the constructor is called here with the stored ones.
  // The result still goes into screen, so that TearDown frees it if an assertion ends the test
  // early.
  screen = new CWFSingleSumWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, stored, 0);

  const CString path = g_MainFolder + L"\\settings-test";
  SaveSettingsFile(path);
  CSettings* back = new CSettings();
  ASSERT_EQ(back->LoadFile(path), 1);
  // Reads four bytes at a fixed offset in a map record, so the check covers the record's layout as
  // well as its values. memcpy avoids reading through a pointer of the wrong type.
  auto field = [&](int record, int offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(&back->maps[4 + record]) + offset, 4);
    return v;
  };
  // Type 5 was stored and 10 comes back, so the record itself was converted and not only the way
  // it is displayed.
  EXPECT_EQ(field(0, 0), 10);
  EXPECT_EQ(field(1, 256), 1) << "a 3-D RMS display has separate terms";
  EXPECT_EQ(field(2, 252), 40);
  EXPECT_EQ(field(2, 284), 0);
  delete back;

  EXPECT_NE(dynamic_cast<CEyeWnd*>(Child(0)), nullptr) << "shown as a wavefront map";
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[0]), "Wavefront Map");
  CStandInDisp* rms = StandIn(1);
  ASSERT_NE(rms, nullptr);
  EXPECT_EQ(rms->m_DetailsButton, nullptr) << "no details button in 3-D";
  EXPECT_EQ(rms->range, 1);
  EXPECT_EQ(rms->zoomInEnabled, 0);
  delete screen;
  // TearDown calls Close, which deletes screen again; a null pointer makes that harmless.
  screen = nullptr;
}

TEST_F(SumScreenTest, InlayZoneOfTheVessantEdition)
{
  SetEdition(5);
  records[0].type = MAP_WAVEFRONT;
  records[0].SetDefaultColors(1);
  records[0].GetColorScale().autoStep = 1;
  // Only sub-display 0 has the inlay zone switched on, which leaves child 1 as the reference for
  // the normal button position. The flags must be set before Open, because the screen takes them
  // over while it is built.
  g_NewSettings.vessantZoneSingle[0] = 1;
  for (int i = 1; i < 4; ++i) g_NewSettings.vessantZoneSingle[i] = 0;
  Open(CWFSingleSumWnd::kAcuitySet);
  EXPECT_EQ(screen->m_InlayZone[0], 1);
  EXPECT_EQ(records[0].zoneRadius, 1700);
  CDispWnd* d = Child(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Utf8(d->m_TypeLines[2]), "Vessant 2.4mm");
  EXPECT_EQ(d->m_ZoneLargerButton, nullptr);
  EXPECT_EQ(d->m_ZoneSmallerButton, nullptr);
  EXPECT_NE(Utf8(d->m_BottomRight[5]).find(" D x "), std::string::npos) << Utf8(d->m_BottomRight[5]);
  ASSERT_NE(d->m_CorrectionButton, nullptr);
  ASSERT_NE(Child(1)->m_CorrectionButton, nullptr);
  // Each rectangle is relative to its own child window, so the two can be compared although the
  // children sit in different places. With a button 20 high and its normal bottom at 400, the
  // raised one would end at 378.
  const CRect up = WindowRectIn(d, d->m_CorrectionButton), normal = WindowRectIn(Child(1), Child(1)->m_CorrectionButton);
  EXPECT_EQ(up.bottom, normal.bottom - normal.Height() - 2) << "one button row up";

  auto* map = dynamic_cast<CEyeWnd*>(d);
  ASSERT_NE(map, nullptr);
  const CSquareMap& m = map->m_Map;
  int inside = 0, outside = 0;
  // The map runs from -m_n to m_n in both directions around the centre, and a cell's distance in
  // micrometres is its index times m_step. The value 1e9 marks a cell without data.
  for (int y = -m.m_n; y <= m.m_n; ++y)
    for (int x = -m.m_n; x <= m.m_n; ++x) {
      const double r = std::hypot(x * m.m_step, y * m.m_step), v = m.Get(y, x);
      // The limits 690 and 720 stay clear of the 700 µm edge, and 1690 stays inside the 1700 µm
      // zone, so cells cut by an edge cannot decide the result.
      if (r < 690 && v != 1e9) ++inside;
      if (r > 720 && r < 1690 && v != 1e9) ++outside;
    }
  EXPECT_EQ(inside, 0) << "no map data inside 700 µm";
  EXPECT_GT(outside, 0);
  EXPECT_EQ(g_NewSettings.vessantZoneSingle[0], 1) << "kept for the next screen of this kind";
  SaveRender(screen, "wf-summary-inlay");
}

// At a radius of 500 the zone cannot shrink further, and at 1500 it can go both ways. The upper
// limit is checked in the acuity test, where the zone equals the exam's radius.
TEST_F(SumScreenTest, ZoneButtonLimits)
{
  Open(CWFSingleSumWnd::kAcuitySet);
  records[0].zoneRadius = 500;
  screen->m_Active = 0;
  screen->CreateChildDisplay();
  EXPECT_EQ(Child(0)->m_ZoneSmallerButton->m_Enabled, 0);
  EXPECT_EQ(Child(0)->m_ZoneLargerButton->m_Enabled, 1);
  records[0].zoneRadius = 1500;
  screen->CreateChildDisplay();
  EXPECT_EQ(Child(0)->m_ZoneSmallerButton->m_Enabled, 1);
  EXPECT_EQ(Child(0)->m_ZoneLargerButton->m_Enabled, 1);

  records[1].type = MAP_WF_EYE_IMAGE;
  records[2].type = MAP_DEPTH_OF_FOCUS;
  records[3].type = MAP_ZONAL_REFRACTION;
  SetMask(records[3].mask, SettingsMask::Total);  // the defocus of the known eye
  // Changing a record's type does not touch the window already shown. Each child is rebuilt by
  // making it active first.
  for (int i = 1; i < 4; ++i) {
    screen->m_Active = i;
    screen->CreateChildDisplay();
  }
  EXPECT_EQ(Child(1)->m_ZoneLargerButton, nullptr);
  EXPECT_EQ(Child(2)->m_ZoneLargerButton, nullptr);
  auto* chart = dynamic_cast<CChartWnd*>(Child(3));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->m_Data.rows, 31);
  // The axis is symmetric about zero, and its half range has to be the one that ChartHalfRange
  // gives for the largest value in the chart, with 3 as the least.
  EXPECT_EQ(chart->m_YMax, -chart->m_YMin);
  EXPECT_EQ(chart->m_YMax, ChartHalfRange(ChartExtreme(*chart)));
  EXPECT_GE(chart->m_YMax, 3);
  EXPECT_EQ(Utf8(chart->m_TypeLines[1]), "Total");
  EXPECT_EQ(Utf8(chart->m_TypeLines[2]), "6.00 mm");
  screen->RepaintMemDC();
  SaveRender(screen, "wf-summary-mixed");
}

TEST_F(SumScreenTest, ContextMenus)
{
  records[0].type = MAP_MTF;
  records[0].view3d = 1;
  records[1].type = MAP_DEPTH_OF_FOCUS;
  Open(CWFSingleSumWnd::kWavefrontSet);
  std::string dump = MenuOf(0);
  // A dump line holds the id, a state and the text, separated by tabs. C marks a ticked item and a
  // dash an unticked or plain one, as the ruler item at the end of this test shows when it is
  // switched off.
  EXPECT_EQ(MenuLines::Line(dump, 5099), "5099\tC\t3D\t");
  EXPECT_FALSE(Has(dump, 5420));
  const size_t masks = dump.find("> Aberrations");
  ASSERT_NE(masks, std::string::npos);
  const size_t sep = dump.find("\n---\n", masks);
  ASSERT_NE(sep, std::string::npos);
  // find returns the first match, so equality with sep means that the save item stands alone
  // between the first two separators after the aberration list.
  EXPECT_EQ(dump.find("\n---\n5450\t-\tSave Zernike coefficients into file\t\n"), sep) << dump;

  dump = MenuOf(1);
  const size_t types = dump.find("5062\t");
  ASSERT_NE(types, std::string::npos);
  // The whole rest of the dump is compared, from the line after 5062 to the end, so an extra item
  // anywhere below would fail the test.
  EXPECT_EQ(dump.substr(dump.find('\n', types) + 1), "403\tR\tDepth of Focus Function\t\n---\n5100\t-\tLarge window\t\n---\n351\t-\tReturn to default\t\n")
      << dump;

  // A 700 µm exam: no inlay zone entry, also in the inlay edition.
  SetEdition(5);
  records[0] = g_Settings.maps[8];
  Open(CWFSingleSumWnd::kWavefrontSet);
  EXPECT_TRUE(Has(MenuOf(0), 383));
  // The radius is changed under the open screen; MenuOf builds a new menu each time and so sees
  // it.
  exam.m_wavefront.m_r = 700.0;
  EXPECT_FALSE(Has(MenuOf(0), 383));
  SetEdition(1);

  // Angle screen without an eye image: nothing follows "Large window", not even a separator.
  records[0] = g_Settings.maps[12];
  Open(CWFSingleSumWnd::kAngleKappa);
  dump = MenuOf(0);
  EXPECT_EQ(After(dump, 5100), "") << dump;
  EXPECT_FALSE(Has(dump, 5127)) << "no eye-image items without an eye image";
  EXPECT_FALSE(Has(dump, 5051));

  // With an eye image: the separator, the eye-image items, the rulers, the review.
  PaintEyeImage(exam.m_eyeImage);
  // The image was painted into the exam that the open screen already points to, so the next menu
  // has to offer the image items without a reopen.
  ASSERT_TRUE(exam.m_eyeImage.HasPixels());
  dump = MenuOf(0);
  EXPECT_EQ(After(dump, 5100), "---") << dump;
  EXPECT_EQ(MenuLines::Line(dump, 324), "324\tC\tShow Radial Ruler\t");
  EXPECT_EQ(MenuLines::Line(dump, 316), "316\tC\tShow Disk\t");
  EXPECT_TRUE(Has(dump, 5051));
  Command(0, 324);
  // Each ruler has its own flag: index 0 belongs to the radial ruler, and the command turns it
  // from on to off.
  EXPECT_EQ(screen->rulerShowFlags[0], 0);
  EXPECT_EQ(MenuLines::Line(MenuOf(0), 324), "324\t-\tShow Radial Ruler\t");
}

TEST_F(SumScreenTest, PsfMenuCircleItems)
{
  records[0].type = MAP_PSF;
  records[0].showEnergyCircle = 0;
  // The 7 is there to be corrected: once the menu has been built with the circle shown, the record
  // must hold 0 and that choice must be the marked one.
  records[0].energyCircleAt = 7;
  Open(CWFSingleSumWnd::kAcuitySet);
  std::string dump = MenuOf(0);
  EXPECT_FALSE(Has(dump, 5401));
  records[0].showEnergyCircle = 1;
  dump = MenuOf(0);
  EXPECT_EQ(MenuLines::Line(dump, 5401), "5401\tR\tCircle around maximum\t");
  EXPECT_EQ(records[0].energyCircleAt, 0);
}

TEST_F(SumScreenTest, SideRecordFeedsEveryChild)
{
  CExamSideRecord side{};
  // The factor i % 5 - 2 runs from -2 to 2, so the terms lie between -4e-5 and 4e-5: term 3 gets
  // 2e-5 and term 7 gets 0. Terms 0 to 2 stay 0 from the initialisation.
  for (int i = 3; i < 45; ++i) side.zernike[i] = (i % 5 - 2) * 2e-5;
  // The file is found through the exam's id and has to exist before Open, as the exam's
  // coefficients are already replaced when Open returns.
  SaveExamSideFile(side, GetExamSideFilePath(exam.m_header.examId));
  for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[8 + i];
  Open(CWFSingleSumWnd::kWavefrontSet);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(exam.m_wavefront.m_c[i], side.zernike[i]) << i;
  // The RMS child (a copy of the working surface) sees the side record's terms.
  CStandInDisp* rms = StandIn(3);
  ASSERT_NE(rms, nullptr);
  // A copy is used because rescaling and masking change the surface in place, and the exam must
  // keep its full terms. The rescaling comes first, so the mask acts on the terms of the displayed
  // zone.
  CZernikeSurface expected = exam.m_wavefront;
  expected.RescaleToRadius(DisplayZone(exam.m_wavefront.m_r, records[3].zoneRadius));
  MaskSurface(expected, records[3]);
  for (int i = 0; i < 45; ++i) EXPECT_NEAR(rms->surface.m_c[i], expected.m_c[i], 1e-15) << i;
}

TEST_F(SumScreenTest, MaskBadgesFromTheFirstScreenSave)
{
  Open(CWFSingleSumWnd::kAcuitySet);
  // Taken before any save, this picture has no badges and is the reference for both later
  // comparisons.
  CBasicImage plain;
  screen->GetImage(plain);
  // Each badge sits just left of the zone buttons of its sub-display.
  const CRect cell = screen->m_Rect[0];
  // Counts the pixels that differ from the reference in the 200 by 60 corner at the bottom right
  // of sub-display 0. A change in red or green is enough to count.
  auto badgePixels = [&](const CBasicImage& shown) {
    int changed = 0;
    for (int y = cell.bottom - 60; y < cell.bottom; ++y)
      for (int x = cell.right - 200; x < cell.right; ++x)
        if (plain.GetR(x, y) != shown.GetR(x, y) || plain.GetG(x, y) != shown.GetG(x, y)) ++changed;
    return changed;
  };

  MessageBoxRecorder boxes;
  const std::string folder = MakeTempFolder("korvane-wf-shots-");
  const CString first = CString((folder + "/first.png").c_str()), second = CString((folder + "/second.png").c_str());
  DicomPatientRecord patient;
  patient.PatientDottedName = L"P0001";
  {
    // The answers are used in order, one for each SaveScreen call, so both file names must be
    // queued before the first save.
    korvane::ui::test::UiScript script;
    script.AnswerFile({first});
    script.AnswerFile({second});
    screen->SaveScreen(patient);
    EXPECT_EQ(g_ScreenshotTaken, 1);
    screen->RepaintMemDC();  // the next repaint, as every command makes
    CBasicImage shown;
    screen->GetImage(shown);
    EXPECT_GT(badgePixels(shown), 20) << "the screen shows the badges from the first save on";
    screen->SaveScreen(patient);
  }
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(second, bytes));
  CBasicImage saved;
  ASSERT_TRUE(saved.LoadFromMemory((int)bytes.size(), bytes.data()));
  // The pixel comparison uses the same coordinates in both pictures, which needs the saved one to
  // have the screen's width.
  ASSERT_EQ(saved.m_width, plain.m_width);
  EXPECT_GT(badgePixels(saved), 20) << "and so does the saved picture";
  SaveRender(screen, "wf-summary-badges");
  RemoveTree(folder);
}

// The badges are drawn into the screen's picture under the child displays; the window as the
// operator sees it (its widget with the children) must show them too, and show the new one
// after a mask change.
TEST_F(SumScreenTest, VisibleWindowShowsTheMaskBadges)
{
  // Set before Open, so the screen has its badges from the start and no file has to be saved.
  g_ScreenshotTaken = 1;
  Open(CWFSingleSumWnd::kAcuitySet);
  auto pixel = [](const CBitmap& b, int x, int y) {
    // The bitmap stores its rows bottom-up with three bytes a pixel in the order blue, green, red.
    // In a bitmap 900 high, y = 0 is therefore row 899 in memory.
    const BYTE* p = b.GetBits() + (size_t)(b.GetHeight() - 1 - y) * CBitmap::Stride(b.GetWidth()) + 3 * (size_t)x;
    return RGB(p[2], p[1], p[0]);
  };
  struct Shown {
    CRect badge;
    CBitmap window, child;
  };
  // Fills its argument instead of returning a value, because the ASSERT macros can only be used in
  // a function that returns void.
  auto look = [&](Shown& s) {
    ASSERT_NE(screen->m_Badges[0].GetSafeHwnd(), nullptr);
    ASSERT_TRUE(screen->m_Badges[0].IsWindowVisible());
    screen->m_Badges[0].GetWindowRect(&s.badge);
    screen->ScreenToClient(&s.badge);
    ASSERT_TRUE(korvane::ui::test::RenderToBitmap(screen, s.window));
    ASSERT_TRUE(korvane::ui::test::RenderToBitmap(screen->m_pDispWnd[0], s.child));
  };
  // The child's rectangle in the screen's coordinates is needed to turn a position in the window
  // picture into one in the child's own picture.
  CRect cell;
  screen->m_pDispWnd[0]->GetWindowRect(&cell);
  screen->ScreenToClient(&cell);
  Shown first, second;
  look(first);
  const int before = GetMaskType(records[0].mask);
  // The new mask must differ from the present one, or the badge would stay the same and the count
  // of changed pixels would be 0.
  Command(0, before == 0 ? 5117 : 5113);  // to "Total", or from it to "HO Total"
  ASSERT_NE(GetMaskType(records[0].mask), before);
  look(second);
  ASSERT_EQ(second.badge, first.badge);
  const CRect b = first.badge;
  ASSERT_TRUE(CRect().IntersectRect(b, cell));
  EXPECT_GE(b.left, cell.left);
  EXPECT_LE(b.right, cell.right);
  int badgeShown = 0, changed = 0, total = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++total) {
      // Both values belong to the same spot: a pixel 5 to the right of cell.left is column 5 in
      // the child's picture. Where they differ, something other than the child is visible there.
      const COLORREF seen = pixel(second.window, x, y), under = pixel(second.child, x - cell.left, y - cell.top);
      badgeShown += seen != under;
      changed += seen != pixel(first.window, x, y);
    }
  EXPECT_GT(badgeShown, total / 10) << "the badge covers the child display where it sits";
  EXPECT_GT(changed, 10) << "the new mask's badge replaces the old one";
  // The badge's centre as the screen's own picture (saved and printed) has it.
  const CPoint c = b.CenterPoint();
  EXPECT_EQ(pixel(second.window, c.x, c.y), screen->m_MemDC.GetPixel(c.x, c.y));
  SaveRender(screen, "wf-summary-badges-visible");
  g_ScreenshotTaken = 0;
}

TEST_F(SumScreenTest, SelectEyeImageThatDoesNotLoadChangesNothing)
{
  g_BothEyeSourceCountOD = 2;
  g_BothEyeSourceIdsOD[0] = GUID{1, 2, 3, {4}};
  g_BothEyeSourceIdsOD[1] = GUID{5, 6, 7, {8}};
  Open(CWFSingleSumWnd::kAcuitySet);
  EXPECT_EQ(screen->examGuidCount, 2);
  EXPECT_TRUE(Has(MenuOf(0), 352));
  exam.m_header.note = L"first";
  const int shows = records[0].showEyeImage;
  {
    korvane::ui::test::UiScript script;
    script.AnswerDialog([](CDialog& d) {
      // The id chosen is in neither of the two source slots. Ending the dialog with IDOK takes the
      // command past the selection to the loading step, which is the one under test.
      if (auto* pick = dynamic_cast<CSelectImgDlg*>(&d)) pick->m_selectedId = GUID{9, 9, 9, {9}};
      d.EndDialog(IDOK);
    });
    Command(0, 352);
    EXPECT_EQ(script.DialogsSeen(), 1);
  }
  EXPECT_EQ(Utf8(exam.m_header.note), "first") << "no \"Averaged Exam\" for an exam that did not load";
  EXPECT_EQ(records[0].showEyeImage, shows);
  // WavefrontTest::TearDown does not reset this global, and a count left at 2 would reach the
  // tests that follow.
  g_BothEyeSourceCountOD = 0;
}

TEST_F(SumScreenTest, ToggleDetailsOfAnRmsChild)
{
  for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[8 + i];
  // The details button exists only for a split, two-dimensional RMS display, so both settings are
  // fixed before the screen is built.
  records[3].splitView = 1;
  records[3].view3d = 0;
  records[3].rmsMode = 0;
  Open(CWFSingleSumWnd::kWavefrontSet);
  CStandInDisp* rms = StandIn(3);
  ASSERT_NE(rms, nullptr);
  ASSERT_NE(rms->m_DetailsButton, nullptr);
  // The message carries the sending window in its first parameter, and the screen finds the record
  // by looking for that window among its children.
  EXPECT_EQ(screen->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)rms, 0), 0);
  EXPECT_EQ(records[3].rmsMode, 1);
  EXPECT_EQ(rms->compact, 1);
  EXPECT_EQ(Utf8(rms->m_DetailsButton->m_Tip), "Show Details");
  screen->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)rms, 0);
  EXPECT_EQ(records[3].rmsMode, 0);
  EXPECT_EQ(Utf8(rms->m_DetailsButton->m_Tip), "Hide Details");
  screen->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)&host, 0);
  EXPECT_EQ(records[3].rmsMode, 0) << "a sender that is no child changes nothing";
}

}  // namespace

namespace {

using namespace korvane::test;

// Gives record 0 the large eye image and puts marks with round results into the exam's image, so
// each label can be worked out by hand.
class AngleScreenTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    CEyeImage& image = exam.m_eyeImage;
    PaintEyeImage(image);
    // A stored exam: its detections stay, and every fit places the marks against the vertex.
    exam.m_header.fromDatabase = 1;
    image.m_vertexFound = 1;
    image.m_vertexX = image.m_vertexY = 0.0;
    // The offset (216.6, 125.0) µm from the vertex has a length of about 250 µm and an angle of
    // about 30 degrees, which gives the label "(0.250, 30)" in millimetres.
    image.m_pupilFound = 1;
    image.m_pupilX = 216.6;
    image.m_pupilY = 125.0;
    image.m_limbusFound = 0;
    image.m_linearRulerSet = 1;
    image.m_linearRulerX1 = 0.0;
    image.m_linearRulerY1 = 0.0;
    // A 3-4-5 triangle: the ruler from (0, 0) to (3000, 4000) is 5000 µm long and is labelled
    // 5.000.
    image.m_linearRulerX2 = 3000.0;
    image.m_linearRulerY2 = 4000.0;
    image.m_radialRulerSet = 0;
    image.m_diskSet = 1;
    image.m_diskR = 2000.0;
    // A negative inner radius is invalid on purpose; it has to be raised to 0 in the exam itself
    // and not only in the label.
    image.m_diskInnerR = -100.0;
    image.m_diskX = 0.0;
    image.m_diskY = 100.0;
    records[0] = g_Settings.maps[12];
  }
  CDispWnd* Eye() { return dynamic_cast<CDispWnd*>(screen->m_pDispWnd[0]); }
  static int g_reviews;
  // Takes the place of the image review. It edits the image it is handed, as an operator would,
  // and has to be static because the hook is a plain function pointer; the call count is static
  // for the same reason.
  static int Review(CWnd*, CEyeImage* image, CEyeImage* second)
  {
    ++g_reviews;
    EXPECT_EQ(second, nullptr);
    image->m_diskSet = 0;  // the operator removed the disk
    image->m_radialRulerSet = 1;
    image->m_radialRulerR = 1500.0;
    return IDOK;
  }
};
int AngleScreenTest::g_reviews = 0;

TEST_F(AngleScreenTest, LabelsWithTheDiskCorrections)
{
  Open(CWFSingleSumWnd::kAngleKappa);
  CDispWnd* d = Eye();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(WindowRectIn(screen, d), CRect(screen->m_LargeRect));
  EXPECT_EQ(Utf8(d->m_BottomRight[0]), "Angle Kappa");
  EXPECT_EQ(Utf8(d->m_BottomRight[1]), "(X, Y) = (0.217, 0.125)");
  EXPECT_EQ(Utf8(d->m_BottomRight[2]), "(R, A) = (0.250, 30)");
  EXPECT_EQ(d->m_BottomRightColors[0], RGB(0, 255, 0));
  EXPECT_EQ(Utf8(d->m_BottomRight[3]), "") << "alpha not valid";
  EXPECT_EQ(Utf8(d->m_BottomLeft[0]), "Linear Ruler");
  EXPECT_EQ(Utf8(d->m_BottomLeft[1]), "(D) = (5.000)");
  EXPECT_EQ(d->m_BottomLeftColors[1], RGB(255, 128, 0));
  EXPECT_EQ(Utf8(d->m_BottomLeft[2]), "");
  // Each tool has fixed lines: the linear ruler starts at 0, the radial ruler at 2 and the disk at
  // 6. An unset radial ruler leaves its lines empty and the disk does not move up.
  EXPECT_EQ(Utf8(d->m_BottomLeft[6]), "Disk");
  EXPECT_EQ(Utf8(d->m_BottomLeft[7]), "(D) = (4.000)");
  EXPECT_EQ(Utf8(d->m_BottomLeft[8]), "(Inner_D) = (0.000)");
  EXPECT_EQ(Utf8(d->m_BottomLeft[9]), "(X, Y) = (0.000, 0.100)");
  EXPECT_EQ(Utf8(d->m_BottomLeft[10]), "(R, A) = (0.100, 90)");
  EXPECT_EQ(exam.m_eyeImage.m_diskInnerR, 0.0) << "raised in the exam";
  EXPECT_EQ(d->m_BottomBkColor, RGB(0, 0, 0));
  auto* eye = dynamic_cast<CEyeWnd*>(d);
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->m_ShowDisk, 1);
  EXPECT_EQ(eye->m_ShowImage, 1);

  // The radius is changed behind the screen's back; the correction happens when the command
  // rebuilds the child.
  exam.m_eyeImage.m_diskR = 0.0;
  Command(0, 316);  // disk off and the child rebuilt
  EXPECT_EQ(screen->rulerShowFlags[2], 0);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Eye())->m_ShowDisk, 0);
  EXPECT_EQ(exam.m_eyeImage.m_diskSet, 0) << "a disk of outer radius 0 is cleared";
  EXPECT_EQ(Utf8(Eye()->m_BottomLeft[6]), "");
  SaveRender(screen, "wf-angle-kappa");
}

TEST_F(AngleScreenTest, ReviewRewritesTheLabelsInPlace)
{
  Open(CWFSingleSumWnd::kAngleKappa);
  CDispWnd* before = Eye();
  g_reviews = 0;
  g_OpenImageDlg3Hook = &Review;
  Command(0, 5051);
  // Cleared at once, as ClearDetailHooks does not cover this hook and a later test would otherwise
  // call Review.
  g_OpenImageDlg3Hook = nullptr;
  EXPECT_EQ(g_reviews, 1);
  EXPECT_EQ(Eye(), before) << "the child is not rebuilt";
  EXPECT_EQ(Utf8(Eye()->m_BottomLeft[6]), "") << "the removed disk's lines are empty";
  EXPECT_EQ(Utf8(Eye()->m_BottomLeft[2]), "Radial Ruler");
  // The review set a radius of 1500 µm, which is shown as a diameter of 3.000 mm.
  EXPECT_EQ(Utf8(Eye()->m_BottomLeft[3]), "(D) = (3.000)");

  exam.m_eyeImage.m_pixels.Create(0, 0);
  Command(0, 5051);
  EXPECT_EQ(g_reviews, 1) << "no review without an eye image";
}

}  // namespace
