/*
 * Paints one series as a polyline over a dark grid, all within OnPaint and straight from the two
 * matrices, which the caller fills before the dialog is shown. The plot takes the middle 80
 * percent of the client area each way, and the margins hold the labels.
 */
#include "display/ChartDlg.h"

#include "display/MFont.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"
#include "platform/ui/PaintDC.h"

#include <cmath>
#include <vector>

namespace {
const DialogTemplate kTemplate = {CChartDlg::IDD, L"", L"MS Shell Dlg", 8, 447, 233, DS_MODALFRAME | DS_CENTER, nullptr, 0};
}  // namespace

CChartDlg::CChartDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CChartDlg::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  DrawRect(dc, client, 0xFFFFFF, 0);
  CMFont font(14, 400, L"Arial");

  const int N = m_YValues.rows * m_YValues.cols;
  double low = 0, high = 1;
  if (N > 0) {
    m_YValues.GetMin(low);
    m_YValues.GetMax(high);
  }
  double ymin = std::floor(low), ymax = std::ceil(high);
  int e = (int)(ymax - ymin) + 1;
  // Values from 2.3 to 6.7 give the axis 2 to 7 and e = 6. If all values are 5, both ends are 5,
  // so the top is raised to 6 to keep yScale from dividing by zero.
  if (e <= 1) {
    ymax = ymin + 1;
    e = 2;
  }
  // Fewer than two values or x labels have no spacing to divide: grids and labels only.
  const double xScale = N >= 2 ? 0.8 * W / (N - 1) : 0.0;
  const double yScale = 0.8 * H / (e - 1);
  const int x0 = RoundToInt(0.1 * W), x1 = RoundToInt(0.9 * W), y0 = RoundToInt(0.1 * H), y1 = RoundToInt(0.9 * H);

  const int nx = m_XValues.rows * m_XValues.cols;
  const int n = nx > 0 ? nx : 11;
  // The labels spread evenly over the index range however many there are: 21 values with the
  // default 11 labels give a step of 2, hence 0, 2, up to 20.
  const double step = n >= 2 ? (double)(N - 1) / (n - 1) : 0.0;
  CString s;
  for (int i = 0; i < n; ++i) {
    const int px = RoundToInt(i * step * xScale) + x0;
    DrawLine(dc, px, y1, px, y0, 1, RGB(64, 64, 64));
    s.Format(L"%i", nx > 0 ? RoundToInt(m_XValues.data[i]) : RoundToInt(i * step));
    DrawTextAligned(dc, s, CRect(px - 100, y1 + 3, px + 100, y1 + 17), &font, 0xFFFFFF, 1, (COLORREF)-1);
  }
  const double ystep = (e - 1) / 10.0;
  for (int i = 0; i <= 10; ++i) {
    const int py = y1 - RoundToInt(i * ystep * yScale);
    DrawLine(dc, x0, py, x1, py, 1, RGB(64, 64, 64));
    s.Format(L"%i", RoundToInt(ymin + i * ystep));
    DrawTextAligned(dc, s, CRect(0, py - 100, x0 - 5, py + 100), &font, 0xFFFFFF, 2, (COLORREF)-1);
  }
  if (N >= 2) {
    std::vector<POINT> points(N);
    // Pixel rows grow downwards, so values are subtracted from the bottom edge.
    for (int j = 0; j < N; ++j)
      points[j] = {RoundToInt(j * xScale) + x0, y1 - RoundToInt((m_YValues.data[j] - ymin) * yScale)};
    CPen pen(PS_SOLID, 2, RGB(255, 143, 0));
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(points.data(), N);
    dc.SelectObject(old);
  }
}
