#include "tests/wavefront/WavefrontFixture.h"
#include "tests/common/TextFit.h"

#include "display/ControlClass.h"
#include "display/MemWnd.h"
#include "platform/base/File.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/exam/WFSynthetic.h"

#include <cmath>

namespace korvane::test {

namespace {

CDispWnd* MtfStandIn(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings&)
{
  auto* w = new CStandInDisp(rect, parent, MAP_MTF);
  w->surface = surface;
  return w;
}

CDispWnd* RmsStandIn(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  auto* w = new CStandInDisp(rect, parent, MAP_RMS);
  w->surface = surface;
  w->compact = record.rmsMode;
  w->m_SmallButtons = record.normalSize;
  // The button starts in the "hide" state when rmsMode is 0, that is, when the details are shown.
  if (!record.view3d && record.splitView) w->CreateDetailsButton(record.rmsMode == 0);
  return w;
}

CDispWnd* DofStandIn(const RECT& rect, CWnd* parent, const Matrix<double>& x, const Matrix<double>&, const CMapSettings&)
{
  auto* w = new CStandInDisp(rect, parent, MAP_DEPTH_OF_FOCUS);
  w->curvePoints = x.GetCount();
  return w;
}

void RmsRange(CDispWnd* rms, int range)
{
  // A display of another class is left alone.
  if (auto* w = dynamic_cast<CStandInDisp*>(rms)) {
    w->range = range;
    w->zoomInEnabled = range > 1;
  }
}

void RmsCompact(CDispWnd* rms, int compact)
{
  if (auto* w = dynamic_cast<CStandInDisp*>(rms)) w->compact = compact;
}

}  // namespace

// Must run after RegisterDetailDisplays, as the later assignment to a hook wins.
void RegisterStandIns()
{
  g_MtfDisplayCreator = &MtfStandIn;
  g_RmsDisplayCreator = &RmsStandIn;
  g_DofDisplayCreator = &DofStandIn;
  g_RmsRangeSetter = &RmsRange;
  g_RmsCompactSetter = &RmsCompact;
}

void ClearDetailHooks()
{
  g_PsfDisplayCreator = nullptr;
  g_EefDisplayCreator = nullptr;
  g_LetterDisplayCreator = nullptr;
  g_MtfDisplayCreator = nullptr;
  g_RmsDisplayCreator = nullptr;
  g_DofDisplayCreator = nullptr;
  g_DofComparisonCreator = nullptr;
  g_RmsRangeSetter = nullptr;
  g_RmsCompactSetter = nullptr;
}

const CWFExam& WavefrontTest::Prototype()
{
  // Built and processed once, on first use, because every test can start from a copy.
  static const CWFExam* prototype = [] {
    auto* e = new CWFExam();
    wftest::MakeExam(*e, wftest::KnownEye());
    e->m_header.examId = GUID{0x5a5a0001, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
    e->m_header.eye = 1;
    e->m_header.type = 1;
    e->Process();
    return e;
  }();
  return *prototype;
}

void WavefrontTest::SetUp()
{
  DataRootTest::SetUp();
  korvane::ui::EnsureApplication();
  StartTextFitCheck();
  RegisterChildWndClass();
  korvane::ui::test::PretendScreen(1600, 1200, CRect(0, 0, 1600, 1160));
  SetEdition(1);
  g_Printing = 0;
  g_ScreenshotTaken = 0;
  g_MainFolder = L"C:\\Halden";
  ASSERT_TRUE(CreateDirectoryTree(g_MainFolder + L"\\Data"));
  g_Settings.LoadDefaults();
  ClearDetailHooks();
  RegisterDetailDisplays();
  RegisterStandIns();
  exam = Prototype();
  // Copies, so a test can change its records without touching the global settings. LoadDefaults
  // must have run before.
  for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[4 + i];
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1500, 900), nullptr, 0));
}

void WavefrontTest::TearDown()
{
  Close();
  host.DestroyWindow();
  ClearDetailHooks();
  SetEdition(0);
  g_Printing = 0;
  g_ScreenshotTaken = 0;
  korvane::ui::test::UseRealScreen();
  DataRootTest::TearDown();
}

// The returned screen belongs to the fixture and is gone after the next Open or Close.
CWFSingleSumWnd* WavefrontTest::Open(int kind, int width, int height)
{
  Close();
  host.MoveWindow(CRect(0, 0, width, height));
  screen = new CWFSingleSumWnd(&host, CRect(0, 0, width, height), nullptr, &exam, records, kind);
  return screen;
}

void WavefrontTest::Close()
{
  delete screen;
  screen = nullptr;
}

std::string WavefrontTest::MenuOf(int index)
{
  screen->m_Active = index;
  // BuildContextMenu fills the menu it finds, so a new one keeps the items of an earlier call out
  // of the dump.
  delete screen->m_pMenu;
  screen->m_pMenu = new CXPMenu;
  screen->BuildContextMenu();
  return Utf8(screen->m_pMenu->Dump());
}

void WavefrontTest::Command(int index, UINT id)
{
  screen->m_Active = index;
  // SendMessage returns only after the command was handled, so the results can be checked at once.
  screen->SendMessage(WM_COMMAND, id, 0);
}

CRect WindowRectIn(CWnd* parent, CWnd* child)
{
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

void PaintEyeImage(CEyeImage& image)
{
  image.m_width = 64;
  image.m_height = 48;
  image.m_pixels.Create(image.m_height, CBasicImage::GetStride(image.m_width));
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < image.m_width; ++x) {
      // A dark disc on a lighter ground: (40, 24) is 8 from the centre and gets 30, while (32, 34)
      // is exactly 10 away and gets 120.
      const int grey = std::hypot(x - 32.0, y - 24.0) < 10.0 ? 30 : 120;
      image.SetR(x, y, grey);
      image.SetG(x, y, grey);
      image.SetB(x, y, grey);
    }
}

}  // namespace korvane::test
