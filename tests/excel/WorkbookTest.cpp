// The workbook objects over real .xlsx files: what they write as outside programs read it, what
// they keep of a workbook another program wrote, and how their calls fail.
#include "platform/excel/Excel.h"
#include "platform/excel/XlsxBook.h"

#include "foundation/ZipFileWriter.h"
#include "platform/base/File.h"
#include "tests/common/DataRootFixture.h"
#include "tests/excel/HostileWorkbook.h"
#include "tests/excel/WorkbookProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace exceltest;

namespace {

// Binary mode keeps the bytes exact, so two results can be compared for an unchanged file. A file
// that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Google Test builds a new fixture object for each test, so every test has its own temporary
// folder and its own application that is not yet started. Tests that work on CXlsxBook directly
// need no Start.
class WorkbookTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_folder = korvane::test::MakeTempFolder("korvane-xlsx-");
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp: the folder first, then what the base class set up.
    korvane::test::RemoveTree(m_folder);
    DataRootTest::TearDown();
  }
  std::string Path(const char* name) const { return m_folder + "/" + name; }
  static CString Wide(const std::string& s) { return CString(s.c_str()); }

  // Started application, its workbooks, a workbook opened from the path (or a new one).
  void Start()
  {
    // GetWorkbooks needs a started application, hence the order. A failed ASSERT here leaves Start
    // alone; the calling test goes on to its next step.
    ASSERT_EQ(EXCEL_OK, m_app.CreateDispatch(L"Excel.Application"));
    ASSERT_EQ(EXCEL_OK, m_app.GetWorkbooks(m_books));
  }

  std::string m_folder;
  CExcelApplication m_app;
  CExcelWorkbooks m_books;
};

// Formats and fills a new workbook through the Excel objects, saves it, and then compares what
// openpyxl and LibreOffice read from the file. SaveAs has to come before Quit, which ends every
// object of the application.
TEST_F(WorkbookTest, NewWorkbookCarriesTextsAndHeaderFormatsAsOutsideReadersSeeThem)
{
  Start();
  CExcelWorkbook book;
  CExcelSheets sheets;
  CExcelWorksheet sheet;
  ASSERT_EQ(EXCEL_OK, m_books.Add(CExcelVariant(), book));
  ASSERT_EQ(EXCEL_OK, book.GetSheets(sheets));
  ASSERT_EQ(EXCEL_OK, sheets.GetItem((short)1, sheet));
  // The name is also the first half of the probe's keys below, as in "Report!A1".
  ASSERT_EQ(EXCEL_OK, sheet.SetName(L"Report"));

  // One header cell for each palette entry the sheets use, with the frame's formatting.
  struct Case {
    const wchar_t* cell;
    int colorIndex;
    const char* rgb;
    int width;
  };
  // Each row pairs a palette index with the RGB text expected in the file: index 15 must come out
  // as C0C0C0. Each case has its own column, so its width can be checked apart from the others.
  const Case cases[] = {{L"A1", 1, "000000", 16}, {L"B1", 15, "C0C0C0", 40}, {L"C1", 20, "CCFFFF", 12},
                        {L"D1", 33, "00CCFF", 12}, {L"E1", 40, "FFCC99", 20}};
  for (const Case& c : cases) {
    CExcelRange range;
    CExcelFont font;
    CExcelInterior interior;
    CExcelBorders borders;
    ASSERT_EQ(EXCEL_OK, sheet.GetRange(c.cell, c.cell, range));
    ASSERT_EQ(EXCEL_OK, range.SetColumnWidth(c.width));
    ASSERT_EQ(EXCEL_OK, range.GetFont(font));
    ASSERT_EQ(EXCEL_OK, font.SetBold((short)1));
    // The colour is given with blue in the high byte, as in a COLORREF, while the file holds RGB:
    // 0xFF0000 here is read back as 0000FF below.
    ASSERT_EQ(EXCEL_OK, font.SetColor(0xFF0000));
    ASSERT_EQ(EXCEL_OK, range.SetHorizontalAlignment((short)xlCenter));
    ASSERT_EQ(EXCEL_OK, range.SetVerticalAlignment((short)xlCenter));
    ASSERT_EQ(EXCEL_OK, range.GetInterior(interior));
    ASSERT_EQ(EXCEL_OK, interior.SetColorIndex(c.colorIndex));
    // The borders object stands for the whole frame of the cell: one weight set here must show on
    // the left, right, top and bottom sides.
    ASSERT_EQ(EXCEL_OK, range.GetBorders(borders));
    ASSERT_EQ(EXCEL_OK, borders.SetColorIndex(1));
    ASSERT_EQ(EXCEL_OK, borders.SetLineStyle(xlContinuous));
    ASSERT_EQ(EXCEL_OK, borders.SetWeight(xlThick));
  }
  CExcelRange cells;
  ASSERT_EQ(EXCEL_OK, sheet.GetCells(cells));
  ASSERT_EQ(EXCEL_OK, cells.SetItem(1, 1, L"Export Time"));
  // The umlauts need a correct encoding, and & and < have to be escaped in the XML to come back as
  // the same text.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(1, 2, L"Grüße & <Zeichen>"));
  // Spaces at the ends are easily lost in XML text, so both readers are asked for them below.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(2, 1, L"  padded  "));
  // XML 1.0 does not allow the character U+0007, so writing it raw would make the sheet unreadable
  // to both programs. The literal is split because \x07 would otherwise take the "e" of "end" as a
  // further hex digit.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(2, 3, L"bell\x07" L"end"));
  // An empty text must leave no value behind: the probe is expected to have no B2 at all.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(2, 2, L""));
  ASSERT_EQ(EXCEL_OK, book.SaveAs(Wide(Path("new.xlsx"))));
  m_app.Quit();

  // Without the second argument the probe holds the formats of row 1 alone, which is where all
  // five cases stand.
  const WorkbookProbe probe = ReadWithOpenpyxl(Path("new.xlsx"));
  ASSERT_TRUE(probe.ok) << probe.output;
  EXPECT_EQ(std::vector<std::string>{"Report"}, probe.sheets);
  EXPECT_EQ("Export Time", probe.Cell("Report", "A1"));
  EXPECT_EQ("Grüße & <Zeichen>", probe.Cell("Report", "B1"));
  EXPECT_EQ("  padded  ", probe.Cell("Report", "A2"));
  EXPECT_FALSE(probe.Has("Report", "B2"));
  for (const Case& c : cases) {
    // A1 leads to the format key "Report!A1" and the width key "Report!A". Taking the first letter
    // as the column is enough while the cases stay within columns A to Z.
    const std::string ref = CString(c.cell).ToUtf8();
    SCOPED_TRACE(ref);
    const CellFormat& f = probe.formats.at("Report!" + ref);
    EXPECT_TRUE(f.bold);
    EXPECT_EQ("0000FF", f.font);
    EXPECT_EQ(c.rgb, f.fill);
    EXPECT_EQ("center", f.horizontal);
    EXPECT_EQ("center", f.vertical);
    EXPECT_EQ("thick", f.left);
    EXPECT_EQ("thick", f.right);
    EXPECT_EQ("thick", f.top);
    EXPECT_EQ("thick", f.bottom);
    // The stored width carries the cell padding; the user sees the whole number of characters.
    EXPECT_EQ(c.width, (int)probe.widths.at("Report!" + ref.substr(0, 1)));
  }

  // LibreOffice opens it and reads the same texts.
  const std::string csv = ConvertWithLibreOffice(Path("new.xlsx"));
  EXPECT_NE(std::string::npos, csv.find("Export Time")) << csv;
  EXPECT_NE(std::string::npos, csv.find("  padded  ")) << csv;
}

// Takes a full reading of a workbook made by openpyxl, changes two cells and one width through the
// Excel objects, and reads it again. The two readings must differ in those changes and nowhere
// else among the things compared.
TEST_F(WorkbookTest, WorkbookOfAnotherProgramTakesARowAndKeepsEverythingElse)
{
  ASSERT_TRUE(MakeOpenpyxlFixture(Path("other.xlsx")));
  // The formats of every cell are asked for, since the formatted cells of this workbook lie below
  // row 1.
  const WorkbookProbe before = ReadWithOpenpyxl(Path("other.xlsx"), true);
  ASSERT_TRUE(before.ok) << before.output;
  ASSERT_EQ("Other", before.active);

  Start();
  CExcelWorkbook book;
  CExcelSheets sheets;
  CExcelWorksheet sheet;
  CExcelRange used, rows, cells, column;
  ASSERT_EQ(EXCEL_OK, m_books.Open(Wide(Path("other.xlsx")), book));
  ASSERT_EQ(EXCEL_OK, book.GetWorksheets(sheets));
  ASSERT_EQ(EXCEL_OK, book.GetActiveSheet(sheet));
  ASSERT_EQ(EXCEL_OK, sheet.GetUsedRange(used));
  int first = 0, count = 0;
  ASSERT_EQ(EXCEL_OK, used.GetRow(first));
  ASSERT_EQ(EXCEL_OK, used.GetRows(rows));
  ASSERT_EQ(EXCEL_OK, rows.GetCount(count));
  // The filled area is A3:C7, so it starts at row 3 and has 7 - 3 + 1 = 5 rows.
  EXPECT_EQ(3, first);
  EXPECT_EQ(5, count);
  ASSERT_EQ(EXCEL_OK, used.GetCount(count));
  // Counted on the range itself the result is cells, 5 rows by 3 columns; counted on its rows it
  // was 5.
  EXPECT_EQ(15, count);
  ASSERT_EQ(EXCEL_OK, sheet.GetCells(cells));
  // Row 8 is the first free one, 3 + 5. Column B is left out on purpose of the check below that no
  // B8 appears.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(8, 1, L"appended"));
  ASSERT_EQ(EXCEL_OK, cells.SetItem(8, 3, L"third"));
  // A width inside the B:D group cuts it; B and D keep theirs.
  ASSERT_EQ(EXCEL_OK, sheet.GetRange(L"C1", CExcelVariant(), column));
  ASSERT_EQ(EXCEL_OK, column.SetColumnWidth(30));
  ASSERT_EQ(EXCEL_OK, book.Save());
  ASSERT_EQ(EXCEL_OK, book.SetSaved(true));
  m_app.Quit();

  const WorkbookProbe after = ReadWithOpenpyxl(Path("other.xlsx"), true);
  ASSERT_TRUE(after.ok) << after.output;
  EXPECT_EQ("Other", after.active);
  EXPECT_EQ("appended", after.Cell("Other", "A8"));
  EXPECT_EQ("third", after.Cell("Other", "C8"));
  EXPECT_FALSE(after.Has("Other", "B8"));
  // The new width is cut to a whole number because it is stored with cell padding; B and D were
  // not set again and must keep exactly 20.
  EXPECT_EQ(30, (int)after.widths.at("Other!C"));
  EXPECT_EQ(20.0, after.widths.at("Other!B"));
  EXPECT_EQ(20.0, after.widths.at("Other!D"));
  // Everything else reads as before: values, the user's formats, the other sheet.
  for (const auto& [key, value] : before.cells) EXPECT_EQ(value, after.cells.at(key)) << key;
  // The loop above finds lost or changed cells; the count finds added ones. Two more means A8 and
  // C8 and nothing else.
  EXPECT_EQ(before.cells.size() + 2, after.cells.size());
  // Walks the cells formatted before the change, so the new cells of row 8 need no entry. Bold,
  // font colour and fill are compared.
  for (const auto& [key, f] : before.formats) {
    const CellFormat& g = after.formats.at(key);
    EXPECT_TRUE(f.bold == g.bold && f.font == g.font && f.fill == g.fill) << key;
  }
  EXPECT_EQ(33.0, after.widths.at("Kept!C"));
  // Only the changed sheet's part differs in the package.
  for (const auto& [member, crc] : before.members) {
    if (member == "xl/worksheets/sheet2.xml") {
      EXPECT_NE(crc, after.members.at(member));
    } else {
      EXPECT_EQ(crc, after.members.at(member)) << member;
    }
  }
}

TEST_F(WorkbookTest, LibreOfficeWorkbookIsReadWithSharedStringsNumbersAndBooleans)
{
  // A CSV of texts, numbers and booleans, made a workbook by LibreOffice itself.
  {
    // The inner block closes the stream, so the whole CSV is on disk before LibreOffice reads it.
    std::ofstream csv(Path("source.csv"));
    csv << "name,count,flag\nalpha,12.5,TRUE\nbeta,-3,FALSE\n";
  }
  // The part after the colon names the export filter, and the result is source.xlsx in the test's
  // folder. LibreOffice's profile lands there too and goes with it in TearDown.
  const std::string xlsx = LibreOfficeConvert(Path("source.csv"), "xlsx:Calc MS Excel 2007 XML", m_folder);
  ASSERT_FALSE(xlsx.empty());

  CXlsxBook book;
  ASSERT_TRUE(book.Load(xlsx));
  ASSERT_EQ(1, book.SheetCount());
  // Sheets count from 0 but rows and columns from 1: (0, 2, 1) is A2, the first row under the
  // header. Numbers and booleans come back as text too.
  EXPECT_EQ("alpha", book.GetText(0, 2, 1));
  EXPECT_EQ("12.5", book.GetText(0, 2, 2));
  EXPECT_EQ("TRUE", book.GetText(0, 2, 3));
  EXPECT_EQ("FALSE", book.GetText(0, 3, 3));
  EXPECT_EQ("-3", book.GetText(0, 3, 2));
  // A cell outside the filled area reads as an empty text.
  EXPECT_EQ("", book.GetText(0, 9, 9));
  int r1, c1, r2, c2;
  ASSERT_TRUE(book.GetUsedRange(0, r1, c1, r2, c2));
  EXPECT_EQ(1, r1);
  EXPECT_EQ(3, r2);
  EXPECT_EQ(3, c2);
  // The used range ends at row 3, the header and two records, so the new text goes to A4. Saving
  // over the file just loaded must keep the earlier rows, as the CSV shows.
  ASSERT_TRUE(book.SetText(0, r2 + 1, 1, "gamma"));
  ASSERT_TRUE(book.Save(xlsx));

  const std::string csv = ConvertWithLibreOffice(xlsx);
  EXPECT_NE(std::string::npos, csv.find("alpha,12.5,TRUE")) << csv;
  EXPECT_NE(std::string::npos, csv.find("gamma")) << csv;
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookFailToOpenAndStayAsTheyWere)
{
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string zipOfText;
  {
    // A ZIP package without a workbook in it.
    CXlsxBook probe;
    // These bytes are a complete workbook that opens; they serve as the source of the cut file.
    probe.CreateNew("Sheet1");
    ASSERT_TRUE(probe.Save(Path("valid.xlsx")));
    zipOfText = ReadBytes(Path("valid.xlsx"));
  }
  // A ZIP file keeps its central directory at the end, so the first half starts like a package but
  // has no list of its members.
  const std::string truncated = zipOfText.substr(0, zipOfText.size() / 2);
  const Case cases[] = {{"text.xlsx", "not a workbook\n"}, {"empty.xlsx", ""}, {"cut.xlsx", truncated}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(Path(c.name), std::ios::binary);
      out << c.bytes;
    }
    // A new object for each round, so the NOOBJECT below comes from this failed Open and not from
    // an earlier one.
    CExcelWorkbook book;
    EXPECT_EQ(EXCEL_E_FILE, m_books.Open(Wide(Path(c.name)), book));
    CExcelWorksheet sheet;
    EXPECT_EQ(EXCEL_E_NOOBJECT, book.GetActiveSheet(sheet));
    // A refused Open must not have written to the file, not even to the empty one.
    EXPECT_EQ(c.bytes, ReadBytes(Path(c.name)));
  }
  CExcelWorkbook missing;
  EXPECT_EQ(EXCEL_E_FILE, m_books.Open(Wide(Path("absent.xlsx")), missing));
}

TEST_F(WorkbookTest, PackagesPastWhatAWorkbookCanBeAreRefusedAndStayAsTheyWere)
{
  constexpr size_t MiB = size_t(1) << 20;
  const std::string sheetHead =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  const std::string sheetTail = "</sheetData></worksheet>";
  struct Case {
    const char* name;
    std::vector<HostileMember> members;
  };
  // The members hold no bytes, so this case is about their number and not their size.
  std::vector<HostileMember> manyMembers;
  for (int i = 0; i < 5000; ++i) manyMembers.push_back({"xl/media/m" + std::to_string(i), "", 0, ""});
  // The cases cover one huge part, a large sum, single parts of other kinds and a large number of
  // members. The three parts of 360 MiB make 1080 MiB together, though each is smaller than the
  // 600 MiB part before them. Shared strings, styles and the workbook part must be refused at far
  // smaller sizes.
  const Case cases[] = {
      {"sheet part of 600 MiB", {{"xl/worksheets/sheet1.xml", sheetHead, 600 * MiB, sheetTail}}},
      {"package of three 360 MiB parts",
       {{"xl/worksheets/sheet1.xml", sheetHead, 360 * MiB, sheetTail},
        {"xl/media/a.bin", "", 360 * MiB, ""},
        {"xl/media/b.bin", "", 360 * MiB, ""}}},
      {"shared strings of 40 MiB", {{"xl/sharedStrings.xml", "<sst>", 40 * MiB, "</sst>"}}},
      {"styles of 10 MiB", {{"xl/styles.xml", "<styleSheet>", 10 * MiB, "</styleSheet>"}}},
      {"workbook part of 10 MiB",
       {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>", 10 * MiB,
         "</workbook>"}}},
      {"5000 members", manyMembers},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteHostileWorkbook(Path("hostile.xlsx"), c.members));
    // Taken before either Load, so the comparison below covers both ways of opening.
    const std::string bytes = ReadBytes(Path("hostile.xlsx"));
    // The refusal is checked twice: as false from the book itself and as EXCEL_E_FILE through the
    // Excel objects.
    CXlsxBook direct;
    EXPECT_FALSE(direct.Load(Path("hostile.xlsx")));
    CExcelWorkbook book;
    EXPECT_EQ(EXCEL_E_FILE, m_books.Open(Wide(Path("hostile.xlsx")), book));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both packages in full when they
    // differ.
    EXPECT_TRUE(bytes == ReadBytes(Path("hostile.xlsx")));
  }
  // The same package with parts of ordinary sizes opens: the refusals are the sizes' alone.
  ASSERT_TRUE(WriteHostileWorkbook(Path("plain.xlsx"), {{"xl/worksheets/sheet1.xml", sheetHead, MiB, sheetTail}}));
  CXlsxBook plain;
  ASSERT_TRUE(plain.Load(Path("plain.xlsx")));
  EXPECT_EQ("S", plain.SheetName(0));
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  // The range is asked for as well, because a sheet can load and still fail when its rows are
  // looked at, as the out-of-order cases further down show.
  EXPECT_TRUE(plain.GetUsedRange(0, r1, c1, r2, c2));
}

TEST_F(WorkbookTest, RecordOfFiveThousandRowsOpensAndTakesItsNextRow)
{
  // As large as the wavefront record grows: every one of its 259 columns filled in every row.
  constexpr int kRows = 5000, kColumns = 259;
  {
    CXlsxBook book;
    book.CreateNew("WF Exam Report");
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c) ASSERT_TRUE(book.SetText(0, r, c, "-12.345"));
    ASSERT_TRUE(book.Save(Path("record.xlsx")));
  }
  Start();
  CExcelWorkbook book;
  CExcelWorksheet sheet;
  CExcelRange used, rows, cells;
  int first = 0, count = 0;
  ASSERT_EQ(EXCEL_OK, m_books.Open(Wide(Path("record.xlsx")), book));
  ASSERT_EQ(EXCEL_OK, book.GetActiveSheet(sheet));
  ASSERT_EQ(EXCEL_OK, sheet.GetUsedRange(used));
  ASSERT_EQ(EXCEL_OK, used.GetRow(first));
  ASSERT_EQ(EXCEL_OK, used.GetRows(rows));
  ASSERT_EQ(EXCEL_OK, rows.GetCount(count));
  // The last row is first + count - 1, here 1 + 5000 - 1 = 5000, which makes first + count the
  // next free row, 5001.
  EXPECT_EQ(kRows, first + count - 1);
  ASSERT_EQ(EXCEL_OK, sheet.GetCells(cells));
  ASSERT_EQ(EXCEL_OK, cells.SetItem(first + count, 1, L"next"));
  // The last column, 259, is IY, so the new row reaches the right edge of the old ones and needs a
  // two-letter reference.
  ASSERT_EQ(EXCEL_OK, cells.SetItem(first + count, kColumns, L"last"));
  ASSERT_EQ(EXCEL_OK, book.Save());
  m_app.Quit();

  CXlsxBook again;
  ASSERT_TRUE(again.Load(Path("record.xlsx")));
  EXPECT_EQ("next", again.GetText(0, kRows + 1, 1));
  EXPECT_EQ("last", again.GetText(0, kRows + 1, kColumns));
  // The last old row must still be there, next to the appended one.
  EXPECT_EQ("-12.345", again.GetText(0, kRows, kColumns));
}

// A package of one sheet whose part is the given text.
bool WriteSheetPackage(const std::string& path, const std::string& sheetXml)
{
  const std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"S\" "
      "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // The target starts with a slash, so it counts from the root of the package, unlike the relative
  // target of the package relationships above.
  const std::string workbookRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"/xl/worksheets/sheet1.xml\"/></Relationships>";
  CZipFileWriter zip(path);
  zip.Add("[Content_Types].xml", types.data(), types.size());
  zip.Add("_rels/.rels", rels.data(), rels.size());
  zip.Add("xl/workbook.xml", workbook.data(), workbook.size());
  zip.Add("xl/_rels/workbook.xml.rels", workbookRels.data(), workbookRels.size());
  zip.Add("xl/worksheets/sheet1.xml", sheetXml.data(), sheetXml.size());
  return zip.Close();
}

TEST_F(WorkbookTest, RowsLeftAsTextGiveTheSameRangeAndTextsAsBuiltRows)
{
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  struct Case {
    const char* name;
    std::string xml;
    bool readable;
    int r1, c1, r2, c2;
    std::string a1;
  };
  // In the first case the cell after B2 has no reference and so is C2; it is empty but formatted,
  // and it counts. The row without a number is 3 and its first cell is A3. The row in the comment
  // and the empty row 9 do not count, which leaves A2:C3, or 2, 1, 3, 3. In the second case the
  // tags inside CDATA are the text of A1 and must not end the row.
  const Case cases[] = {
      {"references left out, a comment, a formatted empty cell, an empty row",
       "<worksheet " + ns + "><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>b</t></is></c>"
       "<c s=\"3\"/></row><!-- <row r=\"1\"> --><row><c><v>7</v></c><c s=\"0\"/></row><row r=\"9\"/>"
       "</sheetData></worksheet>",
       true, 2, 1, 3, 3, ""},
      {"prefixed names and markup in character data",
       "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
       "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t><![CDATA[</x:row> <x:c>]]></x:t></x:is></x:c>"
       "</x:row></x:sheetData></x:worksheet>",
       true, 1, 1, 1, 1, "</x:row> <x:c>"},
      {"no rows", "<worksheet " + ns + "><sheetData/></worksheet>", true, 1, 1, 1, 1, ""},
      {"rows out of order",
       "<worksheet " + ns + "><sheetData><row r=\"5\"/><row r=\"3\"/></sheetData></worksheet>", false, 0, 0, 0, 0, ""},
      {"a cell of another row",
       "<worksheet " + ns + "><sheetData><row r=\"5\"><c r=\"A4\"/></row></sheetData></worksheet>", false, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteSheetPackage(Path("s.xlsx"), c.xml));
    // Two books from one file: asText is asked for its range while its rows are still text, and
    // built is made to parse them first. Both ways must agree.
    CXlsxBook asText, built;
    ASSERT_TRUE(asText.Load(Path("s.xlsx")));
    ASSERT_TRUE(built.Load(Path("s.xlsx")));
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Rows out of order, or a cell that names another row, do not stop Load; they show when the
    // range is asked for. The case ends there, as it has no range to compare.
    EXPECT_EQ(c.readable, asText.GetUsedRange(0, r1, c1, r2, c2));
    if (!c.readable) continue;
    EXPECT_EQ((std::vector<int>{c.r1, c.c1, c.r2, c.c2}), (std::vector<int>{r1, c1, r2, c2}));
    // Reading row 1 builds every row; the range stays the same.
    EXPECT_EQ(c.a1, built.GetText(0, 1, 1));
    int b1 = 0, d1 = 0, b2 = 0, d2 = 0;
    ASSERT_TRUE(built.GetUsedRange(0, b1, d1, b2, d2));
    EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{b1, d1, b2, d2}));

    // A row appended to the rows left as text, saved and read back.
    ASSERT_TRUE(asText.SetText(0, r2 + 1, 2, "new"));
    ASSERT_TRUE(asText.Save(Path("s.xlsx")));
    CXlsxBook again;
    ASSERT_TRUE(again.Load(Path("s.xlsx")));
    EXPECT_EQ("new", again.GetText(0, r2 + 1, 2));
    EXPECT_EQ(c.a1, again.GetText(0, 1, 1));
  }
}

// A save that cannot finish must return false and leave the earlier file byte for byte, which is
// checked by blocking the temporary file that Save writes first.
TEST_F(WorkbookTest, FailedSaveLeavesTheOldFileWhole)
{
  CXlsxBook book;
  book.CreateNew("Sheet1");
  ASSERT_TRUE(book.SetText(0, 1, 1, "first"));
  ASSERT_TRUE(book.Save(Path("book.xlsx")));
  const std::string old = ReadBytes(Path("book.xlsx"));

  // The temporary file cannot be made: a folder stands where it would go.
  const std::string temporary = m_folder + "/.~book.xlsx." + std::to_string(getpid()) + ".tmp";
  ASSERT_TRUE(CreateDirectory(CString(temporary.c_str())));
  // The book now differs from the file, so a save that got through would show in the bytes.
  ASSERT_TRUE(book.SetText(0, 2, 1, "second"));
  EXPECT_FALSE(book.Save(Path("book.xlsx")));
  EXPECT_EQ(old, ReadBytes(Path("book.xlsx")));

  // A folder that does not exist.
  EXPECT_FALSE(book.Save(m_folder + "/missing/book.xlsx"));
}

TEST_F(WorkbookTest, CallsFailWithTheirReasons)
{
  // The setting is static and so holds for every application object. The check after it is an
  // EXPECT, which lets the test reach the reset even on failure; without the reset Start would
  // fail as well.
  CExcelApplication::SetStartFailure(true);
  CExcelApplication failing;
  EXPECT_EQ(EXCEL_E_START, failing.CreateDispatch(L"Excel.Application"));
  CExcelApplication::SetStartFailure(false);
  EXPECT_EQ(EXCEL_E_START, failing.CreateDispatch(L"Word.Application"));
  CExcelWorkbooks none;
  // An application that did not start has no workbooks to give.
  EXPECT_EQ(EXCEL_E_NOOBJECT, failing.GetWorkbooks(none));

  Start();
  CExcelWorkbook book;
  CExcelSheets sheets;
  CExcelWorksheet sheet;
  CExcelRange range, rows;
  ASSERT_EQ(EXCEL_OK, m_books.Add(CExcelVariant(), book));
  ASSERT_EQ(EXCEL_OK, book.GetSheets(sheets));
  // Items count from 1 and a new workbook has one sheet, so 2 is the first index out of range.
  EXPECT_EQ(EXCEL_E_ARGUMENT, sheets.GetItem((short)2, sheet));
  ASSERT_EQ(EXCEL_OK, sheets.GetItem(L"sheet1", sheet));  // names compare without case
  // An empty sheet's used range is A1.
  int first = 0, count = 0;
  ASSERT_EQ(EXCEL_OK, sheet.GetUsedRange(range));
  ASSERT_EQ(EXCEL_OK, range.GetRow(first));
  ASSERT_EQ(EXCEL_OK, range.GetCount(count));
  EXPECT_EQ(1, first);
  EXPECT_EQ(1, count);
  ASSERT_EQ(EXCEL_OK, sheet.GetRange(L"B2:D5", CExcelVariant(), range));
  ASSERT_EQ(EXCEL_OK, range.GetCount(count));
  // B2:D5 is 3 columns by 4 rows: 12 cells, and 4 when its rows are counted.
  EXPECT_EQ(12, count);
  ASSERT_EQ(EXCEL_OK, range.GetRows(rows));
  ASSERT_EQ(EXCEL_OK, rows.GetCount(count));
  EXPECT_EQ(4, count);

  CExcelInterior interior;
  CExcelFont font;
  ASSERT_EQ(EXCEL_OK, range.GetInterior(interior));
  // Excel's palette ends at index 56, so 57 is the first one past it.
  EXPECT_EQ(EXCEL_E_ARGUMENT, interior.SetColorIndex(57));
  EXPECT_EQ(EXCEL_E_ARGUMENT, interior.SetColorIndex(L"red"));
  ASSERT_EQ(EXCEL_OK, range.GetFont(font));
  // One more than 0xFFFFFF, the largest colour that fits into three bytes.
  EXPECT_EQ(EXCEL_E_ARGUMENT, font.SetColor(0x1000000));
  // xlTop is a vertical alignment, so it is no valid value for the horizontal one.
  EXPECT_EQ(EXCEL_E_ARGUMENT, range.SetHorizontalAlignment((short)xlTop));
  EXPECT_EQ(EXCEL_E_ARGUMENT, sheet.GetRange(L"B0", CExcelVariant(), range));
  EXPECT_EQ(EXCEL_E_ARGUMENT, sheet.SetName(L"a/b"));
  // The name has 32 characters, one more than Excel allows for a sheet.
  EXPECT_EQ(EXCEL_E_ARGUMENT, sheet.SetName(L"12345678901234567890123456789012"));
  CExcelRange cells;
  ASSERT_EQ(EXCEL_OK, sheet.GetCells(cells));
  EXPECT_EQ(EXCEL_E_ARGUMENT, cells.SetItem(0, 1, L"x"));
  // The last column of an .xlsx sheet is 16384 (XFD), so this is the first one beyond it; the line
  // above tests the lower edge with row 0.
  EXPECT_EQ(EXCEL_E_ARGUMENT, cells.SetItem(1, 16385, L"x"));
  // A new workbook has no file to save to until it is saved as one.
  EXPECT_EQ(EXCEL_E_FILE, book.Save());
  EXPECT_EQ(EXCEL_E_FILE, book.SaveAs(Wide(m_folder + "/missing/x.xlsx")));

  // After Quit every object is dead, and the unsaved workbook is gone with it.
  ASSERT_EQ(EXCEL_OK, m_app.Quit());
  EXPECT_EQ(EXCEL_E_NOOBJECT, cells.SetItem(1, 1, L"x"));
  EXPECT_EQ(EXCEL_E_NOOBJECT, font.SetBold((short)1));
  // The folder exists this time, so the error comes from the dead workbook and not from the path;
  // the next check makes sure no file was made.
  EXPECT_EQ(EXCEL_E_NOOBJECT, book.SaveAs(Wide(Path("late.xlsx"))));
  EXPECT_FALSE(FileExists(Wide(Path("late.xlsx"))));
  EXPECT_EQ(EXCEL_E_NOOBJECT, m_app.GetWorkbooks(m_books));
}

}  // namespace
