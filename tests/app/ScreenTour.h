// The running program's screens at the two screen sizes it is run at, on exams of the simulated
// instrument: a patient with a wavefront and topography pair of each eye and a later pair of the
// right eye, a patient with toric corneas and one with keratoconic corneas. Every screen is
// reached from the exam page as the operator reaches it, kept as a picture, and its texts are held
// against each other, their boxes and the buttons (the screen text check of this test program).
#pragma once

#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"

#include "database/SelectExamDlg.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "foundation/NonLatinName.h"
#include "screens/summary/SumWnd.h"
#include "tests/database/DatabaseTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

struct TourPair {
  GUID wf = GUID_NULL;
  GUID ct = GUID_NULL;
};
struct TourPatient {
  CPatient patient;
  TourPair od, os;
  TourPair laterOD;  // a year after od (the normal patient only)
};

// A value of a square map where its cell draws it: on the field right of the colour bar and
// inside the window, with the colour on the picture there.
struct FieldPoint {
  double value;
  COLORREF colour;
  int x, y;  // from the window's top left
};
inline std::vector<FieldPoint> MapField(const CEyeWnd& cell)
{
  std::vector<FieldPoint> field;
  const CSquareMap& m = cell.m_Map;
  if (!m.m_values.data || !cell.m_MemDC.m_RGBData) return field;
  const int n = m.m_n, x0 = (int)std::lround(cell.m_cx), y0 = (int)std::lround(cell.m_cy);
  for (int i = -n; i <= n && i + n < m.m_values.rows; ++i)
    for (int j = -n; j <= n && n + j < m.m_values.cols; ++j) {
      const int x = x0 + j, y = y0 - i;
      if (x < cell.m_LabelIndent || x >= cell.m_w || y < 0 || y >= cell.m_h) continue;
      const double v = m.m_values.data[(size_t)(i + n) * m.m_values.cols + n + j];
      if (!std::isfinite(v) || std::fabs(v) >= 1e8) continue;
      const BYTE* px = cell.m_MemDC.m_RGBData + (size_t)(cell.m_h - 1 - y) * cell.m_MemDC.Stride() + 3 * (size_t)x;
      field.push_back({v, RGB(px[2], px[1], px[0]), x, y});
    }
  return field;
}

// What a reader needs of every text a tour reads: letters of the least type, a contrast of 4.5:1
// with the pixels round them, and no number read in two pieces over two lines. Each check gives
// its findings as lines of a report, so that a probe can show it failing.
namespace legible {

// Relative luminance and contrast ratio of sRGB colours, worked out here rather than taken
// from the drawing code they check.
inline double Luminance(COLORREF c)
{
  const auto lin = [](BYTE v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
}
inline double Contrast(COLORREF a, COLORREF b)
{
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline std::string Quoted(const DCTextEntry& e) { return "\"" + WideToUtf8(e.text.str()) + "\""; }

// A ringed text is drawn nine times, a pixel apart: its last drawing is the text, the others
// its ring.
inline std::vector<DCTextEntry> Drawn(const std::vector<DCTextEntry>& log)
{
  std::vector<DCTextEntry> texts;
  for (size_t i = 0; i < log.size(); ++i) {
    CString t = log[i].text;
    if (t.Trim().IsEmpty()) continue;
    bool ring = false;
    for (size_t j = i + 1; j < log.size() && j <= i + 8 && !ring; ++j)
      ring = log[j].text == log[i].text && std::abs(log[j].rect.left - log[i].rect.left) <= 1 &&
             std::abs(log[j].rect.top - log[i].rect.top) <= 1 && log[j].color != log[i].color;
    if (!ring) texts.push_back(log[i]);
  }
  return texts;
}

inline std::vector<std::string> SmallType(const std::vector<DCTextEntry>& texts)
{
  std::vector<std::string> found;
  for (const DCTextEntry& e : texts)
    if (TypeSizeOf(e.fontHeight) < kLeastTypeSize)
      found.push_back(Quoted(e) + " in " + std::to_string(TypeSizeOf(e.fontHeight)) + " px type");
  return found;
}

// The text's letters are the pixels of its box at most half as far from its colour as from the
// colour most of the box shows (glyphs are smoothed at their edges; a ring round them is not
// theirs); its ground is the colour most of the letters' neighbours outside them show.
inline std::vector<std::string> LowContrast(const CMDC& dc, const std::vector<DCTextEntry>& texts)
{
  std::vector<std::string> found;
  if (!dc.m_RGBData) return found;
  const auto at = [&](int x, int y) {
    const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
    return RGB(p[2], p[1], p[0]);
  };
  const auto distance = [](COLORREF a, COLORREF b) {
    const int r = GetRValue(a) - GetRValue(b), g = GetGValue(a) - GetGValue(b), bl = GetBValue(a) - GetBValue(b);
    return r * r + g * g + bl * bl;
  };
  const auto most = [](const std::map<COLORREF, int>& counts) {
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  };
  // Where in its box the text lies: its extent (in the screens' face) placed as its format says.
  static CMDC measure;
  if (!measure.m_RGBData) measure.Create(1, 1);
  for (const DCTextEntry& e : texts) {
    if (e.rect.right <= e.rect.left || e.rect.bottom <= e.rect.top) continue;  // a rotated or anchored text
    CMFont font(e.fontHeight, 400, L"Arial");
    CFont* old = measure.SelectObject(&font);
    const CSize extent = measure.GetTextExtent(e.text);
    measure.SelectObject(old);
    CRect r(e.rect);
    if (e.format & DT_CENTER) r.left = (r.left + r.right - extent.cx) / 2;
    else if (e.format & DT_RIGHT) r.left = r.right - extent.cx;
    r.right = r.left + extent.cx;
    if (e.format & DT_VCENTER) r.top = (r.top + r.bottom - extent.cy) / 2;
    r.bottom = r.top + extent.cy;
    const CRect placed = r;
    if (!r.IntersectRect(placed, CRect(e.rect))) continue;
    r.InflateRect(1, 1);
    const int x0 = std::max<int>(r.left, 1), x1 = std::min<int>(r.right, dc.m_w - 1);
    const int y0 = std::max<int>(r.top, 1), y1 = std::min<int>(r.bottom, dc.m_h - 1);
    if (x1 <= x0 || y1 <= y0) continue;
    std::map<COLORREF, int> box;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ++box[at(x, y)];
    const COLORREF boxColour = most(box);
    if (boxColour == e.color) continue;  // a text inside a field of its own colour is drawn over
    const auto letter = [&](int x, int y) {
      const COLORREF c = at(x, y);
      return 4 * distance(c, e.color) < distance(c, boxColour);
    };
    // A smoothed edge pixel mixes the letter's colour with the box's: it is neither letter nor
    // ground, and on thin glyphs ("11") such pixels outnumber the ground itself.
    const auto blend = [&](COLORREF c) {
      const double dr = GetRValue(e.color) - GetRValue(boxColour), dg = GetGValue(e.color) - GetGValue(boxColour),
                   db = GetBValue(e.color) - GetBValue(boxColour);
      const double cr = GetRValue(c) - GetRValue(boxColour), cg = GetGValue(c) - GetGValue(boxColour),
                   cb = GetBValue(c) - GetBValue(boxColour);
      const double span = dr * dr + dg * dg + db * db;
      if (span <= 0) return false;
      const double t = (cr * dr + cg * dg + cb * db) / span;
      if (t <= 0.05 || t >= 0.95) return false;
      const double er = cr - t * dr, eg = cg - t * dg, eb = cb - t * db;
      return er * er + eg * eg + eb * eb < 12.0 * 12.0;
    };
    std::map<COLORREF, int> ground;
    int letters = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (!letter(x, y)) continue;
        ++letters;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
          if (!letter(x + dx, y + dy) && !blend(at(x + dx, y + dy))) ++ground[at(x + dx, y + dy)];
      }
    if (letters < 4) continue;  // drawn over since
    const COLORREF g = ground.empty() ? boxColour : most(ground);
    const double ratio = Contrast(e.color, g);
    if (ratio < 4.5) {
      char line[160];
      std::snprintf(line, sizeof line, " in (%d,%d,%d) on (%d,%d,%d): contrast %.2f:1", GetRValue(e.color), GetGValue(e.color),
                    GetBValue(e.color), GetRValue(g), GetGValue(g), GetBValue(g), ratio);
      found.push_back(Quoted(e) + line);
    }
  }
  return found;
}

// A line that ends in a number's digits over one that goes on with its digits, degree or unit
// ("22" over "7°", "0.035" over "mm"): one number read as two.
inline std::vector<std::string> SplitNumbers(const std::vector<DCTextEntry>& texts)
{
  std::vector<std::string> found;
  const auto trimmed = [](const DCTextEntry& e) {
    CString t = e.text;
    return std::wstring(t.Trim().str());
  };
  const auto continues = [](const std::wstring& t) {
    if (t.empty()) return false;
    if (t[0] == L'\u00B0' || t[0] == L'%' || t[0] == L'.' || t[0] == L',') return true;
    size_t end = t.find(L' ');
    const std::wstring first = t.substr(0, end);
    for (const wchar_t* unit : {L"mm", L"\u00B5m", L"\u00B5", L"D", L"dpt"})
      if (first == unit) return true;
    if (!std::iswdigit(first[0])) return false;
    const wchar_t last = first.back();
    if (last == L'\u00B0' || last == L'%') return true;  // "7°"
    if (end == std::wstring::npos) return false;
    const std::wstring next = t.substr(end + 1, t.find(L' ', end + 1) - end - 1);
    for (const wchar_t* unit : {L"mm", L"\u00B5m", L"\u00B5", L"D", L"dpt"})
      if (next == unit) return true;  // "35 mm"
    return false;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const DCTextEntry& a = texts[i];
    if ((a.format & (DT_CENTER | DT_RIGHT)) || a.rect.right <= a.rect.left) continue;
    const std::wstring ta = trimmed(a);
    if (ta.empty() || !(std::iswdigit(ta.back()) || ta.back() == L'.' || ta.back() == L',')) continue;
    const int pitch = 2 * TypeSizeOf(a.fontHeight) + 2;
    // The next line below in the same column.
    const DCTextEntry* below = nullptr;
    for (const DCTextEntry& b : texts) {
      if (&b == &a || (b.format & (DT_CENTER | DT_RIGHT)) || std::abs(b.rect.left - a.rect.left) > 1) continue;
      const int dy = b.rect.top - a.rect.top;
      if (dy <= 0 || dy > pitch || (below && dy >= below->rect.top - a.rect.top)) continue;
      below = &b;
    }
    if (below && continues(trimmed(*below))) found.push_back(Quoted(a) + " over " + Quoted(*below));
  }
  return found;
}

// Everything the three checks find in one window's texts and picture.
inline std::vector<std::string> Findings(const CMDC& dc, const std::vector<DCTextEntry>& log)
{
  const std::vector<DCTextEntry> texts = Drawn(log);
  std::vector<std::string> found;
  for (auto&& part : {SmallType(texts), LowContrast(dc, texts), SplitNumbers(texts)}) found.insert(found.end(), part.begin(), part.end());
  return found;
}

// The window drawn again with its texts logged; then checked.
inline std::vector<std::string> WindowFindings(CMemWnd* w)
{
  std::vector<DCTextEntry> log;
  w->m_MemDC.SetTextLog(&log);
  w->RepaintMemDC();
  w->m_MemDC.SetTextLog(nullptr);
  w->Repaint();
  return Findings(w->m_MemDC, log);
}

}  // namespace legible

class ScreenTourTest : public AppTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const auto [w, h] = GetParam();
    Screen(w, h, RECT{0, 0, w, h - 40});
    size = std::to_string(w) + "x" + std::to_string(h);
    // Taken before the program starts: the taking resets the simulator.
    for (Cornea c : {Cornea::Normal, Cornea::Toric, Cornea::Keratoconic})
      for (int eye : {1, 2}) {
        SimulatedWFOf(eye, c);
        SimulatedCTOf(eye, c);
      }
    BeforeStart();
    ASSERT_FALSE(HasFatalFailure());
    WriteSystemIni(Edition());
    Start();
    ASSERT_NE(main, nullptr);
    // The longest names the patient dialog takes: a Latin-1 surname filling its field, a first
    // name with a letter that only the coded form carries.
    normal = StoreTourPatient(L"Hohenzollern-Sigmaringen-M\u00fcller-Sch\u00f6nberg", L"P\u0159emysl-Wolfgang", Cornea::Normal);
    toric = StoreTourPatient(L"Torrance", L"Tor", Cornea::Toric);
    keratoconic = StoreTourPatient(L"Conley", L"Kera", Cornea::Keratoconic);
    normal.laterOD = StoreTourPair(normal.patient, 1, Cornea::Normal, 1);
  }
  // 1 the full edition; the simplified screens are those of another edition.
  virtual int Edition() const { return 1; }
  // More exams to take on the simulator, which only takes them before the program starts.
  virtual void BeforeStart() {}

  // The screen now shown, kept as "tour-<name>-<size>.png", its texts checked and its map cells
  // holding a map.
  void Keep(const std::string& name)
  {
    SavePicture(main, "tour-" + name + "-" + size + ".png");
    ExpectMapCellsShowMaps(name);
    ExpectScreenLegible(name);
  }

  // The shown screen's own texts and those of each of its cells read as legible::Findings asks.
  void ExpectScreenLegible(const std::string& where)
  {
    auto* screen = dynamic_cast<CMemWnd*>(main->m_Display);
    if (!screen) return;
    std::vector<std::pair<std::string, CMemWnd*>> windows{{"the screen", screen}};
    if (auto* summary = dynamic_cast<CSumWnd*>(screen))
      for (int c = 0; c < 6; ++c)
        if (CMemWnd* cell = summary->m_pDispWnd[c]; cell && cell->IsWindowVisible()) windows.push_back({"cell " + std::to_string(c), cell});
    std::string report;
    int count = 0;
    for (auto& [which, w] : windows)
      for (const std::string& f : legible::WindowFindings(w))
        if (++count <= 15) report += "\n  " + which + ": " + f;
    EXPECT_EQ(count, 0) << where << " at " << size << ": " << count << " text(s) hard to read:" << report;
  }

  // Each map cell of the shown summary shows a map: a handful of colours over its field, and a
  // colour bar that reads it: the bar's labels reach into the values drawn and most of the field
  // lies within them. A fixed scale of its kind may leave the far values of an unusual eye
  // (a keratoconic cone) on an end colour; a bar wholly off the values, or one that leaves
  // most of the map on an end colour, shows no map.
  void ExpectMapCellsShowMaps(const std::string& where)
  {
    auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
    if (!summary) return;
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CEyeWnd*>(summary->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible() || cell->m_Is3D || !cell->m_ShowMap || !cell->m_Map.m_values.data || cell->m_LabelIndent <= 0)
        continue;
      if (cell->ScaleLabel(0).IsEmpty()) continue;  // a map kind without a colour bar
      const std::string at = where + " cell " + std::to_string(c) + " (display type " + std::to_string(cell->m_Type) + ")";
      // The labels as the cell draws them.
      std::vector<DCTextEntry> log;
      cell->m_MemDC.SetTextLog(&log);
      cell->Repaint();
      cell->m_MemDC.SetTextLog(nullptr);
      std::vector<double> labels;
      for (const DCTextEntry& e : log) {
        if (e.rect.right > cell->m_LabelIndent) continue;
        const std::string t = WideToUtf8(e.text.str());
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end == t.c_str()) continue;
        labels.push_back(*end == '%' ? v / 100.0 : v);
        ExpectLabelReadsOnItsBand(*cell, e, at);
      }
      if (labels.size() < 3) {
        ADD_FAILURE() << at << ": the colour bar has " << labels.size() << " value labels";
        continue;
      }
      std::sort(labels.begin(), labels.end());
      const double step = (labels.back() - labels.front()) / (labels.size() - 1);
      // The values on the cell's field, and the colours there.
      double low = 1e300, high = -1e300;
      std::map<COLORREF, int> colours;
      std::vector<double> drawnValues;
      for (const FieldPoint& p : MapField(*cell)) {
        low = std::min(low, p.value), high = std::max(high, p.value);
        ++colours[p.colour];
        drawnValues.push_back(p.value);
      }
      const int drawn = (int)drawnValues.size();
      if (drawn == 0) {
        ADD_FAILURE() << at << ": no value on the field";
        continue;
      }
      // As many colours as the bar's cells its values fall in, a handful at most: a flat map
      // (a clear lens's opacity) shows one.
      const double slack = 0.5 * step + 1e-6 * std::max(1.0, std::fabs(step));
      std::set<long> cells;
      int within = 0;
      for (double v : drawnValues) {
        if (step > 0) cells.insert(std::lround((v - labels.front()) / step));
        within += v >= labels.front() - slack && v <= labels.back() + slack;
      }
      int shown = 0;
      for (const auto& [colour, count] : colours) shown += count * 200 >= drawn;  // half a percent of the field or more
      EXPECT_GE(shown, (int)std::min<size_t>(5, cells.size())) << at << ": a map in fewer colours than its values take";
      std::string scale = " (bar";
      for (double l : labels) scale += " " + std::to_string(l);
      scale += "; values " + std::to_string(low) + " to " + std::to_string(high) + ")";
      EXPECT_LE(labels.front() - slack, high) << at << ": every value below the colour bar" << scale;
      EXPECT_GE(labels.back() + slack, low) << at << ": every value above the colour bar" << scale;
      EXPECT_GE(2 * within, drawn) << at << ": most of the map lies past the colour bar's ends" << scale;
    }
  }

  // The degree labels of a map cell with a grid: 0° to 330° every 30° (90° left out where the
  // cell asks for no top label), each at least of the least type and none whose letters come
  // within a pixel of the caption's. A label may be missing only where a button of the cell
  // stands in its place: on the circle of 5900 µm in the cell's 13000 µm high field.
  static void ExpectDegreeLabels(CEyeWnd& cell, const std::string& at)
  {
    std::vector<DCTextEntry> log;
    cell.m_MemDC.SetTextLog(&log);
    cell.Repaint();
    cell.m_MemDC.SetTextLog(nullptr);
    const std::vector<DCTextEntry> texts = legible::Drawn(log);
    static CMDC measure;
    if (!measure.m_RGBData) measure.Create(1, 1);
    const auto extent = [&](const CString& text, int height) {
      CMFont font(height, 400, L"Arial");
      CFont* old = measure.SelectObject(&font);
      const CSize size = measure.GetTextExtent(text);
      measure.SelectObject(old);
      return size;
    };
    // The caption's letters: its lines placed in their rows as their format places them.
    std::vector<CRect> caption;
    for (const DCTextEntry& e : texts) {
      bool line = false;
      for (const CString& l : cell.m_TypeLines) line |= !l.IsEmpty() && e.text == l;
      for (int i = 0; i < 3; ++i) line |= !cell.m_Title[i].IsEmpty() && e.text == cell.m_Title[i];
      if (!line || e.rect.right <= e.rect.left) continue;
      const CSize size = extent(e.text, e.fontHeight);
      const int left = e.format & DT_RIGHT ? e.rect.right - size.cx : e.format & DT_CENTER ? (e.rect.left + e.rect.right - size.cx) / 2 : e.rect.left;
      const int top = e.format & DT_VCENTER ? (e.rect.top + e.rect.bottom - size.cy) / 2 : e.rect.top;
      caption.emplace_back(left - 1, top - 1, left + size.cx + 1, top + size.cy + 1);
    }
    std::set<int> found;
    for (const DCTextEntry& e : texts) {
      int degrees = -1;
      wchar_t degree = 0, rest = 0;
      if (std::swscanf(e.text.GetString(), L" %d%lc%lc", &degrees, &degree, &rest) != 2 || degree != L'\u00B0' || degrees % 30 != 0) continue;
      if (e.text.GetString()[0] != L' ' || e.rect.right != e.rect.left) continue;  // a label turned along the circle
      found.insert(degrees);
      if (TypeSizeOf(e.fontHeight) < kLeastTypeSize) ADD_FAILURE() << at << ": \"" << WideToUtf8(e.text.str()) << "\" in " << TypeSizeOf(e.fontHeight) << " px type";
      // Its letters run from the drawing point along the circle: turned by the angle less 90°,
      // 90° itself upright.
      const double turn = (degrees == 90 ? 0 : degrees - 90) * M_PI / 180;
      const CSize size = extent(e.text, e.fontHeight);
      const int lead = extent(L" ", e.fontHeight).cx;
      bool meets = false;
      for (int along = lead; along <= size.cx && !meets; ++along)
        for (int across = 0; across <= size.cy && !meets; ++across) {
          const CPoint p((int)std::lround(e.rect.left + along * std::cos(turn) + across * std::sin(turn)),
                         (int)std::lround(e.rect.top - along * std::sin(turn) + across * std::cos(turn)));
          meets = std::any_of(caption.begin(), caption.end(), [&](const CRect& c) { return c.PtInRect(p) != 0; });
        }
      if (meets) ADD_FAILURE() << at << ": \"" << WideToUtf8(e.text.str()) << "\" runs into the caption";
    }
    const double radius = 5900.0 / 13000.0 * cell.m_h, label = std::max(RoundToInt(cell.m_h * 0.045), LeastTypeHeight());
    for (int degrees = 0; degrees < 360; degrees += 30) {
      if (found.count(degrees) || (degrees == 90 && cell.m_NoTopAngleLabel == 1)) continue;
      const double x = cell.m_cx + radius * std::cos(degrees * M_PI / 180), y = cell.m_cy - radius * std::sin(degrees * M_PI / 180);
      const bool underButton = std::any_of(cell.m_ButtonRects.begin(), cell.m_ButtonRects.end(), [&](const CRect& b) {
        return x > b.left - label && x < b.right + label && y > b.top - label && y < b.bottom + label;
      });
      if (!underButton) ADD_FAILURE() << at << " lost " << degrees << "\u00B0";
    }
  }

  // A colour-bar label reads on its band (the colour most of the band's row across its middle
  // shows) at a contrast of 4.5:1, whether the band is dark or light.
  static void ExpectLabelReadsOnItsBand(CEyeWnd& cell, const DCTextEntry& e, const std::string& at)
  {
    const int y = (e.rect.top + e.rect.bottom) / 2;
    if (y < 0 || y >= cell.m_h || !cell.m_MemDC.m_RGBData) return;
    std::map<COLORREF, int> row;
    for (int x = 2; x < cell.m_LabelIndent - 2; ++x) {
      const BYTE* px = cell.m_MemDC.m_RGBData + (size_t)(cell.m_h - 1 - y) * cell.m_MemDC.Stride() + 3 * (size_t)x;
      ++row[RGB(px[2], px[1], px[0])];
    }
    if (row.empty()) return;
    const COLORREF band = std::max_element(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    EXPECT_GE(legible::Contrast(e.color, band), 4.5)
        << at << ": the colour-bar label \"" << WideToUtf8(e.text.str()) << "\" on its band " << std::hex << band;
  }

  // A pair of the right eye whose wavefront exam was taken centred on the visual axis, its
  // topography exam with the limbus the operator's limbus edit leaves (a 5.9 mm circle round the
  // pupil): what Angle K/A needs.
  TourPair StoreVisualAxisPair(const CPatient& p, Cornea cornea)
  {
    CWFExam wf = SimulatedWFOf(1, cornea);
    CCTExam ct = SimulatedCTOf(1, cornea);
    wf.m_alignedOnIrDots = 1;
    CEyeImage& eye = ct.m_eyeImage;
    if (!eye.m_limbusFound) {
      eye.m_limbusFound = 1;
      eye.m_limbusX = eye.m_pupilX;
      eye.m_limbusY = eye.m_pupilY;
      for (double& r : eye.m_limbusR) r = 5900.0;
      eye.m_limbusMinR = eye.m_limbusMaxR = eye.m_limbusMeanR = 5900.0;
    }
    TourPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
    wf.m_header.examId = ct.m_header.linkedExamId = ids.wf;
    ct.m_header.examId = wf.m_header.linkedExamId = ids.ct;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->physicianId = h->clinicId = GUID_NULL;
      h->minute = (h->minute + 30) % 60;
    }
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return ids;
  }

  // The shown screen's panel button pressed, the exam picker it opens answered with exam.
  void PressPicking(int button, const GUID& exam)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto* pick = dynamic_cast<CSelectExamDlg*>(&d);
      ASSERT_NE(pick, nullptr) << "the exam picker";
      pick->m_selectedId = exam;
      pick->m_selectedCount = 1;
      pick->m_selectedIds[0] = exam;
      d.EndDialog(IDOK);
    });
    Press(button);
    EXPECT_EQ(script.DialogsSeen(), 1) << button;
  }

  // A linked pair of that eye and cornea, taken yearsOn after the first; the topography exam's
  // cornea turned to the right eye's flat axis flatAxisOD when one is given.
  TourPair StoreTourPair(const CPatient& p, int eye, Cornea cornea, int yearsOn = 0, double flatAxisOD = -1.0)
  {
    CWFExam wf = SimulatedWFOf(eye, cornea);
    CCTExam ct = SimulatedCTOf(eye, cornea, flatAxisOD);
    TourPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
    wf.m_header.examId = ids.wf;
    ct.m_header.examId = ids.ct;
    wf.m_header.linkedExamId = ids.ct;
    ct.m_header.linkedExamId = ids.wf;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->eye = eye;
      h->physicianId = h->clinicId = GUID_NULL;
      h->year += yearsOn;
    }
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return ids;
  }
  TourPatient StoreTourPatient(const wchar_t* last, const wchar_t* first, Cornea cornea)
  {
    TourPatient t;
    t.patient.lastName = EncodeNonLatinName(last);
    t.patient.firstName = EncodeNonLatinName(first);
    t.patient.birthYear = 1961;
    t.patient.birthMonth = 7;
    t.patient.birthDay = 23;
    t.patient.sex = 1;
    EXPECT_EQ(theDatabase.SavePatient(t.patient), 1);
    // Stored whole: the record's fields would cut a longer coded name.
    theDatabase.LoadPatients();
    bool whole = false;
    for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) {
      const CPatient& p = theDatabase.m_patients[i];
      if (p.id == t.patient.id)
        whole = DecodeNonLatinName(p.lastName) == CString(last) && DecodeNonLatinName(p.firstName) == CString(first);
    }
    EXPECT_TRUE(whole) << "the tour's names fit their fields";
    t.od = StoreTourPair(t.patient, 1, cornea);
    t.os = StoreTourPair(t.patient, 2, cornea);
    return t;
  }

  TourPatient normal, toric, keratoconic;
  std::string size;
};

inline auto TourSizes() { return ::testing::Values(std::pair{1500, 900}, std::pair{1920, 1080}); }
inline std::string TourSizeName(const ::testing::TestParamInfo<std::pair<int, int>>& info)
{
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

}  // namespace apptest
