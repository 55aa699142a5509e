// The workbook reader: a whole package, or (first byte nonzero) a sheet part placed in a
// package, then the reads and writes the exports make. Built with KORVANE_FUZZ_APPEND, the
// sequence of an export that appends to an existing record: open, find the last row, append,
// save, and open the saved workbook again.
#include "foundation/ZipFileWriter.h"
#include "platform/base/File.h"
#include "platform/excel/Excel.h"
#include "platform/excel/XlsxBook.h"
#include "tools/fuzz/FuzzSupport.h"

#include <string>

namespace {

// Fixed parts of a package with one sheet, for inputs that carry sheet XML alone. Their references
// must agree: the root relationship leads to xl/workbook.xml, whose sheet S names rId1, and
// kWorkbookRels resolves that to worksheets/sheet1.xml, the name the input is stored under.
const char kTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
const char kRootRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";
const char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kWorkbookRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "</Relationships>";

}  // namespace

// The first byte selects the form and is not part of the content: zero writes the rest as the
// whole workbook file, anything else wraps it as the sheet part. Either way the result is the same
// fuzz.xlsx, which the build's variant then opens, edits and saves in place.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static bool folder = CreateDirectoryTree(L"C:\\Halden");
  (void)folder;
  const CString file = L"C:\\Halden\\fuzz.xlsx";
  if (size == 0) return 0;
  if (data[0] == 0) {
    if (!fuzz::WriteInput(file, data + 1, size - 1)) return 0;
  } else {
    CZipFileWriter zip(MapPath(file));
    // sizeof counts the literal's terminating zero; the minus 1 keeps that byte out of the XML
    // part.
    zip.Add("[Content_Types].xml", kTypes, sizeof kTypes - 1);
    zip.Add("_rels/.rels", kRootRels, sizeof kRootRels - 1);
    zip.Add("xl/workbook.xml", kWorkbook, sizeof kWorkbook - 1);
    zip.Add("xl/_rels/workbook.xml.rels", kWorkbookRels, sizeof kWorkbookRels - 1);
    zip.Add("xl/worksheets/sheet1.xml", data + 1, size - 1);
    if (!zip.Close()) return 0;
  }
#ifdef KORVANE_FUZZ_APPEND
  {
    CExcelApplication app;
    CExcelWorkbooks books;
    CExcelWorkbook workbook;
    CExcelSheets sheets;
    CExcelWorksheet sheet;
    CExcelRange used, rows, cells;
    int first = 0, count = 0;
    // Each call fills the object or number the next one needs, so the chain stops at the first
    // failure and ok stays false.
    bool ok = app.CreateDispatch(L"Excel.Application") == EXCEL_OK && app.GetWorkbooks(books) == EXCEL_OK &&
              books.Open(file, workbook) == EXCEL_OK && workbook.GetWorksheets(sheets) == EXCEL_OK &&
              workbook.GetActiveSheet(sheet) == EXCEL_OK && sheet.GetUsedRange(used) == EXCEL_OK &&
              used.GetRow(first) == EXCEL_OK && used.GetRows(rows) == EXCEL_OK && rows.GetCount(count) == EXCEL_OK &&
              sheet.GetCells(cells) == EXCEL_OK;
    // A used range that starts at row 3 and has 4 rows ends at row 6, so 3 + 4 = 7 is the first
    // row below it.
    for (int c = 1; ok && c <= 3; ++c) ok = cells.SetItem(first + count, c, L"appended") == EXCEL_OK;
    ok = ok && workbook.Save() == EXCEL_OK && workbook.SetSaved(true) == EXCEL_OK;
    app.Quit();
    // An input refused at some step ends here, after Quit, so the trap below is reached only when
    // the save reported success.
    if (!ok) return 0;
  }
  CXlsxBook again;
  if (!again.Load(MapPath(file))) __builtin_trap();  // a workbook saved by the export must open again
  int top, left, bottom, right;
  if (again.GetUsedRange(again.ActiveSheet(), top, left, bottom, right)) again.GetText(again.ActiveSheet(), bottom, 1);
  return 0;
#else
  CXlsxBook book;
  if (!book.Load(MapPath(file))) return 0;
  const int sheet = book.ActiveSheet();
  int r1, c1, r2, c2;
  if (book.GetUsedRange(sheet, r1, c1, r2, c2)) {
    // r2 is the last used row itself, not a count, so r2 + 1 is the row below the data.
    book.SetText(sheet, r2 + 1, 1, "appended");
    book.SetColumnWidth(sheet, 2, 3, 20.0);
    book.Save(MapPath(file));
    book.GetText(sheet, 1, 1);
    XlsxFormatChange change;
    change.bold = true;
    change.borderLineStyle = 1;
    book.ApplyFormat(sheet, 1, 1, 1, 2, change);
    // Empties the text of a cell that was just formatted, so the second save covers a cell with a
    // format but no text.
    book.SetText(sheet, 1, 1, "");
    book.Save(MapPath(file));
  }
#endif
  return 0;
}
