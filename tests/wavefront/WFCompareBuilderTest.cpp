// The comparison form of the builder on a three-cell host: exam A, exam B and A − B from one
// record, with one colour step, one chart range and the zone limits over the three.
#include "display/Btn.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "exam/WavefrontMaps.h"
#include "exam/ZernikeMask.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <memory>

namespace {

using namespace korvane::test;

// Three cells in a row, one record for all.
class CThreeCellHost : public CSumWnd {
public:
  // The exams and the record are only pointed to, so they must outlive the host. In a(a) the outer
  // name is the member and the inner one the parameter.
  CThreeCellHost(CWnd* parent, CWFExam* a, CWFExam* b, CMapSettings* record)
      : CSumWnd(parent, CRect(0, 0, 1500, 900), nullptr, record), a(a), b(b)
  {
    // Gives the spans 10 to 490, 500 to 980 and 990 to 1470: three cells 480 wide with gaps of 10.
    for (int i = 0; i < 3; ++i) m_Rect[i] = CRect(10 + 490 * i, 100, 490 * (i + 1), 500);
    m_Active = 0;
  }
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  // The remembered inlay flag is passed by address because the builder also writes it back.
  void CreateChildDisplay() override { BuildComparisonChildren(*this, *a, *b, *m_pMapSettings, &g_NewSettings.vessantZoneCompare); }
  CString GetTitle() override { return L"WF Comparison"; }
  CWFExam* a;
  CWFExam* b;
};

class CompareTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    // The base set-up has to run first, since the lines below use its exam and its host.
    WavefrontTest::SetUp();
    second = SmallerExam();
    record = g_Settings.maps[8];
    record.zoneRadius = 5000;
    // The zone limit for the comparison is the smaller of the two radii, so that both exams have
    // data over the whole zone.
    g_MaxZoneRadius = std::min(exam.m_wavefront.m_r, second.m_wavefront.m_r);
    cells = std::make_unique<CThreeCellHost>(&host, &exam, &second, &record);
  }
  void TearDown() override
  {
    // The cells are children of the host and point to the exams and the record, so they go before
    // the base class clears up.
    cells.reset();
    WavefrontTest::TearDown();
  }
  static const CWFExam& SmallerExamPrototype()
  {
    // Built and processed once, at first use, and kept until the program ends; each test works on
    // its own copy.
    static const CWFExam* e = [] {
      auto* x = new CWFExam();
      wftest::MakeExam(*x, wftest::MakeSurface(3000.0, {{4, 2.0}, {3, 0.5}, {12, 0.2}}), 2500.0);
      x->m_header.examId = GUID{0x5a5a0002, 1, 2, {3}};
      x->Process();
      return x;
    }();
    return *e;
  }
  static CWFExam SmallerExam() { return SmallerExamPrototype(); }
  // Gives null for an empty cell as well as for a window that is not a CDispWnd, so tests assert
  // on the result before using it.
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(cells->m_pDispWnd[i]); }
  void Build()
  {
    cells->m_Active = 0;
    cells->CreateChildDisplay();
  }

  CWFExam second;
  CMapSettings record{};
  std::unique_ptr<CThreeCellHost> cells;
};

TEST_F(CompareTest, ThreeMapsOfAOfBAndOfTheDifference)
{
  ASSERT_EQ(second.m_wavefront.m_r, 2500.0);
  Build();
  CEyeWnd* maps[3];
  for (int i = 0; i < 3; ++i) {
    maps[i] = dynamic_cast<CEyeWnd*>(Child(i));
    ASSERT_NE(maps[i], nullptr) << i;
    EXPECT_EQ(Utf8(maps[i]->m_TypeLines[0]), "Wavefront Map");
    // The record asks for 5000 µm, but the smaller exam ends at 2500, and the text shows the
    // diameter.
    EXPECT_EQ(Utf8(maps[i]->m_TypeLines[2]), "5.00 mm") << "display radius 2500 µm";
    EXPECT_EQ(maps[i]->m_SmallButtons, 1);
    EXPECT_EQ(maps[i]->m_Step, maps[0]->m_Step) << "one step for the three";
    EXPECT_EQ(cells->m_Surfaces[i].m_r, 2500.0);
  }
  EXPECT_EQ(maps[0]->m_pWFExam, &exam);
  EXPECT_EQ(maps[1]->m_pWFExam, &second);
  EXPECT_EQ(maps[2]->m_pWFExam, nullptr) << "the difference has no exam";
  EXPECT_EQ(cells->m_Surfaces[3].m_r, 2500.0);
  // Starts at 3 because MaskSurface sets piston and tilt anew for each surface. The mask treats
  // the higher terms alike in all three, so their difference must survive it.
  for (int k = 3; k < 45; ++k)
    EXPECT_NEAR(cells->m_Surfaces[2].m_c[k], cells->m_Surfaces[0].m_c[k] - cells->m_Surfaces[1].m_c[k], 1e-12) << k;
  double extreme = 0.0;
  for (CEyeWnd* m : maps) extreme = std::max(extreme, MapExtreme(*m));
  // Recomputes the step from the largest value over all three maps. Checking the first map is
  // enough, as the loop above found the steps equal.
  EXPECT_DOUBLE_EQ(maps[0]->m_Step, MapColorStep(record, extreme));
  cells->RepaintMemDC();
  SaveRender(cells.get(), "wf-compare-maps");
}

TEST_F(CompareTest, ChartsShareOneRangeAndStartAtOneMicron)
{
  // The host holds a pointer to this record, so a change here takes effect at the next Build.
  record.type = MAP_ZONAL_REFRACTION;
  record.normalSize = 1;
  Build();
  CChartWnd* charts[3];
  double m = 0.0;
  for (int i = 0; i < 3; ++i) {
    charts[i] = dynamic_cast<CChartWnd*>(Child(i));
    ASSERT_NE(charts[i], nullptr);
    // One row per 100 µm up to the display radius of 2500, plus the first.
    EXPECT_EQ(charts[i]->m_Data.rows, 26);
    EXPECT_NEAR(charts[i]->m_Data(0, 0), ComputeAnnularRefraction(cells->m_Surfaces[i], 1.0), 1e-12);
    m = std::max(m, ChartExtreme(*charts[i]));
  }
  for (CChartWnd* c : charts) EXPECT_EQ(c->m_YMax, ChartHalfRange(m));
}

TEST_F(CompareTest, InlayFlagGoesToEveryCellAndIsRemembered)
{
  SetEdition(5);
  record.zoneRadius = 1700;
  // Only the first cell has the flag, and the remembered value starts at 0, so the ones found
  // afterwards must come from this cell.
  cells->m_InlayZone[0] = 1;
  g_NewSettings.vessantZoneCompare = 0;
  Build();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cells->m_InlayZone[i], 1);
  EXPECT_EQ(g_NewSettings.vessantZoneCompare, 1);
  for (int i = 0; i < 3; ++i) {
    CDispWnd* d = Child(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Utf8(d->m_TypeLines[2]), "Vessant 2.4mm");
    // With the inlay zone on, the child gets no button to enlarge the zone.
    EXPECT_EQ(d->m_ZoneLargerButton, nullptr);
    EXPECT_EQ(Utf8(d->m_BottomRight[5]), Utf8(InlayRefractionText(cells->m_Surfaces[i])));
  }
}

TEST_F(CompareTest, RmsRangeAndZoneLimitsOnAllThree)
{
  record.type = MAP_RMS;
  // 500 µm is the lower end of the zone range, so only the button for a larger zone stays enabled.
  record.zoneRadius = 500;
  Build();
  for (int i = 0; i < 3; ++i) {
    auto* rms = dynamic_cast<CStandInDisp*>(Child(i));
    ASSERT_NE(rms, nullptr);
    EXPECT_EQ(rms->range, 1);
    EXPECT_EQ(rms->zoomInEnabled, 0);
    EXPECT_EQ(rms->m_ZoneSmallerButton->m_Enabled, 0);
    EXPECT_EQ(rms->m_ZoneLargerButton->m_Enabled, 1);
  }
  // Now the upper end: 2500 is the smaller exam's radius, which SetUp stored in g_MaxZoneRadius.
  record.zoneRadius = 2500;
  record.type = 1;  // not a comparison type
  Build();
  // The builder takes the record by reference and corrects the type in it, so the change is
  // visible here.
  EXPECT_EQ(record.type, MAP_WAVEFRONT);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Child(i)->m_ZoneLargerButton->m_Enabled, 0) << i;
}

}  // namespace
