/*
 * Holds the one application object and carries it from start to exit. AfxWinMain makes sure that
 * Qt's application exists and calls InitInstance, then Run, or ExitInstance at once when
 * InitInstance fails. Run hooks PreTranslateMessage in as the last stop for key-downs and stays in
 * Qt's event loop until it quits.
 */
#include "platform/ui/WinApp.h"

#include "platform/ui/MessageQueue.h"

#include <QApplication>

namespace {
CWinApp* g_app = nullptr;
}

BOOL CAcceleratorTable::Translate(CWnd* wnd, const MSG* msg) const
{
  if (!wnd || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = msg->message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
  for (const ACCEL& a : m_entries) {
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    // All three modifiers must match exactly, so an entry for Ctrl+S does not fire on
    // Ctrl+Shift+S.
    if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl || ((a.fVirt & FALT) != 0) != alt) continue;
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return TRUE;
  }
  return FALSE;
}

CWinApp::CWinApp()
{
  g_app = this;
}

CWinApp::~CWinApp()
{
  // A newer application object may have taken the place; its hook must then stay.
  if (g_app == this) {
    g_app = nullptr;
    korvane::ui::g_appPreTranslate = nullptr;
  }
}

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

int CWinApp::Run()
{
  korvane::ui::EnsureApplication();
  korvane::ui::g_appPreTranslate = [this](MSG* m) { return PreTranslateMessage(m); };
  QApplication::setQuitOnLastWindowClosed(true);
  m_exitCode = QApplication::exec();
  return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(CWinApp* app)
{
  korvane::ui::EnsureApplication();
  if (!app || !app->InitInstance()) return app ? app->ExitInstance() : 1;
  return app->Run();
}
