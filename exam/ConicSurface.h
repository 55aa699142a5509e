// A conicoid of revolution r² = 2·R0·z − (1 + Q)·z², given by apex radius and asphericity.
#pragma once

#include "exam/Surface.h"

class CConicSurface : public CSurface {
public:
  void Reset() override;
  int Evaluate(double r, double angle, double* value, double* dx, double* dy, double* dr,
               double* dangle, double* localRadius) const override;
  int GetAxialRadius(double r, double angle, double* out) const override;

  // For an ellipsoid or sphere the limit radius is lowered to the semi-axis b.
  void Set(double limitRadius, double R0, double Q);
  double GetEccentricity() const;

  // m_r (inherited) is the limit radius.
  double m_R0 = 0.0;  // apex radius of curvature, µm
  double m_Q = 0.0;   // asphericity: 0 sphere, −1 paraboloid, below −1 hyperboloid
  double m_a = 0.0;   // semi-axes (0 for a paraboloid)
  double m_b = 0.0;
  double m_p = 0.0;   // parabola parameter (R0 for a paraboloid, else 0)
};
