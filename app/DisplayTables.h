// What the display runners look up: the display ids they set, where each screen's display
// records are kept in the two settings records, what a custom task's display code starts and
// which runner a display command reaches.
#pragma once

#include "platform/base/Types.h"

struct CMapSettings;
struct CTask;

// ---- Display ids ----
constexpr int kNoDisplayId = 0;
constexpr int kPointsDisplayId = 1;
constexpr int kWFCompareDisplayId = 9;
constexpr int kVfaDisplayId = 10;
constexpr int kMultiExamDisplayId = 11;
constexpr int kCTCompareDisplayId = 18;
constexpr int kCTBothEyesDisplayId = 19;
constexpr int kOUOverviewDisplayId = 24;
constexpr int kIolSelectionDisplayId = 25;
constexpr int kDofSummaryDisplayId = 4;  // the depth-of-focus summary shares WF index 2's id
inline int WFDisplayId(int index) { return 2 + index; }
inline int CTDisplayId(int index) { return 13 + index; }
inline int CTOverlayDisplayId(int index) { return 45 + index; }
inline int TaskDisplayId(int slot) { return 32 + slot; }
// Combined index (after the remapping) to its id; -1 for the indexes that keep the old id.
int CombinedDisplayId(int index);

// ---- Display records ----
enum class Records {
  WF0, WF1, WF2, WF3, WFCompare, Vfa,
  CT0, CT1, CT2, CT3, CTCompare, CTBothEyes,
  Combined0, Combined1, Combined2, Combined3, Combined4, Combined5, Combined9,
  LensOrder, ToricPlanner,
  OUOverview, QuenbyBothEyes, QuenbySingle, IolSelection, AstigmatismSource, OrlithAnalysis, OrlithPatient,
  DepthOfFocus, DepthOfFocusCompare,
};
// Where a group starts: a record of the display table of the first settings record, or a byte
// place in the second; the other is -1. count is how many records the group's screens read.
struct RecordPlace {
  Records group;
  int settingsIndex;
  int newSettingsOffset;
  int count;
};
const RecordPlace& PlaceOf(Records group);
// The group's first record in the live settings; null when the group would reach past the end
// of the display table.
CMapSettings* RecordsOf(Records group);
inline Records WFGroup(int k) { return (Records)((int)Records::WF0 + k); }
inline Records CTGroup(int k) { return (Records)((int)Records::CT0 + k); }
inline Records CombinedGroup(int k) { return (Records)((int)Records::Combined0 + k); }
// The iris-imaging flag of CT display 0..3 (its int in the second record); null for any other.
int* IrisImagingFlag(int ctIndex);
// The first display record of a task slot.
CMapSettings* TaskSlotRecords(CTask& task, int slot);
// Byte places of a task and of a slot's records, for the stored layout.
constexpr int kTasksOffset = 29168;
constexpr int kTaskSize = 42032;
constexpr int kTaskSlotRecordsOffset = 304;
constexpr int kTaskSlotRecordsSize = 5216;
constexpr int kIrisImagingFlagsOffset = 384;

// ---- What a task display code starts ----
enum class TaskAction {
  Back, Nothing, OUOverview, WFRunner, CTRunner, CombinedRunner, Vfa, IolSelection, ToricPlanner, CompareWF,
  CompareCT, CTBothEyes, AstigmatismSource,
};
struct TaskCodeEntry {
  TaskAction action;
  int index;  // the runner's index
};
// Codes 0..33; any other code starts nothing.
TaskCodeEntry TaskCode(int code);
constexpr int kTaskCodeCount = 34;

// ---- Display commands ----
enum class DisplayCommand { None, WF, CT, Combined, RunTask, TaskSlot, CompareWF, Vfa, CompareCT, CTBothEyes, OUOverview, IolSelection };
struct DisplayCommandEntry {
  UINT id;
  DisplayCommand command;
  int index;
};
// Every display command in table order; count in *count.
const DisplayCommandEntry* DisplayCommands(int* count);
DisplayCommandEntry FindDisplayCommand(UINT id);
