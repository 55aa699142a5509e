/*
 * Answers the display code's lookups from constant tables: a record group to its place in the
 * settings, a task code to the runner it starts, and a command id to its runner and index.
 * RecordsOf goes through PlaceOf and turns the row into a pointer into the live settings, so
 * writes through it change them directly. Static asserts tie the byte offsets to the real structs,
 * so a moved field stops the build. Lookups that miss give null, -1 or a do-nothing entry, except
 * PlaceOf, which falls back to its first row.
 */
#include "app/DisplayTables.h"

#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <cstddef>

// The constants describe the stored layout, so a change to a struct must fail here before it can
// shift saved data. Four records in 5216 bytes make each CMapSettings 1304 bytes.
static_assert(offsetof(CNewSettings, tasks) == kTasksOffset);
static_assert(sizeof(CTask) == kTaskSize);
static_assert(offsetof(CTask, maps) == kTaskSlotRecordsOffset);
static_assert(sizeof(CMapSettings) * 4 == kTaskSlotRecordsSize);
static_assert(offsetof(CNewSettings, ctIrisView) == kIrisImagingFlagsOffset);

namespace {

// Rows are found by group, so their order is free except for the first, which is PlaceOf's
// fallback. Some groups overlap on purpose of the numbers: Combined9 starts at 58 like Combined3,
// and LensOrder (62 to 64) and ToricPlanner (65) lie inside Combined4 (62 to 65), so a change
// through one shows in the other.
const RecordPlace kPlaces[] = {
  {Records::WF0, 4, -1, 4},
  {Records::WF1, 8, -1, 4},
  {Records::WF2, 12, -1, 4},
  {Records::WF3, 16, -1, 4},
  {Records::WFCompare, 20, -1, 1},
  {Records::Vfa, 21, -1, 6},
  {Records::CT0, 27, -1, 4},
  {Records::CT1, 31, -1, 4},
  {Records::CT2, 35, -1, 4},
  {Records::CT3, 39, -1, 4},
  {Records::CTCompare, 43, -1, 1},
  {Records::CTBothEyes, 44, -1, 2},
  {Records::Combined0, 46, -1, 4},
  {Records::Combined1, 50, -1, 4},
  {Records::Combined2, 54, -1, 4},
  {Records::Combined3, 58, -1, 4},
  {Records::Combined4, 62, -1, 4},
  {Records::Combined5, 66, -1, 4},
  {Records::Combined9, 58, -1, 4},
  {Records::LensOrder, 62, -1, 3},
  {Records::ToricPlanner, 65, -1, 1},
  {Records::OUOverview, -1, 400, 4},
  {Records::QuenbyBothEyes, -1, 5624, 4},
  {Records::QuenbySingle, -1, 10840, 4},
  {Records::IolSelection, -1, 16064, 6},
  {Records::AstigmatismSource, -1, 23952, 4},
  {Records::OrlithAnalysis, -1, 239392, 4},
  {Records::OrlithPatient, -1, 244712, 5},
  {Records::DepthOfFocus, -1, 251232, 4},
  {Records::DepthOfFocusCompare, -1, 256784, 4},
};

// The byte places above are those of the stored second record.
static_assert(offsetof(CNewSettings, overviewMaps) == 400);
static_assert(offsetof(CNewSettings, quenbyRefractionMaps) == 5624);
static_assert(offsetof(CNewSettings, quenbyAberrationMaps) == 10840);
static_assert(offsetof(CNewSettings, iolSelectionMaps) == 16064);
static_assert(offsetof(CNewSettings, wfCtSummaryMaps) == 23952);
static_assert(offsetof(CNewSettings, orlithAnalysisMaps) == 239392);
static_assert(offsetof(CNewSettings, orlithPatientMaps) == 244712);
static_assert(offsetof(CNewSettings, dofMaps) == 251232);
static_assert(offsetof(CNewSettings, dofComparisonMaps) == 256784);

// The position in the array is the task code, so a row must not be inserted or moved: code 18
// reaches the combined runner with index 1. Codes without a display need their Nothing row written
// out, because rows left off the end would be zero-filled and zero is Back.
const TaskCodeEntry kTaskCodes[kTaskCodeCount] = {
  {TaskAction::Back, 0},            // 0 ""
  {TaskAction::Nothing, 0},         // 1 "User defined"
  {TaskAction::OUOverview, 0},      // 2
  {TaskAction::WFRunner, 1},        // 3 refraction analysis
  {TaskAction::WFRunner, 0},        // 4 aberration analysis
  {TaskAction::CombinedRunner, 2},  // 5 "M T F"
  {TaskAction::CTRunner, 0},        // 6 "CT Summary"
  {TaskAction::Vfa, 0},             // 7
  {TaskAction::CTRunner, 1},        // 8 "Keratometry"
  {TaskAction::CombinedRunner, 0},  // 9 "Dorvy Analysis"
  {TaskAction::IolSelection, 0},    // 10
  {TaskAction::WFRunner, 2},        // 11 "Angle K/A"
  {TaskAction::ToricPlanner, 0},    // 12
  {TaskAction::CompareWF, 0},       // 13
  {TaskAction::WFRunner, 0},        // 14 "M T F"
  {TaskAction::WFRunner, 1},        // 15 "WF/RMS"
  {TaskAction::CTBothEyes, 0},      // 16
  {TaskAction::CTRunner, 2},        // 17 "CT 3D Z-Elevation"
  {TaskAction::CombinedRunner, 1},  // 18 "WF/CT Summary"
  {TaskAction::CompareCT, 0},       // 19
  {TaskAction::Nothing, 0},         // 20 to 27 "No Done Yet"
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::Nothing, 0},
  {TaskAction::CombinedRunner, 10},     // 28 "Orlith - MD"
  {TaskAction::AstigmatismSource, 0},   // 29
  {TaskAction::CombinedRunner, 6},      // 30 "Orlith - PT"
  {TaskAction::WFRunner, 3},            // 31 "Depth of Focus"
  {TaskAction::CombinedRunner, 12},     // 32 "Toric Check"
  {TaskAction::WFRunner, 6},            // 33 "Near Vision"
};

// The last number is the index given to the runner, not a position: 385 runs combined index 6.
// DisplayCommands hands the table out in this order.
const DisplayCommandEntry kCommands[] = {
  {1044, DisplayCommand::WF, 0}, {1045, DisplayCommand::WF, 1}, {1046, DisplayCommand::WF, 2},
  {1047, DisplayCommand::WF, 3}, {409, DisplayCommand::WF, 4}, {411, DisplayCommand::WF, 5},
  {418, DisplayCommand::WF, 6},
  {1051, DisplayCommand::CT, 0}, {1052, DisplayCommand::CT, 1}, {1053, DisplayCommand::CT, 2},
  {1054, DisplayCommand::CT, 3}, {406, DisplayCommand::CT, 4},
  {1057, DisplayCommand::Combined, 0}, {1058, DisplayCommand::Combined, 1}, {1059, DisplayCommand::Combined, 2},
  {1060, DisplayCommand::Combined, 3}, {385, DisplayCommand::Combined, 6}, {407, DisplayCommand::Combined, 7},
  {408, DisplayCommand::Combined, 8}, {415, DisplayCommand::Combined, 11}, {417, DisplayCommand::Combined, 12},
  {387, DisplayCommand::RunTask, 0}, {388, DisplayCommand::RunTask, 1}, {389, DisplayCommand::RunTask, 2},
  {390, DisplayCommand::RunTask, 3}, {391, DisplayCommand::RunTask, 4},
  {392, DisplayCommand::TaskSlot, 0}, {393, DisplayCommand::TaskSlot, 1}, {394, DisplayCommand::TaskSlot, 2},
  {395, DisplayCommand::TaskSlot, 3}, {396, DisplayCommand::TaskSlot, 4}, {397, DisplayCommand::TaskSlot, 5},
  {398, DisplayCommand::TaskSlot, 6}, {399, DisplayCommand::TaskSlot, 7},
  {1048, DisplayCommand::CompareWF, 0}, {1049, DisplayCommand::Vfa, 0}, {1055, DisplayCommand::CompareCT, 0},
  {1056, DisplayCommand::CTBothEyes, 0}, {311, DisplayCommand::OUOverview, 0}, {373, DisplayCommand::IolSelection, 0},
};

}  // namespace

int CombinedDisplayId(int index)
{
  // Indexes 4, 5 and 10 have no id of their own and give -1, as does anything outside 0 to 12.
  // After the gap at 10, index 11 gives 30.
  static const int kIds[13] = {20, 21, 22, 23, -1, -1, 26, 27, 28, 29, -1, 30, 31};
  return index >= 0 && index < 13 ? kIds[index] : -1;
}

// The reference points into a constant table and stays valid for the whole run.
const RecordPlace& PlaceOf(Records group)
{
  for (const RecordPlace& p : kPlaces)
    if (p.group == group) return p;
  return kPlaces[0];
}

CMapSettings* RecordsOf(Records group)
{
  const RecordPlace& p = PlaceOf(group);
  if (p.settingsIndex >= 0) {
    // The whole group must fit, not just its first record: CT2 starts at 35 with 4 records, so the
    // table needs at least 39.
    if (p.settingsIndex + p.count > kDisplayMapCount) return nullptr;
    return &g_Settings.maps[p.settingsIndex];
  }
  // The cast to BYTE makes the offset count bytes; added to a record pointer it would count whole
  // records.
  return reinterpret_cast<CMapSettings*>(reinterpret_cast<BYTE*>(&g_NewSettings) + p.newSettingsOffset);
}

int* IrisImagingFlag(int ctIndex)
{
  // Callers must test for null, as OnCloseIrisView does.
  return ctIndex >= 0 && ctIndex < 4 ? &g_NewSettings.ctIrisView[ctIndex] : nullptr;
}

CMapSettings* TaskSlotRecords(CTask& task, int slot)
{
  return slot >= 0 && slot < kTaskSlots ? task.maps[slot] : nullptr;
}

TaskCodeEntry TaskCode(int code)
{
  // Code 0 means Back, so a code out of range must not be turned into 0; it gets Nothing instead.
  return code >= 0 && code < kTaskCodeCount ? kTaskCodes[code] : TaskCodeEntry{TaskAction::Nothing, 0};
}

const DisplayCommandEntry* DisplayCommands(int* count)
{
  *count = (int)(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

DisplayCommandEntry FindDisplayCommand(UINT id)
{
  for (const DisplayCommandEntry& e : kCommands)
    if (e.id == id) return e;
  // An unknown id comes back with the command None, so callers can switch on the result without a
  // null test.
  return {id, DisplayCommand::None, 0};
}
