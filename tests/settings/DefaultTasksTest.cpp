/*
 * Checks what the routines for default tasks, preset displays and Orlith, DOF and Quenby maps
 * write into the global records g_Settings and g_NewSettings, and how the edition number sets its
 * flags. The fixture fills g_Settings before a test body runs, because SetDefaultTasks depends on
 * the display names stored there and on g_HasTopography. The tests then put stale values in
 * g_NewSettings or rename a display, call the routine and read the record back.
 */
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvane::test::DataRootTest;

std::string TaskName(const CTask& task) { return std::string(task.name, strnlen(task.name, sizeof task.name)); }

class DefaultTasksTest : public DataRootTest {
protected:
  // Both records are zeroed before the defaults go in, so no name or map from an earlier test
  // survives. SetDefaultDisplays620 comes after LoadDefaults and has the last word on members that
  // both write.
  void SetUp() override
  {
    DataRootTest::SetUp();
    std::memset(&g_Settings, 0, sizeof g_Settings);
    std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
    g_Settings.LoadDefaults();
    SetDefaultDisplays620();
    g_HasTopography = 0;
  }
  // g_HasTopography is a separate global which tests here set to 1; clearing it keeps tests
  // outside this fixture from running with topography left on.
  void TearDown() override
  {
    g_HasTopography = 0;
    DataRootTest::TearDown();
  }
};

TEST_F(DefaultTasksTest, TasksOfEachEdition)
{
  // Only tasks 0 and 4 differ between the two cases: with topography task 0 has five displays and
  // task 4 two, without it three and one.
  struct Case {
    int topography;
    std::vector<int> codes0;
    const char* name4;
    std::vector<int> codes4;
  } cases[] = {
      {1, {30, 9, 11, 32, 12}, "Accomm and DOF Analysis", {13, 31}},
      {0, {10, 9, 12}, "Accommdation Analysis", {13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topography);
    std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
    // Non-zero rubbish goes into the fields checked below, so a member that SetDefaultTasks fails
    // to write shows up instead of passing as a zero.
    for (CTask& t : g_NewSettings.tasks) {
      std::memset(t.nameCodes, 'x', sizeof t.nameCodes);  // a stored code list
      for (int& code : t.displayCode) code = 99;
      for (int& own : t.ownDefinition) own = 1;
      t.currentSlot = 5;
      t.active = 1;
    }
    g_HasTopography = c.topography;
    SetDefaultTasks();

    const CNewSettings& n = g_NewSettings;
    EXPECT_EQ(n.taskShortcuts, 1);
    const std::vector<int> codes[5] = {c.codes0, {2, 3, 4, 5, 6, 7}, {6, 8, 5, 9}, {12}, c.codes4};
    const char* names[5] = {"Cataract Evaluation", "Vision Diagnostics", "Corneal Diagnostics", "Toric Planner",
                            c.name4};
    for (int i = 0; i < 5; ++i) {
      const CTask& t = n.tasks[i];
      EXPECT_EQ(TaskName(t), names[i]);
      EXPECT_EQ(t.GetName(), CString(names[i]));  // the old code list is gone
      EXPECT_EQ(t.active, i == 0 ? 1 : 0);
      EXPECT_EQ(t.currentSlot, 0);
      EXPECT_EQ(t.displayCount, (int)codes[i].size());
      std::vector<int> stored(t.displayCode, t.displayCode + 8);
      std::vector<int> expected = codes[i];
      // Pads the list with zeros to the eight slots of a task: {12} becomes 12 and seven zeros, so
      // a 99 left in an unused slot fails.
      expected.resize(8, 0);
      EXPECT_EQ(stored, expected) << i;
    }
    // With this version's names only the "Visual Acuity" checks differ (combined slot 2 is "M T F").
    for (int i = 0; i < 5; ++i)
      for (int slot = 0; slot < 8; ++slot) {
        // Both positions hold display code 5: it is at index 3 of {2, 3, 4, 5, 6, 7} and at index
        // 2 of {6, 8, 5, 9}.
        bool own = (i == 1 && slot == 3) || (i == 2 && slot == 2);
        EXPECT_EQ(n.tasks[i].ownDefinition[slot], own ? 1 : 0) << i << " " << slot;
      }
    EXPECT_EQ(n.tasks[1].maps[3][0].type, MAP_INTERNAL_ACUITY);
    EXPECT_EQ(n.tasks[2].maps[2][3].type, MAP_AXIAL);
  }
}

TEST_F(DefaultTasksTest, RenamedDisplaySlotGivesTheTaskItsOwnRecords)
{
  for (int topography : {0, 1}) {
    std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
    g_HasTopography = topography;
    // The renames come before SetDefaultTasks because it compares the stored names as it builds
    // the tasks. Display (2, 0) is code 9, found in tasks 0 and 2, and display (1, 1) is code 8,
    // found in task 2 only.
    g_Settings.SetDisplayName(2, 0, L"Mine");
    g_Settings.SetDisplayName(1, 1, L"Mine too");
    SetDefaultTasks();
    const CTask& cataract = g_NewSettings.tasks[0];
    EXPECT_EQ(cataract.ownDefinition[1], 1);
    EXPECT_EQ(cataract.maps[1][0].type, MAP_INTERNAL_RMS);
    EXPECT_EQ(cataract.maps[1][0].splitView, 1);
    EXPECT_EQ(cataract.maps[1][3].showKeratometry, 1);
    EXPECT_EQ(g_NewSettings.tasks[2].ownDefinition[3], 1);
    const CMapSettings* kerato = g_NewSettings.tasks[2].maps[1];
    EXPECT_EQ(g_NewSettings.tasks[2].ownDefinition[1], 1);
    EXPECT_EQ(kerato[0].type, MAP_KERATOMETRY);
    EXPECT_EQ(kerato[0].normalSize, 0);
    EXPECT_EQ(kerato[1].normalSize, 1);
    EXPECT_EQ(g_NewSettings.tasks[2].ownDefinition[0], 0);  // "CT Summary" still matches
  }
}

TEST_F(DefaultTasksTest, PresetRecords)
{
  CMapSettings r[4];
  SetDefaultCtSummaryDisplay(r);
  EXPECT_EQ(r[0].type, MAP_AXIAL);
  EXPECT_EQ(r[1].type, MAP_Z_ELEVATION);
  EXPECT_EQ(r[1].refSurface, 0);
  EXPECT_EQ(r[2].type, MAP_LOCAL_ROC);
  EXPECT_EQ(r[2].unitsMm, 1);
  EXPECT_EQ(r[3].type, MAP_REFRACTIVE);
  for (CMapSettings& m : r) {
    // The palette follows the record's final type and units (reversed colours in millimetres).
    EXPECT_TRUE(m.IsDefaultPalette(1)) << m.type;
    EXPECT_EQ(m.showEyeImage, 1);
    EXPECT_EQ(m.showNumbers, 0);
    EXPECT_EQ(m.GetColorScale().count, 15);
  }

  SetDefaultVisualAcuityDisplay(r);
  EXPECT_EQ(r[0].type, MAP_INTERNAL_ACUITY);
  EXPECT_EQ(r[0].letterSize, 70);
  // "Total, no Defocus": piston, tilts and defocus off.
  std::vector<int> mask(r[0].mask, r[0].mask + 45);
  std::vector<int> expected(45, 1);
  expected[0] = expected[1] = expected[2] = expected[4] = 0;
  EXPECT_EQ(mask, expected);
  EXPECT_EQ(r[3].type, MAP_AXIAL);
  EXPECT_EQ(r[3].showKeratometry, 1);
  EXPECT_EQ(r[3].hideDetails, g_Settings.maps[57].hideDetails);  // not a preset member of r3
}

// On a first start the CT summary's RMS cell, and any topography cell the operator turns into
// the cornea's wavefront or RMS, draws the terms of the cornea's RMS mask, not an empty "None".
TEST_F(DefaultTasksTest, TopographyRecordsCarryTheCorneaMask)
{
  int32_t noDefocus[kZernikeTerms], higherOrder[kZernikeTerms], total[kZernikeTerms], none[kZernikeTerms];
  FillFixedMask(noDefocus, SettingsMask::TotalNoDefocus);
  FillFixedMask(higherOrder, SettingsMask::HoTotal);
  FillFixedMask(total, SettingsMask::Total);
  FillFixedMask(none, SettingsMask::None);
  const CMapSettings& rms = g_Settings.maps[29];
  EXPECT_EQ(rms.type, MAP_CORNEA_RMS);
  // SettingsDefaultsTest.cpp expects 5000 here after LoadDefaults alone; the fixture also runs
  // SetDefaultDisplays620, after which the radius is 2000.
  EXPECT_EQ(rms.zoneRadius, 2000);
  EXPECT_EQ(std::memcmp(rms.mask, noDefocus, sizeof noDefocus), 0);
  int topography = 0;
  for (int i = 0; i < kDisplayMapCount; ++i) {
    const CMapSettings& m = g_Settings.maps[i];
    // The range test relies on the topography types having neighbouring numbers; MAP_KERATOMETRY
    // lies outside that range and is named on its own.
    if (!((m.type >= MAP_CT_EYE_IMAGE && m.type <= MAP_CORNEA_RMS) || m.type == MAP_KERATOMETRY)) continue;
    ++topography;
    // The CT summary's axial cell has the mask its preset names.
    const int32_t* want = i == 27 ? higherOrder : noDefocus;
    EXPECT_EQ(std::memcmp(m.mask, want, sizeof noDefocus), 0) << i;
  }
  // Without a lower bound the loop would also pass if the filter matched no record.
  EXPECT_GE(topography, 20);
  // The records with a mask of their own keep it; an eye image has none.
  EXPECT_EQ(std::memcmp(g_Settings.maps[28].mask, higherOrder, sizeof higherOrder), 0);
  EXPECT_EQ(std::memcmp(g_Settings.maps[8].mask, total, sizeof total), 0);
  EXPECT_EQ(std::memcmp(g_Settings.maps[0].mask, none, sizeof none), 0);
}

TEST_F(DefaultTasksTest, OrlithAndDofMapsAreTheSameWhenSetTwice)
{
  SetDefaultOrlithAndDofMaps();
  auto first = std::unique_ptr<CNewSettings>(new CNewSettings(g_NewSettings));
  // Stale contents in every group of the routine.
  for (CMapSettings& m : g_NewSettings.orlithAnalysisMaps) {
    m.letterSize = 20;
    m.type = 3;
  }
  for (CMapSettings& m : g_NewSettings.orlithPatientMaps) m.showMap = 0;
  g_NewSettings.dofComparisonMaps[2].type = 0;
  SetDefaultOrlithAndDofMaps();
  // Comparing the whole record shows two things: the stale values were rewritten, and the second
  // call changed nothing outside its groups.
  EXPECT_EQ(std::memcmp(first.get(), &g_NewSettings, sizeof g_NewSettings), 0);

  const CNewSettings& n = g_NewSettings;
  EXPECT_EQ(n.orlithPatientMaps[0].type, MAP_CORNEA_ACUITY);
  EXPECT_EQ(n.orlithPatientMaps[2].type, MAP_ACUITY);
  EXPECT_EQ(n.orlithPatientMaps[4].type, MAP_OPACITY);
  EXPECT_EQ(n.orlithPatientMaps[4].showEyeImage, 1);
  EXPECT_EQ(n.orlithAnalysisMaps[2].showEyeImage, 0);
  EXPECT_EQ(n.orlithAnalysisMaps[3].showSimKAxes, 1);
  EXPECT_EQ(n.dofMaps[1].normalSize, 0);
}

TEST_F(DefaultTasksTest, QuenbyRmsRecordsKeepTheirColours)
{
  CMapSettings* ab = g_NewSettings.quenbyAberrationMaps;
  // Marks the scales of the four records alike, so that afterwards a kept scale (records 2 and 3)
  // can be told from a rewritten one (records 0 and 1, step 3.0 to 0.5).
  for (int i = 0; i < 4; ++i)
    for (CColorScale& scale : ab[i].scales) {
      scale.count = 12;
      scale.step = 3.0;
      scale.colors[0] = 0x123456;
    }
  auto before2 = ab[2], before3 = ab[3];
  SetDefaultQuenbyMaps();
  EXPECT_EQ(g_NewSettings.quenbyDisplay, 1);
  EXPECT_EQ(std::memcmp(ab[2].scales, before2.scales, sizeof ab[2].scales), 0);
  EXPECT_EQ(std::memcmp(ab[3].scales, before3.scales, sizeof ab[3].scales), 0);
  EXPECT_EQ(ab[2].splitView, 0);
  EXPECT_EQ(ab[3].splitView, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ab[i].IsDefaultPalette(1));
    EXPECT_DOUBLE_EQ(ab[i].GetColorScale().step, 0.5);
  }
}

TEST(Edition, FlagsDeriveFromTheEditionAlone)
{
  struct Case {
    int edition, quenby, topography, vessant;
  } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {5, 0, 1, 1}};
  // The flags are globals that carry over from case to case: edition 1 follows edition 0, so
  // g_IsQuenbyEdition must be cleared as well as set.
  for (const Case& c : cases) {
    SetEdition(c.edition);
    EXPECT_EQ(g_Edition, c.edition);
    EXPECT_EQ(g_IsQuenbyEdition, c.quenby) << c.edition;
    EXPECT_EQ(g_HasTopography, c.topography) << c.edition;
    EXPECT_EQ(g_IsVessantEdition, c.vessant) << c.edition;
  }
  SetEdition(0);
}

}  // namespace
