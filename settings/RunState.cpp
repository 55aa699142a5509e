#include "settings/RunState.h"

int g_HasTopography = 0;
int g_CurrentCTDisplay = -1;
PlanShowSwitches g_PlanShowSwitches = {1, 0, 0, 0, 0, 0, 1, 0, 0};
int g_AngleScaleHalfLabels = 0;
