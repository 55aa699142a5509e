#include "export/excel/ExcelExportFrame.h"

#include "database/Database.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/excel/Excel.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

const wchar_t* const kWFExamsWorkbook = L"\\620PatientsWFExams.xlsx";
const wchar_t* const kWFRecordWorkbook = L"\\610WFSpreadsheetRec.xlsx";
const wchar_t* const kCTExamsWorkbook = L"\\620PatientsCTExams.xlsx";
const wchar_t* const kCTRecordWorkbook = L"\\610CTSpreadsheetRec.xlsx";
const wchar_t* const kWFCTExamsWorkbook = L"\\620PatientsWFCTExams.xlsx";
const wchar_t* const kWFCTRecordWorkbook = L"\\610WFCTSpreadsheetRec.xlsx";

CString ExcelWorkbookPath(const wchar_t* name)
{
  return ReadIniString(g_SystemIniSection, L"Export Excel Folder", g_SystemIniPath) + name;
}

namespace {

// Every automation object of one export, released together.
struct ExportObjects {
  CExcelApplication app;
  CExcelWorkbooks books;
  CExcelWorkbook book;
  CExcelSheets sheets;
  CExcelWorksheet sheet;
  CExcelRange range;

  // Releases everything, quits the application and ends the thread's automation.
  void End()
  {
    range.ReleaseDispatch();
    sheet.ReleaseDispatch();
    sheets.ReleaseDispatch();
    book.ReleaseDispatch();
    books.ReleaseDispatch();
    app.Quit();
    app.ReleaseDispatch();
    CExcelApplication::UninitializeThread();
  }
};

// The header row of a new workbook: each header cell formatted, then the texts.
bool WriteHeader(ExportObjects& x, const ExcelSheetDescription& description)
{
  const int count = (int)description.columns.size();
  for (int c = 1; c <= count; ++c) {
    const ExcelColumn& column = description.columns[c - 1];
    const CString name = ExcelColumnName(c) + L"1";
    CExcelFont font;
    CExcelInterior interior;
    CExcelBorders borders;
    if (x.sheet.GetRange(name, name, x.range) != EXCEL_OK ||
        x.range.SetColumnWidth(column.width) != EXCEL_OK || x.range.GetFont(font) != EXCEL_OK ||
        font.SetBold((short)1) != EXCEL_OK || font.SetColor(0xFF0000) != EXCEL_OK ||
        x.range.SetHorizontalAlignment((short)xlCenter) != EXCEL_OK ||
        x.range.SetVerticalAlignment((short)xlCenter) != EXCEL_OK || x.range.GetInterior(interior) != EXCEL_OK ||
        interior.SetColorIndex(column.colorIndex) != EXCEL_OK || x.range.GetBorders(borders) != EXCEL_OK ||
        borders.SetColorIndex(1) != EXCEL_OK || borders.SetLineStyle(xlContinuous) != EXCEL_OK ||
        borders.SetWeight(xlThick) != EXCEL_OK)
      return false;
  }
  if (x.sheet.GetCells(x.range) != EXCEL_OK) return false;
  for (int c = 1; c <= count; ++c)
    if (x.range.SetItem(1, c, description.columns[c - 1].header) != EXCEL_OK) return false;
  return true;
}

}  // namespace

struct ExcelExportSession::OpenWorkbook {
  CString path;
  bool existing = false;
  bool ready = false;  // opened, or created with its header row
  bool fresh = false;  // created by this row: its data row is the second
  ExportObjects x;
};

namespace {

thread_local ExcelExportSession* t_session = nullptr;

using OpenWorkbook = ExcelExportSession::OpenWorkbook;

// The thread's automation and the application; false when it cannot be started (boxes shown).
bool StartApplication(const ExcelSheetDescription& description, OpenWorkbook& b)
{
  if (CExcelApplication::InitializeThread() != EXCEL_OK) InfoBox(description.startFailureText);
  if (b.x.app.CreateDispatch(L"Excel.Application") != EXCEL_OK) {
    InfoBox(L"Excel application failed.");
    InfoBox(L"Please install Excel on your computer for Excel export.");
    CExcelApplication::UninitializeThread();
    g_Settings.autoExcelRecord = 0;
    return false;
  }
  return true;
}

// An existing workbook opened (false when it cannot be: box shown, everything ended), or a new
// one created with its header row (a failure there is the row's save failure).
bool OpenOrCreate(const ExcelSheetDescription& description, const CString& path, OpenWorkbook& b)
{
  ExportObjects& x = b.x;
  x.app.SetVisible(false);
  x.app.SetUserControl(true);
  b.path = path;
  b.existing = FileExists(path) != FALSE;
  if (b.existing) {
    if (x.app.GetWorkbooks(x.books) != EXCEL_OK || x.books.Open(path, x.book) != EXCEL_OK ||
        x.book.GetWorksheets(x.sheets) != EXCEL_OK || x.book.GetActiveSheet(x.sheet) != EXCEL_OK) {
      x.books.Close();
      x.End();
      InfoBox(L"Excel file open failed");
      return false;
    }
    b.ready = true;
    return true;
  }
  b.fresh = true;
  b.ready = x.app.GetWorkbooks(x.books) == EXCEL_OK && x.books.Add(CExcelVariant(), x.book) == EXCEL_OK &&
            x.book.GetSheets(x.sheets) == EXCEL_OK && x.sheets.GetItem((short)1, x.sheet) == EXCEL_OK &&
            x.sheet.SetName(description.sheetName) == EXCEL_OK && WriteHeader(x, description);
  return true;
}

// The row's cells after the used range (the second row of a workbook just created).
bool WriteRow(OpenWorkbook& b, const ExcelSheetDescription& description, const std::vector<ExcelCell>& row)
{
  ExportObjects& x = b.x;
  int dataRow = 2;
  bool ok = b.ready;
  if (ok && !b.fresh) {
    // The row after the used range's last row, wherever the range starts.
    CExcelRange rows;
    int first = 0, rowCount = 0;
    ok = x.sheet.GetUsedRange(x.range) == EXCEL_OK && x.range.GetRow(first) == EXCEL_OK &&
         x.range.GetRows(rows) == EXCEL_OK && rows.GetCount(rowCount) == EXCEL_OK &&
         x.sheet.GetCells(x.range) == EXCEL_OK;
    dataRow = first + rowCount;
  }
  b.fresh = false;
  const int count = (int)description.columns.size();
  std::vector<int> order = description.writeOrder;
  if (order.empty())
    for (int c = 1; c <= count; ++c) order.push_back(c);
  for (int c : order) {
    if (!ok) break;
    if (c < 1 || c > count || description.columns[c - 1].headerOnly || !row[c - 1].write) continue;
    ok = x.range.SetItem(dataRow, c, row[c - 1].text) == EXCEL_OK;
  }
  return ok;
}

// Saves (a new workbook under its path) and ends everything; false when saving failed.
bool SaveAndClose(OpenWorkbook& b)
{
  ExportObjects& x = b.x;
  bool ok = b.ready;
  if (ok)
    ok = b.existing ? x.book.Save() == EXCEL_OK && x.book.SetSaved(true) == EXCEL_OK
                    : x.book.SaveAs(CString(b.path), {}, {}, {}, {}, {}, 0) == EXCEL_OK;
  x.End();
  return ok;
}

}  // namespace

int ExportRowToExcel(const GUID& patientId, const ExcelSheetDescription& description, const ExcelRowBuilder& build,
                     CString path)
{
  const CPatient* patient = FindPatient(patientId);
  if (!patient) {
    ErrorBox(L"No patient associated with the exam.");
    return -1;
  }
  ExcelExportSession* session = t_session;
  OpenWorkbook* book = nullptr;
  if (session)
    for (auto& b : session->m_books)
      if (b->path == path) book = b.get();
  std::unique_ptr<OpenWorkbook> opened;
  if (!book) {
    opened = std::make_unique<OpenWorkbook>();
    if (!StartApplication(description, *opened)) return -2;
  }

  // Every value is known before the first cell is written.
  const int count = (int)description.columns.size();
  std::vector<ExcelCell> row(count);
  build(*patient, row);
  row.resize(count);

  if (opened) {
    if (!OpenOrCreate(description, path, *opened)) return -3;
    book = opened.get();
  }
  bool ok = WriteRow(*book, description, row);
  if (session) {
    // A workbook that took no row stays as it was on disk.
    if (opened && ok) session->m_books.push_back(std::move(opened));
    else if (opened) opened->x.End();
  } else if (ok) {
    ok = SaveAndClose(*book);
  } else {
    book->x.End();
  }
  if (!ok) {
    InfoBox(L"Excel file save failed");
    return -3;
  }
  return 0;
}

ExcelExportSession::ExcelExportSession() : m_outer(t_session) { t_session = this; }

ExcelExportSession::~ExcelExportSession() { End(); }

bool ExcelExportSession::End()
{
  if (m_ended) return true;
  m_ended = true;
  if (t_session == this) t_session = m_outer;
  bool ok = true;
  for (auto& b : m_books)
    if (!SaveAndClose(*b)) {
      InfoBox(L"Excel file save failed");
      ok = false;
    }
  m_books.clear();
  return ok;
}

bool IsWorkbookInUse(const CString& path)
{
  if (!FileExists(path)) return false;
  const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  const CString folder = path.Left(slash + 1), name = path.Mid(slash + 1);
  if (FileExists(folder + L"~$" + name) || FileExists(folder + L".~lock." + name + L"#")) return true;
  const int fd = open(MapPath(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  close(fd);
  return false;
}

bool WaitUntilWorkbookClosed(const CString& path)
{
  while (IsWorkbookInUse(path)) {
    if (MessageBox(nullptr, L"Please close " + path, L"Information",
                   MB_OKCANCEL | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL) != IDOK)
      return false;
  }
  return true;
}
