// The planner's dialogs driven off screen on a full-HD screen: boxes recorded, pictures rendered
// into $KORVANE_RENDER_DIR (else a folder of their own), pixels read back from the render.
#pragma once

#include "planner/PreopToricData.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace plannertest {

namespace ui = korvane::ui::test;

inline std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

inline std::string Text(CWnd& dlg, int id) { return Utf8(ui::GetText(&dlg, id)); }

inline CRect ClientRectOf(CWnd& dlg, int id)
{
  CRect r;
  dlg.GetDlgItem(id)->GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  return r;
}

// A window's picture as the screen shows it, read pixel by pixel from the top left.
class Rendered {
public:
  explicit Rendered(CWnd& wnd) { ui::RenderToBitmap(&wnd, m_picture); }
  COLORREF At(int x, int y) const
  {
    const BYTE* p = m_picture.GetBits() + (size_t)(m_picture.GetHeight() - 1 - y) * CBitmap::Stride(m_picture.GetWidth()) +
                    3 * (size_t)x;
    return RGB(p[2], p[1], p[0]);
  }
  int Count(const CRect& r, const std::function<bool(COLORREF)>& match) const
  {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, m_picture.GetHeight()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, m_picture.GetWidth()); ++x)
        if (match(At(x, y))) ++n;
    return n;
  }
  int Width() const { return m_picture.GetWidth(); }
  int Height() const { return m_picture.GetHeight(); }

private:
  CBitmap m_picture;
};

inline void SavePicture(CWnd& wnd, const std::string& name)
{
  const char* d = getenv("KORVANE_RENDER_DIR");
  static const std::string folder = d ? std::string(d) : korvane::test::MakeTempFolder("korvane-planner-pictures-");
  EXPECT_TRUE(ui::RenderToPng(&wnd, CString(Utf8ToWide(folder + "/" + name + ".png").c_str())));
}

class PlannerDialogTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ui::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    m_savedSettings = g_NewSettings;
    m_savedSwitches = g_PlanShowSwitches;
    g_NewSettings.siaIncision[0] = g_NewSettings.siaIncision[1] = 0;
    g_NewSettings.siaCylinder[0] = g_NewSettings.siaCylinder[1] = 0.0;
    g_PlanResetPending = 0;
  }
  void TearDown() override
  {
    g_NewSettings = m_savedSettings;
    g_PlanShowSwitches = m_savedSwitches;
    g_PlanResetPending = 0;
    ui::UseRealScreen();
    DataRootTest::TearDown();
  }

  static bool IsOpen(CDialog& d) { return d.IsWindowVisible() != FALSE; }

  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(Utf8(b.text));
    return texts;
  }

  korvane::test::MessageBoxRecorder boxes;
  CNewSettings m_savedSettings;
  PlanShowSwitches m_savedSwitches{};
};

// A record as the main window fills it for one wavefront and one topography exam: the cornea
// measured by both topography methods, the entire eye by the wavefront exam (or not at all).
inline CPreopToricData MeasuredRecord(double cornealCyl, int cornealAxis, double entireCyl = kToricUnsetDouble,
                                      int entireAxis = kToricUnsetInt)
{
  CPreopToricData d;
  d.simKCyl = d.cornealWfCyl = d.cornealCyl = cornealCyl;
  d.simKAxis = d.cornealWfAxis = d.cornealAxis = cornealAxis;
  d.wfEntireCyl = d.entireCyl = entireCyl;
  d.wfEntireAxis = d.entireAxis = entireAxis;
  return d;
}

}  // namespace plannertest
