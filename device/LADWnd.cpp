/*
 * Draws one detector reading into the memory picture in layers: grid and scale, then the samples
 * as a yellow line, then the red centroid mark. The trace and the scale labels use the same shift,
 * so they agree at every zoom.
 */
#include "device/LADWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"

#include <algorithm>

namespace {

constexpr int kLeft = 40;  // pixel column of sample 0
constexpr COLORREF kGridGrey = RGB(64, 64, 64);
constexpr COLORREF kRed = RGB(255, 0, 0);

}  // namespace

void CLADWnd::RepaintMemDC()
{
  if (!m_MemDC.m_RGBData) return;
  // Zoom 2 gives a shift of 6: the top grid line, 256 pixels up, reads 16384, and a sample of 8192
  // lies 128 pixels up.
  const int shift = 8 - std::clamp(m_zoom, 2, 8);
  const int y0 = m_h - 12;
  ClearBackground();
  CMFont scaleFont(12, 400, L"Arial");
  CMFont labelFont(16, 600, L"Arial");

  for (int b = 0; b <= 16; ++b) {
    const int y = y0 - 16 * b;
    m_MemDC.DrawLine(kLeft, y, 553, y, 1, kGridGrey);
    CString label;
    label.Format(L"%i", (16 * b) << shift);
    m_MemDC.DrawTextAligned(label, CRect(0, y - 6, 35, y + 6), &scaleFont, RGB(255, 255, 255), 2, (COLORREF)-1);
  }
  for (int x = kLeft; x <= 552; x += 32) m_MemDC.DrawLine(x, y0 - 256, x, y0 + 1, 1, kGridGrey);

  POINT trace[LAD_SAMPLES];
  for (int i = 0; i < LAD_SAMPLES; ++i) trace[i] = POINT{kLeft + i, y0 - (m_signal.m_samples[i] >> shift)};
  CPen yellow(PS_SOLID, 1, RGB(255, 255, 0));
  CPen* old = m_MemDC.SelectObject(&yellow);
  m_MemDC.Polyline(trace, LAD_SAMPLES);
  // The old pen goes back before yellow is destroyed, because GDI cannot properly delete a pen
  // that is still selected.
  m_MemDC.SelectObject(old);

  if (m_signal.m_invalid) return;
  const int c = RoundToInt(m_signal.m_centroid);
  m_MemDC.DrawLine(kLeft + c, y0 - 256, kLeft + c, y0 + 1, 1, kRed);
  CString label;
  label.Format(L"%i", c);
  m_MemDC.DrawTextAligned(label, CRect(c + 43, y0 - 15, c + 93, y0 + 1), &labelFont, kRed, 0, (COLORREF)-1);
}
