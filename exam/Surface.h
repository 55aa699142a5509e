// Height functions over a disc in polar coordinates: r in µm, angle in radians from +x toward +y.
#pragma once

// The largest double: the local radius of a flat surface, and the start of minimum searches.
constexpr double SURFACE_INFINITE_RADIUS = 1.7976931348623157e308;
// Refractive index behind the cornea, used for the refracted focus.
constexpr double CORNEA_INDEX = 1.3375;

class CSurface {
public:
  virtual void Reset();
  // Every output is optional; nothing is written when the result is 0.
  virtual int Evaluate(double r, double angle, double* value, double* dx, double* dy, double* dr,
                       double* dangle, double* localRadius) const;
  // Distance along the normal from the point to the axis.
  virtual int GetAxialRadius(double r, double angle, double* out) const;
  // Tangential radius of curvature; 0 for a flat point.
  virtual int GetLocalRadius(double r, double angle, double* out) const;
  // Axial position where a ray parallel to the axis, refracted at the point, crosses the axis.
  virtual int GetRefractedFocus(double r, double angle, double* out) const;

  double m_r = 0.0;  // radius of the disc, µm

protected:
  // Surfaces are value objects copied member by member, never deleted through the base.
  CSurface() = default;
  CSurface(const CSurface&) = default;
  CSurface& operator=(const CSurface&) = default;
  ~CSurface() = default;
};
