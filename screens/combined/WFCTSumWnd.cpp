/*
 * Builds and runs a screen of four linked displays and two exam panels for a wavefront exam and a
 * topography exam. The constructor lays out six cells, prepares the pair and sets the zone radii.
 * CreateChildDisplay then deletes the children and makes them again from the four records and the
 * surfaces derived into m_Pair, and RepaintMemDC draws the panels, lines and frames from that same
 * state. Commands follow one path: change a record, rebuild the children, repaint. Record 0 holds
 * the settings that the first three slots share, together with the hide flags of both panels.
 */
#include "screens/combined/WFCTSumWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "exam/Mtf.h"
#include "screens/detail/MTFWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <vector>

namespace {

// Mask types as GetMaskType returns them and SetMask takes them. They serve as defaults here: 4
// for screen kind 2, 3 for kind 6 and 9 for the other kinds.
constexpr int kMaskHighOrder = 4;
constexpr int kMaskAstigmatism = 3;
constexpr int kMaskNoDefocus = 9;

CString MaskNameOf(const CMapSettings& r)
{
  CString name;
  GetMaskName(GetMaskType(r.mask), name);
  return name;
}

// The function number is the one FunctionOfType gives, and it also indexes the columns of the menu
// tables in BuildContextMenu, so the two numberings must stay in step. Number 5 and unknown
// numbers end in the encircled energy title.
CString FunctionTitle(int group, int function)
{
  const CString prefix = GroupPrefix(group);
  switch (function) {
    case 0: return prefix + L" - Wavefront Map";
    case 1: return prefix + L" - Root Mean Square";
    case 2: return prefix + L" - Point Spread Function";
    case 3: return prefix + L" - MTF";
    case 4: {
      CString s;
      s.Format(L"%s - Letter", (const wchar_t*)prefix);
      return s;
    }
    default: return prefix + L" - Encircled Energy Function";
  }
}

// The scale is copied into the display, so a later change to the record's colours shows only after
// the child is made again or set anew. The whole array is copied, while m_ColorCount tells how
// many entries are in use.
void TakeRecordColors(CEyeWnd& w, CMapSettings& r)
{
  const CColorScale& s = r.GetColorScale();
  w.m_Increment = r.GetMinStep();
  w.m_ColorCount = s.count;
  for (int i = 0; i < kMaxScaleColors; ++i) w.m_Colors[i] = s.colors[i];
}

}  // namespace

CWFCTSumWnd::CWFCTSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                         CMapSettings* records, int screenKind)
    : CSumWnd(parent, rect, patient, records), m_pWFExam(wf), m_pCTExam(ct), m_ScreenKind(screenKind)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const PairGrid g(*this);
  const double m = g.m, w = g.w, c = g.T, b = g.h;
  auto R = [&g](double l, double t, double r, double bt) { return g.Rect(l, t, r, bt); };
  // The index runs down each column first: i / 2 is the column and i % 2 the row. Slot 3 falls in
  // column 1, row 1; slot 4, the wavefront panel, is at the top right with the topography panel,
  // slot 5, below it.
  for (int i = 0; i < 6; ++i) m_Rect[i] = g.Cell(i / 2, i % 2);
  m_LargeRect = g.Large();
  // The right edge of the third column. The frames are strips 2 units thick laid outside the
  // cells: with m = 10 and w = 300, right is 930 and the upper left strip runs from 318 to 320.
  const double right = 3 * m + 3 * w;
  // Round the WF column pair (2 and 4), then round the CT row (1, 3 and 5).
  m_Frames[0] = R(2 * m + w - 2, c - 2, 2 * m + w, c + b + 2);
  m_Frames[1] = R(2 * m + w - 2, c - 2, right + 2, c);
  m_Frames[2] = R(2 * m + w - 2, c + b, right + 2, c + b + 2);
  m_Frames[3] = R(right, c - 2, right + 2, c + b + 2);
  m_Frames[4] = R(m - 2, c + b + m - 2, m, c + 2 * b + m);
  m_Frames[5] = R(m - 2, c + b + m - 2, right + 2, c + b + m);
  // The bottom strip starts 38% into the first column instead of at its left edge, so part of the
  // lower border stays open. With m = 10 and w = 300 it begins at 124.
  m_Frames[6] = R(m + 0.38 * w, c + 2 * b + m, right + 2, c + 2 * b + m + 2);
  m_Frames[7] = R(right, c + b + m - 2, right + 2, c + 2 * b + m + 2);

  if (m_pWFExam && m_pCTExam) {
    PrepareExamPair(*m_pWFExam, *m_pCTExam);
    // Neither exam can be analysed beyond its own data, so the smaller radius limits both. The
    // limit is a global that CreateChildDisplay reads, so it has to be set before the children are
    // made.
    g_MaxZoneRadius = std::min(m_pWFExam->m_wavefront.m_r, m_pCTExam->m_cornealWavefront.m_r);
    // The record array must hold at least four entries, since the whole file indexes records 0 to
    // 3.
    if (m_pMapSettings)
      for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = RoundToInt(m_pWFExam->m_wavefront.m_r);
  }
  // The children come first because making them fills m_Pair and m_LargeWindow, which RepaintMemDC
  // reads for the lines and the frames.
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  const int wfHidden = m_pMapSettings ? m_pMapSettings[0].hideDetails : 0;
  const int ctHidden = m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0;
  CreatePanelDetailsButton(m_WFDetailsButton, *this, m_Rect[4], kToggleWFDetails, wfHidden);
  CreatePanelDetailsButton(m_CTDetailsButton, *this, m_Rect[5], kToggleCTDetails, ctHidden);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

// Callers take a null result to mean that there is nothing to act on.
CMapSettings* CWFCTSumWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

void CWFCTSumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CWFCTSumWnd::CreateChildDisplay()
{
  // Slots are emptied before the check for missing records or exams, so a screen without them ends
  // up with no children instead of stale ones.
  for (int i = 0; i < 4; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  if (!m_pMapSettings || !m_pWFExam || !m_pCTExam) return;
  CMapSettings* r = m_pMapSettings;

  // A normalSize of 0 marks a record shown large. The first such record wins; if records 1 and 2
  // both had 0, only slot 1 would be made, in the large rectangle.
  int large = -1;
  for (int i = 0; i < 4 && large < 0; ++i)
    if (r[i].normalSize == 0) large = i;
  m_LargeWindow = large >= 0 ? 1 : 0;

  // The order matters: the surfaces are derived from record 0, so the records have to agree before
  // DeriveSurfaces runs, and the children made below read both.
  SyncGroups(r, m_Active);
  DeriveSurfaces(*m_pWFExam, *m_pCTExam, r[0], m_Pair);

  for (int i = 0; i < 3; ++i)
    if (large < 0 || large == i) CreateGroupChild(i, large < 0 ? m_Rect[i] : m_LargeRect, large < 0 ? 1 : 0);

  // Maps of the three groups are compared side by side, so they get one common colour step. Slots
  // left empty by the large view fail the cast and drop out, as do opacity maps.
  if (r[0].type == MAP_INTERNAL_WAVEFRONT) {
    std::vector<CEyeWnd*> maps;
    for (int i = 0; i < 3; ++i)
      if (r[i].type != MAP_OPACITY)
        if (auto* map = dynamic_cast<CEyeWnd*>(m_pDispWnd[i])) maps.push_back(map);
    ShareColorStep(r[0], maps);
  } else if (r[0].type == MAP_INTERNAL_RMS && g_RmsRangeSetter) {
    for (int i = 0; i < 3; ++i)
      if (auto* child = dynamic_cast<CDispWnd*>(m_pDispWnd[i]); child && r[i].type != MAP_OPACITY)
        g_RmsRangeSetter(child, 1);
  }

  // The topography display is made apart from the groups and takes no part in the shared colour
  // step or RMS range above.
  if (large < 0 || large == 3) CreateTopographyChild(large < 0 ? m_Rect[3] : m_LargeRect, large < 0 ? 1 : 0);

  // Zone limits matter only while a group display is active. When the active one is large, the
  // other slots are passed over because they have no child.
  if (m_Active >= 0 && m_Active <= 2 && r[m_Active].type != MAP_OPACITY) {
    for (int i = 0; i < 3; ++i) {
      if (r[i].type == MAP_OPACITY || (r[m_Active].normalSize == 0 && i != m_Active)) continue;
      ApplyZoneLimits(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), r[i].zoneRadius, g_MaxZoneRadius);
    }
  }
}

// Expects the slot to be empty and m_Pair to be up to date, as CreateChildDisplay leaves them. If
// no child can be built the slot stays null.
void CWFCTSumWnd::CreateGroupChild(int slot, const RECT& rect, int normalSize)
{
  CMapSettings& rec = m_pMapSettings[slot];
  if (rec.type == MAP_OPACITY) {
    CEyeWnd* w = BuildOpacityChild(rect, *this, *m_pWFExam, rec);
    w->m_SmallButtons = normalSize;
    m_pDispWnd[slot] = w;
    return;
  }
  // The order is that of the slots: internal optics, cornea, total eye.
  const CZernikeSurface* surfaces[3] = {&m_Pair.internal, &m_Pair.cornea, &m_Pair.total};
  const int function = FunctionOfType(rec.type);
  CString zoneText;
  // Turns the radius in µm into a diameter in mm: 2500 gives "5.00 mm".
  zoneText = FormatShown(L"%.2f mm", m_Pair.radius * 0.002);
  CDispWnd* child = nullptr;

  if (rec.type == MAP_CORNEA_WAVEFRONT) {
    // The corneal map comes from the topography exam's own surface sampling.
    CTChildChoices choices;
    choices.normalSize = normalSize;
    choices.okulix = 0;
    child = BuildCTChild(rect, this, m_pCTExam, rec, m_Pair.cornea, m_Pair.radius, choices);
    if (child) {
      child->m_TypeLines[1] = MaskNameOf(rec);
      child->m_TypeLines[2] = zoneText;
      child->CreateCorrectionButton(GetMaskType(rec.mask), 1);
    }
  } else {
    // The wavefront builder works with the plain type of the function, so it gets a copy and the
    // group's own type stays in the records. The copy lives only to the end of this block.
    CMapSettings plain = rec;
    plain.type = PlainTypeOf(rec.type);
    WFChildRequest q;
    q.rect = rect;
    q.parent = this;
    q.record = &plain;
    q.surface = surfaces[slot];
    // Only the total eye comes directly from the wavefront exam; the other two slots pass no exam.
    q.exam = slot == kGroupTotal ? m_pWFExam : nullptr;
    q.normalSize = normalSize;
    q.zoneText = zoneText;
    child = BuildWavefrontChild(q);
  }
  if (!child) return;
  // The builder may have seen the plain type, so the group's type is put back on the child here.
  child->m_Type = rec.type;
  child->m_TypeLines[0] = FunctionTitle(slot, function);
  // In this mode the title is split over two lines: the group prefix alone, then " - RMS " with
  // the mask name.
  if (function == 1 && rec.rmsMode) {
    child->m_TypeLines[0] = GroupPrefix(slot);
    child->m_TypeLines[1] = L" - RMS " + MaskNameOf(rec);
  }
  // Only the internal optics get a second curve, computed from the residual surface of the pair.
  if (rec.type == MAP_INTERNAL_MTF)
    if (auto* mtf = dynamic_cast<CMTFWnd*>(child)) ComputeMtf(m_Pair.residual, mtf->secondMtf);
  if (auto* map = dynamic_cast<CEyeWnd*>(child); map && function == 0) {
    TakeRecordColors(*map, rec);
    map->m_ShowAxes = rec.showAstigAxes;
    map->m_Axis = m_Pair.axis[slot];
  }
  m_pDispWnd[slot] = child;
}

void CWFCTSumWnd::CreateTopographyChild(const RECT& rect, int normalSize)
{
  m_pDispWnd[3] = BuildPairTopographyChild(*this, *m_pCTExam, m_pMapSettings[3], m_Pair.cornea, rect, normalSize,
                                           m_Pair.radius, m_ScreenKind == 0);
}

void CWFCTSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pMapSettings || !m_pWFExam || !m_pCTExam) return;
  const CMapSettings& r0 = m_pMapSettings[0];
  // Both hide flags are read from record 0, whichever slot is active; the detail buttons toggle
  // the same two fields.
  if (r0.hideDetails == 1) {
    DrawWFInfoCompact(m_pWFExam, m_Rect[4], 1, 1);
  } else {
    int all[22];
    std::fill(std::begin(all), std::end(all), 1);
    DrawWFInfoDetailed(m_pWFExam, m_Rect[4], all);
  }
  if (r0.hideDetails2 == 1) {
    DrawCTInfoCompact(m_pCTExam, m_Rect[5]);
  } else {
    int all[22];
    std::fill(std::begin(all), std::end(all), 1);
    DrawCTInfoDetailed(m_pCTExam, all, m_Rect[5]);
  }
  DrawPairLines(*this, *m_pWFExam, *m_pCTExam, m_Pair, g_HasTopography && r0.showAstigAxes);
  // The frames follow the cell layout, so they are left out when one display fills the large
  // rectangle. They are black on paper and white on screen.
  if (!m_LargeWindow) {
    const COLORREF frame = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
    for (const RECT& f : m_Frames) m_MemDC.FillSolidRect(&f, frame);
  }
  // The mask icons below are drawn only for a printout or a screenshot. The topography slot gets
  // none, as both loops stop at slot 2.
  if (!(g_Printing || g_ScreenshotTaken)) return;
  auto badged = [](const CMapSettings& r) { return r.type != MAP_WF_EYE_IMAGE && r.type != MAP_DEPTH_OF_FOCUS; };
  if (!m_LargeWindow) {
    for (int i = 0; i < 3; ++i)
      if (badged(m_pMapSettings[i])) DrawMaskIcon(GetMaskType(m_pMapSettings[i].mask), 1, i);
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (m_pMapSettings[i].normalSize == 0 && badged(m_pMapSettings[i]))
      DrawMaskIcon(GetMaskType(m_pMapSettings[i].mask), 0, i);
}

void CWFCTSumWnd::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Only the flag changes here. CreateChildDisplay finds it and chooses between the cells and the
  // large rectangle, so the rebuild must come before the repaint.
  rec->normalSize = rec->normalSize ? 0 : 1;
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFCTSumWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& menu = *m_pMenu;
  const int t = r->type;

  if (m_Active == 3) {
    AddTopographyMenu(*this, *r);
  } else {
    // Rows are the groups in slot order and columns the function numbers, not the menu order: row
    // 2, column 2 is 5058, the point spread function of the total eye. kOrder alone decides the
    // sequence shown.
    static const UINT kIds[3][kGroupFunctions] = {
        {5083, 5084, 5085, 5087, 5088, 5086},
        {5075, 5076, 5077, 5079, 5080, 5078},
        {5056, 5061, 5058, 5060, 5059, 5063},
    };
    // Menu order: wavefront, PSF, MTF, letter, encircled energy, RMS.
    static const int kOrder[kGroupFunctions] = {0, 2, 3, 4, 5, 1};
    static const wchar_t* const kTexts[kGroupFunctions] = {
        L"Wavefront Map", L"Root Mean Square", L"Point Spread Function", L"Modulation Transfer Function",
        L"Visual Acuity Chart", L"Encircled Energy Function"};
    const int g = m_Active;
    const int function = FunctionOfType(t);
    // Opening the menu can change the record. An RMS record with view3d set and splitView 0 gets
    // splitView 1, so the test below still offers the 3D item and the view can be switched back.
    if (r->view3d) r->splitView = 1;
    for (int f : kOrder) menu.AppendItem(kIds[g][f], function == f, 0, kTexts[f], L"");
    menu.AppendMenu(MF_SEPARATOR);
    if (function == 0 || function == 2 || function == 3 || function == 4 || (function == 1 && r->splitView != 0))
      menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
    menu.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
    menu.AppendMenu(MF_SEPARATOR);
    AddZoneMenu(1);
    AddAberrationMenu();
    switch (function) {
      case 0:
        menu.AppendMenu(MF_SEPARATOR);
        if (r->view3d) {
          menu.AppendItem(5125, 0, r->showSolid != 0, L"Show solid surface", L"");
          menu.AppendItem(5126, 0, r->showMesh != 0, L"Show wire mesh", L"");
        } else {
          menu.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
          menu.AppendItem(5133, 0, r->showNumbers != 0, L"Show numbers", L"");
          // The internal optics offer no eye image, pupil, limbus or translucency items, and the
          // vertex item is for the total eye alone.
          if (g != kGroupInternal) {
            menu.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
            menu.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
            if (g == kGroupTotal) menu.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
            menu.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
          }
          menu.AppendItem(5136, 0, r->showAstigAxes != 0, L"Show astigmatism axes", L"");
          if (g != kGroupInternal) menu.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
        }
        menu.AppendMenu(MF_SEPARATOR);
        AddMapStepMenu();
        AddMapColorMenu();
        break;
      case 1:
        if (!r->view3d) {
          menu.AppendMenu(MF_SEPARATOR);
          menu.AppendItem(5431, 0, r->splitView == 0, L"Combined", L"");
        }
        break;
      case 2:
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendItem(5400, 0, r->showEnergyCircle != 0, L"Show 50% energy circle", L"");
        if (r->showEnergyCircle) {
          menu.AppendItem(5401, r->energyCircleAt != 1, 0, L"Circle around maximum", L"");
          menu.AppendItem(5402, r->energyCircleAt == 1, 0, L"Circle around centroid", L"");
        }
        break;
      case 5:
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendItem(5401, r->energyCircleAt != 1, 0, L"Circle round maximum", L"");
        menu.AppendItem(5402, r->energyCircleAt == 1, 0, L"Circle round centroid", L"");
        break;
      case 3:
        if (!r->view3d) {
          menu.AppendMenu(MF_SEPARATOR);
          menu.AppendItem(5420, 0, r->showRadialAverage != 0, L"Radial average curve", L"");
        }
        break;
      case 4:
        menu.AppendMenu(MF_SEPARATOR);
        AddLetterMenu();
        break;
      default:
        break;
    }
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
  // Screen kind 3 has no defaults to return to. For the others the item appears only once
  // something differs from them.
  if (m_ScreenKind != 3 && !IsDefaultLayout()) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(kReturnToDefault, 0, 0, L"Return to default", L"");
  }
}

// Mirrors OnReturnToDefault: a default changed in one must be changed in the other, or the menu
// item would stay after use or fail to appear. Without records it answers true, so nothing is
// offered.
bool CWFCTSumWnd::IsDefaultLayout()
{
  if (!m_pMapSettings) return true;
  CMapSettings* r = m_pMapSettings;
  if (m_Active == 3) return TopographyAtDefault(r[3]);
  const CMapSettings& r0 = r[0];
  // The shared settings are tested on record 0, but the size belongs to the active record. The
  // clamp keeps the index within the four records.
  CMapSettings& a = r[std::clamp(m_Active, 0, 3)];
  switch (m_ScreenKind) {
    case 0:
      // Not combined: the terms one by one.
      if (r0.type != MAP_INTERNAL_RMS || r0.splitView != 1) return false;
      break;
    case 1:
      if (r0.type != MAP_INTERNAL_WAVEFRONT || r0.showAstigAxes || r0.showNumbers || r0.showEyeImage || r0.showPupil ||
          r0.showLimbus || r0.showVertex || r0.translucent || !r0.showMap)
        return false;
      break;
    case 2:
      if (r[0].type != 44 || r[1].type != 39 || r[2].type != 15 || GetMaskType(r0.mask) != kMaskHighOrder) return false;
      break;
    case 6:
      if (r0.type != MAP_INTERNAL_ACUITY || r0.letterType != 0 || r0.letterSize != 70 || r0.letterRotation != 0)
        return false;
      break;
    default:
      break;
  }
  if (r0.view3d != 0 || a.normalSize != 1 || r0.pistonFlag != 1 || r0.tiltFlag != 1) return false;
  // Kind 2 has had its mask tested in the switch, against a different type from the one below.
  if (m_ScreenKind == 2) return true;
  return GetMaskType(r0.mask) == (m_ScreenKind == 6 ? kMaskAstigmatism : kMaskNoDefocus);
}

void CWFCTSumWnd::OnReturnToDefault()
{
  CMapSettings* a = GetActiveMapSettings();
  if (!a) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // This field is reset on the active record, whether that is the topography or a group.
  a->viewChoice = 0;
  CMapSettings* r = m_pMapSettings;
  if (m_Active == 3) {
    SetTopographyDefaults(r[3]);
  } else {
    // The group defaults go into record 0, and slot 0 is made active further down so that
    // SyncGroups starts from the record just reset. Kind 2 writes all three types, because its
    // slots differ in function.
    CMapSettings& r0 = r[0];
    switch (m_ScreenKind) {
      case 0:
        r0.type = MAP_INTERNAL_RMS;
        r0.splitView = 1;
        break;
      case 1:
        r0.type = MAP_INTERNAL_WAVEFRONT;
        r0.showAstigAxes = r0.showEyeImage = r0.showNumbers = r0.showPupil = r0.showLimbus = r0.showVertex = 0;
        r0.translucent = 0;
        r0.showMap = 1;
        break;
      case 2:
        r[0].type = 44;
        r[1].type = 39;
        r[2].type = 15;
        break;
      case 6:
        r0.type = MAP_INTERNAL_ACUITY;
        r0.letterType = 0;
        r0.letterSize = 70;
        r0.letterRotation = 0;
        break;
      default:
        break;
    }
    r0.view3d = 0;
    // Set on the record that was active on entry, which may be slot 1 or 2; otherwise a display
    // shown large would stay large.
    a->normalSize = 1;
    SetMask(r0.mask, m_ScreenKind == 2 ? kMaskHighOrder : m_ScreenKind == 6 ? kMaskAstigmatism : kMaskNoDefocus);
    r0.pistonFlag = r0.tiltFlag = 1;
    r0.zoneRadius = 5000;
    m_Active = 0;
  }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFCTSumWnd::OnToggleWFDetails()
{
  if (m_pMapSettings) TogglePanelDetails(*this, m_pMapSettings[0].hideDetails, m_WFDetailsButton);
}

void CWFCTSumWnd::OnToggleCTDetails()
{
  if (m_pMapSettings) TogglePanelDetails(*this, m_pMapSettings[0].hideDetails2, m_CTDetailsButton);
}

bool CWFCTSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // Messages that are copied between sibling displays are consumed first. The screen's own
  // commands come next, and whatever is left goes to the base class.
  if (CopyToSiblings(*this, msg, wParam, lParam)) {
    result = 0;
    return true;
  }
  using namespace korvane::ui;
  using V = CWFCTSumWnd;
  static const MessageMap<V> map{
      MapCommand(kReturnToDefault, &V::OnReturnToDefault),
      MapCommand(kToggleWFDetails, &V::OnToggleWFDetails),
      MapCommand(kToggleCTDetails, &V::OnToggleCTDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
