// The automatic spreadsheet record of new and viewed exams: one workbook per exam kind in the
// "Export Excel Folder" of the system configuration.
#pragma once

#include "platform/base/String.h"

class CMainWnd;

enum class RecordWorkbook { WF, CT, WFCT };

// 1 when the column choices are set, or once the operator was asked to set them and said Yes
// (whatever the settings dialog then returned); 0 when declined.
int AskForColumnChoices(CMainWnd& wnd);
// 1 when the automatic record option is on and the column choices are set, asking to set them
// first when they are not; 0 when nothing is to be written (option off, or the question declined,
// which says so).
int BeginSpreadsheetRecord(CMainWnd& wnd);
// The workbook's path once no other program holds it open; empty when the operator gave up
// waiting (which says the exam will not be saved to the workbook).
CString OpenRecordWorkbook(RecordWorkbook which);
