/*
 * Turns a control's behaviour into values a test can compare. The screen is chosen during static
 * initialisation, because it must be set before SetUp brings up the application; SetUp then
 * registers the window class and creates the host. The host's window procedure records messages on
 * their way through, and posted ones appear only once the queue has run. Picture checks go from
 * Render through PixelAt to RunCentres.
 */
#include "tests/display/ControlFixture.h"
#include "tests/common/TextFit.h"

#include "display/ControlClass.h"
#include "platform/base/CodePage.h"
#include "tests/common/DataRootFixture.h"

#include <cstdlib>
#include <string>

namespace {
// Before the application exists: the off-screen platform with one 1920 × 1080 screen.
const bool kScreenSet = [] {
  const char* p = getenv("QT_QPA_PLATFORM");
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();
}  // namespace

namespace korvane::test {

LRESULT CHostWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
  if (msg == WM_COMMAND || msg == WM_NOTIFY || msg >= WM_APP) {
    HostMessage m{msg, w, l, 0, -1, {0, 0}};
    if (msg == WM_NOTIFY && l) {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      m.code = hdr->code;
      if (hdr->code == NM_CLICK || hdr->code == NM_RCLICK || hdr->code == NM_DBLCLK || hdr->code == LVN_COLUMNCLICK ||
          hdr->code == LVN_HOTTRACK || hdr->code == LVN_ITEMCHANGED) {
        // Only these codes are read as a list notification; for others just the NMHDR is sure to
        // be there.
        auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
        m.item = hdr->code == LVN_COLUMNCLICK ? nm->iSubItem : nm->iItem;
        m.point = nm->ptAction;
      }
    }
    // The values are copied because the structure behind lParam need not outlive the call.
    messages.push_back(m);
  }
  return CWnd::WindowProc(msg, w, l);
}

std::vector<HostMessage> CHostWnd::Of(UINT msg) const
{
  std::vector<HostMessage> out;
  // Item changes are left out, so a click that also moves the selection still counts as one
  // notification.
  for (const HostMessage& m : messages)
    if (m.msg == msg && !(msg == WM_NOTIFY && m.code == LVN_ITEMCHANGED)) out.push_back(m);
  return out;
}

void ControlTest::SetUp()
{
  ASSERT_TRUE(kScreenSet);
  korvane::ui::EnsureApplication();
  StartTextFitCheck();
  RegisterChildWndClass();
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  ASSERT_TRUE(host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
}

bool Render(CWnd* wnd, CBitmap& shot) { return korvane::ui::test::RenderToBitmap(wnd, shot); }

COLORREF PixelAt(CBitmap& shot, int x, int y)
{
  // -1 has its top byte set, which RGB() leaves at zero, so it equals no real colour.
  if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight()) return (COLORREF)-1;
  // Rows are stored bottom-up and pixels as blue, green, red.
  const BYTE* px = shot.GetBits() + (size_t)(shot.GetHeight() - 1 - y) * CBitmap::Stride(shot.GetWidth()) + 3 * x;
  return RGB(px[2], px[1], px[0]);
}

void SaveRender(CWnd* wnd, const char* name)
{
  static std::string folder = [] {
    const char* d = getenv("KORVANE_RENDER_DIR");
    return d ? std::string(d) : MakeTempFolder("korvane-controls-");
  }();
  EXPECT_TRUE(korvane::ui::test::RenderToPng(wnd, CString(AnsiToWide(folder + "/" + name + ".png").c_str())));
  ExpectTextsFit(name);
}

std::vector<double> RunCentres(CBitmap& shot, COLORREF color, bool rows)
{
  int n = rows ? shot.GetHeight() : shot.GetWidth(), m = rows ? shot.GetWidth() : shot.GetHeight();
  std::vector<double> centres;
  int start = -1;
  // The extra pass at i == n closes a run that reaches the edge. Rows 3 to 5 end at i = 6: (3 + 6
  // - 1) / 2 = 4.
  for (int i = 0; i <= n; ++i) {
    bool hit = false;
    for (int j = 0; i < n && j < m && !hit; ++j) hit = PixelAt(shot, rows ? j : i, rows ? i : j) == color;
    if (hit && start < 0) start = i;
    if (!hit && start >= 0) {
      centres.push_back((start + i - 1) / 2.0);
      start = -1;
    }
  }
  return centres;
}

}  // namespace korvane::test
