// Every kind of map that a cell's menu offers on the summary screens of the topography and the
// combined exams, switched from the menu as the operator switches it, on a fresh installation and
// on settings stored before every colour scale had its defaults: each colour map shows its own
// values in the colours of its scale, under a legend of those values.
#include "tests/app/ScreenTour.h"

#include "app/DisplayTables.h"
#include "display/EyeWnd.h"
#include "screens/summary/SumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/ExpectedAsserts.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace apptest {
namespace {

bool SwitchesKind(UINT id) { return (id >= 5052 && id <= 5063) || (id >= 5070 && id <= 5081) || (id >= 5083 && id <= 5089); }

void CollectKinds(const CMenu& menu, std::vector<UINT>& kinds)
{
  for (const CMenu::Item& item : menu.Items()) {
    if (item.submenu) CollectKinds(*item.submenu, kinds);
    else if (SwitchesKind(item.id) && std::find(kinds.begin(), kinds.end(), item.id) == kinds.end()) kinds.push_back(item.id);
  }
}

bool IsColourMap(int type) { return type == 10 || type == 11 || (type >= 31 && type <= 35) || type == 40 || type == 46; }

// What one switched cell showed.
struct Shown {
  int type = 0;
  double inScale = 0;  // share of the map's field drawn in colours of its scale
  int fieldBands = 0;  // bands of the legend that 1 % of that falls in
  int colours = 0;  // of those, the bands drawn in their own colour on at least half their share
  double inOwnColour = 0;  // share of that in the colour of its value's band
  double worstBand = 1;  // the least share of a band's part in its colour
  double low = 0, high = 0, middleLabel = 0, lowLabel = 0, highLabel = 0;
  int bands = 0;  // bands the values fall in, by the legend
  double endShare = 0;  // share of the values beyond the legend's ends
  std::string Describe() const
  {
    std::ostringstream s;
    s << "type " << type << ": values " << low << " .. " << high << ", legend " << lowLabel << " .. " << highLabel
      << " (middle " << middleLabel << "), field " << inScale * 100 << "% in the scale's colours, of " << fieldBands
      << " bands, " << inOwnColour * 100 << "% in their own, " << colours << " bands in theirs (the least "
      << worstBand * 100 << "%), "
      << bands << " bands, " << endShare * 100 << "% in the end bands";
    return s.str();
  }
};

class SwitchedMapKindsTest : public ScreenTourTest {
protected:
  void SetUp() override
  {
    ScreenTourTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    toric.laterOD = StoreTourPair(toric.patient, 1, Cornea::Toric, 1);
    keratoconic.laterOD = StoreTourPair(keratoconic.patient, 1, Cornea::Keratoconic, 1);
  }
  CSumWnd* Summary() { return dynamic_cast<CSumWnd*>(main->m_Display); }

  // The menu of a cell: the kinds it offers, the menu answered with nothing.
  std::vector<UINT> KindsOffered(int cell)
  {
    std::vector<UINT> kinds;
    ui::UiScript script;
    script.InspectMenu([&](const CMenu& m) { CollectKinds(m, kinds); });
    script.AnswerMenu(0);
    RightClick(cell);
    return kinds;
  }
  void RightClick(int cell)
  {
    CMemWnd* w = Summary()->m_pDispWnd[cell];
    ASSERT_NE(w, nullptr) << cell;
    CRect r;
    w->GetClientRect(&r);
    ui::Click(w, r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
  }
  void CellCommand(int cell, UINT command)
  {
    ui::UiScript script;
    script.AnswerMenu(command);
    RightClick(cell);
  }

  // The colour map of the cell, if it shows one, held against its own values and its legend;
  // plant, if given, draws over the cell's picture before it is read.
  void CheckColourMap(int cell, const std::string& what, const std::function<void(CEyeWnd&)>& plant = {})
  {
    SCOPED_TRACE(what);
    CSumWnd* s = Summary();
    ASSERT_NE(s, nullptr);
    auto* eye = dynamic_cast<CEyeWnd*>(s->m_pDispWnd[cell]);
    if (!eye || !IsColourMap(eye->m_Type) || !eye->m_ShowMap) return;
    ++colourMaps;
    Shown shown;
    shown.type = eye->m_Type;
    // The zone of a wavefront map is the one it is computed over.
    for (const CString& line : eye->m_TypeLines) EXPECT_NE(line, CString(L"0.00 mm"));

    const int n = eye->m_ColorCount;
    ASSERT_GE(n, 10);
    std::set<COLORREF> scale(eye->m_Colors, eye->m_Colors + n);
    EXPECT_EQ(scale.count(RGB(0, 0, 0)), 0u) << "a black band";
    EXPECT_GE(scale.size(), 8u);

    std::vector<DCTextEntry> log;
    eye->m_MemDC.SetTextLog(&log);
    eye->Repaint();
    eye->m_MemDC.SetTextLog(nullptr);
    std::vector<double> labels;
    for (const DCTextEntry& e : log) {
      if (e.rect.right > eye->m_LabelIndent) continue;
      wchar_t* end = nullptr;
      const double v = std::wcstod(e.text.GetString(), &end);
      if (end != e.text.GetString()) labels.push_back(v);
    }
    ASSERT_EQ((int)labels.size(), n) << "a label for every colour of the legend";
    std::sort(labels.begin(), labels.end());
    shown.lowLabel = labels.front();
    shown.highLabel = labels.back();
    shown.middleLabel = labels[labels.size() / 2];
    const double step = (shown.highLabel - shown.lowLabel) / (double)(labels.size() - 1);
    ASSERT_GT(step, 0.0);

    // The field, right of the colour bar and its labels: each value in the colour the bar gives
    // its band (the lowest label's band the first colour). Rings, axes and numbers over the map
    // are drawn in other colours than the scale's.
    ASSERT_FALSE(eye->m_Is3D) << "a 3-D view among the colour maps: its field is not read here";
    if (plant) plant(*eye);
    const std::vector<FieldPoint> field = MapField(*eye);
    ASSERT_GT(field.size(), 100u) << "a map without a field";
    std::map<int, std::pair<size_t, size_t>> inBand;  // points, points in the band's colour
    size_t own = 0, mapped = 0;
    for (const FieldPoint& p : field) {
      if (!scale.count(p.colour)) continue;
      ++mapped;
      // The label nearest the value names its band: the labels are rounded, their spacing not.
      const auto above = std::lower_bound(labels.begin(), labels.end(), p.value);
      int band = (int)(above - labels.begin());
      if (band == n || (band > 0 && p.value - labels[band - 1] < *above - p.value)) --band;
      const bool inColour = p.colour == eye->m_Colors[band];
      ++inBand[band].first;
      inBand[band].second += inColour;
      own += inColour;
    }
    shown.inScale = (double)mapped / (double)field.size();
    shown.inOwnColour = mapped ? (double)own / (double)mapped : 0.0;
    for (const auto& [band, points] : inBand) {
      if (points.first * 100 < mapped) continue;
      ++shown.fieldBands;
      const double share = (double)points.second / (double)points.first;
      shown.worstBand = std::min(shown.worstBand, share);
      shown.colours += share >= 0.5;
    }

    // The values, in bands of the legend's labels (each label the middle of its band).
    const double* values = eye->m_Map.m_values.data;
    const size_t count = (size_t)eye->m_Map.m_values.rows * eye->m_Map.m_values.cols;
    ASSERT_NE(values, nullptr);
    std::set<int> bands;
    size_t taken = 0, atEnds = 0;
    shown.low = 1e300;
    shown.high = -1e300;
    for (size_t i = 0; i < count; ++i) {
      const double v = values[i];
      if (!(std::fabs(v) < 1e8)) continue;
      ++taken;
      shown.low = std::min(shown.low, v);
      shown.high = std::max(shown.high, v);
      const double at = (v - shown.lowLabel) / step;
      if (at < -0.5 || at > (double)(labels.size() - 1) + 0.5) ++atEnds;
      bands.insert(std::clamp((int)std::floor(at + 0.5), 0, (int)labels.size() - 1));
    }
    ASSERT_GT(taken, 100u) << "a map without values";
    shown.bands = (int)bands.size();
    shown.endShare = (double)atEnds / (double)taken;
    SCOPED_TRACE(shown.Describe());
    // Most of the field in the colours of its values; every band that takes a part of it shows
    // there in its own colour. Rings, axes and numbers over the map take up to a sixth of the
    // field, and a value within a label's rounding of a band's edge may take the next colour.
    EXPECT_GE(shown.inScale, 0.75) << "a field in other colours than its scale's";
    EXPECT_GE(shown.inOwnColour, 0.9);
    EXPECT_EQ(shown.colours, shown.fieldBands) << "a band of the field not in its colour";
    // The legend's middle among the map's values (a height map's apex is 0 give or take rounding);
    // a wavefront or refraction map's scale is centred on 0, so that maps side by side compare.
    if (shown.type == 10 || shown.type == 11) {
      EXPECT_EQ(shown.middleLabel, 0.0);
    } else {
      EXPECT_GE(shown.middleLabel, shown.low - step / 2);
      EXPECT_LE(shown.middleLabel, shown.high + step / 2);
    }
    // A map of one value (the difference of two like exams) is one band; any other spreads over
    // several. A power or radius map keeps within its legend; heights and wavefronts are centred
    // on 0 and may run past the largest step on a steep cone.
    if (shown.high - shown.low >= 2 * step) {
      EXPECT_GE(shown.bands, 3);
    }
    if (shown.type >= MAP_AXIAL && shown.type <= MAP_REFRACTIVE) {
      EXPECT_LT(shown.endShare, 0.25);
    }
    if (getenv("KORVANE_SHOW_SWITCHED_MAPS")) printf("%s: %s\n", what.c_str(), shown.Describe().c_str());
  }

  // Every kind each cell of the shown summary offers, switched in turn; a curvature map also in
  // millimetres. Cells without a kind to switch to (the lens-order axial map) only change units.
  void SwitchEveryCell(const std::string& screen, const std::vector<std::string>& kept = {})
  {
    for (int cell = 0; cell < 6; ++cell) {
      CSumWnd* s = Summary();
      ASSERT_NE(s, nullptr) << screen;
      if (!s->m_pDispWnd[cell]) continue;
      std::vector<UINT> kinds = KindsOffered(cell);
      // A cornea letter on the summary and an eye image in the comparison's difference cell leave
      // the cell empty, with no menu to switch on from: they come last.
      const auto empties = [](UINT k) { return k == 5080 || k == 5070; };
      std::stable_partition(kinds.begin(), kinds.end(), [&](UINT k) { return !empties(k); });
      if (kinds.empty()) kinds.push_back(0);
      for (UINT kind : kinds) {
        const std::string what = screen + " cell " + std::to_string(cell) + " kind " + std::to_string(kind);
        if (kind) CellCommand(cell, kind);
        ASSERT_NE(Summary(), nullptr) << what;
        if (!Summary()->m_pDispWnd[cell]) {
          EXPECT_TRUE(empties(kind)) << what << " left the cell empty";
          break;
        }
        CheckColourMap(cell, what);
        ASSERT_FALSE(HasFatalFailure());
        auto* eye = dynamic_cast<CEyeWnd*>(Summary()->m_pDispWnd[cell]);
        const std::string name = screen + "-" + std::to_string(cell) + "-" + std::to_string(kind);
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) Keep("switched-" + name);
        if (eye && (eye->m_Type == MAP_AXIAL || eye->m_Type == MAP_LOCAL_ROC)) {
          CellCommand(cell, 5161);  // "Millimeters"
          CheckColourMap(cell, what + " in millimetres");
          ASSERT_FALSE(HasFatalFailure());
          if (std::find(kept.begin(), kept.end(), name + "-mm") != kept.end()) Keep("switched-" + name + "-mm");
          CellCommand(cell, 5160);  // "Diopters"
        }
      }
    }
  }

  void EveryScreenOf(const std::string& name, const TourPatient& t)
  {
    SCOPED_TRACE(name);
    const bool kept = name == "keratoconic";
    ViewExams(t.patient, {t.od.ct});
    ASSERT_FALSE(HasFatalFailure());
    Press(kCTDisplayButtons[0]);
    ASSERT_EQ(main->m_DisplayId, 13);
    SwitchEveryCell(name + "-ct-summary", kept ? std::vector<std::string>{name + "-ct-summary-0-5072", name + "-ct-summary-0-5073",
                                                                          name + "-ct-summary-0-5074", name + "-ct-summary-0-5075"}
                                               : std::vector<std::string>{});
    ASSERT_FALSE(HasFatalFailure());

    ViewExams(t.patient, {t.laterOD.ct});
    ASSERT_FALSE(HasFatalFailure());
    PressPicking(1055, t.od.ct);
    ASSERT_EQ(main->m_DisplayId, kCTCompareDisplayId);
    SwitchEveryCell(name + "-ct-compare");
    ASSERT_FALSE(HasFatalFailure());

    ViewExams(t.patient, {t.laterOD.wf});
    ASSERT_FALSE(HasFatalFailure());
    PressPicking(1048, t.od.wf);
    ASSERT_EQ(main->m_DisplayId, kWFCompareDisplayId);
    SwitchEveryCell(name + "-wf-compare", kept ? std::vector<std::string>{name + "-wf-compare-0-5057"} : std::vector<std::string>{});
    ASSERT_FALSE(HasFatalFailure());

    // The combined summary, the lens selection, both Orlith screens and the lens order, as Settings
    // offers them.
    for (int& on : g_NewSettings.wfCtDisplaySelection) on = 0;
    for (int& on : g_NewSettings.wfCtDisplaySelection2) on = 0;
    for (int e : {1, 5, 6, 7}) g_NewSettings.wfCtDisplaySelection[e] = 1;
    g_Settings.lumoraEnabled = 1;
    ViewExams(t.patient, {t.od.wf, t.od.ct});
    ASSERT_FALSE(HasFatalFailure());
    for (auto [button, screen] : {std::pair{1058, "wf-ct-summary"}, std::pair{373, "lens-selection"}, std::pair{385, "orlith-md"},
                                  std::pair{407, "orlith-pt"}}) {
      Press(button);
      ASSERT_NE(Summary(), nullptr) << screen;
      SwitchEveryCell(name + "-" + screen, kept ? std::vector<std::string>{name + "-wf-ct-summary-3-5072", name + "-wf-ct-summary-3-5074"} : std::vector<std::string>{});
      ASSERT_FALSE(HasFatalFailure());
    }
    Press(1027);
    ASSERT_EQ(main->m_DisplayId, 41);
    SwitchEveryCell(name + "-lens-order", kept ? std::vector<std::string>{name + "-lens-order-2-0-mm"} : std::vector<std::string>{});
  }

  // One patient's screens: a case each, so that a sanitizer build (several times slower) still
  // ends every case well inside its time.
  void EveryScreenOfThePatient(const std::string& name)
  {
    const TourPatient& t = name == "normal" ? normal : name == "toric" ? toric : keratoconic;
    EveryScreenOf(name, t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(colourMaps, 20);
  }

  // Settings stored before every scale had its defaults: only the scale of each record's own
  // kind set, every other one all zero, and no zone in the topography records.
  void StoreOlderSettings()
  {
    auto older = [](CMapSettings& m) {
      const CColorScale* own = &m.GetColorScale();
      for (CColorScale& scale : m.scales)
        if (&scale != own) std::memset(&scale, 0, sizeof scale);
      if ((m.type >= MAP_CT_EYE_IMAGE && m.type <= MAP_CORNEA_RMS) || m.type == MAP_KERATOMETRY) m.zoneRadius = 0;
    };
    for (CMapSettings& m : g_Settings.maps) older(m);
    CNewSettings& n = g_NewSettings;
    for (CMapSettings* group : {n.overviewMaps, n.quenbyRefractionMaps, n.quenbyAberrationMaps, n.wfCtSummaryMaps,
                                n.orlithAnalysisMaps, n.dofMaps, n.dofComparisonMaps})
      for (int i = 0; i < 4; ++i) older(group[i]);
    for (CMapSettings& m : n.iolSelectionMaps) older(m);
    for (CMapSettings& m : n.orlithPatientMaps) older(m);
    // Stored by the exit routine and read back by the next start.
    Stop();
    Start();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(g_Settings.maps[27].zoneRadius, 0);
  }

  int colourMaps = 0;
};

TEST_P(SwitchedMapKindsTest, OnAFreshInstallationNormal) { EveryScreenOfThePatient("normal"); }
TEST_P(SwitchedMapKindsTest, OnAFreshInstallationToric) { EveryScreenOfThePatient("toric"); }
TEST_P(SwitchedMapKindsTest, OnAFreshInstallationKeratoconic) { EveryScreenOfThePatient("keratoconic"); }

TEST_P(SwitchedMapKindsTest, OnSettingsStoredBeforeNormal)
{
  StoreOlderSettings();
  ASSERT_FALSE(HasFatalFailure());
  EveryScreenOfThePatient("normal");
}
TEST_P(SwitchedMapKindsTest, OnSettingsStoredBeforeToric)
{
  StoreOlderSettings();
  ASSERT_FALSE(HasFatalFailure());
  EveryScreenOfThePatient("toric");
}
TEST_P(SwitchedMapKindsTest, OnSettingsStoredBeforeKeratoconic)
{
  StoreOlderSettings();
  ASSERT_FALSE(HasFatalFailure());
  EveryScreenOfThePatient("keratoconic");
}

// The check itself, on a map of the normal cornea as drawn and with its field drawn over under
// the same colour bar: in the one colour of its largest band, and with every band in its
// neighbour's colour. Only the map as drawn passes.
TEST_P(SwitchedMapKindsTest, ProbeFieldsNotInTheirValuesColoursFail)
{
  ViewExams(normal.patient, {normal.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  Press(kCTDisplayButtons[0]);
  ASSERT_EQ(main->m_DisplayId, 13);
  auto* eye = dynamic_cast<CEyeWnd*>(Summary()->m_pDispWnd[0]);
  ASSERT_NE(eye, nullptr);
  ASSERT_TRUE(IsColourMap(eye->m_Type) && eye->m_ShowMap && !eye->m_Is3D) << eye->m_Type;
  const auto paint = [](CEyeWnd& w, const FieldPoint& p, COLORREF c) {
    BYTE* px = w.m_MemDC.m_RGBData + (size_t)(w.m_h - 1 - p.y) * w.m_MemDC.Stride() + 3 * (size_t)p.x;
    px[0] = GetBValue(c), px[1] = GetGValue(c), px[2] = GetRValue(c);
  };
  const auto oneColour = [&](CEyeWnd& w) {
    std::map<COLORREF, size_t> counts;
    const std::vector<FieldPoint> field = MapField(w);
    for (const FieldPoint& p : field) ++counts[p.colour];
    const COLORREF most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    for (const FieldPoint& p : field) paint(w, p, most);
  };
  const auto neighbours = [&](CEyeWnd& w) {
    const int n = w.m_ColorCount;
    for (const FieldPoint& p : MapField(w)) {
      const int k = (int)(std::find(w.m_Colors, w.m_Colors + n, p.colour) - w.m_Colors);
      if (k < n) paint(w, p, w.m_Colors[k + 1 < n ? k + 1 : k - 1]);
    }
  };
  EXPECT_EQ(korvane::test::FailuresOf([&] { CheckColourMap(0, "as drawn"); }), 0);
  EXPECT_GE(korvane::test::FailuresOf([&] { CheckColourMap(0, "in one colour", oneColour); }), 1);
  EXPECT_GE(korvane::test::FailuresOf([&] { CheckColourMap(0, "in the neighbours' colours", neighbours); }), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SwitchedMapKindsTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
