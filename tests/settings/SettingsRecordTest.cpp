/*
 * Pins the memory layout of the settings records, whose raw bytes are what the settings files
 * hold. One test compares sizes and member offsets with fixed numbers, the other checks that the
 * code lists handed out by GetDisplayNameCodesB end exactly where CSettings ends. Adding, widening
 * or reordering a member moves what follows it and makes rows fail here, which means that stored
 * files would no longer match.
 */
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Layout {
  const char* what;
  size_t actual;
  size_t expected;
};

TEST(SettingsRecordLayout, SizesAndOffsetsAreTheStoredFormat)
{
  // The expected side is written as numbers so that a struct change cannot move both sides at
  // once. Some rows confirm each other: 176 + 66 * 1304 = 86240, so the tail starts right after 66
  // maps, and 29168 + 5 * 42032 = 239328, where the per-screen flags follow five tasks.
  const Layout table[] = {
      {"sizeof CSettings", sizeof(CSettings), 92160},
      {"sizeof CNewSettings", sizeof(CNewSettings), 465096},
      {"sizeof CTask", sizeof(CTask), 42032},
      {"sizeof CMapSettings", sizeof(CMapSettings), 1304},
      {"sizeof CColorScale", sizeof(CColorScale), 120},
      {"sizeof DisplayNameEntry", sizeof(DisplayNameEntry), 20},
      {"CSettings dateFormat", offsetof(CSettings, dateFormat), 44},
      {"CSettings defaultWfCtDisplay", offsetof(CSettings, defaultWfCtDisplay), 78},
      {"CSettings databaseReadOnly", offsetof(CSettings, databaseReadOnly), 84},
      {"CSettings maps", offsetof(CSettings, maps), 176},
      {"CSettings maps[65]", offsetof(CSettings, maps) + 65 * sizeof(CMapSettings), 176 + 65 * 1304},
      {"CSettings tail", offsetof(CSettings, fixationLightTime), 86240},
      {"CSettings displayNamesB", offsetof(CSettings, displayNamesB), 86248},
      {"CSettings roundToHundredth", offsetof(CSettings, roundToHundredth), 86780},
      {"CSettings displayNamesA", offsetof(CSettings, displayNamesA), 86784},
      {"CSettings lastClinicId", offsetof(CSettings, lastClinicId), 87116},
      {"CSettings excelWfCtColumns", offsetof(CSettings, excelWfCtColumns), 87261},
      {"CSettings maxAutoScanDiameter", offsetof(CSettings, maxAutoScanDiameter), 87356},
      {"older CSettings prefix", (size_t)kOldSettingsSize, 87360},
      {"CSettings displayNameCodesA", offsetof(CSettings, displayNameCodesA), 87362},
      {"CSettings displayNameCodesB", offsetof(CSettings, displayNameCodesB), 90362},
      {"CNewSettings columnWidths", offsetof(CNewSettings, columnWidths), 32},
      {"CNewSettings overview records", offsetof(CNewSettings, overviewMaps), 400},
      {"CNewSettings quenbyDisplay", offsetof(CNewSettings, quenbyDisplay), 16056},
      {"CNewSettings tasks", offsetof(CNewSettings, tasks), 29168},
      {"CNewSettings tasks[4]", offsetof(CNewSettings, tasks) + 4 * sizeof(CTask), 29168 + 4 * 42032},
      {"CNewSettings per-screen flags", offsetof(CNewSettings, vessantZoneOu), 239328},
      {"CNewSettings ninth threshold", offsetof(CNewSettings, iolThreshold9), 239376},
      {"CNewSettings Orlith analysis", offsetof(CNewSettings, orlithAnalysisMaps), 239392},
      {"CNewSettings Orlith patient", offsetof(CNewSettings, orlithPatientMaps), 244712},
      {"CNewSettings dofName", offsetof(CNewSettings, dofName), 256448},
      {"CNewSettings dof comparison", offsetof(CNewSettings, dofComparisonMaps), 256784},
      {"CNewSettings dofNameCodes", offsetof(CNewSettings, dofNameCodes), 262092},
      {"CTask nameCodes", offsetof(CTask, nameCodes), 104},
      {"CTask maps", offsetof(CTask, maps), 304},
      {"CMapSettings refRadius", offsetof(CMapSettings, refRadius), 264},
      {"CMapSettings showCaliper", offsetof(CMapSettings, showCaliper), 324},
      {"CMapSettings scales", offsetof(CMapSettings, scales), 344},
      {"CColorScale colors", offsetof(CColorScale, colors), 36},
  };
  // EXPECT rather than ASSERT lets one run list every member that moved.
  for (const Layout& row : table) EXPECT_EQ(row.actual, row.expected) << row.what;
}

TEST(SettingsRecordLayout, CodeListsOfTableBEndWithTheRecord)
{
  // Only addresses are compared, so the contents of the global record do not matter.
  CSettings& s = g_Settings;
  const char* base = reinterpret_cast<const char*>(&s);
  // Entry 5 starts at 89362 + 1000 = 90362, the offset of displayNameCodesB in the table above.
  // Entry 13 starts at 91962, which leaves 198 bytes before the record's end at 92160; a width of
  // 200 there would run two bytes past it.
  for (int entry = 5; entry <= 13; ++entry) {
    int width = 0;
    const char* codes = s.GetDisplayNameCodesB(entry, width);
    EXPECT_EQ(codes - base, 89362 + 200 * entry) << entry;
    EXPECT_EQ(width, entry == 13 ? 198 : 200) << entry;
    EXPECT_LE(codes - base + width, (long)sizeof(CSettings)) << entry;
  }
}

}  // namespace
