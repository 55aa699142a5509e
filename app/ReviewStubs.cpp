// Placeholders for the exam review and the record step until they are built.
#include "app/MainWnd.h"
#include "app/SpreadsheetRecord.h"

int BeginSpreadsheetRecord(CMainWnd&) { return 0; }
CString OpenRecordWorkbook(RecordWorkbook) { return CString(); }
void CMainWnd::OnPoints() {}
void CMainWnd::OnRings() {}
void CMainWnd::ApplyPanelToggle() {}
void CMainWnd::ResetCTPlanState() {}
