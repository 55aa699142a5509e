// The both-eyes, many-exam and through-focus comparison screens at 1,920 × 1,080, each against
// the computations it is made of, done directly in the same run:
// - both eyes: opening and a zone change against the two refits, PSFs, letters and maps
//   (goal 1.3 ×);
// - ten exams of one eye: opening and "Difference" against the chart values of the ten exams and
//   one map (goal 1.5 ×);
// - through focus: a display-type command against one through-focus curve (goal 0.05 ×).
#include "display/EyeWnd.h"
#include "display/MemWnd.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "exam/Refraction.h"
#include "exam/VisualStrehl.h"
#include "exam/WavefrontMaps.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleSumWnd.h"
#include "screens/wavefront/WFMultiSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "tools/bench/BenchSimulatedExams.h"
#include "tools/bench/BenchSummaryScreen.h"
#include "tools/bench/BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 3;
const CRect kScreen(0, 0, 1920, 1080);

// Exams taken on the simulated instrument: a right eye over a 7 mm pupil, a left eye and a second
// right-eye exam over 5 mm pupils.
void MakeRightEye(CWFExam& e)
{
  e = BenchWF();
  e.m_header.examId = GUID{0x5a5a0001, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
  e.m_header.eye = 1;
  e.m_header.type = 1;
  e.Process();
}

void MakeLeftEye(CWFExam& e)
{
  e = BenchWFOf(2, {{4, 1.2}, {5, 0.3}, {7, 0.15}, {12, 0.1}}, 2500.0);
  e.m_header.examId = GUID{0x5a5a0003, 1, 2, {4}};
  e.m_header.type = 1;
}

void MakeSmallerRightEye(CWFExam& e, double defocus = 2.0)
{
  e = BenchWFOf(1, {{4, defocus}, {3, 0.5}, {12, 0.2}}, 2500.0);
  e.m_header.examId = GUID{0x5a5a0002, 1, 2, {3}};
  e.m_header.type = 1;
}

void Report(const char* what, double ms, double reference, double goal)
{
  std::printf("  %-34s %8.1f ms  %5.2f x reference  goal %.2f x  %s\n", what, ms, ms / reference, goal,
              ms <= goal * reference ? "met" : "MISSED");
}

void BothEyes(CWnd& host)
{
  CWFExam right, left;
  MakeRightEye(right);
  MakeLeftEye(left);
  CMapSettings six[6];
  for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];

  std::unique_ptr<CWFDoubleSumWnd> screen;
  const double open = BestMs(kRuns, [&] {
    screen.reset();
    for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];
    screen = std::make_unique<CWFDoubleSumWnd>(&host, kScreen, nullptr, &right, &left, six);
  });

  // What the opened screen built its cells from: each eye's zone, the records and the map's step.
  const CMapSettings shown[3] = {six[0], six[1], six[2]};
  const double zones[2] = {std::min(right.m_wavefront.m_r, (double)six[0].zoneRadius),
                           std::min(left.m_wavefront.m_r, (double)six[3].zoneRadius)};
  const auto* map = dynamic_cast<CEyeWnd*>(screen->m_pDispWnd[0]);
  const double step = map && map->m_k > 0.0 ? 1.0 / map->m_k : 13000.0;

  const double zoneChange = BestMs(kRuns, [&] {
    for (CMapSettings& r : six) r.zoneRadius = 2500;
    screen->m_Active = 0;
    screen->SendMessage(WM_ZONE_DECREASE, (WPARAM)screen->m_pDispWnd[0], 0);
  });
  // Where the time goes: the cells (refits, computations and their pictures), the screen's own
  // picture (the cells copied in, panels and complaints) and the bare window.
  const double cells = BestMs(kRuns, [&] { screen->CreateChildDisplay(); });
  const double panels = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  const double background = BestMs(kRuns, [&] { screen->CSumWnd::RepaintMemDC(); });
  screen.reset();
  // The window itself: the screen with no exam builds no cell and draws no panel.
  const double empty = BestMs(kRuns, [&] { CWFDoubleSumWnd(&host, kScreen, nullptr, nullptr, nullptr, six); });
  for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];

  const double reference = BestMs(kRuns, [&] {
    CWFExam* eyes[2] = {&right, &left};
    for (int k = 0; k < 2; ++k) {
      RefitExam(*eyes[k], 0);
      CZernikeSurface s = eyes[k]->m_wavefront;
      s.RescaleToRadius(zones[k]);
      MaskSurface(s, shown[0]);
      ComputeVisualFunctionColumn(s, shown, step);
    }
  });
  std::printf("both eyes (two exams, six cells)\n  reference: two refits, PSFs, letters, maps %8.1f ms\n", reference);
  Report("open", open, reference, 1.3);
  Report("zone change", zoneChange, reference, 1.3);
  std::printf("  of which: cells %.1f ms; screen picture %.1f ms, %.1f ms of it the cells painted and copied in, the fill\n"
              "  around them and the header;\n"
              "  window alone %.1f ms; the rest of the opening (putting it on screen, buttons) %.1f ms\n",
              cells, panels, background, empty, open - cells - panels - empty);
}

void TenExams(CWnd& host)
{
  // The right eye's exam first, then nine of the smaller scan, their defocus growing a little
  // from one to the next so that no change since the first is nil.
  std::vector<CWFExam> series(10);
  CWFExam* list[10];
  MakeRightEye(series[0]);
  for (int k = 1; k < 10; ++k)
    MakeSmallerRightEye(series[k], 2.0 + 0.05 * k);
  for (int k = 0; k < 10; ++k) {
    series[k].m_header.seriesNumber = k + 1;
    list[k] = &series[k];
  }
  CMapSettings record = g_Settings.maps[25];
  record.zoneRadius = 5000;

  std::unique_ptr<CWFMultiSumWnd> screen;
  const double open = BestMs(kRuns, [&] {
    screen.reset();
    screen = std::make_unique<CWFMultiSumWnd>(&host, kScreen, nullptr, 10, list, &record);
  });
  const auto* map = dynamic_cast<CEyeWnd*>(screen->m_pDispWnd[3]);
  const double step = map && map->m_k > 0.0 ? 1.0 / map->m_k : 13000.0;
  const double spot = screen->spotRadius;
  // "Difference" turned on, from the plain charts each time.
  double difference = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    if (screen->difference) screen->SendMessage(WM_COMMAND, 5454, 0);
    difference = std::min(difference, BestMs(1, [&] { screen->SendMessage(WM_COMMAND, 5454, 0); }));
  }
  screen.reset();

  CMapSettings masking = record;
  masking.pistonFlag = masking.tiltFlag = 0;
  double zone = 5000.0;
  for (CWFExam* e : list) zone = std::min(zone, e->m_wavefront.m_r);
  auto rmsOf = [](CZernikeSurface s, int first, int last) {
    for (int j = 0; j < ZERNIKE_TERMS; ++j)
      if (j < first || j > last) s.m_c[j] = 0.0;
    return s.GetTotalRms();
  };
  volatile double sink = 0.0;
  // The values of the three charts and the first exam's map, of the exams or of their changes.
  auto direct = [&](bool changes) {
    std::vector<CZernikeSurface> surfaces(10);
    for (int k = 0; k < 10; ++k) PrepareWorkingSurface(surfaces[k], list[k]->m_wavefront, zone, masking, 0, nullptr);
    if (changes) {
      const CZernikeSurface first = surfaces[0];
      for (CZernikeSurface& s : surfaces) s.Subtract(first);
    }
    for (const CZernikeSurface& s : surfaces) {
      double se = 0.0, sphere = 0.0, cylinder = 0.0, low = 0.0, lowX = 0.0, lowY = 0.0, high = 0.0, highX = 0.0,
             highY = 0.0;
      int axis = 0;
      ZernikeToRefraction(g_Settings.vertexDistance, s, g_Settings.plusCylinder, se, sphere, cylinder, axis);
      FindRefractionExtremes(s, low, lowX, lowY, high, highX, highY);
      sink = sink + se + s.GetTotalRms() + rmsOf(s, 3, 5) + rmsOf(s, 6, ZERNIKE_TERMS - 1) +
             ComputeSpotRefraction(s, spot, lowX, lowY) + ComputeSpotRefraction(s, spot, highX, highY) +
             ComputeZonalRefraction(s, spot);
    }
    CSquareMap m;
    CreateRefractionMap(m, surfaces[0], step);
  };
  const double plain = BestMs(kRuns, [&] { direct(false); });
  const double changes = BestMs(kRuns, [&] { direct(true); });
  std::printf("ten exams of one eye\n  reference: chart values of ten exams, one map %8.1f ms (of the changes %.1f ms)\n",
              plain, changes);
  Report("open", open, plain, 1.5);
  Report("Difference", difference, changes, 1.5);
}

void ThroughFocus(CWnd& host)
{
  CWFExam first, second;
  MakeRightEye(first);
  MakeSmallerRightEye(second);
  CMapSettings record = g_NewSettings.dofComparisonMaps[0];
  auto screen = std::make_unique<CWFDOFCWnd>(&host, kScreen, nullptr, &first, new CWFExam(second), &record);
  const double command = BestMs(kRuns, [&] {
    screen->m_Active = 0;
    screen->SendMessage(WM_COMMAND, 5056, 0);
  });
  const double chart = BestMs(kRuns, [&] { screen->CreateChildDisplay(); });
  const double panels = BestMs(kRuns, [&] { screen->RepaintMemDC(); });
  const double background = BestMs(kRuns, [&] { screen->CSumWnd::RepaintMemDC(); });
  const CZernikeSurface surface = screen->firstExam->m_wavefront;
  screen.reset();
  const double reference = BestMs(kRuns, [&] {
    Matrix<double> defocus, values;
    ComputeThroughFocusVisualStrehl(surface, defocus, values);
  });
  std::printf("through focus (two exams)\n  reference: one through-focus curve          %8.1f ms\n", reference);
  Report("display-type command", command, reference, 0.05);
  std::printf("  of which: chart %.1f ms; whole screen picture %.1f ms, %.1f ms of it the chart painted and copied in,\n"
              "  the fill around it and the header (the command paints the chart only)\n",
              chart, panels, background);
}

}  // namespace

int main()
{
  StartFullHdSummaryScreens();

  CWnd host;
  host.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, kScreen, nullptr, 0);
  BothEyes(host);
  TenExams(host);
  ThroughFocus(host);
  return 0;
}
