/*
 * Derives axial radius, local radius and refracted focus from one call of the virtual Evaluate, so
 * a surface type need only override that. The base Evaluate returns 0, which makes all three fail.
 */
#include "exam/Surface.h"

#include <cmath>

void CSurface::Reset()
{
  m_r = 0.0;
}

int CSurface::Evaluate(double, double, double*, double*, double*, double*, double*, double*) const
{
  return 0;
}

int CSurface::GetAxialRadius(double r, double angle, double* out) const
{
  double s = 0.0;
  // At zero slope the normal runs parallel to the axis and never meets it.
  if (!Evaluate(r, angle, nullptr, nullptr, nullptr, &s, nullptr, nullptr) || s == 0.0) return 0;
  // For r = 3000 and s = 0.75 the root is 1.25, giving 5000, the radius of a sphere with that
  // slope there.
  if (out) *out = r * std::sqrt(1.0 + s * s) / s;
  return 1;
}

int CSurface::GetLocalRadius(double r, double angle, double* out) const
{
  // The flat-surface marker is written too: callers drawing maps read it as infinite.
  double radius = 0.0;
  double* target = out ? out : &radius;
  if (!Evaluate(r, angle, nullptr, nullptr, nullptr, nullptr, nullptr, target)) return 0;
  return *target != SURFACE_INFINITE_RADIUS ? 1 : 0;
}

int CSurface::GetRefractedFocus(double r, double angle, double* out) const
{
  double z = 0.0, s = 0.0;
  if (!Evaluate(r, angle, &z, nullptr, nullptr, &s, nullptr, nullptr) || s == 0.0) return 0;
  const double sinIn = s / std::sqrt(1.0 + s * s);
  const double sinOut = sinIn / CORNEA_INDEX;
  const double cosIn = std::sqrt(1.0 - sinIn * sinIn);
  const double cosOut = std::sqrt(1.0 - sinOut * sinOut);
  // Sine of the angle between the refracted ray and the axis.
  const double d = sinIn * cosOut - cosIn * sinOut;
  if (d == 0.0) return 0;
  // Cotangent of the ray's angle times r, added to the point's height z.
  if (out) *out = std::sqrt(1.0 - d * d) / d * r + z;
  return 1;
}
