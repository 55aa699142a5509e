// The topography exam of the planner benchmarks: a toric right eye taken on the simulated
// instrument, its plan started from the exam's own measured astigmatism as the planner starts it,
// with an incision and a lens chosen.
#pragma once

#include "exam/CTExam.h"
#include "planner/MeasuredAstigmatism.h"
#include "tools/bench/BenchSimulatedExams.h"

inline void MakePlanBenchExam(CCTExam& exam)
{
  exam = BenchCT();
  FillMeasuredAstigmatism(exam, nullptr);
  CPreopToricData& p = exam.m_preopToric;
  p.mode = 0;
  p.incisionAxis = 180;
  p.siaCyl = 0.3;
  p.iolSphere = 21.0;
  p.selectedModel = 2;
  p.markAngle1 = 60;
  p.markAngle2 = 120;
  p.Recalculate();
}
