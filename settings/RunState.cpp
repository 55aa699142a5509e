/*
 * Holds run-time state shared across the program and derives three edition flags from one number,
 * so they agree only while SetEdition does the writing.
 */
#include "settings/RunState.h"

// These initial values equal the result of SetEdition(0).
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

const wchar_t* EditionCode()
{
  switch (g_Edition) {
  case 0: return L"QB";
  case 1: return L"MX";
  case 5: return L"Vessant";
  default: return L"";
  }
}

int g_CurrentCTDisplay = -1;
PlanShowSwitches g_PlanShowSwitches = {1, 0, 0, 0, 0, 0, 1, 0, 0};
int g_PlanResetPending = 0;
int g_AngleScaleOffset = 0;
int g_AngleScaleHalfLabels = 0;
