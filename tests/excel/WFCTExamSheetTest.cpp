// The combined wavefront and topography sheet: its header row as outside programs read it, the
// common radius of its zone groups, the internal optics, and the limbus step with its save.
#include "export/excel/WFCTExamSheet.h"

#include "database/Database.h"
#include "exam/CTExam.h"
#include "exam/ExamHooks.h"
#include "exam/WFExam.h"
#include "platform/excel/Excel.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/excel/WorkbookProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace exceltest;

namespace {

constexpr GUID kPatientId{0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
constexpr GUID kOtherPatientId{0x6b29fc41, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xdb}};

std::vector<CWFExam> g_saved;
// Keeps a copy of the exam as it stands at the call, so a test can tell what was saved from what
// m_wf holds later. SetUp empties the list, which all tests here share, so that counts start at
// zero.
int RecordSave(CWFExam& exam)
{
  g_saved.push_back(exam);
  return 1;
}

// Gives each test one wavefront and one topography exam of the same patient, with the column flags
// on and saves caught by RecordSave. The settings are globals, so SetUp copies them before
// changing them and TearDown puts them back.
class WFCTExamSheetTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_folder = korvane::test::MakeTempFolder("korvane-wfctsheet-");
    m_savedSettings = std::make_unique<CSettings>(g_Settings);
    m_savedNew = std::make_unique<CNewSettings>(g_NewSettings);
    std::memset(g_Settings.excelWfCtColumns, '1', sizeof g_Settings.excelWfCtColumns);
    g_NewSettings.excelWfCtExtraColumns[0] = '1';
    g_NewSettings.excelWfCtExtraColumns[1] = '1';
    // Diameters in µm, shown in mm: 3000 appears as "3.0". The widest, 7000, needs a radius of
    // 3500, just what the wavefront has and more than the topography has.
    g_Settings.zoneDiameter[0] = 3000;
    g_Settings.zoneDiameter[1] = 5000;
    g_Settings.zoneDiameter[2] = 7000;
    g_Settings.vertexDistance = 12500;
    g_Settings.roundToHundredth = 1;
    g_Settings.autoExcelRecord = 1;
    theDatabase.m_patients.Create(1);
    theDatabase.m_patients[0].id = kPatientId;

    m_wf.m_header.patientId = kPatientId;
    m_wf.m_header.type = 1;
    m_wf.m_header.eye = 1;
    m_wf.m_wavefront.m_r = 3500.0;
    // No coefficient from 3 on comes out zero here, for example 0.002 × (8 % 5 - 2) + 0.0005 × 8 =
    // 0.006 at 8, so a surface left out of the row shows.
    for (int i = 3; i < 45; ++i) m_wf.m_wavefront.m_c[i] = 0.002 * (i % 5 - 2) + 0.0005 * i;
    m_ct.m_header.patientId = kPatientId;
    m_ct.m_header.type = 2;
    // Eye 4 here goes with eye 1 of the wavefront exam: the limbus is taken over for this pair,
    // but not when the topography has eye 2.
    m_ct.m_header.eye = 4;
    // The smaller of the two radii, so it sets the common radius of both surfaces: min(3500, 3200)
    // = 3200.
    m_ct.m_cornealWavefront.m_r = 3200.0;
    for (int i = 3; i < 45; ++i) m_ct.m_cornealWavefront.m_c[i] = 0.001 * (i % 7 - 3);
    g_saved.clear();
    g_SaveWFExamHook = RecordSave;
  }
  void TearDown() override
  {
    g_SaveWFExamHook = nullptr;
    theDatabase.m_patients.Clear();
    g_Settings = *m_savedSettings;
    g_NewSettings = *m_savedNew;
    korvane::test::RemoveTree(m_folder);
    DataRootTest::TearDown();
  }
  // Builds the row straight from the members, without a workbook. This can change m_wf, as the
  // limbus step rewrites its picture and angles, so values from before must be read ahead of the
  // call. Column c of the sheet is row[c - 1].
  std::vector<ExcelCell> Row()
  {
    std::vector<ExcelCell> row;
    BuildWFCTExamRow(m_wf, m_ct, theDatabase.m_patients[0], row);
    return row;
  }
  // A vertex and a pupil on both pictures, and a topography limbus other than the wavefront one.
  void GiveBothLimbusData()
  {
    for (CEyeImage* image : {&m_wf.m_eyeImage, &m_ct.m_eyeImage}) {
      image->m_vertexFound = 1;
      image->m_pupilFound = 1;
      image->m_limbusFound = 1;
    }
    m_wf.m_eyeImage.m_pupilX = 300.0;
    m_wf.m_eyeImage.m_limbusX = 100.0;
    m_wf.m_eyeImage.m_limbusMeanR = 5500.0;
    m_ct.m_eyeImage.m_limbusX = -400.0;
    m_ct.m_eyeImage.m_limbusY = 200.0;
    m_ct.m_eyeImage.m_limbusMeanR = 5900.0;
    m_wf.m_header.resultText = L"Processed";
    // Must follow the assignments above: it gives the angles for the wavefront's own limbus, the
    // starting point the tests compare with.
    m_wf.ComputeAngleKappaAlpha();
  }

  std::string m_folder;
  std::unique_ptr<CSettings> m_savedSettings;
  std::unique_ptr<CNewSettings> m_savedNew;
  CWFExam m_wf;
  CCTExam m_ct;
  korvane::test::MessageBoxRecorder m_boxes;
};

const char* const kSheet = "WF and CT Exams Report";

std::string Coefficient(const CZernikeSurface& surface, int i)
{
  return FormatString(L"%6.10f", surface.GetCoefficient(i)).ToUtf8();
}

TEST_F(WFCTExamSheetTest, NewWorkbookHasTheSheetsHeadersColoursAndWidths)
{
  const std::string local = m_folder + "/620PatientsWFCTExams.xlsx";
  ASSERT_EQ(0, ExportWFCTExamsToExcel(&m_wf, &m_ct, CString(local.c_str())));
  const WorkbookProbe probe = ReadWithOpenpyxl(local);
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_EQ(std::vector<std::string>{kSheet}, probe.sheets);
  EXPECT_EQ(734u, probe.Row(kSheet, 1).size());
  struct Header {
    int column;
    const char* text;
  };
  // Samples the edges of the groups. A zone group takes 46 columns, its zone cell and 45
  // coefficients, so four groups from 76 end at 76 + 4 × 46 - 1 = 259.
  for (const Header& h : {Header{21, "WF Data"}, Header{22, "Exam Unique ID"}, Header{45, "Exam Note"},
                          Header{46, "Angel K Dist"}, Header{55, "HaldenRef VD"}, Header{56, "Ref1 Zone"},
                          Header{75, "Ref4 VD"}, Header{76, "Z1 Zone"}, Header{259, "Z4 C44"},
                          Header{260, "Opacity Grade"}, Header{261, "WF Data End"}, Header{262, "CT Data"},
                          Header{286, "Exam Note"}, Header{287, "Limbal Center X"}, Header{313, "I-S "},
                          Header{324, "AvgPwer at 10mm"}, Header{354, "Stp Semi2 @5-7 Deg"},
                          Header{361, "Corneal SphAberr@6mm"}, Header{362, "CZ1 Zone"}, Header{545, "CZ4 C44"},
                          Header{546, "CT Data End"}, Header{547, "WF & CT Data"}, Header{548, "Angel A Dist"},
                          Header{549, "Angel A Degree"}, Header{550, "IZ1 Zone"}, Header{733, "IZ4 C44"},
                          Header{734, "Orlith Index"}})
    EXPECT_EQ(h.text, probe.Cell(kSheet, ExcelColumnName(h.column).ToUtf8() + "1")) << h.column;
  // The letters are written out here so that ExcelColumnName is checked too: 1 × 676 + 2 × 26 + 6
  // = 734.
  EXPECT_EQ("Orlith Index", probe.Cell(kSheet, "ABF1"));
  const auto fill = [&](int c) { return probe.formats.at(std::string(kSheet) + "!" + ExcelColumnName(c).ToUtf8() + "1").fill; };
  const std::string block1 = fill(30), block2 = fill(300), block3 = fill(600), zone = fill(76), single = fill(260);
  EXPECT_EQ("CCFFFF", fill(1));
  EXPECT_EQ("00CCFF", zone);
  EXPECT_EQ("FFCC99", block2);
  for (const std::string& f : {block1, block3, single}) EXPECT_NE(block2, f);
  for (int c = 21; c <= 734; ++c) {
    const bool isZone = c == 76 || c == 122 || c == 168 || c == 214 || c == 362 || c == 408 || c == 454 ||
                        c == 500 || c == 550 || c == 596 || c == 642 || c == 688;
    const bool isSingle = c == 260 || c == 548 || c == 549 || c == 734;
    // The order of the choices matters: zone and single columns lie inside the blocks, so 362 has
    // to be taken as a zone before its range makes it block2.
    const std::string want = isZone ? zone : isSingle ? single : c <= 261 ? block1 : c <= 546 ? block2 : block3;
    EXPECT_EQ(want, fill(c)) << c;
  }
  struct Width {
    const char* column;
    int width;
  };
  for (const Width& w : {Width{"AU", 14}, Width{"KP", 24}, Width{"RP", 16}, Width{"TZ", 20}, Width{"ABF", 30},
                         Width{"ABE", 12}})
    EXPECT_EQ(w.width, (int)probe.widths.at(std::string(kSheet) + "!" + w.column)) << w.column;
  // Header-only columns stay blank in the data row.
  for (int c : {21, 261, 262, 546, 547}) EXPECT_FALSE(probe.Has(kSheet, ExcelColumnName(c).ToUtf8() + "2")) << c;
  EXPECT_EQ("Corneal Topography", probe.Cell(kSheet, "JE2"));
}

TEST_F(WFCTExamSheetTest, ZoneGroupsUseTheCommonRadius)
{
  const std::vector<ExcelCell> row = Row();
  auto cell = [&](int c) { return row[c - 1].text.ToUtf8(); };
  // Twice the common radius of 3200 µm, also for the wavefront columns, although that surface
  // reaches 3500.
  for (int c : {71, 214, 500, 688}) EXPECT_EQ("6.4", cell(c)) << c;
  for (int c : {66, 168, 454, 642}) EXPECT_EQ("7.0", cell(c)) << c;
  for (int c : {56, 76, 362, 550}) EXPECT_EQ("3.0", cell(c)) << c;
  for (int c = 67; c <= 70; ++c) EXPECT_EQ("", cell(c)) << c;  // R is below 3500 µm
  for (int c = 57; c <= 65; ++c) EXPECT_NE("", cell(c)) << c;
  EXPECT_EQ("12", cell(75));

  // Rescaled copies repeat the expected steps. Both surfaces are first brought to 3200 µm, because
  // coefficients can be subtracted only when they belong to the same radius.
  CZernikeSurface w = m_wf.m_wavefront, c = m_ct.m_cornealWavefront;
  w.RescaleToRadius(3200.0);
  c.RescaleToRadius(3200.0);
  CZernikeSurface internal = w;
  internal.Subtract(c);
  const double radii[] = {1500.0, 2500.0};
  for (int g = 0; g < 2; ++g) {
    CZernikeSurface wg = w, cg = c, ig = internal;
    wg.RescaleToRadius(radii[g]);
    cg.RescaleToRadius(radii[g]);
    ig.RescaleToRadius(radii[g]);
    for (int i = 0; i < 45; ++i) {
      // 77 is the column of Z1 C0 and 46 the width of a group: g = 1 and i = 44 give 77 + 46 + 44
      // = 167, the last column before the Z3 zone cell.
      EXPECT_EQ(Coefficient(wg, i), cell(77 + 46 * g + i)) << g << " " << i;
      EXPECT_EQ(Coefficient(cg, i), cell(363 + 46 * g + i)) << g << " " << i;
      EXPECT_EQ(Coefficient(ig, i), cell(551 + 46 * g + i)) << g << " " << i;
    }
  }
  for (int i = 0; i < 45; ++i) {
    // Zone 3 is wider than R: the three surfaces are written at R.
    EXPECT_EQ(Coefficient(w, i), cell(169 + i)) << i;
    EXPECT_EQ(Coefficient(c, i), cell(455 + i)) << i;
    EXPECT_EQ(Coefficient(internal, i), cell(643 + i)) << i;
    const double z4 = std::atof(cell(215 + i).c_str()), cz4 = std::atof(cell(501 + i).c_str());
    // Each text is rounded to ten decimals, so three of them are off by at most 1.5e-10 together,
    // well inside the tolerance.
    EXPECT_NEAR(z4 - cz4, std::atof(cell(689 + i).c_str()), 1e-9) << i;
  }
  // Corneal coefficient 11 is 0.001 × (11 % 7 - 3) = 0.001, so a row without the subtraction would
  // show the same text twice.
  EXPECT_NE(cell(215 + 11), cell(689 + 11));

  // A wavefront surface smaller than zone 3 empties only its own Z3 coefficients.
  m_wf.m_wavefront.m_r = 3300.0;
  const std::vector<ExcelCell> small = Row();
  // The corneal radius of 3200 is below 3500 as well, yet its Z3 columns keep their text. The
  // wavefront passed earlier with exactly 3500.
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ("", small[169 + i - 1].text.ToUtf8()) << i;
    EXPECT_NE("", small[455 + i - 1].text.ToUtf8()) << i;
  }

  // The common radius is capped at 5 mm.
  m_wf.m_wavefront.m_r = 6000.0;
  // Without the cap, min(6000, 5500) would give "11.0".
  m_ct.m_cornealWavefront.m_r = 5500.0;
  const std::vector<ExcelCell> wide = Row();
  for (int c : {71, 214, 500, 688}) EXPECT_EQ("10.0", wide[c - 1].text.ToUtf8()) << c;
}

TEST_F(WFCTExamSheetTest, WithoutFlagsOnlyTheAlwaysColumnsHoldText)
{
  std::memset(g_Settings.excelWfCtColumns, '0', sizeof g_Settings.excelWfCtColumns);
  g_NewSettings.excelWfCtExtraColumns[0] = '0';
  g_NewSettings.excelWfCtExtraColumns[1] = '0';
  GiveBothLimbusData();
  const std::vector<ExcelCell> row = Row();
  // Columns with write off, a different thing from a cell written with empty text: the zone cells
  // of all groups and the two angle alpha cells.
  const std::vector<int> unwritten = {56, 61, 66, 71, 76, 122, 168, 214, 362, 408, 454, 500, 548, 549, 550, 596, 642, 688};
  for (int c = 1; c <= 734; ++c) {
    const bool always = c == 1 || c == 2 || c == 22 || c == 24 || c == 263 || c == 265;
    EXPECT_EQ(always, !row[c - 1].text.IsEmpty()) << c;
    const bool skipped = std::find(unwritten.begin(), unwritten.end(), c) != unwritten.end();
    EXPECT_EQ(!skipped, row[c - 1].write) << c;
  }
  // The two limbus data differ here, so this shows that the limbus step, too, is skipped when the
  // columns are off.
  EXPECT_TRUE(g_saved.empty());
}

TEST_F(WFCTExamSheetTest, AngleAlphaTakesTheTopographyLimbusOnce)
{
  GiveBothLimbusData();
  // Both distances are read before Row(), which replaces the limbus. Kappa must come out the same
  // afterwards, alpha must not.
  const CString kappaDistance = FormatString(L"%.3f", m_wf.m_header.angleKappa.distance / 1000.0);
  const CString alphaBefore = FormatString(L"%.3f", m_wf.m_header.angleAlpha.distance / 1000.0);
  const std::vector<ExcelCell> row = Row();

  ASSERT_EQ(1u, g_saved.size());
  EXPECT_EQ(5900.0, g_saved[0].m_eyeImage.m_limbusMeanR);
  EXPECT_EQ(-400.0, g_saved[0].m_eyeImage.m_limbusX);
  EXPECT_EQ(kappaDistance, row[46 - 1].text);
  const CString alphaAfter = FormatString(L"%.3f", m_wf.m_header.angleAlpha.distance / 1000.0);
  EXPECT_NE(alphaBefore, alphaAfter);
  EXPECT_EQ(alphaAfter, row[548 - 1].text);
  EXPECT_EQ(FormatString(L"%i", m_wf.m_header.angleAlpha.angle), row[549 - 1].text);
  const CString& text = m_wf.m_header.resultText;
  int blocks = 0;
  // Searching on from at + 1 counts every occurrence; a block appended again instead of replaced
  // would give 2.
  for (int at = text.Find(L"Angle Kappa"); at >= 0; at = text.Find(L"Angle Kappa", at + 1)) ++blocks;
  EXPECT_EQ(1, blocks) << text.ToUtf8();
  blocks = 0;
  for (int at = text.Find(L"Angle Alpha"); at >= 0; at = text.Find(L"Angle Alpha", at + 1)) ++blocks;
  EXPECT_EQ(1, blocks) << text.ToUtf8();
  EXPECT_EQ(0, text.Find(L"Processed"));

  // Exported again with equal limbus data: nothing more is saved and the text keeps one block.
  Row();
  EXPECT_EQ(1u, g_saved.size());
  blocks = 0;
  for (int at = text.Find(L"Angle Kappa"); at >= 0; at = text.Find(L"Angle Kappa", at + 1)) ++blocks;
  EXPECT_EQ(1, blocks) << text.ToUtf8();
}

TEST_F(WFCTExamSheetTest, APairOfTwoPatientsOrEyesKeepsItsLimbus)
{
  struct Case {
    GUID topographyPatient;
    int topographyEye;
  };
  // One condition fails at a time: first another patient with the wavefront's eye number, then the
  // same patient with another eye.
  for (const Case& c : {Case{kOtherPatientId, 1}, Case{kPatientId, 2}}) {
    GiveBothLimbusData();
    m_ct.m_header.patientId = c.topographyPatient;
    m_ct.m_header.eye = c.topographyEye;
    const CString alphaBefore = FormatString(L"%.3f", m_wf.m_header.angleAlpha.distance / 1000.0);
    const std::vector<ExcelCell> row = Row();
    EXPECT_TRUE(g_saved.empty());
    EXPECT_EQ(5500.0, m_wf.m_eyeImage.m_limbusMeanR);
    EXPECT_EQ(alphaBefore, row[548 - 1].text);
  }
}

}  // namespace
