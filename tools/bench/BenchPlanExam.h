// The topography exam of the planner benchmarks: a 768 x 576 eye picture over 16 x 12 mm with a
// dark pupil and a ringed iris, a right eye with a toric plan.
#pragma once

#include "exam/CTExam.h"
#include "tests/planner/PlanRecord.h"

#include <cmath>

inline void MakePlanBenchExam(CCTExam& exam)
{
  CEyeImage& im = exam.m_eyeImage;
  im.m_width = 768;
  im.m_height = 576;
  im.m_fovW = 16000;
  im.m_fovH = 12000;
  im.m_pixels.Create(im.m_height, CBasicImage::GetStride(im.m_width));
  for (int y = 0; y < im.m_height; ++y)
    for (int x = 0; x < im.m_width; ++x) {
      const double r = std::hypot(x - 384.0, y - 288.0);
      unsigned char* p = im.m_pixels.data + (size_t)y * im.m_pixels.cols + 3 * x;
      p[0] = (unsigned char)(r < 120 ? 20 : 60 + (int)r % 80);
      p[1] = (unsigned char)(r < 120 ? 20 : 90);
      p[2] = (unsigned char)(r < 120 ? 20 : 150);
    }
  exam.m_header.eye = 1;
  exam.m_apexPower = 43.0;
  FillToricPlan(exam.m_preopToric);
}
