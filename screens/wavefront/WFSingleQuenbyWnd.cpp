/*
 * Shows one wavefront exam in a two by two block of sub-displays, with a zone slider and an
 * information panel to the right. Each cell has its own settings record and surface: CellRequest
 * turns the record into a build request, and TakeChild stores the finished window. A record with
 * normalSize 0 makes its cell the only one built, filling the whole block. Zone changes come from
 * the slider or from the two zone buttons, and g_MaxZoneRadius is the scale that converts between
 * knob and zone.
 */
#include "screens/wavefront/WFSingleQuenbyWnd.h"

#include "display/DispWnd.h"
#include "display/TypeSize.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFChildBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr UINT kSliderId = 328;
constexpr UINT kMinZoneId = 329;
constexpr UINT kMaxZoneId = 330;
constexpr UINT kSwitchId = 331;
// The zone label's blank on either side, off the frames of the middle column and the panel.
constexpr int kZoneLabelRoom = 4;
const int kAllLines[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool IsShownType(int t) { return t == MAP_WAVEFRONT || t == MAP_REFRACTION || t == MAP_ACUITY || t == MAP_RMS; }

}  // namespace

CWFSingleQuenbyWnd::CWFSingleQuenbyWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam,
                                       CMapSettings* records)
    : CQuenbySumWnd(parent, rect, patient, records), exam(wfExam)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // The slider, its label and the buttons share a gap of 5 * u between the middle column and the
  // panel. With u = 10, W = 1000 and H = 800, cw is 320, T is 82 and rh is 349: the middle column
  // ends at 660, the slider lies between 670 and 700, and the panel starts at 710.
  const double T = 0.09 * H + u, cw = (W - 4 * u) / 3, rh = (H - T - 2 * u) / 2;
  const auto R = RoundedRect;
  m_Rect[0] = R(u, T, u + cw, T + rh);
  m_Rect[1] = R(u, T + rh + u, u + cw, T + 2 * rh + u);
  m_Rect[2] = R(2 * u + cw, T, 2 * u + 2 * cw, T + rh);
  m_Rect[3] = R(2 * u + cw, T + rh + u, 2 * u + 2 * cw, T + 2 * rh + u);
  m_LargeRect = R(u, T, 2 * u + 2 * cw, T + 2 * rh + u);
  infoRect = R(7 * u + 2 * cw, T, 3 * u + 3 * cw, T + 2 * rh + u);
  sliderTop = T + rh / 2;
  const double S = sliderTop, x = 2 * u + 2 * cw;
  sliderRect = R(3 * u + 2 * cw, S, 6 * u + 2 * cw, u + 1.5 * rh);
  labelRect = R(x, S - 49.5, 7 * u + 2 * cw, S - 27);
  {
    // The label keeps to the gap between the middle column and the panel. On the smaller
    // screen the least type needs more than that gap: the panel steps aside for its room.
    CMFont least(LeastTypeHeight(), 400, L"Arial");
    CFont* old = m_MemDC.SelectObject(&least);
    // A text 60 wide needs 68 with its blanks. In a label of 50 that leaves need at 18: the label
    // grows to the right by 18 and the panel's left edge moves by as much, so the two still do not
    // overlap.
    const int need = m_MemDC.GetTextExtent(L"0.00 mm").cx + 2 * kZoneLabelRoom - labelRect.Width();
    m_MemDC.SelectObject(old);
    if (need > 0) labelRect.right += need, infoRect.left += need;
  }
  // The link covers the tenth of thirty equal lines of the panel: at a height of 708, q is 23 and
  // the link lies from 207 to 230 below T. This has to follow the widening of the label, which may
  // move the panel's left edge.
  const int q = infoRect.Height() / 30;
  linkRect = CRect(infoRect.left, RoundToInt(T) + 9 * q, infoRect.right, RoundToInt(T) + 10 * q);

  quenby::CreatePictureButton(maxZoneButton, this, kMaxZoneId, R(x + 13.5, S - 22.5, x + 31.5, S - 4.5), 322, nullptr);
  quenby::CreatePictureButton(minZoneButton, this, kMinZoneId, R(x + 13.5, 1.5 * rh + 13.5, x + 31.5, 1.5 * rh + 31.5),
                              321, nullptr);
  quenby::CreatePictureButton(switchButton, this, kSwitchId, R(x + 10.8, 1.5 * rh + 49.5, x + 33.3, 1.5 * rh + 103.5),
                              355, quenby::SwitchTip(BothCharts()));

  // 5000 remains only without an exam; otherwise the exam's own radius replaces it before the
  // label and the slider's ticks are made from it.
  g_MaxZoneRadius = 5000.0;
  if (exam) {
    const bool od = exam->m_header.IsOD();
    const GUID* ids = od ? g_BothEyeSourceIdsOD : g_BothEyeSourceIdsOS;
    // The clamp keeps the copy below within kMaxSourceExams ids. A count of 0 keeps the eye image
    // command out of the menu.
    examGuidCount = std::clamp(od ? g_BothEyeSourceCountOD : g_BothEyeSourceCountOS, 0, kMaxSourceExams);
    std::copy(ids, ids + examGuidCount, examGuids);
    g_MaxZoneRadius = exam->m_wavefront.m_r;
  }
  zoneLabel = quenby::ZoneLabel(g_MaxZoneRadius);
  for (int i = 0; i < 4 && m_pMapSettings; ++i) m_pMapSettings[i].zoneRadius = 5000;
  BuildShown();

  quenby::CreateZoneSlider(zoneSlider, this, kSliderId, sliderRect, 1.0);
  quenby::SetZoneTicks(zoneSlider, g_MaxZoneRadius);
  Refresh();
  links.Create(this, L"  Link to Refraction analysis");
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFSingleQuenbyWnd::~CWFSingleQuenbyWnd() = default;

CMapSettings* CWFSingleQuenbyWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

bool CWFSingleQuenbyWnd::BothCharts() const
{
  return m_pMapSettings && m_pMapSettings[0].type == MAP_ACUITY && m_pMapSettings[1].type == MAP_ACUITY;
}

// Zone steps pass keep, so that a cell whose view is otherwise unchanged hands its window on for
// reuse. In the other rebuilds the old windows are destroyed.
void CWFSingleQuenbyWnd::BuildAll(bool keep)
{
  // The four cells are computed side by side. The operator's choice of sub-display outlives
  // the rebuild.
  BuildCellsTogether(
      {0, 1, 2, 3},
      [this, keep](int i, CMapSettings& shown, WFChildRequest& q, CDispWnd*& kept) {
        return CellRequest(i, shown, q, keep ? &kept : nullptr);
      },
      [this](int i, CDispWnd* child) { TakeChild(i, child); });
  if (m_Active < 0 || m_Active >= 4) m_Active = 0;
  quenby::ShowSwitchTip(switchButton, BothCharts());
}

// An enlarged cell takes precedence: the first record with normalSize 0 becomes active and is
// built alone. The block of four is built only if there is none.
void CWFSingleQuenbyWnd::BuildShown()
{
  for (int i = 0; i < 4 && m_pMapSettings; ++i)
    if (m_pMapSettings[i].normalSize == 0) {
      m_Active = i;
      CreateChildDisplay();
      return;
    }
  m_Active = 0;
  BuildAll();
}

// Prepares cell i and returns false when there is nothing to build. In both cases the slot is
// emptied and the local pointer owns the old window, which is destroyed on return unless it is
// handed over through kept. The request points to shown, so the caller must keep shown alive until
// the build is over.
bool CWFSingleQuenbyWnd::CellRequest(int i, CMapSettings& shown, WFChildRequest& q, CDispWnd** kept)
{
  if (!m_pMapSettings) return false;
  CMapSettings* rec = &m_pMapSettings[i];
  // The grid is read from the old window while the slot still holds it, so that it can be passed
  // on to the new one.
  q.letterGrid = PictureGridOf(m_pDispWnd[i]);
  std::unique_ptr<CMemWnd> old(m_pDispWnd[i]);
  m_pDispWnd[i] = nullptr;
  if (!exam || !IsShownType(rec->type)) return false;

  // This works on the record itself, so it must come before the copy into shown.
  if (rec->type == MAP_WAVEFRONT || rec->type == MAP_REFRACTION) quenby::UseBuiltInPalette(*rec);
  const double zone = DisplayZone(exam->m_wavefront.m_r, rec->zoneRadius);
  PrepareWorkingSurface(m_Surfaces[i], exam->m_wavefront, zone, *rec, 0, nullptr);
  // Maps here are always flat, whatever the record keeps for other screens.
  shown = *rec;
  shown.view3d = 0;
  q.rect = rec->normalSize ? m_Rect[i] : m_LargeRect;
  q.parent = this;
  q.record = &shown;
  q.surface = &m_Surfaces[i];
  q.exam = exam;
  q.normalSize = rec->normalSize;
  q.zoneText = ZoneText(zone, 0);
  q.zoneButtons = 0;
  q.correctionPosition = 0;
  // The zone apart, the same view of the record gives the same window.
  CMapSettings before = m_BuiltFrom[i];
  // The earlier view is given the new zone before the bytes are compared. A step from 2500 to 2000
  // alone therefore matches and keeps the window, while a change of showMap from 1 to 0 does not,
  // and the old window goes.
  before.zoneRadius = shown.zoneRadius;
  auto* window = dynamic_cast<CDispWnd*>(old.get());
  if (kept && window && std::memcmp(&before, &shown, sizeof shown) == 0) {
    old.release();
    *kept = window;
  }
  m_BuiltFrom[i] = shown;
  return true;
}

void CWFSingleQuenbyWnd::TakeChild(int i, CDispWnd* child)
{
  m_pDispWnd[i] = child;
  if (!child) return;
  CMapSettings& rec = m_pMapSettings[i];
  if (auto* map = dynamic_cast<CEyeWnd*>(child)) ShareColorStep(rec, {map});
  if (rec.type == MAP_RMS && g_RmsRangeSetter) g_RmsRangeSetter(child, 1);
}

// Rebuilds the active cell alone, so callers choose the cell through m_Active first. No kept
// pointer is passed, so the old window is not reused.
void CWFSingleQuenbyWnd::CreateChildDisplay()
{
  if (!GetActiveMapSettings()) return;
  const int i = m_Active;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CMapSettings shown;
  WFChildRequest q;
  if (CellRequest(i, shown, q)) TakeChild(i, BuildWavefrontChild(q));
  quenby::ShowSwitchTip(switchButton, BothCharts());
  SetArrowCursor();
}

void CWFSingleQuenbyWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  DrawZoneLabel();
  if (exam) DrawQuenbyAberrationInfo(exam, infoRect, kAllLines, links.hover != 0);
}

void CWFSingleQuenbyWnd::DrawZoneLabel()
{
  // The gap between the middle column and the panel is narrow: the label keeps to it, so that
  // the display beside it does not cover its first digit.
  CMFont font(std::max(FitFontHeight(labelRect.Width() - 2 * kZoneLabelRoom, zoneLabel, RoundToInt(1.5 * m_u)), LeastTypeHeight()), 400,
              L"Arial");
  DrawTextAligned(m_MemDC, zoneLabel, labelRect, &font, RGB(255, 0, 0), 1, (COLORREF)-1);
}

void CWFSingleQuenbyWnd::StepZone(int zone)
{
  // A step changes the sub-displays and the label; the panel shows the exam whatever the zone.
  CRect before[6];
  // The places are taken before ApplyZone, which may replace the windows, and the label's text is
  // set before RefreshZoneStep, whose callback draws it.
  GetChildPlaces(before);
  ApplyZone(zone);
  zoneLabel = quenby::ZoneLabel(zone);
  RefreshZoneStep(before, {labelRect}, [this] { DrawZoneLabel(); });
}

void CWFSingleQuenbyWnd::ApplyZone(int zone)
{
  if (!m_pMapSettings) return;
  // The zone goes into all four records even when only an enlarged cell is rebuilt, so the others
  // have it when the block returns.
  for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = zone;
  CMapSettings* rec = GetActiveMapSettings();
  if (rec && rec->normalSize == 0) CreateChildDisplay();
  else BuildAll(true);
}

void CWFSingleQuenbyWnd::ApplyButtonZone(int zone)
{
  CMapSettings* rec = GetActiveMapSettings();
  if (rec && rec->normalSize == 0) {
    // Unlike a slider step, a button changes only the enlarged cell's record; the other three keep
    // their zone.
    rec->zoneRadius = zone;
    CreateChildDisplay();
  } else {
    ApplyZone(zone);
  }
}

LRESULT CWFSingleQuenbyWnd::OnSliderMoving(WPARAM, LPARAM)
{
  const double R = g_MaxZoneRadius;
  zoneSlider.m_Pos = quenby::TopSnapped(zoneSlider.m_Pos);
  StepZone(quenby::ZoneFromKnob(zoneSlider.m_Pos, R));
  return 0;
}

LRESULT CWFSingleQuenbyWnd::OnSliderReleased(WPARAM, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double R = g_MaxZoneRadius;
  // The release settles on a snapped zone. The knob is then moved to that zone's place, so that
  // knob, label and sub-displays agree.
  const int zone = quenby::SnappedZone(quenby::TopSnapped(zoneSlider.m_Pos), R, R);
  quenby::MoveKnob(zoneSlider, quenby::KnobFromZone(zone, R));
  quenby::WarpToKnob(zoneSlider);
  StepZone(zone);
  SetArrowCursor();
  return 0;
}

void CWFSingleQuenbyWnd::OnLargestZone()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The zone is passed on as a whole number, so a radius of 2613.6 becomes 2614, while the label
  // is made from the unrounded radius.
  ApplyButtonZone(RoundToInt(g_MaxZoneRadius));
  quenby::MoveKnob(zoneSlider, 1.0);
  zoneLabel = quenby::ZoneLabel(g_MaxZoneRadius);
  Refresh();
  SetArrowCursor();
}

void CWFSingleQuenbyWnd::OnSmallestZone()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ApplyButtonZone(quenby::kSmallestZone);
  quenby::MoveKnob(zoneSlider, 0.0);
  // The text is fixed, so it has to change together with kSmallestZone.
  zoneLabel = L"1.00 mm";
  Refresh();
  SetArrowCursor();
}

void CWFSingleQuenbyWnd::OnSwitch()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // One chart beside one map does not count as both charts, so in the block of four the first
  // switch gives two charts and the next one two wavefront maps.
  const int type = BothCharts() ? MAP_WAVEFRONT : MAP_ACUITY;
  if (rec->normalSize) {
    m_pMapSettings[0].type = m_pMapSettings[1].type = type;
    // CreateChildDisplay builds the cell named by m_Active, which therefore serves as the counter.
    // It leaves the loop at 2 and is set back to 1, one of the cells just rebuilt.
    for (m_Active = 0; m_Active < 2; ++m_Active) CreateChildDisplay();
    m_Active = 1;
  } else if (m_Active <= 1) {
    rec->type = type;
    CreateChildDisplay();
  }
  quenby::ShowSwitchTip(switchButton, BothCharts());
  Refresh();
  SetArrowCursor();
}

void CWFSingleQuenbyWnd::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (int i = 0; i < 4; ++i) {
    // The slots must be cleared as well: CellRequest takes ownership of the pointer it finds there
    // and would destroy the window a second time.
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  rec->normalSize = rec->normalSize ? 0 : 1;
  if (rec->normalSize) BuildAll();
  else CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

bool CWFSingleQuenbyWnd::IsActiveAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return true;
  const int i = m_Active;
  // The upper cells, 0 and 2, default to mask type 0 and the lower ones, 1 and 3, to type 4.
  // OnReturnToDefault sets the same values, and the two must stay in step.
  if (GetMaskType(r->mask) != (i == 0 || i == 2 ? 0 : 4)) return false;
  if (i <= 1)
    return r->type == MAP_WAVEFRONT && r->normalSize == 1 && r->splitView == 0 && r->showMap == 1 &&
           r->showEyeImage == 0 && r->showPupil == 0 && r->showVertex == 0 && r->translucent == 0 &&
           r->GetColorScale().step == 0.5 && r->IsDefaultPalette(1);
  return r->type == MAP_RMS && r->splitView == 0 && r->normalSize == 1;
}

void CWFSingleQuenbyWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int i = m_Active;
  r->viewChoice = 0;
  if (i <= 1) {
    r->type = MAP_WAVEFRONT;
    r->normalSize = 1;
    r->splitView = 0;
    r->showMap = 1;
    r->showEyeImage = r->showPupil = r->showLimbus = r->showVertex = r->translucent = 0;
    r->zoneRadius = 5000;
    r->GetColorScale().step = 0.5;
    r->SetDefaultColors(1);
  } else {
    r->type = MAP_RMS;
    r->splitView = 0;
    r->normalSize = 1;
  }
  SetMask(r->mask, i == 0 || i == 2 ? 0 : 4);
  // One record is reset, but its normalSize is now 1: if the cell was enlarged, the other three
  // have no windows yet and must be built as well.
  BuildAll();
  Refresh();
  SetArrowCursor();
}

void CWFSingleQuenbyWnd::OnSelectEyeImage()
{
  if (!exam) return;
  // A chosen exam that does not load ends the command with the exam as it was.
  if (!SelectAveragedEyeImage(this, exam->m_header.IsOD() ? 0 : 1, *exam)) return;
  // The active record is marked before BuildShown, which may move m_Active to another cell.
  if (CMapSettings* r = GetActiveMapSettings()) r->showEyeImage = 1;
  BuildShown();
  Refresh();
}

void CWFSingleQuenbyWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  const int t = r->type;
  const bool chooser = t == MAP_WAVEFRONT || t == MAP_REFRACTION || t == MAP_ACUITY;
  const bool map = t == MAP_WAVEFRONT || t == MAP_REFRACTION;
  // The items for the eye image need both an image in the exam and one of the two left cells.
  const bool eye = exam && exam->m_eyeImage.HasPixels() && m_Active <= 1;
  if (examGuidCount > 0 && m_Active <= 1) {
    m.AppendItem(352, 0, 0, L"Select eye image", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  if (chooser) {
    m.AppendItem(5056, t == MAP_WAVEFRONT, 0, L"Wavefront Map", L"");
    m.AppendItem(5057, t == MAP_REFRACTION, 0, L"Refraction Map", L"");
    m.AppendItem(5059, t == MAP_ACUITY, 0, L"Visual Acuity Chart", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  m.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
  m.AppendMenu(MF_SEPARATOR);
  if (IsShownType(t)) {
    AddAberrationMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  if (map) {
    m.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
    if (eye) {
      m.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
      m.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
      m.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
    }
    m.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_ACUITY) {
    AddLetterMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_RMS) {
    m.AppendItem(5431, 0, r->splitView == 0, L"Combined", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  if (IsShownType(t)) m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  if (!IsActiveAtDefault()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

std::vector<quenby::LinkArea> CWFSingleQuenbyWnd::LinkAreas() const
{
  quenby::LinkArea a;
  a.rect = linkRect;
  // RepaintMemDC draws the panel only with an exam, so without one the link is marked as absent.
  a.present = exam != nullptr;
  a.text = L"  Link to Refraction analysis";
  a.wParam = 2;
  return {a};
}

bool CWFSingleQuenbyWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using V = CWFSingleQuenbyWnd;
  // The map is built once, at the first message, and shared by the windows of this class, so the
  // window is passed to Dispatch. What the map does not take goes on to CSumWnd.
  static const MessageMap<V> map{
      MapMessage(WM_SLIDER_MOVING, &V::OnSliderMoving), MapMessage(WM_SLIDER_RELEASED, &V::OnSliderReleased),
      MapCommand(kMaxZoneId, &V::OnLargestZone),        MapCommand(kMinZoneId, &V::OnSmallestZone),
      MapCommand(kSwitchId, &V::OnSwitch),              MapCommand(351, &V::OnReturnToDefault),
      MapCommand(352, &V::OnSelectEyeImage),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
