// The pre-operative data dialogs belong to the planner's folder, above the shell's: the edition's
// dialog reaches the toric planner command through this hook, which the planner fills at start-up.
#pragma once

#include "platform/base/Types.h"

class CWnd; class CPreopToricData;
// Opens the edition's pre-operative data dialog on the record; IDOK or IDCANCEL.
using PreopDataDialogFn = int (*)(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography);
void SetPreopDataDialogHook(PreopDataDialogFn fn);
int RunPreopDataDialog(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography); // IDCANCEL while unset
