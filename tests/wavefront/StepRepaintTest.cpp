// A step that redraws only what it changed (a zone slider drag, a display-type command) must
// leave every screen's picture exactly as a full repaint of the same state draws it.
#include "foundation/WorkerPool.h"
#include "platform/ui/Bitmap.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace korvane::test;

// Each chart says which it is, so that a rebuilt one left out of the picture shows.
CDispWnd* StandInDofChart(const RECT& rect, CWnd* parent, const Matrix<double>&, const Matrix<double>&,
                          const Matrix<double>&, const Matrix<double>&, double, double)
{
  static int made = 0;
  auto* chart = new CStandInDisp(rect, parent, 62);
  chart->m_TypeLines[1].Format(L"Chart %i", ++made);
  return chart;
}

std::vector<BYTE> PictureOf(CMemWnd& wnd)
{
  const BYTE* bits = wnd.m_MemDC.m_RGBData;
  return std::vector<BYTE>(bits, bits + (size_t)wnd.m_h * wnd.m_MemDC.Stride());
}

// Pixels that differ, and where the first one is.
std::string Difference(const std::vector<BYTE>& a, const std::vector<BYTE>& b, CMemWnd& wnd)
{
  if (a.size() != b.size()) return "sizes differ";
  size_t n = 0, first = a.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      ++n;
      if (first == a.size()) first = i;
    }
  if (!n) return {};
  const int stride = wnd.m_MemDC.Stride();
  const int row = (int)(first / stride);
  return std::to_string(n) + " bytes differ, the first at x " + std::to_string((first % stride) / 3) + " y " +
         std::to_string(wnd.m_h - 1 - row);
}

void LeftEye(CWFExam& e)
{
  wftest::MakeExam(e, wftest::MakeSurface(3000.0, {{4, 1.2}, {5, 0.3}, {7, 0.15}, {12, 0.1}}), 2500.0);
  e.m_header.examId = GUID{0x5a5a0003, 1, 2, {4}};
  e.m_header.eye = 2;
  e.m_header.type = 1;
  e.Process();
}

class StepRepaintTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    RegisterStandIns();
    g_DofComparisonCreator = &StandInDofChart;
    LeftEye(left);
  }
  void TearDown() override
  {
    screen.reset();
    WavefrontTest::TearDown();
  }
  // After each step the picture is kept, then drawn whole from the same state and compared.
  void ExpectStepsDrawTheFullPicture(const char* what, const std::vector<std::function<void()>>& steps)
  {
    for (size_t k = 0; k < steps.size(); ++k) {
      steps[k]();
      const std::vector<BYTE> stepped = PictureOf(*screen);
      screen->RepaintMemDC();
      EXPECT_EQ(Difference(stepped, PictureOf(*screen), *screen), "") << what << ", step " << k;
    }
  }
  template <class Screen>
  void Slide(Screen& s, CVerSliderCtrl& slider, UINT message, double pos)
  {
    slider.m_Pos = pos;
    s.SendMessage(message, (WPARAM)&slider, 0);
  }

  CWFExam left;
  CMapSettings maps[6]{};
  std::unique_ptr<CSumWnd> screen;
};

TEST_F(StepRepaintTest, DisplayTypeCommandsOnTheThroughFocusComparison)
{
  maps[0] = g_NewSettings.dofComparisonMaps[0];
  auto* dofc = new CWFDOFCWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, new CWFExam(left), maps);
  screen.reset(dofc);
  ASSERT_NE(dofc->m_pDispWnd[0], nullptr);
  auto command = [&](UINT id) {
    return [&, id] {
      dofc->m_Active = 0;
      dofc->SendMessage(WM_COMMAND, id, 0);
    };
  };
  ExpectStepsDrawTheFullPicture("through focus", {command(5056), command(5058), command(351), command(5056)});
}

TEST_F(StepRepaintTest, ZoneSliderOnTheSimplifiedScreens)
{
  for (int i = 0; i < 4; ++i) maps[i] = g_NewSettings.quenbyAberrationMaps[i];
  auto* single = new CWFSingleQuenbyWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, maps);
  screen.reset(single);
  CVerSliderCtrl& knob = single->zoneSlider;
  ExpectStepsDrawTheFullPicture(
      "aberration analysis",
      {[&] { Slide(*single, knob, WM_SLIDER_MOVING, 0.5); }, [&] { Slide(*single, knob, WM_SLIDER_MOVING, 0.72); },
       [&] { Slide(*single, knob, WM_SLIDER_RELEASED, 0.72); }, [&] { Slide(*single, knob, WM_SLIDER_MOVING, 0.96); },
       // In the large window the step rebuilds one display; back from it, all four.
       [&] {
         single->m_Active = 0;
         single->ToggleLargeWindow();
         Slide(*single, knob, WM_SLIDER_MOVING, 0.3);
       },
       [&] {
         single->ToggleLargeWindow();
         Slide(*single, knob, WM_SLIDER_MOVING, 0.6);
       }});
}

TEST_F(StepRepaintTest, ZoneSlidersOnTheSimplifiedBothEyeScreens)
{
  for (int i = 0; i < 6; ++i) maps[i] = g_Settings.maps[21 + i];
  auto* vf = new CWFQuenbyVfaWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, maps);
  screen.reset(vf);
  // The left eye's 2.5 mm stop the knob below the top: past it both knobs are pinned.
  ExpectStepsDrawTheFullPicture(
      "visual function",
      {[&] { Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, 0.5); },
       [&] { Slide(*vf, vf->zoneSliderOS, WM_SLIDER_MOVING, 0.72); },
       [&] { Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, 1.0); },
       [&] { Slide(*vf, vf->zoneSliderOS, WM_SLIDER_RELEASED, 0.3); }});

  screen.reset();
  CMapSettings four[4];
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyRefractionMaps[i];
  auto* both = new CWFDoubleQuenbyWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, four);
  screen.reset(both);
  ExpectStepsDrawTheFullPicture(
      "both-eye refraction",
      {[&] { Slide(*both, both->sliders[0], WM_SLIDER_MOVING, 0.5); },
       [&] { Slide(*both, both->sliders[1], WM_SLIDER_MOVING, 0.9); },
       [&] { Slide(*both, both->sliders[0], WM_SLIDER_MOVING, 1.0); },
       [&] { Slide(*both, both->sliders[1], WM_SLIDER_RELEASED, 0.4); }});
}

// The cells are computed and their pictures drawn side by side on the worker pool: a step then
// leaves the picture the same step draws one cell after the other.
TEST_F(StepRepaintTest, CellsComputedAndDrawnSideBySideMatchOneAfterTheOther)
{
  struct PoolBack {
    ~PoolBack() { UseWorkerPool(true); }
  } back;
  auto compare = [&](const char* what, const std::function<void()>& step) {
    UseWorkerPool(true);
    step();
    const std::vector<BYTE> pooled = PictureOf(*screen);
    UseWorkerPool(false);
    step();
    EXPECT_EQ(Difference(pooled, PictureOf(*screen), *screen), "") << what;
    UseWorkerPool(true);
  };
  for (int i = 0; i < 6; ++i) maps[i] = g_Settings.maps[21 + i];
  auto* vf = new CWFQuenbyVfaWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, maps);
  screen.reset(vf);
  compare("visual function", [&] { Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, 0.6); });

  screen.reset();
  CMapSettings four[4];
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyRefractionMaps[i];
  auto* both = new CWFDoubleQuenbyWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, four);
  screen.reset(both);
  compare("both-eye refraction", [&] { Slide(*both, both->sliders[0], WM_SLIDER_MOVING, 0.7); });
}

}  // namespace
