// Placeholders for the display runners until they are built.
#include "app/MainWnd.h"

void CMainWnd::ShowWFDisplay(int) {}
void CMainWnd::ShowCTDisplay(int) {}
void CMainWnd::ShowCombinedDisplay(int) {}
void CMainWnd::OnVfa() {}
void CMainWnd::OnCompareWF() {}
void CMainWnd::OnCTBothEyes() {}
