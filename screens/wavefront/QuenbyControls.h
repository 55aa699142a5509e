// What the simplified wavefront screens share: the zone slider's scale between 1 mm and the
// largest zone, its ticks and its snapping, the zone and switch buttons, the link areas with
// their pop-up, and the posts that send the operator to another analysis.
#pragma once

#include "display/Btn.h"
#include "display/ImgInfoWnd.h"
#include "display/VerSliderCtrl.h"
#include "platform/base/String.h"
#include "screens/summary/SumWnd.h"

#include <functional>
#include <vector>

class CMemWnd;
class CMapSettings;

namespace quenby {

constexpr UINT kLinkTimer = 1;
constexpr UINT kLinkShowMs = 1300;
constexpr int kSmallestZone = 500;  // µm: the bottom of every slider, a 1.00 mm zone

// The zone radius (µm) of knob position p (0 bottom, 1 top) on a scale up to R: 500 µm at the
// bottom, R at the top. A scale of R ≤ 500 has no travel: every position gives R.
int ZoneFromKnob(double p, double R);
// The knob position of a zone on the same scale; 1 on a scale without travel.
double KnobFromZone(double zone, double R);
// Positions above 0.95 count as the top.
double TopSnapped(double p);
// A click at p: the zone rounded, then on the 500 µm grid up to limit, or limit beyond it.
int SnappedZone(double p, double R, double limit);
// "%.2f mm" of the zone diameter.
CString ZoneLabel(double zone);
// A tick every 500 µm of radius from R down, the top one at R's highest multiple of 500.
void SetZoneTicks(CVerSliderCtrl& slider, double R);
// The slider created at rect with the knob at pos.
void CreateZoneSlider(CVerSliderCtrl& slider, CWnd* parent, UINT id, const RECT& rect, double pos);
// Puts the knob at pos and repaints the slider at once.
void MoveKnob(CVerSliderCtrl& slider, double pos);
// The pointer put on the knob after a snapped click, a little right of where it went down.
void WarpToKnob(CVerSliderCtrl& slider);

// The zone and switch buttons: a picture without caption, no themed frame, black behind it.
void CreatePictureButton(CBtn& button, CWnd* parent, UINT id, const RECT& rect, int picture, const wchar_t* tip);
// The switch button's tip, by whether both records it switches show the acuity chart.
const wchar_t* SwitchTip(bool bothCharts);
void ShowSwitchTip(CBtn& button, bool bothCharts);

// A record whose colour scale is neither built-in palette gets "Colors 2".
void UseBuiltInPalette(CMapSettings& record);

// A panel the operator can click to reach another analysis of its exam.
struct LinkArea {
  CRect rect;
  bool present = true;  // its exam is on show
  const wchar_t* text = L"";
  int dx = 20;  // the pop-up's left, relative to the pointer
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The link areas of one screen and the pop-up that names the link. The hover state is the area's
// number from 1, 0 outside them all.
class CLinkAreas {
public:
  void Create(CWnd* screen, const CString& firstText);
  // WM_MOUSEMOVE at client point: true when the hover state changed and the screen is to be
  // repainted.
  bool Move(CPoint point, const std::vector<LinkArea>& areas);
  // WM_LBUTTONDOWN at client point: posts the area's WM_SHOW_OTHER_EXAM to the screen's parent;
  // true when one was posted.
  bool Click(CPoint point, const std::vector<LinkArea>& areas);
  void OnTimer(UINT_PTR id);

  int hover = 0;
  CImgInfoWnd popup;

private:
  void Write(const CString& text);
  CWnd* m_screen = nullptr;
};

// Strictly inside: a point on the edge is outside.
bool StrictlyInside(const RECT& r, CPoint p);

}  // namespace quenby

// The base of the simplified screens: their link areas followed by the pointer, and the repaint
// of the whole screen that every change ends with.
class CQuenbySumWnd : public CSumWnd {
public:
  using CSumWnd::CSumWnd;

  quenby::CLinkAreas links;

  void OnTimer(UINT_PTR id) override { links.OnTimer(id); }
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;

protected:
  void Refresh();
  // The end of a zone step that rebuilt sub-displays and changed the zone labels alone: with
  // every sub-display in the place it had (before), they are painted and copied in and the
  // label strips drawn anew by drawStrips, clipped to them; else the whole screen is repainted.
  void RefreshZoneStep(const CRect (&before)[6], const std::vector<CRect>& strips,
                       const std::function<void()>& drawStrips);
  virtual std::vector<quenby::LinkArea> LinkAreas() const = 0;
};
