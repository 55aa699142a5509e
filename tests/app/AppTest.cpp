/*
 * Drives the whole program against a simulated instrument and checks what a user or the device
 * would notice: button states and places, pixels on the page, stored files and the instrument's
 * call log. A test usually prepares the ini file, screen or device first, because the program
 * takes these in at its start. It then calls Start, acts on the main window, and ends the run with
 * ExitWith or Stop before starting again. Settings live in globals such as g_Settings and
 * g_NewSettings, so a test that needs a first start has to remove the stored files. Helpers for
 * pixel counting, command recording and panel rows stand beside the tests that use them.
 */
#include "tests/common/TextFit.h"
#include "tests//app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Bitmap.h"
#include "settings/DicomEdition.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <cmath>
#include <cstdlib>

namespace apptest {
namespace {

// The filter handed to CallsOf, so that other instrument calls in the log do not shift the
// positions that the exit checks compare.
const std::vector<std::string> kPowerCalls = {"SetPowerState", "ClearNotifications"};

// True when the file can be read, not merely listed. MapPath turns the program's Windows path into
// the place on the test's own disk.
bool FileThere(const wchar_t* path)
{
  std::vector<BYTE> bytes;
  return ReadLocalFile(MapPath(path), bytes);
}

TEST_F(AppTest, ConnectedDeviceIsPoweredOnceAndSwitchedOffAtExitAfterWhichBothSettingsFilesAreWritten)
{
  Start();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CallsOf(kPowerCalls), (std::vector<std::string>{"SetPowerState(-1, 8)"}));
  EXPECT_EQ(theHardware.m_powered, 1);
  EXPECT_EQ(main->Button(1007)->m_Enabled, 1);
  EXPECT_EQ(main->m_Page, 0);
  EXPECT_TRUE(boxes.Boxes().empty()) << "start-up raised a box";

  // Without this the power-on from the start would still be in the log and calls[0] below would
  // not be the first call of the exit.
  sim.ClearLog();
  ASSERT_TRUE(ExitWith(IDYES));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Exit the application?");
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Information");
  // With neither bit set the first button is the default, so Enter on this box answers with it.
  EXPECT_EQ(boxes.Boxes()[0].flags & (MB_DEFBUTTON2 | MB_DEFBUTTON3), 0u);
  std::vector<std::string> calls = CallsOf(kPowerCalls);
  // At least two, not exactly two: the test fixes how the power-off sequence begins and leaves
  // room for further calls. It has to be an ASSERT because the next lines index the list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "SetPowerState(0, 8)");
  EXPECT_EQ(calls[1], "ClearNotifications()");
  // The sizes are exact, so any change in how much data the program writes to either file fails
  // here.
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\settings620"), 92160);
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\newsettings620"), 465096);
}

TEST_F(AppTest, ExitAnsweredNoChangesNothing)
{
  Start();
  const double widthBefore = g_NewSettings.columnWidths[0][1];
  // Changes the width in the list control only. If the exit collected widths before the user had
  // answered, the settings entry compared below would take this change.
  main->m_ExamLists[0].SetColumnWidth(1, 333);
  sim.ClearLog();
  EXPECT_FALSE(ExitWith(IDNO));
  EXPECT_EQ(theApp.m_pMainWnd, main);
  EXPECT_EQ(g_NewSettings.columnWidths[0][1], widthBefore);
  EXPECT_FALSE(FileThere(L"C:\\Halden\\settings620"));
  EXPECT_FALSE(FileThere(L"C:\\Halden\\newsettings620"));
  EXPECT_TRUE(CallsOf({"SetPowerState"}).empty());
}

TEST_F(AppTest, DeviceWithoutCalibrationIsNotPoweredAndCannotMeasure)
{
  // Build and StartBuilt are the two halves of a start. The calibration id has to be cleared
  // between them, once the hardware object exists but before the start decides about power.
  Build();
  theHardware.m_calibration.id = GUID_NULL;
  StartBuilt();
  EXPECT_TRUE(CallsOf({"SetPowerState"}).empty());
  EXPECT_EQ(theHardware.m_powered, 0);
  EXPECT_EQ(main->Button(1007)->m_Enabled, 0);
  // The new-exam buttons get their enabled state here, so the call has to come before they are
  // checked.
  main->ShowDisplayCommands();
  for (int id : {1020, 1021, 1022}) EXPECT_EQ(main->Button(id)->m_Enabled, 0) << id;
  // The exit still switches the unit off: the flag says nothing about what the device did.
  sim.ClearLog();
  ASSERT_TRUE(ExitWith(IDYES));
  // at() throws on an empty list, so a missing power-off fails the test instead of reading past
  // the end.
  EXPECT_EQ(CallsOf(kPowerCalls).at(0), "SetPowerState(0, 8)");
}

TEST_F(AppTest, ArrivalAndRemovalOfTheDeviceFollowThePage)
{
  sim.SetConnected(0, 0);
  Start();
  EXPECT_EQ(main->Button(1007)->m_Enabled, 0);
  EXPECT_TRUE(CallsOf({"SetPowerState"}).empty());

  sim.SetConnected(1, 1);
  ui::RunUntilIdle();
  EXPECT_EQ(main->Button(1007)->m_Enabled, 1);
  // The log has not been cleared since the start, so the equality also proves that the arrival
  // powered the device exactly once.
  EXPECT_EQ(CallsOf({"SetPowerState"}), (std::vector<std::string>{"SetPowerState(-1, 8)"}));

  // On the exam page the new-exam buttons follow the device.
  main->m_Page = 1;
  sim.SetConnected(0, 1);
  ui::RunUntilIdle();
  for (int id : {1020, 1021, 1022}) EXPECT_EQ(main->Button(id)->m_Enabled, 0) << id;
  EXPECT_EQ(theHardware.m_powered, 0);
  // Drops the first power-on, so that the comparison below covers the second arrival alone.
  sim.ClearLog();
  sim.SetConnected(1, 1);
  ui::RunUntilIdle();
  for (int id : {1020, 1021, 1022}) EXPECT_EQ(main->Button(id)->m_Enabled, 1) << id;
  EXPECT_EQ(CallsOf({"SetPowerState"}), (std::vector<std::string>{"SetPowerState(-1, 8)"}));
  main->m_Page = 0;
}

TEST_F(AppTest, WithoutTheHardwareLibraryNoDeviceFunctionIsCalled)
{
  Start(L"C:\\Halden\\Absent.dll");
  EXPECT_FALSE(theHardware.IsLibraryLoaded());
  EXPECT_EQ(main->Button(1007)->m_Enabled, 0);
  ASSERT_TRUE(ExitWith(IDYES));
  // The log is never cleared in this test, so it covers the start as well as the exit.
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\settings620"), 92160);
}

TEST_F(AppTest, SixthWavefrontSelectionIsOffAtEveryStart)
{
  Start();
  g_NewSettings.wfDisplaySelection[5] = 1;
  // The control value: entry 3 coming back as 1 proves that the stored settings were read, so the
  // 0 in entry 5 is a reset made by the start and not a lost file.
  g_NewSettings.wfDisplaySelection[3] = 1;
  ASSERT_TRUE(ExitWith(IDYES));
  Start();
  EXPECT_EQ(g_NewSettings.wfDisplaySelection[5], 0);
  EXPECT_EQ(g_NewSettings.wfDisplaySelection[3], 1);
}

TEST_F(AppTest, FirstStartOfThisVersionOpensTheIrisViewOnlyWithTopography)
{
  const struct {
    int edition;
    int iris;
  } cases[] = {{1, 1}, {5, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edition);
    // Each case must be a first start. Files left by the case before would be read back and hide
    // the value that the edition gives.
    std::remove(MapPath(L"C:\\Halden\\settings620").c_str());
    std::remove(MapPath(L"C:\\Halden\\newsettings620").c_str());
    WriteSystemIni(c.edition);
    Start();
    EXPECT_EQ(g_Edition, c.edition);
    EXPECT_EQ(g_NewSettings.ctIrisView[3], c.iris);
    // A later start keeps what was stored.
    g_NewSettings.ctIrisView[3] = 0;
    ASSERT_TRUE(ExitWith(IDYES));
    Start();
    // For edition 0 the value was 0 from the beginning, so it is editions 1 and 5 that prove a
    // stored 0 is not turned back into 1.
    EXPECT_EQ(g_NewSettings.ctIrisView[3], 0);
    ASSERT_TRUE(ExitWith(IDYES));
  }
}

TEST_F(AppTest, EditionAndDicomEditionComeFromTheSystemIni)
{
  const wchar_t* ini = L"C:\\Halden\\Halden620sys.ini";
  // A null value deletes the key, so this start shows the defaults: edition 1 with topography and
  // no DICOM.
  WritePrivateProfileString(L"Halden 6.2.0", L"Edition", nullptr, ini);
  Start();
  EXPECT_EQ(g_Edition, 1);
  EXPECT_EQ(g_IsQuenbyEdition, 0);
  EXPECT_EQ(g_HasTopography, 1);
  EXPECT_EQ(g_DicomEdition, 0);
  ASSERT_TRUE(ExitWith(IDYES));
  WritePrivateProfileString(L"Halden 6.2.0", L"Edition", L"5", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"DICOM Edition", L"1", ini);
  Start();
  EXPECT_EQ(g_IsVessantEdition, 1);
  EXPECT_EQ(g_DicomEdition, 1);
}

TEST_F(AppTest, PanelFollowsTheScreenAndTheTaskBarOnAnySide)
{
  // Each row gives the screen size, the work area the task bar leaves, and the expected window.
  // With the bar on the left, 1600 less 60 leaves a client width of 1540.
  const struct {
    int sw, sh;
    RECT work;
    int w, h, screenClass, pictureWidth;
  } cases[] = {
    {1920, 1080, {0, 0, 1920, 1040}, 1920, 1040, 2, 136},  // bottom
    {1920, 1080, {0, 40, 1920, 1080}, 1920, 1040, 2, 136},  // top
    {1920, 1080, {0, 0, 1860, 1080}, 1860, 1080, 2, 136},   // right
    {1600, 900, {60, 0, 1600, 900}, 1540, 900, 1, 112},     // left
    {1280, 1024, {0, 0, 1280, 1024}, 1280, 1024, 0, 72},    // none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sw * 10000 + c.work.left * 100 + c.work.top);
    Screen(c.sw, c.sh, c.work);
    Start();
    EXPECT_EQ(main->W, c.w);
    EXPECT_EQ(main->H, c.h);
    EXPECT_EQ(main->m_ScreenClass, c.screenClass);
    CRect client;
    main->GetClientRect(&client);
    EXPECT_EQ(client.Width(), c.w);
    EXPECT_EQ(client.Height(), c.h);
    // Sixteen rows and seventeen gaps fill the height; g is a gap and p the distance from one row
    // to the next. For a height of 1040, g is 5.2 and p is 5.2 + 951.6 / 16 = 64.675, so the first
    // button runs from 5 to 64 and the sixteenth from 975 to 1034.
    const double g = 0.005 * c.h, p = g + (c.h - 17 * g) / 16;
    const CRect first = Place(1000), back = Place(1009);
    EXPECT_EQ(first.left, (int)std::floor(0.92 * c.w));
    // Both edges are rounded down separately and then subtracted; rounding the width itself can
    // differ by a pixel. At a width of 1540 the edges 1416.8 and 1532.3 give 1532 - 1416 = 116,
    // while 0.075 * 1540 = 115.5 would give 115.
    EXPECT_EQ(first.Width(), (int)std::floor(0.92 * c.w + 0.075 * c.w) - (int)std::floor(0.92 * c.w));
    EXPECT_EQ(first.top, (int)std::floor(g));
    EXPECT_EQ(first.bottom, (int)std::floor(p));
    EXPECT_EQ(back.top, (int)std::floor(g + 15 * p));
    EXPECT_EQ(back.bottom, (int)std::floor(16 * p));
    EXPECT_EQ(main->Button(1000)->m_Image.m_width, c.pictureWidth);
    Stop();
  }
}

TEST_F(AppTest, PanelOnAFullHdScreenWithTheTaskBarBelow)
{
  Start();
  EXPECT_EQ(main->H, 1040);
  // Literal pixels, so that a mistake shared by the layout and the formula in the test above would
  // still show. Across, 0.92 * 1920 = 1766.4 gives 1766, and adding 144 gives 1910.
  EXPECT_EQ(Place(1000), CRect(1766, 5, 1910, 64));
  EXPECT_EQ(Place(1009), CRect(1766, 975, 1910, 1034));
  EXPECT_EQ(main->m_PatientListRect, CRect(9, 104, 1756, 1002));
  // The search fields lie under their columns: ID reaches 3 pixels past its column.
  EXPECT_EQ(Place(1081).left, 9);
  EXPECT_EQ(Place(1081).right, 9 + 115 + 3);
  // Neighbouring fields overlap by one pixel: the first ends at 127 and the next begins at 126.
  EXPECT_EQ(Place(274).left, Place(1081).right - 1);
  // 1002.56 - 1 rounds down to 1001, one pixel above the bottom edge of the patient list at 1002.
  EXPECT_EQ(Place(1085).top, (int)std::floor(0.964 * 1040 - 1));
  EXPECT_EQ(Place(299).left, Place(1085).right + 3);
  EXPECT_EQ(Place(299).Width(), 46);
}

// The Excel button takes row 6 where it exists and pushes the two buttons below it down by one:
// settings from 6 to 7, test from 8 to 9. Without it the control is not created at all, rather
// than hidden.
TEST_F(AppTest, SimplifiedEditionHasShorterPatientPanel)
{
  const struct {
    int edition;
    bool excel;
    int settingsRow, testRow;
  } cases[] = {{0, false, 6, 8}, {1, true, 7, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edition);
    WriteSystemIni(c.edition);
    Start();
    EXPECT_EQ(main->GetDlgItem(319) != nullptr, c.excel);
    if (c.excel) {
      EXPECT_EQ(Place(319), main->m_PanelRects[0][6]);
    }
    EXPECT_EQ(Place(1008), main->m_PanelRects[0][c.settingsRow]);
    EXPECT_EQ(Place(1007), main->m_PanelRects[0][c.testRow]);
    // The pointer is tested first because Button(319) may be null in the edition without Excel.
    EXPECT_EQ(main->Button(319) && main->Button(319)->IsWindowVisible(), c.excel);
    Stop();
  }
}

TEST_F(AppTest, StoredSortColumnOutsideThePatientListStartsAtColumnZero)
{
  Start();
  ASSERT_TRUE(ExitWith(IDYES));
  // Columns 0 to 9 are valid. The pair 9 and 10 tests the upper edge, and -1 the lower one.
  for (auto [stored, shown] : {std::pair{12, 0}, {-1, 0}, {3, 3}, {9, 9}, {10, 0}}) {
    SCOPED_TRACE(stored);
    g_Settings.patientSortColumn = stored;
    g_Settings.patientSortAscending = 0;
    // Written between two runs: the exit saves the settings itself, so a file changed while the
    // program ran would be overwritten.
    SaveSettingsFile(L"C:\\Halden\\settings620");
    Start();
    EXPECT_EQ(main->m_PatientList.m_Header.m_SortColumn, shown);
    // Replacing a bad column must not touch the stored direction.
    EXPECT_EQ(main->m_PatientList.m_Header.m_SortAscending, 0);
    ASSERT_TRUE(ExitWith(IDYES));
  }
}

TEST_F(AppTest, ExamListColumnWidthsSurviveTheExit)
{
  Start();
  main->m_ExamLists[0].SetColumnWidth(1, 150);
  main->m_ExamLists[0].SetColumnWidth(11, 222);
  main->m_ExamLists[3].SetColumnWidth(10, 97);
  // Read while the window still exists; the expected values after the exit are built from it.
  const int time = main->m_ExamLists[0].GetColumnWidth(2);
  ASSERT_TRUE(ExitWith(IDYES));
  // Widths are stored as fractions of the window width. List column 11 goes into entry 10 together
  // with the Time width and 15 pixels: with a Time width of 100 that would be 337 / 1920, about
  // 0.176. The next start must still bring back 222.
  EXPECT_DOUBLE_EQ(g_NewSettings.columnWidths[0][10], (222 + time + 15) / 1920.0);
  Start();
  EXPECT_EQ(main->m_ExamLists[0].GetColumnWidth(1), 150);
  EXPECT_EQ(main->m_ExamLists[0].GetColumnWidth(11), 222);
  EXPECT_EQ(main->m_ExamLists[0].GetColumnWidth(10), time + 10);  // Scan follows Time
  // The fourth list has no such coupling in column 10, so the width set there returns as it was.
  EXPECT_EQ(main->m_ExamLists[3].GetColumnWidth(10), 97);
}

// "Total" appears when the rows shown equal the total, otherwise "Found". The noun follows the
// rows and not the total, and zero takes the singular: 1 of 4 gives "Found 1 Patient".
TEST(PatientCount, TotalOrFoundWithTheRightNoun)
{
  const struct {
    int rows, total;
    const wchar_t* text;
  } cases[] = {
    {0, 0, L"Total 0 Patient"}, {1, 1, L"Total 1 Patient"}, {2, 2, L"Total 2 Patients"},
    {0, 4, L"Found 0 Patient"}, {1, 4, L"Found 1 Patient"}, {2, 4, L"Found 2 Patients"},
  };
  for (const auto& c : cases) EXPECT_EQ(PatientCountText(c.rows, c.total), c.text) << c.rows << "/" << c.total;
}

// The bitmap is stored bottom row first with three bytes a pixel in the order blue, green, red. In
// a shot 1040 high, y = 2 is therefore stored row 1037. The caller must keep x and y inside the
// bitmap, as nothing is checked here.
COLORREF PixelAt(CBitmap& shot, int x, int y)
{
  const BYTE* px = shot.GetBits() + (size_t)(shot.GetHeight() - 1 - y) * CBitmap::Stride(shot.GetWidth()) + 3 * x;
  return RGB(px[2], px[1], px[0]);
}

// Counts exact matches only, so the blended pixels at the edges of smoothed text do not count.
// Right and bottom are exclusive, and an empty rectangle gives 0.
int CountColor(CBitmap& shot, const CRect& r, COLORREF color)
{
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelAt(shot, x, y) == color;
  return n;
}

// The folder is chosen once per process, so the pictures of all callers land together. A temporary
// folder is made only when the environment variable is not set.
std::string PictureFolder()
{
  static std::string folder = [] {
    const char* d = getenv("KORVANE_RENDER_DIR");
    return d ? std::string(d) : korvane::test::MakeTempFolder("korvane-app-pictures-");
  }();
  return folder;
}

TEST_F(AppTest, PatientPageShowsItsTextsLogoAndVersion)
{
  Start();
  main->Invalidate(FALSE);
  ui::RunUntilIdle();
  CBitmap shot;
  ASSERT_TRUE(ui::RenderToBitmap(main, shot));
  ASSERT_EQ(shot.GetWidth(), 1920);
  ASSERT_EQ(shot.GetHeight(), 1040);
  EXPECT_TRUE(ui::RenderToPng(main, CString(AnsiToWide(PictureFolder() + "/patient-page.png").c_str())));
  // The count proves that enough text was drawn in this colour, not what it says; the words after
  // << only name it in a failure.
  EXPECT_GT(CountColor(shot, main->m_ExcelRect, RGB(160, 79, 0)), 50) << "Automatic Excel Record Off";
  EXPECT_EQ(CountColor(shot, main->m_ExcelRect, RGB(0, 0, 255)), 0);
  EXPECT_GT(CountColor(shot, main->m_FolderRect, RGB(0, 0, 255)), 50) << "Database Folder:";
  EXPECT_GT(CountColor(shot, main->m_CountRect, RGB(0, 0, 0)), 50) << "Total 0 Patient";
  EXPECT_GT(CountColor(shot, main->m_StatusRect, RGB(0, 0, 0)), 20) << "Version";
  // The logo sits over the gap between the exam-list columns near the top.
  const int cx = (main->m_ExamListRects[0].right + main->m_ExamListRects[1].left) / 2, cy = (int)(0.05 * 1040);
  // A corner pixel serves as the background colour. The logo area of 300 by 40 pixels must hold
  // some of it but not be filled with it.
  const COLORREF face = PixelAt(shot, 2, 2);
  EXPECT_GT(CountColor(shot, CRect(cx - 150, cy - 20, cx + 150, cy + 20), face), 0);
  EXPECT_LT(CountColor(shot, CRect(cx - 150, cy - 20, cx + 150, cy + 20), face), 300 * 40) << "no logo";

  // The record switched on shows in blue.
  g_Settings.autoExcelRecord = 1;
  // The setting is a plain global, so changing it repaints nothing by itself.
  main->Invalidate(FALSE);
  ui::RunUntilIdle();
  ASSERT_TRUE(ui::RenderToBitmap(main, shot));
  EXPECT_GT(CountColor(shot, main->m_ExcelRect, RGB(0, 0, 255)), 50) << "Automatic Excel Record On";
  g_Settings.autoExcelRecord = 0;
}

// A display window that keeps the commands it receives.
class CRecordingWnd : public CWnd {
public:
  // Notes the command id and then passes the message on unchanged, so the window behaves as it
  // would without the recording.
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
  {
    if (msg == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::DispatchMapped(msg, wParam, lParam, result);
  }
  std::vector<UINT> commands;
};

// The hook is given no context of its own, so it records into this global. The tests clear it
// before each group of key presses.
std::vector<UINT> g_hooked;
void RecordHook(CMainWnd&, UINT id) { g_hooked.push_back(id); }

TEST_F(AppTest, KeysReachOnlyWhatTheirPageLetsThrough)
{
  Start();
  g_hooked.clear();
  for (UINT id : {1020u, 1021u, 1022u, (UINT)ID_KEY_HELP, (UINT)ID_KEY_SELECT_ALL, 1001u}) SetMainWndCommandHook(id, RecordHook);

  // The last argument holds Ctrl down; the same key pressed without it further down must do
  // nothing.
  ui::PressKey(main, 'N', false, true);
  EXPECT_TRUE(g_hooked.empty()) << "Ctrl+N on the patient page";
  ui::PressKey(main, 'A', false, true);
  EXPECT_EQ(g_hooked, (std::vector<UINT>{ID_KEY_SELECT_ALL}));

  g_hooked.clear();
  main->m_Page = 1;
  ui::PressKey(main, 'N');
  EXPECT_TRUE(g_hooked.empty()) << "N without Ctrl";
  ui::PressKey(main, 'N', false, true);
  ui::PressKey(main, 'M', false, true);
  ui::PressKey(main, 'L', false, true);
  EXPECT_EQ(g_hooked, (std::vector<UINT>{1020, 1021, 1022}));

  // Enter is never translated, whatever the page.
  for (int page = 0; page < 4; ++page) {
    main->m_Page = page;
    MSG enter{main->m_hWnd, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    // False means the message was not consumed and goes on to normal dispatch.
    EXPECT_FALSE(main->PreTranslateMessage(&enter)) << page;
  }

  CRecordingWnd review;
  review.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), main, 5000);
  main->m_Page = 3;
  // From here the main window holds a pointer to a local object, which is why it is set back to
  // null before the window is destroyed.
  main->m_Display = &review;
  main->m_DisplayId = 1;
  g_hooked.clear();
  ui::PressKey(main, VK_LEFT);
  ui::PressKey(main, VK_F1);
  // The arrow key arrives as command 32776. With display id 1, F1 goes to the display as well,
  // while with id 12 below it reaches the main window's hook.
  EXPECT_EQ(review.commands, (std::vector<UINT>{32776, ID_KEY_HELP}));
  EXPECT_TRUE(g_hooked.empty()) << "F1 went to the help file during the review";
  main->m_DisplayId = 12;
  ui::PressKey(main, VK_F1);
  EXPECT_EQ(g_hooked, (std::vector<UINT>{ID_KEY_HELP}));
  main->m_Display = nullptr;
  main->m_DisplayId = 0;
  main->m_Page = 0;
  review.DestroyWindow();
  // Hooks outlive the window they were set for, so they are taken off here; otherwise later tests
  // would still run them.
  for (UINT id : {1020u, 1021u, 1022u, (UINT)ID_KEY_HELP, (UINT)ID_KEY_SELECT_ALL, 1001u}) SetMainWndCommandHook(id, nullptr);
}

TEST_F(AppTest, PatientPageButtonsFollowTheDatabase)
{
  Start();
  for (int id : {1000, 1003, 1004}) EXPECT_EQ(main->Button(id)->m_Enabled, 1) << id;
  for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 319, 1008, 1007, 1009, 274, 299, 410, 412})
    EXPECT_TRUE(main->Button(id)->IsWindowVisible()) << id;
  for (int id : {1020, 1040, 1043, 392, 1065}) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  EXPECT_EQ(main->Button(299)->m_Enabled, 0) << "nothing to erase";
  // The database type is changed between runs so that the next start picks it up.
  Stop();
  // A legacy database is read-only.
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"2", L"C:\\Halden\\Halden620sys.ini");
  Start();
  for (int id : {1000, 1003, 1004}) EXPECT_EQ(main->Button(id)->m_Enabled, 0) << id;
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// Finds the row, 0 to 15, whose rectangle equals the given one exactly; a button even one pixel
// off gives -1.
int RowOf(CMainWnd* main, CRect place)
{
  for (int row = 0; row < 16; ++row)
    if (main->m_PanelRects[0][row] == place) return row;
  return -1;
}

TEST_F(AppTest, WavefrontPanelStacksTheSelectedDisplaysFromRowFive)
{
  Start();
  for (int& e : g_NewSettings.wfDisplaySelection) e = 0;
  g_NewSettings.wfDisplaySelection[1] = g_NewSettings.wfDisplaySelection[5] = 1;
  g_NewSettings.wfDisplaySelection2[0] = g_NewSettings.wfDisplaySelection2[1] = 0;
  // The page is switched by hand. The patient buttons must go first because both panels use the
  // same rectangles in m_PanelRects[0].
  main->HidePatientPage();
  main->m_Page = 3;
  main->ShowWFPanel();
  main->ShowDisplayCommands();
  // Rows count from 0, so index 4 is the fifth row. The three displays follow each other without a
  // gap, and 1049 comes before 1045, so the order is not that of the button ids.
  EXPECT_EQ(RowOf(main, Place(1043)), 4);
  EXPECT_EQ(RowOf(main, Place(1049)), 5);
  EXPECT_EQ(RowOf(main, Place(1045)), 6);
  for (int id : {1043, 1049, 1045, 1042, 1020, 1021, 1022, 1024, 1065, 1066, 1009})
    EXPECT_TRUE(main->Button(id)->IsWindowVisible()) << id;
  for (int id : {1048, 1044, 1046, 1047, 409, 411, 418, 1000}) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  EXPECT_EQ(main->Button(1045)->m_FrameColor, kWFFrame);
  EXPECT_EQ(Place(1024), main->m_PanelRects[1][13]);

  main->m_DisplayId = 3;
  // Takes its choice from m_DisplayId; 3 presses button 1045 and leaves the others up.
  main->MarkShownDisplay();
  EXPECT_EQ(main->Button(1045)->m_Down, 1);
  EXPECT_EQ(main->Button(1043)->m_Down, 0);

  main->HideDisplayPage();
  for (int id : {1043, 1049, 1045, 1042, 1020, 1009}) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  main->m_DisplayId = 0;
  main->m_Page = 0;
  main->ShowPatientPage();
}

// With all selections cleared, this edition still shows its five displays, in a fixed order in
// rows 4 to 8.
TEST_F(AppTest, SimplifiedWavefrontPanelIgnoresTheSelections)
{
  WriteSystemIni(0);
  Start();
  for (int& e : g_NewSettings.wfDisplaySelection) e = 0;
  main->HidePatientPage();
  main->m_Page = 3;
  main->ShowWFPanel();
  main->ShowDisplayCommands();
  const std::pair<int, int> rows[] = {{1043, 4}, {1045, 5}, {1048, 6}, {1044, 7}, {1049, 8}};
  for (auto [id, row] : rows) {
    EXPECT_EQ(RowOf(main, Place(id)), row) << id;
    EXPECT_TRUE(main->Button(id)->IsWindowVisible()) << id;
  }
  EXPECT_EQ(main->Button(1044)->m_Text, L"Aberration Analysis");
  EXPECT_EQ(main->Button(1045)->m_Text, L"Refraction Analysis");
  for (int id : {1042, 1021, 1022, 1061, 1064}) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  main->HideDisplayPage();
  main->m_Page = 0;
}

TEST_F(AppTest, TaskPanelFramesEachDisplayByItsKind)
{
  Start();
  CTask& task = g_NewSettings.tasks[0];
  // The count decides how many task buttons appear: 392 to 394 are used and 395 to 399 stay
  // hidden. The codes 3, 6 and 12 give one display of each frame colour.
  task.displayCount = 3;
  task.displayCode[0] = 3;
  task.displayCode[1] = 6;
  task.displayCode[2] = 12;
  main->HidePatientPage();
  main->m_Page = 3;
  main->ShowTaskPanel(0);
  const std::pair<int, COLORREF> frames[] = {{392, kWFFrame}, {393, kCTFrame}, {394, kPlannerFrame}};
  int row = 4;
  for (auto [id, color] : frames) {
    EXPECT_TRUE(main->Button(id)->IsWindowVisible()) << id;
    EXPECT_EQ(main->Button(id)->m_FrameColor, color) << id;
    EXPECT_EQ(RowOf(main, Place(id)), row++) << id;
  }
  for (int id = 395; id <= 399; ++id) EXPECT_FALSE(main->Button(id)->IsWindowVisible()) << id;
  EXPECT_FALSE(main->Button(1042)->IsWindowVisible());
  // Id 34 marks the third task button although its display code is 12, so on a task page the mark
  // does not come from comparing the id with the code.
  main->m_DisplayId = 34;
  main->MarkTaskDisplay();
  EXPECT_EQ(main->Button(394)->m_Down, 1);
  EXPECT_EQ(main->Button(392)->m_Down, 0);
  main->HideDisplayPage();
  main->m_DisplayId = 0;
  main->m_Page = 0;
}

}  // namespace
}  // namespace apptest

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
