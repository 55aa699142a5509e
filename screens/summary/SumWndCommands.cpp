// The shared context submenus of the summary screens and the commands they send back.
#include "screens/summary/SumWnd.h"

#include "display/CustomColorsDlg.h"
#include "display/NumDlg.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Null until SetRefSurfaceDialogHook installs a dialog. OnUserReferenceSurface does nothing while
// it is null.
RefSurfaceDialogHook g_RefSurfaceDialog = nullptr;

// Display type by command id.
struct TypeCommand {
  UINT id;
  int type;
};
// OnDisplayTypeCommand searches this table, but an id reaches it only through one of the command
// ranges in DispatchMapped. A new entry therefore needs a matching range there as well. Example:
// 5083 gives type 40.
const TypeCommand kTypeCommands[] = {
    {5055, 1},  {5054, 2},  {5052, 4},  {5053, 5},  {5056, 10}, {5057, 11}, {5058, 12}, {5063, 13},
    {5059, 14}, {5060, 15}, {5061, 16}, {5062, 17}, {5070, 30}, {5071, 31}, {5072, 32}, {5073, 33},
    {5074, 34}, {5075, 35}, {5076, 36}, {5077, 37}, {5078, 38}, {5079, 39}, {5080, 50}, {5081, 51},
    {5083, 40}, {5084, 41}, {5085, 42}, {5086, 43}, {5087, 44}, {5088, 45}, {5089, 46}, {403, 61},
};

// The kinds that are not computed over a zone are listed by name, so a new display type counts as
// zoned until it is added here. SetDisplayType uses the answer to decide whether a record needs a
// zone radius.
bool UsesZone(int type)
{
  switch (type) {
    case MAP_NONE: case MAP_WF_EYE_IMAGE: case MAP_COLOR_IMAGE: case MAP_POINT_PROFILE: case MAP_OPACITY:
    case MAP_CT_EYE_IMAGE: case MAP_AXIAL: case MAP_LOCAL_ROC: case MAP_REFRACTIVE: case MAP_Z_ELEVATION:
    case MAP_KERATOMETRY:
      return false;
    default:
      return true;
  }
}

// A built-in palette shows in the order its kind prescribes: a scale that kinds of both orders
// share (refraction and local power, wavefront and axial radius) is turned round for the kind
// switched to. Custom colours stay as they are.
void OrderBuiltInPalette(CMapSettings& r)
{
  // A palette that already matches its kind's default needs no turning, which also makes repeated
  // calls harmless.
  if (r.HasDefaultPalette()) return;
  CColorScale& s = r.GetColorScale();
  // The turn is a trial: the colours are reversed and the default test is asked again. If it still
  // fails, the colours are custom ones and this copy puts the scale back exactly as it was.
  const CColorScale kept = s;
  std::reverse(s.colors, s.colors + s.count);
  if (!r.HasDefaultPalette()) s = kept;
}

// Mask type by command id, 5113 to 5123.
const int kMaskTypes[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 9};
// Indexed by id - 5405. The value is the denominator shown in the menu, so 20 stands for "20 / 20"
// and 200 for "20 / 200".
const int kLetterSizes[8] = {20, 25, 30, 40, 50, 70, 100, 200};  // 5405 to 5412

// Ties a command to a member of CMapSettings by member pointer, so one handler can toggle any of
// these switches on whichever record is active.
struct ShowFlag {
  UINT id;
  int32_t CMapSettings::*flag;
};
const ShowFlag kShowFlags[] = {
    {5124, &CMapSettings::showEyeImage},     {5127, &CMapSettings::showPupil},      {5129, &CMapSettings::showVertex},
    {5132, &CMapSettings::showLimbus},       {5128, &CMapSettings::showLensDots},   {5130, &CMapSettings::showScanPoints},
    {5131, &CMapSettings::showRings},        {5125, &CMapSettings::showSolid},      {5126, &CMapSettings::showMesh},
    {5400, &CMapSettings::showEnergyCircle}, {5134, &CMapSettings::showMap},        {5133, &CMapSettings::showNumbers},
    {5135, &CMapSettings::showKeratometry},  {5136, &CMapSettings::showAstigAxes}, {322, &CMapSettings::showAngleScale},
    {5159, &CMapSettings::translucent},
};

// Same idea as ShowFlag, but the member belongs to the global g_PlanShowSwitches, so these
// switches do not depend on the active record.
struct PlannerFlag {
  UINT id;
  int PlanShowSwitches::*flag;
};
const PlannerFlag kPlannerFlags[] = {
    {5162, &PlanShowSwitches::showIncision},    {284, &PlanShowSwitches::showPreCorneal},
    {285, &PlanShowSwitches::showPreInternal},  {286, &PlanShowSwitches::showPreEntire},
    {287, &PlanShowSwitches::showPostCorneal},  {288, &PlanShowSwitches::showPostInternal},
    {289, &PlanShowSwitches::showPostEntire},   {292, &PlanShowSwitches::showIclSteep},
    {293, &PlanShowSwitches::showIclFlat},
};

// An entered number rounded to an int, or FALSE when it is not finite or out of the int range.
BOOL RoundedInt(double v, int& out)
{
  // NaN would pass both range comparisons below, since every ordered comparison with it is false,
  // so it has to be caught here.
  if (!std::isfinite(v)) return FALSE;
  // Halves go upwards, for negative numbers too: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(v + 0.5);
  // The range is tested while the value is still a double, because converting an out-of-range
  // double to int is undefined. On FALSE, out keeps its old value.
  if (r < (double)INT_MIN || r > (double)INT_MAX) return FALSE;
  out = (int)r;
  return TRUE;
}

}  // namespace

// Hands back the hook that was set before, so a caller can put it back later. Passing null turns
// the user-defined reference surface command off.
RefSurfaceDialogHook SetRefSurfaceDialogHook(RefSurfaceDialogHook hook)
{
  RefSurfaceDialogHook previous = g_RefSurfaceDialog;
  g_RefSurfaceDialog = hook;
  return previous;
}

// Applies copy to the records that must follow the active one: slots 3 to 5 when two exams are
// shown, all six when both eyes are. With both flags set, slots 3 to 5 are visited twice, so copy
// must assign a fixed value and must not toggle or add.
template <class Copy>
void CSumWnd::CopyToMirrors(Copy copy)
{
  if (!m_pMapSettings) return;
  if (m_TwoExams)
    for (int i = 3; i < 6; ++i) copy(m_pMapSettings[i]);
  if (m_BothEyes)
    for (int i = 0; i < 6; ++i) copy(m_pMapSettings[i]);
}

// Returns TRUE only after OK; on cancel, value is left untouched. The number is passed on as
// entered, so callers check for themselves that it is finite and in range.
BOOL CSumWnd::AskNumber(const CString& prompt, double& value)
{
  CNumDlg dlg(this, prompt);
  if (dlg.DoModal() != IDOK) return FALSE;
  value = dlg.m_Value;
  return TRUE;
}

// ---- Submenus ----

void CSumWnd::AddAberrationMenu()
{
  CMapSettings* rec = ActiveRecord();
  if (!m_pMenu || !rec) return;
  CXPMenu* sub = m_pMenu->AppendSubMenu(L"Aberrations", L"");
  if (!sub) return;
  // The kind is worked out from the mask itself, so the mark follows the terms really switched on
  // and not the last command chosen.
  const int m = GetMaskType(rec->mask);
  if (g_IsQuenbyEdition) {
    sub->AppendItem(5113, m == 0, 0, L"Total", L"Z3 - Z44");
    sub->AppendItem(5117, m == 4, 0, L"HO Total", L"Z6 - Z44");
    return;
  }
  // Piston and tilt are independent switches and pass their state as the third argument. The mask
  // kinds below exclude one another and pass theirs as the second.
  sub->AppendItem(5111, 0, rec->pistonFlag != 0, L"Piston", L"Z0");
  sub->AppendItem(5112, 0, rec->tiltFlag != 0, L"Tilt", L"Z1, Z2");
  sub->AppendMenu(MF_SEPARATOR);
  sub->AppendItem(5113, m == 0, 0, L"Total", L"Z3 - Z44");
  sub->AppendItem(5123, m == 9, 0, L"Total, no Defocus", L"Z3, Z5, Z6 - Z44");
  sub->AppendMenu(MF_SEPARATOR);
  sub->AppendItem(5114, m == 1, 0, L"LO Total", L"Z3, Z4, Z5");
  sub->AppendItem(5115, m == 2, 0, L"Defocus", L"Z4");
  sub->AppendItem(5116, m == 3, 0, L"Astigmatism", L"Z3, Z5");
  sub->AppendMenu(MF_SEPARATOR);
  sub->AppendItem(5117, m == 4, 0, L"HO Total", L"Z6 - Z44");
  sub->AppendItem(5118, m == 5, 0, L"Coma", L"Z7, Z8");
  sub->AppendItem(5119, m == 6, 0, L"Trefoil", L"Z6, Z9");
  sub->AppendItem(5120, m == 7, 0, L"Spherical", L"Z12");
  sub->AppendItem(5121, m == 8, 0, L"Secondary Astigmatism", L"Z11, Z13");
  sub->AppendMenu(MF_SEPARATOR);
  sub->AppendItem(5122, m == 21, 0, L"Other...", L"");
}

void CSumWnd::AddZoneMenu(int withoutInlay)
{
  CMapSettings* rec = ActiveRecord();
  // m_Active indexes m_InlayZone below, so it must lie within 0 to 5.
  if (!m_pMenu || !rec || m_Active < 0 || m_Active >= 6) return;
  CXPMenu* sub = m_pMenu->AppendSubMenu(L"Zone size", L"");
  if (!sub) return;
  // A reference, because the loop further down clears the slot's inlay mark when the radius turns
  // out to be a standard one.
  int& inlay = m_InlayZone[m_Active];
  // Building the menu can change the record: a set inlay mark forces the radius to 1700. That is
  // not a multiple of 500, so the loop below does not clear the mark again.
  if (inlay == 1) rec->zoneRadius = 1700;
  const int z = rec->zoneRadius;
  // Radii are stored in micrometres while the texts give diameters, so 1250 is the 2.5 mm zone.
  // The smallest entry depends on m_LensIndex, and OnZoneCommand makes the same choice for 5101.
  if (m_LensIndex) sub->AppendItem(5101, z == 1250, 0, L" 2.5 mm", L"");
  else sub->AppendItem(5101, z == 1000, 0, L" 2 mm", L"");
  static const wchar_t* const kTexts[8] = {L" 3 mm", L" 4 mm", L" 5 mm", L" 6 mm", L" 7 mm", L" 8 mm", L" 9 mm", L"10 mm"};
  // Ids 5102 to 5109 stand for radii 1500 to 5000 in steps of 500. Example: i = 3 gives id 5105,
  // radius 3000 and the text 6 mm.
  for (int i = 0; i < 8; ++i) sub->AppendItem(5102 + i, z == 1500 + 500 * i, 0, kTexts[i], L"");
  int other = 1;
  // A radius on the 500 grid has its own entry, so neither "Other..." nor the inlay is marked for
  // it. A radius of 2200 matches nothing here and leaves other at 1.
  for (int r = 1000; r <= 5000; r += 500)
    if (z == r) {
      other = 0;
      inlay = 0;
      break;
    }
  if (g_IsVessantEdition && withoutInlay == 0) sub->AppendItem(383, inlay, 0, L"Vessant 2.4mm Zone", L"");
  sub->AppendMenu(MF_SEPARATOR);
  sub->AppendItem(5110, other && inlay != 1, 0, L"Other...", L"");
}

void CSumWnd::AddMapStepMenu()
{
  CMapSettings* rec = ActiveRecord();
  if (!m_pMenu || !rec) return;
  CXPMenu* sub = m_pMenu->AppendSubMenu(L"Map step size", L"");
  if (!sub) return;
  const CColorScale& s = rec->GetColorScale();
  const int t = rec->type;
  // These kinds offer quarter-dioptre steps, types 31 to 33 only while their units are not
  // millimetres. The rest ask for a number through "Fixed...".
  if (t == 11 || t == 46 || (t >= 31 && t <= 33 && rec->unitsMm == 0)) {
    static const wchar_t* const kTexts[8] = {L"0.25 D", L"0.50 D", L"0.75 D", L"1.00 D", L"1.25 D", L"1.50 D", L"1.75 D", L"2.00 D"};
    // Comparing doubles with == works here because multiples of 0.25 are exact in binary and
    // OnStepCommand stores the same product. An automatic step marks none of these entries.
    for (int i = 0; i < 8; ++i) sub->AppendItem(5151 + i, s.autoStep == 0 && s.step == 0.25 * (i + 1), 0, kTexts[i], L"");
    sub->AppendMenu(MF_SEPARATOR);
  } else {
    sub->AppendItem(5146, s.autoStep == 0, 0, L"Fixed...", L"");
  }
  sub->AppendItem(5145, s.autoStep != 0, 0, L"Auto", L"");
}

void CSumWnd::AddMapColorMenu()
{
  CMapSettings* rec = ActiveRecord();
  if (!m_pMenu || !rec) return;
  CXPMenu* sub = m_pMenu->AppendSubMenu(L"Map colors", L"");
  if (!sub) return;
  const bool first = rec->IsDefaultPalette(0), second = rec->IsDefaultPalette(1);
  sub->AppendItem(5140, first, 0, L"Colors 1", L"");
  sub->AppendItem(5141, second, 0, L"Colors 2", L"");
  // Custom is marked when the colours match neither built-in palette; no separate flag records it.
  if (!g_IsQuenbyEdition) sub->AppendItem(5142, !first && !second, 0, L"Custom...", L"");
}

void CSumWnd::AddLetterMenu()
{
  CMapSettings* rec = ActiveRecord();
  if (!m_pMenu || !rec) return;
  if (CXPMenu* sub = m_pMenu->AppendSubMenu(L"Letter", L"")) {
    sub->AppendItem(5403, rec->letterType == 0, 0, L"E", L"");
    sub->AppendItem(5404, rec->letterType == 1, 0, L"C", L"");
  }
  if (CXPMenu* sub = m_pMenu->AppendSubMenu(L"Letter size", L"")) {
    static const wchar_t* const kTexts[8] = {L"20 / 200", L"20 / 100", L"20 /  70", L"20 /  50",
                                             L"20 /  40", L"20 /  30", L"20 /  25", L"20 /  20"};
    // The texts run from the largest letter to the smallest while kLetterSizes ascends, so id and
    // index both count down. Example: i = 0 is "20 / 200", id 5412 and size 200.
    for (int i = 0; i < 8; ++i) sub->AppendItem(5412 - i, rec->letterSize == kLetterSizes[7 - i], 0, kTexts[i], L"");
  }
  if (CXPMenu* sub = m_pMenu->AppendSubMenu(L"Letter orientation", L"")) {
    static const wchar_t* const kTexts[4] = {L"0°", L"90°", L"180°", L"270°"};
    for (int i = 0; i < 4; ++i) sub->AppendItem(5413 + i, rec->letterRotation == 90 * i, 0, kTexts[i], L"");
  }
}

// ---- Commands ----

void CSumWnd::SetDisplayType(int t)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec || rec->type == t) return;
  // With both eyes shown, a record of type 50 or 37 moves only between those two: 14 selects 50
  // and 12 selects 37. Another requested type leaves the record's type as it is.
  if (m_BothEyes && (rec->type == 50 || rec->type == 37)) {
    if (t == 14) rec->type = 50;
    else if (t == 12) rec->type = 37;
  } else {
    rec->type = t;
  }
  // Has to follow the type change, because the palette order is judged by the record's new kind.
  OrderBuiltInPalette(*rec);
  // A record that never had a zone (an image or curvature cell, stored so by older settings) gets
  // the largest one when it turns into a kind computed over a zone; the screens cut it to the exam.
  const bool zoned = UsesZone(t) && rec->zoneRadius < 500;
  // Zone radii are in micrometres, so 5000 is a 10 mm zone, the upper limit in SetZoneRadius too.
  if (zoned) rec->zoneRadius = 5000;
  if (m_TwoExams && m_pMapSettings)
    for (int i = 3; i < 6; ++i) {
      // The second exam's three records take the type directly and not through CopyToMirrors, so
      // the both-eyes flag does not spread a display type to all six slots.
      m_pMapSettings[i].type = t;
      OrderBuiltInPalette(m_pMapSettings[i]);
      if (zoned) m_pMapSettings[i].zoneRadius = 5000;
    }
  // The settings keep a flag for the first four topography slots only; the fifth has none.
  if (g_CurrentCTDisplay >= 0 && g_CurrentCTDisplay < 4) g_NewSettings.ctIrisView[g_CurrentCTDisplay] = 0;
  Rebuild();
}

// Turns the command id into a display type by a linear search of kTypeCommands; an id that is not
// in the table changes nothing.
void CSumWnd::OnDisplayTypeCommand(UINT id)
{
  for (const TypeCommand& c : kTypeCommands)
    if (c.id == id) SetDisplayType(c.type);
}

// Takes a radius in micrometres, with 0 meaning that the user is asked for a diameter. The result
// is held within 1000 to 5000 and copied to the mirrored records.
void CSumWnd::SetZoneRadius(int r)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  // Cleared before the early returns, because AddZoneMenu would otherwise force the radius back to
  // 1700 the next time the menu is built.
  if (m_Active >= 0 && m_Active < 6) m_InlayZone[m_Active] = 0;
  if (rec->zoneRadius == r) return;
  if (r == 0) {
    double mm = 0;
    // Clamping does not remove NaN, so a non-finite entry is refused before the arithmetic.
    if (!AskNumber(L"Enter a number in millimeters", mm) || !std::isfinite(mm)) return;
    // Limited before rounding, so that no entry can leave the int range.
    r = RoundToInt(std::clamp(mm * 500.0, 1000.0, 5000.0));
  }
  // Preset radii arrive here without passing the prompt, so the limits are applied again for them.
  r = std::clamp(r, 1000, 5000);
  rec->zoneRadius = r;
  CopyToMirrors([r](CMapSettings& m) { m.zoneRadius = r; });
  Rebuild();
}

void CSumWnd::OnZoneCommand(UINT id)
{
  if (id == 5110) SetZoneRadius(0);
  else if (id == 5101) SetZoneRadius(m_LensIndex ? 1250 : 1000);
  else SetZoneRadius(1500 + 500 * (int)(id - 5102));
}

// Sets both the radius of 1700 and the slot's mark, since the radius alone would show as
// "Other..." in the menu. Only the active record changes; the mirrored ones keep their zone.
void CSumWnd::OnInlayZone()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec || m_Active < 0 || m_Active >= 6) return;
  if (rec->zoneRadius == 1700 && m_InlayZone[m_Active] == 1) return;
  m_InlayZone[m_Active] = 1;
  rec->zoneRadius = 1700;
  Rebuild();
}

// Works out the new mask on a copy, stores it with matching piston and tilt flags, and passes all
// three on to the mirrored records.
void CSumWnd::SetMaskType(int type)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  // Other is let through even when it is already the current kind, because it does not name one
  // fixed set of terms.
  if (type != SettingsMask::Other && GetMaskType(rec->mask) == type) return;
  // SetMask works on this copy, so when it returns false the record still holds its old mask.
  int mask[kZernikeTerms];
  std::copy(std::begin(rec->mask), std::end(rec->mask), mask);
  if (!SetMask(mask, type)) return;
  std::copy(std::begin(mask), std::end(mask), rec->mask);
  // The flags follow the kind that the finished mask really has, which may differ from the
  // requested type. Both totals switch piston and tilt on; any other kind switches them off.
  const int result = GetMaskType(rec->mask);
  rec->pistonFlag = rec->tiltFlag = result == SettingsMask::Total || result == SettingsMask::TotalNoDefocus ? 1 : 0;
  // A snapshot, so that the copying below does not read from a record it may be writing to.
  const CMapSettings source = *rec;
  CopyToMirrors([&source](CMapSettings& m) {
    std::copy(std::begin(source.mask), std::end(source.mask), m.mask);
    m.pistonFlag = source.pistonFlag;
    m.tiltFlag = source.tiltFlag;
  });
  Rebuild();
}

// The index has no check of its own. The range 5113 to 5123 in DispatchMapped keeps it within 0 to
// 10. The last two entries break the sequence: 5122 gives 21 and 5123 gives 9.
void CSumWnd::OnMaskCommand(UINT id) { SetMaskType(kMaskTypes[id - 5113]); }

void CSumWnd::OnPiston()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  rec->pistonFlag = !rec->pistonFlag;
  // The mirrors receive the resulting value instead of being toggled themselves, so they end up
  // equal to the active record even if they differed before.
  const int v = rec->pistonFlag;
  CopyToMirrors([v](CMapSettings& m) { m.pistonFlag = v; });
  Rebuild();
}

void CSumWnd::OnTilt()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  rec->tiltFlag = !rec->tiltFlag;
  const int v = rec->tiltFlag;
  CopyToMirrors([v](CMapSettings& m) { m.tiltFlag = v; });
  Rebuild();
}

// Common end of the on/off commands: flips the flag and rebuilds. It changes just the int it is
// given, so these options are not copied to mirrored records.
void CSumWnd::ToggleOption(int* flag)
{
  if (!flag) return;
  *flag = !*flag;
  Rebuild();
}

void CSumWnd::On3D()
{
  if (CMapSettings* rec = ActiveRecord()) ToggleOption(&rec->view3d);
}

void CSumWnd::OnLargeWindow() { ToggleLargeWindow(); }

void CSumWnd::OnShowFlagCommand(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  for (const ShowFlag& f : kShowFlags)
    if (f.id == id) ToggleOption(&(rec->*f.flag));
}

// Needs no active record, because the flags are global.
void CSumWnd::OnPlannerFlagCommand(UINT id)
{
  for (const PlannerFlag& f : kPlannerFlags)
    if (f.id == id) ToggleOption(&(g_PlanShowSwitches.*f.flag));
}

void CSumWnd::OnRadialAverage()
{
  if (CMapSettings* rec = ActiveRecord()) ToggleOption(&rec->showRadialAverage);
}

void CSumWnd::OnCombined()
{
  if (CMapSettings* rec = ActiveRecord()) ToggleOption(&rec->splitView);
}

void CSumWnd::OnCurvatureUnits(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  // 5161 selects millimetres and 5160 dioptres.
  const int v = id == 5161 ? 1 : 0;
  if (!rec || rec->unitsMm == v) return;
  rec->unitsMm = v;
  // The units can change which palette order counts as the default, so the order is settled again
  // before the screen is rebuilt.
  OrderBuiltInPalette(*rec);
  Rebuild();
}

void CSumWnd::OnCircleCentre(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  // 5402 stores 1 and 5401 stores 0.
  const int v = id == 5402 ? 1 : 0;
  if (!rec || rec->energyCircleAt == v) return;
  rec->energyCircleAt = v;
  Rebuild();
}

void CSumWnd::OnAutoMiddle()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  CColorScale& s = rec->GetColorScale();
  s.autoMiddle = 1;
  s.middle = 0;
  Rebuild();
}

void CSumWnd::OnFixedMiddle()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  double v = 0;
  if (!AskNumber(L"Enter a number", v) || !std::isfinite(v)) return;
  const double g = rec->GetMinStep();
  double middle = v;
  // With a positive minimum step, the middle snaps to its nearest multiple. Example: 43.3 with a
  // step of 0.25 is 173.2 steps, rounded to 173, which gives 43.25. Otherwise the entry is used as
  // it is.
  if (g > 0) {
    int steps = 0;
    // A quotient too large for an int ends the command here, before the colour scale has been
    // touched.
    if (!RoundedInt(v / g, steps)) return;
    middle = steps * g;
  }
  CColorScale& s = rec->GetColorScale();
  s.autoMiddle = 0;
  s.middle = middle;
  Rebuild();
}

void CSumWnd::OnAutoStep()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  CColorScale& s = rec->GetColorScale();
  s.autoStep = 1;
  s.step = 0;
  Rebuild();
}

void CSumWnd::OnFixedStep()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  double v = 0;
  if (!AskNumber(L"Enter a number", v) || !std::isfinite(v)) return;
  const double g = rec->GetMinStep();
  // The lower bound g keeps the step above zero: an entry that rounds to zero or is negative
  // becomes one minimum step.
  const double step = g > 0 ? std::max(g, RoundToStep(v, g)) : v;
  if (!std::isfinite(step)) return;
  CColorScale& s = rec->GetColorScale();
  s.autoStep = 0;
  s.step = step;
  Rebuild();
}

void CSumWnd::OnStepCommand(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  static const double kFine[4] = {0.01, 0.02, 0.05, 0.1};
  CColorScale& s = rec->GetColorScale();
  s.autoStep = 0;
  // Ids 5147 to 5150 pick from kFine and 5151 to 5158 are multiples of 0.25. Example: 5149 gives
  // 0.05 and 5153 gives 0.75.
  s.step = id <= 5150 ? kFine[id - 5147] : 0.25 * (id - 5150);
  Rebuild();
}

void CSumWnd::OnDefaultColors(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  const int palette = id == 5141 ? 1 : 0;
  if (!rec || rec->IsDefaultPalette(palette)) return;
  rec->SetDefaultColors(palette);
  // The palette goes to the second exam's records only; showing both eyes does not spread it.
  if (m_TwoExams && m_pMapSettings)
    for (int i = 3; i < 6; ++i) m_pMapSettings[i].SetDefaultColors(palette);
  Rebuild();
}

void CSumWnd::OnCustomColors()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  // The dialog gets a pointer to the record's own scale, not a copy, so the record has to stay in
  // place until DoModal returns.
  auto* dlg = new CCustomColorsDlg(&rec->GetColorScale());
  const bool ok = dlg->DoModal() == IDOK;
  delete dlg;
  if (ok) Rebuild();
}

// Three groups of ids share this handler: 5403 and 5404 set the letter, 5405 to 5412 the size,
// 5413 to 5416 the rotation. Example: 5407 gives size 30 and 5415 gives 180 degrees.
void CSumWnd::OnLetterCommand(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  // Points at the field chosen below, so that the comparison, the store and the rebuild are
  // written once for the three groups.
  int32_t* field;
  int value;
  if (id <= 5404) {
    field = &rec->letterType;
    value = (int)(id - 5403);
  } else if (id <= 5412) {
    field = &rec->letterSize;
    value = kLetterSizes[id - 5405];
  } else {
    field = &rec->letterRotation;
    value = 90 * (int)(id - 5413);
  }
  if (*field == value) return;
  *field = value;
  Rebuild();
}

void CSumWnd::OnViewChoiceCommand(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  if (!rec) return;
  // 354 is the odd one out and gives 1; 356 to 359 give 2 to 5. Id 355 is not routed here.
  const uint8_t v = (uint8_t)(id == 354 ? 1 : id - 354);
  if (rec->viewChoice == v) return;
  rec->viewChoice = v;
  Rebuild();
}

void CSumWnd::OnReferenceSurface(UINT id)
{
  CMapSettings* rec = ActiveRecord();
  // 5440 stores 0 and 5441 stores 1. The third value, 2, is set by OnUserReferenceSurface.
  const int v = id == 5441 ? 1 : 0;
  if (!rec || rec->refSurface == v) return;
  rec->refSurface = v;
  Rebuild();
}

void CSumWnd::OnUserReferenceSurface()
{
  CMapSettings* rec = ActiveRecord();
  if (!rec || !g_RefSurfaceDialog) return;
  // The dialog edits local copies that start from the stored values, so a cancelled dialog leaves
  // the record unchanged.
  double radius = rec->refRadius, q = rec->refQ;
  if (!g_RefSurfaceDialog(this, &radius, &q)) return;
  rec->refSurface = 2;
  rec->refRadius = radius;
  rec->refQ = q;
  Rebuild();
}

void CSumWnd::OnSaveCoefficients()
{
  // Guards the index into m_Surfaces, which is used once the user has chosen a file.
  if (m_Active < 0 || m_Active >= 6) return;
  CFileDialog dlg(FALSE, L"txt", L"", OFN_OVERWRITEPROMPT, L"Text files (*.txt)|*.txt||", this);
  dlg.m_initialDir = g_MainFolder;
  if (dlg.DoModal() != IDOK) return;
  m_Surfaces[m_Active].SaveToTextFile(dlg.GetPathName());
}

void CSumWnd::OnIrisImaging()
{
  // The settings keep a flag for the first four topography slots only; the fifth has none.
  if (g_CurrentCTDisplay >= 0 && g_CurrentCTDisplay < 4) g_NewSettings.ctIrisView[g_CurrentCTDisplay] = 1;
  // Posted and not sent, so the parent handles it after this handler has returned. SetDisplayType
  // clears the flag set above when another display type is chosen.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_OPEN_IRIS_VIEW, (WPARAM)m_Active, 0);
}

bool CSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  // Built once and shared by every CSumWnd; the window itself is passed to Dispatch. The ranges
  // also act as bounds checks, since OnMaskCommand, OnStepCommand and OnLetterCommand compute
  // array indexes straight from the id. Widen a range only together with its table.
  static const MessageMap<CSumWnd> map{
      MapMessage(WM_CHILD_LBUTTONDOWN, &CSumWnd::OnChildButtonDown),
      MapMessage(WM_CHILD_RBUTTONDOWN, &CSumWnd::OnChildButtonDown),
      MapMessage(WM_CHILD_RBUTTONUP, &CSumWnd::OnChildRButtonUp),
      MapMessage(WM_MAP_CURSOR, &CSumWnd::OnMapCursor),
      MapMessage(WM_ZONE_DECREASE, &CSumWnd::OnZoneDecrease),
      MapMessage(WM_ZONE_INCREASE, &CSumWnd::OnZoneIncrease),
      MapMessage(WM_CORRECTION_CYCLE, &CSumWnd::OnCorrectionCycle),
      MapCommandRange(5052, 5063, &CSumWnd::OnDisplayTypeCommand),
      MapCommandRange(5070, 5081, &CSumWnd::OnDisplayTypeCommand),
      MapCommandRange(5083, 5089, &CSumWnd::OnDisplayTypeCommand),
      MapCommandRange(403, 403, &CSumWnd::OnDisplayTypeCommand),
      MapCommandRange(5101, 5110, &CSumWnd::OnZoneCommand),
      MapCommand(383, &CSumWnd::OnInlayZone),
      MapCommandRange(5113, 5123, &CSumWnd::OnMaskCommand),
      MapCommand(5111, &CSumWnd::OnPiston),
      MapCommand(5112, &CSumWnd::OnTilt),
      MapCommand(5099, &CSumWnd::On3D),
      MapCommand(5100, &CSumWnd::OnLargeWindow),
      MapCommandRange(5160, 5161, &CSumWnd::OnCurvatureUnits),
      MapCommandRange(5401, 5402, &CSumWnd::OnCircleCentre),
      MapCommand(5143, &CSumWnd::OnAutoMiddle),
      MapCommand(5144, &CSumWnd::OnFixedMiddle),
      MapCommand(5145, &CSumWnd::OnAutoStep),
      MapCommand(5146, &CSumWnd::OnFixedStep),
      MapCommandRange(5147, 5158, &CSumWnd::OnStepCommand),
      MapCommandRange(5140, 5141, &CSumWnd::OnDefaultColors),
      MapCommand(5142, &CSumWnd::OnCustomColors),
      MapCommandRange(5124, 5136, &CSumWnd::OnShowFlagCommand),
      MapCommandRange(5400, 5400, &CSumWnd::OnShowFlagCommand),
      MapCommandRange(322, 322, &CSumWnd::OnShowFlagCommand),
      MapCommandRange(5159, 5159, &CSumWnd::OnShowFlagCommand),
      MapCommandRange(5403, 5416, &CSumWnd::OnLetterCommand),
      MapCommandRange(354, 354, &CSumWnd::OnViewChoiceCommand),
      MapCommandRange(356, 359, &CSumWnd::OnViewChoiceCommand),
      MapCommand(5420, &CSumWnd::OnRadialAverage),
      MapCommand(5431, &CSumWnd::OnCombined),
      MapCommandRange(5440, 5441, &CSumWnd::OnReferenceSurface),
      MapCommand(5442, &CSumWnd::OnUserReferenceSurface),
      MapCommand(5450, &CSumWnd::OnSaveCoefficients),
      MapCommand(307, &CSumWnd::OnIrisImaging),
      MapCommandRange(5162, 5162, &CSumWnd::OnPlannerFlagCommand),
      MapCommandRange(284, 289, &CSumWnd::OnPlannerFlagCommand),
      MapCommandRange(292, 293, &CSumWnd::OnPlannerFlagCommand),
  };
  // The base class sees a message only when the map has not handled it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}
