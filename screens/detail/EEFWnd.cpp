/*
 * Plots psf.m_encircledEnergy, one percentage for each arcminute from 0 to 50, into the window's
 * memory DC. A repaint clears the background, draws grid, curve, guides and R50 marks, then puts
 * labels and frame on top. psf must be filled before a repaint, as nothing here computes it.
 */
#include "screens/detail/EEFWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"

#include <algorithm>

CEEFWnd::~CEEFWnd() = default;

void CEEFWnd::RepaintMemDC()
{
  ClearBackground();
  DrawCurve();
  DrawLabels();
  DrawFrame();
}

void CEEFWnd::DrawCurve()
{
  const COLORREF text = g_Printing ? 0 : 0xFFFFFF, grid = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  const COLORREF curve = g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
  const COLORREF guide = g_Printing ? RGB(239, 175, 0) : RGB(191, 159, 95), red = RGB(255, 0, 0);
  const double W = m_w, H = m_h;
  // Pixel rows count downwards, so percentages are subtracted from yB. With H = 500, yT is 90, yB
  // 430 and hP 340, which puts 50 % at 430 - 170 = 260.
  const double xL = 0.1 * W, xR = 0.9 * W, yT = 0.18 * H, yB = 0.86 * H, sx = (xR - xL) / 50, hP = yB - yT;
  const int m = RoundToInt(0.045 * H);
  CMFont font(m, 400, L"Arial");
  CMDC& dc = m_MemDC;
  const int left = RoundToInt(xL), right = RoundToInt(xR), top = RoundToInt(yT), bottom = RoundToInt(yB);

  CString label;
  for (int r = 0; r <= 50; r += 10) {
    const int x = RoundToInt(xL + r * sx);
    dc.DrawLine(x, top, x, bottom + 1, 1, grid);
    label.Format(L"%i", r);
    dc.DrawTextAligned(label, CRect(x - 1000, bottom + 3, x + 1000, bottom + 3 + m), &font, text, 1, (COLORREF)-1);
  }
  dc.DrawTextAligned(L"arcmin", CRect(0, bottom + 3 + m, (int)W, bottom + 3 + 2 * m), &font, text, 1, (COLORREF)-1);
  for (int p = 0; p <= 100; p += 10) {
    const int y = RoundToInt(yB - p * 0.01 * hP);
    dc.DrawLine(left, y, right + 1, y, 1, grid);
    label.Format(L"%i ", p);
    dc.DrawTextAligned(label, CRect(left - 1000, y - 100, left, y + 100), &font, text, 2, (COLORREF)-1);
  }

  const double* E = psf.m_encircledEnergy;
  POINT points[51];
  for (int i = 0; i <= 50; ++i) points[i] = {RoundToInt(xL + i * sx), RoundToInt(yB - E[i] * 0.01 * hP)};
  CPen pen(PS_SOLID, 3, curve);
  CPen* old = dc.SelectObject(&pen);
  dc.Polyline(points, 51);
  // The pen has to leave the DC before its destructor deletes it.
  dc.SelectObject(old);

  for (int i = 10; i <= 50; i += 10) {
    // Written as a negated test so that a NaN is skipped along with values above 99.
    if (!(E[i] <= 99)) continue;
    const POINT p = points[i];
    dc.DrawLine(p.x, p.y, right + 1, p.y, 1, guide);
    dc.DrawLine(p.x, p.y, p.x, bottom + 1, 1, guide);
    // A guide is labelled only if the curve rose by more than 5 since the previous one: after 90,
    // a 94 stays without text.
    if (E[i] - E[i - 10] > 5) {
      label.Format(L" %i", RoundToInt(E[i]));
      dc.DrawTextAligned(label, CRect(right, p.y - 100, right + 1000, p.y + 100), &font, guide, 0, (COLORREF)-1);
    }
  }

  // An R50 beyond the chart is marked at its right edge; the label keeps the true radius.
  const POINT pk = points[std::clamp(psf.m_r50, 0, 50)];
  const int yHalf = RoundToInt(yB - 0.5 * hP);
  dc.DrawLine(pk.x, top, pk.x, pk.y - 3, 1, red);
  dc.DrawLine(left, yHalf, pk.x - 3, yHalf, 1, red);
  label.Format(L" %i", psf.m_r50);
  dc.DrawTextAligned(label, CRect(pk.x - 1000, top - 3 - m, pk.x + 1000, top - 3), &font, red, 1, (COLORREF)-1);
}
