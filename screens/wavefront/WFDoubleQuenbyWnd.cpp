/*
 * Shows the right and the left eye side by side, each with two displays, a zone slider and
 * refraction blocks, and couples the two sliders so that both eyes follow one zone as far as their
 * exams reach. Cell i belongs to eye i / 2, the right eye being 0, and record, surface and window
 * share that index. A slider message writes the zone into all four records, rebuilds the cells
 * through CellRequest and TakeChild, and repaints. Controls exist only for an eye with an exam, so
 * code that touches them asks ExamOf first.
 */
#include "screens/wavefront/WFDoubleQuenbyWnd.h"

#include "database/ExamSourceLists.h"
#include "display/DispWnd.h"
#include "display/TypeSize.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/wavefront/WFChildBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kSliderIds[2] = {333, 334};
// Indexed by eye, 0 right and 1 left. DispatchMapped repeats the button ids 335 to 340 as
// literals, so both places change together.
constexpr UINT kFullZoneIds[2] = {335, 336};
constexpr UINT kMmIds[2] = {337, 338};
constexpr UINT kSwitchIds[2] = {339, 340};

}  // namespace

CWFDoubleQuenbyWnd::CWFDoubleQuenbyWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* a, CWFExam* b,
                                       CMapSettings* records)
    : CQuenbySumWnd(parent, rect, patient, records)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  halfW = W / 2;
  d = W / 4;
  // A cell is a quarter of the width unless 0.8 of that exceeds the height of a row. With W 2000,
  // H 800 and u 8, d starts at 500; 400 is more than the 336 available, so d becomes 420.
  if (0.8 * d > 0.43 * H - u) d = (0.43 * H - u) / 0.8;
  const double e = 0.04 * W;
  xR = d + u + e;
  xL = u + W / 2 + d + e;
  const auto R = RoundedRect;
  const int m = RoundToInt((H - u - 0.16 * H) / 3), y1 = RoundToInt(m + 0.16 * H);
  const double N = H - u - 0.16 * H;
  // The slider covers the middle half of the area below the header, which leaves room for the
  // label and buttons above and below. With H 800 and u 8, N is 664 and the slider runs from 294
  // to 626.
  sliderTop = RoundToInt(0.16 * H + 0.25 * N);
  const int y1s = RoundToInt(0.16 * H + 0.75 * N);
  for (int k = 0; k < 2; ++k) {
    const double shift = k * W / 2, textStart = k ? xL : xR;
    m_Rect[2 * k] = R(u + shift, 0.16 * H, u + d + shift, 0.59 * H - u);
    m_Rect[2 * k + 1] = R(u + shift, 0.59 * H, u + d + shift, H - u);
    const double right5 = k ? W - 5 : W / 2 - 5, rightU = k ? W - u : W / 2 - u;
    firstBlocks[k] = R(textStart + 5, 0.16 * H, right5, y1);
    middleBlocks[k] = R(textStart + u, y1, rightU, y1 + m);
    thirdBlocks[k] = R(textStart + 5, y1 + m, right5, y1 + 2 * m);
    bands[k] = R((k ? W : W / 2) - RoundToInt(0.4 * W), 0.1 * H, rightU, RoundToInt(0.036 * H) + 0.1 * H);
    const double x0 = d + u + 0.25 * e + shift, x1 = d + u + 0.75 * e + shift;
    sliderRects[k] = CRect(RoundToInt(x0), sliderTop, RoundToInt(x1), y1s);
    labelRects[k] = R(u + d + shift, sliderTop - 49.5, textStart, sliderTop - 27);
  }

  // The eye in the exam's header picks the side, not the argument order; a null argument leaves
  // its side empty.
  for (CWFExam* x : {a, b})
    if (x) (x->m_header.IsOD() ? rightExam : leftExam) = x;
  const double rR = rightExam ? rightExam->m_wavefront.m_r : 0.0, rL = leftExam ? leftExam->m_wavefront.m_r : 0.0;
  // Both sliders are scaled to the larger radius, so equal knob positions mean equal zones. The
  // global limit takes the smaller one: radii 3000 and 2500 give Rmax 3000 and g_MaxZoneRadius
  // 2500.
  Rmax = rightExam || leftExam ? std::max(rR, rL) : 5000.0;
  g_MaxZoneRadius = rightExam && leftExam ? std::min(rR, rL) : rightExam || leftExam ? Rmax : 5000.0;
  for (int k = 0; k < 2; ++k) {
    CWFExam* x = ExamOf(k);
    if (!x) continue;
    const double r = x->m_wavefront.m_r;
    (k ? g_MaxZoneRadius2 : g_MaxZoneRadius1) = r;
    zoneLabels[k] = quenby::ZoneLabel(r);
    fullZonePos[k] = quenby::KnobFromZone(r, Rmax);
    quenby::CreateZoneSlider(sliders[k], this, kSliderIds[k], sliderRects[k], fullZonePos[k]);
    const CRect& s = sliderRects[k];
    auto B = [&](double top, double bottom) { return CRect(s.left, RoundToInt(top), s.right, RoundToInt(bottom)); };
    const bool charts = m_pMapSettings && m_pMapSettings[2 * k].type == MAP_ACUITY && m_pMapSettings[2 * k + 1].type == MAP_ACUITY;
    quenby::CreatePictureButton(fullZoneButtons[k], this, kFullZoneIds[k], B(sliderTop - 22.5, sliderTop - 4.5), 322, nullptr);
    quenby::CreatePictureButton(mmButtons[k], this, kMmIds[k], B(y1s + 7.2, y1s + 25.2), 321, nullptr);
    quenby::CreatePictureButton(switchButtons[k], this, kSwitchIds[k], B(y1s + 40.5, y1s + 94.5), 355,
                                quenby::SwitchTip(charts));
  }
  for (int i = 0; i < 4 && m_pMapSettings; ++i) {
    CMapSettings& r = m_pMapSettings[i];
    // DisplayZone caps this at the exam's own radius, so each cell starts at its full zone: an
    // exam of 3200 µm is shown at 3200, one of 5400 at 5000.
    r.zoneRadius = 5000;
    if (r.normalSize == 0) r.normalSize = 1;
  }
  RebuildPresent();
  m_Active = 0;
  for (int k = 0; k < 2; ++k)
    if (ExamOf(k)) quenby::SetZoneTicks(sliders[k], Rmax);
  Refresh();
  links.Create(this, L"  Link to Aberration analysis");
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFDoubleQuenbyWnd::~CWFDoubleQuenbyWnd() = default;

CMapSettings* CWFDoubleQuenbyWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

// Empties cell i and fills the request for its new window. On false the cell stays empty, because
// the old window is already gone: this happens without an exam or with a type other than the three
// shown here. The request points into shown, so the caller keeps shown alive until the window is
// built.
bool CWFDoubleQuenbyWnd::CellRequest(int i, CMapSettings& shown, WFChildRequest& q)
{
  CMapSettings* rec = &m_pMapSettings[i];
  // Must be read before the old window is deleted; it tells the letter computation which grid was
  // used last.
  q.letterGrid = PictureGridOf(m_pDispWnd[i]);
  delete m_pDispWnd[i];
  m_pDispWnd[i] = nullptr;
  CheckLetterRecord(*rec, 70);
  CWFExam* exam = ExamOf(i / 2);
  const int t = rec->type;
  if (!exam || (t != MAP_WAVEFRONT && t != MAP_REFRACTION && t != MAP_ACUITY)) return false;
  const double zone = DisplayZone(exam->m_wavefront.m_r, rec->zoneRadius);
  PrepareWorkingSurface(m_Surfaces[i], exam->m_wavefront, zone, *rec, 0, nullptr);
  shown = *rec;
  // Cleared in the copy only: the cell is drawn flat while the stored record keeps its 3-D flag.
  shown.view3d = 0;
  q.rect = m_Rect[i];
  q.parent = this;
  q.record = &shown;
  q.surface = &m_Surfaces[i];
  q.exam = exam;
  q.normalSize = rec->normalSize;
  q.zoneText = ZoneText(zone, 0);
  q.zoneButtons = 0;
  q.correctionPosition = 0;
  return true;
}

void CWFDoubleQuenbyWnd::TakeChild(int i, CDispWnd* child)
{
  m_pDispWnd[i] = child;
  // The step goes through the stored record, not the copy the window was built from, so what
  // ShareColorStep corrects there is kept. Each map is passed alone and gets a step from its own
  // extreme. A null child or a letter chart fails the cast and is skipped.
  if (auto* map = dynamic_cast<CEyeWnd*>(child)) ShareColorStep(m_pMapSettings[i], {map});
}

void CWFDoubleQuenbyWnd::ShowSwitchTips()
{
  for (int k = 0; k < 2; ++k) {
    const bool charts = m_pMapSettings[2 * k].type == MAP_ACUITY && m_pMapSettings[2 * k + 1].type == MAP_ACUITY;
    if (ExamOf(k)) quenby::ShowSwitchTip(switchButtons[k], charts);
  }
}

// Rebuilds the active cell only. Methods that need another cell rebuilt this way move m_Active to
// it first.
void CWFDoubleQuenbyWnd::CreateChildDisplay()
{
  if (!GetActiveMapSettings()) return;
  CMapSettings shown;
  WFChildRequest q;
  if (CellRequest(m_Active, shown, q)) TakeChild(m_Active, BuildWavefrontChild(q));
  ShowSwitchTips();
}

// Rebuilds the cells from up to but not including to, so 2, 4 means the left eye. Their pictures
// are computed side by side, which CreateChildDisplay cannot do for its single cell.
void CWFDoubleQuenbyWnd::BuildCells(int from, int to)
{
  if (!m_pMapSettings) return;
  std::vector<int> cells;
  for (int i = from; i < to; ++i)
    if (ExamOf(i / 2)) cells.push_back(i);
  BuildCellsTogether(
      cells, [this](int i, CMapSettings& shown, WFChildRequest& q) { return CellRequest(i, shown, q); },
      [this](int i, CDispWnd* child) { TakeChild(i, child); });
  ShowSwitchTips();
}

void CWFDoubleQuenbyWnd::RebuildPresent() { BuildCells(0, 4); }

void CWFDoubleQuenbyWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const double u = m_u, W = m_w, H = m_h;
  const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const int top = RoundToInt(0.1 * H), y16 = RoundToInt(0.16 * H);
  DrawLine(m_MemDC, 0, top, m_w, top, 2, text);
  DrawLine(m_MemDC, RoundToInt(0.5 * W), top, RoundToInt(0.5 * W), m_h, 2, text);
  CMFont eyeFont(RoundToInt((y16 - top) * 0.7), 400, L"Arial");
  for (int k = 0; k < 2; ++k) {
    CWFExam* exam = ExamOf(k);
    if (!exam) continue;
    const double shift = k * W / 2;
    DrawZoneFrame(k);
    const CRect eyeRect(RoundToInt(u + shift), top + RoundToInt(u), RoundToInt(0.05 * W + shift), y16 - RoundToInt(u));
    DrawTextAligned(m_MemDC, k ? L"OS" : L"OD", eyeRect, &eyeFont, text, 0, (COLORREF)-1);
    // links.hover counts the eyes from 1, hence k + 1.
    DrawRefractionAnalysisInfo(exam, bands[k], thirdBlocks[k], middleBlocks[k], firstBlocks[k], links.hover == k + 1);
  }
}

// Draws the top, right and bottom lines around the slider strip, open towards the cells, and the
// zone label. It is separate from RepaintMemDC so that a slider step can redraw it without the
// refraction blocks.
void CWFDoubleQuenbyWnd::DrawZoneFrame(int k)
{
  const double u = m_u, W = m_w, H = m_h;
  const COLORREF grey = RGB(64, 64, 64);
  const int y16 = RoundToInt(0.16 * H);
  const double shift = k * W / 2;
  const int left = RoundToInt(u + d + shift), start = RoundToInt(k ? xL : xR), bottom = RoundToInt(H - u - 1);
  DrawLine(m_MemDC, left, y16, start, y16, 1, grey);
  DrawLine(m_MemDC, start, y16, start, bottom, 1, grey);
  DrawLine(m_MemDC, start, bottom, left, bottom, 1, grey);
  CMFont labelFont(std::max(RoundToInt(1.8 * u), LeastTypeHeight()), 400, L"Arial");
  DrawTextAligned(m_MemDC, zoneLabels[k], labelRects[k], &labelFont, RGB(255, 0, 0), 1, (COLORREF)-1);
}

void CWFDoubleQuenbyWnd::RefreshStep(const CRect (&before)[6])
{
  // The refraction blocks show the exams whatever the zone: a step changes the displays and the
  // labels.
  std::vector<CRect> strips;
  for (int k = 0; k < 2; ++k)
    if (ExamOf(k)) strips.push_back(labelRects[k]);
  RefreshZoneStep(before, strips, [this] {
    for (int k = 0; k < 2; ++k)
      if (ExamOf(k)) DrawZoneFrame(k);
  });
}

LRESULT CWFDoubleQuenbyWnd::OnSliderMoving(WPARAM wParam, LPARAM) { return OnSlider(wParam, false); }

LRESULT CWFDoubleQuenbyWnd::OnSliderReleased(WPARAM wParam, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  OnSlider(wParam, true);
  SetArrowCursor();
  return 0;
}

// Takes the zone from the moved knob and applies it to both eyes. E is the moved eye, F the other.
// An eye with the smaller radius has its full zone below 1.0 and cannot be moved past it; the eye
// at 1.0 can go beyond what F reaches, and then F stays at its own full zone. Dragging shows the
// zone as it comes, releasing snaps it.
LRESULT CWFDoubleQuenbyWnd::OnSlider(WPARAM wParam, bool released)
{
  // The slider says which eye it is; the pointer's place on the screen says nothing of the window's.
  int E = -1;
  for (int k = 0; k < 2; ++k)
    if (wParam == (WPARAM)&sliders[k] && ExamOf(k)) E = k;
  if (E < 0 || !m_pMapSettings) return 0;
  CRect before[6];
  // The places must be noted before RebuildPresent deletes the windows; RefreshStep needs them to
  // repaint what they covered.
  GetChildPlaces(before);
  const int F = 1 - E;
  CVerSliderCtrl& sE = sliders[E];
  CVerSliderCtrl& sF = sliders[F];
  const double RE = ExamOf(E)->m_wavefront.m_r, RF = ExamOf(F) ? ExamOf(F)->m_wavefront.m_r : 0.0;
  const double pE = fullZonePos[E];
  bool limited = true;
  if (pE != 1.0) {
    if (sE.m_Pos > pE) {
      // The smaller eye's knob stops at its own zone; the other eye's follows it there.
      quenby::MoveKnob(sE, pE);
      if (ExamOf(F)) quenby::MoveKnob(sF, pE);
      // All four records take the smaller radius, so the larger eye is shown at the same zone.
      // With radii 3000 and 2500, pulling the 2500 eye upwards ends at 2500 for both.
      for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = RoundToInt(RE);
      RebuildPresent();
      zoneLabels[0] = zoneLabels[1] = quenby::ZoneLabel(RE);
      RefreshStep(before);
      return 0;
    }
    // Below its own full zone the smaller eye asks for nothing the other cannot show, so the check
    // on RF further down is not needed.
    limited = false;
  }
  if (pE == 1.0) sE.m_Pos = quenby::TopSnapped(sE.m_Pos);
  int zone;
  if (released) {
    zone = quenby::SnappedZone(sE.m_Pos, Rmax, RE);
    quenby::MoveKnob(sE, quenby::KnobFromZone(zone, Rmax));
    quenby::WarpToKnob(sE);
  } else {
    // The cap is the radius rounded to whole µm, since the records store integers: 2499.6 allows
    // 2500.
    zone = std::min(quenby::ZoneFromKnob(sE.m_Pos, Rmax), (int)std::floor(RE + 0.5));
  }
  for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = zone;
  RebuildPresent();
  zoneLabels[0] = zoneLabels[1] = quenby::ZoneLabel(zone);
  double knobF = sE.m_Pos;
  // With radii 3000 and 2500 and the larger eye at 2800, every record holds 2800, but DisplayZone
  // shows the other eye at 2500. Its knob and label must say the same.
  if (ExamOf(F) && limited && zone > RF) {
    knobF = fullZonePos[F];
    zoneLabels[F] = quenby::ZoneLabel(RF);
  }
  // The knobs move once the new cells are painted: a knob's own repaint would show them still blank.
  RefreshStep(before);
  if (ExamOf(F)) quenby::MoveKnob(sF, knobF);
  quenby::MoveKnob(sE, sE.m_Pos);
  return 0;
}

// Either eye's button sets both eyes, each to its own radius, so the two zones may differ here.
// m_Active serves as the loop counter because CreateChildDisplay builds the active cell; the
// user's choice is put back before the refresh.
void CWFDoubleQuenbyWnd::OnFullZone(UINT)
{
  if (!m_pMapSettings) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int active = m_Active;
  for (int k = 0; k < 2; ++k) {
    CWFExam* x = ExamOf(k);
    if (!x) continue;
    zoneLabels[k] = quenby::ZoneLabel(x->m_wavefront.m_r);
    for (m_Active = 2 * k; m_Active < 2 * k + 2; ++m_Active) {
      m_pMapSettings[m_Active].zoneRadius = RoundToInt(x->m_wavefront.m_r);
      CreateChildDisplay();
    }
    quenby::MoveKnob(sliders[k], fullZonePos[k]);
  }
  m_Active = active;
  Refresh();
  SetArrowCursor();
}

void CWFDoubleQuenbyWnd::OnOneMillimetreZone(UINT)
{
  if (!m_pMapSettings) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int active = m_Active;
  for (int k = 0; k < 2; ++k) {
    if (!ExamOf(k)) continue;
    // The text is fixed, so it has to change together with quenby::kSmallestZone.
    zoneLabels[k] = L"1.00 mm";
    for (m_Active = 2 * k; m_Active < 2 * k + 2; ++m_Active) {
      m_pMapSettings[m_Active].zoneRadius = quenby::kSmallestZone;
      CreateChildDisplay();
    }
    quenby::MoveKnob(sliders[k], 0.0);
  }
  m_Active = active;
  Refresh();
  SetArrowCursor();
}

void CWFDoubleQuenbyWnd::Switch(int eye)
{
  if (!m_pMapSettings || !ExamOf(eye)) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CMapSettings* r = &m_pMapSettings[2 * eye];
  // Only a pair of two charts turns into refraction maps; a mixed pair becomes charts first. A
  // chart beside a map therefore gives two charts, and the next press two maps.
  const int type = r[0].type == MAP_ACUITY && r[1].type == MAP_ACUITY ? MAP_REFRACTION : MAP_ACUITY;
  r[0].type = r[1].type = type;
  BuildCells(2 * eye, 2 * eye + 2);
  m_Active = 2 * eye;
  Refresh();
  SetArrowCursor();
}

void CWFDoubleQuenbyWnd::OnSwitchRightEye() { Switch(0); }
void CWFDoubleQuenbyWnd::OnSwitchLeftEye() { Switch(1); }

// The upper cell of each eye (even index) defaults to mask type 0 and the lower one to 4;
// OnReturnToDefault sets the same values. Without a record the answer is true, so no return is
// offered.
bool CWFDoubleQuenbyWnd::IsDefaultDisplay()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return true;
  const int mask = m_Active % 2 == 0 ? 0 : 4;
  return r->type == MAP_ACUITY && r->letterType == 0 && r->letterSize == 70 && r->letterRotation == 0 &&
         GetMaskType(r->mask) == mask;
}

// Resets the active cell alone and leaves its zone untouched, so it still agrees with the slider.
void CWFDoubleQuenbyWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  r->type = MAP_ACUITY;
  r->viewChoice = 0;
  SetMask(r->mask, m_Active % 2 == 0 ? 0 : 4);
  r->letterType = 0;
  r->letterSize = 70;
  r->letterRotation = 0;
  CreateChildDisplay();
  Refresh();
  SetArrowCursor();
}

void CWFDoubleQuenbyWnd::OnSelectEyeImage()
{
  if (m_Active < 0 || m_Active > 3 || !m_pMapSettings) return;
  const int eye = m_Active / 2;
  CWFExam* exam = ExamOf(eye);
  // A chosen exam that does not load ends the command: the shown exam stays as it was.
  if (!exam || !SelectAveragedEyeImage(this, eye, *exam)) return;
  // The eye's cells show the exam processed again; sub-display 0 shows the eye image.
  for (m_Active = 2 * eye; m_Active < 2 * eye + 2; ++m_Active) CreateChildDisplay();
  m_Active = 0;
  m_pMapSettings[0].showEyeImage = 1;
  CreateChildDisplay();
  Refresh();
}

void CWFDoubleQuenbyWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  const int t = r->type;
  const bool right = m_Active <= 1;
  if ((right && g_BothEyeSourceCountOD > 0) || (!right && g_BothEyeSourceCountOS > 0)) {
    m.AppendItem(352, 0, 0, L"Select eye image", L"");
    m.AppendMenu(MF_SEPARATOR);
  }
  m.AppendItem(5056, t == MAP_WAVEFRONT, 0, L"Wavefront Map", L"");
  m.AppendItem(5057, t == MAP_REFRACTION, 0, L"Refraction Map", L"");
  m.AppendItem(5059, t == MAP_ACUITY, 0, L"Visual Acuity Chart", L"");
  m.AppendMenu(MF_SEPARATOR);
  AddAberrationMenu();
  m.AppendMenu(MF_SEPARATOR);
  if (t == MAP_WAVEFRONT || t == MAP_REFRACTION) {
    CWFExam* exam = ExamOf(m_Active / 2);
    m.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
    // The image items depend on the exam actually holding pixels, not on the record's flags.
    if (exam && exam->m_eyeImage.HasPixels()) {
      m.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
      m.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
      m.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
    }
    m.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
    m.AppendMenu(MF_SEPARATOR);
    AddMapStepMenu();
    AddMapColorMenu();
    m.AppendMenu(MF_SEPARATOR);
  } else if (t == MAP_ACUITY) {
    AddLetterMenu();
    m.AppendMenu(MF_SEPARATOR);
  }
  m.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  if (!IsDefaultDisplay()) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendItem(351, 0, 0, L"Return to default", L"");
  }
}

// Both entries are made even when an eye is absent, so that the index stays the eye; present
// switches the link off, and lParam carries the eye along.
std::vector<quenby::LinkArea> CWFDoubleQuenbyWnd::LinkAreas() const
{
  std::vector<quenby::LinkArea> areas(2);
  for (int k = 0; k < 2; ++k) {
    areas[k].rect = middleBlocks[k];
    areas[k].present = ExamOf(k) != nullptr;
    areas[k].text = L"  Link to Aberration analysis";
    areas[k].dx = k ? -170 : 20;
    areas[k].lParam = k;
  }
  return areas;
}

bool CWFDoubleQuenbyWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // Both scale messages are reported as handled with result 0 before the map is asked, so the base
  // class does not get them.
  if (msg == WM_SCALE_MIDDLE_SET || msg == WM_SCALE_STEP_SET) {
    result = 0;
    return true;
  }
  using namespace korvane::ui;
  using V = CWFDoubleQuenbyWnd;
  static const MessageMap<V> map{
      MapMessage(WM_SLIDER_MOVING, &V::OnSliderMoving),  MapMessage(WM_SLIDER_RELEASED, &V::OnSliderReleased),
      MapCommandRange(335, 336, &V::OnFullZone),         MapCommandRange(337, 338, &V::OnOneMillimetreZone),
      MapCommand(339, &V::OnSwitchRightEye),             MapCommand(340, &V::OnSwitchLeftEye),
      MapCommand(351, &V::OnReturnToDefault),            MapCommand(352, &V::OnSelectEyeImage),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
