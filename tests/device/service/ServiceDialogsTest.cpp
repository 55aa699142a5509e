// The service dialogs on the program's hardware object over the simulated instrument: the quick
// wavefront test's settings, list and print file, the test result's painted lines, the alignment
// dialog's close rule, scan diameters and .cal file, the calibration dialog's ring plot and
// viewing mode, the firmware tool, and the layout of each of them.
#include "device/AODToolDlg.h"
#include "device/AlignmentDlg.h"
#include "device/CalDlg.h"
#include "device/FirmwareToolDlg.h"
#include "device/Hardware.h"
#include "device/QuickWFDlg.h"
#include "device/TestResultDlg.h"
#include "device/Video2ToolDlg.h"
#include "device/VideoMoveDlg.h"
#include "device/VideoToolDlg.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/Refraction.h"
#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Time.h"
#include "platform/ui/Bitmap.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/common/Pace.h"
#include "tests/device/WFCaptureByHand.h"
#include "tests/device/ToolFixture.h"
#include "tests/device/service/LayoutCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using devicetest::RenderPath;
namespace ui = korvane::ui::test;

// Drives the real service dialogs against the simulated instrument and checks what they paint,
// save, refuse and restore. Each test queues its answers in a UiScript and then calls DoModal,
// which runs the queued lambda inside the open dialog, so checks on open controls belong in the
// lambda and checks on the outcome come after DoModal returns. Dialogs opened from inside another
// take the next answer in the queue. The tests share the global hardware object and settings,
// which SetUp builds afresh, along with the simulator's call log and the recorded message boxes.
class ServiceDialogsTest : public devicetest::DeviceTest {
protected:
  // The order matters: the base fixture and the application object come before the hardware, and
  // the log and boxes are cleared last, so that calls and messages caused by creating the hardware
  // do not count in a test.
  void SetUp() override
  {
    DeviceTest::SetUp();
    korvane::ui::EnsureApplication();
    CreateTheHardware(HARDWARE_LIBRARY_PATH);
    ASSERT_TRUE(theHardware.IsLibraryLoaded());
    g_Settings.LoadDefaults();
    g_NewSettings.averageThreeExams = 0;
    g_MainFolder = L"C:\\Halden";
    sim.ClearLog();
    boxes.Clear();
  }
  // Reverse order of SetUp: the hardware object goes while the fixture it was created under still
  // stands.
  void TearDown() override
  {
    DestroyTheHardware();
    DeviceTest::TearDown();
  }
  static std::string Text(CWnd* dlg, int id) { return ui::GetText(dlg, id).ToAnsi().GetString(); }
  size_t LogSize() const { return sim.Log().size(); }
  // Takes a mark from an earlier LogSize and returns the calls logged after it. The mark is
  // limited to the present size, so if the log was cleared in between (mark 12, size 3) the result
  // is empty instead of a range starting past the end.
  std::vector<std::string> CallsSince(size_t from) const
  {
    std::vector<std::string> all = sim.Log();
    return std::vector<std::string>(all.begin() + (long)std::min(from, all.size()), all.end());
  }
};

// The pixels of a window as rendered, for colour checks.
COLORREF RenderedPixel(const CBitmap& picture, int x, int y)
{
  // Rows are stored bottom up, three bytes per pixel in the order blue, green, red. In a picture
  // 100 high, y = 0 is therefore row 99 in memory. The coordinates are not checked; the caller
  // must stay inside the picture.
  const BYTE* p = picture.GetBits() + (size_t)(picture.GetHeight() - 1 - y) * CBitmap::Stride(picture.GetWidth()) + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

TEST_F(ServiceDialogsTest, TestResultPaintsTheRefractionAndTheVerdictInItsColour)
{
  // Both verdicts use the same refraction, so only the colour of the verdict line may differ
  // between the two rounds.
  for (int passed : {1, 0}) {
    SCOPED_TRACE(passed);
    CTestResultDlg dlg(nullptr, passed, -5.02, -4.90, -0.24, 93);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::RunUntilIdle();
      EXPECT_TRUE(ui::RenderToPng(&d, RenderPath(passed ? "test-result-passed" : "test-result-failed")));
      CBitmap picture;
      ASSERT_TRUE(ui::RenderToBitmap(&d, picture));
      int green = 0, red = 0, blackTop = 0;
      for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
          const COLORREF c = RenderedPixel(picture, x, y);
          // A verdict pixel counts 1 inside rows 35 to 59 and -1000 anywhere else, so text that
          // strays fails the threshold below: 200 pixels in the band and one outside give -800,
          // not more than 50.
          if (c == RGB(0, 175, 0)) green += (y >= 35 && y < 60) ? 1 : -1000;
          if (c == RGB(255, 0, 0)) red += (y >= 35 && y < 60) ? 1 : -1000;
          if (c == RGB(0, 0, 0) && y >= 10 && y < 35) ++blackTop;
        }
      EXPECT_GT(blackTop, 100) << "the first line";
      if (passed) {
        EXPECT_GT(green, 50);
        EXPECT_EQ(red, 0);
      } else {
        EXPECT_GT(red, 50);
        EXPECT_EQ(green, 0);
      }
      d.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
}

// Takes the place of the library's build number call. The value needs more than 16 bits on
// purpose, so that the dialog's masking shows.
int32_t Build0x12345(int32_t* build)
{
  *build = 0x12345;
  return 1;
}

TEST_F(ServiceDialogsTest, FirmwareToolShowsTheLowBitsOfTheBuildAndWantsAFile)
{
  {
    CHardware none(L"/nowhere/Vorlick.dll");
    // As on a computer without the library: nothing bound.
    if (none.IsLibraryLoaded()) FreeLibrary(none.m_library);
    // The handle freed above must not stay in the object, since the dialog is about to ask it
    // about the library.
    none.m_library = nullptr;
    CFirmwareToolDlg dlg(&none, nullptr);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      EXPECT_EQ(Text(&d, 4160), "0");
      d.EndDialog(IDOK);
    });
    dlg.DoModal();
  }
  boxes.Clear();
  // Replaces the bound function pointer before the dialog is constructed, so the build number
  // shown on opening comes from the stub.
  theHardware.Sarnel_GetFirmwareBuildNumber = Build0x12345;
  const std::string loader = m_root + "/new.ldr";
  const BYTE bytes[] = {'V', 'L', 'D', 'R', 0x05, 0x03, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
  ASSERT_TRUE(WriteLocalFile(loader, bytes, sizeof bytes));
  CFirmwareToolDlg dlg(&theHardware, nullptr);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // 0x12345 is 74565, but only the low 16 bits are shown: 0x2345 = 9029.
    EXPECT_EQ(Text(&d, 4160), "9029");
    EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("firmware-tool")));
    // Both buttons are pressed with the file field still empty; the mark separates their calls
    // from those made while the dialog opened.
    const size_t mark = LogSize();
    ui::PressButton(&d, 4163);
    ui::PressButton(&d, 4164);
    EXPECT_TRUE(CallsSince(mark).empty()) << "nothing is called without a file";
    ui::SetText(&d, 4162, CString(loader.c_str()));
    ui::PressButton(&d, 4163);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  // One warning for each of the two presses without a file, then the version message from the
  // press with a file. An assertion is used because the lines below index into the list.
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(boxes.Boxes()[0].text.str(), L"Please select a file first.");
  EXPECT_EQ(boxes.Boxes()[0].caption.str(), L"Warning");
  EXPECT_EQ(boxes.Boxes()[2].text.str(), L"File version: 773.\nFlash version: 515.");
}

TEST_F(ServiceDialogsTest, AlignmentClosesOnlyWhenTheRecordIsSaved)
{
  // A typed value alone never reaches the record: OK closes and nothing is written.
  {
    CAlignmentDlg dlg(nullptr);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("alignment")));
      ui::SetText(&d, 4023, L"70000");
      ui::PressButton(&d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Both names are looked up, so a write is noticed whichever of the two entry points it went
    // through.
    EXPECT_TRUE(sim.Calls("Sarnel_WriteDataFlash").empty() && sim.Calls("WriteDataFlash").empty());
    EXPECT_EQ(theHardware.m_calibration.ladXFocalDistance, theHardware.m_savedCalibration.ladXFocalDistance);
  }
  // A tool applies it first: OK then warns and stays; Cancel puts the saved record back.
  {
    CAlignmentDlg dlg(nullptr);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::SetText(&d, 4023, L"70000");
      // This button opens a tool, so the press returns only after the second queued answer has
      // closed that nested dialog. By then the typed value is in the working record, while the
      // saved record still has the old one.
      ui::PressButton(&d, 4017);
      EXPECT_EQ(theHardware.m_calibration.ladXFocalDistance, 70000.0);
      // Drops whatever the tool put up, so the count below covers only the answer to OK.
      boxes.Clear();
      ui::PressButton(&d, IDOK);
      EXPECT_TRUE(d.IsWindowVisible());
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text.str(), L"Calibration settings have been changed.\nYou need to save them into EEPROM first.");
      EXPECT_EQ(boxes.Boxes()[0].caption.str(), L"Warning");
      ui::PressButton(&d, IDCANCEL);
    });
    // Queued second because the tool opens second. It must be in place before DoModal, as the
    // first answer opens the tool while it is still running.
    script.AnswerDialog([](CDialog& d) { d.EndDialog(IDOK); });  // the deflector tool
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(theHardware.m_calibration.IsSameAs(theHardware.m_savedCalibration));
  }
}

TEST_F(ServiceDialogsTest, AlignmentScanDiametersAndTheCalibrationFile)
{
  // The record must be in the data flash before it can go into a file.
  ASSERT_TRUE(theHardware.SaveChangedConfigToEeprom() || !(theHardware.m_savedCalibration.id == GUID_NULL));
  // Built after the save above, from the id the record has by then and the main folder set in
  // SetUp.
  const CString expected = L"C:\\Halden\\Cal\\" + GuidString(theHardware.m_calibration.id) + L".cal";
  const std::string chosen = m_root + "/saved.cal";
  CString proposed;
  auto& hooks = korvane::ui::GetCommonDialogHooks();
  auto previous = hooks.file;
  // Stands in for the common file dialog: it notes the name the program proposed and answers with
  // a path in the test's own folder. The proposal is compared after the loop, so the last round's
  // is the one checked.
  auto fileHook = [&](CFileDialog& f, std::vector<CString>& paths) {
    proposed = f.m_fileName;
    paths = {CString(chosen.c_str())};
    return IDOK;
  };
  // Millimetres are rounded to a tenth and held between 2000 and 8000 microns: 9.96 becomes 10.0
  // and is cut to 8000, 2.04 becomes 2000, 3.04 becomes 3000. An empty field ends at the lower
  // limit.
  const struct {
    const wchar_t* typed;
    int microns;
  } diameters[] = {{L"9.96", 8000}, {L"2.04", 2000}, {L"", 2000}, {L"3.04", 3000}};
  for (const auto& t : diameters) {
    CAlignmentDlg dlg(nullptr);
    ui::UiScript script;
    // Set again in each round, after the script is constructed, because every new script installs
    // its own file answer over this one.
    hooks.file = fileHook;
    script.AnswerDialog([&](CDialog& d) {
      ui::SetText(&d, 5009, t.typed);
      ui::SetText(&d, 5011, t.typed);
      ui::PressButton(&d, 4007);
      ui::PressButton(&d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << CString(t.typed).ToUtf8();
    EXPECT_EQ(g_Settings.maxManualScanDiameter, t.microns);
    EXPECT_EQ(g_Settings.maxAutoScanDiameter, t.microns);
  }
  // The hook refers to locals of this test, so it must not stay installed once they are gone.
  hooks.file = previous;
  EXPECT_EQ(proposed.str(), expected.str());
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\Cal"));
  // The .cal file is a zip archive; this counts the unpacked bytes of its entry Data. If unzip
  // fails, wc still prints 0, so the comparison below fails rather than passing unnoticed.
  std::FILE* unzip = popen(("unzip -p '" + chosen + "' Data | wc -c").c_str(), "r");
  ASSERT_NE(unzip, nullptr);
  char count[64] = {};
  std::fgets(count, sizeof count, unzip);
  pclose(unzip);
  EXPECT_EQ(std::atol(count), 300360);
}

TEST_F(ServiceDialogsTest, LoadFromFileRefusesARecordOutsideThePhysicalRanges)
{
  // A record with a valid digest whose deflector step no instrument has.
  auto spoiled = std::make_unique<CCalibration>(theHardware.m_calibration);
  // The only field altered from a good record, so a refusal can come from nothing but this value.
  spoiled->aodXHzPerMicron = 2000000000;
  const std::string chosen = m_root + "/spoiled.cal";
  ASSERT_TRUE(SavePackedFile(CString(chosen.c_str()), spoiled.get(), (int)sizeof(CCalibration)));
  const CCalibration before = theHardware.m_calibration;
  CAlignmentDlg dlg(nullptr);
  ui::UiScript script;
  // Set after the script, which installs its own answers.
  auto& hooks = korvane::ui::GetCommonDialogHooks();
  auto previous = hooks.file;
  hooks.file = [&](CFileDialog&, std::vector<CString>& paths) {
    paths = {CString(chosen.c_str())};
    return IDOK;
  };
  std::vector<std::wstring> texts;
  script.AnswerDialog([&](CDialog& d) {
    boxes.Clear();
    ui::PressButton(&d, 4008);
    // Copied before Cancel is pressed, so that messages from closing cannot mix with those from
    // loading.
    texts = Texts();
    EXPECT_TRUE(theHardware.m_calibration.IsSameAs(before));
    // A refused file must also leave the record unmarked as changed; otherwise the dialog would
    // ask for a save of something never loaded.
    EXPECT_FALSE(theHardware.IsCalibrationChanged());
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  hooks.file = previous;
  // The order is checked too: first the range check names the reason, then the load reports that
  // it failed.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Configuration settings are out of range.",
                                              L"Failed to load configuration settings from file."}));
  EXPECT_TRUE(theHardware.m_calibration.IsSameAs(before));
}

TEST_F(ServiceDialogsTest, CalibrationRingPlotStaysInsideTheTable)
{
  const CCalibration saved = theHardware.m_calibration;
  CCalibration& c = theHardware.m_calibration;
  // Zeroed before the dialog opens, so the plot drawn on opening already has every ring shrunk to
  // a single point.
  for (auto& ball : c.ringRadius)
    for (auto& ring : ball)
      for (double& r : ring) r = 0.0;
  CCalDlg dlg(nullptr, nullptr);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    CCalDlg& cal = static_cast<CCalDlg&>(d);
    // Adding a half and taking the floor rounds to the nearest pixel, as the expected ring
    // positions below do: S = 401 gives 201, S = 400 gives 200.
    const int S = cal.m_plot.m_w, mid = (int)std::floor(S / 2.0 + 0.5);
    EXPECT_EQ(cal.m_plotRect.Width(), S);
    EXPECT_EQ(devicetest::PixelAt(cal.m_plot, mid, mid), RGB(255, 255, 0)) << "every ring at the centre, the last odd";
    // Rings alternate between red and yellow, so with all radii zero both colours together may
    // cover just the one centre pixel; more would mean a ring was drawn away from its radius.
    EXPECT_EQ(devicetest::CountColor(cal.m_plot, RGB(255, 0, 0)) + devicetest::CountColor(cal.m_plot, RGB(255, 255, 0)), 1);
    EXPECT_GT(devicetest::CountColor(cal.m_plot, RGB(96, 96, 96)), 100);

    // Rings of radius 500 (r + 1) µm on ball 2.
    for (int r = 0; r < CCalibration::kRings; ++r)
      for (int m = 0; m < 360; ++m) c.ringRadius[1][r][m] = 500.0 * (r + 1);
    // Selects the second button, which is ball 2 and index 1 in the table. Setting the check this
    // way sends no click, so the plot has to be redrawn by hand.
    d.CheckRadioButton(4068, 4071, 4069);
    cal.DrawRingPlot();
    // The plot's width spans 12000 microns with the centre in the middle. With S = 600 that is
    // 0.05 pixels per micron, so the 500 micron ring crosses the axis at 300 + 25 = 325 and the
    // 1000 micron ring at 350.
    const double k = S / 12000.0, half = S / 2.0;
    const int y0 = (int)std::floor(half + 0.5);
    EXPECT_EQ(devicetest::PixelAt(cal.m_plot, (int)std::floor(500 * k + half + 0.5), y0), RGB(255, 0, 0));
    EXPECT_EQ(devicetest::PixelAt(cal.m_plot, (int)std::floor(1000 * k + half + 0.5), y0), RGB(255, 255, 0));
    EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("calibration-rings")));

    // A typed count beyond the table is kept to 26; ball 4's plot then stays inside the record.
    ui::SetText(&d, 4077, L"40");
    ui::PressButton(&d, 4071);
    // The limit is put on when the field is applied to the record, so this has to come before the
    // redraw that loops over the count.
    cal.Apply();
    EXPECT_EQ(c.ringCount, 26);
    cal.DrawRingPlot();
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  (void)saved;
}

TEST_F(ServiceDialogsTest, CalibrationViewingModeKeepsOnlyTheQuickTestAndTheBalls)
{
  CCalibration examCopy = theHardware.m_calibration;
  // Passing a record opens the dialog for viewing; the ring plot test passes null and can edit.
  CCalDlg dlg(&examCopy, nullptr);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // Id 1 is OK, disabled here, while id 2 in the next list is Cancel, which stays as the way
    // out.
    for (int id : {1, 4006, 4005, 4008, 4007, 4004, 4017, 4049, 4050, 4223, 4076, 4023, 4000, 4077, 4072, 4227})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    for (int id : {2, 4052, 4051, 4068, 4069, 4070, 4071}) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("calibration-viewing")));
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Each service dialog as it opens: no control over another or under the ring plot, no label cut.
TEST_F(ServiceDialogsTest, ServiceDialogsAreLaidOutClean)
{
  // Opens one dialog, collects the layout faults while it is visible, saves a picture and cancels.
  // Faults come back as one text with a line for each, so a failure lists them all at once.
  auto check = [&](CDialog& dlg, const char* picture, std::set<int> pad = {}) {
    std::vector<devicetest::PaintedArea> painted;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::RunUntilIdle();
      // The ring plot is painted by the dialog and is no child window, so it has to be named
      // separately. Its rectangle is read only once the dialog is open.
      if (auto* cal = dynamic_cast<CCalDlg*>(&d)) painted.push_back({"ring plot", cal->m_plotRect});
      const std::string faults = devicetest::LayoutFaults(d, painted, pad);
      EXPECT_TRUE(faults.empty()) << picture << ":\n" << faults;
      EXPECT_TRUE(ui::RenderToPng(&d, RenderPath(picture)));
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  };
  CCalDlg cal(nullptr, nullptr);
  check(cal, "layout-calibration");
  CCalibration examCopy = theHardware.m_calibration;
  CCalDlg viewing(&examCopy, nullptr);
  check(viewing, "layout-calibration-viewing");
  CAlignmentDlg alignment(nullptr);
  check(alignment, "layout-alignment");
  CQuickWFDlg quick(&theHardware.m_calibration, nullptr);
  check(quick, "layout-quick-wf");
  CTestResultDlg result(nullptr, 1, -5.02, -4.90, -0.24, 93);
  check(result, "layout-test-result");
  CFirmwareToolDlg firmware(&theHardware, nullptr);
  check(firmware, "layout-firmware-tool");
  // The tools these dialogs open.
  CAODToolDlg aods(&theHardware, nullptr);
  check(aods, "layout-aod-tool");
  CVideoToolDlg mono(&theHardware, nullptr);
  check(mono, "layout-video-tool");
  CVideo2ToolDlg colour(&theHardware, nullptr);
  check(colour, "layout-video2-tool");
  CVideoMoveDlg movement(&theHardware, nullptr);
  check(movement, "layout-video-movement", {295, 296, 297, 298});  // the arrows meet as a cross
}

TEST_F(ServiceDialogsTest, QuickWFAppliesTheScanDiameterAndRestoresTheSettings)
{
  g_Settings.maxManualScanDiameter = 5000;
  g_Settings.maxAutoScanDiameter = 6000;
  // Deliberately not zero, so that both the dialog's change to 0 and the later restoring can be
  // seen.
  g_Settings.vertexDistance = 12000;
  const CSettings before = g_Settings;
  // OK and Cancel must both put the settings back; what the quick test uses is temporary either
  // way.
  for (int close : {IDOK, IDCANCEL}) {
    CQuickWFDlg dlg(&theHardware.m_calibration, nullptr);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      // Same rule as in the alignment dialog: 1.04 rounds to 1.0 and is raised to 2000, 6.06
      // rounds to 6.1 and gives 6100, 9 is cut to 8000.
      const struct {
        const wchar_t* typed;
        int microns;
      } diameters[] = {{L"1.04", 2000}, {L"6.06", 6100}, {L"9", 8000}};
      for (const auto& t : diameters) {
        ui::SetText(&d, 8298, t.typed);
        ui::PressButton(&d, 4);  // the acquisition that follows is cancelled
        EXPECT_EQ(g_Settings.maxManualScanDiameter, t.microns);
        EXPECT_EQ(g_Settings.maxAutoScanDiameter, t.microns);
      }
      EXPECT_EQ(g_Settings.vertexDistance, 0);
      EXPECT_EQ(g_Settings.zoneDiameter[2], 4000);
      ui::PressButton(&d, close);
    });
    // One cancelled acquisition for each of the three diameters tried above. A longer table needs
    // as many answers here.
    for (int i = 0; i < 3; ++i) script.AnswerDialog([](CDialog& a) { a.EndDialog(IDCANCEL); });
    dlg.DoModal();
    EXPECT_EQ(g_Settings.maxManualScanDiameter, before.maxManualScanDiameter);
    EXPECT_EQ(g_Settings.maxAutoScanDiameter, before.maxAutoScanDiameter);
    EXPECT_EQ(g_Settings.vertexDistance, before.vertexDistance);
    EXPECT_EQ(g_Settings.zoneDiameter[0], before.zoneDiameter[0]);
    EXPECT_EQ(g_Settings.roundToHundredth, before.roundToHundredth);
  }
}

// A whole quick test on a model eye of known defocus with spherical aberration, which makes the
// sphere depend on the radius it is taken at: whatever zone and vertex distance are chosen, the
// result names the zone and gives the model's sphere at a 2 mm radius and vertex 0.
TEST_F(ServiceDialogsTest, QuickWFMeasuresTheModelEyesSphereAtTwoMillimetres)
{
  // A faster clock shortens the holds; the exam loop's minute of time-out still leaves 20 s of
  // real time for the keys by hand on a loaded machine (at ten times it left 6 s, which a full
  // run of the suite twice used up).
  korvane::test::SetPacedClockRate(3.0);
  VorlickEyeModel eye = PlainEye(-3.0, 0.0);
  // The pupil must reach beyond the largest radius used below, 3000 microns, which is half of the
  // 6.0 mm zone.
  eye.pupilRadius = 3500.0;
  eye.zernike[12] = 0.25;
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  const CZernikeSurface model = SurfaceOf(eye);
  // Works out the expected sphere with the program's own conversion. Rescaling changes the surface
  // in place, hence the copy on each call.
  auto sphereAt = [&](double radius, int vertex) {
    CZernikeSurface small = model;
    small.RescaleToRadius(radius);
    double se = 0, sphere = 0, cylinder = 0;
    int axis = 0;
    ZernikeToRefraction(vertex, small, g_Settings.plusCylinder, se, sphere, cylinder, axis);
    return sphere;
  };
  const double want = sphereAt(2000.0, 0);
  // The result is accepted within 0.1, so a wrong radius or vertex distance must shift the sphere
  // by more than that; otherwise the test would pass whichever the dialog used.
  ASSERT_GT(std::fabs(want - sphereAt(3000.0, 0)), 0.3) << "the model tells the radii apart";
  ASSERT_GT(std::fabs(want - sphereAt(2000.0, 20000)), 0.1) << "and the vertex distances";

  // The zone list goes up by 2.0 mm over twenty entries, from 4.0 mm at index 20 to 6.0 mm at
  // index 40. The second case changes both lists, yet expects the same sphere as the first.
  const struct {
    int zoneIndex, vertexIndex;  // of the drop-down lists
    const wchar_t* head;
  } cases[] = {
      {20, 0, L"Value of sphere @ 4.0 mm zone:  "},
      {40, 40, L"Value of sphere @ 6.0 mm zone:  "},  // 20.0 mm vertex
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoneIndex);
    CString result;
    CQuickWFDlg dlg(&theHardware.m_calibration, nullptr);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::SelectItem(&d, 5003, c.zoneIndex);
      ui::SelectItem(&d, 5002, c.vertexIndex);
      ui::PressButton(&d, 4);
      // The acquisition is modal and runs inside the button press, so the result is already there
      // when the press returns.
      result = ui::GetText(&d, 8299);
      if (!result.IsEmpty() && c.zoneIndex == 40) {
        EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("quick-wf-result")));
      }
      ui::PressButton(&d, IDCANCEL);
    });
    script.AnswerDialog([](CDialog& a) { devicetest::TakeWFExamByHand(a); });
    dlg.DoModal();

    const std::wstring text = result.str(), head = c.head;
    // Must stop here on a mismatch, because the number is parsed from the position right behind
    // this heading.
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << result.ToUtf8();
    const double sphere = std::wcstod(text.c_str() + head.size(), nullptr);
    EXPECT_NEAR(sphere, want, 0.1) << result.ToUtf8();
    EXPECT_NE(text.find(L"    C3:  "), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 2), L"\n\n");
  }
  // The clock rate is global and would speed up the tests that follow.
  SetClockRate(1.0);
}

TEST_F(ServiceDialogsTest, QuickWFListDeletePrintAndTheFullList)
{
  SYSTEMTIME at{};
  at.wYear = 2026;
  at.wMonth = 12;
  at.wDay = 14;
  at.wHour = 15;
  at.wMinute = 4;
  at.wSecond = 5;
  // Freezes the clock, since both the proposed file name and the heading of the printed file
  // contain the time.
  SetFixedLocalTime(&at);
  std::strcpy(theHardware.m_calibration.serialNumber, "K620-0042");
  const std::string folder = m_root + "/prints";
  ASSERT_TRUE(CreateLocalDirectoryTree(folder));
  CString offered;
  // Used in turn by the two prints that reach the file dialog: first a folder that exists, then
  // one that does not.
  std::vector<CString> answers = {CString((folder + "/QuickWF.txt").c_str()), CString((m_root + "/missing/q.txt").c_str())};
  auto& hooks = korvane::ui::GetCommonDialogHooks();
  auto previous = hooks.file;
  size_t next = 0;
  auto fileHook = [&](CFileDialog& f, std::vector<CString>& paths) {
    offered = f.m_fileName;
    paths = {answers[next++ % answers.size()]};
    return IDOK;
  };
  CQuickWFDlg dlg(&theHardware.m_calibration, nullptr);
  ui::UiScript script;
  hooks.file = fileHook;
  script.AnswerDialog([&](CDialog& d) {
    auto& q = static_cast<CQuickWFDlg&>(d);
    boxes.Clear();
    // The handlers are called directly. With an empty list the print stops before asking for a
    // file, so neither answer is used up.
    q.OnPrint();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.str(), L"No saved exam result in the list.");
    EXPECT_TRUE(offered.IsEmpty()) << "no file dialog";
    for (const wchar_t* r : {L"first\n\n", L"second\n\n", L"third\n\n"}) {
      // A new result waits in the slot at m_testCount. Saving adds it to the list and raises the
      // count, so the second Save looks at the next, empty slot and the three rounds end at 3 and
      // not 6.
      q.m_resultTexts[q.m_testCount] = r;
      q.OnSave();
      q.OnSave();  // the second Save finds nothing pending
    }
    EXPECT_EQ(q.m_testCount, 3);
    q.m_resultTexts[3] = L"pending";
    // Rows count from 0, so this picks "second". The selection mark is set as well as the state,
    // so that both agree on the row.
    q.m_resultList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    q.m_resultList.SetSelectionMark(1);
    // Everything behind the deleted row moves down one slot: "third" from 2 to 1 and the pending
    // text from 3 to 2, leaving 3 empty. The numbers in the first column are given out again
    // without a gap.
    q.OnDelete();
    ASSERT_EQ(q.m_resultList.GetItemCount(), 2);
    EXPECT_EQ(q.m_resultList.GetItemText(0, 0).str(), L"1");
    EXPECT_EQ(q.m_resultList.GetItemText(1, 0).str(), L"2");
    EXPECT_EQ(q.m_resultList.GetItemText(1, 1).str(), L"third\n\n");
    EXPECT_EQ(q.m_resultTexts[2].str(), L"pending") << "the pending result survives";
    EXPECT_TRUE(q.m_resultTexts[3].IsEmpty());
    EXPECT_TRUE(ui::RenderToPng(&d, RenderPath("quick-wf-list")));

    boxes.Clear();
    q.OnPrint();
    EXPECT_EQ(offered.str(), L"QuickWF-12-14-2026-15-04-05");
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadLocalFile(folder + "/QuickWF.txt", bytes));
    // Each line feed of a stored result is written as a carriage return and line feed, and one
    // more pair follows each entry, so the two line feeds after "first" become three pairs.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Generation time:  12-14-2026   15:04:05 PM\r\n\r\nMachine Serial:  K620-0042\r\n\r\n"
              "1.   first\r\n\r\n\r\n2.   third\r\n\r\n\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.str(), L"The exam results have been printed to " + answers[0].str());

    // A folder that does not exist: an error, no success and no file.
    boxes.Clear();
    q.OnPrint();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption.str(), L"Error");
    EXPECT_FALSE(FileExists(answers[1]));

    // With 300 tests saved a new result still has a slot; Save refuses it and closes.
    q.m_testCount = CQuickWFDlg::kMaxTests;
    q.m_resultTexts[CQuickWFDlg::kMaxTests] = L"one too many";
    boxes.Clear();
    q.OnSave();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.str(), L"The saved wf tests are 300.");
  });
  // The script never ends this dialog itself; the refused Save closes it, with the result of
  // Cancel.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  hooks.file = previous;
  SetFixedLocalTime(nullptr);
}

}  // namespace
