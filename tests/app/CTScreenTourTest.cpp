// The topography screens of the full edition, reached as the operator reaches them, on every patient
// of the tour: the topography panel's displays, every map kind a summary cell offers, the
// comparison, both eyes, the iris-imaging overlay from the summary's menu and the colour image of
// a new acquisition.
#include "tests/app/ScreenTour.h"

#include "app/DisplayTables.h"
#include "app/MainWndHooks.h"
#include "database/SelectExamDlg.h"
#include "device/CTAcquisition.h"
#include "display/MemWnd.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "settings/NewSettings.h"

#include <algorithm>
#include <iterator>

namespace apptest {
namespace {

class CTScreenTourTest : public ScreenTourTest {
protected:
  void SetUp() override
  {
    ScreenTourTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // What the operator switches on in Settings: every topography display on its panel.
    CNewSettings& ns = g_NewSettings;
    std::fill(std::begin(ns.ctDisplaySelection), std::end(ns.ctDisplaySelection), 1);
  }
  void TearDown() override
  {
    g_ColorImageTaken = 0;
    ScreenTourTest::TearDown();
  }
  CSumWnd* Shown() { return dynamic_cast<CSumWnd*>(main->m_Display); }
  // A command of the menu that the right click on a cell of the shown summary opens.
  void CellCommand(int cell, UINT command)
  {
    CSumWnd* summary = Shown();
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(summary->m_pDispWnd[cell], nullptr) << cell;
    ui::UiScript script;
    script.AnswerMenu(command);
    CRect r;
    summary->m_pDispWnd[cell]->GetClientRect(&r);
    ui::Click(summary->m_pDispWnd[cell], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
  }
};

TEST_P(CTScreenTourTest, PanelDisplaysOfEachPatient)
{
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    for (auto [eye, id] : {std::pair{"od", t->od.ct}, std::pair{"os", t->os.ct}}) {
      SCOPED_TRACE(eye);
      ViewExams(t->patient, {id});
      ASSERT_FALSE(HasFatalFailure());
      const std::string at = std::string(name) + "-" + eye;
      Press(1050);  // the rings
      ASSERT_EQ(main->m_DisplayId, 12);
      Keep(at + "-rings");
      for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        Press(kCTDisplayButtons[k]);
        // A display set to iris imaging opens the overlay instead of its summary.
        ASSERT_TRUE(Shown() || (main->m_OverlayWnd && main->m_OverlayWnd->IsWindowVisible()));
        Keep(at + "-ct" + std::to_string(k));
        // The CT summary of the cone's eyes reads it as a keratoconus suspect, and of no other.
        if (k == 0 && Shown()) {
          std::vector<DCTextEntry> log;
          Shown()->m_MemDC.SetTextLog(&log);
          Shown()->RepaintMemDC();
          Shown()->m_MemDC.SetTextLog(nullptr);
          const bool suspect = std::any_of(log.begin(), log.end(), [](const DCTextEntry& e) { return e.text == L" Suspect Keratoconus?"; });
          EXPECT_EQ(suspect, t == &keratoconic) << "the suspect line";
        }
      }
    }
  }
}

// Every kind of map a cell of the summary offers, chosen from its menu in a small cell.
TEST_P(CTScreenTourTest, MapKindsInASmallCellOfTheSummary)
{
  struct Kind {
    const char* name;
    std::vector<UINT> commands, undo;  // undo: the switches turned back off after the picture
  };
  const Kind kinds[] = {
    {"keratometry", {5081}, {}},   {"axial", {5071}, {}}, {"z-elevation-3d", {5074, 5099}, {5099}},
    {"local-roc", {5072}, {}},     {"refractive", {5073}, {}},        {"wavefront", {5075}, {}},
    {"rms", {5076}, {}},           {"eye-image", {5070}, {}},         {"acuity", {5059}, {}},
  };
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    Press(kCTDisplayButtons[0]);  // the summary, "CT Summary"
    ASSERT_EQ(main->m_DisplayId, 13);
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.name);
      for (UINT command : k.commands) {
        CellCommand(0, command);
        ASSERT_FALSE(HasFatalFailure());
      }
      Keep(std::string(name) + "-cell-" + k.name);
      for (UINT command : k.undo) CellCommand(0, command);
    }
  }
}

TEST_P(CTScreenTourTest, ComparisonAndBothEyes)
{
  // The normal right eye against its exam a year later.
  ViewExams(normal.patient, {normal.laterOD.ct});
  ASSERT_FALSE(HasFatalFailure());
  PressPicking(1055, normal.od.ct);
  ASSERT_EQ(main->m_DisplayId, kCTCompareDisplayId);
  Keep("normal-ct-compare");
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    Press(1056);
    ASSERT_EQ(main->m_DisplayId, kCTBothEyesDisplayId);
    Keep(std::string(name) + "-ct-both-eyes");
  }
}

TEST_P(CTScreenTourTest, IrisOverlayFromTheSummaryMenu)
{
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    Press(kCTDisplayButtons[0]);
    ASSERT_EQ(main->m_DisplayId, 13);
    CellCommand(0, 307);  // "Brenn Iris Imaging"
    ASSERT_FALSE(HasFatalFailure());
    auto* overlay = dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
    ASSERT_TRUE(overlay && overlay->IsWindowVisible());
    SavePicture(overlay, "tour-" + std::string(name) + "-iris-overlay-" + size + ".png");
    // Two rays placed in the scale mode: the angle between them is written on the photograph.
    ui::Click(overlay, overlay->m_MarkerRect[1].CenterPoint());
    ui::RunUntilIdle();
    ASSERT_EQ(overlay->m_DynamicScale, 1);
    const POINT v = overlay->Vertex();
    const int reach = overlay->m_rh / 4;
    for (CPoint at : {CPoint(v.x + reach, v.y - reach / 2), CPoint(v.x - reach / 3, v.y - reach)}) {
      ui::Click(overlay, at);
      ui::RunUntilIdle();
    }
    ASSERT_EQ(overlay->m_RaysShown, 1);
    SavePicture(overlay, "tour-" + std::string(name) + "-iris-overlay-rays-" + size + ".png");
    // Back to the summary, as its close command returns.
    main->PostMessage(WM_CLOSE_IRIS_VIEW, (WPARAM)-1, 0);
    ui::RunUntilIdle();
    ASSERT_NE(Shown(), nullptr);
  }
}

TEST_P(CTScreenTourTest, ColourImageOfANewAcquisition)
{
  // A topography exam as the acquisition leaves it for review, with a colour picture taken: the
  // simulated instrument's eye picture stands for it.
  ViewExams(keratoconic.patient, {keratoconic.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  main->FreeExams();
  auto* exam = new CCTExam(SimulatedCTOf(1, Cornea::Keratoconic));
  exam->m_header.examId = tables_test::NewGuid();
  exam->m_header.patientId = keratoconic.patient.id;
  exam->m_header.linkedExamId = GUID_NULL;
  exam->m_colorImage = exam->m_eyeImage;
  main->m_CTExams[0] = exam;
  main->m_CTCount = 1;
  main->m_WFCount = 0;
  main->HideExamPage();
  main->m_Page = 3;
  main->m_DisplayId = 0;
  main->ShowButton(1040, TRUE);
  main->ShowButton(1041, TRUE);
  EXPECT_EQ(RunMainWndCommandHook(*main, 1050), 1);
  ui::RunUntilIdle();
  ASSERT_EQ(main->m_DisplayId, 12);
  Keep("keratoconic-review-rings");
  g_ColorImageTaken = 1;
  Press(1040);
  ASSERT_EQ(main->m_DisplayId, 50);
  Keep("keratoconic-colour-image");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CTScreenTourTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
