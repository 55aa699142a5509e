/*
 * Fills g_Settings and g_NewSettings at start-up and puts usable values where stored ones are
 * missing or out of range. LoadSettingsFiles tries file names from newest to oldest below
 * g_MainFolder, so that folder must be set first. Older second records go through a byte buffer
 * and are copied range by range, after which groups that fail a check get defaults and unset color
 * scales are filled. CheckDisplaySelections is a separate, later step: it works on the loaded
 * records and also needs g_HasTopography.
 */
#include "settings/SettingsStartup.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"
#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include <cstddef>
#include <cstring>

int g_SettingsMigrated = 0;

namespace {

// Looks at the first map only and lets it speak for the whole group. A zero-filled group has type
// 0 and fails, which makes LoadSettingsFiles put the defaults in.
bool IsValidGroup(const CMapSettings* first) { return first->type >= 1 && first->type <= 52; }

CString MainFile(const wchar_t* name) { return g_MainFolder + name; }

// An empty first task name is the mark on which CheckDisplaySelections calls SetDefaultTasks.
void ClearTask0Name() { std::memset(g_NewSettings.tasks[0].name, 0, sizeof g_NewSettings.tasks[0].name); }

// Copies one byte range of an older second record into the same place of g_NewSettings.
void CopyRange(const BYTE* source, size_t sourceSize, size_t offset, size_t size)
{
  // The range must fit both records, as the same offset is used on either side. A refused range
  // leaves the target bytes as they were.
  if (!ASSERT_CHECK(offset + size <= sourceSize && offset + size <= sizeof(CNewSettings))) return;
  std::memcpy(reinterpret_cast<BYTE*>(&g_NewSettings) + offset, source + offset, size);
}

// Expands to two arguments, the offset of first and the byte count up to the end of last, so
// everything declared between them is copied too. Moving a member in CNewSettings changes what
// these ranges cover.
#define MEMBER_RANGE(first, last) \
  offsetof(CNewSettings, first), offsetof(CNewSettings, last) + sizeof(CNewSettings::last) - offsetof(CNewSettings, first)

// The members both older layouts share with this one.
void ConvertCommon(const BYTE* source, size_t sourceSize, int tasks)
{
  CopyRange(source, sourceSize, MEMBER_RANGE(siaIncision, screenshotFormat));
  CopyRange(source, sourceSize, MEMBER_RANGE(quenbyRefractionMaps, quenbyDisplay));
  CopyRange(source, sourceSize, MEMBER_RANGE(iolSelectionMaps, wfCtSummaryMaps));
  // With tasks = 4, as for the 531 record, only tasks[0] to tasks[3] are overwritten; later ones
  // keep their current contents.
  CopyRange(source, sourceSize, offsetof(CNewSettings, tasks), tasks * sizeof(CTask));
  CopyRange(source, sourceSize, MEMBER_RANGE(vessantZoneOu, spare239372));
  CopyRange(source, sourceSize, MEMBER_RANGE(iolThreshold9, iolThreshold9));
}

void SetShowEyeImage(const int* indices, int count, int value)
{
  for (int i = 0; i < count; ++i) g_Settings.maps[indices[i]].showEyeImage = value;
}

void ShowEyeImageInCombinedSlot2()
{
  const int maps[] = {54, 55, 56, 57};
  SetShowEyeImage(maps, 4, 1);
}

int CountSet(const int32_t* flags, int count)
{
  int n = 0;
  for (int i = 0; i < count; ++i)
    if (flags[i]) ++n;
  return n;
}

void LoadSettingsRecord()
{
  CSettings& s = g_Settings;
  g_SettingsMigrated = 0;
  if (s.LoadFile(MainFile(L"\\settings620"))) return;

  g_SettingsMigrated = 1;
  // The first name that loads wins. These records need only the eye image change and return before
  // the fixed values at the end are applied.
  for (const wchar_t* name : {L"\\settings610", L"\\settings600", L"\\settings531", L"\\settings530"}) {
    if (s.LoadFile(MainFile(name))) {
      ShowEyeImageInCombinedSlot2();
      return;
    }
  }
  // The age picks the fix-ups in UpgradeOldSettings: 2 skips the spreadsheet and color image
  // resets that 1 and 0 get.
  struct {
    const wchar_t* name;
    int age;
  } upgraded[] = {{L"\\settings521", 2}, {L"\\settings52", 2}, {L"\\settings50", 1}, {L"\\settings", 0}};
  bool loaded = false;
  for (const auto& file : upgraded) {
    if (s.LoadFile(MainFile(file.name))) {
      UpgradeOldSettings(file.age);
      loaded = true;
      break;
    }
  }
  if (!loaded) s.LoadDefaults();
  s.maxManualScanDiameter = 3000;
  s.fixationLightTime = 60;
  s.showSimK = 0;
  // Must follow UpgradeOldSettings, which clears showEyeImage for maps 54, 55 and 56 among others;
  // this sets those three and 57 to 1, while 46 to 48 and 50 to 52 stay 0.
  ShowEyeImageInCombinedSlot2();
}

void LoadSecondRecord()
{
  CNewSettings& ns = g_NewSettings;
  if (ns.LoadFile(MainFile(L"\\newsettings620")) || ns.LoadFile(MainFile(L"\\newsettings610"))) return;

  // An older file counts by its existence: when it fails to load, the conversion copies what
  // its buffer holds and the repairs below replace what is invalid.
  if (FileExists(MainFile(L"\\newsettings600"))) {
    LoadNewSettings600File(g_NewSettings600, MainFile(L"\\newsettings600"));
    ClearTask0Name();
    std::memcpy(&ns.averageThreeExams, g_NewSettings600 + offsetof(CNewSettings, averageThreeExams),
                sizeof ns.averageThreeExams);
    ConvertNewSettings600();
  } else if (FileExists(MainFile(L"\\newsettings531")) || FileExists(MainFile(L"\\newsettings530"))) {
    // When both files exist 531 is preferred; either one is read by the same loader, with the same
    // record size.
    CString path = MainFile(FileExists(MainFile(L"\\newsettings531")) ? L"\\newsettings531" : L"\\newsettings530");
    LoadNewSettings531File(path);
    ClearTask0Name();
    ConvertNewSettings531();
  } else {
    // With no second record at all, defaults are set group by group. The maps handled by
    // SetDefaultOrlithAndDofMaps are left to LoadSettingsFiles, which calls it in this case.
    SetDefaultExamListColumnWidths();
    ns.siaIncision[0] = ns.siaIncision[1] = 0;
    ns.siaCylinder[0] = ns.siaCylinder[1] = 0.0;
    SetDefaultOuOverviewMaps();
    SetDefaultIolSelectionMaps();
    SetDefaultWfCtSummaryMaps();
    ClearScreenFlags();
    SetDefaultQuenbyMaps();
    ClearTask0Name();
  }
}

// Takes the array by reference so that N is deduced and the loop covers the full array; a plain
// pointer would not compile.
template <int N>
void FillUnsetScales(CMapSettings (&maps)[N])
{
  for (CMapSettings& m : maps) m.FillUnsetColorScales();
}

// Records stored before every scale had its defaults read as the built-in defaults would set them.
void FillUnsetScalesOfAllRecords()
{
  CNewSettings& ns = g_NewSettings;
  FillUnsetScales(g_Settings.maps);
  FillUnsetScales(ns.overviewMaps);
  FillUnsetScales(ns.quenbyRefractionMaps);
  FillUnsetScales(ns.quenbyAberrationMaps);
  FillUnsetScales(ns.iolSelectionMaps);
  FillUnsetScales(ns.wfCtSummaryMaps);
  FillUnsetScales(ns.orlithAnalysisMaps);
  FillUnsetScales(ns.orlithPatientMaps);
  FillUnsetScales(ns.dofMaps);
  FillUnsetScales(ns.dofComparisonMaps);
  for (CTask& task : ns.tasks)
    for (auto& slot : task.maps) FillUnsetScales(slot);
}

}  // namespace

void LoadSettingsFiles()
{
  CSettings& s = g_Settings;
  CNewSettings& ns = g_NewSettings;

  LoadSettingsRecord();
  // Zero counts as not set. The checks in this group run after whichever file or defaults supplied
  // the record.
  if (s.maxAutoScanDiameter == 0) s.maxAutoScanDiameter = 6500;
  if (s.fixationLightTime < 1) s.fixationLightTime = 60;
  if (s.showSimK != 1) s.showSimK = 0;

  LoadSecondRecord();

  // A first width of 0.0 marks the whole table as unset; the defaults start with 0.03, so they
  // pass this test next time.
  if (ns.columnWidths[0][0] == 0.0) SetDefaultExamListColumnWidths();
  if (!IsValidGroup(ns.overviewMaps)) SetDefaultOuOverviewMaps();
  if (!IsValidGroup(ns.iolSelectionMaps)) SetDefaultIolSelectionMaps();
  if (!IsValidGroup(ns.wfCtSummaryMaps)) SetDefaultWfCtSummaryMaps();
  if (!IsValidGroup(ns.quenbyAberrationMaps)) SetDefaultQuenbyMaps();

  bool new620 = FileExists(MainFile(L"\\newsettings620"));
  if (!new620 && !FileExists(MainFile(L"\\newsettings610")) && !FileExists(MainFile(L"\\newsettings600"))) {
    ns.averageThreeExams = 0;
    SetDefaultOrlithAndDofMaps();
  }
  // Applies with a 610 or 600 file too, so the call comes after the conversion has copied its
  // ranges.
  if (!new620) SetDefaultOrlithAndDofMaps();
  if (!FileExists(MainFile(L"\\settings620"))) SetDefaultDisplays620();
  if (!IsValidGroup(ns.orlithAnalysisMaps)) SetDefaultOrlithAndDofMaps();

  // Comes after all the group defaults above, so that maps just replaced have their unset scales
  // filled as well.
  FillUnsetScalesOfAllRecords();

  // Reset at each start, whatever value the file held.
  ns.serviceAcquisition = 0;
  if (ns.screenshotFormat < 0 || ns.screenshotFormat > 3) ns.screenshotFormat = 0;

  g_PlanShowSwitches = {1, 0, 0, 0, 0, 0, 1, 0, 0};
  g_PlanResetPending = 0;
  g_AngleScaleOffset = 0;
  g_AngleScaleHalfLabels = 0;
  g_CurrentCTDisplay = -1;
}

void CheckDisplaySelections()
{
  CNewSettings& ns = g_NewSettings;
  CSettings& s = g_Settings;
  const bool topography = g_HasTopography == 1;

  int32_t* wf = ns.wfDisplaySelection;
  // More than 7 of 8 means all are set, so dropping the last one leaves exactly 7.
  if (CountSet(wf, 8) > 7) wf[7] = 0;
  if (CountSet(wf, 8) == 0) {
    for (int i = 0; i < 8; ++i) wf[i] = 1;
    if (topography) {
      // With topography only entries 0 and 2 stay selected.
      for (int i : {1, 3, 4, 5, 6, 7}) wf[i] = 0;
      ns.wfDisplaySelection2[0] = ns.wfDisplaySelection2[1] = 0;
    }
    s.defaultWfDisplay = 11;
  }

  int32_t* ct = ns.ctDisplaySelection;
  if (CountSet(ct, 8) > 7) ct[7] = 0;
  if (CountSet(ct, 8) == 0) {
    for (int i = 0; i < 8; ++i) ct[i] = 1;
    if (topography)
      for (int i : {5, 6, 7}) ct[i] = 0;
    s.defaultCtDisplay = 11;
  }

  int32_t* wfCt = ns.wfCtDisplaySelection;
  // Eight or nine set flags trigger this, and clearing the last two leaves at most 7. If only
  // entry 0 was off, 8 are set and 6 remain.
  if (CountSet(wfCt, 9) > 7) wfCt[7] = wfCt[8] = 0;
  if (CountSet(wfCt, 9) == 0) {
    // Entry 8 needs no write, since the count of 0 shows it is already clear. With topography
    // entries 0, 1, 2 and 6 remain.
    for (int i = 0; i < 8; ++i) wfCt[i] = 1;
    if (topography) {
      for (int i : {3, 4, 5, 7, 8}) wfCt[i] = 0;
      ns.wfCtDisplaySelection2[0] = ns.wfCtDisplaySelection2[1] = 1;
    }
    s.defaultWfCtDisplay = 6;
  }

  if (ns.tasks[0].name[0] == '\0') SetDefaultTasks();
}

// Lists 0 and 1 get the wide set, 2 and 3 the narrow one. They differ in column 4 (0.05 against
// 0.002) and column 10 (0.25 against 0.3).
void SetDefaultExamListColumnWidths()
{
  const double wide[11] = {0.03, 0.058, 0.046, 0.002, 0.05, 0.002, 0.002, 0.002, 0.002, 0.002, 0.25};
  const double narrow[11] = {0.03, 0.058, 0.046, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.3};
  for (int list = 0; list < 4; ++list)
    for (int column = 0; column < 11; ++column)
      g_NewSettings.columnWidths[list][column] = list < 2 ? wide[column] : narrow[column];
}

void UpgradeOldSettings(int age)
{
  CSettings& s = g_Settings;
  const int maps[] = {46, 47, 48, 50, 51, 52, 54, 55, 56};
  SetShowEyeImage(maps, 9, 0);
  if (age == 0 || age == 1) {
    ResetSpreadsheetColumnFlags();
    s.captureColorImage = 0;
    s.colorImageAuto = 1;
  }
  s.maxAutoScanDiameter = 6500;
  for (CMapSettings& m : s.maps) {
    m.rmsMode = 1;
    m.hideDetails = 1;
    m.hideDetails2 = 1;
  }
}

// Copies the shared ranges only; members outside them keep what g_NewSettings already holds, and
// LoadSettingsFiles repairs the groups it checks.
void ConvertNewSettings531()
{
  ConvertCommon(g_NewSettings531, sizeof g_NewSettings531, 4);
}

void ConvertNewSettings600()
{
  const BYTE* source = g_NewSettings600;
  const size_t size = sizeof g_NewSettings600;
  ConvertCommon(source, size, kTaskCount);
  CopyRange(source, size, MEMBER_RANGE(averageThreeExams, spare239388));
  CopyRange(source, size, MEMBER_RANGE(orlithAnalysisMaps, wfCtDisplaySelection));
  CopyRange(source, size, MEMBER_RANGE(orlithPatientMaps, dofMaps));
}
