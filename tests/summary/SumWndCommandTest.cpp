// The display commands, the coefficient export, the iris-imaging command and the picture.
#include "display/TypeSize.h"
#include "exam/Logo.h"
#include "exam/BasicImage.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/summary/SummaryFixture.h"

#include <cstring>
#include <memory>

// Sends menu command numbers to a summary screen and checks what lands in its six display records,
// in the global settings and in the painted picture. Build creates the screen, a test adjusts
// records or screen flags, and Command(index, id) runs one command for the display at that index.
// A command that opens a dialog needs its answer queued in a UiScript beforehand. The paint tests
// instead log the text drawn into the memory DC or compare its pixels. Globals that a test
// switches are put back at its end, because they outlive the screen.
void RegisterDisplayPictures();

namespace {

using namespace korvane::test;
namespace ui = korvane::ui::test;

class CommandTest : public SummaryTest {
protected:
  // Answers the next number dialog with a text, or cancels it with an empty one.
  void Type(ui::UiScript& script, const wchar_t* text)
  {
    // The lambda keeps its own copy of the text, since it runs later, when the command opens the
    // dialog.
    const CString typed = text;
    script.AnswerDialog([typed](CDialog& d) {
      if (typed.IsEmpty()) {
        ui::PressButton(&d, IDCANCEL);
        return;
      }
      ui::SetText(&d, 5535, typed);
      ui::PressButton(&d, IDOK);
    });
  }
  // Compares the raw bytes of all six records, so a change in a field the test does not name is
  // noticed too.
  bool RecordsEqual(const CMapSettings (&before)[6]) { return std::memcmp(before, records, sizeof(records)) == 0; }
};

// The entry is a diameter in millimetres, the record a radius in thousandths of one: 6.3 gives
// 6300 / 2 = 3150. An entry of 1.2 would give 600 and is raised to 1000; 12 would give 6000 and is
// lowered to 5000.
TEST_F(CommandTest, OtherZoneIsEnteredInMillimetresAndCopied)
{
  Build();
  struct Case {
    const wchar_t* text;
    int twoExams, bothEyes;
    int expected;
  } cases[] = {{L"6.3", 1, 0, 3150}, {L"1.2", 0, 1, 1000}, {L"12", 0, 0, 5000}};
  for (const Case& c : cases) {
    // No case expects 2000, so a record still holding it was not written.
    for (CMapSettings& r : records) r.zoneRadius = 2000;
    screen->m_TwoExams = c.twoExams;
    screen->m_BothEyes = c.bothEyes;
    ui::UiScript script;
    Type(script, c.text);
    Command(1, 5110);
    EXPECT_EQ(records[1].zoneRadius, c.expected);
    // The rest of the first row follows only on both-eye screens, while the second row follows on
    // two-exam and both-eye screens. With neither flag the active record changes alone.
    for (int i : {0, 2}) EXPECT_EQ(records[i].zoneRadius, c.bothEyes ? c.expected : 2000) << i;
    for (int i : {3, 4, 5}) EXPECT_EQ(records[i].zoneRadius, c.twoExams || c.bothEyes ? c.expected : 2000) << i;
  }
}

TEST_F(CommandTest, CancelAndUnusableNumbersChangeNoRecord)
{
  Build();
  records[0].type = 11;
  screen->m_BothEyes = 1;
  for (UINT id : {5110u, 5144u, 5146u}) {
    // The empty text cancels the dialog. The others are confirmed with OK but yield no finite
    // number, so they must be dropped before any rounding or clamping turns them into a
    // valid-looking value.
    for (const wchar_t* text : {L"", L"1e999", L"-1e999", L"nan"}) {
      CMapSettings before[6];
      std::memcpy(before, records, sizeof(records));
      ResetCounts();
      ui::UiScript script;
      Type(script, text);
      Command(0, id);
      EXPECT_TRUE(RecordsEqual(before)) << id << " " << Utf8(text);
      EXPECT_EQ(screen->repaints, 0);
    }
  }
  // The other dialogs: mask, custom colours, reference surface (no dialog registered), save.
  SetMaskDialogHook(nullptr);
  for (UINT id : {5122u, 5142u, 5442u, 5450u}) {
    CMapSettings before[6];
    std::memcpy(before, records, sizeof(records));
    ResetCounts();
    ui::UiScript script;
    script.AnswerFile({});
    Command(0, id);
    EXPECT_TRUE(RecordsEqual(before)) << id;
    EXPECT_EQ(screen->repaints, 0) << id;
  }
}

// Command 5104 is the 5 mm entry, radius 2500, which the record already holds. The inlay flag must
// still be cleared, although the unchanged radius needs no repaint.
TEST_F(CommandTest, SameRadiusRepaintsNothingButEndsTheInlayZone)
{
  Build();
  screen->m_InlayZone[2] = 1;
  records[2].zoneRadius = 2500;
  Command(2, 5104);
  EXPECT_EQ(screen->m_InlayZone[2], 0);
  EXPECT_EQ(screen->repaints, 0);
  // The inlay command sets both the flag and the radius of its own display; the neighbour stays at
  // 3000.
  Command(2, 383);
  EXPECT_EQ(screen->m_InlayZone[2], 1);
  EXPECT_EQ(records[2].zoneRadius, 1700);
  EXPECT_EQ(records[1].zoneRadius, 3000);
}

// Choosing Total switches piston and tilt on, choosing Coma switches both off. With two exams a
// command on the first row also reaches the second row, but not the other displays of the first.
TEST_F(CommandTest, MasksSetPistonAndTilt)
{
  Build();
  screen->m_TwoExams = 1;
  Command(0, 5113);
  EXPECT_EQ(GetMaskType(records[0].mask), SettingsMask::Total);
  EXPECT_EQ(records[0].pistonFlag, 1);
  EXPECT_EQ(records[0].tiltFlag, 1);
  EXPECT_EQ(records[4].pistonFlag, 1);
  EXPECT_EQ(GetMaskType(records[4].mask), SettingsMask::Total);
  EXPECT_EQ(GetMaskType(records[1].mask), SettingsMask::HoTotal);
  Command(0, 5118);
  EXPECT_EQ(GetMaskType(records[0].mask), SettingsMask::Coma);
  EXPECT_EQ(records[0].pistonFlag, 0);
  EXPECT_EQ(records[0].tiltFlag, 0);
  // Piston is a toggle of its own: Coma has just cleared it, so this turns it on again, in the
  // second row as well.
  Command(0, 5111);
  EXPECT_EQ(records[0].pistonFlag, 1);
  EXPECT_EQ(records[5].pistonFlag, 1);
}

// Entries go to the nearest multiple of the smallest step: 0.6 / 0.25 = 2.4 becomes 2 steps, or
// 0.5. An entry of 0.1 would round to zero steps and is held at one, 0.25.
TEST_F(CommandTest, FixedStepAndMiddleKeepToTheSmallestStep)
{
  Build();
  records[0].type = 11;  // smallest step 0.25
  struct Case {
    const wchar_t* text;
    double step;
  } cases[] = {{L"0.3", 0.25}, {L"0.6", 0.5}, {L"0.1", 0.25}};
  for (const Case& c : cases) {
    ui::UiScript script;
    Type(script, c.text);
    Command(0, 5146);
    EXPECT_EQ(records[0].GetColorScale().autoStep, 0);
    EXPECT_DOUBLE_EQ(records[0].GetColorScale().step, c.step) << Utf8(c.text);
  }
  {
    ui::UiScript script;
    Type(script, L"1.4");
    Command(0, 5144);
    // 1.4 / 0.25 = 5.6 rounds to 6 steps, so the middle becomes 1.5. Entering a value also turns
    // the automatic middle off.
    EXPECT_DOUBLE_EQ(records[0].GetColorScale().middle, 1.5);
    EXPECT_EQ(records[0].GetColorScale().autoMiddle, 0);
  }
  // A type without a smallest step takes the entry as it is.
  records[1].type = 12;
  ui::UiScript script;
  Type(script, L"0.37");
  Command(1, 5144);
  EXPECT_DOUBLE_EQ(records[1].GetColorScale().middle, 0.37);
}

// On a both-eye screen, type 37 turns into 50 with command 5059 and back with 5058. The order
// matters, as each command starts from the type the one before it left.
TEST_F(CommandTest, BothEyeAcuityFollowsTheCornealDisplay)
{
  Build();
  screen->m_BothEyes = 1;
  records[1].type = 37;
  Command(1, 5059);
  EXPECT_EQ(records[1].type, 50);
  Command(1, 5058);
  EXPECT_EQ(records[1].type, 37);
  Command(1, 5061);
  EXPECT_EQ(records[1].type, 37) << "other types keep the corneal display";
}

// Command 307 sets an iris flag in the settings for the current slot and posts a message to the
// host. Slot 4 must leave the settings untouched, while slot 2 is written normally.
TEST_F(CommandTest, IrisImagingPostsAndKeepsTheFifthSlotOutOfTheSettings)
{
  Build();
  auto before = std::make_unique<CNewSettings>(g_NewSettings);
  g_CurrentCTDisplay = 4;
  Command(3, 307);
  Command(3, 5056);  // a display type change clears the flag of the slot
  // Comparing the whole structure also catches a write that lands in a field next to the flag
  // array.
  EXPECT_EQ(std::memcmp(before.get(), &g_NewSettings, sizeof(CNewSettings)), 0);
  // The message is posted, not sent, so the queue has to run before the host has it.
  ui::RunUntilIdle();
  ASSERT_FALSE(host.posted.empty());
  EXPECT_EQ(host.posted[0].msg, (UINT)WM_OPEN_IRIS_VIEW);
  EXPECT_EQ(host.posted[0].w, (WPARAM)3);
  EXPECT_EQ(host.posted[0].l, (LPARAM)0);

  g_CurrentCTDisplay = 2;
  g_NewSettings.ctIrisView[2] = 0;
  Command(0, 307);
  EXPECT_EQ(g_NewSettings.ctIrisView[2], 1);
  Command(0, 5057);
  EXPECT_EQ(g_NewSettings.ctIrisView[2], 0);
  *(&g_NewSettings) = *before;
}

// The program starter is a plain function pointer and cannot capture anything, so its calls are
// collected in this static list. Tests clear it before use.
std::vector<StartedProgram>& Started()
{
  static std::vector<StartedProgram> started;
  return started;
}
// Stands in for starting a program: it notes the request and reports success.
BOOL Record(const StartedProgram& what)
{
  Started().push_back(what);
  return TRUE;
}

TEST_F(CommandTest, CoefficientsAreSavedFromTheActiveDisplay)
{
  Build();
  const ProgramStarter previous = SetProgramStarter(&Record);
  Started().clear();
  // A surface radius of 3000 appears in the heading as a diameter of 6.00 mm.
  screen->m_Surfaces[2].m_r = 3000;
  screen->m_Surfaces[2].m_c[4] = 0.001;
  const CString path = L"C:\\Halden\\zernike.txt";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  {
    ui::UiScript script;
    script.AnswerFile({path});
    Command(2, 5450);
  }
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("Normalized Zernike coefficients in microns @ 6.00 mm\n\n", 0), 0u) << text;
  // The heading and the blank line take two line breaks, which leaves 45 for the rows of terms 0
  // to 44.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 47);
  EXPECT_NE(text.find("\n44\t"), std::string::npos);
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_EQ(screen->repaints, 0);

  Started().clear();
  {
    ui::UiScript script;
    // The folder does not exist, so the file cannot be written; no program may then be started to
    // show it.
    script.AnswerFile({L"C:\\Halden\\no such folder\\zernike.txt"});
    Command(2, 5450);
  }
  EXPECT_FALSE(FileExists(L"C:\\Halden\\no such folder\\zernike.txt"));
  EXPECT_TRUE(Started().empty());
  SetProgramStarter(previous);
}

TEST_F(CommandTest, ShowAndPlannerFlagsToggle)
{
  Build();
  Command(1, 5128);
  Command(1, 5130);
  Command(1, 5159);
  EXPECT_EQ(records[1].showLensDots, 1);
  EXPECT_EQ(records[1].showScanPoints, 1);
  EXPECT_EQ(records[1].translucent, 1);
  Command(1, 357);
  EXPECT_EQ(records[1].viewChoice, 3);
  // The starting values are read first because these switches are global and may hold either
  // state.
  const int incision = g_PlanShowSwitches.showIncision, flat = g_PlanShowSwitches.showIclFlat;
  Command(1, 5162);
  Command(1, 293);
  EXPECT_EQ(g_PlanShowSwitches.showIncision, !incision);
  EXPECT_EQ(g_PlanShowSwitches.showIclFlat, !flat);
  // The second round flips both switches back, so later tests find them as they were.
  Command(1, 5162);
  Command(1, 293);
  Command(1, 5100);
  EXPECT_EQ(screen->toggles, 1);
}

// ---- The picture ----

class PaintTest : public SummaryTest {
protected:
  // Repaints the screen and returns the text entries drawn. The log is local, so the DC must let
  // go of its pointer before returning.
  std::vector<DCTextEntry> Texts()
  {
    std::vector<DCTextEntry> log;
    screen->m_MemDC.SetTextLog(&log);
    screen->RepaintMemDC();
    screen->m_MemDC.SetTextLog(nullptr);
    return log;
  }
  // Returns the first entry that starts with the given text, or null. The pointer leads into the
  // log and is invalid once that log is reassigned.
  static const DCTextEntry* Find(const std::vector<DCTextEntry>& log, const std::string& start)
  {
    for (const DCTextEntry& e : log)
      if (Utf8(e.text).rfind(start, 0) == 0) return &e;
    return nullptr;
  }
};

TEST_F(PaintTest, HeaderTitleAndVersion)
{
  Build();
  const std::vector<DCTextEntry> log = Texts();
  const DCTextEntry* name = Find(log, "Anna Berg");
  ASSERT_NE(name, nullptr);
  // Right-aligned, and kept right of the logo in the middle.
  EXPECT_EQ(CRect(name->rect).right, 1485);
  EXPECT_EQ(CRect(name->rect).top, 0);
  EXPECT_EQ(CRect(name->rect).bottom, 28);
  CKorvaneLogo logo(0);
  // 750 is the middle of the 1500 pixel wide screen, so the name may start only where the right
  // half of the logo ends.
  EXPECT_GE(name->rect.left, 750 + logo.m_width / 2);
  EXPECT_EQ(name->fontHeight, 30);
  EXPECT_EQ(name->format & DT_RIGHT, (UINT)DT_RIGHT);
  EXPECT_EQ(name->color, RGB(255, 255, 255));
  const DCTextEntry* id = Find(log, "ID:  P0001");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(Utf8(id->text), "ID:  P0001");
  // Header rows start 27 pixels apart but are 28 high, so each overlaps the next by one pixel.
  EXPECT_EQ(CRect(id->rect), CRect(0, 27, 1485, 55));
  const DCTextEntry* title = Find(log, "Test Summary");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(CRect(title->rect), CRect(15, 27, 1500, 55)) << "beside the ID in the simplified edition";
  const DCTextEntry* group = Find(log, "Group:  North");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(CRect(group->rect), CRect(0, 54, 1485, 82));
  CString version;
  GetVersionString(version);
  const DCTextEntry* line = Find(log, "Version ");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text, L"Version " + version + L"." + EditionCode());
  // At the least type, though the strip under the children (rows 891-899) is lower than its
  // lines: the line's ink stays inside the strip.
  EXPECT_GE(TypeSizeOf(line->fontHeight), kLeastTypeSize);
  const CMDC& dc = screen->m_MemDC;
  int inside = 0, above = 0;
  for (int y = 870; y < 900; ++y)
    for (int x = 0; x < 300; ++x) {
      // The bitmap is stored bottom row first with three bytes per pixel, so screen row y lies at
      // m_h - 1 - y. A pixel counts as ink when all three channels exceed 128.
      const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
      if (p[0] > 128 && p[1] > 128 && p[2] > 128) ++(y >= 891 ? inside : above);
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(above, 0) << "the version line's ink above its strip";
  SaveRender(&host, "summary-header");
}

TEST_F(PaintTest, BothEyeTopographyAndPrintVariants)
{
  SetEdition(1);
  Build();
  std::vector<DCTextEntry> log = Texts();
  ASSERT_NE(Find(log, "Test Summary"), nullptr);
  EXPECT_EQ(CRect(Find(log, "Test Summary")->rect), CRect(15, 0, 1500, 28)) << "on the name row with topography";

  screen->m_BothEyes = 1;
  log = Texts();
  ASSERT_NE(Find(log, "ID:  "), nullptr);
  EXPECT_EQ(Utf8(Find(log, "ID:  ")->text), "ID:  P0001     Group:  North");
  EXPECT_EQ(Find(log, "Group:  "), nullptr) << "no third row";

  g_Printing = 1;
  log = Texts();
  // Printing turns every header text black and the background white, whatever colours the screen
  // uses.
  for (const DCTextEntry& e : log) EXPECT_EQ(e.color, RGB(0, 0, 0)) << Utf8(e.text);
  EXPECT_EQ(screen->m_MemDC.GetPixel(5, 450), RGB(255, 255, 255));
  g_Printing = 0;
  SaveRender(&host, "summary-both-eye");

  // Without an ID or a known group the rows are left out.
  patient.customId = L"";
  patient.groupId = GUID_NULL;
  screen->m_BothEyes = 0;
  log = Texts();
  EXPECT_EQ(Find(log, "ID:"), nullptr);
  EXPECT_EQ(Find(log, "Group:"), nullptr);
}

// Draws the expected badge into a second DC of the same size and compares all bytes. The second
// origin shows that the badge is placed relative to the screen window and not to the desktop.
TEST_F(PaintTest, MaskBadgeSitsLeftOfTheZoneButtonsWhereverTheScreenIs)
{
  g_ScreenshotTaken = 1;
  for (CPoint origin : {CPoint(0, 0), CPoint(200, 100)}) {
    SCOPED_TRACE(origin.x);
    Build(1500, 900, origin);
    ASSERT_EQ(screen->m_ScreenWidth, 1600);
    const int index = 4;
    CRect R = screen->m_Rect[index];
    // The button size follows the display width but never drops below 25: a width of 500 gives 29,
    // while 400 would give 23 and is raised.
    const int a = std::max(25, RoundToInt(0.058 * R.Width()));
    RegisterDisplayPictures();
    CBasicImage badge;
    ASSERT_TRUE(badge.LoadFromResource(341));
    CMDC expected;
    ASSERT_TRUE(expected.Create(screen->m_w, screen->m_h));
    const size_t size = (size_t)screen->m_h * screen->m_MemDC.Stride();
    // Both buffers start with the same fill, so a stray pixel anywhere makes the comparison fail.
    std::memset(screen->m_MemDC.m_RGBData, 7, size);
    std::memset(expected.m_RGBData, 7, size);
    expected.DrawImage(badge, R.right - 2 * a - 2, R.bottom - 2, 2, 2, TRUE);
    screen->DrawMaskIcon(4, 1, index);
    EXPECT_EQ(std::memcmp(expected.m_RGBData, screen->m_MemDC.m_RGBData, size), 0);
    std::memset(screen->m_MemDC.m_RGBData, 7, size);
    screen->DrawMaskIcon(5, 1, index);
    EXPECT_EQ(std::memcmp(expected.m_RGBData, screen->m_MemDC.m_RGBData, size) != 0, true);
    std::memset(expected.m_RGBData, 7, size);
    EXPECT_EQ(std::memcmp(expected.m_RGBData, screen->m_MemDC.m_RGBData, size), 0) << "no badge for Coma";
    // The next pass builds a new screen and host window, so the old ones go first, and the pointer
    // is cleared so that it does not dangle.
    delete screen;
    screen = nullptr;
    host.DestroyWindow();
  }
  g_ScreenshotTaken = 0;
}

}  // namespace
