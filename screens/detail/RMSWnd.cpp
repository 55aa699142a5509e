#include "screens/detail/RMSWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "platform/gl/GL.h"
#include "screens/detail/DetailShared.h"
#include "settings/MapSettings.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

const COLORREF g_RmsMapPalette[15] = {
    RGB(82, 0, 125),   RGB(130, 0, 200), RGB(75, 0, 200),  RGB(0, 0, 200),   RGB(0, 128, 200),
    RGB(0, 220, 220),  RGB(0, 210, 110), RGB(0, 190, 0),   RGB(180, 220, 0), RGB(255, 255, 0),
    RGB(255, 215, 0),  RGB(240, 150, 0), RGB(230, 100, 0), RGB(220, 0, 0),   RGB(170, 0, 0),
};

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

COLORREF TextColor() { return g_Printing ? 0 : 0xFFFFFF; }
COLORREF GridColor() { return g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64); }

// Degrees 0 to below 360 of the direction (x, y).
double AngleDeg(double x, double y) { return PolarAngle(y, x) * 57.29577951308232; }

// The panels' cells, row by row: mask types, -1 for an empty cell.
const int kPanelMasks[3][4] = {{SettingsMask::Total, SettingsMask::LoTotal, SettingsMask::HoTotal, -1},
                               {-1, SettingsMask::Defocus, SettingsMask::Coma, SettingsMask::Spherical},
                               {-1, SettingsMask::Astigmatism, SettingsMask::Trefoil,
                                SettingsMask::SecondaryAstigmatism}};

// The axis of the cell's term group in whole degrees; -1 for the groups without one.
int PanelAxis(int maskType, const double* c)
{
  switch (maskType) {
  case SettingsMask::Astigmatism: return RoundToInt(AngleDeg(c[5], c[3]) / 2) % 180;
  case SettingsMask::Coma: return RoundToInt(AngleDeg(c[8], c[7])) % 360;
  case SettingsMask::Trefoil: return RoundToInt(AngleDeg(c[9], c[6]) / 3) % 120;
  case SettingsMask::SecondaryAstigmatism: return RoundToInt(AngleDeg(c[13], c[11]) / 2) % 180;
  default: return -1;
  }
}

// A group's name broken into lines at the width in the font selected (Arial of height), kept: a
// drag repaints the same names at every step, and each break measures the name letter by letter.
std::vector<CString> NameLines(CMDC& dc, const CString& name, int width, int height)
{
  const std::wstring key = std::to_wstring(width) + L',' + std::to_wstring(height) + L',' + name.GetString();
  static std::mutex lock;
  static auto* kept = new std::unordered_map<std::wstring, std::vector<CString>>;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = kept->find(key);
    if (it != kept->end()) return it->second;
  }
  std::vector<CString> lines = WrapCaption(dc, name, width);
  std::lock_guard<std::mutex> hold(lock);
  if (kept->size() > 1000) kept->clear();
  kept->emplace(key, lines);
  return lines;
}

}  // namespace

double RmsMapStep(int range) { return (1 - std::trunc(2.0 * range / 14 / -0.1)) * 0.1; }

COLORREF RmsRowColor(const CZernikeSurface& surface, int term)
{
  // Spherical aberration is graded alone: its partner -1 has no coefficient.
  static const int kPairs[][2] = {{6, 9}, {7, 8}, {10, 14}, {11, 13}, {12, -1}, {15, 20}, {21, 27}};
  for (const auto& pair : kPairs) {
    if (term != pair[0] && term != pair[1]) continue;
    const int grade = surface.GetTermPairGrade(pair[0], pair[1]);
    if (grade >= 3) return kRed;
    if (grade == 2) return g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
    break;
  }
  return TextColor();
}

RmsPanel MakeRmsPanel(const CZernikeSurface& surface, int maskType)
{
  RmsPanel panel;
  panel.part = surface;
  int mask[ZERNIKE_TERMS];
  SetMask(mask, maskType);
  for (int k = 0; k < ZERNIKE_TERMS; ++k)
    if (k < 3 || !mask[k]) panel.part.m_c[k] = 0;
  panel.rms = panel.part.GetTotalRms();

  CString name;
  GetMaskName(maskType, name);
  panel.name = L" " + name;
  // Defocus and spherical aberration are one term each, whose sign matters.
  const double* c = panel.part.m_c;
  const double sign = maskType == SettingsMask::Defocus ? c[4] : maskType == SettingsMask::Spherical ? c[12] : 0.0;
  CString value;
  value = FormatShown(L"%.3f \u00b5", panel.rms);
  // A part too small to show keeps no sign: " -0.000" would read as a value.
  panel.value = (ShowsZero(value) ? L" " : sign > 0 ? L" +" : sign < 0 ? L" -" : L" ") + value;
  const int axis = PanelAxis(maskType, c);
  if (axis >= 0) panel.value.AppendFormat(L" x %i\u00b0", axis);
  return panel;
}

CRMSWnd::CRMSWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CRMSWnd::~CRMSWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CRMSWnd::CreateZoomButtons() { ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, range != 1, 1); }

void CRMSWnd::CreateSmallZoomButtons()
{
  ::CreateSmallZoomButtons(*this, zoomInButton, zoomOutButton, range != 1, 1);
}

void CRMSWnd::SetRange(int value)
{
  range = std::max(1, value);
  EnableZoomButtons(zoomInButton, zoomOutButton, range != 1, 1);
}

bool CRMSWnd::Renew(const CZernikeSurface& s, const CMapSettings& record, CPsf*)
{
  // As CreateRmsDisplay leaves it: the record's flags and form, not turned; the range is the
  // screen's to set.
  if (m_Is3D != record.view3d || m_SmallButtons != record.normalSize || tableMode != (record.splitView ? 1 : 0) ||
      detailsHidden != (record.rmsMode ? 1 : 0) || m_RotX || m_RotZ)
    return false;
  surface = s;
  if (!m_Is3D && !tableMode) PanelCells();
  return true;
}

void CRMSWnd::RepaintMemDC()
{
  ClearBackground();
  if (m_Is3D) DrawColumns();
  else if (tableMode) DrawTable();
  else DrawPanels();
  m_StackTypeLines = m_Is3D;
  DrawLabels();
  DrawFrame();
}

void CRMSWnd::DrawBar(const CRect& row, int barLeft, double barWidth, double value)
{
  const COLORREF color = value >= 0 ? kRed : kBlue;
  const double magnitude = std::abs(value);
  const int end = barLeft + RoundToInt(std::min(magnitude, (double)range) * barWidth / range) + 1;
  m_MemDC.DrawRect(CRect(barLeft, row.top + 2, end, row.bottom - 2), color, color);
  if (magnitude > range)
    m_MemDC.DrawTriangle(CPoint(end, row.top + 2), CPoint(end, row.bottom - 2),
                         CPoint(end + 5, row.top + 2 + (row.bottom - row.top - 4) / 2), color, color);
}

void CRMSWnd::DrawScale(const CRect& row, int barLeft, double barWidth, CFont* headerFont)
{
  const COLORREF grid = GridColor();
  if (headerFont) {
    const int step = range / 10 + 1;
    for (int t = step; t <= range; t += step) {
      const int x = RoundToInt(barLeft + (double)t * barWidth / range);
      CString label;
      label.Format(L"%i ", t);
      m_MemDC.DrawTextAligned(label, CRect(RoundToInt(x - barWidth), row.top, x, row.bottom), headerFont, TextColor(), 2, (COLORREF)-1);
      m_MemDC.DrawDottedVLine(x, row.top + 3, row.bottom - 3, grid);
    }
    return;
  }
  for (int t = 0; t <= range; ++t) {
    const int x = RoundToInt(barLeft + (double)t * barWidth / range);
    if (t == 0 || t == range) m_MemDC.DrawLine(x, row.top, x, row.bottom, 1, grid);
    else m_MemDC.DrawDottedVLine(x, row.top + 3, row.bottom - 3, grid);
  }
}

namespace {

constexpr int kCellInset = 2;

// Columns z, n, m, Name, value and the bar area; the compact table has no n and m.
struct RmsColumn {
  double width;
  int align;
  const wchar_t* header;
};
const RmsColumn kFullColumns[] = {{0.044, 2, L"z "},  {0.039, 2, L"n "},       {0.039, 2, L"m "},
                                  {0.175, 0, L"  Name"}, {0.097, 2, L"\u00b5 "}, {0.57, 0, L""}};
const RmsColumn kCompactColumns[] = {{0.054, 2, L"z "}, {0.28, 0, L"  Name"}, {0.15, 2, L"\u00b5 "}, {0.47, 0, L""}};

std::vector<double> ColumnEdges(bool compact, int W)
{
  const RmsColumn* columns = compact ? kCompactColumns : kFullColumns;
  const int count = compact ? 4 : 6;
  std::vector<double> edges{0.015 * W};
  for (int k = 0; k < count; ++k) edges.push_back(edges.back() + columns[k].width * W);
  return edges;
}

}  // namespace

int CRMSWnd::TableFontHeight(bool compact) const
{
  const int W = m_w, H = m_h;
  const RmsColumn* columns = compact ? kCompactColumns : kFullColumns;
  const int count = compact ? 4 : 6;
  const std::vector<double> edges = ColumnEdges(compact, W);
  int height = RoundToInt((compact ? 0.055 : 0.04) * H);
  // A compact row is a 14.5th of the height: where 5.5 % of it falls under the least type, a
  // row as high as that type still takes it (its cell's leading may reach past the row).
  if (compact) height = std::max(height, H / 14.5 >= kLeastTypeSize ? LeastTypeHeight() : (int)(H / 14.5) - 1);
  // The columns were sized for narrower digits: the font shrinks until every cell fits its box.
  std::vector<std::vector<CString>> widest(count - 1);
  for (int k = 0; k < count - 1; ++k) widest[k].push_back(columns[k].header);
  for (int i = 3; i <= (compact ? 14 : 27); ++i) {
    int k = 0;
    widest[k++].push_back(FormatString(L"%i ", i));
    if (!compact) {
      widest[k++].push_back(FormatString(L"%i ", g_ZernikeN[i]));
      widest[k++].push_back(FormatString(L"%i ", g_ZernikeM[i]));
    }
    widest[k++].push_back(L"  " + g_ZernikeTermNames[i]);
    widest[k].push_back(L"00.000 ");
  }
  for (int k = 0; k < count - 1; ++k)
    height = std::min(height, KeptFitTextHeight(height, 400, L"Arial", widest[k], RoundToInt(edges[k + 1]) - RoundToInt(edges[k]) - 1 - kCellInset));
  return height;
}

void CRMSWnd::DrawTable()
{
  const int W = m_w, H = m_h;
  // The simplified edition has room for the compact table only.
  const bool compact = detailsHidden || g_IsQuenbyEdition;
  const COLORREF text = TextColor(), grid = GridColor();

  const RmsColumn* columns = compact ? kCompactColumns : kFullColumns;
  const int count = compact ? 4 : 6;
  const std::vector<double> edges = ColumnEdges(compact, W);
  const int barLeft = RoundToInt(edges[count - 1]);
  const double barWidth = edges[count] - edges[count - 1];
  const int height = TableFontHeight(compact);
  CMFont font(height, 400, L"Arial");

  // Boxes one pixel longer than their row or column, so that neighbours share a border.
  auto drawRow = [&](int top, int bottom, const CString* cells, COLORREF color) {
    for (int k = 0; k < count; ++k) {
      const CRect box(RoundToInt(edges[k]), top, RoundToInt(edges[k + 1]) + 1, bottom);
      m_MemDC.DrawRect(box, grid, (COLORREF)-1);
      // Small fonts shrink the cells' blanks to a pixel: the texts keep off the rules by more.
      CRect inside = box;
      if (columns[k].align == 2) inside.right -= kCellInset;
      else if (columns[k].align == 0) inside.left += kCellInset;
      if (k < count - 1)
        m_MemDC.DrawTextAligned(cells[k], inside, &font, color, columns[k].align, (COLORREF)-1);
    }
  };

  // The header and the order gaps follow the width; in a window too short for that (a wide cell
  // of a screen) they follow the height instead, so that the last row stays inside. The compact
  // rows follow the height already: only the header top and two gaps are left to place, and the
  // header keeps its full offset where it fits, clear of the buttons at the top.
  double rowHeight = compact ? H / 14.5 : 0.0245 * std::min((double)W, (H - 2) / 0.73);
  double S = compact ? std::min((double)W, (H - 2 - 12 * rowHeight) / 0.066) : std::min((double)W, (H - 2) / 0.73);
  double headerTop = 0.05 * S;
  if (!compact) {
    // A short full table would lift its header, scale labels and all, onto the buttons at the
    // window's top: it starts below them and its rows share what height is left.
    int clear = 0;
    for (const CRect& b : m_ButtonRects)
      if (b.top < headerTop + rowHeight && b.right > barLeft && b.left < edges[count]) clear = std::max(clear, (int)b.bottom + 1);
    if (headerTop < clear) {
      S = std::min((double)W, (H - 2 - clear) / 0.68);
      rowHeight = 0.0245 * S;
      headerTop = clear;
    }
  }
  const CRect header(barLeft, RoundToInt(headerTop), RoundToInt(edges[count]) + 1, RoundToInt(headerTop + rowHeight + 1));
  CString headers[6];
  for (int k = 0; k < count; ++k) headers[k] = columns[k].header;
  drawRow(header.top, header.bottom, headers, text);
  DrawScale(header, barLeft, barWidth, &font);

  double y = headerTop;
  for (int i = 3; i <= (compact ? 14 : 27); ++i) {
    if (compact && i == 4) continue;
    y += rowHeight;
    if (g_ZernikeN[i] != g_ZernikeN[i - 1]) y += 0.008 * S;
    const CRect row(barLeft, RoundToInt(y), RoundToInt(edges[count]) + 1, RoundToInt(y + rowHeight + 1));
    const double value = surface.GetCoefficient(i);
    CString cells[6];
    int k = 0;
    cells[k++].Format(L"%i ", i);
    if (!compact) {
      cells[k++].Format(L"%i ", g_ZernikeN[i]);
      cells[k++].Format(L"%i ", g_ZernikeM[i]);
    }
    cells[k++] = L"  " + g_ZernikeTermNames[i];
    cells[k++].Format(L"%6.3f ", std::abs(value));
    drawRow(row.top, row.bottom, cells, RmsRowColor(surface, i));
    DrawBar(row, barLeft, barWidth, value);
    DrawScale(row, barLeft, barWidth, nullptr);
  }
}

RmsPanelCells ComputeRmsPanelCells(const CZernikeSurface& surface, int width)
{
  RmsPanelCells out;
  out.surface = surface;
  out.width = width;
  out.radius = RoundToInt(0.07 * width);
  for (const auto& row : kPanelMasks)
    for (int maskType : row)
      if (maskType >= 0) out.panels.push_back(MakeRmsPanel(surface, maskType));
  out.discs.resize(out.panels.size());
  // Every group's part keeps the surface's radius, so a pixel lies at the same pupil point in
  // all nine discs: its radius and angle are found once for them all. The rows go to the worker
  // pool, each writing only its own values.
  if (!(surface.m_r > 0)) return out;
  const int radius = out.radius, side = 2 * radius + 1;
  for (auto& disc : out.discs) disc.assign((size_t)side * side, std::nan(""));
  const double perMicron = radius / surface.m_r;
  ParallelFor(side, [&](int row) {
    const double y = (radius - row) / perMicron;
    for (int column = 0; column < side; ++column) {
      const double x = (column - radius) / perMicron, r = std::sqrt(x * x + y * y);
      if (!(r < surface.m_r)) continue;
      const double angle = PolarAngle(y, x);
      for (size_t k = 0; k < out.panels.size(); ++k) {
        double v = 0;
        if (out.panels[k].part.Evaluate(r, angle, &v, nullptr, nullptr, nullptr, nullptr, nullptr) && std::isfinite(v))
          out.discs[k][(size_t)row * side + column] = v;
      }
    }
  });
  return out;
}

const RmsPanelCells& CRMSWnd::PanelCells()
{
  const bool same = cells.width == m_w && cells.surface.m_r == surface.m_r &&
                    std::equal(surface.m_c, surface.m_c + ZERNIKE_TERMS, cells.surface.m_c);
  if (!same) cells = ComputeRmsPanelCells(surface, m_w);
  return cells;
}

void CRMSWnd::DrawPanels()
{
  const int W = m_w, H = m_h, least = LeastTypeHeight(), f = std::max(RoundToInt(0.036 * H), least);
  const COLORREF text = TextColor(), grid = GridColor();
  CMFont font(f, 400, L"Arial");
  const double step = RmsMapStep(range), lowest = -7 * step;
  const int barWidth = RoundToInt(0.15 * 0.235 * W), slot = RoundToInt(0.169 * W);
  const RmsPanelCells& computed = PanelCells();
  const int radius = computed.radius, side = 2 * radius + 1;

  size_t n = 0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      if (kPanelMasks[row][col] < 0) continue;
      const double left = 0.014 * W + col * 0.243 * W, top = 0.05 * W + row * 0.233 * W;
      const CRect cell(RoundToInt(left), RoundToInt(top), RoundToInt(left + 0.235 * W), RoundToInt(top + 0.225 * W));

      const RmsPanel& panel = computed.panels[n];
      const std::vector<double>& disc = computed.discs[n++];
      const double rms = panel.rms;
      m_MemDC.DrawRect(cell, grid, (COLORREF)-1);
      // The group's name whole ("Secondary Astigmatism" is the longest): in a narrow cell its
      // line comes down to fit, to the least type and no further, and then breaks between its
      // words; a name cut short would name another group.
      const int nameH = KeptFitTextHeight(f, 400, L"Arial", {panel.name}, cell.Width() - 2, least);
      CMFont nameFont(nameH, 400, L"Arial");
      CFont* old = m_MemDC.SelectObject(&nameFont);
      const std::vector<CString> nameLines = NameLines(m_MemDC, panel.name, cell.Width() - 2, nameH);
      m_MemDC.SelectObject(old);
      int y = cell.top;
      for (const CString& line : nameLines) {
        m_MemDC.DrawTextAligned(line, CRect(cell.left, y, cell.right, y + f), &nameFont, text, 0, (COLORREF)-1);
        y += f;
      }
      m_MemDC.DrawTextAligned(panel.value, CRect(cell.left, y, cell.right, y + f), &font, text, 0, (COLORREF)-1);
      const int textBottom = y + f;

      // The bar in its slot along the right edge.
      const int barRight = cell.right, barLeftX = barRight - barWidth;
      const int barTop = cell.bottom - RoundToInt(std::min(rms, (double)range) * 0.169 * W / range) - 1;
      m_MemDC.DrawRect(CRect(barLeftX, barTop, barRight, cell.bottom), text, text);
      if (rms > range)
        m_MemDC.DrawTriangle(CPoint(barLeftX, barTop), CPoint(barRight - 1, barTop),
                             CPoint((barLeftX + barRight - 1) / 2, barTop - 5), text, text);
      m_MemDC.DrawRect(CRect(barLeftX, cell.bottom - slot - 1, barRight, cell.bottom), grid, (COLORREF)-1);
      for (int j = 1; j < range; ++j)
        m_MemDC.DrawDottedHLine(barLeftX, barRight - 1, cell.bottom - RoundToInt(j * 0.169 * W / range) - 1, grid);

      // The group's wavefront as a disc, below the name and value; pixels without a value keep
      // the background.
      if (disc.empty()) continue;
      const int cx = RoundToInt((cell.left + cell.right - 0.028 * W - 0.008 * W) / 2);
      const int cy = RoundToInt((textBottom + cell.bottom) / 2.0);
      // Row by row inside the picture.
      const int x0 = cx - radius, y0 = cy - radius;
      const int dxFrom = std::max(0, -x0), dxTo = std::min(side, W - x0);
      if (!m_MemDC.m_RGBData) continue;
      for (int dy = std::max(0, -y0); dy < side && y0 + dy < H; ++dy) {
        BYTE* row = m_MemDC.m_RGBData + (size_t)(H - 1 - (y0 + dy)) * m_MemDC.Stride();
        const double* values = disc.data() + (size_t)dy * side;
        for (int dx = dxFrom; dx < dxTo; ++dx) {
          const double v = values[dx];
          if (std::isnan(v)) continue;
          const COLORREF c = g_RmsMapPalette[(int)std::clamp(std::floor((v - lowest) / step), 0.0, 14.0)];
          BYTE* p = row + 3 * (size_t)(x0 + dx);
          p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
      }
    }
}

void CRMSWnd::DrawColumns()
{
  const CMemGl gl(m_MemDC);
  if (!gl) return;

  const int W = m_w, H = m_h;
  const double a = H > 0 ? (double)W / H : 1.0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-a, a, -1, 1, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotated(-60.0 - m_RotX, 1, 0, 0);
  glRotated(135.0 - m_RotZ, 0, 0, 1);
  glTranslated(0, 0, -0.5);
  glScaled(0.9, 0.9, 1);
  ClearGlPicture(W, H);

  // The scale: the base circle, and the micron lines and uprights on the half behind the chart.
  const double g = g_Printing ? 0.75 : 0.25;
  glColor3d(g, g, g);
  glBegin(GL_LINE_LOOP);
  for (int d = 0; d < 360; ++d) glVertex3d(g_SinDeg[d], g_CosDeg[d], 0);
  glEnd();
  const int back = ReduceAngle(45 - m_RotZ);
  for (int u = 1; u <= range; ++u) {
    glBegin(GL_LINE_STRIP);
    for (int d = 0; d <= 180; ++d) {
      const int k = (back + d) % 360;
      glVertex3d(g_SinDeg[k], g_CosDeg[k], (double)u / range);
    }
    glEnd();
  }
  glBegin(GL_LINES);
  for (int k : {back, (back + 180) % 360}) {
    glVertex3d(g_SinDeg[k], g_CosDeg[k], 0);
    glVertex3d(g_SinDeg[k], g_CosDeg[k], 1);
  }
  glEnd();

  // The columns, one centred row per radial order; faces lie behind their outlines.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 10000);
  double rowPos = 1.0, colPos = 0.0;
  for (int i = 3; i < ZERNIKE_TERMS; ++i) {
    if (g_ZernikeN[i] != g_ZernikeN[i - 1]) {
      rowPos -= 0.2;
      colPos = -0.0875 * g_ZernikeN[i];
    }
    const double c = surface.GetCoefficient(i), h = std::min(std::abs(c) / range, 1.0);
    double red = 0.2, green = 0.2, blue = 0.2;
    if (g_Printing) red = green = blue = 0.8;
    if (c > 0.001) red = 1, green = blue = 0;
    else if (c < -0.001) blue = 1, red = green = 0;
    const double hx[6] = {rowPos, rowPos + 0.074, rowPos + 0.074, rowPos, rowPos - 0.074, rowPos - 0.074};
    const double hy[6] = {colPos + 0.0805, colPos + 0.04025, colPos - 0.04025,
                          colPos - 0.0805, colPos - 0.04025, colPos + 0.04025};
    for (int k = 0; k < 6; ++k) {
      const int n = (k + 1) % 6;
      glColor3d(red, green, blue);
      glBegin(GL_QUADS);
      glVertex3d(hx[k], hy[k], 0), glVertex3d(hx[n], hy[n], 0), glVertex3d(hx[n], hy[n], h), glVertex3d(hx[k], hy[k], h);
      glEnd();
      glColor3d(red / 2, green / 2, blue / 2);
      glBegin(GL_LINE_LOOP);
      glVertex3d(hx[k], hy[k], 0), glVertex3d(hx[n], hy[n], 0), glVertex3d(hx[n], hy[n], h), glVertex3d(hx[k], hy[k], h);
      glEnd();
    }
    glColor3d(red, green, blue);
    for (double z : {0.0, h}) {
      glBegin(GL_POLYGON);
      for (int k = 0; k < 6; ++k) glVertex3d(hx[k], hy[k], z);
      glEnd();
    }
    colPos += 0.175;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void CRMSWnd::OnZoomOut()
{
  ++range;
  ZoomChanged(*this, zoomInButton, nullptr, 1, 1);
  if (CWnd* p = GetParent()) p->PostMessage(WM_ZOOM_CHANGED, (WPARAM)this, range);
}

void CRMSWnd::OnZoomIn()
{
  if (range <= 1) {
    EnableZoomButtons(zoomInButton, nullptr, 0, 1);
    return;
  }
  --range;
  ZoomChanged(*this, zoomInButton, nullptr, range != 1, 1);
  if (CWnd* p = GetParent()) p->PostMessage(WM_ZOOM_CHANGED, (WPARAM)this, range);
}

void CRMSWnd::OnDetails()
{
  if (CWnd* p = GetParent()) p->PostMessage(WM_TOGGLE_DETAILS, (WPARAM)this, range);
}

bool CRMSWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CRMSWnd> map{
      MapCommand(IDC_ZOOM_IN, &CRMSWnd::OnZoomIn),
      MapCommand(IDC_ZOOM_OUT, &CRMSWnd::OnZoomOut),
      MapCommand(IDC_DETAILS, &CRMSWnd::OnDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
