/*
 * Draws a toric lens plan over the eye picture and lets the user edit it by dragging. Positions
 * are polar: a radius in µm from the vertex and a whole degree, which EyePixel turns into pixels
 * and CursorPolar reads back from the pointer. A full repaint lays down the picture and the map or
 * lens disk, saves those bits, then draws the overlays; QuickRedraw restores the saved bits and
 * redraws just the overlays. Drags and the rotation buttons write to the exam's m_preopToric,
 * recalculate it and post a message to the parent. kToricUnsetInt marks an angle without a value
 * and must be tested before any arithmetic on it.
 */
#include "planner/PlanWnd.h"

#include "display/EyeFeatures.h"
#include "display/MFont.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "planner/PreopToricData.h"
#include "settings/RunState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Indexed by the class DrawAxialMap computes, 0 to 14. Entry 7, the plain green, is the class of
// the apex power, because AxialClasses puts its base seven steps below that power.
constexpr COLORREF kClassColours[15] = {
    RGB(82, 0, 125),  RGB(130, 0, 200), RGB(75, 0, 200),  RGB(0, 0, 200),   RGB(0, 128, 200),
    RGB(0, 220, 220), RGB(0, 210, 110), RGB(0, 190, 0),   RGB(180, 220, 0), RGB(255, 255, 0),
    RGB(255, 215, 0), RGB(240, 150, 0), RGB(230, 100, 0), RGB(220, 0, 0),   RGB(170, 0, 0),
};

// The remainder in 0..m-1 for a positive m. The built-in % keeps the sign of the dividend, so -1 %
// 360 is -1, while Mod(-1, 360) is 359.
int Mod(int v, int m)
{
  const int r = v % m;
  return r < 0 ? r + m : r;
}

// An axis has two equal ends, so the valid range is half a turn. 180 is refused; callers fold it
// to 0 first where it can occur.
bool IsAxis(int a) { return a != kToricUnsetInt && a >= 0 && a <= 179; }


CString Degrees(int v)
{
  CString s;
  s.Format(L"%i\u00b0", v);
  return s;
}

}  // namespace

// The shorter way round between two directions, 0 to 180. For 350 and 10 the difference is 340,
// which folds to 20.
int AngleDistance(int a, int b)
{
  const int d = std::abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

// Tells whether b lies on the arc from base to a, taken on the side where a is nearer. With base 0
// and a 90, b 45 is inside; with a 270 the arc runs through the high angles, so b 300 is inside
// and 45 is not. b equal to a counts as inside, which lets a mark be pushed as soon as it is
// reached.
bool IsAxisBetween(int base, int, int a, int b)
{
  const int p = Mod(a - base, 360), q = Mod(b - base, 360);
  return p <= 180 ? q <= p : q >= p;
}

// Picks the lens axis that the caliper measures against. In mode 1 it stands at right angles to
// the post-operative internal axis: 120 gives 210 % 180 = 30. On false the output is left
// untouched.
bool CaliperLensAxis(const CPreopToricData& p, int* axis)
{
  int a;
  if (p.mode == 0)
    a = p.placementAxis;
  else if (p.mode == 1)
    a = p.postInternalAxis == kToricUnsetInt ? kToricUnsetInt : (p.postInternalAxis + 90) % 180;
  else if (p.mode == 2)
    a = p.iclPlacementAxis;
  else
    return false;
  // This test has to come before Mod, which would turn the unset marker into an ordinary looking
  // angle.
  if (a == kToricUnsetInt) return false;
  *axis = Mod(a, 180);
  return true;
}

bool PlanUsesProtractor() { return g_HasTopography != 0; }

// Searches for the limbus on a grey, contrast-stretched working image and copies the findings into
// the given one. The three limbus arguments are the starting guess handed to the search. Without
// pixels the function returns at once and the image's earlier limbus values stay.
void FindLimbusOnColourImage(CEyeImage& image, double limbusX, double limbusY, double limbusRadius)
{
  if (!image.HasPixels()) return;
  CEyeImage grey;
  grey.m_width = image.m_width;
  grey.m_height = image.m_height;
  grey.m_fovW = image.m_fovW;
  grey.m_fovH = image.m_fovH;
  grey.m_pixels = image.m_pixels;
  const int W = image.m_width, H = image.m_height;
  std::vector<int> g((size_t)W * H);
  long long sum = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int v = RoundToInt(0.3 * image.GetR(x, y) + 0.59 * image.GetG(x, y) + 0.11 * image.GetB(x, y));
      // The greys are kept in a table because the stretch below needs the mean of the whole
      // picture, which is known only after this first pass.
      g[(size_t)y * W + x] = v;
      sum += v;
    }
  const long long mean = sum / ((long long)W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Doubles each grey's distance from the mean and limits it to 0..250. With a mean of 100,
      // 150 becomes 200, 40 would be -20 and becomes 0, 190 would be 280 and becomes 250, and 100
      // stays as it is.
      const int v = (int)std::clamp<long long>(2LL * g[(size_t)y * W + x] - mean, 0, 250);
      grey.SetR(x, y, v);
      grey.SetG(x, y, v);
      grey.SetB(x, y, v);
    }
  grey.FindLimbusNear(limbusX, limbusY, limbusRadius);
  // The whole set of limbus fields is taken over together, so the found flag, centre and radii all
  // stem from one search.
  image.m_limbusFound = grey.m_limbusFound;
  image.m_limbusX = grey.m_limbusX;
  image.m_limbusY = grey.m_limbusY;
  image.m_limbusMinR = grey.m_limbusMinR;
  image.m_limbusMaxR = grey.m_limbusMaxR;
  image.m_limbusMeanR = grey.m_limbusMeanR;
  std::copy(std::begin(grey.m_limbusR), std::end(grey.m_limbusR), std::begin(image.m_limbusR));
}

// Fixes the scale and centre that all the drawing uses, then creates the controls. These values
// are computed once from the window size, so the geometry belongs to the size at construction.
CPlanWnd::CPlanWnd(const RECT& rect, CWnd* owner) : CDispWnd(rect, owner)
{
  showTool = PlanUsesProtractor() ? 1 : 0;
  m_LabelsOverPicture = 1;
  const int W = m_w, H = std::max(m_h, 1);
  // The width in µm follows from the window's shape, which makes scaleX equal H / 16000. A window
  // 1000 by 800 spans 20000 µm, or 0.05 pixels per µm.
  fieldWidthUm = W * 16000.0 / H;
  scaleX = W / fieldWidthUm;
  scaleY = H / fieldHeightUm;
  // The left 12 % is the strip kept free of the picture, and the plan is centred in what remains:
  // for a width of 1000 the strip is 120 and centreX is 560.
  leftMargin = RoundToInt(0.12 * W);
  centreX = leftMargin + (W - leftMargin) * 0.5;
  centreY = H * 0.5;
  // The title reads right of the label strip the legend fills.
  m_LabelIndent = leftMargin;

  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  // Button sizes follow the screen, not this window: on a screen 1920 wide a button is 38 high and
  // 211 wide. A small plan therefore has relatively large buttons, which is why words and labels
  // have to avoid them.
  m_bh = RoundToInt(0.02 * SW);
  m_bw = RoundToInt(0.02 * SW * 5.5);
  const int bh = m_bh, bw = m_bw, side = RoundToInt(0.035 * SW), font = RoundToInt(0.02 * SH);
  MakeCaptionButton(*this, viewButton, IDC_PLAN_VIEW, CRect(W - bw - 2, H - 2 * bh - 4, W - 2, H - bh - 4), L"Surgeon's View", font);
  MakeCaptionButton(*this, alignmentButton, IDC_PLAN_ALIGNMENT, CRect(W - bw - 2, H - bh - 2, W - 2, H - 2), L"Brenn Alignment", font);
  MakeCaptionButton(*this, toolButton, IDC_PLAN_TOOL, CRect(W - 2 * bw - 2, H - bh - 2, W - bw - 2, H - 2),
                    PlanUsesProtractor() ? L"Protractor" : L"Caskel Caliper", font);
  const int minus = SW == 1920 ? 165 : SW == 1600 ? 164 : 163, plus = SW == 1920 ? 162 : SW == 1600 ? 161 : 160;
  const int top = leftMargin - 2 * bh - 2, bottom = leftMargin - 10, half = W - RoundToInt(0.5 * bw);
  rotateMinusButton = MakeButton(IDC_PLAN_ROTATE_MINUS, CRect(W - bw, top, W - bw + side, bottom), minus, L"Lens rotation at -1\u00b0",
                                 &RegisterPlanPictures);
  rotatePlusButton = MakeButton(IDC_PLAN_ROTATE_PLUS, CRect(half, top, half + side, bottom), plus, L"Lens roatation at +1\u00b0",
                                &RegisterPlanPictures);
  const int x = W - RoundToInt(1.4 * bw);
  MakeCheckBox(recalculateBox, IDC_PLAN_RECALCULATE, CRect(x, 3, x + 13, 16), false);
  MakeCheckBox(scaleRangeBox, IDC_PLAN_SCALE_RANGE, CRect(x, 20, x + 13, 33), true);
}

// The rotation buttons and the colour copy belong to this window. The copy is made on demand in
// DrawEyeImage and may still be null here, which delete accepts. The exam is not released.
CPlanWnd::~CPlanWnd()
{
  delete rotateMinusButton;
  delete rotatePlusButton;
  delete m_colourCopy;
}

// Creates the button hidden, sets its text and font, and shows it last. Its rectangle is also cut
// out of the owner's m_Rgn; QuickRedraw invalidates that region, so redrawing the plan during a
// drag leaves the buttons alone.
void MakeCaptionButton(CMemWnd& owner, CBtn& button, UINT id, const RECT& rect, const CString& caption, int fontHeight)
{
  button.Create(L"", L"", WS_CHILD, rect, &owner, id);
  button.m_Text = caption;
  button.m_FontName = L"Arial";
  button.m_FontHeight = fontHeight;
  button.m_FontWeight = 400;
  button.m_BkColor = (COLORREF)-1;
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  owner.m_Rgn.CombineRgn(&owner.m_Rgn, &cut, RGN_DIFF);
  button.ShowWindow(SW_SHOW);
}

void CPlanWnd::MakeCheckBox(CButton& box, UINT id, const RECT& rect, bool visible)
{
  // BS_CHECKBOX does not change its own state on a click, unlike the automatic style. The command
  // handlers must flip the check mark themselves, and with an automatic box they would flip it
  // back.
  box.Create(L"", WS_CHILD | BS_CHECKBOX | (visible ? WS_VISIBLE : 0), rect, this, id);
  box.SetCheck(BST_UNCHECKED);
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  m_Rgn.CombineRgn(&m_Rgn, &cut, RGN_DIFF);
  m_MemDC.FillSolidRect(&rect, RGB(0, 0, 0));
}

// Turns a radius in µm and an angle into a pixel. Angles run counter-clockwise from the right, and
// the minus in y is there because screen rows run downwards. The surgeon's view is a half turn,
// done by negating both offsets: angle 0 then lies left of the centre. Arc, CursorPolar and
// DrawEyeImage use the same sign and must change together with this.
CPoint CPlanWnd::EyePixel(double r, int angle) const
{
  const int a = ReduceAngle(angle);
  const double s = surgeonView ? -1.0 : 1.0;
  return CPoint(RoundToInt(centreX + s * scaleX * r * g_CosDeg[a]), RoundToInt(centreY - s * scaleY * r * g_SinDeg[a]));
}

// Turns the text so that its head points away from the centre. Angle 90 in the standard view gives
// 359, almost level; the surgeon's view adds a half turn, as EyePixel does for the position.
int CPlanWnd::LabelTurn(int a, int surgeonView) { return Mod(surgeonView ? a + 89 : a - 91, 360); }

// The inverse of EyePixel. The distance is returned squared, in µm², so callers compare it with
// squared radii and no root is needed. At the exact centre the angle is 0.
void CPlanWnd::CursorPolar(int x, int y, int* angle, double* q) const
{
  const double s = surgeonView ? -1.0 : 1.0;
  const double ex = (x - centreX) / (s * scaleX), ey = (centreY - y) / (s * scaleY);
  double theta;
  if (ex == 0.0)
    theta = ey == 0.0 ? 0.0 : ey < 0.0 ? 1.5 * M_PI : 0.5 * M_PI;
  else {
    // atan covers just the right half plane, so points left of the centre get half a turn more and
    // those in the lower right a full turn. An angle of 359.6 rounds to 360, which the final Mod
    // brings back to 0.
    theta = std::atan(ey / ex);
    if (ex < 0.0)
      theta += M_PI;
    else if (ey < 0.0)
      theta += 2.0 * M_PI;
  }
  *angle = Mod((int)std::floor(theta * 180.0 / M_PI + 0.5), 360);
  *q = ex * ex + ey * ey;
}

// shift moves the line by that many pixels up and to the left, which lets an axis be drawn beside
// another one at the same angle.
void CPlanWnd::Radial(int angle, double r1, double r2, int width, COLORREF colour, int shift)
{
  const CPoint a = EyePixel(r1, angle), b = EyePixel(r2, angle);
  m_MemDC.DrawLine(a.x - shift, a.y - shift, b.x - shift, b.y - shift, width, colour);
}

void CPlanWnd::Dot(double r, int angle, COLORREF colour)
{
  const CPoint p = EyePixel(r, angle);
  m_MemDC.DrawCircle(p.x, p.y, RoundToInt(0.005 * m_h), 1, colour, colour);
}

// Dashes of 100 µm with gaps of 100 µm, starting at the 5000 µm ring. A dash is drawn only if it
// ends by lastEnd: for 7500 the last one runs from 7400 to 7500. Callers choose lastEnd a little
// short of the label's radius.
void CPlanWnd::Dashes(int angle, double lastEnd, COLORREF colour)
{
  for (double r = 5000.0; r + 100.0 <= lastEnd + 0.5; r += 200.0) Radial(angle, r, r + 100.0, 1, colour);
}

namespace {
// Growing one box by 2 pixels makes near misses count too: boxes with less than 2 pixels between
// them touch.
bool Touches(const CRect& box, const CRect& other)
{
  CRect both;
  return both.IntersectRect(box, CRect(other.left - 2, other.top - 2, other.right + 2, other.bottom + 2)) != 0;
}

// Whether two turned boxes come within gap of each other: apart when some side's direction of
// either box separates their projections by gap or more.
bool TurnedWithin(const CPlanWnd::TurnedBox& a, const CPlanWnd::TurnedBox& b, double gap)
{
  const auto axis = [](const CPlanWnd::TurnedBox& k, int side) {
    const double t = k.turn * M_PI / 180;
    // Screen y runs down: the text's direction is (cos, -sin).
    return side == 0 ? std::pair{std::cos(t), -std::sin(t)} : std::pair{std::sin(t), std::cos(t)};
  };
  // Half the length of the box's shadow on direction d. An upright box with half sizes 20 and 8
  // has a reach of about 19.8 along a diagonal, (20 + 8) * 0.707.
  const auto reach = [&](const CPlanWnd::TurnedBox& k, std::pair<double, double> d) {
    const auto [ux, uy] = axis(k, 0);
    const auto [vx, vy] = axis(k, 1);
    return k.halfWidth * std::fabs(ux * d.first + uy * d.second) + k.halfHeight * std::fabs(vx * d.first + vy * d.second);
  };
  const double dx = b.centre.x - a.centre.x, dy = b.centre.y - a.centre.y;
  // Two rectangles are apart exactly when one of their side directions separates them, so testing
  // two directions for each box is enough.
  for (const CPlanWnd::TurnedBox* k : {&a, &b})
    for (int side : {0, 1}) {
      const auto d = axis(*k, side);
      if (std::fabs(dx * d.first + dy * d.second) >= reach(a, d) + reach(b, d) + gap) return false;
    }
  return true;
}
}  // namespace

// Writes value as a label, by preference at radius r on the given angle; the two may differ, as
// for the rotation amount. If that place is taken it searches nearby and uses the least bad spot.
// A label gives way to those drawn earlier, so the drawing order is also the priority. It reads
// m_Words and the scale's label boxes, which DrawOverlays has to prepare first.
void CPlanWnd::AngleLabel(int value, double r, int angle, COLORREF colour)
{
  const CString text = Degrees(value);
  const int turn = LabelTurn(ReduceAngle(angle), surgeonView), height = RoundToInt(0.045 * m_h);
  CMFont font(height, 400, L"Arial");
  // The buttons over the plan's corners (the lens rotation pair among them) are words too.
  const std::vector<CRect> buttons = ShownButtonRects();
  auto onWord = [&](const CRect& box) {
    for (const Word& w : m_Words)
      if (!w.text.IsEmpty() && Touches(box, w.box)) return true;
    for (const CRect& b : buttons)
      if (Touches(box, b)) return true;
    return false;
  };
  auto onScale = [&](const CRect& box) {
    for (const CRect& k : m_ScaleLabels)
      if (Touches(box, k)) return true;
    return false;
  };
  // Two axes a few degrees apart would run their labels together ("15°" on "9°"): a later label
  // keeps off the ones drawn before it, by a blank's width where there is room for that.
  const int apart = std::max(3, height / 4);
  // Held as turned boxes: labels on neighbouring axes turn alike, and their upright boxes would
  // take in the corners beside them.
  CSize extent;
  {
    CFont* old = m_MemDC.SelectObject(&font);
    extent = m_MemDC.GetTextExtent(text);
    m_MemDC.SelectObject(old);
  }
  const auto shape = [&](CPoint at) { return TurnedBox{at, turn, (extent.cx + 1) / 2, (extent.cy + 1) / 2}; };
  auto onLabel = [&](CPoint at, int gap) {
    for (const TurnedBox& k : m_AngleLabelShapes)
      if (TurnedWithin(shape(at), k, gap)) return true;
    return false;
  };
  const CRect picture(0, 0, m_w, m_h);
  auto inside = [&](const CRect& box) {
    CRect both;
    return both.IntersectRect(box, picture) && both == box;
  };
  // Never further in than the scale's own labels.
  const double inmost = std::min(r, 5000.0 + 100.0 * (showAngleScale ? g_AngleScaleOffset : 0) + 900.0);
  // With the scale shown at offset 5 the inner limit is 5000 + 500 + 900 = 6400. A label wanted at
  // 7200 may then move in as far as 6400, while one wanted at 3000 has itself as limit and can
  // move only outwards.
  CPoint p = EyePixel(r, angle);
  CRect box = RotatedTextBox(m_MemDC, text, p, turn, font);
  if (onWord(box) || onLabel(p, apart) || !inside(box)) {
    // Along the radius, inwards first, then out towards the edge; where the radius has no place
    // clear of everything, up to 25° to either side of it. Where none is clear, the one that
    // breaks the least: off the words, the scale's labels and the other labels first (a label
    // rather leaves the picture than lies over another text), then inside the picture, then a
    // blank's width from the other labels.
    std::vector<double> radii{r};
    // The order of the candidates matters: a later one replaces an earlier one only if it has
    // strictly fewer or lighter faults, so among equals the one tried first is kept.
    for (double q = r - 25; q >= inmost; q -= 25) radii.push_back(q);
    for (double q = r + 25; q <= r + 1500; q += 25) radii.push_back(q);
    auto faults = [&](CPoint at) {
      const CRect b = RotatedTextBox(m_MemDC, text, at, turn, font);
      // Arrays compare element by element, so the first fault outweighs the other two together: a
      // spot outside the picture and close to a label still beats one that covers a word.
      return std::array<bool, 3>{onWord(b) || onScale(b) || onLabel(at, 1), !inside(b), onLabel(at, apart)};
    };
    std::array<bool, 3> least{true, true, true};
    bool clear = false;
    // Fans out from the wanted angle: side 0 is the angle itself, 1 is +1°, 2 is -1°, 3 is +2°,
    // and 49 and 50 are +25° and -25°. The search ends at the first spot without a fault.
    for (int side = 0; side <= 50 && !clear; ++side) {
      const int a = angle + (side % 2 ? 1 : -1) * ((side + 1) / 2);
      for (double q : radii) {
        const CPoint at = EyePixel(q, a);
        const auto f = faults(at);
        if (f < least) least = f, p = at;
        if ((clear = f == std::array<bool, 3>{})) break;
      }
    }
    box = RotatedTextBox(m_MemDC, text, p, turn, font);
  }
  // Recorded with the place finally chosen, not the wanted one, so that later labels keep off what
  // is really drawn.
  m_AngleLabelShapes.push_back(shape(p));
  // Over the map (the yellow rotation label on a yellow band) the label needs its ring.
  m_MemDC.DrawOutlinedRotatedText(text, p.x, p.y, turn, height, 400, L"Arial", colour);
  // The title line ends before a label in its row.
  m_LabelKeepOut.push_back(box);
}

// Draws a radial line with gaps where the angle scale's labels stand. It walks the line pixel by
// pixel and draws each clear stretch as one piece. DrawAngleScale must have filled
// m_ScaleLabelShapes for the current scale.
void CPlanWnd::RadialAroundLabels(int angle, double r1, double r2, int width, COLORREF colour)
{
  const CPoint a = EyePixel(r1, angle), b = EyePixel(r2, angle);
  const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  const int pad = 2 + width / 2;
  // Held against each label's own turned box: its upright box would also take in the corners
  // beside a turned label.
  auto clear = [&](int x, int y) {
    for (const TurnedBox& k : m_ScaleLabelShapes) {
      const double t = k.turn * M_PI / 180, dx = x - k.centre.x, dy = k.centre.y - y;
      // Turns the pixel's offset into the label's own directions, u along the text and v across
      // it, so the test becomes a plain comparison with the half sizes. dy is taken upwards to
      // match the turn's direction.
      const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
      if (std::fabs(u) <= k.halfWidth + pad && std::fabs(v) <= k.halfHeight + pad) return false;
    }
    return true;
  };
  auto at = [&](int i) { return CPoint(a.x + RoundToInt((b.x - a.x) * (double)i / std::max(1, n)), a.y + RoundToInt((b.y - a.y) * (double)i / std::max(1, n))); };
  int start = -1;
  for (int i = 0; i <= n; ++i) {
    const CPoint q = at(i);
    const bool free = clear(q.x, q.y);
    if (free && start < 0) start = i;
    // A stretch ends either at a blocked pixel, where the last clear one is i - 1, or at the end
    // of the line, where i itself still belongs to it. Stretches of a single pixel are not drawn.
    if ((!free || i == n) && start >= 0) {
      const CPoint from = at(start), to = at(free ? i : i - 1);
      if (to != from) m_MemDC.DrawLine(from.x, from.y, to.x, to.y, width, colour);
      start = -1;
    }
  }
}

// Gives the visible buttons in client coordinates, the system the labels are placed in.
// IsWindowVisible also needs the parents to be visible, so while the plan itself is hidden the
// list is empty.
std::vector<CRect> CPlanWnd::ShownButtonRects()
{
  std::vector<CRect> out;
  for (CWnd* b : std::initializer_list<CWnd*>{&viewButton, &toolButton, &alignmentButton, rotateMinusButton, rotatePlusButton}) {
    if (!b || !b->GetSafeHwnd() || !b->IsWindowVisible()) continue;
    CRect r;
    b->GetWindowRect(&r);
    ScreenToClient(&r);
    out.push_back(r);
  }
  return out;
}

// Works out the text and boxes of the four orientation words without drawing them. AngleLabel
// needs the boxes before DrawLegend finally writes the words.
void CPlanWnd::PlaceOrientationWords()
{
  const int W = m_w, H = m_h, large = RoundToInt(0.045 * H);
  const bool right = exam->m_header.eye == 1 || exam->m_header.eye == 4;
  // The surgeon's view swaps the sides. For eye codes 1 and 4 temporal is on the left in the
  // standard view and on the right in the surgeon's; for other codes it is the reverse.
  const bool temporalLeft = right != (surgeonView != 0);
  CMFont font(large, 400, L"Arial");
  CFont* old = m_MemDC.SelectObject(&font);
  auto upright = [&](const wchar_t* text, int x) {
    return Word{text, RotatedTextBox(m_MemDC, text, CPoint(x, H / 2), 90, font), true};
  };
  auto level = [&](const wchar_t* text, int top) {
    const CSize ext = m_MemDC.GetTextExtent(text);
    const int middle = (leftMargin + W) / 2;
    // DrawTextAligned centres the text in its row as this box does.
    return Word{text, CRect(middle - ext.cx / 2, top + (large - ext.cy) / 2, middle - ext.cx / 2 + ext.cx, top + (large - ext.cy) / 2 + ext.cy), false};
  };
  m_Words[0] = upright(temporalLeft ? L"temporal" : L"nasal", leftMargin + RoundToInt(0.5 * large));
  m_Words[1] = upright(temporalLeft ? L"nasal" : L"temporal", W - RoundToInt(0.5 * large));
  m_Words[2] = level(surgeonView ? L"inferior" : L"superior", 0);
  m_Words[3] = level(surgeonView ? L"superior" : L"inferior", H - large);
  // The old font goes back into the DC before the local font is destroyed, as a font must not be
  // deleted while selected.
  m_MemDC.SelectObject(old);
  // In a narrow plan the buttons of the lower right reach the middle: the lower word moves left
  // until it ends before them.
  for (const CRect& r : ShownButtonRects()) {
    CRect& w = m_Words[3].box;
    CRect both;
    // Shifts the word so that it ends 4 pixels before the button: a right edge at 520 against a
    // button at 500 moves by -24 to 496.
    if (both.IntersectRect(w, r)) w.OffsetRect(r.left - 4 - w.right, 0);
  }
}

// The arc's centre is given in µm and its radius in pixels. In the surgeon's view the centre is
// mirrored through the plan's centre and both angles get a half turn, so callers pass the same
// angles in either view.
void CPlanWnd::Arc(double cxUm, double cyUm, int radius, int width, int from, int to, COLORREF colour)
{
  const double s = surgeonView ? -1.0 : 1.0;
  const int x = RoundToInt(centreX + s * scaleX * cxUm), y = RoundToInt(centreY - s * scaleY * cyUm);
  const int turn = surgeonView ? 180 : 0;
  m_MemDC.DrawArc(x, y, radius, width, from + turn, to + turn, colour);
}

// Lowers the font height one by one until the text fits the width. It stops at 8 even if the text
// is still too wide, and a height that starts at 8 or less comes back unchanged.
int CPlanWnd::FitHeight(const CString& text, int height, int width)
{
  // A caption beside a check box would otherwise run under the box or off the window.
  for (; height > 8; --height) {
    CMFont probe(height, 400, L"Arial");
    CFont* old = m_MemDC.SelectObject(&probe);
    const int w = m_MemDC.GetTextExtent(text).cx;
    m_MemDC.SelectObject(old);
    if (w <= width) break;
  }
  return height;
}

// The full repaint: applies a pending reset, sets the colours and controls, then draws from the
// background upwards. Anything that changes the picture, the map or the view has to come through
// here, because QuickRedraw reuses the saved lower layers.
void CPlanWnd::RepaintMemDC()
{
  if (!exam || !m_MemDC.m_RGBData) return;
  CPreopToricData& p = exam->m_preopToric;
  m_Title[0] = p.mode == 0 ? L"IOL" : p.mode == 1 ? L"Toric IOL Enhancement" : p.mode == 2 ? L"ICL" : L"";
  const bool protractor = PlanUsesProtractor();
  if (g_PlanResetPending == 1) {
    // The marks are reset to 0 and 180 only for the caliper. With the protractor, markAngle1 holds
    // all reference marks in one coded number, which this would wipe out.
    if (!protractor) {
      p.markAngle1 = 0;
      p.markAngle2 = 180;
    }
    showIncision = showPreCorneal = showPreInternal = showPreEntire = showPostCorneal = showPostInternal = 0;
    showIclSteep = showIclFlat = 0;
    showPostEntire = 1;
    if (p.mode == 0) showIncision = 1;
    if (p.mode == 2) {
      showPreEntire = 1;
      showIclSteep = 1;
      showPostEntire = 0;
    }
    if (!protractor) showTool = 0;
    caliperMark = 0;
  }
  // Cleared on every pass, so a reset takes effect once and the user's later choices of axes
  // survive further repaints.
  g_PlanResetPending = 0;
  const int rotateShow = p.mode == 1 ? SW_HIDE : SW_SHOW;
  rotateMinusButton->ShowWindow(rotateShow);
  rotatePlusButton->ShowWindow(rotateShow);
  if (p.mode == 2) showPostEntire = 0;
  if (protractor) {
    // Coded reference marks are negative, so an unset or non-negative value means there are none
    // and the protractor's button is hidden. When marks appear, the tool is switched on together
    // with the button; while the button is already visible showTool is left alone, so a user's
    // choice to hide the tool lasts.
    if (p.markAngle1 == kToricUnsetInt || p.markAngle1 >= 0) {
      toolButton.ShowWindow(SW_HIDE);
      showTool = 0;
    } else if (!toolButton.IsWindowVisible()) {
      showTool = 1;
      toolButton.ShowWindow(SW_SHOW);
    }
  }

  cornealColour = RGB(255, 0, 0);
  internalColour = RGB(255, 0, 255);
  entireColour = RGB(0, 223, 0);
  incisionColour = RGB(0, 0, 255);
  iclSteepColour = RGB(255, 143, 0);
  iclFlatColour = RGB(0, 175, 175);
  lensColour = RGB(159, 127, 0);
  caliperColour = RGB(230, 215, 30);
  pushedColour = RGB(255, 128, 0);
  // Yellow would hardly show on the white background used for printing, so orange takes its place
  // there.
  rotationColour = g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);

  m_MemDC.FillSolidRect(0, 0, m_w, m_h, g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DrawEyeImage();
  DrawAxialMap();
  DrawOpticDisk();
  // The line between the fixed layers and the overlays. Whatever is drawn after this call is
  // redrawn by each QuickRedraw; moving an overlay above it would leave its old image behind
  // during a drag.
  SaveBits();
  DrawOverlays(false);
}

// Draws everything that can change during a drag. The order matters: the words and the scale come
// first because AngleLabel avoids them, and the lens comes before the legend, which prints the
// rotation text DrawLens computes. lensFirst decides whether the lens or the ICL axes end up on
// top where they overlap.
void CPlanWnd::DrawOverlays(bool lensFirst)
{
  PlaceOrientationWords();
  // The placed labels are forgotten on each pass; otherwise the labels would dodge their own
  // positions from the previous drawing.
  m_AngleLabelShapes.clear();
  m_LabelKeepOut.push_back(m_Words[2].box);
  DrawAngleScale();
  if (showIncision)
    DrawIncision();
  else
    recalculateBox.ShowWindow(SW_HIDE);
  if (showPreCorneal) DrawPreCornealAxis();
  if (showPreInternal) DrawPreInternalAxis();
  if (showPreEntire) DrawPreEntireAxis();
  if (showPostCorneal) DrawPostCornealAxis();
  if (showPostInternal) DrawPostInternalAxis();
  if (showPostEntire) DrawPostEntireAxis();
  if (lensFirst) {
    DrawLens();
    DrawIclAxes();
  } else {
    DrawIclAxes();
    DrawLens();
  }
  if (PlanUsesProtractor())
    DrawProtractor();
  else
    DrawCaliper();
  DrawLabels();
  DrawLegend();
  DrawFrame();
  DrawCentreCross();
}

// The quick path for drags and wheel turns. If no lower layers have been saved yet it falls back
// to a full repaint. UpdateWindow paints at once, so the plan keeps up with the pointer.
void CPlanWnd::QuickRedraw()
{
  if (m_SavedBits.empty()) {
    Repaint();
    return;
  }
  RestoreBits();
  DrawOverlays(true);
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CPlanWnd::DrawEyeImage()
{
  CEyeImage& ir = exam->m_eyeImage;
  const CEyeImage& colour = exam->m_colorImage;
  // The colour picture's detection is kept with this window: repaints never change the exam.
  if (useColourImage && colour.HasPixels()) {
    // The copy is made once, since the searches run over the whole picture, and is then reused by
    // later repaints. It takes the infrared picture's geometry first, and the vertex and limbus
    // are searched for only if still not found after that.
    if (!m_colourCopy) {
      m_colourCopy = new CEyeImage(colour);
      m_colourCopy->CopyGeometryFrom(ir);
      if (!m_colourCopy->m_vertexFound) m_colourCopy->FindVertex();
      if (!m_colourCopy->m_limbusFound) FindLimbusOnColourImage(*m_colourCopy, ir.m_limbusX, ir.m_limbusY, ir.m_limbusMeanR);
    }
    drawnImage = m_colourCopy;
  } else {
    drawnImage = &ir;
  }
  const CEyeImage& image = *drawnImage;
  // drawnImage is set before this return because DrawCentreCross reads it even when the picture is
  // not shown.
  if (!showEyeImage || !image.CanSample()) return;
  const double s = surgeonView ? -1.0 : 1.0;
  const double x0 = image.m_vertexX, y0 = image.m_vertexY;
  const int W = m_w, H = m_h, stride = m_MemDC.Stride();
  // Starts inside out, so the first pixel drawn sets all four sides and later ones only widen the
  // box.
  CRect shown(W, H, -1, -1);
  for (int py = 0; py < H; ++py) {
    // Each window pixel is mapped back to µm and shifted by the vertex, which puts the vertex at
    // the plan's centre. Working from the window to the picture leaves no holes when the picture
    // is magnified.
    const double y = (centreY - py) / (s * scaleY) + y0;
    // The bitmap is stored bottom row first, with blue, green and red for each pixel.
    BYTE* row = m_MemDC.m_RGBData + (size_t)(H - 1 - py) * stride;
    for (int px = leftMargin; px < W; ++px) {
      double r, g, b;
      if (!image.SampleInPicture((px - centreX) / (s * scaleX) + x0, y, &r, &g, &b)) continue;
      BYTE* out = row + 3 * (size_t)px;
      out[0] = (BYTE)RoundToInt(b);
      out[1] = (BYTE)RoundToInt(g);
      out[2] = (BYTE)RoundToInt(r);
      shown.left = std::min<LONG>(shown.left, px), shown.right = std::max<LONG>(shown.right, px + 1);
      shown.top = std::min<LONG>(shown.top, py), shown.bottom = std::max<LONG>(shown.bottom, py + 1);
    }
  }
  // The labels drawn over the photograph from here on need their ring to read on it.
  m_MemDC.NotePhotograph(shown, L"photograph");
}

// Chooses 15 classes centred on p, with a width rounded up to a quarter. For p 43 and values from
// 40 to 45 the largest distance is 3, so 0.4 is wanted and 0.5 is used, with the base at 39.5. The
// small tolerance keeps rounding noise from adding a further quarter. If all values equal p the
// step is 0, which callers must handle.
void CPlanWnd::AxialClasses(double p, double minimum, double maximum, double* step, double* base)
{
  const double D = std::max(std::fabs(minimum - p), std::fabs(maximum - p));
  const double wanted = 2.0 * D / 15.0;
  double st = std::floor(wanted * 4.0) * 0.25;
  if (wanted > st + 0.001) st += 0.25;
  *step = st;
  *base = p - 7.0 * st;
}

void CPlanWnd::DrawAxialMap()
{
  if (!showAxialMap) return;
  const int n = axialMap.m_n;
  if (n <= 0 || !axialMap.m_values.data) return;
  double step, base;
  AxialClasses(exam->m_apexPower, axialMap.m_min, axialMap.m_max, &step, &base);
  const int cx = RoundToInt(centreX), cy = RoundToInt(centreY), side = 2 * n + 1;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j) {
      const double v = axialMap.m_values.data[(size_t)(n + i) * side + (n + j)];
      // 1e9 marks a cell without a value; it leaves the picture below untouched.
      if (v == 1e9) continue;
      // A flat map has no class width: every cell is the lowest class.
      const int c = step > 0.0 ? std::clamp((int)std::floor((v - base) / step + 0.5), 0, 14) : 0;
      const COLORREF k = kClassColours[c];
      const int x = surgeonView ? cx - j : cx + j, y = surgeonView ? cy + i : cy - i;
      m_MemDC.BlendPixel(x, y, GetRValue(k), GetGValue(k), GetBValue(k), 128);
    }
}

void CPlanWnd::DrawOpticDisk()
{
  // The flag alone decides between map and disk, so a map that is switched on but has no values
  // leaves neither.
  if (showAxialMap) return;
  const int rx = RoundToInt(scaleX * 2500), ry = RoundToInt(scaleY * 2500);
  if (rx <= 0 || ry <= 0) return;
  const int cx = RoundToInt(centreX), cy = RoundToInt(centreY);
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx)
      if ((double)dx * dx / ((double)rx * rx) + (double)dy * dy / ((double)ry * ry) <= 1.0)
        m_MemDC.BlendPixel(cx + dx, cy + dy, GetRValue(lensColour), GetGValue(lensColour), GetBValue(lensColour), 64);
}

// Draws the ring at 5000 µm and, when the wheel has moved it, the scale ring: each offset unit is
// 100 µm, so offset 5 puts it at 5500. The label boxes collected here are what AngleLabel and
// RadialAroundLabels avoid.
void CPlanWnd::DrawAngleScale()
{
  const COLORREF colour = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const int H = m_h, cx = RoundToInt(centreX), cy = RoundToInt(centreY);
  m_MemDC.DrawEllipse(cx, cy, RoundToInt(5000 * scaleX), RoundToInt(5000 * scaleY), 3, colour, (COLORREF)-1);
  const double R = showAngleScale ? 5000.0 + 100.0 * g_AngleScaleOffset : 5000.0;
  if (g_AngleScaleOffset != 0)
    m_MemDC.DrawEllipse(cx, cy, RoundToInt(R * scaleX), RoundToInt(R * scaleY), 3, colour, (COLORREF)-1);
  // Single degrees are marked only once the ring has been widened by at least 1000 µm. Ticks are
  // 300 µm long at each 15°, 150 at 5° and 50 at the single degrees.
  const int step = g_AngleScaleOffset >= 10 ? 1 : 5;
  m_ScaleLabels.clear();
  m_ScaleLabelShapes.clear();
  for (int t = 0; t < 360; t += step) {
    if (t % 15 == 0)
      Radial(t, R + 100, R + 400, RoundToInt(0.006 * H), colour);
    else
      Radial(t, R + 100, step == 1 && t % 5 ? R + 150 : R + 250, RoundToInt(0.003 * H), colour);
  }
  for (int t = 0; t < 360; t += 30) {
    // With half labels the lower half repeats the axis numbers, so 210 reads 30; 180 itself stays
    // 180.
    const int v = g_AngleScaleHalfLabels && t > 180 ? t - 180 : t;
    CString text;
    text.Format(L" %i\u00b0", v);
    const CPoint p = EyePixel(R + 900, t);
    const int turn = Mod(surgeonView ? t + 90 : t - 90, 360);
    m_MemDC.DrawOutlinedRotatedText(text, p.x, p.y, turn, RoundToInt(0.045 * H), 400, L"Arial", colour);
    CMFont font(RoundToInt(0.045 * H), 400, L"Arial");
    m_ScaleLabels.push_back(RotatedTextBox(m_MemDC, text, p, turn, font));
    CFont* old = m_MemDC.SelectObject(&font);
    const CSize ext = m_MemDC.GetTextExtent(text);
    m_MemDC.SelectObject(old);
    m_ScaleLabelShapes.push_back({p, turn, ext.cx / 2, ext.cy / 2});
  }
}

// Says how far the incision label must move inwards: 0 not at all, 1 somewhat, 2 most. L is the
// legend's line count plus a half; a taller legend widens the band of angles that would run into
// it. In the standard view, b 230 gives 1 for 5.5 lines and 2 for 6.5. The surgeon's view uses the
// band a half turn away, 41 to 65 instead of 221 to 245. L is 0.5 plus whole numbers, so comparing
// with == is exact.
int CPlanWnd::IncisionLabelClass(int b, int surgeonView, double L)
{
  int c = 0;
  if (!surgeonView) {
    if ((b >= 259 && b <= 314) || (b >= 79 && b <= 101) || (b >= 48 && b <= 57)) c = 1;
    if (L == 5.5 && b >= 221 && b <= 245) c = 1;
    else if (L == 6.5 && b >= 217 && b <= 245) c = 2;
    else if (L > 5.5 && L != 6.5 && b >= 214 && b <= 245) c = 2;
  } else {
    if ((b >= 259 && b <= 279) || (b >= 79 && b <= 134)) c = 1;
    if (L == 5.5 && b >= 41 && b <= 65) c = 1;
    else if (L == 6.5 && b >= 37 && b <= 65) c = 2;
    else if (L > 5.5 && L != 6.5 && b >= 34 && b <= 65) c = 2;
  }
  return c;
}

void CPlanWnd::DrawIncision()
{
  const CPreopToricData& p = exam->m_preopToric;
  if (p.mode != 0 && p.mode != 2) return;
  const int B = p.incisionAxis;
  // The incision is a direction, not an axis, so it uses the full circle and cannot go through
  // IsAxis.
  if (B == kToricUnsetInt || B < 0 || B > 359) return;
  const int H = m_h, W = m_w;
  recalculateBox.ShowWindow(SW_SHOW);
  {
    const CString caption = L"Recalculate Lens Placement";
    const CRect area(W - RoundToInt(1.3 * m_bw), 0, W, RoundToInt(0.025 * H));
    const int height = FitHeight(caption, RoundToInt(0.025 * H), area.Width());
    CMFont font(height, 400, L"Arial");
    m_MemDC.DrawLabelAligned(caption, area, &font, g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255), 1, (COLORREF)-1);
  }
  Arc(0, 0, RoundToInt(scaleX * 5000), RoundToInt(0.015 * H), B - 5, B + 5, incisionColour);
  // legendLines still has the value from the previous drawing here, as DrawLegend runs after the
  // incision.
  const int c = IncisionLabelClass(B, surgeonView, legendLines);
  Dashes(B, c == 1 ? 6900 : c == 2 ? 6300 : 7500, incisionColour);
  AngleLabel(B, c == 1 ? 7200 : c == 2 ? 6600 : 7900, B, incisionColour);
}

void CPlanWnd::DrawPreCornealAxis()
{
  const int a = exam->m_preopToric.cornealAxis;
  if (!IsAxis(a)) return;
  // Six dots on each side, from 2750 to 4750 µm. Dots stand for pre-operative axes and solid lines
  // for post-operative ones; corneal and entire-eye axes lie outside the 2500 µm lens circle and
  // internal ones inside it.
  for (int k = 0; k < 6; ++k) {
    Dot(2750 + 400 * k, a, cornealColour);
    Dot(2750 + 400 * k, a + 180, cornealColour);
  }
  AngleLabel(a, 7200, a, cornealColour);
}

void CPlanWnd::DrawPreInternalAxis()
{
  const int a = exam->m_preopToric.internalAxis;
  if (!IsAxis(a)) return;
  for (int k = 0; k < 6; ++k) {
    Dot(2250 - 400 * k, a, internalColour);
    Dot(2250 - 400 * k, a + 180, internalColour);
  }
  AngleLabel(a, 3500, a, internalColour);
}

void CPlanWnd::DrawPreEntireAxis()
{
  const int a = exam->m_preopToric.entireAxis;
  if (!IsAxis(a)) return;
  for (int k = 0; k < 6; ++k) {
    Dot(2750 + 400 * k, a, entireColour);
    Dot(2750 + 400 * k, a + 180, entireColour);
  }
  AngleLabel(a, 7200, a, entireColour);
}

void CPlanWnd::DrawPostCornealAxis()
{
  const int a = exam->m_preopToric.postCornealAxis;
  if (!IsAxis(a)) return;
  const int w = RoundToInt(0.01 * m_h);
  Radial(a, 2750, 4750, w, cornealColour);
  Radial(a + 180, 2750, 4750, w, cornealColour);
  Dashes(a, 6300, cornealColour);
  AngleLabel(a, 6600, a, cornealColour);
}

void CPlanWnd::DrawPostInternalAxis()
{
  const CPreopToricData& p = exam->m_preopToric;
  if (p.mode != 0 && p.mode != 1) return;
  const int a = p.postInternalAxis;
  if (!IsAxis(a)) return;
  const int w = RoundToInt(0.01 * m_h);
  Radial(a, 250, 2250, w, internalColour);
  Radial(a + 180, 250, 2250, w, internalColour);
  AngleLabel(a, 3000, a, internalColour);
}

void CPlanWnd::DrawPostEntireAxis()
{
  const CPreopToricData& p = exam->m_preopToric;
  // The unset marker is not an axis, whatever its remainder.
  if (p.postEntireAxis == kToricUnsetInt) return;
  const int a = p.postEntireAxis % 180;
  if (!IsAxis(a)) return;
  // When the corneal axis is shown at the same angle, this line is drawn at half width and one
  // pixel aside on top of it, so both colours remain visible.
  const bool shared = a == p.postCornealAxis && showPostCorneal;
  const int w = RoundToInt((shared ? 0.005 : 0.01) * m_h), shift = shared ? 1 : 0;
  Radial(a, 2750, 4750, w, entireColour, shift);
  Radial(a + 180, 2750, 4750, w, entireColour, shift);
  // The label moves inwards where other text stands: to 7200 for 79° to 135°, and to 6800 for 35°
  // to 65° in the surgeon's view. The dashes are shortened to end before it.
  const int c = a >= 79 && a <= 135 ? 1 : surgeonView && a >= 35 && a <= 65 ? 2 : 0;
  Dashes(a, c == 1 ? 6900 : c == 2 ? 6500 : 7500, entireColour);
  AngleLabel(a, c == 1 ? 7200 : c == 2 ? 6800 : 7900, a, entireColour);
}

void CPlanWnd::DrawIclAxes()
{
  const CPreopToricData& p = exam->m_preopToric;
  if (p.mode != 2 || !IsAxis(p.iclInducedAxis) || (!showIclSteep && !showIclFlat)) return;
  const int c = p.iclInducedAxis, w = RoundToInt(0.01 * m_h);
  if (showIclSteep) {
    Radial(c, 250, 2250, w, iclSteepColour);
    Radial(c + 180, 250, 2250, w, iclSteepColour);
  }
  if (showIclFlat) {
    const int f = (c + 90) % 180;
    Radial(f, 250, 2250, w, iclFlatColour);
    Radial(f + 180, 250, 2250, w, iclFlatColour);
  }
  if (showIclSteep) AngleLabel(c, 3000, c, iclSteepColour);
}

// Draws the lens circle and the planned lens, and in mode 1 also the implanted lens and the turn
// from one to the other. It sets rotationText and rotationClockwise as it goes.
void CPlanWnd::DrawLens()
{
  const CPreopToricData& p = exam->m_preopToric;
  if (p.mode < 0 || p.mode > 2) return;
  const int H = m_h, w = RoundToInt(0.01 * H), dotR = RoundToInt(0.005 * H);
  const int planned = p.mode == 2 ? p.iclPlacementAxis : p.placementAxis;
  const bool implantedSet = p.mode == 1 && IsAxis(p.internalAxis);
  // The implanted lens is taken to lie at right angles to the pre-operative internal axis: 100
  // gives 190 % 180 = 10.
  const int q = implantedSet ? (p.internalAxis + 90) % 180 : kToricUnsetInt;
  m_MemDC.DrawEllipse(RoundToInt(centreX), RoundToInt(centreY), RoundToInt(scaleX * 2500), RoundToInt(scaleY * 2500), w, lensColour,
                      (COLORREF)-1);
  auto lens = [&](int axis, bool implantedLens) {
    if (axis == kToricUnsetInt) return;
    for (int d : {axis, axis + 180}) {
      if (!implantedLens && p.mode == 1) Radial(d, 1500, 2500, w, rotationColour);
      for (double r : {2250.0, 1850.0, 1450.0}) Dot(r, d, lensColour);
      if (p.mode == 2) continue;
      const int e = ReduceAngle(d), f = ReduceAngle(d + 60);
      const double ax = 2500 * g_CosDeg[e], ay = 2500 * g_SinDeg[e];
      const double cx = 1500 * g_CosDeg[f], cy = 1500 * g_SinDeg[f];
      // The curved arm is a quarter circle that starts on the lens edge at d. Its centre lies at
      // 1500 µm, 60° further on, which makes the radius about 2179 µm at every axis. The planned
      // lens gets a solid arc, the implanted one dots every 10°.
      const double rho = std::hypot(ax - cx, ay - cy);
      const int phi = RoundToInt(std::atan2(ay - cy, ax - cx) * 180.0 / M_PI);
      if (!implantedLens) {
        Arc(cx, cy, (int)std::fabs(rho * scaleX), w, phi, phi + 90, lensColour);
      } else {
        const double s = surgeonView ? -1.0 : 1.0;
        for (int k = 0; k <= 90; k += 10) {
          const int g = ReduceAngle(phi + k);
          const double x = cx + rho * g_CosDeg[g], y = cy + rho * g_SinDeg[g];
          m_MemDC.DrawCircle(RoundToInt(centreX + s * scaleX * x), RoundToInt(centreY - s * scaleY * y), dotR, 1, lensColour, lensColour);
        }
      }
    }
  };
  if (p.mode == 1) lens(q, true);
  lens(planned, false);

  if (p.mode != 1 || q == kToricUnsetInt || planned == kToricUnsetInt) return;
  const int E[2] = {q, q + 180};
  int P[2] = {planned, planned + 180};
  // Pairs each implanted end with the nearer planned end, at most 90° away. For an implanted axis
  // of 10 and a planned one of 170, the ends 170 and 350 are swapped, so 10 is compared with 350.
  if (AngleDistance(P[1], q) < AngleDistance(P[0], q)) std::swap(P[0], P[1]);
  for (int k = 0; k < 2; ++k) {
    const int d = Mod(P[k] - E[k], 360);
    int from, to = E[k];
    // The turn is given clockwise. From 10 to 350 d is 340, so the arc joins them directly and the
    // amount is 20. From 10 to 30 d is 20; the lens is the same after half a turn, so the arc
    // starts at 210 and the amount is 180 - 20 = 160. With d 0 the arc's ends are 180 apart, no
    // arc is drawn and the amount becomes 0.
    if (d > 179) {
      rotationClockwise = 0;
      from = P[k];
    } else {
      rotationClockwise = 1;
      from = P[k] + 180;
      if (from > 360) from %= 360;
    }
    if (std::abs(from - to) != 180) Arc(0, 0, RoundToInt(scaleX * 2500), w, from, to, rotationColour);
    int amount = d > 180 ? 360 - d : d;
    if (rotationClockwise) amount = 180 - amount;
    if (amount == 180) amount = 0;
    rotationText = Degrees(amount);
    const int diff = std::abs(P[k] - E[k]);
    int m = (int)std::floor((P[k] + E[k]) / 2.0);
    // Keeps the mean on the short side: the plain mean of 350 and 10 is 180, which turns into 0.
    // On the long way round the label moves a further 90°, to the middle of the arc: for 10 and 30
    // from 20 to 110.
    if (diff > 180) m = (m + 180) % 360;
    if (rotationClockwise && diff != 0) m += 90;
    if (m > 360) m %= 360;
    AngleLabel(amount, 3000, m, rotationColour);
  }
}

BOOL CPlanWnd::CaliperAxis(int* axisA) const { return CaliperLensAxis(exam->m_preopToric, axisA) ? TRUE : FALSE; }

void CPlanWnd::DrawCaliper()
{
  if (!showTool) return;
  const CPreopToricData& p = exam->m_preopToric;
  int M1 = p.markAngle1, M2 = p.markAngle2;
  // A single set mark stands in for the missing one, so both are drawn at the same angle; with
  // neither set nothing is drawn.
  if (M1 == kToricUnsetInt) M1 = M2;
  if (M2 == kToricUnsetInt) M2 = M1;
  if (M1 == kToricUnsetInt) return;
  M1 = Mod(M1, 360);
  M2 = Mod(M2, 360);
  const int w = RoundToInt(0.01 * m_h);
  const COLORREF marks = caliperPushed ? pushedColour : caliperColour;
  // The marks fill the ring from 5100 to 6400 µm, the same ring in which OnMouseMove lets them be
  // dragged.
  RadialAroundLabels(M1, 5100, 6400, w, marks);
  RadialAroundLabels(M2, 5100, 6400, w, marks);
  int A;
  if (!CaliperAxis(&A)) return;
  RadialAroundLabels(A, 5100, 6400, w, lensColour);
  RadialAroundLabels(A + 180, 5100, 6400, w, lensColour);
  // Mark 1 is measured against the axis and mark 2 against its opposite end, each the shorter way
  // round. For axis 20 and mark 350 d is 30; the plain mean 185 lies on the far side and becomes
  // 5, where the label is put.
  for (auto [axis, mark] : {std::pair{A, M1}, std::pair{A + 180, M2}}) {
    const int d = Mod(axis - mark, 360);
    if (d <= 179)
      Arc(0, 0, RoundToInt(scaleX * 6500), w, mark, axis, caliperColour);
    else
      Arc(0, 0, RoundToInt(scaleX * 6500), w, axis, mark, caliperColour);
    int mean = (axis + mark) / 2;
    if (std::abs(axis - mark) > 180) mean = (mean + 180) % 360;
    AngleLabel(d > 180 ? 360 - d : d, 7200, mean, caliperColour);
  }
}

// Packs three marks into one negative number, which tells them apart from a plain caliper angle:
// 10, 130 and 250 give -1010130250. Clamping each field to 999 keeps the result within an int. A
// missing third mark has to be passed as 370, because a negative value would become 0.
int CPlanWnd::EncodeReferenceMarks(int mark1, int mark2, int mark3)
{
  // The decimal text is "-1" and three three-digit fields, as the decoder reads it.
  auto field = [](int v) { return std::clamp(v, 0, 999); };
  return -(1000000000 + field(mark1) * 1000000 + field(mark2) * 1000 + field(mark3));
}

// Reads the three fields from the right by cutting the text. "-1010130250" gives 250, cut to 8
// characters it gives 130, and cut to 5 it gives 10. A third field of 370 means there is no third
// mark and is returned as -1.
void CPlanWnd::DecodeReferenceMarks(int code, int* mark1, int* mark2, int* mark3)
{
  std::string text = std::to_string(code);
  // A short code reads as far as it has digits.
  auto lastThree = [](const std::string& t) { return std::atoi(t.substr(t.size() > 3 ? t.size() - 3 : 0).c_str()); };
  const std::string third = text.substr(text.size() > 3 ? text.size() - 3 : 0);
  *mark3 = third == "370" ? -1 : Mod(lastThree(text), 360);
  if (text.size() > 8) text.resize(8);
  *mark2 = Mod(lastThree(text), 360);
  if (text.size() > 5) text.resize(5);
  *mark1 = Mod(lastThree(text), 360);
}

void CPlanWnd::DrawProtractor()
{
  if (!showTool) return;
  const CPreopToricData& p = exam->m_preopToric;
  if (p.markAngle1 == kToricUnsetInt || p.markAngle1 >= 0) return;
  int m[3];
  DecodeReferenceMarks(p.markAngle1, &m[0], &m[1], &m[2]);
  const int count = m[2] < 0 ? 2 : 3;
  const int H = m_h, thin = RoundToInt(0.005 * H), hair = RoundToInt(0.002 * H);
  const COLORREF cyan = RGB(0, 255, 255), red = RGB(255, 0, 0), magenta = RGB(255, 0, 255);
  for (int i = 0; i < count; ++i) {
    m[i] = Mod(m[i], 360);
    // markValues holds the radii: entry 0 for the placement axis, entries 1 to 3 for the reference
    // marks.
    const CPoint c = EyePixel(0, 0), e = EyePixel(p.markValues[i + 1], m[i]);
    m_MemDC.DrawLine(c.x, c.y, e.x, e.y, thin, cyan);
    m_MemDC.DrawCircle(e.x, e.y, thin, 1, cyan, cyan);
    CString number;
    number.Format(L"%i", i + 1);
    // Left of the centre the number gets a half turn so that it does not stand on its head. It is
    // set 20 pixels to the side of the line's end, at right angles to the line.
    const int turn = m[i] + (e.x < c.x ? 180 : 0);
    m_MemDC.DrawRotatedText(number, RoundToInt(e.x + 20 * g_SinDeg[m[i]]), RoundToInt(e.y + 20 * g_CosDeg[m[i]]), turn, 20, 400, L"Arial",
                            red);
  }
  const int P = p.placementAxis;
  if (P == kToricUnsetInt) return;
  {
    const CPoint a = EyePixel(p.markValues[0], P), b = EyePixel(p.markValues[0], P + 180);
    m_MemDC.DrawLine(a.x, a.y, b.x, b.y, thin, magenta);
    m_MemDC.DrawCircle(a.x, a.y, thin, 1, magenta, magenta);
    m_MemDC.DrawCircle(b.x, b.y, thin, 1, magenta, magenta);
  }
  // Each mark has its own radius, so the arcs and their labels do not run over each other.
  const double radii[3] = {4500, 3200, 1900};
  const int labelFont = RoundToInt(0.03 * H);
  auto label = [&](int value, double radius, int mean) {
    const CPoint at = EyePixel(radius, mean);
    const CPoint c = EyePixel(0, 0);
    const double len = std::hypot(at.x - c.x, at.y - c.y);
    const int x = len > 0 ? RoundToInt(at.x + 15 * (at.x - c.x) / len) : at.x, y = len > 0 ? RoundToInt(at.y + 15 * (at.y - c.y) / len) : at.y;
    m_MemDC.DrawOutlinedRotatedText(Degrees(value), x, y, Mod(mean - 91, 360), labelFont, 400, L"Arial", red);
  };
  auto folded = [](int d) {
    d = std::abs(d) % 360;
    return d > 180 ? 360 - d : d;
  };
  auto middle = [](int a, int b) {
    int mean = (a + b) / 2;
    if (std::abs(a - b) > 180) mean = (mean + 180) % 360;
    return mean;
  };
  for (int i = 0; i < count; ++i) {
    const int Hm = m[i];
    int I = P;
    // Uses the end of the placement axis within 90° of the mark. For axis 150 and mark 20 the
    // other end is 330; the plain difference is 310, so the extra test across 0° finds the true 50
    // and picks 330.
    if (std::abs(P - Hm) > 90) {
      const int other = (P + 180) % 360;
      if (std::abs(other - Hm) <= 90 || (other > 270 && Hm < 90 && Hm - other + 360 <= 90)) I = other;
    }
    const int r = RoundToInt(scaleX * radii[i]);
    if (Mod(Hm - I, 360) <= 179)
      Arc(0, 0, r, hair, I, Hm - 1, magenta);
    else
      Arc(0, 0, r, hair, Hm, I - 1, magenta);
    label(folded(I - Hm), radii[i], middle(I, Hm));
    // With just two marks, the angle to the other end of the axis is shown as well, dashed in
    // steps of 10° with half of each step drawn.
    if (count == 2) {
      const int opposite = (I + 180) % 360;
      int lo = std::min(opposite, Hm), hi = std::max(opposite, Hm);
      // If the span crosses 0° the ends are swapped and the upper one raised by a full turn: 20
      // and 330 become 330 and 380, so the loop can simply count upwards.
      if (hi - lo > 180) std::swap(lo, hi), hi += 360;
      const int dashR = RoundToInt(scaleX * radii[i]);
      for (int a = lo; a < hi; a += 10) Arc(0, 0, dashR, hair, a, std::min(a + 5, hi), RGB(160, 79, 0));
      label(folded(opposite - Hm), radii[i], middle(opposite, Hm));
    }
  }
}

void CPlanWnd::DrawLegend()
{
  const CPreopToricData& p = exam->m_preopToric;
  const int W = m_w, H = m_h;
  const int large = RoundToInt(0.045 * H), title = RoundToInt(0.07 * H), small = RoundToInt(0.025 * H);
  const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  CMDC& dc = m_MemDC;
  CMFont smallFont(small, 400, L"Arial"), largeFont(large, 400, L"Arial");

  {
    const CString range = L"Scale Range : 0\u00b0 - 180\u00b0";
    CMFont font(FitHeight(range, small, RoundToInt(1.4 * m_bw) - 16), 400, L"Arial");
    dc.DrawLabelAligned(range, CRect(0, 20, W, 20 + small), &font, text, 2, (COLORREF)-1);
  }

  for (int i = 0; i < 2; ++i)
    dc.DrawOutlinedRotatedText(m_Words[i].text, m_Words[i].box.CenterPoint().x, H / 2, 90, large, 400, L"Arial", text);
  dc.DrawLabelAligned(m_Words[2].text, CRect(leftMargin, 0, W, large), &largeFont, text, 1, (COLORREF)-1);
  dc.DrawLabelAligned(m_Words[3].text, CRect(m_Words[3].box.left, H - large, m_Words[3].box.right, H), &largeFont, text, 1,
                     (COLORREF)-1);

  // Painted after the other overlays, so anything that reached into the left strip is covered
  // again.
  dc.DrawRect(CRect(0, 0, leftMargin, H), g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64), g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0));
  if (surgeonView)
    dc.DrawRotatedText(L"SURGEON'S VIEW", RoundToInt(0.5 * leftMargin), RoundToInt(0.5 * H), 90, title, 400, L"Arial", text);

  const int x0 = leftMargin + RoundToInt(0.01 * W), x1 = x0 + RoundToInt(scaleX * 800), tx = x1 + RoundToInt(0.01 * W);
  const int lineW = RoundToInt(0.01 * H), dotR = RoundToInt(0.005 * H);
  // Counts the rows from the bottom, with the half pointing at the middle of a row. At 1.5 the
  // symbol sits 1.5 row heights above the lower edge and its caption fills the second row. The
  // lowest row is left for the caliper. IncisionLabelClass depends on these half values.
  legendLines = 0.5;
  auto entry = [&](const wchar_t* caption, bool dots, COLORREF colour) {
    const int y = RoundToInt(H - small * legendLines);
    if (dots) {
      for (int x : {x0, x0 + RoundToInt(scaleX * 400), x0 + RoundToInt(scaleX * 800)}) dc.DrawCircle(x, y, dotR, 1, colour, colour);
    } else {
      dc.DrawLine(x0, y, x1, y, lineW, colour);
    }
    const int top = H - small * RoundToInt(legendLines + 0.5);
    dc.DrawLabelAligned(caption, CRect(tx, top, W, top + small), &smallFont, text, 0, (COLORREF)-1);
  };
  bool previous = false;
  if (p.mode == 2 && showIclFlat) {
    legendLines = 1.5;
    entry(L"ICL Induced Flat", false, iclFlatColour);
  }
  if (p.mode == 2 && showIclSteep) {
    legendLines += 1;
    entry(L"ICL Induced Steep", false, iclSteepColour);
    previous = true;
  }
  if (showPostInternal && !previous) {
    legendLines += 1;
    entry(L"Post-Op Internal Optics", false, internalColour);
  }
  // Listed from the bottom row upwards; each entry that is switched on takes the next free row, so
  // hidden ones leave no gap.
  const struct {
    int on;
    const wchar_t* caption;
    bool dots;
    COLORREF colour;
  } rows[] = {
      {showPostEntire, L"Post-Op Entire Eye", false, entireColour},
      {showPostCorneal, L"Post-Op Corneal", false, cornealColour},
      {showPreEntire, L"Pre-Op Entire Eye", true, entireColour},
      {showPreInternal, L"Pre-Op Internal Optics", true, internalColour},
      {showPreCorneal, L"Pre-Op Corneal", true, cornealColour},
      {showIncision && (p.mode == 0 || p.mode == 2), L"Surgical Incision", false, incisionColour},
  };
  for (const auto& r : rows)
    if (r.on) {
      legendLines += 1;
      entry(r.caption, r.dots, r.colour);
    }
  if (!PlanUsesProtractor()) {
    const int y = RoundToInt(H - 0.5 * small);
    dc.DrawLine(x0, y, x1, y, lineW, caliperColour);
    dc.DrawLabelAligned(L"Caskel Caliper", CRect(tx, H - small, W, H), &smallFont, text, 0, (COLORREF)-1);
  }

  if (p.mode == 1) {
    const CString line = L"Rotate " + rotationText + L" " + (rotationText != L"0\u00b0" ? L"clock-wise" : L"degree");
    const int top = RoundToInt(RoundToInt(0.05 * H));
    dc.DrawLabelAligned(line, CRect(x0 + 3, top, W, top + small), &smallFont, text, 0, (COLORREF)-1);
    const int r = RoundToInt(scaleX * 300), width = RoundToInt(0.002 * W), j = RoundToInt(0.005 * W);
    const int cx = RoundToInt(centreX), cy = RoundToInt(centreY);
    dc.DrawArc(cx, cy, r, width, 0, 300, caliperColour);
    dc.DrawLine(cx + r, cy, cx + r - j, cy - j, width, caliperColour);
    dc.DrawLine(cx + r, cy, cx + r + j, cy - j, width, caliperColour);
  }
}

void CPlanWnd::DrawCentreCross()
{
  if (!drawnImage || !drawnImage->m_vertexFound) return;
  // The infrared picture's vertex marks the picture's centre, not a finding on it.
  if (drawnImage == &exam->m_eyeImage) return;
  const int cx = RoundToInt(centreX), cy = RoundToInt(centreY);
  m_MemDC.DrawLine(cx - 5, cy, cx + 6, cy, 3, RGB(255, 0, 0));
  m_MemDC.DrawLine(cx, cy - 5, cx, cy + 6, 3, RGB(255, 0, 0));
}

// Interaction.

void CPlanWnd::NotifyPlanChanged()
{
  // Posted rather than sent, so the parent reacts after the current drag step has finished and
  // been drawn.
  if (CWnd* owner = GetParent()) owner->PostMessage(WM_PLAN_CHANGED, 0, 0);
}

// Keeps the two caliper marks in order as seen from the lens axis: when the dragged one passes the
// other, the other is taken along to the cursor. With axis 0 and mark 2 at 60, dragging mark 1 to
// 70 sets mark 2 to 70 as well. The dragged mark itself is written by the caller.
void CPlanWnd::PushCaliperMark(int axisA, int cursor)
{
  CPreopToricData& p = exam->m_preopToric;
  bool pushed;
  if (caliperMark == 1) {
    pushed = IsAxisBetween(axisA, axisA, cursor, p.markAngle2);
    if (pushed) p.markAngle2 = cursor;
  } else {
    pushed = IsAxisBetween(axisA, axisA, p.markAngle1, cursor);
    if (pushed) p.markAngle1 = cursor;
  }
  caliperPushed = pushed ? 1 : 0;
}

// Edits the plan by the ring the pointer is in, compared as squared µm: 5100 to 6400 moves a
// caliper mark, 2600 to 4900 the incision, and up to 2400 the lens axis. The narrow gaps between
// the rings do nothing. dragMode holds the first ring used until the button is released, so
// straying into another ring does not start a second edit.
void CPlanWnd::OnMouseMove(UINT flags, CPoint point)
{
  CDispWnd::OnMouseMove(flags, point);
  if (!(flags & MK_LBUTTON)) {
    // The release happened where this window could not see it.
    dragMode = 0;
    caliperMark = 0;
    return;
  }
  if (!exam) return;
  CPreopToricData& p = exam->m_preopToric;
  int T;
  double q;
  CursorPolar(point.x, point.y, &T, &q);
  if (q >= 26010000.0 && q <= 40960000.0) {
    if ((dragMode != 0 && dragMode != 3) || !showTool || PlanUsesProtractor()) return;
    dragMode = 3;
    // The nearer mark is chosen once and kept for the whole drag; choosing anew each time could
    // switch marks when they meet.
    if (caliperMark == 0) caliperMark = AngleDistance(T, p.markAngle1) < AngleDistance(T, p.markAngle2) ? 1 : 2;
    int A;
    if (!CaliperAxis(&A)) return;
    PushCaliperMark(A, T);
    (caliperMark == 1 ? p.markAngle1 : p.markAngle2) = T;
    QuickRedraw();
  } else if (q >= 6760000.0 && q <= 24010000.0) {
    if ((dragMode != 0 && dragMode != 2) || (p.mode != 0 && p.mode != 2)) return;
    dragMode = 2;
    p.incisionAxis = T;
    // With the check box on, the placement is cleared first, so that Recalculate does not start
    // from the old axis.
    if (recalcPlacement) p.placementAxis = kToricUnsetInt;
    p.Recalculate();
    int A;
    if (showTool && recalcPlacement && CaliperAxis(&A)) PushCaliperMark(A, T);
    NotifyPlanChanged();
    QuickRedraw();
  } else if (q <= 5760000.0) {
    if ((dragMode != 0 && dragMode != 1) || (p.mode != 0 && p.mode != 2)) return;
    // The lens may be gripped at either end, so the angle is folded to half a turn: 200 is stored
    // as 20.
    dragMode = 1;
    (p.mode == 0 ? p.placementAxis : p.iclPlacementAxis) = T % 180;
    p.Recalculate();
    if (showTool) {
      if (caliperMark == 0) caliperMark = std::abs(T - p.markAngle1) < std::abs(T - p.markAngle2) ? 1 : 2;
      int A;
      if (CaliperAxis(&A)) PushCaliperMark(A, T);
    }
    NotifyPlanChanged();
    QuickRedraw();
  }
}

void CPlanWnd::OnLButtonUp(UINT flags, CPoint point)
{
  CDispWnd::OnLButtonUp(flags, point);
  // Ends the lock on the ring and on the chosen mark, so the next drag can pick others.
  dragMode = 0;
  caliperMark = 0;
}

void CPlanWnd::HandleMouseWheel(UINT, short delta, int, int)
{
  if (!showAngleScale) return;
  // One wheel notch is 120 and moves the scale by 100 µm; smaller deltas divide to 0. The limits
  // -40 and 30 keep the ring between 1000 and 8000 µm. The offset is a global, so it is not tied
  // to this window.
  g_AngleScaleOffset += delta / 120;
  if (g_AngleScaleOffset < -40) {
    g_AngleScaleOffset = -40;
    return;
  }
  if (g_AngleScaleOffset > 30) {
    g_AngleScaleOffset = 30;
    return;
  }
  QuickRedraw();
}

void CPlanWnd::OnToggleView()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  surgeonView = !surgeonView;
  // A full repaint is needed because the saved lower layers hold the picture in the old
  // orientation. The button's caption names the view the next click leads to.
  Repaint();
  viewButton.m_Text = surgeonView ? L"Standard View" : L"Surgeon's View";
  viewButton.Repaint();
  SetArrowCursor();
}

void CPlanWnd::OnToolButton()
{
  showTool = !showTool;
  Repaint();
}

void CPlanWnd::PostTogglePlanView()
{
  if (CWnd* owner = GetParent()) owner->PostMessage(WM_TOGGLE_PLAN_VIEW, 0, 0);
}

void CPlanWnd::OnRecalculateCheck()
{
  recalculateBox.SetCheck(recalculateBox.GetCheck() ? BST_UNCHECKED : BST_CHECKED);
  // OnMouseMove reads this flag, not the box, so the two have to be set together.
  recalcPlacement = recalculateBox.GetCheck() ? 1 : 0;
  Repaint();
}

void CPlanWnd::OnScaleRangeCheck()
{
  scaleRangeBox.SetCheck(scaleRangeBox.GetCheck() ? BST_UNCHECKED : BST_CHECKED);
  g_AngleScaleHalfLabels = scaleRangeBox.GetCheck() ? 1 : 0;
  Repaint();
}

void CPlanWnd::Rotate(int step)
{
  if (!exam) return;
  CPreopToricData& p = exam->m_preopToric;
  // Mode 1 has no axis to turn, so the pointer stays null there.
  int* axis = p.mode == 0 ? &p.placementAxis : p.mode == 2 ? &p.iclPlacementAxis : nullptr;
  // Without a placement there is nothing to turn.
  if (axis && *axis == kToricUnsetInt) return;
  // Stepping back from 0 gives 359 and then 179, and stepping on from 179 gives 180 and then 0, so
  // the stored axis stays within 0 to 179.
  if (axis) *axis = Mod(*axis + step, 360) % 180;
  p.Recalculate();
  NotifyPlanChanged();
  Repaint();
}

void CPlanWnd::OnRotatePlus() { Rotate(1); }
void CPlanWnd::OnRotateMinus() { Rotate(-1); }

bool CPlanWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CPlanWnd> map{
      MapCommand(IDC_PLAN_VIEW, &CPlanWnd::OnToggleView),
      MapCommand(IDC_PLAN_TOOL, &CPlanWnd::OnToolButton),
      MapCommand(IDC_PLAN_ALIGNMENT, &CPlanWnd::PostTogglePlanView),
      MapCommand(IDC_PLAN_RECALCULATE, &CPlanWnd::OnRecalculateCheck),
      MapCommand(IDC_PLAN_SCALE_RANGE, &CPlanWnd::OnScaleRangeCheck),
      MapCommand(IDC_PLAN_ROTATE_PLUS, &CPlanWnd::OnRotatePlus),
      MapCommand(IDC_PLAN_ROTATE_MINUS, &CPlanWnd::OnRotateMinus),
  };
  // Messages the table does not handle go on to the base class, whose own commands keep working.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
