// The five task definitions the Default button loads into the settings dialog's working copies.
// Every field a preset does not name is zero.
#pragma once

#include "settings/Task.h"

CTask MakePresetCataractEvaluation();
CTask MakePresetCataractEvaluationWF();
CTask MakePresetVisionDiagnostics();
CTask MakePresetCornealDiagnostics();
CTask MakePresetToricPlanner();
CTask MakePresetAccommDof();
CTask MakePresetAccommodation();

// Task t (0 to 4) of the combined edition's dialog or of the other one.
CTask MakeTaskPreset(int task, bool combined);
