// The main window's remaining commands, one source file per group, each registering its
// handlers under their command ids; the window's construction calls the registrations.
#pragma once

class CWnd;
class CMemWnd;

// Edit, delete and AR/KR of the exam page.
void RegisterExamEditCommands();
// Database settings, the instrument check, the service tools and the keys of the pages.
void RegisterServiceCommands();
// The exam display page's planner, lens-order, save, print and export tools.
void RegisterExamPageExports();
// Every group above at once.
void RegisterMainWndCommands();

// The memory-picture window behind a window pointer of the display page, or null.
CMemWnd* AsMemWnd(CWnd* wnd);
// Redraws a display window's picture, invalidates and updates it; nothing for other windows.
void RepaintWindow(CWnd* wnd);
