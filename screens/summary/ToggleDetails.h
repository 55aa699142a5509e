// The details button of an RMS child on the summary screens that offer it.
#pragma once

#include "platform/base/Types.h"

class CSumWnd;

// WM_TOGGLE_DETAILS from the child sender (0 to 3): its record's details-hidden flag flipped and
// given to the child, the button's tip and picture changed, button and child repainted. The
// result is 0; a sender that is none of the four children changes nothing.
LRESULT ToggleSummaryDetails(CSumWnd& screen, WPARAM sender);
