// The simplified edition's screens: the zone sliders between 1 mm and the exams' zones, their
// snapping and buttons, the switches, the menus and the links to the other analyses.
#include "display/EyeWnd.h"
#include "exam/ZernikeMask.h"
#include "platform/ui/TestDriver.h"
#include "screens/wavefront/QuenbyControls.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFQuenbyCmpWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/Pace.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <memory>

namespace {

using namespace korvane::test;
namespace ui = korvane::ui::test;

// Re-exports the base fixture's Line in a struct, where it is public, so tests on unrelated
// fixtures can call it as MenuLines::Line. No object is made. The tests below read an empty result
// as "the menu has no entry with this command id".
struct MenuLines : SummaryTest {
  using SummaryTest::Line;
};

// Zones are radii in µm and the scale runs linearly from 500 at knob 0 to R at knob 1, so on a
// 3000 scale a zone is 500 + p * 2500. The expectations pin that mapping first and then the
// snapping and tick helpers built on it.
TEST(QuenbyZoneScale, KnobZoneAndTicks)
{
  // Knob to zone and back on a 3000 µm scale; above 0.95 counts as the top.
  EXPECT_EQ(quenby::ZoneFromKnob(0.0, 3000.0), 500);
  EXPECT_EQ(quenby::ZoneFromKnob(1.0, 3000.0), 3000);
  // Without the snap 0.96 would give 500 + 0.96 * 2500 = 2900.
  EXPECT_EQ(quenby::ZoneFromKnob(quenby::TopSnapped(0.96), 3000.0), 3000);
  EXPECT_EQ(quenby::ZoneFromKnob(0.95, 3000.0), 2875);
  // (2000 - 500) / 2500 = 0.6.
  EXPECT_DOUBLE_EQ(quenby::KnobFromZone(2000, 3000.0), 0.6);
  const struct {
    double R;
    // The clicks are written as zones rather than knob positions so that each row shows how far it
    // lies from a rounding boundary.
    int z0;  // the zone the click's knob stands for
    // Rounding goes to the nearest multiple of 500 with halves going up, so 1249 falls to 1000 and
    // 1250 rises to 1500. R itself is also a stop when it is no multiple: on 3100 the last gap is
    // 3000 to 3100, and its midpoint 3050 already belongs to the top.
    int snapped;
  } clicks[] = {{3000, 1249, 1000}, {3000, 1250, 1500}, {3000, 2999, 3000}, {3100, 3049, 3000}, {3100, 3050, 3100},
                {2500, 2500, 2500}};
  for (const auto& c : clicks) {
    const double p = quenby::KnobFromZone(c.z0, c.R);
    EXPECT_EQ(quenby::SnappedZone(p, c.R, c.R), c.snapped) << c.R << " " << c.z0;
  }
  // A scale with no travel keeps its one zone and the knob at the top instead of dividing by 0.
  for (double R : {500.0, 400.0}) {
    // With R at or below 500 the divisor R - 500 is zero or negative, so the knob position must be
    // ignored and R returned, even the 400 that lies below the usual minimum.
    EXPECT_EQ(quenby::ZoneFromKnob(0.3, R), (int)R);
    EXPECT_EQ(quenby::KnobFromZone(R, R), 1.0);
    EXPECT_EQ(quenby::SnappedZone(0.3, R, R), (int)R);
  }
  CVerSliderCtrl slider;
  const struct {
    double R;
    int ticks;
    // Knob position of the highest tick. It is 1.0 when R is a multiple of 500. On 3100 the sixth
    // tick stands at 3000, which is (3000 - 500) / 2600 and so a little short of the end.
    double top;
  } ticks[] = {{3000, 6, 1.0}, {3100, 6, 1.0 - 100.0 / 2600.0}, {2500, 5, 1.0}, {500, 1, 1.0}};
  for (const auto& t : ticks) {
    quenby::SetZoneTicks(slider, t.R);
    EXPECT_EQ(slider.m_Ticks, t.ticks) << t.R;
    EXPECT_NEAR(slider.m_Span, t.top, 1e-12) << t.R;
  }
  EXPECT_NEAR(1.0 - 100.0 / 2600.0, 0.96154, 1e-5);
}

// Fixture for the one-exam screen. The window is handed the address of the aberration array and
// writes its changes there, so tests read results from the records as well as from the controls.
class QuenbySingleTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    // Working copies, so that what a screen writes into its records does not reach the global
    // settings and the next test.
    for (int i = 0; i < 4; ++i) aberration[i] = g_NewSettings.quenbyAberrationMaps[i];
  }
  void TearDown() override
  {
    // The window is a child of host and points at exam, so it has to go before the base fixture is
    // torn down.
    single.reset();
    WavefrontTest::TearDown();
  }
  // Opens the screen anew over the current records, so a test prepares aberration first and calls
  // this afterwards. A host placed away from the origin makes client and screen coordinates
  // differ, which the pointer checks rely on.
  CWFSingleQuenbyWnd* OpenSingle(CPoint at = CPoint(0, 0))
  {
    // The earlier window is closed first; assigning the new one directly would keep both alive
    // while the second is being built.
    single.reset();
    host.MoveWindow(CRect(at.x, at.y, at.x + 1500, at.y + 900));
    single = std::make_unique<CWFSingleQuenbyWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, aberration);
    return single.get();
  }
  // Gives null for an empty slot as well as for a window of another type, since dynamic_cast
  // passes null through.
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(single->m_pDispWnd[i]); }
  void Slide(UINT message, double pos)
  {
    // The position is set before the message, as the handler reads the knob from the slider whose
    // address arrives in WPARAM. SendMessage returns after the handler has run, so results can be
    // checked at once.
    single->zoneSlider.m_Pos = pos;
    single->SendMessage(message, (WPARAM)&single->zoneSlider, 0);
  }
  std::vector<int> Zones() const
  {
    std::vector<int> z;
    for (const CMapSettings& r : aberration) z.push_back(r.zoneRadius);
    return z;
  }
  std::string Menu(int index)
  {
    // The active index stays set after the call. A later WM_COMMAND such as 351 therefore acts on
    // the display whose menu was built last.
    single->m_Active = index;
    // The window holds its menu by raw pointer, so the previous one is freed before it is
    // replaced; deleting null is harmless on the first call.
    delete single->m_pMenu;
    single->m_pMenu = new CXPMenu;
    single->BuildContextMenu();
    return Utf8(single->m_pMenu->Dump());
  }

  CMapSettings aberration[4]{};
  std::unique_ptr<CWFSingleQuenbyWnd> single;
};

TEST_F(QuenbySingleTest, OpensOnTheExamsZone)
{
  ASSERT_DOUBLE_EQ(exam.m_wavefront.m_r, 3000.0);
  OpenSingle();
  EXPECT_EQ(Utf8(single->GetTitle()), "Aberration Analysis Display");
  // Labels show the diameter in mm while records hold the radius in µm: 2 * 3000 µm = 6.00 mm.
  EXPECT_EQ(Utf8(single->zoneLabel), "6.00 mm");
  EXPECT_EQ(single->zoneSlider.m_Ticks, 6);
  EXPECT_DOUBLE_EQ(single->zoneSlider.m_Pos, 1.0);
  // Opening limits only what is shown. The records keep their 5000, beyond this exam's 3000, until
  // the operator moves the slider or presses a button.
  EXPECT_EQ(Zones(), std::vector<int>(4, 5000));
  const int types[4] = {MAP_WAVEFRONT, MAP_WAVEFRONT, MAP_RMS, MAP_RMS};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(Child(i)->m_Type, types[i]);
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "6.00 mm") << i;
    // The slider stands in for the children's zone buttons; the correction button sits in the corner.
    EXPECT_EQ(Child(i)->m_ZoneLargerButton, nullptr) << i;
    ASSERT_NE(Child(i)->m_CorrectionButton, nullptr) << i;
    CRect b = WindowRectIn(Child(i), Child(i)->m_CorrectionButton);
    EXPECT_EQ(b.right, Child(i)->m_w - 2) << i;
    EXPECT_EQ(b.bottom, Child(i)->m_h - 2) << i;
  }
  EXPECT_EQ(Utf8(single->switchButton.m_Tip), "Switch to Visual Acuity");
  EXPECT_FALSE(single->links.popup.IsWindowVisible());
  SaveRender(&host, "quenby-aberration");
}

TEST_F(QuenbySingleTest, MapsAreFlatAndCustomColoursBecomeColorsTwo)
{
  aberration[0].view3d = 1;
  aberration[0].GetColorScale().colors[0] = RGB(1, 2, 3);
  // Precondition for the last check: one changed colour must make the palette match neither
  // built-in set, or the replacement on opening would go unnoticed.
  ASSERT_FALSE(aberration[0].IsDefaultPalette(0) || aberration[0].IsDefaultPalette(1));
  OpenSingle();
  EXPECT_EQ(Child(0)->m_Is3D, 0);
  EXPECT_EQ(aberration[0].view3d, 1);  // the record keeps its choice for other screens
  EXPECT_TRUE(aberration[0].IsDefaultPalette(1));
}

TEST_F(QuenbySingleTest, SliderDragAndClick)
{
  // The host stands at (200, 100) so that a pointer position left in client coordinates would fail
  // the checks below.
  OpenSingle(CPoint(200, 100));
  // A drag just under the top counts as the top.
  Slide(WM_SLIDER_MOVING, 0.96);
  EXPECT_DOUBLE_EQ(single->zoneSlider.m_Pos, 1.0);
  EXPECT_EQ(Zones(), std::vector<int>(4, 3000));
  // A drag follows the knob to the micrometre.
  Slide(WM_SLIDER_MOVING, 0.5);
  // 500 + 0.5 * 2500 = 1750, which is no multiple of 500: a drag is not rounded, unlike the
  // releases below.
  EXPECT_EQ(Zones(), std::vector<int>(4, 1750));
  EXPECT_EQ(Utf8(single->zoneLabel), "3.50 mm");
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[2]), "3.50 mm");

  const struct {
    int z0;
    int zone;
    const char* label;
  } clicks[] = {{1249, 1000, "2.00 mm"}, {1250, 1500, "3.00 mm"}, {2960, 3000, "6.00 mm"}};
  for (const auto& c : clicks) {
    // Warps accumulate, so the list is emptied for each click and the size check can demand
    // exactly one.
    ui::ClearCursorWarps();
    single->zoneSlider.m_DownPoint = CPoint(10, 50);
    // The release rounds the zone, writes it to all four records and then moves the knob to match.
    // For 1249 the knob arrives at 0.2996 and ends at 0.2, the place of zone 1000.
    Slide(WM_SLIDER_RELEASED, quenby::KnobFromZone(c.z0, 3000.0));
    EXPECT_EQ(Zones(), std::vector<int>(4, c.zone)) << c.z0;
    EXPECT_EQ(Utf8(single->zoneLabel), c.label) << c.z0;
    EXPECT_DOUBLE_EQ(single->zoneSlider.m_Pos, quenby::KnobFromZone(c.zone, 3000.0));
    // The pointer lands on the snapped knob, wherever the window stands on the screen.
    CPoint knob(17, single->zoneSlider.GetKnobY());
    single->zoneSlider.ClientToScreen(&knob);
    ASSERT_EQ(ui::CursorWarps().size(), 1u) << c.z0;
    EXPECT_EQ(ui::CursorWarps()[0], knob) << c.z0;
    // Guards the test itself: a conversion to screen coordinates that did nothing would leave x at
    // 17.
    EXPECT_GT(knob.x, 200);
  }
}

// Drives the slider with a real click instead of a hand-made message, so the control itself
// records the press point and sends its notifications.
TEST_F(QuenbySingleTest, SliderClickedAsTheOperatorDoes)
{
  OpenSingle(CPoint(200, 100));
  ui::ClearCursorWarps();
  CVerSliderCtrl& s = single->zoneSlider;
  CRect c;
  s.GetClientRect(&c);
  // Knob 0.57 stands for 500 + 0.57 * 2500 = 1925, which would snap to 2000. Going through a whole
  // pixel shifts it slightly, so the test asks only for a multiple of 500.
  const CPoint at(c.Width() / 2, korvane::display::VerticalKnobY(s, 0.57));
  ui::Click(&s, at);
  ui::RunUntilIdle();
  const int zone = aberration[0].zoneRadius;
  EXPECT_EQ(zone % 500, 0);
  EXPECT_EQ(Zones(), std::vector<int>(4, zone));
  ASSERT_EQ(ui::CursorWarps().size(), 1u);
  CPoint knob(at.x + 7, s.GetKnobY());
  s.ClientToScreen(&knob);
  EXPECT_EQ(ui::CursorWarps()[0], knob);
}

TEST_F(QuenbySingleTest, ZoneButtonsAndTheLargeWindow)
{
  OpenSingle();
  // Command 329 goes to the smallest zone and 330 to the exam's largest. Both jump straight there
  // from any zone, here from the stored 5000.
  single->SendMessage(WM_COMMAND, 329, 0);
  EXPECT_EQ(Zones(), std::vector<int>(4, 500));
  EXPECT_EQ(Utf8(single->zoneLabel), "1.00 mm");
  EXPECT_DOUBLE_EQ(single->zoneSlider.m_Pos, 0.0);
  single->SendMessage(WM_COMMAND, 330, 0);
  EXPECT_EQ(Zones(), std::vector<int>(4, 3000));
  EXPECT_EQ(Utf8(single->zoneLabel), "6.00 mm");

  // Sub-display 2 shown large: the buttons change its record only, the slider all four, and
  // only the large display is built.
  single->m_Active = 2;
  single->ToggleLargeWindow();
  // The enlarged state lives in the record: normalSize 0 marks the display shown large.
  EXPECT_EQ(aberration[2].normalSize, 0);
  EXPECT_EQ(Child(0), nullptr);
  ASSERT_NE(Child(2), nullptr);
  EXPECT_EQ(WindowRectIn(single.get(), Child(2)), single->m_LargeRect);
  single->SendMessage(WM_COMMAND, 329, 0);
  // Only the enlarged record follows the button; the others keep the 3000 from command 330.
  EXPECT_EQ(Zones(), (std::vector<int>{3000, 3000, 500, 3000}));
  Slide(WM_SLIDER_MOVING, 0.6);
  EXPECT_EQ(Zones(), std::vector<int>(4, 2000));
  EXPECT_EQ(Child(0), nullptr);
  EXPECT_EQ(single->m_Active, 2);
  single->ToggleLargeWindow();
  for (int i = 0; i < 4; ++i) EXPECT_NE(Child(i), nullptr) << i;
}

TEST_F(QuenbySingleTest, SwitchBetweenMapsAndCharts)
{
  // Records 0 and 1 are the pair that command 331 switches. They are set before opening so that
  // the first build already shows charts and the button offers the way back.
  aberration[0].type = aberration[1].type = MAP_ACUITY;
  OpenSingle();
  EXPECT_EQ(Utf8(single->switchButton.m_Tip), "Switch to map");
  single->SendMessage(WM_COMMAND, 331, 0);
  EXPECT_EQ(aberration[0].type, MAP_WAVEFRONT);
  EXPECT_EQ(aberration[1].type, MAP_WAVEFRONT);
  EXPECT_EQ(Utf8(single->switchButton.m_Tip), "Switch to Visual Acuity");
  // Makes the pair unequal, refraction beside wavefront. The switch must treat either kind as a
  // map and bring both records to the chart, not flip each one separately.
  aberration[0].type = MAP_REFRACTION;
  single->SendMessage(WM_COMMAND, 331, 0);
  EXPECT_EQ(aberration[0].type, MAP_ACUITY);
  EXPECT_EQ(aberration[1].type, MAP_ACUITY);
  EXPECT_EQ(Child(0)->m_Type, MAP_ACUITY);
  // A large right-column display has nothing to switch.
  single->m_Active = 3;
  single->ToggleLargeWindow();
  single->SendMessage(WM_COMMAND, 331, 0);
  EXPECT_EQ(aberration[3].type, MAP_RMS);
  EXPECT_EQ(aberration[0].type, MAP_ACUITY);
}

TEST_F(QuenbySingleTest, MenuAndReturnToDefault)
{
  OpenSingle();
  // Entry 351, the return to default, is offered only when a record differs from this screen's
  // defaults, so an empty line means the record counts as default.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MenuLines::Line(Menu(i), 351), "") << i;
  // The built-in record 3 shows the RMS terms apart; this screen's default combines them.
  ASSERT_EQ(aberration[3].splitView, 1);
  EXPECT_NE(MenuLines::Line(Menu(3), 351), "");
  std::string map = Menu(0);
  EXPECT_NE(MenuLines::Line(map, 5056), "");
  EXPECT_NE(MenuLines::Line(map, 5134), "");
  EXPECT_EQ(MenuLines::Line(map, 352), "");  // no averaged exams to choose from
  EXPECT_EQ(MenuLines::Line(map, 5124), "");  // no eye image
  std::string rms = Menu(3);
  EXPECT_NE(MenuLines::Line(rms, 5431), "");
  EXPECT_EQ(MenuLines::Line(rms, 5056), "");

  // Each row makes one departure from the defaults. The list covers colour scale, mask, split view
  // and eye image, any one of which must bring the entry back.
  const struct {
    int index;
    std::function<void(CMapSettings&)> change;
  } changes[] = {
      {0, [](CMapSettings& r) { r.GetColorScale().step = 1.0; }},
      {1, [](CMapSettings& r) { SetMask(r.mask, 0); }},
      {2, [](CMapSettings& r) { r.splitView = 1; }},
      {0, [](CMapSettings& r) { r.showEyeImage = 1; }},
  };
  for (const auto& c : changes) {
    c.change(aberration[c.index]);
    EXPECT_NE(MenuLines::Line(Menu(c.index), 351), "") << c.index;
    // Set after the menu was built, so it tests what the command does to the zone and not what
    // makes the entry appear.
    aberration[c.index].zoneRadius = 1200;
    single->SendMessage(WM_COMMAND, 351, 0);
    EXPECT_EQ(MenuLines::Line(Menu(c.index), 351), "") << c.index;
    // The reset restores the zone for the maps but leaves it alone for the RMS displays. The line
    // above also shows that an RMS record with zone 1200 still counts as default.
    EXPECT_EQ(aberration[c.index].zoneRadius, c.index <= 1 ? 5000 : 1200);
  }
}

TEST_F(QuenbySingleTest, LinkHoverAndClick)
{
  OpenSingle(CPoint(200, 100));
  const CRect link = single->linkRect;
  const CPoint inside(link.left + 40, (link.top + link.bottom) / 2);
  // Looked at as the move is handled: the pop-up's 1.3 s are real time, which a loaded or
  // sanitized machine may spend in one turn of the event loop.
  ui::MoveMouse(single.get(), inside);
  EXPECT_EQ(single->linkHover(), 1);
  ASSERT_TRUE(single->links.popup.IsWindowVisible());
  EXPECT_EQ(WindowRectIn(single.get(), &single->links.popup), CRect(inside.x + 20, inside.y - 20, inside.x + 180, inside.y));
  // The pop-up goes after its 1.3 s while the pointer stays; the hover stays until it leaves.
  EXPECT_TRUE(korvane::test::RunUntil([&] { return !single->links.popup.IsWindowVisible(); }));
  EXPECT_EQ(single->linkHover(), 1);
  // On the area's edge the pointer is outside.
  ui::MoveMouse(single.get(), CPoint(link.left + 40, link.top));
  EXPECT_EQ(single->linkHover(), 0);

  // Cleared so that only messages from the two clicks are counted. The first lands on the excluded
  // top edge and must post nothing; the second posts the single {2, 0}.
  host.posted.clear();
  ui::Click(single.get(), CPoint(link.left + 40, link.top));
  ui::Click(single.get(), inside);
  ui::RunUntilIdle();
  std::vector<std::pair<WPARAM, LPARAM>> shows;
  for (const auto& p : host.posted)
    if (p.msg == WM_SHOW_OTHER_EXAM) shows.push_back({p.w, p.l});
  EXPECT_EQ(shows, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
}

// A left eye with a 2.5 mm scan radius.
const CWFExam& SmallLeftEye()
{
  // Built once, on first use, and kept for the whole run. Tests take a copy, so changing an exam's
  // header in one test does not affect the others.
  static const CWFExam* e = [] {
    auto* x = new CWFExam();
    wftest::MakeExam(*x, wftest::MakeSurface(3000.0, {{4, 1.2}, {5, 0.3}, {7, 0.15}, {12, 0.1}}), 2500.0);
    x->m_header.examId = GUID{0x5a5a0004, 1, 2, {5}};
    x->m_header.eye = 2;
    x->m_header.type = 1;
    // Runs last, after the surface and header are filled in.
    x->Process();
    return x;
  }();
  return *e;
}

// Returns the parameters in posting order, so a comparison with a list also checks the order of
// the clicks' effects.
std::vector<std::pair<WPARAM, LPARAM>> ShowsPosted(const CRecordingHost& host)
{
  std::vector<std::pair<WPARAM, LPARAM>> shows;
  for (const auto& p : host.posted)
    if (p.msg == WM_SHOW_OTHER_EXAM) shows.push_back({p.w, p.l});
  return shows;
}

// Fixture for the screens that show two exams. The inherited exam has a 3000 µm zone and left has
// 2500, and this difference is what the slider caps in the tests rest on.
class QuenbyTwoExamTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    // A copy, because CompactPanelsHaveNoAngleAlphaRow edits the header.
    left = SmallLeftEye();
    ASSERT_DOUBLE_EQ(left.m_wavefront.m_r, 2500.0);
    compare = g_Settings.maps[20];
    for (int i = 0; i < 6; ++i) vfa[i] = g_Settings.maps[21 + i];
    for (int i = 0; i < 4; ++i) both[i] = g_NewSettings.quenbyRefractionMaps[i];
    host.MoveWindow(CRect(200, 100, 1700, 1000));
  }
  void TearDown() override
  {
    // All three screens point at left and at the record arrays, so they are closed while those
    // still exist.
    cmp.reset();
    vf.reset();
    dbl.reset();
    WavefrontTest::TearDown();
  }
  static void Slide(CWnd& screen, CVerSliderCtrl& slider, UINT message, double pos)
  {
    slider.m_Pos = pos;
    screen.SendMessage(message, (WPARAM)&slider, 0);
  }
  template <class Screen>
  std::string MenuOf(Screen& s, int index)
  {
    s.m_Active = index;
    delete s.m_pMenu;
    s.m_pMenu = new CXPMenu;
    s.BuildContextMenu();
    return Utf8(s.m_pMenu->Dump());
  }

  CWFExam left;
  CMapSettings compare{};
  CMapSettings vfa[6]{};
  CMapSettings both[4]{};
  std::unique_ptr<CWFQuenbyCmpWnd> cmp;
  std::unique_ptr<CWFQuenbyVfaWnd> vf;
  std::unique_ptr<CWFDoubleQuenbyWnd> dbl;
};

TEST_F(QuenbyTwoExamTest, ComparisonSlidersMoveTogether)
{
  cmp = std::make_unique<CWFQuenbyCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, &compare);
  // Both exams share one record here, so the smaller zone limits the whole screen: 2 * 2500 µm =
  // 5.00 mm, and the scale runs from 500 to 2500.
  EXPECT_EQ(Utf8(cmp->zoneLabel), "5.00 mm");
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, 2500.0);
  for (CVerSliderCtrl& s : cmp->zoneSliders) EXPECT_EQ(s.m_Ticks, 5);
  for (int c = 0; c < 3; ++c) {
    auto* child = dynamic_cast<CDispWnd*>(cmp->m_pDispWnd[c]);
    ASSERT_NE(child, nullptr) << c;
    EXPECT_EQ(Utf8(child->m_TypeLines[2]), "5.00 mm") << c;
  }
  SaveRender(&host, "quenby-comparison");
  for (int sender = 0; sender < 3; ++sender) {
    Slide(*cmp, cmp->zoneSliders[sender], WM_SLIDER_MOVING, 0.5);
    // 500 + 0.5 * 2000 = 1500. Whichever slider sends the message, the shared record changes and
    // all three knobs follow.
    EXPECT_EQ(compare.zoneRadius, 1500) << sender;
    for (CVerSliderCtrl& s : cmp->zoneSliders) EXPECT_DOUBLE_EQ(s.m_Pos, 0.5) << sender;
  }
  ui::ClearCursorWarps();
  cmp->zoneSliders[2].m_DownPoint = CPoint(5, 40);
  // 1240 snaps to 1000, and (1000 - 500) / 2000 = 0.25 is where the knobs must end.
  Slide(*cmp, cmp->zoneSliders[2], WM_SLIDER_RELEASED, quenby::KnobFromZone(1240, 2500.0));
  EXPECT_EQ(compare.zoneRadius, 1000);
  for (CVerSliderCtrl& s : cmp->zoneSliders) EXPECT_DOUBLE_EQ(s.m_Pos, 0.25);
  CPoint knob(12, cmp->zoneSliders[2].GetKnobY());
  cmp->zoneSliders[2].ClientToScreen(&knob);
  ASSERT_EQ(ui::CursorWarps().size(), 1u);
  EXPECT_EQ(ui::CursorWarps()[0], knob);
  cmp->SendMessage(WM_COMMAND, 346, 0);
  EXPECT_EQ(compare.zoneRadius, 2500);
  EXPECT_EQ(Utf8(cmp->zoneLabel), "5.00 mm");
}

TEST_F(QuenbyTwoExamTest, ComparisonRecordChecksAndSwitch)
{
  // Opening the screen corrects a record it cannot show. RMS becomes wavefront with its mask kept;
  // mask 5 becomes mask 0 with the piston and tilt flags set; a record that already fits passes
  // unchanged.
  const struct {
    int type;
    int mask;
    int storedType;
    int storedMask;
    int centred;
  } cases[] = {{MAP_RMS, 4, MAP_WAVEFRONT, 4, 0}, {MAP_WAVEFRONT, 5, MAP_WAVEFRONT, 0, 1}, {MAP_REFRACTION, 4, MAP_REFRACTION, 4, 0}};
  for (const auto& c : cases) {
    compare.type = c.type;
    SetMask(compare.mask, c.mask);
    compare.pistonFlag = compare.tiltFlag = 0;
    // The new window is complete before the assignment destroys the previous one, so from the
    // second case on two screens briefly share the record.
    cmp = std::make_unique<CWFQuenbyCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, &compare);
    EXPECT_EQ(compare.type, c.storedType) << c.type;
    EXPECT_EQ(GetMaskType(compare.mask), c.storedMask) << c.mask;
    EXPECT_EQ(compare.pistonFlag, c.centred);
    EXPECT_EQ(compare.tiltFlag, c.centred);
  }
  // From a map the switch goes to the chart, then the refraction map, then the chart again.
  compare.type = MAP_WAVEFRONT;
  // The type was changed behind the window's back, so the displays are rebuilt to match it before
  // the switch is pressed.
  cmp->CreateChildDisplay();
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    // The three switch buttons have the commands 339, 340 and 348, hence the jump by 9 for the
    // last. Each press comes from another button, yet all act on the one shared type.
    cmp->SendMessage(WM_COMMAND, 339 + (i == 2 ? 9 : i), 0);
    seen.push_back(compare.type);
  }
  EXPECT_EQ(seen, (std::vector<int>{MAP_ACUITY, MAP_REFRACTION, MAP_ACUITY}));
  EXPECT_EQ(Utf8(cmp->switchButtons[1].m_Tip), "Switch to map");
}

TEST_F(QuenbyTwoExamTest, ComparisonOfIdenticalExamsIsFlat)
{
  // An exact copy, so the difference must be zero without a tolerance: a finite double minus
  // itself is 0.
  CWFExam twin = exam;
  compare.type = MAP_WAVEFRONT;
  cmp = std::make_unique<CWFQuenbyCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &twin, &compare);
  for (int s : {2, 3})
    for (int k = 0; k < ZERNIKE_TERMS; ++k) EXPECT_EQ(cmp->m_Surfaces[s].m_c[k], 0.0) << s << " " << k;
  auto* diff = dynamic_cast<CEyeWnd*>(cmp->m_pDispWnd[2]);
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(MapExtreme(*diff), 0.0);
}

TEST_F(QuenbyTwoExamTest, ComparisonLinksAndDetails)
{
  cmp = std::make_unique<CWFQuenbyCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, &compare);
  host.posted.clear();
  for (int c : {0, 1, 2}) {
    // The panels' rectangles follow those of the three displays in m_Rect. Only the first two
    // belong to an exam, so the click on the third, the difference panel, posts nothing.
    const CRect& p = cmp->m_Rect[3 + c];
    ui::Click(cmp.get(), CPoint(p.left + 30, p.top + 200));
  }
  ui::RunUntilIdle();
  EXPECT_EQ(ShowsPosted(host), (std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}, {3, 1}}));
  ui::MoveMouse(cmp.get(), CPoint(cmp->m_Rect[4].left + 30, cmp->m_Rect[4].top + 200));
  // The hover value is the panel's index plus one, leaving 0 for "no link under the pointer".
  EXPECT_EQ(cmp->linkHover(), 2);
  EXPECT_TRUE(cmp->links.popup.IsWindowVisible());
  const int flag = compare.hideDetails;
  cmp->SendMessage(WM_COMMAND, 364, 0);
  EXPECT_EQ(compare.hideDetails, flag ? 0 : 1);
  EXPECT_EQ(Utf8(cmp->m_Buttons[2].m_Tip), compare.hideDetails ? "Show Details" : "Hide Details");
}

// The compact panels of the simplified comparison and visual-function screens leave the angle
// alpha row off, as their full-edition sisters do: no row, no valueless label, not even on the
// difference panel, whose surface has no angle at all.
TEST_F(QuenbyTwoExamTest, CompactPanelsHaveNoAngleAlphaRow)
{
  compare.hideDetails = 1;
  vfa[0].hideDetails = 1;
  // One exam without a valid angle and one with 250, so neither a bare label nor a filled row can
  // slip through.
  exam.m_header.angleAlpha = CExamOffset{};
  left.m_header.angleAlpha.valid = 1;
  left.m_header.angleAlpha.distance = 250.0;
  cmp = std::make_unique<CWFQuenbyCmpWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, &compare);
  const auto cmpTexts = LogTexts(cmp->m_MemDC, [&] { cmp->RepaintMemDC(); });
  // Without this check the next one would also pass on panels that drew no text at all.
  EXPECT_GE(TextsStarting(cmpTexts, "  HO Total").size(), 2u) << "the compact panels were drawn";
  EXPECT_TRUE(TextsStarting(cmpTexts, "  Angle Alpha").empty());
  SaveRender(cmp.get(), "quenby-comparison-compact");
  cmp.reset();
  vf = std::make_unique<CWFQuenbyVfaWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, vfa);
  const auto vfTexts = LogTexts(vf->m_MemDC, [&] { vf->RepaintMemDC(); });
  EXPECT_TRUE(TextsStarting(vfTexts, "  Angle Alpha").empty());
  SaveRender(vf.get(), "quenby-visual-function-compact");
}

TEST_F(QuenbyTwoExamTest, VisualFunctionCapsAndPinnedDrag)
{
  vf = std::make_unique<CWFQuenbyVfaWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, vfa);
  EXPECT_DOUBLE_EQ(vf->capOD, 1.0);
  // Both eyes' sliders share the 3000 scale, so the left eye's limit is (2500 - 500) / 2500 = 0.8
  // and not the end of its track.
  EXPECT_DOUBLE_EQ(vf->capOS, 0.8);
  EXPECT_DOUBLE_EQ(vf->zoneSliderOS.m_Pos, 0.8);
  EXPECT_EQ(vf->zoneSliderOD.m_Ticks, 6);
  EXPECT_EQ(vf->zonesLinked(), 0);  // the first build keeps one zone per eye
  EXPECT_EQ(vf->m_Active, 0);
  EXPECT_EQ(Utf8(vf->zoneLabelOD), "6.00 mm");
  EXPECT_EQ(Utf8(vf->zoneLabelOS), "5.00 mm");
  EXPECT_EQ(Utf8(dynamic_cast<CDispWnd*>(vf->m_pDispWnd[0])->m_TypeLines[2]), "6.00 mm");
  EXPECT_EQ(Utf8(dynamic_cast<CDispWnd*>(vf->m_pDispWnd[3])->m_TypeLines[2]), "5.00 mm");
  SaveRender(&host, "quenby-visual-function");

  CMemWnd* before = vf->m_pDispWnd[0];
  // The drag is held at the cap, and the capped position is what moves the other eye: 500 + 0.8 *
  // 2500 = 2500 in all six records.
  Slide(*vf, vf->zoneSliderOS, WM_SLIDER_MOVING, 0.9);
  EXPECT_DOUBLE_EQ(vf->zoneSliderOS.m_Pos, 0.8);
  EXPECT_DOUBLE_EQ(vf->zoneSliderOD.m_Pos, 0.8);
  for (const CMapSettings& r : vfa) EXPECT_EQ(r.zoneRadius, 2500);
  EXPECT_EQ(vf->m_pDispWnd[0], before);  // not rebuilt
  EXPECT_EQ(Utf8(vf->zoneLabelOD), "5.00 mm");

  // A release below both zones links the eyes on the snapped zone.
  vf->zoneSliderOD.m_DownPoint = CPoint(5, 40);
  // 1900 snaps to 2000, which both eyes can reach, so both knobs end at 0.6.
  Slide(*vf, vf->zoneSliderOD, WM_SLIDER_RELEASED, quenby::KnobFromZone(1900, 3000.0));
  for (const CMapSettings& r : vfa) EXPECT_EQ(r.zoneRadius, 2000);
  EXPECT_EQ(vf->zonesLinked(), 1);
  EXPECT_DOUBLE_EQ(vf->zoneSliderOS.m_Pos, vf->zoneSliderOD.m_Pos);
  EXPECT_EQ(Utf8(vf->zoneLabelOS), "4.00 mm");
  // The larger eye dragged past the smaller one's zone leaves that one at its cap.
  Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, 1.0);
  EXPECT_EQ(vfa[0].zoneRadius, 3000);
  EXPECT_DOUBLE_EQ(vf->zoneSliderOS.m_Pos, 0.8);
  EXPECT_EQ(Utf8(vf->zoneLabelOS), "5.00 mm");
}

TEST_F(QuenbyTwoExamTest, VisualFunctionPanelsAndRecords)
{
  // Values this screen does not keep: on opening the letter goes back to size 40 without rotation,
  // and mask 7 becomes mask 0 with the piston flag set.
  vfa[2].letterSize = 60;
  vfa[2].letterRotation = 45;
  SetMask(vfa[0].mask, 7);
  vf = std::make_unique<CWFQuenbyVfaWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, vfa);
  EXPECT_EQ(vfa[2].letterSize, 40);
  EXPECT_EQ(vfa[2].letterRotation, 0);
  EXPECT_EQ(GetMaskType(vfa[0].mask), 0);
  EXPECT_EQ(vfa[0].pistonFlag, 1);
  host.posted.clear();
  const CPoint inside[4] = {vf->infoOD.CenterPoint(), vf->infoOS.CenterPoint(), vf->complaintsOD.CenterPoint(),
                            vf->complaintsOS.CenterPoint()};
  for (const CPoint& p : inside) ui::Click(vf.get(), p);
  ui::RunUntilIdle();
  // The first number tells the target, 1 for the info areas and 0 for the complaints; the second
  // is the eye, 0 right and 1 left.
  EXPECT_EQ(ShowsPosted(host), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {1, 1}, {0, 0}, {0, 1}}));
  ui::MoveMouse(vf.get(), inside[3]);
  EXPECT_EQ(vf->complaintsHover(), 2);
  EXPECT_EQ(vf->linkHover(), 0);
  // Here the pop-up opens to the left of the pointer, where the single screen puts it 20 pixels to
  // the right.
  EXPECT_EQ(WindowRectIn(vf.get(), &vf->links.popup).left, inside[3].x - 170);

  // "Return to default" from the map: refraction maps, HO Total everywhere.
  EXPECT_NE(MenuLines::Line(MenuOf(*vf, 0), 351), "");
  vf->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(MenuLines::Line(MenuOf(*vf, 0), 351), "");
  EXPECT_EQ(vfa[3].type, MAP_REFRACTION);
  // The command was sent from display 0, but it resets all six records.
  for (const CMapSettings& r : vfa) EXPECT_EQ(GetMaskType(r.mask), 4);
}

TEST_F(QuenbyTwoExamTest, VisualFunctionWithOneEye)
{
  vf = std::make_unique<CWFQuenbyVfaWnd>(&host, CRect(0, 0, 1500, 900), nullptr, nullptr, &left, vfa);
  // The active index stays 0 although that slot is empty when the right exam is null, so code
  // using m_Active has to allow for a null display.
  EXPECT_EQ(vf->m_Active, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vf->m_pDispWnd[i], nullptr) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NE(vf->m_pDispWnd[i], nullptr) << i;
  EXPECT_FALSE(vf->zoneSliderOD.GetSafeHwnd());
  // With only the left exam the scale ends at its own 2500, and the cap moves from 0.8 to the top.
  EXPECT_DOUBLE_EQ(vf->capOS, 1.0);
}

TEST_F(QuenbyTwoExamTest, BothEyesSliders)
{
  // The exams are passed left first on purpose: the screen sorts them by eye, not by argument
  // order.
  dbl = std::make_unique<CWFDoubleQuenbyWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &left, &exam, both);
  EXPECT_EQ(dbl->rightExam, &exam);
  EXPECT_EQ(dbl->leftExam, &left);
  EXPECT_DOUBLE_EQ(dbl->fullZonePos[1], 0.8);
  EXPECT_DOUBLE_EQ(dbl->sliders[1].m_Pos, 0.8);
  SaveRender(&host, "quenby-both-eyes");

  Slide(*dbl, dbl->sliders[1], WM_SLIDER_MOVING, 0.9);
  EXPECT_DOUBLE_EQ(dbl->sliders[1].m_Pos, 0.8);
  // The drag to 0.9 stops at 0.8, and the right eye takes the same 2500 although it could go
  // further.
  for (const CMapSettings& r : both) EXPECT_EQ(r.zoneRadius, 2500);
  EXPECT_EQ(Utf8(dbl->zoneLabels[0]), "5.00 mm");
  EXPECT_EQ(Utf8(dbl->zoneLabels[1]), "5.00 mm");

  Slide(*dbl, dbl->sliders[0], WM_SLIDER_MOVING, 1.0);
  EXPECT_EQ(both[0].zoneRadius, 3000);
  EXPECT_EQ(Utf8(dbl->zoneLabels[0]), "6.00 mm");
  // The right eye alone goes on to 3000; the left knob and label stay at that eye's own limit.
  EXPECT_DOUBLE_EQ(dbl->sliders[1].m_Pos, 0.8);
  EXPECT_EQ(Utf8(dbl->zoneLabels[1]), "5.00 mm");

  ui::ClearCursorWarps();
  dbl->sliders[0].m_DownPoint = CPoint(6, 50);
  Slide(*dbl, dbl->sliders[0], WM_SLIDER_RELEASED, 0.57);
  // 0.57 stands for 1925, which snaps to 2000.
  for (const CMapSettings& r : both) EXPECT_EQ(r.zoneRadius, 2000);
  EXPECT_EQ(Utf8(dbl->zoneLabels[0]), "4.00 mm");
  EXPECT_EQ(Utf8(dbl->zoneLabels[1]), "4.00 mm");
  EXPECT_DOUBLE_EQ(dbl->sliders[1].m_Pos, dbl->sliders[0].m_Pos);
  CPoint knob(13, dbl->sliders[0].GetKnobY());
  dbl->sliders[0].ClientToScreen(&knob);
  ASSERT_EQ(ui::CursorWarps().size(), 1u);
  EXPECT_EQ(ui::CursorWarps()[0], knob);

  dbl->SendMessage(WM_COMMAND, 338, 0);
  for (const CMapSettings& r : both) EXPECT_EQ(r.zoneRadius, 500);
  dbl->SendMessage(WM_COMMAND, 335, 0);
  // The full-zone command gives each eye its own maximum instead of a common one. Records 0 and 1
  // belong to the right eye, 2 and 3 to the left.
  EXPECT_EQ((std::vector<int>{both[0].zoneRadius, both[2].zoneRadius}), (std::vector<int>{3000, 2500}));
}

TEST_F(QuenbyTwoExamTest, BothEyesSwitchMenuAndLink)
{
  dbl = std::make_unique<CWFDoubleQuenbyWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, both);
  EXPECT_EQ(Utf8(dbl->switchButtons[0].m_Tip), "Switch to map");
  dbl->SendMessage(WM_COMMAND, 339, 0);
  EXPECT_EQ(both[0].type, MAP_REFRACTION);
  EXPECT_EQ(both[1].type, MAP_REFRACTION);
  // Each eye has its own switch, so the left eye's records keep their chart.
  EXPECT_EQ(both[2].type, MAP_ACUITY);
  EXPECT_EQ(Utf8(dbl->switchButtons[0].m_Tip), "Switch to Visual Acuity");
  dbl->SendMessage(WM_COMMAND, 339, 0);
  EXPECT_EQ(both[0].type, MAP_ACUITY);

  EXPECT_EQ(MenuLines::Line(MenuOf(*dbl, 0), 351), "");
  // This screen's default is mask 0, so mask 4, the default on the visual-function screen, counts
  // as a departure here.
  SetMask(both[0].mask, 4);
  EXPECT_NE(MenuLines::Line(MenuOf(*dbl, 0), 351), "");
  dbl->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(GetMaskType(both[0].mask), 0);

  host.posted.clear();
  ui::Click(dbl.get(), dbl->middleBlocks[1].CenterPoint());
  ui::Click(dbl.get(), dbl->firstBlocks[0].CenterPoint());
  ui::RunUntilIdle();
  // Only the middle block is a link; the click on the first block posts nothing.
  EXPECT_EQ(ShowsPosted(host), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}}));
  ui::MoveMouse(dbl.get(), dbl->middleBlocks[0].CenterPoint());
  EXPECT_EQ(dbl->hoverState(), 1);
}

}  // namespace
