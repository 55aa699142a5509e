/*
 * Turns a display record and a topography exam into finished child windows for the summary
 * screens. A caller corrects the record, picks a zone radius, prepares a working Zernike surface
 * for that zone and has the child built from both; the colour scale comes last, because its step
 * depends on the extremes of maps that must already exist. The costly map or letter image can be
 * computed ahead and handed over through the choices. The two screen builders at the end run this
 * sequence for both eyes or for a comparison, with one zone and one step shared by the group so
 * that its pictures can be compared.
 */
#include "screens/topography/CTChildDisplays.h"

#include "display/EyeWnd.h"
#include "exam/CTExam.h"
#include "exam/ConicSurface.h"
#include "exam/LetterImage.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/LtrWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"
#include "settings/MapSettings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {
OkulixExportHook g_OkulixExport = nullptr;

// This and the next test rely on the map types being numbered consecutively, from axial to corneal
// wavefront and from axial to refractive. A type inserted between them joins these groups.
bool IsColorScaleType(int type) { return type >= MAP_AXIAL && type <= MAP_CORNEA_WAVEFRONT; }
bool IsCurvatureType(int type) { return type >= MAP_AXIAL && type <= MAP_REFRACTIVE; }

// The zone is a radius in µm and the text shows the diameter in mm, hence the factor 0.002: a zone
// of 2500 reads "5.00 mm".
CString ZoneText(double zone)
{
  CString text;
  text = FormatShown(L"%.2f mm", zone * 0.002);
  return text;
}

CString MaskName(const CMapSettings& record)
{
  CString name;
  GetMaskName(GetMaskType(record.mask), name);
  return name;
}

void TakeFlags(CDispWnd& w, const CMapSettings& record, int normalSize)
{
  w.m_Type = record.type;
  w.m_Is3D = record.view3d;
  w.m_SmallButtons = normalSize;
}

// One cell per screen pixel of the child: its field is 13 mm high.
double MapStep(const RECT& rect)
{
  // A child 650 pixels high gets 13000 / 650 = 20 µm per cell. An empty or inverted rectangle gets
  // a single 13 mm step instead of a division by zero.
  const int h = rect.bottom - rect.top;
  return h > 0 ? 13000.0 / h : 13000.0;
}

// A refractive map is in dioptres whatever the record's unit flag says. CTAutoMiddle makes the
// same exception, and the two must agree or the scale would be centred in the wrong unit.
int MapUnitsMm(const CMapSettings& record) { return record.type == MAP_REFRACTIVE ? 0 : (record.unitsMm ? 1 : 0); }

CConicSurface ElevationReference(const CCTExam* exam, const CMapSettings& record, const CTChildChoices& choices)
{
  CConicSurface reference;
  // Kind 0 is the exam's best sphere, 1 its best conicoid, and other values mean the radius and Q
  // in the record. Without an exam the fitted kinds also fall back to the record's values.
  const int kind = choices.userReference ? 2 : record.refSurface;
  if (kind == 0 && exam)
    reference.Set(5000.0, exam->m_bestSphere.m_R0, 0.0);
  else if (kind == 1 && exam)
    reference.Set(5000.0, exam->m_bestConicoid.m_R0, exam->m_bestConicoid.m_Q);
  else
    reference.Set(5000.0, record.refRadius, record.refQ);
  return reference;
}

void BuildSquareMap(const CCTExam& exam, const CMapSettings& record, const CZernikeSurface& surface,
                    const RECT& rect, const CTChildChoices& choices, CSquareMap& map)
{
  // The cell size follows the height of rect, so a map built beforehand has to be given the
  // rectangle its child will have. Types outside the three branches leave the map untouched.
  const double step = MapStep(rect);
  if (IsCurvatureType(record.type))
    exam.CreateCurvatureMap(map, record.type, MapUnitsMm(record), step);
  else if (record.type == MAP_Z_ELEVATION)
    exam.CreateElevationMap(step, map, ElevationReference(&exam, record, choices));
  else if (record.type == MAP_CORNEA_WAVEFRONT)
    exam.CreateSurfaceMap(step, map, surface);
}

bool Prebuilt(const CTChildChoices& choices) { return choices.prebuilt && choices.prebuilt->done; }

// The flat map of a map child: the one built beforehand when there is one, else built here.
void TakeSquareMap(CEyeWnd& w, const CCTExam& exam, const CMapSettings& record, const CZernikeSurface& surface,
                   const RECT& rect, const CTChildChoices& choices)
{
  // Nothing here checks that a prebuilt map fits the child: it must come from the same record,
  // surface, rectangle and choices.
  if (!Prebuilt(choices)) {
    BuildSquareMap(exam, record, surface, rect, choices, w.m_Map);
    return;
  }
  CSquareMap& built = choices.prebuilt->map;
  w.m_Map.m_r = built.m_r;
  w.m_Map.m_min = built.m_min;
  w.m_Map.m_max = built.m_max;
  w.m_Map.m_n = built.m_n;
  w.m_Map.m_step = built.m_step;
  // The values are moved out while done stays set, so one prebuilt part serves one child only.
  w.m_Map.m_values = std::move(built.m_values);
}

CEyeWnd* MakeEyeWnd(const RECT& rect, CWnd* parent, CCTExam* exam, const CMapSettings& record, int normalSize,
                    const CTChildChoices& choices)
{
  // A maker set in the choices replaces the plain window, which lets a screen supply its own class
  // derived from CEyeWnd. The exam may be null; the child then has no map data from it.
  auto* w = choices.makeEyeWnd ? choices.makeEyeWnd(rect, parent) : new CEyeWnd(rect, parent);
  TakeFlags(*w, record, normalSize);
  w->m_pCTExam = exam;
  return w;
}

void TakeMapFlags(CEyeWnd& w, const CMapSettings& record)
{
  w.m_ShowImage = record.showEyeImage;
  w.m_ShowMap = record.showMap;
  w.m_ShowNumbers = record.showNumbers;
  w.m_ShowPupil = record.showPupil;
  w.m_ShowLimbus = record.showLimbus;
  w.m_Fill3D = record.showSolid;
  w.m_Grid3D = record.showMesh;
  w.m_BlendMap = record.translucent;
}

void SetReferenceLines(CDispWnd& w, const CConicSurface& reference)
{
  w.m_BottomRight[4] = L"Ref Surface";
  w.m_BottomRight[5] = FormatShown(L"R0 = %.2f mm, Q = %.2f", reference.m_R0 * 0.001, reference.m_Q);
  const COLORREF color = g_Printing ? 0 : 0xFFFFFF;
  for (COLORREF& c : w.m_BottomRightColors) c = color;
  w.m_BottomBkColor = (COLORREF)-1;
}
}  // namespace

OkulixExportHook SetOkulixExportHook(OkulixExportHook hook)
{
  // The previous hook goes back to the caller so that it can be restored later. Null is a valid
  // hook and turns the export off.
  const OkulixExportHook previous = g_OkulixExport;
  g_OkulixExport = hook;
  return previous;
}

void ExportOkulixThroughHook(const CPatient* patient, const CCTExam* exam)
{
  if (g_OkulixExport) g_OkulixExport(patient, exam);
}

void CorrectCTRecordType(CMapSettings& record, bool allowKeratometry)
{
  // The record itself is changed, so the correction lasts beyond this call. Type 50 can pass as
  // accepted although BuildCTChild makes no window for it, so callers that allow it must cope with
  // a null child.
  const int t = record.type;
  const bool accepted = t == MAP_ACUITY || (t >= MAP_CT_EYE_IMAGE && t <= MAP_CORNEA_RMS) ||
                        (allowKeratometry && (t == 50 || t == 51));
  if (!accepted) record.type = MAP_AXIAL;
  if (record.type == MAP_CORNEA_RMS && record.view3d) record.splitView = 1;
  if (record.type == 51) record.view3d = 0;
}

void CorrectLetterValues(CMapSettings& record)
{
  if (record.letterType != 0 && record.letterType != 1) record.letterType = 0;
  static const int kSizes[] = {20, 25, 30, 40, 50, 70, 100, 200};
  // A value outside the list gets the default rather than its nearest neighbour: a size of 25
  // stays, but 190 becomes 70, just as a turn of 80 becomes 0 below.
  if (std::find(std::begin(kSizes), std::end(kSizes), record.letterSize) == std::end(kSizes)) record.letterSize = 70;
  const int turn = record.letterRotation;
  if (turn != 0 && turn != 90 && turn != 180 && turn != 270) record.letterRotation = 0;
}

double CTZoneRadius(const CCTExam* exam, const CMapSettings& record, double zone)
{
  // The smallest limit wins: with the default 5000, a record zone of 3000 and a wavefront radius
  // of 2800, the result is 2800. This keeps the surface from being rescaled beyond the radius its
  // wavefront covers.
  zone = std::min(zone, (double)record.zoneRadius);
  if (exam) zone = std::min(zone, exam->m_cornealWavefront.m_r);
  return zone;
}

void PrepareCTWorkSurface(const CCTExam& exam, const CMapSettings& record, double zone, CZernikeSurface& surface)
{
  // Works on a copy, so the exam's wavefront stays as it is. Rescaling comes before masking
  // because Zernike coefficients belong to a radius, and a change of radius mixes higher terms
  // into lower ones; a term masked out first could not contribute to those that are kept.
  surface = exam.m_cornealWavefront;
  surface.RescaleToRadius(zone);
  surface.m_c[0] = surface.m_c[1] = surface.m_c[2] = 0.0;
  for (int k = 3; k < ZERNIKE_TERMS; ++k)
    if (!record.mask[k]) surface.m_c[k] = 0.0;
  // Piston and tilts are set so that the value and the slope at the centre vanish.
  double centre = 0.0, slopeY = 0.0, slopeX = 0.0;
  // At the centre only the constant part of the m = 0 terms has a value and only the linear part
  // of the m = ±1 terms has a slope, so these radial coefficients are enough. The sums run after
  // masking and thus count just the terms that remain.
  for (int k = 3; k < ZERNIKE_TERMS; ++k) {
    if (g_ZernikeM[k] == 0) centre += surface.m_c[k] * g_ZernikeRadial[k][0];
    if (g_ZernikeM[k] == -1) slopeY += surface.m_c[k] * g_ZernikeRadial[k][1];
    if (g_ZernikeM[k] == 1) slopeX += surface.m_c[k] * g_ZernikeRadial[k][1];
  }
  // Solves c0 · R0 + centre = 0: a centre of 0.6 with a radial constant of 1 gives a piston of
  // −0.6. The tilts are solved the same way from the linear coefficients; with a flag off, the
  // zero set above stands.
  if (record.pistonFlag) surface.m_c[0] = -centre / g_ZernikeRadial[0][0];
  if (record.tiltFlag) {
    surface.m_c[1] = -slopeY / g_ZernikeRadial[1][1];
    surface.m_c[2] = -slopeX / g_ZernikeRadial[2][1];
  }
}

CDispWnd* BuildCTChild(const RECT& rect, CWnd* parent, CCTExam* exam, CMapSettings& record,
                       const CZernikeSurface& surface, double zone, const CTChildChoices& choices)
{
  // The caller owns the returned window and must be ready for null. Titles, flags, map data and
  // buttons are set here, but not the colour scale: that needs SetCTColorScale afterwards, once
  // the spans of all children in the group are known.
  const int type = record.type;
  const int normalSize = choices.normalSize >= 0 ? choices.normalSize : record.normalSize;
  switch (type) {
    case MAP_ACUITY: {
      // Writes corrected letter values back into the record before the image is made. A prebuilt
      // letter must therefore have been computed from values already corrected, as
      // CanPrebuildCTChild does.
      CorrectLetterValues(record);
      CLtrWnd* w = CreateLetterDisplay(rect, parent, surface, record, -1.0,
                                       Prebuilt(choices) ? &choices.prebuilt->letter : nullptr);
      w->m_SmallButtons = normalSize;
      w->m_TypeLines[1] = MaskName(record);
      w->m_TypeLines[2] = ZoneText(zone);
      w->CreateCorrectionButton(GetMaskType(record.mask), 1);
      w->CreateZoneButtons();
      return w;
    }
    case MAP_CT_EYE_IMAGE: {
      CEyeWnd* w = MakeEyeWnd(rect, parent, exam, record, normalSize, choices);
      // Overrides the 3-D flag that MakeEyeWnd has just taken from the record: the eye image is
      // flat.
      w->m_Is3D = 0;
      w->m_ShowImage = 1;
      w->m_ShowRings = record.showRings;
      w->m_ShowLimbus = record.showLimbus;
      w->m_ShowPupil = record.showPupil;
      return w;
    }
    case MAP_AXIAL:
    case MAP_LOCAL_ROC:
    case MAP_REFRACTIVE: {
      // Indexed by the distance from MAP_AXIAL, so the titles must stay in the order of the type
      // numbers.
      static const wchar_t* const kTitles[] = {L"Axial Map", L"Local ROC Map", L"Refractive Map"};
      CEyeWnd* w = MakeEyeWnd(rect, parent, exam, record, normalSize, choices);
      w->m_TypeLines[0] = kTitles[type - MAP_AXIAL];
      TakeMapFlags(*w, record);
      w->m_ShowSimKLines = record.showKeratometry;
      w->m_ShowSimKAxes = record.showSimKAxes;
      const int mm = MapUnitsMm(record);
      w->m_Units = mm ? L"mm" : L"D";
      if (exam) {
        // A 3-D view fills the polar map and a flat view the square one; CTMapSpan picks between
        // them by the same flag. Only the flat path can use a prebuilt map.
        if (record.view3d)
          exam->CreatePolarCurvatureMap(w->m_PolarMap, type, mm);
        else
          TakeSquareMap(*w, *exam, record, surface, rect, choices);
      }
      w->CreateScaleMiddleButtons();
      w->CreateScaleStepButtons();
      if (type == MAP_LOCAL_ROC && choices.okulix) w->CreateOkulixButton();
      return w;
    }
    case MAP_Z_ELEVATION: {
      CEyeWnd* w = MakeEyeWnd(rect, parent, exam, record, normalSize, choices);
      w->m_TypeLines[0] = L"Z Elevation Map";
      TakeMapFlags(*w, record);
      w->m_Units = L"\u00B5";
      // The caption and the polar map use this reference, while the flat map derives its own from
      // the same record and choices. Both have to go through ElevationReference, or the caption
      // would describe another surface than the map shows.
      const CConicSurface reference = ElevationReference(exam, record, choices);
      SetReferenceLines(*w, reference);
      if (exam) {
        if (record.view3d)
          exam->CreatePolarElevationMap(w->m_PolarMap, reference);
        else
          TakeSquareMap(*w, *exam, record, surface, rect, choices);
      }
      w->CreateScaleMiddleButtons();
      w->CreateScaleStepButtons();
      return w;
    }
    case MAP_CORNEA_WAVEFRONT: {
      CEyeWnd* w = MakeEyeWnd(rect, parent, exam, record, normalSize, choices);
      w->m_TypeLines[0] = L"Wavefront Map";
      w->m_TypeLines[1] = MaskName(record);
      w->m_TypeLines[2] = ZoneText(zone);
      TakeMapFlags(*w, record);
      w->m_Units = L"\u00B5";
      if (exam) {
        if (record.view3d)
          exam->CreatePolarSurfaceMap(w->m_PolarMap, surface);
        else
          TakeSquareMap(*w, *exam, record, surface, rect, choices);
      }
      w->CreateScaleMiddleButtons();
      w->CreateScaleStepButtons();
      w->CreateZoneButtons();
      return w;
    }
    case MAP_CORNEA_RMS: {
      // The window comes from a hook that may supply none, so the result is tested before flags
      // and titles are set.
      CDispWnd* w = CreateRmsDisplayThroughHook(rect, parent, surface, record);
      if (!w) return nullptr;
      TakeFlags(*w, record, normalSize);
      w->m_TypeLines[0] = L"Root Mean Square";
      w->m_TypeLines[1] = MaskName(record);
      w->m_TypeLines[2] = ZoneText(zone);
      w->CreateZoneButtons();
      return w;
    }
    case 51: {
      if (!choices.keratometry) return nullptr;
      CEyeWnd* w = MakeEyeWnd(rect, parent, exam, record, normalSize, choices);
      w->m_Is3D = 0;
      w->m_TypeLines[0] = L"Keratometry Map";
      w->m_ShowImage = record.showEyeImage;
      w->m_ShowLimbus = record.showLimbus;
      w->m_ShowPupil = record.showPupil;
      w->m_ShowRings = 0;
      return w;
    }
    default:
      return nullptr;
  }
}

bool CanPrebuildCTChild(CMapSettings& record)
{
  // May change the record, and has to run before PrebuildCTChild, which takes the record as const
  // and uses the letter values as it finds them.
  if (record.type == MAP_ACUITY) {
    CorrectLetterValues(record);
    return true;
  }
  return IsColorScaleType(record.type) && !record.view3d;
}

void PrebuildCTChild(const CCTExam& exam, const CMapSettings& record, const CZernikeSurface& surface,
                     const RECT& rect, const CTChildChoices& choices, CTPrebuilt& part)
{
  // Call this only after CanPrebuildCTChild has said yes: done is set at the end even when the
  // type matched no branch and the map stayed empty. It is a plain int, so a worker thread must
  // have finished before another thread reads it.
  if (record.type == MAP_ACUITY)
    ComputeLetterImage(surface, part.letter, record.letterType, record.letterSize, record.letterRotation);
  else
    BuildSquareMap(exam, record, surface, rect, choices, part.map);
  part.done = 1;
}

double CTAutoMiddle(const CCTExam& exam, const CMapSettings& record)
{
  // The apex radius is kept in µm and shown in mm, so 7800 gives 7.8; otherwise the apex power is
  // used. Types without a curvature scale also get a number here, which CTScaleMiddle then
  // ignores.
  const bool mm = record.type != MAP_REFRACTIVE && record.unitsMm;
  return mm ? exam.m_apexAxialRadius * 0.001 : exam.m_apexPower;
}

double CTScaleMiddle(CMapSettings& record, double autoMiddle)
{
  if (!IsCurvatureType(record.type)) return 0.0;
  const CColorScale& s = record.GetColorScale();
  // No cornea has a power or radius of 0 or below: such a fixed middle belongs to a kind of
  // other units sharing the scale (a refraction or wavefront map), and the data choose it here.
  const bool fixed = !s.autoMiddle && s.middle > 0.0;
  return RoundToStep(fixed ? s.middle : autoMiddle, record.GetMinStep());
}

double CTMapSpan(const CEyeWnd& child, double middle, CMapSettings& record)
{
  // The scale is symmetric about its middle, so the farther extreme decides. With values from 40
  // to 47, a middle of 43 and 16 colours, the distances are 3 and 4 and the result is 2 · 4 / 16 =
  // 0.5 per colour.
  const double lo = child.m_Is3D ? child.m_PolarMap.m_min : child.m_Map.m_min;
  const double hi = child.m_Is3D ? child.m_PolarMap.m_max : child.m_Map.m_max;
  return 2.0 * std::max(std::fabs(lo - middle), std::fabs(hi - middle)) / record.GetColorScale().count;
}

double CTScaleStep(CMapSettings& record, double span)
{
  const CColorScale& s = record.GetColorScale();
  const double minStep = record.GetMinStep();
  double step;
  if (s.autoStep) {
    // Truncated to whole steps, one more when the span is plainly above; a map without data
    // has no finite span and takes the largest step.
    const double steps = span / minStep;
    // The upper bound also keeps the cast to long long below within range.
    if (!std::isfinite(steps) || steps > 1e9) {
      step = record.GetMaxStep();
    } else {
      // With a smallest step of 0.5, a span of 1.3 is 2.6 steps, cut to 2 or 1.0; the 0.3 left
      // over adds one step, giving 1.5. A span of 1.0005 stays at 1.0, because the tolerance of
      // 0.001 absorbs rounding noise.
      step = (double)(long long)steps * minStep;
      if (span - step > 0.001) step += minStep;
    }
  } else {
    step = RoundToStep(s.step, minStep);
  }
  // A fixed step passes through the same limits. The largest step is applied last and so wins if
  // the two limits ever conflict.
  return std::min(record.GetMaxStep(), std::max(minStep, step));
}

void SetCTColorScale(CEyeWnd& child, CMapSettings& record, double middle, double step)
{
  const CColorScale& s = record.GetColorScale();
  child.m_Increment = record.GetMinStep();
  child.m_ColorCount = s.count;
  // Copies the record's whole colour array, not just the first count entries, so the child's array
  // must be at least as long.
  std::copy(std::begin(s.colors), std::end(s.colors), child.m_Colors);
  child.m_Middle = middle;
  child.m_Step = step;
}

void SetCTZoneButtons(CDispWnd& child, const CMapSettings& record)
{
  // Either button is null in a child that never created its zone buttons, hence the separate
  // tests.
  CBtn* larger = child.m_ZoneLargerButton;
  CBtn* smaller = child.m_ZoneSmallerButton;
  if (larger) {
    larger->m_Enabled = record.zoneRadius >= (int)g_MaxZoneRadius ? 0 : 1;
    larger->Repaint();
  }
  if (smaller) {
    smaller->m_Enabled = record.zoneRadius == 500 ? 0 : 1;
    smaller->Repaint();
  }
}

namespace {
void DeleteChild(CSumWnd& screen, int cell)
{
  // Clearing the pointer matters because a rebuild may leave the cell empty, and later code tells
  // an empty cell by null. Deleting an empty cell does nothing.
  delete screen.m_pDispWnd[cell];
  screen.m_pDispWnd[cell] = nullptr;
}

CEyeWnd* EyeChild(CSumWnd& screen, int cell)
{
  // Gives null for an empty cell and also for a letter or RMS child, so callers can loop over a
  // group without checking types.
  return dynamic_cast<CEyeWnd*>(screen.m_pDispWnd[cell]);
}

// The colour scale and the zone buttons of a group of children built from one record, sharing
// one middle and one step; each child's span is measured from its own middle.
void FinishGroup(CSumWnd& screen, CMapSettings& record, const int* cells, const double* middles, int count)
{
  // Two passes are needed: the first finds the widest span, the second hands out the step made
  // from it. With spans of 0.5 and 0.8, both children get the step for 0.8, so one colour interval
  // means the same difference in each.
  if (IsColorScaleType(record.type)) {
    double span = 0.0;
    for (int i = 0; i < count; ++i)
      if (CEyeWnd* w = EyeChild(screen, cells[i])) span = std::max(span, CTMapSpan(*w, middles[i], record));
    const double step = CTScaleStep(record, span);
    for (int i = 0; i < count; ++i)
      if (CEyeWnd* w = EyeChild(screen, cells[i])) SetCTColorScale(*w, record, middles[i], step);
  }
  if (record.type == MAP_CORNEA_WAVEFRONT || record.type == MAP_CORNEA_RMS)
    for (int i = 0; i < count; ++i)
      if (auto* d = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[cells[i]])) SetCTZoneButtons(*d, record);
}
}  // namespace

void CreateCTDoubleChildren(CSumWnd& screen, CCTExam* rightEye, CCTExam* leftEye, int column)
{
  const int cells[2] = {2 * column, 2 * column + 1};
  CCTExam* exams[2] = {rightEye, leftEye};
  // The old children go before the type is checked, so a type this screen does not build leaves
  // both cells empty. The type is not corrected to an axial map here, unlike on the comparison
  // screen.
  for (int cell : cells) DeleteChild(screen, cell);
  CMapSettings& record = screen.m_pMapSettings[column];
  if (record.type == MAP_CORNEA_RMS && record.view3d) record.splitView = 1;
  const bool builds = record.type == MAP_ACUITY || (record.type >= MAP_CT_EYE_IMAGE && record.type <= MAP_CORNEA_RMS);
  if (!builds) return;
  // Both eyes use the smallest zone: a record zone of 3000 with wavefront radii of 2900 and 2700
  // gives 2700 for each.
  double zone = CTZoneRadius(nullptr, record);
  for (CCTExam* e : exams)
    if (e) zone = std::min(zone, e->m_cornealWavefront.m_r);
  CTChildChoices choices;
  choices.normalSize = 1;
  choices.okulix = 0;
  // Both eyes are measured against the conicoid in the record; a surface fitted to each eye would
  // make their heights incomparable.
  choices.userReference = 1;
  choices.keratometry = 0;
  double sum = 0.0;
  int present = 0;
  for (int i = 0; i < 2; ++i) {
    if (!exams[i]) continue;
    PrepareCTWorkSurface(*exams[i], record, zone, screen.m_Surfaces[cells[i]]);
    screen.m_pDispWnd[cells[i]] = BuildCTChild(screen.m_Rect[cells[i]], &screen, exams[i], record,
                                               screen.m_Surfaces[cells[i]], zone, choices);
    sum += CTAutoMiddle(*exams[i], record);
    ++present;
  }
  // The middle is the mean over the exams present: 43 and 45 give 44, and a single eye gives its
  // own value. With no exam, 0 stands in for a division by zero.
  const double middle = CTScaleMiddle(record, present ? sum / present : 0.0);
  const double middles[2] = {middle, middle};
  FinishGroup(screen, record, cells, middles, 2);
}

void CreateCTCompareChildren(CSumWnd& screen, CCTExam* a, CCTExam* b)
{
  const int cells[3] = {0, 1, 2};
  for (int cell : cells) DeleteChild(screen, cell);
  CMapSettings& record = screen.m_pMapSettings[0];
  CorrectCTRecordType(record, false);
  double zone = CTZoneRadius(a, record);
  if (b) zone = std::min(zone, b->m_cornealWavefront.m_r);
  CCTExam* exams[2] = {a, b};
  for (int i = 0; i < 2; ++i)
    if (exams[i]) PrepareCTWorkSurface(*exams[i], record, zone, screen.m_Surfaces[i]);
  // The subtraction needs both surfaces prepared for the same zone, since coefficients can be
  // compared term by term only over one radius. This difference feeds the letter and RMS children;
  // the difference maps are made from the two finished maps instead.
  screen.m_Surfaces[2] = screen.m_Surfaces[0];
  screen.m_Surfaces[2].Subtract(screen.m_Surfaces[1]);
  CTChildChoices choices;
  choices.normalSize = 1;
  choices.userReference = 1;
  choices.keratometry = 0;
  const int type = record.type;
  // Letter and RMS children draw from the working surface, not from the exam, so they are built
  // even when the exam is null.
  for (int i = 0; i < 2; ++i)
    if (exams[i] || type == MAP_ACUITY || type == MAP_CORNEA_RMS)
      screen.m_pDispWnd[i] = BuildCTChild(screen.m_Rect[i], &screen, exams[i], record, screen.m_Surfaces[i], zone, choices);
  // An eye image matches neither branch, so its third cell stays empty.
  if (type == MAP_ACUITY || type == MAP_CORNEA_RMS) {
    screen.m_pDispWnd[2] = BuildCTChild(screen.m_Rect[2], &screen, nullptr, record, screen.m_Surfaces[2], zone, choices);
  } else if (IsColorScaleType(type)) {
    // The difference has the same title, unit and flags, but no exam of its own.
    auto* w = static_cast<CEyeWnd*>(BuildCTChild(screen.m_Rect[2], &screen, nullptr, record, screen.m_Surfaces[2], zone, choices));
    // The keratometry marks describe one cornea and have no meaning on a difference. The reference
    // caption goes too, because A and B share one reference and it cancels when they are
    // subtracted.
    w->m_ShowSimKLines = w->m_ShowSimKAxes = 0;
    w->m_BottomRight[4].Empty();
    w->m_BottomRight[5].Empty();
    CEyeWnd* wa = EyeChild(screen, 0);
    CEyeWnd* wb = EyeChild(screen, 1);
    // Cells 0 and 1 must already hold their maps at this point. If either is missing, the third
    // window is still created, but without difference data.
    if (wa && wb) {
      if (record.view3d)
        w->m_PolarMap.SetDifference(wa->m_PolarMap, wb->m_PolarMap);
      else
        w->m_Map.SetDifference(wa->m_Map, wb->m_Map);
    }
    screen.m_pDispWnd[2] = w;
  }
  double middle = 0.0;
  // The mean of the two exams: apex radii of 7.6 and 8.0 mm give 7.8.
  if (a && b) middle = (CTAutoMiddle(*a, record) + CTAutoMiddle(*b, record)) * 0.5;
  middle = CTScaleMiddle(record, middle);
  // The difference map is centred on 0, so gains and losses of equal size lie equally far from the
  // middle colour. It still takes part in the shared step, so a large difference widens the step
  // of all three maps.
  const double middles[3] = {middle, middle, 0.0};
  FinishGroup(screen, record, cells, middles, 3);
}
