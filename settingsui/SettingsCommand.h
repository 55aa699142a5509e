// The main window's Settings command: the edition's settings dialog, then the exam lists' column
// widths again and, after a new date format, the patient list.
#pragma once

class CMainWnd;

// Start-up: registers the command with the main window.
void RegisterSettingsCommand();
// After an OK: all four exam lists take the widths stored for the first one.
void ApplyExamListWidths(CMainWnd& wnd);
