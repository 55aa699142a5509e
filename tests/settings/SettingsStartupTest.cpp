/*
 * Checks what LoadSettingsFiles and CheckDisplaySelections leave in the global settings for
 * different contents of g_MainFolder: no files, older file names, a damaged file, values out of
 * range. A test typically builds a record on the heap, packs it under the file name in question,
 * runs the load and inspects g_Settings and g_NewSettings. Those globals outlive a test, so SetUp
 * zeroes them, and the table-driven tests call SetUp and TearDown again around each row. Marker
 * values are chosen to differ from the defaults, so that a kept value and a preset one can be told
 * apart.
 */
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SettingsStartup.h"
#include "settings/SystemConfig.h"

#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvane::test::DataRootTest;
using korvane::test::MessageBoxRecorder;

// The name starts with a backslash because it is appended directly to g_MainFolder. The size may
// be smaller than the record, which stores just its leading bytes; this is how the older, shorter
// files are made.
void WritePacked(const wchar_t* name, const void* data, int size)
{
  std::vector<BYTE> packed((size_t)size + size / 64 + 4096);
  int packedSize = 0;
  ASSERT_TRUE(PackData(data, size, packed.data(), (int)packed.size(), packedSize));
  ASSERT_TRUE(WriteWholeFile(g_MainFolder + name, packed.data(), (size_t)packedSize));
}

// CNewSettings alone takes 465096 bytes, so the records live on the heap and not in a test's stack
// frame. The empty parentheses value-initialize, which zeroes a class that has no constructor of
// its own.
std::unique_ptr<CSettings> NewSettingsRecord() { return std::unique_ptr<CSettings>(new CSettings()); }
std::unique_ptr<CNewSettings> NewSecondRecord() { return std::unique_ptr<CNewSettings>(new CNewSettings()); }

// The length is bounded by the array, so a name that fills it without a terminator is still read
// correctly.
std::string TaskName(const CTask& task) { return std::string(task.name, strnlen(task.name, sizeof task.name)); }

class SettingsStartupTest : public DataRootTest {
protected:
  // Tests also call this directly to start afresh within one test, so any global whose old value
  // could affect a later row has to be reset here. The two older-version buffers are included
  // because a conversion reads from them.
  void SetUp() override
  {
    DataRootTest::SetUp();
    std::memset(&g_Settings, 0, sizeof g_Settings);
    std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
    std::memset(g_NewSettings600, 0, sizeof g_NewSettings600);
    std::memset(g_NewSettings531, 0, sizeof g_NewSettings531);
    g_HasTopography = 0;
    g_MainFolder = L"C:\\Halden";
    ASSERT_TRUE(CreateDirectoryTree(g_MainFolder));
  }

  // An older settings record as the fixtures store it: distinct values that each step of the
  // chain either keeps or changes.
  static std::unique_ptr<CSettings> OlderRecord()
  {
    auto s = NewSettingsRecord();
    // Each value differs from what a step of the chain would write: 3000 for the manual diameter,
    // 6500 for the automatic one, 60 for the fixation time, '3' for the first column, and the
    // opposite flag for the others. A changed field therefore shows that its step ran.
    s->maxManualScanDiameter = 5000;
    s->maxAutoScanDiameter = 0;
    s->fixationLightTime = 30;
    s->excelWfCtColumns[0] = '1';
    s->colorImageAuto = 0;
    s->maps[46].showEyeImage = 1;
    s->maps[54].showEyeImage = 0;
    s->maps[0].rmsMode = 0;
    return s;
  }
};

TEST_F(SettingsStartupTest, NoFilesGivesTheDefaults)
{
  // Seven ones and two zeros go in, while two ones and seven zeros are expected after the load.
  // Like the next four globals, the switches get values other than the expected ones so that the
  // reset is visible.
  g_PlanShowSwitches = {0, 1, 1, 1, 1, 1, 0, 1, 1};
  g_AngleScaleHalfLabels = 1;
  g_PlanResetPending = 1;
  g_AngleScaleOffset = -12;
  g_CurrentCTDisplay = 2;
  LoadSettingsFiles();
  CheckDisplaySelections();

  const CSettings& s = g_Settings;
  const CNewSettings& n = g_NewSettings;
  // The flag is 1 even with no file found; in these tests it is 0 just where settings620 itself
  // was read.
  EXPECT_EQ(g_SettingsMigrated, 1);
  EXPECT_EQ(s.maxManualScanDiameter, 3000);
  EXPECT_EQ(s.fixationLightTime, 60);
  EXPECT_EQ(s.showSimK, 0);
  EXPECT_EQ(s.maxAutoScanDiameter, 6500);
  for (int i = 54; i <= 57; ++i) EXPECT_EQ(s.maps[i].showEyeImage, 1) << i;

  // The two lists differ at index 4 (0.05 against 0.002) and index 10 (0.25 against 0.3). Column
  // lists 0 and 1 use the wide set, 2 and 3 the narrow one.
  const double wide[11] = {0.03, 0.058, 0.046, 0.002, 0.05, 0.002, 0.002, 0.002, 0.002, 0.002, 0.25};
  const double narrow[11] = {0.03, 0.058, 0.046, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.3};
  for (int list = 0; list < 4; ++list)
    for (int c = 0; c < 11; ++c) EXPECT_DOUBLE_EQ(n.columnWidths[list][c], list < 2 ? wide[c] : narrow[c]);

  // Every group of the second record holds its defaults.
  EXPECT_EQ(n.overviewMaps[2].letterSize, 70);
  EXPECT_EQ(n.iolSelectionMaps[3].letterSize, 70);
  EXPECT_DOUBLE_EQ(n.iolThreshold9, 0.2);
  EXPECT_EQ(n.wfCtSummaryMaps[0].rmsMode, 1);
  EXPECT_EQ(n.quenbyDisplay, 1);
  EXPECT_EQ(n.quenbyAberrationMaps[3].type, MAP_RMS);
  EXPECT_EQ(n.orlithAnalysisMaps[0].type, MAP_INTERNAL_MTF);
  EXPECT_EQ(n.orlithPatientMaps[0].type, MAP_CORNEA_ACUITY);
  EXPECT_EQ(n.dofMaps[0].type, MAP_DEPTH_OF_FOCUS);
  EXPECT_EQ(n.dofComparisonMaps[3].type, MAP_THROUGH_FOCUS);
  EXPECT_EQ(n.averageThreeExams, 0);

  // The names and displays of this version's first start.
  EXPECT_EQ(s.GetDisplayName(2, 2), L"M T F");
  EXPECT_EQ(s.GetDisplayName(0, 2), L"Angle K/A");
  EXPECT_EQ(g_NewSettings.GetDofComparisonName(), L"Depth of Focus Comparison");
  EXPECT_EQ(s.maps[54].type, MAP_INTERNAL_MTF);
  EXPECT_EQ(s.maps[28].zoneRadius, 2000);
  EXPECT_EQ(s.defaultWfCtDisplay, 6);

  // All eight flags stand after a single check. A selection that is already full loses its eighth
  // flag in the check, as the first row of DisplaySelectionsAreChecked shows, so the number of
  // calls matters.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(n.wfDisplaySelection[i], 1);
  EXPECT_EQ(TaskName(n.tasks[0]), "Cataract Evaluation");
  EXPECT_EQ(n.taskShortcuts, 1);

  EXPECT_EQ(g_PlanShowSwitches.showIncision, 1);
  EXPECT_EQ(g_PlanShowSwitches.showPostEntire, 1);
  for (int flag : {g_PlanShowSwitches.showPreCorneal, g_PlanShowSwitches.showPreInternal,
                   g_PlanShowSwitches.showPreEntire, g_PlanShowSwitches.showPostCorneal,
                   g_PlanShowSwitches.showPostInternal, g_PlanShowSwitches.showIclSteep,
                   g_PlanShowSwitches.showIclFlat})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(g_AngleScaleHalfLabels, 0);
  EXPECT_EQ(g_PlanResetPending, 0);
  EXPECT_EQ(g_AngleScaleOffset, 0);
  EXPECT_EQ(g_CurrentCTDisplay, -1);
}

// The same record is stored under each name, and the name decides which steps run: settings600 and
// settings521 have equal size and content, yet end with 5000 and 3000. Files from settings521 down
// go through the upgrade, and the two oldest names also get the '3' column. In the last row two
// files exist and the newer name wins, so no upgrade happens.
TEST_F(SettingsStartupTest, EachOlderSettingsFileTakesItsOwnPath)
{
  struct Case {
    std::vector<const wchar_t*> files;  // written in this order
    int size;                           // unpacked bytes of each file
    int migrated;
    int maxManual;
    int upgraded;        // UpgradeOldSettings ran
    char wfCtMode;       // first combined spreadsheet column after the start
    int eyeImage54;
  } cases[] = {
      {{L"\\settings620"}, kSettingsSize, 0, 5000, 0, '1', 0},
      {{L"\\settings610"}, kSettingsSize, 1, 5000, 0, '1', 1},
      {{L"\\settings600"}, kOldSettingsSize, 1, 5000, 0, '1', 1},
      {{L"\\settings531"}, kOldSettingsSize, 1, 5000, 0, '1', 1},
      {{L"\\settings530"}, kOldSettingsSize, 1, 5000, 0, '1', 1},
      {{L"\\settings521"}, kOldSettingsSize, 1, 3000, 1, '1', 1},
      {{L"\\settings52"}, kOldSettingsSize, 1, 3000, 1, '1', 1},
      {{L"\\settings50"}, kOldSettingsSize, 1, 3000, 1, '3', 1},
      {{L"\\settings"}, kOldSettingsSize, 1, 3000, 1, '3', 1},
      {{L"\\settings", L"\\settings600"}, kOldSettingsSize, 1, 5000, 0, '1', 1},
  };
  auto record = OlderRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.files.back()).ToUtf8());
    // The framework has already called SetUp for this test; calling it again per row removes the
    // effects of the previous row. The extra call after the loop gives the framework's own final
    // TearDown a fixture to take down.
    SetUp();
    for (const wchar_t* file : c.files) WritePacked(file, record.get(), c.size);
    LoadSettingsFiles();
    const CSettings& s = g_Settings;
    EXPECT_EQ(g_SettingsMigrated, c.migrated);
    EXPECT_EQ(s.maxManualScanDiameter, c.maxManual);
    // Holds for every row, settings620 included, because the stored value is 0. The field sits at
    // offset 87356, just inside the 87360 bytes of the older files, so the zero does reach the
    // record.
    EXPECT_EQ(s.maxAutoScanDiameter, 6500);
    EXPECT_EQ(s.maps[46].showEyeImage, c.upgraded ? 0 : 1);
    // The upgraded flag doubles as the expected value here: the stored 0 becomes 1 only through
    // the upgrade.
    EXPECT_EQ(s.maps[0].rmsMode, c.upgraded);
    EXPECT_EQ(s.excelWfCtColumns[0], c.wfCtMode);
    // The colour image switch changes together with the '3' column, so one table entry covers
    // both.
    EXPECT_EQ(s.colorImageAuto, c.wfCtMode == '3' ? 1 : 0);
    EXPECT_EQ(s.maps[54].showEyeImage, c.eyeImage54);
    // An upgraded file's fixation time is replaced; the newer files keep theirs.
    EXPECT_EQ(s.fixationLightTime, c.upgraded ? 60 : 30);
    // Names of this version are stored unless its own file was read.
    EXPECT_EQ(s.GetDisplayName(0, 2) == L"Angle K/A", c.migrated == 1);
    TearDown();
  }
  SetUp();
}

TEST_F(SettingsStartupTest, CorruptCurrentFileFallsBackToTheOlderOne)
{
  auto record = OlderRecord();
  WritePacked(L"\\settings610", record.get(), kSettingsSize);
  // Changed only after settings610 was written, so the two files differ in this field: a result of
  // 5000 proves that the older file was used, 7000 would mean the damaged one was.
  record->maxManualScanDiameter = 7000;
  WritePacked(L"\\settings620", record.get(), kSettingsSize);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(g_MainFolder + L"\\settings620", bytes));
  bytes.back() ^= 0xFF;  // the digest
  ASSERT_TRUE(WriteWholeFile(g_MainFolder + L"\\settings620", bytes));

  MessageBoxRecorder boxes;
  LoadSettingsFiles();
  EXPECT_EQ(g_SettingsMigrated, 1);
  EXPECT_EQ(g_Settings.maxManualScanDiameter, 5000);
  // No exact count is required, only that the digest failure was the first thing reported.
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes()[0].text, L"Checksum verification failed.");
}

// Fixation times 0 and -5 become 60 while 30 stays; showSimK 2 becomes 0 while 0 and 1 stay;
// screenshot formats 7 and -1 become 0 while 3 stays. The rows mix valid and invalid fields, so
// one bad value must not reset its neighbours.
TEST_F(SettingsStartupTest, StoredValuesOutsideTheirRangeStartAsTheDefault)
{
  struct Case {
    int fixation, expectedFixation;
    int simK, expectedSimK;
    int screenshot, expectedScreenshot;
  } cases[] = {
      {0, 60, 2, 0, 7, 0},
      {-5, 60, 1, 1, -1, 0},
      {30, 30, 0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    auto s = OlderRecord();
    s->fixationLightTime = c.fixation;
    s->showSimK = c.simK;
    WritePacked(L"\\settings620", s.get(), kSettingsSize);
    auto n = NewSecondRecord();
    n->screenshotFormat = c.screenshot;
    // Valid or not, this one is not carried over: a stored 1 has to read as 0 after the start.
    n->serviceAcquisition = 1;
    // The presets would be 0.03 here and MAP_INTERNAL_MTF below, as NoFilesGivesTheDefaults shows,
    // so these two markers reveal any preset applied over a current file.
    n->columnWidths[0][0] = 0.5;
    n->orlithAnalysisMaps[0].type = MAP_WAVEFRONT;
    WritePacked(L"\\newsettings620", n.get(), kNewSettingsSize);
    LoadSettingsFiles();
    EXPECT_EQ(g_Settings.fixationLightTime, c.expectedFixation) << c.fixation;
    EXPECT_EQ(g_Settings.showSimK, c.expectedSimK);
    EXPECT_EQ(g_NewSettings.screenshotFormat, c.expectedScreenshot);
    EXPECT_EQ(g_NewSettings.serviceAcquisition, 0);
    // This version's files: nothing is preset again.
    EXPECT_DOUBLE_EQ(g_NewSettings.columnWidths[0][0], 0.5);
    EXPECT_EQ(g_NewSettings.orlithAnalysisMaps[0].type, MAP_WAVEFRONT);
    TearDown();
  }
  SetUp();
}

TEST_F(SettingsStartupTest, SecondRecordOf600IsConverted)
{
  auto n = NewSecondRecord();
  n->averageThreeExams = 1;
  n->wfDisplaySelection[2] = 1;
  n->ctDisplaySelection[1] = 1;
  n->wfCtDisplaySelection[8] = 1;
  n->taskShortcuts = 3;
  // Copies four letters without a terminator; TaskName finds the end through the zero bytes that
  // follow in the name.
  std::memcpy(n->tasks[0].name, "Mine", 4);
  std::memcpy(n->tasks[4].name, "Fifth", 5);
  // This type and the zone radius below are markers that must disappear, while the overview,
  // selection and threshold values after them must survive the conversion.
  n->orlithAnalysisMaps[0].type = MAP_WAVEFRONT;
  n->dofMaps[0].zoneRadius = 1234;
  n->overviewMaps[0].type = MAP_AXIAL;
  n->overviewMaps[0].letterSize = 25;
  n->iolSelectionMaps[0].type = MAP_AXIAL;
  n->iolThreshold9 = 0.7;
  // Stores only the leading part of a record in the current layout, so a field expected to survive
  // must lie within kNewSettings600Size bytes.
  WritePacked(L"\\newsettings600", n.get(), kNewSettings600Size);

  LoadSettingsFiles();
  const CNewSettings& r = g_NewSettings;
  EXPECT_EQ(r.averageThreeExams, 1);
  EXPECT_EQ(r.wfDisplaySelection[2], 1);
  EXPECT_EQ(r.ctDisplaySelection[1], 1);
  EXPECT_EQ(r.wfCtDisplaySelection[8], 1);
  EXPECT_EQ(r.taskShortcuts, 3);
  EXPECT_EQ(TaskName(r.tasks[0]), "Mine");
  EXPECT_EQ(TaskName(r.tasks[4]), "Fifth");
  EXPECT_EQ(r.overviewMaps[0].letterSize, 25);  // a valid group is kept
  // The default is 0.2, so 0.7 can only have come from the file.
  EXPECT_DOUBLE_EQ(r.iolThreshold9, 0.7);
  // The first start of this version rebuilds the Orlith and depth-of-focus groups.
  EXPECT_EQ(r.orlithAnalysisMaps[0].type, MAP_INTERNAL_MTF);
  EXPECT_NE(r.dofMaps[0].zoneRadius, 1234);
}

TEST_F(SettingsStartupTest, SecondRecordOf531IsConvertedAndAShortOneRepaired)
{
  auto n = NewSecondRecord();
  n->taskShortcuts = 1;
  std::memcpy(n->tasks[3].name, "Fourth", 6);
  n->averageThreeExams = 1;  // not part of the 5.3.1 conversion
  n->columnWidths[0][0] = 0.5;
  n->wfCtSummaryMaps[0].type = MAP_MTF;
  n->wfCtSummaryMaps[0].letterSize = 25;
  WritePacked(L"\\newsettings531", n.get(), kNewSettings531Size);

  // Written into the live record after SetUp has cleared it and before the load. It survives while
  // task 3 is taken from the file, which shows that this conversion leaves the fifth task alone.
  std::memcpy(g_NewSettings.tasks[4].name, "Kept", 4);
  LoadSettingsFiles();
  EXPECT_EQ(TaskName(g_NewSettings.tasks[3]), "Fourth");
  EXPECT_EQ(TaskName(g_NewSettings.tasks[4]), "Kept");
  EXPECT_EQ(g_NewSettings.averageThreeExams, 0);
  EXPECT_DOUBLE_EQ(g_NewSettings.columnWidths[0][0], 0.5);
  EXPECT_EQ(g_NewSettings.wfCtSummaryMaps[0].letterSize, 25);

  // A 5.3.0 file of another length converts a zero buffer; the repairs rebuild the groups.
  SetUp();
  // The packed record still holds 0.5 in columnWidths[0][0], at offset 32 and so within the 1000
  // bytes. The 0.03 expected below thus shows that nothing of the refused file is used. The SetUp
  // above is needed because the first half filled g_NewSettings531, which has to be zero again.
  WritePacked(L"\\newsettings530", n.get(), 1000);
  LoadSettingsFiles();
  EXPECT_DOUBLE_EQ(g_NewSettings.columnWidths[0][0], 0.03);
  EXPECT_EQ(g_NewSettings.overviewMaps[2].letterSize, 70);
  EXPECT_EQ(g_NewSettings.iolSelectionMaps[5].letterSize, 70);
  EXPECT_EQ(g_NewSettings.wfCtSummaryMaps[0].rmsMode, 1);
  EXPECT_EQ(g_NewSettings.quenbyAberrationMaps[0].type, MAP_WAVEFRONT);
  // The repairs rebuild the map groups but give no task a name; unlike NoFilesGivesTheDefaults,
  // this test does not call CheckDisplaySelections.
  EXPECT_EQ(g_NewSettings.tasks[0].name[0], '\0');
}

// Each row gives the three selections before and after one check. An empty selection is filled and
// a partly set one is left as it is, each judged on its own. What an empty one receives depends on
// the edition: the combined selection gets flags 0 to 7 without topography, but 0, 1, 2 and 6 with
// it.
TEST_F(SettingsStartupTest, DisplaySelectionsAreChecked)
{
  struct Case {
    int topography;
    std::vector<int> wf, ct, wfCt;  // before
    std::vector<int> wfAfter, ctAfter, wfCtAfter;
    int wf2After, wfCt2After;       // both flags of the continued selections
  } cases[] = {
      // Eight wavefront flags: the eighth is cleared; nine combined: the eighth and ninth.
      {0, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {1, 1, 1, 1, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 0, 0}, 1, 0},
      // Empty combined selection is filled even though the others are not empty.
      {0, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0}, 1, 0},
      // Topography edition: flags 0 and 2 of the wavefront selection remain.
      {1, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 1, 0, 0}, 0, 1},
      {1, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    // Has to follow SetUp, which resets the edition to 0.
    g_HasTopography = c.topography;
    CNewSettings& n = g_NewSettings;
    for (int i = 0; i < 8; ++i) n.wfDisplaySelection[i] = c.wf[i];
    for (int i = 0; i < 8; ++i) n.ctDisplaySelection[i] = c.ct[i];
    for (int i = 0; i < 9; ++i) n.wfCtDisplaySelection[i] = c.wfCt[i];
    // The wavefront pair starts at 1 and the combined pair at 0 from SetUp, so a change in either
    // shows. Only the third row, topography with both selections empty, flips them: the first pair
    // to 0, the second to 1.
    n.wfDisplaySelection2[0] = n.wfDisplaySelection2[1] = 1;
    // 1 is neither of the values the check assigns (11 for wavefront and CT, 6 for combined), so
    // an untouched default is recognisable.
    g_Settings.defaultWfDisplay = g_Settings.defaultCtDisplay = g_Settings.defaultWfCtDisplay = 1;
    std::memcpy(n.tasks[0].name, "Mine", 4);
    CheckDisplaySelections();
    EXPECT_EQ(std::vector<int>(n.wfDisplaySelection, n.wfDisplaySelection + 8), c.wfAfter);
    EXPECT_EQ(std::vector<int>(n.ctDisplaySelection, n.ctDisplaySelection + 8), c.ctAfter);
    EXPECT_EQ(std::vector<int>(n.wfCtDisplaySelection, n.wfCtDisplaySelection + 9), c.wfCtAfter);
    EXPECT_EQ(n.wfDisplaySelection2[0], c.wf2After);
    EXPECT_EQ(n.wfDisplaySelection2[1], c.wf2After);
    EXPECT_EQ(n.wfCtDisplaySelection2[0], c.wfCt2After);
    EXPECT_EQ(n.wfCtDisplaySelection2[1], c.wfCt2After);
    // A default display is set only with the selection it belongs to.
    EXPECT_EQ(g_Settings.defaultWfDisplay, c.wf == std::vector<int>(8, 0) ? 11 : 1);
    EXPECT_EQ(g_Settings.defaultCtDisplay, c.ct == std::vector<int>(8, 0) ? 11 : 1);
    EXPECT_EQ(g_Settings.defaultWfCtDisplay, c.wfCt == std::vector<int>(9, 0) ? 6 : 1);
    EXPECT_EQ(TaskName(n.tasks[0]), "Mine");  // a named task 0 is kept
    TearDown();
  }
  SetUp();
}

}  // namespace

namespace {

// Visits the map records of both settings records in a fixed order, which lets two passes be
// compared index by index. The seven groups in the inner list decay to pointers and lose their
// length, hence the written count of 4; the other arrays are walked by their declared size.
template <class F>
void ForEachRecord(CSettings& s, CNewSettings& n, F f)
{
  for (CMapSettings& m : s.maps) f(m);
  for (CMapSettings* group : {n.overviewMaps, n.quenbyRefractionMaps, n.quenbyAberrationMaps, n.wfCtSummaryMaps,
                              n.orlithAnalysisMaps, n.dofMaps, n.dofComparisonMaps})
    for (int i = 0; i < 4; ++i) f(group[i]);
  for (CMapSettings& m : n.iolSelectionMaps) f(m);
  for (CMapSettings& m : n.orlithPatientMaps) f(m);
}

}  // namespace

// Settings stored when only the scale of each record's own kind was set (the others all zero,
// drawn black) read as a new installation's; a scale the operator coloured stays as it is.
TEST_F(SettingsStartupTest, ScalesStoredUnsetReadAsANewInstallations)
{
  // Both pairs of copies start from the same globals: fresh stays as the expected result, older
  // becomes the stored file with its scales cleared.
  g_Settings.LoadDefaults();
  auto fresh = NewSettingsRecord();
  auto freshSecond = NewSecondRecord();
  *fresh = g_Settings;
  *freshSecond = g_NewSettings;

  auto older = NewSettingsRecord();
  auto olderSecond = NewSecondRecord();
  *older = g_Settings;
  *olderSecond = g_NewSettings;
  int unset = 0;
  ForEachRecord(*older, *olderSecond, [&](CMapSettings& m) {
    // GetColorScale refers to an element of m.scales, so comparing addresses finds the one scale
    // to keep. The lambda must take the record by reference, or it would clear a copy.
    const CColorScale* own = &m.GetColorScale();
    for (CColorScale& scale : m.scales)
      if (&scale != own) {
        std::memset(&scale, 0, sizeof scale);
        ++unset;
      }
  });
  // Guards against a test that clears nothing. Each record loses seven of its eight scales, and
  // the 66 maps with the seven groups of four already give 94 * 7 = 658.
  ASSERT_GT(unset, 600);
  // Coloured after the clearing pass, which would otherwise have wiped it.
  CColorScale& custom = older->maps[27].scales[6];
  for (int i = 0; i < kMaxScaleColors; ++i) custom.colors[i] = RGB(10 * i, 5, 200);
  custom.count = 21;
  const CColorScale customKept = custom;
  WritePacked(L"\\settings620", older.get(), (int)sizeof(CSettings));
  WritePacked(L"\\newsettings620", olderSecond.get(), (int)sizeof(CNewSettings));

  // Without this the live records would still hold the complete defaults, and the comparison could
  // pass even if the load repaired nothing.
  std::memset(&g_Settings, 0, sizeof g_Settings);
  std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
  LoadSettingsFiles();
  EXPECT_EQ(g_SettingsMigrated, 0);
  EXPECT_EQ(std::memcmp(&g_Settings.maps[27].scales[6], &customKept, sizeof customKept), 0);
  // The coloured scale is the one intended difference from a new installation, so it is copied
  // into the expected side before the comparison.
  fresh->maps[27].scales[6] = customKept;
  std::vector<CMapSettings*> read, made;
  ForEachRecord(g_Settings, g_NewSettings, [&](CMapSettings& m) { read.push_back(&m); });
  ForEachRecord(*fresh, *freshSecond, [&](CMapSettings& m) { made.push_back(&m); });
  // The loop indexes both lists by the same number, so unequal lengths must stop the test.
  ASSERT_EQ(read.size(), made.size());
  int differing = 0;
  for (size_t i = 0; i < read.size(); ++i)
    for (int k = 0; k < 8; ++k)
      if (std::memcmp(&read[i]->scales[k], &made[i]->scales[k], sizeof(CColorScale)) != 0) {
        ++differing;
        // Reports each differing scale and goes on. Records 0 to 65 are the entries of maps, so
        // record 27 is maps[27]; higher numbers follow the order in ForEachRecord.
        ADD_FAILURE() << "record " << i << " scale " << k;
      }
  EXPECT_EQ(differing, 0);
}
