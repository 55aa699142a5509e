/*
 * Runs the overview page of both eyes, with the right eye in slots 0 to 2 and the left in 3 to 5.
 * The page works on m_Records, a copy of the caller's four records in which 4 and 5 repeat the two
 * wavefront records for the left eye; Store writes the first four back after each build and on
 * destruction. CreateChildDisplay settles whether the eyes share one zone, builds the displays of
 * each eye and then puts matching maps on one colour scale. m_ZoneStepA carries the zone state
 * from one build to the next, and RepaintMemDC adds labels, exam blocks and dividing rules.
 */
#include "screens/combined/WFCTOUSumWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "display/NewEyeWnd.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/combined/CombinedPair.h"
#include "screens/combined/WFCTIolWnd.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaskHighOrder = 4;
// Used as array index and, times 3, as the first slot of the eye.
constexpr int kOD = 0, kOS = 1;

bool IsCornealType(int t) { return (t >= 30 && t <= 36) || t == 51; }

// Leaves the zone radius alone, unlike the one-eye page's helper of this name: the two eyes may
// hold different zones, so callers copy it where it is wanted.
void TakeMaskAndCentre(CMapSettings& to, const CMapSettings& from)
{
  std::copy(std::begin(from.mask), std::end(from.mask), std::begin(to.mask));
  to.pistonFlag = from.pistonFlag;
  to.tiltFlag = from.tiltFlag;
}

bool RightEye(const CWFExam& wf) { return wf.m_header.eye == 1 || wf.m_header.eye == 4; }

}  // namespace

CEyeWnd* CreateOverviewEyeWnd(const RECT& rect, CWnd* parent, int fieldRadius)
{
  return new CNewEyeWnd(rect, parent, fieldRadius);
}

// The base class gets no records; m_pMapSettings is pointed at the private copy once that is
// filled.
CWFCTOUSumWnd::CWFCTOUSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfA, CWFExam* wfB,
                             CCTExam* ctA, CCTExam* ctB, CMapSettings* records)
    : CSumWnd(parent, rect, patient, nullptr), m_pStored(records)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Layout();
  if (m_pStored) std::copy(m_pStored, m_pStored + 4, m_Records);
  m_Records[4] = m_Records[1];
  m_Records[5] = m_Records[2];
  m_pMapSettings = m_Records;

  if (wfA) {
    // The eye code of wfA alone decides the sides and wfB takes the other one, so the caller has
    // to pass exams of two different eyes.
    const bool right = RightEye(*wfA);
    (right ? m_pWFExamOD : m_pWFExamOS) = wfA;
    (right ? m_pCTExamOD : m_pCTExamOS) = ctA;
    (right ? m_pWFExamOS : m_pWFExamOD) = wfB;
    (right ? m_pCTExamOS : m_pCTExamOD) = ctB;
  }
  m_BothEyes = 1;
  const double ro = m_pWFExamOD ? m_pWFExamOD->m_wavefront.m_r : 0.0;
  const double rs = m_pWFExamOS ? m_pWFExamOS->m_wavefront.m_r : 0.0;
  // The common limit is the smaller fit, for example 2900 for fits of 3200 and 2900. Each eye's
  // own limit goes to g_MaxZoneRadius1 and 2, which CreateChildDisplay reads for the zone buttons.
  g_MaxZoneRadius = m_pWFExamOD && m_pWFExamOS ? std::min(ro, rs) : m_pWFExamOD ? ro : m_pWFExamOS ? rs : 5000.0;
  if (m_pWFExamOD) g_MaxZoneRadius1 = ro;
  if (m_pWFExamOS) g_MaxZoneRadius2 = rs;
  // Taken from the larger fit so that both wavefront maps are drawn at one scale: 3200 and 2900
  // give 4000.
  m_WFFieldRadius = (int)(std::trunc((std::max(ro, rs) + 1000.0) / 1000.0) * 1000.0);
  // Tells the first CreateChildDisplay to start each eye at its own fitted radius.
  m_ZoneStepA = kZoneStepNotSet;
  if (m_pWFExamOD && m_pCTExamOD) PairLimbusAndAngles(*m_pWFExamOD, *m_pCTExamOD);
  if (m_pWFExamOS && m_pCTExamOS) PairLimbusAndAngles(*m_pWFExamOS, *m_pCTExamOS);

  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFCTOUSumWnd::~CWFCTOUSumWnd() { Store(); }

// Each eye gets three of the six columns, the small displays left of the large one. For 1600 by
// 1000, u = 10 and c = 258.3: the right eye's large map spans 278 to 795, the left eye's 1073 to
// 1590, and the divider at m_XD = 800 falls midway in the gap from 795 to 805.
void CWFCTOUSumWnd::Layout()
{
  const double W = m_w, H = m_h, u = 0.01 * H;
  const double T = 0.03 * H * 3 + u, A = T + 3 * u, c = (W - 5 * u) / 6, r = (H - T - 4 * u) / 4, R2 = 2 * r + u,
               B = A + R2, Y = B + 0.4 * R2;
  const auto R = RoundedRect;
  m_XE = RoundToInt(6 * c + 4 * u);
  m_XD = RoundToInt(3 * c + 2.5 * u);
  m_YB = RoundToInt(H - u);
  m_EyeLabel[kOD] = R(u, T - 2 * u, 3 * c + 2 * u, A - u);
  m_EyeLabel[kOS] = R(3 * c + 3 * u, T - 2 * u, 6 * c + 4 * u, A - u);
  m_Rect[0] = R(c + 2 * u, A, 3 * c + 2 * u, B);
  m_Rect[1] = R(u, A, c + u, A + r);
  m_Rect[2] = R(u, A + r + u, c + u, B);
  m_Rect[3] = R(4 * c + 4 * u, A, 6 * c + 4 * u, B);
  m_Rect[4] = R(3 * c + 3 * u, A, 4 * c + 3 * u, A + r);
  m_Rect[5] = R(3 * c + 3 * u, A + r + u, 4 * c + 3 * u, B);
  // The OS blocks start one gap further right than the OD ones: the divider runs between.
  const double left[2] = {u, 3 * c + 3 * u}, mid[2] = {2 * c + 2 * u, 5 * c + 4 * u};
  for (int e = 0; e < 2; ++e) {
    const double right = e == kOD ? 3 * c + 2 * u : 6 * c + 4 * u;
    m_WFBlock[e] = R(left[e], B + u, left[e] + 2 * c, Y);
    m_CTBlock[e] = R(left[e], Y + u, left[e] + 2 * c, H - u);
    m_Complaints[e] = R(mid[e], B + u, right, Y);
    m_Angles[e] = R(mid[e], Y + u, right, H - u);
  }
}

CMapSettings* CWFCTOUSumWnd::GetActiveMapSettings()
{
  if (m_Active < 0 || m_Active > 5) return nullptr;
  // Both eyes' displays of a column share one record here: slot 4 yields record 1, not record 4.
  return &m_Records[m_Active % 3];
}

void CWFCTOUSumWnd::Store()
{
  // Records 4 and 5 are working copies and are not written back.
  if (m_pStored) std::copy(m_Records, m_Records + 4, m_pStored);
}

void CWFCTOUSumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// Rebuilds the page in a fixed order: repair the record types, settle the zones, build the eyes,
// share the scales, set the zone limits, store. Zones have to be final before a display is built,
// and both eyes must exist before scales can be shared.
void CWFCTOUSumWnd::CreateChildDisplay()
{
  for (CMemWnd*& d : m_pDispWnd) {
    delete d;
    d = nullptr;
  }
  CMapSettings* r = m_Records;
  if (!IsCornealType(r[0].type)) r[0].type = MAP_AXIAL;
  if (r[0].type == MAP_CORNEA_RMS && r[0].view3d) r[0].splitView = 1;
  if (r[0].type == 51) r[0].view3d = 0;
  if (r[1].type != MAP_WAVEFRONT) r[1].type = MAP_REFRACTION;
  // 14 and 12 are the letter chart and point spread of the whole eye, 50 and 37 those of the
  // cornea. Another value falls back to the corneal chart.
  if (r[2].type != 14 && r[2].type != 12 && r[2].type != 50 && r[2].type != 37) r[2].type = 50;
  CorrectLetterValues(r[2]);

  const bool od = m_pWFExamOD != nullptr, os = m_pWFExamOS != nullptr;
  const double Ro = od ? m_pWFExamOD->m_wavefront.m_r : 0.0, Rs = os ? m_pWFExamOS->m_wavefront.m_r : 0.0;
  // k names the eye with the larger fit, 1 right and 2 left; it is 0 for equal fits or a single
  // eye, where no zone can suit one eye and exceed the other.
  const int k = od && os && Ro > Rs ? 1 : od && os && Rs > Ro ? 2 : 0;
  const int Zs = RoundToInt(od && os ? std::min(Ro, Rs) : od ? Ro : Rs);
  static const int kWavefrontRecords[4] = {1, 2, 4, 5};

  // Runs on the first build alone, because m_ZoneStepA is 0 or 1 from then on and the zones chosen
  // later are kept.
  if (m_ZoneStepA == kZoneStepNotSet) {
    if (od) r[1].zoneRadius = r[2].zoneRadius = RoundToInt(Ro);
    if (os) r[4].zoneRadius = r[5].zoneRadius = RoundToInt(Rs);
  }
  int link = 1;
  if (k != 0) {
    if (r[4].zoneRadius == 0) {
      for (int i : {2, 4, 5}) TakeMaskAndCentre(r[i], r[1]);
    } else {
      // A corneal display holds no zone to compare, so its mask goes to the other records and the
      // larger eye's wavefront map becomes the active display.
      if (m_Active == 0 || m_Active == 3) {
        for (int i = 1; i < 6; ++i) TakeMaskAndCentre(r[i], r[0]);
        m_Active = k == 1 ? 1 : 4;
      }
      const CMapSettings& a = r[m_Active];
      // The active zone is larger than the smaller eye covers, so the eyes are unlinked. With fits
      // of 3200 and 2900 and an active zone of 3200, the right eye's records take 3200 and the
      // left eye's keep their zone; masks are still shared. At 2500 the eyes stay linked and the
      // block below gives 2500 to both.
      if (a.zoneRadius > Zs) {
        link = 0;
        for (int i : kWavefrontRecords) {
          r[i].normalSize = 1;
          r[i].view3d = 0;
          // Stands after the two flags, which the active record needs as well.
          if (i == m_Active) continue;
          TakeMaskAndCentre(r[i], a);
          if ((k == 1 && i < 3) || (k == 2 && i > 3)) r[i].zoneRadius = a.zoneRadius;
        }
      }
    }
  }
  if (link == 1) {
    // A corneal display's record holds no wavefront zone: with one of them active the
    // wavefront records follow the first eye's own.
    const int lead = m_Active % 3 != 0 ? m_Active : od ? 1 : 4;
    const CMapSettings a = r[lead];
    for (int i : kWavefrontRecords) {
      r[i].normalSize = 1;
      r[i].view3d = 0;
      if (i == lead) continue;
      r[i].zoneRadius = a.zoneRadius;
      TakeMaskAndCentre(r[i], a);
    }
  }
  m_ZoneStepA = link;
  // Z1 and Z2 are the eyes' separate zones, Zc the common one, each cut to the fits it must
  // respect. Zc is also held to 5000.
  double Z1 = r[1].zoneRadius, Z2 = r[4].zoneRadius, Zc = std::min(5000.0, (double)r[1].zoneRadius);
  if (od) Z1 = std::min(Ro, Z1), Zc = std::min(Zc, Ro);
  if (os) Z2 = std::min(Rs, Z2), Zc = std::min(Zc, Rs);
  // Set when the eyes are linked at the whole of the smaller fit: with Zs = 2900, a zone of 2900
  // gives 1 and 2500 gives 0.
  m_ZoneStepB = link == 1 && Zc == Zs ? 1 : 0;

  if (od) CreateWavefrontPair(kOD, link ? Zc : Z1);
  if (os) CreateWavefrontPair(kOS, link ? Zc : Z2);
  // The wavefront exam is required too, because the corneal display is limited to its fitted
  // radius.
  if (m_pCTExamOD && od) CreateCornealDisplay(kOD);
  if (m_pCTExamOS && os) CreateCornealDisplay(kOS);
  // Needs the maps of both eyes, since the common step follows the wider span.
  ShareScales();

  for (int e = 0; e < 2; ++e) {
    if (!(e == kOD ? m_pCTExamOD : m_pCTExamOS)) continue;
    const double limit = std::trunc(e == kOD ? g_MaxZoneRadius1 : g_MaxZoneRadius2);
    for (int d : {1, 2}) {
      const int slot = 3 * e + d;
      ApplyZoneLimits(dynamic_cast<CDispWnd*>(m_pDispWnd[slot]), r[slot].zoneRadius, limit);
    }
  }
  Store();
}

void CWFCTOUSumWnd::CreateWavefrontPair(int eye, double zone)
{
  CWFExam& wf = *(eye == kOD ? m_pWFExamOD : m_pWFExamOS);
  CCTExam* ct = eye == kOD ? m_pCTExamOD : m_pCTExamOS;
  const CMapSettings& mask = m_Records[1];
  CZernikeSurface total = wf.m_wavefront;
  total.RescaleToRadius(zone);
  MaskSurface(total, mask);
  // Without a topography exam the corneal types show the total wavefront.
  CZernikeSurface cornea = total;
  if (ct) {
    cornea = ct->m_cornealWavefront;
    cornea.RescaleToRadius(zone);
    MaskSurface(cornea, mask);
  }
  const int first = 3 * eye + 1;
  m_Surfaces[first] = m_Surfaces[first + 1] = total;
  for (int d = 0; d < 2; ++d) {
    const int slot = first + d;
    // A copy, because the builder knows the corneal types 37 and 50 only as plain point spread and
    // acuity: the type is swapped for the build, the corneal surface passed in, and the original
    // number put back on the finished display.
    CMapSettings plain = m_Records[1 + d];
    const int type = plain.type;
    const bool corneal = type == 37 || type == 50;
    if (type == 37) plain.type = MAP_PSF;
    if (type == 50) plain.type = MAP_ACUITY;
    WFChildRequest q;
    q.rect = m_Rect[slot];
    q.parent = this;
    q.record = &plain;
    q.surface = corneal ? &cornea : &m_Surfaces[slot];
    q.exam = &wf;
    q.normalSize = 1;
    q.zoneText = ZoneText(zone, 0);
    q.makeEyeWnd = [this](const RECT& r, CWnd* p) { return CreateOverviewEyeWnd(r, p, m_WFFieldRadius); };
    CDispWnd* child = BuildWavefrontChild(q);
    if (!child) continue;
    child->m_Type = type;
    if (type == 37) child->m_TypeLines[0] = L"Point Spread Function - Cornea";
    LiftMapCaption(*child);
    m_pDispWnd[slot] = child;
  }
}

void CWFCTOUSumWnd::CreateCornealDisplay(int eye)
{
  CWFExam& wf = *(eye == kOD ? m_pWFExamOD : m_pWFExamOS);
  CCTExam* ct = eye == kOD ? m_pCTExamOD : m_pCTExamOS;
  CMapSettings& r0 = m_Records[0];
  // The map stays within 5000, the corneal fit and the same eye's wavefront fit, then within the
  // chosen zone. Fits of 4500 and 3200 with a zone of 2500 give 2500.
  double Rk = std::min({5000.0, ct->m_cornealWavefront.m_r, wf.m_wavefront.m_r});
  const int own = eye == kOD ? 1 : 4;
  if (m_Records[own].zoneRadius != 0) Rk = std::min(Rk, (double)m_Records[own].zoneRadius);
  // The active record counts only if its display belongs to this eye: slots 1 and 2 for the right,
  // 4 and 5 for the left.
  if (m_Active == own || m_Active == own + 1) Rk = std::min(Rk, (double)m_Records[m_Active].zoneRadius);
  const int slot = 3 * eye;
  CZernikeSurface& s = m_Surfaces[slot];
  s = ct->m_cornealWavefront;
  s.RescaleToRadius(Rk);
  MaskSurface(s, r0);
  CTChildChoices choices;
  choices.normalSize = r0.normalSize;
  choices.okulix = 0;
  // One fixed field radius for both eyes keeps the two corneal maps at the same magnification.
  choices.makeEyeWnd = [](const RECT& r, CWnd* p) { return CreateOverviewEyeWnd(r, p, 5000); };
  CDispWnd* child = BuildCTChild(m_Rect[slot], this, ct, r0, s, Rk, choices);
  m_pDispWnd[slot] = child;
  if (!child) return;
  auto* map = dynamic_cast<CEyeWnd*>(child);
  if (map && r0.type >= MAP_AXIAL && r0.type <= MAP_REFRACTIVE && !r0.view3d) {
    map->m_Circles.Create(1);
    map->m_Circles[0].r = Rk;
    map->m_Circles[0].color = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  }
}

// Gives the two corneal maps one middle and step, and the two wavefront maps one step, so that a
// colour means the same value in both eyes.
void CWFCTOUSumWnd::ShareScales()
{
  CMapSettings& r0 = m_Records[0];
  // The eye image and the keratometry display have no map, and the RMS display no colour
  // scale: their records' smallest step is 0 and nothing can be scaled by it.
  const int t = r0.type;
  if (t >= MAP_AXIAL && t <= MAP_CORNEA_WAVEFRONT) {
    std::vector<CEyeWnd*> maps;
    for (int slot : {0, 3})
      if (auto* m = dynamic_cast<CEyeWnd*>(m_pDispWnd[slot])) maps.push_back(m);
    // The automatic middle is taken from the right eye's topography, or from the left's when there
    // is no right one.
    const CCTExam* source = m_pCTExamOD ? m_pCTExamOD : m_pCTExamOS;
    if (!maps.empty() && source) {
      const double middle = CTScaleMiddle(r0, CTAutoMiddle(*source, r0));
      double span = 0.0;
      // The wider span wins: spans of 6 and 9 set the step from 9, so the range of neither map is
      // cut short.
      for (CEyeWnd* m : maps) span = std::max(span, CTMapSpan(*m, middle, r0));
      const double step = CTScaleStep(r0, span);
      for (CEyeWnd* m : maps) SetCTColorScale(*m, r0, middle, step);
    }
  }
  std::vector<CEyeWnd*> wavefront;
  for (int slot : {1, 4})
    if (auto* m = dynamic_cast<CEyeWnd*>(m_pDispWnd[slot])) wavefront.push_back(m);
  if (!wavefront.empty()) ShareColorStep(m_Records[1], wavefront);
}

void CWFCTOUSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const COLORREF ink = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  CMFont font(RoundToInt(4.5 * m_u), 400, L"Arial");
  DrawTextAligned(m_MemDC, L"OD", m_EyeLabel[kOD], &font, ink, 1, (COLORREF)-1);
  DrawTextAligned(m_MemDC, L"OS", m_EyeLabel[kOS], &font, ink, 1, (COLORREF)-1);
  for (int e = 0; e < 2; ++e) {
    CWFExam* wf = e == kOD ? m_pWFExamOD : m_pWFExamOS;
    CCTExam* ct = e == kOD ? m_pCTExamOD : m_pCTExamOS;
    // The eye labels are drawn regardless, but the text blocks need both exams of the eye.
    if (!wf || !ct) continue;
    DrawWFBrief(wf, m_WFBlock[e]);
    DrawCTBrief(ct, m_CTBlock[e]);
    DrawVisualComplaints(wf, m_Complaints[e], 8);
    DrawAngleDistances(wf, m_Angles[e]);
  }
  for (int slot = 0; slot < 6; ++slot)
    if (auto* cell = dynamic_cast<CDispWnd*>(m_pDispWnd[slot])) DrawLiftedCaption(*this, *cell);
  const int y = m_EyeLabel[kOD].top, x0 = RoundToInt(m_u);
  // The rule breaks a unit off the header's logo where it would run through it.
  const CRect logo = HeaderLogoRect();
  // Tests whether the two-pixel rule crosses the logo. With a rule from 10 to 1590, a logo from
  // 700 to 900 and a gap of 10, the pieces run 10 to 690 and 910 to 1590. The max and min keep a
  // piece from getting a negative width when the logo reaches an end.
  if (!logo.IsRectEmpty() && logo.top <= y && y - 1 < logo.bottom && logo.left < m_XE && logo.right > x0) {
    const int gap = RoundToInt(m_u), before = std::max(x0, (int)logo.left - gap), after = std::min(m_XE, (int)logo.right + gap);
    m_MemDC.FillSolidRect(x0, y - 1, before - x0, 2, ink);
    m_MemDC.FillSolidRect(after, y - 1, m_XE - after, 2, ink);
  } else {
    m_MemDC.FillSolidRect(x0, y - 1, m_XE - x0, 2, ink);
  }
  // So does the divider, which starts under the logo where it would start in it.
  int top = y;
  if (!logo.IsRectEmpty() && logo.left <= m_XD && m_XD - 1 < logo.right && logo.top <= y && y < logo.bottom)
    top = (int)logo.bottom + RoundToInt(m_u);
  m_MemDC.FillSolidRect(m_XD - 1, top, 2, m_YB - top, ink);
}

void CWFCTOUSumWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& menu = *m_pMenu;
  const int column = m_Active % 3, t = r->type;
  if (column == 0) {
    AddCornealMapMenu(*this, *r);
  } else if (column == 1) {
    AddWavefrontMapMenu(*this, *r);
  } else {
    // Chart and point spread are ticked for the whole-eye and the corneal type alike; the Corneal
    // Only entry tells the two apart.
    menu.AppendItem(5059, t == 14 || t == 50, 0, L"Visual Acuity Chart", L"");
    menu.AppendItem(5058, t == 12 || t == 37, 0, L"Point Spread Function", L"");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(kCornealOnly, 0, t == 50 || t == 37, L"Corneal Only", L"");
    menu.AppendMenu(MF_SEPARATOR);
    AddZoneMenu(1);
    AddAberrationMenu();
    menu.AppendMenu(MF_SEPARATOR);
    AddLetterMenu();
  }
  if (!IsDefaultColumn(column)) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(kReturnToDefault, 0, 0, L"Return to default", L"");
  }
}

bool CWFCTOUSumWnd::IsDefaultColumn(int column)
{
  CMapSettings& r = m_Records[column];
  switch (column) {
    case 0:
      return AxialColumnAtDefault(r);
    case 1:
      return r.type == MAP_REFRACTION && GetMaskType(r.mask) == kMaskHighOrder && r.pistonFlag == 0 &&
             r.tiltFlag == 0 && r.IsDefaultPalette(1);
    default:
      return LetterColumnAtDefault(r);
  }
}

void CWFCTOUSumWnd::OnReturnToDefault()
{
  if (m_Active < 0 || m_Active > 5) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int column = m_Active % 3;
  CMapSettings& r = m_Records[column];
  r.viewChoice = 0;
  switch (column) {
    case 0:
      SetAxialColumnDefaults(r);
      break;
    case 1:
      SetRefractionColumnDefaults(r);
      break;
    default:
      SetLetterColumnDefaults(r);
      break;
  }
  // Makes the right eye's slot active, because CreateChildDisplay copies from the active record.
  // If slot 4 stayed active, record 4 with its old mask and zone would overwrite the record 1 just
  // reset.
  m_Active = column;
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

// Swaps the type with its partner, 14 with 50 and 12 with 37, so the same command switches the
// corneal view on and off.
void CWFCTOUSumWnd::OnCornealOnly()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  static const int kPairs[2][2] = {{14, 50}, {12, 37}};
  for (const auto& p : kPairs) {
    if (r->type == p[0]) r->type = p[1];
    else if (r->type == p[1]) r->type = p[0];
    else continue;
    break;
  }
  Rebuild();
}

// Passes a new scale middle to the same map of the other eye, three slots away: 0 with 3, 1 with
// 4. It needs both topography exams and an eye map in both slots.
LRESULT CWFCTOUSumWnd::OnScaleMiddleSet(WPARAM sender)
{
  if (!m_pCTExamOD || !m_pCTExamOS) return 0;
  for (int from : {0, 1, 3, 4}) {
    if (!m_pDispWnd[from] || (WPARAM)m_pDispWnd[from] != sender) continue;
    const int to = from < 3 ? from + 3 : from - 3;
    auto* a = dynamic_cast<CEyeWnd*>(m_pDispWnd[from]);
    auto* b = dynamic_cast<CEyeWnd*>(m_pDispWnd[to]);
    if (a && b) {
      b->m_Middle = a->m_Middle;
      b->Repaint();
    }
  }
  return 0;
}

LRESULT CWFCTOUSumWnd::OnScaleStepSet(WPARAM sender) { return ShareStepOfEyeMaps(*this, sender); }

bool CWFCTOUSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_SCALE_MIDDLE_SET) {
    result = OnScaleMiddleSet(wParam);
    return true;
  }
  if (msg == WM_SCALE_STEP_SET) {
    result = OnScaleStepSet(wParam);
    return true;
  }
  using namespace korvane::ui;
  using V = CWFCTOUSumWnd;
  static const MessageMap<V> map{
      MapCommand(kReturnToDefault, &V::OnReturnToDefault),
      MapCommand(kCornealOnly, &V::OnCornealOnly),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
