// Stands in for the rings tool until it is built: the tool is always cancelled.
#include "device/RingsToolDlg.h"

int RunRingsTool(int, CWnd*) { return IDCANCEL; }
