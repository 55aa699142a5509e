// Zernike masks: 45 ints, 1 where a display uses the term. Built masks never use piston or tilts.
// The type numbers are the ones the display settings store (SettingsMask::Type).
#pragma once

#include "platform/base/String.h"
#include "settings/ZernikeMaskTypes.h"

// Fills the mask for a named type and returns 1; any other type lets the user choose the terms
// in the mask dialog: 1 when confirmed, 0 (terms 3..44 unchanged) when cancelled.
int SetMask(int* mask, int type);
// The first named type whose mask matches in all 45 entries; SettingsMask::Other when none does.
int GetMaskType(const int* mask);
void GetMaskName(int type, CString& name);

// The mask dialog lives in a later library, which registers it here at start-up. It gets all 45
// entries, edits them in place and returns 1 for OK, 0 for Cancel. Returns the previous hook;
// without one, choosing by hand counts as cancelled.
using MaskDialogHook = int (*)(int* mask);
MaskDialogHook SetMaskDialogHook(MaskDialogHook hook);
