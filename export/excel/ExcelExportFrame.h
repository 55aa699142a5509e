// The one frame of every spreadsheet export: start the spreadsheet application, open the
// workbook or create it with its formatted header row, find the row after the used range, write
// the row's cells, save and quit. The sheets give only their columns and the row's texts.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <vector>

class CPatient;

// The workbook files, in the folder of the system ini key "Export Excel Folder".
extern const wchar_t* const kWFExamsWorkbook;  // "\620PatientsWFExams.xlsx"
extern const wchar_t* const kWFRecordWorkbook;  // "\610WFSpreadsheetRec.xlsx"
extern const wchar_t* const kCTExamsWorkbook;  // "\620PatientsCTExams.xlsx"
extern const wchar_t* const kCTRecordWorkbook;  // "\610CTSpreadsheetRec.xlsx"
extern const wchar_t* const kWFCTExamsWorkbook;  // "\620PatientsWFCTExams.xlsx"
extern const wchar_t* const kWFCTRecordWorkbook;  // "\610WFCTSpreadsheetRec.xlsx"

// The full path of a workbook of that name.
CString ExcelWorkbookPath(const wchar_t* name);

struct ExcelColumn {
  CString header;
  int width = 12;  // character widths
  int colorIndex = 40;  // palette entry of the header cell's fill
  bool headerOnly = false;  // never written in a data row
};

struct ExcelSheetDescription {
  const wchar_t* sheetName;
  const wchar_t* startFailureText;  // shown when the thread's automation set-up fails
  std::vector<ExcelColumn> columns;
  std::vector<int> writeOrder;  // the data row's columns (1-based) in writing order; empty: left to right
};

struct ExcelCell {
  CString text;
  bool write = true;  // false: a column written only when chosen, not chosen
};

// Fills one cell per column; called once the application runs and before any cell is written.
using ExcelRowBuilder = std::function<void(const CPatient& patient, std::vector<ExcelCell>& row)>;

// 0 written and saved (kept, while a session stands); -1 no patient with that GUID; -2 the
// application cannot be started (the automatic record is switched off); -3 the workbook cannot
// be opened or saved.
int ExportRowToExcel(const GUID& patientId, const ExcelSheetDescription& sheet, const ExcelRowBuilder& build,
                     CString path);

// While one stands, the rows this thread writes keep their workbooks open, and each workbook is
// saved once when the session ends: an export of many exams then reads and writes each file once
// rather than once a row. The files come out as row-by-row writing leaves them.
class ExcelExportSession {
public:
  ExcelExportSession();
  ~ExcelExportSession();
  ExcelExportSession(const ExcelExportSession&) = delete;
  ExcelExportSession& operator=(const ExcelExportSession&) = delete;

  // Saves and closes every workbook in it, each failure with its box; false when one failed.
  // Rows written afterwards are saved one by one again.
  bool End();

  struct OpenWorkbook;

private:
  friend int ExportRowToExcel(const GUID&, const ExcelSheetDescription&, const ExcelRowBuilder&, CString);
  std::vector<std::unique_ptr<OpenWorkbook>> m_books;
  ExcelExportSession* m_outer = nullptr;
  bool m_ended = false;
};

// Before a record into an existing workbook: while another program holds it, "Please close "
// and the path, with OK to look again and Cancel to skip the record. False when skipped.
bool WaitUntilWorkbookClosed(const CString& path);
// A workbook is in use while a lock file stands beside it or it cannot be opened for reading
// and writing.
bool IsWorkbookInUse(const CString& path);
