/*
 * Makes the built-in task definitions: each names a task and lists its display codes in order, and
 * MakeTaskPreset picks one by task index and edition.
 */
#include "settingsui/TaskPresets.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

CTask MakeTask(const wchar_t* name, std::initializer_list<int> codes)
{
  CTask task;
  std::memset(&task, 0, sizeof task);
  task.active = 1;
  const std::string narrow = WideToAnsi(name);
  // A longer name is cut to the field's size, and one that fills it has no terminating zero, so
  // readers must bound their scan.
  std::memcpy(task.name, narrow.data(), std::min(narrow.size(), sizeof task.name));
  // The count doubles as the write index: {6, 8, 5, 9} fills slots 0 to 3 and leaves a count of 4.
  // Nothing checks the bound, so a list must fit the slots.
  for (int code : codes) task.displayCode[task.displayCount++] = code;
  return task;
}

}  // namespace

CTask MakePresetCataractEvaluation() { return MakeTask(L"Cataract Evaluation", {30, 9, 11, 32, 12}); }
CTask MakePresetCataractEvaluationWF() { return MakeTask(L"Cataract Evaluation", {10, 9, 12}); }
CTask MakePresetVisionDiagnostics() { return MakeTask(L"Vision Diagnostics", {2, 3, 4, 5, 6, 7}); }
CTask MakePresetCornealDiagnostics() { return MakeTask(L"Corneal Diagnostics", {6, 8, 5, 9}); }
CTask MakePresetToricPlanner() { return MakeTask(L"Toric Planner", {12}); }
CTask MakePresetAccommDof() { return MakeTask(L"Accomm and DOF Analysis", {13, 31}); }
CTask MakePresetAccommodation() { return MakeTask(L"Accommdation Analysis", {13}); }

CTask MakeTaskPreset(int task, bool combined)
{
  switch (task) {
  case 0: return combined ? MakePresetCataractEvaluation() : MakePresetCataractEvaluationWF();
  case 1: return MakePresetVisionDiagnostics();
  case 2: return MakePresetCornealDiagnostics();
  case 3: return MakePresetToricPlanner();
  // Index 4 and any value outside 0 to 3 end here.
  default: return combined ? MakePresetAccommDof() : MakePresetAccommodation();
  }
}
