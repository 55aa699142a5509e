/*
 * Runs the planner's modal dialogs and hands back their result, a missing record or image counting
 * as a cancel, so a caller needs to test for IDOK alone.
 */
#include "planner/PlannerDialogs.h"

#include "planner/LensDlg.h"
#include "planner/PreopDataDlg.h"
#include "planner/PreopMarlixDataDlg.h"
#include "display/ImageReviewOpeners.h"

int OpenPreopDataDialog(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography)
{
  if (!record) return IDCANCEL;
  // Any nonzero odPairLoaded becomes 1, so the dialogs get 0 or 1.
  const int siaSet = odPairLoaded ? 1 : 0;
  if (!withTopography) {
    CPreopDataDlg dlg(parent, record, siaSet);
    return (int)dlg.DoModal();
  }
  CPreopMarlixDataDlg dlg(parent, record, siaSet);
  const int result = (int)dlg.DoModal();
  // The adjustment choice outlives the other screens, whatever the dialog's end.
  record->savedUseAdjustment = record->useAdjustment;
  return result;
}

int OpenLensDotsDialog(CWnd* parent, CEyeImage* image)
{
  if (!image) return IDCANCEL;
  CLensDlg dlg(parent, image);
  return (int)dlg.DoModal();
}

void RegisterPlannerDialogs() { g_OpenLensDlgHook = &OpenLensDotsDialog; }
