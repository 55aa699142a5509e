// One zone-slider drag step (WM_SLIDER_MOVING) on the simplified edition's aberration analysis,
// visual-function and both-eye refraction screens at 1,920 × 1,080, each against the surface
// preparations and child computations it stands for, done directly in the same run at the same
// two zones (goal 1.3 ×), each run in turn with the step and from no kept PSFs. The RMS cells'
// group discs are surface evaluations like the maps' and are in the reference.
#include "display/EyeWnd.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "exam/WavefrontMaps.h"
#include "screens/detail/RMSWnd.h"
#include "screens/wavefront/QuenbyControls.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Used for the paired slide and reference runs as well as for the single timings of pictures and
// cells.
constexpr int kRuns = 9;
const CRect kScreen(0, 0, 1920, 1080);

void MakeRightEye(CWFExam& e)
{
  e = BenchWF();
  e.m_header.type = 1;
}

// This eye is built with a radius argument of 2500, so the two-eye references cap the slider's
// zone at each exam's own m_r.
void MakeLeftEye(CWFExam& e)
{
  e = BenchWFOf(2, {{4, 1.2}, {5, 0.3}, {7, 0.15}, {12, 0.1}}, 2500.0);
  e.m_header.type = 1;
}

// The goal is inclusive: 13 ms against a 10 ms reference is 1.30 x and met, 14 ms is 1.40 x and
// MISSED. The verdict uses the unrounded times, so 13.04 ms prints as 1.30 x yet is MISSED.
void Report(const char* what, double ms, double reference)
{
  std::printf("%-32s slider step %8.2f ms  reference %8.2f ms  %5.2f x  goal 1.30 x  %s\n", what, ms, reference,
              ms / reference, ms <= 1.3 * reference ? "met" : "MISSED");
}

// The reciprocal of the child's m_k, so that reference maps are computed at the screen's own step:
// an m_k of 0.05 gives 20. A null child, one that is not a CEyeWnd, or an m_k of zero or less
// gives 13000, which also avoids dividing by zero.
double StepOf(const CMemWnd* child)
{
  const auto* map = dynamic_cast<const CEyeWnd*>(child);
  return map && map->m_k > 0.0 ? 1.0 / map->m_k : 13000.0;
}

// The knob alternates between two positions so that every step changes the zone.
double Knob(int n) { return n % 2 ? 0.7 : 0.72; }

// The step and its reference taken in turn, the reference at the zone of the step just taken.
template <class Screen>
void SlideAndReference(Screen& screen, CVerSliderCtrl& slider, const std::function<void(double knob)>& reference, double& step,
                       double& ms)
{
  // Both lambdas share this counter. The step advances it and the reference only reads it, so the
  // step has to run first in each pair: run 1 puts both at knob 0.7, run 2 both at 0.72.
  int n = 0;
  BestMsInTurn(
      kRuns,
      [&] {
        // With only two knob positions the zones recur from the third step on, and a PSF kept from
        // an earlier step could otherwise spare this one the work.
        ForgetKeptPsfs();
        slider.m_Pos = Knob(++n);
        screen.SendMessage(WM_SLIDER_MOVING, (WPARAM)&slider, 0);
      },
      [&] {
        // Forgotten again because the step has just worked at this very zone; without this the
        // reference could reuse its PSFs and look too cheap.
        ForgetKeptPsfs();
        reference(Knob(n));
      },
      step, ms);
}

void Single(CWnd& host)
{
  CWFExam exam;
  MakeRightEye(exam);
  CMapSettings records[4];
  for (int i = 0; i < 4; ++i) records[i] = g_NewSettings.quenbyAberrationMaps[i];
  auto screen = std::make_unique<CWFSingleQuenbyWnd>(&host, kScreen, nullptr, &exam, records);
  // Read once, before any sliding, from the first cell and used for every map cell of the
  // reference.
  const double step = StepOf(screen->m_pDispWnd[0]);
  const double maxZone = g_MaxZoneRadius;
  double slide = 0.0, reference = 0.0;
  SlideAndReference(
      *screen, screen->zoneSlider,
      [&](double knob) {
        const double zone = DisplayZone(exam.m_wavefront.m_r, quenby::ZoneFromKnob(knob, maxZone));
        for (int i = 0; i < 4; ++i) {
          const CMapSettings& r = records[i];
          // A fresh surface for each cell, since each record is prepared with its own settings.
          CZernikeSurface s;
          PrepareWorkingSurface(s, exam.m_wavefront, zone, r, 0, nullptr);
          CSquareMap m;
          // Only the work a cell's type calls for is added. An RMS cell in 3D or split view, or a
          // type not listed, counts for its surface preparation alone.
          if (r.type == MAP_WAVEFRONT) CreateWavefrontMap(m, s, step);
          else if (r.type == MAP_REFRACTION) CreateRefractionMap(m, s, step);
          else if (r.type == MAP_RMS && !r.view3d && !r.splitView)
            ComputeRmsPanelCells(s, screen->m_pDispWnd[i] ? screen->m_pDispWnd[i]->m_w : 0);
        }
      },
      slide, reference);
  const double picture = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  // The qualified name calls the base class's repaint directly, past any override, which separates
  // its share from the whole picture above.
  const double base = BestMs(kRuns, [&] { screen->CSumWnd::RepaintMemDC(); });
  std::printf("  aberration analysis: whole screen picture %.2f ms, %.2f ms of it the children painted and copied in,\n"
              "  the fill around them and the header (a step paints its children and the zone label only)\n",
              picture, base);
  screen.reset();
  Report("aberration analysis (4 cells)", slide, reference);
}

void VisualFunction(CWnd& host)
{
  CWFExam right, left;
  MakeRightEye(right);
  MakeLeftEye(left);
  CMapSettings six[6];
  for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];
  auto screen = std::make_unique<CWFQuenbyVfaWnd>(&host, kScreen, nullptr, &right, &left, six);
  const double step = StepOf(screen->m_pDispWnd[0]);
  // Copied before the sliding, so the reference keeps the records the screen was opened with. One
  // prepared surface per eye serves all three, which makes the six cells from two preparations.
  const CMapSettings shown[3] = {six[0], six[1], six[2]};
  const double maxZone = screen->maxRadius;
  double slide = 0.0, reference = 0.0;
  SlideAndReference(
      *screen, screen->zoneSliderOD,
      [&](double knob) {
        const double zone = quenby::ZoneFromKnob(knob, maxZone);
        for (const CWFExam* e : {&right, &left}) {
          CZernikeSurface s;
          // A zone of 3000 on an eye whose m_r is 2500 is prepared at 2500, while the other eye
          // may still use the full zone.
          PrepareWorkingSurface(s, e->m_wavefront, std::min(zone, e->m_wavefront.m_r), shown[0], 0, nullptr);
          ComputeVisualFunctionColumn(s, shown, step);
        }
      },
      slide, reference);
  // Extra figures to show where time goes; they do not enter the reported ratio, and kept PSFs are
  // not forgotten between these runs.
  const double cells = BestMs(kRuns, [&] { screen->CreateChildDisplay(); });
  const double picture = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  std::printf("  visual function: cells %.2f ms, screen picture %.2f ms\n", cells, picture);
  screen.reset();
  Report("visual function (6 cells)", slide, reference);
}

void BothEyes(CWnd& host)
{
  CWFExam right, left;
  MakeRightEye(right);
  MakeLeftEye(left);
  CMapSettings four[4];
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyRefractionMaps[i];
  auto screen = std::make_unique<CWFDoubleQuenbyWnd>(&host, kScreen, nullptr, &right, &left, four);
  const double maxZone = screen->Rmax;
  double slide = 0.0, reference = 0.0;
  SlideAndReference(
      *screen, screen->sliders[0],
      [&](double knob) {
        const double zone = quenby::ZoneFromKnob(knob, maxZone);
        for (int i = 0; i < 4; ++i) {
          // Cells 0 and 1 belong to the right eye, 2 and 3 to the left. Only the first slider is
          // moved, yet the reference counts all four cells at its zone.
          const CWFExam& e = i < 2 ? right : left;
          CZernikeSurface s;
          PrepareWorkingSurface(s, e.m_wavefront, std::min(zone, e.m_wavefront.m_r), four[i], 0, nullptr);
          CPsf letter;
          ComputeLetterImage(s, letter, four[i].letterType, four[i].letterSize, four[i].letterRotation);
        }
      },
      slide, reference);
  screen.reset();
  Report("both-eye refraction (4 cells)", slide, reference);
}

}  // namespace

int main()
{
  StartFullHdSummaryScreens();
  // Set before any of the screens is constructed.
  SetEdition(0);
  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, kScreen, nullptr, 0);
  Single(host);
  VisualFunction(host);
  BothEyes(host);
  return 0;
}
