/*
 * Translates between a slider position from 0 to 1 and a scan diameter in one of three millimetre
 * ranges. The result stands in m_value in µm, where the acquisition dialog compares it with the
 * exam on each live frame. Dragging snaps it to tenths of a millimetre and releasing to whole
 * ones, while SetDiameter sets it from the program's side. The range is not stored but read from
 * the acquisition globals when needed, so after a change of mode SetupForMode must run before
 * SetDiameter.
 */
#include "device/WFGUICtrl0Wnd.h"

#include "device/WFAcquisition.h"
#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <cmath>

using namespace korvane::ui;

namespace {

const wchar_t* const kLabels64[8] = {L"8.00mm", L"7.00mm", L"6.00mm", L"5.00mm",
                                     L"4.00mm", L"3.00mm", L"2.00mm", L"1.00mm"};
// This range has three intervals but uses the rectangles of the six-interval scale, so every
// second label is empty.
const wchar_t* const kLabels256[7] = {L"4.00mm", L"", L"3.00mm", L"", L"2.00mm", L"", L"1.00mm"};
const wchar_t* const kLabelsNormal[7] = {L"8.00mm", L"7.00mm", L"6.00mm", L"5.00mm", L"4.00mm", L"3.00mm", L"2.00mm"};
constexpr double kVessant256Lowest = 0.1;  // 1.3 mm
constexpr DWORD kSettleMs = 50;

}  // namespace

CWFGUICtrl0Wnd::Scale CWFGUICtrl0Wnd::CurrentScale()
{
  // The 64-point flag wins over the acquisition mode. The Vessant64 mode has no range of its own
  // and gets Normal; the dialog hides the scale there.
  if (g_Manual64Scan) return Scale::Points64;
  if (g_AcquisitionMode == INLAY_SCAN_256) return Scale::Vessant256;
  return Scale::Normal;
}

// Linear, with the largest diameter at position 1: 0.5 gives 4.5, 2.5 or 5 mm.
double CWFGUICtrl0Wnd::DiameterOf(Scale scale, double p)
{
  switch (scale) {
    case Scale::Points64: return 7.0 * p + 1.0;
    case Scale::Vessant256: return 3.0 * p + 1.0;
    default: return 6.0 * p + 2.0;
  }
}

// Not limited to 0..1: 1 mm on the normal scale gives -1/6. SetPosition does the clamping.
double CWFGUICtrl0Wnd::PositionOf(Scale scale, double d)
{
  switch (scale) {
    case Scale::Points64: return (d - 1.0) / 7.0;
    case Scale::Vessant256: return (d - 1.0) / 3.0;
    default: return (d - 2.0) / 6.0;
  }
}

BOOL CWFGUICtrl0Wnd::Create(const RECT& rect, CWnd* parent)
{
  if (!CMemWnd::Create(rect, parent)) return FALSE;
  ClearBackground();
  const int w = m_w, h = m_h;
  const int a = RoundToInt(w / 10.0), b = RoundToInt(w / 3.0), c = RoundToInt(h / 10.0);
  // The distance from the first label row to the last: the slider's height less half its width at
  // each end. For 200 by 1000 pixels a is 20, c is 100 and u is 780, so the six-interval rows lie
  // 130 apart from 110 to 890.
  const int u = h - 2 * (a / 2) - 2 * c;
  const int e = RoundToInt(u / 20.0);
  m_fontHeight = e;
  CMFont font(e, FW_NORMAL, L"Arial");
  CFont* old = m_MemDC.SelectObject(&font);
  // Never narrower than the text needs, whatever the memory picture's measure says.
  const int labelWidth = std::max((int)m_MemDC.GetTextExtent(L"   0.00mm").cx, 5 * e);
  m_MemDC.SelectObject(old);
  const int x = a + b + 8, half = RoundToInt(e / 2.0);
  auto rows = [&](CRect* out, int n) {
    // n intervals need n + 1 labels, which is why the arrays hold 8 and 7.
    for (int k = 0; k <= n; ++k) {
      const int y = k == n ? h - c - a / 2 : RoundToInt((double)k * u / n + c + a / 2);
      out[k] = CRect(x, y - half, x + labelWidth, y + half);
    }
  };
  rows(m_labels7, 7);
  rows(m_labels6, 6);
  m_sliderRect = CRect(b, c, a + b, h - c);
  m_slider.Create(L"", L"", WS_CHILD | WS_VISIBLE, m_sliderRect, this, ID_WF_SCALE_SLIDER);
  Repaint();
  return TRUE;
}

bool CWFGUICtrl0Wnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CWFGUICtrl0Wnd> map{
      MapMessage(WM_SLIDER_MOVING, &CWFGUICtrl0Wnd::OnSliderMoving),
      MapMessage(WM_SLIDER_RELEASED, &CWFGUICtrl0Wnd::OnSliderReleased),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}

void CWFGUICtrl0Wnd::SetupForMode()
{
  const Scale scale = CurrentScale();
  // One interval per millimetre of the range.
  m_slider.m_Intervals = scale == Scale::Points64 ? 7 : scale == Scale::Vessant256 ? 3 : 6;
  m_slider.m_MinPos = scale == Scale::Vessant256 ? kVessant256Lowest : 0.0;
  // The knob goes to the top and m_value stays as it was; a SetDiameter has to follow.
  m_slider.m_Pos = 1.0;
  m_slider.Invalidate(FALSE);
}

// Moves only the knob; callers set m_value themselves.
void CWFGUICtrl0Wnd::SetPosition(double millimetres)
{
  const Scale scale = CurrentScale();
  m_slider.m_Pos = std::clamp(PositionOf(scale, millimetres), m_slider.m_MinPos, 1.0);
  m_slider.Invalidate(FALSE);
}

void CWFGUICtrl0Wnd::SetDiameter(double millimetres)
{
  SetPosition(millimetres);
  m_slider.UpdateWindow();
  // Blocks the calling thread, so each call holds up the live view for this long.
  Sleep(kSettleMs);
  m_slider.Invalidate(FALSE);
  // Taken from the clamped position, not the argument: 9 mm on the normal scale gives 8000.
  m_value = RoundToInt(1000.0 * DiameterOf(CurrentScale(), m_slider.m_Pos));
}

void CWFGUICtrl0Wnd::Show()
{
  m_shown = 1;
  m_slider.ShowWindow(SW_SHOW);
  RepaintLabels();
}

void CWFGUICtrl0Wnd::RepaintLabels()
{
  // Both sets are blanked because their rectangles overlap and the range may just have changed. A
  // hidden scale stops after this, with no labels left.
  for (const CRect& r : m_labels7) {
    m_MemDC.FillSolidRect(&r, RGB(0, 0, 0));
    InvalidateRect(&r, FALSE);
  }
  for (const CRect& r : m_labels6) {
    m_MemDC.FillSolidRect(&r, RGB(0, 0, 0));
    InvalidateRect(&r, FALSE);
  }
  if (!m_shown) return;
  CMFont font(RoundToInt(0.9 * m_fontHeight), FW_NORMAL, L"Arial");
  const Scale scale = CurrentScale();
  if (scale == Scale::Points64) {
    for (int k = 0; k < 8; ++k) m_MemDC.DrawTextAligned(kLabels64[k], m_labels7[k], &font, RGB(255, 0, 0), 0, RGB(0, 0, 0));
  } else {
    const wchar_t* const* labels = scale == Scale::Vessant256 ? kLabels256 : kLabelsNormal;
    for (int k = 0; k < 7; ++k) m_MemDC.DrawTextAligned(labels[k], m_labels6[k], &font, RGB(255, 0, 0), 0, RGB(0, 0, 0));
  }
}

LRESULT CWFGUICtrl0Wnd::OnSliderMoving(WPARAM, LPARAM)
{
  const Scale scale = CurrentScale();
  // 5.27 mm becomes 53 tenths, so m_value is 5300 and the knob jumps to 5.3.
  int tenths = (int)std::floor(10.0 * DiameterOf(scale, m_slider.m_Pos) + 0.5);
  if (scale == Scale::Vessant256) tenths = std::max(tenths, 13);
  m_value = 100 * tenths;
  SetPosition(tenths / 10.0);
  return 0;
}

LRESULT CWFGUICtrl0Wnd::OnSliderReleased(WPARAM, LPARAM)
{
  const Scale scale = CurrentScale();
  double millimetres = std::floor(DiameterOf(scale, m_slider.m_Pos) + 0.5);
  // Only the Vessant256 range can round to 1 here, and it starts at 1.3 mm.
  if (scale != Scale::Points64 && millimetres == 1.0) millimetres = 1.3;
  m_value = RoundToInt(1000.0 * millimetres);
  SetPosition(millimetres);
  // The pointer follows the thumb, a little to its right.
  CPoint cursor;
  if (GetCursorPos(&cursor)) {
    CPoint thumb(0, m_slider.GetKnobY());
    // The knob's y is relative to the slider, while SetCursorPos expects screen coordinates.
    m_slider.ClientToScreen(&thumb);
    SetCursorPos(cursor.x + 7, thumb.y);
  }
  return 0;
}
