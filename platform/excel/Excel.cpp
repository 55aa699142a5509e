/*
 * Answers the calls of Excel's automation model by working on a workbook through CXlsxBook.
 * Control runs from the application to its workbooks, then to a sheet and a cell block, and each
 * handle carries shared state or a copy of the block. Getters release the result, check that the
 * state is still usable and then fill it in; calls on a closed workbook or an ended application
 * return EXCEL_E_NOOBJECT. Format setters translate their argument into one XlsxFormatChange and
 * pass it to Apply. Edits stay in memory until Save or SaveAs writes the file, and closing or
 * quitting saves nothing.
 */
#include "platform/excel/Excel.h"

#include "platform/base/File.h"
#include "platform/excel/XlsxBook.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

// The application refers to its workbooks weakly because each workbook holds the application
// strongly; strong pointers both ways would keep the two alive forever. Once set, quit is not
// taken back: a new start makes a new state.
struct ExcelApplicationState {
  bool quit = false;
  bool visible = false;
  bool userControl = false;
  std::vector<std::weak_ptr<ExcelWorkbookState>> books;
};

// One state is shared by the workbook handle and the sheets and ranges obtained from it. Clearing
// open disables them all at once, while the memory lives until the last handle is gone.
struct ExcelWorkbookState {
  std::shared_ptr<ExcelApplicationState> app;
  CXlsxBook book;
  std::string localPath;  // empty until the workbook has a file
  bool open = true;
  bool readOnly = false;
  bool saved = false;
};

namespace {

// The two switches make starting or thread setup fail on demand. They hold for the whole process
// and are atomic, so one thread may set them while another starts.
std::atomic<bool> g_startFails{false};
std::atomic<bool> g_threadInitFails{false};

bool Usable(const std::shared_ptr<ExcelApplicationState>& app) { return app && !app->quit; }

bool Usable(const std::shared_ptr<ExcelWorkbookState>& book)
{
  // A workbook is usable while it is open and its application has not quit, so Quit also reaches
  // handles that know just the workbook.
  return book && book->open && Usable(book->app);
}

bool Usable(const ExcelCellBlock& block) { return Usable(block.book); }

// A whole number argument; false when the argument is no number or not whole.
bool WholeNumber(const CExcelVariant& v, int& out)
{
  // Infinity, NaN and magnitudes beyond 32 bits are turned away before the conversion to int,
  // which could not represent them.
  if (!v.IsNumber() || !std::isfinite(v.GetNumber()) || std::fabs(v.GetNumber()) > 2147483647.0) return false;
  out = (int)std::lround(v.GetNumber());
  // The tolerance absorbs floating-point noise: 3.0000000001 passes as 3, while 3.5 rounds to 4
  // and fails by 0.5. The output has been written even when the result is false, so callers must
  // check the result first.
  return std::fabs(v.GetNumber() - out) < 1e-9;
}

// Palette entry k of the default palette is indexed colour k + 7 of the file.
bool PaletteIndex(const CExcelVariant& v, int& indexed)
{
  int k;
  if (!WholeNumber(v, k)) return false;
  // The result is -1 for no colour, 64 for automatic and 8 to 63 for the palette: entry 1 gives 8,
  // entry 3 gives 10, entry 56 gives 63. Entry 0 and entries above 56 are refused.
  if (k == xlColorIndexNone) indexed = -1;
  else if (k == xlColorIndexAutomatic) indexed = 64;
  else if (k >= 1 && k <= 56) indexed = k + 7;
  else return false;
  return true;
}

int Apply(const ExcelCellBlock& block, const XlsxFormatChange& change)
{
  // This check has to come first, since the next statement dereferences the block's workbook,
  // which is null in an empty handle.
  if (!Usable(block)) return EXCEL_E_NOOBJECT;
  return block.book->book.ApplyFormat(block.sheet, block.firstRow, block.firstColumn, block.lastRow,
                                      block.lastColumn, change)
             ? EXCEL_OK
             : EXCEL_E_ARGUMENT;
}

bool Alignment(const CExcelVariant& v, bool horizontal, std::string& out)
{
  int code;
  if (!WholeNumber(v, code)) return false;
  // Center and justify hold for both directions. For the other codes the flag decides: xlTop with
  // horizontal set still fills the output but returns false, and the caller reports a bad
  // argument.
  switch (code) {
  case xlCenter: out = "center"; return true;
  case -4130: out = "justify"; return true;
  case xlLeft: out = "left"; return horizontal;
  case xlRight: out = "right"; return horizontal;
  case xlGeneral: out = "general"; return horizontal;
  case 5: out = "fill"; return horizontal;
  case 7: out = "centerContinuous"; return horizontal;
  case xlTop: out = "top"; return !horizontal;
  case xlBottom: out = "bottom"; return !horizontal;
  default: return false;
  }
}

}  // namespace

CString ExcelColumnName(int column) { return CString(CXlsxBook::ColumnName(column).c_str()); }

// There is no per-thread state to prepare, so the switch alone decides the result, and the
// counterpart has nothing to undo.
int CExcelApplication::InitializeThread() { return g_threadInitFails ? EXCEL_E_START : EXCEL_OK; }
void CExcelApplication::UninitializeThread() {}
void CExcelApplication::SetStartFailure(bool fail) { g_startFails = fail; }
void CExcelApplication::SetThreadInitFailure(bool fail) { g_threadInitFails = fail; }

int CExcelApplication::CreateDispatch(const wchar_t* programId)
{
  // The old state is let go before the checks, so a failed start leaves the handle empty.
  // Workbooks still held from that state keep it alive and are not closed by this.
  m_state.reset();
  // The null test must precede the comparison, which builds a string from the pointer.
  if (g_startFails || !programId || CString(programId) != L"Excel.Application") return EXCEL_E_START;
  m_state = std::make_shared<ExcelApplicationState>();
  return EXCEL_OK;
}

int CExcelApplication::GetWorkbooks(CExcelWorkbooks& result)
{
  // Releasing before the check means a failed call cannot leave an earlier object in the result;
  // the other getters follow the same order.
  result.ReleaseDispatch();
  if (!Usable(m_state)) return EXCEL_E_NOOBJECT;
  result.m_app = m_state;
  return EXCEL_OK;
}

int CExcelApplication::Quit()
{
  if (!Usable(m_state)) return EXCEL_E_NOOBJECT;
  // An entry whose workbook has lost its last handle locks to null and is skipped. The others are
  // marked closed, which also disables their sheets and ranges.
  for (auto& weak : m_state->books)
    if (auto book = weak.lock()) book->open = false;
  m_state->books.clear();
  // From here on the application's handles fail the usability check, so a second Quit returns
  // EXCEL_E_NOOBJECT.
  m_state->quit = true;
  return EXCEL_OK;
}

int CExcelApplication::SetUserControl(bool value)
{
  if (!Usable(m_state)) return EXCEL_E_NOOBJECT;
  m_state->userControl = value;
  return EXCEL_OK;
}

int CExcelApplication::SetVisible(bool value)
{
  if (!Usable(m_state)) return EXCEL_E_NOOBJECT;
  m_state->visible = value;
  return EXCEL_OK;
}

int CExcelWorkbooks::Add(const CExcelVariant& templateFile, CExcelWorkbook& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_app)) return EXCEL_E_NOOBJECT;
  if (!templateFile.IsOmitted()) return EXCEL_E_ARGUMENT;  // templates are not used by the system
  auto book = std::make_shared<ExcelWorkbookState>();
  book->app = m_app;
  // The new workbook has no path yet, so Save returns EXCEL_E_FILE until a SaveAs has given it
  // one.
  book->book.CreateNew("Sheet1");
  // Registering the workbook is what lets Close and Quit reach it later.
  m_app->books.push_back(book);
  result.m_book = book;
  return EXCEL_OK;
}

int CExcelWorkbooks::Close()
{
  if (!Usable(m_app)) return EXCEL_E_NOOBJECT;
  // All workbooks are closed but the application runs on, so this collection can still add or open
  // others.
  for (auto& weak : m_app->books)
    if (auto book = weak.lock()) book->open = false;
  m_app->books.clear();
  return EXCEL_OK;
}

int CExcelWorkbooks::Open(const CString& fileName, CExcelWorkbook& result, const CExcelVariant&,
                          const CExcelVariant& readOnly, const CExcelVariant&, const CExcelVariant&,
                          const CExcelVariant&, const CExcelVariant&, const CExcelVariant&,
                          const CExcelVariant&, const CExcelVariant&, const CExcelVariant&,
                          const CExcelVariant&, const CExcelVariant&)
{
  // The unnamed parameters are accepted for the sake of the automation's signature and have no
  // effect.
  result.ReleaseDispatch();
  if (!Usable(m_app)) return EXCEL_E_NOOBJECT;
  if (!FileExists(fileName)) return EXCEL_E_FILE;
  auto book = std::make_shared<ExcelWorkbookState>();
  book->app = m_app;
  book->localPath = MapPath(fileName);
  // A number other than 0 asks for read-only; an omitted or text argument does not. The flag
  // blocks Save, while SaveAs remains possible.
  book->readOnly = readOnly.IsNumber() && readOnly.GetNumber() != 0;
  // Loading comes before the registration, so a file that cannot be read leaves no entry behind
  // and the result stays empty.
  if (!book->book.Load(book->localPath)) return EXCEL_E_FILE;
  m_app->books.push_back(book);
  result.m_book = book;
  return EXCEL_OK;
}

int CExcelWorkbook::GetActiveSheet(CExcelWorksheet& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  const int sheet = m_book->book.ActiveSheet();
  // The active sheet must be a readable worksheet to be written to.
  int r1, c1, r2, c2;
  // The used range serves purely as a test of readability here; its corners are not used.
  if (!m_book->book.IsWorksheet(sheet) || !m_book->book.GetUsedRange(sheet, r1, c1, r2, c2)) return EXCEL_E_FILE;
  result.m_book = m_book;
  result.m_sheet = sheet;
  return EXCEL_OK;
}

int CExcelWorkbook::Save()
{
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // A workbook without a file, or one opened read-only, cannot be saved in place.
  if (m_book->localPath.empty() || m_book->readOnly) return EXCEL_E_FILE;
  if (!m_book->book.Save(m_book->localPath)) return EXCEL_E_FILE;
  m_book->saved = true;
  return EXCEL_OK;
}

int CExcelWorkbook::SaveAs(const CExcelVariant& fileName, const CExcelVariant&, const CExcelVariant&,
                           const CExcelVariant&, const CExcelVariant&, const CExcelVariant&, int,
                           const CExcelVariant&, const CExcelVariant&, const CExcelVariant&,
                           const CExcelVariant&)
{
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // Of all the arguments just the file name counts, and it must be a text that is not empty.
  if (fileName.GetKind() != CExcelVariant::Text || fileName.GetText().IsEmpty()) return EXCEL_E_ARGUMENT;
  const std::string local = MapPath(fileName.GetText());
  if (!m_book->book.Save(local)) return EXCEL_E_FILE;
  // The workbook moves to the new file after the write has succeeded, and a later Save goes there.
  // After a failed write the old path and the read-only flag still hold.
  m_book->localPath = local;
  m_book->readOnly = false;
  m_book->saved = true;
  return EXCEL_OK;
}

int CExcelWorkbook::SetSaved(bool value)
{
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // This sets the flag and writes nothing to the file.
  m_book->saved = value;
  return EXCEL_OK;
}

int CExcelWorkbook::GetSheets(CExcelSheets& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  result.m_book = m_book;
  result.m_worksheetsOnly = false;
  return EXCEL_OK;
}

int CExcelWorkbook::GetWorksheets(CExcelSheets& result)
{
  const int rc = GetSheets(result);
  // The flag must be set after GetSheets, which clears it.
  result.m_worksheetsOnly = true;
  return rc;
}

int CExcelSheets::GetItem(const CExcelVariant& index, CExcelWorksheet& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  CXlsxBook& book = m_book->book;
  int sheet = -1;
  if (index.GetKind() == CExcelVariant::Text) {
    sheet = book.FindSheet(index.GetText().ToUtf8());
    // A name that belongs to another kind of sheet counts as not found in the worksheets
    // collection, but gives EXCEL_E_FILE below when asked of all sheets.
    if (sheet >= 0 && m_worksheetsOnly && !book.IsWorksheet(sheet)) sheet = -1;
  } else {
    int n;
    if (!WholeNumber(index, n)) return EXCEL_E_ARGUMENT;
    // Numbers count from 1 over the sheets this collection shows. With a chart first and two
    // worksheets after it, number 1 of the worksheets is sheet 1 of the book, as the chart does
    // not lower n. A number of 0 or less, or one past the end, leaves sheet at -1.
    for (int i = 0; i < book.SheetCount() && sheet < 0; ++i)
      if ((!m_worksheetsOnly || book.IsWorksheet(i)) && --n == 0) sheet = i;
  }
  if (sheet < 0) return EXCEL_E_ARGUMENT;
  // Reached by the collection of all sheets when the index hits something other than a worksheet,
  // which a worksheet handle cannot stand for.
  if (!book.IsWorksheet(sheet)) return EXCEL_E_FILE;
  result.m_book = m_book;
  result.m_sheet = sheet;
  return EXCEL_OK;
}

int CExcelWorksheet::SetName(const CString& name)
{
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  return m_book->book.RenameSheet(m_sheet, name.ToUtf8()) ? EXCEL_OK : EXCEL_E_ARGUMENT;
}

int CExcelWorksheet::GetCells(CExcelRange& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // Blocks are counted from 1 with both ends included; these are the 1048576 rows and 16384
  // columns of an xlsx sheet.
  result.m_block = ExcelCellBlock{m_book, m_sheet, 1, 1, 1048576, 16384};
  result.m_rows = false;
  return EXCEL_OK;
}

int CExcelWorksheet::GetRange(const CExcelVariant& cell1, const CExcelVariant& cell2, CExcelRange& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // Both corners are references in text form; the second may be left out.
  if (cell1.GetKind() != CExcelVariant::Text || (!cell2.IsOmitted() && cell2.GetKind() != CExcelVariant::Text))
    return EXCEL_E_ARGUMENT;
  std::string first = cell1.GetText().ToUtf8(), second;
  const size_t colon = first.find(':');
  // A reference such as "B2:D5" brings both corners in one argument and is split at the colon.
  if (colon != std::string::npos) {
    second = first.substr(colon + 1);
    first.resize(colon);
  }
  if (!cell2.IsOmitted()) {
    // A second argument on top of a reference that already has two corners would be ambiguous.
    if (!second.empty()) return EXCEL_E_ARGUMENT;
    second = cell2.GetText().ToUtf8();
  }
  // A single reference makes a block of one cell.
  if (second.empty()) second = first;
  int r1, c1, r2, c2;
  if (!CXlsxBook::ParseReference(first, r1, c1) || !CXlsxBook::ParseReference(second, r2, c2))
    return EXCEL_E_ARGUMENT;
  // The corners may come in either order: "D5:B2" gives rows 2 to 5 and columns 2 to 4, the same
  // as "B2:D5". GetCount and the formatting rely on first not exceeding last.
  result.m_block = ExcelCellBlock{m_book, m_sheet, std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  result.m_rows = false;
  return EXCEL_OK;
}

int CExcelWorksheet::GetUsedRange(CExcelRange& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_book)) return EXCEL_E_NOOBJECT;
  // The corners are read into a local block, so a failure does not leave half of them in the
  // result.
  ExcelCellBlock block{m_book, m_sheet};
  if (!m_book->book.GetUsedRange(m_sheet, block.firstRow, block.firstColumn, block.lastRow, block.lastColumn))
    return EXCEL_E_FILE;
  result.m_block = block;
  result.m_rows = false;
  return EXCEL_OK;
}

int CExcelRange::GetBorders(CExcelBorders& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  // The borders get a copy of the block and stay with these cells even if the range handle is
  // pointed elsewhere later.
  result.m_block = m_block;
  return EXCEL_OK;
}

int CExcelRange::SetColumnWidth(const CExcelVariant& width)
{
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  if (!width.IsNumber()) return EXCEL_E_ARGUMENT;
  // The width applies to the block's columns as a whole; its rows play no part.
  return m_block.book->book.SetColumnWidth(m_block.sheet, m_block.firstColumn, m_block.lastColumn, width.GetNumber())
             ? EXCEL_OK
             : EXCEL_E_ARGUMENT;
}

int CExcelRange::GetCount(int& result)
{
  result = 0;
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  const long long rows = m_block.lastRow - m_block.firstRow + 1;
  // The product is formed in 64 bits: a whole sheet has 1048576 * 16384 = 17179869184 cells, far
  // beyond an int.
  const long long cells = rows * (m_block.lastColumn - m_block.firstColumn + 1);
  // A whole sheet has more cells than a 32-bit count holds, as in the automation.
  if (!m_rows && cells > 2147483647LL) return EXCEL_E_ARGUMENT;
  // The block B2:D5 counts as 12 cells, or as 4 after GetRows. A whole sheet can still be counted
  // by rows.
  result = (int)(m_rows ? rows : cells);
  return EXCEL_OK;
}

int CExcelRange::GetFont(CExcelFont& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  result.m_block = m_block;
  return EXCEL_OK;
}

int CExcelRange::SetHorizontalAlignment(const CExcelVariant& alignment)
{
  XlsxFormatChange change;
  std::string value;
  // A lost object takes precedence over a bad argument, although the argument is examined first;
  // the other format setters report in the same order.
  if (!Alignment(alignment, true, value)) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  change.horizontal = value;
  return Apply(m_block, change);
}

int CExcelRange::SetVerticalAlignment(const CExcelVariant& alignment)
{
  XlsxFormatChange change;
  std::string value;
  if (!Alignment(alignment, false, value)) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  change.vertical = value;
  return Apply(m_block, change);
}

int CExcelRange::GetInterior(CExcelInterior& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  result.m_block = m_block;
  return EXCEL_OK;
}

int CExcelRange::SetItem(const CExcelVariant& rowIndex, const CExcelVariant& columnIndex, const CExcelVariant& value)
{
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  int row, column;
  if (!WholeNumber(rowIndex, row) || !WholeNumber(columnIndex, column) || row < 1 || column < 1)
    return EXCEL_E_ARGUMENT;
  // Cells are filled with text alone, so a number has to be passed as its digits.
  if (!value.IsOmitted() && value.GetKind() != CExcelVariant::Text) return EXCEL_E_ARGUMENT;
  // Indices are relative to the block's first cell and count from 1: in a block starting at C5,
  // row 2 and column 1 mean C6. The sum is taken in 64 bits because a large index plus the offset
  // could overflow an int.
  const long long r = (long long)m_block.firstRow + row - 1, c = (long long)m_block.firstColumn + column - 1;
  // The limit is the sheet's edge and not the block's, so an index may address cells outside the
  // block.
  if (r > 1048576 || c > 16384) return EXCEL_E_ARGUMENT;
  return m_block.book->book.SetText(m_block.sheet, (int)r, (int)c, value.GetText().ToUtf8()) ? EXCEL_OK
                                                                                              : EXCEL_E_FILE;
}

int CExcelRange::GetRows(CExcelRange& result)
{
  result.ReleaseDispatch();
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  result.m_block = m_block;
  // The cells stay the same; the flag makes GetCount return rows instead of cells.
  result.m_rows = true;
  return EXCEL_OK;
}

int CExcelRange::GetRow(int& result)
{
  result = 0;
  if (!Usable(m_block)) return EXCEL_E_NOOBJECT;
  result = m_block.firstRow;
  return EXCEL_OK;
}

int CExcelFont::SetBold(const CExcelVariant& bold)
{
  XlsxFormatChange change;
  if (!bold.IsNumber()) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  // Numbers other than 0 switch bold on, and 0 switches it off.
  change.bold = bold.GetNumber() != 0;
  return Apply(m_block, change);
}

int CExcelFont::SetColor(const CExcelVariant& color)
{
  int bgr;
  // A colour has 24 bits, so negative numbers and those above 0xFFFFFF are refused.
  if (!WholeNumber(color, bgr) || bgr < 0 || bgr > 0xFFFFFF) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  char argb[16];
  // The automation keeps red in the lowest byte while the file wants alpha, red, green, blue, so
  // the bytes are reversed behind an opaque FF: 0x336699 becomes "FF996633".
  std::snprintf(argb, sizeof argb, "FF%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  XlsxFormatChange change;
  change.fontRgb = argb;
  return Apply(m_block, change);
}

int CExcelInterior::SetColorIndex(const CExcelVariant& index)
{
  int indexed;
  if (!PaletteIndex(index, indexed)) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  XlsxFormatChange change;
  // No colour is allowed for a fill and goes on as -1, unlike for borders.
  change.fillIndexed = indexed;
  return Apply(m_block, change);
}

int CExcelBorders::SetColorIndex(const CExcelVariant& index)
{
  int indexed;
  // The negative index that stands for no colour is refused for borders, while automatic passes as
  // 64.
  if (!PaletteIndex(index, indexed) || indexed < 0) return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  XlsxFormatChange change;
  change.borderIndexed = indexed;
  return Apply(m_block, change);
}

int CExcelBorders::SetLineStyle(const CExcelVariant& style)
{
  int code;
  // Codes outside this list stop here; an accepted one is handed on unchanged, so a new style has
  // to be added here as well as understood by ApplyFormat.
  if (!WholeNumber(style, code) || (code != xlContinuous && code != xlLineStyleNone && code != -4115 &&
                                    code != -4118 && code != -4119 && code != 4))
    return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  XlsxFormatChange change;
  change.borderLineStyle = code;
  return Apply(m_block, change);
}

int CExcelBorders::SetWeight(const CExcelVariant& weight)
{
  int code;
  // Weights are filtered the same way as line styles and passed on as the automation's own code.
  if (!WholeNumber(weight, code) || (code != 1 && code != 2 && code != -4138 && code != xlThick))
    return Usable(m_block) ? EXCEL_E_ARGUMENT : EXCEL_E_NOOBJECT;
  XlsxFormatChange change;
  change.borderWeight = code;
  return Apply(m_block, change);
}
