/*
 * Derives sphere, cylinder and axis at the wavefront's own plane, then moves the two principal
 * powers through the vertex distance and takes the spherical equivalent from the moved values.
 */
#include "exam/Refraction.h"

#include <cmath>

void ZernikeToRefraction(int vertexDistance, const CZernikeSurface& surface, int plusCylinder,
                         double& sphericalEquivalent, double& sphere, double& cylinder, int& axis)
{
  sphericalEquivalent = sphere = cylinder = 0.0;
  axis = 0;
  const double Rm = surface.m_r * 1e-6;
  if (Rm <= 0.0) return;
  const double c3 = surface.m_c[3], c4 = surface.m_c[4], c5 = surface.m_c[5];

  const double se0 = -4.0 * c4 / Rm;
  const double C = 4.0 * std::sqrt(c3 * c3 + c5 * c5) / Rm;
  cylinder = plusCylinder ? C : -C;

  // The doubled axis angle, in [0, 2 pi).
  double phi = 0.0;
  // The arctangent covers only half a turn, so the signs choose the rest: c3 = 0, c5 = -1 gives
  // pi, hence axis 90 in plus notation.
  if (c5 != 0.0) {
    phi = std::atan(c3 / c5);
    if (c5 < 0.0)
      phi += M_PI;
    else if (c3 < 0.0)
      phi += 2.0 * M_PI;
  } else if (c3 < 0.0) {
    phi = 1.5 * M_PI;
  } else if (c3 > 0.0) {
    phi = 0.5 * M_PI;
  }
  axis = (int)std::floor(phi * 0.5 * 57.29577951308232 + 0.5);
  if (!plusCylinder) axis += 90;
  // One subtraction is enough, as the sum is at most 270; an angle rounded up to 180 becomes 0.
  if (axis > 179) axis -= 180;

  sphere = se0 - cylinder / 2.0;

  // Back to the spectacle plane, one principal meridian at a time.
  const double t = vertexDistance * 1e-6;
  // The shift is not linear, so the cylinder must be the difference of two shifted powers: -10 at
  // 12000 µm becomes about -11.36.
  const double sphereV = sphere / (1.0 + sphere * t);
  const double other = sphere + cylinder;
  const double cylinderV = other / (1.0 + other * t) - sphereV;
  sphere = sphereV;
  cylinder = cylinderV;
  sphericalEquivalent = sphereV + cylinderV / 2.0;
}
