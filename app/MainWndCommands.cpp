/*
 * Installs the handlers of the main window's command groups in one call, and repaints a window if
 * it proves a memory-picture window.
 */
#include "app/MainWndCommands.h"

#include "app/PatientImportExport.h"
#include "app/SpreadsheetExport.h"
#include "display/MemWnd.h"

CMemWnd* AsMemWnd(CWnd* wnd) { return dynamic_cast<CMemWnd*>(wnd); }

void RepaintWindow(CWnd* wnd)
{
  if (CMemWnd* m = AsMemWnd(wnd)) m->Repaint();
}

void RegisterMainWndCommands()
{
  RegisterExamEditCommands();
  RegisterPatientImportExport();
  RegisterServiceCommands();
  RegisterExamPageExports();
  RegisterSpreadsheetExport();
}
