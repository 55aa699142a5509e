/*
 * Describes and fills a one-row-per-exam spreadsheet of wavefront results. The headers are built
 * once and shared, while each row is computed from the exam, the patient and the global settings,
 * whose flags choose the columns. Cells are written through a cursor with no column numbers, so
 * the order of writes must follow the order in which the headers are appended. The export hands
 * both parts to the common frame, which calls back for the row.
 */
#include "export/excel/WFExamSheet.h"

#include "database/Database.h"
#include "exam/Indices.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "export/excel/SheetValues.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <cmath>

namespace {

// Kept by hand: it must equal the number of headers MakeWFExamSheet appends.
constexpr int kColumns = 259;

ExcelSheetDescription MakeWFExamSheet()
{
  ExcelSheetDescription d{L"WF Exam Report", L"WF co error", {}, {}};
  AppendIdentityHeaders(d.columns);
  // These lists count columns from 1, hence the c - 1; the identity headers must already be in
  // place.
  for (int c : {34, 35, 36, 37, 44}) d.columns[c - 1].width = 12;
  static const std::pair<const wchar_t*, int> kMore[] = {
      {L"Angel K Dist", 12}, {L"Angel K Degree", 12}, {L"Pupil Center X", 12}, {L"Pupil Center Y", 12},
      {L"Pupil Diameter", 12}, {L"Scan Diameter", 12}};
  for (const auto& [header, width] : kMore) d.columns.push_back(ExcelColumn{header, width});
  AppendRefractionHeaders(d.columns, L"HaldenRef", false);
  for (const wchar_t* group : {L"Ref1", L"Ref2", L"Ref3", L"Ref4"}) AppendRefractionHeaders(d.columns, group, true);
  // A zero-based index, unlike the lists: this is column 68.
  d.columns[67].width = 16;  // "Ref3 Axis"
  for (const wchar_t* group : {L"Z1", L"Z2", L"Z3", L"Z4"}) AppendZernikeHeaders(d.columns, group, 33);
  for (int c : {94, 146, 172, 198, 224, 250}) d.columns[c - 1].width = 16;
  d.columns.push_back(ExcelColumn{L"Opacity Grade", 12, 15});
  for (int c = 1; c <= 20; ++c) d.columns[c - 1].colorIndex = 20;
  return d;
}

}  // namespace

const ExcelSheetDescription& WFExamSheet()
{
  static const ExcelSheetDescription sheet = MakeWFExamSheet();
  return sheet;
}

void BuildWFExamRow(CWFExam& exam, const CPatient& patient, std::vector<ExcelCell>& row)
{
  const CSettings& s = g_Settings;
  const FlagText flag(s.excelWfColumns, (int)sizeof s.excelWfColumns);
  const CExamHeader& h = exam.m_header;
  // Clears whatever the caller's row held.
  row.assign(kColumns, ExcelCell{});
  SheetCursor out(row);

  WriteIdentityColumns(out, flag, h, patient, 52);
  out.Put(flag(32) && h.angleKappa.valid, FormatString(L"%.3f", h.angleKappa.distance / 1000.0));
  out.Put(flag(33) && h.angleKappa.valid, FormatString(L"%i", h.angleKappa.angle));
  const CEyeImage& image = exam.m_eyeImage;
  out.Put(flag(39) && image.m_pupilFound, FormatString(L"%.3f", image.m_pupilX / 1000.0));
  out.Put(flag(40) && image.m_pupilFound, FormatString(L"%.3f", image.m_pupilY / 1000.0));
  out.Put(flag(41) && image.m_pupilFound, FormatString(L"%.3f", 2.0 * image.m_pupilMeanR / 1000.0));
  out.Put(flag(42), FormatString(L"%.3f", exam.m_scanDiameter / 1000.0));

  // One working copy per zone; the refraction and the coefficients of a zone share it.
  const CZernikeSurface& own = exam.m_wavefront;
  CZernikeSurface halden = own;
  halden.RescaleToRadius(2000.0);
  // Applies to the Halden refraction alone; the four zones pass false.
  const bool eighth = s.roundToHundredth == 0;
  WriteRefraction(out, flag(43), eighth, halden);
  CZernikeSurface zones[4] = {own, own, own, own};
  bool fits[4];
  CString zoneTexts[4];
  for (int k = 0; k < 3; ++k) {
    const double radius = s.zoneDiameter[k] * 0.5;
    // A zone is rescaled only if the exam covers it: a diameter of 6000 needs m_r of at least 3000
    // and is labelled "6.0". A NaN m_r fails every comparison, so no zone fits.
    fits[k] = own.m_r >= radius;
    if (fits[k]) zones[k].RescaleToRadius(radius);
    zoneTexts[k] = FormatString(L"%.1f", s.zoneDiameter[k] / 1000.0);
  }
  fits[3] = !std::isnan(own.m_r);
  zoneTexts[3] = FormatString(L"%.1f", 2.0 * own.m_r / 1000.0);
  for (int k = 0; k < 4; ++k) {
    // The label needs only the flag, the refraction also a zone that fits.
    out.PutWhenChosen(flag(44 + k), zoneTexts[k]);
    WriteRefraction(out, flag(44 + k) && fits[k], false, zones[k]);
  }
  // Z4 is written at the exam's own radius without a test.
  for (int k = 0; k < 4; ++k) WriteZernike(out, flag(48 + k), k == 3 || fits[k], zoneTexts[k], zones[k]);
  const bool opacity = g_NewSettings.excelWfExtraColumns[0] == '1';
  // The grade is computed only when its column is chosen.
  out.Put(opacity, opacity ? FormatOpacityGrade(exam) : CString());
}

int ExportWFExamToExcel(CWFExam* exam, CString path)
{
  // exam is dereferenced before the frame runs, so it must not be null.
  return ExportRowToExcel(exam->m_header.patientId, WFExamSheet(),
                          [exam](const CPatient& patient, std::vector<ExcelCell>& row) {
                            BuildWFExamRow(*exam, patient, row);
                          },
                          path);
}
