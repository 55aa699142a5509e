#include "screens/detail/SignalWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "platform/ui/Font.h"
#include "screens/detail/DetailShared.h"

#include <algorithm>
#include <vector>

int SignalAmplitudeShift(int largestPeak)
{
  int shift = 8;
  while (shift > 1 && largestPeak >= (1 << (16 - shift))) --shift;
  return shift;
}

CSignalWnd::~CSignalWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CSignalWnd::CreateZoomButtons()
{
  ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, amplitudeShift < 8, amplitudeShift > 2);
}

void CSignalWnd::RepaintMemDC()
{
  ClearBackground();
  DrawPlot();
  DrawLabels();
  DrawFrame();
}

void CSignalWnd::DrawPlot()
{
  if (!exam || !exam->m_wavefrontFitted) return;
  const CScanPoint* point = exam->m_points.GetAt(exam->m_currentPoint);
  if (!point) return;
  const CLADSignal& reading = horizontal ? point->m_xSignal : point->m_ySignal;

  const COLORREF text = g_Printing ? 0 : 0xFFFFFF, grid = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  const COLORREF curve = g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0), peak = RGB(0, 0, 255), centroid = RGB(255, 0, 0);
  const double W = m_w, H = m_h;
  const int f = RoundToInt(0.045 * H);
  CMFont font(f, 400, L"Arial");
  CMDC& dc = m_MemDC;

  const int F = 1 << (16 - amplitudeShift);
  auto Y = [&](double v) { return RoundToInt(0.9 * H - v * 0.8 * H / F); };
  auto X = [&](double i) { return RoundToInt(i * 0.8 * W / 512 + 0.1 * W); };
  const int left = RoundToInt(0.1 * W), right = RoundToInt(0.9 * W), top = RoundToInt(0.1 * H), bottom = RoundToInt(0.9 * H);

  // Five-digit amplitudes are wider than the left margin in our fonts: the scale's labels share
  // the largest height at which each fits it.
  std::vector<CString> scale;
  for (int k = 0; k <= 16; ++k) scale.push_back(FormatString(L"%i ", k * F / 16));
  CMFont scaleFont(FitTextHeight(f, 400, L"Arial", scale, left - 1), 400, L"Arial");
  CString label;
  for (int k = 0; k <= 16; ++k) {
    const int v = k * F / 16, y = Y(v);
    dc.DrawLine(left, y, right + 1, y, 1, grid);
    dc.DrawTextAligned(scale[k], CRect(0, y - 100, left, y + 100), &scaleFont, text, 2, (COLORREF)-1);
  }
  for (int i = 0; i <= LAD_SAMPLES; i += 32) dc.DrawLine(X(i), top, X(i), bottom + 1, 1, grid);

  std::vector<POINT> line(LAD_SAMPLES);
  for (int i = 0; i < LAD_SAMPLES; ++i) line[i] = {X(i), Y(reading.m_samples[i])};
  CPen pen(PS_SOLID, 2, curve);
  CPen* old = dc.SelectObject(&pen);
  dc.Polyline(line.data(), LAD_SAMPLES);
  dc.SelectObject(old);

  const int yp = Y(reading.m_peak);
  dc.DrawDottedHLine(left, right, yp, peak);
  label.Format(L" %i", reading.m_peak);
  // A peak above the zoomed full scale keeps its value on the picture, at the top edge.
  // A value wider than the margin ends at the picture's edge instead of running off it.
  const int yl = std::clamp(yp, f, m_h - f);
  CFont* previous = dc.SelectObject(&font);
  const int wide = dc.GetTextExtent(label).cx;
  dc.SelectObject(previous);
  const int xl = std::min(right, m_w - 2 - wide);
  // The peak's blue line stands as it is; its value, lightened in that hue, reads on the black.
  const COLORREF peakText = g_Printing ? peak : LegibleOn(peak, RGB(0, 0, 0));
  dc.DrawTextAligned(label, CRect(xl, yl - 100, xl + wide + 1000, yl + 100), &font, peakText, 0, (COLORREF)-1);

  if (reading.m_invalid) return;
  const int xc = X(reading.m_centroid);
  dc.DrawLine(xc, top, xc, bottom + 1, 1, centroid);
  label.Format(L"%i", RoundToInt(reading.m_centroid));
  // A centroid near the left end would put its value on the zoom buttons: it moves right of them.
  previous = dc.SelectObject(&font);
  const int half = dc.GetTextExtent(label).cx / 2 + 1;
  dc.SelectObject(previous);
  int x = xc;
  for (const CRect& b : m_ButtonRects)
    if (b.top < bottom + 3 + f && b.bottom > bottom + 3 && b.left < x + half && b.right > x - half) x = b.right + 2 + half;
  dc.DrawTextAligned(label, CRect(x - 1000, bottom + 3, x + 1000, bottom + 3 + f), &font, centroid, 1, (COLORREF)-1);
}

void CSignalWnd::OnZoomIn()
{
  if (amplitudeShift >= 8) return;
  ++amplitudeShift;
  ZoomChanged(*this, zoomInButton, zoomOutButton, amplitudeShift < 8, amplitudeShift > 2);
}

void CSignalWnd::OnZoomOut()
{
  if (amplitudeShift <= 2) return;
  --amplitudeShift;
  ZoomChanged(*this, zoomInButton, zoomOutButton, amplitudeShift < 8, amplitudeShift > 2);
}

bool CSignalWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CSignalWnd> map{
      MapCommand(IDC_ZOOM_IN, &CSignalWnd::OnZoomIn),
      MapCommand(IDC_ZOOM_OUT, &CSignalWnd::OnZoomOut),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
