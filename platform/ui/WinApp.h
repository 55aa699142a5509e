// The application object: InitInstance, the message loop, ExitInstance; accelerator tables.
#pragma once

#include "platform/ui/Wnd.h"

#include <vector>

enum : BYTE { FVIRTKEY = 0x1, FSHIFT = 0x4, FCONTROL = 0x8, FALT = 0x10 };

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

// Keys to command ids, as a static table gives them.
class CAcceleratorTable {
public:
  CAcceleratorTable() = default;
  CAcceleratorTable(const ACCEL* entries, int count) : m_entries(entries, entries + count) {}
  // A key-down that matches an entry sends WM_COMMAND (high word 1) to wnd; TRUE when it did.
  BOOL Translate(CWnd* wnd, const MSG* msg) const;
  const std::vector<ACCEL>& Entries() const { return m_entries; }

private:
  std::vector<ACCEL> m_entries;
};

class CWinApp {
public:
  CWinApp();
  virtual ~CWinApp();
  virtual BOOL InitInstance() { return TRUE; }
  // Runs the message loop until PostQuitMessage or the main window is gone; returns ExitInstance.
  virtual int Run();
  virtual int ExitInstance() { return m_exitCode; }
  virtual BOOL PreTranslateMessage(MSG* msg);
  HCURSOR LoadStandardCursor(UINT_PTR id) const { return LoadCursor(nullptr, id); }
  void BeginWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  void EndWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

  CWnd* m_pMainWnd = nullptr;

protected:
  int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Starts the application object: InitInstance, then Run when it succeeded.
int AfxWinMain(CWinApp* app);
