// The topography exam sheet: its header row as outside programs read it, and the value rules of
// its limbus and corneal Zernike columns.
#include "export/excel/CTExamSheet.h"

#include "database/Database.h"
#include "exam/CTExam.h"
#include "platform/excel/Excel.h"
#include "settings/Settings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/excel/WorkbookProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace exceltest;

namespace {

// Checks the topography exam's spreadsheet row from two sides: one test exports a workbook and
// reads it back with openpyxl, the others build the cells in memory with BuildCTExamRow. SetUp
// switches the column flags on and gives m_exam values whose cell texts are easy to predict. The
// exam and the one patient in theDatabase share kPatientId, which ties them together. Column
// numbers count from 1 as in the sheet, so column c is element c - 1 of a row.
constexpr GUID kPatientId{0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};

class CTExamSheetTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_folder = korvane::test::MakeTempFolder("korvane-ctsheet-");
    // The whole object is copied because flags and zones are both overwritten; TearDown assigns it
    // back.
    m_saved = std::make_unique<CSettings>(g_Settings);
    // The flags are characters, so they are filled with '1' and not with the number 1.
    std::memset(g_Settings.excelCtColumns, '1', sizeof g_Settings.excelCtColumns);
    // Zone diameters in micrometres, shown in the cells as 3.0, 5.0 and 6.0. The surface below has
    // a radius of 2500 and so a diameter of 5000: the first zone lies inside it, the second just
    // fits and the third is too large.
    g_Settings.zoneDiameter[0] = 3000;
    g_Settings.zoneDiameter[1] = 5000;
    g_Settings.zoneDiameter[2] = 6000;
    theDatabase.m_patients.Create(1);
    theDatabase.m_patients[0].id = kPatientId;
    m_exam.m_header.patientId = kPatientId;
    m_exam.m_header.type = 2;
    m_exam.m_eyeImage.m_limbusFound = 1;
    // The cells show millimetres: 250 becomes "0.250" in column 45, and the mean radius of 5800 is
    // doubled to the diameter "11.600" in column 47.
    m_exam.m_eyeImage.m_limbusX = 250.0;
    m_exam.m_eyeImage.m_limbusMeanR = 5800.0;
    m_exam.m_simKValid = 1;
    m_exam.m_steepK = 44.25;
    m_exam.m_steepAxis = 92;
    m_exam.m_cornealWavefront.m_r = 2500.0;
    // The factor runs from -3 to 3, so the terms differ in sign and size: term 7 gets -0.0003 and
    // term 9 gets -0.0001.
    for (int i = 3; i < 45; ++i) m_exam.m_cornealWavefront.m_c[i] = 0.0001 * (i % 7 - 3);
  }
  void TearDown() override
  {
    theDatabase.m_patients.Clear();
    g_Settings = *m_saved;
    korvane::test::RemoveTree(m_folder);
    DataRootTest::TearDown();
  }
  // Built anew on each call from the current exam and settings, so a test can change either and
  // compare two rows.
  std::vector<ExcelCell> Row()
  {
    std::vector<ExcelCell> row;
    BuildCTExamRow(m_exam, theDatabase.m_patients[0], row);
    return row;
  }

  std::string m_folder;
  std::unique_ptr<CSettings> m_saved;
  CCTExam m_exam;
  korvane::test::MessageBoxRecorder m_boxes;
};

const char* const kSheet = "CT Exam Report";

TEST_F(CTExamSheetTest, NewWorkbookHasTheSheetsHeadersColoursAndWidths)
{
  const std::string local = m_folder + "/620PatientsCTExams.xlsx";
  ASSERT_EQ(0, ExportCTExamToExcel(&m_exam, CString(local.c_str())));
  const WorkbookProbe probe = ReadWithOpenpyxl(local);
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_EQ(std::vector<std::string>{kSheet}, probe.sheets);
  EXPECT_EQ(303u, probe.Row(kSheet, 1).size());
  EXPECT_EQ("CZ4 C44", probe.Cell(kSheet, "KQ1"));
  EXPECT_EQ("I-S ", probe.Cell(kSheet, "BS1"));
  EXPECT_EQ("Stp Semi2 @5-7 Deg", probe.Cell(kSheet, "DH1"));
  EXPECT_EQ("Stp Semi1 @ 3 - 5 D", probe.Cell(kSheet, "CQ1"));
  EXPECT_EQ("AvgPwer at 10mm", probe.Cell(kSheet, "CD1"));
  EXPECT_EQ("Corneal SphAberr@6mm", probe.Cell(kSheet, "DO1"));
  // Three fills mark the header: one for the first 20 columns, one for the four zone columns that
  // each head a block of 45 coefficients, and one for the rest.
  for (int c = 1; c <= 303; ++c) {
    const std::string ref = ExcelColumnName(c).ToUtf8();
    const char* fill = c <= 20 ? "CCFFFF" : (c == 120 || c == 166 || c == 212 || c == 258) ? "00CCFF" : "FFCC99";
    EXPECT_EQ(fill, probe.formats.at(std::string(kSheet) + "!" + ref + "1").fill) << ref;
  }
  struct Width {
    const char* column;
    int width;
  };
  // The widths are cut to whole numbers before the comparison, so a fraction in the file doesn't
  // matter.
  for (const Width& w : {Width{"AH", 16}, Width{"BH", 24}, Width{"BF", 14}, Width{"CV", 19}, Width{"DO", 20},
                         Width{"KQ", 12}})
    EXPECT_EQ(w.width, (int)probe.widths.at(std::string(kSheet) + "!" + w.column)) << w.column;
  EXPECT_EQ("Corneal Topography", probe.Cell(kSheet, "W2"));
  EXPECT_EQ("44.2500000000", probe.Cell(kSheet, "BI2"));
  EXPECT_EQ("92", probe.Cell(kSheet, "BR2"));
}

TEST_F(CTExamSheetTest, CornealZernikeGroupsFollowTheirZones)
{
  const std::vector<ExcelCell> row = Row();
  auto cell = [&](int c) { return row[c - 1].text.ToUtf8(); };
  // RescaleToRadius works on a copy, which leaves the exam's surface at 2500. 1500 is half of the
  // 3000 zone.
  CZernikeSurface at1500 = m_exam.m_cornealWavefront;
  at1500.RescaleToRadius(1500.0);
  // A zone as large as the surface still fits: 5 mm on a 2500 µm surface is filled.
  EXPECT_EQ("3.0", cell(120));
  EXPECT_EQ("5.0", cell(166));
  EXPECT_EQ("6.0", cell(212));
  EXPECT_EQ("5.0", cell(258));
  // The four blocks start at 121, 167, 213 and 259. The 5 mm block equals the last one because its
  // radius is the surface's own 2500, and the 6 mm block stays empty because the surface doesn't
  // reach that far.
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(FormatString(L"%6.10f", at1500.GetCoefficient(i)).ToUtf8(), cell(121 + i)) << i;
    EXPECT_EQ(cell(259 + i), cell(167 + i));
    EXPECT_EQ("", cell(213 + i));
    EXPECT_EQ(FormatString(L"%6.10f", m_exam.m_cornealWavefront.GetCoefficient(i)).ToUtf8(), cell(259 + i)) << i;
  }
  // Proves that rescaling changes this term; otherwise the loop would also pass if the 3 mm block
  // were never rescaled.
  EXPECT_NE(cell(121 + 7), cell(259 + 7));
  EXPECT_EQ("0.250", cell(45));
  EXPECT_EQ("11.600", cell(47));

  // Without a limbus its three cells are empty and nothing else changes.
  m_exam.m_eyeImage.m_limbusFound = 0;
  const std::vector<ExcelCell> without = Row();
  for (int c = 1; c <= 303; ++c) {
    if (c == 1) continue;
    const bool limbus = c >= 45 && c <= 47;
    EXPECT_EQ(limbus ? std::string() : cell(c), without[c - 1].text.ToUtf8()) << c;
  }
}

TEST_F(CTExamSheetTest, WithoutFlagsOnlyTheAlwaysColumnsHoldText)
{
  std::memset(g_Settings.excelCtColumns, '0', sizeof g_Settings.excelCtColumns);
  const std::vector<ExcelCell> row = Row();
  for (int c = 1; c <= 303; ++c) {
    // These four columns hold text whatever the flags say.
    const bool always = c == 1 || c == 2 || c == 21 || c == 23;
    EXPECT_EQ(always, !row[c - 1].text.IsEmpty()) << c;
    // An empty cell is still written, except for the four zone cells, which are left out
    // altogether when their flags are off.
    const bool zone = c == 120 || c == 166 || c == 212 || c == 258;
    EXPECT_EQ(!zone, row[c - 1].write) << c;
  }
  // The zone cells, then the coefficients term by term.
  const std::vector<int>& order = CTExamSheet().writeOrder;
  ASSERT_EQ(303u, order.size());
  // Elements 118 to 127 of the order: column 119, the four zone cells, term 0 of each block (121,
  // 167, 213, 259), then term 1 of the first block at 122.
  EXPECT_EQ((std::vector<int>{119, 120, 166, 212, 258, 121, 167, 213, 259, 122}),
            std::vector<int>(order.begin() + 118, order.begin() + 128));
}

}  // namespace
