#include "settings/RunState.h"

int g_Edition = 0;
int g_IsQuenbyEdition = 1;
int g_HasTopography = 0;
int g_IsVessantEdition = 0;

void SetEdition(int edition)
{
  g_Edition = edition;
  g_IsQuenbyEdition = edition == 0 ? 1 : 0;
  g_HasTopography = edition == 1 || edition == 5 ? 1 : 0;
  g_IsVessantEdition = edition == 5 ? 1 : 0;
}
int g_CurrentCTDisplay = -1;
PlanShowSwitches g_PlanShowSwitches = {1, 0, 0, 0, 0, 0, 1, 0, 0};
int g_AngleScaleHalfLabels = 0;
