// Run-time state that the application shell and the planner keep for the whole run and never
// save. It lives here, below them, because the settings start-up resets it and reads the
// edition before the shell's own code runs.
#pragma once

// The edition of the installation: 0 the simplified wavefront edition, 1 the
// wavefront-and-topography edition, 5 the inlay edition. The flags derive from it. The
// application's start-up sets all four once, through SetEdition, before CheckDisplaySelections;
// everything else only reads them.
extern int g_Edition;
extern int g_IsQuenbyEdition;   // edition 0
extern int g_HasTopography;     // editions 1 and 5
extern int g_IsVessantEdition;  // edition 5
void SetEdition(int edition);
// The edition's short code for version lines: "Vessant" in the inlay edition.
const wchar_t* EditionCode();

// Topography display slot on show, 0 to 4; -1 when none.
extern int g_CurrentCTDisplay;

// The overlays of every plan display, program-wide.
struct PlanShowSwitches {
  int showIncision;
  int showPreCorneal;
  int showPreInternal;
  int showPreEntire;
  int showPostCorneal;
  int showPostInternal;
  int showPostEntire;
  int showIclSteep;
  int showIclFlat;
};
extern PlanShowSwitches g_PlanShowSwitches;
// Set with every reset of the switches: the next repaint of a plan display applies the defaults
// of the plan's mode and clears it.
extern int g_PlanResetPending;
// The plan display's angle scale moved outward in steps of 100 µm, -40 to 30.
extern int g_AngleScaleOffset;

// The plan window's "Scale Range : 0° - 180°" check box: angle labels above 180 less 180.
extern int g_AngleScaleHalfLabels;
