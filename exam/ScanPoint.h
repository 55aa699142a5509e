// One spot of a wavefront scan, with its two detector readings.
#pragma once

#include "exam/LADSignal.h"

class CScanPoint {
public:
  int m_shot = 0;  // which of the two passes took the point
  double m_r = 0.0;  // µm from the scan centre
  double m_angle = 0.0;  // radians
  double m_dx = 0.0;  // spot displacement, mean of the accepted points removed
  double m_dy = 0.0;
  CLADSignal m_xSignal;
  CLADSignal m_ySignal;
  double m_xIntensity = 0.0;  // signal areas over their largest value in the exam
  double m_yIntensity = 0.0;
  double m_totalIntensity = 0.0;  // the opacity value of the point
  int m_signalInvalid = 0;  // a reading failed its last analysis
  int m_rejected = 0;  // left out of the fit

  double GetX() const;
  double GetY() const;
};
