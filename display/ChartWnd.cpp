/*
 * Paints a multi-series line chart into the display's memory bitmap: legend first, then the grids
 * with their labels, the curves, the titles, and last the labels and frame of the base class. All
 * sizes are fractions of the bitmap, so the chart scales with its window. Callers fill the public
 * matrices before RepaintMemDC, which reads them afresh each time.
 */
#include "display/ChartWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <vector>

CChartWnd::CChartWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CChartWnd::~CChartWnd() = default;

// The colours repeat after six series, or sooner if fewer are given: with 4 colours, series 5
// takes entry 5 % 4 = 1. An empty matrix gives white.
COLORREF CChartWnd::SeriesColor(int k) const
{
  const int count = m_Colors.rows * m_Colors.cols;
  if (count <= 0) return 0xFFFFFF;
  return (COLORREF)m_Colors.data[(k % 6) % count];
}

void CChartWnd::RepaintMemDC()
{
  const int W = m_w, H = m_h;
  ClearBackground();
  const COLORREF T = g_Printing ? 0 : 0xFFFFFF, G = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  const int large = RoundToInt(0.05 * H), s = RoundToInt(0.045 * H);
  CMFont largeFont(large, 400, L"Arial"), smallFont(s, 400, L"Arial");
  CMDC& dc = m_MemDC;

  const int legendCount = m_Legend.rows * m_Legend.cols;
  if (legendCount > 0) {
    int x = RoundToInt(0.012 * W) + m_LabelIndent;
    const int y = RoundToInt(0.012 * H);
    // Each name is followed by a tenth of its width, and by a blank at least: short names
    // ("SE", "Sphere") would otherwise read as one.
    std::vector<int> advance(legendCount);
    // The total width is summed before anything is drawn, because the legend's text box needs its
    // right edge first.
    int end = x;
    {
      CFont* old = dc.SelectObject(&largeFont);
      const int blank = dc.GetTextExtent(L" ").cx;
      for (int k = 0; k < legendCount; ++k) {
        const int width = dc.GetTextExtent(m_Legend.data[k]).cx;
        // With a blank 5 wide, a name of 20 advances by 25 rather than 22, while a name of 100
        // advances by 110.
        advance[k] = std::max(RoundToInt(1.1 * width), width + blank);
        end += advance[k];
      }
      dc.SelectObject(old);
    }
    CTextBox legend(dc, CRect(x, y, std::min(end, W), y + RoundToInt(0.9 * large)), L"legend");
    for (int k = 0; k < legendCount; ++k) {
      const CString& name = m_Legend.data[k];
      dc.DrawTextAligned(name, CRect(x, y, W, y + RoundToInt(0.9 * large)), &largeFont, SeriesColor(k), 0, (COLORREF)-1);
      x += advance[k];
    }
  }

  const double xl = 0.1 * W, xr = 0.9 * W, yt = 0.18 * H, yb = 0.86 * H;
  // An axis without height is widened by one unit, in the member itself, so that there are two
  // grid lines to space. A range of -3 to 3 gives d = 7 lines and 6 steps.
  if (m_YMax == m_YMin) m_YMax = m_YMin + 1;
  const int d = m_YMax - m_YMin + 1;
  const int N = m_Data.rows;
  // One x position has no spacing to divide: it stands at the left edge and no series is drawn.
  const double xStep = N >= 2 ? (xr - xl) / (N - 1) : 0.0;
  const double yStep = d >= 2 ? (yb - yt) / (d - 1) : 0.0;

  for (int i = 0; i < N; ++i) {
    const double x = i * xStep + xl;
    dc.DrawLine(RoundToInt(x), RoundToInt(yt), RoundToInt(x), RoundToInt(yb + 1), 1, G);
    if (i < m_XLabelsTop.rows * m_XLabelsTop.cols)
      dc.DrawTextAligned(m_XLabelsTop.data[i], CRect(RoundToInt(x - 1000), RoundToInt(yt - 3 - s), RoundToInt(x + 1000), RoundToInt(yt - 3)),
                         &smallFont, T, 1, (COLORREF)-1);
    if (i < m_XLabelsBottom.rows * m_XLabelsBottom.cols)
      dc.DrawTextAligned(m_XLabelsBottom.data[i], CRect(RoundToInt(x - 1000), RoundToInt(yb + 3), RoundToInt(x + 1000), RoundToInt(yb + 3 + s)),
                         &smallFont, T, 1, (COLORREF)-1);
  }

  for (int v = m_YMin; v <= m_YMax; ++v) {
    const double y = yb - (v - m_YMin) * yStep;
    // The zero line stands out in the text colour.
    dc.DrawLine(RoundToInt(xl), RoundToInt(y), RoundToInt(xr + 1), RoundToInt(y), 1, v == 0 ? T : G);
    const int label = v - m_YMin;
    if (label < m_YLabels.rows * m_YLabels.cols)
      dc.DrawTextAligned(m_YLabels.data[label] + L" ", CRect(0, RoundToInt(y - 100), RoundToInt(xl), RoundToInt(y + 100)), &smallFont, T, 2,
                         (COLORREF)-1);
  }

  if (N >= 2) {
    for (int k = 0; k < m_Data.cols; ++k) {
      std::vector<POINT> points(N);
      // Rows are x positions and columns are series. Values are not clamped, so one outside m_YMin
      // to m_YMax is drawn beyond the grid.
      for (int i = 0; i < N; ++i)
        points[i] = {RoundToInt(i * xStep + xl), RoundToInt(yb - (m_Data(i, k) - m_YMin) * yStep)};
      CPen pen(PS_SOLID, 3, SeriesColor(k));
      CPen* old = dc.SelectObject(&pen);
      dc.Polyline(points.data(), N);
      dc.SelectObject(old);
    }
  }

  dc.DrawRotatedText(m_YTitle, RoundToInt(0.4 * xl), RoundToInt((yb + yt) / 2), 90, s, 400, L"Arial", T);
  dc.DrawTextAligned(m_XTitle, CRect(0, RoundToInt(yb + 3 + s), W, RoundToInt(yb + 3 + 2 * s)), &smallFont, T, 1, (COLORREF)-1);

  DrawLabels();
  DrawFrame();
}
