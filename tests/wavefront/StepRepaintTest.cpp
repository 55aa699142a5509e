// A step that redraws only what it changed (a zone slider drag, a display-type command) must
// leave every screen's picture exactly as a full repaint of the same state draws it.
#include "display/MemWnd.h"
#include "foundation/WorkerPool.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/DetailShared.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/common/TextFit.h"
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

// The window as it shows, its child windows over it.
std::vector<BYTE> ShownPictureOf(CMemWnd& wnd)
{
  CBitmap shown;
  if (!korvane::ui::test::RenderToBitmap(&wnd, shown) || !shown.GetBits()) return {};
  return std::vector<BYTE>(shown.GetBits(), shown.GetBits() + (size_t)shown.GetHeight() * CBitmap::Stride(shown.GetWidth()));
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
  // The screen after a series of steps against one opened afresh, taken to the last step's
  // position and rebuilt whole there: its picture and what it shows, pixel for pixel.
  void ExpectStepsEndAsAFreshScreen(const char* what, const std::function<CSumWnd*()>& open,
                                    const std::vector<std::function<void()>>& steps, const std::function<void()>& rebuild)
  {
    screen.reset();
    screen.reset(open());
    for (const auto& step : steps) step();
    const std::vector<BYTE> stepped = PictureOf(*screen), steppedShown = ShownPictureOf(*screen);
    screen.reset();
    screen.reset(open());
    steps.back()();
    rebuild();
    screen->RepaintMemDC();
    EXPECT_EQ(Difference(stepped, PictureOf(*screen), *screen), "") << what << ": the screen's picture";
    ASSERT_FALSE(steppedShown.empty());
    EXPECT_EQ(Difference(steppedShown, ShownPictureOf(*screen), *screen), "") << what << ": the screen as shown";
  }
  // The visual-function screen of the left eye at 1500 x 900 on copies of the kept map records.
  CWFQuenbyVfaWnd* OpenVisualFunction(CMapSettings* records)
  {
    std::copy(maps, maps + 6, records);
    return new CWFQuenbyVfaWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, records);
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

// The real displays from here on: the letters, maps, transfer functions and RMS tables draw what
// they show.
TEST_F(StepRepaintTest, NearPointStepsEndAsAFreshNearVisionScreen)
{
  RegisterDetailDisplays();
  CWFNearVisionSumWnd* nv = nullptr;
  auto open = [&] {
    nv = new CWFNearVisionSumWnd(&host, CRect(0, 0, 1500, 900), nullptr, new CWFExam(exam), new CWFExam(left), 2, 1);
    return nv;
  };
  auto slide = [&](double dioptres, UINT message) {
    return [&, dioptres, message] {
      nv->m_Slider.m_Pos = (3.0 - dioptres) / 3.0;
      nv->SendMessage(message, (WPARAM)&nv->m_Slider, 0);
    };
  };
  ExpectStepsEndAsAFreshScreen("near vision",
                               open,
                               {slide(1.45, WM_SLIDER_MOVING), slide(2.75, WM_SLIDER_MOVING), slide(0.5, WM_SLIDER_MOVING),
                                slide(0.55, WM_SLIDER_MOVING), slide(2.0, WM_SLIDER_RELEASED)},
                               [&] { nv->CreateChildDisplay(); });
  // A step keeps the near windows; one zoomed since it was built comes back at the zoom a
  // fresh one has.
  auto zoom = [&](int cell, UINT id) {
    return [&, cell, id] { nv->m_pDispWnd[cell]->SendMessage(WM_COMMAND, id, 0); };
  };
  auto then = [](std::function<void()> a, std::function<void()> b) {
    return [a, b] {
      a();
      b();
    };
  };
  ExpectStepsEndAsAFreshScreen("near vision, a letter zoomed between steps",
                               open,
                               {slide(1.45, WM_SLIDER_MOVING), then(zoom(1, IDC_ZOOM_OUT), slide(2.75, WM_SLIDER_MOVING)),
                                then(zoom(1, IDC_ZOOM_OUT), slide(0.5, WM_SLIDER_MOVING)),
                                then(zoom(1, IDC_ZOOM_OUT), slide(2.0, WM_SLIDER_RELEASED))},
                               [&] { nv->CreateChildDisplay(); });
}

TEST_F(StepRepaintTest, ZoneStepsEndAsAFreshAberrationAnalysis)
{
  RegisterDetailDisplays();
  for (int i = 0; i < 4; ++i) maps[i] = g_NewSettings.quenbyAberrationMaps[i];
  CMapSettings records[4];
  CWFSingleQuenbyWnd* single = nullptr;
  auto open = [&] {
    std::copy(maps, maps + 4, records);
    single = new CWFSingleQuenbyWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, records);
    return single;
  };
  auto slide = [&](double pos, UINT message) { return [&, pos, message] { Slide(*single, single->zoneSlider, message, pos); }; };
  ExpectStepsEndAsAFreshScreen("aberration analysis", open,
                               {slide(0.5, WM_SLIDER_MOVING), slide(0.98, WM_SLIDER_MOVING), slide(0.2, WM_SLIDER_MOVING),
                                slide(0.64, WM_SLIDER_RELEASED), slide(0.3, WM_SLIDER_MOVING)},
                               [&] {
                                 for (single->m_Active = 0; single->m_Active < 4; ++single->m_Active) single->CreateChildDisplay();
                                 single->m_Active = 0;
                               });
  // A step keeps the cells' windows: what the operator did to them since (a point read off a
  // map, an RMS display zoomed) ends as a fresh window would show it.
  auto point = [&](int cell, CPoint at) {
    return [&, cell, at] { korvane::ui::test::Click(single->m_pDispWnd[cell], at); };
  };
  auto command = [&](int cell, UINT id) { return [&, cell, id] { single->m_pDispWnd[cell]->SendMessage(WM_COMMAND, id, 0); }; };
  auto then = [](std::vector<std::function<void()>> all) {
    return [all] {
      for (const auto& f : all) f();
    };
  };
  ExpectStepsEndAsAFreshScreen(
      "aberration analysis, its cells used between steps", open,
      {slide(0.5, WM_SLIDER_MOVING), then({point(0, CPoint(200, 150)), command(2, IDC_ZOOM_OUT), slide(0.98, WM_SLIDER_MOVING)}),
       then({point(0, CPoint(120, 260)), command(3, IDC_ZOOM_OUT), command(3, IDC_ZOOM_OUT), slide(0.2, WM_SLIDER_MOVING)}),
       then({point(0, CPoint(260, 200)), command(2, IDC_ZOOM_OUT), slide(0.64, WM_SLIDER_RELEASED)})},
      [&] {
        for (single->m_Active = 0; single->m_Active < 4; ++single->m_Active) single->CreateChildDisplay();
        single->m_Active = 0;
      });
}

TEST_F(StepRepaintTest, ZoneStepsEndAsAFreshVisualFunctionAnalysis)
{
  RegisterDetailDisplays();
  for (int i = 0; i < 6; ++i) maps[i] = g_Settings.maps[21 + i];
  CMapSettings records[6];
  CWFQuenbyVfaWnd* vf = nullptr;
  auto open = [&] { return vf = OpenVisualFunction(records); };
  auto od = [&](double pos, UINT message) { return [&, pos, message] { Slide(*vf, vf->zoneSliderOD, message, pos); }; };
  auto os = [&](double pos, UINT message) { return [&, pos, message] { Slide(*vf, vf->zoneSliderOS, message, pos); }; };
  // Past the left eye's 2.5 mm both knobs are pinned; back under it both follow again.
  ExpectStepsEndAsAFreshScreen("visual function", open,
                               {od(0.5, WM_SLIDER_MOVING), od(1.0, WM_SLIDER_MOVING), os(0.3, WM_SLIDER_RELEASED),
                                od(0.45, WM_SLIDER_MOVING), os(0.62, WM_SLIDER_MOVING)},
                               [&] { vf->CreateChildDisplay(); });
}

TEST_F(StepRepaintTest, ZoneStepsEndAsAFreshBothEyeRefraction)
{
  RegisterDetailDisplays();
  CMapSettings four[4], records[4];
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyRefractionMaps[i];
  // One eye with its maps, the other with its letters: both kinds of cell step.
  four[0].type = four[1].type = MAP_REFRACTION;
  CWFDoubleQuenbyWnd* both = nullptr;
  auto open = [&] {
    std::copy(four, four + 4, records);
    both = new CWFDoubleQuenbyWnd(&host, CRect(0, 0, 1500, 900), nullptr, &exam, &left, records);
    return both;
  };
  auto slide = [&](int eye, double pos, UINT message) {
    return [&, eye, pos, message] { Slide(*both, both->sliders[eye], message, pos); };
  };
  ExpectStepsEndAsAFreshScreen("both-eye refraction", open,
                               {slide(0, 0.5, WM_SLIDER_MOVING), slide(1, 0.9, WM_SLIDER_MOVING), slide(0, 1.0, WM_SLIDER_MOVING),
                                slide(1, 0.4, WM_SLIDER_RELEASED), slide(0, 0.66, WM_SLIDER_MOVING)},
                               [&] {
                                 for (both->m_Active = 0; both->m_Active < 4; ++both->m_Active) both->CreateChildDisplay();
                                 both->m_Active = 0;
                               });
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

// The texts unchecked for the rest of the test, as a drag runs outside the tests: turned labels
// are then taken from those kept. Kept again, and checked, at the end.
struct UncheckedTexts {
  UncheckedTexts() { StopTextFitCheck(); }
  ~UncheckedTexts()
  {
    KeepTurnedLabels(true);
    StartTextFitCheck();
  }
};

// A turned label taken from those kept must leave the pixels a label drawn afresh leaves: over
// the pixels it was kept with, and never where the pixels under it or the clip differ.
TEST_F(StepRepaintTest, TurnedLabelsTakenFromTheKeptDrawAsDrawnAfresh)
{
  UncheckedTexts unchecked;
  constexpr int W = 160, H = 120;
  enum Ground { Black, Grey, Ramp, OneDot, Clipped };
  auto paint = [&](CMDC& dc, Ground ground) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        BYTE* px = dc.m_RGBData + (size_t)(H - 1 - y) * dc.Stride() + 3 * (size_t)x;
        const int v = ground == Grey ? 128 : ground == Ramp ? (x * 255) / W : 0;
        px[0] = (BYTE)v, px[1] = (BYTE)(255 - v), px[2] = (BYTE)(v / 2);
      }
    if (ground == OneDot) dc.SetPixel(W / 2 + 3, H / 2 + 1, RGB(0, 0, 255));
  };
  auto draw = [&](CMDC& dc, Ground ground, bool outlined, int angle, const CString& text) {
    paint(dc, ground);
    CRgn half;
    half.CreateRectRgn(0, 0, W / 2 + 2, H);
    if (ground == Clipped) dc.SelectClipRgn(&half);
    if (outlined) dc.DrawOutlinedRotatedText(text, W / 2, H / 2, angle, 22, 400, L"Arial", RGB(255, 255, 0));
    else dc.DrawRotatedText(text, W / 2, H / 2, angle, 22, 400, L"Arial", RGB(20, 40, 220));
    if (ground == Clipped) dc.SelectClipRgn(nullptr);
    return std::vector<BYTE>(dc.m_RGBData, dc.m_RGBData + (size_t)H * dc.Stride());
  };
  struct Case {
    Ground ground;
    bool outlined;
    int angle;
    const wchar_t* text;
  };
  const Case cases[] = {
      {Black, true, 30, L" 120°"}, {Black, false, 90, L"Nasal"},  {Grey, true, 300, L" 210°"},
      {Ramp, true, 45, L" 330°"},  {OneDot, true, 0, L" 90°"},    {Clipped, true, 75, L" 60°"},
      {Ramp, false, 200, L"Temporal"},
  };
  for (const Case& c : cases) {
    CMDC kept, fresh;
    ASSERT_TRUE(kept.Create(W, H));
    ASSERT_TRUE(fresh.Create(W, H));
    KeepTurnedLabels(true);
    // Kept over black, then drawn over the case's ground.
    draw(kept, Black, c.outlined, c.angle, c.text);
    const std::vector<BYTE> fromKept = draw(kept, c.ground, c.outlined, c.angle, c.text);
    KeepTurnedLabels(false);
    const std::vector<BYTE> afresh = draw(fresh, c.ground, c.outlined, c.angle, c.text);
    size_t differ = 0;
    for (size_t i = 0; i < afresh.size(); ++i) differ += fromKept[i] != afresh[i];
    EXPECT_EQ(differ, 0u) << "ground " << c.ground << ", angle " << c.angle;
    paint(fresh, c.ground);
    EXPECT_NE(afresh, std::vector<BYTE>(fresh.m_RGBData, fresh.m_RGBData + (size_t)H * fresh.Stride())) << "the label shows";
  }
}

// With the texts unchecked a drag takes its maps' labels from those kept: the screen after the
// steps is the screen built afresh at the last position with every label drawn.
TEST_F(StepRepaintTest, ZoneStepsWithKeptLabelsEndAsAFreshScreenDrawnWhole)
{
  RegisterDetailDisplays();
  UncheckedTexts unchecked;
  for (int i = 0; i < 6; ++i) maps[i] = g_Settings.maps[21 + i];
  CMapSettings records[6];
  CWFQuenbyVfaWnd* vf = nullptr;
  auto open = [&] { return vf = OpenVisualFunction(records); };
  KeepTurnedLabels(true);
  screen.reset(open());
  for (double pos : {0.5, 0.72, 0.5, 0.72}) Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, pos);
  const std::vector<BYTE> stepped = PictureOf(*screen), steppedShown = ShownPictureOf(*screen);
  KeepTurnedLabels(false);
  screen.reset();
  screen.reset(open());
  Slide(*vf, vf->zoneSliderOD, WM_SLIDER_MOVING, 0.72);
  vf->CreateChildDisplay();
  screen->RepaintMemDC();
  EXPECT_EQ(Difference(stepped, PictureOf(*screen), *screen), "") << "the screen's picture";
  ASSERT_FALSE(steppedShown.empty());
  EXPECT_EQ(Difference(steppedShown, ShownPictureOf(*screen), *screen), "") << "the screen as shown";
}

}  // namespace
