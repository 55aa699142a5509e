// The wavefront exam sheet through the export frame: the workbook as outside programs read it,
// the row it appends where, the value rules of the columns, and the boxes of every failure.
#include "export/excel/ExcelExportFrame.h"
#include "export/excel/WFExamSheet.h"

#include "database/Database.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/excel/Excel.h"
#include "platform/excel/XlsxBook.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/excel/WorkbookProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

using namespace exceltest;

namespace {

constexpr GUID kPatientId{0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
constexpr GUID kExamId{0xe0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
constexpr GUID kPhysicianId{0xd0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

// Letters of a column counted from 1: 259 gives IY, as 9 × 26 + 25 = 259.
std::string Col(int column) { return ExcelColumnName(column).ToUtf8(); }

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string,
// which the session test relies on for a workbook not yet made.
std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Gives each test a folder of its own, one patient, one physician, one exam and a fixed clock, so
// the text of the cells can be compared literally. The settings are globals that the export
// changes as well, for it can turn autoExcelRecord off; the copies taken in SetUp are put back in
// TearDown.
class WFExamSheetTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_folder = korvane::test::MakeTempFolder("korvane-wfsheet-");
    m_savedSettings = std::make_unique<CSettings>(g_Settings);
    m_savedNew = std::make_unique<CNewSettings>(g_NewSettings);
    std::memset(g_Settings.excelWfColumns, '1', sizeof g_Settings.excelWfColumns);
    g_NewSettings.excelWfExtraColumns[0] = '1';
    // Diameters in µm. A zone is filled when its radius fits in the exam's surface: the radius of
    // 3000 set below covers all three, the largest needing 2500.
    g_Settings.zoneDiameter[0] = 3000;
    g_Settings.zoneDiameter[1] = 4000;
    g_Settings.zoneDiameter[2] = 5000;
    g_Settings.vertexDistance = 12500;
    g_Settings.plusCylinder = 0;
    g_Settings.roundToHundredth = 1;
    g_Settings.autoExcelRecord = 1;

    theDatabase.m_patients.Create(1);
    CPatient& p = theDatabase.m_patients[0];
    p.id = kPatientId;
    p.customId = L"P0001";
    p.firstName = L"John";
    p.lastName = L"Smith";
    p.birthYear = 1961;
    p.birthMonth = 4;
    p.birthDay = 9;
    p.sex = 0;
    theDatabase.m_physicians.Create(1);
    theDatabase.m_physicians[0].id = kPhysicianId;
    theDatabase.m_physicians[0].firstName = L"Jane";
    theDatabase.m_physicians[0].lastName = L"Doe";

    m_exam.m_header.examId = kExamId;
    m_exam.m_header.patientId = kPatientId;
    m_exam.m_header.physicianId = kPhysicianId;
    m_exam.m_header.type = 1;
    m_exam.m_header.mode = 2;
    m_exam.m_header.eye = 3;
    m_exam.m_header.year = 2019;
    m_exam.m_header.month = 5;
    m_exam.m_header.day = 13;
    m_exam.m_header.hour = 14;
    m_exam.m_header.minute = 5;
    m_exam.m_header.second = 9;
    m_exam.m_scanDiameter = 6000.0;
    m_exam.m_wavefront.m_r = 3000.0;
    m_exam.m_wavefront.m_c[3] = 0.0002;
    m_exam.m_wavefront.m_c[4] = 0.0011;
    m_exam.m_wavefront.m_c[12] = 0.00005;

    // The export time in column A comes from this clock: 03-07-2024 09:04.
    SYSTEMTIME now{};
    now.wYear = 2024;
    now.wMonth = 3;
    now.wDay = 7;
    now.wHour = 9;
    now.wMinute = 4;
    SetFixedLocalTime(&now);
  }
  void TearDown() override
  {
    // These switches outlive a test, so the clock and the start failure are undone here even if a
    // test stopped early at an ASSERT.
    SetFixedLocalTime(nullptr);
    CExcelApplication::SetStartFailure(false);
    theDatabase.m_patients.Clear();
    theDatabase.m_physicians.Clear();
    g_Settings = *m_savedSettings;
    g_NewSettings = *m_savedNew;
    korvane::test::RemoveTree(m_folder);
    DataRootTest::TearDown();
  }
  std::string Local(const char* name = "620PatientsWFExams.xlsx") const { return m_folder + "/" + name; }
  CString Path(const char* name = "620PatientsWFExams.xlsx") const { return CString(Local(name).c_str()); }
  // Returns the export's own code: 0 for a row taken, -1 without a patient, -2 when the
  // application does not start, -3 when the workbook cannot be opened or saved.
  int Export(const char* name = "620PatientsWFExams.xlsx") { return ExportWFExamToExcel(&m_exam, Path(name)); }

  std::string m_folder;
  std::unique_ptr<CSettings> m_savedSettings;
  std::unique_ptr<CNewSettings> m_savedNew;
  CWFExam m_exam;
  // Records message boxes from the making of the fixture on, so tests that count boxes clear it
  // between steps.
  korvane::test::MessageBoxRecorder m_boxes;
};

const char* const kSheet = "WF Exam Report";

TEST_F(WFExamSheetTest, FirstExportCreatesTheFormattedWorkbookThatOutsideProgramsRead)
{
  EXPECT_FALSE(FileExists(Path()));
  ASSERT_EQ(0, Export());
  EXPECT_TRUE(m_boxes.Boxes().empty());

  const WorkbookProbe probe = ReadWithOpenpyxl(Local());
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_EQ(std::vector<std::string>{kSheet}, probe.sheets);
  EXPECT_EQ("Export Time", probe.Cell(kSheet, "A1"));
  EXPECT_EQ("Ref1 Zone", probe.Cell(kSheet, "BC1"));
  EXPECT_EQ("Z1 C0", probe.Cell(kSheet, "BX1"));
  EXPECT_EQ("Z4 Zone", probe.Cell(kSheet, "HE1"));
  EXPECT_EQ("Z4 C44", probe.Cell(kSheet, "IX1"));
  EXPECT_EQ("Opacity Grade", probe.Cell(kSheet, "IY1"));
  EXPECT_EQ(259u, probe.Row(kSheet, 1).size());
  for (int c = 1; c <= 259; ++c) {
    const std::string ref = Col(c) + "1";
    SCOPED_TRACE(ref);
    const CellFormat& f = probe.formats.at(std::string(kSheet) + "!" + ref);
    EXPECT_TRUE(f.bold);
    EXPECT_EQ("0000FF", f.font);
    EXPECT_EQ("center", f.horizontal);
    EXPECT_EQ("center", f.vertical);
    EXPECT_EQ("thick", f.left);
    EXPECT_EQ("thick", f.bottom);
    // The zone columns lie 46 apart, from 75 to 75 + 3 × 46 = 213, and must be picked out before
    // the final colour, which takes every column left over from 21 to 258.
    const char* fill = c <= 20 ? "CCFFFF"
                       : (c == 75 || c == 121 || c == 167 || c == 213) ? "00CCFF"
                       : c == 259 ? "C0C0C0"
                                  : "FFCC99";
    EXPECT_EQ(fill, f.fill);
  }
  struct Width {
    const char* column;
    int width;
  };
  for (const Width& w : {Width{"A", 16}, Width{"B", 40}, Width{"C", 12}, Width{"R", 40}, Width{"BP", 16},
                         Width{"CP", 16}, Width{"IX", 12}})
    EXPECT_EQ(w.width, (int)probe.widths.at(std::string(kSheet) + "!" + w.column)) << w.column;

  EXPECT_EQ("03-07-2024 09:04", probe.Cell(kSheet, "A2"));
  EXPECT_EQ("{6b29fc40-ca47-1067-b31d-00dd010662da}", probe.Cell(kSheet, "B2"));
  EXPECT_EQ("04-09-1961", probe.Cell(kSheet, "G2"));
  EXPECT_EQ("F", probe.Cell(kSheet, "H2"));  // sex 0
  EXPECT_EQ("{e0000001-0000-0000-0000-000000000003}", probe.Cell(kSheet, "U2"));
  EXPECT_EQ("Wavefront", probe.Cell(kSheet, "W2"));
  EXPECT_EQ("Manual", probe.Cell(kSheet, "X2"));
  EXPECT_EQ("OS", probe.Cell(kSheet, "AA2"));
  EXPECT_EQ("Jane", probe.Cell(kSheet, "AM2"));
  EXPECT_FALSE(probe.Has(kSheet, "AD2"));  // no clinic with the header's GUID
  // The scan diameter has three decimals and the zone below has one. Both come to 6 mm here, the
  // first from m_scanDiameter, the second from twice m_r.
  EXPECT_EQ("6.000", probe.Cell(kSheet, "AX2"));
  EXPECT_EQ("6.0", probe.Cell(kSheet, "BR2"));

  // LibreOffice opens it: the header row and the exam's row.
  const std::string csv = ConvertWithLibreOffice(Local());
  // Each line of the text is a row, so exactly two lines also show that no cell text breaks over
  // lines and no further row follows.
  std::istringstream lines(csv);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(2u, rows.size()) << csv;
  EXPECT_EQ(0u, rows[0].rfind("Export Time,Patient Unique ID,ID,", 0));
  EXPECT_EQ(0u, rows[1].rfind("03-07-2024 09:04,{6b29fc40-ca47-1067-b31d-00dd010662da},P0001,John,", 0));
}

TEST_F(WFExamSheetTest, RowGoesAfterTheUsedRangeOfTheActiveSheet)
{
  ASSERT_EQ(0, Export());
  const WorkbookProbe first = ReadWithOpenpyxl(Local());
  ASSERT_TRUE(first.ok) << first.output;
  // Another eye makes the second row differ from the first: "OD" in row 3 cannot be a copy of the
  // "OS" in row 2.
  m_exam.m_header.eye = 1;
  ASSERT_EQ(0, Export());
  const WorkbookProbe second = ReadWithOpenpyxl(Local());
  ASSERT_TRUE(second.ok) << second.output;
  EXPECT_EQ(first.Row(kSheet, 1), second.Row(kSheet, 1));
  EXPECT_EQ(first.Row(kSheet, 2), second.Row(kSheet, 2));
  EXPECT_EQ("OD", second.Cell(kSheet, "AA3"));
  EXPECT_TRUE(second.Row(kSheet, 4).empty());

  // Another program's workbook whose active sheet holds rows 3 to 7: row 8 there, nothing else.
  ASSERT_TRUE(MakeOpenpyxlFixture(Local("other.xlsx")));
  const WorkbookProbe before = ReadWithOpenpyxl(Local("other.xlsx"));
  ASSERT_EQ(0, Export("other.xlsx"));
  const WorkbookProbe after = ReadWithOpenpyxl(Local("other.xlsx"));
  ASSERT_TRUE(after.ok) << after.output;
  EXPECT_EQ("{e0000001-0000-0000-0000-000000000003}", after.Cell("Other", "U8"));
  EXPECT_EQ(before.Row("Other", 7), after.Row("Other", 7));
  EXPECT_EQ(before.Row("Kept", 1), after.Row("Kept", 1));
  EXPECT_EQ(before.Row("Kept", 2), after.Row("Kept", 2));
  EXPECT_EQ((std::vector<std::string>{"Kept", "Other"}), after.sheets);

  // An empty active sheet: row 2, row 1 stays empty.
  {
    CXlsxBook empty;
    empty.CreateNew("Sheet1");
    ASSERT_TRUE(empty.Save(Local("empty.xlsx")));
  }
  ASSERT_EQ(0, Export("empty.xlsx"));
  const WorkbookProbe filled = ReadWithOpenpyxl(Local("empty.xlsx"));
  ASSERT_TRUE(filled.ok) << filled.output;
  EXPECT_TRUE(filled.Row("Sheet1", 1).empty());
  EXPECT_EQ("Wavefront", filled.Cell("Sheet1", "W2"));
}

TEST_F(WFExamSheetTest, WithoutFlagsOnlyTheAlwaysColumnsHoldText)
{
  std::memset(g_Settings.excelWfColumns, '0', sizeof g_Settings.excelWfColumns);
  g_NewSettings.excelWfExtraColumns[0] = '0';
  std::vector<ExcelCell> row;
  // Building the row directly shows the write mark of each cell, which the workbook cannot: a cell
  // not written and one with empty text look alike there.
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], row);
  ASSERT_EQ(259u, row.size());
  for (int c = 1; c <= 259; ++c) {
    const bool always = c == 1 || c == 2 || c == 21 || c == 23;
    EXPECT_EQ(always, !row[c - 1].text.IsEmpty()) << Col(c);
    // The zone columns of the refraction and Zernike groups are not written at all.
    const bool zone = c == 55 || c == 60 || c == 65 || c == 70 || c == 75 || c == 121 || c == 167 || c == 213;
    EXPECT_EQ(!zone, row[c - 1].write) << Col(c);
  }
  ASSERT_EQ(0, Export());
  const WorkbookProbe probe = ReadWithOpenpyxl(Local());
  ASSERT_TRUE(probe.ok) << probe.output;
  std::vector<std::string> written;
  for (const auto& [ref, value] : probe.Row(kSheet, 2)) written.push_back(ref);
  EXPECT_EQ((std::vector<std::string>{"A2", "B2", "U2", "W2"}), written);
}

TEST_F(WFExamSheetTest, RefractionAndZernikeGroupsFollowTheirZonesAndRounding)
{
  auto cell = [](const std::vector<ExcelCell>& row, int c) { return row[c - 1].text.ToUtf8(); };
  // Defocus only, at 2 mm: sphere -2.30 D without vertex distance.
  g_Settings.vertexDistance = 0;
  // Starting from a default surface drops the coefficients set in SetUp; with only coefficient 4
  // given, the refraction is a pure sphere.
  m_exam.m_wavefront = CZernikeSurface();
  m_exam.m_wavefront.m_r = 2000.0;
  // Worked back from the wanted sphere: 2.30 × 0.002 / 4 = 0.00115, which has to come out as -2.30
  // again.
  m_exam.m_wavefront.m_c[4] = 2.30 * 0.002 / 4.0;
  std::vector<ExcelCell> row;
  g_Settings.roundToHundredth = 0;
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], row);
  // -2.30 / 0.125 = -18.4, and the nearest whole step, -18, gives -2.25. The Ref4 columns do not
  // take part in this rounding.
  EXPECT_EQ("-2.25", cell(row, 51));  // HaldenRef Sph in 1/8 D
  EXPECT_EQ("-2.30", cell(row, 71));  // Ref4 Sph unrounded
  EXPECT_EQ("4.0", cell(row, 70));
  g_Settings.roundToHundredth = 1;
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], row);
  EXPECT_EQ("-2.30", cell(row, 51));

  // Whole millimetres of the vertex distance in every VD column.
  g_Settings.vertexDistance = 12500;
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], row);
  // 12500 µm is cut to 12, not rounded to 13.
  for (int c : {54, 74}) EXPECT_EQ("12", cell(row, c)) << Col(c);

  // A 1500 µm surface with zones of 3, 4 and 5 mm: Ref1 and Z1 filled, the larger zones empty
  // but their zone cells shown; Z4 at the exam's own radius.
  m_exam.m_wavefront.m_r = 1500.0;
  m_exam.m_wavefront.m_c[7] = 0.0001;
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], row);
  // The 3 mm zone has a radius of 1500, equal to the surface's: a zone that just fits is filled.
  // The next one needs 2000 and stays empty.
  for (int c : {56, 57, 58, 59}) EXPECT_NE("", cell(row, c)) << Col(c);
  for (int c : {61, 62, 63, 64, 66, 67, 68, 69}) EXPECT_EQ("", cell(row, c)) << Col(c);
  EXPECT_EQ("3.0", cell(row, 55));
  EXPECT_EQ("4.0", cell(row, 60));
  EXPECT_EQ("5.0", cell(row, 65));
  EXPECT_EQ("3.0", cell(row, 70));
  EXPECT_EQ("4.0", cell(row, 121));
  EXPECT_EQ("5.0", cell(row, 167));
  // Coefficient i stands in column 76 + i for Z1, 122 + i for Z2, 168 + i for Z3 and 214 + i for
  // Z4. Z1 ends at 76 + 44 = 120, right before the Z2 zone cell.
  for (int i = 0; i < 45; ++i) {
    EXPECT_NE("", cell(row, 76 + i));
    EXPECT_EQ("", cell(row, 122 + i));
    EXPECT_EQ("", cell(row, 168 + i));
    EXPECT_EQ(cell(row, 76 + i), cell(row, 214 + i));  // Z1 at 1500 µm is the whole surface
  }
  EXPECT_EQ(FormatString(L"%6.10f", m_exam.m_wavefront.GetCoefficient(7)).ToUtf8(), cell(row, 214 + 7));
  // HaldenRef is the refraction of the whole 3 mm scan, as Ref4.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(cell(row, 71 + k), cell(row, 51 + k));
  // Z1 chosen alone gives the same coefficients.
  std::vector<ExcelCell> alone;
  // Flag 44 governs the Ref1 zone cell in column 55, which is alone[54]. With it off, the Z1
  // coefficients must still come from the surface itself and not lean on work done for Ref1.
  g_Settings.excelWfColumns[44] = '0';
  BuildWFExamRow(m_exam, theDatabase.m_patients[0], alone);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(cell(row, 76 + i), cell(alone, 76 + i));
  EXPECT_FALSE(alone[54].write);
}

TEST_F(WFExamSheetTest, FailuresShowTheirBoxesAndLeaveFilesAlone)
{
  // No patient: only the error box.
  theDatabase.m_patients[0].id = GUID{};
  EXPECT_EQ(-1, Export());
  ASSERT_EQ(1u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"No patient associated with the exam."), m_boxes.Boxes()[0].text);
  EXPECT_EQ(CString(L"Error"), m_boxes.Boxes()[0].caption);
  EXPECT_FALSE(FileExists(Path()));
  theDatabase.m_patients[0].id = kPatientId;

  // The application cannot start: both boxes, and the automatic record is off.
  m_boxes.Clear();
  CExcelApplication::SetStartFailure(true);
  EXPECT_EQ(-2, Export());
  CExcelApplication::SetStartFailure(false);
  ASSERT_EQ(2u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"Excel application failed."), m_boxes.Boxes()[0].text);
  EXPECT_EQ(CString(L"Please install Excel on your computer for Excel export."), m_boxes.Boxes()[1].text);
  // SetUp set it to 1, so the export itself has switched it off.
  EXPECT_EQ(0, g_Settings.autoExcelRecord);
  EXPECT_FALSE(FileExists(Path()));

  // A text file where the workbook should be: open failed, its bytes kept.
  m_boxes.Clear();
  {
    // The scope closes the stream, so the text is on disk before the export tries to open it.
    std::ofstream text(Local());
    text << "name;value\n";
  }
  EXPECT_EQ(-3, Export());
  ASSERT_EQ(1u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"Excel file open failed"), m_boxes.Boxes()[0].text);
  EXPECT_EQ("name;value\n", ReadBytes(Local()));

  // A folder that does not exist: save failed.
  m_boxes.Clear();
  // The code is -3 as for the failed open; only the text of the box tells the two apart.
  EXPECT_EQ(-3, ExportWFExamToExcel(&m_exam, CString((m_folder + "/missing/620PatientsWFExams.xlsx").c_str())));
  ASSERT_EQ(1u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"Excel file save failed"), m_boxes.Boxes()[0].text);

  // The thread's set-up failing is only told.
  m_boxes.Clear();
  CExcelApplication::SetThreadInitFailure(true);
  // Returns 0, since the export goes on: the box is a warning and not a failure.
  EXPECT_EQ(0, Export("new.xlsx"));
  CExcelApplication::SetThreadInitFailure(false);
  ASSERT_EQ(1u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"WF co error"), m_boxes.Boxes()[0].text);
}

TEST_F(WFExamSheetTest, WorkbookHeldByAnotherProgramIsWaitedForOrSkipped)
{
  ASSERT_EQ(0, Export());
  m_boxes.Clear();
  EXPECT_FALSE(IsWorkbookInUse(Path()));
  EXPECT_TRUE(WaitUntilWorkbookClosed(Path()));
  EXPECT_TRUE(m_boxes.Boxes().empty());
  EXPECT_FALSE(IsWorkbookInUse(Path("absent.xlsx")));

  // Microsoft Office and LibreOffice each put a lock file of such a name beside an open document;
  // either one marks the workbook as in use.
  for (const char* lock : {"~$620PatientsWFExams.xlsx", ".~lock.620PatientsWFExams.xlsx#"}) {
    SCOPED_TRACE(lock);
    std::ofstream(Local(lock)) << "x";
    EXPECT_TRUE(IsWorkbookInUse(Path()));
    // OK looks again; Cancel skips the record.
    m_boxes.Clear();
    // Answers are used up in order. The lock stays, so OK leads to a second box and Cancel there
    // ends the wait with false: two boxes in all.
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(WaitUntilWorkbookClosed(Path()));
    ASSERT_EQ(2u, m_boxes.Boxes().size());
    EXPECT_EQ(CString(L"Please close ") + Path(), m_boxes.Boxes()[0].text);
    // The low four bits hold the button set; the icon bits are masked out because they do not
    // matter here.
    EXPECT_EQ((UINT)MB_OKCANCEL, m_boxes.Boxes()[0].flags & 0xF);
    std::remove(Local(lock).c_str());
  }
  const WorkbookProbe probe = ReadWithOpenpyxl(Local());
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_TRUE(probe.Row(kSheet, 3).empty());
}

// An export session writes each workbook once, when it ends, and leaves it as writing the same
// rows one by one does: a new workbook, one of this program and one of another program.
TEST_F(WFExamSheetTest, SessionSavesOnceWhatRowByRowWritingLeaves)
{
  ASSERT_EQ(0, Export("ours.xlsx"));
  ASSERT_TRUE(MakeOpenpyxlFixture(Local("theirs.xlsx")));
  for (const char* start : {"", "ours.xlsx", "theirs.xlsx"}) {
    SCOPED_TRACE(*start ? start : "new");
    const std::string single = Local("single.xlsx"), kept = Local("kept.xlsx");
    std::remove(single.c_str());
    std::remove(kept.c_str());
    // Both files start as the same bytes, so any difference at the end comes from the way the rows
    // were written. For the empty name neither exists and the first row creates the workbook.
    if (*start) {
      std::ofstream(single, std::ios::binary) << ReadBytes(Local(start));
      std::ofstream(kept, std::ios::binary) << ReadBytes(Local(start));
    }
    // An empty string when there is no file yet, so the check in the session loop also catches a
    // new workbook written too early.
    const std::string before = ReadBytes(kept);
    const int eyes[] = {1, 2, 3};
    for (int eye : eyes) {
      m_exam.m_header.eye = eye;
      ASSERT_EQ(0, Export("single.xlsx"));
    }
    {
      ExcelExportSession session;
      for (int eye : eyes) {
        m_exam.m_header.eye = eye;
        ASSERT_EQ(0, Export("kept.xlsx"));
        EXPECT_EQ(before, ReadBytes(kept)) << "nothing is written before the session ends";
      }
      EXPECT_TRUE(session.End());
    }
    const WorkbookProbe a = ReadWithOpenpyxl(single, true), b = ReadWithOpenpyxl(kept, true);
    ASSERT_TRUE(a.ok) << a.output;
    ASSERT_TRUE(b.ok) << b.output;
    EXPECT_EQ(a.sheets, b.sheets);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.widths, b.widths);
    EXPECT_EQ(a.members, b.members) << "the package members, byte for byte";
    // Equal counts together with every reference of a found in b mean that both have formats for
    // the same cells.
    EXPECT_EQ(a.formats.size(), b.formats.size());
    for (const auto& [ref, f] : a.formats) {
      const auto it = b.formats.find(ref);
      ASSERT_NE(it, b.formats.end()) << ref;
      EXPECT_TRUE(f.bold == it->second.bold && f.font == it->second.font && f.fill == it->second.fill &&
                  f.horizontal == it->second.horizontal && f.left == it->second.left)
          << ref;
    }
  }
  EXPECT_TRUE(m_boxes.Boxes().empty());

  // A workbook that cannot be saved is told once, when the session ends; rows after the end are
  // saved one by one again.
  const CString missing((m_folder + "/missing/620PatientsWFExams.xlsx").c_str());
  ExcelExportSession session;
  // 0 means only that the session has taken the row; the missing folder does not matter until
  // saving.
  EXPECT_EQ(0, ExportWFExamToExcel(&m_exam, missing));
  EXPECT_EQ(0, ExportWFExamToExcel(&m_exam, missing));
  EXPECT_TRUE(m_boxes.Boxes().empty());
  EXPECT_FALSE(session.End());
  ASSERT_EQ(1u, m_boxes.Boxes().size());
  EXPECT_EQ(CString(L"Excel file save failed"), m_boxes.Boxes()[0].text);
  // The session object still exists here: End(), not its destructor, brings back saving at each
  // call.
  EXPECT_EQ(-3, ExportWFExamToExcel(&m_exam, missing));
  std::remove(Local("after.xlsx").c_str());
  EXPECT_EQ(0, Export("after.xlsx"));
  EXPECT_TRUE(FileExists(Path("after.xlsx")));
}

TEST(ExcelWorkbookNames, AreTheFixedFileNames)
{
  // The names are spelled out because a change would start a new file and leave the rows collected
  // so far in the old one. The leading backslash lets them be joined to a folder path as they are.
  EXPECT_EQ(CString(L"\\620PatientsWFExams.xlsx"), CString(kWFExamsWorkbook));
  EXPECT_EQ(CString(L"\\610WFSpreadsheetRec.xlsx"), CString(kWFRecordWorkbook));
}

}  // namespace
