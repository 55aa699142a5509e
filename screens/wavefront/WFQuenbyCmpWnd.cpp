/*
 * Compares two wavefront exams in three columns, the third being the first exam minus the second.
 * One record drives the maps or letters: zone handlers write its radius through SetZone,
 * CreateChildDisplay prepares the surfaces and builds the children, and Refresh then brings the
 * screen up to date. Surfaces 0 to 2 feed the columns, while surface 3 holds a difference without
 * the mask, for the panel of numbers that RepaintMemDC draws. Handlers that change the record's
 * type or zone therefore rebuild before they refresh.
 */
#include "screens/wavefront/WFQuenbyCmpWnd.h"

#include "database/ExamSourceLists.h"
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
#include <memory>

namespace {

constexpr UINT kSliderIds[3] = {343, 344, 345};
constexpr UINT kMaxZoneIds[3] = {335, 336, 346};
constexpr UINT kMinZoneIds[3] = {337, 338, 347};
constexpr UINT kSwitchIds[3] = {339, 340, 348};
// The second and third buttons share an id; OnToggleDetails ignores the id and switches the three
// panels together.
constexpr UINT kDetailsIds[3] = {362, 364, 364};
const int kAllLines[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool IsShownType(int t) { return t == MAP_WAVEFRONT || t == MAP_REFRACTION || t == MAP_ACUITY; }

}  // namespace

CWFQuenbyCmpWnd::CWFQuenbyCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                                 CMapSettings* record)
    : CQuenbySumWnd(parent, rect, patient, record), exam1(first), exam2(second)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, H = m_h;
  // A column of width cw is split into 85 % map and 15 % strip for the zone controls: 600 pixels
  // give 510 and 90.
  const double T = 0.09 * H + u, cw = (m_w - 4 * u) / 3, rh = (H - T - 2 * u) / 2, d = 0.85 * cw, w = 0.15 * cw;
  const auto R = RoundedRect;
  yT = RoundToInt(T + 0.2 * rh);
  const int yB = RoundToInt(T + 0.65 * rh);
  // The slider takes the middle half of its strip. Its edges are rounded once and then moved by a
  // whole step, so the three sliders come out equally wide.
  const int a0 = RoundToInt(u + d + 0.25 * w), b0 = RoundToInt(u + d + 0.75 * w), step = RoundToInt(u + cw);
  for (int c = 0; c < 3; ++c) {
    const double x = u + c * (u + cw);
    m_Rect[c] = R(x, T, x + d, T + rh);
    m_Rect[3 + c] = R(x, T + rh + u, x + cw, T + 2 * rh + u);
    stripRect[c] = R(x + d, T, x + cw, T + rh);
    const int a = a0 + c * step, b = b0 + c * step;
    sliderRect[c] = CRect(a, yT, b, yB);
    labelRect[c] = CRect(RoundToInt(x + d), yT - 50, RoundToInt(x + cw), yT - 27);
  }
  separatorX = RoundToInt(2.5 * u + 2 * cw);
  separatorTop = RoundToInt(T);
  separatorBottom = RoundToInt(T + 2 * rh + u);

  examIsOD = exam1 && exam1->m_header.IsOD() ? 1 : 0;
  // A missing exam counts as 5000, so it doesn't narrow the limit set by the other.
  const double r1 = exam1 ? exam1->m_wavefront.m_r : 5000.0, r2 = exam2 ? exam2->m_wavefront.m_r : 5000.0;
  g_MaxZoneRadius = std::min(r1, r2);
  // Asks for the largest zone; CreateChildDisplay cuts it to the smaller exam. With radii of 3100
  // and 2900 the maps start at 2900, which is what the label and the top knob position say.
  if (m_pMapSettings) m_pMapSettings->zoneRadius = 5000;
  zoneLabel = quenby::ZoneLabel(g_MaxZoneRadius);
  const bool charts = m_pMapSettings && m_pMapSettings->type == MAP_ACUITY;
  for (int c = 0; c < 3; ++c) {
    const CRect& s = sliderRect[c];
    quenby::CreateZoneSlider(zoneSliders[c], this, kSliderIds[c], s, 1.0);
    quenby::CreatePictureButton(maxZoneButtons[c], this, kMaxZoneIds[c], CRect(s.left, yT - 23, s.right, yT - 5), 322,
                                nullptr);
    quenby::CreatePictureButton(minZoneButtons[c], this, kMinZoneIds[c], CRect(s.left, yB + 7, s.right, yB + 25), 321,
                                nullptr);
    quenby::CreatePictureButton(switchButtons[c], this, kSwitchIds[c], CRect(s.left, yB + 36, s.right, yB + 90), 355,
                                quenby::SwitchTip(charts));
  }
  for (CVerSliderCtrl& s : zoneSliders) quenby::SetZoneTicks(s, g_MaxZoneRadius);
  CreateChildDisplay();
  Refresh();
  links.Create(this, L"  Link to Refraction analysis");
  const int compact = m_pMapSettings ? m_pMapSettings->hideDetails : 0;
  for (int c = 0; c < 3; ++c) CreateExamDetailsButton(*this, c, m_Rect[3 + c], kDetailsIds[c], compact);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFQuenbyCmpWnd::~CWFQuenbyCmpWnd() = default;

// Deletes the children first, so a missing record or exam leaves empty cells and not old pictures.
// It also corrects the record where it holds a type or mask that this screen doesn't offer.
void CWFQuenbyCmpWnd::CreateChildDisplay()
{
  for (int i = 0; i < 3; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  CMapSettings* rec = m_pMapSettings;
  if (!rec || !exam1 || !exam2) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Corrections stay in the record: the settings keep only what this screen can show.
  if (!IsShownType(rec->type)) rec->type = MAP_WAVEFRONT;
  const int mask = GetMaskType(rec->mask);
  // Mask kinds 0 and 4 are kept; another kind falls back to 0 with both centre flags set.
  if (mask != 0 && mask != 4) {
    SetMask(rec->mask, 0);
    rec->pistonFlag = rec->tiltFlag = 1;
  }
  if (rec->type != MAP_ACUITY) quenby::UseBuiltInPalette(*rec);
  if (rec->type == MAP_ACUITY) CheckLetterRecord(*rec, 40);

  // Both exams are prepared on one zone, because Zernike coefficients can be subtracted term by
  // term only when they refer to the same radius. The exams' own radii also catch a record value
  // that was rounded up.
  const double zone = std::min({5000.0, exam1->m_wavefront.m_r, exam2->m_wavefront.m_r, (double)rec->zoneRadius});
  CZernikeSurface* s = m_Surfaces;
  PrepareWorkingSurface(s[0], exam1->m_wavefront, zone, *rec, 0, nullptr);
  PrepareWorkingSurface(s[1], exam2->m_wavefront, zone, *rec, 0, nullptr);
  // First minus second, with the record's mask applied to both sides: this is the difference that
  // the third column shows.
  s[2] = s[0];
  s[2].Subtract(s[1]);
  // The difference panel reads every term: the record's centre flags, but no mask.
  CMapSettings unmasked = *rec;
  // Works on a copy, so the mask chosen by the user stays in the record. The loop switches on the
  // terms from 3 up.
  SetMask(unmasked.mask, 0);
  for (int k = 3; k < ZERNIKE_TERMS; ++k) unmasked.mask[k] = 1;
  CZernikeSurface second;
  PrepareWorkingSurface(s[3], exam1->m_wavefront, zone, unmasked, 0, nullptr);
  PrepareWorkingSurface(second, exam2->m_wavefront, zone, unmasked, 0, nullptr);
  s[3].Subtract(second);

  CWFExam* exams[3] = {exam1, exam2, nullptr};
  std::vector<CEyeWnd*> maps;
  for (int c = 0; c < 3; ++c) {
    WFChildRequest q;
    q.rect = m_Rect[c];
    q.parent = this;
    q.record = rec;
    q.surface = &s[c];
    // Null for the difference column, which belongs to no single exam.
    q.exam = exams[c];
    q.normalSize = 1;
    q.zoneText = ZoneText(zone, 0);
    q.zoneButtons = 0;
    q.correctionPosition = 0;
    CDispWnd* child = BuildWavefrontChild(q);
    m_pDispWnd[c] = child;
    // Letter children are no CEyeWnd and drop out here, so the list holds map windows alone.
    if (auto* map = dynamic_cast<CEyeWnd*>(child)) maps.push_back(map);
  }
  if (rec->type != MAP_ACUITY) ShareColorStep(*rec, maps);
  // The type can change through the switch, the menu or the correction above, so the tips are set
  // again after each complete build.
  for (CBtn& b : switchButtons) quenby::ShowSwitchTip(b, rec->type == MAP_ACUITY);
  SetArrowCursor();
}

void CWFQuenbyCmpWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  CMFont font(std::max(RoundToInt(1.8 * m_u), LeastTypeHeight()), 400, L"Arial");
  const COLORREF frame = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  const int compact = m_pMapSettings && m_pMapSettings->hideDetails == 1;
  CWFExam* exams[2] = {exam1, exam2};
  for (int c = 0; c < 3; ++c) {
    // The difference has no exam behind it and is drawn further down. The hover number counts from
    // 1 in the order of LinkAreas, so column 0 is lit at 1.
    if (c < 2 && exams[c]) {
      if (compact) DrawWFInfoCompact(exams[c], m_Rect[3 + c], 1, 0);
      else DrawQuenbyCmpWFInfo(exams[c], m_Rect[3 + c], kAllLines, links.hover == c + 1);
    }
    DrawRect(m_MemDC, stripRect[c], frame, (COLORREF)-1);
    DrawTextAligned(m_MemDC, zoneLabel, labelRect[c], &font, RGB(255, 0, 0), 1, (COLORREF)-1);
  }
  DrawLine(m_MemDC, separatorX, separatorTop, separatorX, separatorBottom, 2, g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255));
  if (!exam1 || !exam2) return;
  // The panel functions take an exam, so the difference is wrapped in a temporary one in which
  // just the wavefront is filled.
  auto difference = std::make_unique<CWFExam>();
  difference->m_wavefront = m_Surfaces[3];
  if (compact) {
    DrawWFInfoCompact(difference.get(), m_Rect[5], 0, 0);
  } else {
    int flags[22];
    // Leaves out the first six lines and shows the other sixteen, 6 to 21.
    for (int k = 0; k < 22; ++k) flags[k] = k >= 6;
    DrawWFInfoDetailed(difference.get(), m_Rect[5], flags);
  }
}

// The sliders put their own address into wParam, which is compared here.
CVerSliderCtrl& CWFQuenbyCmpWnd::Sender(WPARAM wParam)
{
  for (CVerSliderCtrl& s : zoneSliders)
    if ((WPARAM)&s == wParam) return s;
  return zoneSliders[0];
}

// Writes the zone, rebuilds the children and sets the three knobs alike. The label and the Refresh
// are left to the caller.
void CWFQuenbyCmpWnd::SetZone(int zone, double knob)
{
  if (m_pMapSettings) m_pMapSettings->zoneRadius = zone;
  CreateChildDisplay();
  for (CVerSliderCtrl& s : zoneSliders) quenby::MoveKnob(s, knob);
}

LRESULT CWFQuenbyCmpWnd::OnSliderMoving(WPARAM wParam, LPARAM)
{
  CVerSliderCtrl& s = Sender(wParam);
  // While dragging, the zone follows the knob without SnappedZone; that comes on release.
  const double p = quenby::TopSnapped(s.m_Pos);
  const int zone = quenby::ZoneFromKnob(p, g_MaxZoneRadius);
  SetZone(zone, p);
  zoneLabel = quenby::ZoneLabel(zone);
  Refresh();
  return 0;
}

LRESULT CWFQuenbyCmpWnd::OnSliderReleased(WPARAM wParam, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CVerSliderCtrl& s = Sender(wParam);
  const double R = g_MaxZoneRadius;
  // On release the zone is snapped first and the knob position derived from it, so knob, label and
  // maps agree. WarpToKnob comes after SetZone because the knob has moved by then.
  const int zone = quenby::SnappedZone(quenby::TopSnapped(s.m_Pos), R, R);
  const double p = quenby::KnobFromZone(zone, R);
  SetZone(zone, p);
  quenby::WarpToKnob(s);
  zoneLabel = quenby::ZoneLabel(zone);
  Refresh();
  SetArrowCursor();
  return 0;
}

// Serves the upper button of any column, as the columns share one zone. Rounding may lift the
// value a little, 2899.6 to 2900, but CreateChildDisplay limits it to the exam radius again.
void CWFQuenbyCmpWnd::OnLargestZone(UINT)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  zoneLabel = quenby::ZoneLabel(g_MaxZoneRadius);
  SetZone(RoundToInt(g_MaxZoneRadius), 1.0);
  Refresh();
  SetArrowCursor();
}

void CWFQuenbyCmpWnd::OnSmallestZone(UINT)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  zoneLabel = L"1.00 mm";
  SetZone(quenby::kSmallestZone, 0.0);
  Refresh();
  SetArrowCursor();
}

// Toggles between letters and the refraction map. Starting from a wavefront map, the first press
// shows letters and the second a refraction map, not the wavefront map.
void CWFQuenbyCmpWnd::OnSwitch(UINT)
{
  if (!m_pMapSettings) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_pMapSettings->type = m_pMapSettings->type == MAP_ACUITY ? MAP_REFRACTION : MAP_ACUITY;
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFQuenbyCmpWnd::OnToggleDetails(UINT)
{
  if (!m_pMapSettings) return;
  int& compact = m_pMapSettings->hideDetails;
  // A value other than 1 counts as detailed and becomes 1. The maps don't depend on it, so a
  // Refresh without a rebuild is enough.
  compact = compact == 1 ? 0 : 1;
  Refresh();
  for (int c = 0; c < 3; ++c) ShowExamDetailsButton(*this, c, compact);
}

// Decides whether the menu offers the return to default. The zone is not compared, so a smaller
// zone alone doesn't bring up the item. A missing record counts as default.
bool CWFQuenbyCmpWnd::IsAtDefault()
{
  CMapSettings* r = m_pMapSettings;
  if (!r) return true;
  return r->type == MAP_REFRACTION && r->view3d == 0 && GetMaskType(r->mask) == 0 && r->pistonFlag == 0 &&
         r->tiltFlag == 0 && r->showMap == 1 && r->showNumbers == 0 && r->showEyeImage == 0 && r->showPupil == 0 &&
         r->showVertex == 0 && r->translucent == 0 && r->GetColorScale().step == 0.5 && r->IsDefaultPalette(1);
}

void CWFQuenbyCmpWnd::OnReturnToDefault()
{
  CMapSettings* r = m_pMapSettings;
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r->viewChoice = 0;
  r->type = MAP_REFRACTION;
  r->view3d = 0;
  r->showSolid = r->showMesh = 1;
  SetMask(r->mask, 0);
  // Kind 0 with both flags at 0 is what IsAtDefault tests. CreateChildDisplay accepts kind 0 and
  // so leaves the flags alone.
  r->pistonFlag = r->tiltFlag = 0;
  r->showMap = 1;
  r->showNumbers = 0;
  r->showEyeImage = r->showPupil = r->showLimbus = r->showVertex = r->translucent = 0;
  r->zoneRadius = 5000;
  r->GetColorScale().step = 0.5;
  r->SetDefaultColors(1);
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFQuenbyCmpWnd::OnSelectEyeImage()
{
  // Cells 0 and 1 have an exam to take the image; the difference has none.
  if (!exam1 || !exam2 || m_Active < 0 || m_Active > 1) return;
  // Modes 3 and 4 are the first and second exam of a right eye, 5 and 6 those of a left one: the
  // second exam of a left eye gives 3 + 1 + 2 = 6.
  const int mode = 3 + (m_Active == 1 ? 1 : 0) + (examIsOD ? 0 : 2);
  CWFExam* target = m_Active == 1 ? exam2 : exam1;
  // A chosen exam that does not load leaves both exams as they were.
  if (!SelectAveragedEyeImage(this, mode, *target)) return;
  m_Active = 0;
  // Turned on so that the image just chosen is seen at once.
  if (m_pMapSettings) m_pMapSettings->showEyeImage = 1;
  CreateChildDisplay();
  Refresh();
}

void CWFQuenbyCmpWnd::BuildContextMenu()
{
  CMapSettings* r = m_pMapSettings;
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  const int t = r->type;
  const bool map = t == MAP_WAVEFRONT || t == MAP_REFRACTION;
  // The item needs a source for the exam under the menu: the first exam looks at one count, the
  // second at another, both for the eye of exam1.
  const int first = examIsOD ? g_BothEyeSourceCountOD : g_BothEyeSourceCountOS;
  const int second = examIsOD ? g_CompareSourceCountOD : g_CompareSourceCountOS;
  if ((m_Active == 0 && first > 0) || (m_Active == 1 && second > 0)) {
    m.AppendItem(352, 0, 0, L"Select eye image", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  m.AppendItem(5056, t == MAP_WAVEFRONT, 0, L"Wavefront Map", L"");
  m.AppendItem(5057, t == MAP_REFRACTION, 0, L"Refraction Map", L"");
  m.AppendMenu(MF_SEPARATOR);
  AddAberrationMenu();
  m.AppendMenu(MF_SEPARATOR);
  // These overlay choices are offered for flat maps; letters and the 3D view go without them.
  if (map && !r->view3d) {
    m.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
    m.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
    m.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
    m.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
    m.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
  }
  if (map) {
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_ACUITY) {
    AddLetterMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  if (!IsAtDefault()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

std::vector<quenby::LinkArea> CWFQuenbyCmpWnd::LinkAreas() const
{
  std::vector<quenby::LinkArea> areas(2);
  // The two exam panels are link areas, the difference panel is not. An absent exam marks its area
  // as not present, and lParam tells which exam was meant.
  for (int c = 0; c < 2; ++c) {
    areas[c].rect = m_Rect[3 + c];
    areas[c].present = (c == 0 ? exam1 : exam2) != nullptr;
    areas[c].text = L"  Link to Refraction analysis";
    areas[c].wParam = 3;
    areas[c].lParam = c;
  }
  return areas;
}

bool CWFQuenbyCmpWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // These four go to PairComparison before the table is consulted and count as handled whatever it
  // returns.
  if (msg == WM_VIEW_ROTATED || msg == WM_SCALE_MIDDLE_SET || msg == WM_SCALE_STEP_SET || msg == WM_ZOOM_CHANGED) {
    result = PairComparison(*this, msg, wParam, lParam);
    return true;
  }
  using namespace korvane::ui;
  using V = CWFQuenbyCmpWnd;
  // The third column's ids don't follow on from the first two, hence the extra ranges of one. Menu
  // commands such as 5056 are not in this table and pass to the base class.
  static const MessageMap<V> map{
      MapMessage(WM_SLIDER_MOVING, &V::OnSliderMoving),
      MapMessage(WM_SLIDER_RELEASED, &V::OnSliderReleased),
      MapCommandRange(335, 336, &V::OnLargestZone),
      MapCommandRange(346, 346, &V::OnLargestZone),
      MapCommandRange(337, 338, &V::OnSmallestZone),
      MapCommandRange(347, 347, &V::OnSmallestZone),
      MapCommandRange(339, 340, &V::OnSwitch),
      MapCommandRange(348, 348, &V::OnSwitch),
      MapCommandRange(362, 362, &V::OnToggleDetails),
      MapCommandRange(364, 365, &V::OnToggleDetails),
      MapCommand(351, &V::OnReturnToDefault),
      MapCommand(352, &V::OnSelectEyeImage),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
