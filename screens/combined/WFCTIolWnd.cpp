/*
 * Runs the lens-selection page of one eye. The constructor lays out the page, classifies the exam
 * pair into the inherited findings, seeds the answer boxes from them and builds the displays; a
 * changed answer or new limits then rework the lens lines and repaint. Six records, one per slot,
 * drive the displays: CreateChildDisplay first brings their types, zones and masks into agreement,
 * then hands one common zone to the three builders, which fill m_Surfaces and m_pDispWnd.
 * RepaintMemDC draws captions, exam blocks, checklist and lens lines, so it has to run after
 * displays and findings are settled.
 */
#include "screens/combined/WFCTIolWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "display/NewEyeWnd.h"
#include "exam/CTExam.h"
#include "exam/Mtf.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/combined/CombinedPair.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MTFWnd.h"
#include "screens/detail/RMSWnd.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/IolSelectionThresholds.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The number GetMaskType returns and SetMask takes for this page's default mask.
constexpr int kMaskHighOrder = 4;
// Used as the fitted radius when there is no wavefront exam, and as the upper bound of the corneal
// map's zone.
constexpr double kNoExamRadius = 5000.0;  // µm
// An RMS range of this value counts as not set; OnZoomChanged does not pass it on.
constexpr int kUnsetZoom = 1000000000;

// Null until a dialog is registered; OnSettings then returns with the limits as they were.
IolThresholdsDialogHook g_IolThresholdsDialog = nullptr;

// The middle column's kinds: RMS, MTF, letter for records 3, 4 and 5.
constexpr int kMiddleTypes[3][3] = {{41, 44, 45}, {36, 39, 50}, {16, 15, 14}};
// Indexed by slot less 3, in step with m_Surfaces: slot 3 is total less cornea, 4 the cornea, 5
// the total.
const wchar_t* const kMiddleNames[3] = {L"INTERNAL", L"CORNEA", L"TOTAL EYE"};

// Finds a type in the record's own row and returns its place: 0 RMS, 1 MTF, 2 letter, or -1 when
// the row does not hold it. KindOf(4, 39) is 1, KindOf(3, 39) is -1. The record must be 3, 4 or 5,
// since it indexes the table unchecked.
int KindOf(int record, int type)
{
  for (int k = 0; k < 3; ++k)
    if (kMiddleTypes[record - 3][k] == type) return k;
  return -1;
}

CString MaskNameOf(const CMapSettings& r)
{
  CString name;
  GetMaskName(GetMaskType(r.mask), name);
  return name;
}

// Copies the zone radius as well as the mask and its two flags, so a caller that wants a record to
// keep its own zone cannot use this.
void TakeMaskAndCentre(CMapSettings& to, const CMapSettings& from)
{
  to.zoneRadius = from.zoneRadius;
  std::copy(std::begin(from.mask), std::end(from.mask), std::begin(to.mask));
  to.pistonFlag = from.pistonFlag;
  to.tiltFlag = from.tiltFlag;
}

// What the middle trio shares besides its kind: all but the letter kind and orientation.
void TakeMiddleOptions(CMapSettings& to, CMapSettings& from)
{
  // view3d is not among the copied fields, so turning one display to 3D leaves the other two flat.
  TakeMaskAndCentre(to, from);
  to.showEyeImage = from.showEyeImage;
  to.showMap = from.showMap;
  to.showNumbers = from.showNumbers;
  to.showPupil = from.showPupil;
  to.showLimbus = from.showLimbus;
  to.showSolid = from.showSolid;
  to.showMesh = from.showMesh;
  to.showAstigAxes = from.showAstigAxes;
  to.translucent = from.translucent;
  to.GetColorScale() = from.GetColorScale();
  to.showEnergyCircle = from.showEnergyCircle;
  to.energyCircleAt = from.energyCircleAt;
  to.showRadialAverage = from.showRadialAverage;
  to.mtfMeridian = from.mtfMeridian;
  to.letterSize = from.letterSize;
}

// Puts back the default for a letter value outside its list and leaves valid ones alone: size 60
// becomes 70, size 100 stays, rotation 45 becomes 0.
void NormaliseLetter(CMapSettings& r)
{
  static const int kSizes[] = {20, 25, 30, 40, 50, 70, 100, 200};
  if (r.letterType != 0 && r.letterType != 1) r.letterType = 0;
  if (std::find(std::begin(kSizes), std::end(kSizes), r.letterSize) == std::end(kSizes)) r.letterSize = 70;
  if (r.letterRotation != 0 && r.letterRotation != 90 && r.letterRotation != 180 && r.letterRotation != 270)
    r.letterRotation = 0;
}

void TakeDisplayFlags(CDispWnd& w, const CMapSettings& r, const CString& zoneText)
{
  w.m_Type = r.type;
  w.m_Is3D = r.view3d;
  w.m_SmallButtons = r.normalSize;
  w.m_TypeLines[1] = MaskNameOf(r);
  w.m_TypeLines[2] = zoneText;
}

}  // namespace

IolThresholdsDialogHook SetIolThresholdsDialogHook(IolThresholdsDialogHook hook)
{
  const IolThresholdsDialogHook previous = g_IolThresholdsDialog;
  g_IolThresholdsDialog = hook;
  return previous;
}

CMapSettings* RecordOfColumn(CMapSettings* records, int active)
{
  // The remainder keeps the sign of its left operand: 4 gives column 1, -3 gives column 0, while
  // -1 and -4 give -1 and so no record.
  if (!records || active < -5 || active > 5) return nullptr;
  const int column = active % 3;
  return column < 0 ? nullptr : &records[column];
}

void SetAxialColumnDefaults(CMapSettings& r)
{
  r.type = MAP_AXIAL;
  r.view3d = r.unitsMm = r.showNumbers = r.showPupil = r.showLimbus = r.showVertex = r.translucent = 0;
  r.showKeratometry = 0;
  r.showMap = r.showEyeImage = 1;
  r.GetColorScale().step = 0.5;
  r.SetDefaultColors(1);
}

// Compares part of what SetAxialColumnDefaults sets: numbers, limbus, vertex and keratometry are
// not looked at. The exact test on the step works because 0.5 has an exact binary form.
bool AxialColumnAtDefault(CMapSettings& r)
{
  return r.type == MAP_AXIAL && r.view3d == 0 && r.unitsMm == 0 && r.showPupil == 0 && r.translucent == 0 &&
         r.showMap == 1 && r.showEyeImage == 1 && r.GetColorScale().step == 0.5 && r.IsDefaultPalette(1);
}

void SetRefractionColumnDefaults(CMapSettings& r)
{
  r.type = MAP_REFRACTION;
  // A radius in µm that may exceed the fit. CreateChildDisplay uses the smaller of the two, so a
  // fit of 3200 is shown at 3200.
  r.zoneRadius = 5000;
  SetMask(r.mask, kMaskHighOrder);
  r.pistonFlag = r.tiltFlag = 0;
  r.SetDefaultColors(1);
}

void SetLetterColumnDefaults(CMapSettings& r)
{
  SetMask(r.mask, kMaskHighOrder);
  r.letterType = 0;
  r.letterSize = 70;
  r.letterRotation = 0;
}

bool LetterColumnAtDefault(CMapSettings& r)
{
  return GetMaskType(r.mask) == kMaskHighOrder && r.letterType == 0 && r.letterSize == 70 && r.letterRotation == 0;
}

// Identifies the sender by comparing its pointer value with slots 0 and 3. Nothing happens unless
// both slots hold eye maps and one of them sent the message.
LRESULT ShareStepOfEyeMaps(CSumWnd& screen, WPARAM sender)
{
  auto* a = dynamic_cast<CEyeWnd*>(screen.m_pDispWnd[0]);
  auto* b = dynamic_cast<CEyeWnd*>(screen.m_pDispWnd[3]);
  if (!a || !b) return 0;
  if ((WPARAM)a == sender) {
    b->m_Step = a->m_Step;
    b->Repaint();
  } else if ((WPARAM)b == sender) {
    a->m_Step = b->m_Step;
    a->Repaint();
  }
  return 0;
}

CWFCTIolWnd::CWFCTIolWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                         CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), m_pWFExam(wf), m_pCTExam(ct)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Fills m_Rect, by which the answer boxes and the child displays are placed, so it comes before
  // both.
  Layout();
  // The lens advice rests on the wavefront exam's own angle alpha, whatever it was aligned on.
  if (m_pWFExam && m_pCTExam) PairLimbusAndAngles(*m_pWFExam, *m_pCTExam);
  m_IndexedRecord = 1;
  const double radius = m_pWFExam ? m_pWFExam->m_wavefront.m_r : kNoExamRadius;
  g_MaxZoneRadius = radius;
  // Adding 1000 before truncating rounds up, and a radius of whole millimetres gains one more:
  // 3200 gives 4000, 3000 gives 4000, 5000 gives 6000.
  m_FieldRadius = (int)(std::trunc((radius + 1000.0) / 1000.0) * 1000.0);

  if (m_pWFExam && m_pCTExam) {
    Classify();
    refractionNormal = IolRefractionNormal(*m_pWFExam);
  }
  // The answers start as copies of the findings. Later clicks change the copies, and the checklist
  // goes on showing the findings themselves.
  m_Answers[0] = refractionNormal;
  m_Answers[1] = cornealHoaPresent;
  m_Answers[2] = internalHoaPresent;
  const CRect& list = m_Rect[kRectChecklist];
  // q is a thirtieth of the checklist height less 5, and the rows stand 2q apart. A height of 305
  // gives q = 10 and boxes 23, 43 and 63 pixels below the top.
  const int R = list.right - 3, q = (list.bottom - list.top - 5) / 30;
  static const UINT kIds[3][2] = {{kRefractionYes, kRefractionNo}, {kCornealHoaYes, kCornealHoaNo},
                                  {kInternalHoaYes, kInternalHoaNo}};
  for (int row = 0; row < 3; ++row) {
    const int y = list.top + 2 * q + 3 + row * 2 * q;
    // Despite its name, yes is 0 for the Yes box and 1 for the No box. This gives m_Boxes the
    // order that Box, Checked and OnBox count on.
    for (int yes = 0; yes < 2; ++yes) {
      const int x = yes == 0 ? R - 60 : R - 25;
      const CRect box(x, y, x + 13, y + 13);
      m_MemDC.FillSolidRect(&box, RGB(0, 0, 0));
      CButton& b = m_Boxes[2 * row + yes];
      b.Create(L"", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, box, this, kIds[row][yes]);
      b.SetCheck(yes == 0 ? m_Answers[row] : !m_Answers[row]);
    }
  }
  m_SettingButton.m_Text = L"Setting";
  m_SettingButton.Create(L"", L"", WS_CHILD, CRect(R - 60, list.bottom - 30, R - 10, list.bottom - 10), this, kSetting);
  m_SettingButton.ShowWindow(SW_SHOW);

  // Classify has built the list once already, but while m_Answers still held zeros; it is built
  // again now that the answers are seeded.
  UpdateLensList();
  // Comes before the repaint, which draws the lifted captions of the displays in slots 1 and 2.
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFCTIolWnd::~CWFCTIolWnd()
{
  for (CButton& b : m_Boxes)
    if (b.GetSafeHwnd()) b.DestroyWindow();
  if (m_SettingButton.GetSafeHwnd()) m_SettingButton.DestroyWindow();
}

// The unit u is 1% of the height, c a sixth of the width after five gaps, r a quarter of the
// height left under the header. For 1600 by 1000: u = 10, T = 100, A = 130, c = 258.3, r = 215, B
// = 570 and Y = 746, so the corneal map covers 278 to 795 across and 130 to 570 down.
void CWFCTIolWnd::Layout()
{
  const double W = m_w, H = m_h, u = 0.01 * H;
  const double T = 0.03 * H * 3 + u, A = T + 3 * u, c = (W - 5 * u) / 6, r = (H - T - 4 * u) / 4, R2 = 2 * r + u,
               B = A + R2, Y = B + 0.4 * R2;
  const int XR = RoundToInt(3 * c + 3 * u), XM = XR + RoundToInt(0.57 * (W - XR - 2 * u)), h = RoundToInt(r);
  // h is already rounded, and each bottom edge is a rounded top plus h, so the three middle cells
  // are equally high: 130-345, 355-570 and 580-795 in the same example.
  const int Y1 = RoundToInt(A + h), Y2 = RoundToInt(Y1 + u) + h, Y3 = RoundToInt(Y2 + u) + h;
  auto Rr = [](double l, double t, double rt, double b) {
    return CRect(RoundToInt(l), RoundToInt(t), RoundToInt(rt), RoundToInt(b));
  };
  m_EyeLabel = Rr(u, T - 2 * u, 3 * c + 2 * u, T + 2 * u);
  m_Rect[0] = Rr(c + 2 * u, A, 3 * c + 2 * u, B);
  m_Rect[1] = Rr(u, A, c + u, A + r);
  m_Rect[2] = Rr(u, A + r + u, c + u, B);
  m_WFBlock = Rr(u, B + u, 2 * c + u, Y);
  m_CTBlock = Rr(u, Y + u, 2 * c + u, H - u);
  m_Complaints = Rr(2 * c + 2 * u, B + u, 3 * c + 2 * u, Y);
  m_Angles = Rr(2 * c + 2 * u, Y + u, 3 * c + 2 * u, H - u);
  // From top to bottom the middle column shows slot 5, 3, 4: total eye, internal, cornea.
  m_Rect[5] = CRect(XR, RoundToInt(A), XM, Y1);
  m_Rect[3] = CRect(XR, RoundToInt(Y1 + u), XM, Y2);
  m_Rect[4] = CRect(XR, RoundToInt(Y2 + u), XM, Y3);
  m_Rect[kRectSAGraph] = CRect(XR, RoundToInt(Y3 + u), XM, RoundToInt(H - u));
  m_Rect[kRectChecklist] = CRect(RoundToInt(XM + u), RoundToInt(A), RoundToInt(W - u), Y3);
  m_Rect[kRectLenses] = CRect(RoundToInt(XM + u), RoundToInt(Y3 + u), RoundToInt(W - u), RoundToInt(H - u));
}

void CWFCTIolWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CWFCTIolWnd::Classify()
{
  // The findings are written into this window through its IolClassification base. The limits come
  // from a new IolSelectionThresholds, so values assigned in OnSettings must be visible to another
  // instance. m_Answers is not touched.
  if (m_pWFExam && m_pCTExam) ClassifyIolPair(*m_pWFExam, *m_pCTExam, IolSelectionThresholds(), *this);
  UpdateLensList();
}

// The corneal answer is not an argument; it travels in cornealHoaAnswer, which OnBox sets before
// calling this.
void CWFCTIolWnd::UpdateLensList() { UpdateIolLensLines(*this, Checked(kRefractionYes), Checked(kInternalHoaYes)); }

// The ids cannot be turned into an index by arithmetic, because the internal pair has No (380)
// before Yes (381). The place in the table is the index into m_Boxes.
CButton* CWFCTIolWnd::Box(UINT id)
{
  static const UINT kOrder[6] = {kRefractionYes, kRefractionNo, kCornealHoaYes, kCornealHoaNo, kInternalHoaYes, kInternalHoaNo};
  for (int i = 0; i < 6; ++i)
    if (kOrder[i] == id) return &m_Boxes[i];
  return nullptr;
}

// Splits the box index into question and side: index 5 is the No box of question 2 and counts as
// checked when m_Answers[2] is 0. An unknown id gives 0.
int CWFCTIolWnd::Checked(UINT id)
{
  // The answers are kept apart from the boxes: a click may already have flipped the box itself.
  const CButton* b = Box(id);
  if (!b) return 0;
  const int pair = (int)(b - m_Boxes) / 2, yes = (b - m_Boxes) % 2 == 0;
  return m_Answers[pair] == (yes ? 1 : 0) ? 1 : 0;
}

// Records the answer, sets both boxes of the pair from it and then updates the lens list. A click
// on the side already chosen still resets the boxes but skips the recalculation and the repaint.
void CWFCTIolWnd::OnBox(UINT id)
{
  CButton* b = Box(id);
  if (!b) return;
  const int index = (int)(b - m_Boxes), pair = index / 2, yes = index % 2 == 0 ? 1 : 0;
  const bool already = m_Answers[pair] == yes;
  m_Answers[pair] = yes;
  // The boxes show the answers whatever the click did to the one clicked.
  m_Boxes[2 * pair].SetCheck(yes);
  m_Boxes[2 * pair + 1].SetCheck(!yes);
  if (already) return;
  if (id == kCornealHoaYes) cornealHoaAnswer = 1;
  if (id == kCornealHoaNo) cornealHoaAnswer = 0;
  UpdateLensList();
  Refresh();
}

// Gives the dialog a copy of the nine limits, with the four SA limits at index 5 to 8. They are
// written back only on a result of 1, so edits made before a Cancel are dropped. Storing has to
// precede Classify, which reads the limits anew.
void CWFCTIolWnd::OnSettings()
{
  IolSelectionThresholds t;
  double limits[9] = {t.AlphaUpper(), t.AlphaLower(), t.CornealHoa(), t.InternalHoa(), t.Astigmatism(),
                      t.SA(0),        t.SA(1),        t.SA(2),        t.SA(3)};
  if (!g_IolThresholdsDialog || g_IolThresholdsDialog(this, limits) != 1) return;
  t.AlphaUpper() = limits[0];
  t.AlphaLower() = limits[1];
  t.CornealHoa() = limits[2];
  t.InternalHoa() = limits[3];
  t.Astigmatism() = limits[4];
  for (int k = 0; k < 4; ++k) t.SA(k) = limits[5 + k];
  Classify();
  Refresh();
}

// Deletes the old displays, repairs and aligns the records, then builds the new displays from
// them. Without records the slots stay empty; without one of the exams, the displays that need it
// stay empty.
void CWFCTIolWnd::CreateChildDisplay()
{
  for (CMemWnd*& d : m_pDispWnd) {
    delete d;
    d = nullptr;
  }
  if (!m_pMapSettings) return;
  CMapSettings* r = m_pMapSettings;
  if (r[0].type != MAP_LOCAL_ROC) r[0].type = MAP_AXIAL;
  if (r[1].type != MAP_WAVEFRONT) r[1].type = MAP_REFRACTION;
  r[2].type = MAP_ACUITY;
  for (int i = 0; i < 6; ++i) {
    NormaliseLetter(r[i]);
    r[i].splitView = 1;
  }
  const int active = m_Active >= 0 && m_Active < 6 ? m_Active : 0;
  // The corneal map's record holds no wavefront zone or mask: with it active the others follow
  // the wavefront map's record, whose zone and mask every optics display is built on.
  const int lead = active == 0 ? 1 : active;
  for (int i = 1; i < 6; ++i) {
    r[i].normalSize = 1;
    // With slot 4 active at a zone of 2500, records 1, 2, 3 and 5 take 2500 and its mask. Record 0
    // is outside the loop and keeps its own.
    if (i != lead) TakeMaskAndCentre(r[i], r[lead]);
  }
  // Read after the copying above, so record 1 already holds the leading zone; it is then cut to
  // the fitted radius.
  const double Z = std::min((double)r[1].zoneRadius, m_pWFExam ? m_pWFExam->m_wavefront.m_r : kNoExamRadius);
  if (m_pWFExam) CreateLeftDisplays(Z);
  if (m_pCTExam) CreateCornealDisplay(Z);

  // The middle trio is of one kind; the active one of them leads it.
  int& t3 = r[3].type;
  if (KindOf(3, t3) < 0) t3 = 41;
  for (int i = 4; i < 6; ++i) {
    const int plain = KindOf(3, r[i].type);
    // A type from record 3's row is translated to the same kind in this record's row: 44 becomes
    // 39 in record 4 and 15 in record 5. Whatever still does not fit becomes RMS on the next line.
    if (plain >= 0) r[i].type = kMiddleTypes[i - 3][plain];
    if (KindOf(i, r[i].type) < 0) r[i].type = kMiddleTypes[i - 3][0];
  }
  if (active >= 3) {
    // Cannot be -1 here, since the types were repaired above. A letter active in slot 5 (14) sets
    // the trio to 45, 50 and 14.
    const int kind = KindOf(active, r[active].type);
    for (int i = 3; i < 6; ++i) r[i].type = kMiddleTypes[i - 3][kind];
  }
  const int S = active >= 3 ? active : 3;
  for (int i = 3; i < 6; ++i)
    if (i != S) TakeMiddleOptions(r[i], r[S]);
  if (m_pWFExam && m_pCTExam) CreateMiddleDisplays(Z);

  // Slots whose exam is missing are still null and are passed on as null.
  for (int i = 1; i < 6; ++i)
    ApplyZoneLimits(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), r[i].zoneRadius, std::trunc(g_MaxZoneRadius));
}

void CWFCTIolWnd::CreateLeftDisplays(double zone)
{
  CMapSettings* r = m_pMapSettings;
  CZernikeSurface s = m_pWFExam->m_wavefront;
  MaskSurface(s, r[1]);
  s.RescaleToRadius(zone);
  // Turns a radius in µm into a diameter in mm: 3200 gives 6.40 mm.
  const CString zoneText = FormatShown(L"%.2f mm", zone * 0.002);
  for (int d = 1; d <= 2; ++d) {
    m_Surfaces[d] = s;
    WFChildRequest q;
    q.rect = m_Rect[d];
    q.parent = this;
    q.record = &r[d];
    q.surface = &m_Surfaces[d];
    q.exam = m_pWFExam;
    q.normalSize = 1;
    q.correction = 0;
    q.zoneText = zoneText;
    q.makeEyeWnd = [this](const RECT& rc, CWnd* p) { return new CNewEyeWnd(rc, p, m_FieldRadius); };
    CDispWnd* child = BuildWavefrontChild(q);
    if (!child) continue;
    TakeDisplayFlags(*child, r[d], zoneText);
    // The caption is taken off the small display here and drawn by RepaintMemDC through
    // DrawLiftedCaption.
    LiftMapCaption(*child);
    if (auto* letter = dynamic_cast<CLtrWnd*>(child)) letter->indexValue = -1.0;
    if (auto* map = dynamic_cast<CEyeWnd*>(child)) {
      // The small map is the map alone: none of the record's overlays.
      map->m_ShowMap = 1;
      map->m_ShowImage = map->m_ShowNumbers = map->m_ShowPupil = map->m_ShowVertex = map->m_BlendMap = 0;
      ShareColorStep(r[1], {map});
    }
    m_pDispWnd[d] = child;
  }
}

void CWFCTIolWnd::CreateCornealDisplay(double zone)
{
  CMapSettings* r = m_pMapSettings;
  // The corneal map is fitted to the smallest of 5000, the corneal fit and the chosen zone: a fit
  // of 4500 with a zone of 3000 gives 3000. A zone of 0 in record 1 means none is chosen.
  double Rk = std::min(kNoExamRadius, m_pCTExam->m_cornealWavefront.m_r);
  if (r[1].zoneRadius != 0) Rk = std::min(Rk, (double)r[1].zoneRadius);
  if (m_Active == 1 || m_Active == 2) Rk = std::min(Rk, (double)r[m_Active].zoneRadius);
  // A local copy, so that the wavefront record's mask can be joined with record 0's piston and
  // tilt flags without changing either record.
  CMapSettings maskOf = r[1];
  maskOf.pistonFlag = r[0].pistonFlag;
  maskOf.tiltFlag = r[0].tiltFlag;
  CZernikeSurface& s = m_Surfaces[0];
  s = m_pCTExam->m_cornealWavefront;
  s.RescaleToRadius(Rk);
  MaskSurface(s, maskOf);
  CTChildChoices choices;
  choices.normalSize = r[0].normalSize;
  choices.okulix = 0;
  CDispWnd* child = BuildCTChild(m_Rect[0], this, m_pCTExam, r[0], s, Rk, choices);
  m_pDispWnd[0] = child;
  auto* map = dynamic_cast<CEyeWnd*>(child);
  if (!map) return;
  // The order is fixed: the span is measured around the middle, and the step is derived from the
  // span.
  const double middle = CTScaleMiddle(r[0], CTAutoMiddle(*m_pCTExam, r[0]));
  SetCTColorScale(*map, r[0], middle, CTScaleStep(r[0], CTMapSpan(*map, middle, r[0])));
  if (!r[0].view3d) {
    map->m_Circles.Create(1);
    // Marks the zone of the optics displays, which may differ from Rk, the radius this surface was
    // rescaled to.
    map->m_Circles[0].r = zone;
    map->m_Circles[0].color = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  }
}

// Builds internal optics, cornea and total eye from the two exams. Copies of both surfaces are
// brought to the same radius and mask before the subtraction, as Zernike coefficients can be
// subtracted term by term only when they refer to the same radius.
void CWFCTIolWnd::CreateMiddleDisplays(double zone)
{
  CMapSettings* r = m_pMapSettings;
  CMapSettings maskOf = r[1];
  maskOf.pistonFlag = r[0].pistonFlag;
  maskOf.tiltFlag = r[0].tiltFlag;
  CZernikeSurface cornea = m_pCTExam->m_cornealWavefront, total = m_pWFExam->m_wavefront;
  cornea.RescaleToRadius(zone);
  total.RescaleToRadius(zone);
  MaskSurface(cornea, maskOf);
  MaskSurface(total, maskOf);
  m_Surfaces[5] = total;
  m_Surfaces[4] = cornea;
  m_Surfaces[3] = total;
  m_Surfaces[3].Subtract(cornea);
  const CString zoneText = FormatShown(L"%.2f mm", zone * 0.002);

  for (int i = 3; i < 6; ++i) {
    CMapSettings& rec = r[i];
    const CString name = kMiddleNames[i - 3];
    const CZernikeSurface& s = m_Surfaces[i];
    CDispWnd* child = nullptr;
    switch (KindOf(i, rec.type)) {
      case 0: {
        auto* w = new CRMSWnd(m_Rect[i], this);
        w->surface = s;
        w->tableMode = rec.splitView ? 1 : 0;
        // Three tables stacked in a column have no room for the full one's 26 rows at a
        // readable type: they show the compact rows instead.
        if (TypeSizeOf(w->TableFontHeight(false)) < kLeastTypeSize) w->detailsHidden = 1;
        TakeDisplayFlags(*w, rec, zoneText);
        w->m_Title[0] = name;
        w->m_Title[1] = L"- RMS    " + zoneText;
        w->CreateSmallZoomButtons();
        w->CreateSmallZoneButtons();
        child = w;
        break;
      }
      case 1: {
        CMTFWnd* w = CreateMtfDisplay(m_Rect[i], this, s, rec);
        TakeDisplayFlags(*w, rec, zoneText);
        w->m_Title[0] = name;
        w->m_Title[1] = L"- Modulation Transfer Function";
        w->CreateZoneButtons();
        child = w;
        break;
      }
      default: {
        CLtrWnd* w = CreateLetterDisplay(m_Rect[i], this, s, rec, -1.0);
        TakeDisplayFlags(*w, rec, zoneText);
        w->m_Title[0] = FormatString(L"%s - Letter", (const wchar_t*)name);
        w->CreateZoneButtons();
        child = w;
        break;
      }
    }
    child->m_Title[3] = L"iol sel";
    m_pDispWnd[i] = child;
  }
  // Gives the three RMS displays a common starting range, which needs them all built;
  // OnZoomChanged keeps them together afterwards.
  if (r[3].type == 41)
    for (int i = 3; i < 6; ++i)
      if (auto* rms = dynamic_cast<CRMSWnd*>(m_pDispWnd[i])) rms->SetRange(1);
}

void CWFCTIolWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const COLORREF ink = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  CMFont font(RoundToInt(4.5 * m_u), 400, L"Arial");
  // Eye codes 1 and 4 are the right eye.
  const bool right = m_pWFExam && (m_pWFExam->m_header.eye == 1 || m_pWFExam->m_header.eye == 4);
  DrawTextAligned(m_MemDC, right ? L"OD" : L"OS", m_EyeLabel, &font, ink, 1, (COLORREF)-1);
  for (int d = 1; d <= 2; ++d)
    if (auto* cell = dynamic_cast<CDispWnd*>(m_pDispWnd[d])) DrawLiftedCaption(*this, *cell);
  double marker = 0.0;
  if (m_pWFExam) {
    DrawWFBrief(m_pWFExam, m_WFBlock);
    if (m_pCTExam) DrawCTBrief(m_pCTExam, m_CTBlock);
    DrawVisualComplaints(m_pWFExam, m_Complaints, 8);
    DrawAngleDistances(m_pWFExam, m_Angles);
    const CEyeImage& e = m_pWFExam->m_eyeImage;
    // The marker is a diameter in mm. The pupil's mean radius is doubled, 1500 µm giving 3.0,
    // while the scan diameter used when no pupil was found is not.
    marker = e.m_pupilFound ? 2.0 * e.m_pupilMeanR / 1000.0 : m_pWFExam->m_scanDiameter / 1000.0;
  }
  DrawCornealSAGraph(marker, m_pCTExam, m_Rect[kRectSAGraph]);
  DrawIolChecklist(m_Rect[kRectChecklist], refractionNormal, cornealHoaPresent, internalHoaPresent, alphaClass,
                   cornealHoaMeasured, astigPresent, saClass, alphaDistance, cornealHoaRms, cornealAstig, cornealSA);
  DrawLensesToConsider(m_Rect[kRectLenses], lensLines[0], lensLines[1], lensLines[2], lensLines[3]);
}

void CWFCTIolWnd::BuildContextMenu()
{
  // The record is taken by slot, not by column, because the middle displays have records of their
  // own.
  if (!m_pMenu || !m_pMapSettings || m_Active < 0 || m_Active > 5) return;
  CMapSettings* r = &m_pMapSettings[m_Active];
  CXPMenu& menu = *m_pMenu;
  const int t = r->type;
  if (m_Active == 0) {
    AddCornealMapMenu(*this, *r);
  } else if (m_Active == 1) {
    AddWavefrontMapMenu(*this, *r);
  } else if (m_Active == 2) {
    AddZoneMenu(1);
    AddAberrationMenu();
    menu.AppendMenu(MF_SEPARATOR);
    AddLetterMenu();
  } else {
    const int kind = KindOf(m_Active, t);
    menu.AppendItem(5087, kind == 1, 0, L"Modulation Transfer Function", L"");
    menu.AppendItem(5088, kind == 2, 0, L"Visual Acuity Chart", L"");
    menu.AppendItem(5084, kind == 0, 0, L"Root Mean Square", L"");
    menu.AppendMenu(MF_SEPARATOR);
    // Of the middle displays, just the total eye's RMS (16) depends on splitView for its 3D entry.
    if (kind >= 0 && (t != 16 || r->splitView)) {
      menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
      menu.AppendMenu(MF_SEPARATOR);
    }
    AddZoneMenu(1);
    AddAberrationMenu();
    if (kind == 2) {
      menu.AppendMenu(MF_SEPARATOR);
      AddLetterMenu();
    }
    if (kind == 1 && !r->view3d) {
      menu.AppendMenu(MF_SEPARATOR);
      menu.AppendItem(5420, 0, r->showRadialAverage != 0, L"Radial average curve", L"");
    }
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
  if (!IsActiveDisplayDefault()) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(kReturnToDefault, 0, 0, L"Return to default", L"");
  }
}

bool CWFCTIolWnd::IsActiveDisplayDefault()
{
  // With no valid display active the answer is true, so the menu offers no reset.
  if (!m_pMapSettings || m_Active < 0 || m_Active > 5) return true;
  CMapSettings& r = m_pMapSettings[m_Active];
  const int mask = GetMaskType(r.mask);
  switch (m_Active) {
    case 0:
      return AxialColumnAtDefault(r);
    case 1:
      return r.type == MAP_REFRACTION && mask == kMaskHighOrder && r.IsDefaultPalette(1);
    case 2:
      return LetterColumnAtDefault(r);
    default:
      return r.type == kMiddleTypes[m_Active - 3][0] && r.view3d == 0 && r.normalSize == 1 && mask == kMaskHighOrder;
  }
}

void CWFCTIolWnd::OnReturnToDefault()
{
  if (!m_pMapSettings || m_Active < 0 || m_Active > 5) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CMapSettings* all = m_pMapSettings;
  CMapSettings& r = all[m_Active];
  r.viewChoice = 0;
  switch (m_Active) {
    case 0:
      SetAxialColumnDefaults(r);
      break;
    case 1:
      // One mask serves all six displays of this page.
      for (int i = 0; i < 6; ++i) SetMask(all[i].mask, kMaskHighOrder);
      SetRefractionColumnDefaults(r);
      break;
    case 2:
      // The loop matters for record 0: CreateChildDisplay hands the mask on among records 1 to 5
      // and leaves that one out.
      for (int i = 0; i < 6; ++i) SetMask(all[i].mask, kMaskHighOrder);
      SetLetterColumnDefaults(r);
      break;
    default:
      // Resetting the active record is enough: CreateChildDisplay then spreads its RMS kind, mask
      // and flags over the other two.
      r.type = kMiddleTypes[m_Active - 3][0];
      r.splitView = 1;
      r.view3d = 0;
      r.normalSize = 1;
      SetMask(r.mask, kMaskHighOrder);
      r.pistonFlag = r.tiltFlag = 0;
      break;
  }
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

// Carries the range of the RMS display that sent the message to the other RMS displays of the trio
// and repaints them. Senders outside slots 3 to 5, or of another kind, are ignored.
LRESULT CWFCTIolWnd::OnZoomChanged(WPARAM sender)
{
  CRMSWnd* from = nullptr;
  for (int i = 3; i < 6; ++i)
    if (m_pDispWnd[i] && (WPARAM)m_pDispWnd[i] == sender) from = dynamic_cast<CRMSWnd*>(m_pDispWnd[i]);
  if (!from || from->range == kUnsetZoom) return 0;
  for (int i = 3; i < 6; ++i) {
    auto* rms = dynamic_cast<CRMSWnd*>(m_pDispWnd[i]);
    if (!rms || rms == from) continue;
    rms->SetRange(from->range);
    rms->Repaint();
  }
  return 0;
}

bool CWFCTIolWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_SCALE_MIDDLE_SET) {
    // The middle displays are never maps: a middle value stays with its map.
    result = 0;
    return true;
  }
  if (msg == WM_SCALE_STEP_SET) {
    result = ShareStepOfEyeMaps(*this, wParam);
    return true;
  }
  if (msg == WM_ZOOM_CHANGED) {
    result = OnZoomChanged(wParam);
    return true;
  }
  using namespace korvane::ui;
  using V = CWFCTIolWnd;
  // The answer ids need two ranges because 378 and 379 lie between them; the second starts with
  // No, the lower id.
  static const MessageMap<V> map{
      MapCommand(kReturnToDefault, &V::OnReturnToDefault),
      MapCommand(kSetting, &V::OnSettings),
      MapCommandRange(kRefractionYes, kCornealHoaNo, &V::OnBox),
      MapCommandRange(kInternalHoaNo, kInternalHoaYes, &V::OnBox),
  };
  // The base class sees just those messages that the map did not take.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
