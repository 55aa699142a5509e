// The spreadsheet application's automation objects, over workbooks held in memory and read from
// and written to .xlsx files. Each object is a light handle; an object got from another one
// refers to the same workbook. Every call returns EXCEL_OK or the reason it failed, where the
// automation it stands in for would raise its exception.
#pragma once

#include "platform/base/String.h"

#include <memory>

constexpr int EXCEL_OK = 0;
constexpr int EXCEL_E_NOOBJECT = 1;  // the handle is empty, released, or the application has quit
constexpr int EXCEL_E_ARGUMENT = 2;  // an argument of the wrong kind or out of range
constexpr int EXCEL_E_FILE = 3;  // the file is not a workbook, or cannot be read or written
constexpr int EXCEL_E_START = 4;  // the application cannot be started

// Constants of the automation the callers pass.
constexpr int xlCenter = -4108;
constexpr int xlLeft = -4131;
constexpr int xlRight = -4152;
constexpr int xlTop = -4160;
constexpr int xlBottom = -4107;
constexpr int xlGeneral = 1;
constexpr int xlContinuous = 1;
constexpr int xlLineStyleNone = -4142;
constexpr int xlThick = 4;
constexpr int xlColorIndexNone = -4142;
constexpr int xlColorIndexAutomatic = -4105;

// "A" for column 1, "Z" for 26, "AA" for 27 ...
CString ExcelColumnName(int column);

// An argument: a 16- or 32-bit integer, a double, a boolean, a text, or omitted.
class CExcelVariant {
public:
  enum Kind { Omitted, Short, Long, Double, Bool, Text };
  CExcelVariant() = default;
  CExcelVariant(short v) : m_kind(Short), m_number(v) {}
  CExcelVariant(int v) : m_kind(Long), m_number(v) {}
  CExcelVariant(double v) : m_kind(Double), m_number(v) {}
  CExcelVariant(bool v) : m_kind(Bool), m_number(v ? 1 : 0) {}
  CExcelVariant(const wchar_t* v) : m_kind(Text), m_text(v) {}
  CExcelVariant(const CString& v) : m_kind(Text), m_text(v) {}

  Kind GetKind() const { return m_kind; }
  bool IsOmitted() const { return m_kind == Omitted; }
  bool IsNumber() const { return m_kind == Short || m_kind == Long || m_kind == Double || m_kind == Bool; }
  double GetNumber() const { return m_number; }
  const CString& GetText() const { return m_text; }

private:
  Kind m_kind = Omitted;
  double m_number = 0.0;
  CString m_text;
};

struct ExcelApplicationState;
struct ExcelWorkbookState;
class CExcelWorkbooks;
class CExcelWorkbook;
class CExcelSheets;
class CExcelWorksheet;
class CExcelRange;
class CExcelFont;
class CExcelInterior;
class CExcelBorders;

class CExcelApplication {
public:
  // The thread's set-up for the automation, and its end; they pair like the platform's own.
  static int InitializeThread();
  static void UninitializeThread();
  // Tests: make the next starts (or thread set-ups) fail until called again with false.
  static void SetStartFailure(bool fail);
  static void SetThreadInitFailure(bool fail);

  // Only "Excel.Application" is known.
  int CreateDispatch(const wchar_t* programId);
  void ReleaseDispatch() { m_state.reset(); }

  int GetWorkbooks(CExcelWorkbooks& result);
  // Ends every open workbook without saving it.
  int Quit();
  int SetUserControl(bool value);
  int SetVisible(bool value);

private:
  std::shared_ptr<ExcelApplicationState> m_state;
};

class CExcelWorkbooks {
public:
  void ReleaseDispatch() { m_app.reset(); }
  int Add(const CExcelVariant& templateFile, CExcelWorkbook& result);
  int Close();
  int Open(const CString& fileName, CExcelWorkbook& result, const CExcelVariant& updateLinks = {},
           const CExcelVariant& readOnly = {}, const CExcelVariant& format = {},
           const CExcelVariant& password = {}, const CExcelVariant& writeResPassword = {},
           const CExcelVariant& ignoreReadOnlyRecommended = {}, const CExcelVariant& origin = {},
           const CExcelVariant& delimiter = {}, const CExcelVariant& editable = {},
           const CExcelVariant& notify = {}, const CExcelVariant& converter = {},
           const CExcelVariant& addToMru = {});

private:
  friend class CExcelApplication;
  std::shared_ptr<ExcelApplicationState> m_app;
};

class CExcelWorkbook {
public:
  void ReleaseDispatch() { m_book.reset(); }
  int GetActiveSheet(CExcelWorksheet& result);
  int Save();
  int SaveAs(const CExcelVariant& fileName, const CExcelVariant& fileFormat = {},
             const CExcelVariant& password = {}, const CExcelVariant& writeResPassword = {},
             const CExcelVariant& readOnlyRecommended = {}, const CExcelVariant& createBackup = {},
             int accessMode = 0, const CExcelVariant& conflictResolution = {},
             const CExcelVariant& addToMru = {}, const CExcelVariant& textCodepage = {},
             const CExcelVariant& textVisualLayout = {});
  int SetSaved(bool value);
  int GetSheets(CExcelSheets& result);
  int GetWorksheets(CExcelSheets& result);

private:
  friend class CExcelWorkbooks;
  std::shared_ptr<ExcelWorkbookState> m_book;
};

class CExcelSheets {
public:
  void ReleaseDispatch() { m_book.reset(); }
  // By 1-based number or by name.
  int GetItem(const CExcelVariant& index, CExcelWorksheet& result);

private:
  friend class CExcelWorkbook;
  std::shared_ptr<ExcelWorkbookState> m_book;
  bool m_worksheetsOnly = false;
};

class CExcelWorksheet {
public:
  void ReleaseDispatch() { m_book.reset(); }
  int SetName(const CString& name);
  int GetCells(CExcelRange& result);
  // "B3", "A1:C4", or two corner cells.
  int GetRange(const CExcelVariant& cell1, const CExcelVariant& cell2, CExcelRange& result);
  int GetUsedRange(CExcelRange& result);

private:
  friend class CExcelWorkbook;
  friend class CExcelSheets;
  std::shared_ptr<ExcelWorkbookState> m_book;
  int m_sheet = 0;
};

// A rectangle of cells of one sheet, rows and columns 1-based.
struct ExcelCellBlock {
  std::shared_ptr<ExcelWorkbookState> book;
  int sheet = 0;
  int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
};

class CExcelRange {
public:
  void ReleaseDispatch() { m_block.book.reset(); }
  int GetBorders(CExcelBorders& result);
  int SetColumnWidth(const CExcelVariant& width);
  // The number of cells; of a Rows collection, the number of rows.
  int GetCount(int& result);
  int GetFont(CExcelFont& result);
  int SetHorizontalAlignment(const CExcelVariant& alignment);
  int GetInterior(CExcelInterior& result);
  // The cell at that row and column counted from the range's first cell; an empty or omitted
  // value leaves it without one.
  int SetItem(const CExcelVariant& rowIndex, const CExcelVariant& columnIndex, const CExcelVariant& value);
  int GetRows(CExcelRange& result);
  // The number of the range's first row.
  int GetRow(int& result);
  int SetVerticalAlignment(const CExcelVariant& alignment);

private:
  friend class CExcelWorksheet;
  ExcelCellBlock m_block;
  bool m_rows = false;
};

class CExcelFont {
public:
  void ReleaseDispatch() { m_block.book.reset(); }
  int SetBold(const CExcelVariant& bold);
  // Blue-green-red, 0x00BBGGRR.
  int SetColor(const CExcelVariant& color);

private:
  friend class CExcelRange;
  ExcelCellBlock m_block;
};

class CExcelInterior {
public:
  void ReleaseDispatch() { m_block.book.reset(); }
  // An entry 1 to 56 of the default palette; xlColorIndexNone removes the fill.
  int SetColorIndex(const CExcelVariant& index);

private:
  friend class CExcelRange;
  ExcelCellBlock m_block;
};

class CExcelBorders {
public:
  void ReleaseDispatch() { m_block.book.reset(); }
  int SetColorIndex(const CExcelVariant& index);
  int SetLineStyle(const CExcelVariant& style);
  int SetWeight(const CExcelVariant& weight);

private:
  friend class CExcelRange;
  ExcelCellBlock m_block;
};
