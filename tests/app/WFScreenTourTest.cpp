// The wavefront screens on every patient of the tour, as the operator reaches them from the
// wavefront panel: each display the panel offers once Settings has switched it on, the point
// review, the comparison and the depth-of-focus comparison with a later exam, both eyes; and the
// screens of the simplified edition.
#include "tests/app/ScreenTour.h"

#include "database/SelectExamDlg.h"
#include "display/DispWnd.h"
#include "screens/summary/SumWnd.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/CellContent.h"

#include <cctype>
#include <string>

namespace apptest {
namespace {

// "WF/RMS" to "wf-rms": a caption as a picture name.
std::string NameOf(const CString& caption)
{
  std::string name;
  for (char c : caption.ToUtf8()) {
    if (std::isalnum((unsigned char)c))
      name += (char)std::tolower((unsigned char)c);
    else if (!name.empty() && name.back() != '-')
      name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

class WFScreensTest : public ScreenTourTest {
protected:
  // The wavefront screens ticked in Settings, which offers at most seven with "Points": the
  // field names are the settings record's (near vision after the depth-of-focus comparison).
  enum Offers { Summaries, DofComparison, NearVision };
  static void Offer(Offers which)
  {
    int* on = g_NewSettings.wfDisplaySelection;
    int& dofComparisonOn = g_NewSettings.wfDisplaySelection2[0];
    int& nearVisionOn = g_NewSettings.wfDisplaySelection2[1];
    for (int k = 1; k < 8; ++k) on[k] = 0;
    on[1] = on[2] = 1;  // VFA, Compare
    if (which == Summaries)
      for (int k : {3, 4, 6, 7}) on[k] = 1;  // Visual Acuity, WF/RMS, Depth of Focus, Custom
    dofComparisonOn = which == DofComparison;
    nearVisionOn = which == NearVision;
  }
  // The cells' titles and spacing lines, drawn again, in a readable font however small the cell.
  void ExpectReadableCellTitles()
  {
    auto* screen = dynamic_cast<CSumWnd*>(main->m_Display);
    ASSERT_NE(screen, nullptr);
    int titles = 0;
    for (CMemWnd* w : screen->m_pDispWnd) {
      auto* cell = dynamic_cast<CDispWnd*>(w);
      if (!cell || cell->m_TypeLines[0].IsEmpty()) continue;
      std::vector<DCTextEntry> log;
      cell->m_MemDC.SetTextLog(&log);
      cell->Repaint();
      cell->m_MemDC.SetTextLog(nullptr);
      for (const DCTextEntry& e : log) {
        const bool title = e.text == cell->m_TypeLines[0];
        titles += title;
        if (title || e.text.Find(L"Spacing:") == 0) {
          EXPECT_GE(e.fontHeight, 11) << e.text.ToUtf8() << " in a cell " << cell->m_h << " high";
        }
      }
    }
    EXPECT_GE(titles, 4) << "the two eyes' maps, spot and letter cells";
  }
  // The shown screen kept under the caption of the button that reached it.
  void KeepAs(const std::string& patient, int id)
  {
    ASSERT_NE(main->m_Display, nullptr) << id;
    EXPECT_EQ(main->Button(id)->m_Down, 1) << main->Button(id)->m_Text.ToUtf8();
    Keep(patient + "-" + NameOf(main->Button(id)->m_Text));
    ExpectCellsShowMoreThanCaptions(patient + "-" + NameOf(main->Button(id)->m_Text));
  }
  // A cell with nothing under its caption (a display too small for its layout, one not built)
  // shows nothing.
  void ExpectCellsShowMoreThanCaptions(const std::string& where)
  {
    auto* screen = dynamic_cast<CSumWnd*>(main->m_Display);
    if (!screen) return;
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CDispWnd*>(screen->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible()) continue;
      EXPECT_FALSE(korvane::test::ShowsOnlyItsCaption(*cell))
          << where << " at " << size << ": cell " << c << " shows only its caption \"" << cell->m_TypeLines[0].ToUtf8() << "\"";
    }
  }
  const std::pair<const char*, TourPatient*> patients[3] = {{"normal", &normal}, {"toric", &toric}, {"keratoconic", &keratoconic}};
};

// Each display of the wavefront panel, both eyes and the point review with its second shot.
TEST_P(WFScreensTest, PanelDisplaysOfEachPatient)
{
  for (auto [name, t] : patients) {
    SCOPED_TRACE(name);
    Offer(Summaries);
    ViewExams(t->patient, {t->od.wf});
    ASSERT_FALSE(HasFatalFailure());
    for (int id : {1044, 409, 1046, 411, 1049}) {
      SCOPED_TRACE(id);
      Press(id);
      ASSERT_FALSE(HasFatalFailure());
      KeepAs(name, id);
    }
    ExpectReadableCellTitles();
    Press(1043);
    ASSERT_FALSE(HasFatalFailure());
    auto* review = dynamic_cast<CWFSingleVrfWnd*>(main->m_Display);
    ASSERT_NE(review, nullptr);
    Keep(std::string(name) + "-points");
    review->SendMessage(WM_COMMAND, IDC_VRF_SECOND_SHOT, 0);
    review->SendMessage(WM_COMMAND, IDC_VRF_NEXT_POINT, 0);
    ui::RunUntilIdle();
    Keep(std::string(name) + "-points-second-shot");

    Offer(NearVision);
    ViewExams(t->patient, {t->od.wf});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(main->Button(1047)->IsWindowVisible()) << "the depth-of-focus comparison is not offered";
    Press(418);
    ASSERT_FALSE(HasFatalFailure());
    KeepAs(name, 418);
  }
}

// The comparison and the depth-of-focus comparison of the right eye with its exam a year later.
TEST_P(WFScreensTest, ComparisonsWithTheLaterExam)
{
  Offer(DofComparison);
  ViewExams(normal.patient, {normal.od.wf});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(main->Button(418)->IsWindowVisible()) << "near vision is not offered";
  for (int id : {1048, 1047}) {
    SCOPED_TRACE(id);
    PressPicking(id, normal.laterOD.wf);
    ASSERT_FALSE(HasFatalFailure());
    KeepAs("normal", id);
  }
}

class SimplifiedWFScreensTest : public WFScreensTest {
protected:
  int Edition() const override { return 0; }
};

// The simplified edition's panel: aberration and refraction analysis, both eyes, the visual
// function screen, the point review and the comparison.
TEST_P(SimplifiedWFScreensTest, PanelDisplaysOfEachPatient)
{
  for (auto [name, t] : patients) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.wf});
    ASSERT_FALSE(HasFatalFailure());
    const std::string prefix = std::string("simplified-") + name;
    for (int id : {1044, 1045, 1049}) {
      SCOPED_TRACE(id);
      Press(id);
      ASSERT_FALSE(HasFatalFailure());
      KeepAs(prefix, id);
    }
    ExpectReadableCellTitles();
    Press(1043);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(dynamic_cast<CWFSingleVrfWnd*>(main->m_Display), nullptr);
    Keep(prefix + "-points");
    // The comparison with a second exam of the same eye: the normal patient's later one.
    PressPicking(1048, t == &normal ? normal.laterOD.wf : t->od.wf);
    ASSERT_FALSE(HasFatalFailure());
    KeepAs(prefix, 1048);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WFScreensTest, TourSizes(), TourSizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, SimplifiedWFScreensTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
