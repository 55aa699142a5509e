// The toric planner command opens the edition's pre-operative data dialog through this hook, so
// that its flow can be driven without the dialogs; start-up fills it with the planner's dialogs.
#pragma once

#include "platform/base/Types.h"

class CWnd; class CPreopToricData;
// Opens the edition's pre-operative data dialog on the record; IDOK or IDCANCEL.
using PreopDataDialogFn = int (*)(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography);
void SetPreopDataDialogHook(PreopDataDialogFn fn);
int RunPreopDataDialog(CWnd* parent, CPreopToricData* record, BOOL odPairLoaded, BOOL withTopography); // IDCANCEL while unset
