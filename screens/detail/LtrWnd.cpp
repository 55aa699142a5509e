#include "screens/detail/LtrWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "exam/Indices.h"
#include "exam/LetterImage.h"
#include "foundation/Helpers.h"
#include "screens/detail/DetailShared.h"
#include "platform/base/Numbers.h"
#include "settings/MapSettings.h"

#include <algorithm>

COLORREF IndexBandColor(int band) { return OrlithBandColor(band); }

CLtrWnd::CLtrWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CLtrWnd::~CLtrWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CLtrWnd::CreateZoomButtons() { ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, zoom != 400, zoom != 100); }

bool CLtrWnd::Renew(const CZernikeSurface& surface, const CMapSettings& record, CPsf* computed)
{
  // As CreateLetterDisplay leaves it: the first zoom level, the record's flags, not turned.
  if (m_Type != 14 || m_Is3D != record.view3d || m_SmallButtons != record.normalSize || zoom != 400 || m_RotX || m_RotZ)
    return false;
  if (computed)
    psf = std::move(*computed);
  else
    ComputeLetterImage(surface, psf, record.letterType, record.letterSize, record.letterRotation);
  return true;
}

void CLtrWnd::RepaintMemDC()
{
  // The GL picture covers the whole window on its own background; without it the background
  // is cleared here.
  if (!DrawLetter()) ClearBackground();
  DrawLabels();
  DrawFrame();
}

bool CLtrWnd::DrawLetter()
{
  // Drawn as the PSF is, row 0 at the bottom: the matrix already holds the letter as perceived.
  m_BottomLeftEnd = 0;
  if (!DrawPsfPicture(*this, psf, zoom, 0, m_buffers)) return false;
  // The lower-left lines (the Orlith screen's warning) stand above the buttons and the spacing
  // line along the bottom edge, which would otherwise run through them.
  int band = DrawSpacingText(*this).top;
  for (const CRect& r : m_ButtonRects)
    if (r.bottom >= m_h - 3) band = std::min(band, (int)r.top);
  m_BottomLeftEnd = band - 2;
  if (indexValue >= 0.0 && indexValue <= 10.0) DrawIndexScale();
  return true;
}

void CLtrWnd::DrawIndexScale()
{
  const int W = m_w, H = m_h, f1 = RoundToInt(0.045 * H), f2 = RoundToInt(0.085 * H);
  CMFont labelFont(f1, 400, L"Arial"), valueFont(f2, 400, L"Arial");
  CMDC& dc = m_MemDC;
  const int xR = W - 10, xL = W - RoundToInt(0.05 * W) - 10, step = RoundToInt(0.08 * H), top = RoundToInt(0.1 * H);
  for (int k = 0; k < 10; ++k) {
    const int y = top + k * step, bottom = k == 9 ? RoundToInt(0.9 * H) : y + step;
    const CRect band(xL, y, xR, bottom);
    dc.FillSolidRect(&band, IndexBandColor(k));
  }
  auto label = [&](const wchar_t* text, int y, int band) {
    dc.DrawTextAligned(text, CRect(xL - f1 - 2, y - f1, xL - 2, y + f1), &labelFont, IndexBandColor(band), 1, (COLORREF)-1);
  };
  label(L"10", top, 0);
  label(L"5", top + 5 * step, 5);
  label(L"0", RoundToInt(0.9 * H), 9);

  const int y0 = RoundToInt((10.0 - indexValue) * 0.08 * H + 0.1 * H);
  const COLORREF c = IndexBandColor(RoundToInt(10.0 - indexValue));
  const int x1 = xL - f1 - 4, large = m_SmallButtons ? 0 : 1;
  const int head = large ? 16 : 8, halfHead = large ? 12 : 6, shaftEnd = large ? 45 : 25, halfShaft = large ? 5 : 2;
  CPen pen(PS_SOLID, 1, c);
  CBrush brush(c);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  POINT tip[3] = {{x1, y0}, {x1 - head, y0 - halfHead}, {x1 - head, y0 + halfHead}};
  dc.Polygon(tip, 3);
  dc.Rectangle(x1 - shaftEnd, y0 - halfShaft, x1 - head, y0 + halfShaft);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);

  const int d = indexValue == 10.0 ? 2 * f2 : large ? RoundToInt(1.8 * f2) : f2;
  const bool above = indexValue != 10.0 && indexValue <= 0.8;
  CRect box(x1 - shaftEnd - d, above ? y0 - f2 - 8 : y0 + 8, x1, above ? y0 - 8 : y0 + 8 + f2);
  CString value;
  value = FormatShown(L"%.2f", indexValue);
  // In a cell the box is narrower than four figures of the value font: it grows to the left
  // rather than let the value run past the arrow's tip into the scale's labels.
  CFont* oldFont = dc.SelectObject(&valueFont);
  box.left = std::min<LONG>(box.left, x1 - dc.GetTextExtent(value).cx);
  dc.SelectObject(oldFont);
  dc.DrawTextAligned(value, box, &valueFont, c, 0, (COLORREF)-1);
}

void CLtrWnd::OnZoomIn() { StepZoomLevel(*this, zoom, ZoomLevelIn(zoom), zoomInButton, zoomOutButton); }

void CLtrWnd::OnZoomOut() { StepZoomLevel(*this, zoom, ZoomLevelOut(zoom), zoomInButton, zoomOutButton); }

bool CLtrWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CLtrWnd> map{
      MapCommand(IDC_ZOOM_IN, &CLtrWnd::OnZoomIn),
      MapCommand(IDC_ZOOM_OUT, &CLtrWnd::OnZoomOut),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
