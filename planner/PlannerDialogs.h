// The planner's dialogs as the screens below it open them, through the hooks filled at start-up.
#pragma once

#include "platform/ui/Wnd.h"

class CEyeImage;
class CPreopToricData;

// The pre-operative data dialog of the edition: with topography the one with all twelve models
// and the corneal adjustment, else the one with the three plan modes. odPairLoaded: the planner
// is opened on a wavefront-and-topography pair, which picks the stored incision defaults. IDOK
// when the record took the entries.
int OpenPreopDataDialog(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography);

// The lens marking dots editor on an eye picture; IDOK when new dots were stored in it.
int OpenLensDotsDialog(CWnd* parent, CEyeImage* image);

// Fills the hooks of the screens that open the planner's dialogs.
void RegisterPlannerDialogs();
