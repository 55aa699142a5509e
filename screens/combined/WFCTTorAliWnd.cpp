/*
 * Builds a screen with two views from one wavefront exam and one topography exam. The check view
 * derives the internal and corneal surfaces into m_Pair, makes three maps from them and paints the
 * toric panels beneath; the planner view has one large planner child with the exam details and the
 * astigmatism table to its right. m_CheckView picks the branch in child creation, painting and the
 * context menu alike. The constructor must lay out the rectangles and prepare the private record
 * before it creates children, and the handlers change state first and rebuild afterwards.
 */
#include "screens/combined/WFCTTorAliWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerWnd.h"
#include "planner/PreopToricData.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/ZernikeMaskTypes.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPlannerRecord = 65;

// The record a child is built from: the screen's own record with only the flags that child shows.
CMapSettings ChildRecord(const CMapSettings& own, int type)
{
  // Works on a copy, so a caller can switch single flags back on for its child, as the axial map
  // does, without touching the screen's record.
  CMapSettings r = own;
  r.type = type;
  r.view3d = 0;
  r.normalSize = 1;
  r.showEyeImage = r.showPupil = r.showVertex = r.showLimbus = r.showNumbers = 0;
  r.showSolid = r.showMesh = r.showAstigAxes = r.translucent = r.showKeratometry = r.showSimKAxes = 0;
  r.showMap = 1;
  // The record's type is not set: its first scale colours every map of the screen.
  for (CColorScale& s : r.scales) s = own.scales[0];
  return r;
}

void TakeOwnColors(CEyeWnd& w, const CMapSettings& own)
{
  const CColorScale& s = own.scales[0];
  // The count is held to 10 to 21: a scale of 5 colours gives 10, one of 30 gives 21. The colour
  // table is copied whole whatever the count.
  w.m_ColorCount = std::clamp((int)s.count, 10, 21);
  std::copy(std::begin(s.colors), std::end(s.colors), w.m_Colors);
}

}  // namespace

CWFCTTorAliWnd::CWFCTTorAliWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct)
    : CSumWnd(parent, rect, patient, nullptr), m_pWFExam(wf), m_pCTExam(ct)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_CheckView = 1;
  const double m = m_u, W = m_w, H = m_h;
  // Three columns of width w with four margins between and around them, and two rows of height b
  // starting at c. With W = 1240, H = 1000 and m = 10, w is 400, c is 100 and b is 440.
  const double w = (W - 4.0 * m) / 3.0, c = 0.09 * H + m, b = (H - c - 2.0 * m) / 2.0;
  const auto R = RoundedRect;
  m_Rect[0] = R(m, c, m + w, c + b);
  m_Rect[1] = R(2 * m + w, c, 2 * m + 2 * w, c + b);
  m_Rect[2] = R(3 * m + 2 * w, c, 3 * m + 3 * w, c + b);
  m_Rect[3] = R(m, c + b + m, m + w, c + 2 * b + m);
  // The check view joins the last two columns of the lower row here. Rectangles 5 and 6 form the
  // planner view's right column beside m_LargeRect; 6 shares its lower right corner with this one,
  // so the button fits both views.
  m_Rect[4] = R(2 * m + w, c + b + m, 3 * m + 3 * w, c + 2 * b + m);
  m_Rect[5] = R(3 * m + 2 * w, c, 3 * m + 3 * w, c + b);
  m_Rect[6] = R(3 * m + 2 * w, c + b + m, 3 * m + 3 * w, c + 2 * b + m);
  m_LargeRect = R(m, c, 2 * m + 2 * w, c + 2 * b + m);

  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  const RECT& r4 = m_Rect[4];
  MakeCaptionButton(*this, m_PlannerButton, kTogglePlanner,
                    CRect(r4.right - RoundToInt(0.07 * SW) - 5, r4.bottom - RoundToInt(0.02 * SW) - 5, r4.right - 5,
                          r4.bottom - 5),
                    L"Planner", RoundToInt(0.02 * SH));
  m_PlannerButton.SetTip(L"Show the toric planner");

  // The base's handlers change the screen's own record, the active one.
  m_UsePrivateRecord = 1;
  m_Active = 0;
  CMapSettings& own = m_PrivateMapSettings;
  own.showEyeImage = 1;
  own.showMap = 1;
  own.showAngleScale = 1;
  // Exactly one image switch starts on; a missing topography exam falls to the eye image too.
  if (m_pCTExam && m_pCTExam->m_colorImage.HasPixels()) {
    m_ShowColourImage = 1;
    m_ShowEyeImage = 0;
  } else {
    m_ShowEyeImage = 1;
    m_ShowColourImage = 0;
  }

  PlanShowSwitches& s = g_PlanShowSwitches;
  s.showIncision = s.showPreCorneal = s.showPreInternal = s.showPreEntire = s.showPostCorneal = 0;
  s.showPostEntire = 1;
  s.showIclSteep = s.showIclFlat = 0;
  g_PlanResetPending = 1;
  g_Settings.maps[kPlannerRecord].showCaliper = 0;

  // The smaller radius is the limit, so a zone within it is covered by both exams: 3000 and 3500
  // give 3000. Unless both exams exist, the global keeps its earlier value.
  if (m_pWFExam && m_pCTExam)
    g_MaxZoneRadius = std::min(m_pWFExam->m_wavefront.m_r, m_pCTExam->m_cornealWavefront.m_r);
  if (m_pWFExam) own.zoneRadius = RoundToInt(m_pWFExam->m_wavefront.m_r);
  SetMask(own.mask, SettingsMask::TotalNoDefocus);
  own.pistonFlag = 1;
  own.tiltFlag = 1;
  own.ResetColorScales();
  // The wavefront maps share a step fitted to their values.
  for (CColorScale& sc : own.scales) sc.autoStep = 1;
  own.SetDefaultColors(1);

  // The children are built from the rectangles, the record and the image switches, so all of these
  // must be settled by now.
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CWFCTTorAliWnd::CreateChildDisplay()
{
  // Each slot is nulled with its child, because the builders may fill fewer than three slots or
  // return early, and later code tests them for null.
  for (int i = 0; i < 3; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  if (m_CheckView)
    CreateCheckChildren();
  else
    CreatePlannerChild();
}

void CWFCTTorAliWnd::CreateCheckChildren()
{
  if (!m_pWFExam || !m_pCTExam) return;
  CMapSettings& own = m_PrivateMapSettings;
  DeriveSurfaces(*m_pWFExam, *m_pCTExam, own, m_Pair);
  CString zoneText;
  // The radius is in micrometres and the text gives a diameter in millimetres, hence 2 / 1000: a
  // radius of 3000 reads 6.00 mm.
  zoneText = FormatShown(L"%.2f mm", m_Pair.radius * 0.002);
  CString maskName;
  GetMaskName(GetMaskType(own.mask), maskName);

  CMapSettings internal = ChildRecord(own, MAP_WAVEFRONT);
  WFChildRequest q;
  q.rect = m_Rect[0];
  q.parent = this;
  q.record = &internal;
  q.surface = &m_Pair.internal;
  q.normalSize = 1;
  q.zoneText = zoneText;
  auto* map0 = dynamic_cast<CEyeWnd*>(BuildWavefrontChild(q));
  if (map0) {
    // Built from a MAP_WAVEFRONT record, the child becomes the internal map only here. It shows
    // its flat axis where the corneal map shows the steep one, each taken from its own group in
    // m_Pair.
    map0->m_Type = MAP_INTERNAL_WAVEFRONT;
    map0->m_TypeLines[0] = L"INTERNAL - Wavefront Map";
    map0->m_ShowAxes = 0;
    map0->m_ShowFlatAxis = 1;
    map0->m_Axis = m_Pair.axis[kGroupInternal];
    m_pDispWnd[0] = map0;
  }

  CMapSettings cornea = ChildRecord(own, MAP_CORNEA_WAVEFRONT);
  CTChildChoices choices;
  choices.normalSize = 1;
  choices.okulix = 0;
  auto* map1 = dynamic_cast<CEyeWnd*>(BuildCTChild(m_Rect[1], this, m_pCTExam, cornea, m_Pair.cornea, m_Pair.radius, choices));
  if (map1) {
    map1->m_TypeLines[0] = L"CORNEA - Wavefront Map";
    map1->m_TypeLines[1] = maskName;
    map1->m_TypeLines[2] = zoneText;
    map1->m_ShowAxes = 0;
    map1->m_ShowSteepAxis = 1;
    map1->m_Axis = m_Pair.axis[kGroupCornea];
    map1->CreateCorrectionButton(GetMaskType(own.mask), 1);
    m_pDispWnd[1] = map1;
  }

  CMapSettings axial = ChildRecord(own, MAP_AXIAL);
  axial.showEyeImage = 1;
  axial.showKeratometry = 1;
  axial.unitsMm = 0;
  auto* map2 = dynamic_cast<CEyeWnd*>(BuildCTChild(m_Rect[2], this, m_pCTExam, axial, m_Pair.cornea, m_Pair.radius, choices));
  if (map2) {
    map2->m_TypeLines[0] = L"CORNEA - Axial Map";
    map2->m_Circles.Create(1);
    map2->m_Circles[0].r = m_Pair.radius;
    map2->m_Circles[0].color = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_pDispWnd[2] = map2;
  }

  // One step for both wavefront maps, from the larger of their extremes.
  const CColorScale& scale = own.scales[0];
  double step = 0.1;
  if (scale.autoStep) {
    double extreme = 0.0;
    // A common step lets equal colours mean equal values on both maps. A map that was not built is
    // skipped, and with neither the extreme stays 0.
    for (CEyeWnd* w : {map0, map1})
      if (w) extreme = std::max(extreme, MapExtreme(*w));
    step = AutoColorStep(extreme, std::clamp((int)scale.count, 10, 21), 0.1);
  } else {
    step = RoundToStep(scale.step, 0.1);
  }
  step = std::min(10.0, std::max(0.1, step));
  // The colours are copied out before the record's defaults are set again below; in the other
  // order the maps would already take the next palette.
  for (CEyeWnd* w : {map0, map1, map2})
    if (w) TakeOwnColors(*w, own);
  for (CEyeWnd* w : {map0, map1}) {
    if (!w) continue;
    w->m_Increment = 0.1;
    w->m_Middle = 0.0;
    w->m_Step = step;
  }
  // Palette 0 is what the next rebuild colours with.
  own.SetDefaultColors(0);
  if (map2) {
    map2->m_Increment = 0.25;
    // The axial map keeps apart from the common step and works in quarters. Its step is held to
    // 0.25 to 2, so a record step of 3 gives 2.
    map2->m_Middle = RoundToStep(scale.autoMiddle ? m_pCTExam->m_apexPower : scale.middle, 0.25);
    map2->m_Step = std::min(2.0, std::max(0.25, RoundToStep(scale.step, 0.25)));
  }

  for (CEyeWnd* w : {map0, map1})
    if (w) ApplyZoneLimits(w, own.zoneRadius, g_MaxZoneRadius);
}

void CWFCTTorAliWnd::CreatePlannerChild()
{
  CPlanWnd* plan = CreatePlanDisplay(this, m_LargeRect, m_pCTExam, &m_PrivateMapSettings, m_ShowEyeImage, m_ShowColourImage);
  // The planner of this screen always shows the dynamic angle scale.
  plan->showAngleScale = 1;
  // The planner takes slot 0, so the next rebuild deletes it just as it would a map.
  m_pDispWnd[0] = plan;
  plan->ShowWindow(SW_SHOW);
}

void CWFCTTorAliWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pWFExam || !m_pCTExam) return;
  if (m_CheckView) {
    const RECT& r3 = m_Rect[3];
    const RECT& r4 = m_Rect[4];
    DrawToricData(m_pWFExam, m_pCTExam, r3.left, r3.top, r3.right, r3.bottom);
    DrawPredictedRefraction(m_pWFExam, m_pCTExam, r4.left, r4.top, r4.right, r4.bottom);
    if (g_Printing || g_ScreenshotTaken)
      for (int i = 0; i < 2; ++i)
        if (m_pDispWnd[i]) DrawMaskIcon(SettingsMask::TotalNoDefocus, 1, i);
    return;
  }
  static const int kEveryLine[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  DrawCTInfoDetailed(m_pCTExam, kEveryLine, m_Rect[5]);
  DrawAstigmatismTable(m_Rect[6]);
}

void CWFCTTorAliWnd::DrawAstigmatismTable(RECT rect)
{
  if (m_pCTExam) DrawToricRecordPanel(m_MemDC, m_pCTExam->m_preopToric, rect);
}

void CWFCTTorAliWnd::BuildContextMenu()
{
  if (m_CheckView || !m_pMenu || !m_pCTExam) return;
  AppendPlanMenu(*m_pMenu, *m_pCTExam, m_PrivateMapSettings, m_ShowEyeImage, m_ShowColourImage);
}

void CWFCTTorAliWnd::OnTogglePlanner()
{
  // The view flips first and the steps below read the new value. The toric record is recalculated
  // before Rebuild, so that the planner child and the table start from current figures. The
  // button's text names the view the next press leads to.
  m_CheckView = m_CheckView ? 0 : 1;
  if (!m_CheckView) {
    if (m_pCTExam) {
      CPreopToricData& p = m_pCTExam->m_preopToric;
      p.mode = 1;
      p.useAdjustment = 0;
      p.Recalculate();
    }
    m_PlannerButton.m_Text = L"Return";
    m_PlannerButton.SetTip(L"Show the toric check");
  } else {
    m_PlannerButton.m_Text = L"Planner";
    m_PlannerButton.SetTip(L"Show the toric planner");
  }
  m_PlannerButton.Repaint();
  Rebuild();
}

void CWFCTTorAliWnd::OnShowColourImage()
{
  FlipImageChoice(m_ShowColourImage, m_ShowEyeImage, &m_PrivateMapSettings);
  Rebuild();
}

void CWFCTTorAliWnd::OnShowEyeImage()
{
  FlipImageChoice(m_ShowEyeImage, m_ShowColourImage, &m_PrivateMapSettings);
  Rebuild();
}

LRESULT CWFCTTorAliWnd::OnTogglePlanView(WPARAM, LPARAM)
{
  RelayTogglePlanView(*this);
  return 0;
}

bool CWFCTTorAliWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CWFCTTorAliWnd> map{
      MapCommand(kTogglePlanner, &CWFCTTorAliWnd::OnTogglePlanner),
      MapCommand(kShowColourImage, &CWFCTTorAliWnd::OnShowColourImage),
      MapCommand(kShowEyeImage, &CWFCTTorAliWnd::OnShowEyeImage),
      MapMessage(WM_TOGGLE_PLAN_VIEW, &CWFCTTorAliWnd::OnTogglePlanView),
  };
  // The base class gets a message only when this map has not handled it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
