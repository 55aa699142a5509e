#include "screens/topography/CTSingleSumWnd.h"

#include "display/EyeWnd.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/CTScreenParts.h"
#include "settings/MapSettings.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace {
void SetWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
}  // namespace

void LayOutCTScreen(CSumWnd& screen)
{
  const double W = screen.m_w, H = screen.m_h, u = 0.01 * H;
  const double w = (W - 4 * u) / 3, t = 0.09 * H + u, h = (H - t - 2 * u) / 2;
  auto rect = [](double l, double top, double r, double b) {
    return CRect(RoundToInt(l), RoundToInt(top), RoundToInt(r), RoundToInt(b));
  };
  screen.m_Rect[0] = rect(u, t, u + w, t + h);
  screen.m_Rect[1] = rect(u, t + h + u, u + w, t + 2 * h + u);
  screen.m_Rect[2] = rect(2 * u + w, t, 2 * u + 2 * w, t + h);
  screen.m_Rect[3] = rect(2 * u + w, t + h + u, 2 * u + 2 * w, t + 2 * h + u);
  screen.m_Rect[4] = rect(3 * u + 2 * w, t, 3 * u + 3 * w, t + 2 * h + u);
  screen.m_LargeRect = rect(u, t, 2 * u + 2 * w, t + 2 * h + u);
}

CCTSingleSumWnd::CCTSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam,
                                 CMapSettings* records, int screenIndex)
    : CSumWnd(parent, rect, patient, records), ctExam(exam), screenIndex(screenIndex)
{
  SetWaitCursor();
  LayOutCTScreen(*this);
  g_MaxZoneRadius = exam ? exam->m_cornealWavefront.m_r : 0.0;
  // A screen opened without an exam has nothing to build its children from.
  if (ctExam && m_pMapSettings) {
    int enlarged = -1;
    for (int i = 0; i < 4 && enlarged < 0; ++i)
      if (m_pMapSettings[i].normalSize == 0) enlarged = i;
    if (enlarged >= 0) {
      m_Active = enlarged;
      CreateChildDisplay();
      RepaintMemDC();
    } else {
      OpenFourChildren();
      m_Active = 4;
    }
  } else {
    RepaintMemDC();
  }
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CCTSingleSumWnd::~CCTSingleSumWnd() = default;

void CCTSingleSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (ctExam) DrawCTSummaryInfo(ctExam, m_Rect[4]);
}

CMapSettings* CCTSingleSumWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

void CCTSingleSumWnd::OpenFourChildren()
{
  // The maps and the letter image are most of the opening's work: each is computed on a thread
  // of its own while the other children are built and the screen is drawn, and its child is
  // built and drawn when it is ready. The threads read the exam only, as the children do.
  if (!ctExam || !m_pMapSettings) {
    RepaintMemDC();
    return;
  }
  CMapSettings records[4];
  CZernikeSurface surfaces[4];
  CTPrebuilt parts[4];
  std::jthread workers[4];  // joined on every way out, before what they fill goes
  for (int i = 0; i < 4; ++i) {
    CMapSettings& record = m_pMapSettings[i];
    CorrectCTRecordType(record, true);
    if (!CanPrebuildCTChild(record)) continue;
    records[i] = record;
    PrepareCTWorkSurface(*ctExam, record, CTZoneRadius(ctExam, record), surfaces[i]);
    const RECT rect = record.normalSize == 1 ? m_Rect[i] : m_LargeRect;
    try {
      workers[i] = std::jthread([&, i, rect] {
        try {
          PrebuildCTChild(*ctExam, records[i], surfaces[i], rect, CTChildChoices{}, parts[i]);
        } catch (const std::exception&) {
          // Not done: computed again with its child, where a failure reaches the caller.
        }
      });
    } catch (const std::exception&) {
      // Without a thread the part is computed with its child.
    }
  }
  for (int i = 0; i < 4; ++i)
    if (!workers[i].joinable()) BuildChild(i, nullptr);
  RepaintMemDC();
  // Letter images are ready well before maps.
  for (bool letters : {true, false})
    for (int i = 0; i < 4; ++i) {
      if (!workers[i].joinable() || (records[i].type == MAP_ACUITY) != letters) continue;
      workers[i].join();
      BuildChild(i, &parts[i]);
      if (m_pDispWnd[i]) PaintChild(*m_pDispWnd[i]);
    }
}

void CCTSingleSumWnd::CreateChildDisplay() { BuildChild(m_Active, nullptr); }

void CCTSingleSumWnd::BuildChild(int i, CTPrebuilt* prebuilt)
{
  if (i < 0 || i >= 4 || !m_pMapSettings) return;
  delete m_pDispWnd[i];
  m_pDispWnd[i] = nullptr;
  if (!ctExam) return;
  CMapSettings& record = m_pMapSettings[i];
  CorrectCTRecordType(record, true);
  const double zone = CTZoneRadius(ctExam, record);
  PrepareCTWorkSurface(*ctExam, record, zone, m_Surfaces[i]);
  const RECT& rect = record.normalSize == 1 ? m_Rect[i] : m_LargeRect;
  CTChildChoices choices;
  choices.prebuilt = prebuilt;
  CDispWnd* child = BuildCTChild(rect, this, ctExam, record, m_Surfaces[i], zone, choices);
  m_pDispWnd[i] = child;
  if (!child) return;
  if (auto* eye = dynamic_cast<CEyeWnd*>(child); eye && record.type >= MAP_AXIAL && record.type <= MAP_CORNEA_WAVEFRONT) {
    const double middle = CTScaleMiddle(record, CTAutoMiddle(*ctExam, record));
    SetCTColorScale(*eye, record, middle, CTScaleStep(record, CTMapSpan(*eye, middle, record)));
  }
  if (record.type == MAP_CORNEA_WAVEFRONT || record.type == MAP_CORNEA_RMS) SetCTZoneButtons(*child, record);
}

void CCTSingleSumWnd::DeleteChildren()
{
  for (int i = 0; i < 4; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
}

bool CCTSingleSumWnd::BuildChildren(bool all)
{
  if (!all) {
    CreateChildDisplay();
    return false;
  }
  OpenFourChildren();
  return true;
}

void CCTSingleSumWnd::Refresh(bool repaint)
{
  if (repaint) RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

void CCTSingleSumWnd::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  rec->normalSize = rec->normalSize ? 0 : 1;
  DeleteChildren();
  SetWaitCursor();
  Refresh(!BuildChildren(rec->normalSize == 1));
}

void CCTSingleSumWnd::BuildContextMenu()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !m_pMenu) return;
  CXPMenu& menu = *m_pMenu;
  const int t = rec->type;
  AppendCTDisplayMenu(*this, *rec, false, !(ctExam && ctExam->m_cornealWavefront.m_r > 700.0));
  bool offer = false;
  switch (screenIndex) {
    case 0: offer = !IsSummaryDisplayAtDefault(); break;
    case 1: offer = !(t == 51 && rec->normalSize == 0); break;
    case 2: offer = !IsElevationDisplayAtDefault(); break;
    case 3: offer = true; break;
    default: break;
  }
  if (offer) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(ID_CT_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
  }
}

bool CCTSingleSumWnd::IsSummaryDisplayAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return true;
  switch (m_Active) {
    case 0:
      if (r->type != MAP_AXIAL || r->unitsMm != 0 || r->showKeratometry != 1) return false;
      break;
    case 1:
      if (r->type != MAP_ACUITY || r->zoneRadius != 2000 || r->letterSize != 100) return false;
      break;
    case 2:
      if (r->type != MAP_CORNEA_RMS || r->zoneRadius != 2000) return false;
      break;
    case 3:
      if (r->type != MAP_CT_EYE_IMAGE || r->showRings != 0) return false;
      break;
  }
  return r->view3d == 0 && r->normalSize == 1 && r->showMap == 1 && r->showEyeImage == 1 && r->showNumbers == 0 &&
         r->showPupil == 0 && r->showLimbus == 0 && r->showVertex == 0 && r->translucent == 0 &&
         r->GetColorScale().step == 0.5 && r->IsDefaultPalette(1);
}

bool CCTSingleSumWnd::IsElevationDisplayAtDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return true;
  return r->type == MAP_Z_ELEVATION && r->normalSize != 1 && r->view3d == 1 && r->showSolid && r->showMesh &&
         r->GetColorScale().step == 0.5 && r->IsDefaultPalette(1) && r->refSurface == 0;
}

void CCTSingleSumWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  SetWaitCursor();
  r->viewChoice = 0;
  bool painted = false;
  switch (screenIndex) {
    case 0:
      switch (m_Active) {
        case 0:
          r->type = MAP_AXIAL;
          r->unitsMm = 0;
          r->showKeratometry = 1;
          break;
        case 1:
          r->type = MAP_ACUITY;
          r->refSurface = 0;
          r->letterSize = 100;
          r->zoneRadius = 2000;
          for (int k = 0; k < kZernikeTerms; ++k) r->mask[k] = k >= 6 ? 1 : 0;
          break;
        case 2:
          r->type = MAP_CORNEA_RMS;
          r->unitsMm = 1;
          r->zoneRadius = 2000;
          break;
        case 3:
          r->type = MAP_CT_EYE_IMAGE;
          r->showRings = 0;
          break;
      }
      r->view3d = 0;
      r->normalSize = 1;
      r->showSolid = r->showMesh = r->showMap = r->showEyeImage = 1;
      r->showNumbers = r->showPupil = r->showLimbus = r->showVertex = r->translucent = 0;
      r->GetColorScale().step = 0.5;
      r->SetDefaultColors(1);
      DeleteChildren();
      painted = BuildChildren(true);
      break;
    case 1:
      DeleteChildren();
      r->type = 51;
      r->normalSize = 0;
      BuildChildren(false);
      break;
    case 2:
      DeleteChildren();
      r->type = MAP_Z_ELEVATION;
      r->normalSize = 0;
      r->view3d = 1;
      r->showSolid = r->showMesh = 1;
      r->GetColorScale().step = 0.5;
      r->SetDefaultColors(1);
      r->refSurface = 0;
      BuildChildren(false);
      break;
    case 3:
      OnIrisImaging();
      break;
    default:
      break;
  }
  Refresh(!painted);
}

LRESULT CCTSingleSumWnd::OnOkulix(WPARAM, LPARAM)
{
  if (ctExam) ExportOkulixThroughHook(m_pPatient, ctExam);
  return 0;
}

bool CCTSingleSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_TOGGLE_DETAILS) {
    result = ToggleSummaryDetails(*this, wParam);
    return true;
  }
  using namespace korvane::ui;
  using V = CCTSingleSumWnd;
  static const MessageMap<V> map{
      MapCommand(ID_CT_RETURN_TO_DEFAULT, &V::OnReturnToDefault),
      MapMessage(WM_OKULIX, &V::OnOkulix),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
