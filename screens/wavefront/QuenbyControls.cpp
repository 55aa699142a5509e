/*
 * Holds the controls shared by the Quenby screens: conversions between a slider knob and a zone
 * radius, helpers for sliders and picture buttons, and link areas with a pop-up text. Knob
 * positions run from 0 at the smallest zone to 1 at the full radius R, and zones are radii in
 * micrometres. CQuenbySumWnd passes mouse moves and clicks to its link areas first, and redraws
 * either the whole screen through Refresh or just the changed parts through RefreshZoneStep.
 */
#include "screens/wavefront/QuenbyControls.h"

#include "display/MFont.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"
#include "screens/summary/SumWnd.h"
#include "settings/MapSettings.h"
#include "platform/base/Numbers.h"

#include <cmath>

void RegisterQuenbyPictures();

namespace quenby {

// Linear between kSmallestZone at p = 0 and R at p = 1, rounded to a whole number. An R no larger
// than the smallest zone leaves no range, so the knob is ignored.
int ZoneFromKnob(double p, double R)
{
  if (R <= kSmallestZone) return RoundToInt(R);
  return (int)std::floor(R - (R - kSmallestZone) * (1.0 - p) + 0.5);
}

// The inverse of ZoneFromKnob up to rounding. The early return also avoids dividing by zero when R
// equals the smallest zone.
double KnobFromZone(double zone, double R)
{
  if (R <= kSmallestZone) return 1.0;
  return 1.0 - (R - zone) / (R - kSmallestZone);
}

// Makes the full zone easy to hit: 0.96 becomes 1, while 0.95 stays.
double TopSnapped(double p) { return p > 0.95 ? 1.0 : p; }

int SnappedZone(double p, double R, double limit)
{
  const int z0 = R <= kSmallestZone ? RoundToInt(R) : RoundToInt(R - (1.0 - p) * (R - kSmallestZone));
  // R sets the scale of the slider, while limit caps the result. A zone at or above the cap
  // returns the cap itself and is not snapped to a step.
  if (z0 >= limit) return RoundToInt(limit);
  return CSumWnd::SnapZoneRadius(z0, RoundToInt(limit));
}

CString ZoneLabel(double zone)
{
  CString s;
  s = FormatShown(L"%.2f mm", zone * 0.002);
  return s;
}

void SetZoneTicks(CVerSliderCtrl& slider, double R)
{
  // Ticks count whole millimetres of diameter, and m_Span is the knob position of the largest
  // radius that is a multiple of 500. For R = 3200 that is 6 ticks and the position of radius
  // 3000.
  slider.m_Ticks = (int)(R * 0.002);
  slider.m_Span = R <= kSmallestZone ? 1.0 : 1.0 - (RoundToInt(R) % 500) / (R - kSmallestZone);
  if (slider.GetSafeHwnd()) slider.Invalidate(FALSE);
}

void CreateZoneSlider(CVerSliderCtrl& slider, CWnd* parent, UINT id, const RECT& rect, double pos)
{
  // Set before the window exists, so that its first painting already shows the knob in place.
  slider.m_Pos = pos;
  slider.Create(L"", L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
  slider.Invalidate(FALSE);
}

void MoveKnob(CVerSliderCtrl& slider, double pos)
{
  // The position is kept even without a window; with one, the knob is painted at once instead of
  // waiting for the next paint message.
  slider.m_Pos = pos;
  if (!slider.GetSafeHwnd()) return;
  slider.Invalidate(FALSE);
  slider.UpdateWindow();
}

void WarpToKnob(CVerSliderCtrl& slider)
{
  if (!slider.GetSafeHwnd()) return;
  // The slider's own point, taken to the screen: right wherever the window stands.
  CPoint p(slider.m_DownPoint.x + 7, slider.GetKnobY());
  slider.ClientToScreen(&p);
  SetCursorPos(p.x, p.y);
}

void CreatePictureButton(CBtn& button, CWnd* parent, UINT id, const RECT& rect, int picture, const wchar_t* tip)
{
  // Created without WS_VISIBLE and shown only at the end, when picture and tip are in place.
  button.Create(L"", L"", WS_CHILD, rect, parent, id);
  button.m_Themed = 0;
  button.m_BkColor = 0;
  button.SetImage(picture, &RegisterQuenbyPictures);
  button.SetTip(tip ? tip : L"");
  button.ShowWindow(SW_SHOW);
}

const wchar_t* SwitchTip(bool bothCharts) { return bothCharts ? L"Switch to map" : L"Switch to Visual Acuity"; }

void ShowSwitchTip(CBtn& button, bool bothCharts)
{
  if (!button.GetSafeHwnd()) return;
  // A zone step leaves the switch as it was: its picture is not loaded and painted again.
  if (button.m_Image.HasPixels() && button.m_Tip == SwitchTip(bothCharts)) return;
  button.SetImage(355, &RegisterQuenbyPictures);
  button.SetTip(SwitchTip(bothCharts));
  button.Repaint();
}

void UseBuiltInPalette(CMapSettings& record)
{
  // A palette that matches neither built-in set is overwritten in the record; either built-in one
  // is left alone.
  if (!record.IsDefaultPalette(0) && !record.IsDefaultPalette(1)) record.SetDefaultColors(1);
}

// All four borders are excluded: between 10 and 20, only 11 to 19 count as inside.
bool StrictlyInside(const RECT& r, CPoint p) { return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom; }

void CLinkAreas::Create(CWnd* screen, const CString& firstText)
{
  m_screen = screen;
  hover = 0;
  popup.Create(CRect(0, 0, 160, 20), screen);
  Write(firstText);
  popup.ShowWindow(SW_HIDE);
}

void CLinkAreas::Write(const CString& text)
{
  popup.Clear();
  // The pop-up has a fixed size: the longer link texts take a smaller font.
  CMFont font(FitTextHeight(15, 400, L"Arial", {text}, popup.m_w), 400, L"Arial");
  DrawTextAligned(popup.m_MemDC, text, CRect(0, 0, popup.m_w, popup.m_h), &font, RGB(0, 0, 0), 0, (COLORREF)-1);
}

// Returns true only when the pointer enters, changes or leaves an area, so the caller needs no
// redraw for moves within one. hover holds the area's index plus 1, with 0 for none, and the first
// matching area wins where two overlap.
bool CLinkAreas::Move(CPoint point, const std::vector<LinkArea>& areas)
{
  if (!m_screen || !popup.GetSafeHwnd()) return false;
  for (size_t i = 0; i < areas.size(); ++i) {
    const LinkArea& a = areas[i];
    if (!a.present || !StrictlyInside(a.rect, point)) continue;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    popup.MoveWindow(point.x + a.dx, point.y - 20, 160, 20);
    const int state = (int)i + 1;
    const bool changed = hover != state;
    if (changed) {
      Write(a.text);
      popup.ShowWindow(SW_SHOW);
      popup.Invalidate(FALSE);
      hover = state;
      // Started only on a change, so once the timer has hidden the pop-up it stays hidden until
      // the pointer reaches another area or comes back. Setting the same id again restarts the
      // time.
      m_screen->SetTimer(kLinkTimer, kLinkShowMs);
    }
    popup.Repaint();
    return changed;
  }
  popup.ShowWindow(SW_HIDE);
  if (hover == 0) return false;
  hover = 0;
  return true;
}

bool CLinkAreas::Click(CPoint point, const std::vector<LinkArea>& areas)
{
  if (!m_screen) return false;
  for (const LinkArea& a : areas) {
    if (!a.present || !StrictlyInside(a.rect, point)) continue;
    // Posted, not sent, so this click handler finishes before the parent acts on the message.
    if (CWnd* parent = m_screen->GetParent()) parent->PostMessage(WM_SHOW_OTHER_EXAM, a.wParam, a.lParam);
    return true;
  }
  return false;
}

void CLinkAreas::OnTimer(UINT_PTR id)
{
  if (id != kLinkTimer || !m_screen) return;
  popup.ShowWindow(SW_HIDE);
  // Windows timers repeat, so it is stopped after the first tick.
  m_screen->KillTimer(kLinkTimer);
}

}  // namespace quenby

void CQuenbySumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CQuenbySumWnd::RefreshZoneStep(const CRect (&before)[6], const std::vector<CRect>& strips,
                                    const std::function<void()>& drawStrips)
{
  CRgn changed;
  // Strips are redrawn here only when the sub-displays could be painted in place; ShowChanged gets
  // the same answer together with the changed region.
  const BOOL inPlace = PaintChildrenInPlace(before, changed);
  if (inPlace && !strips.empty()) {
    CRgn clip;
    // CombineRgn needs an existing destination region, so the union of the strips starts as an
    // empty one.
    clip.CreateRectRgn(0, 0, 0, 0);
    for (const CRect& r : strips) {
      ClearStrip(r, changed);
      CRgn strip;
      strip.CreateRectRgnIndirect(&r);
      clip.CombineRgn(&clip, &strip, RGN_OR);
    }
    // Frames that cross a strip are drawn again with its label; the clip keeps them to it.
    m_MemDC.SelectClipRgn(&clip);
    drawStrips();
    // Removes the clip, or later drawing into the memory image would stay confined to the strips.
    m_MemDC.SelectClipRgn(nullptr);
  }
  ShowChanged(inPlace, changed);
}

void CQuenbySumWnd::OnMouseMove(UINT, CPoint point)
{
  if (links.Move(point, LinkAreas())) Refresh();
}

void CQuenbySumWnd::OnLButtonDown(UINT flags, CPoint point)
{
  // A click on a link ends here; the base class gets only the clicks that hit none.
  if (!links.Click(point, LinkAreas())) CSumWnd::OnLButtonDown(flags, point);
}
