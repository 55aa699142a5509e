/*
 * Shows one patient's far exam as a simulated letter beside a near exam drawn as a letter and a
 * transfer function for the near point set on a slider. The slider position becomes dioptres,
 * BuildCells turns these into a shift of the near exam's defocus term, and working surfaces made
 * from both exams feed the windows. A slider step runs through StepNearPoint and leaves the far
 * letter alone, while CreateChildDisplay makes the three windows afresh. The private record
 * carries zone, mask and letter settings for them, so TakeCommonZone has to run before cells are
 * built.
 */
#include "screens/wavefront/WFNearVisionSumWnd.h"

#include "database/Database.h"
#include "database/Patient.h"
#include "database/SelectExamDlg.h"
#include "display/DispWnd.h"
#include "display/MFont.h"
#include "exam/LetterImage.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "platform/base/MessageBox.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kTicks = 12;
constexpr double kRangeD = 3.0;  // the right end of the slider: 33 cm

// Position 0 gives 3.00 D and position 1 gives 0.00 D, so the scale runs against the position:
// 7/12 gives 3 - 1.75 = 1.25 D.
double NearPointOf(const CHorSliderCtrl& slider) { return kRangeD - kRangeD * slider.m_Pos; }

CHorSliderScale NearPointScale()
{
  CHorSliderScale s;
  // This start position, the title below and m_NearPointD in the constructor state the same 1.25
  // D; change them together.
  s.m_Pos = 7.0 / kTicks;
  s.m_Intervals = kTicks;
  s.m_UnitFraction = 0.2;
  s.m_TickStyle = 2;
  // One tick is 3 D / 12 = 0.25 D, so the even ticks marked here fall on the half dioptres.
  for (int i = 0; i <= kTicks; ++i) s.m_TickKinds[i] = i % 2 == 0 ? 1 : 0;
  s.m_Title = CWFNearVisionSumWnd::NearPointTitle(1.25);
  static const wchar_t* const kTop[4] = {L"\u221E", L"100cm", L"50cm", L"33cm"};
  static const wchar_t* const kBottom[4] = {L"0.00D", L"1.00D", L"2.00D", L"3.00D"};
  // The labels stand on ticks 0, 4, 8 and 12, one dioptre apart; the upper row is the reciprocal
  // of the lower, so 2.00 D pairs with 50 cm.
  for (int k = 0; k < 4; ++k) {
    s.m_TopLabels[4 * k] = kTop[k];
    s.m_BottomLabels[4 * k] = kBottom[k];
  }
  const int borders[4] = {1, 0, 1, 1};
  std::copy(borders, borders + 4, s.m_Borders);
  return s;
}

CString MaskLine(const CMapSettings& record)
{
  CString name;
  GetMaskName(GetMaskType(record.mask), name);
  return name;
}

COLORREF TextColor() { return g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255); }

// What the letter and transfer-function windows of this screen share after their creator; a
// window kept across a step takes the lines again and keeps its buttons.
void Label(CDispWnd& w, const wchar_t* title, const wchar_t* side, const int (&light)[4], const CMapSettings& record,
           int inlay)
{
  w.m_FrameStyle = 1;
  std::copy(light, light + 4, w.m_LightSides);
  w.m_TopRight[0] = side;
  w.m_TypeLines[0] = title;
  w.m_TypeLines[1] = MaskLine(record);
  w.m_TypeLines[2] = ZoneText(record.zoneRadius, inlay);
}

// For a window just created: the lines of Label plus the zone buttons, which are left out when the
// inlay choice is 1. A window kept by BuildCells goes through Label alone, or its buttons would be
// asked for twice.
void Dress(CDispWnd& w, const wchar_t* title, const wchar_t* side, const int (&light)[4], const CMapSettings& record,
           int inlay)
{
  Label(w, title, side, light, record, inlay);
  if (inlay != 1) w.CreateZoneButtons();
}

}  // namespace

CString CWFNearVisionSumWnd::NearPointTitle(double dioptres)
{
  CString s;
  s = FormatShown(L"NEAR POINT   %.2fD", dioptres);
  return s;
}

CWFNearVisionSumWnd::CWFNearVisionSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* farExam,
                                         CWFExam* nearExam, int examCount, int currentNumber)
    : CSumWnd(parent, rect, patient, nullptr), m_ExamCount(examCount), m_CurrentExamNumber(currentNumber),
      m_pFarExam(farExam), m_pNearExam(nearExam)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_UsePrivateRecord = 1;

  const double u = m_u, W = m_w, H = m_h;
  // Three columns and four gaps of u fill the width. T leaves 9 % of the height and one gap for
  // the head; two rows of height h, with a gap between and one below, take the rest.
  const double w = (W - 4.0 * u) / 3.0, T = 3.0 * (0.03 * H) + u, h = (H - T - 2.0 * u) / 2.0;
  const auto R = RoundedRect;
  m_Rect[0] = R(u, T, u + w, T + h);
  m_Rect[1] = R(2 * u + w, T, 2 * u + 2 * w, T + h);
  m_Rect[2] = R(3 * u + 2 * w, T, 3 * u + 3 * w, T + h);
  m_Rect[3] = R(u, T + h + u, u + w, T + 2 * h + u);
  const int a = RoundToInt(CRect(m_Rect[3]).Height() / 6.0);
  // The near panel gets a sixth of the row and the slider what remains: with h = 300, u = 10 and a
  // = 50 the slider is 240 high and ends level with the far panel.
  m_Rect[4] = R(2 * u + w, T + h + u, 3 * u + 3 * w, T + h + u + a);
  const double sliderTop = T + h + 2 * u + a;
  m_Rect[5] = R(2 * u + w, sliderTop, 3 * u + 3 * w, sliderTop + std::trunc(h - a - u));
  m_LeftFrame = CRect(m_Rect[0].left, m_Rect[0].top, m_Rect[3].right, m_Rect[3].bottom);
  m_RightFrame = CRect(m_Rect[1].left, m_Rect[0].top, m_Rect[2].right, m_Rect[3].bottom);

  const int Sx = GetSystemMetrics(SM_CXSCREEN), Sy = GetSystemMetrics(SM_CYSCREEN);
  // Sized from the screen, not from this window: on a screen 1920 pixels wide the button is 134 by
  // 38.
  const int bw = RoundToInt(0.02 * Sx * 3.5), bh = RoundToInt(0.02 * Sx);
  const CRect button(m_Rect[3].right - 5 - bw, m_Rect[3].bottom - 5 - bh, m_Rect[3].right - 5, m_Rect[3].bottom - 5);
  m_CompareButton.m_Text = L"Compare";
  m_CompareButton.SetTip(L"Select another WF Exam for comparison");
  m_CompareButton.m_FontName = L"Arial";
  m_CompareButton.m_FontHeight = RoundToInt(0.02 * Sy);
  m_CompareButton.m_FontWeight = 400;
  m_CompareButton.m_BkColor = (COLORREF)-1;
  m_CompareButton.Create(L"", L"", WS_CHILD | WS_VISIBLE, button, this, kCompareId);
  m_CompareButton.ShowWindow(SW_SHOW);

  m_Slider.m_Print = g_Printing;
  m_Slider.SetScale(NearPointScale());
  m_Slider.Create(L"", L"", WS_CHILD | WS_VISIBLE, m_Rect[5], this, kSliderId);

  TakeCommonZone();
  if (m_pFarExam) m_Surfaces[0] = m_pFarExam->m_wavefront;
  if (m_pNearExam) m_Surfaces[1] = m_pNearExam->m_wavefront;

  CMapSettings& r = m_PrivateMapSettings;
  // Terms 0 to 2 are masked out and the rest kept, among them term 4, the defocus that the slider
  // shifts.
  for (int k = 0; k < ZERNIKE_TERMS; ++k) r.mask[k] = k >= 3 ? 1 : 0;
  r.pistonFlag = 1;
  r.tiltFlag = 1;
  r.ResetColorScales();
  r.SetDefaultColors(1);
  r.view3d = 0;
  CheckLetterRecord(r, 70);
  r.showRadialAverage = 1;
  // This screen follows the inlay-zone choice the visual function analysis left; it never sets it.
  for (int& flag : m_InlayZone) flag = g_NewSettings.vessantZoneOu;

  m_NearPointD = 1.25;
  // Must be read before the first BuildCells, which writes its shifted value into this same
  // coefficient; read later, the near point would be counted twice.
  m_BaseDefocus = m_pNearExam ? m_pNearExam->m_wavefront.m_c[4] : 0.0;

  Rebuild();
  ShowWindow(SW_SHOW);
}

// Deletes the exams handed over at construction, the far one possibly replaced since by OnCompare.
// Either pointer may be null.
CWFNearVisionSumWnd::~CWFNearVisionSumWnd()
{
  if (m_CompareButton.GetSafeHwnd()) m_CompareButton.DestroyWindow();
  if (m_Slider.GetSafeHwnd()) m_Slider.DestroyWindow();
  delete m_pFarExam;
  m_pFarExam = nullptr;
  delete m_pNearExam;
  m_pNearExam = nullptr;
}

// Takes the smaller radius of two exams, the radius of a single one, or 0 without exams. It
// overwrites a zone chosen earlier, and the global limit with it.
void CWFNearVisionSumWnd::TakeCommonZone()
{
  double zone = 0.0;
  if (m_pFarExam && m_pNearExam) zone = std::min(m_pFarExam->m_wavefront.m_r, m_pNearExam->m_wavefront.m_r);
  else if (m_pFarExam || m_pNearExam) zone = (m_pFarExam ? m_pFarExam : m_pNearExam)->m_wavefront.m_r;
  // Truncated, not rounded, so the zone can't exceed the smaller exam: 2987.6 becomes 2987.
  m_PrivateMapSettings.zoneRadius = (int)std::trunc(zone);
  g_MaxZoneRadius = m_PrivateMapSettings.zoneRadius;
}

void CWFNearVisionSumWnd::CreateChildDisplay()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  BuildCells(true);
  InvalidateRgn(&m_Rgn, FALSE);
  SetArrowCursor();
}

// With far false, cell 0 and its surface stay untouched and the near cells are renewed where they
// allow it. Otherwise all three cells are deleted and made again. A cell whose exam or creator is
// absent stays null.
void CWFNearVisionSumWnd::BuildCells(bool far)
{
  CMapSettings& rec = m_PrivateMapSettings;
  if (m_pNearExam) {
    // The factor 1e-6 turns the radius from micrometres into metres. With a radius of 3000 and
    // 1.25 D the term drops by 0.003 * 1.25 / 4 = 0.0009375; at 0 D it is the loaded value again.
    CZernikeSurface& s = m_pNearExam->m_wavefront;
    // Always from the loaded value, so that moving the slider back and forth never drifts.
    s.m_c[4] = m_BaseDefocus - s.m_r * 1e-6 * m_NearPointD / 4.0;
  }
  const int zone = rec.zoneRadius;
  if (far && m_pFarExam) PrepareWorkingSurface(m_Surfaces[0], m_pFarExam->m_wavefront, zone, rec, 0, nullptr);
  if (m_pNearExam) PrepareWorkingSurface(m_Surfaces[1], m_pNearExam->m_wavefront, zone, rec, 0, nullptr);

  // The three windows are never enlarged here: they take the small buttons.
  CMapSettings shown = rec;
  shown.normalSize = 1;
  const int inlay = m_InlayZone[0];
  // The letters are computed side by side.
  CPsf letters[2];
  if (g_LetterDisplayCreator)
    ParallelFor(2, [&](int k) {
      // Index 0 is the far letter, 1 the near one. Each call works on its own surface and its own
      // image and shares just the settings, so the two need no lock.
      if (k ? m_pNearExam != nullptr : far && m_pFarExam)
        ComputeLetterImage(m_Surfaces[k], letters[k], shown.letterType, shown.letterSize, shown.letterRotation);
    });
  // A step keeps the near windows that take the new surface as they stand: building them again
  // with their buttons costs a good part of the step. A rebuild makes every window afresh.
  const int light[3][4] = {{1, 1, 1, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}};
  // Marks cells whose window took the new surface, so that the creation steps below don't put a
  // second window over them.
  bool kept[3] = {false, false, false};
  for (int i = far ? 0 : 1; i < 3; ++i) {
    auto* w = dynamic_cast<CDispWnd*>(m_pDispWnd[i]);
    const bool made = i == 1 ? g_LetterDisplayCreator != nullptr : i == 2;
    // Renewal needs a near step, an existing window, the near exam and, for the letter, a creator,
    // without which no letter image was computed. If Renew declines, the window falls through to
    // deletion and is created anew.
    if (!far && w && m_pNearExam && made && w->Renew(m_Surfaces[1], shown, i == 1 ? &letters[1] : nullptr)) {
      Label(*w, i == 1 ? L"TOTAL EYE - Letter" : L"TOTAL EYE - MTF", L"NEAR", light[i], rec, inlay);
      if (i == 2) w->m_Type = rec.type;
      kept[i] = true;
      continue;
    }
    // Cleared at once, so a creator that returns null below leaves an empty cell and not a
    // dangling pointer.
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  if (far && m_pFarExam && g_LetterDisplayCreator) {
    if (CDispWnd* farLetter = g_LetterDisplayCreator(m_Rect[0], this, m_Surfaces[0], shown, -1.0, &letters[0])) {
      Dress(*farLetter, L"TOTAL EYE - Letter", L"FAR", light[0], rec, inlay);
      m_pDispWnd[0] = farLetter;
    }
  }
  if (m_pNearExam && g_LetterDisplayCreator && !kept[1]) {
    if (CDispWnd* nearLetter = g_LetterDisplayCreator(m_Rect[1], this, m_Surfaces[1], shown, -1.0, &letters[1])) {
      Dress(*nearLetter, L"TOTAL EYE - Letter", L"NEAR", light[1], rec, inlay);
      m_pDispWnd[1] = nearLetter;
    }
  }
  if (m_pNearExam && !kept[2]) {
    if (CDispWnd* mtf = CreateMtfDisplayThroughHook(m_Rect[2], this, m_Surfaces[1], shown)) {
      mtf->m_Type = rec.type;
      Dress(*mtf, L"TOTAL EYE - MTF", L"NEAR", light[2], rec, inlay);
      m_pDispWnd[2] = mtf;
    }
  }
  for (int i = far ? 0 : 1; i < 3; ++i) ApplyZoneLimits(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), zone, g_MaxZoneRadius);
}

void CWFNearVisionSumWnd::StepNearPoint()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The places are taken before BuildCells, which may delete windows, and compared with those
  // after it.
  CRect before[6];
  GetChildPlaces(before);
  BuildCells(false);
  CRect now[6];
  GetChildPlaces(now);
  bool inPlace = true;
  for (int i = 0; i < 6; ++i) inPlace = inPlace && now[i] == before[i];
  if (!inPlace) {
    // A near cell that came or went leaves background to be drawn: the whole screen is.
    Repaint();
    SetArrowCursor();
    return;
  }
  // Nothing but the near cells sees the near point: they alone are painted into the screen's
  // picture, with the frame over their edges, and shown anew.
  CRgn cells;
  // CombineRgn needs an existing region as its target, hence the empty one to start from.
  cells.CreateRectRgn(0, 0, 0, 0);
  for (int i = 1; i < 3; ++i) {
    CMemWnd* child = m_pDispWnd[i];
    if (!child || now[i].IsRectEmpty()) continue;
    PaintChild(*child);
    CRgn place;
    place.CreateRectRgnIndirect(&now[i]);
    cells.CombineRgn(&cells, &place, RGN_OR);
  }
  // DrawFrames draws both frames whole; the clip confines it to the near cells. It has to be
  // lifted afterwards, or later drawing into the memory picture would be cut to these cells too.
  m_MemDC.SelectClipRgn(&cells);
  DrawFrames();
  m_MemDC.SelectClipRgn(nullptr);
  for (int i = 1; i < 3; ++i)
    if (m_pDispWnd[i]) {
      m_pDispWnd[i]->Invalidate(FALSE);
      // UpdateWindow paints at once instead of waiting for the queue to empty, so the cells keep
      // up with a drag.
      m_pDispWnd[i]->UpdateWindow();
    }
  SetArrowCursor();
}

void CWFNearVisionSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const RECT& f = m_Rect[3];
  const RECT& n = m_Rect[4];
  if (m_pFarExam) DrawFarInfo(m_pFarExam, f.left, f.top, f.right, f.bottom);
  if (m_pNearExam) DrawNearInfo(m_pNearExam, n.left, n.top, n.right, n.bottom);
  DrawFrames();
  // A print takes the memory picture alone, without the slider's own window.
  if (g_Printing) DrawSlider();
}

void CWFNearVisionSumWnd::DrawFrames()
{
  DrawRect(m_MemDC, m_LeftFrame, TextColor(), (COLORREF)-1);
  DrawRect(m_MemDC, m_RightFrame, TextColor(), (COLORREF)-1);
}

void CWFNearVisionSumWnd::DrawSlider()
{
  m_Slider.DrawPicture(m_MemDC, CRect(m_Rect[5]), TextColor(), g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64));
}

void CWFNearVisionSumWnd::DrawOverlay()
{
  DrawSlider();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

LRESULT CWFNearVisionSumWnd::OnSliderMoving(WPARAM, LPARAM)
{
  const double d = NearPointOf(m_Slider);
  // m_NearPointD holds the last value built, so small moves add up: from 1.25 D a move to 1.20 is
  // skipped, and going on to 1.10 rebuilds.
  if (std::fabs(m_NearPointD - d) < 0.1) return 0;
  m_NearPointD = d;
  StepNearPoint();
  return 0;
}

LRESULT CWFNearVisionSumWnd::OnSliderReleased(WPARAM, LPARAM)
{
  // Taken without the threshold of the drag, so the final picture matches the knob even when the
  // last move was under 0.1 D.
  m_NearPointD = NearPointOf(m_Slider);
  m_Slider.Invalidate(FALSE);
  m_Slider.UpdateWindow();
  StepNearPoint();
  return 0;
}

void CWFNearVisionSumWnd::OnCompare()
{
  if (m_ExamCount == 1) {
    InfoBox(L"There is only one wavefront exam under wavefront list.");
    return;
  }
  CPatient patient;
  // The local patient carries just the id for the dialog: the near exam's if there is one, else
  // the screen's patient, else the null id.
  patient.id = m_pNearExam ? m_pNearExam->m_header.patientId : m_pPatient ? m_pPatient->id : GUID_NULL;
  CMFont font(RoundToInt(0.02 * GetSystemMetrics(SM_CYSCREEN)), 400, L"Arial");
  CSelectExamDlg dlg(this, &patient, m_CurrentExamNumber, 1, 5, &font);
  if (dlg.DoModal() != IDOK) return;
  // The shown far exam goes only once its successor has loaded: a failed load leaves the screen
  // as it was.
  auto chosen = std::make_unique<CWFExam>();
  if (dlg.m_selectedId == GUID_NULL || theDatabase.LoadWFExam(dlg.m_selectedId, *chosen) != 1) {
    ErrorBox(L"Failed to load exams.");
    return;
  }
  // Done on the new exam before it replaces the old one, so BuildCells doesn't meet it unfitted.
  RefitExam(*chosen, 0);
  delete m_pFarExam;
  m_pFarExam = chosen.release();
  // The new exam may have another radius, so the common zone is settled again before the rebuild.
  // m_BaseDefocus and the near point stay valid, as the near exam is unchanged.
  TakeCommonZone();
  Rebuild();
}

bool CWFNearVisionSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using V = CWFNearVisionSumWnd;
  static const MessageMap<V> map{
      MapMessage(WM_SLIDER_MOVING, &V::OnSliderMoving),
      MapMessage(WM_SLIDER_RELEASED, &V::OnSliderReleased),
      MapCommand(kCompareId, &V::OnCompare),
  };
  // The table is built on first use and shared by all windows of the class; a message it doesn't
  // handle goes on to the base class.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
