// The preset layouts a task slot receives when the summary display its kind stands for was
// renamed: each fills the slot's four display records from a template record set and then sets
// the fields of the kind's standard layout.
#pragma once

#include "settings/MapSettings.h"

void SetTaskCtSummaryDisplay(CMapSettings* records);
void SetTaskAngleDisplay(CMapSettings* records);
void SetTaskVisualAcuityDisplay(CMapSettings* records);
void SetTaskWfRmsDisplay(CMapSettings* records);
void SetTaskZElevationDisplay(CMapSettings* records);
void SetTaskWfCtSummaryDisplay(CMapSettings* records);
void SetTaskAstigmatismSourceDisplay(CMapSettings* records);
void SetTaskDepthOfFocusDisplay(CMapSettings* records);

// Every slot of the five stored tasks whose kind's summary display no longer bears its standard
// name gets the kind's preset and its own records. combined: the combined edition's names.
void ApplyTaskDisplayPresets(bool combined);
