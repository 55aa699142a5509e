/*
 * Turns requests (record, surface, exam, place) into child windows: maps, eye images, refraction
 * charts and detail displays. BuildWavefrontChildren first computes the heavy pictures in
 * parallel, then on the calling thread renews each kept window or builds a new one, which takes
 * its picture over. The builders use surface and record as given, so rescaling and masking
 * (PrepareWorkingSurface) and record checks (CheckChildRecord) have to come before them. Shared
 * colour steps, chart ranges and zone button limits come after, since they work on finished
 * windows. Radii and offsets are in µm until a label is formatted in mm.
 */
#include "screens/wavefront/WFChildBuilder.h"

#include "database/Database.h"
#include "database/SelectImgDlg.h"
#include "display/Btn.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "display/MemWnd.h"
#include "exam/RecordFiles.h"
#include "exam/LetterImage.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {

// Stands for a value that could not be computed. MapExtreme and ChartExtreme drop every magnitude
// from half of this upward, so one empty cell cannot blow up a shared colour step or chart range.
constexpr double kNoData = 1e9;

bool IsOneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

CString MaskLine(const CMapSettings& record)
{
  CString name;
  GetMaskName(GetMaskType(record.mask), name);
  return name;
}

void SetTitleLines(CDispWnd& wnd, const CString& name, const CMapSettings& record, const CString& zoneText)
{
  wnd.m_TypeLines[0] = name;
  wnd.m_TypeLines[1] = MaskLine(record);
  wnd.m_TypeLines[2] = zoneText;
}

// The zone buttons, or in inlay mode the refraction text in the sixth lower-right line.
void ZoneOrInlayText(CDispWnd& wnd, const WFChildRequest& q)
{
  // Inlay mode wins over zoneButtons: no zone buttons are made then, even if the request asks for
  // them. The text is black on paper and white on screen.
  if (q.inlay == 1) {
    wnd.m_BottomRight[5] = q.inlayText;
    wnd.m_BottomRightColors[5] = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  } else if (q.zoneButtons) {
    wnd.CreateZoneButtons();
  }
}

// A position of 0 or more in the request is used as it is; a negative one means the default, 2 in
// inlay mode and 1 otherwise. The button shows the mask type of the record, so a request without
// correction gets none.
void CorrectionButton(CDispWnd& wnd, const WFChildRequest& q)
{
  if (!q.correction) return;
  const int position = q.correctionPosition >= 0 ? q.correctionPosition : q.inlay == 1 ? 2 : 1;
  wnd.CreateCorrectionButton(GetMaskType(q.record->mask), position);
}

// The flags come from the record, except m_SmallButtons, which follows the request's normalSize
// and not the record's own.
void TakeFlags(CDispWnd& wnd, const WFChildRequest& q)
{
  wnd.m_Type = q.record->type;
  wnd.m_Is3D = q.record->view3d;
  wnd.m_SmallButtons = q.normalSize;
}

// The record as the creators of the detail displays see it: with the child's normal-size flag.
CMapSettings ChildRecord(const WFChildRequest& q)
{
  CMapSettings r = *q.record;
  r.normalSize = q.normalSize;
  return r;
}

// Surface length per pixel, the reciprocal of the window's scale; a window without a scale gets
// 13000. ComputeWavefrontChildPicture derives the same number from the rectangle alone, and the
// two must agree exactly for a precomputed map to be used.
double MapStep(const CEyeWnd& w) { return w.m_k > 0.0 ? 1.0 / w.m_k : 13000.0; }

// Shared by the parallel pass and by SetMapFields, so a map computed ahead and one computed in the
// window come from the same choice of creator.
void CreateFlatMap(CSquareMap& map, const CZernikeSurface& s, bool refraction, int inlay, double step)
{
  if (refraction) {
    if (inlay == 1) CreateRefractionMapWithoutCenter(map, s, step);
    else CreateRefractionMap(map, s, step);
  } else {
    if (inlay == 1) CreateWavefrontMapWithoutCenter(map, s, step);
    else CreateWavefrontMap(map, s, step);
  }
}

// The picture a detail display takes over, or null to compute its own.
CPsf* TakenPsf(const WFChildRequest& q)
{
  // Marking the picture as None lets it be taken once only. The pointer leads into the caller's
  // WFChildPicture, so the display has to be done with it, or have moved it out, before that
  // object ends.
  WFChildPicture* p = q.picture;
  if (!p || p->kind != WFChildPicture::Psf) return nullptr;
  p->kind = WFChildPicture::None;
  return &p->psf;
}

// A map has no move of its own (its destructor is declared): its values are moved here rather
// than copied, which for a full-screen cell costs fresh pages at every step.
void TakeMap(CSquareMap& to, CSquareMap& from)
{
  to.m_r = from.m_r;
  to.m_min = from.m_min;
  to.m_max = from.m_max;
  to.m_n = from.m_n;
  to.m_step = from.m_step;
  // The source is left without its values while its other fields still describe them, so the
  // caller marks the picture as None straight afterwards.
  to.m_values = std::move(from.m_values);
}

// What a map window takes from its request, its buttons aside.
void SetMapFields(CEyeWnd& w, const WFChildRequest& q)
{
  CMapSettings& rec = *q.record;
  TakeFlags(w, q);
  const bool refraction = rec.type == MAP_REFRACTION;
  SetTitleLines(w, refraction ? L"Refraction Map" : L"Wavefront Map", rec, q.zoneText);
  w.m_Units = refraction ? L"D" : L"\u00B5";
  const CZernikeSurface& s = *q.surface;
  if (rec.view3d) {
    if (refraction) {
      if (q.inlay == 1) CreatePolarRefractionMapWithoutCenter(w.m_PolarMap, s);
      else CreatePolarRefractionMap(w.m_PolarMap, s);
    } else {
      if (q.inlay == 1) CreatePolarWavefrontMapWithoutCenter(w.m_PolarMap, s);
      else CreatePolarWavefrontMap(w.m_PolarMap, s);
    }
  } else {
    const double step = MapStep(w);
    WFChildPicture* p = q.picture;
    // The steps are compared for exact equality: a map computed for another scale would be drawn
    // at the wrong size, so on the slightest difference it is left alone and the map is computed
    // here for the window's own step.
    if (p && p->kind == WFChildPicture::Map && p->step == step) {
      TakeMap(w.m_Map, p->map);
      p->kind = WFChildPicture::None;
    } else {
      CreateFlatMap(w.m_Map, s, refraction, q.inlay, step);
    }
  }
  w.m_ShowImage = rec.showEyeImage;
  w.m_ShowMap = rec.showMap;
  w.m_ShowNumbers = rec.showNumbers;
  w.m_ShowPupil = rec.showPupil;
  w.m_ShowVertex = rec.showVertex;
  w.m_Fill3D = rec.showSolid;
  w.m_Grid3D = rec.showMesh;
  w.m_BlendMap = rec.translucent;
  w.m_ShowLimbus = q.showLimbus ? rec.showLimbus : 0;
  w.m_Increment = rec.GetMinStep();
  const CColorScale& scale = rec.GetColorScale();
  w.m_ColorCount = scale.count;
  // All kMaxScaleColors entries are copied, not just the first scale.count, so a renewed window
  // keeps no colours of its former scale.
  for (int i = 0; i < kMaxScaleColors; ++i) w.m_Colors[i] = scale.colors[i];
  w.m_pWFExam = q.exam;
}

// The request's factory, when given, decides the window's class; fields and buttons are the same
// either way. SetMapFields runs first, so the buttons are created on a window that already has its
// type, flags and m_SmallButtons.
CEyeWnd* BuildMapChild(const WFChildRequest& q)
{
  auto* w = q.makeEyeWnd ? q.makeEyeWnd(q.rect, q.parent) : new CEyeWnd(q.rect, q.parent);
  SetMapFields(*w, q);
  w->CreateScaleMiddleButtons();
  w->CreateScaleStepButtons();
  CorrectionButton(*w, q);
  ZoneOrInlayText(*w, q);
  return w;
}

// Shows the exam's picture without a map, so it gets no title lines, zone buttons or correction
// button. A null exam is accepted: the labels are then skipped.
CEyeWnd* BuildEyeImageChild(const WFChildRequest& q)
{
  const CMapSettings& rec = *q.record;
  auto* w = new CEyeWnd(q.rect, q.parent);
  TakeFlags(*w, q);
  w->m_pWFExam = q.exam;
  w->m_ShowImage = rec.showEyeImage;
  w->m_ShowPupil = rec.showPupil;
  w->m_ShowVertex = rec.showVertex;
  w->m_ShowLensDots = rec.showLensDots;
  w->m_ShowScanPoints = rec.showScanPoints;
  w->m_ShowLimbus = q.showLimbus ? rec.showLimbus : 0;
  // rulerShowFlags is read as three entries in the order radial ruler, linear ruler, disk. The
  // labels are set with corrections on, which may change the disk stored in the exam's image.
  if (q.angleLabels && q.rulerShowFlags) {
    w->m_ShowRadialRuler = q.rulerShowFlags[0];
    w->m_ShowLinearRuler = q.rulerShowFlags[1];
    w->m_ShowDisk = q.rulerShowFlags[2];
    if (q.exam && q.exam->m_eyeImage.HasPixels()) SetEyeImageLabels(*w, *q.exam, 1);
  }
  w->m_BottomBkColor = g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return w;
}

CChartWnd* BuildChartChild(const WFChildRequest& q)
{
  auto* w = new CChartWnd(q.rect, q.parent);
  TakeFlags(*w, q);
  // No name: the chart's legend takes the first row, the mask and zone lines stand below it.
  SetTitleLines(*w, L" ", *q.record, q.zoneText);
  // The chart runs to the radius of the surface itself, so the surface must already be rescaled to
  // the zone that zoneText names.
  FillZonalChart(*w, *q.surface, q.surface->m_r, q.chartFirstRadius);
  ZoneOrInlayText(*w, q);
  CorrectionButton(*w, q);
  return w;
}

// What a detail window takes from its request after its creator, its buttons aside.
void SetDetailFields(CDispWnd& w, const WFChildRequest& q)
{
  const CMapSettings& rec = *q.record;
  const wchar_t* name = rec.type == MAP_PSF      ? L"Point Spread Function"
                        : rec.type == MAP_EEF    ? L"Encircled Energy Function"
                        : rec.type == MAP_ACUITY ? L"Letter"
                        : rec.type == MAP_MTF    ? L"Modulation Transfer Function"
                        : rec.type == MAP_RMS    ? L"Root Mean Square"
                                                 : L"";
  TakeFlags(w, q);
  // The small cells of the two-eye screens keep their labels at a readable 11 px.
  if (w.m_h > 0) w.m_LabelFactor = std::max(w.m_LabelFactor, 11.0 / w.m_h);
  SetTitleLines(w, name, rec, q.zoneText);
}

// Each display comes from a creator that is registered elsewhere. If none is registered, or the
// type is not a detail type, the result is null and callers have to cope with a cell without a
// window.
CDispWnd* BuildDetailChild(const WFChildRequest& q)
{
  const CMapSettings rec = ChildRecord(q);
  const CZernikeSurface& s = *q.surface;
  CDispWnd* w = nullptr;
  switch (rec.type) {
    case MAP_PSF:
      w = CreatePsfDisplayThroughHook(q.rect, q.parent, s, rec, rec.showEnergyCircle, TakenPsf(q));
      break;
    case MAP_EEF:
      w = g_EefDisplayCreator ? g_EefDisplayCreator(q.rect, q.parent, s, rec) : nullptr;
      break;
    case MAP_ACUITY:
      w = g_LetterDisplayCreator ? g_LetterDisplayCreator(q.rect, q.parent, s, rec, -1.0, TakenPsf(q)) : nullptr;
      break;
    case MAP_MTF:
      w = g_MtfDisplayCreator ? g_MtfDisplayCreator(q.rect, q.parent, s, rec) : nullptr;
      break;
    case MAP_RMS:
      w = g_RmsDisplayCreator ? g_RmsDisplayCreator(q.rect, q.parent, s, rec) : nullptr;
      break;
    default:
      break;
  }
  if (!w) return nullptr;
  SetDetailFields(*w, q);
  // The PSF and letter displays carry the correction button left of the zone buttons; the
  // others after them.
  if (rec.type == MAP_PSF || rec.type == MAP_ACUITY) {
    CorrectionButton(*w, q);
    ZoneOrInlayText(*w, q);
  } else {
    ZoneOrInlayText(*w, q);
    CorrectionButton(*w, q);
  }
  return w;
}

// The format must hold exactly two floating-point fields, as both arguments are doubles.
CString FormatLine(const wchar_t* format, double a, double b)
{
  CString s;
  s = FormatShown(format, a, b);
  return s;
}

CString FormatPolar(double distanceUm, int angle)
{
  CString s;
  s = FormatShown(L"(R, A) = (%.3f, %i)", distanceUm * 0.001, angle);
  return s;
}

// The factor 0.002 does two things at once: it doubles the radius to a diameter and turns µm into
// mm. A radius of 2500 prints as 5.000 with a %.3f format.
CString FormatDiameter(const wchar_t* format, double radiusUm)
{
  CString s;
  s = FormatShown(format, radiusUm * 0.002);
  return s;
}

}  // namespace

// Only the value 1 selects the annulus fit. The side file is applied after either fit, so every
// refit has to go through here rather than call Process directly, or that step is missed.
void RefitExam(CWFExam& exam, int annulus)
{
  if (annulus == 1) exam.ProcessAnnulus();
  else exam.Process();
  ApplyExamSideFile(exam);
}

// The range test relies on the numeric order of the MAP_ constants: a type placed between the two
// ends is accepted on every screen. The eye image and depth of focus are let in besides, for
// single-exam screens.
bool IsAcceptedType(int type, WFTypeSet set)
{
  if (type >= MAP_WAVEFRONT && type <= MAP_ZONAL_REFRACTION) return true;
  return set == WFTypeSet::Single && (type == MAP_WF_EYE_IMAGE || type == MAP_DEPTH_OF_FOCUS);
}

// Corrects the caller's record in place, so the changes outlast the build. The type is settled
// first because the later checks depend on it: on a comparison screen a depth-of-focus record
// becomes a wavefront map before anything else is looked at.
void CheckChildRecord(CMapSettings& r, WFTypeSet set)
{
  if (!IsAcceptedType(r.type, set)) r.type = MAP_WAVEFRONT;
  if (r.type == MAP_RMS && r.view3d) r.splitView = 1;
  if (r.type == MAP_WF_EYE_IMAGE) {
    r.view3d = 0;
    r.showEyeImage = 1;
    r.showScanPoints = 0;
    r.showRings = 0;
    r.showLensDots = 0;
  }
  if (r.type == MAP_ACUITY) CheckLetterRecord(r, 40);
}

// Each field outside its list is replaced on its own: type and rotation by 0, size by the caller's
// fallback. A size of 35 with fallback 40 becomes 40, while a valid rotation of 90 beside it
// stays.
void CheckLetterRecord(CMapSettings& r, int fallbackSize)
{
  if (r.letterType != 0 && r.letterType != 1) r.letterType = 0;
  if (!IsOneOf(r.letterSize, {20, 25, 30, 40, 50, 70, 100, 200})) r.letterSize = fallbackSize;
  if (!IsOneOf(r.letterRotation, {0, 90, 180, 270})) r.letterRotation = 0;
}

// The smallest of three radii: 5000 µm, what the fit covers and what the record asks for. A record
// zone of 3500 on a surface of radius 3200 gives 3200, so the fit is not shown beyond its edge.
double DisplayZone(double surfaceRadius, int recordZone)
{
  return std::min(5000.0, std::min(surfaceRadius, (double)recordZone));
}

// Takes a radius in µm and shows a diameter in mm: 2500 gives "5.00 mm". In inlay mode the text is
// fixed and the zone is ignored.
CString ZoneText(double zone, int inlay)
{
  if (inlay == 1) return L"Vessant 2.4mm";
  CString s;
  s = FormatShown(L"%.2f mm", zone * 0.002);
  return s;
}

// Vertex distance and cylinder sign follow the user's settings. Unless roundToHundredth is set,
// sphere and cylinder are rounded separately after the conversion; the axis is left as it came.
// The spherical equivalent is computed but not handed out.
void PanelRefraction(const CZernikeSurface& surface, double& sphere, double& cylinder, int& axis)
{
  double se = 0.0;
  ZernikeToRefraction(g_Settings.vertexDistance, surface, g_Settings.plusCylinder, se, sphere, cylinder, axis);
  if (!g_Settings.roundToHundredth) {
    sphere = RoundToEighth(sphere);
    cylinder = RoundToEighth(cylinder);
  }
}

CString InlayRefractionText(const CZernikeSurface& surface)
{
  double sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  PanelRefraction(surface, sphere, cylinder, axis);
  CString s;
  s = FormatShown(L" %+.2f D %+.2f D x %i\u00B0 ", sphere, cylinder, axis);
  return s;
}

// Changes the surface in place. Terms 0 to 2 are always cleared, so what they hold at the end
// comes only from the two flags below. The mask is applied before the sums, so terms that are
// switched off do not count in them.
void MaskSurface(CZernikeSurface& s, const CMapSettings& record)
{
  s.m_c[0] = s.m_c[1] = s.m_c[2] = 0.0;
  for (int k = 3; k < ZERNIKE_TERMS; ++k)
    if (record.mask[k] == 0) s.m_c[k] = 0.0;
  // At the centre only terms with m = 0 have a height, given by their constant radial coefficient.
  // Term 0 takes the opposite of their sum and brings the centre to zero. A coefficient of 0.5 on
  // a term whose constant is -1 sums to -0.5, so m_c[0] becomes 0.5.
  if (record.pistonFlag) {
    double sum = 0.0;
    for (int k = 3; k < ZERNIKE_TERMS; ++k)
      if (g_ZernikeM[k] == 0) sum += s.m_c[k] * g_ZernikeRadial[k][0];
    s.m_c[0] = -sum;
  }
  // The same for the slope at the centre: only terms with m = -1 or 1 have a part linear in the
  // radius. Term 1 cancels the sum for -1 and term 2 the sum for 1, so the two must not be
  // swapped.
  if (record.tiltFlag) {
    double minus = 0.0, plus = 0.0;
    for (int k = 3; k < ZERNIKE_TERMS; ++k) {
      if (g_ZernikeM[k] == -1) minus += s.m_c[k] * g_ZernikeRadial[k][1];
      if (g_ZernikeM[k] == 1) plus += s.m_c[k] * g_ZernikeRadial[k][1];
    }
    s.m_c[1] = -minus;
    s.m_c[2] = -plus;
  }
}

// The source is left as it was; work is a copy. Order matters: the refraction text is taken after
// rescaling, so that it belongs to the shown zone, but before masking, so that terms the mask
// switches off still count in it.
void PrepareWorkingSurface(CZernikeSurface& work, const CZernikeSurface& source, double zone, const CMapSettings& record,
                           int inlay, CString* inlayText)
{
  work = source;
  work.RescaleToRadius(zone);
  if (inlay == 1 && inlayText) *inlayText = InlayRefractionText(work);
  MaskSurface(work, record);
}

// Spreads the range from -extreme to extreme over the colours and rounds the step up to a multiple
// of minStep. With extreme 3.1, 20 colours and minStep 0.25 the span is 0.31, which becomes 0.5.
// An excess of up to 0.001 is taken as rounding noise and does not add a step.
double AutoColorStep(double extreme, int colorCount, double minStep)
{
  if (colorCount <= 0 || minStep <= 0.0) return minStep;
  const double span = 2.0 * extreme / colorCount;
  const double whole = (double)(long long)(span / minStep) * minStep;
  return span - whole > 0.001 ? whole + minStep : whole;
}

// The extreme matters only when the scale steps automatically; otherwise the stored step is
// rounded to the record's smallest step. Both results are then held between the smallest and the
// largest step, the largest having the last word.
double MapColorStep(CMapSettings& record, double extreme)
{
  const CColorScale& s = record.GetColorScale();
  const double minStep = record.GetMinStep();
  const double step = s.autoStep ? AutoColorStep(extreme, s.count, minStep) : RoundToStep(s.step, minStep);
  return std::min(record.GetMaxStep(), std::max(minStep, step));
}

// Reads the polar map for a 3D window and the flat one otherwise, so the map must have been
// computed first. A map without any usable cell gives 0.
double MapExtreme(const CEyeWnd& w)
{
  // A map that found no data somewhere keeps 1e9 in its extremes: take the cells instead.
  const Matrix<double>& v = w.m_Is3D ? w.m_PolarMap.m_values : w.m_Map.m_values;
  double m = 0.0;
  for (int i = 0; i < v.GetCount(); ++i) {
    const double x = v.data[i];
    if (std::fabs(x) < kNoData * 0.5) m = std::max(m, std::fabs(x));
  }
  return m;
}

// Gives all maps one step around a middle of 0, so that a colour means the same value in each of
// them. Extremes of 1.2 and 3.1 both get the step for 3.1. Null entries are skipped, and the
// windows are not repainted here.
void ShareColorStep(CMapSettings& record, const std::vector<CEyeWnd*>& maps)
{
  double extreme = 0.0;
  for (const CEyeWnd* w : maps)
    if (w) extreme = std::max(extreme, MapExtreme(*w));
  const double step = MapColorStep(record, extreme);
  for (CEyeWnd* w : maps) {
    if (!w) continue;
    w->m_Middle = 0.0;
    w->m_Step = step;
  }
}

void FillZonalChart(CChartWnd& chart, const CZernikeSurface& surface, double zone, double firstRadius)
{
  chart.m_Legend.Create(2);
  chart.m_Legend[0] = L"Annular Refraction";
  chart.m_Legend[1] = L"Zonal Refraction";
  chart.m_Colors.Create(2);
  chart.m_Colors[0] = RGB(255, 0, 255);
  chart.m_Colors[1] = g_Printing ? RGB(0, 0, 255) : RGB(0, 255, 255);
  chart.m_YTitle = L"diopters";
  chart.m_XTitle = L"millimeters";
  // One point for every 100 µm of radius, plus the centre. A zone of 2550 gives 26 points, the
  // last at radius 2500, so the part beyond the last full 100 µm is not charted.
  const int n = 1 + (int)std::floor(std::max(0.0, zone) / 100.0);
  chart.m_XLabelsBottom.Create(n);
  chart.m_Data.Create(n, 2);
  for (int i = 0; i < n; ++i) {
    const double mm = 0.2 * i;
    // The axis counts diameter, 0.2 mm a point, so every fifth point falls on a whole millimetre
    // and gets a label. The tolerance is needed because multiples of 0.2 are not exact in binary.
    if (std::fabs(mm - std::round(mm)) < 0.001) chart.m_XLabelsBottom[i].Format(L"%i", (int)std::round(mm));
    // The first point stands at 0 on the axis, but its values are computed at the caller's
    // firstRadius instead of at radius 0.
    const double r = i == 0 ? firstRadius : 100.0 * i;
    chart.m_Data(i, 0) = ComputeAnnularRefraction(surface, r);
    chart.m_Data(i, 1) = ComputeZonalRefraction(surface, r);
  }
}

// Rounds up to whole diopters, forgiving an excess of up to 0.001: 2.4 gives 3, 2.0005 gives 2.
// The argument is a magnitude, never negative.
int ChartHalfRange(double m)
{
  const int k = (int)m;
  return m - k > 0.001 ? k + 1 : k;
}

// Looks at both curves together, so the range found here holds the annular and the zonal values; 0
// when no point has data.
double ChartExtreme(const CChartWnd& chart)
{
  double m = 0.0;
  for (int i = 0; i < chart.m_Data.GetCount(); ++i) {
    const double v = chart.m_Data.data[i];
    if (std::fabs(v) < kNoData * 0.5) m = std::max(m, std::fabs(v));
  }
  return m;
}

// Puts all charts on one range, symmetric about 0, so their curves can be compared by eye. An
// overall extreme of 2.4 gives -3 to 3 and 2k + 1 = 7 labels, one per diopter.
void ShareChartRange(const std::vector<CChartWnd*>& charts)
{
  double m = 0.0;
  for (const CChartWnd* c : charts)
    if (c) m = std::max(m, ChartExtreme(*c));
  const int k = ChartHalfRange(m);
  for (CChartWnd* c : charts) {
    if (!c) continue;
    c->m_YMin = -k;
    c->m_YMax = k;
    c->m_YLabels.Create(2 * k + 1);
    for (int i = 0; i <= 2 * k; ++i) c->m_YLabels[i].Format(L"%i", i - k);
  }
}

// Only switches buttons off, never on again. The larger button goes at maxZone or beyond, the
// smaller one at a radius of exactly 500 µm, the 1.00 mm zone. A null child or a window without
// these buttons is accepted.
void ApplyZoneLimits(CDispWnd* child, int zone, double maxZone)
{
  if (!child) return;
  // A window kept across a step has its buttons disabled already.
  if (zone >= maxZone && child->m_ZoneLargerButton && child->m_ZoneLargerButton->m_Enabled) {
    child->m_ZoneLargerButton->m_Enabled = 0;
    child->m_ZoneLargerButton->Repaint();
  }
  if (zone == 500 && child->m_ZoneSmallerButton && child->m_ZoneSmallerButton->m_Enabled) {
    child->m_ZoneSmallerButton->m_Enabled = 0;
    child->m_ZoneSmallerButton->Repaint();
  }
}

// The window belongs to the caller. Null comes back when record or surface is missing or when no
// display can be made for the type, so the result has to be tested.
CDispWnd* BuildWavefrontChild(const WFChildRequest& q)
{
  if (!q.record || !q.surface) return nullptr;
  switch (q.record->type) {
    case MAP_WF_EYE_IMAGE:
      return BuildEyeImageChild(q);
    case MAP_WAVEFRONT:
    case MAP_REFRACTION:
      return BuildMapChild(q);
    case MAP_ZONAL_REFRACTION:
      return BuildChartChild(q);
    // Draws from the two depth-of-focus inputs and not from q.surface, which still has to be set
    // to get past the test above. Only the name line is filled; there are no mask or zone lines
    // and no zone or correction buttons.
    case MAP_DEPTH_OF_FOCUS: {
      if (!g_DofDisplayCreator || !q.dofX || !q.dofY) return nullptr;
      CDispWnd* w = g_DofDisplayCreator(q.rect, q.parent, *q.dofX, *q.dofY, ChildRecord(q));
      if (!w) return nullptr;
      w->m_Type = q.record->type;
      w->m_SmallButtons = q.normalSize;
      w->m_TypeLines[0] = L"Through-focus VSOTFa";
      return w;
    }
    default:
      return BuildDetailChild(q);
  }
}

// Gives an existing window the new request's contents, keeping the window and its buttons. False
// means that it was not renewed and the caller has to replace it; windows turned by the operator,
// eye images, charts and depth of focus always end there.
bool RenewWavefrontChild(CDispWnd& w, const WFChildRequest& q)
{
  if (!q.record || !q.surface || w.m_RotX || w.m_RotZ) return false;
  const CMapSettings& rec = *q.record;
  switch (rec.type) {
    case MAP_WAVEFRONT:
    case MAP_REFRACTION: {
      // The plain flat map only: a derived window or a turned one keeps more of its own.
      if (q.makeEyeWnd || rec.view3d || typeid(w) != typeid(CEyeWnd)) return false;
      auto& map = static_cast<CEyeWnd&>(w);
      SetMapFields(map, q);
      // The cursor goes back to the origin, as it would otherwise point into the map that was just
      // replaced.
      map.m_Cursor = CEyeWndCursor{0.0, 0.0};
      break;
    }
    case MAP_PSF:
    case MAP_EEF:
    case MAP_ACUITY:
    case MAP_MTF:
    case MAP_RMS:
      // The picture counts as taken even when Renew refuses. BuildWavefrontChild then finds none
      // and lets the new display compute its own.
      if (!w.Renew(*q.surface, ChildRecord(q), TakenPsf(q))) return false;
      SetDetailFields(w, q);
      break;
    default:
      return false;
  }
  // Its buttons are there already; the inlay text is the zone's.
  if (q.inlay == 1) ZoneOrInlayText(w, q);
  return true;
}

// Runs on worker threads, so it touches no window: it reads the request and writes only p.
// Whatever it leaves as None is computed later by the window itself, which costs time but changes
// no result.
void ComputeWavefrontChildPicture(const WFChildRequest& q, WFChildPicture& p)
{
  p.kind = WFChildPicture::None;
  if (!q.record || !q.surface) return;
  const CMapSettings& rec = *q.record;
  const CZernikeSurface& s = *q.surface;
  switch (rec.type) {
    case MAP_WAVEFRONT:
    case MAP_REFRACTION: {
      // A derived eye window may place its map otherwise: it computes its own.
      if (rec.view3d || q.makeEyeWnd) return;
      // The window does not exist yet, so its scale is worked out from the cell's height: 650 px
      // give k = 0.05 and a step of 20. This has to stay the same arithmetic as the eye window's
      // own scale, or SetMapFields rejects the map and computes it again.
      const double k = (q.rect.bottom - q.rect.top) / 13000.0;
      p.step = k > 0.0 ? 1.0 / k : 13000.0;
      CreateFlatMap(p.map, s, rec.type == MAP_REFRACTION, q.inlay, p.step);
      p.kind = WFChildPicture::Map;
      return;
    }
    case MAP_PSF:
      // Without a registered creator there will be no window to take the picture, so the work is
      // spared.
      if (!g_PsfDisplayCreator) return;
      ComputePsf(s, p.psf, rec.energyCircleAt);
      p.kind = WFChildPicture::Psf;
      return;
    case MAP_ACUITY:
      if (!g_LetterDisplayCreator) return;
      ComputeLetterImage(s, p.psf, rec.letterType, rec.letterSize, rec.letterRotation, q.letterGrid);
      p.kind = WFChildPicture::Psf;
      return;
    default:
      return;
  }
}

// For callers that keep no windows: the fourth argument is ignored and stays null, so every cell
// is built anew.
void BuildCellsTogether(const std::vector<int>& cells, const std::function<bool(int, CMapSettings&, WFChildRequest&)>& request,
                        const std::function<void(int, CDispWnd*)>& take)
{
  BuildCellsTogether(
      cells, [&](int i, CMapSettings& shown, WFChildRequest& q, CDispWnd*&) { return request(i, shown, q); }, take);
}

void BuildCellsTogether(const std::vector<int>& cells,
                        const std::function<bool(int, CMapSettings&, WFChildRequest&, CDispWnd*& kept)>& request,
                        const std::function<void(int, CDispWnd*)>& take)
{
  // Sized once and not grown afterwards: a request may point to its entry as its record, and a
  // reallocation would leave that pointer dangling before the windows are built.
  std::vector<CMapSettings> shown(cells.size());
  std::vector<WFChildRequest> requests;
  std::vector<CDispWnd*> kept;
  std::vector<int> built;
  for (size_t k = 0; k < cells.size(); ++k) {
    WFChildRequest q;
    CDispWnd* old = nullptr;
    if (request(cells[k], shown[k], q, old)) {
      // The request is copied, so the callback may point it to its shown entry or to data that
      // outlives this call, but not to parts of q itself.
      requests.push_back(q);
      kept.push_back(old);
      built.push_back(cells[k]);
    } else {
      // A callback that declines a cell may still have handed over its old window; it is deleted
      // here and take is not called for that cell.
      delete old;
    }
  }
  const std::vector<CDispWnd*> children = BuildWavefrontChildren(requests, kept);
  // built and children run in step, declined cells left out of both. A child can be null, which
  // take has to allow for.
  for (size_t k = 0; k < built.size(); ++k) take(built[k], children[k]);
}

// Null and windows that are not display windows both give 0, because the cast yields null for
// either.
int PictureGridOf(const CMemWnd* old)
{
  const auto* d = dynamic_cast<const CDispWnd*>(old);
  return d ? d->PictureGrid() : 0;
}

// Takes ownership of the kept windows: each one that has a request is either returned as that
// request's child or deleted, so callers must drop their old pointers. The kept list may be
// shorter than the requests; cells beyond it are built anew.
std::vector<CDispWnd*> BuildWavefrontChildren(const std::vector<WFChildRequest>& requests, const std::vector<CDispWnd*>& kept)
{
  const int n = (int)requests.size();
  // One slot per request, allocated before the parallel pass, so each worker writes only its own.
  // The pictures end with this function, so a window has to take over what it needs while it is
  // renewed or built.
  std::vector<WFChildPicture> pictures(n);
  ParallelFor(n, [&](int i) { ComputeWavefrontChildPicture(requests[i], pictures[i]); });
  std::vector<CDispWnd*> children(n, nullptr);
  for (int i = 0; i < n; ++i) {
    WFChildRequest q = requests[i];
    q.picture = &pictures[i];
    CDispWnd* old = i < (int)kept.size() ? kept[i] : nullptr;
    if (old && RenewWavefrontChild(*old, q)) {
      children[i] = old;
      continue;
    }
    // The old window goes before its successor is created, so the two never share the cell.
    delete old;
    children[i] = BuildWavefrontChild(q);
  }
  return children;
}

void SetEyeImageLabels(CDispWnd& w, CWFExam& exam, int corrections)
{
  const CExamHeader& h = exam.m_header;
  CEyeImage& image = exam.m_eyeImage;
  // All lines are emptied first, so an angle, ruler or disk that is no longer set leaves blank
  // rows. Each keeps its fixed rows whether or not the others are present.
  for (CString& s : w.m_BottomRight) s = CString();
  for (CString& s : w.m_BottomLeft) s = CString();

  const COLORREF green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
  for (int i = 0; i < 3; ++i) w.m_BottomRightColors[i] = green;
  for (int i = 3; i < 6; ++i) w.m_BottomRightColors[i] = blue;
  if (h.angleKappa.valid) {
    w.m_BottomRight[0] = L"Angle Kappa";
    w.m_BottomRight[1] = FormatLine(L"(X, Y) = (%.3f, %.3f)", h.angleKappa.dx * 0.001, h.angleKappa.dy * 0.001);
    w.m_BottomRight[2] = FormatPolar(h.angleKappa.distance, h.angleKappa.angle);
  }
  if (h.angleAlpha.valid) {
    w.m_BottomRight[3] = L"Angle Alpha";
    w.m_BottomRight[4] = FormatLine(L"(X, Y) = (%.3f, %.3f)", h.angleAlpha.dx * 0.001, h.angleAlpha.dy * 0.001);
    w.m_BottomRight[5] = FormatPolar(h.angleAlpha.distance, h.angleAlpha.angle);
  }

  const COLORREF orange = RGB(255, 128, 0), yellow = RGB(255, 255, 0), white = RGB(255, 255, 255);
  for (int i = 0; i < 2; ++i) w.m_BottomLeftColors[i] = orange;
  for (int i = 2; i < 6; ++i) w.m_BottomLeftColors[i] = yellow;
  for (int i = 6; i < 11; ++i) w.m_BottomLeftColors[i] = white;
  if (image.m_linearRulerSet) {
    w.m_BottomLeft[0] = L"Linear Ruler";
    CString d;
    // The length between the ruler's two ends in mm: ends 3000 µm apart in x and 4000 µm in y show
    // as 5.000.
    d = FormatShown(L"(D) = (%.3f)",
             Hypot(image.m_linearRulerX2 - image.m_linearRulerX1, image.m_linearRulerY2 - image.m_linearRulerY1) * 0.001);
    w.m_BottomLeft[1] = d;
  }
  if (image.m_radialRulerSet) {
    w.m_BottomLeft[2] = L"Radial Ruler";
    w.m_BottomLeft[3] = FormatDiameter(L"(D) = (%.3f)", image.m_radialRulerR);
    w.m_BottomLeft[4] =
        FormatLine(L"(X, Y) = (%.3f, %.3f)", h.radialRulerOffset.dx * 0.001, h.radialRulerOffset.dy * 0.001);
    w.m_BottomLeft[5] = FormatPolar(h.radialRulerOffset.distance, h.radialRulerOffset.angle);
  }
  // Written into the exam's own image, not just into the labels: a disk of radius 0 is switched
  // off and a negative inner radius becomes 0. This comes before the disk rows are filled, so they
  // show the corrected values.
  if (corrections) {
    if (image.m_diskSet && image.m_diskR == 0.0) image.m_diskSet = 0;
    if (image.m_diskSet && image.m_diskInnerR < 0.0) image.m_diskInnerR = 0.0;
  }
  if (image.m_diskSet) {
    w.m_BottomLeft[6] = L"Disk";
    w.m_BottomLeft[7] = FormatDiameter(L"(D) = (%.3f)", image.m_diskR);
    w.m_BottomLeft[8] = FormatDiameter(L"(Inner_D) = (%.3f)", image.m_diskInnerR);
    w.m_BottomLeft[9] = FormatLine(L"(X, Y) = (%.3f, %.3f)", h.diskOffset.dx * 0.001, h.diskOffset.dy * 0.001);
    w.m_BottomLeft[10] = FormatPolar(h.diskOffset.distance, h.diskOffset.angle);
  }
}

// Rebuilds the three panels of a comparison: exam a, exam b and their difference a - b. Both exams
// are refitted on the way, so their wavefronts change for any other user of the same objects.
void BuildComparisonChildren(CSumWnd& screen, CWFExam& a, CWFExam& b, CMapSettings& record, int* storedInlay)
{
  for (CMemWnd*& d : screen.m_pDispWnd) {
    delete d;
    d = nullptr;
  }
  CheckChildRecord(record, WFTypeSet::Comparison);
  // The inlay choice of the active panel is applied to the whole screen; an active index outside 0
  // to 5 falls back to panel 0. Both fits then use the same mode, without which the difference
  // would mix two kinds of fit.
  const int active = screen.m_Active >= 0 && screen.m_Active < 6 ? screen.m_Active : 0;
  const int inlay = screen.m_InlayZone[active];
  RefitExam(a, inlay);
  RefitExam(b, inlay);
  for (int& flag : screen.m_InlayZone) flag = inlay;
  if (storedInlay) *storedInlay = inlay;

  // Read after the refits, which may change the radii. With fits of 3200 and 2900 and a record
  // zone of 2500, common is 2900 and zone 2500; a record zone of 3000 would be cut to 2900.
  const double common = std::min(5000.0, std::min(a.m_wavefront.m_r, b.m_wavefront.m_r));
  const double zone = std::min(common, (double)record.zoneRadius);
  CZernikeSurface* s = screen.m_Surfaces;
  PrepareWorkingSurface(s[0], a.m_wavefront, zone, record, 0, nullptr);
  PrepareWorkingSurface(s[1], b.m_wavefront, zone, record, 0, nullptr);
  // Subtracting is meaningful because both surfaces were brought to the same radius and mask
  // first. The results live in the screen's own array, so the pointers put into the requests stay
  // valid.
  s[2] = s[0];
  s[2].Subtract(s[1]);
  CZernikeSurface wholeB;
  // The fourth surface is the difference over the whole common radius, whatever zone the record
  // shows. No panel is built from it here.
  PrepareWorkingSurface(s[3], a.m_wavefront, common, record, 0, nullptr);
  PrepareWorkingSurface(wholeB, b.m_wavefront, common, record, 0, nullptr);
  s[3].Subtract(wholeB);

  // The difference belongs to neither exam, so its panel gets none.
  CWFExam* exams[3] = {&a, &b, nullptr};
  std::vector<WFChildRequest> requests(3);
  for (int i = 0; i < 3; ++i) {
    WFChildRequest& q = requests[i];
    q.rect = screen.m_Rect[i];
    q.parent = &screen;
    q.record = &record;
    q.surface = &s[i];
    q.exam = exams[i];
    q.normalSize = record.type == MAP_ZONAL_REFRACTION ? record.normalSize : 1;
    q.inlay = inlay;
    q.zoneText = ZoneText(zone, inlay);
    if (inlay == 1) q.inlayText = InlayRefractionText(s[i]);
    q.chartFirstRadius = 1.0;
  }
  const std::vector<CDispWnd*> children = BuildWavefrontChildren(requests);
  std::vector<CEyeWnd*> maps;
  std::vector<CChartWnd*> charts;
  for (int i = 0; i < 3; ++i) {
    CDispWnd* child = children[i];
    screen.m_pDispWnd[i] = child;
    if (auto* map = dynamic_cast<CEyeWnd*>(child)) maps.push_back(map);
    if (auto* chart = dynamic_cast<CChartWnd*>(child)) charts.push_back(chart);
  }

  // These steps need all three panels, since the common step or range follows from the largest
  // value among them. Each list holds only windows of its own kind, so a panel that could not be
  // built is simply absent.
  if (record.type == MAP_WAVEFRONT || record.type == MAP_REFRACTION) ShareColorStep(record, maps);
  if (record.type == MAP_RMS && g_RmsRangeSetter)
    for (int i = 0; i < 3; ++i)
      if (auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i])) g_RmsRangeSetter(child, 1);
  if (record.type == MAP_ZONAL_REFRACTION) ShareChartRange(charts);
  if (inlay == 0)
    for (int i = 0; i < 3; ++i) ApplyZoneLimits(dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i]), record.zoneRadius, g_MaxZoneRadius);
}

// Returns 1 only when an exam was chosen and loaded; the target is not touched before that. The
// refit comes after the new image is in place and always uses the full fit, not the annulus one.
int SelectAveragedEyeImage(CWnd* owner, int mode, CWFExam& target)
{
  CSelectImgDlg dlg(owner, mode);
  if (dlg.DoModal() != IDOK) return 0;
  auto chosen = std::make_unique<CWFExam>();
  // A chosen exam that does not load ends the command: the shown exam keeps its image and note.
  if (theDatabase.LoadWFExam(dlg.m_selectedId, *chosen) != 1) return 0;
  target.m_header.note = L"Averaged Exam";
  target.m_eyeImage = chosen->m_eyeImage;
  RefitExam(target, 0);
  return 1;
}

// Fills the type-dependent part of the menu from the record's flags. Without eye, the image,
// pupil, vertex and limbus items are left out, so limbus has an effect only together with eye. 3D
// maps offer solid and mesh instead of the flat map's items.
void AddWavefrontTypeItems(CSumWnd& screen, CMapSettings& record, bool eye, bool limbus)
{
  if (!screen.m_pMenu) return;
  CXPMenu& m = *screen.m_pMenu;
  CMapSettings* r = &record;
  switch (r->type) {
    case 10:
    case 11:
      if (r->view3d) {
        m.AppendItem(5125, 0, r->showSolid != 0, L"Show solid surface", L"");
        m.AppendItem(5126, 0, r->showMesh != 0, L"Show wire mesh", L"");
      } else {
        m.AppendItem(5134, 0, r->showMap != 0, L"Show map", L"");
        m.AppendItem(5133, 0, r->showNumbers != 0, L"Show numbers", L"");
        if (eye) {
          m.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
          m.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
          m.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
          if (limbus) m.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
        }
        m.AppendItem(5159, 0, r->translucent != 0, L"Translucent map", L"");
      }
      m.AppendMenu(MF_SEPARATOR);
      screen.AddMapStepMenu();
      screen.AddMapColorMenu();
      m.AppendMenu(MF_SEPARATOR);
      break;
    case 12:
      m.AppendItem(5400, 0, r->showEnergyCircle != 0, L"Show 50% energy circle", L"");
      if (r->showEnergyCircle) {
        // Building the menu also corrects the record: any value but 1 becomes 0, so exactly one of
        // the two circle items is marked.
        if (r->energyCircleAt != 1) r->energyCircleAt = 0;
        m.AppendItem(5401, r->energyCircleAt == 0, 0, L"Circle around maximum", L"");
        m.AppendItem(5402, r->energyCircleAt == 1, 0, L"Circle around centroid", L"");
      }
      m.AppendMenu(MF_SEPARATOR);
      break;
    case 13:
      if (r->energyCircleAt != 1) r->energyCircleAt = 0;
      m.AppendItem(5401, r->energyCircleAt == 0, 0, L"Circle round maximum", L"");
      m.AppendItem(5402, r->energyCircleAt == 1, 0, L"Circle round centroid", L"");
      m.AppendMenu(MF_SEPARATOR);
      break;
    case 14:
      screen.AddLetterMenu();
      m.AppendMenu(MF_SEPARATOR);
      break;
    case 15:
      // Offered for the flat view only; in 3D the separator is left out with the item, so no empty
      // section appears.
      if (!r->view3d) {
        m.AppendItem(5420, 0, r->showRadialAverage != 0, L"Radial average curve", L"");
        m.AppendMenu(MF_SEPARATOR);
      }
      break;
    case 16:
      if (!r->view3d) {
        m.AppendItem(5431, 0, r->splitView == 0, L"Combined", L"");
        m.AppendMenu(MF_SEPARATOR);
      }
      break;
    default:
      break;
  }
}
