// The main window's commands whose work belongs to other parts of the shell: each part
// registers its handler at start-up under the command's id; a command without one does nothing.
#pragma once

#include "platform/base/Types.h"

class CMainWnd;

using MainWndCommandHook = void (*)(CMainWnd& wnd, UINT id);
// A null hook removes the command's handler.
void SetMainWndCommandHook(UINT id, MainWndCommandHook hook);
// 1 when a hook ran.
int RunMainWndCommandHook(CMainWnd& wnd, UINT id);

// Fills the patient list; the window's own fill calls it once the list may be filled.
using MainWndHook = void (*)(CMainWnd& wnd);
extern MainWndHook g_FillPatientListHook;
// Marks the exam lists not valid, so that the next exam page fills them anew.
extern MainWndHook g_InvalidateExamListsHook;
