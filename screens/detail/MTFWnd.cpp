#include "screens/detail/MTFWnd.h"

#include "display/MFont.h"
#include "display/MtfSampling.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "screens/detail/DetailShared.h"
#include "platform/base/Numbers.h"
#include "exam/ZernikeSurface.h"
#include "settings/MapSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {
constexpr double kUnset = 1e9;
constexpr int kRings = 31, kMeridians = 180;

COLORREF TextColor() { return g_Printing ? 0 : 0xFFFFFF; }
}  // namespace

int MtfMeridian(int angle) { return ((angle % 180) + 180) % 180; }

CMTFWnd::CMTFWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CMTFWnd::~CMTFWnd()
{
  if (angleSlider.GetSafeHwnd()) angleSlider.DestroyWindow();
}

void CMTFWnd::CreateAngleSlider()
{
  const int W = m_w, H = m_h;
  const CRect rect(RoundToInt(0.1 * W), RoundToInt(0.95 * H), RoundToInt(0.767 * W), RoundToInt(0.99 * H));
  angleSlider.Create(L"", L"", WS_CHILD | WS_VISIBLE, rect, this, IDC_MTF_ANGLE_SLIDER);
  angleSlider.m_Pos = angle / 179.0;
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  m_Rgn.CombineRgn(&m_Rgn, &cut, RGN_DIFF);
}

bool CMTFWnd::Renew(const CZernikeSurface& surface, const CMapSettings& record, CPsf*)
{
  // As CreateMtfDisplay leaves it: the record's flags and meridian, its slider where it makes
  // one and still where it put it, not turned.
  const int average = record.showRadialAverage ? 1 : 0;
  const bool slider = !record.view3d && !average;
  if (m_Is3D != record.view3d || m_SmallButtons != record.normalSize || contrastLayout || radialAverage != average ||
      angle != MtfMeridian(record.mtfMeridian) || m_RotX || m_RotZ || (angleSlider.GetSafeHwnd() != nullptr) != slider ||
      (slider && angleSlider.m_Pos != angle / 179.0))
    return false;
  ComputeMtf(surface, mtf);
  return true;
}

void CMTFWnd::RepaintMemDC()
{
  // The curves clear the picture, or put back their kept grid, themselves.
  if (m_Is3D) ClearBackground();
  if (m_Is3D) DrawSurface();
  else if (contrastLayout) DrawContrastCurve();
  else DrawCurve();
  DrawLabels();
  DrawFrame();
}

void CMTFWnd::DrawCurve()
{
  DrawCurveParts(0.1 * m_w);
  TintLowContrastZone(0.1 * m_w);
  DrawCyclesText();
}

void CMTFWnd::DrawContrastCurve()
{
  DrawCurveParts(0.15 * m_w);
  DrawCyclesText();
  const int f = RoundToInt(0.045 * m_h);
  m_MemDC.DrawRotatedText(L"contrast", 10, RoundToInt(0.5 * m_h) + 10, 90, f, 400, L"Arial", TextColor());
}

void CMTFWnd::DrawCurveParts(double x0)
{
  const int W = m_w, H = m_h, f = RoundToInt(0.045 * H);
  const COLORREF text = TextColor(), grid = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  const COLORREF curve = g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
  const double x1 = 0.9 * W, y0 = 0.86 * H, y100 = 0.18 * H, sx = (x1 - x0) / 30, sy = y0 - y100;
  CMFont font(f, 400, L"Arial");
  CMDC& dc = m_MemDC;
  CString s;

  // Sampling ends at the first frequency outside the matrix; later ones stay unset.
  double v[kRings];
  int taken = 0;
  double sum = 0.0;
  const int m = MtfMeridian(angle);
  for (int i = 0; i < kRings; ++i) v[i] = kUnset;
  for (int i = 0; i < kRings; ++i) {
    double value = 0.0;
    const BOOL ok = radialAverage ? RadialAverageMtf(mtf, i, value)
                                  : SampleMtf(mtf, i * g_CosDeg[m], i * g_SinDeg[m], value);
    if (!ok) break;
    v[i] = value;
    sum += value;
    ++taken;
  }
  m_TypeLines[3] = FormatShown(L"Avg Height = %.3f", taken ? sum / taken : 0.0);

  // The grid and its labels stay from step to step of a drag, the curve does not: the picture
  // of the grid alone is kept and put back while it would be drawn the same, except where the
  // texts drawn are being read or checked.
  const int resultBottom = StackedTypeLineBottom(3);
  const GridKey key{W, H, g_Printing, radialAverage, angle, resultBottom, x0};
  const size_t size = (size_t)H * dc.Stride();
  const bool keep = dc.MayUseKeptLabels();
  if (keep && m_GridKey == key && m_GridBits.size() == size) {
    std::memcpy(dc.m_RGBData, m_GridBits.data(), size);
  } else {
    ClearBackground();
    if (!radialAverage) {
      s.Format(L"%i\u00B0", angle);
      dc.DrawTextAligned(s, CRect(RoundToInt(0.012 * W), RoundToInt(0.95 * H), W, RoundToInt(0.99 * H)), &font, text, 0,
                         (COLORREF)-1);
    }

    const int labelTop = RoundToInt(y0 + 3);
    for (int q = 0; q <= 30; q += 5) {
      const int x = RoundToInt(x0 + q * sx);
      dc.DrawLine(x, RoundToInt(y100), x, RoundToInt(y0 + 1), 1, grid);
      s.Format(L"%i", q);
      dc.DrawTextAligned(s, CRect(x - 1000, labelTop, x + 1000, labelTop + f), &font, text, 1, (COLORREF)-1);
    }
    const int left = RoundToInt(x0);
    for (int k = 0; k <= 10; ++k) {
      const int y = RoundToInt(y0 - k * 0.1 * sy);
      dc.DrawLine(left, y, RoundToInt(x1 + 1), y, 1, grid);
      s.Format(L"%i%% ", 10 * k);
      // The result line stands at the upper left just above the plot's top: the top label goes
      // under the text of its line rather than across the result.
      const int under = k == 10 ? std::max(y, resultBottom) : 0;
      const CRect band = under ? CRect(left - 1000, under, left, under + f + 2) : CRect(left - 1000, y - 100, left, y + 100);
      dc.DrawTextAligned(s, band, &font, text, 2, (COLORREF)-1);
    }
    if (keep) {
      m_GridBits.assign(dc.m_RGBData, dc.m_RGBData + size);
      m_GridKey = key;
    } else {
      m_GridBits.clear();
    }
  }

  auto point = [&](int i) { return CPoint(RoundToInt(x0 + i * sx), RoundToInt(y0 - v[i] * sy)); };
  for (int j = 1; j < taken; ++j) {
    const CPoint a = point(j - 1), b = point(j);
    dc.DrawLine(a.x, a.y, b.x, b.y, 3, curve);
  }
  for (int j = 5; j < taken; j += 5) {
    const CPoint p = point(j);
    dc.DrawCircle(p.x, p.y, 3, 1, text, text);
    s = FormatShown(L"%.3f", v[j]);
    dc.DrawTextAligned(s, CRect(p.x + 5, p.y - f, p.x + 1000, p.y), &font, text, 0, (COLORREF)-1);
  }
}

void CMTFWnd::DrawCyclesText()
{
  const int W = m_w, H = m_h, f = RoundToInt(0.045 * H);
  int top = RoundToInt(0.86 * H + 3) + f;
  // The band ends 3 pixels inside the meridian slider, and the descenders reach its foot: with
  // the slider there the title rises to end a pixel above it.
  if (angleSlider.GetSafeHwnd()) top = std::min(top, RoundToInt(0.95 * H) - 1 - f);
  CMFont font(f, 400, L"Arial");
  m_MemDC.DrawTextAligned(L"cycles / degree", CRect(0, top, W, top + f), &font, TextColor(), 1, (COLORREF)-1);
}

void CMTFWnd::TintLowContrastZone(double x0)
{
  const double x1 = 0.9 * m_w, y0 = 0.86 * m_h, sx = (x1 - x0) / 30, sy = 0.68 * m_h;
  const int xa = (int)std::floor(x0), xb = (int)std::floor(x0 + 10 * sx);
  const int ya = (int)std::floor(y0), yb = (int)std::floor(y0 - 0.4 * sy);
  CMDC& dc = m_MemDC;
  const COLORREF red = RGB(255, 0, 0);
  dc.DrawLine(xa, yb, xb + 1, yb, 1, red);
  dc.DrawLine(xb, yb, xb, ya + 1, 1, red);
  if (!dc.m_RGBData) return;
  // Only the red channel changes, towards a fixed red that is paler over light pixels.
  for (int y = std::max(yb, 0); y <= std::min(ya, m_h - 1); ++y) {
    BYTE* row = dc.m_RGBData + (size_t)(m_h - 1 - y) * dc.Stride();
    for (int x = std::max(xa, 0); x <= std::min(xb, m_w - 1); ++x) {
      BYTE* p = row + 3 * (size_t)x;
      const int R = p[2], G = p[1], B = p[0];
      // The lightness in hundredths is whole: only exactly on the rounding edge does the
      // lightness in floating point decide.
      const int hundredths = 30 * R + 59 * G + 11 * B;
      const bool dark = hundredths != 20050 ? hundredths < 20050 : RoundToInt(0.3 * R + 0.59 * G + 0.11 * B) <= 200;
      const int c = dark ? 250 : 220;
      p[2] = (BYTE)((195 * R + 60 * c) / 255);
    }
  }
}

void CMTFWnd::DrawSurface()
{
  std::optional<CMemGl> gl(std::in_place, m_MemDC);
  if (!*gl) return;
  SetDetailGlView(*this, true);
  const int W = m_w, H = m_h;
  const float fg = g_Printing ? 0.0f : 1.0f;
  glScaled(0.8, 0.8, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 10000);

  // Ring r, meridian m (0..179); the other half of the plane mirrors it through the centre.
  double S[kRings][kMeridians];
  for (int r = 0; r < kRings; ++r)
    for (int m = 0; m < kMeridians; ++m) {
      double value = 0.0;
      S[r][m] = SampleMtf(mtf, r * g_CosDeg[m], r * g_SinDeg[m], value) ? value : kUnset;
    }
  auto value = [&](int a, int r) { return S[r][a % 180]; };
  // A cell is drawn only when its four corners were sampled.
  auto sampled = [&](int a, int r) {
    const int b = a == 359 ? 0 : a + 1;
    return value(a, r) != kUnset && value(b, r) != kUnset && value(b, r + 1) != kUnset && value(a, r + 1) != kUnset;
  };
  auto vertex = [&](int a, int r, double shade) {
    const double v = value(a, r), c = 0.75 * v + shade;
    glColor3d(c, 0.8 * c, 0);
    glVertex3d(g_CosDeg[a] * r / 30.0, g_SinDeg[a] * r / 30.0, v);
  };
  glBegin(GL_QUADS);
  for (int r = 0; r + 1 < kRings; ++r)
    for (int a = 0; a < 360; ++a) {
      if (!sampled(a, r)) continue;
      const int b = a == 359 ? 0 : a + 1;
      vertex(a, r, 0.25), vertex(b, r, 0.25), vertex(b, r + 1, 0.25), vertex(a, r + 1, 0.25);
    }
  glEnd();
  glBegin(GL_LINES);
  for (int r = 0; r + 1 < kRings; ++r)
    for (int a = 0; a < 360; ++a) {
      if (!sampled(a, r)) continue;
      const int b = a == 359 ? 0 : a + 1;
      if (a % 10 == 0) vertex(a, r, 0.15), vertex(a, r + 1, 0.15);
      if (r % 5 == 0) vertex(a, r, 0.15), vertex(b, r, 0.15);
    }
  glEnd();
  glDisable(GL_POLYGON_OFFSET_FILL);

  glColor3f(fg, fg, fg);
  glBegin(GL_TRIANGLES);
  for (double side : {-0.02, 0.02}) {
    glVertex3d(1.15, 0, 0), glVertex3d(1.13, side, 0), glVertex3d(1.21, 0, 0);
    glVertex3d(0, 1.15, 0), glVertex3d(side, 1.13, 0), glVertex3d(0, 1.21, 0);
  }
  glEnd();

  DrawGlRimAndTicks(fg, 10);
  DrawGlAngleLabels(*this, fg);
  gl.reset();

  const int f = RoundToInt(0.045 * H);
  CMFont font(f, 400, L"Arial");
  CString s;
  s.Format(L" Radial spacing:  %i cycles / degree", 5);
  m_MemDC.DrawTextAligned(s, CRect(0, H - 3 - f, W, H - 3), &font, TextColor(), 0, (COLORREF)-1);
}

LRESULT CMTFWnd::OnSliderMoving(WPARAM, LPARAM)
{
  const double p = angleSlider.m_Pos;
  angle = p >= 0.0 && p <= 1.0 ? (int)std::floor(p * 179 + 0.5) : p > 1.0 ? 179 : 0;
  Repaint();
  return 0;
}

bool CMTFWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CMTFWnd> map{
      MapMessage(WM_SLIDER_MOVING, &CMTFWnd::OnSliderMoving),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
