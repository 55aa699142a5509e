/*
 * Keeps one dialog function pointer: a setter replaces it, and a runner calls it or answers
 * IDCANCEL while none is set.
 */
#include "app/PreopDialogHook.h"

namespace {
PreopDataDialogFn g_preopDialog = nullptr;
}

void SetPreopDataDialogHook(PreopDataDialogFn fn) { g_preopDialog = fn; }

int RunPreopDataDialog(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography)
{
  return g_preopDialog ? g_preopDialog(parent, record, odPairLoaded, withTopography) : IDCANCEL;
}
