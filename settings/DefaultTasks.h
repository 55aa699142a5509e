// Factory values written into the settings records when a group of them is new or invalid:
// the default tasks, the display presets of task slots and the group defaults.
#pragma once

#include "settings/MapSettings.h"

void SetDefaultTasks();

// Each fills the four display records of one task slot.
void SetDefaultVisualAcuityDisplay(CMapSettings* records);
void SetDefaultCtSummaryDisplay(CMapSettings* records);
void SetDefaultKeratometryDisplay(CMapSettings* records);
void SetDefaultDorvyAnalysisDisplay(CMapSettings* records);

void SetDefaultOuOverviewMaps();
void SetDefaultIolSelectionMaps();
void SetDefaultWfCtSummaryMaps();
void SetDefaultOrlithAndDofMaps();
void ClearScreenFlags();
void SetDefaultQuenbyMaps();
// First start of this version: names of the display slots and the displays they open.
void SetDefaultDisplays620();
