// The rings calibration tool.
#pragma once

#include "platform/ui/Dialog.h"

class CRingsToolDlg;

// Opens the rings tool for one ball over a topography acquisition of its own; returns the dialog's result.
int RunRingsTool(int ballIndex, CWnd* parent);
