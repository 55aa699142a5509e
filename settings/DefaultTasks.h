// Factory values written into the settings records when a group of them is new or invalid:
// the default tasks, the display presets of task slots and the group defaults.
#pragma once

#include "settings/MapSettings.h"

void SetDefaultTasks();

// Field blocks the display presets share: 3-D off, a solid meshed surface in its own cell; no
// pupil, vertex or limbus drawn; the record's colour scale in half steps.
void SetSolidViewFlags(CMapSettings& r);
void SetNoEyeOverlays(CMapSettings& r);
void SetHalfStep(CMapSettings& r);

// Each fills the four display records of one task slot.
void SetDefaultVisualAcuityDisplay(CMapSettings* records);
void SetDefaultCtSummaryDisplay(CMapSettings* records);
void SetDefaultKeratometryDisplay(CMapSettings* records);
void SetDefaultDorvyAnalysisDisplay(CMapSettings* records);

void SetDefaultOuOverviewMaps();
void SetDefaultIolSelectionMaps();
void SetDefaultWfCtSummaryMaps();
void SetDefaultOrlithAndDofMaps();
// The depth-of-focus and through-focus records, from the refraction records 4 to 7.
void SetDefaultDofMaps();
void ClearScreenFlags();
void SetDefaultQuenbyMaps();
// First start of this version: names of the display slots and the displays they open.
void SetDefaultDisplays620();
