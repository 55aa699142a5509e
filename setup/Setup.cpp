// The setup program: the application object and the start of the framework without a display,
// which the launcher never needs.
#include "setup/MainApp.h"

CMainApp theApp;

int main()
{
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  return app->InitInstance() ? app->Run() : app->ExitInstance();
}
