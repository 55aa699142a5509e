/*
 * Turns one wavefront exam and one topography exam into corneal, total-eye, internal and residual
 * surfaces, and keeps the screen's three sibling displays on one function and one set of options.
 * PrepareExamPair settles limbus and angles on the exams themselves; DeriveSurfaces then works on
 * copies, and its axes feed the text of DrawPairLines. Display state lives in the screen's
 * m_pMapSettings and m_pDispWnd, which run in parallel: slot i of one describes slot i of the
 * other. SyncGroups aligns the records, while CopyToSiblings carries later changes from one child
 * window to the others. The rest builds opacity and topography children, context menus, details
 * buttons and captions.
 */
#include "screens/combined/CombinedPair.h"

#include "display/Btn.h"
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "foundation/Helpers.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rows: internal, cornea, total eye; columns: wavefront, RMS, PSF, MTF, letter, encircled energy.
constexpr int kGroupTypes[3][kGroupFunctions] = {
    {40, 41, 42, 44, 45, 43},
    {35, 36, 37, 39, 50, 38},
    {10, 16, 12, 15, 14, 13},
};
// Column for column the same order as kGroupTypes, because PlainTypeOf takes a column found there
// and indexes this array with it.
constexpr int kPlainTypes[kGroupFunctions] = {MAP_WAVEFRONT, MAP_RMS, MAP_PSF, MAP_MTF, MAP_ACUITY, MAP_EEF};

// Marks a middle or step that holds no usable value; CopyToSiblings compares for exact equality
// and then copies nothing.
constexpr double kUnsetValue = 1e9;
constexpr LPARAM kUnsetLevel = 1000000000;

bool OneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// The sibling slot (0-2) of a child window; -1 when it is none of them or shows the opacity map.
int SiblingSlot(const CSumWnd& screen, WPARAM sender)
{
  // Without records the opacity test below could not be made, so no window counts as a sibling.
  if (!screen.m_pMapSettings) return -1;
  for (int i = 0; i < 3; ++i)
    if (screen.m_pDispWnd[i] && (WPARAM)screen.m_pDispWnd[i] == sender && screen.m_pMapSettings[i].type != MAP_OPACITY)
      return i;
  return -1;
}

// Runs a change on the siblings other than the sender and repaints each one after its change.
// Slots without a window, opacity slots and windows that are not a CDispWnd are passed over. The
// records are read without a null check, so callers first need a slot from SiblingSlot, which
// yields -1 when there are none.
template <class Each>
void ForOtherSiblings(CSumWnd& screen, int sender, Each each)
{
  for (int i = 0; i < 3; ++i) {
    if (i == sender || !screen.m_pDispWnd[i] || screen.m_pMapSettings[i].type == MAP_OPACITY) continue;
    if (auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i])) {
      each(*child);
      child->Repaint();
    }
  }
}

// Flips the sender's rmsMode and writes the result to the siblings, so they end up equal even if
// they differed before: with flags 0, 1, 0 and sender 0, all become 1. An unknown sender leads to
// 0, details shown, with slot 0 supplying the window size. The caller must have checked that the
// records exist.
void ToggleSiblingDetails(CSumWnd& screen, WPARAM sender)
{
  int from = SiblingSlot(screen, sender);
  const bool found = from >= 0;
  if (!found) from = 0;
  CMapSettings* r = screen.m_pMapSettings;
  const int hidden = found ? (r[from].rmsMode ? 0 : 1) : 0;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  static const int kHidden[6] = {387, 388, 389, 393, 394, 395};
  static const int kShown[6] = {390, 391, 392, 396, 397, 398};
  const bool normal = r[from].normalSize != 0;
  for (int i = 0; i < 3; ++i) {
    // At normal size an opacity record keeps its own flag. At large size the flag is still stored,
    // but the next test leaves its window alone.
    if (normal && r[i].type == MAP_OPACITY) continue;
    r[i].rmsMode = hidden;
    auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i]);
    if (!child || r[i].type == MAP_OPACITY) continue;
    // The setter is a hook that may be empty; the flag, button and repaint do not depend on it.
    if (g_RmsCompactSetter) g_RmsCompactSetter(child, hidden);
    // At normal size each sibling's button has to follow the shared flag; at large size just the
    // button of the slot that led the change is altered.
    if ((normal || i == from) && child->m_DetailsButton) {
      child->m_DetailsButton->SetTip(hidden ? L"Show Details" : L"Hide Details");
      child->m_DetailsButton->SetImage(ButtonPictureId(hidden ? kHidden : kShown, normal ? 1 : 0, width));
      child->m_DetailsButton->Repaint();
    }
    child->Repaint();
  }
}

}  // namespace

// The members are initialised in their declared order m, w, T, h, and w needs m while h needs T,
// so the declarations must not be reordered. Four gaps of m and three columns fill the width: 1920
// with m = 10 gives w = 1880 / 3 = 626.67.
PairGrid::PairGrid(const CSumWnd& screen)
    : m(screen.m_u), w((screen.m_w - 4.0 * m) / 3.0), T(screen.m_h * 0.09 + m), h((screen.m_h - T - 2.0 * m) / 2.0)
{
}

// Each edge is rounded by itself from the exact position, so rounding errors do not add up from
// column to column.
CRect PairGrid::Rect(double left, double top, double right, double bottom) const
{
  return CRect(RoundToInt(left), RoundToInt(top), RoundToInt(right), RoundToInt(bottom));
}

CRect PairGrid::Cell(int column, int row) const
{
  const double left = (column + 1) * m + column * w, top = T + row * (h + m);
  return Rect(left, top, left + w, top + h);
}

// Each type number stands once in kGroupTypes, so the first hit is the sole answer, and
// FunctionOfType finds the matching column of the same cell: type 39 gives group 1 and function 3.
int GroupOfType(int type)
{
  for (int g = 0; g < 3; ++g)
    for (int f = 0; f < kGroupFunctions; ++f)
      if (kGroupTypes[g][f] == type) return g;
  return -1;
}

int FunctionOfType(int type)
{
  for (int g = 0; g < 3; ++g)
    for (int f = 0; f < kGroupFunctions; ++f)
      if (kGroupTypes[g][f] == type) return f;
  return -1;
}

// The inverse of GroupOfType and FunctionOfType; an index outside the table gives MAP_NONE instead
// of reading past it.
int GroupType(int group, int function)
{
  if (group < 0 || group > 2 || function < 0 || function >= kGroupFunctions) return MAP_NONE;
  return kGroupTypes[group][function];
}

// Drops the group and keeps the function: 44, 39 and 15 share column 3 and all become MAP_MTF. A
// type outside the table comes back unchanged, so topography and opacity types pass through.
int PlainTypeOf(int type)
{
  const int f = FunctionOfType(type);
  return f < 0 ? type : kPlainTypes[f];
}

CString GroupPrefix(int group)
{
  switch (group) {
    case kGroupInternal: return L"INTERNAL";
    case kGroupCornea: return L"CORNEA";
    default: return L"TOTAL EYE";
  }
}

void PairLimbusAndAngles(CWFExam& wf, const CCTExam& ct)
{
  // The other eye's limbus would misplace this eye's angles.
  if (!ExamsOfOneEye(wf.m_header, ct.m_header)) return;
  // The limbus goes in first, so that the angles are measured with it in place.
  CopyLimbusFromCTExam(wf, ct);
  RemeasureAngleKappaAlpha(wf);
}

void PrepareExamPair(CWFExam& wf, CCTExam& ct)
{
  PairLimbusAndAngles(wf, ct);
  // The eye test is repeated because PairLimbusAndAngles gives no sign of having stopped at it. A
  // wavefront exam with m_alignedOnIrDots set keeps the angle alpha it has just had measured.
  if (wf.m_alignedOnIrDots != 0 || !ExamsOfOneEye(wf.m_header, ct.m_header)) return;
  // The topography angles are measured anew before their valid flag is read, so the flag and the
  // values taken over belong to the same measurement.
  RemeasureAngleKappaAlpha(ct);
  if (!ct.m_header.angleAlpha.valid) return;
  // Only distance and angle: the offsets belong to the picture they were measured on.
  wf.m_header.angleAlpha.valid = 1;
  wf.m_header.angleAlpha.distance = ct.m_header.angleAlpha.distance;
  wf.m_header.angleAlpha.angle = ct.m_header.angleAlpha.angle;
}

// The zone is cast to double because std::min over a list needs one type. A cap of 5000, radii of
// 4200 and 3900 and a zone of 3000 give 3000.
double AnalysisRadius(double cornealRadius, double totalRadius, int zoneRadius, double cap)
{
  return std::min({cap, cornealRadius, totalRadius, (double)zoneRadius});
}

// Each coefficient is brought to µm with its own surface's radius and the term's norm, compared by
// magnitude, and turned back with the residual's radius, which is that of the internal surface.
// The smaller value keeps its sign, and a tie takes the internal one. Terms outside 6 to 27 stay
// as in the internal surface, and with a radius of zero or less the result is a plain copy of it.
void MakeResidualSurface(const CZernikeSurface& internal, const CZernikeSurface& total, CZernikeSurface& residual)
{
  residual = internal;
  const double r = residual.m_r;
  if (r <= 0.0 || internal.m_r <= 0.0 || total.m_r <= 0.0) return;
  for (int k = 6; k <= 27; ++k) {
    const double a = internal.m_c[k] * internal.m_r / g_ZernikeNorm[k];
    const double t = total.m_c[k] * total.m_r / g_ZernikeNorm[k];
    double v = std::fabs(a) <= std::fabs(t) ? a : t;
    // For term 24 with 0.5 internal and 0.35 total, v is 0.35 and becomes 0.15. Values up to 0.2,
    // negative ones included, become 0.
    if (k == 24) v = v > 0.2 ? v - 0.2 : 0.0;
    residual.m_c[k] = v * g_ZernikeNorm[k] / r;
  }
}

// Works on copies, so neither exam is altered. Both measured surfaces must reach the common radius
// before the subtraction, since Zernike coefficients can be subtracted term by term only on the
// same radius.
void DeriveSurfaces(const CWFExam& wf, const CCTExam& ct, const CMapSettings& record0, CombinedSurfaces& out, double cap)
{
  out.cornea = ct.m_cornealWavefront;
  out.total = wf.m_wavefront;
  out.radius = AnalysisRadius(out.cornea.m_r, out.total.m_r, record0.zoneRadius, cap);
  for (CZernikeSurface* s : {&out.cornea, &out.total}) {
    s->RescaleToRadius(out.radius);
    // Masking comes before the subtraction, so the internal and residual surfaces are built from
    // surfaces already masked by the same record.
    MaskSurface(*s, record0);
  }
  out.internal = out.total;
  out.internal.Subtract(out.cornea);
  MakeResidualSurface(out.internal, out.total, out.residual);
  // The order has to match CombinedGroup, because out.axis is read with kGroupInternal and
  // kGroupCornea as indexes.
  const CZernikeSurface* groups[3] = {&out.internal, &out.cornea, &out.total};
  for (int g = 0; g < 3; ++g) {
    double se = 0.0, sphere = 0.0, cylinder = 0.0;
    int axis = 0;
    ZernikeToRefraction(0, *groups[g], 1, se, sphere, cylinder, axis);
    out.axis[g] = axis;
  }
}

// Makes the active record the source for the other two. With record 1 active on type 39, column 3,
// record 0 becomes 44 and record 2 becomes 15. Fields not copied below, such as normalSize and
// rmsMode, stay individual to each record. Null records are accepted.
void SyncGroups(CMapSettings* r, int active)
{
  if (!r) return;
  // Record 0 serves as the test for a usable set. An opacity type there belongs to no group, so it
  // also triggers the reset; opacity can therefore remain just in records 1 and 2.
  if (GroupOfType(r[0].type) != kGroupInternal) {
    r[0].type = 40;
    r[1].type = 35;
    r[2].type = 10;
  }
  if (active >= 0 && active <= 2) {
    CMapSettings& a = r[active];
    // Letter options outside the supported values are replaced here, before the loop copies them
    // to the other records.
    if (a.letterType != 0 && a.letterType != 1) a.letterType = 0;
    if (!OneOf(a.letterSize, {20, 25, 30, 40, 50, 70, 100, 200})) a.letterSize = 40;
    if (!OneOf(a.letterRotation, {0, 90, 180, 270})) a.letterRotation = 0;
  }
  if (active < 0 || active > 2) active = 0;
  CMapSettings& a = r[active];
  // An opacity record has no function column to share, so the others keep their types and options.
  if (a.type == MAP_OPACITY) return;
  const int function = FunctionOfType(a.type);
  for (int i = 0; i < 3; ++i) {
    if (i == active || r[i].type == MAP_OPACITY) continue;
    CMapSettings& o = r[i];
    // An active type outside the table gives no column; the others then keep their types but still
    // take over the options below.
    if (function >= 0) o.type = GroupType(i, function);
    o.view3d = a.view3d;
    o.zoneRadius = a.zoneRadius;
    std::memcpy(o.mask, a.mask, sizeof o.mask);
    o.pistonFlag = a.pistonFlag;
    o.tiltFlag = a.tiltFlag;
    o.showEyeImage = a.showEyeImage;
    o.showMap = a.showMap;
    o.showNumbers = a.showNumbers;
    o.showPupil = a.showPupil;
    o.showLimbus = a.showLimbus;
    o.showSolid = a.showSolid;
    o.showMesh = a.showMesh;
    o.showAstigAxes = a.showAstigAxes;
    o.translucent = a.translucent;
    o.GetColorScale() = a.GetColorScale();
    o.splitView = a.splitView;
    o.showEnergyCircle = a.showEnergyCircle;
    o.energyCircleAt = a.energyCircleAt;
    o.showRadialAverage = a.showRadialAverage;
    o.mtfMeridian = a.mtfMeridian;
    o.letterType = a.letterType;
    o.letterSize = a.letterSize;
    o.letterRotation = a.letterRotation;
  }
}

// The flat meridian is 90 degrees from the plus-cylinder axis, folded into 0 to 179. Internal 100
// and cornea 5 give 190 % 180 - 5 = +5; internal 170 and cornea 90 give 80 - 90 = -10. A minus
// sign comes from %i itself, so just the positive text needs its own.
CString InternalFlatText(int internalAxis, int cornealAxis)
{
  const int d = (internalAxis + 90) % 180 - cornealAxis;
  CString s;
  if (d == 0) s = L"Internal flat is 0\u00B0 from corneal steep";
  else if (d > 0) s.Format(L"Internal flat is +%i\u00B0 from corneal steep", d);
  else s.Format(L"Internal flat is %i\u00B0 from corneal steep", d);
  return s;
}

// Tests from the top down with inclusive bounds, so a higher mean gives a lower grade: 0.65 fails
// 0.8 and 0.7 and yields "2", and exactly 0.8 yields "0".
CString OpacityGradeText(double m)
{
  if (m >= 0.8) return L"0";
  if (m >= 0.7) return L"1";
  if (m >= 0.6) return L"2";
  if (m >= 0.5) return L"3";
  if (m >= 0.3) return L"4";
  return L"5";
}

// Runs opposite to the mean: 1.0 gives 0.00, 0.65 gives 0.70 and 0.0 gives 2.00.
CString OpacityIndexText(double mean)
{
  CString s;
  s = FormatShown(L"Index = %.2f", (1.0 - mean) * 2.0);
  return s;
}

// Compares the full GUIDs byte by byte; a link to a different topography exam counts as apart,
// whatever the actual times were.
bool ExamsTakenApart(const CWFExam& wf, const CCTExam& ct)
{
  return std::memcmp(&wf.m_header.linkedExamId, &ct.m_header.examId, sizeof(GUID)) != 0;
}

// Draws into m_MemDC, so the lines reach the window with the next paint of that picture. If both
// lines are due they share one band, split at 0.19 of the width and in slightly smaller type;
// otherwise a single line gets the whole width. With showFlat off and linked exams nothing is
// drawn.
void DrawPairLines(CSumWnd& screen, const CWFExam& wf, const CCTExam& ct, const CombinedSurfaces& s, int showFlat)
{
  const double W = screen.m_w, H = screen.m_h, m = screen.m_u;
  const int top = RoundToInt(0.06 * H), bottom = RoundToInt(0.09 * H);
  const bool apart = ExamsTakenApart(wf, ct);
  // COLORREF holds blue, green, red from the high byte down, so 0x00FFFF is yellow and 0x008FFF is
  // orange. On paper both lines take the orange, as white would not show.
  const COLORREF yellow = g_Printing ? 0x008FFF : 0x00FFFF;
  const COLORREF white = g_Printing ? 0x008FFF : 0xFFFFFF;
  auto line = [&](const CString& text, double left, double right, double height, COLORREF color) {
    CMFont font(RoundToInt(height), 400, L"Arial");
    screen.m_MemDC.DrawTextAligned(text, CRect(RoundToInt(left), top, RoundToInt(right), bottom), &font, color, 0,
                                   (COLORREF)-1);
  };
  if (!showFlat) {
    if (apart) line(L"Exams not taken at the same time", 0.01 * W, W, 2.2 * m, yellow);
    return;
  }
  const CString flat = InternalFlatText(s.axis[kGroupInternal], s.axis[kGroupCornea]);
  if (apart) {
    line(L"Exams not taken at the same time", 0.01 * W, 0.19 * W, 2.0 * m, yellow);
    line(flat, 0.19 * W, W, 2.0 * m, white);
  } else {
    line(flat, 0.01 * W, W, 2.2 * m, white);
  }
}

// The result says whether the message belongs here, not whether anything changed: an unknown
// sender or an unset value still returns true. The sender's window already holds the new rotation,
// middle or step and is read as the source, whereas the zoom level arrives in lParam.
bool CopyToSiblings(CSumWnd& screen, UINT msg, WPARAM sender, LPARAM lParam)
{
  if (msg == WM_TOGGLE_DETAILS) {
    if (screen.m_pMapSettings) ToggleSiblingDetails(screen, sender);
    return true;
  }
  if (msg != WM_VIEW_ROTATED && msg != WM_SCALE_MIDDLE_SET && msg != WM_SCALE_STEP_SET && msg != WM_ZOOM_CHANGED)
    return false;
  const int from = SiblingSlot(screen, sender);
  if (from < 0) return true;
  auto* source = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[from]);
  if (!source) return true;
  switch (msg) {
    case WM_VIEW_ROTATED:
      ForOtherSiblings(screen, from, [&](CDispWnd& c) {
        c.m_RotZ = source->m_RotZ;
        c.m_RotX = source->m_RotX;
      });
      break;
    case WM_SCALE_MIDDLE_SET:
    case WM_SCALE_STEP_SET: {
      // Middle and step exist on CEyeWnd; a source of another kind has nothing to copy, and a
      // sibling of another kind is merely repainted.
      auto* map = dynamic_cast<CEyeWnd*>(source);
      if (!map) break;
      const bool middle = msg == WM_SCALE_MIDDLE_SET;
      const double v = middle ? map->m_Middle : map->m_Step;
      if (v == kUnsetValue) break;
      ForOtherSiblings(screen, from, [&](CDispWnd& c) {
        // The parenthesised conditional picks the member itself, not its value, so the assignment
        // writes into the sibling.
        if (auto* e = dynamic_cast<CEyeWnd*>(&c)) (middle ? e->m_Middle : e->m_Step) = v;
      });
      break;
    }
    case WM_ZOOM_CHANGED:
      if (lParam == kUnsetLevel || !g_RmsRangeSetter) break;
      ForOtherSiblings(screen, from, [&](CDispWnd& c) { g_RmsRangeSetter(&c, (int)lParam); });
      break;
    default:
      break;
  }
  return true;
}

// Widths are matched exactly, and a width other than 1920 or 1600 takes the last picture: details
// shown at 1366 gives 390. The button is not repainted here, which lets CreatePanelDetailsButton
// call this before the window exists.
void SetPanelDetailsButton(CBtn& button, int hidden, int screenWidth)
{
  const int id = hidden ? (screenWidth == 1920 ? 389 : screenWidth == 1600 ? 388 : 387)
                        : (screenWidth == 1920 ? 392 : screenWidth == 1600 ? 391 : 390);
  button.SetTip(hidden ? L"Show Details" : L"Hide Details");
  button.SetImage(id);
}

// The flag is the caller's own variable and is flipped first, so drawing that reads it during the
// repaint sees the new state. The memory picture is renewed before the region is invalidated,
// because UpdateWindow paints at once.
void TogglePanelDetails(CSumWnd& screen, int& hidden, CBtn& button)
{
  hidden = hidden ? 0 : 1;
  screen.RepaintMemDC();
  screen.InvalidateRgn(&screen.m_Rgn, FALSE);
  screen.UpdateWindow();
  SetPanelDetailsButton(button, hidden, screen.m_ScreenWidth);
  button.Repaint();
}

void CreatePanelDetailsButton(CBtn& button, CSumWnd& screen, const RECT& panel, UINT id, int hidden)
{
  // Set 5 pixels in from the top and right edges: a panel with right 600 and top 100 gives 575 to
  // 595 across and 105 to 125 down.
  const CRect rect(panel.right - 25, panel.top + 5, panel.right - 5, panel.top + 25);
  button.m_Themed = 0;
  button.m_BkColor = RGB(0, 0, 0);
  SetPanelDetailsButton(button, hidden, screen.m_ScreenWidth);
  button.Create(L"", L"", WS_CHILD, rect, &screen, id);
  button.ShowWindow(SW_SHOW);
}

// Overlay switches come from the display's record, but the colours come from the settings. Returns
// a newly allocated window that the caller takes over.
CEyeWnd* BuildOpacityChild(const RECT& rect, CSumWnd& screen, CWFExam& wf, const CMapSettings& record)
{
  auto* w = new CEyeWnd(rect, &screen);
  w->m_Type = MAP_OPACITY;
  w->m_Is3D = 0;
  w->m_SmallButtons = record.normalSize;
  w->m_TypeLines[0] = L"TOTAL EYE - Opacity Map";
  w->m_Units = L"";
  w->m_ShowImage = record.showEyeImage;
  w->m_ShowMap = record.showMap;
  w->m_ShowNumbers = record.showNumbers;
  w->m_ShowPupil = record.showPupil;
  w->m_ShowVertex = record.showVertex;
  w->m_BlendMap = record.translucent;
  w->m_pWFExam = &wf;
  // A local copy, so setting the type does not touch the stored settings.
  CMapSettings opacity = g_NewSettings.orlithAnalysisMaps[2];
  opacity.type = MAP_OPACITY;
  const CColorScale& scale = opacity.GetColorScale();
  w->m_ColorCount = scale.count;
  for (int i = 0; i < kMaxScaleColors; ++i) w->m_Colors[i] = scale.colors[i];
  w->m_Middle = 0.5;
  // The count must be above 1. Eleven colours give steps of 0.1, which around the middle of 0.5
  // reach from 0 to 1.
  w->m_Step = 1.0 / (scale.count - 1);
  w->m_Increment = 0.01;
  // m_k must be positive because its reciprocal is passed on as the map's scale. When either
  // condition fails, the text says so and the map is switched off whatever the record asks for.
  if (wf.m_signalStorage == 1 && w->m_k > 0.0) {
    CreateOpacityMap(wf, 1.0 / w->m_k, w->m_Map, wf.m_currentShot);
    double mean = 0.0, sd = 0.0;
    w->m_Map.GetMeanAndSD(mean, sd);
    w->m_TypeLines[1] = OpacityIndexText(mean);
    w->m_TypeLines[2] = L"Grade = " + OpacityGradeText(mean);
  } else {
    w->m_TypeLines[1] = L"Grade is unavailable";
    w->m_TypeLines[2] = CString();
    w->m_ShowMap = 0;
  }
  return w;
}

// The topography display's defaults, written and tested by "Return to default".
void SetTopographyDefaults(CMapSettings& r)
{
  r.type = MAP_AXIAL;
  r.view3d = 0;
  r.normalSize = 1;
  r.unitsMm = 0;
  r.showMap = r.showEyeImage = 1;
  r.showNumbers = r.showPupil = r.showLimbus = r.showVertex = r.translucent = 0;
  r.showKeratometry = 1;
  r.GetColorScale().step = 0.5;
  r.SetDefaultColors(1);
}

// Tests the same fields that SetTopographyDefaults writes, so a field added to one belongs in the
// other; otherwise a freshly reset record could test as changed. The exact comparison of the step
// works because 0.5 has an exact binary form.
bool TopographyAtDefault(CMapSettings& r)
{
  return r.type == MAP_AXIAL && r.view3d == 0 && r.normalSize == 1 && r.unitsMm == 0 && r.showMap == 1 &&
         r.showEyeImage == 1 && r.showNumbers == 0 && r.showPupil == 0 && r.showLimbus == 0 && r.showVertex == 0 &&
         r.translucent == 0 && r.showKeratometry == 1 && r.GetColorScale().step == 0.5 && r.IsDefaultPalette(1);
}

CDispWnd* BuildPairTopographyChild(CSumWnd& screen, CCTExam& ct, CMapSettings& rec, const CZernikeSurface& cornea,
                                   const RECT& rect, int normalSize, double radius, bool averageK)
{
  // Writes to the caller's record, so the replacement type remains after the call and is what the
  // menu will tick.
  if (rec.type < MAP_CT_EYE_IMAGE || rec.type > MAP_Z_ELEVATION) rec.type = MAP_AXIAL;
  CTChildChoices choices;
  choices.normalSize = normalSize;
  choices.okulix = 0;
  CDispWnd* child = BuildCTChild(rect, &screen, &ct, rec, cornea, radius, choices);
  auto* map = dynamic_cast<CEyeWnd*>(child);
  // The eye image has no colour scale or map circle, so the child is finished here.
  if (!map || rec.type == MAP_CT_EYE_IMAGE) return child;
  // The middle must be known first, since the span from which the step is derived is measured
  // around it.
  const double middle = CTScaleMiddle(rec, CTAutoMiddle(ct, rec));
  SetCTColorScale(*map, rec, middle, CTScaleStep(rec, CTMapSpan(*map, middle, rec)));
  if (!rec.view3d) {
    map->m_Circles.Create(1);
    map->m_Circles[0].r = radius;
    map->m_Circles[0].color = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  }
  if (rec.type == MAP_AXIAL && averageK) {
    // The lines in the lower left above the scale buttons (four rows are free there), their
    // label under the title.
    std::vector<CString> lines;
    for (int d = 0; d <= 3; ++d) {
      // Invalid rings are left out and the rest close up: with just rings 0 and 3 valid, they take
      // rows 0 and 1.
      if (!ct.m_ringPowerValid[d]) continue;
      CString line;
      line = FormatShown(L"%.2f D @ D = %i mm", ct.m_ringPower[d], d);
      lines.push_back(line);
    }
    const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
    map->m_TypeLines[1] = L"Avg K";
    int row = 0;
    for (const CString& line : lines) {
      map->m_BottomLeft[row] = line;
      map->m_BottomLeftColors[row++] = text;
    }
  }
  return child;
}

// AppendItem's second argument marks the one current choice of a set, the third a switch that is
// on or off by itself. Which items appear follows the record's type and view3d, so the menu has to
// be built anew after either changes.
void AddTopographyMenu(CSumWnd& screen, CMapSettings& record)
{
  if (!screen.m_pMenu) return;
  CXPMenu& menu = *screen.m_pMenu;
  CMapSettings* r = &record;
  const int t = r->type;
  static const struct { UINT id; int type; const wchar_t* text; } kItems[] = {
      {5070, 30, L"Eye Image"}, {5071, 31, L"Axial Map"}, {5072, 32, L"Local ROC Map"},
      {5073, 33, L"Refractive Map"}, {5074, 34, L"Z Elevation Map"}};
  for (const auto& i : kItems) menu.AppendItem(i.id, t == i.type, 0, i.text, L"");
  menu.AppendMenu(MF_SEPARATOR);
  if (t >= 31 && t <= 34) menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
  menu.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
  menu.AppendMenu(MF_SEPARATOR);
  if (t == 31 || t == 32) {
    menu.AppendItem(5160, r->unitsMm == 0, 0, L"Diopters", L"");
    menu.AppendItem(5161, r->unitsMm != 0, 0, L"Millimeters", L"");
    menu.AppendMenu(MF_SEPARATOR);
  }
  // The eye image is tested before view3d, so a 3D flag left over from a map does not bring up the
  // surface items.
  if (t == 30) {
    menu.AppendItem(5131, 0, r->showRings != 0, L"Show rings", L"");
    menu.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
    menu.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
  } else if (r->view3d) {
    menu.AppendItem(5125, 0, r->showSolid != 0, L"Show solid surface", L"");
    menu.AppendItem(5126, 0, r->showMesh != 0, L"Show wire mesh", L"");
  } else {
    menu.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
    menu.AppendItem(5133, 0, r->showNumbers != 0, L"Show numbers", L"");
    menu.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
    menu.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
    menu.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
    if (t == 31) menu.AppendItem(5135, 0, r->showKeratometry != 0, L"Show keratometry", L"");
    menu.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
  }
  // The elevation map, 34, gets step and colours below but no choice of middle.
  if (t >= 31 && t <= 33)
    if (CXPMenu* sub = menu.AppendSubMenu(L"Map middle value", L"")) {
      const int automatic = r->GetColorScale().autoMiddle;
      sub->AppendItem(5144, automatic == 0, 0, L"Fixed...", L"");
      sub->AppendItem(5143, automatic != 0, 0, L"Auto", L"");
    }
  if (t >= 31 && t <= 34) {
    screen.AddMapStepMenu();
    screen.AddMapColorMenu();
  }
  if (t == 34) {
    menu.AppendMenu(MF_SEPARATOR);
    if (CXPMenu* sub = menu.AppendSubMenu(L"Reference surface", L"")) {
      sub->AppendItem(5440, r->refSurface == 0, 0, L"Best fit sphere", L"");
      sub->AppendItem(5441, r->refSurface == 1, 0, L"Best fit conicoid", L"");
      sub->AppendItem(5442, r->refSurface == 2, 0, L"User defined conicoid...", L"");
    }
  }
}

// Uses the same command ids as AddTopographyMenu for the items they share. The screen's menu must
// already exist, as it is used without a test.
void AddCornealMapMenu(CSumWnd& screen, CMapSettings& r)
{
  CXPMenu& menu = *screen.m_pMenu;
  const int t = r.type;
  menu.AppendItem(5071, t == MAP_AXIAL, 0, L"Axial Map", L"");
  menu.AppendItem(5072, t == MAP_LOCAL_ROC, 0, L"Local ROC Map", L"");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendItem(5124, 0, r.showEyeImage != 0, L"Show eye image", L"");
  menu.AppendItem(5127, 0, r.showPupil != 0, L"Show pupil", L"");
  menu.AppendItem(5159, 0, r.translucent != 0, L"Translucent map", L"");
  menu.AppendMenu(MF_SEPARATOR);
  if (CXPMenu* sub = menu.AppendSubMenu(L"Map middle value", L"")) {
    const int automatic = r.GetColorScale().autoMiddle;
    sub->AppendItem(5144, automatic == 0, 0, L"Fixed...", L"");
    sub->AppendItem(5143, automatic != 0, 0, L"Auto", L"");
  }
  screen.AddMapStepMenu();
  screen.AddMapColorMenu();
}

// Needs an existing menu as well. The zone, aberration, step and colour parts are added by the
// screen, in call order, between the separators placed here.
void AddWavefrontMapMenu(CSumWnd& screen, CMapSettings& r)
{
  CXPMenu& menu = *screen.m_pMenu;
  menu.AppendItem(5056, r.type == MAP_WAVEFRONT, 0, L"Wavefront Map", L"");
  menu.AppendItem(5057, r.type == MAP_REFRACTION, 0, L"Refraction Map", L"");
  menu.AppendMenu(MF_SEPARATOR);
  screen.AddZoneMenu(1);
  screen.AddAberrationMenu();
  menu.AppendMenu(MF_SEPARATOR);
  screen.AddMapStepMenu();
  screen.AddMapColorMenu();
}

// Has to run before DrawLiftedCaption, which goes by this flag. A 3D view, a type without a grid
// or a cell with a first title line keeps its own type lines.
void LiftMapCaption(CDispWnd& cell)
{
  cell.m_TypeLinesAbove = EyeTypeHasGrid(cell.m_Type) && !cell.m_Is3D && cell.m_Title[0].IsEmpty();
}

void DrawLiftedCaption(CSumWnd& screen, const CDispWnd& cell)
{
  if (!cell.m_TypeLinesAbove || !cell.GetSafeHwnd()) return;
  CString caption;
  // Empty lines leave no gap: "A", "" and "B" become "A   B".
  for (int i = 0; i < 3; ++i)
    if (!cell.m_TypeLines[i].IsEmpty()) caption += (caption.IsEmpty() ? L"" : L"   ") + cell.m_TypeLines[i];
  if (caption.IsEmpty()) return;
  CRect r;
  cell.GetWindowRect(&r);
  // The window rectangle is in screen coordinates, while the caption is placed in the parent's
  // picture.
  screen.ScreenToClient(&r);
  const int f = std::max(RoundToInt(cell.m_h * cell.m_LabelFactor), LeastTypeHeight());
  CMFont font(f, 400, L"Arial");
  // The font is selected just to measure the row height; the old one goes back because a GDI font
  // must not be destroyed while still selected. A cell top of 120 and a height of 16 put the
  // caption at 103 to 119.
  CFont* old = screen.m_MemDC.SelectObject(&font);
  const int rowH = screen.m_MemDC.GetTextExtent(caption).cy;
  screen.m_MemDC.SelectObject(old);
  // On the row that ends a pixel over the cell's frame, from the cell's left edge.
  DrawTextAligned(screen.m_MemDC, caption, CRect(r.left, r.top - 1 - rowH, r.right, r.top - 1), &font,
                  g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255), 0, (COLORREF)-1);
}
