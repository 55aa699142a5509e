// The modulation transfer function of an eye, derived from its PSF.
#pragma once

#include "exam/Surface.h"
#include "foundation/Structures.h"

class CMtf {
public:
  // Bilinear modulation at the horizontal and vertical frequencies (cycles per degree); 0 with
  // value untouched when the four cells needed are not all inside the image.
  int Sample(double fx, double fy, double& value) const;
  // Mean of Sample on the meridians 0..179° (degree tables); 0 with value 0 when any sample
  // fails.
  int RadialAverage(double f, double& value) const;

  double m_frequencyStep = 0.0;  // cycles per degree per cell
  double m_inverseStep = 0.0;
  // N x N, normalised to 1; cell (r, c) is the frequency ((c - N/2) step, (r - N/2) step).
  Matrix<double> m_image;
};

void ComputeMtf(const CSurface& surface, CMtf& out);
