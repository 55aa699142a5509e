// Heights of one Zernike surface at many points, for the pupil fields of the optics.
#pragma once

#include "exam/ZernikeSurface.h"

// Takes the same steps as CZernikeSurface::Evaluate takes for its value, so the heights are
// equal to it bit for bit; the zero terms are left out once for all points instead of at each.
class CZernikeHeights {
public:
  explicit CZernikeHeights(const CZernikeSurface& surface);
  // 0 for a surface of radius 0, as Evaluate.
  int Height(double r, double angle, double& value) const;

private:
  struct Term {
    double c;
    int m;
    int first, last;  // powers of rho with a coefficient, stepping by 2
    double radial[ZERNIKE_MAX_ORDER + 1];
  };
  double m_r;
  int m_count = 0;
  int m_maxOrder = 0;    // highest power of rho that a term needs
  int m_maxAngular = 0;  // highest multiple of the angle that a term needs
  Term m_terms[ZERNIKE_TERMS];
};
