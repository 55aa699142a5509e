// The details button of an RMS child on the summary screens that offer it, and the pairing of
// children on the screens that show one display for two exams or two eyes.
#pragma once

#include "platform/base/Types.h"

class CDispWnd;
class CSumWnd;

// WM_TOGGLE_DETAILS from the child sender (0 to 3): its record's details-hidden flag flipped and
// given to the child, the button's tip and picture changed, button and child repainted. The
// result is 0; a sender that is none of the four children changes nothing.
LRESULT ToggleSummaryDetails(CSumWnd& screen, WPARAM sender);

// The picture of a details button by the details-hidden flag, the normal-size flag and the
// screen width.
int DetailsPictureId(int hidden, int normalSize);
// The tip of a details button by the details-hidden flag.
const wchar_t* DetailsTip(int hidden);
// child takes the compact form hidden; its details button the tip and picture; both repainted.
void ShowChildDetails(CDispWnd& child, int hidden, int normalSize);

// The pairing messages (WM_VIEW_ROTATED, WM_SCALE_MIDDLE_SET, WM_SCALE_STEP_SET,
// WM_ZOOM_CHANGED with the range in lParam) from child sender. On a both-eye screen the value
// goes to the other eye's cell of the column (0 with 1, 2 with 3). On a comparison screen (A in
// 0, B in 1, A − B in 2) a turn reaches all three, while middle, step and range pass between 0
// and 1 only and never leave or reach the difference, and unset values are not passed. The
// result is 0.
LRESULT PairBothEyes(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam);
LRESULT PairComparison(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam);
// The same messages between two cells a and b only (the two maps of a both-eye screen); unset
// values pass too.
LRESULT PairCells(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam, int a, int b);

// A screen's panel details button id in button slot slot: 20 × 15 pixels at the top-right corner
// of the panel, cut out of the screen's region, with the tip and picture of the compact flag.
void CreateExamDetailsButton(CSumWnd& screen, int slot, const RECT& panel, UINT id, int compact);
// The tip and picture of the compact flag on the button of slot, repainted; nothing when the
// button was never made.
void ShowExamDetailsButton(CSumWnd& screen, int slot, int compact);

// WM_TOGGLE_DETAILS on those screens: both eyes' cells of the sender's column, whose record
// (cell / 2) holds the flag; or all three comparison cells, on record 0.
LRESULT ToggleBothEyeDetails(CSumWnd& screen, WPARAM sender);
LRESULT ToggleComparisonDetails(CSumWnd& screen, WPARAM sender);
