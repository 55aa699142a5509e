/*
 * Describes the sheet that takes a topography exam as one row, and builds that row. Headers and
 * values are separate lists that meet only by position, so a change to one needs the same change
 * in the other. Flags from the settings decide which values are shown, and many values also need
 * the exam to mark them valid. The export hands the description and a row builder to the shared
 * writer.
 */
#include "export/excel/CTExamSheet.h"

#include "exam/CTExam.h"
#include "export/excel/SheetValues.h"
#include "settings/Settings.h"

namespace {

// 44 identity, 75 topography and 4 * 46 Zernike columns. The width table and the write order count
// on the same layout.
constexpr int kColumns = 303;

ExcelSheetDescription MakeCTExamSheet()
{
  ExcelSheetDescription d{L"CT Exam Report", L"CT co error", {}, {}};
  AppendIdentityHeaders(d.columns);
  AppendTopographyHeaders(d.columns);
  for (const wchar_t* group : {L"CZ1", L"CZ2", L"CZ3", L"CZ4"}) AppendZernikeHeaders(d.columns, group, 33);

  struct Widths {
    int first, last, width;
  };
  // First and last are sheet columns counted from 1, hence the c - 1 into the vector. Together the
  // ranges cover 1 to 303 without a gap.
  static const Widths kWidths[] = {
      {1, 1, 16},    {2, 2, 40},    {3, 17, 12},   {18, 19, 40},   {20, 20, 12},   {21, 22, 40},  {23, 23, 20},
      {24, 29, 12},  {30, 30, 40},  {31, 33, 12},  {34, 37, 16},   {38, 38, 40},   {39, 40, 20},  {41, 41, 40},
      {42, 43, 20},  {44, 48, 16},  {49, 50, 18},  {51, 54, 20},   {55, 55, 22},   {56, 56, 18},  {57, 57, 22},
      {58, 58, 14},  {59, 59, 20},  {60, 60, 24},  {61, 68, 12},   {69, 69, 18},   {70, 70, 14},  {71, 99, 18},
      {100, 100, 19}, {101, 118, 18}, {119, 119, 20}, {120, 303, 12}};
  for (const Widths& w : kWidths)
    for (int c = w.first; c <= w.last; ++c) d.columns[c - 1].width = w.width;
  for (int c = 1; c <= 20; ++c) d.columns[c - 1].colorIndex = 20;

  // Columns 1 to 119, the chosen zone cells, then the coefficients term by term.
  for (int c = 1; c <= 119; ++c) d.writeOrder.push_back(c);
  // Each group opens with its zone cell: columns 120, 166, 212 and 258.
  for (int g = 0; g < 4; ++g) d.writeOrder.push_back(120 + 46 * g);
  // Takes coefficient i of all four groups before the next one: 121, 167, 213, 259, then 122 and
  // so on up to 303. With the lines above, each column is listed once.
  for (int i = 0; i < 45; ++i)
    for (int g = 0; g < 4; ++g) d.writeOrder.push_back(121 + 46 * g + i);
  return d;
}

CString Decimal(double value) { return FormatString(L"%.10f", value); }
CString Whole(int value) { return FormatString(L"%i", value); }

}  // namespace

// Adds 75 headers: 27 named ones, 11 for the circles, 36 for the zones (3 zones, 4 semis, 3 units)
// and one aberration. WriteTopographyValues must put its values in exactly this order.
void AppendTopographyHeaders(std::vector<ExcelColumn>& columns)
{
  const size_t first = columns.size();
  for (const wchar_t* header :
       {L"Limbal Center X", L"Limbal Center Y", L"Limbal Diameter", L"CentralPwr D", L"CentralPwr mm",
        L"BestFit Sph Rad", L"BestFit Con-CentralRad", L"BestFit Con-Eccentricity", L"BestFit Con-Asph",
        L"RefPwr at <3mm Stp D", L"RefPwr at <3mm Stp Axis", L"RefPwr at <3mm Flt D", L"RefPwr at <3mm Flt Axis",
        L"Eff Ref Pwr", L"RefPwr at <3mm Astig D", L"RefPwr at <3mm Astig Axis1", L"SimK Stp D", L"SimK Stp mm",
        L"SimK Stp Deg", L"SimK Flt D", L"SimK Flt mm", L"SimK Flt Deg", L"SimK Avg D", L"SimK Avg mm",
        L"SimK Delta D", L"SimK Delta Deg", L"I-S "})
    columns.push_back(ExcelColumn{header});
  for (int i = 0; i < 11; ++i) columns.push_back(ExcelColumn{FormatString(L"AvgPwer at %imm", i)});
  const wchar_t* const zones[] = {L" at <3 ", L" @ 3 - 5 ", L" @ 5-7 "};
  const wchar_t* const semis[] = {L"Stp Semi1", L"Stp Semi2", L"Flt Semi1", L"Flt Semi2"};
  for (const wchar_t* zone : zones)
    for (const wchar_t* semi : semis)
      for (const wchar_t* unit : {L"D", L"mm", L"Deg"}) columns.push_back(ExcelColumn{CString(semi) + zone + unit});
  // Index 67 is 27 + 11 + 24 + 5: past two zones of 12 headers, the third unit of the second semi
  // in the last zone. A header added before it must move this number.
  columns[first + 67].header = L"Stp Semi2 @5-7 Deg";  // as the sheet has always been headed
  columns.push_back(ExcelColumn{L"Corneal SphAberr@6mm"});
}

// Each Put stands for one header, so a value that is switched off or invalid still needs its call
// to keep the later ones in their columns. limbusFlag starts 3 flags and valueFlag 28; one flag
// can govern several cells, such as a power with its radius and axis.
void WriteTopographyValues(SheetCursor& out, const FlagText& flag, CCTExam& exam, int limbusFlag, int valueFlag)
{
  const CEyeImage& image = exam.m_eyeImage;
  const bool limbus = image.m_limbusFound != 0;
  out.Put(flag(limbusFlag + 0) && limbus, FormatString(L"%.3f", image.m_limbusX / 1000.0));
  out.Put(flag(limbusFlag + 1) && limbus, FormatString(L"%.3f", image.m_limbusY / 1000.0));
  out.Put(flag(limbusFlag + 2) && limbus, FormatString(L"%.3f", 2.0 * image.m_limbusMeanR / 1000.0));
  // The apex and best-fit values are written as stored, without a validity test.
  out.Put(flag(valueFlag), Decimal(exam.m_apexPower));
  out.Put(flag(valueFlag), Decimal(exam.m_apexAxialRadius / 1000.0));
  out.Put(flag(valueFlag + 1), Decimal(exam.m_bestSphere.m_R0 / 1000.0));
  out.Put(flag(valueFlag + 2), Decimal(exam.m_bestConicoid.m_R0 / 1000.0));
  out.Put(flag(valueFlag + 3), Decimal(exam.m_bestConicoid.GetEccentricity()));
  out.Put(flag(valueFlag + 4), Decimal(exam.m_bestConicoid.m_Q));

  const bool refractive = exam.m_refractive3mmValid != 0;
  out.Put(flag(valueFlag + 5) && refractive, Decimal(exam.m_refractiveMax));
  out.Put(flag(valueFlag + 5) && refractive, Whole(exam.m_refractiveMaxMeridian));
  out.Put(flag(valueFlag + 6) && refractive, Decimal(exam.m_refractiveMin));
  out.Put(flag(valueFlag + 6) && refractive, Whole(exam.m_refractiveMinMeridian));
  out.Put(flag(valueFlag + 7) && refractive, Decimal(exam.m_refractiveMean));
  out.Put(flag(valueFlag + 8) && refractive, Decimal(exam.m_refractiveCylinder));
  out.Put(flag(valueFlag + 8) && refractive, Whole(exam.m_refractiveMaxMeridian));

  const bool simK = exam.m_simKValid != 0;
  out.Put(flag(valueFlag + 9) && simK, Decimal(exam.m_steepK));
  out.Put(flag(valueFlag + 9) && simK, Decimal(exam.m_steepRadius / 1000.0));
  out.Put(flag(valueFlag + 9) && simK, Whole(exam.m_steepAxis));
  out.Put(flag(valueFlag + 10) && simK, Decimal(exam.m_flatK));
  out.Put(flag(valueFlag + 10) && simK, Decimal(exam.m_flatRadius / 1000.0));
  out.Put(flag(valueFlag + 10) && simK, Whole(exam.m_flatAxis));
  out.Put(flag(valueFlag + 11) && simK, Decimal(exam.m_meanK));
  out.Put(flag(valueFlag + 11) && simK, Decimal(exam.m_meanRadius / 1000.0));
  out.Put(flag(valueFlag + 12) && simK, Decimal(exam.m_simKCylinder));
  out.Put(flag(valueFlag + 12) && simK, Whole(exam.m_steepAxis));
  out.Put(flag(valueFlag + 13) && exam.m_isValid, Decimal(exam.m_isValue));

  // The circles share one flag, but each has its own validity. The loop count has to match the 11
  // circle headers.
  for (int i = 0; i < CT_RING_POWER_CIRCLES; ++i)
    out.Put(flag(valueFlag + 14) && exam.m_ringPowerValid[i], Decimal(exam.m_ringPower[i]));

  for (int z = 0; z < CT_KERATOMETRY_ZONES; ++z) {
    const bool valid = exam.m_zoneValid[z] != 0;
    struct Semi {
      double power, radius;
      int meridian;
    };
    const Semi semis[] = {
        {exam.m_zoneSteepPower[z][0], exam.m_zoneSteepRadius[z][0], exam.m_zoneSteepMeridian[z][0]},
        {exam.m_zoneSteepPower[z][1], exam.m_zoneSteepRadius[z][1], exam.m_zoneSteepMeridian[z][1]},
        {exam.m_zoneFlatPower[z][0], exam.m_zoneFlatRadius[z][0], exam.m_zoneFlatMeridian[z][0]},
        {exam.m_zoneFlatPower[z][1], exam.m_zoneFlatRadius[z][1], exam.m_zoneFlatMeridian[z][1]}};
    for (int k = 0; k < 4; ++k) {
      // Four flags per zone: z = 1 and k = 2 use valueFlag + 15 + 4 + 2 = valueFlag + 21. Validity
      // is one mark for the whole zone.
      const bool shown = flag(valueFlag + 15 + 4 * z + k) && valid;
      out.Put(shown, Decimal(semis[k].power));
      out.Put(shown, Decimal(semis[k].radius / 1000.0));
      out.Put(shown, Whole(semis[k].meridian));
    }
  }
  out.Put(flag(valueFlag + 27), Decimal(exam.m_cornealSphericalAberration));
}

const ExcelSheetDescription& CTExamSheet()
{
  // Built on the first call and kept for the run, so the returned reference stays usable.
  static const ExcelSheetDescription sheet = MakeCTExamSheet();
  return sheet;
}

void BuildCTExamRow(CCTExam& exam, const CPatient& patient, std::vector<ExcelCell>& row)
{
  const CSettings& s = g_Settings;
  const FlagText flag(s.excelCtColumns, (int)sizeof s.excelCtColumns);
  row.assign(kColumns, ExcelCell{});
  SheetCursor out(row);
  WriteIdentityColumns(out, flag, exam.m_header, patient, 67);

  // Flags 32 to 34 are for the limbus and 35 to 62 for the values; the four Zernike groups follow
  // with 63 to 66.
  WriteTopographyValues(out, flag, exam, 32, 35);

  const CZernikeSurface& own = exam.m_cornealWavefront;
  for (int g = 0; g < 4; ++g) {
    // A fresh copy for each group: the exam keeps its surface, and no group starts from one
    // already reduced for another.
    CZernikeSurface copy = own;
    // The first three groups use the diameters of the settings, the last the exam's whole surface.
    // A zone of 6000 µm needs a surface radius of at least 3000; with a smaller one nothing is
    // rescaled and WriteZernike is told that the zone does not fit.
    const double diameter = g < 3 ? s.zoneDiameter[g] : 2.0 * own.m_r;
    const bool fits = own.m_r >= diameter * 0.5;
    if (g < 3 && fits) copy.RescaleToRadius(diameter * 0.5);
    WriteZernike(out, flag(63 + g), fits, FormatString(L"%.1f", diameter / 1000.0), copy);
  }
}

int ExportCTExamToExcel(CCTExam* exam, CString path)
{
  // The exam is read at once, so it must not be null, and the row builder only borrows it. The
  // writer gets the patient's ID and hands the patient to the builder.
  return ExportRowToExcel(exam->m_header.patientId, CTExamSheet(),
                          [exam](const CPatient& patient, std::vector<ExcelCell>& row) {
                            BuildCTExamRow(*exam, patient, row);
                          },
                          path);
}
