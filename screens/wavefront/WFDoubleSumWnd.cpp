/*
 * Shows both eyes at once in six cells, three per eye, with an exam panel and a complaints panel
 * under each eye. A rebuild in CreateChildDisplay refits the exams, lets SynchroniseZones bring
 * the six records into step, derives one masked surface per eye and has the cells built from
 * requests. RepaintMemDC draws the panels from the same exams, so a changed record needs the
 * rebuild first and the repaint after it, while the details switch needs only the repaint. The
 * active cell leads: its annulus flag goes to all six cells, and its zone goes to both eyes when
 * both exams reach that far.
 */
#include "screens/wavefront/WFDoubleSumWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Mask and flags travel together because the mask type alone does not settle the state:
// HoTotalUncentred judges all three. Zone, colours and letter settings of the target stay as they
// are.
void TakeMask(CMapSettings& to, const CMapSettings& from)
{
  std::memcpy(to.mask, from.mask, sizeof(to.mask));
  to.pistonFlag = from.pistonFlag;
  to.tiltFlag = from.tiltFlag;
}

bool HoTotalUncentred(const CMapSettings& r)
{
  return GetMaskType(r.mask) == SettingsMask::HoTotal && r.pistonFlag == 0 && r.tiltFlag == 0;
}

}  // namespace

CWFDoubleSumWnd::CWFDoubleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                                 CMapSettings* records)
    : CSumWnd(parent, rect, patient, records)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // The width is six units s and five gaps u, a map taking two units and a side cell one. With W =
  // 1250 and u = 10, s is 200 and d is 400, so the columns start at 10, 420, 630 and 1040 and the
  // last ends at 1240, one gap before the edge. Vertically, four units q and their gaps fill the
  // space below t in the same way, B being the lower edge of the maps.
  const double s = (W - 5.0 * u) / 6.0, d = 2.0 * s, t = 0.09 * H + u, q = (H - t - 4.0 * u) / 4.0;
  const double B = t + 2.0 * q + u;
  const double x[4] = {u, 2.0 * u + d, 3.0 * u + d + s, 4.0 * u + 2.0 * d + s};
  const auto R = RoundedRect;
  for (int k = 0; k < 2; ++k) {
    const double map = x[2 * k], side = x[2 * k + 1];
    m_Rect[3 * k] = R(map, t, map + d, B);
    m_Rect[3 * k + 1] = R(side, t, side + s, t + q);
    m_Rect[3 * k + 2] = R(side, t + q + u, side + s, B);
    m_Rect[6 + k] = R(map, B + u, map + d, B + u + 2.0 * q + u);
    m_Rect[8 + k] = R(side, B + u, side + s, B + u + 2.0 * q + u);
  }
  if (g_IsVessantEdition)
    for (int& flag : m_InlayZone) flag = g_NewSettings.vessantZoneOu;

  // The eye in the exam's header decides the side, so the caller may pass the two in either order
  // or leave one null.
  for (CWFExam* e : {first, second})
    if (e) (e->m_header.IsOD() ? rightExam : leftExam) = e;
  m_TwoExams = 1;

  // With two exams the smaller radius is the limit, since a zone common to both eyes cannot reach
  // beyond either scan. BuildContextMenu reads this global again for the zone menu.
  if (rightExam && leftExam) g_MaxZoneRadius = std::min(rightExam->m_wavefront.m_r, leftExam->m_wavefront.m_r);
  else if (rightExam || leftExam) g_MaxZoneRadius = (rightExam ? rightExam : leftExam)->m_wavefront.m_r;
  else g_MaxZoneRadius = 5000.0;
  if (rightExam) g_MaxZoneRadius1 = rightExam->m_wavefront.m_r;
  if (leftExam) g_MaxZoneRadius2 = leftExam->m_wavefront.m_r;

  // The build has to precede the repaint: it settles m_Active and the annulus flags, which
  // RepaintMemDC reads, and it refits the exams whose values the panels show.
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();

  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails : 0;
  if (rightExam) CreateExamDetailsButton(*this, 0, m_Rect[6], 362, compact);
  if (leftExam) CreateExamDetailsButton(*this, 1, m_Rect[7], 364, compact);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CMapSettings* CWFDoubleSumWnd::GetActiveMapSettings() { return RecordOfActiveCell(6, 3); }

void CWFDoubleSumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// Decides whether both eyes can share the active cell's zone and leaves the answer in m_ZoneStepA:
// 1 for one common zone, 0 for a zone per eye. Either way all six records end with the same mask,
// which is why CreateChildDisplay can mask both eyes with record 0. Example: with radii of 3500
// right and 3000 left, an active zone of 3500 gives 0, and one of 2500 gives 1 and is copied to
// all six.
void CWFDoubleSumWnd::SynchroniseZones()
{
  CMapSettings* rec = m_pMapSettings;
  const double rR = rightExam ? rightExam->m_wavefront.m_r : 0.0, rL = leftExam ? leftExam->m_wavefront.m_r : 0.0;
  const bool both = rightExam && leftExam;
  const int S = RoundToInt(both ? std::min(rR, rL) : rightExam ? rR : rL);
  // The exam whose scan reaches further: 0 right, 1 left, -1 none.
  const int larger = both && rR > rL ? 0 : both && rL > rR ? 1 : -1;

  // On the first rebuild each eye's records start at that exam's full radius, and the map of the
  // further-reaching exam becomes active. With 3500 and 3000 the screen therefore opens with
  // separate zones.
  if (m_ZoneStepA == kZoneStepNotSet) {
    m_Active = larger == 1 ? 3 : 0;
    if (rightExam)
      for (int i = 0; i < 3; ++i) rec[i].zoneRadius = RoundToInt(rR);
    if (leftExam)
      for (int i = 3; i < 6; ++i) rec[i].zoneRadius = RoundToInt(rL);
  }
  m_ZoneStepA = 1;
  const int a = m_Active >= 0 && m_Active < 6 ? m_Active : 0;
  if (larger >= 0) {
    // A zone of 0 in record 3 means the left eye's records have no zone yet, so all six start at
    // the smaller full radius S with the mask of record 0. m_ZoneStepA stays 1 here.
    if (rec[3].zoneRadius == 0) {
      const CMapSettings first = rec[0];
      for (int i = 0; i < 6; ++i) {
        rec[i].zoneRadius = S;
        rec[i].normalSize = 1;
        rec[i].view3d = 0;
        TakeMask(rec[i], first);
      }
    } else if (rec[a].zoneRadius > S) {
      // The active zone is beyond the smaller exam. Only the larger eye's three records take it;
      // the smaller eye keeps its own zone, while the masks are still made equal.
      m_ZoneStepA = 0;
      for (int i = 0; i < 6; ++i) {
        rec[i].normalSize = 1;
        rec[i].view3d = 0;
        if (i != a) TakeMask(rec[i], rec[a]);
      }
      for (int i = 3 * larger; i < 3 * larger + 3; ++i) rec[i].zoneRadius = rec[a].zoneRadius;
    }
  }
  if (m_ZoneStepA == 1) {
    const CMapSettings active = rec[a];
    for (int i = 0; i < 6; ++i) {
      rec[i].normalSize = 1;
      rec[i].view3d = 0;
      rec[i].zoneRadius = active.zoneRadius;
      TakeMask(rec[i], active);
    }
  }
}

void CWFDoubleSumWnd::CreateChildDisplay()
{
  int grids[6];
  for (int i = 0; i < 6; ++i) {
    // The old picture's grid has to be read before its window is deleted; it goes into the new
    // request for the same cell as letterGrid.
    grids[i] = PictureGridOf(m_pDispWnd[i]);
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  if (!m_pMapSettings) return;
  CMapSettings* rec = m_pMapSettings;
  const int active = m_Active >= 0 && m_Active < 6 ? m_Active : 0;
  // The active cell's flag is read once, before the loops below spread it to the other cells and
  // to the global setting, from which the constructor takes it in the Vessant edition.
  const int inlay = m_InlayZone[active];
  for (CWFExam* e : {rightExam, leftExam}) {
    if (!e) continue;
    // An annulus fit takes no side record: the repaint's whole fit applies it.
    if (inlay == 1) e->ProcessAnnulus();
    else RefitExam(*e, 0);
  }
  for (int& flag : m_InlayZone) flag = inlay;
  if (inlay == 1)
    for (int i = 0; i < 6; ++i) rec[i].zoneRadius = rec[active].zoneRadius;
  g_NewSettings.vessantZoneOu = inlay;

  // Only records 0 to 2 get their types here because the cells of both eyes are drawn from them;
  // the left eye's records contribute their zones.
  if (rec[0].type != MAP_WAVEFRONT) rec[0].type = MAP_REFRACTION;
  rec[1].type = MAP_PSF;
  rec[2].type = MAP_ACUITY;
  CheckChildRecord(rec[2], WFTypeSet::Comparison);

  if (!rightExam && !leftExam) return;
  SynchroniseZones();

  const double rR = rightExam ? rightExam->m_wavefront.m_r : 0.0, rL = leftExam ? leftExam->m_wavefront.m_r : 0.0;
  // The common zone, capped at 5000 and at each exam present. With radii 3500 and 3000 and a
  // record zone of 3200, r becomes 3000.
  double r = std::min(5000.0, (double)rec[0].zoneRadius);
  if (rightExam) r = std::min(r, rR);
  if (leftExam) r = std::min(r, rL);
  const double S = RoundToInt(rightExam && leftExam ? std::min(rR, rL) : rightExam ? rR : rL);
  // Set only when the eyes share a zone and that zone is the full one both can reach: with S =
  // 3000, r = 3000 gives 1 and r = 2500 gives 0.
  m_ZoneStepB = m_ZoneStepA == 1 && r == S ? 1 : 0;
  const double own[2] = {std::min(rR, (double)rec[0].zoneRadius), std::min(rL, (double)rec[3].zoneRadius)};

  CWFExam* exams[2] = {rightExam, leftExam};
  // The six cells are computed side by side.
  CMapSettings views[6];
  std::vector<WFChildRequest> requests;
  std::vector<int> cells;
  for (int k = 0; k < 2; ++k) {
    CWFExam* exam = exams[k];
    if (!exam) continue;
    CString inlayText;
    if (inlay == 1) {
      // Worked out on a copy of the unmasked wavefront, so the inlay text does not depend on the
      // chosen mask.
      CZernikeSurface whole = exam->m_wavefront;
      whole.RescaleToRadius(r);
      inlayText = InlayRefractionText(whole);
    }
    const double zone = m_ZoneStepA == 1 ? r : own[k];
    CZernikeSurface& surface = m_Surfaces[3 * k];
    surface = exam->m_wavefront;
    surface.RescaleToRadius(zone);
    if (inlay == 1) surface.RescaleToRadius(1700.0);
    // Masking has to follow the rescaling: changing the radius of a Zernike expansion feeds higher
    // terms into lower ones, which would refill terms already masked out.
    MaskSurface(surface, rec[0]);
    m_Surfaces[3 * k + 1] = m_Surfaces[3 * k + 2] = surface;

    for (int j = 0; j < 3; ++j) {
      const int i = 3 * k + j;
      // The cell's view of its record: 2-D, and a map shows the map alone.
      CMapSettings& view = views[i];
      // A copy, so the display switches forced below never reach the stored record. Index j rather
      // than i makes the left eye follow the right eye's records.
      view = rec[j];
      view.view3d = 0;
      if (j == 0) {
        view.showMap = 1;
        view.showEyeImage = view.showNumbers = view.showPupil = view.showVertex = view.showLimbus = view.translucent = 0;
      } else if (j == 1) {
        view.showEnergyCircle = 0;
      }
      WFChildRequest q;
      q.rect = m_Rect[i];
      q.parent = this;
      // The request keeps a pointer into the local views array, which has a fixed size and
      // outlives the build call, so the pointers hold while the requests vector grows.
      q.record = &view;
      q.surface = &m_Surfaces[i];
      q.exam = j == 0 ? exam : nullptr;
      q.inlay = m_InlayZone[i];
      q.correction = j == 0;
      q.zoneText = ZoneText(zone, m_InlayZone[i]);
      q.inlayText = inlayText;
      requests.push_back(q);
      cells.push_back(i);
    }
  }
  for (size_t n = 0; n < cells.size(); ++n) requests[n].letterGrid = grids[cells[n]];
  const std::vector<CDispWnd*> children = BuildWavefrontChildren(requests);
  std::vector<CEyeWnd*> maps;
  for (size_t n = 0; n < cells.size(); ++n) {
    // The cells list leads from a request back to its cell. With only a left exam, requests 0 to 2
    // belong to cells 3 to 5.
    m_pDispWnd[cells[n]] = children[n];
    if (auto* map = dynamic_cast<CEyeWnd*>(children[n])) maps.push_back(map);
  }
  ShareColorStep(rec[0], maps);
  // In annulus mode the cells get no zone limits.
  if (inlay == 1) return;
  for (int i = 0; i < 6; ++i) {
    CWFExam* exam = exams[i / 3];
    if (exam) ApplyZoneLimits(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), rec[i].zoneRadius, exam->m_wavefront.m_r);
  }
}

void CWFDoubleSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pMapSettings) return;
  const CMapSettings* rec = m_pMapSettings;
  const int compact = rec[0].hideDetails == 1;
  const bool inlay = m_Active >= 0 && m_Active < 6 && m_InlayZone[m_Active] == 1;
  int flags[22];
  for (int& f : flags) f = 1;
  CWFExam* exams[2] = {rightExam, leftExam};
  for (int k = 0; k < 2; ++k) {
    CWFExam* e = exams[k];
    if (!e) continue;
    // The cells were built from the annulus fit; the panels show the whole pupil's.
    if (inlay) RefitExam(*e, 0);
    if (compact) DrawWFInfoCompact(e, m_Rect[6 + k], 1, 0);
    else DrawWFInfoDetailed(e, m_Rect[6 + k], flags);
    DrawVisualComplaints(e, m_Rect[8 + k], 22);
  }
  // Mask icons go only into printouts and screenshots, one on each eye's map cell.
  if (!(g_Printing || g_ScreenshotTaken)) return;
  auto badged = [](const CMapSettings& r) { return r.type != MAP_WF_EYE_IMAGE && r.type != MAP_DEPTH_OF_FOCUS; };
  if (rightExam && badged(rec[0])) DrawMaskIcon(GetMaskType(rec[0].mask), 1, 0);
  if (leftExam && badged(rec[3])) DrawMaskIcon(GetMaskType(rec[3].mask), 1, 3);
}

void CWFDoubleSumWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  const bool map = m_Active == 0 || m_Active == 3, letter = m_Active == 2 || m_Active == 5;
  if (map) {
    m.AppendItem(5056, r->type == 10, 0, L"Wavefront Map", L"");
    m.AppendItem(5057, r->type == 11, 0, L"Refraction Map", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  AddZoneMenu(g_MaxZoneRadius <= 700.0 ? 1 : 0);
  AddAberrationMenu();
  if (map) {
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
  } else if (letter) {
    m.AppendMenu(MF_SEPARATOR);
    AddLetterMenu();
  }
  if (r->type == 10 || r->type == 11 || r->type == 14 || r->type == 16) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
  // The reset entry is offered only when it would change something; a missing record counts as
  // default and hides it.
  if (!IsActiveRecordAtDefault()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

// Tests the values OnReturnToDefault writes for this kind of cell, so the two have to change
// together. Cells 0 and 3 are maps, 2 and 5 letters; for 1 and 4 the mask alone decides. The step
// of 0.5 can be compared exactly because it has an exact binary form.
bool CWFDoubleSumWnd::IsActiveRecordAtDefault()
{
  if (!m_pMapSettings || m_Active < 0 || m_Active > 5) return true;
  CMapSettings& r = m_pMapSettings[m_Active];
  if (!HoTotalUncentred(r)) return false;
  switch (m_Active % 3) {
    case 0: return r.type == MAP_REFRACTION && r.GetColorScale().step == 0.5 && r.IsDefaultPalette(1);
    case 2: return r.letterType == 0 && r.letterSize == 70 && r.letterRotation == 0;
    default: return true;
  }
}

void CWFDoubleSumWnd::OnReturnToDefault()
{
  if (!m_pMapSettings || m_Active < 0 || m_Active > 5) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CMapSettings* rec = m_pMapSettings;
  rec[m_Active].viewChoice = 0;
  const int kind = m_Active % 3;
  if (kind == 0) rec[0].type = rec[3].type = MAP_REFRACTION;
  // The mask is reset in all six records whichever cell is active, as the eyes share it. The zones
  // are left alone, so a reset keeps the current zone.
  for (int i = 0; i < 6; ++i) {
    SetMask(rec[i].mask, SettingsMask::HoTotal);
    rec[i].pistonFlag = rec[i].tiltFlag = 0;
  }
  if (kind == 2)
    for (int i : {1, 2, 4, 5}) {
      rec[i].letterType = 0;
      rec[i].letterSize = 70;
      rec[i].letterRotation = 0;
    }
  if (kind == 0)
    for (int i : {0, 3}) {
      rec[i].GetColorScale().step = 0.5;
      rec[i].SetDefaultColors(1);
    }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFDoubleSumWnd::OnToggleDetails()
{
  if (!m_pMapSettings) return;
  // Record 0 holds the state for both eyes, so either eye's button switches both panels and both
  // buttons have to be redrawn.
  int& compact = m_pMapSettings[0].hideDetails;
  compact = compact == 1 ? 0 : 1;
  Refresh();
  if (rightExam) ShowExamDetailsButton(*this, 0, compact);
  if (leftExam) ShowExamDetailsButton(*this, 1, compact);
}

bool CWFDoubleSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // Scale changes are handled before the command map so that they reach cells 0 and 3 as a pair
  // and both eyes' maps keep one colour scale.
  if (msg == WM_SCALE_MIDDLE_SET || msg == WM_SCALE_STEP_SET) {
    result = PairCells(*this, msg, wParam, lParam, 0, 3);
    return true;
  }
  using namespace korvane::ui;
  using V = CWFDoubleSumWnd;
  static const MessageMap<V> map{
      MapCommand(351, &V::OnReturnToDefault),
      MapCommand(362, &V::OnToggleDetails),
      MapCommand(364, &V::OnToggleDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
