// The combined screens of a wavefront and topography pair and the toric planner's views, reached
// as the operator reaches them in the full edition, on every patient of the tour.
#include "tests/app/ScreenTour.h"

#include "app/DisplayTables.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "planner/PlanBigWnd.h"
#include "planner/PlanWnd.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "tests/planner/PlannerRoad.h"

#include <cctype>
#include <initializer_list>
#include <set>

namespace apptest {
namespace {

class CombinedScreenTourTest : public ScreenTourTest {
protected:
  // The combined displays of those entries on the panel (0 to 8 the combined selection, 9 Angle
  // K/A, 10 the toric check) and the lens-order screen, as Settings switches them on; Settings
  // offers seven at most.
  static void OfferCombinedDisplays(std::initializer_list<int> entries)
  {
    ASSERT_LE(entries.size(), 7u);
    for (int& on : g_NewSettings.wfCtDisplaySelection) on = 0;
    for (int& on : g_NewSettings.wfCtDisplaySelection2) on = 0;
    for (int e : entries) (e < 9 ? g_NewSettings.wfCtDisplaySelection[e] : g_NewSettings.wfCtDisplaySelection2[e - 9]) = 1;
    g_Settings.lumoraEnabled = 1;
  }
  // A picture name from a button's caption: "Orlith - MD" becomes "orlith-md".
  std::string Slug(int id)
  {
    std::string s;
    for (wchar_t c : std::wstring(main->Button(id)->m_Text.GetString())) {
      if (c < 128 && std::isalnum((int)c))
        s += (char)std::tolower((int)c);
      else if (!s.empty() && s.back() != '-')
        s += '-';
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? std::to_string(id) : s;
  }
  // The custom task buttons of the exam page break their captions between words only: a word
  // broken inside ("Evaluatio" over "n") reads as two.
  void ExpectTaskCaptionsInWholeWords()
  {
    for (int id = 387; id <= 391; ++id) {
      CBtn* b = main->Button(id);
      if (!b || !b->IsWindowVisible() || b->m_Text.IsEmpty()) continue;
      std::vector<DCTextEntry> log;
      b->m_MemDC.SetTextLog(&log);
      b->Repaint();
      b->m_MemDC.SetTextLog(nullptr);
      std::vector<std::wstring> words, drawn;
      int at = 0;
      for (CString w = b->m_Text.Tokenize(L" ", at); at >= 0; w = b->m_Text.Tokenize(L" ", at)) words.push_back(w.str());
      for (const DCTextEntry& e : log) {
        int in = 0;
        for (CString w = e.text.Tokenize(L" ", in); in >= 0; w = e.text.Tokenize(L" ", in)) drawn.push_back(w.str());
      }
      EXPECT_EQ(drawn, words) << WideToUtf8(b->m_Text.str());
    }
  }
  // The degree labels of the shown screen's curvature maps (or of all its maps), "90°" the
  // vertical reference among them, whatever the caption beside them: the caption comes down and
  // ends before them.
  void ExpectCurvatureMapDegreeLabels(const std::string& where, bool everyMap = false)
  {
    auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
    ASSERT_NE(summary, nullptr) << where;
    int maps = 0;
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CEyeWnd*>(summary->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible() || cell->m_Is3D || !EyeTypeHasGrid(cell->m_Type)) continue;
      if (!everyMap && (!cell->m_pCTExam || cell->m_Type < 31 || cell->m_Type > 34)) continue;
      ++maps;
      ExpectDegreeLabels(*cell, where + " cell " + std::to_string(c) + " (type " + std::to_string(cell->m_Type) + ") at " + size);
    }
    EXPECT_GT(maps, 0) << where << ": a topography map";
  }
  // Each given display button pressed in turn, its screen shown and kept.
  void PressAndKeep(const std::string& patient, std::initializer_list<int> ids)
  {
    for (int id : ids) {
      SCOPED_TRACE(id);
      Press(id);
      ASSERT_FALSE(HasFatalFailure());
      for (const auto& b : boxes.Boxes()) ADD_FAILURE() << WideToUtf8(std::wstring(b.text.GetString()));
      boxes.Clear();
      ASSERT_NE(main->m_Display, nullptr);
      ASSERT_TRUE(main->Button(id)->m_Down);
      Keep(patient + "-" + Slug(id));
    }
  }
};

// Each display of the combined panel and the lens-order screen beside it on each patient's
// right eye pair, in the two groups of seven that Settings lets the panel offer; Angle K/A on a
// pair taken on the visual axis, which it needs.
TEST_P(CombinedScreenTourTest, EveryDisplayOfTheCombinedPanel)
{
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    const Cornea cornea = t == &normal ? Cornea::Normal : t == &toric ? Cornea::Toric : Cornea::Keratoconic;
    const TourPair visualAxis = StoreVisualAxisPair(t->patient, cornea);
    OfferCombinedDisplays({0, 1, 2, 3, 4, 5, 6});
    ViewExams(t->patient, {t->od.wf, t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(main->m_PanelKind, 2);
    PressAndKeep(name, {1057, 1058, 1059, 1060, 311, 373, 385});
    ASSERT_FALSE(HasFatalFailure());
    Press(1027);
    ASSERT_EQ(main->m_DisplayId, 41);
    Keep(std::string(name) + "-lens-order");

    OfferCombinedDisplays({0, 7, 8, 9, 10});
    ViewExams(t->patient, {visualAxis.wf, visualAxis.ct});
    ASSERT_FALSE(HasFatalFailure());
    PressAndKeep(name, {407, 408, 415, 417});
    ASSERT_FALSE(HasFatalFailure());
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    ASSERT_EQ(main->m_Page, 1);
    Keep(std::string(name) + "-exam-page");
    ExpectTaskCaptionsInWholeWords();
  }
}

// The corneal map of both Orlith screens switched from its menu to each curvature kind and the
// elevation, on the normal and the keratoconic patient: its caption clear of the degree labels.
TEST_P(CombinedScreenTourTest, OrlithCornealMapKinds)
{
  OfferCombinedDisplays({0, 1, 2, 3, 4, 5, 6});
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.wf, t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    for (const wchar_t* screen : {L"Orlith - MD", L"Orlith - PT"}) {
      const int button = ButtonCalled(screen);
      ASSERT_NE(button, 0) << WideToUtf8(screen);
      Press(button);
      ASSERT_FALSE(HasFatalFailure());
      for (auto [kind, command] : {std::pair{"local-roc", 5072u}, std::pair{"refractive", 5073u}, std::pair{"z-elevation", 5074u}}) {
        auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
        ASSERT_NE(summary, nullptr);
        int cell = -1;
        for (int c = 0; c < 6 && cell < 0; ++c)
          if (auto* m = dynamic_cast<CEyeWnd*>(summary->m_pDispWnd[c]); m && m->m_pCTExam && m->m_Type >= 31 && m->m_Type <= 34) cell = c;
        ASSERT_GE(cell, 0) << "the corneal map";
        ui::UiScript script;
        script.AnswerMenu(command);
        CWnd* map = summary->m_pDispWnd[cell];
        CRect r;
        map->GetClientRect(&r);
        ui::Click(map, r.CenterPoint(), ui::Button::Right);
        ui::RunUntilIdle();
        Keep(std::string(name) + "-" + Slug(button) + "-" + kind);
        if (std::string(kind) != "z-elevation") ExpectCurvatureMapDegreeLabels(std::string(name) + "-" + Slug(button) + "-" + kind);
      }
    }
  }
}

// The both-eye overview's maps, small and large, each read "temporal" and "nasal" once, on the
// sides of the eye: a right eye's temporal side on the left of the picture, a left eye's on the
// right. A ringed word is drawn nine times, one pixel apart; the operator reads it once.
TEST_P(CombinedScreenTourTest, OverviewMapsReadEachSideWordOnce)
{
  OfferCombinedDisplays({0, 1, 2, 3, 4, 5, 6});
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.wf, t->od.ct});
    ASSERT_FALSE(HasFatalFailure());
    const int button = ButtonCalled(L"OU Overview");
    ASSERT_NE(button, 0);
    Press(button);
    ASSERT_FALSE(HasFatalFailure());
    auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
    ASSERT_NE(summary, nullptr);
    int maps = 0;
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CEyeWnd*>(summary->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible() || cell->m_Is3D || !EyeTypeHasGrid(cell->m_Type)) continue;
      const CExam* exam = cell->m_pCTExam ? static_cast<const CExam*>(cell->m_pCTExam) : cell->m_pWFExam;
      ASSERT_NE(exam, nullptr);
      ++maps;
      std::vector<DCTextEntry> log;
      cell->m_MemDC.SetTextLog(&log);
      cell->Repaint();
      cell->m_MemDC.SetTextLog(nullptr);
      std::map<std::wstring, std::vector<POINT>> read;  // each word's readings, at its first pass
      for (const DCTextEntry& e : log) {
        if (e.text != CString(L"nasal") && e.text != CString(L"temporal")) continue;
        auto& at = read[e.text.str()];
        const bool again = std::any_of(at.begin(), at.end(), [&](POINT p) { return std::abs(p.x - e.rect.left) <= 2 && std::abs(p.y - e.rect.top) <= 2; });
        if (!again) at.push_back({e.rect.left, e.rect.top});
      }
      const std::string at = std::string(exam->m_header.IsOD() ? "OD" : "OS") + " cell " + std::to_string(c) + " (display type " +
                             std::to_string(cell->m_Type) + ")";
      ASSERT_EQ(read[L"temporal"].size(), 1u) << at;
      ASSERT_EQ(read[L"nasal"].size(), 1u) << at;
      const bool temporalLeft = read[L"temporal"][0].x < cell->m_w / 2, nasalLeft = read[L"nasal"][0].x < cell->m_w / 2;
      EXPECT_EQ(temporalLeft, exam->m_header.IsOD()) << at;
      EXPECT_NE(nasalLeft, temporalLeft) << at;
    }
    EXPECT_EQ(maps, 4) << "the refraction and corneal maps of both eyes";
    Keep(std::string(name) + "-ou-overview-sides");
  }
}

// The toric planner on the toric patient: the plan display, its full-screen view, the
// calculator's dialog; then the plan of the toric check's planner, with the lens in.
TEST_P(CombinedScreenTourTest, ToricPlannerViews)
{
  OfferCombinedDisplays({0, 1, 10});
  ViewExams(toric.patient, {toric.od.wf, toric.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  // A temporal incision, at 180° on the right eye: its label lies where the side word is.
  CPlannerWnd* planner = OpenToricPlanner(*main, L"180");
  ASSERT_NE(planner, nullptr);
  ASSERT_EQ(main->m_CTExams[0]->m_preopToric.incisionAxis, 180);
  CPlanWnd* plan = planner->PlanDisplay();
  ASSERT_NE(plan, nullptr);
  Keep("planner-toric");

  PressAndWait(plan->alignmentButton, [&] { return main->m_DisplayId == 43; });
  auto* view = dynamic_cast<CPlanBigWnd*>(main->m_PlanBigWnd);
  ASSERT_NE(view, nullptr);
  Keep("planner-toric-view");
  // Reference marks placed in the scale mode: their numbers and angles lie on the photograph.
  ui::Click(view, view->checkRect2.CenterPoint());
  ui::RunUntilIdle();
  ASSERT_EQ(view->dynamicScale, 1);
  const CPoint centre((view->contentLeft + view->contentRight) / 2, (view->contentTop + view->contentBottom) / 2);
  const int reach = (view->contentBottom - view->contentTop) / 4;
  for (CPoint at : {CPoint(centre.x + reach, centre.y - reach / 3), CPoint(centre.x - reach / 2, centre.y + reach)}) {
    ui::Click(view, at);
    ui::RunUntilIdle();
  }
  Keep("planner-toric-view-marks");
  PressAndWait(static_cast<CPlanBigWnd*>(main->m_PlanBigWnd)->exitButton, [&] { return main->m_DisplayId == 42; });
  ASSERT_EQ(main->m_DisplayId, 42);

  bool shown = false;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      shown = true;
      SavePicture(&d, "tour-planner-toric-calculator-" + size + ".png");
      ui::PressButton(&d, IDCANCEL);
    });
    PressAndWait(planner->calcButton);
  }
  EXPECT_TRUE(shown);

  Press(417);
  auto* check = dynamic_cast<CWFCTTorAliWnd*>(main->m_Display);
  ASSERT_NE(check, nullptr);
  Keep("planner-toric-check");
  ExpectCurvatureMapDegreeLabels("the toric check", true);
  PressAndWait(check->m_PlannerButton);
  Keep("planner-toric-check-plan");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CombinedScreenTourTest, TourSizes(), TourSizeName);

// The plan of toric corneas steep at axes round the circle, T3, the lens turned "+1°" twice:
// the axis labels move round with the cornea and keep off the buttons over the plan.
class PlannerAxesTourTest : public CombinedScreenTourTest {
protected:
  static constexpr int kSteepAxes[] = {10, 45, 95, 135, 170};
  static double FlatAxisOf(int steep) { return (steep + 90) % 180; }
  void BeforeStart() override
  {
    for (int steep : kSteepAxes) SimulatedCTOf(1, Cornea::Toric, FlatAxisOf(steep));
  }
};

TEST_P(PlannerAxesTourTest, LabelsClearOfTheButtonsAtEverySteepAxis)
{
  OfferCombinedDisplays({0, 1, 10});
  for (int steep : kSteepAxes) {
    SCOPED_TRACE(steep);
    const TourPair pair = StoreTourPair(toric.patient, 1, Cornea::Toric, 0, FlatAxisOf(steep));
    LeaveToStartPage(*main);
    ViewExams(toric.patient, {pair.wf, pair.ct});
    ASSERT_FALSE(HasFatalFailure());
    CPlannerWnd* planner = OpenToricPlanner(*main);
    ASSERT_NE(planner, nullptr);
    CPlanWnd* plan = planner->PlanDisplay();
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(plan->rotatePlusButton, nullptr);
    for (int k = 0; k < 2; ++k) PressAndWait(*plan->rotatePlusButton);
    Keep("planner-steep-" + std::to_string(steep));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlannerAxesTourTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
