// The visual function analysis screen: each eye on its side, the zones of the two eyes kept in
// step while they fit both exams, the panels, the menu and "Return to default".
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "exam/ZernikeMask.h"
#include "screens/wavefront/WFDoubleSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <memory>

namespace {

using namespace korvane::test;

// Opens the two-eye screen on a right exam with a 3 mm scan and a left one with 2.5 mm, and checks
// what it does to the six settings records behind its cells. Cells 0 to 2 are the right eye's map,
// PSF and letter, and cells 3 to 5 the left eye's. The screen works on the records themselves, so
// a test writes to them, rebuilds or sends a message, and then reads records and children. This
// struct only makes the protected menu helper of SummaryTest callable.
struct MenuLines : SummaryTest {
  using SummaryTest::Line;
};

// A left eye with a 2.5 mm scan radius.
const CWFExam& LeftEyePrototype()
{
  // Processed once and kept for the whole run; the fixture copies it into left, so a test never
  // changes the shared object.
  static const CWFExam* e = [] {
    auto* x = new CWFExam();
    wftest::MakeExam(*x, wftest::MakeSurface(3000.0, {{4, 1.2}, {5, 0.3}, {7, 0.15}, {12, 0.1}}), 2500.0);
    x->m_header.examId = GUID{0x5a5a0003, 1, 2, {4}};
    // The eye number, and not the order of the arguments, decides the side: 2 goes to the left-eye
    // cells.
    x->m_header.eye = 2;
    x->m_header.type = 1;
    x->Process();
    return x;
  }();
  return *e;
}

class BothEyesTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    left = LeftEyePrototype();
    // Settings records 21 to 26 are copied in order, so the changes that the screen and the tests
    // make stay out of the global settings.
    for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];
  }
  void TearDown() override
  {
    vfa.reset();
    WavefrontTest::TearDown();
  }
  void OpenVfa(CWFExam* first, CWFExam* second)
  {
    vfa.reset();
    // Either exam may be null, which leaves that eye's cells empty. The screen is given the
    // addresses of the exams and of six, so it has to be closed before they go.
    vfa = std::make_unique<CWFDoubleSumWnd>(&host, CRect(0, 0, 1500, 900), nullptr, first, second, six);
  }
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(vfa->m_pDispWnd[i]); }
  std::string Menu(int index)
  {
    vfa->m_Active = index;
    delete vfa->m_pMenu;
    vfa->m_pMenu = new CXPMenu;
    vfa->BuildContextMenu();
    return Utf8(vfa->m_pMenu->Dump());
  }
  // Builds the children again after a test has written to six. With cell 0 active, a zone that
  // fits both exams is passed on from six[0] to the other records.
  void Rebuild(int active)
  {
    vfa->m_Active = active;
    vfa->CreateChildDisplay();
  }

  CWFExam left;
  CMapSettings six[6]{};
  std::unique_ptr<CWFDoubleSumWnd> vfa;
};

TEST_F(BothEyesTest, EachEyeOnItsSideWhateverTheOrder)
{
  OpenVfa(&left, &exam);  // the left eye passed first
  EXPECT_EQ(Utf8(vfa->GetTitle()), "Visual Function Analysis Display");
  EXPECT_EQ(vfa->rightExam, &exam);
  EXPECT_EQ(vfa->leftExam, &left);
  EXPECT_EQ(CRect(vfa->m_Rect[1]), CRect(503, 90, 746, 284));
  EXPECT_EQ(CRect(vfa->m_Rect[6]), CRect(9, 495, 494, 891));
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(WindowRectIn(vfa.get(), Child(i)), CRect(vfa->m_Rect[i])) << i;
  }
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(0))->m_pWFExam, &exam) << "the right eye in rectangles 0 to 2";
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(3))->m_pWFExam, &left);
  EXPECT_EQ(Child(1)->m_CorrectionButton, nullptr) << "no correction on the PSF";
  EXPECT_NE(Child(0)->m_CorrectionButton, nullptr);
  EXPECT_TRUE(vfa->m_Buttons[0].GetSafeHwnd() != nullptr);
  EXPECT_TRUE(vfa->m_Buttons[1].GetSafeHwnd() != nullptr);
  SaveRender(vfa.get(), "wf-vfa");

  // With one exam the limit is that exam's own 2,500 µm, and the missing eye gets neither children
  // nor a details button.
  OpenVfa(nullptr, &left);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Child(i), nullptr) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NE(Child(i), nullptr) << i;
  EXPECT_EQ(vfa->m_Buttons[0].GetSafeHwnd(), nullptr) << "no right-eye details button";
  EXPECT_NE(vfa->m_Buttons[1].GetSafeHwnd(), nullptr);
  EXPECT_EQ(g_MaxZoneRadius, 2500.0);
}

TEST_F(BothEyesTest, ZonesStayInStepWhileTheyFitBothExams)
{
  OpenVfa(&exam, &left);
  EXPECT_EQ(vfa->m_Active, 0);
  EXPECT_EQ(vfa->m_ZoneStepA, 0) << "the right eye shows a zone the left cannot reach";
  // The right eye keeps its whole 3,000 µm while the left is held to 2,500 µm; the cells print
  // these as diameters, 6.00 and 5.00 mm.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(six[i].zoneRadius, i < 3 ? 3000 : 2500) << i;
  EXPECT_EQ(Utf8(Child(0)->m_TypeLines[2]), "6.00 mm");
  EXPECT_EQ(Utf8(Child(3)->m_TypeLines[2]), "5.00 mm");
  EXPECT_EQ(g_MaxZoneRadius1, 3000.0);
  EXPECT_EQ(g_MaxZoneRadius2, 2500.0);

  // Both zones fit the two exams, so the value in six[0] reaches all six records. m_ZoneStepB
  // tells the cases apart: it is 0 at 2000 and 1 at 2500, where the left exam's limit is reached.
  struct Case {
    int zone;
    int stepB;
    const char* line;
  } cases[] = {{2000, 0, "4.00 mm"}, {2500, 1, "5.00 mm"}};
  for (const Case& c : cases) {
    six[0].zoneRadius = c.zone;
    Rebuild(0);
    EXPECT_EQ(vfa->m_ZoneStepA, 1) << c.zone;
    EXPECT_EQ(vfa->m_ZoneStepB, c.stepB) << c.zone;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(six[i].zoneRadius, c.zone) << c.zone << " " << i;
    EXPECT_EQ(Utf8(Child(0)->m_TypeLines[2]), c.line);
    EXPECT_EQ(Utf8(Child(3)->m_TypeLines[2]), c.line);
  }
}

TEST_F(BothEyesTest, CellTypesAreForcedAndReturnToDefaultOnALetterKeepsTheMaps)
{
  // These types do not belong in their cells and are replaced on opening, and the letter size of
  // 35 becomes 40.
  six[0].type = 12;
  six[1].type = 11;
  six[2].letterSize = 35;
  OpenVfa(&exam, &left);
  EXPECT_EQ(six[0].type, MAP_REFRACTION);
  EXPECT_EQ(six[1].type, MAP_PSF);
  EXPECT_EQ(six[2].type, MAP_ACUITY);
  EXPECT_EQ(six[2].letterSize, 40);

  // Unlike the 12 written before opening, a wavefront type is accepted in the map cell and
  // survives the rebuild.
  six[0].type = MAP_WAVEFRONT;
  six[0].GetColorScale().step = 0.75;
  for (int i = 0; i < 6; ++i) SetMask(six[i].mask, SettingsMask::Coma);
  six[2].letterType = 1;
  six[2].letterSize = 100;
  six[2].letterRotation = 90;
  Rebuild(2);
  const std::string menu = Menu(5);
  EXPECT_FALSE(MenuLines::Line(menu, 351).empty());
  EXPECT_TRUE(MenuLines::Line(menu, 5056).empty()) << "the map types only on a map";
  // The command is given on cell 5, the left eye's letter, yet the letter settings it resets are
  // those in six[2], and the masks in all six records.
  vfa->m_Active = 5;
  vfa->SendMessage(WM_COMMAND, 351, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMaskType(six[i].mask), SettingsMask::HoTotal) << i;
  EXPECT_EQ(six[2].letterType, 0);
  EXPECT_EQ(six[2].letterSize, 70);
  EXPECT_EQ(six[2].letterRotation, 0);
  EXPECT_EQ(six[0].type, MAP_WAVEFRONT) << "the maps keep their type";
  EXPECT_EQ(six[0].GetColorScale().step, 0.75) << "and their colours";
  EXPECT_TRUE(MenuLines::Line(Menu(5), 351).empty());
  EXPECT_FALSE(MenuLines::Line(Menu(0), 351).empty()) << "a wavefront map is not the maps' default";
}

TEST_F(BothEyesTest, MiddleAndStepPassBetweenTheTwoMapsAndDetailsSwitchBothPanels)
{
  six[0].hideDetails = 1;
  OpenVfa(&exam, &left);
  auto* right = dynamic_cast<CEyeWnd*>(Child(0));
  auto* leftMap = dynamic_cast<CEyeWnd*>(Child(3));
  ASSERT_NE(right, nullptr);
  ASSERT_NE(leftMap, nullptr);
  right->m_Middle = 1.5;
  vfa->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)right, 0);
  EXPECT_EQ(leftMap->m_Middle, 1.5);
  leftMap->m_Step = 0.25;
  vfa->SendMessage(WM_SCALE_STEP_SET, (WPARAM)leftMap, 0);
  EXPECT_EQ(right->m_Step, 0.25);
  // The left map gets a value of its own before the PSF cell sends, so a middle passed on by
  // mistake would show up as -2.0 in the right map.
  leftMap->m_Middle = -2.0;
  vfa->SendMessage(WM_SCALE_MIDDLE_SET, (WPARAM)Child(1), 0);
  EXPECT_EQ(right->m_Middle, 1.5) << "no other cell sends";

  for (int k = 0; k < 2; ++k) EXPECT_EQ(Utf8(vfa->m_Buttons[k].m_Tip), "Show Details") << k;
  SaveRender(vfa.get(), "wf-vfa-compact");
  // This is the right eye's button, but both panels follow the one flag in six[0], so both tips
  // have to change.
  vfa->SendMessage(WM_COMMAND, 362, 0);
  EXPECT_EQ(six[0].hideDetails, 0);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Utf8(vfa->m_Buttons[k].m_Tip), "Hide Details") << k;
  g_Printing = 1;
  vfa->CreateChildDisplay();
  vfa->RepaintMemDC();
  SaveRender(vfa.get(), "wf-vfa-print");
  EXPECT_EQ(vfa->m_MemDC.GetPixel(3, 3), RGB(255, 255, 255));
}

}  // namespace
