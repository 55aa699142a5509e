// Shared by the owner-drawn control tests: a host window that records what its controls post
// and send, pixel probes of rendered windows, and the folder that keeps the renders.
#pragma once

#include "display/MemWnd.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::test {

struct HostMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  int code;    // WM_NOTIFY
  int item;    // WM_NOTIFY of a list
  POINT point; // WM_NOTIFY of a list
};

class CHostWnd : public CWnd {
public:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  std::vector<HostMessage> messages;
  std::vector<HostMessage> Of(UINT msg) const;
};

class ControlTest : public ::testing::Test {
protected:
  void SetUp() override;
  CHostWnd host;
};

// A picture of a window as shown, and the colour at (x, y) of it (top-left origin).
COLORREF PixelAt(CBitmap& shot, int x, int y);
bool Render(CWnd* wnd, CBitmap& shot);
// Keeps a render in KORVANE_RENDER_DIR (or a temporary folder) to look at.
void SaveRender(CWnd* wnd, const char* name);
// Rows (or columns) holding a colour, grouped into runs: the centre of each run.
std::vector<double> RunCentres(CBitmap& shot, COLORREF color, bool rows);

}  // namespace korvane::test
