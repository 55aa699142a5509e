/*
 * Exports a wavefront exam and a topography exam as one row of 734 columns: patient, wavefront
 * block, topography block, then values derived from both. The sheet description is built once, and
 * each export fills a row that must follow its column order exactly. The surfaces are rescaled as
 * copies, so the exams keep their own coefficients. The wavefront exam can still change: when an
 * alpha column is chosen, it takes over the topography limbus partway through the row, so cells
 * written before and after that step see different states.
 */
#include "export/excel/WFCTExamSheet.h"

#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/Indices.h"
#include "exam/WFExam.h"
#include "export/excel/CTExamSheet.h"
#include "export/excel/SheetValues.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <algorithm>

namespace {

// Patient and wavefront blocks end at column 261, the topography block adds 285 (to 546), and the
// combined block adds 188: 261 + 285 + 188 = 734.
constexpr int kColumns = 734;
// Columns, counted from 1, of the Zone headers of Z1 to Z4, CZ1 to CZ4 and IZ1 to IZ4. Neighbours
// within a family lie 46 apart, one zone cell plus 45 coefficients: 76 + 46 = 122.
constexpr int kZoneColumns[] = {76, 122, 168, 214, 362, 408, 454, 500, 550, 596, 642, 688};

ExcelSheetDescription MakeWFCTExamSheet()
{
  ExcelSheetDescription d{L"WF and CT Exams Report", L"WF/CT co error", {}, {}};
  std::vector<ExcelColumn> identity;
  AppendIdentityHeaders(identity);
  auto headerOnly = [&](const wchar_t* header) { d.columns.push_back(ExcelColumn{header, 12, 40, true}); };
  // Used twice, for the wavefront and the topography exam; index 20 skips the patient headers,
  // which appear just once.
  auto examColumns = [&] { d.columns.insert(d.columns.end(), identity.begin() + 20, identity.end()); };

  d.columns.assign(identity.begin(), identity.begin() + 20);
  headerOnly(L"WF Data");
  examColumns();
  for (const wchar_t* header : {L"Angel K Dist", L"Angel K Degree", L"Pupil Center X", L"Pupil Center Y",
                                L"Pupil Diameter", L"Scan Diameter"})
    d.columns.push_back(ExcelColumn{header});
  AppendRefractionHeaders(d.columns, L"HaldenRef", false);
  for (const wchar_t* group : {L"Ref1", L"Ref2", L"Ref3", L"Ref4"}) AppendRefractionHeaders(d.columns, group, true);
  for (const wchar_t* group : {L"Z1", L"Z2", L"Z3", L"Z4"}) AppendZernikeHeaders(d.columns, group, 33);
  d.columns.push_back(ExcelColumn{L"Opacity Grade"});
  headerOnly(L"WF Data End");
  headerOnly(L"CT Data");
  examColumns();
  AppendTopographyHeaders(d.columns);
  for (const wchar_t* group : {L"CZ1", L"CZ2", L"CZ3", L"CZ4"}) AppendZernikeHeaders(d.columns, group, 33);
  headerOnly(L"CT Data End");
  headerOnly(L"WF & CT Data");
  d.columns.push_back(ExcelColumn{L"Angel A Dist"});
  d.columns.push_back(ExcelColumn{L"Angel A Degree"});
  for (const wchar_t* group : {L"IZ1", L"IZ2", L"IZ3", L"IZ4"}) AppendZernikeHeaders(d.columns, group, 33);
  d.columns.push_back(ExcelColumn{L"Orlith Index"});

  struct Range {
    int first, last, value;
  };
  // Ranges are inclusive and count from 1, hence c - 1 below. They cover all 734 columns and
  // replace the widths given while appending, so inserting a column means shifting each later
  // range here, in kColours and in kZoneColumns.
  static const Range kWidths[] = {
      {1, 1, 16},     {2, 2, 40},     {3, 17, 12},    {18, 19, 40},   {20, 21, 12},   {22, 23, 40},
      {24, 24, 20},   {25, 30, 12},   {31, 31, 40},   {32, 38, 12},   {39, 39, 40},   {40, 41, 20},
      {42, 42, 40},   {43, 44, 20},   {45, 46, 12},   {47, 51, 14},   {52, 262, 12},  {263, 264, 40},
      {265, 265, 20}, {266, 271, 12}, {272, 272, 40}, {273, 279, 14}, {280, 280, 40}, {281, 282, 20},
      {283, 283, 40}, {284, 285, 20}, {286, 290, 16}, {291, 292, 18}, {293, 296, 20}, {297, 297, 22},
      {298, 298, 18}, {299, 299, 22}, {300, 300, 14}, {301, 301, 20}, {302, 302, 24}, {303, 310, 12},
      {311, 311, 18}, {312, 312, 14}, {313, 360, 18}, {361, 361, 20}, {362, 483, 12}, {484, 484, 16},
      {485, 545, 12}, {546, 546, 20}, {547, 733, 12}, {734, 734, 30}};
  static const Range kColours[] = {{1, 20, 20}, {21, 261, 38}, {262, 546, 40}, {547, 734, 50}};
  for (const Range& w : kWidths)
    for (int c = w.first; c <= w.last; ++c) d.columns[c - 1].width = w.value;
  for (const Range& r : kColours)
    for (int c = r.first; c <= r.last; ++c) d.columns[c - 1].colorIndex = r.value;
  // Must follow the range colours, which have just overwritten the 33 passed to
  // AppendZernikeHeaders. The next line does the same for the opacity, alpha and Orlith columns.
  for (int c : kZoneColumns) d.columns[c - 1].colorIndex = 33;
  for (int c : {260, 548, 549, 734}) d.columns[c - 1].colorIndex = 15;
  return d;
}

// Takes the diameter in thousandths of the printed unit: 6000 gives "6.0".
CString ZoneText(double diameter) { return FormatString(L"%.1f", diameter / 1000.0); }

// The pair's own limbus step: the wavefront exam takes the topography limbus (saved when it
// changed) and its angles are recomputed with their remark lines present once.
void TakeTopographyLimbus(CWFExam& wavefront, const CCTExam& topography)
{
  // The copy comes first so that the angles are recomputed from the new limbus.
  CopyLimbusFromCTExam(wavefront, topography);
  RemeasureAngleKappaAlpha(wavefront);
}

bool SameEyeOfOnePatient(const CWFExam& wavefront, const CCTExam& topography)
{
  const CExamHeader& w = wavefront.m_header;
  const CExamHeader& t = topography.m_header;
  return w.patientId == t.patientId && w.IsOD() == t.IsOD() && w.IsOS() == t.IsOS();
}

}  // namespace

const ExcelSheetDescription& WFCTExamSheet()
{
  static const ExcelSheetDescription sheet = MakeWFCTExamSheet();
  return sheet;
}

// Puts and skips must add up to the sheet's columns in header order; one call too few shifts
// everything after it without an error. wf is not const because the limbus step may change it.
void BuildWFCTExamRow(CWFExam& wf, CCTExam& ct, const CPatient& patient, std::vector<ExcelCell>& row)
{
  const CSettings& s = g_Settings;
  // sizeof gives the flag count only while excelWfCtColumns is an array; flags beyond its end read
  // as not chosen.
  const FlagText flag(s.excelWfCtColumns, (int)sizeof s.excelWfCtColumns);
  const bool orlith = g_NewSettings.excelWfCtExtraColumns[0] == '1';
  const bool opacity = g_NewSettings.excelWfCtExtraColumns[1] == '1';
  row.assign(kColumns, ExcelCell{});
  SheetCursor out(row);

  const CExamHeader& h = wf.m_header;
  WritePatientColumns(out, flag, h, patient);
  out.Skip();  // "WF Data"
  // The topography exam is written later with the same flags, 88 for its clinic included, so a
  // choice applies to both exam blocks.
  WriteExamColumns(out, flag, h, 88);
  // The kappa cells keep the exam as it came, before the limbus step below.
  out.Put(flag(32) && h.angleKappa.valid, FormatString(L"%.3f", h.angleKappa.distance / 1000.0));
  out.Put(flag(33) && h.angleKappa.valid, FormatString(L"%i", h.angleKappa.angle));
  const CEyeImage& image = wf.m_eyeImage;
  out.Put(flag(39) && image.m_pupilFound, FormatString(L"%.3f", image.m_pupilX / 1000.0));
  out.Put(flag(40) && image.m_pupilFound, FormatString(L"%.3f", image.m_pupilY / 1000.0));
  out.Put(flag(41) && image.m_pupilFound, FormatString(L"%.3f", 2.0 * image.m_pupilMeanR / 1000.0));
  out.Put(flag(42), FormatString(L"%.3f", wf.m_scanDiameter / 1000.0));

  // Every zone of the three surfaces is taken at most at the radius both exams cover.
  const CZernikeSurface& own = wf.m_wavefront;
  const CZernikeSurface& cornea = ct.m_cornealWavefront;
  // With a wavefront radius of 3500 and a corneal radius of 4200, R is 3500; two larger surfaces
  // are capped at 5000.
  const double R = std::min({5000.0, own.m_r, cornea.m_r});
  CString zoneTexts[4];
  double halfZone[4];
  for (int k = 0; k < 3; ++k) {
    zoneTexts[k] = ZoneText(s.zoneDiameter[k]);
    halfZone[k] = s.zoneDiameter[k] * 0.5;
  }
  // The fourth zone has no setting: it is the full common radius, so R = 3500 is labelled "7.0".
  zoneTexts[3] = ZoneText(2.0 * R);
  halfZone[3] = R;

  // W[0] serves the HaldenRef columns, and W[1] to W[4] the four zones.
  CZernikeSurface W[5] = {own, own, own, own, own};
  for (CZernikeSurface& w : W) w.RescaleToRadius(R);
  W[0].RescaleToRadius(2000.0);
  WriteRefraction(out, flag(43), s.roundToHundredth == 0, W[0]);
  for (int k = 0; k < 4; ++k) {
    // A zone wider than the common radius gets no refraction: with R = 2500, a 6000 diameter needs
    // 3000, so its zone text is written but its four values stay empty.
    const bool fits = k == 3 || R >= halfZone[k];
    if (fits) W[k + 1].RescaleToRadius(halfZone[k]);
    out.PutWhenChosen(flag(44 + k), zoneTexts[k]);
    WriteRefraction(out, flag(44 + k) && fits, false, W[k + 1]);
  }
  for (int k = 0; k < 4; ++k) {
    W[k + 1].RescaleToRadius(halfZone[k]);
    WriteZernike(out, flag(48 + k), k == 3 || own.m_r >= halfZone[k], zoneTexts[k], W[k + 1]);
  }
  out.Put(opacity, opacity ? FormatOpacityGrade(wf) : CString());
  out.Skip();  // "WF Data End"
  out.Skip();  // "CT Data"

  WriteExamColumns(out, flag, ct.m_header, 88);
  // Has to fill columns 287 to 361, 75 cells, so that the CZ1 zone lands in column 362.
  WriteTopographyValues(out, flag, ct, 36, 52);
  for (int k = 0; k < 4; ++k) {
    CZernikeSurface c = cornea;
    c.RescaleToRadius(R);
    c.RescaleToRadius(halfZone[k]);
    WriteZernike(out, flag(80 + k), true, zoneTexts[k], c);
  }
  out.Skip();  // "CT Data End"
  out.Skip();  // "WF & CT Data"

  // Either alpha column is enough to need the limbus step; with both off, the wavefront exam is
  // left as it is.
  const bool alphaChosen = flag(34) || flag(35);
  // A pair of two patients or two eyes keeps its own limbus: nothing is saved.
  if (alphaChosen && SameEyeOfOnePatient(wf, ct)) TakeTopographyLimbus(wf, ct);
  // h refers to wf's header, so this reads the angle as it stands after the limbus step and must
  // stay below it.
  const bool alpha = h.angleAlpha.valid != 0;
  out.PutWhenChosen(flag(34), alpha ? FormatString(L"%.3f", h.angleAlpha.distance / 1000.0) : CString());
  out.PutWhenChosen(flag(35), alpha ? FormatString(L"%i", h.angleAlpha.angle) : CString());

  // Internal part: whole-eye wavefront minus cornea. Both are brought to R first, since Zernike
  // coefficients can be subtracted term by term only when they refer to the same radius.
  CZernikeSurface internal = own;
  internal.RescaleToRadius(R);
  CZernikeSurface corneaAtR = cornea;
  corneaAtR.RescaleToRadius(R);
  internal.Subtract(corneaAtR);
  for (int k = 0; k < 4; ++k) {
    CZernikeSurface i = internal;
    i.RescaleToRadius(halfZone[k]);
    WriteZernike(out, flag(84 + k), true, zoneTexts[k], i);
  }
  out.Put(orlith, orlith ? FormatOrlithIndex(wf, ct) : CString());
}

int ExportWFCTExamsToExcel(CWFExam* wavefront, CCTExam* topography, CString path)
{
  // The patient is looked up through the wavefront exam's header alone. The lambda holds bare
  // pointers, so both exams must be non-null and outlive the call.
  return ExportRowToExcel(wavefront->m_header.patientId, WFCTExamSheet(),
                          [wavefront, topography](const CPatient& patient, std::vector<ExcelCell>& row) {
                            BuildWFCTExamRow(*wavefront, *topography, patient, row);
                          },
                          path);
}
