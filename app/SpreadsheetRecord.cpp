// The automatic spreadsheet record: the column-choice question, the workbook of the exam kind
// and the wait for a workbook that cannot be written.
#include "app/SpreadsheetRecord.h"

#include "app/MainWnd.h"
#include "export/excel/ExcelExportFrame.h"
#include "export/excel/ExcelSettingsDlg.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "settings/Settings.h"

#include <memory>

namespace {

const wchar_t kNotSavedText[] = L"The exam will not be saved to excel file.";

const wchar_t* WorkbookName(RecordWorkbook which)
{
  switch (which) {
  case RecordWorkbook::WF: return kWFRecordWorkbook;
  case RecordWorkbook::CT: return kCTRecordWorkbook;
  case RecordWorkbook::WFCT: return kWFCTRecordWorkbook;
  }
  return kWFRecordWorkbook;
}

// A workbook another program holds, or one without write permission (which no amount of
// waiting opens, and which root could open all the same), cannot take the row.
bool CannotWrite(const CString& path)
{
  return FileExists(path) && (IsWorkbookInUse(path) || IsFileReadOnly(path));
}

}  // namespace

int AskForColumnChoices(CMainWnd& wnd)
{
  if (ExcelSettingsAreSet()) return 1;
  if (!AskYesNo(L"The spreadsheet settings is not set yet.  \nSet the spreadsheet now?  \n\n(You can also set the "
                L"spreadsheet settings in the Settings dialog.)",
                TRUE, FALSE))
    return 0;
  auto dialog = std::make_unique<CExcelSettingsDlg2>(&wnd, 0);
  dialog->DoModal();
  return 1;
}

int BeginSpreadsheetRecord(CMainWnd& wnd)
{
  if (g_Settings.autoExcelRecord != 1) return 0;
  if (AskForColumnChoices(wnd)) return 1;
  InfoBox(kNotSavedText);
  return 0;
}

CString OpenRecordWorkbook(RecordWorkbook which)
{
  const CString path = ExcelWorkbookPath(WorkbookName(which));
  // Retry looks again; Cancel gives up the row so that the review is not held forever.
  while (CannotWrite(path)) {
    if (MessageBox(nullptr, L"Please close " + path, L"Information",
                   MB_RETRYCANCEL | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL) != IDRETRY) {
      InfoBox(kNotSavedText);
      return CString();
    }
  }
  return path;
}
