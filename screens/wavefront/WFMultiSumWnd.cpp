/*
 * Charts a series of exams against their series numbers and shows a refraction map of one selected
 * exam. CreateChildDisplay does nearly all the work: it brings the exams to one zone and mask,
 * optionally subtracts the first, fills three charts from the resulting surfaces and builds the
 * map from the selected one. The commands only change difference, spotRadius or selectedExam and
 * then call Rebuild. Exam indices refer to the list from ShownExams, which skips null entries, and
 * not to the raw array.
 */
#include "screens/wavefront/WFMultiSumWnd.h"

#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Series commands run from 5456 to 5465; the id minus 5456 is the index into ShownExams.
constexpr UINT kFirstSeriesCommand = 5456;
constexpr int kSeriesCommands = 10;

struct Extremes {
  double lowX = 0.0, lowY = 0.0, highX = 0.0, highY = 0.0;
};

// Only the terms first..last of the surface kept.
double RmsOfTerms(const CZernikeSurface& s, int first, int last)
{
  CZernikeSurface copy = s;
  for (int j = 0; j < ZERNIKE_TERMS; ++j)
    if (j < first || j > last) copy.m_c[j] = 0.0;
  return copy.GetTotalRms();
}

// One label per whole number, both ends included: -3 to 3 gives seven labels, with index 0 reading
// -3.
void SetRange(CChartWnd& chart, int low, int high)
{
  chart.m_YMin = low;
  chart.m_YMax = high;
  chart.m_YLabels.Create(high - low + 1);
  for (int v = low; v <= high; ++v) chart.m_YLabels[v - low].Format(L"%i", v);
}

}  // namespace

int TrendRangeBound(double v)
{
  // A bound of 0 would give an axis without height, so flat data, such as a lone exam in
  // difference mode, still gets a bound of 1.
  const int k = ChartHalfRange(v);
  return k == 0 ? 1 : k;
}

CWFMultiSumWnd::CWFMultiSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, int count, CWFExam** list,
                               CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), examCount(list ? std::max(0, count) : 0), exams(list)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // The width is divided into three columns but the cells fill only two. With W = 1240 and u = 10,
  // w is 400 and the cells start at 10 and 420; the column from 830 holds no cell.
  const double w = (W - 4.0 * u) / 3.0, t = 0.09 * H + u, h = (H - t - 2.0 * u) / 2.0;
  const auto R = RoundedRect;
  m_Rect[0] = R(u, t, u + w, t + h);
  m_Rect[1] = R(u, t + h + u, u + w, t + 2 * h + u);
  m_Rect[2] = R(2 * u + w, t, 2 * u + 2 * w, t + h);
  m_Rect[3] = R(2 * u + w, t + h + u, 2 * u + 2 * w, t + 2 * h + u);

  // A high start value for the minimum search; it remains as the limit when there is no exam.
  g_MaxZoneRadius = 100000.0;
  for (int k = 0; k < examCount; ++k)
    if (exams[k]) g_MaxZoneRadius = std::min(g_MaxZoneRadius, exams[k]->m_wavefront.m_r);

  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

std::vector<CWFExam*> CWFMultiSumWnd::ShownExams() const
{
  std::vector<CWFExam*> shown;
  for (int k = 0; k < examCount; ++k)
    if (exams[k]) shown.push_back(exams[k]);
  return shown;
}

void CWFMultiSumWnd::CreateChildDisplay()
{
  for (int i = 0; i < 4; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  if (!m_pMapSettings) return;
  CMapSettings& record = *m_pMapSettings;
  // Piston and tilts are always left out here, whatever the record's flags say.
  CMapSettings masking = record;
  masking.pistonFlag = masking.tiltFlag = 0;

  const std::vector<CWFExam*> shown = ShownExams();
  // All exams are brought to the smallest radius among them, the record's zone and 5000, because
  // values taken over different zones could not be compared as a trend. Radii of 3200 and 2900
  // with a record zone of 3000 give 2900.
  double zone = std::min(5000.0, (double)record.zoneRadius);
  for (CWFExam* e : shown) zone = std::min(zone, e->m_wavefront.m_r);

  std::vector<CZernikeSurface> surfaces(shown.size());
  for (size_t k = 0; k < shown.size(); ++k) PrepareWorkingSurface(surfaces[k], shown[k]->m_wavefront, zone, masking, 0, nullptr);
  // Every exam's change since the first; with no exam there is nothing to refer to.
  if (difference && !surfaces.empty()) {
    // This has to be a copy: the loop subtracts from the first surface too, and a C++ reference to
    // it would be all zeros by the time the second exam is reached. In this mode the first exam
    // itself charts as no change.
    const CZernikeSurface reference = surfaces[0];
    for (CZernikeSurface& s : surfaces) s.Subtract(reference);
  }

  const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const COLORREF yellow = g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
  struct ChartText {
    const wchar_t* legend[4];
    COLORREF colors[4];
    const wchar_t* yTitle;
  };
  // The first three legend entries name the three data columns in order. A fourth, where present,
  // is a caption in the text colour without data of its own.
  const ChartText kCharts[3] = {
      {{L"Sph Eq", L"Sph", L"Cyl", nullptr}, {RGB(255, 0, 255), yellow, RGB(0, 255, 255), 0}, L"diopters"},
      {{L"Total", L"LO Total", L"HO Total", L"Root Mean Square"}, {RGB(255, 0, 255), yellow, RGB(0, 255, 255), text},
       L"micrometers"},
      {{L"Min", L"Max", L"Center", L"Refraction"}, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), text}, L"diopters"},
  };
  CString maskLine;
  GetMaskName(GetMaskType(record.mask), maskLine);
  const CString zoneLine = ZoneText(zone, 0);
  const int n = (int)shown.size();
  CChartWnd* charts[3];
  for (int c = 0; c < 3; ++c) {
    auto* chart = new CChartWnd(m_Rect[c], this);
    chart->m_Type = 0;
    chart->m_SmallButtons = 1;
    chart->m_Is3D = 0;
    // No name: the legend takes the first row, the mask and zone lines stand below it.
    chart->m_TypeLines[0] = L" ";
    chart->m_TypeLines[1] = maskLine;
    chart->m_TypeLines[2] = zoneLine;
    const int entries = kCharts[c].legend[3] ? 4 : 3;
    chart->m_Legend.Create(entries);
    chart->m_Colors.Create(entries);
    for (int e = 0; e < entries; ++e) {
      chart->m_Legend[e] = kCharts[c].legend[e];
      chart->m_Colors[e] = kCharts[c].colors[e];
    }
    chart->m_YTitle = kCharts[c].yTitle;
    chart->m_XTitle = L"series #";
    chart->m_XLabelsBottom.Create(n);
    for (int k = 0; k < n; ++k) chart->m_XLabelsBottom[k].Format(L"%i", shown[k]->m_header.seriesNumber);
    if (n > 0) chart->m_Data.Create(n, 3);
    chart->CreateZoneButtons();
    charts[c] = chart;
    m_pDispWnd[c] = chart;
  }
  // Only the third chart has labels along the top; they carry the spread between its maximum and
  // minimum for each exam.
  charts[2]->m_XLabelsTop.Create(n);

  // The places of the extremes are kept for every exam because the map further down marks those of
  // the selected one.
  std::vector<Extremes> places(n);
  for (int k = 0; k < n; ++k) {
    const CZernikeSurface& s = surfaces[k];
    double se = 0.0, sphere = 0.0, cylinder = 0.0;
    int axis = 0;
    ZernikeToRefraction(g_Settings.vertexDistance, s, g_Settings.plusCylinder, se, sphere, cylinder, axis);
    charts[0]->m_Data(k, 0) = se;
    charts[0]->m_Data(k, 1) = sphere;
    charts[0]->m_Data(k, 2) = cylinder;
    charts[1]->m_Data(k, 0) = s.GetTotalRms();
    // Terms 3 to 5 are the low orders, defocus and astigmatism, and those from 6 on the high
    // orders. Terms 0 to 2, piston and the tilts, belong to neither.
    charts[1]->m_Data(k, 1) = RmsOfTerms(s, 3, 5);
    charts[1]->m_Data(k, 2) = RmsOfTerms(s, 6, ZERNIKE_TERMS - 1);
    double low = 0.0, high = 0.0;
    Extremes& p = places[k];
    FindRefractionExtremes(s, low, p.lowX, p.lowY, high, p.highX, p.highY);
    // The search supplies the places; the charted values are evaluated anew over a spot of
    // spotRadius around them. A new spot size thus changes the values but not the places.
    const double minimum = ComputeSpotRefraction(s, spotRadius, p.lowX, p.lowY);
    const double maximum = ComputeSpotRefraction(s, spotRadius, p.highX, p.highY);
    charts[2]->m_Data(k, 0) = minimum;
    charts[2]->m_Data(k, 1) = maximum;
    charts[2]->m_Data(k, 2) = ComputeZonalRefraction(s, spotRadius);
    // A minimum of -0.5 and a maximum of 1.0 give a label of 1.5.
    charts[2]->m_XLabelsTop[k] = FormatShown(L"%.1f", maximum - minimum);
  }
  // Dioptre values can have either sign, so their axes are symmetric about 0, while an RMS cannot
  // be negative and its axis starts at 0. A largest refraction of 2.3 gives an axis from -3 to 3.
  const int refraction = TrendRangeBound(ChartExtreme(*charts[0]));
  SetRange(*charts[0], -refraction, refraction);
  SetRange(*charts[1], 0, TrendRangeBound(ChartExtreme(*charts[1])));
  const int extremes = TrendRangeBound(ChartExtreme(*charts[2]));
  SetRange(*charts[2], -extremes, extremes);

  // Without a valid selection, as with an empty series, the map cell stays null and only the
  // charts appear.
  if (selectedExam < 0 || selectedExam >= n) return;
  CWFExam& exam = *shown[selectedExam];
  const CZernikeSurface& s = surfaces[selectedExam];
  auto* map = new CEyeWnd(m_Rect[3], this);
  map->m_Type = MAP_REFRACTION;
  map->m_SmallButtons = 1;
  map->m_Is3D = 0;
  map->m_TypeLines[0] = L"Refraction Map";
  map->m_TypeLines[1] = maskLine;
  map->m_TypeLines[2] = ZoneText(s.m_r, 0);
  map->m_ShowMap = 1;
  map->m_ShowNumbers = 0;
  map->m_Units = L"D";
  const CColorScale& scale = record.GetColorScale();
  map->m_ColorCount = scale.count;
  for (int i = 0; i < kMaxScaleColors; ++i) map->m_Colors[i] = scale.colors[i];
  map->m_Increment = record.GetMinStep();
  map->m_pWFExam = &exam;
  // The reciprocal is taken only of a positive m_k, which avoids a division by zero; otherwise
  // 13000.0 is passed.
  CreateRefractionMap(map->m_Map, s, map->m_k > 0.0 ? 1.0 / map->m_k : 13000.0);
  const Extremes& p = places[selectedExam];
  map->m_Circles.Create(2);
  // The circles have the radius over which the charted minimum and maximum were evaluated, so the
  // map shows the areas behind those two values.
  map->m_Circles[0] = CCircle{p.lowX, p.lowY, spotRadius, RGB(255, 255, 255)};
  map->m_Circles[1] = CCircle{p.highX, p.highY, spotRadius, RGB(255, 255, 255)};
  map->CreateScaleMiddleButtons();
  map->CreateScaleStepButtons();
  map->CreateZoneButtons();
  ShareColorStep(record, {map});
  m_pDispWnd[3] = map;
}

void CWFMultiSumWnd::BuildContextMenu()
{
  if (!m_pMenu || !m_pMapSettings) return;
  CXPMenu& m = *m_pMenu;
  if (m_Active == 3) {
    const std::vector<CWFExam*> shown = ShownExams();
    if (CXPMenu* series = m.AppendSubMenu(L"Series #", L"")) {
      for (int k = 0; k < (int)shown.size(); ++k) {
        CString item;
        // In difference mode the entry names both exams, for instance 4 - 1 for series 4 against a
        // first series of 1.
        if (difference) item.Format(L"%i - %i", shown[k]->m_header.seriesNumber, shown[0]->m_header.seriesNumber);
        else item.Format(L"%i", shown[k]->m_header.seriesNumber);
        series->AppendItem(kFirstSeriesCommand + k, k == selectedExam, 0, item, L"");
      }
    }
  }
  AddZoneMenu(1);
  AddAberrationMenu();
  m.AppendItem(5454, 0, difference != 0, L"Difference", L"");
  if (m_Active == 2) {
    CString spot;
    // The user sees and enters a diameter, while spotRadius holds half of it.
    spot.Format(L"%i \u00B5", RoundToInt(2.0 * spotRadius));
    m.AppendItem(5455, 0, 0, L"Spot size", spot);
  }
  if (m_Active == 3) {
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
  }
}

void CWFMultiSumWnd::OnToggleDifference()
{
  difference = difference ? 0 : 1;
  Rebuild();
}

void CWFMultiSumWnd::OnSpotSize()
{
  double diameter = 0.0;
  // The finite check is needed because clamp lets a NaN through. A cancelled or unusable entry
  // leaves the radius as it was; 400 gives a radius of 200, and 20000 is cut to 10000 and gives
  // 5000.
  if (!AskNumber(L"Enter a number in microns", diameter) || !std::isfinite(diameter)) return;
  spotRadius = std::clamp(diameter, 0.0, 10000.0) * 0.5;
  Rebuild();
}

void CWFMultiSumWnd::SelectExam(UINT id)
{
  const int k = (int)(id - kFirstSeriesCommand);
  // Choosing the exam already shown is ignored, which saves a full rebuild, and the bounds check
  // covers ids in the range for which no exam exists.
  if (k == selectedExam || k < 0 || k >= (int)ShownExams().size()) return;
  selectedExam = k;
  Rebuild();
}

bool CWFMultiSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using V = CWFMultiSumWnd;
  static const MessageMap<V> map{
      MapCommand(5454, &V::OnToggleDifference),
      MapCommand(5455, &V::OnSpotSize),
      MapCommandRange(kFirstSeriesCommand, kFirstSeriesCommand + kSeriesCommands - 1, &V::SelectExam),
  };
  // The base class sees only the messages that this map did not handle.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
