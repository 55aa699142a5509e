/*
 * Shows a right-eye and a left-eye exam side by side, each with a map, a point spread function and
 * a letter, plus panels and a zone slider. Cells 0 to 2 belong to the right eye and 3 to 5 to the
 * left. Handlers write zones into the six records, CreateChildDisplay decides whether the eyes
 * share one zone and builds the cells through EyeRequests, and the picture is then refreshed. Both
 * sliders use the larger exam's radius as their scale, so equal knob positions mean equal zones.
 * The smaller eye stops at its cap.
 */
#include "screens/wavefront/WFQuenbyVfaWnd.h"

#include "display/DispWnd.h"
#include "display/TypeSize.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/wavefront/WFChildBuilder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kSliderOD = 333, kSliderOS = 334;
const int kAllLines[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The two flags belong to the mask: copying the terms without them would leave two cells treating
// the centre terms differently.
void CopyMask(CMapSettings& to, const CMapSettings& from)
{
  std::memcpy(to.mask, from.mask, sizeof(to.mask));
  to.pistonFlag = from.pistonFlag;
  to.tiltFlag = from.tiltFlag;
}

}  // namespace

CWFQuenbyVfaWnd::CWFQuenbyVfaWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                                 CMapSettings* records)
    : CQuenbySumWnd(parent, rect, patient, records)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // Six units of width c and five gaps fill the width. Each eye takes three units: 1.7 for the
  // map, 1 for the small cells and 0.3 for the zone column. The height h spans two small cells and
  // the gap between them, so these end level with the map.
  const double T = 0.09 * H + u, c = (W - 5 * u) / 6, g = (H - T - 4 * u) / 4, h = u + 2 * g, m = 1.7 * c;
  const auto R = RoundedRect;
  m_Rect[0] = R(u, T, u + m, T + h);
  m_Rect[1] = R(2 * u + m, T, 2 * u + 2.7 * c, T + g);
  m_Rect[2] = R(2 * u + m, T + g + u, 2 * u + 2.7 * c, T + h);
  m_Rect[3] = R(3 * u + 3 * c, T, 3 * u + 4.7 * c, T + h);
  m_Rect[4] = R(4 * u + 4.7 * c, T, 4 * u + 5.7 * c, T + g);
  m_Rect[5] = R(4 * u + 4.7 * c, T + g + u, 4 * u + 5.7 * c, T + h);
  infoOD = R(u, T + h + u, u + 2 * c, T + 2 * h + u);
  infoOS = R(3 * u + 3 * c, T + h + u, 3 * u + 5 * c, T + 2 * h + u);
  complaintsOD = R(2 * u + 2 * c, T + h + u, 2 * u + 3 * c, T + 2 * h + u);
  complaintsOS = R(4 * u + 5 * c, T + h + u, 4 * u + 6 * c, T + 2 * h + u);
  // The left edge of each eye's zone column; its slider takes the middle half, from 0.075 c to
  // 0.225 c.
  const double x0[2] = {2 * u + 2.7 * c, 4 * u + 5.7 * c};
  columnOD = R(x0[0], T, x0[0] + 0.3 * c, T + h);
  columnOS = R(x0[1], T, x0[1] + 0.3 * c, T + h);
  const double Y1 = T + 0.2 * h, Y2 = T + 0.8 * h;
  sliderTop = RoundToInt(Y1);
  sliderBottom = RoundToInt(Y2);
  middleX = m_w / 2;
  sliderRectOD = R(x0[0] + 0.075 * c, Y1, x0[0] + 0.225 * c, Y2);
  sliderRectOS = R(x0[1] + 0.075 * c, Y1, x0[1] + 0.225 * c, Y2);
  labelRectOD = R(x0[0], Y1 - 49.5, x0[0] + 0.3 * c, Y1 - 27);
  labelRectOS = R(x0[1], Y1 - 49.5, x0[1] + 0.3 * c, Y1 - 27);

  // The eye stated in the header picks the slot, so the order of the two arguments doesn't matter.
  // With two exams of one eye the later would take it.
  for (CWFExam* e : {first, second})
    if (e) (e->m_header.IsOD() ? odExam : osExam) = e;
  m_TwoExams = 1;
  const double rOD = odExam ? odExam->m_wavefront.m_r : 0.0, rOS = osExam ? osExam->m_wavefront.m_r : 0.0;
  g_MaxZoneRadius1 = rOD;
  g_MaxZoneRadius2 = rOS;
  if (odExam && osExam) {
    // Two limits: the smaller radius is the largest zone both eyes can show, the larger one is the
    // scale of both sliders.
    g_MaxZoneRadius = std::min(rOD, rOS);
    maxRadius = std::max(rOD, rOS);
  } else if (odExam || osExam) {
    g_MaxZoneRadius = maxRadius = std::max(rOD, rOS);
  } else {
    g_MaxZoneRadius = 5000.0;
  }
  if (odExam) zoneLabelOD = quenby::ZoneLabel(rOD);
  if (osExam) zoneLabelOS = quenby::ZoneLabel(rOS);

  if (odExam) {
    // The cap is the knob position of the eye's own radius on the common scale. With radii of 3000
    // and 2500 the first eye gets 1.0 and the second a value below it; OnSlider relies on this to
    // tell the two apart.
    capOD = maxRadius <= rOD ? 1.0 : quenby::KnobFromZone(rOD, maxRadius);
    quenby::CreateZoneSlider(zoneSliderOD, this, kSliderOD, sliderRectOD, capOD);
    quenby::CreatePictureButton(maxZoneButtonOD, this, 335,
                                R(x0[0] + 0.075 * c, Y1 - 22.5, x0[0] + 0.225 * c, Y1 - 4.5), 322, nullptr);
    quenby::CreatePictureButton(minZoneButtonOD, this, 337,
                                R(x0[0] + 0.075 * c, Y2 + 7.2, x0[0] + 0.225 * c, Y2 + 25.2), 321, nullptr);
  }
  if (osExam) {
    capOS = maxRadius <= rOS ? 1.0 : quenby::KnobFromZone(rOS, maxRadius);
    quenby::CreateZoneSlider(zoneSliderOS, this, kSliderOS, sliderRectOS, capOS);
    quenby::CreatePictureButton(maxZoneButtonOS, this, 336,
                                R(x0[1] + 0.075 * c, Y1 - 22.5, x0[1] + 0.225 * c, Y1 - 4.5), 322, nullptr);
    quenby::CreatePictureButton(minZoneButtonOS, this, 338,
                                R(x0[1] + 0.075 * c, Y2 + 7.2, x0[1] + 0.225 * c, Y2 + 25.2), 321, nullptr);
  }
  CreateChildDisplay();
  if (odExam) quenby::SetZoneTicks(zoneSliderOD, maxRadius);
  if (osExam) quenby::SetZoneTicks(zoneSliderOS, maxRadius);
  Refresh();
  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails : 0;
  if (odExam) CreateExamDetailsButton(*this, 0, infoOD, 362, compact);
  if (osExam) CreateExamDetailsButton(*this, 1, infoOS, 364, compact);
  ShowWindow(SW_SHOW);
  links.Create(this, L"  Link to Refraction analysis");
  SetArrowCursor();
}

CWFQuenbyVfaWnd::~CWFQuenbyVfaWnd() = default;

CMapSettings* CWFQuenbyVfaWnd::GetActiveMapSettings() { return RecordOfActiveCell(6, 3); }

// Brings the records into line, settles the zones, then builds the cells. Without a record or an
// exam the cells stay empty. Records 0 to 2 give the look of both eyes, while record 3 supplies
// the left eye's zone when the zones differ.
void CWFQuenbyVfaWnd::CreateChildDisplay()
{
  int grids[6];
  for (int i = 0; i < 6; ++i) {
    // Read before the window is deleted, since the request for the same cell passes it on to the
    // successor below.
    grids[i] = PictureGridOf(m_pDispWnd[i]);
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  CMapSettings* r = m_pMapSettings;
  if (!r || (!odExam && !osExam)) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The active cell indexes the records from here on, so a value outside 0 to 5 falls back to the
  // first map.
  if (m_Active < 0 || m_Active > 5) m_Active = 0;
  // A mask chosen in the menu (on record active mod 3) reaches the own record of a left-eye cell.
  SetMask(r[m_Active].mask, GetMaskType(r[m_Active % 3].mask));
  const int mask0 = GetMaskType(r[0].mask);
  // Kinds 0, 1, 4 and 9 are kept; with another kind the three shared records fall back to 0 with
  // both centre flags set.
  if (mask0 != 0 && mask0 != 1 && mask0 != 4 && mask0 != 9)
    for (int i = 0; i < 3; ++i) {
      SetMask(r[i].mask, 0);
      r[i].pistonFlag = r[i].tiltFlag = 1;
    }
  if (!r[0].IsDefaultPalette(0) && !r[0].IsDefaultPalette(1)) r[0].SetDefaultColors(1);
  if (r[0].type != MAP_WAVEFRONT) r[0].type = MAP_REFRACTION;
  // Cells 1 and 2 have fixed contents, so their types are written at each build; cell 0 may choose
  // between wavefront and refraction.
  r[1].type = MAP_PSF;
  r[2].type = MAP_ACUITY;
  CheckLetterRecord(r[2], 40);

  const double rOD = odExam ? odExam->m_wavefront.m_r : 0.0, rOS = osExam ? osExam->m_wavefront.m_r : 0.0;
  const int s = RoundToInt(odExam && osExam ? std::min(rOD, rOS) : std::max(rOD, rOS));
  const bool differ = odExam && osExam && rOD != rOS;
  int& linked = zonesLinked();
  // A value other than 0 or 1 means the zones were not settled yet. Each eye starts at its own
  // radius and the larger eye's map becomes active, so that its record leads below.
  if (linked != 0 && linked != 1) {
    m_Active = odExam && osExam && rOS > rOD ? 3 : 0;
    for (int i = 0; i < 3; ++i) {
      if (odExam) r[i].zoneRadius = RoundToInt(rOD);
      if (osExam) r[3 + i].zoneRadius = RoundToInt(rOS);
    }
  }
  // Bound after the lines above, which may still change the active cell.
  CMapSettings& own = r[m_Active];
  auto flatten = [&] {
    for (int i = 0; i < 6; ++i) {
      r[i].normalSize = 1;
      r[i].view3d = 0;
    }
  };
  // Linked is the normal state. It ends when the radii differ and the active record reaches the
  // smaller radius. With radii of 3000 and 2500, a zone of 2000 stays linked and both eyes show
  // 2000, while 2700 unlinks them and they show 2700 and 2500.
  linked = 1;
  if (differ) {
    // A left record still at 0 has no zone to offer, so the six records start from the smaller
    // radius, which both eyes can show.
    if (r[3].zoneRadius == 0) {
      for (int i = 0; i < 6; ++i) r[i].zoneRadius = s;
      flatten();
      for (int i = 1; i < 6; ++i) CopyMask(r[i], r[0]);
    } else if (own.zoneRadius >= s) {
      linked = 0;
      flatten();
      for (int i = 0; i < 6; ++i)
        if (i != m_Active) CopyMask(r[i], own);
    }
  }
  if (linked == 1) {
    flatten();
    // The active record leads and the other five take its zone and mask.
    for (int i = 0; i < 6; ++i)
      if (i != m_Active) {
        r[i].zoneRadius = own.zoneRadius;
        CopyMask(r[i], own);
      }
  }
  double zOD, zOS;
  if (linked == 1) {
    // The record holds rounded values, so the zone is held to the exact radius of each exam
    // present.
    double z = std::min(5000.0, (double)r[0].zoneRadius);
    if (odExam) z = std::min(z, rOD);
    if (osExam) z = std::min(z, rOS);
    zOD = zOS = z;
  } else {
    // Unlinked, each eye is limited by its own radius alone: with 2700 in the records, an eye of
    // 2500 still shows 2500.
    zOD = std::min(rOD, (double)r[0].zoneRadius);
    zOS = std::min(rOS, (double)r[3].zoneRadius);
  }
  // The six cells are computed side by side.
  CMapSettings shown[6];
  // The requests point into shown, which is why that array lives here and not in EyeRequests,
  // where it would be gone before the build. The list of cells runs parallel to the requests and
  // tells where each child belongs.
  std::vector<WFChildRequest> requests;
  std::vector<int> cells;
  if (odExam) EyeRequests(0, zOD, shown, requests, cells);
  if (osExam) EyeRequests(1, zOS, shown, requests, cells);
  for (size_t k = 0; k < cells.size(); ++k) requests[k].letterGrid = grids[cells[k]];
  const std::vector<CDispWnd*> children = BuildWavefrontChildren(requests);
  for (size_t k = 0; k < cells.size(); ++k) m_pDispWnd[cells[k]] = children[k];
  std::vector<CEyeWnd*> maps;
  // Cells 0 and 3 are the maps; a cell that stayed empty yields null and is passed over.
  for (int i : {0, 3})
    if (auto* map = dynamic_cast<CEyeWnd*>(m_pDispWnd[i])) maps.push_back(map);
  ShareColorStep(r[0], maps);
  SetArrowCursor();
}

void CWFQuenbyVfaWnd::EyeRequests(int eye, double zone, CMapSettings (&shown)[6], std::vector<WFChildRequest>& requests,
                                  std::vector<int>& cells)
{
  // The exam is used without a test, so call this just for an eye that has one.
  CWFExam* exam = eye == 0 ? odExam : osExam;
  CMapSettings* r = m_pMapSettings;
  CZernikeSurface& work = m_Surfaces[3 * eye];
  // Prepared once with the mask of record 0 and copied for the other two cells, so the three
  // pictures of an eye rest on the same surface.
  PrepareWorkingSurface(work, exam->m_wavefront, zone, r[0], 0, nullptr);
  for (int k = 0; k < 3; ++k) {
    const int i = 3 * eye + k;
    if (k > 0) m_Surfaces[i] = work;
    // The maps show the map alone; the PSF has no 50 % energy circle.
    CMapSettings& view = shown[i];
    // A copy, so hiding the overlays below doesn't erase the choices stored in the record.
    view = r[k];
    view.normalSize = 1;
    view.view3d = 0;
    if (k == 0) {
      view.showEyeImage = view.showPupil = view.showLimbus = view.showVertex = view.showNumbers = 0;
      view.translucent = 0;
      view.showMap = 1;
    }
    view.showEnergyCircle = 0;
    WFChildRequest q;
    q.rect = m_Rect[i];
    q.parent = this;
    q.record = &view;
    q.surface = &m_Surfaces[i];
    q.exam = exam;
    q.normalSize = 1;
    q.zoneText = ZoneText(zone, 0);
    q.zoneButtons = 0;
    q.correctionPosition = 0;
    requests.push_back(q);
    cells.push_back(i);
  }
}

void CWFQuenbyVfaWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const int compact = m_pMapSettings && m_pMapSettings[0].hideDetails == 1;
  struct Eye {
    CWFExam* exam;
    const CRect& column;
    const CRect& info;
    const CRect& complaints;
  } eyes[2] = {{odExam, columnOD, infoOD, complaintsOD}, {osExam, columnOS, infoOS, complaintsOS}};
  for (int k = 0; k < 2; ++k) {
    const Eye& e = eyes[k];
    // An eye without an exam leaves its column and panels blank; its slider was not created
    // either.
    if (!e.exam) continue;
    DrawZoneColumn(k);
    if (compact) DrawWFInfoCompact(e.exam, e.info, 1, 0);
    else DrawQuenbyVfaWFInfo(e.exam, e.info, kAllLines, linkHover() == k + 1);
    DrawQuenbyVisualComplaints(e.exam, e.complaints, complaintsHover() == k + 1);
  }
  // The dividing line makes sense with two eyes shown and runs from the top of the maps to the
  // foot of the panels.
  if (odExam && osExam) {
    const int x = RoundToInt(0.5 * m_w);
    DrawLine(m_MemDC, x, m_Rect[0].top, x, infoOD.bottom, 2, g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255));
  }
}

void CWFQuenbyVfaWnd::DrawZoneColumn(int k)
{
  CMFont font(std::max(RoundToInt(1.8 * m_u), LeastTypeHeight()), 400, L"Arial");
  const COLORREF frame = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  DrawRect(m_MemDC, k ? columnOS : columnOD, frame, (COLORREF)-1);
  DrawTextAligned(m_MemDC, k ? zoneLabelOS : zoneLabelOD, k ? labelRectOS : labelRectOD, &font, RGB(255, 0, 0), 1,
                  (COLORREF)-1);
}

// Callers take the places before they rebuild and set the zone labels before this call, because
// DrawZoneColumn draws the labels as they stand.
void CWFQuenbyVfaWnd::RefreshStep(const CRect (&before)[6])
{
  // The panels show the exams whatever the zone: a step changes the displays and the labels.
  std::vector<CRect> strips;
  if (odExam) strips.push_back(labelRectOD);
  if (osExam) strips.push_back(labelRectOS);
  RefreshZoneStep(before, strips, [this] {
    for (int k = 0; k < 2; ++k)
      if (k ? osExam : odExam) DrawZoneColumn(k);
  });
}

LRESULT CWFQuenbyVfaWnd::OnSliderMoving(WPARAM wParam, LPARAM) { return OnSlider(wParam, false); }

LRESULT CWFQuenbyVfaWnd::OnSliderReleased(WPARAM wParam, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  OnSlider(wParam, true);
  SetArrowCursor();
  return 0;
}

// Handles drag and release for either eye. E is the slider that sent the message and O the other;
// the names ending in O describe the other eye, whose exam may be missing.
LRESULT CWFQuenbyVfaWnd::OnSlider(WPARAM wParam, bool released)
{
  // The slider says which it is: the pointer's place on the screen says nothing of the window's.
  const bool right = wParam == (WPARAM)&zoneSliderOD && odExam;
  if (!right && !(wParam == (WPARAM)&zoneSliderOS && osExam)) return 0;
  CVerSliderCtrl& E = right ? zoneSliderOD : zoneSliderOS;
  CVerSliderCtrl& O = right ? zoneSliderOS : zoneSliderOD;
  CWFExam* other = right ? osExam : odExam;
  const double rE = (right ? odExam : osExam)->m_wavefront.m_r, rO = other ? other->m_wavefront.m_r : 0.0;
  const double C = right ? capOD : capOS, capO = right ? capOS : capOD;
  CString& labelO = right ? zoneLabelOS : zoneLabelOD;
  CMapSettings* r = m_pMapSettings;
  if (!r) return 0;
  // Taken before CreateChildDisplay replaces the windows, for RefreshStep to compare with.
  CRect before[6];
  GetChildPlaces(before);

  // An eye with a lower cap is not snapped to the top, since it can't get there.
  if (C == 1.0) E.m_Pos = quenby::TopSnapped(E.m_Pos);
  if (C < 1.0 && E.m_Pos > C) {
    // Past its own zone the smaller eye pins both knobs there; the maps already show it.
    quenby::MoveKnob(E, C);
    if (other) quenby::MoveKnob(O, C);
    for (int i = 0; i < 6; ++i) r[i].zoneRadius = RoundToInt(rE);
    zoneLabelOD = zoneLabelOS = quenby::ZoneLabel(rE);
    RefreshStep(before);
    return 0;
  }
  int zone;
  if (released) {
    // On release the zone is snapped and the knob set from it before the pointer is moved onto the
    // knob. During a drag the zone follows the knob, limited to the eye's own radius.
    zone = quenby::SnappedZone(E.m_Pos, maxRadius, rE);
    quenby::MoveKnob(E, quenby::KnobFromZone(zone, maxRadius));
    quenby::WarpToKnob(E);
  } else {
    zone = std::min(quenby::ZoneFromKnob(E.m_Pos, maxRadius), RoundToInt(rE));
  }
  // The six records get the same number even if the other eye can't reach it; CreateChildDisplay
  // limits that eye to its radius.
  for (int i = 0; i < 6; ++i) r[i].zoneRadius = zone;
  CreateChildDisplay();
  zoneLabelOD = zoneLabelOS = quenby::ZoneLabel(zone);
  // On the common scale the other knob normally stands level with this one.
  double knobO = E.m_Pos;
  // The larger eye has gone past the smaller: with radii of 3000 and 2500 and a zone of 2700, the
  // other knob stays at its cap and its label gives 2500.
  if (other && C == 1.0 && zone > rO) {
    knobO = capO;
    labelO = quenby::ZoneLabel(rO);
  }
  // The knobs move once the new cells are painted: a knob's own repaint would show them still blank.
  RefreshStep(before);
  if (other) quenby::MoveKnob(O, knobO);
  quenby::MoveKnob(E, E.m_Pos);
  return 0;
}

// Either upper button sets both eyes, each to its own radius and its knob to its own cap. If the
// radii differ, CreateChildDisplay then leaves the zones unlinked.
void CWFQuenbyVfaWnd::OnLargestZone(UINT)
{
  CMapSettings* r = m_pMapSettings;
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (odExam) {
    zoneLabelOD = quenby::ZoneLabel(odExam->m_wavefront.m_r);
    for (int i = 0; i < 3; ++i) r[i].zoneRadius = RoundToInt(odExam->m_wavefront.m_r);
    quenby::MoveKnob(zoneSliderOD, capOD);
  }
  if (osExam) {
    zoneLabelOS = quenby::ZoneLabel(osExam->m_wavefront.m_r);
    for (int i = 3; i < 6; ++i) r[i].zoneRadius = RoundToInt(osExam->m_wavefront.m_r);
    quenby::MoveKnob(zoneSliderOS, capOS);
  }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

// Either lower button sets both eyes to the same smallest zone, with the knobs at 0.
void CWFQuenbyVfaWnd::OnSmallestZone(UINT)
{
  CMapSettings* r = m_pMapSettings;
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  zoneLabelOD = zoneLabelOS = L"1.00 mm";
  if (odExam) {
    for (int i = 0; i < 3; ++i) r[i].zoneRadius = quenby::kSmallestZone;
    quenby::MoveKnob(zoneSliderOD, 0.0);
  }
  if (osExam) {
    for (int i = 3; i < 6; ++i) r[i].zoneRadius = quenby::kSmallestZone;
    quenby::MoveKnob(zoneSliderOS, 0.0);
  }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFQuenbyVfaWnd::OnToggleDetails(UINT)
{
  if (!m_pMapSettings) return;
  // The flag in record 0 serves both panels, so the loop below updates both button slots with one
  // value.
  int& compact = m_pMapSettings[0].hideDetails;
  compact = compact == 1 ? 0 : 1;
  Refresh();
  for (int slot = 0; slot < 2; ++slot) ShowExamDetailsButton(*this, slot, compact);
}

// Compares what matters to the active cell: the mask for any cell, type, step and palette for a
// map, the three letter settings for a letter. The zone plays no part.
bool CWFQuenbyVfaWnd::IsActiveAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return true;
  if (GetMaskType(r->mask) != 4) return false;
  if (m_Active == 0 || m_Active == 3)
    return r->type == MAP_REFRACTION && r->GetColorScale().step == 0.5 && r->IsDefaultPalette(1);
  if (m_Active == 2 || m_Active == 5) return r->letterType == 0 && r->letterSize == 70 && r->letterRotation == 0;
  return true;
}

void CWFQuenbyVfaWnd::OnReturnToDefault()
{
  CMapSettings* r = m_pMapSettings;
  if (!r || m_Active < 0 || m_Active > 5) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r[m_Active].viewChoice = 0;
  const bool map = m_Active == 0 || m_Active == 3, letter = m_Active == 2 || m_Active == 5;
  // The mask goes back in all six records, because CreateChildDisplay spreads the active record's
  // mask to the others and one left behind could return later.
  for (int i = 0; i < 6; ++i) {
    SetMask(r[i].mask, 4);
    r[i].pistonFlag = r[i].tiltFlag = 0;
    // The letter settings are also reset in the records of the point spread cells: with cell 5
    // active, records 1, 2, 4 and 5 change. A map resets records 0 and 3.
    if (letter && i % 3 != 0) {
      r[i].letterType = 0;
      r[i].letterSize = 70;
      r[i].letterRotation = 0;
    }
    if (map && i % 3 == 0) {
      r[i].type = MAP_REFRACTION;
      r[i].GetColorScale().step = 0.5;
      r[i].SetDefaultColors(1);
    }
  }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFQuenbyVfaWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  const int i = m_Active, t = r->type;
  const bool map = i == 0 || i == 3, letter = i == 2 || i == 5;
  if (map) {
    m.AppendItem(5056, t == MAP_WAVEFRONT, 0, L"Wavefront Map", L"");
    m.AppendItem(5057, t == MAP_REFRACTION, 0, L"Refraction Map", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  AddAberrationMenu();
  if (map) {
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
  }
  if (letter) {
    m.AppendMenu(MF_SEPARATOR);
    AddLetterMenu();
  }
  // A record of the point spread type gets no item for saving.
  if (t == MAP_WAVEFRONT || t == MAP_REFRACTION || t == MAP_ACUITY || t == MAP_RMS) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
  if (!IsActiveAtDefault()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

std::vector<quenby::LinkArea> CWFQuenbyVfaWnd::LinkAreas() const
{
  // In this order the area number is the hover state: information panels 1 and 2, complaints
  // panels 3 and 4.
  auto area = [](const CRect& rect, const wchar_t* text, int dx, WPARAM w, LPARAM l) {
    quenby::LinkArea a;
    a.rect = rect;
    a.text = text;
    a.dx = dx;
    a.wParam = w;
    a.lParam = l;
    return a;
  };
  const wchar_t* refraction = L"  Link to Refraction analysis";
  const wchar_t* aberration = L"  Link to Aberration analysis";
  // In wParam 1 stands for the refraction link and 0 for the aberration link; lParam is 0 for the
  // right eye and 1 for the left.
  return {area(infoOD, refraction, 20, 1, 0), area(infoOS, refraction, 20, 1, 1), area(complaintsOD, aberration, 20, 0, 0),
          area(complaintsOS, aberration, -170, 0, 1)};
}

bool CWFQuenbyVfaWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // A change of colour scale is handed on for cells 0 and 3, the two maps, and counts as handled
  // here.
  if (msg == WM_SCALE_MIDDLE_SET || msg == WM_SCALE_STEP_SET) {
    result = PairCells(*this, msg, wParam, lParam, 0, 3);
    return true;
  }
  using namespace korvane::ui;
  using V = CWFQuenbyVfaWnd;
  static const MessageMap<V> map{
      MapMessage(WM_SLIDER_MOVING, &V::OnSliderMoving),   MapMessage(WM_SLIDER_RELEASED, &V::OnSliderReleased),
      MapCommandRange(335, 336, &V::OnLargestZone),       MapCommandRange(337, 338, &V::OnSmallestZone),
      MapCommandRange(362, 362, &V::OnToggleDetails),     MapCommandRange(364, 364, &V::OnToggleDetails),
      MapCommand(351, &V::OnReturnToDefault),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
