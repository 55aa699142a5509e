/*
 * Compares two wavefront exams in two rows of three: displays of one type above, exam panels
 * below, for A, B and their difference. One settings record governs the three displays, so Return
 * to default and the choice of an eye image change that record, rebuild the row through
 * CreateChildDisplay and then repaint through Refresh. Showing or hiding details needs the repaint
 * alone. The constructor also sets g_MaxZoneRadius and firstIsRight, which the context menu and
 * the eye image choice rely on later.
 */
#include "screens/wavefront/WFSingleCmpWnd.h"

#include "database/ExamSourceLists.h"
#include "display/DispWnd.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"

#include <algorithm>
#include <memory>

namespace {

// DispatchMapped writes out the same three ids; one changed here alone would no longer reach
// OnToggleDetails.
constexpr UINT kDetailsIds[3] = {362, 364, 365};

}  // namespace

CWFSingleCmpWnd::CWFSingleCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* a, CWFExam* b,
                                 CMapSettings* record)
    : CSumWnd(parent, rect, patient, record), examA(a), examB(b)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // Three equal columns and two equal rows, with u between and around them, start below the top 9
  // % of the height. With u = 10, W = 1000 and H = 800, w is 320, t is 82 and h is 349: the
  // columns start at 10, 340 and 670, and the lower row runs from 441 to 790.
  const double w = (W - 4.0 * u) / 3.0, t = 0.09 * H + u, h = (H - t - 2.0 * u) / 2.0;
  for (int k = 0; k < 3; ++k) {
    const double left = u + k * (w + u);
    m_Rect[k] = CRect(RoundToInt(left), RoundToInt(t), RoundToInt(left + w), RoundToInt(t + h));
    m_Rect[k + 3] = CRect(RoundToInt(left), RoundToInt(t + h + u), RoundToInt(left + w), RoundToInt(t + 2 * h + u));
  }
  if (g_IsVessantEdition)
    for (int i = 0; i < 3; ++i) m_InlayZone[i] = g_NewSettings.vessantZoneCompare;
  firstIsRight = examA && examA->m_header.IsOD() ? 1 : 0;
  // The smaller radius is the limit, so that a zone within it lies on both surfaces: 3000 and 2600
  // give 2600.
  if (examA && examB) g_MaxZoneRadius = std::min(examA->m_wavefront.m_r, examB->m_wavefront.m_r);

  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();

  const int compact = m_pMapSettings ? m_pMapSettings->hideDetails : 0;
  for (int k = 0; k < 3; ++k) CreateExamDetailsButton(*this, k, m_Rect[k + 3], kDetailsIds[k], compact);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CWFSingleCmpWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CWFSingleCmpWnd::CreateChildDisplay()
{
  if (!examA || !examB || !m_pMapSettings) return;
  BuildComparisonChildren(*this, *examA, *examB, *m_pMapSettings, &g_NewSettings.vessantZoneCompare);
}

void CWFSingleCmpWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pMapSettings) return;
  const int compact = m_pMapSettings->hideDetails == 1;
  const bool inlay = m_Active >= 0 && m_Active < 6 && m_InlayZone[m_Active] == 1;
  int flags[22];
  // The exams' panels are drawn with all 22 flags set; the first six are cleared only afterwards,
  // for the difference, so the two blocks cannot change places.
  for (int& f : flags) f = 1;
  CWFExam* exams[2] = {examA, examB};
  for (int k = 0; k < 2; ++k) {
    if (!exams[k]) continue;
    // The cells were built from the annulus fit; the panel shows the whole pupil's.
    if (inlay) RefitExam(*exams[k], 0);
    if (compact) DrawWFInfoCompact(exams[k], m_Rect[3 + k], 1, 0);
    else DrawWFInfoDetailed(exams[k], m_Rect[3 + k], flags);
  }
  {
    // The drawing functions take an exam, so the difference surface is wrapped in a temporary one
    // that lives until its panel is painted.
    auto difference = std::make_unique<CWFExam>();
    difference->m_wavefront = m_Surfaces[3];
    if (compact) {
      DrawWFInfoCompact(difference.get(), m_Rect[5], 0, 0);
    } else {
      for (int i = 0; i < 6; ++i) flags[i] = 0;
      DrawWFInfoDetailed(difference.get(), m_Rect[5], flags);
    }
  }
  if (!(g_Printing || g_ScreenshotTaken)) return;
  const CMapSettings& r = *m_pMapSettings;
  if (r.type == MAP_WF_EYE_IMAGE || r.type == MAP_DEPTH_OF_FOCUS) return;
  const int m = GetMaskType(r.mask);
  if (examA) DrawMaskIcon(m, 1, 0);
  if (examB) DrawMaskIcon(m, 1, 1);
  if (examA && examB) DrawMaskIcon(m, 1, 2);
}

CWFExam* CWFSingleCmpWnd::ActiveExam() const { return m_Active == 0 ? examA : m_Active == 1 ? examB : nullptr; }

bool CWFSingleCmpWnd::ActiveExamHasImage() const
{
  const CWFExam* e = ActiveExam();
  return e && e->m_eyeImage.HasPixels();
}

int CWFSingleCmpWnd::SourceCount(int cell) const
{
  // Either cell goes by the side of A, so firstIsRight must be set before the menu asks.
  if (cell == 0) return firstIsRight ? g_BothEyeSourceCountOD : g_BothEyeSourceCountOS;
  return firstIsRight ? g_CompareSourceCountOD : g_CompareSourceCountOS;
}

void CWFSingleCmpWnd::BuildContextMenu()
{
  CMapSettings* r = m_pMapSettings;
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  if ((m_Active == 0 || m_Active == 1) && SourceCount(m_Active) > 0) {
    m.AppendItem(352, 0, 0, L"Select eye image", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  const int t = r->type;
  m.AppendItem(5056, t == 10, 0, L"Wavefront Map", L"");
  m.AppendItem(5057, t == 11, 0, L"Refraction Map", L"");
  m.AppendItem(5058, t == 12, 0, L"Point Spread Function", L"");
  m.AppendItem(5059, t == 14, 0, L"Visual Acuity Chart", L"");
  m.AppendItem(5060, t == 15, 0, L"Modulation Transfer Function", L"");
  m.AppendItem(5063, t == 13, 0, L"Encircled Energy Function", L"");
  m.AppendItem(5061, t == 16, 0, L"Root Mean Square", L"");
  m.AppendItem(5062, t == 17, 0, L"Annular / Zonal Refraction", L"");
  m.AppendMenu(MF_SEPARATOR);

  // Type 16 gets the 3D item only while splitView is nonzero; types 13 and 17 never get it.
  if (t == 10 || t == 11 || t == 12 || t == 14 || t == 15 || (t == 16 && r->splitView != 0)) {
    m.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  AddZoneMenu(g_MaxZoneRadius <= 700.0 ? 1 : 0);
  AddAberrationMenu();
  m.AppendMenu(MF_SEPARATOR);

  AddWavefrontTypeItems(*this, *r, ActiveExamHasImage());
  m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  if (!IsRecordAtDefault()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

bool CWFSingleCmpWnd::IsRecordAtDefault()
{
  const CMapSettings* r = m_pMapSettings;
  if (!r) return true;
  if (r->type != MAP_REFRACTION || r->view3d != 0 || GetMaskType(r->mask) != SettingsMask::Total) return false;
  if (r->pistonFlag != 0 || r->tiltFlag != 0 || r->showMap != 1 || r->showNumbers != 0 || r->showVertex != 0) return false;
  // The eye image and pupil flags count only if the active cell's exam has an image. Over the
  // difference cell, which has no exam, they cannot bring up Return to default.
  return !ActiveExamHasImage() || (r->showEyeImage == 0 && r->showPupil == 0);
}

void CWFSingleCmpWnd::OnReturnToDefault()
{
  CMapSettings* r = m_pMapSettings;
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r->viewChoice = 0;
  r->type = MAP_REFRACTION;
  r->view3d = 0;
  r->showSolid = r->showMesh = 1;
  SetMask(r->mask, SettingsMask::Total);
  r->pistonFlag = r->tiltFlag = 0;
  r->showMap = 1;
  r->showNumbers = r->showEyeImage = r->showPupil = r->showVertex = r->showLimbus = r->translucent = 0;
  r->zoneRadius = 5000;
  r->GetColorScale().step = 0.5;
  r->SetDefaultColors(1);
  // The three cells share the record, so a reset asked for in one of them has to rebuild the whole
  // row.
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFSingleCmpWnd::OnSelectEyeImage()
{
  if (!examA || !examB) return;
  // The mode tells both the side and the exam: 3 and 4 are A and B when A is a right eye, 5 and 6
  // when it is not. With a left eye and cell 1 active it is 6, and the target is B. It must be
  // worked out before m_Active is set to 0 below.
  const int mode = firstIsRight ? (m_Active == 0 ? 3 : 4) : (m_Active == 0 ? 5 : 6);
  CWFExam& target = mode == 3 || mode == 5 ? *examA : *examB;
  if (!SelectAveragedEyeImage(this, mode, target)) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_Active = 0;
  if (m_pMapSettings) m_pMapSettings->showEyeImage = 1;
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFSingleCmpWnd::OnToggleDetails()
{
  if (!m_pMapSettings) return;
  // The reference writes straight into the record that RepaintMemDC reads, so Refresh already
  // paints the new state and the buttons follow with the same value.
  int& compact = m_pMapSettings->hideDetails;
  compact = compact == 1 ? 0 : 1;
  Refresh();
  for (int k = 0; k < 3; ++k) ShowExamDetailsButton(*this, k, compact);
}

bool CWFSingleCmpWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // Messages taken by the switch end here; the command map, and after it the base class, see only
  // the rest.
  switch (msg) {
    case WM_VIEW_ROTATED:
    case WM_SCALE_MIDDLE_SET:
    case WM_SCALE_STEP_SET:
    case WM_ZOOM_CHANGED: result = PairComparison(*this, msg, wParam, lParam); return true;
    case WM_TOGGLE_DETAILS: result = ToggleComparisonDetails(*this, wParam); return true;
    default: break;
  }
  using namespace korvane::ui;
  using V = CWFSingleCmpWnd;
  static const MessageMap<V> map{
      MapCommand(351, &V::OnReturnToDefault), MapCommand(352, &V::OnSelectEyeImage),
      MapCommand(362, &V::OnToggleDetails),   MapCommand(364, &V::OnToggleDetails),
      MapCommand(365, &V::OnToggleDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
