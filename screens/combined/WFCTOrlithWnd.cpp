/*
 * Shows what the eye's internal optics add to the cornea, as an MTF, a letter, an opacity map, a
 * corneal map and two panels. PrepareOrlithScreen runs on opening and fixes the index and the
 * panel's RMS values in the shared OrlithPairState; DeriveOrlithDisplay refreshes the display
 * surfaces there when the children are built, and the Build functions read them. COrlithScreen
 * holds the common opening, clearing, menu ending and message routing, while CWFCTOrlithWnd adds a
 * layout and four displays. A derived constructor must fill its rectangles before it calls Open.
 */
#include "screens/combined/WFCTOrlithWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/Indices.h"
#include "exam/Mtf.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MTFWnd.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaskHighOrder = 4;
constexpr int kSmallestLensZone = 1250;  // µm

// Turns a radius in µm into a diameter in mm, hence the factor 0.002: 3000 becomes "6.00 mm".
CString ZoneLabel(double radius)
{
  CString s;
  s = FormatShown(L"%.2f mm", radius * 0.002);
  return s;
}

// Builds the child from a copy of the record whose type is swapped for a plain one, such as
// MAP_ACUITY for MAP_INTERNAL_ACUITY. The caller's record keeps its own type, and the finished
// window gets that type back in m_Type. Returns null when the builder does.
CDispWnd* BuildPlainChild(CSumWnd& screen, const RECT& rect, int normalSize, const CMapSettings& record, int plainType,
                          const CZernikeSurface& surface, double radius)
{
  CMapSettings plain = record;
  plain.type = plainType;
  WFChildRequest q;
  q.rect = rect;
  q.parent = &screen;
  q.record = &plain;
  q.surface = &surface;
  q.normalSize = normalSize;
  q.zoneText = ZoneLabel(radius);
  CDispWnd* child = BuildWavefrontChild(q);
  if (child) child->m_Type = record.type;
  return child;
}

}  // namespace

// Must run before the first DeriveOrlithDisplay: it sets the zone limit, clears displayRms and
// computes the index from the residual surface. CreateChildDisplay doesn't repeat this, so the
// index and the panel values don't follow later changes of zone or mask.
void PrepareOrlithScreen(CSumWnd& screen, CWFExam& wf, CCTExam& ct, int recordCount, OrlithPairState& s)
{
  PrepareExamPair(wf, ct);
  screen.m_LensIndex = 1;
  // The smallest of the two exams' radii and the fixed cap wins. With radii of 3000 and 3400 and a
  // cap above both, the limit is 3000.
  g_MaxZoneRadius = std::min({wf.m_wavefront.m_r, ct.m_cornealWavefront.m_r, kOrlithRadiusCap});
  CMapSettings* r = screen.m_pMapSettings;
  if (r)
    for (int i = 0; i < recordCount; ++i) r[i].zoneRadius = RoundToInt(wf.m_wavefront.m_r);
  // The panel shows the higher orders whatever mask record 0 holds.
  CMapSettings higherOrders = r ? r[0] : CMapSettings{};
  if (!r) higherOrders.zoneRadius = RoundToInt(wf.m_wavefront.m_r);
  SetMask(higherOrders.mask, kMaskHighOrder);
  DeriveSurfaces(wf, ct, higherOrders, s.display, kOrlithRadiusCap);
  // Copied out at once, because DeriveOrlithDisplay later overwrites s.display with surfaces for
  // the active record's mask and zone.
  s.panelRms[0] = s.display.total.GetTotalRms();
  s.panelRms[1] = s.display.cornea.GetTotalRms();
  s.panelRms[2] = s.display.internal.GetTotalRms();
  std::fill(std::begin(s.displayRms), std::end(s.displayRms), 0.0);
  MakeOrlithSurfaces(ct.m_cornealWavefront, wf.m_wavefront, s.corneaHO, s.totalHO, s.internalHO, s.residual);
  s.orlithRadius = s.residual.m_r;
  s.index = ComputeOrlithIndex(s, s.orlithRadius);
}

double ComputeOrlithIndex(const OrlithPairState& state, double radius)
{
  return ComputeOrlithIndexOfSurface(state.residual, radius);
}

// Recomputes the surfaces on each call, but fills displayRms just while its first entry is zero,
// the value PrepareOrlithScreen leaves there. The corneal warning therefore keeps judging the
// first values taken, even after the user picks a smaller zone or another mask.
void DeriveOrlithDisplay(const CWFExam& wf, const CCTExam& ct, const CMapSettings& active, OrlithPairState& s)
{
  DeriveSurfaces(wf, ct, active, s.display, kOrlithRadiusCap);
  if (s.displayRms[0] != 0.0) return;
  s.displayRms[0] = s.display.total.GetTotalRms();
  s.displayRms[1] = s.display.cornea.GetTotalRms();
  s.displayRms[2] = s.display.internal.GetTotalRms();
}

// Leaves color untouched when it returns false, so callers must test the result. Both limits are
// inclusive: 0.27 gives no warning, 0.28 yellow on screen and 0.45 red. In print the middle band
// is orange.
bool CornealAberrationWarning(double cornealRms, COLORREF& color)
{
  if (cornealRms < 0.28) return false;
  color = cornealRms >= 0.45 ? RGB(255, 0, 0) : g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
  return true;
}

CString OrlithGradeText(double mean, double sd)
{
  CString s;
  s = FormatShown(L"%.1f", OpacityGrade(mean, sd));
  return s;
}

// Falls back to 40 for a size outside the list, so 60 becomes 40, not one of its neighbours. The
// reset default of 70 passes unchanged.
int CheckedLetterSize(int size)
{
  for (int known : {20, 25, 30, 40, 50, 70, 100, 200})
    if (size == known) return size;
  return 40;
}

// The child's main surface is the displayed internal one, which follows mask and zone, while
// secondMtf comes from the residual fixed at opening. If the builder returns a window that isn't a
// CMTFWnd, the cast gives null and just the title is set.
CDispWnd* BuildOrlithMtf(CSumWnd& screen, const RECT& rect, int normalSize, const CMapSettings& record,
                         const OrlithPairState& state, const CString& prefix)
{
  CDispWnd* child =
      BuildPlainChild(screen, rect, normalSize, record, MAP_MTF, state.display.internal, state.display.radius);
  if (!child) return nullptr;
  child->m_TypeLines[0] = prefix + L" - MTF";
  if (auto* mtf = dynamic_cast<CMTFWnd*>(child)) {
    ComputeMtf(state.residual, mtf->secondMtf);
    mtf->contrastLayout = 1;
    mtf->indexValue = state.index;
  }
  return child;
}

CDispWnd* BuildOrlithLetter(CSumWnd& screen, const RECT& rect, int normalSize, CMapSettings& record,
                            const CZernikeSurface& surface, const OrlithPairState& state, const CString& prefix,
                            const CString& indexLabel, bool warn)
{
  record.letterSize = CheckedLetterSize(record.letterSize);
  CDispWnd* child = BuildPlainChild(screen, rect, normalSize, record, MAP_ACUITY, surface, state.display.radius);
  if (!child) return nullptr;
  CString title;
  title.Format(L"%s - Letter", (const wchar_t*)prefix);
  child->m_TypeLines[0] = title;
  child->m_TypeLines[3] = indexLabel;
  // Without warn the letter gets -1 in place of the index, which belongs to the internal optics.
  if (auto* letter = dynamic_cast<CLtrWnd*>(child)) letter->indexValue = warn ? state.index : -1.0;
  COLORREF color = 0;
  if (warn && CornealAberrationWarning(state.displayRms[1], color)) {
    child->m_BottomLeft[10] = L"HIGH CORNEAL ABERRATIONS";
    child->m_BottomLeftColors[10] = color;
  }
  return child;
}

CEyeWnd* BuildOrlithOpacity(CSumWnd& screen, const RECT& rect, int normalSize, const CMapSettings& record, CWFExam& wf)
{
  CEyeWnd* w = BuildOpacityChild(rect, screen, wf, record);
  w->m_SmallButtons = normalSize;
  w->m_ShowLimbus = record.showLimbus;
  CMapSettings own = record;
  const CColorScale& scale = own.GetColorScale();
  // A single colour would make the divisor zero, so below two colours the window keeps the colours
  // and step it has. Five colours give a step of 0.25, spreading them evenly from 0 to 1.
  if (scale.count > 1) {
    w->m_ColorCount = scale.count;
    for (int i = 0; i < kMaxScaleColors; ++i) w->m_Colors[i] = scale.colors[i];
    w->m_Step = 1.0 / (scale.count - 1);
  }
  w->m_TypeLines[1] = w->m_TypeLines[2] = CString();
  if (wf.m_signalStorage == 1 && w->m_k > 0.0) {
    double mean = 0.0, sd = 0.0;
    w->m_Map.GetMeanAndSD(mean, sd);
    w->m_BottomRight[0] = L"Grade = ";
    w->m_BottomRight[1] = OrlithGradeText(mean, sd);
  } else {
    w->m_BottomRight[0] = L"Grade ";
    w->m_BottomRight[1] = L"is unavailable";
  }
  return w;
}

CDispWnd* BuildOrlithTopography(CSumWnd& screen, CCTExam& ct, CMapSettings& record, const OrlithPairState& state,
                                const RECT& rect, int normalSize)
{
  CDispWnd* child =
      BuildPairTopographyChild(screen, ct, record, state.display.cornea, rect, normalSize, state.display.radius, true);
  // The range test relies on the types from MAP_AXIAL to MAP_REFRACTIVE being consecutive. Types
  // outside it keep the builder's title.
  if (child && record.type >= MAP_AXIAL && record.type <= MAP_REFRACTIVE)
    child->m_TypeLines[0] = L"CORNEA  " + child->m_TypeLines[0];
  return child;
}

// Deletes the children before it looks at the records, so the slots are null even when there are
// no records. Returns the index of the first record with normalSize 0, the enlarged one, or -1; if
// two are marked, the lower index wins.
int ClearOrlithChildren(CSumWnd& screen, int count)
{
  for (int i = 0; i < count; ++i) {
    delete screen.m_pDispWnd[i];
    screen.m_pDispWnd[i] = nullptr;
  }
  if (!screen.m_pMapSettings) return -1;
  for (int i = 0; i < count; ++i)
    if (screen.m_pMapSettings[i].normalSize == 0) return i;
  return -1;
}

// Disables the zone button that would lead past a limit. The upper test is >=, because a record's
// zone starts at the wavefront's radius and can lie above g_MaxZoneRadius, say 3500 against 3000;
// the lower one matches 1250 exactly. A null child or button is skipped.
void LimitOrlithZone(CDispWnd* child, int zone)
{
  if (!child) return;
  if (zone >= g_MaxZoneRadius && child->m_ZoneLargerButton) {
    child->m_ZoneLargerButton->m_Enabled = 0;
    child->m_ZoneLargerButton->Repaint();
  }
  if (zone == kSmallestLensZone && child->m_ZoneSmallerButton) {
    child->m_ZoneSmallerButton->m_Enabled = 0;
    child->m_ZoneSmallerButton->Repaint();
  }
}

bool CopyOrlithSiblings(CSumWnd& screen, UINT msg, WPARAM sender, LPARAM lParam)
{
  // No child here has a details button or a zoom that the others follow.
  if (msg != WM_VIEW_ROTATED && msg != WM_SCALE_MIDDLE_SET && msg != WM_SCALE_STEP_SET) return false;
  return CopyToSiblings(screen, msg, sender, lParam);
}

void AddOpacityMenu(CSumWnd& screen, const CMapSettings& r)
{
  if (!screen.m_pMenu) return;
  CXPMenu& menu = *screen.m_pMenu;
  menu.AppendItem(5100, 0, r.normalSize == 0, L"Large window", L"");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendItem(5124, 0, r.showEyeImage != 0, L"Show eye image", L"");
  menu.AppendItem(5127, 0, r.showPupil != 0, L"Show pupil", L"");
  menu.AppendItem(5129, 0, r.showVertex != 0, L"Show corneal vertex", L"");
  menu.AppendItem(5132, 0, r.showLimbus != 0, L"Show limbus", L"");
  menu.AppendItem(5159, 0, r.translucent != 0, L"Translucent map", L"");
  if (CXPMenu* sub = menu.AppendSubMenu(L"Map colors", L"")) {
    CMapSettings copy = r;
    const bool palette = copy.IsDefaultPalette(0);
    sub->AppendItem(5140, palette, 0, L"Default", L"");
    sub->AppendItem(5142, !palette, 0, L"Custom...", L"");
  }
}

// Must stay in step with OrlithLetterAtDefault: a value set here that the test rejects would leave
// "Return to default" in the menu after a reset. The zone radius isn't touched.
void SetOrlithLetterDefaults(CMapSettings& r, int type)
{
  r.type = type;
  r.view3d = 0;
  r.normalSize = 1;
  SetMask(r.mask, kMaskHighOrder);
  r.letterType = 0;
  r.letterSize = 70;
  r.letterRotation = 0;
}

bool OrlithLetterAtDefault(const CMapSettings& r)
{
  return GetMaskType(r.mask) == kMaskHighOrder && r.view3d == 0 && r.letterType == 0 && r.letterSize == 70 &&
         r.letterRotation == 0;
}

// Just stores its arguments. Building waits for Open, because a virtual call from this constructor
// would not reach the derived class's CreateChildDisplay.
COrlithScreen::COrlithScreen(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                             CMapSettings* records, int recordCount)
    : CSumWnd(parent, rect, patient, records), m_pWFExam(wf), m_pCTExam(ct), m_RecordCount(recordCount)
{
}

// Called from the derived constructor once m_Rect is filled. The surfaces must be prepared before
// CreateChildDisplay reads them; if an exam is null, the preparation is skipped and ClearChildren
// stops the build as well.
void COrlithScreen::Open(const RECT& wfPanel)
{
  if (m_pWFExam && m_pCTExam) PrepareOrlithScreen(*this, *m_pWFExam, *m_pCTExam, m_RecordCount, m_Orlith);
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  CreatePanelDetailsButton(m_WFDetailsButton, *this, wfPanel, kToggleWFDetails,
                           m_pMapSettings ? m_pMapSettings[0].hideDetails : 0);
  m_WFDetailsButton.ShowWindow(SW_HIDE);
}

CMapSettings* COrlithScreen::GetActiveMapSettings() { return RecordOfActiveCell(m_RecordCount); }

void COrlithScreen::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  rec->normalSize = rec->normalSize ? 0 : 1;
  Rebuild();
}

void COrlithScreen::AppendMenuEnd(bool coefficients)
{
  if (coefficients) {
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
  if (!IsActiveDisplayDefault()) {
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(kReturnToDefault, 0, 0, L"Return to default", L"");
  }
}

// Old windows go even when false is returned, since the deletion comes before the null checks. A
// false result tells the caller to build nothing.
bool COrlithScreen::ClearChildren(ChildCells& cells)
{
  cells.large = ClearOrlithChildren(*this, m_RecordCount);
  if (!m_pMapSettings || !m_pWFExam || !m_pCTExam) return false;
  // The clamp keeps the index inside the records: with four of them, cell 5 becomes 3 and -1
  // becomes 0.
  cells.active = std::clamp(m_Active, 0, m_RecordCount - 1);
  cells.cells = m_Rect;
  cells.largeCell = m_LargeRect;
  m_LargeWindow = cells.large >= 0 ? 1 : 0;
  return true;
}

void COrlithScreen::OnToggleWFDetails()
{
  if (m_pMapSettings) TogglePanelDetails(*this, m_pMapSettings[0].hideDetails, m_WFDetailsButton);
}

bool COrlithScreen::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // Messages copied to the siblings end here; others go to this map and then to CSumWnd.
  // OnReturnToDefault is virtual, so the pointer in the map reaches the derived class's version.
  if (CopyOrlithSiblings(*this, msg, wParam, lParam)) {
    result = 0;
    return true;
  }
  using namespace korvane::ui;
  using V = COrlithScreen;
  static const MessageMap<V> map{
      MapCommand(kReturnToDefault, &V::OnReturnToDefault),
      MapCommand(kToggleWFDetails, &V::OnToggleWFDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}

CWFCTOrlithWnd::CWFCTOrlithWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                               CMapSettings* records, int screenKind)
    : COrlithScreen(parent, rect, patient, wf, ct, records, 4)
{
  m_ScreenKind = screenKind;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const PairGrid g(*this);
  const double m = g.m, w = g.w, T = g.T, h = g.h;
  // Cells run down the columns: 0 and 1 form the left one, 2 and 3 the middle, 4 and 5 the right,
  // where the two panels are.
  for (int i = 0; i < 6; ++i) m_Rect[i] = g.Cell(i / 2, i % 2);
  m_LargeRect = g.Large();
  // With m at 10 and w at 300, left is 320 and right is 930, so the right-hand frames span two
  // cells and the gap between them.
  const double bottom = T + 2 * h + m, right = 3 * m + 3 * w, left = 2 * m + w;
  // Around the internal column, around the top right pair, around the bottom right pair; the
  // internal column's bottom strip leaves room for the badge.
  const double strips[12][4] = {
      {m - 2, T - 2, m + w + 2, T},          {m - 2, T - 2, m, bottom + 2},
      {m + w, T - 2, m + w + 2, bottom + 2}, {m + 0.38 * w, bottom, m + w + 2, bottom + 2},
      {left - 2, T - 2, right + 2, T},       {left - 2, T - 2, left, T + h + 2},
      {right, T - 2, right + 2, T + h + 2},  {left - 2, T + h, right + 2, T + h + 2},
      {left - 2, T + h + m - 2, right + 2, T + h + m}, {left - 2, T + h + m - 2, left, bottom + 2},
      {right, T + h + m - 2, right + 2, bottom + 2},   {left - 2, bottom, right + 2, bottom + 2},
  };
  for (int i = 0; i < 12; ++i) m_Frames[i] = g.Rect(strips[i][0], strips[i][1], strips[i][2], strips[i][3]);

  Open(m_Rect[4]);
  CreatePanelDetailsButton(m_CTDetailsButton, *this, m_Rect[5], kToggleCTDetails,
                           m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CWFCTOrlithWnd::CreateChildDisplay()
{
  ChildCells c;
  if (!ClearChildren(c)) return;
  CMapSettings* r = m_pMapSettings;
  const int active = c.active;
  const int normal = c.NormalSize();

  // The MTF and the letter show the same aberrations, so whichever is active hands its mask to the
  // other. An active opacity or corneal cell takes record 0's mask, since the surfaces below are
  // derived from the active record.
  if (active == 0) std::memcpy(r[1].mask, r[0].mask, sizeof r[0].mask);
  else if (active == 1) std::memcpy(r[0].mask, r[1].mask, sizeof r[0].mask);
  else std::memcpy(r[active].mask, r[0].mask, sizeof r[0].mask);

  DeriveOrlithDisplay(*m_pWFExam, *m_pCTExam, r[active], m_Orlith);

  if (r[1].type != MAP_INTERNAL_ACUITY) r[1].type = MAP_INTERNAL_ACUITY;
  if (c.Made(0) && r[0].type == MAP_INTERNAL_MTF)
    m_pDispWnd[0] = BuildOrlithMtf(*this, c.Cell(0), normal, r[0], m_Orlith, L"INTERNAL");
  if (c.Made(1))
    m_pDispWnd[1] = BuildOrlithLetter(*this, c.Cell(1), normal, r[1], m_Orlith.display.internal, m_Orlith, L"INTERNAL",
                                      L"Orlith Index", true);
  if (c.Made(2) && r[2].type == MAP_OPACITY)
    m_pDispWnd[2] = BuildOrlithOpacity(*this, c.Cell(2), normal, r[2], *m_pWFExam);
  if (c.Made(3) && r[3].type >= MAP_CT_EYE_IMAGE && r[3].type <= MAP_Z_ELEVATION)
    m_pDispWnd[3] = BuildOrlithTopography(*this, *m_pCTExam, r[3], m_Orlith, c.Cell(3), normal);

  // The zone is shared before the buttons are limited, so that both tests see the same value.
  if (active == 0) r[1].zoneRadius = r[0].zoneRadius;
  else if (active == 1) r[0].zoneRadius = r[1].zoneRadius;
  for (int i = 0; i < 2; ++i) LimitOrlithZone(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), r[i].zoneRadius);
}

void CWFCTOrlithWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pMapSettings || !m_pWFExam || !m_pCTExam) return;
  const CMapSettings& r0 = m_pMapSettings[0];
  const double* rms = m_Orlith.panelRms;
  DrawOrlithInfo(m_Orlith.index, m_pWFExam, m_Rect[4], rms[0], rms[1], rms[2]);
  if (r0.hideDetails2 == 1) {
    DrawCTInfoCompact(m_pCTExam, m_Rect[5]);
  } else {
    int all[22];
    std::fill(std::begin(all), std::end(all), 1);
    DrawCTInfoDetailed(m_pCTExam, all, m_Rect[5]);
  }
  DrawPairLines(*this, *m_pWFExam, *m_pCTExam, m_Orlith.display, g_HasTopography && r0.showAstigAxes);
  if (!m_LargeWindow) {
    const COLORREF frame = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
    for (const RECT& f : m_Frames) m_MemDC.FillSolidRect(&f, frame);
  }
  if (g_Printing || g_ScreenshotTaken)
    for (int i = 0; i < 2; ++i) DrawMaskIcon(GetMaskType(r0.mask), 1, i);
}

void CWFCTOrlithWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& menu = *m_pMenu;
  // Setting splitView first also keeps the 3D item present for type 41, which tests it, so the
  // user can switch 3D off again.
  if (r->view3d) r->splitView = 1;
  const int t = r->type;
  switch (m_Active) {
    case 0: {
      const bool threeD = t == 40 || t == 42 || t == 44 || t == 45 || t == 46 || (t == 41 && r->splitView);
      if (threeD) menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
      menu.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
      menu.AppendMenu(MF_SEPARATOR);
      AddZoneMenu(2);
      AddAberrationMenu();
      if (!r->view3d) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendItem(5420, 0, r->showRadialAverage != 0, L"Radial average curve", L"");
      }
      break;
    }
    case 1:
      menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
      menu.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
      menu.AppendMenu(MF_SEPARATOR);
      AddZoneMenu(2);
      AddAberrationMenu();
      menu.AppendMenu(MF_SEPARATOR);
      AddLetterMenu();
      break;
    case 2:
      AddOpacityMenu(*this, *r);
      break;
    default:
      AddTopographyMenu(*this, *r);
      break;
  }
  AppendMenuEnd(m_Active != 3);
}

bool CWFCTOrlithWnd::IsActiveDisplayDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r || r->normalSize != 1) return r == nullptr;
  switch (m_Active) {
    case 0: return r->view3d == 0 && GetMaskType(r->mask) == kMaskHighOrder && r->showRadialAverage == 1;
    case 1: return OrlithLetterAtDefault(*r);
    case 3: return TopographyAtDefault(*r);
    default: return true;
  }
}

// A mask reset in cell 0 or 1 spreads to the other at the next CreateChildDisplay. The values must
// match those IsActiveDisplayDefault tests.
void CWFCTOrlithWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  switch (m_Active) {
    case 0:
      r->type = MAP_INTERNAL_MTF;
      r->view3d = 0;
      r->normalSize = 1;
      SetMask(r->mask, kMaskHighOrder);
      r->showRadialAverage = 1;
      break;
    case 1:
      SetOrlithLetterDefaults(*r, MAP_INTERNAL_ACUITY);
      break;
    case 2:
      r->type = MAP_OPACITY;
      r->normalSize = 1;
      break;
    default:
      SetTopographyDefaults(*r);
      break;
  }
  Rebuild();
}

void CWFCTOrlithWnd::OnToggleCTDetails()
{
  if (m_pMapSettings) TogglePanelDetails(*this, m_pMapSettings[0].hideDetails2, m_CTDetailsButton);
}

bool CWFCTOrlithWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using V = CWFCTOrlithWnd;
  static const MessageMap<V> map{MapCommand(kToggleCTDetails, &V::OnToggleCTDetails)};
  return map.Dispatch(this, msg, wParam, lParam, result) || COrlithScreen::DispatchMapped(msg, wParam, lParam, result);
}
