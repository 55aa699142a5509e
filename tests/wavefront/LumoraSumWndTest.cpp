// The lens-order screen on the known exam: its lens panel's lines, the whole-surface wavefront
// map, the menus of its three cells and the editing commands that save the exam.
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/XPMenu.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/PanelText.h"
#include "screens/wavefront/LumoraSumWnd.h"
#include "settings/Settings.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <memory>

namespace korvane::test {
namespace {

// Opens the lens-order screen on the fixture's exam and on private copies of three map records,
// then checks it through its public members. The panel text comes from a static function that
// takes the exam, so tests change exam fields and ask again without reopening the screen. Map
// records work the other way: they must be set before OpenLumora, because opening rewrites them.
// The lens dialog is replaced through a global hook whose answer and call count live in the two
// variables here.
int g_dialogAnswer = IDCANCEL;
int g_dialogs = 0;
int AnswerLensDlg(CWnd*, CEyeImage*)
{
  ++g_dialogs;
  return g_dialogAnswer;
}

class LumoraTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function; this check stops the
    // setup here instead of carrying on with a half-built fixture.
    ASSERT_FALSE(HasFatalFailure());
    // Copies of records 62 to 64, so what the screen writes into its records does not reach the
    // global settings.
    for (int i = 0; i < 3; ++i) lensRecords[i] = g_Settings.maps[62 + i];
  }
  void TearDown() override
  {
    // The screen goes before the base teardown, since it was built on the fixture's host window
    // and exam.
    lumora.reset();
    g_OpenLensDlgHook = nullptr;
    WavefrontTest::TearDown();
  }
  CLumoraSumWnd& OpenLumora()
  {
    // Closes the old screen first; assignment alone would build the new one while the old still
    // stood on the same host and records.
    lumora.reset();
    lumora = std::make_unique<CLumoraSumWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, nullptr, lensRecords);
    return *lumora;
  }
  // Needs OpenLumora first, as the text is measured on the open screen's memory DC. 480 is the
  // panel width the lines must fit.
  std::vector<CString> Lines()
  {
    CMFont font(22, 400, L"Arial");
    return CLumoraSumWnd::LensPanelLines(exam, lumora->m_MemDC, &font, 480);
  }
  CMapSettings lensRecords[3]{};
  std::unique_ptr<CLumoraSumWnd> lumora;
};

TEST_F(LumoraTest, LensPanelLinesFollowTheEnteredData)
{
  OpenLumora();
  struct Case {
    const char* name;
    double power;
    int baseCurve;
    double sphere, cylinder;
    int axis;
    const wchar_t *powerLine, *curveLine, *refractionLine;
  };
  // The huge values 1e9 and 1000000000 mean not entered and give dashes or leave the axis out,
  // while zero is a real entry: 0.00 D, x 0°. Base curve codes 0 and 3 both read Unknown.
  const Case cases[] = {
      {"nothing entered", 1e9, 0, 1e9, 1e9, 1000000000, L"   Power  --.-- D", L"   Base Curve  Unknown",
       L"   Sph  --.-- D   Cyl  --.-- D"},
      {"median, axis", -2.5, 1, -1.25, -0.75, 90, L"   Power  -2.50 D", L"   Base Curve  Median",
       L"   Sph  -1.25 D   Cyl  -0.75 D x 90\u00B0"},
      {"steep, no axis", 3.0, 2, 0.5, 1e9, 1000000000, L"   Power  3.00 D", L"   Base Curve  Steep",
       L"   Sph  0.50 D   Cyl  --.-- D"},
      {"unknown code", 0.0, 3, 1e9, 0.0, 0, L"   Power  0.00 D", L"   Base Curve  Unknown",
       L"   Sph  --.-- D   Cyl  0.00 D x 0\u00B0"},
  };
  for (const Case& c : cases) {
    exam.m_trialLensPower = c.power;
    exam.m_baseCurve = c.baseCurve;
    exam.m_manifestSphere = c.sphere;
    exam.m_manifestCylinder = c.cylinder;
    exam.m_manifestAxis = c.axis;
    exam.m_otherBaseCurve = L"toric";
    exam.m_lensNotes = L"";
    const std::vector<CString> l = Lines();
    ASSERT_EQ(l.size(), 7u) << c.name << ": an empty note draws no line";
    EXPECT_EQ(l[0], CString(L" Acquisition Lens")) << c.name;
    EXPECT_EQ(l[1], CString(c.powerLine)) << c.name;
    EXPECT_EQ(l[2], CString(c.curveLine)) << c.name;
    EXPECT_EQ(l[3], CString(L"   Other  toric")) << c.name;
    EXPECT_EQ(l[4], CString(L" Manifest Refraction")) << c.name;
    EXPECT_EQ(l[5], CString(c.refractionLine)) << c.name;
    EXPECT_EQ(l[6], CString(L" Lumora Notes")) << c.name;
  }
}

TEST_F(LumoraTest, NotesAreCutToThePanelAndTenLines)
{
  OpenLumora();
  exam.m_lensNotes = L"one\ntwo\nthree";
  std::vector<CString> l = Lines();
  // Seven fixed lines plus three of notes. A note line keeps its own newline and gets a blank
  // after it, hence the odd ending of the first.
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[7], CString(L"   one\n "));
  EXPECT_EQ(l[9], CString(L"   three "));

  exam.m_lensNotes = L"";
  for (int k = 0; k < 12; ++k) exam.m_lensNotes += L"n\n";
  EXPECT_EQ(Lines().size(), 7u + 10u) << "a twelve-line note shows ten";

  // A long note is cut at blanks, and no line is wider than the panel.
  exam.m_lensNotes = L"";
  for (int k = 0; k < 40; ++k) exam.m_lensNotes += L"word ";
  CMFont font(22, 400, L"Arial");
  l = Lines();
  // Eight lines would mean the note stayed in one piece; more than eight proves it was wrapped.
  ASSERT_GT(l.size(), 8u);
  for (size_t k = 7; k < l.size(); ++k) {
    EXPECT_LE(PanelTextWidth(lumora->m_MemDC, &font, l[k]), 480) << k;
    // One blank is the note's own after "word" and one is added to each line; a cut inside a word
    // would leave only one.
    EXPECT_EQ(l[k].Right(2), CString(L"  ")) << "cut after a blank: " << k;
  }
}

TEST_F(LumoraTest, WavefrontMapShowsTheWholeSurfaceWhateverTheRecordHeld)
{
  // The record starts out contrary to what is expected: a small zone, term 12 alone, numbers and
  // pupil shown. Only the opening of the screen can then account for the values checked below.
  lensRecords[1].zoneRadius = 1500;
  for (int k = 0; k < kZernikeTerms; ++k) lensRecords[1].mask[k] = k == 12 ? 1 : 0;
  lensRecords[1].showNumbers = lensRecords[1].showPupil = 1;
  CLumoraSumWnd& s = OpenLumora();
  EXPECT_EQ(lensRecords[1].zoneRadius, 5000);
  // The first three terms are off, while 3 and 44 stand for the rest being on, though only 12 was
  // on before.
  EXPECT_EQ(lensRecords[1].mask[0] + lensRecords[1].mask[1] + lensRecords[1].mask[2], 0);
  EXPECT_EQ(lensRecords[1].mask[3], 1);
  EXPECT_EQ(lensRecords[1].mask[44], 1);
  auto* map = dynamic_cast<CEyeWnd*>(s.m_pDispWnd[1]);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_TypeLines[0], CString(L"Wavefront Map"));
  EXPECT_EQ(map->m_TypeLines[2], CString(L"6.00 mm"));
  EXPECT_EQ(map->m_ShowNumbers, 0);
  EXPECT_EQ(map->m_ShowPupil, 0);
  EXPECT_EQ(map->m_ShowMap, 1);
  EXPECT_EQ(s.m_pDispWnd[2], nullptr);
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, exam.m_wavefront.m_r);
  SaveRender(&s, "lumora-screen");
}

TEST_F(LumoraTest, CellMenus)
{
  CLumoraSumWnd& s = OpenLumora();
  // Makes a cell active and builds its menu into a new CXPMenu, so entries of the cell asked
  // before cannot show up in the dump.
  auto menuOf = [&](int i) {
    s.m_Active = i;
    delete s.m_pMenu;
    s.m_pMenu = new CXPMenu;
    s.BuildContextMenu();
    return Utf8(s.m_pMenu->Dump());
  };
  const std::string eye = menuOf(0);
  EXPECT_NE(eye.find("Show lens dots"), std::string::npos);
  // A dumped entry is the command id, a mark and the text, parted by tabs; 5050 is the id the
  // dialog test sends.
  EXPECT_NE(eye.find("5051\t-\tEdit pupil, limbus and vertex"), std::string::npos) << eye;
  EXPECT_NE(eye.find("5050\t-\tEdit lens dots"), std::string::npos) << eye;
  const std::string axial = menuOf(2);
  EXPECT_NE(axial.find("Diopters"), std::string::npos) << axial;
  EXPECT_NE(axial.find("> Map middle value"), std::string::npos) << axial;
  EXPECT_EQ(menuOf(1).find("Diopters"), std::string::npos);
}

// The save itself is seen in the running program; here the dialog is reached only with a picture.
TEST_F(LumoraTest, LensDotsDialogNeedsAPicture)
{
  CLumoraSumWnd& s = OpenLumora();
  g_OpenLensDlgHook = &AnswerLensDlg;
  struct Case {
    const char* name;
    bool picture;
    int answer;
    int dialogs;
  };
  // The first row answers OK yet expects no dialog, so the missing picture alone must stop the
  // command.
  const Case cases[] = {
      {"no picture", false, IDOK, 0},
      {"cancel", true, IDCANCEL, 1},
      {"ok", true, IDOK, 1},
  };
  for (const Case& c : cases) {
    // The screen was opened on this same exam, so changing its picture now is enough; no reopening
    // is needed.
    if (c.picture) PaintEyeImage(exam.m_eyeImage);
    else exam.m_eyeImage = CEyeImage();
    g_dialogAnswer = c.answer;
    g_dialogs = 0;
    // SendMessage returns only after the command has been handled, so the count can be read at
    // once.
    s.SendMessage(WM_COMMAND, MAKEWPARAM(5050, 0), 0);
    EXPECT_EQ(g_dialogs, c.dialogs) << c.name;
  }
}

}  // namespace
}  // namespace korvane::test
