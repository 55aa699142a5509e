/*
 * Shows one wavefront exam as four child displays beside an info panel, or as one large display in
 * place of the four. Each cell has a record in m_pMapSettings, a surface in m_Surfaces and a
 * window in m_pDispWnd; m_Active says which cell a call works on, so it must be set before
 * CreateChildDisplay. Menu and toggle handlers change the active record, rebuild one child or all
 * four, then call Refresh to redraw. The children share one exam, which is refitted for a cell's
 * inlay flag before its child is built and refitted without it before the panel is drawn.
 */
#include "screens/wavefront/WFSingleSumWnd.h"

#include "database/Database.h"
#include "database/ExamSourceLists.h"
#include "display/ChartWnd.h"
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "exam/VisualStrehl.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"

#include <algorithm>
#include <cstring>

namespace {

// Piston and tilt always move together here: centred 1 sets both flags, 0 clears both. MaskIs
// tests the same pairing.
void SetMaskAndCentre(CMapSettings& r, int maskType, int centred)
{
  SetMask(r.mask, maskType);
  r.pistonFlag = centred;
  r.tiltFlag = centred;
}

// The map part of the acuity and wavefront sets' defaults.
void SetMapDefaults(CMapSettings& r, int type)
{
  r.type = type;
  r.showMap = 1;
  r.showEyeImage = r.showNumbers = r.showPupil = r.showLimbus = r.showVertex = r.translucent = 0;
  r.view3d = 0;
  r.showSolid = r.showMesh = 1;
  r.normalSize = 1;
  r.GetColorScale().step = 0.5;
  r.SetDefaultColors(1);
}

// A centred cell needs both flags to be exactly 1. A cell that is not centred passes with any
// other value, but fails as soon as one of the two flags is 1.
bool MaskIs(const CMapSettings& r, int maskType, int centred)
{
  if (GetMaskType(r.mask) != maskType) return false;
  return centred ? r.pistonFlag == 1 && r.tiltFlag == 1 : r.pistonFlag != 1 && r.tiltFlag != 1;
}

// The map part of the same defaults, as the default tests see it.
bool MapAtDefault(CMapSettings& r, int type, bool hasEyeImage)
{
  if (r.type != type || r.showMap != 1 || r.showNumbers != 0 || r.translucent != 0 || r.view3d != 0 || r.normalSize != 1)
    return false;
  if (r.GetColorScale().step != 0.5 || !r.IsDefaultPalette(1)) return false;
  // Without an eye image the overlay flags are not compared, so a leftover showPupil of 1 does not
  // make the map count as changed.
  return !hasEyeImage || (r.showEyeImage == 0 && r.showPupil == 0 && r.showVertex == 0);
}

}  // namespace

// Delegates the layout to the protected constructor, then opens the screen. Virtual calls made
// during construction reach this class's versions, which is why a derived screen with its own
// DrawExamPanel uses the LayoutOnly constructor and calls OpenScreen itself.
CWFSingleSumWnd::CWFSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam,
                                 CMapSettings* records, int kind)
    : CWFSingleSumWnd(parent, rect, patient, wfExam, records, kind, LayoutOnly{})
{
  OpenScreen();
}

CWFSingleSumWnd::CWFSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam,
                                 CMapSettings* records, int kind, LayoutOnly)
    : CSumWnd(parent, rect, patient, records), screenKind(kind), exam(wfExam)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The flags have to be loaded before any child is built, because CreateChildDisplay writes the
  // cell's flag back to the same stored array.
  if (g_IsVessantEdition)
    if (int* stored = StoredInlayFlags())
      for (int i = 0; i < 4; ++i) m_InlayZone[i] = stored[i];

  const double u = m_u, W = m_w, H = m_h;
  // Three equal columns with four gaps of u, and two rows below a header strip of 9% of the
  // height. With W 1240, H 1000 and u 10, w is 400, t is 100 and h is 440: the columns start at
  // 10, 420 and 830, the rows at 100 and 550.
  const double w = (W - 4.0 * u) / 3.0, t = 0.09 * H + u, h = (H - t - 2.0 * u) / 2.0;
  const auto R = RoundedRect;
  // Cells are numbered down the columns: 0 and 1 on the left, 2 and 3 in the middle. The large
  // rectangle spans both columns and the gap between them, so it covers all four cells and leaves
  // the info panel free.
  m_Rect[0] = R(u, t, u + w, t + h);
  m_Rect[1] = R(u, t + h + u, u + w, t + 2 * h + u);
  m_Rect[2] = R(2 * u + w, t, 2 * u + 2 * w, t + h);
  m_Rect[3] = R(2 * u + w, t + h + u, 2 * u + 2 * w, t + 2 * h + u);
  m_InfoRect = R(3 * u + 2 * w, t, 3 * u + 3 * w, t + 2 * h + u);
  m_LargeRect = R(u, t, 2 * u + 2 * w, t + 2 * h + u);
}

void CWFSingleSumWnd::OpenScreen()
{
  if (exam) {
    const bool od = exam->m_header.IsOD();
    const GUID* ids = od ? g_BothEyeSourceIdsOD : g_BothEyeSourceIdsOS;
    // The eye's global source list is copied into the window, so later changes to the globals do
    // not alter this screen's list. The clamp keeps the copy below within kMaxSourceExams and
    // turns a negative count into 0.
    examGuidCount = std::clamp(od ? g_BothEyeSourceCountOD : g_BothEyeSourceCountOS, 0, kMaxSourceExams);
    std::copy(ids, ids + examGuidCount, examGuids);
    g_MaxZoneRadius = exam->m_wavefront.m_r;
  }
  m_ZoneLinked = 1;
  m_Active = -1;

  bool large = false;
  // The first record marked large (normalSize 0) becomes the active cell and is the only child
  // built; the loop ends there. If none is large, BuildAll fills the grid.
  for (int i = 0; i < 4 && m_pMapSettings; ++i) {
    m_pMapSettings[i].zoneRadius = exam ? RoundToInt(exam->m_wavefront.m_r) : m_pMapSettings[i].zoneRadius;
    if (m_pMapSettings[i].normalSize == 0) {
      m_Active = i;
      CreateChildDisplay();
      large = true;
      break;
    }
  }
  if (!large) BuildAll();

  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFSingleSumWnd::~CWFSingleSumWnd()
{
  dofCurveX.Clear();
  dofCurveY.Clear();
}

CMapSettings* CWFSingleSumWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

CString CWFSingleSumWnd::GetTitle() { return screenKind == kAngleKappa ? L"Angle Kappa/Alpha" : L"WF Summary Display"; }

bool CWFSingleSumWnd::HasEyeImage() const { return exam && exam->m_eyeImage.HasPixels(); }

// Callers must test for null: only the acuity set and the angle kappa screen have a stored array,
// one flag for each cell.
int* CWFSingleSumWnd::StoredInlayFlags()
{
  if (screenKind == kAcuitySet) return g_NewSettings.vessantZoneSingle;
  if (screenKind == kAngleKappa) return g_NewSettings.vessantZoneSingle2;
  return nullptr;
}

// The member itself is the loop counter because CreateChildDisplay takes its cell from m_Active. A
// caller that still needs the former active cell must save it first, as OnReturnToDefault does.
void CWFSingleSumWnd::BuildAll()
{
  for (m_Active = 0; m_Active < 4; ++m_Active) CreateChildDisplay();
}

// The memory picture is redrawn before the region is invalidated, so the paint that UpdateWindow
// forces shows the new state. FALSE leaves the background unerased.
void CWFSingleSumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// Replaces the active cell's child with one built from its record; without a record or an exam it
// leaves everything as it was. It does not redraw the screen's picture, so callers follow it with
// Refresh or RepaintMemDC.
void CWFSingleSumWnd::CreateChildDisplay()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !exam) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int i = m_Active;
  const int inlay = m_InlayZone[i];
  // The exam is shared by all four cells, so it is refitted with this cell's own flag each time,
  // before the radius and the wavefront are read below.
  RefitExam(*exam, inlay);
  if (g_IsVessantEdition)
    if (int* stored = StoredInlayFlags()) stored[i] = inlay;

  // The old child goes before its surface is prepared again, since children are handed a pointer
  // to m_Surfaces[i]. Setting the pointer to null keeps a second delete harmless if no new child
  // is built.
  delete m_pDispWnd[i];
  m_pDispWnd[i] = nullptr;

  // The cap is written into the record, not just applied to this build: a radius of 2500 becomes
  // 1700 and stays there after the inlay flag is cleared. It must come before DisplayZone reads
  // the radius.
  if (inlay == 1 && rec->zoneRadius > 1700) rec->zoneRadius = 1700;
  CheckChildRecord(*rec, WFTypeSet::Single);

  const double zone = DisplayZone(exam->m_wavefront.m_r, rec->zoneRadius);
  WFChildRequest q;
  q.inlay = inlay;
  PrepareWorkingSurface(m_Surfaces[i], exam->m_wavefront, zone, *rec, inlay, &q.inlayText);
  q.rect = rec->normalSize ? m_Rect[i] : m_LargeRect;
  q.parent = this;
  q.record = rec;
  q.surface = &m_Surfaces[i];
  q.exam = exam;
  q.normalSize = rec->normalSize;
  q.zoneText = ZoneText(zone, inlay);
  q.angleLabels = screenKind == kAngleKappa;
  q.rulerShowFlags = rulerShowFlags;
  q.showLimbus = m_WithLimbus;
  if (rec->type == MAP_DEPTH_OF_FOCUS) {
    // The whole exam surface, once per screen: neither zone nor mask changes this curve.
    if (dofCurveX.GetCount() == 0) ComputeThroughFocusVisualStrehl(exam->m_wavefront, dofCurveX, dofCurveY);
    q.dofX = &dofCurveX;
    q.dofY = &dofCurveY;
  }
  CDispWnd* child = BuildWavefrontChild(q);
  m_pDispWnd[i] = child;
  if (child) {
    // The builder returns the base type, so the casts let the sharing helpers run only on a window
    // of the matching class. Each helper gets this one child, so its scale is not matched to the
    // other cells here.
    if (rec->type == MAP_WAVEFRONT || rec->type == MAP_REFRACTION) {
      if (auto* map = dynamic_cast<CEyeWnd*>(child)) ShareColorStep(*rec, {map});
    } else if (rec->type == MAP_RMS) {
      if (g_RmsRangeSetter) g_RmsRangeSetter(child, 1);
    } else if (rec->type == MAP_ZONAL_REFRACTION) {
      if (auto* chart = dynamic_cast<CChartWnd*>(child)) ShareChartRange({chart});
    }
    // Zone limits are left out for the depth of focus curve, which ignores the zone, for the eye
    // image, and for any cell with an inlay flag.
    if (rec->type != MAP_DEPTH_OF_FOCUS && rec->type != MAP_WF_EYE_IMAGE && inlay == 0)
      ApplyZoneLimits(child, rec->zoneRadius, exam->m_wavefront.m_r);
  }
  SetArrowCursor();
}

void CWFSingleSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  // If the active cell was built with the inlay, the shared exam still holds that fit. It is
  // refitted without it so that the panel below is drawn from the plain exam.
  if (exam && m_Active >= 0 && m_Active < 6 && m_InlayZone[m_Active] == 1) RefitExam(*exam, 0);
  if (exam) DrawExamPanel();
  // Mask icons are drawn only for printing or a screenshot. In the grid each suitable cell gets
  // one; otherwise only the first large cell can, and the loop stops there.
  if (!(g_Printing || g_ScreenshotTaken) || !m_pMapSettings) return;
  bool allNormal = true;
  for (int i = 0; i < 4; ++i) allNormal = allNormal && m_pMapSettings[i].normalSize == 1;
  auto badged = [](const CMapSettings& r) { return r.type != MAP_WF_EYE_IMAGE && r.type != MAP_DEPTH_OF_FOCUS; };
  if (allNormal) {
    for (int i = 0; i < 4; ++i)
      if (badged(m_pMapSettings[i])) DrawMaskIcon(GetMaskType(m_pMapSettings[i].mask), 1, i);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    if (m_pMapSettings[i].normalSize != 0) continue;
    if (badged(m_pMapSettings[i])) DrawMaskIcon(GetMaskType(m_pMapSettings[i].mask), 0, i);
    return;
  }
}

void CWFSingleSumWnd::DrawExamPanel() { DrawWFSummaryInfo(exam, 0, m_InfoRect); }

// All four children are deleted whichever way the switch goes, because the large rectangle
// overlaps every cell. Returning to the grid sets every record to normal size, so that no other
// cell is built large; going large builds the active cell alone.
void CWFSingleSumWnd::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (int i = 0; i < 4; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  rec->normalSize = rec->normalSize ? 0 : 1;
  if (rec->normalSize == 1) {
    for (int i = 0; i < 4; ++i) m_pMapSettings[i].normalSize = 1;
    BuildAll();
  } else {
    CreateChildDisplay();
  }
  Refresh();
  SetArrowCursor();
}

void CWFSingleSumWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r || !exam) return;
  CXPMenu& m = *m_pMenu;
  const int t = r->type;
  const bool eye = HasEyeImage();

  // With source exams present, the eye image entry appears only once the exam has pixels. Without
  // them it is always listed.
  if (examGuidCount > 0) {
    m.AppendItem(352, 0, 0, L"Select eye image", L"");
    m.AppendMenu(MF_SEPARATOR);
    if (eye) m.AppendItem(5055, t == 1, 0, L"Eye Image", L"");
  } else {
    m.AppendItem(5055, t == 1, 0, L"Eye Image", L"");
  }
  m.AppendItem(5056, t == 10, 0, L"Wavefront Map", L"");
  m.AppendItem(5057, t == 11, 0, L"Refraction Map", L"");
  m.AppendItem(5058, t == 12, 0, L"Point Spread Function", L"");
  m.AppendItem(5060, t == 15, 0, L"Modulation Transfer Function", L"");
  m.AppendItem(5059, t == 14, 0, L"Visual Acuity Chart", L"");
  m.AppendItem(5063, t == 13, 0, L"Encircled Energy Function", L"");
  m.AppendItem(5061, t == 16, 0, L"Root Mean Square", L"");
  m.AppendItem(5062, t == 17, 0, L"Annular / Zonal Refraction", L"");
  if (g_Edition == 1) m.AppendItem(403, t == 61, 0, L"Depth of Focus Function", L"");
  m.AppendMenu(MF_SEPARATOR);

  // On the other screen kinds the depth of focus curve ends the menu here, with no zone,
  // aberration or map entries, and the return to default is offered without a test.
  if (t == 61 && screenKind != kDepthOfFocus) {
    m.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
    return;
  }

  // Type 16 can be turned to 3D only in its split view; types 13 and 17 never get the entry.
  if (t == 10 || t == 11 || t == 12 || t == 14 || t == 15 || (t == 16 && r->splitView != 0))
    m.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
  m.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
  if (screenKind != kDepthOfFocus && !(screenKind == kAngleKappa && t == 1 && !eye)) m.AppendMenu(MF_SEPARATOR);

  const bool wavefrontType = t >= 10 && t <= 17;
  if (wavefrontType) {
    AddZoneMenu(exam->m_wavefront.m_r <= 700.0 ? 1 : 0);
    AddAberrationMenu();
    m.AppendMenu(MF_SEPARATOR);
  }

  switch (t) {
    case 1:
      if (!eye) break;
      m.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
      m.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
      if (m_WithLimbus) m.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
      if (screenKind == kAngleKappa) {
        m.AppendItem(324, 0, rulerShowFlags[0] != 0, L"Show Radial Ruler", L"");
        m.AppendItem(325, 0, rulerShowFlags[1] != 0, L"Show Linear Ruler", L"");
        m.AppendItem(316, 0, rulerShowFlags[2] != 0, L"Show Disk", L"");
      }
      break;
    default:
      AddWavefrontTypeItems(*this, *r, eye, m_WithLimbus);
      break;
  }

  if (wavefrontType) m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  if (screenKind == kAngleKappa && t == 1 && eye) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(5051, 0, 0, L"Edit pupil,limbus,vertex,ruler and disk", L"");
  }

  // The reset is offered only when the active cell differs from its screen kind's default. For the
  // depth of focus screen that default is the curve in the large window, so another type or normal
  // size brings up the entry.
  bool offer = false;
  switch (screenKind) {
    case kAcuitySet:
      offer = m_Active <= 1 ? !IsAcuitySetMapAtDefault() : !IsAcuitySetLetterAtDefault();
      break;
    case kWavefrontSet:
      offer = !IsWavefrontSetAtDefault();
      break;
    case kAngleKappa:
      offer = !IsEyeImageAtDefault();
      break;
    case kDepthOfFocus:
      offer = r->type != MAP_DEPTH_OF_FOCUS || r->normalSize == 1;
      break;
    default:
      break;
  }
  if (offer) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

// Cells 0 and 1 are the refraction maps of the acuity set: mask 0 centred, and mask 4 not centred.
// The values must stay in step with those OnReturnToDefault writes, or the reset would still be
// offered right after it was used.
bool CWFSingleSumWnd::IsAcuitySetMapAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r || m_Active > 1) return false;
  if (!MaskIs(*r, m_Active == 0 ? 0 : 4, m_Active == 0)) return false;
  return MapAtDefault(*r, MAP_REFRACTION, HasEyeImage());
}

bool CWFSingleSumWnd::IsAcuitySetLetterAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r || m_Active < 2 || m_Active > 3) return false;
  if (!MaskIs(*r, m_Active == 2 ? 0 : 4, m_Active == 2)) return false;
  return r->type == MAP_ACUITY && r->letterType == 0 && r->letterSize == 70 && r->letterRotation == 0 &&
         r->view3d == 0 && r->normalSize == 1;
}

// Cells 0 to 2 are wavefront maps that differ in mask, with only cell 0 centred. Cell 3 is the RMS
// display, centred and unsplit, and has its own shorter test.
bool CWFSingleSumWnd::IsWavefrontSetAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return false;
  static const int kMasks[4] = {0, 4, 1, 0};
  if (!MaskIs(*r, kMasks[m_Active], m_Active == 0 || m_Active == 3)) return false;
  if (m_Active == 3) return r->type == MAP_RMS && r->splitView == 0 && r->normalSize == 1;
  return MapAtDefault(*r, MAP_WAVEFRONT, HasEyeImage());
}

// This default is the large window, so normal size fails the test. The overlay flags count only
// when there is an eye image, and the limbus flag only when m_WithLimbus is set.
bool CWFSingleSumWnd::IsEyeImageAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r || r->type != MAP_WF_EYE_IMAGE) return false;
  if (HasEyeImage() && (r->showPupil != 1 || r->showVertex != 1 || (m_WithLimbus && r->showLimbus != 1))) return false;
  return r->normalSize != 1;
}

// Restores the active cell's record to the default for its position and screen kind; the other
// cells' records keep their settings. The zone radius is not reset.
void CWFSingleSumWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The index is kept because BuildAll moves m_Active. The inlay flag is cleared before the
  // rebuild, as CreateChildDisplay refits the exam from it.
  const int i = m_Active;
  r->viewChoice = 0;
  m_InlayZone[i] = 0;
  if (int* stored = StoredInlayFlags()) stored[i] = 0;

  auto deleteChildren = [this] {
    for (CMemWnd*& d : m_pDispWnd) {
      delete d;
      d = nullptr;
    }
  };
  switch (screenKind) {
    case kAcuitySet:
      if (i <= 1) {
        SetMaskAndCentre(*r, i == 0 ? SettingsMask::Total : SettingsMask::HoTotal, i == 0);
        SetMapDefaults(*r, MAP_REFRACTION);
      } else {
        SetMaskAndCentre(*r, i == 2 ? SettingsMask::Total : SettingsMask::HoTotal, i == 2);
        r->type = MAP_ACUITY;
        r->letterType = 0;
        r->letterSize = 70;
        r->letterRotation = 0;
        r->view3d = 0;
        r->showSolid = r->showMesh = 1;
        r->normalSize = 1;
      }
      BuildAll();
      break;
    case kWavefrontSet:
      if (i <= 2) {
        static const int kMasks[3] = {SettingsMask::Total, SettingsMask::HoTotal, SettingsMask::LoTotal};
        SetMaskAndCentre(*r, kMasks[i], i == 0);
        SetMapDefaults(*r, MAP_WAVEFRONT);
      } else {
        SetMaskAndCentre(*r, SettingsMask::Total, 1);
        r->type = MAP_RMS;
        r->normalSize = 1;
        r->splitView = 0;
      }
      BuildAll();
      break;
    // This default and the depth of focus one are large, so every child is removed first;
    // CreateChildDisplay would delete only the active cell's and leave the others under the large
    // window.
    case kAngleKappa:
      deleteChildren();
      r->type = MAP_WF_EYE_IMAGE;
      r->showPupil = 1;
      r->showLimbus = m_WithLimbus;
      r->showVertex = 1;
      r->normalSize = 0;
      CreateChildDisplay();
      break;
    case kDepthOfFocus:
      deleteChildren();
      r->type = MAP_DEPTH_OF_FOCUS;
      r->normalSize = 0;
      CreateChildDisplay();
      break;
    default:
      break;
  }
  Refresh();
  SetArrowCursor();
}

// A failed or cancelled selection returns before anything changes. Otherwise cell 0 becomes the
// active cell and is rebuilt with its eye image switched on.
void CWFSingleSumWnd::OnSelectEyeImage()
{
  if (!exam || !SelectAveragedEyeImage(this, exam->m_header.IsOD() ? 0 : 1, *exam)) return;
  m_Active = 0;
  if (m_pMapSettings) m_pMapSettings[0].showEyeImage = 1;
  CreateChildDisplay();
  Refresh();
}

void CWFSingleSumWnd::OnEditEyeImage()
{
  if (!HasEyeImage()) return;
  if (OpenImageDlg3(this, &exam->m_eyeImage, SecondReviewImage()) != IDOK) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // After an accepted edit the exam is refitted without the inlay before the labels are set and
  // the exam is saved, so both use the refitted data. Only an exam that came from the database is
  // written back.
  RefitExam(*exam, 0);
  if (m_Active >= 0 && m_Active < 4)
    if (auto* child = dynamic_cast<CDispWnd*>(m_pDispWnd[m_Active])) SetEyeImageLabels(*child, *exam, 0);
  Refresh();
  if (exam->m_header.fromDatabase == 1) theDatabase.SaveWFExam(*exam);
  SetArrowCursor();
}

// The index is 0 for the radial ruler, 1 for the linear ruler and 2 for the disk. The flags reach
// a child only through its build request, so the active child is rebuilt rather than just
// repainted.
void CWFSingleSumWnd::ToggleRuler(int which)
{
  rulerShowFlags[which] = rulerShowFlags[which] ? 0 : 1;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFSingleSumWnd::OnRadialRuler() { ToggleRuler(0); }
void CWFSingleSumWnd::OnLinearRuler() { ToggleRuler(1); }
void CWFSingleSumWnd::OnDisk() { ToggleRuler(2); }

bool CWFSingleSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_TOGGLE_DETAILS) {
    result = ToggleSummaryDetails(*this, wParam);
    return true;
  }
  using namespace korvane::ui;
  static const MessageMap<CWFSingleSumWnd> map{
      MapCommand(352, &CWFSingleSumWnd::OnSelectEyeImage), MapCommand(5051, &CWFSingleSumWnd::OnEditEyeImage),
      MapCommand(351, &CWFSingleSumWnd::OnReturnToDefault), MapCommand(324, &CWFSingleSumWnd::OnRadialRuler),
      MapCommand(325, &CWFSingleSumWnd::OnLinearRuler),      MapCommand(316, &CWFSingleSumWnd::OnDisk),
  };
  // Commands missing from this map, such as the display type entries from 5055 on, fall through to
  // the base class. The order lets this screen's handlers win where both know an identifier.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
