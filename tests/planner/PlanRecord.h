// A toric IOL plan as the pre-operative dialog leaves it: a 1.5 D cornea at 90°, the incision at
// 180° with 0.3 D, T4 chosen, the caliper marks at 60° and 120°; recalculated.
#pragma once

#include "planner/PreopToricData.h"

inline void FillToricPlan(CPreopToricData& p)
{
  p.mode = 0;
  p.cornealCyl = 1.5;
  p.cornealAxis = 90;
  p.incisionAxis = 180;
  p.siaCyl = 0.3;
  p.iolSphere = 21.0;
  p.selectedModel = 2;
  p.markAngle1 = 60;
  p.markAngle2 = 120;
  p.Recalculate();
}
