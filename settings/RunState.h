// Run-time state that the application shell and the planner keep for the whole run and never
// save. It lives here, below them, because the settings start-up resets it and reads the
// edition before the shell's own code runs.
#pragma once

// 1 in the editions with topography (the wavefront-and-topography and the inlay edition);
// set at start-up before CheckDisplaySelections.
extern int g_HasTopography;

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

// The plan window's "Scale Range : 0° - 180°" check box: angle labels above 180 less 180.
extern int g_AngleScaleHalfLabels;
