#include "screens/topography/TopographyDisplays.h"

#include "screens/summary/SumWnd.h"
#include "screens/topography/RefSurfaceDlg.h"

void RegisterTopographyDisplays() { SetRefSurfaceDialogHook(&RunRefSurfaceDialog); }
