/*
 * Sets up a summary screen with six stub children on a pretended display and reads back its menus
 * and drawn texts. SetUp brings the globals, the six map records and the patient to known values;
 * Build then creates the host and the screen, which points at those same records. Commands and
 * menus reach a sub-display through m_Active, so that index is set before the call. TearDown
 * deletes the screen ahead of its host and puts the globals back for the next test.
 */
#include "tests/summary/SummaryFixture.h"
#include "tests/common/TextFit.h"

#include "database/Database.h"
#include "display/ControlClass.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "settings/RunState.h"
#include "tests/common/DataRootFixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace korvane::test {

namespace {
const GUID kNorth = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
}

CTestSumWnd::CTestSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CMapSettings* records)
    : CSumWnd(parent, rect, patient, records)
{
  // Three columns by two rows with 10 pixels between columns. At W = 1500, cw is 1460 / 3 = 486,
  // so the columns start at 10, 506 and 1002.
  const int W = m_w, H = m_h;
  const int cw = (W - 40) / 3, ch = (H - RoundToInt(12 * m_u)) / 2;
  for (int i = 0; i < 6; ++i) {
    const int x = 10 + (cw + 10) * (i % 3), y = RoundToInt(10 * m_u) + (ch + 5) * (i / 3);
    m_Rect[i] = CRect(x, y, x + cw, y + ch - 5);
  }
  m_LargeRect = CRect(10, RoundToInt(10 * m_u), W - 10, H - RoundToInt(2 * m_u));
}

void CTestSumWnd::CreateChildDisplay()
{
  // m_Active indexes the arrays below, so a value outside 0 to 5 builds nothing and is not
  // counted.
  if (m_Active < 0 || m_Active >= 6) return;
  delete m_pDispWnd[m_Active];
  const CMapSettings& rec = m_pMapSettings[m_Active];
  auto* d = new CStubDisp(rec.normalSize ? m_Rect[m_Active] : m_LargeRect, this);
  d->m_FrameStyle = 0;
  d->CreateZoneButtons();
  m_pDispWnd[m_Active] = d;
  ++created[m_Active];
  order.push_back(m_Active);
}

void CTestSumWnd::BuildContextMenu()
{
  m_pMenu->AppendItem(5100, 0, m_pMapSettings[m_Active].normalSize == 0, L"Large window", L"");
  m_pMenu->AppendMenu(MF_SEPARATOR);
  AddAberrationMenu();
  AddZoneMenu(0);
  AddMapStepMenu();
  AddMapColorMenu();
  AddLetterMenu();
}

std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

void FillPanelRecords(const GUID& clinic, const GUID& physician)
{
  theDatabase.m_clinics.Create(1);
  theDatabase.m_clinics[0].id = clinic;
  theDatabase.m_clinics[0].name = L"Lake Eye Centre";
  theDatabase.m_physicians.Create(1);
  theDatabase.m_physicians[0].id = physician;
  theDatabase.m_physicians[0].firstName = L"Mara";
  theDatabase.m_physicians[0].lastName = L"Holt";
  theDatabase.m_operators.Create(0);
}

void ClearPanelRecords()
{
  theDatabase.m_clinics.Create(0);
  theDatabase.m_physicians.Create(0);
}

std::vector<DCTextEntry> LogTexts(CDC& dc, const std::function<void()>& draw)
{
  // The context is given the address of this local vector, so it has to be detached before the
  // function returns.
  std::vector<DCTextEntry> log;
  dc.SetTextLog(&log);
  draw();
  dc.SetTextLog(nullptr);
  return log;
}

std::vector<DCTextEntry> ReadTexts(const std::vector<DCTextEntry>& log)
{
  std::vector<DCTextEntry> read;
  for (const DCTextEntry& e : log) {
    // The search runs from the newest entry back, and a match is overwritten in place: the text
    // keeps the position of its first pass but takes the rectangle and colour of its last.
    auto pass = std::find_if(read.rbegin(), read.rend(), [&](const DCTextEntry& r) {
      return r.text == e.text && std::abs(r.rect.left - e.rect.left) <= 2 && std::abs(r.rect.top - e.rect.top) <= 2;
    });
    if (pass != read.rend())
      *pass = e;
    else
      read.push_back(e);
  }
  return read;
}

std::vector<const DCTextEntry*> TextsStarting(const std::vector<DCTextEntry>& log, const std::string& start)
{
  // The pointers lead into log, so the caller must keep that vector alive and unchanged while
  // using them.
  std::vector<const DCTextEntry*> out;
  for (const DCTextEntry& e : log)
    if (Utf8(e.text).rfind(start, 0) == 0) out.push_back(&e);
  return out;
}

const DCTextEntry* FirstText(const std::vector<DCTextEntry>& log, const std::string& start)
{
  auto all = TextsStarting(log, start);
  return all.empty() ? nullptr : all[0];
}

std::string SaveRender(CWnd* wnd, const char* name)
{
  // Worked out on the first call and kept, so later renders of the same run land in the same
  // folder.
  static std::string folder = [] {
    const char* d = getenv("KORVANE_RENDER_DIR");
    return d ? std::string(d) : MakeTempFolder("korvane-summary-");
  }();
  // Named once ".png", whether or not the caller wrote it.
  std::string base = name;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
  const std::string path = folder + "/" + base + ".png";
  EXPECT_TRUE(korvane::ui::test::RenderToPng(wnd, CString(AnsiToWide(path).c_str())));
  ExpectTextsFit(name);
  return path;
}

void SummaryTest::SetUp()
{
  korvane::ui::EnsureApplication();
  StartTextFitCheck();
  RegisterChildWndClass();
  korvane::ui::test::PretendScreen(1600, 1200, CRect(0, 0, 1600, 1160));
  SetEdition(0);
  g_Printing = 0;
  g_MaxZoneRadius = g_MaxZoneRadius1 = g_MaxZoneRadius2 = 5000;
  g_CurrentCTDisplay = -1;
  // With normalSize at 1 CreateChildDisplay takes the slot's grid rectangle; a test sets it to 0
  // to get the large one.
  for (CMapSettings& r : records) {
    r.type = 10;
    r.normalSize = 1;
    r.zoneRadius = 3000;
    SetMask(r.mask, SettingsMask::HoTotal);
    r.letterSize = 20;
    r.ResetColorScales();
  }
  patient.firstName = L"Anna";
  patient.lastName = L"Berg";
  patient.customId = L"P0001";
  patient.groupId = kNorth;
  theDatabase.m_groups.Create(1);
  theDatabase.m_groups[0].id = kNorth;
  theDatabase.m_groups[0].name = L"North";
}

void SummaryTest::TearDown()
{
  // The child goes before its parent window. If Build never ran, the pointer is null and the
  // delete does nothing.
  delete screen;
  screen = nullptr;
  host.DestroyWindow();
  theDatabase.m_groups.Create(0);
  SetEdition(0);
  g_Printing = 0;
  g_CurrentCTDisplay = -1;
  korvane::ui::test::UseRealScreen();
}

void SummaryTest::Build(int width, int height, CPoint origin)
{
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(origin.x, origin.y, origin.x + width, origin.y + height),
                            nullptr, 0));
  screen = new CTestSumWnd(&host, CRect(0, 0, width, height), &patient, records);
  // CreateChildDisplay fills the slot m_Active names, so the loop moves it along. The counts are
  // cleared at the end, leaving tests to see only what they cause themselves.
  for (int i = 0; i < 6; ++i) {
    screen->m_Active = i;
    screen->CreateChildDisplay();
  }
  screen->m_Active = 0;
  screen->RepaintMemDC();
  ResetCounts();
}

void SummaryTest::ResetCounts()
{
  for (int& c : screen->created) c = 0;
  screen->repaints = 0;
  screen->order.clear();
}

void SummaryTest::Command(int index, UINT id)
{
  screen->m_Active = index;
  screen->SendMessage(WM_COMMAND, id, 0);
}

std::string SummaryTest::MenuOf(int index)
{
  screen->m_Active = index;
  delete screen->m_pMenu;
  screen->m_pMenu = new CXPMenu;
  screen->BuildContextMenu();
  return Utf8(screen->m_pMenu->Dump());
}

std::string SummaryTest::Line(const std::string& dump, UINT id)
{
  std::istringstream in(dump);
  std::string line;
  // The tab belongs to the key, so id 510 does not match a line for 5100.
  const std::string key = std::to_string(id) + "\t";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, key.size(), key) == 0) return line.substr(start);
  }
  return "";
}

std::vector<UINT> SummaryTest::Marked(const std::string& dump)
{
  std::vector<UINT> out;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    unsigned id = 0;
    char mark = 0;
    // A line that does not begin with a number yields fewer than two fields and is passed over;
    // '-' stands for an unmarked item.
    if (sscanf(line.c_str(), " %u\t%c", &id, &mark) == 2 && mark != '-') out.push_back(id);
  }
  return out;
}

}  // namespace korvane::test
